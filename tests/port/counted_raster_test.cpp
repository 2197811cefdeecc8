// Shared raster handles. The address sanitizer tells a second or a missing destruction.
#include "port/counted_raster.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "vekplatform/raster/image.h"
#include "vekplatform/raster/palette.h"

namespace {

udi::CRimage NewImage(R_IMG_ENUM type = kRasterBGR, __RPALETTE* palette = nullptr) {
    udi::CRimage image;
    // A failure is only noted here, because the ASSERT macros need a function that returns void.
    EXPECT_TRUE(image.Create(type, 4, 3, 0, 0, nullptr, palette, kRasterTiled));
    return image;
}

TEST(CountedImage, IsDestroyedOnceByWhicheverThreadIsLast) {
    const vek::RasterPtr callers(NewImage().Detach());
    udi::CRimage borrowed;
    // The false leaves ownership with callers, so no handle may destroy this raster, however many
    // copies come and go.
    borrowed.Attach(callers.get(), false);

    std::vector<std::jthread> threads;
    for (udi::CRimage image : {NewImage(), borrowed}) {
        for (int i = 0; i < 4; ++i) {
            threads.emplace_back([image] {
                // Copying and dropping a handle in every round makes the eight threads compete for
                // the count.
                for (int round = 0; round < 2000; ++round)
                    ASSERT_EQ(RIPGetWidth(udi::CRimage(image).get()), 4);
            });
        }
    }
    // Lets go while the threads may still be running. Clearing the vector then joins them, so the
    // last handle is gone before the checks below.
    borrowed.Attach(nullptr);
    threads.clear();
    EXPECT_FALSE(borrowed);
    EXPECT_EQ(RIPGetWidth(callers.get()), 4);
}

TEST(CountedImage, DetachDuplicatesUnlessItIsTheOnlyOwner) {
    udi::CRimage first = NewImage();
    udi::CRimage second = first;

    // Two handles share the raster, so this one hands out a duplicate and ends up empty. A second
    // Detach gives null.
    const vek::RasterPtr duplicate(second.Detach());
    EXPECT_TRUE(duplicate && duplicate.get() != first.get());
    EXPECT_EQ(second.Detach(), nullptr);

    // As the only owner, first hands over the raster itself but keeps pointing to it without
    // owning it. The next Detach must therefore duplicate, or two owners would destroy one raster.
    const vek::RasterPtr original(first.Detach());
    EXPECT_EQ(original.get(), first.get());
    EXPECT_NE(vek::RasterPtr(first.Detach()).get(), original.get());
}

TEST(CountedImage, APalettedImageHasEightBitIndicesIntoTheGivenColours) {
    const vek::PalettePtr palette(RIPCreatePalette(kPaletteRGB, 16));
    // Three different values, so that exchanged red and blue would show.
    ASSERT_TRUE(RIPSetPaletteEntry(palette.get(), 3, RGBDATA{.blue = 30, .green = 20, .red = 10}));
    const udi::CRimage image = NewImage(kRasterPaletted, palette.get());
    EXPECT_EQ(RIPGetImageType(image.get()), kRasterPaletted);
    EXPECT_EQ(RIPGetBitsPerPlane(image.get()), 8);
    RGBDATA entry{};
    ASSERT_TRUE(RIPGetPaletteEntry(RIPGetPalette(image.get()), 3, entry));
    EXPECT_EQ(entry.red, 10);
    EXPECT_EQ(entry.blue, 30);
}

TEST(CountedImage, FailedCreationKeepsTheOldImage) {
    udi::CRimage image = NewImage();
    const _RIMAGE* old = image.get();
    // The negative width makes creation fail, and the old raster may be given up only after a new
    // one exists.
    EXPECT_FALSE(image.Create(kRasterBGR, -1, 3, 0, 0, nullptr, nullptr, kRasterTiled));
    EXPECT_EQ(image.get(), old);
}

}  // namespace
