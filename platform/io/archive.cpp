// Blocks and texts of the archives.
#include "vekplatform/io/archive.h"

#include <algorithm>

#include "vekplatform/text/string.h"

namespace TamUtils::Serialization {

// Stores texts as a 32-bit count of UTF-16 units and then the units, and finds tagged blocks by
// their headers. A search that reads one header too far keeps it in m_header, with m_pushedBack
// counting its unread bytes. Reads and skips use these up before they touch the layer below.
OutputArchive::~OutputArchive() = default;

bool OutputArchive::WriteUTF16(std::u16string_view text) {
    return Check(text.size() <= UINT32_MAX) && Write(static_cast<uint32_t>(text.size())) && WriteArray(text);
}

bool OutputArchive::WriteUTF16(const char16_t* field, size_t limit) {
    return WriteUTF16(vek::TextIn(std::span(field, limit)));
}

InputArchive::~InputArchive() = default;

bool InputArchive::ReadUTF16(std::u16string& text) {
    return ReadArray(text, ReadValue<uint32_t>());
}

bool InputArchive::ReadUTF16(char16_t* field, size_t limit) {
    const size_t count = ReadValue<uint32_t>();
    // One unit stays free for a terminator. With a limit of 8 and a count of 10, 7 units are read
    // and the other 3 skipped, so the next value is still found.
    const size_t kept = std::min(count, limit ? limit - 1 : 0);
    std::fill_n(field, limit, u'\0');
    return ReadBytes(field, kept * sizeof(char16_t)) && SkipTag64((count - kept) * sizeof(char16_t));
}

bool InputArchive::BeginTag(uint32_t tag) {
    uint32_t length = 0;
    return BeginTag(tag, length);
}

bool InputArchive::BeginTag(uint32_t tag, uint32_t& length) {
    std::array<uint8_t, sizeof m_header> header;
    while (ReadBytes(header.data(), header.size())) {
        const auto foundTag = vek::LoadField<int32_t>(&header[0]);
        const auto foundLength = vek::LoadField<uint32_t>(&header[sizeof foundTag]);
        if (foundTag == static_cast<int32_t>(tag)) {
            length = foundLength;
            return true;
        }
        // Blocks are expected in descending signed order of tag. In a search for 5, a 7 is
        // skipped, but a 3 means that there is no 5, and its header is kept for the next call.
        if (foundTag < static_cast<int32_t>(tag)) {
            m_header = header;
            m_pushedBack = header.size();
            return false;
        }
        SkipTag(foundLength);
    }
    return false;
}

bool InputArchive::BeginNullTag() {
    uint32_t length = 0;
    return BeginNullTag(length);
}

bool InputArchive::SkipTag64(uint64_t length) {
    if (!IsOK())
        return false;
    const size_t pushedBack = std::min<uint64_t>(length, m_pushedBack);
    m_pushedBack -= pushedBack;
    return length == pushedBack || Check(GetIO().Skip(length - pushedBack));
}

size_t InputArchive::NextReadStep(size_t have, uint64_t count) {
    constexpr size_t kFirstStep = 4096;
    // `have` must not exceed `count`. A count of 10000 gives steps of 4096, 4096 and 1808.
    return std::min<uint64_t>(count - have, std::max(have, kFirstStep));
}

bool InputArchive::ReadAfterPushBack(void* data, size_t size) {
    const size_t pushedBack = std::min(size, m_pushedBack);
    // The unread bytes are the last ones of m_header: with 4 of 8 left, copying starts at offset
    // 4.
    uint8_t* rest = std::copy_n(m_header.end() - m_pushedBack, pushedBack, static_cast<uint8_t*>(data));
    m_pushedBack -= pushedBack;
    return GetIO().Get(rest, size - pushedBack);
}

}  // namespace TamUtils::Serialization
