// Writing small 64-bit display lists through the recorder port, and playing them back into a recording port.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "support/recording_port.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/core/payload/text.h"
#include "vekgfx/displaylist.h"
#include "vekgfx/port/factory.h"
#include "vekplatform/io/stream.h"

namespace tagged_test {

struct WriteOptions {
    bool compressed = false;
    uint32_t targetVersion = UDI_BUDI_PORT_PARAM::kCurrentVersion;
    std::u16string keywords;
    std::u16string notes;
    tagRECT previewExtent{};
    uint32_t coordinateForm = UDI_BUDI_PORT_PARAM::kTagged64;
    /// Bytes of something else before the file.
    size_t lead = 0;
    /// Null: the recorder answers capability queries by itself.
    UDI_BUDI_PORT_PARAM::CapabilityCallback capabilityCallback = nullptr;
    bool noThumbnail = false;
};

/// The file that the recorder makes of what `send` sends to it, and the result of destroying the port.
struct WrittenFile {
    std::vector<uint8_t> bytes;
    UDI_RC destroyResult = UDIRC_OK;
};

inline WrittenFile WriteFile(const WriteOptions& options, const std::function<void(IUDI&)>& send) {
    WrittenFile file;
    UDI_BUDI_PORT_PARAM params;
    params.stream = TamUtils::MemStream::CreateOnRef(file.bytes);
    const std::vector<uint8_t> lead(options.lead, 0xEE);
    params.stream.Write(lead.data(), lead.size());
    params.coordinateForm = options.coordinateForm;
    params.compressionOff = options.compressed ? 0 : 1;
    params.targetVersion = options.targetVersion;
    params.keywords = options.keywords;
    params.notes = options.notes;
    params.previewExtent = options.previewExtent;
    params.capabilityCallback = options.capabilityCallback;
    params.noThumbnail = options.noThumbnail ? 1 : 0;
    IUDI* port = UDICreatePort(UDIPORT_RECORDER, &params, {});
    if (!port)
        return file;
    send(*port);
    file.destroyResult = UDIDestroyPort(port);
    return file;
}

/// One red square of 10000 units about the origin with `outline`, written for readers of `target`.
inline WrittenFile WriteOutlinedSquare(uint32_t target, const TOV_OUTLINE& outline) {
    return WriteFile({.targetVersion = target}, [&](IUDI& port) {
        TOV_FILL fill(CLR_COLORSPEC::MakeRGB(200, 0, 0));
        DISPATTRIB bundle(&fill, &outline);
        tagRECT box{-5000, 5000, 5000, -5000};
        UDI_RECTANGLE rectangle(&bundle, &box, &box);
        rectangle.width = rectangle.height = 10000;
        port.ObjectConductor(UDIMSG_RECTANGLE, &rectangle);
    });
}

/// Sends the two characters "ab" as simple text with `bundle`, and answers what the port answered.
inline UDI_RC SendSimpleText(IUDI& port, DISPATTRIB& bundle) {
    const std::vector<CGlbChar> characters = CGlbChar::WStrToGlbStr(u"ab");
    const std::vector<tagPOINT> positions{{0, 0}, {500, 0}};
    tagRECT box{0, 1000, 1000, 0};
    UDI_SIMPLETEXT text(&bundle, 0, 0, 1000, 0, characters.data(), 2, nullptr, positions.data(), &box, false);
    return port.ObjectConductor(UDIMSG_SIMPLETEXT, &text);
}

/// What a play sent, and its answer.
struct Playback {
    UDI_RC result = UDIRC_FAILED;
    std::shared_ptr<support::PortLog> log;
    int skipped = -1;
};

inline Playback PlayFile(const std::vector<uint8_t>& bytes, int page = 0,
                         const std::function<void(UDIMSG_TYPE, void*)>& onMessage = {}) {
    Playback playback;
    auto* backEnd = new support::RecordingBackEnd;
    backEnd->script.onMessage = onMessage;
    playback.log = backEnd->log;
    const udi::PortPtr port(UDICreatePort(backEnd, {}));
    BUDIINTERFACE* handle = BUDI_StartPlayer(TamUtils::MemStream::OpenOnRef(bytes), nullptr, nullptr, nullptr);
    if (!handle)
        return playback;
    playback.result = page == 0 ? BUDI_PlayFile(handle, port.get()) : BUDI_PlayPage(handle, page, port.get());
    playback.skipped = BUDI_GetSkippedTagCount(handle);
    BUDI_TermPlayer(handle);
    return playback;
}

}  // namespace tagged_test
