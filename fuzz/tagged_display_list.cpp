// Display lists of the tagged 64-bit form, read as a file browser reads them and played whole into ports.
#include "harness/ports.h"
#include "harness/target.h"
#include "vekgfx/displaylist/interface.h"
#include "vekplatform/color/color_style_sheet.h"
#include "vekplatform/io/stream.h"

VEKGFX_FUZZ_TARGET(tagged_display_list) {
    // What a file browser reads without keeping a player.
    const TamUtils::Stream stream = TamUtils::MemStream::OpenOnRef(bytes);
    std::u16string keywords;
    std::u16string notes;
    BUDI_GetKeywordsAndNotes(stream, keywords, notes);
    tagRECT bbox{};
    BUDI_GetBBox(stream, bbox);
    std::vector<unsigned char> thumbnail;
    BUDI_GetThumbnail(stream, thumbnail);
    delete BUDI_GetColorStyleSheet(stream);
    fuzz::PlayIntoPorts([&](IUDI& port) {
        BUDIINTERFACE* handle = BUDI_StartPlayer(TamUtils::MemStream::OpenOnRef(bytes), nullptr, nullptr, nullptr);
        if (!handle)
            return;
        BUDI_PlayFile(handle, &port);
        BUDI_TermPlayer(handle);
    });
}
