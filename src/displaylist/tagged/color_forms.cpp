// Colour contexts as XML and style sheets as JSON, inside their tags.
#include "displaylist/tagged/color_forms.h"

#include "core/color_context_xml.h"
#include "vekplatform/io/json.h"
#include "vekplatform/io/xml.h"

namespace udi::tagged {

// Carries a colour context and a colour style sheet through the tagged archive as text, each
// inside a version 0 tag. Saving turns the object into a string, and loading parses that string
// back into an object. Text that does not parse leaves the target unset and does not itself fail
// the archive.
void SaveColorContext(FormWriter& io, const UDI_COLORCONTEXT& record) {
    io.Tag(0, [&] {
        std::u16string text;
        WXmlDoc document;
        // If either step fails, the text stays empty, but the string and the three flag bytes
        // still go out, so the layout that the reader expects holds.
        if (document.LoadFromString(VekGfx::kColorContextDocument) &&
            SaveColorContextToXml(document.GetRootNode(), record.context, u""))
            text = document.SaveToString();
        io.String(text);
        io.Value(static_cast<uint8_t>(record.hasRgbProfile));
        io.Value(static_cast<uint8_t>(record.hasCmykProfile));
        io.Value(static_cast<uint8_t>(record.hasGrayProfile));
    });
}

void LoadColorContext(FormReader& io, UDI_COLORCONTEXT& record) {
    io.Tag(0, [&] {
        std::u16string text;
        io.String(text);
        WXmlDoc document;
        if (!text.empty() && document.LoadFromString(text))
            LoadColorContextFromXml(document.GetRootNode(), record.context, u"");
        // A flag that the read leaves unset counts as true. An absent tag skips this body, and the
        // record keeps its own flags.
        uint8_t flags[3] = {1, 1, 1};
        io.Value(flags[0]), io.Value(flags[1]), io.Value(flags[2]);
        record.hasRgbProfile = flags[0] != 0, record.hasCmykProfile = flags[1] != 0,
        record.hasGrayProfile = flags[2] != 0;
    });
}

void SaveStyleSheet(FormWriter& io, const TamClr::ColorStyleSheet* sheet) {
    std::string text;
    if (sheet) {
        Json::Value value;
        sheet->ExportJson(value);
        text = Json::ValueToString(value, false);
    }
    io.Tag(0, [&] { io.Archive().WriteUTF8String(std::string_view(text)); });
}

std::unique_ptr<TamClr::ColorStyleSheet> LoadStyleSheet(FormReader& io) {
    std::string text;
    io.Tag(0, [&] { io.Archive().ReadUTF8String(text); });
    Json::Value value;
    // An absent tag also ends here, because its body never ran and the text is still empty.
    if (text.empty() || !Json::Parse(text, value))
        return nullptr;
    auto sheet = std::make_unique<TamClr::ColorStyleSheet>();
    return sheet->ImportJson(value) ? std::move(sheet) : nullptr;
}

}  // namespace udi::tagged
