// Making a window-painting bitmap.
#include "vekplatform/dc/paint_bitmap.h"

#include <new>

namespace vek {
namespace {

// Create checks the format and size, pads the rows to four bytes and allocates zeroed pixels, with
// null for whatever it cannot make.
constexpr size_t kRowAlignment = 4;
constexpr size_t kMaxBytes = INT32_MAX;

size_t BytesPerPixel(PaintBitmapFormat format) {
    switch (format) {
        case PaintBitmapFormat::Gray8: return 1;
        case PaintBitmapFormat::Bgr24: return 3;
    }
    return 0;
}

}  // namespace

std::shared_ptr<PaintBitmap> PaintBitmap::Create(tagSIZE size, PaintBitmapFormat format) {
    const size_t bytesPerPixel = BytesPerPixel(format);
    if (bytesPerPixel == 0 || size.cx < 1 || size.cy < 1)
        return nullptr;
    // Five Bgr24 pixels take 15 bytes, padded to 16.
    const size_t stride = (size.cx * bytesPerPixel + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
    // Dividing avoids an overflowing product.
    if (stride > kMaxBytes / size.cy)
        return nullptr;

    try {
        return std::shared_ptr<PaintBitmap>(new PaintBitmap(size, stride, bytesPerPixel));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The view refers to m_bytes, so m_bytes must be declared before m_pixels.
PaintBitmap::PaintBitmap(tagSIZE size, size_t stride, size_t bytesPerPixel)
    : m_bytes(stride * size.cy), m_pixels{m_bytes, size, stride, bytesPerPixel} {}

}  // namespace vek
