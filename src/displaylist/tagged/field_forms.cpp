// The field forms that allocate, or that stand for whole records.
#include "displaylist/tagged/field_forms.h"

#include "displaylist/tagged/message_forms.h"

#include "vekgfx/core/fill.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/core/outline.h"

namespace udi::tagged {

// Writes and reads the fields that are pointers or whole records. An optional field is a presence
// byte, followed by the value when the pointer is set. Each optional reader clears the caller's
// pointer first, and a failed read of the value leaves it null. What the readers allocate passes
// to the archive, so callers get plain pointers that they do not own. Resources that a fill,
// outline or lens names are written before the record that names them, and are resolved after that
// record is loaded.
void FormWriter::OptionalColor(CLR_COLORSPEC* const& color) {
    Presence(color);
    if (color)
        color->SaveIn(m_archive);
}

void FormWriter::OptionalFill(TOV_FILL* const& fill) {
    Presence(fill);
    if (fill)
        Fill(*fill);
}

void FormWriter::Fill(const TOV_FILL& fill) {
    // The copy names the picture by its block, and the caller's fill keeps what it holds.
    TOV_FILL copy = fill;
    // Must precede SaveIn, which stores whatever picture reference the copy holds by then.
    m_archive.WriteFillResources(copy);
    copy.SaveIn(m_archive);
}

void FormWriter::Outline(const TOV_OUTLINE& outline) {
    m_archive.WriteOutlineResources(outline);
    outline.SaveIn(m_archive);
}

void FormWriter::OptionalOutline(TOV_OUTLINE* const& outline) {
    // The arrowheads' records go out before the one that is being composed, so they come first.
    if (outline)
        m_archive.WriteOutlineResources(*outline);
    Presence(outline);
    if (outline)
        outline->SaveIn(m_archive);
}

void FormWriter::Lens(const TOV_LENS& lens) {
    // SaveIn works on the lens's own fill, reached through a pointer, so a local copy as in Fill
    // would not do. The keeper restores the picture on leaving the function, after SaveIn has used
    // the changed one. Other kinds of lens pass null, which makes the keeper idle.
    const FillIndexKeeper keeper(lens.IsTransparency() ? lens.bitmap.fill : nullptr);
    if (lens.IsTransparency())
        m_archive.WriteFillResources(*lens.bitmap.fill);
    lens.SaveIn(m_archive);
}

void FormWriter::OptionalLens(TOV_LENS* const& lens) {
    Presence(lens);
    if (lens)
        Lens(*lens);
}

void FormWriter::ImageReference(UDIIMG* const& image) {
    Presence(image);
    if (image)
        m_archive.SavePtr(MappedPtr(image, MappedPtr::PtrType::Resource));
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
    if (!m_archive.Check(read->LoadFrom(m_archive)))
        return;
    // Runs only on a fill that loaded, since it works from the references that LoadFrom has just
    // filled in.
    m_archive.ResolveFillResources(*read);
    fill = m_archive.AddResource(std::move(read));
}

void FormReader::Outline(TOV_OUTLINE& outline) {
    if (m_archive.Check(outline.LoadFrom(m_archive)))
        m_archive.ResolveOutlineResources(outline);
}

void FormReader::OptionalOutline(TOV_OUTLINE*& outline) {
    outline = nullptr;
    if (!Presence())
        return;
    auto read = std::make_unique<TOV_OUTLINE>();
    Outline(*read);
    // Outline returns no result, so the archive's state tells whether the read worked. On failure
    // the unique_ptr frees the outline.
    if (m_archive.IsOK())
        outline = m_archive.AddResource(std::move(read));
}

void FormReader::Lens(TOV_LENS& lens) {
    m_archive.Check(lens.LoadFrom(m_archive));
    if (lens.IsTransparency())
        m_archive.ResolveFillResources(*lens.bitmap.fill);
}

void FormReader::OptionalLens(TOV_LENS*& lens) {
    lens = nullptr;
    if (!Presence())
        return;
    auto read = std::make_unique<TOV_LENS>();
    Lens(*read);
    if (m_archive.IsOK())
        lens = m_archive.AddResource(std::move(read));
}

void FormReader::OptionalBundle(DISPATTRIB*& bundle) {
    bundle = nullptr;
    if (!Presence())
        return;
    // Unlike the other records, the bundle is added to the archive before it is read. After a
    // failure the archive still holds it, but the caller's pointer stays null.
    DISPATTRIB* read = m_archive.AddNew<DISPATTRIB>();
    BundleForm(*this, *read);
    if (m_archive.IsOK())
        bundle = read;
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

void FormWriter::OptionalContainer(TOV_CONTAINER* const& container) {
    Presence(container);
    if (!container)
        return;
    // Queued before the tag opens, because the block number is the first field inside it. The
    // reader takes the three fields in this same order.
    const uint32_t block = m_archive.QueueContainer(container->content);
    Tag(0, [&] { m_archive.Write(block, container->hostFlag, container->drawsShape); });
}

void FormWriter::OptionalRegion(UDIRGN* const& region) {
    Presence(region);
    if (region)
        RegionForm(*this, *region);
}

void FormReader::OptionalRegion(UDIRGN*& region) {
    region = nullptr;
    if (!Presence())
        return;
    auto read = std::make_unique<UDIRGN>();
    RegionForm(*this, *read);
    // A region that was read without error but is not whole fails the entire archive, and the next
    // test then keeps it from the caller.
    if (m_archive.IsOK() && !IsWhole(*read))
        m_archive.Fail();
    if (m_archive.IsOK())
        region = m_archive.AddResource(std::move(read));
}

void FormReader::OptionalContainer(TOV_CONTAINER*& container) {
    container = nullptr;
    if (!Presence())
        return;
    auto read = std::make_unique<TOV_CONTAINER>();
    uint32_t block = 0;
    Tag(0, [&] { m_archive.Read(block, read->hostFlag, read->drawsShape); });
    // After loading, the content is a block number in the guise of a handle: block 7 becomes the
    // handle value 7, which must not be used as memory. Block 0, also the result of an absent tag,
    // gives a null content.
    read->content = reinterpret_cast<HMEM>(static_cast<uintptr_t>(block));
    if (m_archive.IsOK())
        container = m_archive.AddResource(std::move(read));
}

FillIndexKeeper::FillIndexKeeper(TOV_FILL* fill) {
    // A null fill, or one without a picture, leaves the kept pointer null, and the destructor then
    // does nothing. Otherwise the picture is copied by value, and it must outlive the keeper.
    if (TOV_VECTORFILL* picture = fill ? fill->GetPicture() : nullptr)
        m_kept = {picture, *picture};
}

FillIndexKeeper::~FillIndexKeeper() {
    if (m_kept.first)
        *m_kept.first = m_kept.second;
}

void FormReader::ImageReference(UDIIMG*& image) {
    image = nullptr;
    uint32_t index = 0;
    // The index follows only a nonzero presence byte, so for an absent image nothing more is read.
    if (!Presence() || !m_archive.Read(index))
        return;
    image = static_cast<UDIIMG*>(m_archive.GetResource(index, ResourceKind::Image));
    // The payload keeps the image's record, even when a release drops it from the table while the payload is sent.
    m_archive.AddResource(std::make_unique<FramePtr>(m_archive.GetFrame(index)));
}

void FormReader::WideString(const char16_t*& text) {
    text = nullptr;
    auto read = std::make_unique<std::u16string>();
    // Handing over the unique_ptr does not move the string object itself, so the pointer stays
    // valid while the archive keeps it. A null that was written as the empty string comes back as
    // an empty text, not as null.
    if (m_archive.ReadWideString(*read))
        text = m_archive.AddResource(std::move(read))->c_str();
}

}  // namespace udi::tagged
