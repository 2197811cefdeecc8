// The built-in pattern bitmaps.
#include <array>

#include "dc/pixels/bitmap.h"
#include "vekplatform/dc/bitmap.h"

namespace {

// LoadBitmapW draws one of eight constant 8 by 8 patterns, pixel by pixel, into a new bitmap and
// registers it, so each call gives a separate object.
constexpr int32_t kSide = 8;

/// The rows run from the top, with the leftmost pixel in the highest bits. Four bits pick a standard colour.
struct Pattern {
    int depth;
    std::array<uint32_t, kSide> rows;
};

constexpr std::array<Pattern, 8> kPatterns{{
    {1, {0b11111111, 0b10011101, 0b10101011, 0b10011011, 0b10111101, 0b10111101, 0b10111011, 0b11111111}},
    {1, {0b00001111, 0b00001111, 0b00001111, 0b00001111, 0b11110000, 0b11110000, 0b11110000, 0b11110000}},
    {1, {0b11111111, 0b11110001, 0b11111001, 0b11110101, 0b10101111, 0b10011111, 0b10001111, 0b11111111}},
    {4, {0xFFFFCEFF, 0xFFFFFCEF, 0xFFFFFFCE, 0xEFFFFFFC, 0xCEFFFFFF, 0xFCEFFFFF, 0xFFCEFFFF, 0xFFFCEFFF}},
    {4, {0x08F8F87F, 0x8FF707F7, 0x7F7787F0, 0x07F8F70F, 0x77887F77, 0xF878708F, 0x878707F8, 0x7087F7F0}},
    {1, {0b10101010, 0b01010101, 0b10101010, 0b01010101, 0b10101010, 0b01010101, 0b10101010, 0b01010101}},
    {4, {0xFF000FFF, 0xF000FFFF, 0x000FFFFF, 0x00FFFFF0, 0x0FFFFF00, 0xFFFFF000, 0xFFFF000F, 0xFFF000FF}},
    {4, {0x0FFFFFF0, 0x0FFFFF00, 0xFFFFFF00, 0xF0000000, 0x0000000F, 0x00FFFFFF, 0x00FFFFF0, 0x0FFFFFF0}},
}};

}  // namespace

HBITMAP LoadBitmapW(uint16_t id) {
    using vek::dc::Bitmap;
    // Numbers start at 1, so 0 and 9 give null.
    if (id < 1 || id > kPatterns.size())
        return nullptr;
    const auto& [depth, rows] = kPatterns[id - 1];
    // CreateMonochrome also marks the bitmap as monochrome, which a depth of 1 alone does not.
    auto bitmap = depth == 1 ? Bitmap::CreateMonochrome({kSide, kSide}) : Bitmap::Create({kSide, kSide}, depth);
    for (int32_t y = 0; bitmap && y < kSide; ++y) {
        // The shift brings the pixel's bits to the bottom, with those of its left neighbours still
        // above. In 0xFFFFCEFF, x = 4 shifts by 12 and ends in C, colour 12, which is blue.
        for (int32_t x = 0; x < kSide; ++x)
            bitmap->Set(x, y, rows[y] >> (kSide - 1 - x) * depth);
    }
    return Register(std::move(bitmap));
}
