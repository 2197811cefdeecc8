// The bitmap of the window-painting library: shared pixels that text is drawn into as a mask, or filled with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "vekplatform/export.h"
#include "vekplatform/math/geometry.h"

namespace vek {

enum class PaintBitmapFormat : uint32_t {
    Gray8 = 1,
    Bgr24 = 2,
};

/// A bitmap's pixels: the top row first, each padded to four bytes.
struct PaintPixels {
    std::span<uint8_t> bytes;
    tagSIZE size{};
    size_t stride = 0;
    size_t bytesPerPixel = 0;
};

class VEKPLATFORM_API PaintBitmap {
public:
    /// All zero. Null for an unknown format, a side below 1, 2 GiB or more, and when there is no room.
    static std::shared_ptr<PaintBitmap> Create(tagSIZE size, PaintBitmapFormat format);

    PaintBitmap(const PaintBitmap&) = delete;
    PaintBitmap& operator=(const PaintBitmap&) = delete;

    /// The pixels never move, so they need no unlocking and last as long as the bitmap.
    const PaintPixels& Lock() { return m_pixels; }

private:
    PaintBitmap(tagSIZE size, size_t stride, size_t bytesPerPixel);

    std::vector<uint8_t> m_bytes;
    PaintPixels m_pixels;
};

}  // namespace vek
