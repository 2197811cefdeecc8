// Pixel comparison as an assertion:  EXPECT_TRUE(PicturesMatch(PictureOf(image), expected, {.levels = 1}));
#pragma once

#include <gtest/gtest.h>

#include "support/platform/picture.h"

namespace support {

/// A failure writes both pictures and their difference, named after the running test.
inline testing::AssertionResult PicturesMatch(const Picture& actual, const Picture& expected,
                                              const Tolerance& tolerance = {}) {
    const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(test.test_suite_name()) + "." + test.name() + "." +
                             std::to_string(test.result()->total_part_count());
    const std::string complaint = ComparePictures(actual, expected, tolerance, name);
    return complaint.empty() ? testing::AssertionSuccess() : testing::AssertionFailure() << complaint;
}

}  // namespace support
