// The stored form of a fill and of all its areas but the fountain.
#include <algorithm>

#include "core/fill/fill_blocks.h"
#include "core/fill/live_area.h"
#include "core/record_fields.h"
#include "vekgfx/core/fill.h"

using namespace VekGfx;

namespace {

/// Older files have two unused bytes before the last field of a texture's recipe.
constexpr uint16_t kFirstVersionWithoutTexturePadding = 2000;

// Whether the recipe has the two extra bytes: a file of version 1999 has them, one of version 2000
// does not, and an archive without a version is treated as new. Saving and loading must both ask
// this, each with its own versioned type, or their layouts drift apart.
template <class VersionedArchive, class Archive>
bool PadsTextures(const Archive& archive) {
    const auto* versioned = dynamic_cast<const VersionedArchive*>(&archive);
    return versioned && versioned->GetFileVersion() < kFirstVersionWithoutTexturePadding;
}

// Takes the tiling by value, so that turning the flags into their stored form does not touch the
// fill being saved.
void SaveTiling(udi::OutputArchive& archive, TOV_TILING tiling) {
    tiling.flags = TOV_TILING::ToStoredFlags(tiling.flags);
    archive.Write(tiling);
}

void LoadTiling(udi::InputArchive& archive, TOV_TILING& tiling) {
    archive.Read(tiling);
    tiling.flags = TOV_TILING::FromStoredFlags(tiling.flags);
}

}  // namespace

bool TOV_FILL::SaveIn(udi::OutputArchive& archive) const {
    // The identifier has a block of its own, so the main block's layout does not depend on it and
    // a reader that does not know the tag can skip it.
    archive.WriteBlock(kFillIdentifierTag, [&] { archive.Write(m_identifier); });
    return SaveMainBlock(archive, [&] {
        archive.Write(m_type);
        VisitLiveArea(
            m_type, [&](const auto& area) { SaveNested(archive, area); }, *this);
    });
}

// Reads the type and then the area it selects, each area being a complete block sequence of its
// own inside the main block. An area without a main block therefore throws `kMissingMainBlock` out
// of this call as well.
bool TOV_FILL::LoadFrom(udi::InputArchive& archive) {
    Clear();
    const auto readMain = [&] {
        archive.Read(m_type);
        // This must follow the reading of the type, which says which area's data comes next.
        VisitLiveArea(
            m_type, [&](auto& area) { LoadNested(archive, area); }, *this);
    };
    return LoadFillBlocks(archive, readMain, kFillIdentifierTag, [&] { archive.Read(m_identifier); });
}

bool TOV_UNIFORMFILL::SaveIn(udi::OutputArchive& archive) const {
    return SaveMainBlock(archive, [&] {
        SaveNested(archive, color);
        archive.Write(screen);
    });
}

bool TOV_UNIFORMFILL::LoadFrom(udi::InputArchive& archive) {
    Clear();
    return LoadFillBlocks(archive, [&] {
        LoadNested(archive, color);
        archive.Read(screen);
    });
}

bool TOV_PSFILL::SaveIn(udi::OutputArchive& archive) const {
    return SaveMainBlock(archive, [&] {
        archive.Write(functionId, parameterCount);
        // The whole array is stored whatever the count, so the block has the same size for each
        // PostScript fill.
        archive.WriteArray(parameters);
    });
}

bool TOV_PSFILL::LoadFrom(udi::InputArchive& archive) {
    Clear();
    return LoadFillBlocks(archive, [&] {
        archive.Read(functionId, parameterCount);
        // The count comes from the file and is brought into the array's range, so -3 becomes 0 and
        // one that is too large becomes `kMaxParameters`. The array is read whole in either case,
        // so the correction does not shift what follows.
        parameterCount = std::clamp<int16_t>(parameterCount, 0, kMaxParameters);
        archive.ReadBytes(parameters.data(), sizeof parameters);
    });
}

bool TOV_MONOBMPFILL::SaveIn(udi::OutputArchive& archive) const {
    return SaveMainBlock(archive, [&] {
        SaveHandle(archive, bitmap);
        SaveTiling(archive, tiling);
        SaveNested(archive, foreground);
        SaveNested(archive, background);
        archive.Write(screen);
    });
}

bool TOV_MONOBMPFILL::LoadFrom(udi::InputArchive& archive) {
    Clear();
    return LoadFillBlocks(archive, [&] {
        // The fields carry no tags within the block, so this order has to match `SaveIn` exactly.
        LoadHandle(archive, bitmap);
        LoadTiling(archive, tiling);
        LoadNested(archive, foreground);
        LoadNested(archive, background);
        archive.Read(screen);
    });
}

bool TOV_VECTORFILL::SaveIn(udi::OutputArchive& archive) const {
    // Kept outside the main block; when a file lacks it, `contentRect` stays as `Clear` left it.
    archive.WriteBlock(kPatternContentRectTag, [&] { archive.Write(contentRect); });
    return SaveMainBlock(archive, [&] {
        SaveTiling(archive, tiling);
        archive.Write(mappingRect, tempFile);
    });
}

bool TOV_VECTORFILL::LoadFrom(udi::InputArchive& archive) {
    Clear();
    const auto readMain = [&] {
        LoadTiling(archive, tiling);
        archive.Read(mappingRect, tempFile);
    };
    return LoadFillBlocks(archive, readMain, kPatternContentRectTag, [&] { archive.Read(contentRect); });
}

// Unlike the areas, the recipe has no block or end tag. It can be read only at its place inside
// the texture's main block, and each change of a field's size or order changes the file format.
// Names and parameters are written at full length for that reason.
bool TOV_TXRINFO::SaveIn(udi::OutputArchive& archive) const {
    archive.Write(id, hostValues[0], hostValues[1]);
    for (const Name& name : names)
        archive.WriteUTF16(name.data(), name.size());
    archive.Write(parameterCount);
    archive.WriteBytes(parameters.data(), sizeof parameters);
    if (PadsTextures<udi::OutputArchiveVersioned>(archive))
        archive.Write(uint16_t{0});
    return archive.Write(hostOptions);
}

bool TOV_TXRINFO::LoadFrom(udi::InputArchive& archive) {
    Clear();
    archive.Read(id, hostValues[0], hostValues[1]);
    for (Name& name : names)
        archive.ReadUTF16(name.data(), name.size());
    // The count is unsigned, so only the upper bound needs enforcing. All parameters are read
    // regardless of it.
    parameterCount = std::min(archive.ReadValue<uint16_t>(), kMaxParameters);
    archive.ReadBytes(parameters.data(), sizeof parameters);
    // The padding is read and dropped; otherwise `hostOptions` would start two bytes too early.
    if (PadsTextures<udi::InputArchiveVersioned>(archive))
        archive.ReadValue<uint16_t>();
    return archive.Read(hostOptions);
}

bool TOV_TEXTUREFILL::SaveIn(udi::OutputArchive& archive) const {
    return SaveMainBlock(archive, [&] {
        // The base class writes its complete sequence, end tag included, and the recipe follows
        // directly after it. The class name in the call is essential: without it the function
        // would call itself.
        TOV_VECTORFILL::SaveIn(archive);
        info.SaveIn(archive);
    });
}

bool TOV_TEXTUREFILL::LoadFrom(udi::InputArchive& archive) {
    Clear();
    return LoadFillBlocks(archive, [&] {
        // This clears and loads only the base part, which is why the recipe can be read after it
        // without being lost.
        TOV_VECTORFILL::LoadFrom(archive);
        info.LoadFrom(archive);
    });
}

bool TOV_HATCHLINE::SaveIn(udi::OutputArchive& archive) const {
    return SaveMainBlock(archive, [&] {
        archive.Write(origin, stagger, spacing, angle);
        SaveNested(archive, outline);
    });
}

bool TOV_HATCHLINE::LoadFrom(udi::InputArchive& archive) {
    Clear();
    return LoadFillBlocks(archive, [&] {
        archive.Read(origin, stagger, spacing, angle);
        LoadNested(archive, outline);
    });
}

bool TOV_HATCHFILL::SaveIn(udi::OutputArchive& archive) const {
    return SaveMainBlock(archive, [&] {
        SaveNested(archive, background);
        archive.Write(screen, flags, lengthScale, penWidthScale);
        archive.WriteBytes(names.data(), sizeof names);
        archive.Write(static_cast<uint32_t>(lines.size()));
        // Each line is framed as a sequence of its own, so blocks added to a line later can be
        // skipped without upsetting the next line.
        for (const TOV_HATCHLINE& line : lines)
            SaveNested(archive, line);
    });
}

bool TOV_HATCHFILL::LoadFrom(udi::InputArchive& archive) {
    Clear();
    return LoadFillBlocks(archive, [&] {
        LoadNested(archive, background);
        archive.Read(screen, flags, lengthScale, penWidthScale);
        archive.ReadBytes(names.data(), sizeof names);
        // The count is the file's claim: a line is made only when the one before it was really there.
        const auto count = archive.ReadValue<uint32_t>();
        // A sequence may hold more than one main block, and each runs this code. Without the
        // clearing, lines from the first would count towards the total of the second.
        lines.clear();
        while (archive.IsOK() && lines.size() < count)
            lines.emplace_back().LoadFrom(archive);
    });
}
