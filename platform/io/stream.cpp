// The stream handle.
#include "vekplatform/io/stream.h"

#include <algorithm>
#include <array>

namespace TamUtils {

IStream::~IStream() = default;

Stream::Stream(IStream* stream) : m_stream(stream ? stream->weak_from_this().lock() : nullptr) {}

bool Stream::ReadBytes(std::vector<uint8_t>& bytes, uint64_t count) const {
    bytes.clear();
    if (count > GetRemaining())
        return false;
    bytes.resize(count);
    return ReadExact(bytes.data(), bytes.size());
}

bool Stream::Write(const void* data, size_t size) const {
    if (!m_stream)
        return false;
    if (size == 0 || m_stream->Write(data, size))
        return true;
    m_stream->MarkFailed();
    return false;
}

uint64_t Stream::Seek(int64_t offset, SeekOrigin origin) const {
    if (!m_stream)
        return kBadPosition;
    const uint64_t size = origin == SeekOrigin::End ? GetSize() : 0;
    const uint64_t target = ResolveSeek(offset, origin, GetPosition(), size);
    return SetPosition(target) ? target : kBadPosition;
}

bool Stream::SetPosition(uint64_t position) const {
    return m_stream && position <= INT64_MAX && m_stream->SetPosition(position);
}

bool Stream::Skip(uint64_t count) const {
    // Reading a little is cheaper than asking a file for its size.
    std::array<uint8_t, 256> dropped;
    if (count <= dropped.size())
        return ReadExact(dropped.data(), count);
    const uint64_t step = std::min(count, GetRemaining());
    return SetPosition(GetPosition() + step) && step == count;
}

uint64_t Stream::GetRemaining() const {
    const uint64_t size = GetSize();
    return size - std::min(size, GetPosition());
}

bool Stream::Flush() const {
    if (m_stream && !m_stream->Flush())
        m_stream->MarkFailed();
    return !HasFailed();
}

bool Stream::CopyTo(const Stream& target, uint64_t count) const {
    std::array<uint8_t, 16384> piece;
    while (count > 0) {
        const size_t size = std::min<uint64_t>(count, piece.size());
        if (!ReadExact(piece.data(), size) || !target.Write(piece.data(), size))
            return false;
        count -= size;
    }
    return IsValid() && target.IsValid();
}

Stream Stream::Clone() const {
    return m_stream ? Stream(m_stream->Clone()) : Stream();
}

}  // namespace TamUtils
