/*
 * Lays an image on the plane and hands out its values as one byte of coverage per pixel, 0 outside
 * its bounds. Read points straight into 8-bit rows when the whole span lies inside, and otherwise
 * fills m_buffer. MultiplyInto builds on Read and puts its product in that same buffer, so a span
 * has to be used before the next call.
 */
#include "raster/span/coverage.h"

#include "raster/image/image.h"
#include "raster/span/arithmetic.h"

namespace vek::raster {

CoverageLayer::CoverageLayer(const _RIMAGE* image, const tagRECT* rect) : m_image(image) {
    if (!image)
        return;
    m_pixels = image->Row(0);
    m_stride = image->stride;
    m_bits = image->bits;
    m_bounds =
        rect ? RRectOverlap(*rect, RRectAt(rect->left, rect->bottom, image->width, image->height)) : image->rect();
}

CoverageLayer CoverageLayer::AlphaOf(const _RIMAGE& image) {
    return CoverageLayer(image.attached.alpha, &image.attached.alphaRect);
}

CoverageLayer CoverageLayer::MaskOf(const _RIMAGE& image) {
    return CoverageLayer(image.attached.maskBits, &image.attached.maskRect);
}

tagRECT CoverageLayer::Limit(const tagRECT& rect) const {
    return m_image ? RRectOverlap(rect, m_bounds) : rect;
}

const uint8_t* CoverageLayer::Read(int32_t x, int32_t y, int32_t count) {
    if (!m_image)
        return nullptr;
    const bool inside = TamMath::ContainsRect(m_bounds, RRectAt(x, y, count, 1));
    if (inside && m_bits == 8)
        return Row(y) + (x - m_bounds.left);

    uint8_t* values = m_buffer.Get(count);
    if (inside && m_bits == 1) {
        UnpackSpan({PixelModel::Mono, 1}, Row(y), x - m_bounds.left, count, values);
    } else {
        for (int32_t i = 0; i < count; ++i)
            values[i] = At(x + i, y);
    }
    return values;
}

const uint8_t* CoverageLayer::MultiplyInto(const uint8_t* coverage, int32_t x, int32_t y, int32_t count) {
    const uint8_t* own = Read(x, y, count);
    if (!coverage)
        return own;
    // Read may just have filled m_buffer, so the product can be written over its own factor, byte
    // by byte.
    uint8_t* product = m_buffer.Get(count);
    MultiplyBytes(own, coverage, product, count);
    return product;
}

}  // namespace vek::raster
