// Where an image goes on the Skia port: its clips and matrix, the part worth converting, and an editor's marks.
#include "backend/skia/image/placed_image.h"
#include "backend/skia/skia_glue.h"
#include "image/engine_use.h"
#include "include/core/SkCanvas.h"
#include "include/core/SkPath.h"
#include "port/editor_marks.h"
#include "port/image_box.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/image/attributes.h"
#include "vekgfx/image/crop.h"
#include "vekplatform/curve/shapes.h"
#include "vekplatform/dc/skia_utility.h"

using namespace VekGfx;

namespace {

/// An image that is no larger than this on the device is not worth cropping.
constexpr int32_t kMaxUncroppedSide = 256;

// The caller must pass the matrix that it has put on the canvas. The box of the lens is measured
// on the page, after `matrix`, and `shaderMatrix` gets the inverse, which cancels the canvas
// matrix again for the shader. A matrix without an inverse leaves `shaderMatrix` as `Of` made it.
skia::TransparencyContext ImageTransparency(const DISPATTRIB* bundle, const tagRECT& visible, const MATRIX& matrix) {
    // It is laid out on the page, while the image is drawn in its own space.
    auto context = skia::TransparencyContext::Of(bundle, TamMath::GetTransformedBBox(visible, matrix));
    context.TakeOwnBox();
    if (MATRIX toImage = matrix; toImage.Invert())
        context.shaderMatrix = SkiaUtility::MATRIXToSkMatrix(toImage);
    return context;
}

/// Cuts `placed` down to what shows of `visible`, and answers the image that it then borrows. Null, changing nothing,
/// when that does not pay or fails.
udi::ImagePtr CropToClip(skia::PlacedImage& placed, tagRECT visible, const skia::CanvasMapping& mapping,
                         const ColorSystem::ColorContext& context) {
    // The size is that of the whole destination, taken before it is narrowed. One long side is
    // enough to go on: 300 by 100 pixels is considered for cropping, 256 by 256 is not.
    const tagSIZE size = mapping.DeviceSize(placed.destination);
    if (std::max(size.cx, size.cy) <= kMaxUncroppedSide || !TamMath::IntersectRect(visible, mapping.clipBox) ||
        !UDIIMGShouldCrop(&placed.destination, &visible))
        return nullptr;
    udi::ImagePtr cropped =
        OwnDerivedImage(UDIIMGCrop(placed.image, &placed.destination, &visible, context, &size), placed.image);
    if (cropped) {
        // `placed` holds a bare pointer, so the returned owner has to outlive every use of it.
        // Image and destination change together; otherwise the cropped part would be stretched
        // over the full frame.
        placed.image = cropped.get();
        placed.destination = visible;
    }
    return cropped;
}

}  // namespace

// An empty path means that there is no clip. Passed on as a clip, it would cut the whole image
// away.
UDI_RC CSkiaGlue::OnPolyCurveImage(const UDI_POLYCURVEIMAGE& image) {
    const SkPath clip = BuildPath(image.Path());
    return OnImage(image, image.Path().empty() ? nullptr : &clip);
}

UDI_RC CSkiaGlue::OnImage(const UDI_IMAGE& image, const SkPath* clip) {
    if (!image.imageRect)
        return UDIRC_BADPARAM;
    const tagRECT& destination = *image.imageRect;
    // Without a crop, `visible` is the same object as `destination`, so the comparison before
    // `clipRect` finds them equal and no clip is set.
    const tagRECT& visible = image.cropRect ? *image.cropRect : destination;
    const MATRIX matrix = PlacementMatrix(image);

    bool drawn = true;
    {
        const ScopedState state(*this);
        // The clip path lies in the space outside the image's matrix, so it has to be set before
        // `concat`; afterwards the matrix would move it too.
        if (clip)
            m_canvas->clipPath(*clip, m_params->antiAliasing);
        if (!matrix.IsIdentity())
            m_canvas->concat(SkiaUtility::MATRIXToSkMatrix(matrix));
        // `CropToClip` and `LayerRect` measure with `m_mapping`, so it has to be updated after the
        // matrix has changed. The clip to `visible` follows later, which is why `visible` is also
        // handed down as an argument.
        UpdateMapping();
        if (visible != destination)
            m_canvas->clipRect(SkiaUtility::CRectToSkRect(visible));

        // The replacement stands in for the image, which is then not drawn at all, and the result
        // stays a success. The canvas already has the matrix here, hence the identity.
        if (const TOV_URL* replacement = FindReplacementFill(image.attrib))
            DrawImageFrameColour(destination, MATRIX(), replacement->followShape, false, *replacement->fillColor);
        else
            drawn = DrawPlacedImage(image, visible, matrix);
    }

    // The state has been put back by now, so the frame is given the matrix itself. The hatch
    // covers the full destination, not just the cropped part, and is drawn even when the image
    // failed.
    if (const TOV_OVERLAYHATCH hatch = FindOverlayHatch(image.attrib); !hatch.color.IsInvalid())
        DrawImageFrameColour(destination, matrix, hatch.followShape, true, hatch.color);
    return drawn ? UDIRC_OK : UDIRC_FAILED;
}

// Answers false only for a failure. An image that lies wholly outside the clip counts as drawn. A
// monochrome one may lack a base image and still goes on to its own routine.
bool CSkiaGlue::DrawPlacedImage(const UDI_IMAGE& payload, const tagRECT& visible, const MATRIX& matrix) {
    const bool monochrome = skia::IsMonochrome(payload);
    if (!monochrome && !UDIIMGGetBaseImage(payload.image))
        return false;
    // `LayerRect` adds two device pixels on each side, so an image just beyond the clip is kept if
    // its soft edge could reach in. At four pixels to the unit that is half a unit.
    if (m_canvas->quickReject(LayerRect(*payload.imageRect)))
        return true;

    skia::PlacedImage placed{payload, payload.image, *payload.imageRect, UDIIMGGetOpacity(payload.image),
                             UDIIMGGetMaskROP(payload.image)};
    // `cropped` is not read again, but it owns the image that `placed` may now point to, so it
    // must live until the drawing returns.
    const udi::ImagePtr cropped = m_inPatternTile ? nullptr : CropToClip(placed, visible, m_mapping, GetColorContext());
    // The transparency is laid out in the original `visible`, not in the cropped destination.
    // Otherwise it would shift with the part of the image that happens to be on screen.
    const TransparencyContext context = ImageTransparency(payload.attrib, visible, matrix);
    return monochrome ? DrawAttributedImage(placed, context) : DrawColorImage(placed, context);
}

// The corners are transformed here, so the canvas must not have `matrix` as well. Without
// `exactPath` only the upright box around them is passed on: a square of 100 turned by 45 degrees
// then gives a box about 141 wide.
void CSkiaGlue::DrawImageFrameColour(const tagRECT& rect, const MATRIX& matrix, bool exactPath, bool hatch,
                                     const CLR_COLORSPEC& color) {
    VekCrv::RectanglePath frame = VekCrv::BuildRectangle(rect);
    matrix.TransformPoints(frame.points);
    const tagRECT box = TamMath::GetPointsBBox(frame.points);
    PaintSolidOrHatch(exactPath ? frame : vek::PathView(), &box, hatch, color);
}
