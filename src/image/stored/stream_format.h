// The layout of a whole image in a stream. After UDII_ImageHdr come, where present and in this order: the link's name,
// a duotone block, the colour space, the plate table, a raster record for each plate, one for the mask, the EPS data.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "image/stored/channel.h"
#include "vekplatform/color/device_n.h"

namespace VekGfx::image {

using Bytes = std::vector<uint8_t>;

static_assert(sizeof(UDII_ImageHdr) == 32);

/// The version of a header that holds opacity and mask operation.
inline constexpr uint16_t kMergeSettingsVersion = 2;

// The flags of the header.
inline constexpr uint16_t kHasFixedDuotone = 0x01;
inline constexpr uint16_t kHasPlateTable = 0x02;
inline constexpr uint16_t kOverprints = 0x04;
inline constexpr uint16_t kHasColorSpace = 0x08;
inline constexpr uint16_t kHasArchivedDuotone = 0x10;

// The blocks, each with the length that it starts with, if any. One that cannot be made is empty.

Bytes FixedDuotoneBlock(const DUOTONEIUI& duotone, const ColorSystem::ColorContext& context);
Bytes ArchivedDuotoneBlock(const DUOTONEIUI& duotone, const ColorSystem::ColorContext& context);
Bytes ColorSpaceBlock(const WClrColorSpaceDeviceN& space, const ColorSystem::ColorContext& context);
Bytes PlateTableBlock(const WClrColorSpaceDeviceN& space, const ColorSystem::ColorContext& context);

/// Null for a block that is cut short or makes no sense.
std::unique_ptr<DUOTONEIUI> ReadFixedDuotone(const Channel& channel);
std::unique_ptr<DUOTONEIUI> ReadArchivedDuotone(const Channel& channel, const ColorSystem::ColorContext& context);

/// The plates of a stream.
struct StoredPlates {
    WClrColorSpaceDeviceN space;
    /// A space orders its plates by kind, which a table need not do: the plate that each raster record belongs to.
    std::vector<int> plateOfRecord;

    static StoredPlates InOrderOf(const WClrColorSpaceDeviceN& space);
};

/// Consumes the table, and fills `plates` from it unless they are known already. False when either fails.
bool ReadPlateTable(const Channel& channel, const ColorSystem::ColorContext& context,
                    std::optional<StoredPlates>& plates);

/// The same for the colour space. False only when the block is cut short: one that makes no sense fills nothing.
bool ReadColorSpace(const Channel& channel, const ColorSystem::ColorContext& context,
                    std::optional<StoredPlates>& plates);

}  // namespace VekGfx::image
