// The fisheye filter.
#include "filter/fisheye/fisheye_filter.h"

#include "filter/fisheye/path_warp.h"
#include "filter/image_placement.h"
#include "image/engine_use.h"
#include "port/queries.h"
#include "port/send.h"
#include "vekgfx/fill/shape_curves.h"
#include "vekgfx/image/attributes.h"
#include "vekgfx/image/spot_inks.h"
#include "vekgfx/mesh/mesh_drawing.h"
#include "vekgfx/port/region.h"
#include "vekplatform/color/color_context.h"
#include "vekplatform/host/scope_exit.h"
#include "vekplatform/math/rect.h"

using namespace TamMath;
using namespace VekGfx;
using ColorSystem::ColorContext;
using VekCrv::GetLooseBBox;
using VekCrv::Polycurve;

namespace {

/// The stretch about the middle of `inner` that makes it cover `outer`.
MATRIX StretchToCover(const tagRECT& inner, const tagRECT& outer) {
    // Each side gives the ratio of its distances from the middle, and the larger one wins on each
    // axis. With `inner` from 40 to 60 and `outer` from 20 to 65, the middle is 50 and the factors
    // are 3 and 1.5; 3 is used and the result runs from 20 to 80.
    const Vector2d center = ToVector(GetRectCenter(inner));
    const auto factor = [](double from, double to, double middle) {
        // A rectangle without extent on this axis has its side on the middle, and the factor 1
        // avoids a division by zero.
        return from == middle ? 1 : (to - middle) / (from - middle);
    };
    const double sx = std::max(factor(inner.left, outer.left, center.x), factor(inner.right, outer.right, center.x));
    const double sy = std::max(factor(inner.top, outer.top, center.y), factor(inner.bottom, outer.bottom, center.y));
    return ConstructTransformAroundMatrix(ConstructScaleMatrix(sx, sy), center);
}

}  // namespace

// Text effects are refused whether or not the filter is active, without asking the rest of the
// chain, because glyphs can be bent only as curves.
int CFisheyeFilter::CanDoEffect(uint32_t effect, void* argument) {
    const bool isText = effect == kEffectFilledText || effect == kEffectOutlinedText || effect == kEffectPatternedText;
    return isText ? 0 : IUDI::CanDoEffect(effect, argument);
}

// The message that removes this filter's own lens switches it off and then still travels down,
// because the test for an idle filter comes after it.
UDI_RC CFisheyeFilter::ObjectConductor(UDIMSG_TYPE id, void* payload) {
    using T = CFisheyeFilter;
    // What a suspended filter passes on is the pattern of a fill, whose lenses are not this filter's.
    if (id == UDIMSG_REMOVELENSLAYER && payload == m_owner && m_suspension == 0)
        m_active = false;
    // Once idle, the filter still has to end the clip shapes that it began as they were begun.
    if (!m_active && id == UDIMSG_CLIPSHAPE && payload && m_suspension == 0 && !m_droppedClipShapes.empty())
        return OnClipShape(*PayloadOf<UDIMSG_CLIPSHAPE>(payload));
    // From here on the filter is active, not suspended and has a child, which `OnDrawChars` relies
    // on when it dereferences the child port.
    if (!m_active || m_suspension > 0 || !GetChildPort())
        return IUDI::ObjectConductor(id, payload);

    // Rectangles, ellipses and simple text are converted to more general messages first, since a
    // bent rectangle or ellipse no longer fits its own payload.
    switch (id) {
        case UDIMSG_POLYCURVE: return Dispatch<UDIMSG_POLYCURVE>(payload, this, &T::OnPolyCurve);
        case UDIMSG_RECTANGLE:
            return payload ? SendAsPolyCurve(*this, *PayloadOf<UDIMSG_RECTANGLE>(payload)) : UDIRC_BADPARAM;
        case UDIMSG_ELLIPSE:
            return payload ? SendAsPolyCurve(*this, *PayloadOf<UDIMSG_ELLIPSE>(payload)) : UDIRC_BADPARAM;
        case UDIMSG_CLIPSHAPE: return Dispatch<UDIMSG_CLIPSHAPE>(payload, this, &T::OnClipShape);
        case UDIMSG_ADDCLIPPINGREGION:
            return Dispatch<UDIMSG_ADDCLIPPINGREGION>(payload, this, &T::OnAddClippingRegion);
        case UDIMSG_IMAGE: return Dispatch<UDIMSG_IMAGE>(payload, this, &T::OnImage);
        case UDIMSG_POLYCURVEIMAGE: return Dispatch<UDIMSG_POLYCURVEIMAGE>(payload, this, &T::OnPolyCurveImage);
        case UDIMSG_MESHOBJECT: return Dispatch<UDIMSG_MESHOBJECT>(payload, this, &T::OnMeshObject);
        case UDIMSG_BEGINTEXTGROUP: return Dispatch<UDIMSG_BEGINTEXTGROUP>(payload, &m_text, &GlyphText::BeginGroup);
        case UDIMSG_SETTEXTSTYLE: return Dispatch<UDIMSG_SETTEXTSTYLE>(payload, &m_text, &GlyphText::SetStyle);
        case UDIMSG_DRAWCHARS: return Dispatch<UDIMSG_DRAWCHARS>(payload, this, &T::OnDrawChars);
        case UDIMSG_ENDTEXTGROUP: return m_text.EndGroup();
        case UDIMSG_SIMPLETEXT:
            return payload ? SendAsTextObject(*this, *PayloadOf<UDIMSG_SIMPLETEXT>(payload)) : UDIRC_BADPARAM;
        default: return IUDI::ObjectConductor(id, payload);
    }
}

UDI_RC CFisheyeFilter::OnPolyCurve(const UDI_POLYCURVE& source) {
    const Polycurve warped = FisheyeWarp(source.Path(), m_lens);
    // Nothing is left to draw, which counts as success.
    if (warped.empty())
        return UDIRC_OK;
    const TOV_FILL* fill = SimpleFillOrNull(source.attrib);
    // While a hatch fill is sent down, the counter is raised so that messages coming back to this
    // filter for its pattern pass unbent. The scope guard lowers it again on every way out.
    const int suspend = fill && fill->GetType() == TovFillType::Hatch ? 1 : 0;
    m_suspension += suspend;
    const vek::ScopeExit resume([&] { m_suspension -= suspend; });
    // The source's box describes the unbent path, so a new one is taken from the warped points.
    tagRECT box = GetLooseBBox(warped.points());
    return SendDown(*this, UDI_POLYCURVE(source.attrib, warped, &box, source.bbox2));
}

UDI_RC CFisheyeFilter::OnClipShape(const UDI_CLIP_SHAPE& source) {
    // No nodes end a clip shape. Clip shapes nest, and one begun before this filter came is ended below it.
    if (source.count == 0) {
        if (m_droppedClipShapes.empty())
            return SendDown(*this, source);
        // One entry is kept for each clip shape begun here, true if it was not sent down. If A is
        // sent and B, inside it, warps to nothing, the stack is false, true: the first end pops
        // true and is swallowed, the second pops false and goes down to end A.
        const bool dropped = m_droppedClipShapes.back();
        m_droppedClipShapes.pop_back();
        return dropped ? UDIRC_OK : SendDown(*this, source);
    }
    if (!m_active) {
        // A shape begun while idle is passed on unbent but still recorded, so that its end does
        // not take the entry of an outer one.
        m_droppedClipShapes.push_back(false);
        return SendDown(*this, source);
    }
    const Polycurve warped = FisheyeWarp(source.Path(), m_lens);
    // The entry is pushed before the early return, as the end of a dropped shape will arrive too.
    m_droppedClipShapes.push_back(warped.empty());
    if (warped.empty())
        return UDIRC_OK;
    return SendDown(*this, UDI_CLIP_SHAPE{UDI_POLYCURVEDATA::Over(warped), source.strokePosition, source.winding});
}

UDI_RC CFisheyeFilter::OnAddClippingRegion(const UDI_CLIPPINGREGION& source) {
    // Only path regions have an outline to bend; the other kinds go down as they are.
    if (!source.region || source.region->kind != UDIRGN::Kind::Path)
        return SendDown<UDIMSG_ADDCLIPPINGREGION>(*this, source);
    const Polycurve warped = FisheyeWarp(source.region->path.View(), m_lens);
    // The region refers to `warped`, which has to live until the message has been sent. An empty
    // result is sent as well, so one region goes down for each one that arrives.
    UDIRGN region = UDIRGN::OverPath(warped);
    UDI_CLIPPINGREGION clip = source;
    clip.region = &region;
    return SendDown<UDIMSG_ADDCLIPPINGREGION>(*this, clip);
}

UDI_RC CFisheyeFilter::OnImage(const UDI_IMAGE& source) {
    UDI_POLYCURVEIMAGE image(source);
    // Declared outside the block because `image` only borrows the flattened handle and needs it
    // until the last call returns.
    udi::ImagePtr flattened;
    if (source.image && UDIIMGIsDeviceN(source.image)) {
        // The chain's colour context is preferred, and the application's default serves when no
        // port answers.
        const ColorContext* asked = AskColorContext(*this);
        const ColorContext& context = asked ? *asked : ColorContext::GetApplicationDefaultColorContext();
        flattened = OwnDerivedImage(
            UDIIMGOverprintDeviceN(source.image, context, kRasterNone, this, source.imageRect, source.matrix),
            source.image);
        if (!flattened)
            return UDIRC_FAILED;
        image.image = flattened.get();
    }
    return OnPolyCurveImage(image);
}

UDI_RC CFisheyeFilter::OnPolyCurveImage(const UDI_POLYCURVEIMAGE& source) {
    const std::optional<RIPImagePlacement> placement = PlacementOf(source);
    if (!placement)
        return UDIRC_BADPARAM;
    const VekCrv::RectanglePath frame = placement->Frame();
    // An image without a path of its own is bent along the frame of its placement.
    const vek::PathView edge = source.Path().empty() ? vek::PathView(frame) : source.Path();
    const Polycurve warped = FisheyeWarp(edge, m_lens);
    const tagRECT warpedBox = GetLooseBBox(warped.points());
    // The pixels are not bent: the picture is stretched and cut by the warped outline.
    // `IntersectRect` narrows `common` in place to the part of the old box that lies inside the
    // new one, and with no overlap nothing is drawn.
    tagRECT common = GetLooseBBox(edge.points);
    if (warped.empty() || !IntersectRect(common, warpedBox))
        return UDIRC_OK;

    // The payload's matrix acts about the corner of the crop rectangle.
    const Vector2d corner = ToVector({placement->cropRect.left, placement->cropRect.bottom});
    // The stretch makes the common part cover the warped box, so no gap shows inside the outline.
    // If the edge runs from 0 to 100 and the warped box from 20 to 140, the common part is 20 to
    // 100 with its middle at 60; the factors are 1 and 2, and with 2 it spans -20 to 140.
    MATRIX matrix =
        ConstructTransformAroundMatrix(StretchToCover(common, warpedBox) * placement->ToDocument(), -corner);
    UDI_POLYCURVEIMAGE image(source, warped);
    image.bbox2 = image.bbox;
    image.matrix = &matrix;
    image.name = nullptr;
    return SendDown(*this, image);
}

UDI_RC CFisheyeFilter::OnMeshObject(const UDI_MESHOBJECTDATA& source) {
    const auto* drawing = dynamic_cast<const CMeshDrawing*>(&source);
    // Any other kind of mesh payload goes down unbent.
    if (!drawing)
        return SendDown(*this, source);
    // The work is done on a clone, so the caller's mesh keeps its path, box and model.
    const std::unique_ptr<CMeshDrawing> mesh(drawing->Clone());
    if (!drawing->MakeFisheyeMesh(&m_lens, *mesh))
        return UDIRC_NOMEMORY;
    // Set up only after the mesh was made, so a failed attempt is not released. Being declared
    // after `mesh`, the guard runs before the clone is deleted, also on the early return below.
    const vek::ScopeExit release([&] { drawing->ReleaseFisheyeMesh(*mesh); });

    const Polycurve contour = FisheyeWarp(source.Path(), m_lens);
    if (contour.empty())
        return UDIRC_OK;
    tagRECT box = GetLooseBBox(contour.points());
    // Only the path part of the clone is replaced. It refers to `contour`, as `bbox` does to
    // `box`, so both locals must last until the mesh has been sent.
    static_cast<UDI_POLYCURVEDATA&>(*mesh) = UDI_POLYCURVEDATA::Over(contour);
    mesh->bbox = &box;
    // Only the render form is bent. With the model, colour correction would make a straight one.
    mesh->model = nullptr;
    return SendDown(*this, *mesh);
}

UDI_RC CFisheyeFilter::OnDrawChars(const UDI_DRAWCHARS& run) {
    IUDI& child = *GetChildPort();
    // Text too small to read goes to the child as bars and is not bent. Otherwise the glyphs are
    // drawn with this filter as the port, so that their curves come back through `OnPolyCurve` and
    // are warped there.
    return m_text.IsTooSmallFor(child) ? m_text.DrawAsBars(child, run) : m_text.DrawAsCurves(*this, run);
}
