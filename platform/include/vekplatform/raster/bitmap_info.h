// The info of a device-independent bitmap that this process describes itself. For bitmaps from outside see dib.h.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <span>

#include "vekplatform/raster/dib.h"

struct RGBQUAD {
    uint8_t rgbBlue = 0;
    uint8_t rgbGreen = 0;
    uint8_t rgbRed = 0;
    uint8_t rgbReserved = 0;

    friend constexpr bool operator==(const RGBQUAD&, const RGBQUAD&) = default;
};

/// A header with room for the largest colour table, of which `biClrUsed` entries count.
struct BITMAPINFO {
    static constexpr uint32_t kMaxColors = 256;

    BITMAPINFOHEADER bmiHeader;
    std::array<RGBQUAD, kMaxColors> bmiColors{};
};

namespace vek {

/// The header and the colours that it uses, as a packed bitmap holds them.
inline std::span<const uint8_t> BitmapInfoBytes(const BITMAPINFO& info) {
    static_assert(std::endian::native == std::endian::little && sizeof(BITMAPINFOHEADER) == 40);
    const BITMAPINFOHEADER& header = info.bmiHeader;
    const uint32_t colors =
        header.biClrUsed == 0 && header.biBitCount <= 8 ? 1u << header.biBitCount : header.biClrUsed;
    return {reinterpret_cast<const uint8_t*>(&info),
            sizeof(BITMAPINFOHEADER) + std::min(colors, BITMAPINFO::kMaxColors) * sizeof(RGBQUAD)};
}

}  // namespace vek
