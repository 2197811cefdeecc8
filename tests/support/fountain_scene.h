// A turned fountain from red to blue in a square, and what it must look like.
#pragma once

#include <algorithm>
#include <cmath>

#include "support/fills.h"
#include "support/platform/picture.h"
#include "vekplatform/math/angle.h"

namespace support {

// One combination of fountain type and spread method, drawn two ways: `Fountain` sets up the fill
// under test, and `Expected` works out the same picture pixel by pixel from a formula. Both take
// scale and angle from the constants here.
struct FountainScene {
    static constexpr int kSide = 64;  ///< Pixels.
    static constexpr double kScale = 0.6;
    static constexpr double kAngle = 0.5;
    /// Two of its steps, and a pixel at the colour jumps.
    static constexpr Tolerance kTolerance{.levels = 8, .radius = 1, .outliers = 0.002};

    TOV_FOUNTAINFILL Fountain() const {
        TOV_FOUNTAINFILL fountain = MakeFountain(type);
        fountain.SetSpreadMethod(spread);
        // A step is about 255 / 64, or 4 levels, so the 8 levels of `kTolerance` are two steps.
        fountain.SetNumSteps(64);
        fountain.SetMatrix(TamMath::ConstructScaledRotationMatrix(kScale, kScale, kAngle));
        return fountain;
    }

    Picture Expected() const {
        return DrawPicture(kSide, kSide, [&](int x, int y) {
            // Pixel centres are measured from the middle of the square, then turned back by the
            // angle and divided by 19.2 pixels (0.6 * 32). The square's edges lie about 1.67 units
            // out, so the spread method shows beyond the fill's own range.
            const TamMath::Vector2d offset{x + 0.5 - kSide / 2, y + 0.5 - kSide / 2};
            const auto blue = vek::Round<uint8_t>(
                255 * PositionAt(TamMath::ConstructRotationMatrix(-kAngle)(offset) / (kScale * kSide / 2)));
            return Rgba{static_cast<uint8_t>(255 - blue), 0, blue};
        });
    }

    double PositionAt(TamMath::Vector2d p) const {
        const bool pads = spread == TovFountainFillSpreadMethod::Pad;
        switch (type) {
            case ClrFountainFillType::Linear: return Spread((p.x + 1) / 2);
            case ClrFountainFillType::Radial: return 1 - Spread(Length(p));
            case ClrFountainFillType::Rectangular: return 1 - Spread(std::max(std::abs(p.x), std::abs(p.y)));
            default:
                // A full turn spans one unit when padding, but two otherwise, so that a repeat or
                // a reflection can be seen.
                return Spread(TamMath::Radians::VectorToAngle({-p.x, p.y}) / (pads ? TamMath::kTwoPi : TamMath::kPi));
        }
    }

    double Spread(double t) const {
        if (spread == TovFountainFillSpreadMethod::Pad)
            return std::clamp(t, 0.0, 1.0);
        // For t = 1.25, repeating gives 0.25, while the last formula reflects it to |1.25 - 2| =
        // 0.75.
        return spread == TovFountainFillSpreadMethod::Repeat ? t - std::floor(t) : std::abs(t - 2 * std::round(t / 2));
    }

    static std::vector<FountainScene> All() {
        std::vector<FountainScene> scenes;
        for (uint16_t type = 1; type <= 4; ++type) {
            for (uint16_t spread = 0; spread <= 2; ++spread)
                scenes.push_back({ClrFountainFillType{type}, TovFountainFillSpreadMethod{spread}});
        }
        return scenes;
    }

    ClrFountainFillType type = ClrFountainFillType::Linear;
    TovFountainFillSpreadMethod spread = TovFountainFillSpreadMethod::Pad;
};

}  // namespace support
