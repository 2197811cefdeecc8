// The raster record: a prefix like that of a bitmap file, a header, the palette if there is one, and the pixels.
#include "vekgfx/image/raster_record.h"

#include <algorithm>
#include <array>

#include "image/stored/rasters.h"
#include "vekplatform/io/byte_reader.h"
#include "vekplatform/io/byte_writer.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/palette.h"

using vek::RasterPtr;

namespace VekGfx::image {
namespace {

/// The offsets count from the start of this header.
struct RecordHeader {
    RasterDescription raster;
    uint32_t paletteOffset;  ///< 0 without a palette.
    uint32_t pixelOffset;
    std::array<uint32_t, 3> reserved;
};
static_assert(sizeof(RecordHeader) == kRecordHeaderBytes);

constexpr int32_t kUnreadableGrayBits = 32;

/// A reader takes every record with a palette for paletted, so one that deeper pixels merely carry stays behind.
const __RPALETTE* StoredPalette(const _RIMAGE* raster) {
    return RIPGetBitsPerPlane(raster) <= kDeepestPalettedBits ? RIPGetPalette(raster) : nullptr;
}

uint32_t PixelOffset(const _RIMAGE* raster) {
    const __RPALETTE* palette = StoredPalette(raster);
    return kRecordHeaderBytes + (palette ? PaletteBlockBytes(RIPGetPaletteEntryCount(palette)) : 0);
}

uint32_t HeldBytes(const _RIMAGE* raster) {
    return RIPGetComprType(raster) == kRasterUncompressed ? RIPGetDataSize(raster) : RIPGetComprBufSize(raster);
}

void WritePalette(vek::ByteWriter& writer, const __RPALETTE* palette) {
    const int32_t count = RIPGetPaletteEntryCount(palette);
    writer.U16(static_cast<uint16_t>(RIPGetPaletteType(palette))).U16(static_cast<uint16_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        RGBDATA entry{};
        RIPGetPaletteEntry(palette, i, entry);
        writer.Write(entry);
    }
}

vek::PalettePtr ReadPalette(const Channel& channel) {
    uint16_t type = 0;
    uint16_t count = 0;
    std::vector<uint8_t> bytes;
    if (!channel.ReadField(type) || !channel.ReadField(count) || !channel.ReadBlock(bytes, count * sizeof(RGBDATA)))
        return nullptr;
    vek::PalettePtr palette(RIPCreatePalette(static_cast<RIPPaletteType>(type), count));
    vek::ByteReader entries(bytes);
    for (int32_t i = 0; palette && i < count; ++i)
        RIPSetPaletteEntry(palette.get(), i, entries.Read<RGBDATA>());
    return palette;
}

bool ReadPrefix(const Channel& channel) {
    std::array<uint8_t, kRecordPrefixBytes> prefix{};
    return channel.Read(prefix) && vek::ByteReader(prefix).U16() == kRasterRecordMagic;
}

/// Steps over what is left of the image around a record whose header was just read.
void SkipRestOfImage(const Channel& channel, const UDII_ImageHdr& imageHeader) {
    constexpr uint32_t kHeadersRead = sizeof(UDII_ImageHdr) + kRecordPrefixBytes + kRecordHeaderBytes;
    if (imageHeader.totalSize >= kHeadersRead)
        channel.Discard(imageHeader.totalSize - kHeadersRead);
}

RasterPtr ReadPaletteAndMakeRaster(const Channel& channel, const RecordHeader& header, uint32_t headerStart) {
    R_IMG_ENUM type = header.raster.type;
    vek::PalettePtr palette;
    if (header.paletteOffset != 0) {
        if (channel.SetPosition(headerStart + header.paletteOffset))
            palette = ReadPalette(channel);
        if (!palette && type != kRasterPaletted8)
            return nullptr;
        type = palette ? kRasterPaletted : kRasterGray;
    }
    const bool isPlain = header.raster.compression == kRasterUncompressed;
    return MakeRasterFor(header.raster, type, std::move(palette), isPlain ? kRasterTiled : kRasterSingleTile);
}

/// A packed form is put at the start of the target's memory, as it is.
bool ReadPixels(const Channel& channel, const RasterDescription& stored, _RIMAGE* target) {
    if (stored.compression == kRasterUncompressed)
        return ReadRows(channel, target, stored.bitsPerPlane, stored.bytesPerLine);
    const uint32_t size = std::min({stored.dataSize, stored.compressedSize, RIPGetDataSize(target)});
    RIPSetCompression(target, stored.compression, size);
    return channel.Read(vek::RasterBytes(target).first(size));
}

}  // namespace

bool WriteRecord(const Channel& channel, const _RIMAGE* raster) {
    const uint64_t size = kRecordPrefixBytes + UDII_GetImageRecordSize(raster, true);
    if (!raster || size > UINT32_MAX)
        return false;
    const __RPALETTE* palette = StoredPalette(raster);
    const RecordHeader header{Describe(raster), palette ? kRecordHeaderBytes : 0, PixelOffset(raster), {}};

    vek::ByteWriter writer;
    writer.U16(kRasterRecordMagic).U32(static_cast<uint32_t>(size)).U32(0).U32(kRecordPrefixBytes + header.pixelOffset);
    writer.Write(header);
    if (palette)
        WritePalette(writer, palette);
    return channel.Write(writer.bytes()) && channel.Write(vek::RasterBytes(raster).first(HeldBytes(raster)));
}

RasterPtr ReadRecord(const Channel& channel, const UDII_ImageHdr* imageHeader, bool* shortRead) {
    uint32_t headerStart = 0;
    RecordHeader header{};
    if (!ReadPrefix(channel) || !channel.GetPosition(headerStart) || !channel.ReadField(header))
        return nullptr;
    if (header.raster.type == kRasterGray && header.raster.bitsPerPlane == kUnreadableGrayBits) {
        if (imageHeader)
            SkipRestOfImage(channel, *imageHeader);
        return nullptr;
    }
    if (header.paletteOffset > INT32_MAX || header.pixelOffset > INT32_MAX)
        return nullptr;

    RasterPtr raster = ReadPaletteAndMakeRaster(channel, header, headerStart);
    if (!raster || !channel.SetPosition(headerStart + header.pixelOffset))
        return nullptr;
    if (!ReadPixels(channel, header.raster, raster.get()) && shortRead)
        *shortRead = true;
    return header.raster.compression == kRasterUncompressed ? std::move(raster) : Unpacked(raster.get());
}

}  // namespace VekGfx::image

using namespace VekGfx::image;

uint64_t UDII_GetImageRecordSize(const _RIMAGE* raster, bool compressed) {
    return uint64_t{PixelOffset(raster)} + (compressed ? HeldBytes(raster) : RIPGetDataSize(raster));
}

bool UDII_WriteImageRecord(const _RIMAGE* raster, UDIIMG_IOState* io) {
    return VekGfx::GuardedOr(false, [&] { return WriteRecord(Channel(io), raster); });
}

void* UDII_ReadUDIImageComponents(UDIIMG_IOState* io, bool asRaster, const UDII_ImageHdr* header, bool* shortRead) {
    const auto read = [&] { return ReadRecord(Channel(io), header, shortRead); };
    if (asRaster)
        return HandOut(read);
    return HandOut([&] { return MakeImage(read()); });
}
