// Shapes and paths: from a caller's units to finished paths in pixels.
#include "vekplatform/dc/drawing.h"

#include <array>
#include <utility>

#include "dc/context.h"
#include "dc/ordered.h"
#include "dc/pixels/pixel_target.h"
#include "vekplatform/dc/cgi.h"

namespace vek::dc {
namespace {

/// How far the control points of a quarter circle lie from its ends, in radii.
constexpr double kQuarterArcPull = 0.5522847498307936;

// The closing node is either the last point retagged or an extra copy of the first. (0,0), (4,0),
// (4,4) becomes four nodes, the last a closing line back to (0,0); given (0,0) again as a fourth
// point, it still becomes four. At least two points are needed, since a single one would have its
// own start node retagged; BuildPolygons sees to that.
void AddPolygon(std::span<const tagPOINT> points, VekCrv::Polycurve& path) {
    path.PushBack(points.front(), kClosedStartNode);
    for (const tagPOINT point : points.subspan(1))
        path.PushBack(point, kLineNode);
    if (points.back() == points.front())
        path.types().back() = kClosingLineNode;
    else
        path.PushBack(points.front(), kClosingLineNode);
}

// Serves the three calls that fill, stroke or do both, and uses the path up: once it has run,
// another such call fails until a new path has been begun and ended.
bool DrawPath(HDC dc, bool fill, bool stroke) {
    const auto context = Find<Context>(dc);
    if (!context || context->pathStage != PathStage::Ended)
        return false;
    // This comes before either call of Draw, which would look at the stage to decide between
    // gathering the shape and passing it to the target.
    context->pathStage = PathStage::None;
    if (!fill)
        return context->Draw(Shape{context->path, fill, stroke});

    // Filling takes closed figures, so open ones get a line back to their start in a copy. With
    // both fill and stroke the pen therefore draws that line too, while a plain stroke leaves open
    // figures open.
    VekCrv::Polycurve& closed = context->scratch;
    closed.Clear();
    for (const Subpath& figure : Subpaths(context->path)) {
        closed.PushBack(figure);
        if (!figure.closed())
            closed.PushBack(figure.points.front(), kClosingLineNode);
    }
    return context->Draw(Shape{closed, fill, stroke});
}

}  // namespace

// Built in the scratch path and swapped in on success alone, so that a failure leaves the
// context's path as it was. After a success the stage is still Ended, and the outline can be
// filled like any other path.
Widening WidenContextPath(Context& context) {
    if (context.pathStage != PathStage::Ended)
        return Widening::Nothing;
    // Only a pen with a width of its own widens: a geometric pen, or a plain one wider than a pixel.
    const Pen& pen = *context.state.pen;
    const bool geometric = pen.type == OBJ_EXTPEN && (pen.record.lopnStyle & PS_GEOMETRIC);
    if (pen.pattern() == PS_NULL || (!geometric && context.state.PenWidth() <= 1))
        return Widening::Nothing;
    VekCrv::Polycurve& wide = context.scratch;
    const Widening widened = WidenedOutline(context.state, context.path, context.target->Bounds(), wide);
    if (widened == Widening::Widened)
        std::swap(context.path, wide);
    return widened;
}

// Takes each count from the front of what remains of the points; points beyond the last count are
// ignored. With 7 points, counts {3, 4} succeed, while {3, 5} fail at the second, as 5 is more
// than the 4 left. The path then still holds the first polygon, so a caller must not use it after
// false.
bool BuildPolygons(std::span<const tagPOINT> points, std::span<const int32_t> counts, VekCrv::Polycurve& path) {
    path.Clear();
    for (const int32_t count : counts) {
        if (count < 2 || count > std::ssize(points))
            return false;
        AddPolygon(points.first(count), path);
        points = points.subspan(count);
    }
    return !counts.empty();
}

// While a path is open nothing reaches the target: the shape's nodes are appended, whatever its
// fill and stroke flags say, and the call succeeds. Otherwise an empty shape counts as drawn
// without asking the target.
bool Context::Draw(const Shape& shape) {
    if (pathStage != PathStage::Open)
        return shape.path.empty() || target->Draw(state, shape);
    path.PushBack(shape.path);
    // A figure left open, as a polyline's, can still be closed.
    figureIsOpen = !shape.path.empty() && !IsClosed(shape.path.types.back());
    return true;
}

// The matrix is taken from the state once, here, so a later change to the state's mapping does not
// reach this object. Without a context the matrix keeps its default value, and mapping a point
// still works.
MappedContext::MappedContext(HDC dc) : m_context(Find<Context>(dc)) {
    if (m_context)
        m_toDevice = m_context->state.ToDevice();
}

// The layer's own matrix stands on the right and so applies first; the context's mapping to pixels
// follows it.
MappedContext::MappedContext(const __CGIDC* dc) : MappedContext(HandleOf(dc)) {
    m_toDevice = m_toDevice * CgiGetLPtoDPMatrix(dc);
}

tagRECT MappedContext::Map(const tagRECT& rect) const {
    const tagPOINT first = Map(tagPOINT{rect.left, rect.top});
    const tagPOINT second = Map(tagPOINT{rect.right, rect.bottom});
    return {first.x, first.y, second.x, second.y};
}

// Example with 100 pixels: edges 10 and 20 enclose pixels 10 to 19, which mirror to 89 down to 80.
// Mapped as points the edges become 89 and 79; adding 1 gives 90 and 80, which enclose exactly
// those pixels.
tagRECT MappedContext::MapEdges(const tagRECT& rect) const {
    tagRECT edges = Map(rect);
    // Mirroring sends pixel x to the width less 1 less x, so an edge before it goes to the width less x.
    if (m_context && m_context->state.Mirrors()) {
        // Widened to 64 bits so that adding 1 to the largest coordinate saturates instead of
        // overflowing.
        edges.left = Saturate(int64_t{edges.left} + 1);
        edges.right = Saturate(int64_t{edges.right} + 1);
    }
    return edges;
}

// MapEdges leaves mirrored edges in descending order, such as 90 and 80, which asks for a mirrored
// picture. Swapped to 80 and 90 they name the same pixels but keep the picture's left side on the
// left.
tagRECT MappedContext::MapBlit(const tagRECT& rect) const {
    tagRECT edges = MapEdges(rect);
    if (m_context && m_context->state.Mirrors() && (m_context->state.layout & LAYOUT_BITMAPORIENTATIONPRESERVED))
        std::swap(edges.left, edges.right);
    return edges;
}

/// A pen draws on the pixels at its coordinates, so it has to run one pixel inside the right and bottom edges.
tagRECT MappedContext::FrameOf(const tagRECT& rect) const {
    // Put in order first, because the steps below take right and bottom to be the larger edges.
    // While a path is open, or with a null pen, the full rectangle is kept: 10 to 20 stays so,
    // where a pen would get 10 to 19.
    tagRECT frame = OrderedRect(Map(rect));
    if (m_context->pathStage != PathStage::Open && m_context->state.pen->pattern() != PS_NULL) {
        // Mirrored, the edge left out is the one on the left.
        if (m_context->state.Mirrors())
            frame.left += frame.right > frame.left;
        else
            frame.right -= frame.right > frame.left;
        // The comparison yields 0 or 1, so an empty extent stays empty and does not turn inside
        // out. An extent of one pixel, 5 to 6, shrinks to 5 to 5, which Rectangle looks for.
        frame.bottom -= frame.bottom > frame.top;
    }
    return frame;
}

bool MappedContext::Rectangle(const tagRECT& rect) const {
    if (!m_context)
        return false;
    const tagRECT frame = FrameOf(rect);
    const tagRECT box = OrderedRect(Map(rect));
    VekCrv::Polycurve& path = m_context->scratch;
    path.Clear();
    // Equal edges can mean a single column that FrameOf shrank or a rectangle that was empty from
    // the start. The unshrunk box tells them apart below, and an empty one goes on as an ordinary
    // polygon.
    const bool onePixelWide = frame.left == frame.right;
    const bool onePixelHigh = frame.top == frame.bottom;
    // The frame of a single pixel has no length, and a pen would leave nothing of it. A thin pen would go over the
    // frame of a single row or column twice, which an exclusive-or undoes. One line across the box covers each of
    // their pixels once.
    if (!IsRectEmpty(box) && (onePixelWide || onePixelHigh) &&
        ((onePixelWide && onePixelHigh) || m_context->state.DrawsThinLines())) {
        path.MoveTo({box.left, box.top});
        path.LineTo(onePixelHigh ? tagPOINT{box.right, box.top} : tagPOINT{box.left, box.bottom});
        return m_context->Draw(Shape{.path = path, .stroke = true});
    }
    AddPolygon(TamMath::GetRectCorners(frame), path);
    return m_context->Draw(Shape{path, true, true});
}

bool MappedContext::Ellipse(const tagRECT& rect) const {
    if (!m_context)
        return false;
    // Every point is measured from its nearest corner, which keeps the rounded ellipse symmetrical.
    const auto [left, top, right, bottom] = FrameOf(rect);
    // Gives the distance from an edge for a share of the radius. Taking off 0.25 makes half pixels
    // round down, so that insets from both sides cannot cross: an extent of 9 gives 4.25, hence 4
    // from each side, and an extent of 10 gives 4.75, hence 5. Subtracting as doubles avoids
    // integer overflow for far apart edges.
    const auto inset = [](int32_t low, int32_t high, double radii) {
        return Round((static_cast<double>(high) - low) / 2 * radii - 0.25);
    };
    const int32_t controlX = inset(left, right, 1 - kQuarterArcPull);
    const int32_t controlY = inset(top, bottom, 1 - kQuarterArcPull);
    const int32_t middleX = inset(left, right, 1);
    const int32_t middleY = inset(top, bottom, 1);

    VekCrv::Polycurve& path = m_context->scratch;
    path.Clear();
    // Runs from the right by way of the top, left and bottom. The lines between the quarter curves
    // bridge the pixel that an odd extent leaves in the middle: for 0 to 9 the top one goes from 5
    // to 4, while for 0 to 10 it has no length.
    path.PushBack({right, top + middleY}, kClosedStartNode);
    path.CubicTo({right, top + controlY}, {right - controlX, top}, {right - middleX, top});
    path.LineTo({left + middleX, top});
    path.CubicTo({left + controlX, top}, {left, top + controlY}, {left, top + middleY});
    path.LineTo({left, bottom - middleY});
    path.CubicTo({left, bottom - controlY}, {left + controlX, bottom}, {left + middleX, bottom});
    path.LineTo({right - middleX, bottom});
    path.CubicTo({right - controlX, bottom}, {right, bottom - controlY}, {right, bottom - middleY});
    path.PushBack({right, top + middleY}, kClosingLineNode);
    return m_context->Draw(Shape{path, true, true});
}

// One count covers all the points. No points give a count of 0, which BuildPolygons refuses, as it
// does a single point.
bool MappedContext::Polygon(std::span<const tagPOINT> points) const {
    return PolyPolygon(points, std::array{Saturate(points.size())});
}

bool MappedContext::PolyPolygon(std::span<const tagPOINT> points, std::span<const int32_t> counts) const {
    if (!m_context || !BuildPolygons(points, counts, m_context->scratch))
        return false;
    // The polygons are built in the caller's units and mapped in place afterwards, so whether a
    // polygon already ends on its first point is decided before rounding to pixels can make two
    // points meet.
    m_toDevice.TransformPoints(m_context->scratch.points());
    return m_context->Draw(Shape{m_context->scratch, true, true});
}

// Neither starts from the current position nor moves it. In an open path the line becomes a figure
// of its own, which the next LineTo continues if the position happens to be at its end.
bool MappedContext::Polyline(std::span<const tagPOINT> points) const {
    if (!m_context || points.size() < 2)
        return false;
    VekCrv::Polycurve& line = m_context->scratch;
    line.Clear();
    for (const tagPOINT point : points)
        line.PushBack(Map(point), line.empty() ? kOpenStartNode : kLineNode);
    return m_context->Draw(Shape{.path = line, .stroke = true});
}

bool MappedContext::MoveTo(tagPOINT point) const {
    if (!m_context)
        return false;
    // The position is kept in device pixels, so changing the mapping afterwards does not move it.
    m_context->state.position = Map(point);
    m_context->figureIsOpen = false;
    return true;
}

// Shared by LineTo and CurvesTo. In an open path the nodes go straight into it, since going
// through Draw would add each piece as a separate figure: MoveTo(0,0), LineTo(5,0) and LineTo(5,5)
// make one figure of three nodes.
bool MappedContext::GoOn(std::span<const tagPOINT> points, bool curves) const {
    if (!m_context)
        return false;
    Context& context = *m_context;
    const bool gathers = context.pathStage == PathStage::Open;
    VekCrv::Polycurve& path = gathers ? context.path : context.scratch;
    if (!gathers)
        path.Clear();
    // A figure goes on only from where the position is.
    if (!gathers || !context.figureIsOpen || path.points().back() != context.state.position)
        path.MoveTo(context.state.position);
    // Curve points come in threes, two control points and then an end: of six points, those at
    // indices 2 and 5 are ends.
    for (size_t i = 0; i < points.size(); ++i)
        path.PushBack(Map(points[i]), !curves ? kLineNode : i % 3 == 2 ? kCurveNode : kNodeControl);
    // The position moves to the last mapped point even if the target then fails to draw.
    context.state.position = path.points().back();
    context.figureIsOpen = gathers;
    return gathers || context.Draw(Shape{.path = path, .stroke = true});
}

bool MappedContext::LineTo(tagPOINT point) const {
    return GoOn({&point, 1}, false);
}

// Refuses an incomplete group of three before anything changes, so neither the path nor the
// position is touched.
bool MappedContext::CurvesTo(std::span<const tagPOINT> points) const {
    return !points.empty() && points.size() % 3 == 0 && GoOn(points, true);
}

// Goes directly to the target, so a pixel is drawn at once even while a path is open and does not
// become part of it.
bool MappedContext::SetPixel(tagPOINT point, COLORREF color) const {
    return m_context && m_context->target->DrawPixel(m_context->state, Map(point), color);
}

}  // namespace vek::dc

using namespace vek::dc;

bool Rectangle(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return MappedContext(dc).Rectangle({left, top, right, bottom});
}

bool Ellipse(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return MappedContext(dc).Ellipse({left, top, right, bottom});
}

bool Polygon(HDC dc, std::span<const tagPOINT> points) {
    return MappedContext(dc).Polygon(points);
}

bool PolyPolygon(HDC dc, std::span<const tagPOINT> points, std::span<const int32_t> counts) {
    return MappedContext(dc).PolyPolygon(points, counts);
}

bool Polyline(HDC dc, std::span<const tagPOINT> points) {
    return MappedContext(dc).Polyline(points);
}

bool MoveToEx(HDC dc, int32_t x, int32_t y) {
    return MappedContext(dc).MoveTo({x, y});
}

bool LineTo(HDC dc, int32_t x, int32_t y) {
    return MappedContext(dc).LineTo({x, y});
}

bool PolyBezierTo(HDC dc, std::span<const tagPOINT> points) {
    return MappedContext(dc).CurvesTo(points);
}

bool SetPixel(HDC dc, int32_t x, int32_t y, COLORREF color) {
    return MappedContext(dc).SetPixel({x, y}, color);
}

// Without a context, or with a target that has no pixels, the null bitmap leads to CLR_INVALID
// before the mapped point is used. The bounds are tested before Get reads the pixel.
COLORREF GetPixel(HDC dc, int32_t x, int32_t y) {
    const MappedContext context(dc);
    const Bitmap* pixels = context ? context->target->Pixels() : nullptr;
    const tagPOINT point = context.Map(tagPOINT{x, y});
    if (!pixels || !PtInRect(pixels->bounds(), point))
        return CLR_INVALID;
    return SwapRedAndBlue(pixels->RgbOf(pixels->Get(point.x, point.y)));
}

// Discards a path that was open or ended before. The current position stays, and the first line
// starts from it.
bool BeginPath(HDC dc) {
    const auto context = Find<Context>(dc);
    if (!context)
        return false;
    context->path.Clear();
    context->pathStage = PathStage::Open;
    context->figureIsOpen = false;
    return true;
}

bool EndPath(HDC dc) {
    const auto context = Find<Context>(dc);
    if (!context || context->pathStage != PathStage::Open)
        return false;
    context->pathStage = PathStage::Ended;
    return true;
}

// Succeeds even when there is no path to drop.
bool AbortPath(HDC dc) {
    const auto context = Find<Context>(dc);
    if (!context)
        return false;
    context->path.Clear();
    context->pathStage = PathStage::None;
    context->figureIsOpen = false;
    return true;
}

bool CloseFigure(HDC dc) {
    const auto context = Find<Context>(dc);
    if (!context || context->pathStage != PathStage::Open)
        return false;
    // With no open figure, as after a second CloseFigure in a row, there is nothing to close and
    // that counts as success. An open figure implies a path that is not empty, which the search
    // for its start relies on.
    if (!std::exchange(context->figureIsOpen, false))
        return true;

    VekCrv::Polycurve& path = context->path;
    size_t start = path.size() - 1;
    while (!vek::IsStart(path.types()[start]))
        --start;
    // A figure drawn from the position takes the position back to its start; a polyline's leaves it.
    const tagPOINT first = path.points()[start];
    // Has to be tested before the closing line is added, because that line changes the path's last
    // point.
    if (path.points().back() == context->state.position)
        context->state.position = first;
    if (path.points().back() != first)
        path.LineTo(first);
    // The flag is set on the figure's first and last nodes and combined with their types, so a
    // last node that ends a curve remains one.
    path.types()[start] |= vek::kNodeClosed;
    path.types().back() |= vek::kNodeClosed;
    return true;
}

// Works on an open path as well as on an ended one and keeps the stage, so an open path can go on
// gathering.
bool FlattenPath(HDC dc) {
    const auto context = Find<Context>(dc);
    if (!context || context->pathStage == PathStage::None)
        return false;
    VekCrv::Polycurve& flat = context->scratch;
    flat.Clear();
    std::vector<TamMath::Vector2d> points;
    for (const vek::Subpath& figure : vek::Subpaths(context->path)) {
        Flatten(figure, points);
        for (size_t i = 0; i < points.size(); ++i) {
            const bool last = i + 1 == points.size();
            // The first point is tested for before the last, so a figure of a single point stays a
            // start node. A closed figure of four points becomes a closed start, two lines and a
            // closing line.
            flat.PushBack(TamMath::ToPoint(points[i]),
                          i == 0                    ? (figure.closed() ? vek::kClosedStartNode : vek::kOpenStartNode)
                          : last && figure.closed() ? vek::kClosingLineNode
                                                    : vek::kLineNode);
        }
    }
    // Swapped after the loop, which still reads the subpaths out of the context's path.
    std::swap(context->path, flat);
    return true;
}

// Both Nothing and TooLarge are reported as false, and in both cases the path is kept.
bool WidenPath(HDC dc) {
    const auto context = Find<Context>(dc);
    return context && WidenContextPath(*context) == vek::dc::Widening::Widened;
}

bool ExtFloodFill(HDC dc, int32_t x, int32_t y, COLORREF color, uint32_t type) {
    const MappedContext context(dc);
    if (!context || (type != FLOODFILLBORDER && type != FLOODFILLSURFACE))
        return false;
    return context->target->FloodFill(context->state, context.Map(tagPOINT{x, y}), color, type);
}

bool FillPath(HDC dc) {
    return DrawPath(dc, true, false);
}

bool StrokePath(HDC dc) {
    return DrawPath(dc, false, true);
}

bool StrokeAndFillPath(HDC dc) {
    return DrawPath(dc, true, true);
}
