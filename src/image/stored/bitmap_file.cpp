// Uncompressed Windows bitmap files. Their rows are laid out as those of a raster are.
#include <algorithm>
#include <array>

#include "image/stored/rasters.h"
#include "vekgfx/image/create.h"
#include "vekplatform/io/byte_reader.h"
#include "vekplatform/io/byte_writer.h"
#include "vekplatform/math/rounding.h"
#include "vekplatform/raster/bitmap_info.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/palette.h"

using vek::RasterPtr;

namespace VekGfx::image {
namespace {

using ColorTable = std::vector<RGBDATA>;

// Writes rasters as uncompressed bitmap files and reads such files into images. Writing brings the
// raster to a depth the format has, then puts out the headers, the colour table and the rows.
// Reading takes the same parts in the same order, because each step continues where the last one
// left the channel. The depth decides the kind of raster: palettes up to eight bits, BGR for 24
// and CMYK for 32, with one bit becoming mono only if its colours are black and white.
constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kMetersPerKilometer = 1000;
constexpr RGBDATA kBlack{0, 0, 0};
constexpr RGBDATA kWhite{255, 255, 255};

/// What each pixel value shows in a raster of this kind that has no palette.
ColorTable ImpliedColors(const _RIMAGE* raster) {
    const int32_t bits = RIPGetBitsPerPlane(raster);
    const int32_t count = 1 << bits;
    const RasterPtr values(RIPCreateCompatibleImageEx(raster, count, 1, kRasterSingleTile));
    // The values are merged in with |=, so the row has to be clear first.
    if (!RIPMemsetData(values.get(), 0))
        return {};
    for (int32_t i = 0; i < count; ++i)
        *RIPGetImageDataPtr(values.get(), i, 0) |= static_cast<uint8_t>(i << (8 - bits - i * bits % 8));
    const RasterPtr shown(UDII_ConvertImageType(values.get(), kRasterBGR, kRasterSingleTile));
    return vek::ByteReader(vek::RasterBytes(shown.get())).ReadArray<RGBDATA>(count);
}

ColorTable PaletteColors(const __RPALETTE* palette, int32_t bits) {
    // Readers expect two colours for one bit, and take a count of 0 for a full table.
    const int32_t count =
        bits == 1 ? 2 : std::clamp<int32_t>(RIPGetPaletteEntryCount(palette), 1, BITMAPINFO::kMaxColors);
    // Starts out black, so that an index the palette does not have still gives a defined colour,
    // such as the second one of a one-bit raster with a single entry.
    ColorTable colors(count, kBlack);
    for (int32_t i = 0; i < count; ++i)
        RIPGetPaletteEntry(palette, i, colors[i]);
    return colors;
}

bool WritePlainBitmap(const Channel& channel, const _RIMAGE* raster) {
    const int32_t bits = RIPGetBitsPerPlane(raster);
    const __RPALETTE* palette = RIPGetPalette(raster);
    ColorTable colors;
    // Deeper pixels hold their colours themselves, and their table stays empty.
    if (bits <= kDeepestPalettedBits) {
        colors = palette ? PaletteColors(palette, bits) : ImpliedColors(raster);
        if (colors.empty())
            return false;
    }
    // Rows are padded to four bytes: ten pixels of 24 bits take 30 bytes and fill 32.
    const int64_t stride = vek::PaddedRowBytes(RIPGetWidth(raster), bits);
    const int64_t dataSize = stride * RIPGetHeight(raster);
    // The rows follow right after the table: 14 + 40 + 256 * 4 = 1078 for a full table of eight
    // bits, and 62 for two colours.
    const auto pixelOffset =
        static_cast<uint32_t>(kFileHeaderBytes + sizeof(BITMAPINFOHEADER) + colors.size() * sizeof(RGBQUAD));
    // The file's size has to fit its 32-bit field. The sum is made in 64 bits, so it cannot wrap
    // before the test.
    if (dataSize + pixelOffset > UINT32_MAX)
        return false;

    vek::ByteWriter writer;
    writer.U16(kBitmapFileMagic).U32(static_cast<uint32_t>(dataSize + pixelOffset)).U32(0).U32(pixelOffset);
    // Resolutions are divided by 1000 here and multiplied on reading: 2835000 is written as 2835.
    // A used count of 0 stands for a full table, which implied colours always are.
    vek::WriteDibHeader(writer, {.biWidth = RIPGetWidth(raster),
                                 .biHeight = RIPGetHeight(raster),
                                 .biBitCount = static_cast<uint16_t>(bits),
                                 .biSizeImage = static_cast<uint32_t>(dataSize),
                                 .biXPelsPerMeter = static_cast<int32_t>(RIPGetHRes(raster) / kMetersPerKilometer),
                                 .biYPelsPerMeter = static_cast<int32_t>(RIPGetVRes(raster) / kMetersPerKilometer),
                                 .biClrUsed = palette ? static_cast<uint32_t>(colors.size()) : 0});
    for (const RGBDATA& color : colors)
        writer.Write(color).U8(0);
    return channel.Write(writer.bytes()) && WriteRows(channel, raster, static_cast<int32_t>(stride));
}

bool ReadHeaders(const Channel& channel, BITMAPINFOHEADER& header) {
    std::array<uint8_t, kFileHeaderBytes> fileHeader{};
    // The operands run from left to right, so the info header is read only after a file header
    // with the right mark. Compressed files are refused.
    return channel.Read(fileHeader) && vek::ByteReader(fileHeader).U16() == kBitmapFileMagic &&
           channel.ReadField(header) && header.biCompression == BI_RGB;
}

// Serves both directions. On reading, a depth without a type, such as 16, is refused; on writing,
// it means that the raster has to be widened first.
R_IMG_ENUM TypeOfDepth(uint16_t bits) {
    switch (bits) {
        case 1: return kRasterMono;
        case 2:
        case 4:
        case 8: return kRasterPaletted;
        case 24: return kRasterBGR;
        case 32: return kRasterCMYK;
        default: return kRasterNone;
    }
}

bool ReadColorTable(const Channel& channel, const BITMAPINFOHEADER& header, ColorTable& colors) {
    const uint16_t bits = header.biBitCount;
    if (bits > kDeepestPalettedBits)
        return true;
    // One bit takes two colours whatever the header says, and a count of 0 means all that the
    // depth allows: 16 for four bits.
    const uint32_t count = bits == 1 || header.biClrUsed == 0 ? 1u << bits : header.biClrUsed;
    std::vector<uint8_t> bytes;
    // The count comes from the file, so it is limited before any memory is sized by it.
    if (count > BITMAPINFO::kMaxColors || !channel.ReadBlock(bytes, count * sizeof(RGBQUAD)))
        return false;
    // An entry has four bytes. RGBDATA takes three of them, and the loop's step skips the last.
    for (vek::ByteReader reader(bytes); !reader.atEnd(); reader.Skip(1))
        colors.push_back(reader.Read<RGBDATA>());
    return true;
}

vek::PalettePtr PaletteOf(const ColorTable& colors) {
    vek::PalettePtr palette(RIPCreatePalette(kPaletteRGB, static_cast<int32_t>(colors.size())));
    for (int32_t i = 0; i < std::ssize(colors); ++i)
        RIPSetPaletteEntry(palette.get(), i, colors[i]);
    return palette;
}

// Either order of the two colours passes; ReadBitmapFile looks at the first one to tell whether
// the pixels must be inverted.
bool IsBlackAndWhite(const ColorTable& colors) {
    return std::ranges::all_of(colors, [](const RGBDATA& color) { return color == kBlack || color == kWhite; });
}

RasterDescription DescriptionOf(const BITMAPINFOHEADER& header) {
    RasterDescription description{};
    description.width = header.biWidth;
    description.height = header.biHeight;
    description.bitsPerPlane = header.biBitCount;
    // The row size is computed wider than its field and then limited to it.
    description.bytesPerLine = vek::Saturate(vek::PaddedRowBytes(header.biWidth, header.biBitCount));
    // A negative resolution becomes 0, and one too large the greatest value the field holds.
    description.hRes = vek::Saturate<uint32_t>(int64_t{header.biXPelsPerMeter} * kMetersPerKilometer);
    description.vRes = vek::Saturate<uint32_t>(int64_t{header.biYPelsPerMeter} * kMetersPerKilometer);
    return description;
}

}  // namespace

bool WriteBitmapFile(const Channel& channel, const _RIMAGE* raster) {
    const RasterPtr plain = Unpacked(raster);
    if (!plain)
        return false;
    if (TypeOfDepth(static_cast<uint16_t>(RIPGetBitsPerPlane(raster))) != kRasterNone)
        return WritePlainBitmap(channel, plain.get());
    // The image made from the raster holds it in a form that a bitmap can take, and it must live
    // until its base raster has been written.
    const ImagePtr widened(UDIIMGCreateFromRIMAGE(plain.get()));
    return widened && WritePlainBitmap(channel, UDIIMGGetBaseImage(widened.get()));
}

ImagePtr ReadBitmapFile(const Channel& channel) {
    BITMAPINFOHEADER header;
    ColorTable colors;
    if (!ReadHeaders(channel, header))
        return nullptr;
    R_IMG_ENUM type = TypeOfDepth(header.biBitCount);
    if (type == kRasterNone || !ReadColorTable(channel, header, colors))
        return nullptr;
    // A mono raster has no room for other colours. Two colours such as red and blue make it a
    // paletted raster that keeps the same one-bit rows.
    if (type == kRasterMono && !IsBlackAndWhite(colors))
        type = kRasterPaletted;

    const RasterDescription stored = DescriptionOf(header);
    // A file whose rows end early gives no image, so the raster waits for the first rows: a short file that claims a
    // huge image fails without taking memory out of proportion to what it holds.
    HeldRows rows(channel);
    const int64_t storedBytes = int64_t{stored.bytesPerLine} * stored.height;
    if (storedBytes > 0 && !rows.Hold(static_cast<uint64_t>(storedBytes) / HeldRows::kShareFirst))
        return nullptr;
    RasterPtr raster = MakeRasterFor(stored, type, PaletteOf(colors), kRasterTiled);
    if (!raster || !ReadRows(rows.Rows(), raster.get(), stored.bitsPerPlane, stored.bytesPerLine))
        return nullptr;
    // In a mono raster 0 is black. If the file's table has white first, its zeros mean white, and
    // all pixels are inverted in place.
    const bool isNegative = type == kRasterMono && colors.front() != kBlack;
    if (isNegative && !RIPStretchBlitInContext(nullptr, raster.get(), raster.get(), kRopNotSource))
        return nullptr;
    return MakeImage(std::move(raster));
}

}  // namespace VekGfx::image

using namespace VekGfx::image;

bool UDII_WriteImageAsDIB(const _RIMAGE* raster, UDIIMG_IOState* io) {
    return VekGfx::GuardedOr(false, [&] { return WriteBitmapFile(Channel(io), raster); });
}

UDIIMG* UDII_ReadImageFromDIB(UDIIMG_IOState* io) {
    // The image passes to the caller as a bare pointer, null when reading failed.
    return HandOut([&] { return ReadBitmapFile(Channel(io)); });
}
