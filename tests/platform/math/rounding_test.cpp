/*
 * Pins how numbers become integers: halves go away from zero, values beyond the target type stop
 * at its nearest bound, and NaN becomes zero.
 */
#include "vekplatform/math/rounding.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Rounding, HalvesGoAwayFromZero) {
    EXPECT_EQ(vek::Round(2.5), 3);
    EXPECT_EQ(vek::Round(-2.5), -3);
    EXPECT_EQ(vek::Round(-2.49), -2);
}

TEST(Rounding, ValuesOutOfRangeSaturate) {
    EXPECT_EQ(vek::Round(1e30), INT32_MAX);
    EXPECT_EQ(vek::Saturate(-1e30f), INT32_MIN);
    EXPECT_EQ(vek::Saturate(std::nan("")), 0);
    EXPECT_EQ(vek::Saturate(int64_t{1} << 40), INT32_MAX);
    EXPECT_EQ(vek::Saturate<uint8_t>(-3), 0);
    EXPECT_EQ(vek::Saturate<int64_t>(1e19), INT64_MAX);
}

}  // namespace
