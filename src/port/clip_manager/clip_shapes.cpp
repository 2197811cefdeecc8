// Software clipping of shapes and images. Fills are cut as areas. An outline is cut as lines when the child can draw
// it, and is otherwise stroked into fills first. Images go on with the region as their path.
#include "clip/clip_object.h"
#include "port/brackets.h"
#include "port/clip_manager/clip_manager.h"
#include "port/image_box.h"
#include "port/queries.h"
#include "port/region_boundary.h"
#include "vekgfx/core/clipping_region.h"
#include "vekgfx/fill/shape_curves.h"
#include "vekgfx/outline/pen.h"
#include "vekgfx/outline/port_outline.h"
#include "vekgfx/outline/render.h"
#include "vekplatform/curve/measure.h"

using namespace VekGfx;
using vek::PathView;

namespace {

// Draws shapes and images under the region that the stack code has put in force. While the clipper
// is Software, anything whose box is not inside `m_shape` is cut, and the surviving pieces go to
// the child; everything else passes down as it came. `MustCut` makes that choice and `Cut` does
// the work for paths, whether they arrive as messages or through the flat calls such as
// `PolyLine`. Images are not cut: they are sent on as polycurve images whose path is the region.
// All of it reads `m_clipper`, `m_shape` and `m_region`, so these must agree before drawing
// starts.
constexpr int kCurveLevel = 1;

UDI_RC FailedUnless(bool done) {
    return done ? UDIRC_OK : UDIRC_FAILED;
}

// `count` must be at least 1, because `front` and `back` of an empty vector are undefined; the
// callers refuse fewer than 2. A count of 4 gives `first`, line, line, `last`.
std::vector<NODETYPE> PolygonTypes(uint32_t count, NODETYPE first, NODETYPE last) {
    std::vector<NODETYPE> types(count, vek::kLineNode);
    types.front() = first;
    types.back() = last;
    return types;
}

uint32_t CountOf(PathView path) {
    return static_cast<uint32_t>(path.size());
}

/// The path through which an image is seen under a region that is not a path: a rectangle runs down its left side
/// first, and a range is a band that reaches far beyond the page.
VekCrv::RectanglePath ImageWindow(const UDIRGN& region) {
    if (region.kind != UDIRGN::Kind::Rectangle)
        return RegionBoundary(region);
    const tagRECT r = region.rect.ToRect();
    // Five nodes, the last repeating the first to close the path. A rectangle from (0, 0) to (10,
    // 20) runs (0, 0), (0, 20), (10, 20), (10, 0), (0, 0).
    return {{{{r.left, r.top}, {r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}, {r.left, r.top}}},
            ClipFrame::kTypes};
}

}  // namespace

bool CClipMgr::ShapeContainsRect(const tagRECT& rect) const {
    return CLPClipContainsRect(&m_shape, &rect) != 0;
}

// The box comes from the points alone, without their node types. A path whose box sticks out of
// the clip is therefore cut even if nothing of its curve does, which costs time but loses nothing.
bool CClipMgr::MustCut(std::span<const tagPOINT> points) const {
    return m_clipper == Clipper::Software && !ShapeContainsRect(VekCrv::GetLooseBBox(points));
}

/// Gives `send` what is left of the path, if anything. False when the cut fails or `send` does not answer OK.
bool CClipMgr::Cut(PathView path, ClipAs clipAs, std::function<UDI_RC(PathView)> send) {
    // The clipper takes a plain function pointer, so the lambda captures nothing and gets `send`
    // back through the `sender` argument. Only UDIRC_OK becomes 1; any other code counts as a
    // failed delivery.
    const auto deliver = [](tagPOINT* points, NODETYPE* types, int count, void* sender, void*) -> int {
        return (*static_cast<decltype(send)*>(sender))({points, types, count}) == UDIRC_OK;
    };
    // `&send` is the address of a parameter, good only until `Cut` returns.
    return CLPClipObjectEx(path.points.data(), path.types.data(), static_cast<int>(path.size()), &m_shape, deliver,
                           &send, clipAs == ClipAs::Lines, nullptr) != 0;
}

bool CClipMgr::CutShape(const UDI_POLYCURVE& shape, DISPATTRIB bundle, ClipAs clipAs) {
    // The pieces keep the box of the whole, in which their fill is laid out.
    tagRECT box = shape.bbox ? *shape.bbox : tagRECT{};
    return Cut(shape.Path(), clipAs,
               [&](PathView piece) { return SendDown(*this, UDI_POLYCURVE(&bundle, piece, &box, shape.bbox2)); });
}

bool CClipMgr::CutFill(const UDI_POLYCURVE& shape) {
    // Having nothing to fill counts as success, because `OnPolyCurve` joins this result with that
    // of the outline.
    const TOV_FILL* fill = SimpleFillOrNull(shape.attrib);
    if (!fill || fill->IsNone())
        return true;
    DISPATTRIB fillOnly = *shape.attrib;
    // An area cut gives pieces new edges along the clip, and an outline left in the bundle would
    // be drawn there too. It is removed from a copy, so the shape's own outline is still there for
    // `CutOutline`.
    fillOnly.SetSimpleOutline(nullptr);
    return CutShape(shape, std::move(fillOnly), ClipAs::Area);
}

bool CClipMgr::CutOutline(const UDI_POLYCURVE& shape, const TOV_OUTLINE& outline) {
    // Dashes would start afresh on every piece.
    if (ChildCanDraw(*this, UDIEFFECT_OUTLINE, &outline) && !TOVIsOutlineDashed(&outline))
        return CutShape(shape, DISPATTRIB(nullptr, &outline), ClipAs::Lines);
    // The stroker gets this port and not the child, so that the fills it makes come back here and
    // are cut in their turn.
    return COUTL_OutlineShape(this, shape.nodeTypes, shape.points, shape.count, &outline, kCurveLevel) != 0;
}

UDI_RC CClipMgr::OnPolyCurve(const UDI_POLYCURVE& shape) {
    if (!MustCut(shape.Path().points))
        return SendDown(*this, UDI_POLYCURVE(shape.attrib, shape.Path(), shape.bbox, shape.bbox2));

    // Fill and outline are cut differently and so go down separately, in painting order: an
    // outline behind the fill goes first, so that the fill covers its inner part. If the first
    // step fails the second is skipped, but pieces already sent stay drawn.
    const TOV_OUTLINE* outline = SimpleOutlineOrNull(shape.attrib);
    bool done = false;
    if (!outline || outline->IsNone())
        done = CutFill(shape);
    else if (outline->IsBehindFill())
        done = CutOutline(shape, *outline) && CutFill(shape);
    else
        done = CutFill(shape) && CutOutline(shape, *outline);
    return done ? UDIRC_OK : UDIRC_CLIPFAILED;
}

UDI_RC CClipMgr::OnRectangle(const UDI_RECTANGLE& rectangle) {
    // In software the rectangle becomes a path even when it would fit, since the fit is judged
    // from path points.
    return m_clipper == Clipper::Software ? SendAsPolyCurve(*this, rectangle) : SendDown(*this, rectangle);
}

UDI_RC CClipMgr::OnEllipse(const UDI_ELLIPSE& ellipse) {
    return m_clipper == Clipper::Software ? SendAsPolyCurve(*this, ellipse) : SendDown(*this, ellipse);
}

UDI_RC CClipMgr::OnClipShape(const UDI_CLIP_SHAPE& shape) {
    // The child must not get the end of a clip shape that it never saw.
    if (std::exchange(m_clipShapeWasCutAway, false) && shape.count == 0)
        return UDIRC_OK;
    // A count of zero ends a clip shape. It has no points to measure, so it passes straight down.
    if (shape.count == 0 || !MustCut(shape.Path().points))
        return SendDown(*this, shape);

    // Set before the cut and cleared by the first piece delivered. If no piece comes, it stays
    // set, and the next call swallows an end with no nodes. That next call resets it in any case,
    // so a new shape starts afresh.
    m_clipShapeWasCutAway = true;
    const bool done = Cut(shape.Path(), ClipAs::Lines, [&](PathView piece) {
        m_clipShapeWasCutAway = false;
        return SendDown(*this, UDI_CLIP_SHAPE{UDI_POLYCURVEDATA::Over(piece), shape.strokePosition, shape.winding});
    });
    return done ? UDIRC_OK : UDIRC_CLIPFAILED;
}

UDI_RC CClipMgr::OnImage(const UDI_IMAGE& image) {
    if (m_clipper != Clipper::Software)
        return SendDown(*this, image);
    // Without a box the fit is unknown, and the image takes the path route below.
    if (const std::optional<tagRECT> box = PlacedCropBox(image); box && ShapeContainsRect(*box))
        return SendDown(*this, image);

    UDI_IMAGE picture = image;
    picture.bbox = image.imageRect;
    if (m_region->kind != UDIRGN::Kind::Path)
        return SendDown(*this, UDI_POLYCURVEIMAGE(picture, ImageWindow(*m_region)));
    const PathView path = m_region->path.View();
    // An empty path means that the regions do not meet. Nothing of the image shows, which is a
    // success and not an error.
    return path.empty() ? UDIRC_OK : SendDown(*this, UDI_POLYCURVEIMAGE(picture, path));
}

UDI_RC CClipMgr::OnPolyCurveImage(const UDI_POLYCURVEIMAGE& image) {
    OwnedRegion region(UDIRGN::OverPath(image.Path()));
    {
        // A replayed stack accepts any region, also one that the child does not get.
        const ScopedClip clip(*this, UDI_CLIPPINGREGION{region.get(), kClipModeIntersect});
        // With the image's own path added as one more region, and the clipping not done in
        // software, the plain image is enough.
        if (clip.pushed() && m_clipper != Clipper::Software)
            return SendDown<UDIMSG_IMAGE>(*this, static_cast<const UDI_IMAGE&>(image));
    }

    // The scope has closed, so `m_region` no longer includes the image's path and the two are
    // combined here by hand.
    UDIRGNCombine(region.get(), m_region.get(), AskColorContext(*this));
    if (region->kind != UDIRGN::Kind::Path)
        return UDIRC_FAILED;
    const PathView path = region->path.View();
    return path.empty() ? UDIRC_OK : SendDown(*this, UDI_POLYCURVEIMAGE(image, path));
}

UDI_RC CClipMgr::PolyFill(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color) {
    if (!MustCut({points, count}))
        return IUDI::PolyFill(points, count, color);
    // A start and an end node need two points; `PolygonTypes` would overwrite the one with the
    // other for a single point.
    if (count < 2)
        return UDIRC_CLIPFAILED;
    return PolyCurveFill(points, PolygonTypes(count, vek::kClosedStartNode, vek::kClosingLineNode).data(), count,
                         color);
}

UDI_RC CClipMgr::PolyLine(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color) {
    if (!MustCut({points, count}))
        return IUDI::PolyLine(points, count, color);
    if (count < 2)
        return UDIRC_CLIPFAILED;
    const std::vector<NODETYPE> types = PolygonTypes(count, vek::kOpenStartNode, vek::kLineNode);
    return FailedUnless(Cut({points, types.data(), count}, ClipAs::Lines, [&](PathView pieces) {
        bool sent = true;
        // `IUDI::PolyLine` joins all the points it is given, so each subpath needs its own call;
        // otherwise a line would bridge the gaps left by the cut. `&=` does not short-circuit, so
        // a failed piece does not hold back the later ones.
        for (const vek::Subpath& piece : vek::Subpaths(pieces))
            sent &= !piece.hasSegments() || IUDI::PolyLine(piece.points.data(), CountOf(piece), color) == UDIRC_OK;
        return FailedUnless(sent);
    }));
}

UDI_RC CClipMgr::PolyCurveFill(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                               const CLR_COLORSPEC* color) {
    if (!MustCut({points, count}))
        return IUDI::PolyCurveFill(points, types, count, color);
    return FailedUnless(Cut({points, types, count}, ClipAs::Area, [&](PathView piece) {
        // Calls the base version by name. The override would test and cut the piece again.
        return IUDI::PolyCurveFill(piece.points.data(), piece.types.data(), CountOf(piece), color);
    }));
}

UDI_RC CClipMgr::PolyCurveLine(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                               const CLR_COLORSPEC* color) {
    if (!MustCut({points, count}))
        return IUDI::PolyCurveLine(points, types, count, color);
    // Cut as lines, so that an open curve is not closed along the clip edge.
    return FailedUnless(Cut({points, types, count}, ClipAs::Lines, [&](PathView piece) {
        return IUDI::PolyCurveLine(piece.points.data(), piece.types.data(), CountOf(piece), color);
    }));
}
