// Making bitmaps, and reading and writing their pixels.
#include "dc/pixels/bitmap.h"

#include <algorithm>
#include <cstring>
#include <new>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/dib.h"
#include "vekplatform/raster/image.h"

namespace vek::dc {
namespace {

// A bitmap either owns its bytes, borrows them from the caller or keeps a raster image that holds
// them; Describe sets up the size, stride and colours for all three, and its callers attach the
// bytes. FromDib borrows plain pixels where it can and has other formats decoded. The run routines
// then write colours along one row, and do no clipping of their own.
constexpr uint32_t kOldHeaderSize = 12;

bool IsStoredDepth(int depth) {
    return depth == 1 || depth == 4 || depth == 8 || depth == 24 || depth == 32;
}

// RGB puts its first argument in the low byte, so blue lands there and red on top, the order of
// FixedColors. The bytes FF 00 00 give 0x0000FF, blue.
uint32_t ReadRgb(const uint8_t* blueFirst) {
    return RGB(blueFirst[0], blueFirst[1], blueFirst[2]);
}

// The channel names do not matter, as the sum is the same in either order. The largest result, 3 *
// 255 * 255 = 195075, fits an int.
int SquaredDistance(uint32_t a, uint32_t b) {
    const int first = GetRValue(a) - GetRValue(b);
    const int second = GetGValue(a) - GetGValue(b);
    const int third = GetBValue(a) - GetBValue(b);
    return first * first + second * second + third * third;
}

// The decoded picture is converted into a single-tile BGR image, which the bitmap then keeps. Null
// when the conversion fails.
std::shared_ptr<Bitmap> DecodeDib(std::span<const uint8_t> info, std::span<const uint8_t> bits) {
    const RasterPtr decoded(RIPCreateImageFromDIB_New(info, bits));
    RasterPtr image(
        RIPCreateImageEx(kRasterBGR, RIPGetWidth(decoded.get()), RIPGetHeight(decoded.get()), 0, 0, kRasterSingleTile));
    return RIPConvertImageToImage(nullptr, image.get(), decoded.get()) ? Bitmap::Adopt(std::move(image)) : nullptr;
}

}  // namespace

// Two colours for depth 1, sixteen for 4, and none above 8, where a pixel is its own colour. Depth
// 8 has the sixteen, then 216 mixtures and 24 greys.
std::vector<uint32_t> FixedColors(int depth) {
    if (depth == 1)
        return {0, kWhiteRgb};
    if (depth > 8)
        return {};
    std::vector<uint32_t> colors{0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
                                 0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    if (depth == 8) {
        constexpr uint32_t kLevels = 6;
        constexpr uint32_t kLevelStep = 0x33;
        constexpr uint32_t kGrayStep = 0x0A0A0A;
        // The number i is read as three digits to base 6, one for each channel. For 37 they are 1,
        // 0, 1, so the colour is 0x330033; the highest digit gives 5 * 0x33 = 0xFF, so no channel
        // runs into the next.
        for (uint32_t i = 0; i < kLevels * kLevels * kLevels; ++i)
            colors.push_back((i / kLevels / kLevels << 16 | i / kLevels % kLevels << 8 | i % kLevels) * kLevelStep);
        // From 0x0A0A0A up to 0xF0F0F0, which fills place 255.
        for (uint32_t gray = kGrayStep; colors.size() < 256; gray += kGrayStep)
            colors.push_back(gray);
    }
    return colors;
}

std::shared_ptr<Bitmap> Bitmap::Describe(tagSIZE size, int depth, RowOrder order) {
    // The size is tested before the division, so the height is not zero there. The last test keeps
    // all the bytes together within INT32_MAX, and so the products of stride and height in the
    // callers.
    if (!IsStoredDepth(depth) || size.cx < 1 || size.cy < 1 || PaddedRowBytes(size.cx, depth) > INT32_MAX / size.cy)
        return nullptr;
    auto bitmap = std::make_shared<Bitmap>();
    bitmap->m_size = size;
    bitmap->m_depth = depth;
    bitmap->m_order = order;
    bitmap->m_stride = PaddedRowBytes(size.cx, depth);
    bitmap->colors = FixedColors(depth);
    return bitmap;
}

std::shared_ptr<Bitmap> Bitmap::Create(tagSIZE size, int depth, RowOrder order) try {
    auto bitmap = Describe(size, depth, order);
    if (bitmap) {
        // Resizing fills the pixels with zero. The view is taken afterwards, as resizing may move
        // the bytes.
        bitmap->m_ownBytes.resize(bitmap->m_stride * size.cy);
        bitmap->m_bytes = bitmap->m_ownBytes;
    }
    return bitmap;
} catch (const std::bad_alloc&) {
    return nullptr;
}

std::shared_ptr<Bitmap> Bitmap::CreateMonochrome(tagSIZE size) {
    auto bitmap = Create(size, 1);
    // Create leaves this flag alone even at depth 1; SetMaskValues treats the two cases
    // differently.
    if (bitmap)
        bitmap->monochrome = true;
    return bitmap;
}

// Nothing is copied: the bytes must outlive the bitmap, and writing to the bitmap changes them,
// although they are passed as const. Too few bytes give null, and extra ones are left out of the
// view.
std::shared_ptr<Bitmap> Bitmap::Borrow(tagSIZE size, int depth, RowOrder order, std::span<const uint8_t> bytes) {
    auto bitmap = Describe(size, depth, order);
    if (!bitmap || bytes.size() < bitmap->m_stride * size.cy)
        return nullptr;
    bitmap->m_bytes = {const_cast<uint8_t*>(bytes.data()), bitmap->m_stride * size.cy};
    return bitmap;
}

std::shared_ptr<Bitmap> Bitmap::Adopt(RasterPtr image) {
    auto bitmap = Borrow({RIPGetWidth(image.get()), RIPGetHeight(image.get())}, RIPGetBitsPerPlane(image.get()),
                         RowOrder::BottomFirst, RasterBytes(image.get()));
    if (bitmap) {
        bitmap->monochrome = bitmap->m_depth == 1;
        // The bitmap's bytes lie inside the image, so it is kept as long as the bitmap. It is
        // moved only now because the lines above still read it.
        bitmap->m_image = std::move(image);
    }
    return bitmap;
}

// With a plain format the result borrows bits, which must then outlive it; Clone makes a copy that
// stands alone. Compressed data and other depths are decoded into an image of its own.
std::shared_ptr<Bitmap> Bitmap::FromDib(std::span<const uint8_t> info, std::span<const uint8_t> bits) {
    const auto layout = ReadDibLayout(info);
    if (!layout || info.size() < layout->bitsOffset)
        return nullptr;
    const BITMAPINFOHEADER& header = layout->header;
    if (header.biCompression != BI_RGB || !IsStoredDepth(header.biBitCount))
        return DecodeDib(info, bits);

    // A negative height means that the top row comes first.
    auto bitmap = Borrow({header.biWidth, std::abs(header.biHeight)}, header.biBitCount,
                         header.biHeight < 0 ? RowOrder::TopFirst : RowOrder::BottomFirst, bits);
    // The old header is followed by colours of three bytes, the later ones by colours of four.
    const size_t entrySize = header.biSize == kOldHeaderSize ? 3 : 4;
    // Colours the table does not give become black instead of staying the fixed ones: with 16
    // given at depth 8, places 16 to 255 are 0. At 24 and 32 bits there are no colours and the
    // loop does not run.
    for (size_t i = 0; bitmap && i < bitmap->colors.size(); ++i)
        bitmap->colors[i] = i < layout->colorCount ? ReadRgb(&info[layout->colorTableOffset + i * entrySize]) : 0;
    return bitmap;
}

// The copy has the same size, depth and order, hence the same number of bytes, and owns them even
// when this bitmap borrows its own.
std::shared_ptr<Bitmap> Bitmap::Clone() const {
    auto copy = Create(m_size, m_depth, m_order);
    if (copy) {
        std::ranges::copy(m_bytes, copy->m_bytes.begin());
        copy->colors = colors;
        copy->monochrome = monochrome;
    }
    return copy;
}

#if defined(__x86_64__)
namespace {

// Each thread has its own switch, so changing it does not affect copies on other threads.
thread_local bool t_wideCopies = true;

bool HasWideVectors() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// Eight pixels at a time, each half of the vectors holding four. Both routines stop where a block would read or
// write past the run, and return how many pixels they copied.

__attribute__((target("avx2"))) int32_t WidenColorRun(const uint8_t* from, uint8_t* to, int32_t count) {
    // Each four pixels of three bytes spread to four of four, with the fourth byte kept from the target.
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1, 3, 4, 5,
                                            -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i kept = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int32_t i = 0;
    // The second load reads four bytes beyond its four pixels.
    for (; i + 10 <= count; i += 8, from += 24, to += 32) {
        // The upper load starts at byte 12 and ends at 28. Eight pixels are only 24 bytes, but the
        // ten that the loop asks for are 30.
        const __m256i colors = _mm256_shuffle_epi8(
            _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(from + 12), reinterpret_cast<const __m128i*>(from)),
            spread);
        const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(to));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_or_si256(colors, _mm256_and_si256(old, kept)));
    }
    return i;
}

__attribute__((target("avx2"))) int32_t NarrowColorRun(const uint8_t* from, uint8_t* to, int32_t count) {
    // Drops every fourth byte and closes the gaps, leaving four zero bytes at the end of each
    // half.
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8,
                                          9, 10, 12, 13, 14, -1, -1, -1, -1);
    int32_t i = 0;
    // Each half is stored as sixteen bytes, the last four of which the next store writes again.
    for (; i + 10 <= count; i += 8, from += 32, to += 24) {
        const __m256i packed = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)), pack);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm256_castsi256_si128(packed));
        // Must follow the store above, whose four trailing zeros it covers. Its own zeros fall on
        // the next pixels, at least two of which remain for the next block or for the caller's
        // loop to write.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 12), _mm256_extracti128_si256(packed, 1));
    }
    return i;
}

}  // namespace

void AllowWideColorCopies(bool allowed) {
    t_wideCopies = allowed;
}
#else
void AllowWideColorCopies(bool) {}
#endif

// Copies the three colour bytes of each pixel and keeps the fourth byte of a 32-bit target. Both
// depths must be 24 or 32.
void CopyColorRun(const uint8_t* from, int sourceDepth, uint8_t* to, int depth, int32_t count) {
#if defined(__x86_64__)
    const bool widens = sourceDepth == 24 && depth == 32;
    // Below ten pixels the wide routines would not manage one block.
    if (t_wideCopies && count >= 10 && (widens || (sourceDepth == 32 && depth == 24)) && HasWideVectors()) {
        // The rest is left to the loops below: of 17 pixels one block copies 8, and 9 remain.
        const int32_t done = widens ? WidenColorRun(from, to, count) : NarrowColorRun(from, to, count);
        from += static_cast<size_t>(done) * static_cast<size_t>(sourceDepth / 8);
        to += static_cast<size_t>(done) * static_cast<size_t>(depth / 8);
        count -= done;
    }
#endif
    if (sourceDepth == 24 && depth == 24) {
        std::memcpy(to, from, static_cast<size_t>(count) * 3);
        return;
    }
    if (sourceDepth == 32 && depth == 32) {
        for (int32_t i = 0; i < count; ++i, from += 4, to += 4) {
            uint32_t color = 0;
            uint32_t kept = 0;
            // Copying through memcpy lets the pixel stand at any address.
            std::memcpy(&color, from, 4);
            std::memcpy(&kept, to, 4);
            kept = (kept & 0xFF000000u) | (color & 0xFFFFFFu);
            std::memcpy(to, &kept, 4);
        }
        return;
    }
    const size_t fromStep = static_cast<size_t>(sourceDepth) / 8;
    const size_t toStep = static_cast<size_t>(depth) / 8;
    for (int32_t i = 0; i < count; ++i, from += fromStep, to += toStep)
        std::memcpy(to, from, 3);
}

// Covers left up to but not including right, and writes the value whole: at 32 bits the fourth
// byte is replaced too, unlike in SetRun.
void Bitmap::Fill(int32_t y, int32_t left, int32_t right, uint32_t value) {
    if (m_depth == 24) {
        const auto b0 = static_cast<uint8_t>(value);
        const auto b1 = static_cast<uint8_t>(value >> 8);
        const auto b2 = static_cast<uint8_t>(value >> 16);
        uint8_t* pixel = Row(y) + static_cast<ptrdiff_t>(left) * 3;
        for (int32_t x = left; x < right; ++x, pixel += 3) {
            pixel[0] = b0;
            pixel[1] = b1;
            pixel[2] = b2;
        }
        return;
    }
    if (m_depth != 32) {
        for (int32_t x = left; x < right; ++x)
            Set(x, y, value);
        return;
    }
    uint8_t* row = Row(y);
    for (ptrdiff_t x = left; x < right; ++x)
        std::memcpy(row + x * sizeof value, &value, sizeof value);
}

// At 32 bits the fourth byte of each pixel stays as it was; other depths have no such byte and go
// to Fill.
void Bitmap::SetRun(int32_t y, int32_t left, int32_t right, uint32_t value) {
    if (m_depth != 32) {
        Fill(y, left, right, value);
        return;
    }
    uint8_t* pixel = Row(y) + static_cast<ptrdiff_t>(left) * 4;
    for (int32_t x = left; x < right; ++x, pixel += 4) {
        uint32_t kept = 0;
        std::memcpy(&kept, pixel, 4);
        kept = (kept & 0xFF000000u) | (value & 0xFFFFFFu);
        std::memcpy(pixel, &kept, 4);
    }
}

// Gives an index where the bitmap has colours and the colour itself where it has none. Of equally
// near colours the first wins. Between black and white 0x808080 goes to white, 48387 against
// 49152.
uint32_t Bitmap::NearestValue(uint32_t rgb) const {
    if (colors.empty())
        return rgb;
    const auto nearest = std::ranges::min_element(colors, {}, [rgb](uint32_t c) { return SquaredDistance(c, rgb); });
    return static_cast<uint32_t>(nearest - colors.begin());
}

// Tells for the pixel values 0 and 1 whether they count as set. In a monochrome mask 1 does,
// whatever the colours; otherwise a value is set when its colour is nearer to white than to black,
// so a table of white, black gives true, false.
std::array<bool, 2> SetMaskValues(const Bitmap& mask) {
    std::array<bool, 2> set{false, true};
    if (mask.monochrome || mask.colors.size() < set.size())
        return set;
    for (size_t value = 0; value < set.size(); ++value)
        set[value] = SquaredDistance(mask.colors[value], kWhiteRgb) < SquaredDistance(mask.colors[value], 0);
    return set;
}

}  // namespace vek::dc
