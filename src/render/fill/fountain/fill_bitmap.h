// The 24-bit bitmap in which a fill is painted before it is blitted to a device.
#pragma once

#include <span>

#include "vekplatform/dc/objects.h"
#include "vekplatform/raster/types.h"

namespace VekGfx {

class WFFillDIBitmap {
public:
    explicit WFFillDIBitmap(tagSIZE size);

    /// False when the bitmap could not be made.
    bool HasBits() const { return m_section != nullptr; }

    /// An image over the left-top `size` pixels, which is the part that Blit shows; null when they are not there.
    vek::RasterPtr CornerAsImage(tagSIZE size);

    /// Lays that corner on `pixels`, a device rectangle.
    bool Blit(HDC dc, const tagRECT& pixels, uint32_t operation) const;

private:
    tagSIZE m_size;
    std::span<uint8_t> m_bits;
    vek::OwnedGdi<HBITMAP> m_section;
};

}  // namespace VekGfx
