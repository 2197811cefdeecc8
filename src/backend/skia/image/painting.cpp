// The pixels of an image on the Skia port. A colour image is flattened, tinted and converted; a monochrome one is
// coverage in the colour of the outline, over the fill.
#include <cstring>

#include "backend/skia/image/bitmaps.h"
#include "backend/skia/image/placed_image.h"
#include "backend/skia/paint/colors.h"
#include "backend/skia/skia_glue.h"
#include "filter/compositing/raster_fill.h"
#include "image/engine_use.h"
#include "include/core/SkCanvas.h"
#include "include/core/SkColorFilter.h"
#include "include/core/SkImage.h"
#include "include/core/SkPath.h"
#include "include/core/SkPixmap.h"
#include "include/core/SkShader.h"
#include "port/queries.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/image/attributes.h"
#include "vekgfx/image/raster_operations.h"
#include "vekgfx/image/spot_inks.h"
#include "vekgfx/rip/params.h"
#include "vekplatform/curve/shapes.h"
#include "vekplatform/dc/skia_utility.h"
#include "vekplatform/raster/clip.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/image_colors.h"
#include "vekplatform/raster/merge_mode.h"

using namespace VekGfx;
using ColorSystem::ColorContext;

namespace {

vek::RasterPtr Tinted(const _RIMAGE* source, const TINT_LIST* tints, const ColorContext& context) {
    vek::RasterPtr copy = skia::ConvertRaster(source, kRasterBGR, context);
    const bool tinted =
        copy && RIMAGEApplyTintList(copy.get(), tints, 0, 0, RIPGetWidth(source), RIPGetHeight(source), context);
    return tinted ? std::move(copy) : nullptr;
}

/// Null when the outline, which may be null, lends the image no colour.
const CLR_COLORSPEC* InkColor(const TOV_OUTLINE* outline) {
    return TOVOutlineDraws(outline) && !outline->color.IsInvalid() ? &outline->color : nullptr;
}

/// Pixels are tested four at a time, as two words of eight bytes.
constexpr int kPixelsAWord = 2;
constexpr int kPixelsABlock = 2 * kPixelsAWord;

bool BlockIsClear(const uint32_t* pixels) {
    uint64_t words[2];
    std::memcpy(words, pixels, sizeof words);
    return (words[0] | words[1]) == 0;
}

/// The first pixel of `row` from `from` on, up to `to`, that is not all zero; `to` when there is none.
int FirstPainted(const uint32_t* row, int from, int to) {
    while (from + kPixelsABlock <= to && BlockIsClear(row + from))
        from += kPixelsABlock;
    while (from < to && row[from] == 0)
        ++from;
    return from;
}

/// One past the last pixel of `row` before `to`, down to `from`, that is not all zero; `from` when there is none.
int EndOfPainted(const uint32_t* row, int from, int to) {
    while (to - kPixelsABlock >= from && BlockIsClear(row + to - kPixelsABlock))
        to -= kPixelsABlock;
    while (to > from && row[to - 1] == 0)
        --to;
    return to;
}

/// The smallest part of `pixels`, which holds four-byte premultiplied pixels, outside which every pixel is all zero;
/// empty when all of them are.
SkIRect PaintedBounds(const SkPixmap& pixels) {
    const int width = pixels.width();
    int top = 0;
    int bottom = pixels.height();
    while (top < bottom && FirstPainted(pixels.addr32(0, top), 0, width) == width)
        ++top;
    while (bottom > top && FirstPainted(pixels.addr32(0, bottom - 1), 0, width) == width)
        --bottom;
    if (top == bottom)
        return SkIRect::MakeEmpty();
    int left = width;
    int right = 0;
    for (int y = top; y < bottom; ++y) {
        const uint32_t* row = pixels.addr32(0, y);
        left = FirstPainted(row, 0, left);
        right = EndOfPainted(row, right, width);
    }
    return SkIRect::MakeLTRB(left, top, right, bottom);
}

}  // namespace

udi::ImagePtr skia::PrepareDeviceNImage(UDIIMG* image, const ColorContext& context, R_IMG_ENUM type, IUDI& port,
                                        const UDI_IMAGEDATA& payload) {
    if (!UDIIMGIsDeviceN(image))
        return udi::ImagePtr(UDIIMGDuplicateHandle(image));
    return OwnDerivedImage(UDIIMGOverprintDeviceN(image, context, type, &port, payload.imageRect, payload.matrix),
                           image);
}

skia::MaskedRaster CSkiaGlue::PickImageLevel(UDIIMG* image, const tagRECT& destination) const {
    return skia::LevelFor(image, m_mapping.DeviceSize(destination).cx);
}

bool CSkiaGlue::DrawColorImage(const skia::PlacedImage& placed, const TransparencyContext& context) {
    // The port's mapping includes the image's matrix by now.
    tagRECT destination = placed.destination;
    MATRIX identity;
    const udi::ImagePtr flattened = skia::PrepareDeviceNImage(placed.image, GetOriginalSourceColorContext(),
                                                              skia::RasterTypeOf(m_params->colorType), *this,
                                                              {.imageRect = &destination, .matrix = &identity});
    const sk_sp<SkImage> bitmap =
        flattened ? PrepareRasterImage(placed, *flattened, PremultipliesRaster(placed, context)) : nullptr;
    if (!bitmap)
        return false;

    auto [rect, shader] = MakeImageRectShader(*bitmap, destination, SmoothsRasters());
    if (shader) {
        SkPaint paint = ImagePaint(placed);
        const SkShader* own = shader.get();
        ApplyTransparency(paint, context, std::move(shader), skia::kAnyTarget);
        if (!DrawPixelForPixel(*bitmap, rect, paint, own))
            m_canvas->drawRect(rect, paint);
    }
    return true;
}

bool CSkiaGlue::PremultipliesRaster(const skia::PlacedImage& placed, const TransparencyContext& context) {
    const BITMAP_LENS* transparency = context.Transparency();
    return (transparency ? transparency->mergeMode : placed.mergeMode) == kRopCopy;
}

bool CSkiaGlue::DrawPixelForPixel(const SkImage& bitmap, const SkRect& rect, SkPaint& paint, const SkShader* own) {
    if (paint.getShader() != own || paint.getColorFilter() || paint.getMaskFilter() || paint.getImageFilter() ||
        paint.getPathEffect() || paint.isAntiAlias())
        return false;
    SkMatrix local;
    if (own->isAImage(&local, nullptr) != &bitmap)
        return false;
    const SkMatrix toDevice = m_canvas->getLocalToDeviceAs3x3();
    const SkMatrix pixels = SkMatrix::Concat(toDevice, local);
    if (!pixels.isTranslate() || !SkScalarIsInt(pixels.getTranslateX()) || !SkScalarIsInt(pixels.getTranslateY()))
        return false;
    // The rectangle must hold the whole picture and no more, as the shader would fill it.
    const SkRect covered = SkRect::MakeXYWH(pixels.getTranslateX(), pixels.getTranslateY(),
                                            static_cast<float>(bitmap.width()), static_cast<float>(bitmap.height()));
    if (toDevice.mapRect(rect) != covered)
        return false;
    const SkAutoCanvasRestore keep(m_canvas, true);
    m_canvas->resetMatrix();
    paint.setShader(nullptr);
    // Laid over the canvas, a premultiplied pixel of all zeros leaves the pixel below as it was, so a picture with
    // clear margins, such as a group's, is blended over its painted part alone. Skia copies the rows of a part as it
    // copies those of the whole only where the clip is a rectangle that holds the whole.
    SkPixmap source;
    if (paint.asBlendMode() == SkBlendMode::kSrcOver && bitmap.alphaType() == kPremul_SkAlphaType &&
        bitmap.imageInfo().bytesPerPixel() == 4 && m_canvas->isClipRect() &&
        SkRect::Make(m_canvas->getDeviceClipBounds()).contains(covered) && bitmap.peekPixels(&source)) {
        const SkIRect painted = PaintedBounds(source);
        SkPixmap part;
        if (painted.isEmpty() || !source.extractSubset(&part, painted))
            return true;
        if (const sk_sp<SkImage> shown = SkImages::RasterFromPixmap(part, nullptr, nullptr)) {
            m_canvas->drawImage(shown.get(), covered.left() + static_cast<float>(painted.left()),
                                covered.top() + static_cast<float>(painted.top()), SkSamplingOptions(), &paint);
            return true;
        }
    }
    m_canvas->drawImage(&bitmap, covered.left(), covered.top(), SkSamplingOptions(), &paint);
    return true;
}

sk_sp<SkImage> CSkiaGlue::PrepareRasterImage(const skia::PlacedImage& placed, UDIIMG& flattened, bool premultiply) {
    skia::MaskedRaster level = PickImageLevel(&flattened, placed.destination);
    vek::RasterPtr changed;
    const auto change = [&](vek::RasterPtr next) {
        changed = std::move(next);
        level.image = changed.get();
    };

    if (flattened.tintList && RIPGetImageType(level.image) != kRasterMono)
        change(Tinted(level.image, flattened.tintList, GetOriginalSourceColorContext()));

    const auto& attached = placed.payload.image->colorConverter;
    const ColorSystem::ColorConverter* converter = (attached ? attached : m_colorConverter).get();
    if (converter && RIPIsImageTypeSupportColorConversion(RIPGetImageType(level.image))) {
        const R_IMG_ENUM type = m_params->colorType == UDI_SKIA_PARAM::ColorType::Bgra ? kRasterBGRA : kRasterRGBA;
        change(vek::RasterPtr(RIPConvertImageColors(level.image, *converter, type)));
    }
    return level.image ? skia::RasterToBitmap(level, {m_params->colorType, GetColorContext(), premultiply}) : nullptr;
}

bool CSkiaGlue::DrawAttributedImage(const skia::PlacedImage& placed, const TransparencyContext& context) {
    const skia::MaskedRaster level = PickImageLevel(placed.image, placed.destination);
    const TOV_OUTLINE* outline = SimpleOutlineOrNull(placed.payload.attrib);
    const CLR_COLORSPEC* ink = InkColor(outline);
    if (!ink || !level.image) {
        DrawImageBackgroundFill(placed, context);
        return true;
    }
    const sk_sp<SkImage> coverage = skia::InkCoverage(level, GetColorContext());
    if (!coverage)
        return false;

    const TOV_FILL* fill = SimpleFillOrNull(placed.payload.attrib);
    const bool filled = fill && !fill->IsNone();
    const bool behind = outline->IsBehindFill();
    if (!filled || (fill->GetType() == TovFillType::Uniform && !context.Transparency() && !behind)) {
        DrawMonochromeImage(placed, coverage, context, *ink, filled ? &fill->GetUniform().color : nullptr);
        return true;
    }

    const SkRect rect = LayerRect(placed.destination);
    const skia::TransparencyReach scope = TransparencyScope(context);
    skia::LayerGuard layer = scope.needsLayer ? OpenLayer(&rect) : skia::LayerGuard();
    // In a layer the parts meet as they would on the canvas, and the transparency fades them as a whole. Without one
    // each part takes a transparency that names it alone; one of both parts that needs no layer has nothing to fade
    // by, and is left out unless the layer could not be had.
    const TransparencyContext none;
    const auto contextOf = [&](LensTarget part) -> const TransparencyContext& {
        return !layer && (scope.target == part || scope.needsLayer) ? context : none;
    };
    if (!behind)
        DrawImageBackgroundFill(placed, contextOf(LensTarget::Fill));
    DrawMonochromeImage(placed, coverage, contextOf(LensTarget::Outline), *ink, nullptr);
    if (behind)
        DrawImageBackgroundFill(placed, contextOf(LensTarget::Fill));

    if (sk_sp<SkShader> content = MakeLayerShader(layer)) {
        SkPaint paint = ImagePaint(placed);
        paint.setAntiAlias(false);
        // The parts have taken the opacity already.
        paint.setAlpha(SK_AlphaOPAQUE);
        ApplyTransparency(paint, context, std::move(content), LensTarget::FillAndOutline);
        m_canvas->drawRect(rect, paint);
    }
    return true;
}

void CSkiaGlue::DrawMonochromeImage(const skia::PlacedImage& placed, const sk_sp<SkImage>& coverage,
                                    const TransparencyContext& context, const CLR_COLORSPEC& foreground,
                                    const CLR_COLORSPEC* background) {
    const auto [rect, shader] = MakeImageRectShader(*coverage, placed.destination, AntiAliasesImages());
    if (!shader)
        return;
    const sk_sp<SkColorFilter> colors = skia::ComposeColorFilters(
        background ? SkColorFilters::Blend(ToSkColor(*background), SkBlendMode::kDstOver) : nullptr,
        SkColorFilters::Blend(ToSkColor(foreground), SkBlendMode::kSrcIn));
    SkPaint paint = ImagePaint(placed);
    ApplyTransparency(paint, context, shader->makeWithColorFilter(colors), LensTarget::Outline);
    m_canvas->drawRect(rect, paint);
}

void CSkiaGlue::DrawImageBackgroundFill(const skia::PlacedImage& placed, const TransparencyContext& context) {
    // The fill is laid out on the whole image, whatever part of that is being drawn.
    const TOV_FILL* fill = SimpleFillOrNull(placed.payload.attrib);
    if (fill && !fill->IsNone() && !CanDoEffect(UDIEFFECT_FILL, const_cast<TOV_FILL*>(fill))) {
        DrawRasterizedBackgroundFill(placed, *fill, context);
        return;
    }
    const DISPATTRIB bundle(fill, nullptr);
    PaintFill(BuildPath(VekCrv::BuildRectangle(placed.destination)), bundle, *placed.payload.imageRect, context);
}

void CSkiaGlue::DrawRasterizedBackgroundFill(const skia::PlacedImage& placed, const TOV_FILL& fill,
                                             const TransparencyContext& context) {
    // A fill that the canvas cannot paint is painted by a raster port, at the size of the image's pixels.
    const skia::MaskedRaster level = PickImageLevel(placed.image, placed.destination);
    const tagSIZE size = level.image ? tagSIZE{RIPGetWidth(level.image), RIPGetHeight(level.image)}
                                     : m_mapping.DeviceSize(placed.destination);
    UDI_RIP_PORT_PARAM params;
    params.Reset();
    params.SetFromPortData(GetBottomPort());
    const bool rgba = m_params->colorType == UDI_SKIA_PARAM::ColorType::Rgba;
    params.ripPortType = rgba ? kRipTypeRgba : kRipTypeBgra;
    params.compositingSpace = params.workingColorModel = rgba ? ClrColorType::Rgba : ClrColorType::Bgra;
    params.SetImageDimensions(static_cast<uint32_t>(std::max(size.cx, 0)), static_cast<uint32_t>(std::max(size.cy, 0)));
    params.forDisplay = AskFlag(*this, kReqConvertsImageColors);
    params.antiAliasing = m_params->antiAliasing;
    params.postScriptPlaceholder = !m_params->interpretsPostScript;
    // The raster port lays the fill out on the image's own rectangle, as the canvas does, and the canvas then places
    // the raster through the image's matrix: so the fill turns and stretches with the image on both routes, and is
    // not laid out again here.
    if (!CreateRIPPortImage(params, &fill, size, placed.payload.imageRect, &placed.destination, false, nullptr,
                            GetColorContext(), this))
        return;
    const vek::RasterPtr painted(std::exchange(params.workingImage, nullptr));
    // It is drawn as a colour image is.
    const sk_sp<SkImage> bitmap =
        skia::RasterToBitmap({painted.get(), RIPGetAlpha(painted.get())},
                             {m_params->colorType, GetColorContext(), PremultipliesRaster(placed, context)});
    if (!bitmap)
        return;
    const auto [rect, shader] = MakeImageRectShader(*bitmap, placed.destination, SmoothsRasters());
    if (!shader)
        return;
    SkPaint paint = ImagePaint(placed);
    ApplyTransparency(paint, context, shader, LensTarget::Fill);
    m_canvas->drawRect(rect, paint);
}

std::pair<SkRect, sk_sp<SkShader>> CSkiaGlue::MakeImageRectShader(const SkImage& bitmap, const tagRECT& destination,
                                                                  bool smooth) const {
    const SkRect exact = SkiaUtility::CRectToSkRect(destination);
    SkRect rect = IsSnapModeOn() ? SnapRect(exact.makeSorted()) : exact.makeSorted();
    // Edges that are given the wrong way round mirror the image.
    if (exact.left() > exact.right())
        std::swap(rect.fLeft, rect.fRight);
    if (exact.top() > exact.bottom())
        std::swap(rect.fTop, rect.fBottom);

    const SkMatrix toRect = SkMatrix::Scale(rect.width() / static_cast<float>(bitmap.width()),
                                            rect.height() / static_cast<float>(bitmap.height()))
                                .postTranslate(rect.left(), rect.top());
    const SkSamplingOptions sampling(smooth ? SkFilterMode::kLinear : SkFilterMode::kNearest);
    return {rect.makeSorted(), bitmap.makeShader(sampling, toRect)};
}

bool CSkiaGlue::SmoothsImageEdges() const {
    return AntiAliasesImages() && !m_canvas->getLocalToDeviceAs3x3().isScaleTranslate();
}

SkPaint CSkiaGlue::ImagePaint(const skia::PlacedImage& placed) const {
    SkPaint paint;
    paint.setAntiAlias(SmoothsImageEdges());
    paint.setAlpha(placed.opacity);
    SetBlend(paint, placed.mergeMode);
    return paint;
}
