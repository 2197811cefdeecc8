// Listings: a back end of our own that takes every message as it comes, and writes a line about it.
#include <fstream>
#include <span>

#include "formats.h"
#include "message_names.h"
#include "vekgfx/port.h"
#include "vekgfx/port/effect_id.h"
#include "vekplatform/text/encoding.h"

namespace play {
namespace {

/// In quotes, with what would break the line escaped. A glyph index stands in braces.
std::string Quoted(std::span<const CGlbChar> characters) {
    // The text is gathered as UTF-16 and encoded only at the end, so that both halves of a
    // surrogate pair reach the encoder together.
    std::u16string text;
    const auto append = [&](const std::string& ascii) { text.append(ascii.begin(), ascii.end()); };
    for (const CGlbChar& character : characters) {
        const char16_t code = character.code;
        // Glyph indices are tested first, because their number is not a character and must not be
        // escaped as one: index 34 gives {34}, not an escaped quote.
        if (character.IsGlyphIndex())
            append("{" + std::to_string(code) + "}");
        else if (code < u' ')
            append({'\\', 'x', "01"[code / 16], "0123456789abcdef"[code % 16]});
        else if (code == u'"' || code == u'\\')
            append({'\\', static_cast<char>(code)});
        else
            text += code;
    }
    return " \"" + TamUtils::DataEncoding::Utf8Encode(text) + "\"";
}

std::string Describe(const tagRECT* box) {
    if (!box)
        return "";
    return " box=" + std::to_string(box->left) + "," + std::to_string(box->top) + "," + std::to_string(box->right) +
           "," + std::to_string(box->bottom);
}

std::string Describe(const UDI_POLYCURVE& shape) {
    return " nodes=" + std::to_string(shape.count) + Describe(shape.bbox);
}

// Serves rectangles, ellipses and images, which have no overload of their own; polycurves have one
// because they also show their node count.
std::string Describe(const UDI_SHAPEATTRIB& shape) {
    return Describe(shape.bbox);
}

std::string Describe(const UDI_TEXTSTYLE& style) {
    return " size=" + std::to_string(style.size);
}

std::string Describe(const UDI_DRAWCHARS& run) {
    return Quoted(run.characters);
}

std::string Describe(const UDI_SIMPLETEXT& text) {
    return Quoted(text.characters);
}

std::string Describe(const UDI_CHARACTERS& run) {
    // A null pointer or a count of zero or less still gives a pair of empty quotes. The count must
    // be positive before the cast, or a negative one would become a huge size.
    return run.characters && run.count > 0 ? Quoted({run.characters, static_cast<size_t>(run.count)}) : Quoted({});
}

// The cast is unchecked, so Payload must be the type that the message really carries. A null
// payload adds nothing to the line.
template <typename Payload>
std::string DescribeAs(const void* payload) {
    return payload ? Describe(*static_cast<const Payload*>(payload)) : "";
}

// The id alone decides how the untyped payload is read. A message without a case here is listed by
// its name only.
std::string Details(UDIMSG_TYPE id, const void* payload) {
    switch (id) {
        case UDIMSG_POLYCURVE: return DescribeAs<UDI_POLYCURVE>(payload);
        case UDIMSG_RECTANGLE: return DescribeAs<UDI_RECTANGLE>(payload);
        case UDIMSG_ELLIPSE: return DescribeAs<UDI_ELLIPSE>(payload);
        case UDIMSG_IMAGE: return DescribeAs<UDI_IMAGE>(payload);
        case UDIMSG_SETTEXTSTYLE: return DescribeAs<UDI_TEXTSTYLE>(payload);
        case UDIMSG_DRAWCHARS: return DescribeAs<UDI_DRAWCHARS>(payload);
        case UDIMSG_SIMPLETEXT: return DescribeAs<UDI_SIMPLETEXT>(payload);
        case UDIMSG_CHARACTERS: return DescribeAs<UDI_CHARACTERS>(payload);
        default: return "";
    }
}

class ListingPort final : public CUDIGlue {
public:
    explicit ListingPort(std::ostream& out) : m_out(out) {}

    UDIPORT_TYPE GetFilterType() const override { return UDIPORT_GENERIC; }

    /// Claims everything, so that no filter changes the stream. A few effects are demands, and get a no.
    int CanDoEffect(uint32_t effect, void*) override {
        return effect != kEffectNeedsTransformedShapes && effect != kEffectOpacityInMask &&
               effect != kEffectNeedsMergeComposited && effect != kEffectNeedsDeviceNExpanded;
    }

    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override {
        m_out << MessageName(id) << Details(id, payload) << '\n';
        // The line is already written when the default handler runs. Only messages that ask for
        // the default in spite of being handled go on to the base class; the others end here as
        // successful.
        return ShouldUseDefaultEvenIfHandled(id) ? CUDIGlue::ObjectConductor(id, payload) : UDIRC_OK;
    }

private:
    // Only a reference, so the stream must outlive the port.
    std::ostream& m_out;
};

}  // namespace

void WriteListing(Input& input, const Options& options, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    udi::PortPtr port(UDICreatePort(new ListingPort(out), {}));
    if (!port)
        throw Failure("cannot set up the back end");
    // The port is handed over here, and the stream is closed only after playback has returned.
    PlayAndClose(input, std::move(port));
    // Closing writes out what is still buffered and sets the stream's error state if that fails,
    // so the test below also catches a late error such as a full disk.
    out.close();
    if (!out)
        throw Failure("cannot write " + options.output);
}

}  // namespace play
