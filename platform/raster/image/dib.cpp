// Device-independent bitmaps. Those that are laid out as an image are wrapped; the rest are decoded into a new one.
#include "vekplatform/raster/dib.h"

#include <bit>
#include <cstdlib>

#include "raster/image/image.h"
#include "raster/image/palette.h"
#include "raster/span/arithmetic.h"
#include "raster/support.h"
#include "vekplatform/io/byte_reader.h"
#include "vekplatform/io/byte_writer.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/transform.h"

using namespace vek;
using namespace vek::raster;

namespace {

using Bytes = std::span<const uint8_t>;

// The first field of a header is its own size, and this value selects the short form, with 16-bit
// sides and colour entries of three bytes instead of four.
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr size_t kBitFieldsSize = 12;  // three masks, which follow the first 40 bytes in every size of header
// Images count resolution in thousandths of a pel per metre, so 2835 in a header becomes 2835000.
// The 64-bit type keeps the product from overflowing before it is saturated.
constexpr int64_t kResolutionPerPelsPerMeter = 1000;

// Run-length data can skip any number of pixels, so its size proves nothing. A picture this large is taken on trust; a
// larger one must have at least the bytes that the longest runs would need.
constexpr int64_t kTrustedRunLengthPixels = int64_t{1} << 26;
// The densest code is a four-bit run: two bytes for up to 255 pixels, or 127.5 a byte, rounded up.
constexpr int64_t kMostPixelsPerRunLengthByte = 128;

bool IsReadable(const BITMAPINFOHEADER& header) {
    // A negative height means rows stored from the top and is allowed. It is widened before
    // std::abs, since the lowest int32_t has no positive counterpart. Later code relies on this
    // check when it negates the height in 32 bits.
    if (header.biWidth < 1 || header.biWidth > kMaxRasterSide || header.biHeight == 0 ||
        std::abs(int64_t{header.biHeight}) > kMaxRasterSide)
        return false;
    const int bits = header.biBitCount;
    switch (header.biCompression) {
        case BI_RGB: return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
        case BI_RLE8: return bits == 8;
        case BI_RLE4: return bits == 4;
        case BI_BITFIELDS: return bits == 16 || bits == 32;
        default: return false;
    }
}

// A bitmap whose header and colour table have been read.
struct Dib {
    BITMAPINFOHEADER header;
    int32_t width;
    int32_t height;
    int64_t stride;
    // In this order the decoded levels can be written one after another as the bytes of a BGR
    // pixel.
    std::array<uint32_t, 3> masks;  // of blue, green and red
    PalettePtr palette;             // null above eight bits

    bool isTopDown() const { return header.biHeight < 0; }
    bool isRunLength() const { return header.biCompression == BI_RLE8 || header.biCompression == BI_RLE4; }
    // Goes by depth, not by compression: plain 16-bit and 32-bit bitmaps are decoded through masks
    // as well, using the ones ReadInfo fills in.
    bool hasFields() const { return header.biBitCount == 16 || header.biBitCount == 32; }
    bool IsHeldBy(Bytes bits) const {
        // Uncompressed data must be there in full, padding of the last row included.
        if (!isRunLength())
            return std::cmp_less_equal(stride * height, bits.size());
        const int64_t provenPixels = static_cast<int64_t>(bits.size()) * kMostPixelsPerRunLengthByte;
        // The trusted limit is 67,108,864 pixels, which 524,288 bytes would prove at 128 pixels
        // each. The data size therefore raises the limit only above that.
        return int64_t{width} * height <= std::max(kTrustedRunLengthPixels, provenPixels);
    }
    uint32_t hRes() const { return Saturate<uint32_t>(header.biXPelsPerMeter * kResolutionPerPelsPerMeter); }
    uint32_t vRes() const { return Saturate<uint32_t>(header.biYPelsPerMeter * kResolutionPerPelsPerMeter); }
};

// Writers may store fewer colours than the header declares, most often none used, which stands for all, over a short
// table: the entries that are there are taken, and the rest are black.
PalettePtr ReadColorTable(ByteReader reader, const DibLayout& layout) {
    // Indices of this depth cannot go higher, so a four-bit bitmap that declares 300 colours gets
    // a palette of 16.
    const int32_t reachable = 1 << layout.header.biBitCount;
    PalettePtr palette(RIPCreatePalette(kPaletteRGB, std::min(Saturate(layout.colorCount), reachable)));
    if (!palette || !reader.Seek(layout.colorTableOffset))
        return nullptr;
    // Entries of the longer headers carry a fourth byte, which is skipped.
    const size_t entrySize = layout.header.biSize == kCoreHeaderSize ? 3 : 4;
    const auto stored = Saturate<int32_t>(reader.remaining() / entrySize);
    for (int32_t index = 0; index < RIPGetPaletteEntryCount(palette.get()); ++index) {
        RGBDATA color{};
        // Beyond the stored entries nothing is read, so the reader stays in order and the final
        // check does not reject a short table.
        if (index < stored) {
            reader.ReadInto(color.blue, color.green, color.red);
            reader.Skip(entrySize - 3);
        }
        RIPSetPaletteEntry(palette.get(), index, color);
    }
    return reader.ok() ? std::move(palette) : nullptr;
}

std::optional<Dib> ReadInfo(Bytes info) {
    const std::optional<DibLayout> layout = ReadDibLayout(info);
    if (!layout)
        return std::nullopt;
    const BITMAPINFOHEADER& header = layout->header;
    // The height is kept positive here while header.biHeight keeps the sign, which isTopDown still
    // needs.
    Dib dib{header, header.biWidth, std::abs(header.biHeight), PaddedRowBytes(header.biWidth, header.biBitCount)};

    ByteReader reader(info);
    if (header.biBitCount <= 8) {
        dib.palette = ReadColorTable(reader, *layout);
        if (!dib.palette)
            return std::nullopt;
    } else if (header.biCompression == BI_BITFIELDS) {
        // The masks are stored as red, green and blue, so they are read into the array from its
        // end.
        if (!reader.Seek(kInfoHeaderSize) || !reader.ReadInto(dib.masks[2], dib.masks[1], dib.masks[0]))
            return std::nullopt;
    } else if (header.biBitCount == 16) {
        // Five bits for each colour, with the top bit unused.
        dib.masks = {0x001F, 0x03E0, 0x7C00};
    } else {
        dib.masks = {0x0000FF, 0x00FF00, 0xFF0000};
    }
    return dib;
}

// Gives an image of indices the bitmap's colours.
RasterPtr WithPalette(RasterPtr image, Dib& dib) {
    if (!image || !dib.palette)
        return image;
    // A table of exactly the two-level gray ramp, order included, adds nothing to the bits, so the
    // image becomes plain mono. The same two colours reversed do not match and stay a palette, or
    // the picture would come out inverted.
    const bool isBlackAndWhite = image->bits == 1 && dib.palette->colors == GrayRamp(1).colors;
    if (isBlackAndWhite) {
        RIPSetImageType(image.get(), kRasterMono);
    } else {
        // The palette leaves the Dib, whose own pointer is null from here on, and the ownership
        // flag makes the image responsible for freeing it.
        RIPSetPalette(image.get(), dib.palette.release());
        RIPSetPaletteOwnership(image.get(), true);
    }
    return image;
}

// An image over uncompressed bits, with the rows in the bitmap's order. The fields of 32 bits are taken for B, G, R.
RasterPtr Wrap(Dib& dib, std::span<uint8_t> bits) {
    // Callers must keep 16-bit and run-length bitmaps away: any depth above 8 other than 24 is
    // treated as four bytes a pixel. The image borrows the bits, and a span too short for it
    // yields null.
    const int depth = dib.header.biBitCount;
    if (depth > 8) {
        return RasterPtr(RIPCreateImageHeader(depth == 24 ? kRasterBGR : kRasterBGRA, dib.width, dib.height, dib.hRes(),
                                              dib.vRes(), bits));
    }
    return WithPalette(
        RasterPtr(RIPCreatePalettedImageHeader(nullptr, dib.width, dib.height, depth, 1, dib.hRes(), dib.vRes(), bits)),
        dib);
}

// Scales a field of any width to a full byte, rounding to the nearest. With mask 0x03E0 the shift
// is 5 and the largest value 31, so a field of 16 gives (16 * 255 + 15) / 31 = 132. An empty mask
// must leave early, as it would lead to a division by zero. The 64-bit values leave room for the
// product of a wide field.
uint8_t FieldLevel(uint32_t pixel, uint32_t mask) {
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const uint64_t value = (pixel & mask) >> shift;
    const uint64_t largest = mask >> shift;
    return static_cast<uint8_t>(largest == kFull ? value : (value * kFull + largest / 2) / largest);
}

void DecodeFields(const Dib& dib, Bytes bits, _RIMAGE& image) {
    ByteReader rows(bits);
    for (int32_t y = 0; y < dib.height; ++y) {
        // Each row gets a reader of a whole stride, so its padding is passed over without counting
        // it.
        ByteReader row = rows.Sub(dib.stride);
        uint8_t* channel = image.Row(y);
        for (int32_t x = 0; x < dib.width; ++x) {
            const uint32_t pixel = dib.header.biBitCount == 16 ? row.U16() : row.U32();
            for (const uint32_t mask : dib.masks)
                *channel++ = FieldLevel(pixel, mask);
        }
    }
}

// Pixels that the data skips stay 0, and those beyond the edges are dropped. False when the data breaks off.
bool DecodeRuns(Bytes bits, _RIMAGE& image) {
    enum Escape : uint8_t { kEndOfLine = 0, kEndOfBitmap = 1, kMove = 2 };

    const PixelFormat format = image.format();
    int32_t x = 0;
    int32_t y = 0;
    // Writes at most up to the right edge. Runs do not wrap: once x reaches the width, further
    // pixels are dropped until an end of line or a move changes the position.
    const auto store = [&](int32_t count, auto indexAt) {
        uint8_t span[kLevels];
        count = std::min(count, image.width - x);
        for (int32_t i = 0; i < count; ++i)
            span[i] = indexAt(i);
        PackSpan(format, span, image.Row(y), x, count);
        x += count;
    };

    ByteReader reader(bits);
    // Tested before every code, because a move can add up to 255 rows at once and take y past the
    // last one.
    while (y < image.height) {
        uint8_t count;
        uint8_t value;
        if (!reader.ReadInto(count, value))
            return y == image.height - 1 && x == image.width;  // only the closing codes may be missing
        if (count > 0) {
            // A four-bit run alternates between the two halves of its byte: count 5 with 0xAB
            // gives A, B, A, B, A. An eight-bit run repeats the whole byte.
            store(count, [&](int32_t i) { return LoadBits(&value, format.bits == 4 ? i % 2 : 0, format.bits); });
        } else if (value == kEndOfLine) {
            x = 0;
            ++y;
        } else if (value == kEndOfBitmap) {
            break;
        } else if (value == kMove) {
            // Held at the width so that the remaining room worked out in store never becomes
            // negative.
            x = std::min(x + reader.U8(), image.width);
            y += reader.U8();
        } else {
            // A value of 3 or more is the number of literal pixels that follow, filled up to an
            // even number of bytes. Five pixels of four bits take 3 bytes, so 4 are consumed;
            // without the filler the next code would be read from the wrong place.
            const Bytes literal = reader.Bytes((UnpaddedRowBytes(value, format.bits) + 1) & ~1);
            if (reader.ok())
                store(value, [&](int32_t i) { return LoadBits(literal.data(), i, format.bits); });
        }
    }
    return reader.ok();
}

RasterPtr Decode(Dib& dib, Bytes bits) {
    // Checked before anything is allocated, so a few bytes that declare a huge picture do not cost
    // its memory.
    if (!dib.IsHeldBy(bits))
        return nullptr;
    RasterPtr image(
        dib.palette ? RIPCreatePalettedImageEx(nullptr, dib.width, dib.height, dib.header.biBitCount, 1, dib.hRes(),
                                               dib.vRes(), kRasterSingleTile)
                    : RIPCreateImageEx(kRasterBGR, dib.width, dib.height, dib.hRes(), dib.vRes(), kRasterSingleTile));
    if (!image)
        return nullptr;
    image = WithPalette(std::move(image), dib);

    bool decoded = true;
    if (dib.isRunLength())
        decoded = DecodeRuns(bits, *image);
    else if (dib.hasFields())
        DecodeFields(dib, bits, *image);
    else
        decoded = RIPSetImageData(image.get(), 0, 0, dib.width, dib.height, image->stride, bits);
    // Rows were stored in the bitmap's order, with row 0 of the image as the bottom one. A
    // top-down bitmap is therefore upside down until it is flipped.
    return decoded && (!dib.isTopDown() || RIPFlipImage(image.get())) ? std::move(image) : nullptr;
}

// The bits of a packed bitmap; none when it ends before them.
template <typename Byte>
std::span<Byte> BitsOf(std::span<Byte> packed) {
    // A template so that writable input gives writable bits, which wrapping needs, while read-only
    // input stays read-only.
    const std::optional<DibLayout> layout = ReadDibLayout(packed);
    return layout && layout->bitsOffset <= packed.size() ? packed.subspan(layout->bitsOffset) : std::span<Byte>();
}

// Makes the lighter of two different colours white and the other black.
void StretchContrast(__RPALETTE& palette) {
    const auto lightness = [&](int index) {
        const RGBDATA color = palette.ColorAt(index);
        return Luma(color.red, color.green, color.blue);
    };
    if (palette.ColorAt(0) == palette.ColorAt(1))
        return;
    // Two different colours of equal lightness still have to be told apart; then index 1 becomes
    // the white one.
    const int lighter = lightness(1) >= lightness(0) ? 1 : 0;
    RIPSetPaletteEntry(&palette, lighter, RGBDATA{kFull, kFull, kFull});
    RIPSetPaletteEntry(&palette, 1 - lighter, RGBDATA{});
}

}  // namespace

std::optional<DibLayout> vek::ReadDibLayout(Bytes info) {
    ByteReader reader(info);
    BITMAPINFOHEADER header;
    header.biSize = reader.U32();
    const bool isCore = header.biSize == kCoreHeaderSize;
    if (isCore) {
        // The short header has unsigned sides, so such a bitmap cannot be top-down.
        header.biWidth = reader.U16();
        header.biHeight = reader.U16();
        reader.ReadInto(header.biPlanes, header.biBitCount);
    } else {
        reader.ReadInto(header.biWidth, header.biHeight, header.biPlanes, header.biBitCount, header.biCompression,
                        header.biSizeImage, header.biXPelsPerMeter, header.biYPelsPerMeter, header.biClrUsed,
                        header.biClrImportant);
    }
    // Seeking to the declared size proves that the whole header is present. Longer headers are
    // accepted, and their extra fields are passed over.
    if (!reader.Seek(header.biSize) || (!isCore && header.biSize < kInfoHeaderSize) || !IsReadable(header))
        return std::nullopt;

    size_t tableOffset = header.biSize;
    if (header.biCompression == BI_BITFIELDS)
        tableOffset = std::max(tableOffset, kInfoHeaderSize + kBitFieldsSize);
    size_t colorCount = header.biClrUsed;
    // None used stands for all the depth allows, 16 for four bits. Above eight bits a declared
    // table is not used for colours but still has to be counted, as it lies before the bits.
    if (colorCount == 0 && header.biBitCount <= 8)
        colorCount = size_t{1} << header.biBitCount;
    // An eight-bit bitmap with a 40-byte header and no colour count has its bits at 40 + 256 * 4 =
    // 1064; a four-bit one with the short header at 12 + 16 * 3 = 60.
    return DibLayout{header, tableOffset, colorCount, tableOffset + colorCount * (isCore ? 3 : 4)};
}

void vek::WriteDibHeader(ByteWriter& writer, const BITMAPINFOHEADER& header) {
    // Writes the 40 bytes of these fields whatever biSize says. Masks and colour table are left to
    // the caller.
    writer.Write(header.biSize, header.biWidth, header.biHeight, header.biPlanes, header.biBitCount,
                 header.biCompression, header.biSizeImage, header.biXPelsPerMeter, header.biYPelsPerMeter,
                 header.biClrUsed, header.biClrImportant);
}

_RIMAGE* RIPCreateImageFromDIB_New(Bytes packed) {
    // If the header cannot be read, BitsOf gives an empty span and ReadInfo then fails on the same
    // bytes, so the result is null.
    return RIPCreateImageFromDIB_New(packed, BitsOf(packed));
}

_RIMAGE* RIPCreateImageFromDIB_New(Bytes info, Bytes bits) {
    std::optional<Dib> dib = ReadInfo(info);
    return dib ? Decode(*dib, bits).release() : nullptr;
}

_RIMAGE* RIPCreateImagePtrToDIB(std::span<uint8_t> packed) {
    return RIPCreateImagePtrToDIB(packed, BitsOf(packed));
}

_RIMAGE* RIPCreateImagePtrToDIB(Bytes info, std::span<uint8_t> bits) {
    std::optional<Dib> dib = ReadInfo(info);
    if (!dib)
        return nullptr;
    // Only bottom-up bitmaps of 1, 4, 8 or 24 bits are laid out as an image. A wrapped image
    // writes through to the caller's bits and needs them to stay alive, while a decoded one has
    // its own; the caller is not told which it got.
    const bool canWrap = !dib->isRunLength() && !dib->hasFields() && !dib->isTopDown();
    return (canWrap ? Wrap(*dib, bits) : Decode(*dib, bits)).release();
}

bool RIPCopyDIBtoImage(const _RS* state, _RIMAGE* image, Bytes packed) {
    return RIPCopyDIBtoImage(state, image, packed, BitsOf(packed));
}

bool RIPCopyDIBtoImage(const _RS* state, _RIMAGE* image, Bytes info, Bytes bits) {
    const RasterPtr source(RIPCreateImageFromDIB_New(info, bits));
    // On a mono target two similar colours could end up as the same value, so they are first
    // pushed to black and white. A plain black and white table has already made the source mono
    // without a palette and is not concerned. The palette belongs to this temporary image, so
    // changing it affects nothing else.
    if (source && source->bits == 1 && source->palette && RIPGetImageType(image) == kRasterMono)
        StretchContrast(*source->palette);
    return RIPConvertImageToImage(state, image, source.get());
}

bool RIPCopyImagetoDIB(const _RS* state, const _RIMAGE* image, std::span<uint8_t> packed) {
    // The buffer must already contain a header: it determines the size, depth and colours that the
    // image is converted to.
    std::optional<Dib> dib = ReadInfo(packed);
    // The result is written through a wrapped image, which has no form for run-length data, masks
    // or 16 bits.
    if (!dib || dib->header.biCompression != BI_RGB || dib->header.biBitCount == 16)
        return false;
    const RasterPtr target = Wrap(*dib, BitsOf(packed));
    // Flipping before and after keeps whatever the image does not cover in its place.
    const auto turnOver = [&] { return !dib->isTopDown() || RIPFlipImage(target.get()); };
    if (!turnOver())
        return false;
    const bool copied = RIPConvertImageToImage(state, target.get(), image);
    // The turn comes first in the condition so that it also runs when copying failed; the other
    // way round, a failure would leave a top-down bitmap upside down.
    return turnOver() && copied;
}
