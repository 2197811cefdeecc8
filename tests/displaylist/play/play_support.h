// A port and a call that the tests of the classic player share.
#pragma once

#include <vector>

#include "displaylist/play/player.h"
#include "support/recording_port.h"

namespace classic_test {

/// Records what it gets, sees every shape and wants no lens pre-pass. The player's own callbacks, which it installs
/// for each run of commands and takes away after it, are kept but not recorded.
class ViewerPort : public support::RecordingBackEnd {
public:
    ViewerPort() { script.Answer(UDIREQ_RECTVISIBLE, 1).Answer(UDIREQ_MUSTPREPROCESSLENS, 0); }

    using support::RecordingBackEnd::Request;
    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override {
        if (id == UDIMSG_SETCALLBACKDATA)
            return CUDIGlue::ObjectConductor(id, payload);
        return support::RecordingBackEnd::ObjectConductor(id, payload);
    }
};

/// Opens `bytes` and plays them whole into `port`: the player's answer, or -1 when the file does not open.
inline int PlayWhole(const std::vector<uint8_t>& bytes, IUDI& port) {
    const auto player = BUDICreateClassicPlayer(TamUtils::MemStream::Create(bytes), nullptr, {});
    return player ? player->PlayFile(&port) : -1;
}

}  // namespace classic_test
