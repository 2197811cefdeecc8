// An image read as coverage: an alpha, a soft mask or the bits of a mask, placed somewhere on the plane.
#pragma once

#include "raster/span/pixel_format.h"
#include "vekplatform/math/geometry.h"

namespace vek::raster {

class CoverageLayer {
public:
    /// No layer: it limits nothing.
    CoverageLayer() = default;
    /// `image`, or no layer for null, with its pixel (0, 0) at the left-bottom corner of `rect` and cut to it.
    /// Without a rectangle it lies over its own pixels.
    explicit CoverageLayer(const _RIMAGE* image, const tagRECT* rect = nullptr);

    /// What is attached to an image.
    static CoverageLayer AlphaOf(const _RIMAGE& image);
    static CoverageLayer MaskOf(const _RIMAGE& image);

    explicit operator bool() const { return m_image != nullptr; }

    /// The part of `rect` in which the coverage can be other than 0.
    tagRECT Limit(const tagRECT& rect) const;
    /// Where the image's pixel (0, 0) lies.
    tagPOINT origin() const { return {m_bounds.left, m_bounds.bottom}; }

    /// The coverage of one pixel.
    uint8_t At(int32_t x, int32_t y) const {
        if (x < m_bounds.left || x > m_bounds.right || y < m_bounds.bottom || y > m_bounds.top)
            return 0;
        const uint8_t* row = Row(y);
        x -= m_bounds.left;
        if (m_bits < 8)
            return LoadBits(row, x, m_bits) * kFull / ((1 << m_bits) - 1);
        return m_bits == 8 ? row[x] : row[x * (m_bits / 8) + 1];
    }

    /// The coverage of a span, valid until the next call; null when there is no layer.
    const uint8_t* Read(int32_t x, int32_t y, int32_t count);

    /// The same times `coverage`, in which null is full.
    const uint8_t* Apply(const uint8_t* coverage, int32_t x, int32_t y, int32_t count) {
        return m_image ? MultiplyInto(coverage, x, y, count) : coverage;
    }

private:
    const uint8_t* Row(int32_t y) const { return m_pixels + static_cast<size_t>(y - m_bounds.bottom) * m_stride; }
    const uint8_t* MultiplyInto(const uint8_t* coverage, int32_t x, int32_t y, int32_t count);

    const _RIMAGE* m_image = nullptr;
    const uint8_t* m_pixels = nullptr;
    size_t m_stride = 0;
    int m_bits = 0;
    tagRECT m_bounds{0, -1, -1, 0};
    SpanBuffer m_buffer;
};

}  // namespace vek::raster
