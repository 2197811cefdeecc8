// Display lists of the tagged 64-bit form, read as a file browser reads them and played whole into ports.
#include "harness/display_list.h"
#include "harness/ports.h"
#include "harness/target.h"
#include "vekgfx/displaylist/interface.h"
#include "vekplatform/io/stream.h"

VEKGFX_FUZZ_TARGET(tagged_display_list) {
    fuzz::ReadWithoutPlayer(bytes);
    fuzz::PlayIntoPorts([&](IUDI& port) {
        BUDIINTERFACE* handle = BUDI_StartPlayer(TamUtils::MemStream::OpenOnRef(bytes), nullptr, nullptr, nullptr);
        if (!handle)
            return;
        BUDI_PlayFile(handle, &port);
        BUDI_TermPlayer(handle);
    });
}
