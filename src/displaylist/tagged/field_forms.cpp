// The field forms that allocate, or that stand for whole records.
#include "displaylist/tagged/field_forms.h"

#include "vekgfx/core/fill.h"

namespace udi::tagged {

void FormWriter::OptionalColor(CLR_COLORSPEC* const& color) {
    Presence(color);
    if (color)
        color->SaveIn(m_archive);
}

void FormWriter::OptionalFill(TOV_FILL* const& fill) {
    Presence(fill);
    if (fill)
        fill->SaveIn(m_archive);
}

void FormWriter::OptionalBundle(DISPATTRIB* const& bundle) {
    Presence(bundle);
    if (bundle)
        BundleForm(*this, *bundle);
}

void FormWriter::OptionalUrl(TOV_URL* const& url) {
    Presence(url);
    if (url)
        UrlForm(*this, *url);
}

void FormReader::OptionalColor(CLR_COLORSPEC*& color) {
    color = nullptr;
    if (!Presence())
        return;
    auto read = std::make_unique<CLR_COLORSPEC>();
    if (m_archive.Check(read->LoadFrom(m_archive)))
        color = m_archive.AddResource(std::move(read));
}

void FormReader::OptionalFill(TOV_FILL*& fill) {
    fill = nullptr;
    if (!Presence())
        return;
    auto read = std::make_unique<TOV_FILL>();
    if (m_archive.Check(read->LoadFrom(m_archive)))
        fill = m_archive.AddResource(std::move(read));
}

void FormReader::OptionalBundle(DISPATTRIB*& bundle) {
    bundle = nullptr;
    if (!Presence())
        return;
    auto read = std::make_unique<DISPATTRIB>();
    BundleForm(*this, *read);
    if (m_archive.IsOK())
        bundle = m_archive.AddResource(std::move(read));
}

void FormReader::OptionalUrl(TOV_URL*& url) {
    url = nullptr;
    if (!Presence())
        return;
    auto read = std::make_unique<TOV_URL>();
    // The strings and colours go to the frame as they are read, so the record itself owns nothing.
    UrlForm(*this, *read);
    if (m_archive.IsOK())
        url = m_archive.AddResource(std::move(read));
}

void FormReader::OptionalContainer(TOV_CONTAINER*& container) {
    container = nullptr;
    if (!Presence())
        return;
    auto read = std::make_unique<TOV_CONTAINER>();
    uint32_t block = 0;
    Tag(0, [&] { m_archive.Read(block, read->hostFlag, read->drawsShape); });
    read->content = reinterpret_cast<HMEM>(static_cast<uintptr_t>(block));
    if (m_archive.IsOK())
        container = m_archive.AddResource(std::move(read));
}

void FormReader::WideString(const char16_t*& text) {
    text = nullptr;
    auto read = std::make_unique<std::u16string>();
    if (m_archive.ReadWideString(*read))
        text = m_archive.AddResource(std::move(read))->c_str();
}

}  // namespace udi::tagged
