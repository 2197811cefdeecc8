// Angles in the three units in use: radians, degrees and DRAWANGLE (millionths of a degree, in 32 bits).
// Every angle is positive from the +x axis towards the +y axis.
#pragma once

#include <cstdint>

#include "vekplatform/export.h"
#include "vekplatform/math/vector.h"

namespace TamMath {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTwoPi = 2 * kPi;
inline constexpr double kHalfPi = kPi / 2;
inline constexpr double kRadiansPerDegree = kPi / 180;

namespace Radians {

/// The same direction in [0, 2π).
VEKPLATFORM_API double NormalizeAngle(double angle);

/// The direction of `v` in [0, 2π); 0 for the null vector.
VEKPLATFORM_API double VectorToAngle(Vector2d v);

/// The vector of the given direction and length.
VEKPLATFORM_API Vector2d AngleToVector(double angle, double length = 1.0);

/// The angle in [0, 2π) that turns direction `from` into direction `to`; 0 when either is null.
VEKPLATFORM_API double GetAngle(Vector2d from, Vector2d to);

/// The angle in [0, 2π) that turns the ray from `vertex` through `a` into the ray through `b`.
inline double GetAngle(Vector2d vertex, Vector2d a, Vector2d b) {
    return GetAngle(a - vertex, b - vertex);
}

}  // namespace Radians

namespace Degrees {

/// The angle in [0, 360) that turns direction `from` into direction `to`; 0 when either is null.
VEKPLATFORM_API double GetAngle(Vector2d from, Vector2d to);

}  // namespace Degrees

namespace DRAWANGLE {

inline constexpr int32_t kDegree = 1'000'000;
inline constexpr int32_t kTenthOfDegree = kDegree / 10;
inline constexpr int32_t kQuarterTurn = 90 * kDegree;
inline constexpr int32_t kHalfTurn = 180 * kDegree;
inline constexpr int32_t kFullTurn = 360 * kDegree;
inline constexpr double kRadiansPerUnit = 1.7453292519943295e-8;

constexpr double ToRadians(int32_t angle) {
    return angle * kRadiansPerUnit;
}
constexpr double ToDegrees(int32_t angle) {
    return angle / static_cast<double>(kDegree);
}

/// Rounded half away from zero, and not brought into one turn.
inline int32_t FromRadians(double radians) {
    return vek::Round(radians / kRadiansPerUnit);
}
inline int32_t FromDegrees(double degrees) {
    return vek::Round(degrees * kDegree);
}

/// The same direction in [0, kFullTurn). Takes 64 bits so that sums of angles need no care.
constexpr int32_t NormalizeAngle(int64_t angle) {
    const auto remainder = static_cast<int32_t>(angle % kFullTurn);
    return remainder < 0 ? remainder + kFullTurn : remainder;
}

/// The direction of `v` in [0, kFullTurn); 0 for the null vector.
VEKPLATFORM_API int32_t VectorToAngle(Vector2d v);

/// The vector of the given direction and length; exact for whole quarter turns.
VEKPLATFORM_API Vector2d AngleToVector(int32_t angle, double length = 1.0);

/// The angle in [0, kFullTurn) that turns the ray from `vertex` through `a` into the ray through `b`.
VEKPLATFORM_API int32_t GetFineAngle(tagPOINT vertex, tagPOINT a, tagPOINT b);

}  // namespace DRAWANGLE

}  // namespace TamMath
