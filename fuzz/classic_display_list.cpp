// Display lists of the classic form, with 16-bit or 32-bit coordinates: read as a file browser reads them, played
// whole into ports, then page by page with the extents that each page gives, as a viewer would.
#include <algorithm>

#include "harness/display_list.h"
#include "harness/ports.h"
#include "harness/target.h"
#include "vekgfx/displaylist/interface.h"
#include "vekplatform/io/stream.h"

namespace {

/// The pages that are played one by one; a file may claim millions.
constexpr int kPagesPlayed = 4;

}  // namespace

VEKGFX_FUZZ_TARGET(classic_display_list) {
    // The tagged form has its own target.
    if (BUDI_IsBUDI64(TamUtils::MemStream::OpenOnRef(bytes)))
        return;
    fuzz::ReadWithoutPlayer(bytes);
    fuzz::PlayIntoPorts([&](IUDI& port) {
        BUDIINTERFACE* handle = BUDI_StartPlayer(TamUtils::MemStream::OpenOnRef(bytes), nullptr, nullptr, nullptr);
        if (!handle)
            return;
        BUDI_PlayFile(handle, &port);
        tagRECT box;
        BUDI_GetPreviewExtent(handle, &box);
        int hasText = 0;
        int hasGraphics = 0;
        BUDI_CheckTextInZUL(handle, &hasText, &hasGraphics);
        for (int page = 1; page <= std::min(BUDI_GetPageCount(handle), kPagesPlayed); ++page) {
            BUDI_GetExtents(handle, page, &box);
            BUDI_PlayPage(handle, page, &port);
        }
        BUDI_TermPlayer(handle);
    });
}
