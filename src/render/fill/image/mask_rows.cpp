// Masks and mask rows in which all pixels are alike.
#include "render/fill/image/mask_rows.h"

#include <algorithm>
#include <cstddef>

#include "vekgfx/fill/image_geometry.h"
#include "vekplatform/raster/image.h"

namespace {

// Compares rows of mask bits with one repeated byte, all ones or all zeros. The row counter and
// both whole-mask tests share a single scan that stops at the first differing row, so a mask is
// uniform when the scan gets as far as its height.
constexpr uint8_t kAllSet = 0xFF;
constexpr uint8_t kAllClear = 0;

bool HasOnly(uint8_t pattern, const uint8_t* row, int32_t start, int32_t limit) {
    const uint8_t* first = row + start / 8;
    const uint8_t* last = row + (limit - 1) / 8;
    // The first and last bytes may hold bits outside the range: for start 3 and limit 13, head is
    // 0x1F for byte 0 and tail is 0xF8 for byte 1.
    const auto head = static_cast<uint8_t>(0xFF >> start % 8);
    const auto tail = static_cast<uint8_t>(0xFF << (7 - (limit - 1) % 8));
    if (first == last)
        return ((*first ^ pattern) & head & tail) == 0;
    return ((*first ^ pattern) & head) == 0 && ((*last ^ pattern) & tail) == 0 &&
           std::all_of(first + 1, last, [pattern](uint8_t byte) { return byte == pattern; });
}

int32_t CountRowsOf(uint8_t pattern, int32_t row, int32_t stride, const uint8_t* bits, int32_t limit, int32_t rowLimit,
                    int32_t start) {
    // HasOnly needs at least one bit, because it looks at the byte that holds limit - 1.
    if (start < 0 || start >= limit)
        return 0;
    int32_t end = row;
    while (end < rowLimit && HasOnly(pattern, bits + static_cast<ptrdiff_t>(end) * stride, start, limit))
        ++end;
    return end - row;
}

bool MaskHasOnly(uint8_t pattern, const _RIMAGE* mask) {
    const int32_t height = RIPGetHeight(mask);
    // The limit counts bits, not pixels, so masks with several bits per pixel work too. A height
    // of 0 passes for either pattern.
    return mask && CountRowsOf(pattern, 0, RIPGetBytesPerLine(mask), RIPGetImageDataPtr(mask),
                               RIPGetWidth(mask) * RIPGetBitsPerPlane(mask), height, 0) == height;
}

}  // namespace

int32_t VekGfx::CountFullMaskRows(int32_t row, int32_t stride, const uint8_t* bits, int32_t limit, int32_t rowLimit,
                                  int32_t start) {
    return CountRowsOf(kAllSet, row, stride, bits, limit, rowLimit, start);
}

bool TOVIMGIsMaskEmpty(const _RIMAGE* mask) {
    return MaskHasOnly(kAllClear, mask);
}

bool TOVIMGIsMaskFull(const _RIMAGE* mask) {
    return MaskHasOnly(kAllSet, mask);
}
