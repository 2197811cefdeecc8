// Tinting a raster, and bringing it into a device's RGB.
#include <algorithm>
#include <array>

#include "image/assembly.h"
#include "vekgfx/image/raster_operations.h"
#include "vekplatform/color/convert.h"
#include "vekplatform/color/tint.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/palette.h"
#include "vekplatform/raster/rect.h"

using ColorSystem::ColorContext;
using vek::RasterPtr;

namespace {

// Recolours rasters in two ways: it applies a tint list in place, or hands out a copy in RGB.
// Where a raster has a palette, either way changes palette entries and leaves the pixel indices
// alone; otherwise the pixels themselves change. Both palette paths end in GivePalette, after
// which the raster owns the palette it shows. The tinting entry point clips its area to the raster
// before any row is touched.
constexpr size_t kRgbBytes = 3;
constexpr size_t kLevels = 256;

// The edges of the area are inclusive and bottom is the smallest y, hence the <=. Each row is
// passed separately and only for the pixels of the area, so neighbours and row padding stay
// untouched.
template <typename Work>
void ForEachRow(_RIMAGE* raster, const tagRECT& area, Work work) {
    for (int32_t y = area.bottom; y <= area.top; ++y)
        work(std::span(RIPGetImageDataPtr(raster, area.left, y), vek::RRectWidth(area) * kRgbBytes));
}

void TintPixels(_RIMAGE* raster, const tagRECT& area, const TINT_LIST* list, const ColorContext& context) {
    if (!TNTTintListDoesChannels1By1(list)) {
        ForEachRow(raster, area, [&](std::span<uint8_t> row) { TNTApplyTintListToPixels(list, row, context); });
        return;
    }
    // A tinted ramp of greys says what becomes of every level of every channel.
    std::array<uint8_t, kLevels * kRgbBytes> ramp;
    // Byte i gets level i / 3: bytes 0 to 2 hold 0, bytes 3 to 5 hold 1, and the last three hold
    // 255.
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<uint8_t>(i / kRgbBytes);
    TNTApplyTintListToPixels(list, ramp, context);
    ForEachRow(raster, area, [&ramp](std::span<uint8_t> row) {
        for (size_t i = 0; i < row.size(); i += kRgbBytes) {
            row[i] = ramp[row[i] * kRgbBytes];
            // Level 200 of the second channel is found at 200 * 3 + 1 = 601.
            row[i + 1] = ramp[row[i + 1] * kRgbBytes + 1];
            row[i + 2] = ramp[row[i + 2] * kRgbBytes + 2];
        }
    });
}

void GivePalette(_RIMAGE* raster, vek::PalettePtr palette) {
    RIPSetPalette(raster, palette.release());
    // The pointer has just been released, so the raster must be told that it now has to free the
    // palette.
    RIPSetPaletteOwnership(raster, true);
}

bool TintPalette(_RIMAGE* raster, const TINT_LIST* list, const ColorContext& context) {
    // A palette that the raster does not own may serve others too, so the tint goes into a
    // duplicate.
    if (!RIPDoesImageOwnPalette(raster)) {
        vek::PalettePtr own(RIPDuplicatePalette(RIPGetPalette(raster)));
        if (!own)
            return false;
        GivePalette(raster, std::move(own));
    }
    // Fetched only now, since the step above may have replaced the palette.
    __RPALETTE* palette = RIPGetPalette(raster);
    RGBDATA entry{};
    // The loop has no count: it ends at the first index for which no entry can be read.
    for (int32_t index = 0; RIPGetPaletteEntry(palette, index, entry); ++index) {
        TNTApplyTintListToRGB(list, entry.red, entry.green, entry.blue, context);
        RIPSetPaletteEntry(palette, index, entry);
    }
    return true;
}

// The palette is converted completely before the raster is duplicated, so a colour that cannot be
// converted costs no copy of the pixels.
RasterPtr OnDevicePalette(const _RIMAGE* raster, const ColorContext& context) {
    const __RPALETTE* original = RIPGetPalette(raster);
    if (!original)
        return nullptr;
    vek::PalettePtr palette(RIPCreatePalette(kPaletteRGB, RIPGetPaletteEntryCount(original)));
    CLR_COLORSPEC color;
    for (int32_t index = 0; RIPGetPaletteEntry(original, index, color); ++index) {
        if (!WClrConvert::ConvertColorSpec(color, ClrColorType::Rgb, context) ||
            !RIPSetPaletteEntry(palette.get(), index, color))
            return nullptr;
    }
    RasterPtr copy(RIPDuplicateImage(raster));
    if (copy)
        GivePalette(copy.get(), std::move(palette));
    return copy;
}

RasterPtr InDeviceColors(const _RIMAGE* raster, const ColorContext& context) {
    switch (RIPGetImageType(raster)) {
        case kRasterBGR: return RasterPtr(RIPDuplicateImage(raster));
        case kRasterCMYK:
        case kRasterLab:
        case kRasterGray:
        case kRasterGrayAlias:
        case kRasterMono: return VekGfx::image::ConvertRaster(raster, kRasterBGR, context, RIPGetMemType(raster));
        case kRasterPaletted:
        case kRasterPaletted4:
        case kRasterPaletted8: return OnDevicePalette(raster, context);
        default: return nullptr;
    }
}

}  // namespace

bool RIMAGEApplyTintList(_RIMAGE* raster, const TINT_LIST* list, int32_t left, int32_t bottom, int32_t right,
                         int32_t top, const ColorContext& context) {
    const R_IMG_ENUM type = RIPGetImageType(raster);
    if (!list || type == kRasterMono)
        return true;
    // The caller's right and top are exclusive, those of the rectangle inclusive: 0, 0, 10, 5
    // becomes left 0, top 4, right 9, bottom 0. Subtracting in 64 bits keeps the lowest int32 from
    // overflowing.
    const tagRECT wanted{left, vek::Saturate(int64_t{top} - 1), vek::Saturate(int64_t{right} - 1), bottom};
    return VekGfx::GuardedOr(false, [&] {
        // The area counts for BGR pixels only. A palette is tinted whole, because pixels
        // everywhere share its entries.
        if (type != kRasterBGR)
            return type == kRasterPaletted && TintPalette(raster, list, context);
        TintPixels(raster, vek::RRectOverlap(wanted, vek::RasterRect(raster)), list, context);
        return true;
    });
}

_RIMAGE* RIMAGEToDeviceDIB(const _RIMAGE* raster, const ColorContext* context) {
    return VekGfx::image::HandOut([&] { return InDeviceColors(raster, context ? *context : ColorContext()); });
}
