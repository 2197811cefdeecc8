// Rectangles and ellipses as poly-curves.
//
// Both are built at the origin and then placed. An ellipse starts as arcs of an integer circle of radius 256, so its
// nodes lie up to half a part in 256 off the true curve; stored drawings were made with exactly these points.
#include "vekgfx/fill/shape_curves.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "port/guarded.h"
#include "port/send.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekplatform/curve/shapes.h"
#include "vekplatform/math/angle.h"

using namespace vek;
using TamMath::Vector2d;
using TamMath::DRAWANGLE::kFullTurn;
using TamMath::DRAWANGLE::kQuarterTurn;

namespace {

// Turns rectangles and ellipses into the points and node types of poly-curves and sends them to a
// port. UUTL_CreateRectangle and UUTL_CreateEllipse do the geometry in the caller's buffers and
// answer the number of nodes, or 0 when they refuse. SendAsPolyCurve reaches them through
// SendCurve, which supplies the buffers and takes 0 as a failure; the CBEZ functions pack loose
// arguments into a record and go the same way. An ellipse is first written whole as arcs of the
// circle, and PlaceEllipse then scales, turns and moves its points.
constexpr int32_t kCircleRadius = 256;
// The smallest pie takes 6 nodes, two for the center and four for an arc of one piece. A plain arc
// of one piece has only 4 but is held to the same minimum.
constexpr int32_t kMinEllipseCapacity = 6;
// Four corners, and the first one again.
constexpr int32_t kSquareCornerNodes = 5;

// A degree in radians to fourteen places, a little short of the true value. It decides on which side of a half the
// corners of an odd-sized rectangle fall when it is turned by a quarter, and stored drawings hold those corners.
constexpr double kRadiansPerDegree = 0.017453292519943;

double ToRadians(int64_t angle) {
    // The cast comes before the division, so that parts of a degree survive.
    return static_cast<double>(angle) / TamMath::DRAWANGLE::kDegree * kRadiansPerDegree;
}

/// Turns a point of the rectangle (0, 0) to `size` about its middle, and moves that to `center`.
class RectanglePlacement {
public:
    RectanglePlacement(Vector2d center, Vector2d size, int32_t rotation)
        : m_center(center),
          m_half{size.x / 2, size.y / 2},
          m_cos(std::cos(ToRadians(rotation))),
          m_sin(std::sin(ToRadians(rotation))) {}

    // Turns p less the half size and adds the center, multiplied out so that each coordinate is
    // rounded once. Unturned, the corner (0, 0) of a 10 by 4 rectangle about (100, 100) lands on
    // (95, 98). Regrouping the terms can change the last bits of a sum and tip a corner that lies
    // on a half.
    tagPOINT operator()(Vector2d p) const {
        return {Round(p.x * m_cos - p.y * m_sin - m_half.x * m_cos + m_half.y * m_sin + m_center.x),
                Round(p.x * m_sin + p.y * m_cos - m_half.x * m_sin - m_half.y * m_cos + m_center.y)};
    }

private:
    Vector2d m_center;
    Vector2d m_half;
    double m_cos;
    double m_sin;
};

// For 100 by 60 with radius 20 the control points lie 9 from the corner, and the first corner runs
// (80, 0), (91, 0), (100, 9), (100, 20). The last node repeats the first.
std::array<Vector2d, kMaxRectangleNodes> RoundedCorners(double w, double h, int32_t radius) {
    // A negative side runs the other way, and its radius has to follow, or the corners would reach
    // outside the rectangle.
    const double rx = w < 1 ? -radius : radius;
    const double ry = h < 1 ? -radius : radius;
    // The control points lie 9/20 of the radius from the corner.
    const double cx = std::trunc(9 * rx / 20);
    // Cutting towards zero keeps mirrored shapes alike: a radius of 5 gives 2, and -5 gives -2.
    const double cy = std::trunc(9 * ry / 20);
    // clang-format off
    return {{{rx, 0},
             {w - rx, 0}, {w - cx, 0}, {w, cy},     {w, ry},
             {w, h - ry}, {w, h - cy}, {w - cx, h}, {w - rx, h},
             {rx, h},     {cx, h},     {0, h - cy}, {0, h - ry},
             {0, ry},     {0, cy},     {cx, 0},     {rx, 0}}};
    // clang-format on
}

// Behind the start node the same four types repeat for each corner: the line that leads to it, two
// control points and the end of the curve. This has to match the order of the points in
// RoundedCorners.
void WriteRoundedCornerTypes(std::span<NODETYPE, kMaxRectangleNodes> types) {
    constexpr std::array<NODETYPE, 4> kSideAndCorner{kLineNode | kNodeSmooth, kNodeControl | kNodeJoint,
                                                     kNodeControl | kNodeJoint, kCurveNode | kNodeSmooth};
    types.front() = kClosedStartNode | kNodeSmooth;
    for (size_t i = 1; i < types.size(); ++i)
        types[i] = kSideAndCorner[(i - 1) % kSideAndCorner.size()];
    types.back() = AsClosingNode(types.back());
}

/// The angles of an arc, with 0 <= start < end.
struct Sweep {
    // Equal angles become a whole turn, because the end moves on until it lies past the start.
    Sweep(int32_t startAngle, int32_t endAngle) : start(startAngle), end(endAngle) {
        while (start < 0)
            start += kFullTurn;
        while (end <= start)
            end += kFullTurn;
    }

    bool IsWholeTurn() const { return end == start + kFullTurn; }
    // Pieces are cut at the quarter turns. From 30 to 200 degrees there are 2 - 0 + 1 = 3, cut at
    // 90 and 180. Taking 1 off the end keeps an end on a quarter from counting an empty piece. A
    // whole turn from 30 degrees has 5.
    int64_t PieceCount() const { return (end - 1) / kQuarterTurn - start / kQuarterTurn + 1; }

    int64_t start;
    int64_t end;
};

tagPOINT OnCircle(int64_t angle) {
    return {Round(kCircleRadius * std::cos(ToRadians(angle))), Round(kCircleRadius * std::sin(ToRadians(angle)))};
}

/// `p` moved along the circle's tangent, counter-clockwise for a positive `handle`.
tagPOINT AlongTangent(tagPOINT p, int32_t handle) {
    // Multiplies before dividing; in whole numbers the handle over the radius alone would be 0.
    return {p.x - p.y * handle / kCircleRadius, p.y + p.x * handle / kCircleRadius};
}

/// Writes the arc's first point and then three nodes for each piece; the type of the first is the caller's to set.
void WriteArc(const Sweep& sweep, PathSpan arc) {
    arc.points[0] = OnCircle(sweep.start);
    size_t last = 0;
    for (int64_t from = sweep.start, to = 0; from < sweep.end; from = to, last += 3) {
        to = std::min(sweep.end, (from / kQuarterTurn + 1) * kQuarterTurn);
        const double half = ToRadians(to - from) / 2;
        // The usual handle of a cubic arc, which depends on half the angle of the piece. A quarter
        // gives 141, so the first one runs (256, 0), (256, 141), (141, 256), (0, 256). The sine is
        // not 0, since a piece is never empty nor wider than a quarter.
        const int32_t handle = Saturate(kCircleRadius * 4.0 / 3 * (1 - std::cos(half)) / std::sin(half));
        // Handles are equally long on both sides only between two full quarters. From 0 to 200
        // degrees the node at 90 is symmetrical, but the one at 180, with 20 degrees left, is
        // merely smooth.
        const bool joinsTwoQuarters = to - from == kQuarterTurn && sweep.end - to >= kQuarterTurn;

        // The end point has to be there before the control point that is derived from it.
        arc.points[last + 3] = OnCircle(to);
        arc.points[last + 1] = AlongTangent(arc.points[last], handle);
        arc.points[last + 2] = AlongTangent(arc.points[last + 3], -handle);
        arc.types[last + 1] = arc.types[last + 2] = kNodeControl;
        arc.types[last + 3] = kCurveNode | (joinsTwoQuarters ? kNodeSymmetrical : kNodeSmooth);
    }
}

void WritePie(const Sweep& sweep, PathSpan path) {
    // Leaves out the first and the last node, which are both the center.
    const PathSpan arc = path.slice(1, path.size() - 2);
    WriteArc(sweep, arc);
    // Has to come after WriteArc, which leaves the first type unset and marks the last as smooth,
    // while here the arc meets straight sides at both ends.
    arc.types.front() = kLineNode;
    arc.types.back() = kCurveNode;
    path.points.front() = path.points.back() = {0, 0};
    path.types.front() = kClosedStartNode;
    path.types.back() = kClosingLineNode;
}

void WriteArcOrEllipse(const Sweep& sweep, PathSpan path) {
    WriteArc(sweep, path);
    if (sweep.IsWholeTurn()) {
        // From a quarter, all four pieces are equal and so are the handles at the seam. From 30
        // degrees the first piece spans 60 degrees and the last 30, so the seam can only be
        // smooth.
        const NODETYPE continuity = sweep.start % kQuarterTurn == 0 ? kNodeSymmetrical : kNodeSmooth;
        path.types.front() = kClosedStartNode | continuity;
        path.types.back() = kClosingCurveNode | continuity;
    } else {
        path.types.front() = kOpenStartNode;
        // Nothing follows an open end, so the joint that WriteArc gave it is taken off.
        path.types.back() = WithoutNodeFlags(path.types.back(), kNodeJoint);
    }
}

// Single precision and the bias of one half decide where the points fall.
void PlaceEllipse(std::span<tagPOINT> points, tagPOINT center, tagSIZE size, int32_t rotation) {
    const auto cosine = static_cast<float>(std::cos(ToRadians(rotation)));
    const auto sine = static_cast<float>(std::sin(ToRadians(rotation)));
    const float width = std::abs(static_cast<float>(size.cx));
    const float height = std::abs(static_cast<float>(size.cy));
    for (tagPOINT& point : points) {
        // The circle is 512 across, so 256 at a width of 100 becomes 50.
        const float x = static_cast<float>(point.x) * width / (2 * kCircleRadius);
        const float y = static_cast<float>(point.y) * height / (2 * kCircleRadius);
        // The sine has the opposite signs to those in RectanglePlacement: a quarter turn takes (1,
        // 0) to (0, -1) here and to (0, 1) there.
        point = {Saturate(x * cosine + y * sine + static_cast<float>(center.x) + 0.5f),
                 Saturate(-x * sine + y * cosine + static_cast<float>(center.y) + 0.5f)};
    }
}

/// Sends the curve that `build` writes into two arrays.
template <typename Build>
UDI_RC SendCurve(IUDI& port, const UDI_SHAPEATTRIB& shape, Build build) {
    // Has to hold the longest curve: 17 nodes for a rounded rectangle, and 1 + 3 * 5 + 2 = 18 for
    // a pie of a whole turn that starts between quarters.
    VekCrv::FixedPath<kMaxPieNodes> path;
    const int32_t count = build(path.points.data(), path.types.data());
    if (count < 1)
        return UDIRC_NOMEMORY;
    return VekGfx::Send(port, UDI_POLYCURVE(shape.attrib, PathView(path).slice(0, count), shape.bbox, shape.bbox2));
}

}  // namespace

int32_t UUTL_CreateRectangle(int32_t centerX, int32_t centerY, int32_t width, int32_t height, int32_t radius,
                             int32_t rotation, int32_t capacity, tagPOINT* points, NODETYPE* types) {
    // A radius of 0 or less gives square corners.
    const int32_t count = radius > 0 ? kMaxRectangleNodes : kSquareCornerNodes;
    if (capacity < count || !points || !types)
        return 0;

    const RectanglePlacement place(TamMath::ToVector({centerX, centerY}), TamMath::ToVector({width, height}), rotation);
    if (radius > 0) {
        std::ranges::transform(RoundedCorners(width, height, radius), points, place);
        WriteRoundedCornerTypes(std::span<NODETYPE, kMaxRectangleNodes>(types, kMaxRectangleNodes));
    } else {
        const VekCrv::RectanglePath square = VekCrv::BuildRectangle(width, height);
        std::ranges::transform(square.points, points, [&](tagPOINT p) { return place(TamMath::ToVector(p)); });
        std::ranges::copy(square.types, types);
    }
    return count;
}

int32_t UUTL_CreateEllipse(int32_t centerX, int32_t centerY, int32_t width, int32_t height, int32_t, int32_t,
                           int32_t startAngle, int32_t endAngle, int32_t, int32_t pie, int32_t rotation,
                           int32_t capacity, tagPOINT* points, NODETYPE* types) {
    const Sweep sweep(startAngle, endAngle);
    // From 30 to 200 degrees this is 10, or 12 for a pie. It is compared with the capacity before
    // anything is written.
    const int64_t count = 1 + 3 * sweep.PieceCount() + (pie ? 2 : 0);
    if (capacity < kMinEllipseCapacity || count > capacity || !points || !types)
        return 0;

    const PathSpan path(points, types, count);
    if (pie)
        WritePie(sweep, path);
    else
        WriteArcOrEllipse(sweep, path);
    // Comes last, so that the center of a pie, written as (0, 0), moves along with the arc.
    PlaceEllipse(path.points, {centerX, centerY}, {width, height}, rotation);
    return static_cast<int32_t>(count);
}

UDI_RC VekGfx::SendAsPolyCurve(IUDI& port, const UDI_RECTANGLE& r) {
    return SendCurve(port, r, [&](tagPOINT* points, NODETYPE* types) {
        return UUTL_CreateRectangle(r.centerX, r.centerY, r.width, r.height, r.cornerRadius, r.rotation,
                                    kMaxRectangleNodes, points, types);
    });
}

UDI_RC VekGfx::SendAsPolyCurve(IUDI& port, const UDI_ELLIPSE& e) {
    return SendCurve(port, e, [&](tagPOINT* points, NODETYPE* types) {
        return UUTL_CreateEllipse(e.centerX, e.centerY, e.width, e.height, 0, 0, e.startAngle, e.endAngle, 0, e.pie,
                                  e.rotation, e.pie ? kMaxPieNodes : kMaxArcNodes, points, types);
    });
}

UDI_RC CBEZ_RenderRectangle(IUDI* port, DISPATTRIB* attrib, int32_t centerX, int32_t centerY, int32_t width,
                            int32_t height, int32_t radius, int32_t rotation, tagRECT* box, tagRECT* box2) {
    const UDI_RECTANGLE rectangle(attrib, centerX, centerY, width, height, radius, rotation, box, box2);
    return VekGfx::Guarded([&] { return VekGfx::SendAsPolyCurve(*port, rectangle); });
}

UDI_RC CBEZ_RenderEllipse(IUDI* port, DISPATTRIB* attrib, int32_t centerX, int32_t centerY, int32_t width,
                          int32_t height, int32_t startAngle, int32_t endAngle, int32_t pie, int32_t rotation,
                          tagRECT* box, tagRECT* box2) {
    const UDI_ELLIPSE ellipse(attrib, centerX, centerY, width, height, startAngle, endAngle, pie, rotation, box, box2);
    return VekGfx::Guarded([&] { return VekGfx::SendAsPolyCurve(*port, ellipse); });
}
