// Cutting parts out of an image, and reading its pixels.
#include "vekgfx/image/crop.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "image/assembly.h"
#include "vekgfx/image/attributes.h"
#include "vekgfx/image/blit.h"
#include "vekgfx/image/colors.h"
#include "vekgfx/image/levels.h"
#include "vekgfx/image/raster_operations.h"
#include "vekplatform/math/matrix.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/rect.h"
#include "vekplatform/raster/render_state.h"

using namespace VekGfx::image;
using ColorSystem::ColorContext;
using vek::RasterPtr;

namespace {

/// Cropping pays when the image covers more than this many times what is visible.
constexpr double kWorthwhileAreaRatio = 1.5;

// The level is held by reference, so a CropSource must not outlive the levels of its image.
// `isForDevice` later affects how the plates are stored and whether the crop is marked
// kImageFixedResolution.
struct CropSource {
    const UDIIMG_LEVEL& level;
    bool isForDevice;
};

/// Nothing for a handle without levels.
std::optional<CropSource> SourceFor(UDIIMG& image, const tagSIZE* deviceSize) {
    // A device size counts when both its sides are positive and the image has several resolutions;
    // otherwise the base level serves. The lookup itself goes by the width alone.
    const bool chooses = deviceSize && deviceSize->cx > 0 && deviceSize->cy > 0 && UDIIMGHasMultiResImages(&image);
    const UDIIMG_LEVEL* level = chooses ? UDIIMGGetLevel(&image, deviceSize->cx) : image.baseLevel();
    if (!level)
        return std::nullopt;
    return CropSource{*level, chooses};
}

/// The pixels of an image along one side of its rectangle. The scale is worked in doubles, as stored documents were
/// cropped, so that a crop takes the same pixels wherever it is made.
class PixelAxis {
public:
    // `start` and `end` must differ, since the scale divides by their distance; UDIIMGCrop turns
    // such rectangles away first. The distance is taken in doubles because it may exceed an int32.
    // When `end` lies below `start` the scale is negative, and the signs cancel in InPixels, so
    // edges still count up from `start`.
    PixelAxis(int32_t start, int32_t end, int32_t pixels)
        : m_start(start), m_scale(pixels / (static_cast<double>(end) - start)), m_pixels(pixels) {}

    /// The boundaries between pixels around a position, limited to those of the image.
    int32_t EdgeBefore(int32_t position) const { return Clamped(std::floor(InPixels(position))); }
    // With start 0, end 1000 and 300 pixels the scale is 0.3. Position 105 falls at 31.5, so
    // EdgeBefore gives 31 and EdgeAfter 32: rounding outwards keeps a pixel that is partly
    // covered.
    int32_t EdgeAfter(int32_t position) const { return Clamped(std::ceil(InPixels(position))); }

    // The way back from an edge to a position, with the fraction of a unit dropped towards
    // `start`. In the example above, edges 31 and 32 become 103 and 106, which still enclose 105.
    int32_t PositionOf(int32_t edge) const { return vek::Saturate(m_start + std::trunc(edge / m_scale)); }

private:
    double InPixels(int32_t position) const { return (static_cast<double>(position) - m_start) * m_scale; }
    // Positions outside the image end at edge 0 or m_pixels, so a rectangle wholly to one side of
    // it gets the same edge twice and comes out empty.
    int32_t Clamped(double edge) const { return std::clamp(vek::Saturate(edge), 0, m_pixels); }

    double m_start;
    double m_scale;
    int32_t m_pixels;
};

// Cuts the same area from each plate and from the mask, so that they stay aligned. `area` must not
// be empty, which Crop checks, and the level needs at least one plate.
ImagePtr CutPixels(const UDIIMG& image, const CropSource& source, const tagRECT& area) {
    Plates plates;
    for (const RasterPtr& plate : source.level.plates) {
        // Paletted plates become tiled whatever their source was. Others become a single tile when
        // the level was chosen for a device or the plate was one already.
        const bool singleTile = RIPGetImageType(plate.get()) != kRasterPaletted &&
                                (source.isForDevice || RIPIsSingleTileImage(plate.get()));
        plates.push_back(CopyArea(plate.get(), area, singleTile ? kRasterSingleTile : kRasterTiled));
    }
    ImagePtr crop = image.deviceN ? MakeSpotImage(*image.deviceN, std::move(plates), LoneProcessPlate::BecomesOrdinary)
                                  : MakeImage(std::move(plates.front()));
    const _RIMAGE* mask = source.level.mask.get();
    if (!mask)
        return crop;
    // Not CopyArea: a mask that a host attached itself need not have the size of its image.
    const int32_t width = vek::RRectWidth(area);
    const int32_t height = vek::RRectHeight(area);
    const RasterPtr part(RIMAGECreateCompatible(mask, width, height));
    RIPFastBlit(part.get(), 0, 0, width, height, mask, area.left, area.bottom);
    // Without a raster for the mask the whole crop fails, rather than going out unmasked.
    return part ? WithMask(std::move(crop), part.get()) : nullptr;
}

/// `area` lies within the level, or is empty.
ImagePtr Crop(UDIIMG& image, const CropSource& source, const tagRECT& area, const ColorContext& context) {
    // Nothing to cut means the whole image is shared, not that the call fails. CropToDocumentRect
    // relies on this when it sets the crop rectangle to that of the image.
    if (RIPIsRRectEmpty(area))
        return Share(&image);
    ImagePtr crop = CutPixels(image, source, area);
    if (!crop)
        return nullptr;
    CopyAppearance(*crop, image);
    // The pixels come from a level picked for one device size, and the flag records that on the
    // new handle.
    if (source.isForDevice)
        crop->flags |= kImageFixedResolution;
    UDIIMGAttachColorConverter(crop.get(), image.colorConverter);
    UDIIMGSetDuotoneInfo(crop.get(), image.duotone.get(), context);
    return crop;
}

// `cropRect` goes in as the wanted part and comes out as the part that was really cut, widened to
// whole pixels. It stays as it was when no crop could be made from an area with pixels in it.
ImagePtr CropToDocumentRect(UDIIMG& image, const tagRECT& imageRect, tagRECT& cropRect, const ColorContext& context,
                            const tagSIZE* deviceSize) {
    // Chosen once: a level that arrived between two choices would not match the bounds.
    const std::optional<CropSource> chosen = SourceFor(image, deviceSize);
    if (!chosen)
        return nullptr;
    const CropSource& source = *chosen;
    const PixelAxis across(imageRect.left, imageRect.right, source.level.width);
    // Rows count from the bottom, so `bottom` is the start of this axis and `top` its end.
    const PixelAxis up(imageRect.bottom, imageRect.top, source.level.height);
    const tagRECT edges{across.EdgeBefore(cropRect.left), up.EdgeAfter(cropRect.top), across.EdgeAfter(cropRect.right),
                        up.EdgeBefore(cropRect.bottom)};
    // Edges lie between pixels, while a raster rectangle names its last column and row, hence the
    // minus one. Edges 31 and 32 give left 31 and right 31, a single column; equal edges give a
    // right below the left, which is empty.
    const tagRECT area{edges.left, edges.top - 1, edges.right - 1, edges.bottom};

    ImagePtr crop = Crop(image, source, area, context);
    if (RIPIsRRectEmpty(area)) {
        cropRect = imageRect;
    } else if (crop) {
        // Computed from the edges and not from `area`, whose right and top are one less.
        cropRect = {across.PositionOf(edges.left), up.PositionOf(edges.top), across.PositionOf(edges.right),
                    up.PositionOf(edges.bottom)};
    }
    return crop;
}

// Builds one colour from the pixel at the same place in each plate. The image must have a
// `deviceN`, as it is dereferenced at once; UDIIMGGetPixelAt sends other images elsewhere.
bool ReadSpotPixel(const UDIIMG& image, CLR_COLORSPEC& color, tagPOINT pixel, const ColorContext& context) {
    constexpr int kFullPlate = 255;
    WClrColorDeviceN inks(*image.deviceN);
    bool isRead = false;
    int index = 0;
    for (const udi::PlateEntry& plate : UDIIMGGetPlateEntries(&image, nullptr)) {
        CLR_COLORSPEC value;
        isRead = RIPGetPixelAt(value, plate.raster, pixel.x, pixel.y);
        if (!isRead)
            break;
        // A process plate sets its part of the colour through the context; any other plate sets
        // the component at its own index. The index advances for both kinds, so it stays in step
        // with the plate list.
        if (plate.type == DeviceN_Plate_Type::Process)
            inks.SetColorComponent(value, context);
        else
            inks.SetComponent(index, value.GetGray() * inks.GetPlateDivisor(index) / kFullPlate);
        ++index;
    }
    // The colour is assigned even after a plate could not be read and then holds just the
    // components set so far, so callers must go by the result. An image without plate entries also
    // gives false.
    color = CLR_COLORSPEC::MakeDEVICEN(std::move(inks));
    return isRead;
}

/// The pixels of `raster`, which lies in `dest`, that `part` of that rectangle covers.
RasterPtr PixelsIn(const _RIMAGE* raster, const tagRECT& dest, const tagRECT& part, const ColorContext* context) {
    // Document units for each pixel, so dividing a distance by it below gives pixels.
    const double pixelWidth = static_cast<double>(TamMath::GetRectWidth(dest)) / RIPGetWidth(raster);
    const double pixelHeight = static_cast<double>(TamMath::GetRectHeight(dest)) / RIPGetHeight(raster);
    // A rectangle without extent gives no usable scale. UUTL_GetClippedImage answers the null by
    // returning the image uncut.
    if (pixelWidth <= 0 || pixelHeight <= 0)
        return nullptr;
    // The subtraction is done in 64 bits, as two int32 positions can lie further apart than an
    // int32 holds. With `dest` starting at 100, `part` at 300 and 4 units to a pixel, x is 50.
    const int32_t x = vek::Saturate((int64_t{part.left} - dest.left) / pixelWidth);
    const int32_t y = vek::Saturate((int64_t{part.bottom} - dest.bottom) / pixelHeight);
    const int32_t width = vek::Saturate((TamMath::GetRectWidth(part) + 1) / pixelWidth);
    const int32_t height = vek::Saturate((TamMath::GetRectHeight(part) + 1) / pixelHeight);
    RasterPtr pixels(RIMAGECreateCompatible(raster, width, height));
    return RIMAGECopyRect(pixels.get(), 0, 0, width, height, raster, x, y, context) ? std::move(pixels) : nullptr;
}

}  // namespace

// The comparison is strict: areas of 3000 and 2000 are exactly at the ratio and give false. A
// missing rectangle gives false too.
bool UDIIMGShouldCrop(const tagRECT* imageRect, const tagRECT* visibleRect) {
    return imageRect && visibleRect &&
           TamMath::GetRectArea(*imageRect) > kWorthwhileAreaRatio * TamMath::GetRectArea(*visibleRect);
}

// Without both rectangles, or when they are equal, there is nothing to cut and the handle is
// duplicated, with `cropRect` untouched. Otherwise `cropRect` is updated to the pixels taken.
UDIIMG* UDIIMGCrop(UDIIMG* image, const tagRECT* imageRect, tagRECT* cropRect, const ColorContext& context,
                   const tagSIZE* deviceSize) {
    if (!imageRect || !cropRect || *imageRect == *cropRect)
        return UDIIMGDuplicate(image);
    if (!UDIIMGGetBaseImage(image) || imageRect->left == imageRect->right || imageRect->top == imageRect->bottom)
        return nullptr;
    return HandOut([&] { return CropToDocumentRect(*image, *imageRect, *cropRect, context, deviceSize); });
}

// The rectangle is in pixels of the level chosen for `deviceSize`, which need not be those of the
// base level.
UDIIMG* UDIIMGCropToRect(UDIIMG* image, int32_t x, int32_t y, int32_t width, int32_t height,
                         const ColorContext& context, const tagSIZE* deviceSize) {
    if (!UDIIMGGetBaseImage(image))
        return nullptr;
    const std::optional<CropSource> source = SourceFor(*image, deviceSize);
    if (!source)
        return nullptr;
    const tagRECT wanted = vek::RRectAt(std::max(x, 0), std::max(y, 0), width, height);
    // Limiting to the level meets the condition that Crop sets for its area. A rectangle wholly
    // outside leaves nothing, and Crop then shares the whole image.
    const tagRECT area = vek::RRectOverlap(wanted, vek::RasterRect(source->level.image()));
    return HandOut([&] { return Crop(*image, *source, area, context); });
}

// The pixels come from `source`; `image` contributes its tint list alone.
bool UDIIMGGetRectScale(const UDIIMG* image, _RIMAGE* target, int32_t x, int32_t y, int32_t width, int32_t height,
                        const _RIMAGE* source, int32_t sourceX, int32_t sourceY, int32_t sourceWidth,
                        int32_t sourceHeight, const ColorContext& context) {
    if (!RIPStretchBlitInContext(nullptr, target, vek::RRectAt(x, y, width, height), source,
                                 vek::RRectAt(sourceX, sourceY, sourceWidth, sourceHeight)))
        return false;
    // Tints change pixels already in `target`, so this must follow the blit. The far corner is
    // added in 64 bits and then limited to an int32.
    RIMAGEApplyTintList(target, UDIIMGGetTintList(image), x, y, vek::Saturate(int64_t{x} + width),
                        vek::Saturate(int64_t{y} + height), context);
    return true;
}

bool UDIIMGGetRect(const UDIIMG* image, _RIMAGE* target, int32_t x, int32_t y, int32_t width, int32_t height,
                   const _RIMAGE* source, int32_t sourceX, int32_t sourceY, const ColorContext& context) {
    return UDIIMGGetRectScale(image, target, x, y, width, height, source, sourceX, sourceY, width, height, context);
}

// Ordinary images are read from their base raster, spot-ink images plate by plate. Without a
// `state` a default colour context is used.
bool UDIIMGGetPixelAt(const UDIIMG* image, CLR_COLORSPEC* color, int32_t x, int32_t y, const _RS* state) {
    if (!color)
        return false;
    if (!UDIIMGIsDeviceN(image))
        return RIPGetPixelAt(*color, UDIIMGGetBaseImage(image), x, y);
    const ColorContext context = state ? state->colorContext : ColorContext();
    return VekGfx::GuardedOr(false, [&] { return ReadSpotPixel(*image, *color, {x, y}, context); });
}

// The result may be null, `image` itself or a new handle, so a caller must compare it with `image`
// before releasing either. `dest`, `matrix` and `clip` change only when a new handle is returned.
UDIIMG* UUTL_GetClippedImage(UDIIMG* image, tagRECT* dest, MATRIX* matrix, tagRECT* clip, const ColorContext* context) {
    if (!dest || !clip)
        return nullptr;
    tagRECT visible = *clip;
    if (!TamMath::IntersectRect(visible, *dest))
        return nullptr;
    // A cut holds one raster, which would lose the other plates.
    if (visible == *dest || UDIIMGIsDeviceN(image))
        return image;
    const _RIMAGE* base = UDIIMGGetBaseImage(image);
    if (!base)
        return nullptr;
    RasterPtr pixels = PixelsIn(base, *dest, visible, context);
    if (!pixels)
        return image;

    ImagePtr clipped = MakeImage(std::move(pixels));
    if (!clipped)
        return nullptr;
    // This must run before `clip` is overwritten below, because the shift is measured from its old
    // corner. If `clip` starts at 100 and the visible part at 140, the shift is 40.
    if (matrix) {
        *matrix = *matrix * TamMath::ConstructTranslationMatrix(static_cast<double>(visible.left) - clip->left,
                                                                static_cast<double>(visible.bottom) - clip->bottom);
    }
    *dest = *clip = visible;
    return clipped.release();
}
