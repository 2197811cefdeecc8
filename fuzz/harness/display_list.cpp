/*
 * Asks a display list for everything that can be had without a player, through one stream that all
 * the calls share. The results are dropped; the style sheet comes as a pointer and is deleted.
 */
#include "harness/display_list.h"

#include <string>
#include <vector>

#include "vekgfx/displaylist/interface.h"
#include "vekplatform/color/color_style_sheet.h"
#include "vekplatform/io/stream.h"

namespace fuzz {

void ReadWithoutPlayer(std::span<const uint8_t> bytes) {
    const TamUtils::Stream stream = TamUtils::MemStream::OpenOnRef(bytes);
    std::u16string keywords;
    std::u16string notes;
    BUDI_GetKeywordsAndNotes(stream, keywords, notes);
    tagRECT bbox{};
    BUDI_GetBBox(stream, bbox);
    std::vector<unsigned char> thumbnail;
    BUDI_GetThumbnail(stream, thumbnail);
    delete BUDI_GetColorStyleSheet(stream);
}

}  // namespace fuzz
