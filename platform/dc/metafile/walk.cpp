// The record walk of both metafile formats, which checks every size before it shows a record.
#include "vekplatform/dc/metafile_format.h"

namespace vek::metafile {
namespace {

constexpr size_t kEmrHead = sizeof(EMR);
constexpr size_t kWmfHeaderSize = sizeof(METAHEADER);
constexpr uint16_t kWmfHeaderWords = kWmfHeaderSize / 2;
constexpr size_t kLeastWmfRecord = 3;  // Words: the size and the function.

template <typename T>
T Load(std::span<const uint8_t> data, size_t offset) {
    T value;
    std::memcpy(&value, data.data() + offset, sizeof(T));
    return value;
}

}  // namespace

bool ReadEmfHeader(std::span<const uint8_t> data, ENHMETAHEADER& header) {
    if (data.size() < kShortestEmfHeader)
        return false;
    const auto size = Load<uint32_t>(data, 4);
    if (Load<uint32_t>(data, 0) != EMR_HEADER || size < kShortestEmfHeader || size > data.size() ||
        Load<uint32_t>(data, 40) != ENHMETA_SIGNATURE)
        return false;
    // The fields after the reference device's millimetres came later. A writer of the older header puts its
    // description, or its pixel format, where they would be, and those bytes are then no fields.
    size_t fixed = std::min<size_t>(size, sizeof header);
    const auto before = [&](size_t countAt, size_t offsetAt) {
        if (fixed < offsetAt + 4 || Load<uint32_t>(data, countAt) == 0)
            return;
        fixed = std::min<size_t>(fixed, std::max<size_t>(Load<uint32_t>(data, offsetAt), kShortestEmfHeader));
    };
    before(offsetof(ENHMETAHEADER, nDescription), offsetof(ENHMETAHEADER, offDescription));
    before(offsetof(ENHMETAHEADER, cbPixelFormat), offsetof(ENHMETAHEADER, offPixelFormat));
    header = {};
    std::memcpy(&header, data.data(), fixed);
    // A field cut through is no field either.
    if (fixed < offsetof(ENHMETAHEADER, szlMicrometers) + sizeof header.szlMicrometers)
        header.szlMicrometers = {};
    if (fixed < offsetof(ENHMETAHEADER, bOpenGL) + sizeof header.bOpenGL)
        header.cbPixelFormat = header.offPixelFormat = header.bOpenGL = 0;
    return true;
}

bool ReadWmfHeader(std::span<const uint8_t> data, METAHEADER& header) {
    if (data.size() < kWmfHeaderSize)
        return false;
    std::memcpy(&header, data.data(), kWmfHeaderSize);
    return (header.mtType == 1 || header.mtType == 2) && header.mtHeaderSize == kWmfHeaderWords;
}

WalkResult WalkEmf(std::span<const uint8_t> data, const RecordVisitor& visit) {
    ENHMETAHEADER header;
    if (!ReadEmfHeader(data, header))
        return WalkResult::Malformed;
    if (header.nBytes >= header.nSize && header.nBytes < data.size())
        data = data.first(header.nBytes);

    size_t offset = 0;
    while (data.size() - offset >= kEmrHead) {
        const auto type = Load<uint32_t>(data, offset);
        const auto size = Load<uint32_t>(data, offset + 4);
        // Records are whole 32-bit words; a size that is not would read the rest of the file out of step.
        if (size < kEmrHead || size % 4 != 0 || size > data.size() - offset)
            return WalkResult::Malformed;
        if (!visit(Record{type, data.subspan(offset, size)}))
            return WalkResult::Stopped;
        if (type == EMR_EOF)
            return WalkResult::Ended;
        offset += size;
    }
    return WalkResult::Malformed;
}

WalkResult WalkWmf(std::span<const uint8_t> data, const RecordVisitor& visit) {
    METAHEADER header;
    if (!ReadWmfHeader(data, header))
        return WalkResult::Malformed;

    size_t offset = kWmfHeaderSize;
    while (data.size() - offset >= kMetaParameters) {
        const uint64_t size = uint64_t{Load<uint32_t>(data, offset)} * 2;
        const auto function = Load<uint16_t>(data, offset + 4);
        if (size < kLeastWmfRecord * 2 || size > data.size() - offset)
            return WalkResult::Malformed;
        if (!visit(Record{function, data.subspan(offset, static_cast<size_t>(size))}))
            return WalkResult::Stopped;
        if (function == META_EOF)
            return WalkResult::Ended;
        offset += static_cast<size_t>(size);
    }
    return WalkResult::Malformed;
}

}  // namespace vek::metafile
