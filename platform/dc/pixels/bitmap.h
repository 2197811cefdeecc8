// Pixels in memory. A pixel's "value" is what is stored: an index up to 8 bits, and 0xRRGGBB above that.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "dc/handles.h"
#include "vekplatform/dc/constants.h"
#include "vekplatform/math/geometry.h"
#include "vekplatform/raster/types.h"

namespace vek::dc {

inline constexpr uint32_t kWhiteRgb = 0xFFFFFF;

/// Between a COLORREF and 0xRRGGBB, either way.
constexpr uint32_t SwapRedAndBlue(uint32_t color) {
    return RGB(GetBValue(color), GetGValue(color), GetRValue(color));
}

/// Black and white, the sixteen standard colours, or those followed by a colour cube and greys; as 0xRRGGBB.
std::vector<uint32_t> FixedColors(int depth);

enum class RowOrder { TopFirst, BottomFirst };

class Bitmap;

/// Copies `count` pixels between rows that both store them in three bytes or more, the colour in the first three:
/// a fourth byte is left as it is.
void CopyColorRun(const uint8_t* from, int sourceDepth, uint8_t* to, int depth, int32_t count);
/// Lets CopyColorRun use 256-bit vectors where the processor has them (the default), or keeps it to plain code on
/// this thread, so that the two can be compared.
void AllowWideColorCopies(bool allowed);

/// Which of the two values of a one-bit mask are set. A mask turns monochrome by colour, so a value is set when its
/// colour lies nearer white than black, whatever its index; a mask without colours is taken by its bits.
std::array<bool, 2> SetMaskValues(const Bitmap& mask);

class Bitmap : public ObjectOf<HBITMAP, OBJ_BITMAP> {
public:
    /// All zero, with the fixed colours. Null for a depth other than 1, 4, 8, 24 and 32, and for a bad size.
    static std::shared_ptr<Bitmap> Create(tagSIZE size, int depth, RowOrder order = RowOrder::TopFirst);
    static std::shared_ptr<Bitmap> CreateMonochrome(tagSIZE size);

    /// A bitmap to read from, over rows padded to four bytes that must outlive it. Null when they are too few.
    static std::shared_ptr<Bitmap> Borrow(tagSIZE size, int depth, RowOrder order, std::span<const uint8_t> bytes);
    /// The same over an image of type kRasterBGR or kRasterMono, which it keeps.
    static std::shared_ptr<Bitmap> Adopt(RasterPtr image);
    /// The same over a device-independent bitmap, which is decoded where it cannot be borrowed.
    static std::shared_ptr<Bitmap> FromDib(std::span<const uint8_t> info, std::span<const uint8_t> bits);

    std::shared_ptr<Bitmap> Clone() const;

    tagSIZE size() const { return m_size; }
    tagRECT bounds() const { return {0, 0, m_size.cx, m_size.cy}; }
    int depth() const { return m_depth; }
    std::span<uint8_t> bytes() const { return m_bytes; }

    /// Rows count from the top.
    uint8_t* Row(int32_t y) const {
        return m_bytes.data() + m_stride * (m_order == RowOrder::TopFirst ? y : m_size.cy - 1 - y);
    }

    uint32_t Get(int32_t x, int32_t y) const {
        const size_t bit = static_cast<size_t>(x) * m_depth;
        const uint8_t* byte = Row(y) + bit / 8;
        if (m_depth > 8)
            return uint32_t{byte[0]} | uint32_t{byte[1]} << 8 | uint32_t{byte[2]} << 16;
        return *byte >> (8 - m_depth - bit % 8) & ((1u << m_depth) - 1);
    }
    /// Drops the bits that a pixel has no room for.
    void Set(int32_t x, int32_t y, uint32_t value) {
        const size_t bit = static_cast<size_t>(x) * m_depth;
        uint8_t* byte = Row(y) + bit / 8;
        if (m_depth > 8) {
            std::memcpy(byte, &value, 3);
            return;
        }
        const size_t shift = 8 - m_depth - bit % 8;
        const uint32_t mask = ((1u << m_depth) - 1) << shift;
        *byte = static_cast<uint8_t>((*byte & ~mask) | (value << shift & mask));
    }
    void Fill(int32_t y, int32_t left, int32_t right, uint32_t value);
    /// Sets each pixel of a span as Set does, which keeps the fourth byte of a 32-bit pixel.
    void SetRun(int32_t y, int32_t left, int32_t right, uint32_t value);

    uint32_t RgbOf(uint32_t value) const { return colors.empty() ? value : colors[value]; }
    uint32_t NearestValue(uint32_t rgb) const;

    std::vector<uint32_t> colors;  ///< One for every value up to 8 bits; none above.
    bool monochrome = false;       ///< One bit whose colours come from the context that it is drawn on.

private:
    static std::shared_ptr<Bitmap> Describe(tagSIZE size, int depth, RowOrder order);

    tagSIZE m_size{};
    int m_depth = 0;
    RowOrder m_order = RowOrder::TopFirst;
    size_t m_stride = 0;
    std::span<uint8_t> m_bytes;
    std::vector<uint8_t> m_ownBytes;
    RasterPtr m_image;
};

}  // namespace vek::dc
