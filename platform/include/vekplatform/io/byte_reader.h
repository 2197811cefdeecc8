// The bounded reader through which all bytes from outside are parsed.
#pragma once

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vekplatform/io/wire.h"

namespace vek {

/// Reads little-endian fields from borrowed memory. A read that does not fit fails the reader for good: it and all
/// later reads give zeros or empty results and nothing remains, so a parser may read a whole record and ask `ok()`
/// once. Nothing is allocated for bytes that are not there. A copy reads on independently.
class ByteReader {
public:
    ByteReader() = default;
    explicit ByteReader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}
    ByteReader(const void* data, size_t size) : m_bytes(static_cast<const uint8_t*>(data), size) {}

    bool ok() const { return m_ok; }
    size_t size() const { return m_bytes.size(); }
    size_t position() const { return m_position; }
    size_t remaining() const { return m_bytes.size() - m_position; }
    bool atEnd() const { return remaining() == 0; }

    /// Whether `count` elements of `elementSize` bytes remain. Cannot overflow; a negative count converts to one
    /// that never fits.
    bool Has(uint64_t count, size_t elementSize = 1) const {
        return m_ok && (elementSize == 0 || count <= remaining() / elementSize);
    }

    /// Like `Has`, but fails the reader when they do not.
    bool Require(uint64_t count, size_t elementSize = 1) { return Has(count, elementSize) || Fail(); }

    /// Fails the reader, for a value that makes no sense. Returns false.
    bool Fail() {
        m_ok = false;
        m_position = m_bytes.size();
        return false;
    }

    bool Skip(uint64_t count) {
        if (!Require(count))
            return false;
        m_position += count;
        return true;
    }

    /// Moves to `position`, counted from the first byte; the end is a valid position.
    bool Seek(uint64_t position) {
        if (!m_ok || position > m_bytes.size())
            return Fail();
        m_position = position;
        return true;
    }

    template <WireField T>
    T Read() {
        return Skip(sizeof(T)) ? LoadField<T>(m_bytes.data() + m_position - sizeof(T)) : T{};
    }

    /// Reads each field in turn with its own width, and returns `ok()`.
    template <WireField... T>
    bool ReadInto(T&... fields) {
        ((fields = Read<T>()), ...);
        return m_ok;
    }

    template <WireScalar T>
    T ReadBigEndian() {
        uint8_t bytes[sizeof(T)] = {};
        std::ranges::reverse_copy(Bytes(sizeof(T)), bytes);
        return LoadField<T>(bytes);
    }

    uint8_t U8() { return Read<uint8_t>(); }
    int8_t I8() { return Read<int8_t>(); }
    uint16_t U16() { return Read<uint16_t>(); }
    int16_t I16() { return Read<int16_t>(); }
    uint32_t U32() { return Read<uint32_t>(); }
    int32_t I32() { return Read<int32_t>(); }
    uint64_t U64() { return Read<uint64_t>(); }
    float F32() { return Read<float>(); }
    double F64() { return Read<double>(); }

    /// The next `count` bytes, as a view of the reader's memory.
    std::span<const uint8_t> Bytes(uint64_t count) {
        return Skip(count) ? m_bytes.subspan(m_position - count, count) : std::span<const uint8_t>();
    }

    /// Everything that remains.
    std::span<const uint8_t> Rest() { return Bytes(remaining()); }

    /// Copies the next `count` bytes to `target`, which is untouched on failure.
    bool CopyTo(void* target, size_t count) {
        std::ranges::copy(Bytes(count), static_cast<uint8_t*>(target));
        return m_ok;
    }

    /// A reader of the next `count` bytes, which this one steps over. Both are failed when they are not there.
    ByteReader Sub(uint64_t count) {
        ByteReader part(Bytes(count));
        part.m_ok = m_ok;
        return part;
    }

    /// A reader of `count` bytes at `offset` from the first byte, failed when they are not there. This reader
    /// neither moves nor fails.
    ByteReader Slice(uint64_t offset, uint64_t count) const {
        ByteReader copy = *this;
        copy.Seek(offset);
        return copy.Sub(count);
    }

    template <WireField T>
    std::vector<T> ReadArray(uint64_t count) {
        static_assert(!std::is_same_v<T, bool>);
        std::vector<T> values(Require(count, sizeof(T)) ? count : 0);
        CopyTo(values.data(), values.size() * sizeof(T));
        return values;
    }

    /// The text in a field of `width` bytes: up to its first zero, or the whole field when it has none.
    std::string_view FixedText(uint64_t width) {
        const std::span<const uint8_t> field = Bytes(width);
        const std::string_view text(reinterpret_cast<const char*>(field.data()), field.size());
        return text.substr(0, text.find('\0'));
    }

    /// The same for a field of `units` UTF-16 units.
    std::u16string FixedUtf16(uint64_t units) {
        const std::vector<char16_t> field = ReadArray<char16_t>(units);
        return {field.begin(), std::ranges::find(field, u'\0')};
    }

private:
    std::span<const uint8_t> m_bytes;
    size_t m_position = 0;
    bool m_ok = true;
};

}  // namespace vek
