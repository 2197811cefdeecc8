// Colours for tests: a second opinion from lcms2, a context with other profiles, and a few spots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "vekplatform/color/color_context.h"
#include "vekplatform/color/color_spec.h"

/// How GoogleTest shows a colour.
void PrintTo(const CLR_COLORSPEC& color, std::ostream* out);

namespace support {

/// lcms2 called directly, with the profiles of two contexts and the intent of the second.
/// Pixels are B, G, R; C, M, Y, K; grey; or L, a + 128, b + 128.
class ReferenceTransform {
public:
    ReferenceTransform(const ColorSystem::ColorContext& source, ColorSystem::ColorModel from,
                       const ColorSystem::ColorContext& destination, ColorSystem::ColorModel to);

    void Apply(const uint8_t* source, uint8_t* destination, size_t count) const;
    std::vector<uint8_t> Apply(std::span<const uint8_t> pixels) const;

private:
    std::shared_ptr<void> m_transform;
    size_t m_sourceSize;
    size_t m_destinationSize;
};

const ColorSystem::ColorContext& DefaultContext();
/// The default context with a wide-gamut RGB profile in place of sRGB.
ColorSystem::ColorContext WideGamutContext();
/// The default context with the plain CMYK formula, whose results can be worked out by hand.
ColorSystem::ColorContext PlainCmykContext();
ColorSystem::ColorContext BlendingInCmyk(ColorSystem::ColorContext context = DefaultContext());

/// The named ink `name` at `density` percent.
CLR_COLORSPEC NamedInk(std::u16string_view name, const CLR_COLORSPEC& base, int density = 100);

// The inks of a small spot palette.
inline constexpr uint16_t kSpotOrangeId = 21;   ///< "Test Orange", CMYK 0, 50, 100, 0
inline constexpr uint16_t kSpotVioletId = 266;  ///< "Test Violet", RGB 120, 40, 200

/// Adds these inks to kSpotPalette. May be called again.
void InstallTestSpotPalette();

}  // namespace support
