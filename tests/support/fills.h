// Ready-made fills.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/port/drawing_calls.h"
#include "vekplatform/io/byte_writer.h"
#include "vekplatform/memory/block.h"
#include "vekplatform/raster/dib.h"

namespace support {

/// An opaque fountain with a stop at each position, whose colours go from red to blue with the position.
inline TOV_FOUNTAINFILL MakeFountain(ClrFountainFillType type, std::initializer_list<uint16_t> positions = {0, 100}) {
    TOV_FOUNTAINFILL fountain;
    fountain.SetType(type);
    for (const uint16_t position : positions) {
        const auto blue = static_cast<uint8_t>(position * 255 / CLR_FOUNTCOLOR::kEndPosition);
        fountain.GetColors().Append(CLR_COLORSPEC::MakeRGB(255 - blue, 0, blue), position);
    }
    return fountain;
}

/// A fill of `type` whose area is still empty.
inline TOV_FILL MakeFill(TovFillType type) {
    TOV_FILL fill;
    fill.SetType(type);
    return fill;
}

inline TOV_FILL MakeFill(const TOV_FOUNTAINFILL& fountain) {
    TOV_FILL fill = MakeFill(TovFillType::Fountain);
    fill.GetFountain() = fountain;
    return fill;
}

/// A linear fountain that goes from `startOpacity` to opaque.
inline TOV_FILL MakeFadingFill(uint8_t startOpacity) {
    TOV_FILL fill = MakeFill(MakeFountain(ClrFountainFillType::Linear));
    fill.GetFountain().GetFirstColor().opacity = startOpacity;
    return fill;
}

// A packed one-bit tile, its rows padded to 16 bits; a set bit is white.
inline HMEM MonoBitmap(int width, int height, bool (*white)(int x, int y)) {
    const uint32_t stride = (width + 15) / 16 * 2;
    BITMAPINFOHEADER header;
    header.biWidth = width;
    header.biHeight = height;
    header.biBitCount = 1;
    header.biSizeImage = stride * height;
    vek::ByteWriter writer;
    vek::WriteDibHeader(writer, header);
    writer.U32(0).U32(0xFFFFFF);
    for (int row = 0; row < height; ++row) {
        std::vector<uint8_t> bits(stride);
        for (int x = 0; x < width; ++x)
            if (white(x, height - 1 - row))
                bits[x / 8] |= 0x80 >> (x % 8);
        writer.Bytes(bits);
    }
    HMEM handle = MEMMANAlloc(writer.size());
    const vek::LockedBlock block(handle);
    std::ranges::copy(writer.bytes(), block.bytes().begin());
    return handle;
}

/// A two-colour bitmap fill of `type` over `MonoBitmap(width, height, white)`, which it owns.
inline TOV_FILL MakeMonoBitmapFill(TovFillType type, int width, int height, bool (*white)(int x, int y),
                                   const TOV_TILING& tiling) {
    TOV_FILL fill = MakeFill(type);
    TOV_MONOBMPFILL& bitmap = fill.GetMonoBitmap();
    bitmap.bitmap = MonoBitmap(width, height, white);
    bitmap.ownsBitmap = true;
    bitmap.tiling = tiling;
    return fill;
}

/// A picture for a tile that shows every way the tile can be turned, in the units of {0, 1000, 1000, 0}: red in the
/// left-bottom quarter and a blue band along the bottom of the right half.
inline int DrawQuartersTile(IUDI* port, HMEM) {
    const auto paint = [&](tagRECT rect, const CLR_COLORSPEC& color) {
        const TOV_FILL fill(color);
        const TOV_OUTLINE none;
        DISPATTRIB bundle(&fill, &none);
        return UDISimpleRectB(port, &bundle, &rect, nullptr, nullptr) == UDIRC_OK;
    };
    return paint({0, 500, 500, 0}, CLR_COLORSPEC::MakeRGB(255, 0, 0)) &&
           paint({500, 250, 1000, 0}, CLR_COLORSPEC::MakeRGB(0, 0, 255));
}

}  // namespace support
