// Display lists: a file that the player opens as input, and the recorder that writes one as output.
#include "formats.h"
#include "vekgfx/displaylist.h"
#include "vekgfx/port/port_type.h"
#include "vekplatform/io/stream.h"
#include "vekplatform/text/encoding.h"

namespace play {
namespace {

// Plays a display list back as an Input, and records any Input as a display list. Opening gives
// null when the file cannot be opened or is not a display list, so that another format may be
// tried, and throws once the file is recognised but cannot be played. The player handle then
// belongs to the Input, and bounds and playback both go through it until the destructor ends the
// player. Writing fills in stream, coordinate form and preview before it opens the recorder port.
std::u16string Path(const std::string& path) {
    return TamUtils::DataEncoding::Utf8Decode(path);
}

// The y axis points up, so top must lie above bottom. A zeroed box fails as well, because both
// comparisons are strict.
bool IsUpward(const tagRECT& box) {
    return box.right > box.left && box.top > box.bottom;
}

class DisplayList final : public Input {
public:
    DisplayList(BUDIINTERFACE* handle, int32_t page) : m_handle(handle), m_page(page) {}
    ~DisplayList() override { BUDI_TermPlayer(m_handle); }

    /// The preview's rectangle that the file was written with, else what the page draws.
    tagRECT Bounds() override {
        tagRECT box{};
        if (BUDI_GetPreviewExtent(m_handle, &box) == UDIRC_OK && IsUpward(box))
            return box;
        // Reached when the preview is missing or has no area; the extents of the chosen page then
        // overwrite whatever the first call left in the box.
        if (BUDI_GetExtents(m_handle, m_page, &box) != UDIRC_OK || !IsUpward(box))
            throw Failure("the page draws nothing");
        return box;
    }

    void Play(IUDI* port) override {
        if (const UDI_RC result = BUDI_PlayPage(m_handle, m_page, port); IsFailure(result))
            throw Failure("the display list could not be played (result " + std::to_string(result) + ")");
    }

private:
    BUDIINTERFACE* m_handle;
    int32_t m_page;
};

}  // namespace

std::unique_ptr<Input> OpenDisplayList(const Options& options) {
    const TamUtils::Stream stream = TamUtils::FileStream::OpenForRead(Path(options.input));
    if (!stream || !BUDI_IsBUDI(stream))
        return nullptr;
    BUDIINTERFACE* handle = BUDI_StartPlayer(stream, nullptr, nullptr, nullptr);
    if (!handle)
        throw Failure(options.input + " is a damaged display list, or one of a form that cannot be played");
    // The handle gets its owner before the page is checked, so a throw below still ends the
    // player.
    auto input = std::make_unique<DisplayList>(handle, options.page);
    if (options.page > BUDI_GetPageCount(handle))
        throw Failure("the display list has " + std::to_string(BUDI_GetPageCount(handle)) + " pages");
    return input;
}

void WriteDisplayList(Input& input, const Options& options, const std::string& path) {
    UDI_BUDI_PORT_PARAM params;
    params.stream = TamUtils::FileStream::Create(Path(path));
    if (!params.stream)
        throw Failure("cannot write " + path);
    params.coordinateForm = options.form == 64   ? UDI_BUDI_PORT_PARAM::kTagged64
                            : options.form == 32 ? UDI_BUDI_PORT_PARAM::kCoordinates32
                                                 : UDI_BUDI_PORT_PARAM::kCoordinates16;
    params.previewExtent = input.Bounds();
    PlayAndClose(input, OpenPort(UDIPORT_RECORDER, &params));
}

}  // namespace play
