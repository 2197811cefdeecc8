// Comparing a scene played from a display list with the same scene sent straight to the Skia port.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "support/platform/picture_match.h"
#include "support/skia_port.h"
#include "tagged_files.h"

namespace tagged_test {

/// Writes what `send` sends, stored and then compressed, plays each file into a Skia port and expects the pixels of
/// sending it directly, which must cover more than `leastCoverage` pixels.
inline void ExpectPlayedLikeDirect(const std::function<void(IUDI&)>& send, double leastCoverage) {
    support::SkiaPort direct(64, 64);
    send(*direct);
    const support::Picture expected = direct.Pixels();
    EXPECT_GT(support::CoveredArea(expected), leastCoverage);
    for (const bool compressed : {false, true}) {
        const WrittenFile file = WriteFile({.compressed = compressed}, send);
        ASSERT_EQ(file.destroyResult, UDIRC_OK);
        support::SkiaPort played(64, 64);
        BUDIINTERFACE* handle = BUDI_StartPlayer(TamUtils::MemStream::OpenOnRef(file.bytes), nullptr, nullptr, nullptr);
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(BUDI_PlayFile(handle, played.get()), UDIRC_OK);
        BUDI_TermPlayer(handle);
        EXPECT_TRUE(support::PicturesMatch(played.Pixels(), expected, {.levels = 1})) << compressed;
    }
}

}  // namespace tagged_test
