// The metafile handles, and what the two recorders share.
#include "dc/metafile/recording.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "dc/context.h"
#include "vekplatform/raster/bitmap_info.h"
#include "vekplatform/raster/dib.h"
#include "vekplatform/text/encoding.h"

namespace vek::dc {
namespace {

// Moves metafiles between disk, byte spans and handles, and answers questions about them by
// parsing the stored bytes on each call. Bytes from a path or a span get a handle only once their
// header has been read successfully. The EMF and WMF entry points are thin wrappers over shared
// templates that differ in the object type and the header check. A recording starts with
// CreateRecordingContext, which hands a recorder to a new context, and ends with CloseRecording,
// which turns the recorder's output into a metafile and deletes the context. The remaining helpers
// compute bitmaps, bounds and scales for records.
constexpr uint32_t kStockObjects = 18;

template <typename T>
std::shared_ptr<T> Load(const char16_t* path, bool (*valid)(std::span<const uint8_t>)) {
    if (!path)
        return nullptr;
    std::ifstream file(TamUtils::DataEncoding::Utf8Encode(path), std::ios::binary);
    if (!file)
        return nullptr;
    auto metafile = std::make_shared<T>();
    // Stream buffer iterators read raw bytes without skipping whitespace, and the binary mode
    // above keeps line endings untouched. Validation comes after the whole file is in memory.
    metafile->bytes.assign(std::istreambuf_iterator<char>(file), {});
    return valid(metafile->bytes) ? metafile : nullptr;
}

bool ValidEmf(std::span<const uint8_t> bytes) {
    ENHMETAHEADER header;
    return metafile::ReadEmfHeader(bytes, header);
}

bool ValidWmf(std::span<const uint8_t> bytes) {
    METAHEADER header;
    return metafile::ReadWmfHeader(bytes, header);
}

// The bytes are copied, so the caller may release its span after the call.
template <typename T>
typename T::Handle FromBytes(std::span<const uint8_t> bytes, bool (*valid)(std::span<const uint8_t>)) {
    if (!valid(bytes))
        return nullptr;
    auto metafile = std::make_shared<T>();
    metafile->bytes.assign(bytes.begin(), bytes.end());
    return Register(std::move(metafile));
}

// Copies everything or nothing and returns the full size in both cases. With 300 bytes stored and
// room for 100, nothing is written and 300 comes back, so an empty span serves to ask for the
// size. Zero means the handle was not found.
template <typename T>
uint32_t CopyOut(typename T::Handle handle, std::span<uint8_t> bytes) {
    const auto metafile = Find<T>(handle);
    if (!metafile)
        return 0;
    if (bytes.size() >= metafile->bytes.size())
        std::ranges::copy(metafile->bytes, bytes.begin());
    return static_cast<uint32_t>(metafile->bytes.size());
}

// Makes an independent metafile with its own bytes. A path is optional, and a file already there
// is overwritten.
template <typename T>
typename T::Handle Copy(typename T::Handle handle, const char16_t* path) {
    const auto metafile = Find<T>(handle);
    if (!metafile)
        return nullptr;
    if (path) {
        std::ofstream file(TamUtils::DataEncoding::Utf8Encode(path), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(metafile->bytes.data()),
                   static_cast<std::streamsize>(metafile->bytes.size()));
        // Flushing brings out errors that buffering would hide, and the test also catches a file
        // that could not be opened. No handle is made after a failed write.
        if (!file.flush())
            return nullptr;
    }
    auto copy = std::make_shared<T>();
    copy->bytes = metafile->bytes;
    return Register(std::move(copy));
}

template <typename T>
bool Delete(typename T::Handle handle) {
    // The lookup by type comes first, so a handle to another kind of object is refused and not
    // deleted.
    return Find<T>(handle) && DeleteObject(handle);
}

}  // namespace

// Packs a part of a bitmap as an uncompressed DIB, with one bit per pixel for a monochrome source
// and 24 bits for any other. The two colours are used only in the monochrome case, as its colour
// table.
PackedDib PackDib(const Bitmap& bitmap, const tagRECT& part, COLORREF zero, COLORREF one) {
    const bool mono = bitmap.depth() == 1;
    const int32_t width = part.right - part.left;
    const int32_t height = part.bottom - part.top;
    const int depth = mono ? 1 : 24;
    // Rows are rounded up to 32 bits: a part 10 pixels wide takes 4 bytes in monochrome and 32 in
    // colour.
    const size_t stride = (static_cast<size_t>(width) * depth + 31) / 32 * 4;

    BITMAPINFOHEADER header;
    header.biWidth = width;
    header.biHeight = height;
    header.biBitCount = static_cast<uint16_t>(depth);
    header.biSizeImage = static_cast<uint32_t>(stride * height);
    PackedDib dib;
    ByteWriter info;
    info.Put(header);
    if (mono) {
        // The order matters, as a pixel's bit is the index into this table: 0 selects the first
        // entry and 1 the second.
        for (const COLORREF color : {zero, one})
            info.Put(RGBQUAD{GetBValue(color), GetGValue(color), GetRValue(color), 0});
    }
    dib.info = std::move(info.bytes);

    dib.bits.resize(stride * height);
    for (int32_t y = 0; y < height; ++y) {
        // The positive height in the header promises rows from the bottom, so the top row of the
        // part is written last.
        uint8_t* row = dib.bits.data() + stride * (height - 1 - y);
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t value = bitmap.Get(part.left + x, part.top + y);
            if (mono) {
                // The leftmost pixel is the highest bit: x = 10 sets bit 5 of byte 1. Combining
                // with OR relies on the zeros that resize has put there.
                row[x / 8] |= static_cast<uint8_t>((value & 1) << (7 - x % 8));
            } else {
                const uint32_t rgb = bitmap.RgbOf(value);
                row[3 * x] = static_cast<uint8_t>(rgb);
                row[3 * x + 1] = static_cast<uint8_t>(rgb >> 8);
                row[3 * x + 2] = static_cast<uint8_t>(rgb >> 16);
            }
        }
    }
    return dib;
}

std::optional<uint32_t> StockIndexOf(const Object& object) {
    for (uint32_t index = 0; index < kStockObjects; ++index) {
        // A null handle is ruled out first, so an object without a handle never counts as a stock
        // object.
        if (object.handle && object.handle == StockHandle(static_cast<int>(index)))
            return index;
    }
    return std::nullopt;
}

std::optional<tagRECT> PointsBox(std::span<const tagPOINT> points, double penWidth) {
    if (points.empty())
        return std::nullopt;
    // The box starts inside out, so the first point sets all four sides.
    tagRECT box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const tagPOINT point : points) {
        box.left = std::min(box.left, point.x);
        box.top = std::min(box.top, point.y);
        box.right = std::max(box.right, point.x);
        box.bottom = std::max(box.bottom, point.y);
    }
    // Without a pen the sides are the extreme coordinates themselves, with right and bottom
    // inclusive.
    if (penWidth <= 0)
        return box;
    // A pen's pixels lie about its points.
    const auto reach = static_cast<int32_t>(std::min(penWidth, 1e6) / 2);
    // A pen of width 3 reaches 1 pixel, so x from 10 to 20 becomes 9 to 22; the extra 1 makes
    // right and bottom exclusive. The sums are formed in 64 bits and then clamped.
    return tagRECT{Saturate(int64_t{box.left} - reach), Saturate(int64_t{box.top} - reach),
                   Saturate(int64_t{box.right} + reach + 1), Saturate(int64_t{box.bottom} + reach + 1)};
}

// A frame unit is a hundredth of a millimetre, or 10 micrometres. A device of 1920 pixels on
// 508000 micrometres gives about 0.0378 pixels per unit. Each axis chooses its source separately
// and falls back to 96 pixels per inch, which is 2540 units.
TamMath::Vector2d PixelsPerFrameUnit(const ENHMETAHEADER& header) {
    // The micrometres are the more precise, where the header has them.
    const auto per = [](int32_t pixels, int32_t micrometres, int32_t millimetres) {
        if (micrometres > 0)
            return pixels * 10.0 / micrometres;
        return millimetres > 0 ? pixels / (100.0 * millimetres) : 96 / 2540.0;
    };
    return {per(header.szlDevice.cx, header.szlMicrometers.cx, header.szlMillimeters.cx),
            per(header.szlDevice.cy, header.szlMicrometers.cy, header.szlMillimeters.cy)};
}

HDC CreateRecordingContext(uint32_t type, std::unique_ptr<Recorder> recorder, HDC reference) {
    const auto model = Find<Context>(reference);
    // A null reference is allowed and gives default traits, but a handle that names no context is
    // an error.
    if (reference && !model)
        return nullptr;
    DeviceTraits traits = model ? model->traits : DeviceTraits{};
    // The traits are a copy, so dropping the window here leaves the reference context as it was.
    traits.window.reset();
    return Register(std::make_shared<Context>(type, std::move(recorder), traits));
}

template <typename T>
typename T::Handle CloseRecording(HDC dc, uint32_t type) {
    const auto context = Find<Context>(dc);
    // The type must match before the cast below, which treats the context's target as a Recorder
    // without checking it.
    if (!context || context->type != type)
        return nullptr;
    auto metafile = std::make_shared<T>();
    metafile->bytes = static_cast<Recorder&>(*context->target).Finish();
    // The context ends with the recording, so the caller's handle must not be used again. After a
    // mismatch above it is left alive.
    DeleteObject(dc);
    return Register(std::move(metafile));
}

// The template's body is only in this source file, so the two forms that others link against are
// instantiated here.
template HENHMETAFILE CloseRecording<EnhMetafile>(HDC dc, uint32_t type);
template HMETAFILE CloseRecording<ClassicMetafile>(HDC dc, uint32_t type);

}  // namespace vek::dc

using namespace vek::dc;

HENHMETAFILE GetEnhMetaFileW(const char16_t* path) {
    return Register(Load<EnhMetafile>(path, ValidEmf));
}

HMETAFILE GetMetaFileW(const char16_t* path) {
    return Register(Load<ClassicMetafile>(path, ValidWmf));
}

HENHMETAFILE SetEnhMetaFileBits(std::span<const uint8_t> bytes) {
    return FromBytes<EnhMetafile>(bytes, ValidEmf);
}

HMETAFILE SetMetaFileBitsEx(std::span<const uint8_t> bytes) {
    return FromBytes<ClassicMetafile>(bytes, ValidWmf);
}

uint32_t GetEnhMetaFileBits(HENHMETAFILE metafile, std::span<uint8_t> bytes) {
    return CopyOut<EnhMetafile>(metafile, bytes);
}

uint32_t GetMetaFileBitsEx(HMETAFILE metafile, std::span<uint8_t> bytes) {
    return CopyOut<ClassicMetafile>(metafile, bytes);
}

HENHMETAFILE CopyEnhMetaFileW(HENHMETAFILE metafile, const char16_t* path) {
    return Copy<EnhMetafile>(metafile, path);
}

HMETAFILE CopyMetaFileW(HMETAFILE metafile, const char16_t* path) {
    return Copy<ClassicMetafile>(metafile, path);
}

bool DeleteEnhMetaFile(HENHMETAFILE metafile) {
    return Delete<EnhMetafile>(metafile);
}

bool DeleteMetaFile(HMETAFILE metafile) {
    return Delete<ClassicMetafile>(metafile);
}

// The header is optional: with null, the call only tells whether the metafile can be read. Nothing
// is written on failure.
uint32_t GetEnhMetaFileHeader(HENHMETAFILE metafile, ENHMETAHEADER* header) {
    const auto found = Find<EnhMetafile>(metafile);
    ENHMETAHEADER read;
    if (!found || !vek::metafile::ReadEmfHeader(found->bytes, read))
        return 0;
    if (header)
        *header = read;
    return sizeof read;
}

uint32_t GetEnhMetaFileDescriptionW(HENHMETAFILE metafile, std::span<char16_t> description) {
    const auto found = Find<EnhMetafile>(metafile);
    ENHMETAHEADER header;
    if (!found || !vek::metafile::ReadEmfHeader(found->bytes, header))
        return GDI_ERROR;
    // The description's offset counts from the start of the metafile, so all the bytes are treated
    // as one record and Array can read from there.
    const vek::metafile::Record whole{EMR_HEADER, found->bytes};
    std::vector<char16_t> units;
    // A metafile without a description skips the read and returns 0, which differs from the error
    // value.
    if (header.nDescription && !whole.Array(header.offDescription, header.nDescription, units))
        return GDI_ERROR;
    const size_t copied = std::min(units.size(), description.size());
    std::copy_n(units.begin(), copied, description.begin());
    // The count is the full length of the description, even when a shorter span received only its
    // beginning.
    return static_cast<uint32_t>(units.size());
}

uint32_t GetEnhMetaFilePaletteEntries(HENHMETAFILE metafile, std::span<PALETTEENTRY> entries) {
    const auto found = Find<EnhMetafile>(metafile);
    if (!found)
        return GDI_ERROR;
    std::vector<PALETTEENTRY> palette;
    // Stays false unless an end record is found and its palette can be read, so a metafile that
    // lacks one gives an error and not an empty palette.
    bool readable = false;
    vek::metafile::WalkEmf(found->bytes, [&](const vek::metafile::Record& record) {
        EMREOF end;
        // The palette is stored in the end record. Zero entries count as readable without looking
        // at the offset.
        if (record.type == EMR_EOF && record.Read(end))
            readable = end.nPalEntries == 0 || record.Array(end.offPalEntries, end.nPalEntries, palette);
        return true;
    });
    if (!readable)
        return GDI_ERROR;
    std::copy_n(palette.begin(), std::min(palette.size(), entries.size()), entries.begin());
    return static_cast<uint32_t>(palette.size());
}

namespace {

size_t ObjectsOf(const EnhMetafile& metafile) {
    ENHMETAHEADER header{};
    vek::metafile::ReadEmfHeader(metafile.bytes, header);
    return header.nHandles;
}

size_t ObjectsOf(const ClassicMetafile& metafile) {
    METAHEADER header{};
    vek::metafile::ReadWmfHeader(metafile.bytes, header);
    return header.mtNoObjects;
}

vek::metafile::WalkResult Walk(const EnhMetafile& metafile, const vek::metafile::RecordVisitor& visit) {
    return vek::metafile::WalkEmf(metafile.bytes, visit);
}

vek::metafile::WalkResult Walk(const ClassicMetafile& metafile, const vek::metafile::RecordVisitor& visit) {
    return vek::metafile::WalkWmf(metafile.bytes, visit);
}

template <typename T, typename Callback>
bool Enumerate(HDC dc, typename T::Handle handle, Callback callback, void* data) {
    const auto found = Find<T>(handle);
    if (!found || !callback)
        return false;
    // At least one slot is needed even if the header claims no objects, because the first one
    // takes the metafile's own handle.
    std::vector<HGDIOBJ> table(std::max<size_t>(ObjectsOf(*found), 1));
    table[0] = handle;
    HANDLETABLE handles{table};
    const int count = static_cast<int>(table.size());
    // A callback that returns 0 asks the walk to stop. The result is true only when the walk
    // reports that it reached the end.
    return Walk(*found, [&](const vek::metafile::Record& record) {
               return callback(dc, handles, record, count, data) != 0;
           }) == vek::metafile::WalkResult::Ended;
}

}  // namespace

bool EnumEnhMetaFile(HDC dc, HENHMETAFILE metafile, ENHMFENUMPROC callback, void* data) {
    return Enumerate<EnhMetafile>(dc, metafile, callback, data);
}

bool EnumMetaFile(HDC dc, HMETAFILE metafile, MFENUMPROC callback, void* data) {
    return Enumerate<ClassicMetafile>(dc, metafile, callback, data);
}
