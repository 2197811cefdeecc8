// Sines come from a table of whole degrees, so that threads lie in the same places on every machine.
#include "render/outline/wideline/tenths.h"

#include <array>
#include <cmath>

#include "vekplatform/math/device_rect.h"
#include "vekplatform/math/rounding.h"

namespace VekGfx::wideline {
namespace {

constexpr int kDegree = 10;
constexpr double kTenthsPerRadian = 572.9578;

/// Rounded to nearest, but for 47 degrees, which drawings have always had one higher.
constexpr std::array<int32_t, 91> kSines{
    0,     286,   572,   857,   1143,  1428,  1713,  1997,  2280,  2563,  2845,  3126,  3406,  3686,  3964,  4240,
    4516,  4790,  5063,  5334,  5604,  5872,  6138,  6402,  6664,  6924,  7182,  7438,  7692,  7943,  8192,  8438,
    8682,  8923,  9162,  9397,  9630,  9860,  10087, 10311, 10531, 10749, 10963, 11174, 11381, 11585, 11786, 11983,
    12176, 12365, 12551, 12733, 12911, 13085, 13255, 13421, 13583, 13741, 13894, 14044, 14189, 14330, 14466, 14598,
    14726, 14849, 14968, 15082, 15191, 15296, 15396, 15491, 15582, 15668, 15749, 15826, 15897, 15964, 16026, 16083,
    16135, 16182, 16225, 16262, 16294, 16322, 16344, 16362, 16374, 16382, 16384};

// The product is formed in 64 bits, and halves round away from zero on both sides: a sine of 8192
// times 3 gives 2, and times -3 gives -2.
int32_t Times(int32_t q14, int32_t length) {
    const int64_t product = int64_t{q14} * length;
    const int64_t magnitude = (std::abs(product) + kQ14One / 2) / kQ14One;
    return vek::Saturate(product < 0 ? -magnitude : magnitude);
}

}  // namespace

// Tenths are interpolated between whole degrees: 455 gives 11585 plus half of 201, rounded to 101,
// so 11686. At 900 the rest is zero, which keeps the lookup from reading past the table.
int32_t SinTenths(int angle) {
    const int degrees = angle / kDegree;
    const int rest = angle % kDegree;
    return kSines[degrees] + (rest == 0 ? 0 : MulDiv(kSines[degrees + 1] - kSines[degrees], rest, kDegree));
}

// The angle is folded into the first quarter, and the half it lies in sets the sign: 2100 folds to
// 300 and gives +8192.
int32_t NegSinQ14(int angle) {
    const int inHalf = Normalized(angle) % kHalfTurn;
    const int32_t sine = SinTenths(inHalf > kQuarterTurn ? kHalfTurn - inHalf : inHalf);
    return Normalized(angle) < kHalfTurn ? -sine : sine;
}

// The negated sine of an angle a quarter turn back is the cosine, so 0 gives the full length.
int32_t CosTimes(int angle, int32_t length) {
    return Times(NegSinQ14(angle - kQuarterTurn), length);
}

int32_t NegSinTimes(int angle, int32_t length) {
    return Times(NegSinQ14(angle), length);
}

// y is negated because it points down: (0, 1) has the angle 2700.
int GetVectorAngle(tagPOINT vector) {
    return Normalized(vek::Round(std::atan2(-static_cast<double>(vector.y), vector.x) * kTenthsPerRadian));
}

// When `high` is not above `low` the range runs through 0: from 3500 to 100 it holds 3590 and 50.
// Equal bounds admit every angle but the bound itself.
bool IsAngleBetween(int angle, int low, int high) {
    angle = Normalized(angle);
    low = Normalized(low);
    high = Normalized(high);
    return high <= low ? angle > low || angle < high : angle > low && angle < high;
}

}  // namespace VekGfx::wideline
