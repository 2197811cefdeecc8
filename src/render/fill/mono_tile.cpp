// The tile of a two-colour bitmap fill as a raster image.
#include "vekgfx/fill/mono_tile.h"

#include "vekplatform/memory/block.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/dib.h"
#include "vekplatform/raster/image.h"

namespace {

// Passed for both axes of the view and of the copy, so the two images agree in resolution.
constexpr uint32_t kTileResolution = 1000;

// An image over the bits in the block; null unless they are all there.
vek::RasterPtr ViewTile(std::span<uint8_t> block) {
    const std::optional<vek::DibLayout> layout = vek::ReadDibLayout(block);
    // Checked first because subspan below is undefined for an offset past the end of the block.
    if (!layout || layout->bitsOffset > block.size())
        return nullptr;
    const BITMAPINFOHEADER& header = layout->header;
    // Rows are padded to 16-bit words: 17 pixels take (17 + 15) / 16 * 2 = 4 bytes. Widening to 64
    // bits first keeps the addition of 15 from overflowing.
    const auto rowBytes = static_cast<int32_t>((int64_t{header.biWidth} + 15) / 16 * 2);
    return vek::RasterPtr(RIPCreateImageHeader(kRasterMono, header.biWidth, header.biHeight, kTileResolution,
                                               kTileResolution, block.subspan(layout->bitsOffset), rowBytes));
}

}  // namespace

_RIMAGE* CBMP_CopyMonoTilingBitmapToRImage(HMEM bitmap, R_IMG_ENUM type, R_MEM_ENUM memoryKind) {
    const vek::LockedBlock block(bitmap);
    const vek::RasterPtr tile = ViewTile(block.bytes());
    const int32_t width = RIPGetWidth(tile.get());
    const int32_t height = RIPGetHeight(tile.get());
    vek::RasterPtr image(RIPCreateImageEx(type, width, height, kTileResolution, kTileResolution, memoryKind));
    if (!image)
        return nullptr;
    // Copying one row at a time turns the image over: at height 3, row 0 comes from row 2 of the
    // tile. If a row fails, the partial copy is dropped, because ownership passes to the caller
    // only at release.
    for (int32_t y = 0; y < height; ++y) {
        if (!RIPFastBlit(image.get(), 0, y, width, 1, tile.get(), 0, height - 1 - y))
            return nullptr;
    }
    return image.release();
}
