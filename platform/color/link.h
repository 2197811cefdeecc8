// A link converts packed pixels from one profile to another: by lcms2 where both ends have ICC data, by formula where
// not, and with the exceptions that printing asks for. Links are costly to build, so they are cached.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vekplatform/color/color_context.h"

namespace vek::color {

/// The most pixels that one call converts; buffers between the stages of a conversion hold this many.
inline constexpr size_t kChunkPixels = 512;

/// Room for a chunk of pixels of any working model.
using Chunk = uint8_t[kChunkPixels * 4];

/// A null profile stands for Lab.
struct LinkKey {
    const ColorSystem::ColorProfile* from = nullptr;
    const ColorSystem::ColorProfile* to = nullptr;
    ColorSystem::RenderingIntent intent{};

    bool operator==(const LinkKey&) const = default;
};

/// Converts up to kChunkPixels pixels between two different profiles and two buffers that do not overlap.
/// False, with nothing written, when lcms2 cannot join the profiles.
bool ApplyLink(const LinkKey& key, const uint8_t* source, uint8_t* destination, size_t count);

}  // namespace vek::color
