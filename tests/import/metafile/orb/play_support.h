// Playing text metafiles into a port that keeps what it is sent.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "backend/gdi/orb/orb_test.h"
#include "port/image_box.h"
#include "support/recording_port.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/core/payload/text.h"
#include "vekgfx/image/handle.h"
#include "vekplatform/raster/image.h"

namespace orb_test {

/// Copies of what the payloads held that the log does not keep.
struct Played {
    int result = 0;
    std::vector<support::RecordedMessage> messages;
    std::vector<UDI_RECTANGLEDATA> rectangles;
    std::vector<UDI_ELLIPSEDATA> ellipses;
    struct Text {
        std::u16string characters;
        std::vector<tagPOINT> positions;
        int32_t size = 0;
        int32_t angle = 0;
        MATRIX matrix;
    };
    std::vector<Text> texts;
    struct Picture {
        tagRECT dest{};
        int32_t width = 0;
        int32_t height = 0;
        int32_t bits = 0;
        std::vector<std::vector<uint8_t>> rows;  ///< From the top row down.
    };
    std::vector<Picture> images;

    std::vector<UDIMSG_TYPE> Ids() const {
        std::vector<UDIMSG_TYPE> ids;
        for (const auto& m : messages)
            ids.push_back(m.id);
        return ids;
    }
    std::vector<support::RecordedMessage> Only(UDIMSG_TYPE id) const {
        std::vector<support::RecordedMessage> out;
        for (const auto& m : messages)
            if (m.id == id)
                out.push_back(m);
        return out;
    }
};

/// A back end that keeps payloads; messages that only set state are left out of the log.
inline support::RecordingBackEnd* KeepingBackEnd(Played& played) {
    auto* backEnd = new support::RecordingBackEnd;
    backEnd->script.onMessage = [&played](UDIMSG_TYPE id, void* payload) {
        if (id == UDIMSG_RECTANGLE)
            played.rectangles.push_back(*static_cast<UDI_RECTANGLE*>(payload));
        if (id == UDIMSG_ELLIPSE)
            played.ellipses.push_back(*static_cast<UDI_ELLIPSE*>(payload));
        if (id == UDIMSG_SIMPLETEXT) {
            const auto& t = *static_cast<UDI_SIMPLETEXT*>(payload);
            Played::Text text;
            for (const CGlbChar& c : t.characters)
                text.characters += c.code;
            text.positions = t.positions;
            text.size = t.size;
            text.angle = t.angle;
            text.matrix = t.matrix ? *t.matrix : MATRIX();
            played.texts.push_back(text);
        }
        if (id == UDIMSG_IMAGE) {
            const auto& image = *static_cast<UDI_IMAGE*>(payload);
            const _RIMAGE* raster = UDIIMGGetBaseImage(image.image);
            Played::Picture picture;
            UDI_IMAGEDATA placed = image;
            if (!placed.cropRect)
                placed.cropRect = placed.imageRect;
            picture.dest = VekGfx::PlacedCropBox(placed).value_or(tagRECT{});
            picture.width = RIPGetWidth(raster);
            picture.height = RIPGetHeight(raster);
            picture.bits = RIPGetPlanes(raster) * RIPGetBitsPerPlane(raster);
            const int64_t bytes = (int64_t{picture.bits} * picture.width + 7) / 8;
            for (int32_t y = picture.height - 1; y >= 0; --y) {
                const uint8_t* row = RIPGetImageDataPtr(raster, 0, y);
                picture.rows.emplace_back(row, row + bytes);
            }
            played.images.push_back(picture);
        }
    };
    return backEnd;
}

/// A port on a back end that keeps payloads, with callbacks of its own whose user data is `played`, to show that a
/// play puts them back.
inline udi::PortPtr PortWithOwnCallbacks(Played& played, support::RecordingBackEnd*& backEnd) {
    backEnd = KeepingBackEnd(played);
    udi::PortPtr port(UDICreatePort(backEnd, {}));
    TOV_CALLBACK_DATA own;
    own.userData = &played;
    port->ObjectConductor(UDIMSG_SETCALLBACKDATA, &own);
    return port;
}

inline TOV_CALLBACK_DATA CallbacksOf(IUDI& port) {
    TOV_CALLBACK_DATA callbacks;
    port.Request(UDIREQ_GETCALLBACKDATA, &callbacks, nullptr);
    return callbacks;
}

inline Played PlayStream(TamUtils::Stream stream) {
    Played played;
    auto* backEnd = KeepingBackEnd(played);
    const udi::PortPtr port(UDICreatePort(backEnd, {}));
    played.result = ORB2UDI_PlayFromFile(port.get(), stream);
    // The player hands the port its tile callbacks, and their predecessors at the end.
    for (const auto& m : backEnd->log->messages)
        if (m.id != UDIMSG_SETCALLBACKDATA)
            played.messages.push_back(m);
    return played;
}

inline Played Play(const std::string& text) {
    return PlayStream(TamUtils::MemStream::Create(std::vector<uint8_t>(text.begin(), text.end())));
}

}  // namespace orb_test
