// Fills, outlines, lenses and visuals loaded from an archive, plain or for a file version.
#include <optional>

#include "harness/target.h"
#include "vekgfx/core/archive.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/ptr_remapper.h"
#include "vekgfx/core/visual/fill_visual.h"
#include "vekgfx/core/visual/halo_visual.h"
#include "vekgfx/core/visual/lens_visual.h"
#include "vekgfx/core/visual/outline_visual.h"
#include "vekplatform/color/color_context.h"

namespace {

template <class Record>
void Load(std::span<const uint8_t> bytes, std::optional<uint16_t> version) {
    udi::NoPtrRemapper remapper;
    TamUtils::Serialization::StreamIO io(TamUtils::MemStream::OpenOnRef(bytes));
    const TamClr::ColorArchiveContext context{&ColorSystem::ColorContext::GetApplicationDefaultColorContext()};
    udi::InputArchive plain(remapper, io, context);
    udi::InputArchiveVersioned versioned(remapper, io, context, version.value_or(0));
    Record record;
    try {
        record.LoadFrom(version ? versioned : plain);
    } catch (int) {
        // A record whose main block is missing says so by throwing its number.
    }
}

}  // namespace

VEKGFX_FUZZ_TARGET(attribute_archive) {
    if (bytes.size() < 3)
        return;
    // The first byte picks the record, the next two a file version, or none when they are zero.
    const uint16_t version = static_cast<uint16_t>(bytes[1] | bytes[2] << 8);
    const std::optional<uint16_t> fileVersion = version ? std::optional(version) : std::nullopt;
    const auto rest = bytes.subspan(3);
    switch (bytes[0] % 12) {
        case 0: Load<TOV_FILL>(rest, fileVersion); break;
        case 1: Load<TOV_OUTLINE>(rest, fileVersion); break;
        case 2: Load<GLASS_LENS>(rest, fileVersion); break;
        case 3: Load<MAGNIFY_LENS>(rest, fileVersion); break;
        case 4: Load<FISHEYE_LENS>(rest, fileVersion); break;
        case 5: Load<WIREFRAME>(rest, fileVersion); break;
        case 6: Load<BITMAP_LENS>(rest, fileVersion); break;
        case 7: Load<TOV_LENS>(rest, fileVersion); break;
        case 8: Load<TOV_VISUAL_FILL>(rest, fileVersion); break;
        case 9: Load<TOV_VISUAL_OUTLINE>(rest, fileVersion); break;
        case 10: Load<TOV_VISUAL_LENS>(rest, fileVersion); break;
        default: Load<TOV_VISUAL_HALO>(rest, fileVersion); break;
    }
}
