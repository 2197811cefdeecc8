// The field forms of payloads, written once for both directions.
//
// A form is a function template over `Io`, which is `FormWriter` or `FormReader`: the same calls write a record's
// fields in order or read them back. Writing never changes the record, so a writer is handed the record with its
// const cast away. A reader fills a default-constructed record and hands everything that it allocates to the
// archive's current frame; a pointer whose value could not be read stays null.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "displaylist/tagged/archives.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/url.h"
#include "vekplatform/color/color_spec.h"
#include "vekplatform/math/matrix.h"
#include "vekplatform/text/character.h"
#include "vekplatform/text/encoding.h"

struct UDIRGN;
struct UDIIMG;

namespace udi::tagged {

class FormWriter {
public:
    static constexpr bool kLoading = false;

    explicit FormWriter(BUDIOutputArchive& archive) : m_archive(archive) {}
    BUDIOutputArchive& Archive() { return m_archive; }

    template <vek::WireField T>
    void Value(const T& value) {
        m_archive.Write(value);
    }
    void Bytes(const void* data, size_t size) { m_archive.WriteBytes(data, size); }

    template <class Body>
    void Tag(uint32_t version, Body&& body) {
        m_archive.BeginTag(version);
        body();
        m_archive.EndTag();
    }
    template <class Body>
    void NullTag(Body&& body) {
        m_archive.BeginNullTag();
        body();
        m_archive.EndTag();
    }

    /// A presence byte, and the value when there is one.
    template <vek::WireField T>
    void Optional(T* const& value) {
        Presence(value);
        if (value)
            m_archive.Write(*value);
    }
    void WritePresence(const void* pointer) { Presence(pointer); }
    void OptionalColor(CLR_COLORSPEC* const& color);
    void InlineColor(const CLR_COLORSPEC& color) { color.SaveIn(m_archive); }
    void OptionalFill(TOV_FILL* const& fill);
    /// Writes the arrowheads as resource records first; the outline then names them by index.
    void OptionalOutline(TOV_OUTLINE* const& outline);
    void OptionalLens(TOV_LENS* const& lens);
    void Lens(const TOV_LENS& lens);
    void Outline(const TOV_OUTLINE& outline);
    void OptionalBundle(DISPATTRIB* const& bundle);
    void OptionalUrl(TOV_URL* const& url);
    void OptionalRegion(UDIRGN* const& region);
    /// The container's content is drawn out of line after the record; the form names its block.
    void OptionalContainer(TOV_CONTAINER* const& container);
    void Fill(const TOV_FILL& fill);
    /// The index of the image's record, which the port writes before the record that names it.
    void ImageReference(UDIIMG* const& image);
    /// A font that the payload names, which goes into the file's font table.
    void Font(int32_t font, uint32_t style) { m_archive.RegisterFont(font, style); }
    /// The index of the block in which the port records the stream after the record; 0 for no stream.
    void EmbeddedStream(const TamUtils::Stream& stream) {
        m_archive.Write(stream ? m_archive.QueueEmbeddedStream(stream) : uint32_t{0});
    }
    /// A zero-terminated text of characters: their count and the characters without the terminator.
    void GlyphString(const CGlbChar* const& text) {
        const auto count = static_cast<uint32_t>(CGlbChar::strlen(text));
        m_archive.Write(count);
        if (count > 0)
            m_archive.WriteBytes(text, count * sizeof(CGlbChar));
    }

    /// An array whose length is held elsewhere in the record.
    template <vek::WireField T>
    void Array(uint32_t count, const T* const& values) {
        Presence(values);
        if (values && count > 0)
            m_archive.WriteBytes(values, count * sizeof(T));
    }

    /// A wide string held by value.
    void String(const std::u16string& text) { m_archive.WriteUTF8String(std::u16string_view(text)); }
    /// A string that a pointer holds; null is written as the empty string.
    void WideString(const char16_t* const& text) { m_archive.WriteUTF8String(std::u16string_view(text ? text : u"")); }
    /// A zero-terminated string in a field of `N` units.
    template <size_t N>
    void WideField(const std::array<char16_t, N>& field) {
        m_archive.WriteUTF8String(std::u16string_view(field.data(), std::char_traits<char16_t>::length(field.data())));
    }

private:
    void Presence(const void* pointer) { m_archive.Write(static_cast<uint8_t>(pointer ? 1 : 0)); }

    BUDIOutputArchive& m_archive;
};

class FormReader {
public:
    static constexpr bool kLoading = true;

    explicit FormReader(BUDIInputArchive& archive) : m_archive(archive) {}
    BUDIInputArchive& Archive() { return m_archive; }

    template <vek::WireField T>
    void Value(T& value) {
        m_archive.Read(value);
    }
    void Bytes(void* data, size_t size) { m_archive.ReadBytes(data, size); }

    /// A tag that is absent leaves its fields as they are.
    template <class Body>
    void Tag(uint32_t version, Body&& body) {
        if (m_archive.IsOK() && m_archive.BeginTag(version))
            body();
    }
    template <class Body>
    void NullTag(Body&& body) {
        if (m_archive.BeginNullTag())
            body();
    }

    template <vek::WireField T>
    void Optional(T*& value) {
        value = nullptr;
        if (!Presence())
            return;
        // A plain value goes into the frame's own room, as a short array does.
        T* read = nullptr;
        if constexpr (std::is_trivially_destructible_v<T>) {
            if (T* room = m_archive.CurrentFrame().TakeArray<T>(1))
                read = new (room) T{};
        }
        if (!read)
            read = m_archive.AddValue(T{});
        if (m_archive.Read(*read))
            value = read;
    }
    bool ReadPresence() { return Presence(); }
    void OptionalColor(CLR_COLORSPEC*& color);
    void InlineColor(CLR_COLORSPEC& color) { m_archive.Check(color.LoadFrom(m_archive)); }
    void OptionalFill(TOV_FILL*& fill);
    /// The arrowheads become those kept under the indices that the outline holds.
    void OptionalOutline(TOV_OUTLINE*& outline);
    void OptionalLens(TOV_LENS*& lens);
    void Lens(TOV_LENS& lens);
    void Outline(TOV_OUTLINE& outline);
    void OptionalBundle(DISPATTRIB*& bundle);
    void OptionalUrl(TOV_URL*& url);
    void OptionalRegion(UDIRGN*& region);
    /// The content becomes the index of the block that draws it.
    void OptionalContainer(TOV_CONTAINER*& container);
    /// The image kept under the index that the form holds.
    void ImageReference(UDIIMG*& image);
    /// The font that the writing process meant, as a font of this one.
    void Font(int32_t& font, uint32_t& style) { m_archive.MapFont(font, style); }
    /// A copy of the stream that the block under the index holds; an empty handle for 0.
    void EmbeddedStream(TamUtils::Stream& stream) {
        uint32_t index = 0;
        if (m_archive.Read(index))
            stream = m_archive.ReadEmbeddedStream(index);
    }
    /// The characters with a terminator; null when they cannot be read.
    void GlyphString(const CGlbChar*& text) {
        text = nullptr;
        uint32_t count = 0;
        if (!m_archive.Read(count))
            return;
        std::vector<CGlbChar>* read = m_archive.AddValue(std::vector<CGlbChar>());
        if (m_archive.ReadArray(*read, count)) {
            read->push_back(CGlbChar{});
            text = read->data();
        }
    }

    /// The array grows as its bytes arrive, so a count that the data does not cover fails without a large
    /// allocation. A count of 0 leaves the pointer null.
    template <vek::WireField T>
    void Array(uint32_t count, const T*& values) {
        values = nullptr;
        if (!Presence() || count == 0)
            return;
        // A short array, whose count cannot ask for much, goes into the frame's own room.
        if (T* room = m_archive.CurrentFrame().TakeArray<T>(count)) {
            if (m_archive.ReadBytes(room, count * sizeof(T)))
                values = room;
            return;
        }
        std::vector<T>* read = m_archive.AddValue(std::vector<T>());
        if (m_archive.ReadArray(*read, count))
            values = read->data();
    }

    void WideString(const char16_t*& text);
    void String(std::u16string& text) { m_archive.ReadWideString(text); }
    template <size_t N>
    void WideField(std::array<char16_t, N>& field) {
        field.fill(0);
        std::string bytes;
        // Most such fields are empty, and need no decoding.
        if (!m_archive.ReadUTF8String(bytes) || bytes.empty())
            return;
        const std::u16string text = TamUtils::DataEncoding::Utf8Decode(bytes);
        text.copy(field.data(), std::min(text.size(), N - 1));
    }

private:
    bool Presence() {
        uint8_t present = 0;
        return m_archive.Read(present) && present != 0;
    }

    BUDIInputArchive& m_archive;
};

/// Puts back the picture of a shared fill, whose temporary-file id writing replaces by the index of its block, and
/// which writing may give a function that draws its image.
class FillIndexKeeper {
public:
    explicit FillIndexKeeper(TOV_FILL* fill);
    ~FillIndexKeeper();
    FillIndexKeeper(const FillIndexKeeper&) = delete;
    FillIndexKeeper& operator=(const FillIndexKeeper&) = delete;

private:
    std::pair<TOV_VECTORFILL*, TOV_VECTORFILL> m_kept{nullptr, {}};
};

/// Holds what the description of a const record needs to be handed to both directions.
template <class T>
T& Fields(const T& record) {
    return const_cast<T&>(record);
}

/// An element of a list whose tag is missing fails the load. A tag of an older version is left for the next request,
/// so without that a count that the data does not cover would add empty elements, as many as it says, reading
/// nothing.
template <class Io, class Body>
void ElementTag(Io& io, Body&& body) {
    bool present = false;
    io.Tag(0, [&] {
        present = true;
        body();
    });
    if constexpr (Io::kLoading)
        if (!present)
            io.Archive().Fail();
}

// The attribute bundle carries only its context here; its fills, outlines and lenses travel as attribute nodes.
template <class Io>
void BundleForm(Io& io, DISPATTRIB& bundle) {
    io.Tag(0, [&] {
        io.OptionalContainer(bundle.container);
        io.OptionalUrl(bundle.url);
        io.Optional(bundle.fillMatrix);
        io.Optional(bundle.lensMatrix);
        io.WideField(bundle.name);
    });
}

template <class Io>
void UrlForm(Io& io, TOV_URL& url) {
    io.Tag(0, [&] {
        io.WideString(url.address);
        io.WideString(url.target);
        io.OptionalColor(url.hatchColor);
        io.OptionalColor(url.fillColor);
        io.Value(url.followShape);
        io.WideString(url.description);
        io.WideString(url.hostText);
    });
}

}  // namespace udi::tagged
