// Fountains as bands of flat colour.
//
// The bands are laid out in fill space, where a linear fountain runs from (0, 0) to (1, 0) and the others fill the
// unit circle or square round the origin. Only the bands that meet the path's extent in that space are made.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "port/guarded.h"
#include "vekgfx/core/fill/fountain.h"
#include "vekgfx/core/fill/fountain_geometry.h"
#include "vekgfx/fill/fountain_bands.h"
#include "vekplatform/curve/shapes.h"
#include "vekplatform/math/angle.h"
#include "vekplatform/math/rect.h"

namespace VekGfx {
namespace {

using TamMath::Bounds;
using TamMath::Vector2d;
using Spread = TovFountainFillSpreadMethod;

// A reflected fountain repeats after 2 * count - 2 bands, which would be zero for a single colour
// and is used as a divisor.
constexpr int kMinColors = 2;
// Far more than any device can tell apart. A tiny repeating fountain would otherwise draw for hours.
constexpr double kMaxBands = 1 << 22;
// How far a band reaches under the next, in band widths. Three wedges must stay well below half a turn each.
constexpr double kBandOverlap = 0.5;
constexpr double kWedgeOverlap = 0.25;
// Three wedges span 120 degrees each, 60 to either side of the middle. A margin of 0.2 makes that
// 84, while 0.25 would make it 90, where the tangent that gives the triangle its width has no
// finite value.
constexpr double kWideWedgeOverlap = 0.2;

// `Stopped` is a failure, such as a callback that returns false. `Degenerate` means that the
// geometry gives no usable range of bands, which is excused at the end if the box has no area.
enum class Outcome { Drawn, Stopped, Degenerate };

Outcome DrawnIf(bool drawn) {
    return drawn ? Outcome::Drawn : Outcome::Stopped;
}

// Takes fill space to the document.
std::optional<MATRIX> FillSpaceOf(const TOV_FOUNTAINFILL& fountain, const Bounds& box) {
    // The second axis is the perpendicular of the line, so bands of constant x lie square across
    // the fountain's direction.
    if (LinearFillParams line; GetLinearFillParams(fountain, line, box, {})) {
        const Vector2d direction = line.projectedEnd - line.projectedStart;
        return TamMath::ConstructMatrix(direction, TamMath::Perpendicular(direction), line.projectedStart);
    }
    if (PlanarFillParams plane; GetPlanarFillParams(fountain, plane, box, {}))
        return TamMath::ConstructMatrix(plane.edgePoint - plane.center, plane.anglePoint - plane.center, plane.center);
    return std::nullopt;
}

// `fillSpace` is a copy because it is inverted in place, to take the document's points back to
// fill space. A matrix that has collapsed, as for a line of no length, can't be inverted.
std::optional<Bounds> ExtentInFillSpace(const VekCrv::Polycurve& path, MATRIX fillSpace) {
    if (!fillSpace.Invert())
        return std::nullopt;
    std::vector<Vector2d> points;
    points.reserve(path.size());
    for (const tagPOINT point : path.points())
        points.push_back(fillSpace.TransformPoint(TamMath::ToVector(point)));
    const Bounds extent = TamMath::GetPointsBBox(points);
    // One test covers both sides: an infinite or undefined width or height leaves the sum infinite
    // or undefined too.
    return std::isfinite(extent.Width() + extent.Height()) ? std::optional(extent) : std::nullopt;
}

// Bands narrower than a device pixel would be wasted, so the length of the fountain in pixels caps
// the steps. With a length of 99.6, 256 steps become 100 and 50 stay 50, while a single step is
// raised to 2.
int CountColors(int steps, const MATRIX& fillSpace, bool linear, Vector2d deviceScale) {
    const MATRIX toDevice = TamMath::ConstructScaleMatrix(deviceScale.x, deviceScale.y) * fillSpace;
    const double length = linear ? TamMath::Length(toDevice.XAxis()) : toDevice.GetMaximumMatrixVectorScale();
    return std::max(steps > length ? vek::Round(length) : steps, kMinColors);
}

// How near to the origin, and how far from it, the extent comes along each axis.
Vector2d NearestOffsets(const Bounds& extent) {
    // An axis on which the extent straddles the origin gives zero. From 2 to 5 gives 2, and so
    // does -5 to -2.
    return {std::max({extent.left, -extent.right, 0.0}), std::max({extent.bottom, -extent.top, 0.0})};
}

Vector2d FarthestOffsets(const Bounds& extent) {
    return {std::max(-extent.left, extent.right), std::max(-extent.bottom, extent.top)};
}

// Gathers the outline of one band in `m_band`, already taken to the document, and hands it to the
// callback before starting the next. Colours are passed about as indexes. The colours themselves
// belong to the caller and must outlive the painter.
class BandPainter {
public:
    BandPainter(const MATRIX& fillSpace, const Bounds& extent, std::span<const CLR_COLORSPEC> colors, bool overlap,
                Spread spread, const FountainBandCallback& callback)
        : m_fillSpace(fillSpace),
          m_extent(extent),
          m_colors(colors),
          m_count(std::ssize(colors)),
          m_overlap(overlap),
          m_spread(spread == Spread::Reflect || spread == Spread::Repeat ? spread : Spread::Pad),
          m_callback(callback) {}

    Outcome RenderLinearFountainBands();
    Outcome RenderRadialFountainBands();
    Outcome RenderSquareFountainBands();
    Outcome RenderConicalFountainBands();

private:
    // Both ends are included. Band n starts at n / count in fill space.
    struct BandRange {
        int64_t first;
        int64_t last;
    };
    // The inner outline of a ring turns against the outer one, so that the windings cancel and the
    // middle stays a hole.
    enum class Turn { CounterClockwise, Clockwise };
    using AddFigure = void (BandPainter::*)(double radius, Turn turn);

    std::optional<BandRange> BandsBetween(double from, double to) const;
    int64_t ColorOfBand(int64_t band) const;
    double StartOf(int64_t band) const { return static_cast<double>(band) / static_cast<double>(m_count); }
    // With four colours, band 1 ends at 0.5, or at 0.625 with overlap.
    double EndOf(int64_t band) const { return StartOf(band + 1) + (m_overlap ? kBandOverlap * StartOf(1) : 0.0); }

    Outcome RenderRings(double nearest, double farthest, AddFigure addFigure);
    bool RenderHalves();
    bool RenderWedges();
    bool RenderFountainBandRect(double left, double right, int64_t color);

    void AddNode(Vector2d point, NODETYPE type) {
        m_band.PushBack(TamMath::ToPoint(m_fillSpace.TransformPoint(point)), type);
    }
    void AddPolygon(std::span<const Vector2d> corners);
    void AddCircle(double radius, Turn turn);
    void AddSquare(double radius, Turn turn);
    bool SendBand(int64_t color);

    MATRIX m_fillSpace;
    Bounds m_extent;
    std::span<const CLR_COLORSPEC> m_colors;
    int64_t m_count;
    bool m_overlap;
    Spread m_spread;
    FountainBandCallback m_callback;
    // Empty between bands, since `SendBand` clears it after each.
    VekCrv::Polycurve m_band;
};

std::optional<BandPainter::BandRange> BandPainter::BandsBetween(double from, double to) const {
    const auto count = static_cast<double>(m_count);
    double first = std::floor(count * from);
    double last = std::ceil(count * to);
    // Padding keeps to the real bands, and the end ones stand for all that lies beyond. With four
    // colours an extent from 2 to 3 gives band 3 alone.
    if (m_spread == Spread::Pad) {
        first = std::clamp(first, 0.0, count - 1);
        last = std::clamp(last, 0.0, count - 1);
    }
    // Written as a negated test so that undefined values fail it too. It must come before the
    // casts, which have no defined result for numbers out of range.
    if (!(first >= INT32_MIN && last <= INT32_MAX && last - first <= kMaxBands))
        return std::nullopt;
    return BandRange{static_cast<int64_t>(first), static_cast<int64_t>(last)};
}

int64_t BandPainter::ColorOfBand(int64_t band) const {
    // The remainder of a negative band is negative, hence the second step: with four colours, band
    // -1 gives -1, then 3.
    if (m_spread != Spread::Reflect)
        return (band % m_count + m_count) % m_count;
    // The end colours are not doubled at the turning points. Four colours have a period of 6, and
    // bands 0 to 6 take colours 0, 1, 2, 3, 2, 1, 0. Negative bands mirror the positive ones.
    const int64_t period = 2 * m_count - 2;
    const int64_t phase = std::abs(band) % period;
    return phase < m_count ? phase : period - phase;
}

Outcome BandPainter::RenderLinearFountainBands() {
    const std::optional<BandRange> bands = BandsBetween(m_extent.left, m_extent.right);
    if (!bands)
        return Outcome::Degenerate;
    for (int64_t band = bands->first; band <= bands->last; ++band) {
        // The outer bands are stretched to the extent, which also fills the padding before 0 and
        // after 1. Drawing upwards lets each band cover the overlap of the one before.
        const double left = band == bands->first ? m_extent.left : StartOf(band);
        const double right = band == bands->last ? m_extent.right : EndOf(band);
        if (!RenderFountainBandRect(left, right, ColorOfBand(band)))
            return Outcome::Stopped;
    }
    return Outcome::Drawn;
}

Outcome BandPainter::RenderRadialFountainBands() {
    // The farthest offsets together are the corner of the extent that lies farthest out, so the
    // outermost ring takes in the whole extent.
    return RenderRings(TamMath::Length(NearestOffsets(m_extent)), TamMath::Length(FarthestOffsets(m_extent)),
                       &BandPainter::AddCircle);
}

Outcome BandPainter::RenderSquareFountainBands() {
    const Vector2d near = NearestOffsets(m_extent);
    const Vector2d far = FarthestOffsets(m_extent);
    const double nearest = near.x > 0 && near.y > 0 ? std::min(near.x, near.y) : std::max(near.x, near.y);
    // A square reaches a point once its half side equals the larger of the two offsets, so the
    // farthest distance is a maximum here and no diagonal.
    return RenderRings(nearest, std::max(far.x, far.y), &BandPainter::AddSquare);
}

// From the middle outwards, with the first colour outermost.
Outcome BandPainter::RenderRings(double nearest, double farthest, AddFigure addFigure) {
    const std::optional<BandRange> bands = BandsBetween(nearest, farthest);
    if (!bands)
        return Outcome::Degenerate;
    // Padded rings end at radius 1. What lies outside gets the outermost colour first, as a strip
    // over the whole extent that the rings then cover.
    if (m_spread == Spread::Pad && farthest > 1 && !RenderFountainBandRect(m_extent.left, m_extent.right, 0))
        return Outcome::Stopped;
    for (int64_t band = bands->first; band <= bands->last; ++band) {
        // Band 0 reaches the origin and has no hole. The last ring ends without overlap, as no
        // later one would cover it.
        if (band > 0)
            (this->*addFigure)(StartOf(band), Turn::Clockwise);
        (this->*addFigure)(band == bands->last ? StartOf(band + 1) : EndOf(band), Turn::CounterClockwise);
        // The colour order is turned round: of four colours, band 0 in the middle takes colour 3
        // and band 3 takes colour 0.
        if (!SendBand(m_count - 1 - ColorOfBand(band)))
            return Outcome::Stopped;
    }
    return Outcome::Drawn;
}

Outcome BandPainter::RenderConicalFountainBands() {
    // Two colours give two wedges when padded or reflected, but four when repeated, and those can
    // be drawn as triangles.
    return DrawnIf(m_count == kMinColors && m_spread != Spread::Repeat ? RenderHalves() : RenderWedges());
}

// Two wedges are half planes, which no triangle can stand for.
bool BandPainter::RenderHalves() {
    const double left = m_extent.left;
    const double right = m_extent.right;
    // An extent on one side of the y axis lies in a single half. Colour 0 has the right half,
    // since its wedge is centred on the x axis.
    if (left * right >= 0)
        return RenderFountainBandRect(left, right, left < 0 ? 1 : 0);
    // The left half goes first and may run into the right one, which then covers the excess.
    return RenderFountainBandRect(left, m_overlap ? right / 2 : 0.0, 1) && RenderFountainBandRect(0, right, 0);
}

// The wedge on the x axis comes last and at its true size, over the margins of both its neighbours.
bool BandPainter::RenderWedges() {
    // A turn holds whole cycles of colours, so that they join up where it closes. Five colours
    // make 5 wedges when padded, 10 when repeated and 8 when reflected.
    const int64_t wedges = m_spread == Spread::Pad ? m_count : 2 * m_count - (m_spread == Spread::Reflect ? 2 : 0);
    const double angle = TamMath::kTwoPi / static_cast<double>(wedges);
    // The outer side of each triangle stands at this distance from the origin. No point of the
    // extent is farther away, so none falls beyond a triangle.
    const double reach = TamMath::Length(FarthestOffsets(m_extent));
    const double side = reach * std::tan(angle / 2);
    const double margin = angle * (wedges < 4 ? kWideWedgeOverlap : kWedgeOverlap);
    const double wideSide = m_overlap ? reach * std::tan(angle / 2 + margin) : side;

    const auto sendWedge = [&](int64_t wedge, double behind, double ahead) {
        const MATRIX turn = TamMath::ConstructRotationMatrix(angle * static_cast<double>(wedge));
        AddPolygon(std::array{Vector2d{}, turn({reach, -behind}), turn({reach, ahead})});
        return SendBand(ColorOfBand(wedge));
    };
    // Every wedge reaches ahead, under the next. Wedge 1 reaches back as well, because its
    // neighbour, wedge 0, isn't drawn yet and will cover that margin later. The others already lie
    // over the margin of the wedge before.
    for (int64_t wedge = 1; wedge < wedges; ++wedge) {
        if (!sendWedge(wedge, wedge == 1 ? wideSide : side, wideSide))
            return false;
    }
    return sendWedge(0, side, side);
}

// A strip as high as the extent.
bool BandPainter::RenderFountainBandRect(double left, double right, int64_t color) {
    AddPolygon(TamMath::GetRectCorners(Bounds{left, m_extent.top, right, m_extent.bottom}));
    return SendBand(color);
}

// Needs at least one corner. The first is added again as the closing node, so a triangle takes
// four nodes.
void BandPainter::AddPolygon(std::span<const Vector2d> corners) {
    AddNode(corners.front(), vek::kClosedStartNode);
    for (const Vector2d corner : corners.subspan(1))
        AddNode(corner, vek::kLineNode);
    AddNode(corners.front(), vek::kClosingLineNode);
}

void BandPainter::AddCircle(double radius, Turn turn) {
    constexpr int kQuarters = 4;
    Vector2d from{radius, 0};
    AddNode(from, vek::kClosedStartNode);
    for (int quarter = 1; quarter <= kQuarters; ++quarter) {
        // Each quarter ends at a right angle to its start, and negating the start reverses the
        // direction of travel. Since the two radii are perpendicular, each one also gives the
        // direction of the handle at the other's end.
        const Vector2d to = TamMath::Perpendicular(turn == Turn::Clockwise ? -from : from);
        AddNode(from + to * VekCrv::kQuarterCircleHandle, vek::kNodeControl);
        AddNode(to + from * VekCrv::kQuarterCircleHandle, vek::kNodeControl);
        AddNode(to, quarter == kQuarters ? vek::kClosingCurveNode : vek::kCurveNode);
        from = to;
    }
}

void BandPainter::AddSquare(double radius, Turn turn) {
    // Exchanging top and bottom reverses the order of the corners, and with it the turn.
    const double firstSide = turn == Turn::Clockwise ? radius : -radius;
    AddPolygon(TamMath::GetRectCorners(Bounds{-radius, firstSide, radius, -firstSide}));
}

// The index is used unchecked and must lie within the colours. The band is cleared whether or not
// it was drawn, so a callback that needs the outline later has to copy it.
bool BandPainter::SendBand(int64_t color) {
    const bool drawn = m_callback.draw(m_callback.context, m_band, &m_colors[static_cast<size_t>(color)]);
    m_band.Clear();
    return drawn;
}

// Takes the painter by value, since rendering changes its band. A type outside the four cases
// counts as a failure.
Outcome Paint(BandPainter painter, ClrFountainFillType type) {
    switch (type) {
        case ClrFountainFillType::Linear: return painter.RenderLinearFountainBands();
        case ClrFountainFillType::Radial: return painter.RenderRadialFountainBands();
        case ClrFountainFillType::Conical: return painter.RenderConicalFountainBands();
        case ClrFountainFillType::Rectangular: return painter.RenderSquareFountainBands();
    }
    return Outcome::Stopped;
}

}  // namespace

bool RenderFountainFill(const VekCrv::Polycurve& path, const TOV_FOUNTAINFILL& fountain, int steps, const tagRECT& box,
                        bool overlap, bool keepSpots, const ColorSystem::ColorContext& context,
                        const TamMath::Vector2d& deviceScale, const FountainBandCallback& callback) {
    const Outcome outcome = GuardedOr(Outcome::Stopped, [&] {
        const std::optional<MATRIX> fillSpace = FillSpaceOf(fountain, TamMath::ToBounds(box));
        if (!fillSpace || !callback.draw)
            return Outcome::Stopped;
        // The box places the fountain, while the path only decides which bands are made. Nothing
        // here clips them to the path's shape.
        const std::optional<Bounds> extent = ExtentInFillSpace(path, *fillSpace);
        if (!extent)
            return Outcome::Degenerate;
        const int count = CountColors(steps, *fillSpace, fountain.IsLinear(), deviceScale);
        const std::vector<CLR_COLORSPEC> colors =
            CMGMakeInterColorSpecs(fountain.GetColors(), count, context, keepSpots);
        if (colors.empty())
            return Outcome::Stopped;
        // The painter only views `colors`, which lives until the painting has returned.
        return Paint({*fillSpace, *extent, colors, overlap, fountain.GetSpreadMethod(), callback}, fountain.GetType());
    });
    return outcome == Outcome::Drawn || (outcome == Outcome::Degenerate && TamMath::GetRectArea(box) == 0);
}

}  // namespace VekGfx
