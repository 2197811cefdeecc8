// Walking RIFF chunks. Stated sizes are believed only as far as the enclosing list and the stream reach.
#include "vekplatform/io/riff.h"

#include <algorithm>

#include "vekplatform/io/byte_reader.h"

namespace VekFileIO {
namespace {

constexpr uint32_t kFormId = vek::FourCC("RIFF");
constexpr uint32_t kListId = vek::FourCC("LIST");
constexpr size_t kHeaderSize = 8;
constexpr size_t kTypeSize = 4;

template <class... T>
bool ReadFields(const TamUtils::Stream& stream, T&... fields) {
    uint8_t bytes[(sizeof(T) + ...)];
    return stream.ReadExact(bytes, sizeof bytes) && vek::ByteReader(bytes).ReadInto(fields...);
}

}  // namespace

RiffReader::RiffReader(TamUtils::Stream stream, uint64_t begin, uint64_t end)
    : m_stream(std::move(stream)), m_lists{{begin, std::min(end, m_stream.GetSize()), begin}} {}

bool RiffReader::NextChunk() {
    ForgetChunk();
    List& list = m_lists.back();
    if (list.next + kHeaderSize > list.end || !m_stream.SetPosition(list.next) ||
        !ReadFields(m_stream, m_chunkId, m_chunkSize))
        return false;
    m_bodyBegin = list.next + kHeaderSize;
    list.next = m_bodyBegin + m_chunkSize + m_chunkSize % 2;
    return true;
}

bool RiffReader::FindChunk(uint32_t id) {
    m_lists.back().next = m_lists.back().begin;
    while (NextChunk()) {
        if (m_chunkId == id)
            return true;
    }
    return false;
}

bool RiffReader::FindList(uint32_t type) {
    m_lists.back().next = m_lists.back().begin;
    while (NextChunk()) {
        uint32_t foundType = 0;
        if (m_chunkId == kListId && Read(&foundType, kTypeSize) && foundType == type)
            return true;
    }
    return false;
}

bool RiffReader::EnterList() {
    if (m_chunkId != kListId || m_chunkSize < kTypeSize)
        return false;
    const uint64_t begin = m_bodyBegin + kTypeSize;
    m_lists.push_back({begin, std::min(m_bodyBegin + m_chunkSize, m_lists.back().end), begin});
    ForgetChunk();
    return true;
}

bool RiffReader::LeaveList() {
    if (m_lists.size() == 1)
        return false;
    m_lists.pop_back();
    ForgetChunk();
    return true;
}

bool RiffReader::Read(void* data, size_t size) {
    if (!SeekToUnread(size) || !m_stream.ReadExact(data, size))
        return false;
    m_bodyRead += size;
    return true;
}

bool RiffReader::ReadBody(std::vector<uint8_t>& body) {
    const uint64_t unread = m_chunkSize - m_bodyRead;
    body.assign(SeekToUnread(unread) ? unread : 0, 0);
    return body.size() == unread && Read(body.data(), unread);
}

void RiffReader::ForgetChunk() {
    m_chunkId = 0;
    m_chunkSize = 0;
    m_bodyRead = 0;
}

bool RiffReader::SeekToUnread(uint64_t count) {
    const uint64_t position = m_bodyBegin + m_bodyRead;
    return count <= m_chunkSize - m_bodyRead && position + count <= m_lists.back().end &&
           m_stream.SetPosition(position);
}

std::unique_ptr<RiffReader> OpenRIFF(TamUtils::Stream stream, uint32_t& formType) {
    const uint64_t body = stream.GetPosition() + kHeaderSize;
    uint32_t id = 0;
    uint32_t size = 0;
    uint32_t type = 0;
    if (!ReadFields(stream, id, size, type) || id != kFormId || size < kTypeSize)
        return nullptr;
    formType = type;
    return std::make_unique<RiffReader>(std::move(stream), body + kTypeSize, body + size);
}

}  // namespace VekFileIO
