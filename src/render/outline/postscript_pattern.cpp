// The placeholder of PostScript fills.
#include "vekgfx/outline/postscript_pattern.h"

#include "vekplatform/raster/image.h"

// Copies a fixed table of rows into a mono image and hands its ownership to a RIP pattern fill; if
// the pixels cannot be set, the result is empty.
std::optional<RIPFillMode> TOVCreatePostscriptFillMode() {
    constexpr int32_t kSide = VekGfx::kPostScriptPatternSide;
    constexpr uint8_t kRows[kSide] = {0xFF, 0xBB, 0xBD, 0xBD, 0x9B, 0xAB, 0x9D, 0xFF};
    vek::RasterPtr pattern(RIPCreateImageEx(kRasterMono, kSide, kSide, 0, 0, kRasterSingleTile));
    if (!RIPSetImageData(pattern.get(), 0, 0, kSide, kSide, 1, kRows))
        return std::nullopt;
    return RIPCreateFillMode(kRipFillPattern, std::move(pattern));
}
