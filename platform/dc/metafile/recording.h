// What the two recorders share: a growing record, bitmaps packed for a record, and the metafile objects.
#pragma once

#include <cstring>
#include <optional>
#include <vector>

#include "dc/state.h"
#include "dc/target.h"
#include "vekplatform/dc/metafile.h"
#include "vekplatform/math/vector.h"

namespace vek::dc {

struct EnhMetafile : ObjectOf<HENHMETAFILE, OBJ_ENHMETAFILE> {
    std::vector<uint8_t> bytes;
};

struct ClassicMetafile : ObjectOf<HMETAFILE, OBJ_METAFILE> {
    std::vector<uint8_t> bytes;
};

/// Little-endian values at the end of a buffer.
class ByteWriter {
public:
    template <typename T>
    void Put(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        const size_t at = bytes.size();
        bytes.resize(at + sizeof(T));
        std::memcpy(bytes.data() + at, &value, sizeof(T));
    }
    void Put(std::span<const uint8_t> data) { bytes.insert(bytes.end(), data.begin(), data.end()); }
    void Put(const std::vector<uint8_t>& data) { Put(std::span<const uint8_t>(data)); }
    template <typename T>
    void PutAt(size_t at, const T& value) {
        std::memcpy(bytes.data() + at, &value, sizeof(T));
    }
    void PadTo(size_t multiple) { bytes.resize((bytes.size() + multiple - 1) / multiple * multiple); }
    size_t size() const { return bytes.size(); }

    std::vector<uint8_t> bytes;
};

/// A bitmap as a record stores it: the header and colour table, then the rows, bottom-up and padded to 4 bytes.
struct PackedDib {
    std::vector<uint8_t> info;
    std::vector<uint8_t> bits;
};

/// The pixels of `part`, which must lie inside the bitmap. A monochrome bitmap gets `zero` and `one` for its colours
/// and keeps one bit; any other becomes 24 bits.
PackedDib PackDib(const Bitmap& bitmap, const tagRECT& part, COLORREF zero, COLORREF one);

/// The number of the stock object, or none.
std::optional<uint32_t> StockIndexOf(const Object& object);

/// Where a recorder can draw. Recorders have no pixels, so this only bounds clips and regions.
inline constexpr tagRECT kRecorderBounds{-(1 << 17), -(1 << 17), 1 << 17, 1 << 17};

/// The box of the points, as the edges of a fill; with a pen, that of the pixels that it draws about them. None for
/// no points.
std::optional<tagRECT> PointsBox(std::span<const tagPOINT> points, double penWidth);

/// A target that writes a metafile.
class Recorder : public Target {
public:
    tagRECT Bounds() const final { return kRecorderBounds; }

    /// The whole file.
    virtual std::vector<uint8_t> Finish() = 0;
};

/// Makes a recording context that draws on `recorder`.
HDC CreateRecordingContext(uint32_t type, std::unique_ptr<Recorder> recorder, HDC reference);

/// Makes a classic recording context whose file gives `window`, in its pixels, as the picture's window.
HDC CreateClassicRecording(const tagRECT& window);

/// Ends a recording context of that type, and answers its metafile; null for any other handle.
template <typename T>
typename T::Handle CloseRecording(HDC dc, uint32_t type);

}  // namespace vek::dc
