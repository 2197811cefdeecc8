// A full step of the bulge takes the relative radius u to sin(u π/2); a step of the pinch is its inverse.
#include "vekgfx/core/fisheye.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

#include "vekplatform/math/rounding.h"

namespace {

// Moves points in place towards or away from the rim of a circular lens. Each point is turned into
// an angle and a distance from the centre, the distance is warped in repeated steps, and the point
// is rebuilt from both.
constexpr double kAngleUnitsPerRadian = 1000;

double Step(double distance, const FisheyeParams& lens, double weight) {
    const double u = distance / lens.radius;
    const double stepped =
        lens.magnitude > 0 ? std::sin(u * std::numbers::pi / 2) : std::asin(u) * 2 / std::numbers::pi;
    // With radius 1000 and distance 500, a full bulge step gives sin(π/4) = 0.707 and so 707; a
    // full pinch step gives 1/3 and so 333.
    return std::trunc(std::clamp(u + weight * (stepped - u), 0.0, 1.0) * lens.radius);
}

double WarpedDistance(double distance, const FisheyeParams& lens) {
    constexpr int64_t kStep = FisheyeParams::kFullStep;
    // A magnitude of 2.5 full steps runs with weights 1, 1 and 0.5. Distances at or beyond the
    // radius skip the loop, which also keeps a zero radius from being divided by.
    for (int64_t rest = std::abs(int64_t{lens.magnitude}); rest > 0 && distance < lens.radius; rest -= kStep) {
        const double next = Step(distance, lens, static_cast<double>(std::min(rest, kStep)) / kStep);
        if (next == distance)
            break;  // further steps would not move it either
        distance = next;
    }
    return distance;
}

}  // namespace

int FisheyeTransform(const FisheyeParams* lens, tagPOINT* points, unsigned int count) {
    for (tagPOINT& point : std::span(points, count)) {
        const double dx = static_cast<double>(point.x) - lens->centerX;
        const double dy = static_cast<double>(point.y) - lens->centerY;
        const double angle = std::trunc(std::atan2(dy, dx) * kAngleUnitsPerRadian) / kAngleUnitsPerRadian;
        const double distance = WarpedDistance(std::trunc(std::sqrt(dx * dx + dy * dy)), *lens);
        point = {vek::Saturate(vek::Round<int64_t>(std::cos(angle) * distance) + lens->centerX),
                 vek::Saturate(vek::Round<int64_t>(std::sin(angle) * distance) + lens->centerY)};
    }
    return 1;
}
