// Archives: little-endian fields without padding, in tagged blocks that let old and new programs read each other.
//
// A block is a u32 tag, a u32 length and that many bytes. An object writes its blocks in descending tag order and
// puts new fields into a new block with a larger tag, so a reader skips the larger tags that it does not know and
// sees from a smaller one that the block it wants is absent.
//
// An archive has one good flag. The first failure clears it, and from then on every operation does nothing and
// returns false: write or read a whole record and test the result once, but leave loops as soon as it is false.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vekplatform/export.h"
#include "vekplatform/io/base_io.h"
#include "vekplatform/io/wire.h"

namespace TamUtils::Serialization {

/// The tag of the empty block that ends a sequence of blocks.
inline constexpr uint32_t kEndTag = 0;

/// What both directions share: the layer below, which must outlive the archive, and the good flag.
class Archive {
public:
    IBaseIO& GetIO() const { return *m_io; }
    bool IsOK() const { return m_ok; }

    /// Fails the archive unless `success`, and returns the good flag.
    bool Check(bool success) { return m_ok = m_ok && success; }
    /// Fails the archive and returns false.
    bool Fail() { return m_ok = false; }
    /// Sets the flag either way, for an owner that goes on after a failed object.
    void SetOK(bool ok) { m_ok = ok; }

protected:
    explicit Archive(IBaseIO& io) : m_io(&io) {}
    Archive(const Archive&) = default;
    Archive& operator=(const Archive&) = default;
    ~Archive() = default;

private:
    IBaseIO* m_io;
    bool m_ok = true;
};

/// Every operation returns the good flag.
class VEKPLATFORM_API OutputArchive : public Archive {
public:
    explicit OutputArchive(IBaseIO& io) : Archive(io) {}
    OutputArchive(const OutputArchive&) = default;
    virtual ~OutputArchive();

    bool WriteBytes(const void* data, size_t size) { return IsOK() && Check(GetIO().Put(data, size)); }

    /// Writes each field in turn with its own width: `Write(count, angle)` or `Write<uint16_t>(kind)`.
    template <vek::WireField... T>
    bool Write(T... fields) {
        return (WriteBytes(&fields, sizeof(T)) && ...);
    }

    /// Writes the elements of a vector, array or span, without their count.
    template <class Range>
    bool WriteArray(const Range& values) {
        static_assert(vek::WireField<std::remove_cvref_t<decltype(*std::data(values))>>);
        return WriteBytes(std::data(values), std::size(values) * sizeof(*std::data(values)));
    }

    /// Writes a u32 count and that many UTF-16 units.
    bool WriteUTF16(std::u16string_view text);
    /// The same for the text in a field of `limit` units: up to its terminator, or all of them.
    bool WriteUTF16(const char16_t* field, size_t limit);

    // Objects open several blocks for a few fields each, so these are inline.

    /// Opens a block. Every `Begin...` needs its `End...`, whether it succeeded or not.
    bool BeginTag(uint32_t tag) {
        Write(tag);
        return OpenBlock<uint32_t>();
    }
    /// Opens a block that has a u32 length and no tag.
    bool BeginNullTag() { return OpenBlock<uint32_t>(); }
    /// Closes the innermost block by filling in its length.
    bool EndTag() { return CloseBlock<uint32_t>(); }
    /// The same for a block whose header is a u32 tag and a u64 length.
    bool BeginTag64(uint32_t tag) {
        Write(tag);
        return OpenBlock<uint64_t>();
    }
    bool EndTag64() { return CloseBlock<uint64_t>(); }

    /// Writes a whole block, whose content comes from `writeContent()`.
    template <class Function>
    bool WriteBlock(uint32_t tag, Function&& writeContent) {
        if (BeginTag(tag))
            writeContent();
        return EndTag();
    }

    /// Writes the empty block that ends a sequence.
    bool WriteEndTag() { return Write(kEndTag, uint32_t{0}); }

private:
    template <class Length>
    bool OpenBlock() {
        // A failed block is remembered too, so that its end does not close the block around it.
        m_contentStarts.push_back(Write(Length{0}) ? GetIO().Tell() : kBadPosition);
        return IsOK();
    }

    template <class Length>
    bool CloseBlock() {
        if (m_contentStarts.empty())
            return Fail();
        const uint64_t start = m_contentStarts.back();
        m_contentStarts.pop_back();
        if (!IsOK())
            return false;

        return Check(GetIO().FillInLength<Length>(start));
    }

    std::vector<uint64_t> m_contentStarts;
};

/// Every operation but `BeginTag` returns the good flag.
class VEKPLATFORM_API InputArchive : public Archive {
public:
    explicit InputArchive(IBaseIO& io) : Archive(io) {}
    InputArchive(const InputArchive&) = default;
    virtual ~InputArchive();

    /// Reads exactly `size` bytes. After a failure `data` may hold some of them.
    bool ReadBytes(void* data, size_t size) {
        return IsOK() && Check(m_pushedBack == 0 ? GetIO().Get(data, size) : ReadAfterPushBack(data, size));
    }

    /// Reads each field in turn with its own width. A field that cannot be read keeps its value.
    template <vek::WireField... T>
    bool Read(T&... fields) {
        return (ReadField(fields) && ...);
    }

    /// The next field, or zero when it cannot be read.
    template <vek::WireField T>
    T ReadValue() {
        T value{};
        ReadField(value);
        return value;
    }

    /// Replaces a vector or string by `count` elements; it is left empty on failure. It grows as the bytes arrive,
    /// so `count` may come straight from the file.
    template <class Container>
    bool ReadArray(Container& values, uint64_t count) {
        using Element = typename Container::value_type;
        static_assert(vek::WireField<Element> && !std::is_same_v<Element, bool>);
        values.clear();
        while (IsOK() && values.size() < count) {
            const size_t have = values.size();
            const size_t step = NextReadStep(have, count);
            values.resize(have + step);
            if (!ReadBytes(values.data() + have, step * sizeof(Element)))
                values.clear();
        }
        return IsOK();
    }

    /// Reads a u32 count and that many UTF-16 units.
    bool ReadUTF16(std::u16string& text);
    /// The same into a field of `limit` units. The text is cut so that a terminator fits; the rest is zeroed.
    bool ReadUTF16(char16_t* field, size_t limit);

    /// Enters the block `tag`, skipping blocks with larger tags (compared as signed numbers). False, with the
    /// archive still good and the header left to be read again, when a smaller tag comes first. The caller reads the
    /// whole content: there is nothing to close.
    bool BeginTag(uint32_t tag);
    /// The same, also telling the length of the content.
    bool BeginTag(uint32_t tag, uint32_t& length);
    /// Enters a block that has a u32 length and no tag.
    bool BeginNullTag();
    bool BeginNullTag(uint32_t& length) { return Read(length); }

    /// Steps over the content of a block whose header was read, or over any other `length` bytes.
    bool SkipTag(uint32_t length) { return SkipTag64(length); }
    bool SkipTag64(uint64_t length);

    /// Walks a sequence of blocks up to and including its end block. `readBlock(tag, length)` reads the content and
    /// returns true, or returns false to have it skipped.
    template <class Function>
    bool ForEachBlock(Function&& readBlock) {
        uint32_t tag = 0;
        uint32_t length = 0;
        while (Read(tag, length) && tag != kEndTag) {
            if (!readBlock(tag, length))
                SkipTag(length);
        }
        return IsOK();
    }

    /// How far the layer below is ahead of the archive, because `BeginTag` left a header to be read again.
    size_t GetPushedBackSize() const { return m_pushedBack; }
    /// Forgets that header. For an owner that moves the layer below by itself.
    void DiscardPushedBack() { m_pushedBack = 0; }

private:
    template <class T>
    bool ReadField(T& field) {
        uint8_t bytes[sizeof(T)];
        if (!ReadBytes(bytes, sizeof(T)))
            return false;
        field = vek::LoadField<T>(bytes);
        return true;
    }

    static size_t NextReadStep(size_t have, uint64_t count);
    bool ReadAfterPushBack(void* data, size_t size);

    std::array<uint8_t, 8> m_header{};  ///< Its last `m_pushedBack` bytes are read first.
    size_t m_pushedBack = 0;
};

}  // namespace TamUtils::Serialization
