// The arithmetic of threads: angles in tenths of a degree, from +x towards -y, and sines scaled by 16384.
#pragma once

#include <cstdint>

#include "vekplatform/math/geometry.h"

namespace VekGfx::wideline {

inline constexpr int kQuarterTurn = 900;
inline constexpr int kHalfTurn = 2 * kQuarterTurn;
inline constexpr int kFullTurn = 4 * kQuarterTurn;
inline constexpr int32_t kQ14One = 16384;

/// The same direction in [0, kFullTurn).
constexpr int Normalized(int angle) {
    return (angle % kFullTurn + kFullTurn) % kFullTurn;
}

/// For an angle from 0 to a quarter turn.
int32_t SinTenths(int angle);
int32_t NegSinQ14(int angle);

/// Rounded and saturated.
int32_t CosTimes(int angle, int32_t length);
int32_t NegSinTimes(int angle, int32_t length);
inline tagPOINT VectorAt(int angle, int32_t length) {
    return {CosTimes(angle, length), NegSinTimes(angle, length)};
}

/// In [0, kFullTurn); 0 for the zero vector.
int GetVectorAngle(tagPOINT vector);

/// Whether `angle` lies strictly inside the turn from `low` to `high`.
bool IsAngleBetween(int angle, int low, int high);

}  // namespace VekGfx::wideline
