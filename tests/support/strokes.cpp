// Outlines, arrowheads, the recording device and the stroke oracle.
#include "support/strokes.h"

#include <algorithm>

#include "vekgfx/outline/render.h"

namespace support {

using namespace ClipperLib;
using TamMath::Vector2d;
using VekCrv::Polycurve;

namespace {

// The cast is unchecked, so the callbacks below may be called only with a StrokeDevice.
StrokeDevice& Self(DEVICE* device) {
    return *static_cast<StrokeDevice*>(device);
}

// Logs the call and returns the device's `answer`, through which a test sets the result that the
// renderer sees.
int Keep(DEVICE* device, DeviceCall call) {
    Self(device).calls.push_back(std::move(call));
    return Self(device).answer;
}

Polycurve Polyline(const tagPOINT* points, int count) {
    return PolylinePath({points, points + count});
}

// `pixel` is the size of a pixel in logical units, so the way to the device divides by it. With
// 400, a vector's 1000 becomes 2.5, while an integer point is cut towards zero and gets 2. Both
// coordinates are read before the write, so `in` and `out` may be the same array.
template <typename Point, bool ToDevice>
int Convert(DEVICE* device, const Point* in, Point* out, int count) {
    const double scale = ToDevice ? 1 / Self(device).pixel : Self(device).pixel;
    for (int i = 0; i < count; ++i)
        out[i] = {static_cast<decltype(Point::x)>(in[i].x * scale), static_cast<decltype(Point::x)>(in[i].y * scale)};
    return 1;
}

// A negative distance shrinks the area. The arc tolerance has to be positive, hence the absolute
// value: -50 gives 5.
Paths Grown(const Paths& area, double distance) {
    ClipperOffset offset(2, std::abs(distance) / 10);
    offset.AddPaths(area, jtRound, etClosedPolygon);
    Paths grown;
    offset.Execute(grown, distance);
    return grown;
}

}  // namespace

TOV_OUTLINE PlainPen(int32_t width, LineCap cap, LineJoin join) {
    TOV_OUTLINE outline(CLR_COLORSPEC::MakeRGB(0, 0, 0), width);
    outline.cap = cap;
    outline.join = join;
    return outline;
}

TOV_OUTLINE RoundPen(int32_t width) {
    return PlainPen(width, LineCap::Round, LineJoin::Round);
}

TOV_OUTLINE Dashed(TOV_OUTLINE outline, const std::vector<uint32_t>& lengths, TOV_DASH_ADJUST adjust) {
    outline.type = kOutlineDotDash;
    // The count is set before the copy, which asks `dashes` itself how many lengths to take.
    outline.dashes.count = static_cast<uint16_t>(lengths.size());
    std::copy_n(lengths.begin(), outline.dashes.Lengths().size(), outline.dashes.lengths.begin());
    outline.dashAdjust = adjust;
    return outline;
}

TOV_OUTLINE Varied(TOV_OUTLINE outline, std::initializer_list<std::array<double, 3>> nodes) {
    for (const auto& [distance, side1, side2] : nodes)
        outline.variableWidth.AddNode({}, distance, false, side1, side2);
    return outline;
}

// Builds the record in one block: the header, then the node types and points at places that depend
// on the number of nodes. Count and offset are stored in 16 bits, so the shape must be small
// enough for both.
vek::OwnedBlock MakeArrowhead(vek::PathView shape, int32_t shortenLength) {
    vek::OwnedBlock block(MEMMANAlloc(TOV_ARROWHEAD::BlockSize(shape.size())));
    const vek::LockedBlock locked(block.get());
    TOV_ARROWHEAD& record = *locked.as<TOV_ARROWHEAD>();
    record.shortenLength = shortenLength;
    record.nodeCount = static_cast<uint16_t>(shape.size());
    record.pointOffset = static_cast<uint16_t>(TOV_ARROWHEAD::PointOffset(shape.size()));
    for (size_t i = 0; i < shape.size(); ++i) {
        record.NodeTypes()[i] = shape.types[i];
        record.SetPoint(i, shape.points[i]);
    }
    return block;
}

// The two barbs reach 2w to one side and w to the other, so an arrowhead that is mirrored by
// mistake looks different.
vek::OwnedBlock LopsidedArrowhead() {
    constexpr int32_t w = TOV_ARROWATTRIB::kReferenceWidth;
    return MakeArrowhead(PolygonPath({{0, 0}, {-4 * w, 2 * w}, {-4 * w, -w}}), 3 * w);
}

StrokeDevice::StrokeDevice(bool fillsCurves, double pixelSize) : pixel(pixelSize) {
    using Kind = DeviceCall::Kind;
    hairlinePixels = 1;
    maxCurvePoints = kFineCurvePoints;
    PolyLine = [](DEVICE* device, const tagPOINT* points, int count) {
        return Keep(device, {Kind::Line, Polyline(points, count)});
    };
    PolyFill = [](DEVICE* device, const tagPOINT* points, int count, int winding) {
        return Keep(device, {Kind::Polygon, Polyline(points, count), winding != 0});
    };
    PolyCurveLine = [](DEVICE* device, const tagPOINT* points, const NODETYPE* types, int count) {
        return Keep(device, {Kind::CurveLine, {points, types, count}});
    };
    // Without `fillsCurves` this callback is left as the base class has it, so both kinds of
    // device can be tried.
    if (fillsCurves) {
        PolyCurveFill = [](DEVICE* device, const tagPOINT* points, const NODETYPE* types, int count,
                           const CLR_COLORSPEC*) {
            return Keep(device, {Kind::CurveFill, {points, types, count}});
        };
    }
    // A pixel size of 0 installs no conversions, which also keeps `Convert` from dividing by zero.
    if (pixelSize != 0) {
        LogToDevPoints = Convert<tagPOINT, true>;
        DevToLogPoints = Convert<tagPOINT, false>;
        LogToDevVectors = Convert<Vector2d, true>;
        DevToLogVectors = Convert<Vector2d, false>;
    }
}

int StrokeDevice::Render(vek::PathView path, const TOV_OUTLINE& outline, bool thin) {
    // Calls are added to those of earlier renderings; nothing is cleared here.
    return TOVRenderOutline(this, path.types.data(), path.points.data(), path.size(), &outline, 1, 1, thin, 1, 0, 0, 0);
}

Paths StrokeDevice::Ink() const {
    Paths pieces;
    for (const DeviceCall& call : calls) {
        if (call.kind != DeviceCall::Kind::Polygon && call.kind != DeviceCall::Kind::CurveFill)
            continue;
        // Each call is filled by its own rule before the pieces are joined. If they were pooled
        // under even-odd, two overlapping polygons would cancel where they cross. Lines are left
        // out, as they enclose no area.
        const Paths filled = OracleOp(ToPolygons(call.path), {}, ctUnion, call.winding ? pftNonZero : pftEvenOdd);
        pieces.insert(pieces.end(), filled.begin(), filled.end());
    }
    return OracleOp(pieces, {}, ctUnion, pftNonZero);
}

// Computes the expected stroke without the renderer, by growing the flattened path by half the
// width with round joins and caps. The arc tolerance is a thousandth of that half: for a width of
// 400, the offset is 200 and the tolerance 0.2. Every subpath is added as an open line of its own,
// so separate ones are not connected.
Paths OracleStroke(vek::PathView path, double width) {
    ClipperOffset offset(2, width / 2000);
    for (const vek::Subpath& subpath : vek::Subpaths(path)) {
        const Polycurve flattened = Polycurve(subpath).GetPolyline(false, 64);
        Path line;
        for (const tagPOINT point : flattened.points())
            line.emplace_back(point.x, point.y);
        offset.AddPath(line, jtRound, etOpenRound);
    }
    Paths stroke;
    offset.Execute(stroke, width / 2);
    return stroke;
}

bool AgreeWithin(const Paths& a, const Paths& b, double slack) {
    // Shrinking the difference by half the slack from both sides removes strips narrower than
    // `slack`. With a slack of 10, a strip 8 wide vanishes, but one 12 wide leaves 2 and the areas
    // disagree. Equal areas have no difference and agree.
    return Grown(OracleOp(a, b, ctXor), -slack / 2).empty();
}

bool Covers(const Paths& area, tagPOINT point) {
    // An odd number of rings around the point means covered: inside an outline and also its hole
    // makes 2, so not covered. PointInPolygon gives -1 for a point on the edge, which counts as
    // inside that ring.
    return std::ranges::count_if(area, [&](const Path& ring) { return PointInPolygon({point.x, point.y}, ring); }) % 2;
}

}  // namespace support
