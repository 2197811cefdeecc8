// Packing one-bit rows into run lengths, and back. Both directions move whole bytes wherever a run allows it.
#include "vekgfx/image/run_length.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "image/assembly.h"
#include "image/raster/run_length_form.h"
#include "vekplatform/io/byte_reader.h"
#include "vekplatform/io/byte_writer.h"
#include "vekplatform/raster/image.h"

using vek::RasterPtr;

namespace {

using VekGfx::image::kLongestRun;
using VekGfx::image::kRunLengthRowHeaderBytes;
// Packs one-bit rows into records of 16-bit run lengths, and expands them again. The runs of a row
// alternate between clear and set and start with clear, so no value is stored with them. Packing
// works on a duplicate, whose pixel memory the records overwrite if they turn out smaller.
// Expanding reads the records in row order and writes only the set runs, so the target's rows must
// start out clear.
constexpr size_t kSizeGranule = 4096;
constexpr size_t kLeastRowBytes = kRunLengthRowHeaderBytes + sizeof(uint16_t);

/// The first pixel from `x` on that differs from `isSet`, or `width`.
int32_t EndOfRun(const uint8_t* row, int32_t x, int32_t width, bool isSet) {
    const uint8_t uniform = isSet ? 0xFF : 0;
    const int32_t lastByte = (width - 1) / 8;
    int32_t byte = x / 8;
    // The XOR makes every differing pixel a one, and the mask drops those before x: for x = 10 it
    // is 0xFF >> 2 = 0x3F, applied to byte 1.
    auto differing = static_cast<uint8_t>((row[byte] ^ uniform) & (0xFF >> x % 8));
    while (differing == 0 && byte < lastByte)
        differing = row[++byte] ^ uniform;
    // Without a difference countl_zero gives 8, the end of the last byte, and the minimum takes
    // the padding bits off again.
    return std::min(byte * 8 + std::countl_zero(differing), width);
}

void WriteRow(vek::ByteWriter& writer, const uint8_t* row, int32_t width) {
    const size_t start = writer.size();
    // Holds the place of the record's size, which is known only after the runs. The patched size
    // includes these four bytes.
    writer.U32(0);
    // A row that begins with a set pixel therefore starts with a run of 0.
    bool isSet = false;
    for (int32_t x = 0; x < width; isSet = !isSet) {
        // After a run that was cut short, that of the other value comes out empty.
        const int32_t end = EndOfRun(row, x, std::min(width, x + kLongestRun), isSet);
        writer.U16(static_cast<uint16_t>(end - x));
        x = end;
    }
    writer.Patch(start, static_cast<uint32_t>(writer.size() - start));
}

/// Leaves the pixels as they are when the records would not be smaller.
void Pack(_RIMAGE* raster) {
    const std::span<uint8_t> data = vek::RasterBytes(raster);
    const int32_t height = RIPGetHeight(raster);
    // A row takes at least six bytes, four of size and two for one run, so 100 rows can never take
    // fewer than 600.
    if (height * kLeastRowBytes >= data.size())
        return;
    vek::ByteWriter writer;
    // Stops once the records have reached the size of the pixels. Such an incomplete result never
    // gets out, because the comparison below rejects it.
    for (int32_t y = 0; y < height && writer.size() < data.size(); ++y)
        WriteRow(writer, RIPGetImageDataPtr(raster, 0, y), RIPGetWidth(raster));
    // The size is rounded up to the granule before it is compared: 5000 bytes of records count as
    // 8192.
    const std::vector<uint8_t> records = writer.Align(kSizeGranule).Take();
    if (records.size() >= data.size())
        return;
    std::ranges::copy(records, data.begin());
    RIPSetCompression(raster, kRasterRunLength, static_cast<uint32_t>(records.size()));
}

/// Sets the bits from `begin` up to `end`, which is larger.
void SetBits(uint8_t* row, int32_t begin, int32_t end) {
    const int32_t first = begin / 8;
    const int32_t last = (end - 1) / 8;
    // For begin 3 and end 13 the head is 0x1F in byte 0 and the tail 0xF8 in byte 1, which sets
    // bits 3 to 12.
    const auto head = static_cast<uint8_t>(0xFF >> begin % 8);
    const auto tail = static_cast<uint8_t>(0xFF << (7 - (end - 1) % 8));
    if (first == last) {
        row[first] |= head & tail;
        return;
    }
    row[first] |= head;
    std::memset(row + first + 1, 0xFF, last - first - 1);
    row[last] |= tail;
}

bool ReadRow(vek::ByteReader& reader, uint8_t* row, int32_t width) {
    const uint32_t size = reader.U32();
    // The size counts its own four bytes; a smaller one would wrap around in the subtraction
    // below.
    if (size < kRunLengthRowHeaderBytes)
        return false;
    vek::ByteReader runs = reader.Sub(size - kRunLengthRowHeaderBytes);
    bool isSet = false;
    for (int32_t x = 0; x < width && runs.Has(sizeof(uint16_t)); isSet = !isSet) {
        // Clipped to the width, so that a run that is too long cannot write past the row. Runs
        // that end early leave the rest of the row clear.
        const int32_t end = std::min(x + runs.U16(), width);
        if (isSet && end > x)
            SetBits(row, x, end);
        x = end;
    }
    return reader.ok();
}

}  // namespace

_RIMAGE* UDIIMGUTLCompressBWRIMAGE(const _RIMAGE* raster) {
    if (RIPGetImageType(raster) != kRasterMono)
        return nullptr;
    return VekGfx::image::HandOut([&] {
        RasterPtr copy(RIPDuplicateImage(raster));
        // A raster that is already compressed is handed out as a plain duplicate.
        if (copy && RIPGetComprType(copy.get()) == kRasterUncompressed)
            Pack(copy.get());
        return copy;
    });
}

_RIMAGE* UDIIMGUTLUncompressBWRIMAGE(const _RIMAGE* raster) {
    if (RIPGetImageType(raster) != kRasterMono)
        return nullptr;
    if (RIPGetComprType(raster) == kRasterUncompressed)
        return VekGfx::image::CopyArea(raster, vek::RasterRect(raster), kRasterSingleTile).release();

    const int32_t width = RIPGetWidth(raster);
    const int32_t height = RIPGetHeight(raster);
    RasterPtr plain(RIPCreateCompatibleImageEx(raster, width, height, kRasterSingleTile));
    vek::ByteReader reader(vek::RasterBytes(raster));
    for (int32_t y = 0; plain && y < height; ++y) {
        if (!ReadRow(reader, RIPGetImageDataPtr(plain.get(), 0, y), width))
            return nullptr;
    }
    return plain.release();
}
