// The operations that merge a source with a destination. Raster operations and the merge modes of transparencies
// are this one table, which gives each formula both for pixels and for shader programs.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "vekplatform/raster/types.h"

// The result of every operation is mixed into the destination by coverage times opacity.
// Any number that is not listed is a copy.

inline constexpr RIPROP kRopCopy = 0;

// Bitwise, on the stored bytes.
inline constexpr RIPROP kRopAnd = 1;
inline constexpr RIPROP kRopOr = 2;
inline constexpr RIPROP kRopXor = 3;
inline constexpr RIPROP kRopAndNotSource = 4;
inline constexpr RIPROP kRopNotDestination = 5;
inline constexpr RIPROP kRopNotSource = 6;  ///< Inverts the destination when there is no source.

// Blend modes work on amounts of light, so inks are complemented first. They copy the fourth byte of RGBA and BGRA
// pixels and the a and b of Lab ones.
inline constexpr RIPROP kRopAdd = 7;
inline constexpr RIPROP kRopSubtract = 8;
inline constexpr RIPROP kRopMultiply = 9;
inline constexpr RIPROP kRopDifference = 10;
inline constexpr RIPROP kRopLighten = 11;
inline constexpr RIPROP kRopDarken = 12;
inline constexpr RIPROP kRopHue = 13;
inline constexpr RIPROP kRopSaturation = 14;
inline constexpr RIPROP kRopColor = 15;
inline constexpr RIPROP kRopLuminosity = 16;
inline constexpr RIPROP kRopDivide = 17;
inline constexpr RIPROP kRopLinearBurn = 18;
inline constexpr RIPROP kRopLinearLight = 19;
inline constexpr RIPROP kRopPinLight = 20;
inline constexpr RIPROP kRopVividLight = 24;
inline constexpr RIPROP kRopHardMix = 27;
inline constexpr RIPROP kRopScreen = 28;
inline constexpr RIPROP kRopOverlay = 29;
inline constexpr RIPROP kRopSoftLight = 30;
inline constexpr RIPROP kRopHardLight = 31;
inline constexpr RIPROP kRopColorDodge = 33;
inline constexpr RIPROP kRopColorBurn = 34;
inline constexpr RIPROP kRopClear = 35;  ///< Black, and transparent where the destination has a transparency.
inline constexpr RIPROP kRopExclusion = 36;

/// On CMYK, ink and coverage pixels a source channel of 0 leaves the destination and any other replaces it.
/// Other types are multiplied.
inline constexpr RIPROP kRopOverprint = 37;

// These take a background B out of a destination D that was laid over it with coverage a: D = (D - (1 - a) B) / a,
// unchanged where a is 0.
inline constexpr RIPROP kRopUnmergeColor = 38;  ///< B is the source and a the coverage that it comes through.
inline constexpr RIPROP kRopUnmergeImage = 41;  ///< B is the source and a the destination's alpha, here no clip.

// The rest of an operation word. Bits that are not named change nothing.
inline constexpr RIPROP kRopOperationBits = 0xFFFF;
inline constexpr RIPROP kRopUseSourceMask = 0x10000;
inline constexpr RIPROP kRopUseSourceAlpha = 0x20000;
inline constexpr int kRopDestinationChannelShift = 24;
inline constexpr int kRopSourceChannelShift = 28;

/// Reads one channel of the source as grey, and changes only one channel of the destination. Channels count from 1
/// in byte order; 0 stands for the whole pixel.
constexpr RIPROP RopChannels(uint32_t sourceChannel, uint32_t destinationChannel) {
    return sourceChannel << kRopSourceChannelShift | destinationChannel << kRopDestinationChannelShift;
}
inline constexpr RIPROP kRopGrayToFourthByte = RopChannels(1, 4);
inline constexpr RIPROP kRopFourthByteToGray = RopChannels(4, 1);

namespace vek {

/// A bitwise operation or a blend mode.
struct MergeMode {  // NOLINT(clang-analyzer-optin.performance.Padding): a small table, in reading order
    enum class Kind {
        Bitwise,
        Separable,     ///< Each channel on its own.
        NonSeparable,  ///< Three channels of a pixel together.
    };

    RIPROP operation;
    std::string_view name;
    Kind kind;
    /// Merges `count` bytes of each side into `result`, which may be either of them. A non-separable mode takes
    /// whole pixels of R, G, B.
    void (*merge)(const uint8_t* source, const uint8_t* destination, uint8_t* result, size_t count);
    /// The same as an expression of Skia's shading language in `s` and `d`; see MergeModeShaderSource.
    std::string_view formula;
};

/// The modes from kRopAnd to kRopExclusion, in the order of their numbers.
VEKPLATFORM_API std::span<const MergeMode> MergeModes();

/// The mode of an operation word; null for a copy, for overprinting and for the unmerges.
VEKPLATFORM_API const MergeMode* FindMergeMode(RIPROP operation);

/// Shading-language text that defines `float3 merge(float3 s, float3 d)` for source and destination colours that
/// are not premultiplied. It answers `s` for an operation that is no mode.
VEKPLATFORM_API std::string MergeModeShaderSource(RIPROP operation);

}  // namespace vek
