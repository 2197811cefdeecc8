// The raster record: a prefix like that of a bitmap file, a header, the palette if there is one, and the pixels.
#include "vekgfx/image/raster_record.h"

#include <algorithm>
#include <array>
#include <span>

#include "image/raster/run_length_form.h"
#include "image/stored/channel.h"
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

/// The palette of a record that has one, and the type that its raster takes. False when the record cannot be read.
bool ReadPaletteAndType(const Channel& channel, const RecordHeader& header, uint32_t headerStart, R_IMG_ENUM& type,
                        vek::PalettePtr& palette) {
    type = header.raster.type;
    if (header.paletteOffset == 0)
        return true;
    if (channel.SetPosition(headerStart + header.paletteOffset))
        palette = ReadPalette(channel);
    if (!palette && type != kRasterPaletted8)
        return false;
    type = palette ? kRasterPaletted : kRasterGray;
    return true;
}

/// The bytes that a raster of `type` for the described rows takes.
uint64_t RasterBytes(const RasterDescription& stored, R_IMG_ENUM type) {
    if (stored.width <= 0 || stored.height <= 0)
        return 0;
    return static_cast<uint64_t>(vek::PaddedRowBytes(stored.width, vek::RasterTypeBits(type))) *
           static_cast<uint32_t>(stored.height);
}

/// How many bytes of its pixel data a record must have given before a raster of `rasterBytes` is made for it. A
/// record whose pixels are cut short still loads, but a large raster waits until its data could fill it, even packed,
/// so that a few bytes that claim a huge picture take no memory for it.
uint64_t BytesNeededFirst(uint64_t rasterBytes) {
    constexpr uint64_t kMadeAtOnce = uint64_t{64} << 20;
    return rasterBytes <= kMadeAtOnce ? 0 : (rasterBytes + kMostRunLengthExpansion - 1) / kMostRunLengthExpansion;
}

RasterPtr ReadPlainRaster(const Channel& channel, const RasterDescription& stored, R_IMG_ENUM type,
                          vek::PalettePtr palette, bool* shortRead) {
    if (!CanMakeRasterFor(stored, type))
        return nullptr;
    const uint64_t storedBytes =
        static_cast<uint64_t>(std::max(int64_t{stored.bytesPerLine} * stored.height, int64_t{0}));
    HeldRows rows(channel);
    if (!rows.Hold(std::min(storedBytes, BytesNeededFirst(RasterBytes(stored, type))))) {
        if (shortRead)
            *shortRead = true;
        return nullptr;
    }
    RasterPtr raster = MakeRasterFor(stored, type, std::move(palette), kRasterTiled);
    if (raster && !ReadRows(rows.Rows(), raster.get(), stored.bitsPerPlane, stored.bytesPerLine) && shortRead)
        *shortRead = true;
    return raster;
}

/// The packed form is put at the start of the raster's memory, as it is, and expanded from there. Only one-bit rows
/// expand, and only from enough bytes for the size of each row. A record that cannot expand fails before its raster
/// is made, and the bytes that the sizes need, or that a large raster needs first, are read before it too.
RasterPtr ReadPackedRaster(const Channel& channel, const RasterDescription& stored, R_IMG_ENUM type,
                           vek::PalettePtr palette, bool* shortRead) {
    const uint32_t declared = std::min(stored.dataSize, stored.compressedSize);
    const uint64_t neededFirst =
        std::max(LeastExpandableBytes(stored.height), BytesNeededFirst(RasterBytes(stored, type)));
    if (type != kRasterMono || stored.height <= 0 || declared < neededFirst || !CanMakeRasterFor(stored, type))
        return nullptr;
    HeldRows packed(channel);
    if (!packed.Hold(neededFirst)) {
        if (shortRead)
            *shortRead = true;
        return nullptr;
    }

    RasterPtr raster = MakeRasterFor(stored, type, std::move(palette), kRasterSingleTile);
    if (!raster)
        return nullptr;
    const std::span<uint8_t> bytes =
        vek::RasterBytes(raster.get()).first(std::min(declared, RIPGetDataSize(raster.get())));
    if (bytes.size() < neededFirst)
        return nullptr;
    if (!packed.Rows().Read(bytes) && shortRead)
        *shortRead = true;
    RIPSetCompression(raster.get(), stored.compression, static_cast<uint32_t>(bytes.size()));
    return Unpacked(raster.get());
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

    R_IMG_ENUM type = kRasterNone;
    vek::PalettePtr palette;
    if (!ReadPaletteAndType(channel, header, headerStart, type, palette) ||
        !channel.SetPosition(headerStart + header.pixelOffset))
        return nullptr;
    if (header.raster.compression == kRasterUncompressed)
        return ReadPlainRaster(channel, header.raster, type, std::move(palette), shortRead);
    return ReadPackedRaster(channel, header.raster, type, std::move(palette), shortRead);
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
