// Directions and the angles between them.
#include "vekplatform/math/angle.h"

#include <cmath>

namespace TamMath {

double Radians::NormalizeAngle(double angle) {
    double turned = std::fmod(angle, kTwoPi);
    if (turned < 0)
        turned += kTwoPi;
    // A tiny negative angle plus one turn rounds to the full turn.
    return turned < kTwoPi ? turned : 0.0;
}

double Radians::VectorToAngle(Vector2d v) {
    // atan2 would give a half turn for a null vector with a negative zero in it.
    return v == Vector2d{} ? 0.0 : NormalizeAngle(std::atan2(v.y, v.x));
}

Vector2d Radians::AngleToVector(double angle, double length) {
    return {length * std::cos(angle), length * std::sin(angle)};
}

double Radians::GetAngle(Vector2d from, Vector2d to) {
    return VectorToAngle({Dot(from, to), Cross(from, to)});
}

double Degrees::GetAngle(Vector2d from, Vector2d to) {
    const double degrees = Radians::GetAngle(from, to) / kRadiansPerDegree;
    return degrees < 360 ? degrees : 0.0;
}

int32_t DRAWANGLE::VectorToAngle(Vector2d v) {
    return NormalizeAngle(FromRadians(Radians::VectorToAngle(v)));
}

Vector2d DRAWANGLE::AngleToVector(int32_t angle, double length) {
    switch (NormalizeAngle(angle)) {
        case 0: return {length, 0.0};
        case kQuarterTurn: return {0.0, length};
        case kHalfTurn: return {-length, 0.0};
        case 3 * kQuarterTurn: return {0.0, -length};
        default: return Radians::AngleToVector(ToRadians(angle), length);
    }
}

int32_t DRAWANGLE::GetFineAngle(tagPOINT vertex, tagPOINT a, tagPOINT b) {
    return NormalizeAngle(FromRadians(Radians::GetAngle(ToVector(vertex), ToVector(a), ToVector(b))));
}

}  // namespace TamMath
