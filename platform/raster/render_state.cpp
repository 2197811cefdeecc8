// The render state's settings and its mapping.
#include "vekplatform/raster/render_state.h"

#include <cmath>
#include <utility>

#include "raster/support.h"
#include "vekplatform/raster/rect.h"

using TamMath::Vector2d;

namespace {

// The mapping along one axis, in either direction.
struct Axis {
    double fromOrigin;
    // Map and MapLength divide by this, so it must not be zero. When its sign differs from that of
    // `toExtent`, the axis is mirrored.
    double fromExtent;
    double toOrigin;
    double toExtent;

    // Multiplying first keeps results that should be whole numbers exact.
    double Map(double value) const { return (value - fromOrigin) * toExtent / fromExtent + toOrigin; }
    // Maps the middle of the square, which stays inside the right one when the axis is mirrored.
    // From origin 0, extent 10 to origin 10, extent -10, square 0 gives 9.5 and so 9; its edge
    // would give 10.
    int32_t MapSquare(int32_t value) const { return vek::Saturate(std::floor(Map(value + 0.5))); }
    int32_t MapLength(int32_t length) const { return vek::Round(length * std::abs(toExtent / fromExtent)); }

    // The first and last of the squares that those from `first` to `last` touch.
    std::pair<int32_t, int32_t> MapRange(int32_t first, int32_t last) const {
        // A mirrored axis swaps the edges, hence the minmax. Its braces select the overload that
        // returns values; the one taking two references would leave these bound to dead
        // temporaries.
        const auto [low, high] = std::minmax({Map(first), Map(last + 1.0)});
        // The upper edge is exclusive. At half size, squares 1 to 3 span 0.5 to 2 and touch 0 and
        // 1. The max keeps one square when both edges fall on the same whole number.
        return {vek::Saturate(std::floor(low)), vek::Saturate(std::max(std::floor(low), std::ceil(high) - 1))};
    }
};

struct Mapping {
    Axis x;
    Axis y;

    Mapping(tagPOINT fromOrigin, tagSIZE fromExtent, tagPOINT toOrigin, tagSIZE toExtent)
        : x(MakeAxis(fromOrigin.x, fromExtent.cx, toOrigin.x, toExtent.cx)),
          y(MakeAxis(fromOrigin.y, fromExtent.cy, toOrigin.y, toExtent.cy)) {}

    // Takes doubles because the braces would reject the narrowing of integer coordinates.
    static Axis MakeAxis(double fromOrigin, double fromExtent, double toOrigin, double toExtent) {
        return {fromOrigin, fromExtent, toOrigin, toExtent};
    }

    void Map(std::span<Vector2d> points) const {
        for (Vector2d& point : points)
            point = {x.Map(point.x), y.Map(point.y)};
    }

    void Map(std::span<tagPOINT> points) const {
        for (tagPOINT& point : points)
            point = {x.MapSquare(point.x), y.MapSquare(point.y)};
    }

    // All four sides are inclusive squares, and y counts upwards from bottom to top.
    tagRECT Cover(tagRECT rect) const {
        RIPMakeGoodRRect(rect);
        const auto [left, right] = x.MapRange(rect.left, rect.right);
        const auto [bottom, top] = y.MapRange(rect.bottom, rect.top);
        return {left, top, right, bottom};
    }
};

Mapping LogToDev(const _RS* state) {
    return {state->logOrigin, state->logExtent, state->devOrigin, state->devExtent};
}

Mapping DevToLog(const _RS* state) {
    return {state->devOrigin, state->devExtent, state->logOrigin, state->logExtent};
}

// The origin and extent of the squares from `first` to `last`. Running backwards, they start at the far side of
// `first`.
void SetAxis(int32_t first, int32_t last, int32_t& origin, int32_t& extent) {
    const bool backwards = last < first;
    // Squares 0 to 99 give origin 0 and extent 100; 99 to 0 give origin 100 and extent -100. The
    // extent is never zero, and the 64-bit sums cannot overflow before they are limited.
    origin = backwards ? vek::Saturate(int64_t{first} + 1) : first;
    extent = vek::Saturate(int64_t{last} - first + (backwards ? -1 : 1));
}

}  // namespace

// The defaults are one shared constant that lives until the program ends, so the reference stays
// valid without a state.
const _RS& vek::raster::StateOrDefault(const _RS* state) {
    static const _RS defaults;
    return state ? *state : defaults;
}

_RS* RIPCreateRS(const ColorSystem::ColorContext* context) {
    return RIPCreateRS_(context, kRenderNearest);
}

// Returns null when the allocation fails. The caller owns the result and releases it with
// RIPDestroyRS.
_RS* RIPCreateRS_(const ColorSystem::ColorContext* context, RIPRenderType renderType) {
    return new (std::nothrow)
        _RS{.colorContext = context ? *context : ColorSystem::ColorContext(), .renderType = renderType};
}

void RIPDestroyRS(_RS* state) {
    delete state;
}

// Refers into the state: it shows later changes and ends with the state.
const ColorSystem::ColorContext& RIPGetColorContext(const _RS* state) {
    return state->colorContext;
}

void RIPSetColorContext(_RS* state, const ColorSystem::ColorContext& context) {
    state->colorContext = context;
}

CLR_COLORSPEC RIPSetForegroundClr(_RS* state, const CLR_COLORSPEC& color) {
    // The copy is made before the old colour is moved out, so `color` may refer to the state's own
    // foreground.
    return std::exchange(state->foreground, CLR_COLORSPEC(color));
}

CLR_COLORSPEC RIPSetBackgroundClr(_RS* state, const CLR_COLORSPEC& color) {
    return std::exchange(state->background, CLR_COLORSPEC(color));
}

// Like the other setters that return a value, this hands back the previous one, so a caller can
// restore it.
RIPStretchMode RIPSetStretchMode(_RS* state, RIPStretchMode mode) {
    return std::exchange(state->stretchMode, mode);
}

RIPRenderType RIPSetRenderType(_RS* state, RIPRenderType type) {
    return std::exchange(state->renderType, type);
}

RIPROP RIPGetROP(const _RS* state) {
    return state->rop;
}

RIPROP RIPSetROP(_RS* state, RIPROP rop) {
    return std::exchange(state->rop, rop);
}

uint8_t RIPSetOpacity(_RS* state, uint8_t opacity) {
    return std::exchange(state->opacity, opacity);
}

RIPFillMode RIPCreateFillMode(RIPFillKind kind, vek::RasterPtr pattern) {
    // Copies of the mode share the one raster, which goes with the last of them.
    return {.kind = kind, .pattern = std::shared_ptr<_RIMAGE>(std::move(pattern))};
}

// The pattern stays as it was.
void RIPChangeFillMode(RIPFillMode& mode, RIPFillKind kind, bool winding, const CLR_COLORSPEC& color) {
    mode.kind = kind;
    mode.winding = winding;
    mode.color = color;
}

bool RIPSetMapMode(_RS* state, int32_t logExtentX, int32_t logExtentY, int32_t devExtentX, int32_t devExtentY) {
    // Either extent becomes a divisor, depending on the direction of mapping. A refusal leaves the
    // state untouched; negative extents are accepted.
    if (logExtentX == 0 || logExtentY == 0 || devExtentX == 0 || devExtentY == 0)
        return false;
    state->logExtent = {logExtentX, logExtentY};
    state->devExtent = {devExtentX, devExtentY};
    return true;
}

tagPOINT RIPSetLogOriginPoint(_RS* state, tagPOINT origin) {
    return std::exchange(state->logOrigin, origin);
}

tagPOINT RIPSetDevOriginPoint(_RS* state, tagPOINT origin) {
    return std::exchange(state->devOrigin, origin);
}

// Replaces origins and extents alike. With device squares 0 to 99 and logical 0 to 199, logical
// square 199 maps to 99.75 and so to 99. A rectangle with reversed sides mirrors its axis.
void RIPSetContextMap(_RS* state, const tagRECT& devRect, const tagRECT& logRect) {
    SetAxis(devRect.left, devRect.right, state->devOrigin.x, state->devExtent.cx);
    SetAxis(devRect.bottom, devRect.top, state->devOrigin.y, state->devExtent.cy);
    SetAxis(logRect.left, logRect.right, state->logOrigin.x, state->logExtent.cx);
    SetAxis(logRect.bottom, logRect.top, state->logOrigin.y, state->logExtent.cy);
}

MATRIX RIPGetLogToDevMatrix(const _RS* state) {
    const auto [x, y] = LogToDev(state);
    // Each axis gives a scale and the place where logical zero lands. Logical origin 10 and extent
    // 100 onto device origin 0 and extent 200 give 2 and -20.
    return {x.toExtent / x.fromExtent, 0, x.Map(0), 0, y.toExtent / y.fromExtent, y.Map(0)};
}

// Works in place and keeps fractions, whereas the overload for whole points maps squares to
// squares.
void RIPLogToDevPoints(const _RS* state, std::span<Vector2d> points) {
    LogToDev(state).Map(points);
}

void RIPLogToDevPoints(const _RS* state, std::span<tagPOINT> points) {
    LogToDev(state).Map(points);
}

void RIPDevToLogPoints(const _RS* state, std::span<Vector2d> points) {
    DevToLog(state).Map(points);
}

void RIPDevToLogPoints(const _RS* state, std::span<tagPOINT> points) {
    DevToLog(state).Map(points);
}

// Holds every device square that the rectangle touches, even in part.
tagRECT RIPLogRectToLargestDevRect(const _RS* state, const tagRECT& logRect) {
    return LogToDev(state).Cover(logRect);
}

tagRECT RIPDevRectToLargestLogRect(const _RS* state, const tagRECT& devRect) {
    return DevToLog(state).Cover(devRect);
}

// Only the ratio of the x extents counts, not origins or mirroring. With a logical extent of 25 on
// 100 pixels, 8 pixels give 2.
int32_t RIPDevHIntToLogInt(const _RS* state, int32_t pixels) {
    return DevToLog(state).x.MapLength(pixels);
}

int32_t RIPDevVIntToLogInt(const _RS* state, int32_t pixels) {
    return DevToLog(state).y.MapLength(pixels);
}
