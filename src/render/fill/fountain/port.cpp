// Fountain fills for ports that cannot draw them: one image or many bands, inside a clip of the shape.
#include <array>

#include "clip/fuzzy_mode.h"
#include "image/engine_use.h"
#include "port/brackets.h"
#include "port/guarded.h"
#include "port/queries.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/fill/fountain_bands.h"
#include "vekgfx/fill/fountain_port.h"
#include "vekgfx/fill/fountain_raster.h"
#include "vekgfx/image/create.h"
#include "vekgfx/rip/params.h"
#include "vekplatform/math/rect.h"
#include "vekplatform/math/rounding.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/render_state.h"

namespace VekGfx {
namespace {

using ColorSystem::ColorContext;

// Asked for each image, so the raster already has the colour layout that the port names. An answer
// that is none of the four cases gives BGR.
R_IMG_ENUM ImageTypeFor(IUDI& port) {
    switch (AskNumber(port, UDIREQ_RIPPORTTYPE)) {
        case kRipTypeGray: return kRasterGray;
        case kRipTypeCmyk: return kRasterCMYK;
        case kRipTypeRgba: return kRasterRGBA;
        case kRipTypeBgra: return kRasterBGRA;
        default: return kRasterBGR;
    }
}

// The object's box in the pixels of an image that shows `visible`. Each edge is measured from the visible part's edge
// and rounded on its own, so that an edge half a pixel out rounds away from the image, as a mapping through a matrix
// would not always do.
tagRECT BoxInPixels(const tagRECT& box, const tagRECT& visible, tagSIZE size) {
    // Top is the larger y here, and the caller has ruled out an empty `visible` or the divisions
    // would fail. With a box from 0 to 1000, a visible part from 250 to 750 and 100 pixels across,
    // the scale is 0.2: left becomes -50 and right 150, so the image shows the middle 100 of the
    // box's 200 pixels.
    const double sx = size.cx / (double(visible.right) - visible.left);
    const double sy = size.cy / (double(visible.top) - visible.bottom);
    return {-vek::Round((double(visible.left) - box.left) * sx), vek::Round((double(box.top) - visible.bottom) * sy),
            vek::Round((double(box.right) - visible.left) * sx),
            -vek::Round((double(visible.bottom) - box.bottom) * sy)};
}

// `raster` keeps the ownership of the pixels while the header only gets the bare pointer. As a
// parameter it outlives the local `image`, so the pixels are there until the port has answered and
// the header is gone.
UDI_RC SendImage(IUDI& port, vek::RasterPtr raster, tagRECT place) {
    const udi::ImagePtr image(UDIIMGCreateHeaderFromRIMAGE(raster.get()));
    if (!image)
        return UDIRC_NOMEMORY;
    // The same check as for every image the engine makes; a refusal draws nothing and is no failure.
    if (!MayDrawImage(port, image.get()))
        return UDIRC_OK;
    // The raster was made for exactly `place`, so the matrix stays the identity and the one
    // rectangle serves wherever a box is wanted.
    DISPATTRIB bundle;
    MATRIX identity;
    const UDI_IMAGEDATA data{image.get(), kImageKindOrdinary, &place, &identity, &place};
    return Send(port, UDI_IMAGE(&bundle, data, &place));
}

// Paints only the part of the box inside the port's clip, at the size in pixels that the port
// gives for it. Nothing to show counts as success; a raster that cannot be made or filled is an
// error.
UDI_RC RenderAsImage(IUDI& port, const TOV_FOUNTAINFILL& fountain, const tagRECT& box, const ColorContext& context) {
    tagRECT visible = box;
    if (const std::optional<tagRECT> clip = AskClipBox(port))
        TamMath::IntersectRect(visible, TamMath::Upward(*clip));
    // Besides saving work, this keeps zero widths and heights from BoxInPixels, which divides by
    // them.
    if (visible.left >= visible.right || visible.bottom >= visible.top)
        return UDIRC_OK;
    tagSIZE size{};
    if (!port.Request(UDIREQ_BITMAPDEVSIZE, &size, &visible) || size.cx < 1 || size.cy < 1)
        return UDIRC_OK;

    const R_MEM_ENUM memoryKind = AskFlag(port, kReqConvertsImageColors) ? kRasterSingleTile : kRasterTiled;
    vek::RasterPtr raster(RIPCreateImageEx(ImageTypeFor(port), size.cx, size.cy, 0, 0, memoryKind));
    if (!raster)
        return UDIRC_NOMEMORY;
    const _RS state{.colorContext = context, .smoothingLevel = AskFlag(port, kReqIsAntiAliased)};
    // The two rectangles have different jobs: `pixelBox` is the whole object and sets where the
    // colours run, while `whole` is the raster that gets painted. Passing `whole` for both would
    // squeeze the full run of colours into the visible part.
    const tagRECT pixelBox = BoxInPixels(box, visible, size);
    const tagRECT whole = vek::RasterRect(raster.get());
    if (!TOVFastFountainFill(&state, &fountain, raster.get(), &pixelBox, &whole, 0))
        return UDIRC_FAILED;
    return SendImage(port, std::move(raster), visible);
}

// What the band callback needs, handed through its untyped context pointer. The one fill is
// reused, with its colour replaced for each band.
struct BandTarget {
    IUDI& port;
    TOV_FILL fill;
};

// The callback can only answer yes or no, so the port's own result code ends here and
// RenderAsBands reports a plain UDIRC_FAILED.
bool SendFountainBand(void* context, const VekCrv::Polycurve& band, const CLR_COLORSPEC* color) {
    auto& target = *static_cast<BandTarget*>(context);
    target.fill.GetUniform().color = *color;
    DISPATTRIB bundle(&target.fill, nullptr);
    tagRECT box = VekCrv::GetLooseBBox(band.points());
    return Send(target.port, UDI_POLYCURVE(&bundle, band, &box)) == UDIRC_OK;
}

// Maps two points and takes their difference, so that a shift of the origin cancels out. If (0, 0)
// went to (30, 40) and (1, 1) to (30.5, 39.5), the scale would be (0.5, -0.5). A port without the
// flag keeps (1, 1).
TamMath::Vector2d DeviceScaleOf(IUDI& port) {
    std::array<TamMath::Vector2d, 2> points{{{0, 0}, {1, 1}}};
    if (AskFlag(port, kReqHasDeviceScale))
        port.LogToDev(points.size(), points.data(), points.data());
    return points[1] - points[0];
}

UDI_RC RenderAsBands(IUDI& port, vek::PathView path, const TOV_FOUNTAINFILL& fountain, const tagRECT& box,
                     const ColorContext& context) {
    // A positive count in the fill wins over the port's; zero or less leaves the choice to the
    // port.
    const int steps = fountain.GetNumSteps() > 0 ? fountain.GetNumSteps() : AskNumber(port, kReqFountainSteps);
    BandTarget target{port, TOV_FILL(CLR_COLORSPEC(), fountain.GetScreenSpec())};
    const bool drawn =
        RenderFountainFill(VekCrv::Polycurve(path), fountain, steps, box, true, CanDraw(port, kEffectSpotInks), context,
                           DeviceScaleOf(port), {&target, SendFountainBand});
    return drawn ? UDIRC_OK : UDIRC_FAILED;
}

// The fuzzy mode and the clip are held by locals, which live until the chosen routine has
// returned, so all drawing happens under both. Keep them ahead of the return.
UDI_RC RenderClipped(IUDI& port, vek::PathView path, const TOV_FOUNTAINFILL& fountain, const tagRECT& box) {
    // Thin bands would otherwise be merged with the edges of the clip.
    const ScopedFuzzyMode exact(kFuzzyIntersectionOff);
    const ColorContext* asked = AskColorContext(port);
    // A copy, since the port may have no context to point to and the default then takes its place.
    const ColorContext context = asked ? *asked : ColorContext::GetApplicationDefaultColorContext();
    const ScopedClip clip(port, path);
    // Without the clip the image would cover the whole box and not just the shape, so the port's
    // error goes back before anything is drawn.
    if (clip.failed())
        return clip.result();
    return AskFlag(port, kReqTakesRasterImages) ? RenderAsImage(port, fountain, box, context)
                                                : RenderAsBands(port, path, fountain, box, context);
}

}  // namespace
}  // namespace VekGfx

UDI_RC RenderFountainFillToImage(IUDI* port, const tagPOINT* points, const NODETYPE* types, uint32_t count,
                                 const DISPATTRIB* bundle, const tagRECT* box) {
    const TOV_FILL* fill = SimpleFillOrNull(bundle);
    if (!port || !fill || !box)
        return UDIRC_BADPARAM;
    // The box is turned upward once, here, because the code below takes a bottom at or above the
    // top for an empty box.
    return VekGfx::Guarded([&] {
        return VekGfx::RenderClipped(*port, {points, types, count}, fill->GetFountain(), TamMath::Upward(*box));
    });
}
