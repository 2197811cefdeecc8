// Describing rasters as device-independent bitmaps.
#include "vekgfx/image/bitmap_view.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "image/assembly.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/palette.h"
#include "vekplatform/raster/rect.h"

namespace {

// Presents a raster as a Windows device-independent bitmap, with a header, a colour table and rows
// of bits. ViewOf borrows a raster whose format a bitmap can express, and otherwise converts the
// requested part into a raster that the view owns. Describe then derives the header and table from
// whichever raster is shown. The bits are not fetched until UDIIMGGetBitsRIMAGEDIB is called, and
// the view has to be released with UDIIMGDestroyRIMAGEDIB.
constexpr uint32_t kResolutionPerPixelPerMeter = 1000;
constexpr int32_t kStandardColors = 16;

bool IsPaletted(R_IMG_ENUM type) {
    return type == kRasterPaletted || type == kRasterPaletted8 || type == kRasterPaletted4;
}

// These types can do without a palette, since RIMAGEFillColorTable then gives them a gray ramp.
bool IsGray(R_IMG_ENUM type) {
    return type == kRasterGray || type == kRasterCoverage || type == kRasterMono;
}

bool IsBitmapType(R_IMG_ENUM type) {
    return type == kRasterBGR || IsGray(type) || IsPaletted(type);
}

bool IsIndexDepth(int32_t bits) {
    return bits == 1 || bits == 4 || bits == 8;
}

/// Red, green and blue are the three low bits of the index, and the fourth makes them bright.
RGBQUAD StandardColor(int32_t index) {
    // Index 9 is bright red, as bit 1 selects red and bit 8 the level 255; index 3 is red and
    // green at 128. RGBQUAD starts with blue, hence the order 4, 2, 1. Indexes from 16 up are
    // black.
    const int level = index & 8 ? 255 : 128;
    const auto channel = [&](int bit) { return static_cast<uint8_t>(index & bit ? level : 0); };
    return index < kStandardColors ? RGBQUAD{channel(4), channel(2), channel(1)} : RGBQUAD{};
}

RGBQUAD PaletteColor(const __RPALETTE* palette, int32_t index) {
    RGBDATA entry{};
    RIPGetPaletteEntry(palette, index, entry);
    return {entry.blue, entry.green, entry.red};
}

RGBQUAD RampColor(int32_t index, int32_t count) {
    // A table of two needs black and white, so index 1 becomes 255. In any other size the index is
    // the level itself, which reaches white with 256 entries.
    const auto level = static_cast<uint8_t>(count == 2 ? index * 255 : index);
    return {level, level, level};
}

std::optional<BITMAPINFO> Describe(R_IMG_ENUM type, int32_t width, int32_t height, const _RIMAGE* raster) {
    if (!IsBitmapType(type))
        return std::nullopt;
    // A paletted type does not settle the depth, so it is taken from the raster when there is one.
    const int32_t bits = IsPaletted(type) && raster ? RIPGetBitsPerPlane(raster) : vek::RasterTypeBits(type);
    // One bit gives 2 colours, four give 16 and eight give 256; a shorter palette lowers that, so
    // 8 bits with 200 entries give 200. BGR pixels carry their colours themselves and need no
    // table.
    int32_t colors = type == kRasterBGR ? 0 : 1 << std::min(bits, 8);
    if (IsPaletted(type) && RIPGetPalette(raster))
        colors = std::min(colors, RIPGetPaletteEntryCount(RIPGetPalette(raster)));

    // The image size is multiplied as a double and then saturated, because rows times height can
    // exceed 32 bits. Bitmap rows are padded to four bytes: 10 pixels of 24 bits take 32 bytes
    // instead of 30.
    BITMAPINFO info{{
        .biWidth = width,
        .biHeight = height,
        .biBitCount = static_cast<uint16_t>(bits),
        .biSizeImage = vek::Saturate<uint32_t>(static_cast<double>(vek::PaddedRowBytes(width, bits)) * height),
        .biXPelsPerMeter = static_cast<int32_t>(RIPGetHRes(raster) / kResolutionPerPixelPerMeter),
        .biYPelsPerMeter = static_cast<int32_t>(RIPGetVRes(raster) / kResolutionPerPixelPerMeter),
        .biClrUsed = static_cast<uint32_t>(colors),
        .biClrImportant = static_cast<uint32_t>(colors),
    }};
    // A paletted raster without a palette fails here, except for kRasterPaletted4, which has
    // standard colours.
    if (colors > 0 && !RIMAGEFillColorTable(type, info.bmiColors.data(), colors, raster))
        return std::nullopt;
    return info;
}

// Stricter than IsBitmapType: a paletted raster of 2 bits has a suitable type, but its depth is
// not one of 1, 4 or 8, so it has to be converted.
bool IsBitmap(const _RIMAGE* raster) {
    const R_IMG_ENUM type = RIPGetImageType(raster);
    return IsBitmapType(type) && (!IsPaletted(type) || IsIndexDepth(RIPGetBitsPerPlane(raster)));
}

bool ShowConvertedPart(RIMAGEDIB& view) {
    const _RIMAGE* source = view.source;
    const tagRECT part = TamMath::Upward(view.rect);
    const R_IMG_ENUM type = RIPGetImageType(source) == kRasterGrayAlias ? kRasterGray : kRasterBGR;
    view.converted.reset(RIPCreateImageEx(type, vek::RRectWidth(part), vek::RRectHeight(part), RIPGetHRes(source),
                                          RIPGetVRes(source), kRasterSingleTile));
    view.image = view.converted.get();
    // The new raster holds just the requested part, so the rectangle moves to its origin. The view
    // keeps the raster alive through converted, while image merely points to it.
    view.rect = vek::RasterRect(view.image);
    return RIPStretchBlitInContext(nullptr, view.converted.get(), view.rect, source, part);
}

std::unique_ptr<RIMAGEDIB> ViewOf(const _RIMAGE* raster, const tagRECT& rect) {
    auto view = std::make_unique<RIMAGEDIB>();
    // The source is not copied, so it must outlive the view. For a borrowed raster the header
    // describes the whole of it and rect marks the part; after a conversion the header describes
    // the part alone.
    view->source = raster;
    view->image = raster;
    view->rect = rect;
    if (!IsBitmap(raster) && !ShowConvertedPart(*view))
        return nullptr;
    const _RIMAGE* shown = view->image;
    const std::optional<BITMAPINFO> info =
        Describe(RIPGetImageType(shown), RIPGetWidth(shown), RIPGetHeight(shown), shown);
    if (!info)
        return nullptr;
    view->info = *info;
    return view;
}

}  // namespace

bool RIMAGEIsDIBCompatibleType(const _RIMAGE* raster) {
    return IsBitmapType(RIPGetImageType(raster));
}

BITMAPINFO* RIMAGECreateBitmapInfo(R_IMG_ENUM type, int32_t width, int32_t height, const _RIMAGE* raster) {
    const std::optional<BITMAPINFO> info = Describe(type, width, height, raster);
    if (!info)
        return nullptr;
    // The block comes from malloc, so it has to be released with free and not with delete.
    void* block = std::malloc(sizeof(BITMAPINFO));
    return block ? new (block) BITMAPINFO(*info) : nullptr;
}

// The table needs room for count entries. kRasterPaletted4 gets the standard colours even if the
// raster has a palette; the other types prefer the palette.
bool RIMAGEFillColorTable(R_IMG_ENUM type, RGBQUAD* table, int32_t count, const _RIMAGE* raster) {
    const __RPALETTE* palette = RIPGetPalette(raster);
    const bool hasColors = type == kRasterPaletted4 || IsGray(type) || (IsPaletted(type) && palette);
    if (!table || count < 1 || !hasColors)
        return false;
    for (int32_t index = 0; index < count; ++index) {
        if (type == kRasterPaletted4)
            table[index] = StandardColor(index);
        else
            table[index] = palette ? PaletteColor(palette, index) : RampColor(index, count);
    }
    return true;
}

size_t DIBColorTableSize(const BITMAPINFOHEADER* header) {
    // A biClrUsed of 0 means a full table for the depth: 8 bits give 256 entries or 1024 bytes,
    // and 24 bits give none.
    const size_t byDepth = IsIndexDepth(header->biBitCount) ? size_t{1} << header->biBitCount : 0;
    return (header->biClrUsed != 0 ? header->biClrUsed : byDepth) * sizeof(RGBQUAD);
}

const uint8_t* DIBFindBits(const BITMAPINFOHEADER* header) {
    // The header, the table and the bits have to lie in one block. A 40-byte header with 256
    // colours puts the bits at offset 1064.
    return reinterpret_cast<const uint8_t*>(header) + header->biSize + DIBColorTableSize(header);
}

RIMAGEDIB* UDIIMGCreateRIMAGEDIB(const _RIMAGE* raster, const tagRECT* rect) {
    return raster && rect ? VekGfx::image::HandOut([&] { return ViewOf(raster, *rect); }) : nullptr;
}

std::span<const uint8_t> UDIIMGGetBitsRIMAGEDIB(RIMAGEDIB* view) {
    if (!view)
        return {};
    const BITMAPINFOHEADER& header = view->info.bmiHeader;
    // When the raster's rows already have the bitmap's padding, its own memory is returned without
    // a copy. The caller does not own the span, which is valid no longer than the view and its
    // raster.
    if (RIPGetBytesPerLine(view->image) == vek::PaddedRowBytes(header.biWidth, header.biBitCount))
        return vek::RasterBytes(view->image);
    const bool hasBits = !view->bits.empty() || VekGfx::GuardedOr(false, [&] {
        view->bits.resize(header.biSizeImage);
        return RIPGetImageData(view->image, 0, 0, header.biWidth, header.biHeight, view->bits);
    });
    return hasBits ? view->bits : std::span<const uint8_t>();
}

void UDIIMGDestroyRIMAGEDIB(RIMAGEDIB* view) {
    // This also frees a converted raster and copied bits, but not the source, which the view only
    // borrows.
    delete view;
}
