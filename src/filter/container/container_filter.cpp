/*
 * Takes a curve whose attributes carry a container and draws it as separate passes: outline behind
 * the fill, fill, contents, outline in front. Other messages go on to the base class unchanged.
 * The passes go down the chain as plain curves without the container, while the contents are
 * requested from the bottom port under a clip set on the child port. A result of
 * `UDIRC_NOTHANDLED` makes the whole shape go on as it came.
 */
#include "filter/container/container_filter.h"

#include "port/brackets.h"
#include "port/queries.h"
#include "port/send.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/clipping_region.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/port/region.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/curve/shapes.h"
#include "vekplatform/curve/subpaths.h"

using namespace VekGfx;

namespace {

ScopedClip PushShapeClip(IUDI& port, vek::PathView shape) {
    UDIRGN region = UDIRGN::OverPath(shape);
    return {port, UDI_CLIPPINGREGION{&region, kClipModeIntersect, 1, UDI_CLIPPINGREGION::kContainerTag}};
}

}  // namespace

UDI_RC CCtnFillFilter::ObjectConductor(UDIMSG_TYPE id, void* payload) {
    const UDI_POLYCURVE* shape = id == UDIMSG_POLYCURVE ? PayloadOf<UDIMSG_POLYCURVE>(payload) : nullptr;
    // The child port is required here because the passes below dereference it without a test.
    const bool isContainer = shape && shape->attrib && shape->attrib->container && GetChildPort();
    // A child that takes no clipping region gets the shape as it came, since its content cannot be shown.
    if (const UDI_RC result = isContainer ? OnPolyCurve(*shape) : UDIRC_NOTHANDLED; result != UDIRC_NOTHANDLED)
        return result;
    return IUDI::ObjectConductor(id, payload);
}

UDI_RC CCtnFillFilter::OnPolyCurve(const UDI_POLYCURVE& shape) {
    if (!shape.attrib->container->drawsShape)
        return DrawContents(shape);

    // At most one of the two outline calls draws, as they ask for opposite positions. The result
    // of the contents is kept until the end, so the front outline is drawn even when the contents
    // stopped early.
    DrawOutlinePass(shape, true);
    DrawFillPass(shape);
    const UDI_RC result = DrawContents(shape);
    DrawOutlinePass(shape, false);
    return result;
}

void CCtnFillFilter::DrawOutlinePass(const UDI_POLYCURVE& shape, bool behindFill) {
    const TOV_OUTLINE* outline = shape.attrib->GetPrimaryOutline();
    if (!outline || outline->IsBehindFill() != behindFill)
        return;
    DISPATTRIB bundle(nullptr, outline);
    SendDown(*this, UDI_POLYCURVE(&bundle, shape.Path(), shape.bbox, shape.bbox2));
}

void CCtnFillFilter::DrawFillPass(const UDI_POLYCURVE& shape) {
    const DISPATTRIB& source = *shape.attrib;
    if (!source.GetPrimaryFill())
        return;
    DISPATTRIB bundle(source.GetPrimaryFill(), nullptr, source.GetPrimaryLens());
    bundle.fillMatrix = source.fillMatrix;
    bundle.lensMatrix = source.lensMatrix;
    if (!source.GetPrimaryLens()) {
        SendDown(*this, UDI_POLYCURVE(&bundle, shape.Path(), shape.bbox, shape.bbox2));
        return;
    }

    // With a lens, the shape turns into a clip and a rectangle over its bounds carries fill and
    // lens. An ellipse, for instance, goes down as its bounding box, clipped to the ellipse.
    const ScopedClip clip = PushShapeClip(*GetChildPort(), shape.Path());
    if (!clip.pushed())
        return;
    tagRECT box = shape.bbox ? *shape.bbox : VekCrv::GetTightBBox(shape.Path());
    SendDown(*this, UDI_POLYCURVE(&bundle, VekCrv::BuildRectangle(box), &box, shape.bbox2));
    source.container->pending = 0;
}

UDI_RC CCtnFillFilter::DrawContents(const UDI_POLYCURVE& shape) {
    TOV_CONTAINER& container = *shape.attrib->container;
    const vek::PathView path = shape.Path();
    // A path of 30 nodes with pieces of 18 and 12 is taken at `first` 0 and 18, and the loop ends
    // at 30. An empty path draws nothing and answers OK.
    for (size_t first = 0, length = 0; first < path.size(); first += length) {
        length = VekCrv::LetterPieceLength(path.types.subspan(first));
        const vek::PathView piece(path.points.subspan(first, length), path.types.subspan(first, length));
        if (!AskRectVisible(*GetChildPort(), VekCrv::GetLooseBBox(piece.points)))
            continue;

        // The clip lasts for one pass of the loop. If it outlived it, the next piece would be
        // intersected with this one.
        const ScopedClip clip = PushShapeClip(*GetChildPort(), piece);
        if (!clip.pushed())
            return clip.result();
        const UDI_RC result = GetBottomPort()->ObjectConductor(UDIMSG_DRAWBELOWITEMCALLBACK, container.content);
        container.pending = 0;
        // Every failure is turned into `UDIRC_STOPPED`. A callback's `UDIRC_NOTHANDLED` would
        // otherwise make `ObjectConductor` send the shape down again.
        if (result != UDIRC_OK)
            return UDIRC_STOPPED;
    }
    return UDIRC_OK;
}
