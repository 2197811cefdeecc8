// Windows and viewports.
#include "vekplatform/dc/mapping.h"

#include <array>
#include <cmath>
#include <utility>

using Tam2D::MappingState;
using TamMath::Vector2d;

namespace {

/// From MM_LOMETRIC to MM_TWIPS.
constexpr std::array<double, 5> kUnitsPerInch{254, 2540, 100, 1000, 1440};

using Field = Vector2d MappingState::*;

// A null state and a coordinate that is not finite are refused before anything is written, so a
// failed call leaves the mapping as it was.
bool SetOrigin(MappingState* state, Field field, double x, double y) {
    if (!state || !std::isfinite(x) || !std::isfinite(y))
        return false;
    state->*field = {x, y};
    return true;
}

// Both directions of mapping divide by an extent, so zero is turned away here. Negative extents
// are kept and mirror the axis.
bool SetExtent(MappingState* state, Field field, double x, double y) {
    return x != 0 && y != 0 && SetOrigin(state, field, x, y);
}

template <typename Pair>
Pair Rounded(const MappingState* state, Field field) {
    return state ? Pair{vek::Round((state->*field).x), vek::Round((state->*field).y)} : Pair{};
}

/// The product comes before the division, so that a result that is exactly a half stays one.
Vector2d ToDevice(const MappingState& s, Vector2d p) {
    // With window origin 10 and extent 100, and viewport origin 5 and extent 200, x = 60 gives 50
    // * 200 / 100 + 5 = 105.
    return {(p.x - s.windowOrg.x) * s.viewportExt.x / s.windowExt.x + s.viewportOrg.x,
            (p.y - s.windowOrg.y) * s.viewportExt.y / s.windowExt.y + s.viewportOrg.y};
}

// The inverse is the same formula with window and viewport swapped: 105 comes back as (105 - 5) *
// 100 / 200 + 10 = 60.
Vector2d ToLogical(const MappingState& s, Vector2d p) {
    return ToDevice({s.mapMode, s.viewportOrg, s.viewportExt, s.windowOrg, s.windowExt}, p);
}

using Direction = Vector2d (*)(const MappingState&, Vector2d);

// Points are changed in place; integer ones go through doubles and are turned back at the end. A
// null state leaves them untouched, and an empty span succeeds.
template <typename Point>
bool MapPoints(const MappingState* state, Direction map, std::span<Point> points) {
    if (!state)
        return false;
    for (Point& point : points) {
        if constexpr (std::is_same_v<Point, tagPOINT>)
            point = TamMath::ToPoint(map(*state, TamMath::ToVector(point)));
        else
            point = map(*state, point);
    }
    return true;
}

// The corners keep their roles, so where y runs up the mapped top can lie below the bottom; the
// rectangle is not put in order.
bool MapCorners(const MappingState* state, Direction map, tagRECT& rect) {
    std::array<tagPOINT, 2> corners{{{rect.left, rect.top}, {rect.right, rect.bottom}}};
    const bool mapped = MapPoints<tagPOINT>(state, map, corners);
    rect = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    return mapped;
}

}  // namespace

// Returns the mode before, or 0 on refusal. MM_ISOTROPIC and MM_ANISOTROPIC keep the extents that
// are set.
int CgiSetMapMode(MappingState* state, int mode, tagSIZE dpi) {
    if (!state || mode < MM_TEXT || mode > MM_ANISOTROPIC)
        return 0;
    if (mode == MM_TEXT) {
        state->windowExt = state->viewportExt = {1, 1};
    } else if (mode <= MM_TWIPS) {
        const double units = kUnitsPerInch[mode - MM_LOMETRIC];
        // The viewport goes first because it can fail, on a dpi of zero, before the window or the
        // mode has changed. Its negative height makes y run up: in MM_LOMETRIC at 96 dpi, y = 254
        // falls 96 pixels above the origin.
        if (!CgiSetViewportExt(state, dpi.cx, -static_cast<double>(dpi.cy)))
            return 0;
        state->windowExt = {units, units};
    }
    return std::exchange(state->mapMode, mode);
}

bool CgiSetWindowOrg(MappingState* state, double x, double y) {
    return SetOrigin(state, &MappingState::windowOrg, x, y);
}

bool CgiSetWindowExt(MappingState* state, double x, double y) {
    return SetExtent(state, &MappingState::windowExt, x, y);
}

bool CgiSetViewportOrg(MappingState* state, double x, double y) {
    return SetOrigin(state, &MappingState::viewportOrg, x, y);
}

bool CgiSetViewportExt(MappingState* state, double x, double y) {
    return SetExtent(state, &MappingState::viewportExt, x, y);
}

// The sum goes through the setter's check, so one that overflows to infinity is refused.
bool CgiOffsetViewportOrg(MappingState* state, double dx, double dy) {
    return state && CgiSetViewportOrg(state, state->viewportOrg.x + dx, state->viewportOrg.y + dy);
}

tagPOINT CgiGetWindowOrg(const MappingState* state) {
    return Rounded<tagPOINT>(state, &MappingState::windowOrg);
}

tagSIZE CgiGetWindowExt(const MappingState* state) {
    return Rounded<tagSIZE>(state, &MappingState::windowExt);
}

tagPOINT CgiGetViewportOrg(const MappingState* state) {
    return Rounded<tagPOINT>(state, &MappingState::viewportOrg);
}

tagSIZE CgiGetViewportExt(const MappingState* state) {
    return Rounded<tagSIZE>(state, &MappingState::viewportExt);
}

bool CgiCopyCoordinateSystem(MappingState* destination, const MappingState* source) {
    if (!destination || !source)
        return false;
    *destination = *source;
    return true;
}

bool CgiLPtoDP(const MappingState* state, std::span<tagPOINT> points) {
    return MapPoints(state, ToDevice, points);
}

bool CgiLPtoDP(const MappingState* state, std::span<Vector2d> points) {
    return MapPoints(state, ToDevice, points);
}

bool CgiLPtoDP(const MappingState* state, tagRECT& rect) {
    return MapCorners(state, ToDevice, rect);
}

bool CgiDPtoLP(const MappingState* state, std::span<tagPOINT> points) {
    return MapPoints(state, ToLogical, points);
}

bool CgiDPtoLP(const MappingState* state, std::span<Vector2d> points) {
    return MapPoints(state, ToLogical, points);
}

bool CgiDPtoLP(const MappingState* state, tagRECT& rect) {
    return MapCorners(state, ToLogical, rect);
}

// The sign is dropped, as a length is wanted: 10 pixels with window 254 over viewport 96 give 26.
int32_t CgiGetWidthLP(const MappingState* state, int32_t pixels) {
    return state ? vek::Round(pixels * std::abs(state->windowExt.x / state->viewportExt.x)) : 0;
}

int32_t CgiGetHeightLP(const MappingState* state, int32_t pixels) {
    return state ? vek::Round(pixels * std::abs(state->windowExt.y / state->viewportExt.y)) : 0;
}

int32_t CgiGetWidthDP(const MappingState* state, int32_t length) {
    return state ? vek::Round(length * state->viewportExt.x / state->windowExt.x) : 0;
}

// Unlike the way back, the sign stays: a height of 254 in MM_LOMETRIC at 96 dpi gives -96.
int32_t CgiGetHeightDP(const MappingState* state, int32_t length) {
    return state ? vek::Round(length * state->viewportExt.y / state->windowExt.y) : 0;
}

Vector2d CgiGetLPtoDPScale(const MappingState* state) {
    if (!state)
        return {0, 0};
    return {state->viewportExt.x / state->windowExt.x, state->viewportExt.y / state->windowExt.y};
}

MATRIX CgiGetLPtoDPMatrix(const MappingState* state) {
    if (!state)
        return {};
    const Vector2d scale = CgiGetLPtoDPScale(state);
    // The translation is the place where logical (0, 0) falls, so the matrix agrees with ToDevice
    // for other points too.
    const Vector2d origin = ToDevice(*state, {0, 0});
    return {scale.x, 0, origin.x, 0, scale.y, origin.y};
}
