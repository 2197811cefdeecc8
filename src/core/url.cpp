// Owning copies of a hyperlink record.
#include "vekgfx/core/url.h"

#include <memory>
#include <string_view>
#include <utility>

#include "vekplatform/color/color_spec.h"

namespace {

// Makes and frees copies of a hyperlink record that share no text or colour with their source. The
// copy helpers allocate texts as arrays and colours as single objects, and TOV_URL_Delete frees
// them in the same way, so a record passed to it must own its parts like that.
const char16_t* CopyText(const char16_t* text) {
    if (!text)
        return nullptr;
    const std::u16string_view source(text);
    // The braces zero the array, which supplies the terminator: three units take four places, and
    // the copy fills three.
    auto* copy = new char16_t[source.size() + 1]{};
    source.copy(copy, source.size());
    return copy;
}

CLR_COLORSPEC* CopyColor(const CLR_COLORSPEC* color) {
    return color ? new CLR_COLORSPEC(*color) : nullptr;
}

struct UrlDeleter {
    void operator()(TOV_URL* url) const { TOV_URL_Delete(url); }
};

}  // namespace

TOV_URL* TOV_URL_Copy(const TOV_URL* source) {
    if (!source)
        return nullptr;
    // If a later allocation throws, the deleter frees the parts copied so far.
    std::unique_ptr<TOV_URL, UrlDeleter> copy(new TOV_URL);
    copy->address = CopyText(source->address);
    copy->target = CopyText(source->target);
    copy->hatchColor = CopyColor(source->hatchColor);
    copy->fillColor = CopyColor(source->fillColor);
    copy->followShape = source->followShape;
    copy->description = CopyText(source->description);
    copy->hostText = CopyText(source->hostText);
    return copy.release();
}

void TOV_URL_Delete(TOV_URL*& url) {
    if (!url)
        return;
    for (const char16_t* text : {url->address, url->target, url->description, url->hostText})
        delete[] text;
    delete url->hatchColor;
    delete url->fillColor;
    // The caller's pointer becomes null, so a second call with it does nothing.
    delete std::exchange(url, nullptr);
}
