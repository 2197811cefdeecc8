// The writer that lays records out in memory, field by field.
#pragma once

#include <algorithm>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "vekplatform/io/wire.h"

namespace vek {

/// Appends little-endian fields to a byte vector of its own. Calls can be chained.
class ByteWriter {
public:
    size_t size() const { return m_bytes.size(); }
    std::span<const uint8_t> bytes() const { return m_bytes; }

    /// Hands the bytes over and leaves the writer empty.
    std::vector<uint8_t> Take() { return std::exchange(m_bytes, {}); }

    /// Drops everything from offset `size` on and keeps the memory.
    void Truncate(size_t size = 0) { m_bytes.resize(std::min(size, m_bytes.size())); }
    void Reserve(size_t size) { m_bytes.reserve(size); }

    /// Appends each field in turn with its own width.
    template <WireField... T>
    ByteWriter& Write(T... fields) {
        (Bytes(&fields, sizeof(T)), ...);
        return *this;
    }

    template <WireScalar T>
    ByteWriter& WriteBigEndian(T value) {
        Write(value);
        std::reverse(m_bytes.end() - sizeof(T), m_bytes.end());
        return *this;
    }

    ByteWriter& U8(uint8_t value) { return Write(value); }
    ByteWriter& I8(int8_t value) { return Write(value); }
    ByteWriter& U16(uint16_t value) { return Write(value); }
    ByteWriter& I16(int16_t value) { return Write(value); }
    ByteWriter& U32(uint32_t value) { return Write(value); }
    ByteWriter& I32(int32_t value) { return Write(value); }
    ByteWriter& U64(uint64_t value) { return Write(value); }
    ByteWriter& F32(float value) { return Write(value); }
    ByteWriter& F64(double value) { return Write(value); }

    /// Appends `count` bytes that are not the writer's own.
    ByteWriter& Bytes(const void* data, size_t count) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        m_bytes.insert(m_bytes.end(), bytes, bytes + count);
        return *this;
    }
    ByteWriter& Bytes(std::span<const uint8_t> bytes) { return Bytes(bytes.data(), bytes.size()); }

    /// Appends the characters alone, without count or terminator.
    ByteWriter& Text(std::string_view text) { return Bytes(text.data(), text.size()); }
    ByteWriter& Utf16(std::u16string_view text) { return Bytes(text.data(), text.size() * sizeof(char16_t)); }

    /// Appends a field of `width` bytes: the text, cut so that a terminator fits, then zeros.
    ByteWriter& FixedText(std::string_view text, size_t width) {
        text = text.substr(0, width ? width - 1 : 0);
        return Text(text).Zeros(width - text.size());
    }

    /// The same for a field of `units` UTF-16 units.
    ByteWriter& FixedUtf16(std::u16string_view text, size_t units) {
        text = text.substr(0, units ? units - 1 : 0);
        return Utf16(text).Zeros((units - text.size()) * sizeof(char16_t));
    }

    ByteWriter& Zeros(size_t count) {
        m_bytes.resize(m_bytes.size() + count);
        return *this;
    }

    /// Appends zeros until the size is a multiple of `multiple`.
    ByteWriter& Align(size_t multiple) { return Zeros((multiple - m_bytes.size() % multiple) % multiple); }

    /// Overwrites the field at `offset`, such as a length that was not known yet. False when it was never written.
    template <WireField T>
    bool Patch(size_t offset, T value) {
        if (offset > m_bytes.size() || m_bytes.size() - offset < sizeof(T))
            return false;
        std::memcpy(m_bytes.data() + offset, &value, sizeof(T));
        return true;
    }

private:
    std::vector<uint8_t> m_bytes;
};

}  // namespace vek
