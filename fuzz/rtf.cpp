// Rich-text documents played into ports.
#include "vekgfx/rtf.h"
#include "harness/ports.h"
#include "harness/target.h"

VEKGFX_FUZZ_TARGET(rtf) {
    fuzz::PlayIntoPorts([&](IUDI& port) {
        // Made afresh in each call, so that nothing the first play leaves in it reaches the play
        // into the second port.
        RTF_PLAYPARAMS params;
        params.port = &port;
        params.data = bytes.data();
        params.size = bytes.size();
        params.silentFontMapping = 1;
        RTF2UDI_PlayRTFFromGlobalMem(&params);
    });
}
