// Plate lists, and the rasters of an image at a device's resolution.
#include "image/device_raster.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "image/engine_use.h"
#include "port/queries.h"
#include "vekgfx/fill/image_geometry.h"
#include "vekgfx/image/attributes.h"
#include "vekgfx/image/create.h"
#include "vekgfx/image/levels.h"
#include "vekplatform/color/device_n.h"
#include "vekplatform/math/units.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/palette.h"
#include "vekplatform/raster/rect.h"
#include "vekplatform/raster/render_state.h"
#include "vekplatform/raster/transform.h"

using namespace VekGfx;
using ColorSystem::ColorContext;

namespace {

/// The size of the image along its own axes at `dpi`.
tagSIZE SizeAtResolution(const RIPImagePlacement& placement, int32_t dpi) {
    const MATRIX& matrix = placement.matrix;
    // Keeps the scale along each image axis and drops rotation and skew. After a quarter turn at
    // double size m11 is 0 and m21 is 2; their hypot gives 2, where m11 alone would give no width.
    const MATRIX upright{std::hypot(matrix.m11, matrix.m21), 0,        matrix.dx, 0,
                         std::hypot(matrix.m12, matrix.m22), matrix.dy};
    tagRECT box;
    TOVIMGTransformRect(&box, &upright, &placement.imageRect, true);
    // A rectangle includes its last unit, hence the plus one: an extent one unit short of an inch
    // gives exactly `dpi` pixels. The product is formed in 64 bits.
    const auto pixels = [dpi](int64_t extent) { return vek::Saturate((extent + 1) * dpi / vek::kBaseUnitsPerInch); };
    return {pixels(TamMath::GetRectWidth(box)), pixels(TamMath::GetRectHeight(box))};
}

/// The level of `size`, made when the handle has none that fits.
const UDIIMG_LEVEL* LevelOfSize(UDIIMG& image, const tagSIZE& size) {
    // Generation comes before the lookup so that a level made here can be found. The lookup uses
    // the width alone and may still give null.
    UDIIMGGenerateImage(&image, size.cx, size.cy);
    return UDIIMGGetLevel(&image, size.cx);
}

// A resolution from the bottom port wins and is applied along the image's own axes. Failing that,
// mono images keep their base level, and for others `port` is asked for the size of the placed
// box, with the base level again as the fallback.
const UDIIMG_LEVEL* LevelForDevice(UDIIMG& image, IUDI& port, const RIPImagePlacement& placement) {
    if (const auto dpi = static_cast<int32_t>(port.GetBottomPort()->Request(kReqImageResolution, nullptr, &image)))
        return LevelOfSize(image, SizeAtResolution(placement, dpi));
    if (UDIIMGGetImageType(&image) == kRasterMono)
        return image.baseLevel();

    tagRECT box;
    // This uses the full matrix, so for a turned image the box encloses the turned shape, unlike
    // the one in SizeAtResolution.
    TOVIMGTransformRect(&box, &placement.matrix, &placement.imageRect, true);
    tagSIZE size{};
    return port.Request(UDIREQ_BITMAPDEVSIZE, &size, &box) ? LevelOfSize(image, size) : image.baseLevel();
}

UDIIMG* WrapPlates(const std::vector<_RIMAGE*>& plates, _RIMAGE* mask, const WClrColorSpaceDeviceN* space) {
    // The handle takes one raster for each plate of the space, and a caller gives up all of its own on success.
    if (!space || std::ssize(plates) != space->GetNumPlates())
        return nullptr;
    // The copy belongs to this function until the wrapping succeeds. It is released only then, so
    // a failure frees it and leaves the caller's `space` untouched.
    auto copy = std::make_unique<WClrColorSpaceDeviceN>(*space);
    UDIIMG* image = VekGfx::WrapSpotPlates(copy.get(), plates.data(), mask, true);
    if (image)
        (void)copy.release();
    return image;
}

UDIIMG* WrapRaster(_RIMAGE* raster, _RIMAGE* mask) {
    // A raster may share a palette that belongs to someone else, as those from
    // RIPPlateImages::CreateImage do. It gets a copy of its own here, so that the new handle does
    // not depend on how long the other one lives.
    if (RIPGetPalette(raster) && !RIPDoesImageOwnPalette(raster)) {
        __RPALETTE* palette = RIPDuplicatePalette(RIPGetPalette(raster));
        if (!palette)
            return nullptr;
        RIPSetPalette(raster, palette);
        RIPSetPaletteOwnership(raster, true);
    }
    return UDIIMGCreateFromPEXIMG(raster, mask);
}

// Copies how the model is drawn, not its pixels. A link is stored as EPS or as OPI, with EPS
// tested first, and a model with neither leaves the link alone.
void TakeOverProperties(UDIIMG& image, const UDIIMG& model, const ColorContext& context) {
    image.tintList = model.tintList;
    image.engineTintList = model.engineTintList;
    image.maskRop = model.maskRop;
    image.opacity = model.opacity;
    UDIIMGSetOverprint(&image, UDIIMGGetOverprint(&model));
    if (UDIIMGIsEPS(&model))
        UDIIMGSetEPSData(&image, model.epsId, model.linkPath.data(), UDIIMG::kMaxPathLength);
    else if (UDIIMGIsOPI(&model))
        UDIIMGSetOPIPath(&image, model.linkPath.data(), UDIIMG::kMaxPathLength);
    if (model.duotone)
        UDIIMGSetDuotoneInfo(&image, model.duotone.get(), context);
}

/// The pixels that an upright placement covers, at least one.
tagRECT UprightPixels(const RIPImagePlacement& placement, const MATRIX& toPixels) {
    // The matrices apply from right to left: the placement first, then the step to pixels. The
    // rectangle is widened to its covered area beforehand, so its last unit is not lost.
    const tagRECT edges =
        TamMath::ToRect(TamMath::GetTransformedBBox(CoveredBounds(placement.imageRect), toPixels * placement.matrix));
    return vek::RRectAt(edges.left, edges.bottom, std::max(vek::Saturate(TamMath::GetRectWidth(edges)), 1),
                        std::max(vek::Saturate(TamMath::GetRectHeight(edges)), 1));
}

}  // namespace

bool RIPPlateImages::IsMultiPlate() const {
    return m_images.size() > 1 || RIPGetImageType(First()) == kRasterInk;
}

// Destroys the rasters only if the list owns them. The single null entry it leaves is what lets
// First call front without a check.
void RIPPlateImages::Reset() {
    if (m_owned)
        std::ranges::for_each(m_images, RIPDestroyImage);
    m_owned = false;
    m_images.assign(1, nullptr);
}

// Reset runs first, so rasters that the list owns at this moment must not be passed in: they would
// be destroyed before being stored. An empty list leaves the null entry.
void RIPPlateImages::Borrow(std::vector<_RIMAGE*> plates) {
    Reset();
    if (!plates.empty())
        m_images = std::move(plates);
}

void RIPPlateImages::Adopt(vek::RasterPtr image) {
    Reset();
    m_owned = image != nullptr;
    m_images.front() = image.release();
}

void RIPPlateImages::Adopt(std::vector<vek::RasterPtr> plates) {
    std::vector<_RIMAGE*> taken(plates.size());
    // The vector was allocated before any raster is released, so a failed allocation leaves them
    // all with their owners.
    std::ranges::transform(plates, taken.begin(), &vek::RasterPtr::release);
    Borrow(std::move(taken));
    // Must follow Borrow, whose Reset clears the flag.
    m_owned = true;
}

// The new raster is created before the old ones are dropped, but they are dropped even when
// creation fails.
bool RIPPlateImages::CreateImage(R_IMG_ENUM type, int32_t width, int32_t height, uint32_t hRes, uint32_t vRes,
                                 __RPALETTE* palette, R_MEM_ENUM memoryKind) {
    Adopt(vek::RasterPtr(type == kRasterPaletted
                             ? RIPCreatePalettedImageEx(palette, width, height, CHAR_BIT, 1, hRes, vRes, memoryKind)
                             : RIPCreateImageEx(type, width, height, hRes, vRes, memoryKind)));
    return First() != nullptr;
}

bool RIPPlateImages::CreateMonoImage(int32_t width, int32_t height, uint32_t hRes, uint32_t vRes,
                                     const CLR_COLORSPEC& fill) {
    Adopt(vek::RasterPtr(RIPCreateImageEx(kRasterMono, width, height, hRes, vRes, kRasterTiled, &fill)));
    return First() != nullptr;
}

bool RIPPlateImages::DuplicateImages() {
    std::vector<vek::RasterPtr> copies;
    copies.reserve(m_images.size());
    for (const _RIMAGE* image : m_images) {
        // A null entry is copied as null and is no failure; a null copy of a real raster is one.
        // The copies made up to then are freed on return, as the list takes them over only after
        // the loop.
        if (!copies.emplace_back(RIPDuplicateImage(image)) && image)
            return false;
    }
    Adopt(std::move(copies));
    return true;
}

_RIMAGE* GetImageRasterForDevice(UDIIMG* image, _RIMAGE** mask, IUDI* port, const RIPImagePlacement* placement,
                                 std::vector<_RIMAGE*>* plates) {
    const UDIIMG_LEVEL* level = image ? image->baseLevel() : nullptr;
    if (level && port && placement)
        level = LevelForDevice(*image, *port, *placement);
    // The mask comes from the same level as the raster, so the two belong to one resolution. It is
    // set to null when there is no level.
    if (mask)
        *mask = level ? level->mask.get() : nullptr;
    // For an image that is not spot-ink `plates` is left as the caller passed it.
    if (level && plates && UDIIMGIsDeviceN(image)) {
        plates->resize(level->plates.size());
        std::ranges::transform(level->plates, plates->begin(), &vek::RasterPtr::get);
    }
    return level ? level->image() : nullptr;
}

UDIIMG* CreateImageHandleLike(const UDIIMG* model, _RIMAGE* raster, _RIMAGE* mask, const std::vector<_RIMAGE*>* plates,
                              const WClrColorSpaceDeviceN* space, const ColorContext& context) {
    UDIIMG* image = plates ? WrapPlates(*plates, mask, space) : WrapRaster(raster, mask);
    if (image && model)
        TakeOverProperties(*image, *model, context);
    return image;
}

bool ResampleImageToRaster(RIPPlateImages& images, const RIPImagePlacement& placement, const tagRECT& documentRect,
                           const tagRECT& pixelRect, int32_t width, int32_t height, const ColorContext& context) {
    const _RIMAGE* source = images.First();
    if (!source || RIPIsRRectEmpty(documentRect) || RIPIsRRectEmpty(pixelRect))
        return false;
    const MATRIX toPixels =
        TamMath::ConstructRectTransformMatrix(CoveredBounds(documentRect), CoveredBounds(pixelRect));
    const CLR_COLORSPEC black = CLR_COLORSPEC::MakeBW(0);
    // The black fill shows wherever the placed image does not reach.
    vek::RasterPtr result(RIPCreateCompatibleImageEx(source, width, height, kRasterTiled, &black, &context));
    if (!result)
        return false;
    // m11 and m22 are pixels per document unit, so they give the resolution of the result once
    // scaled to a larger length.
    RIPSetHRes(result.get(), vek::Saturate<uint32_t>(toPixels.m11 * vek::kBaseUnitsPerKilometer));
    RIPSetVRes(result.get(), vek::Saturate<uint32_t>(toPixels.m22 * vek::kBaseUnitsPerKilometer));
    // The result needs a palette of its own, because adopting it at the end may destroy the
    // source.
    if (const __RPALETTE* palette = RIPGetPalette(source)) {
        RIPSetPalette(result.get(), RIPDuplicatePalette(palette));
        RIPSetPaletteOwnership(result.get(), true);
    }

    const _RS state{.colorContext = context};
    const tagRECT whole = vek::RasterRect(source);
    if (placement.matrix.IsSkewedOrRotatedOrMirrored()) {
        // Maps source pixels onto the image rectangle. In the product below it applies first, then
        // the placement, then the step from document to result pixels.
        const MATRIX ontoRect =
            TamMath::ConstructRectTransformMatrix(CoveredBounds(whole), CoveredBounds(placement.imageRect));
        if (!RIPAffineDistort(&state, source, result.get(), toPixels * placement.matrix * ontoRect))
            return false;
    } else if (!RIPStretchBlitInContext(&state, result.get(), UprightPixels(placement, toPixels), source, whole)) {
        return false;
    }
    // Comes last, since `source` may be destroyed here. The failures above return before it and
    // leave the list as it was.
    images.Adopt(std::move(result));
    return true;
}
