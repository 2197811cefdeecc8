// Images and mesh fills in the forms that the child of the complex-object filter takes.
#include <array>

#include "filter/complex/attributes.h"
#include "filter/complex/complex_filter.h"
#include "filter/mesh_image.h"
#include "port/brackets.h"
#include "vekgfx/image/create.h"
#include "vekgfx/image/handle.h"
#include "vekgfx/image/spot_inks.h"
#include "vekgfx/mesh/patch_mesh.h"
#include "vekplatform/color/color_converter.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/curve/shapes.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/render_state.h"

using namespace VekGfx;
using namespace VekGfx::complex;

namespace {

// Draws the mask at the image's opacity onto a blank raster of the same size, which scales every
// mask value: 200 at half opacity over 0 becomes about 100. The image must have a mask. It is
// changed in place, so callers pass a copy they own.
bool FoldOpacityIntoMask(UDIIMG& image, const ColorSystem::ColorContext& context) {
    const _RIMAGE* mask = UDIIMGGetMask(&image);
    const CLR_COLORSPEC clear = CLR_COLORSPEC::MakeGRAY(0);
    const vek::RasterPtr faded(
        RIPCreateImageEx(kRasterCoverage, RIPGetWidth(mask), RIPGetHeight(mask), 0, 0, kRasterTiled, &clear));
    const vek::RenderStatePtr state(RIPCreateRS(&context));
    if (!faded || !state)
        return false;
    RIPSetOpacity(state.get(), image.opacity);
    if (!RIPStretchBlitInContext(state.get(), faded.get(), mask) || !UDIIMGSetMaskFromHPEXIMG(&image, faded.get()))
        return false;
    // Set only once the faded mask is in place. With the old opacity left standing, the
    // transparency would be applied twice.
    image.opacity = UDIIMG::kOpaque;
    return true;
}

// A null image and a DeviceN image both count as not one-bit, whatever their pixels are.
bool IsOneBit(const UDIIMG* image) {
    const _RIMAGE* pixels = image && !image->deviceN ? UDIIMGGetBaseImage(image) : nullptr;
    return pixels && RIPGetImageType(pixels) == kRasterMono;
}

/// The outline of `shown`, placed as the picture is.
VekCrv::RectanglePath FrameOf(const tagRECT& shown, const MATRIX* matrix) {
    VekCrv::RectanglePath frame = VekCrv::BuildRectangle(shown);
    if (matrix) {
        // The matrix acts around the left bottom corner of the shown rectangle, not around the
        // origin, so a pure rotation leaves that corner where it is.
        const MATRIX placement =
            TamMath::ConstructTransformAroundMatrix(*matrix, TamMath::ToVector({shown.left, shown.bottom}));
        UTLTransformPoint(frame.points, placement);
    }
    return frame;
}

}  // namespace

// Works on its own message and puts replacement images into that, so the sender's picture stays as
// it was. `own` keeps the latest replacement alive until `SendImage` returns. Spot inks are
// resolved first, so the opacity step sees the image that results.
UDI_RC CComplexObjFilter::OnImage(const UDI_IMAGE& received) {
    UDI_IMAGE picture(received.attrib, received, received.bbox);
    udi::ImagePtr own;
    if (picture.image && picture.image->deviceN && !CanDraw(Child(), kEffectSpotInks)) {
        own.reset(UDIIMGOverprintDeviceN(picture.image, ContextOf(*this), kRasterNone, static_cast<IUDI*>(this),
                                         picture.imageRect, picture.matrix));
        if (!own)
            return UDIRC_FAILED;
        picture.image = own.get();
    }
    if (UDIIMGGetMask(picture.image) && picture.image->opacity < UDIIMG::kOpaque && CanDraw(Child(), kEffectSoftMask) &&
        CanDraw(Child(), kEffectOpacityInMask)) {
        // The copy must exist before `own` is reset, since `picture.image` may be the very image
        // that the reset frees. If no copy can be made, the picture goes on with its mask and
        // opacity separate.
        if (UDIIMG* copy = UDIIMGDuplicateImpl(picture.image, true, 0)) {
            own.reset(copy);
            picture.image = copy;
            if (!FoldOpacityIntoMask(*copy, ContextOf(*this)))
                return UDIRC_FAILED;
        }
    }
    return SendImage(picture);
}

/// Sends the picture on, having drawn the fill of a one-bit image apart where the child cannot.
UDI_RC CComplexObjFilter::SendImage(UDI_IMAGE picture) {
    const TOV_FILL* fill = SimpleFillOrNull(picture.attrib);
    const tagRECT* shown = picture.cropRect ? picture.cropRect : picture.imageRect;
    // Declared outside the branch because `picture.attrib` may point to `changed`, and `changed`
    // may refer to `ink`, until the final send.
    DISPATTRIB changed;
    TOV_OUTLINE ink;
    if (Paints(fill) && IsOneBit(picture.image)) {
        changed = *picture.attrib;
        picture.attrib = &changed;
        // For a uniform fill the colour is also offered as an outline, unless the picture already
        // has one that draws; that one is kept.
        if (fill->GetType() == TovFillType::Uniform) {
            if (!TOVOutlineDraws(changed.GetPrimaryOutline())) {
                ink = TOV_OUTLINE(fill->GetUniform().color, 0);
                changed.SetSimpleOutline(&ink);
            }
        } else if (shown && !CanDraw(Child(), *fill) && CanDraw(Child(), kEffectMaskedImage)) {
            // The fill goes out first, as a rectangle without an outline placed like the picture.
            // It runs through `OnPolyCurve`, which expands what the child can't draw. The picture
            // then loses its fill, or the fill would be asked for a second time.
            DISPATTRIB backdrop = changed;
            backdrop.SetSimpleOutline(nullptr);
            const VekCrv::RectanglePath frame = FrameOf(*shown, picture.matrix);
            tagRECT box = VekCrv::GetLooseBBox(frame.points);
            OnPolyCurve(UDI_POLYCURVE(&backdrop, frame, &box));
            changed.SetSimpleFill(nullptr);
        }
    }
    if (const TOV_LENS* lens = SimpleLensOrNull(picture.attrib); IsBitmapLens(lens))
        EnsureCompositing(lens);
    return Send(Child(), picture);
}

// A mesh whose effect and lens the child takes goes down untouched, and so does a payload that
// isn't a `CMeshDrawing`. Anything else becomes a group of outline and body, with the body drawn
// under its fallback effect.
UDI_RC CComplexObjFilter::OnMeshObject(const UDI_MESHOBJECTDATA& received) {
    const auto* mesh = dynamic_cast<const CMeshDrawing*>(&received);
    const TOV_LENS* lens = SimpleLensOrNull(received.attrib);
    if (!mesh || (CanDraw(Child(), UDIEFFECT{mesh->effect}) && (!lens || CanDrawBitmapLens(Child(), lens))))
        return Send(Child(), received);

    DISPATTRIB bundle = CopyOf(mesh->attrib);
    TOV_LENS boxedLens;
    if (IsBitmapLens(lens)) {
        EnsureCompositing(nullptr);
        // The body and the outline have different boxes, and must share one transparency.
        if (mesh->bbox && !lens->bitmap.hasBox) {
            // The box is put on a copy, so the sender's lens isn't changed. The copy sits at
            // function level because the bundle is used until the group is closed.
            boxedLens = *lens;
            boxedLens.bitmap.hasBox = 1;
            boxedLens.bitmap.box = *mesh->bbox;
            bundle.SetSimpleLens(&boxedLens);
        }
    }
    // The clone borrows the local bundle, so it mustn't outlive this function. Its effect is
    // replaced here, and it is this one that `RenderMeshObject` asks the child about.
    const std::unique_ptr<CMeshDrawing> body(mesh->Clone());
    body->attrib = &bundle;
    body->effect = mesh->fallbackEffect;

    const TOV_OUTLINE* outline = bundle.GetPrimaryOutline();
    // Called before and after the body; the outline's own setting makes just one of the two calls
    // draw.
    const auto drawOutline = [&](bool behind) {
        const bool due = TOVOutlineDraws(outline) && outline->IsBehindFill() == behind;
        return due ? DrawMeshOutline(bundle, {mesh->Path(), mesh->bbox}) : UDIRC_OK;
    };
    ScopedGroup group(*this, CloseIf::Always);
    UDI_RC result = drawOutline(true);
    if (!IsFailure(result))
        result = RenderMeshObject(*body);
    if (!IsFailure(result))
        result = drawOutline(false);
    // When all went well, the end of the group has the last word.
    return IsFailure(result) ? result : group.Close();
}

// A lens stays only if it covers the outline, and then the outline is sent without asking whether
// the child draws it. Without a lens, an outline that the child refuses is stroked into filled
// pieces. The bundle must have an outline.
UDI_RC CComplexObjFilter::DrawMeshOutline(const DISPATTRIB& bundle, Figure figure) {
    const TOV_LENS* lens = CoversOutline(bundle.GetPrimaryLens()) ? bundle.GetPrimaryLens() : nullptr;
    DISPATTRIB alone(nullptr, bundle.GetPrimaryOutline(), lens);
    if (lens || CanDraw(Child(), *alone.GetPrimaryOutline()))
        return Send(Child(), UDI_POLYCURVE(&alone, figure.path, figure.box));
    return Stroke(alone, figure.path, false);
}

// Tries the cheapest form first: the mesh as it is, then simplified patches, then an image. A soft
// mask or a lens over the fill leads straight to the image. `mesh.attrib` mustn't be null.
UDI_RC CComplexObjFilter::RenderMeshObject(const CMeshDrawing& mesh) {
    if (!mesh.HasSoftMask() && CanDraw(Child(), UDIEFFECT{mesh.effect}) && !CoversFill(mesh.attrib->GetPrimaryLens())) {
        if (CanDraw(Child(), kEffectUnconvertedMesh))
            return Send(Child(), mesh);
        if (const std::optional<UDI_RC> result = SendSimplifiedMesh(mesh))
            return *result;
    }
    return DrawMeshAsImage(mesh);
}

/// Nothing when the mesh has no model to simplify, or comes to more patches than the child takes.
std::optional<UDI_RC> CComplexObjFilter::SendSimplifiedMesh(const CMeshDrawing& mesh) {
    // The simplification works on a clone, so the mesh is still intact for `DrawMeshAsImage` if
    // this attempt ends with nothing.
    const std::unique_ptr<CMeshDrawing> simple(mesh.Clone());
    WCoonsPatchMesh* model = simple->GetEditableMeshCopy();
    if (!model)
        return std::nullopt;
    if (AskFlag(Child(), kReqConvertsImageColors)) {
        const ColorSystem::ColorConverter toDisplay(model->GetColorContext(),
                                                    ColorSystem::ColorContext::GetDisplayColorContext());
        // The source is a temporary copy because the result is written back into the same colour.
        model->IterateColors([&](CLR_COLORSPEC& color) { return toDisplay.Convert(CLR_COLORSPEC(color), color); });
    }
    model->ConvertToLinearApproximation();
    model->SplitAtFreeNodes();
    const std::unique_ptr<WCoonsMesh> patches(model->CreateCoonsMesh(false));
    if (!patches)
        return std::nullopt;
    // The number of patches is known only after the conversion, so the child is asked again, this
    // time with the count.
    const int32_t patchCount = patches->GetNumPatches();
    if (!CanDraw(Child(), UDIEFFECT{mesh.effect}, &patchCount))
        return std::nullopt;
    // `patches` keeps ownership; the clone only points to it while `Send` runs.
    simple->renderMesh = patches.get();
    return Send(Child(), *simple);
}

UDI_RC CComplexObjFilter::DrawMeshAsImage(const CMeshDrawing& mesh) {
    // The area is the path's box cut by the mesh's box and then by the clip. A path from 0 to 300
    // with a box from 100 to 400 leaves 100 to 300. If nothing is left there is nothing to draw,
    // which is a success.
    tagRECT area = VekCrv::GetLooseBBox(mesh.Path().points);
    if (mesh.bbox && !TamMath::IntersectRect(area, TamMath::Upward(*mesh.bbox)))
        return UDIRC_OK;
    if (const std::optional<tagRECT> clip = AskClipBox(*this); clip && !TamMath::IntersectRect(area, *clip))
        return UDIRC_OK;

    UDIIMG* rendered = nullptr;
    RasterizeCoonsMeshForPort(mesh, Child(), &rendered, &area);
    // Takes over the raw result at once, so it is released on every way out.
    const udi::ImagePtr image(rendered);
    if (!image)
        return UDIRC_FAILED;

    DISPATTRIB bundle = *mesh.attrib;
    // A lens meant for the outline alone mustn't act on the body, which is now an image.
    if (IsBitmapLens(bundle.GetPrimaryLens()) && !CoversFill(bundle.GetPrimaryLens()))
        bundle.SetSimpleLens(nullptr);
    MATRIX identity;
    const UDI_IMAGE picture(&bundle, {image.get(), kImageKindOrdinary, &area, &identity, &area}, &area);
    // An image with a mask goes out unclipped. One without covers its whole rectangle, so it is
    // clipped to the path, and the clip has to stay in force until `OnImage` returns.
    if (UDIIMGGetMask(image.get()))
        return OnImage(picture);
    const ScopedClip clip(ClipPort(), mesh.Path());
    return clip.pushed() ? OnImage(picture) : clip.result();
}
