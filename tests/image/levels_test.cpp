// Reduced levels, and the life of a handle beside their worker.
#include <random>
#include <thread>

#include "image/fixtures.h"
#include "vekplatform/color/color_converter.h"

namespace support {
namespace {

using namespace std::chrono_literals;

// Reduced levels of an image handle are checked against block averages taken here from the base
// pixels, and the handle is then watched while a background task works for it. Work is posted with
// UDIIMGGenerateMultiRes and collected with UDIIMGWaitGenerateMultiResTask; until that wait, the
// finished levels are not in the handle's list. After a full build levels[0] is the base, and
// level n has the base size shifted right by n. Handles carry a shared colour converter in some
// tests, so that its owner count shows when they are gone.
Picture BlockAverage(const Picture& picture, int factor) {
    return DrawPicture(picture.width / factor, picture.height / factor, [&](int x, int y) {
        const auto mean = [&](uint8_t Rgba::*channel) {
            int sum = 0;
            // One counter walks the whole block: the remainder is the column and the quotient the
            // row. With factor 4, i = 6 reads column 2 of row 1.
            for (int i = 0; i < factor * factor; ++i)
                sum += picture.At(x * factor + i % factor, y * factor + i / factor).*channel;
            // Half the block size is added first, so the division rounds to the nearest value. For
            // factor 2 a sum of 6 gives (6 + 2) / 4 = 2, where plain division would give 1.
            return static_cast<uint8_t>((sum + factor * factor / 2) / (factor * factor));
        };
        return Rgba{mean(&Rgba::red), mean(&Rgba::green), mean(&Rgba::blue), mean(&Rgba::alpha)};
    });
}

Picture Noise(int width, int height) {
    // The fixed seed gives the same pixels on each run, so a mismatch can be reproduced.
    std::mt19937 random(5);
    return DrawPicture(width, height, [&](int, int) {
        // The casts keep the low eight bits. A braced list is evaluated from left to right, so the
        // order of the three draws is fixed, which function arguments would not ensure.
        return Rgba{uint8_t(random()), uint8_t(random()), uint8_t(random())};
    });
}

TEST(ImageLevels, AreAveragesOfTheBase) {
    for (const R_IMG_ENUM type : {kRasterBGR, kRasterRGBA}) {
        // Both sides are multiples of 8, so blocks of 2, 4 and 8 pixels cover the base without a
        // remainder.
        const Picture picture = Noise(72, 40);
        const ImagePtr image = ImageOf(picture, type);
        BuildLevels(image);
        ASSERT_THAT(LevelWidths(image), ElementsAre(72, 36, 18, 9));
        for (const int step : {1, 2, 3}) {
            const Picture expected = BlockAverage(picture, 1 << step);
            EXPECT_TRUE(PicturesMatch(PictureOf(image->levels[step]->image()), expected, {.levels = 1}));
            // With false as the last argument the new level is not left to the handle: the
            // unique_ptr owns it, and image->levels stays as it was.
            const std::unique_ptr<UDIIMG_LEVEL> direct(UDIIMGBuildLevel(image.get(), 72 >> step, 40 >> step, false));
            EXPECT_TRUE(PicturesMatch(PictureOf(direct->image()), expected));
        }
    }
}

// Each background level is what drawing would build from the base at that size, to the byte, mask included.
TEST(ImageLevels, FromTheBackgroundAreThoseBuiltFromTheBase) {
    // 72 by 40 divides evenly by 8, while 203 by 99 leaves a remainder at the first halving
    // already.
    for (const auto& [width, height] : {std::pair{72, 40}, std::pair{203, 99}}) {
        const ImagePtr image = WithRampMask(ImageOf(Noise(width, height)));
        BuildLevels(image);
        ASSERT_EQ(image->levels.size(), 4u);
        for (size_t step = 1; step < image->levels.size(); ++step) {
            const UDIIMG_LEVEL& level = *image->levels[step];
            // The size is taken from the level itself, so both ways build for the same target
            // whatever the rounding.
            const std::unique_ptr<UDIIMG_LEVEL> direct(UDIIMGBuildLevel(image.get(), level.width, level.height, false));
            ASSERT_TRUE(direct);
            EXPECT_TRUE(StoredBytes(level.image()) == StoredBytes(direct->image())) << width << " " << step;
            EXPECT_TRUE(StoredBytes(level.mask.get()) == StoredBytes(direct->mask.get())) << width << " " << step;
        }
    }
}

TEST(ImageLevels, CoverTheWholeOfAnOddSizeAndLeaveOutEmptyOnes) {
    const auto ramp = [](int width, int height) {
        // The value belongs to the centre of the pixel as a share of the width, so ramps of
        // different widths show the same slope. At width 25 the first pixel is 5 and the last 249.
        return DrawPicture(width, height, [&](int x, int) { return Rgba{uint8_t((x + 0.5) * 255 / width), 0, 0}; });
    };
    const ImagePtr image = ImageOf(ramp(101, 7));
    BuildLevels(image);
    // The heights go 7, 3, 1. A further halving would give 12 by 0, so the list ends at 25.
    ASSERT_THAT(LevelWidths(image), ElementsAre(101, 50, 25));
    EXPECT_TRUE(PicturesMatch(PictureOf(image->levels[2]->image()), ramp(25, 1), {.levels = 2}));
}

TEST(ImageLevels, ScaleTheMaskAndEveryPlate) {
    const ImagePtr image = WithRampMask(SpotImageOf(GradientPicture(128, 16), {RedInk(), BlueInk()}));
    BuildLevels(image);
    _RIMAGE* plates[3] = {};
    _RIMAGE* mask = nullptr;
    // A request for 32 by 1 is answered with the 32 by 4 level, a quarter of the base on both
    // sides. The test does not release the plates or the mask.
    ASSERT_TRUE(UDIIMGGetDeviceNImageWithMask(image.get(), 32, 1, plates, &mask));
    for (const int i : {0, 1, 2}) {
        EXPECT_TRUE(PicturesMatch(PictureOf(plates[i]), BlockAverage(PictureOf(image->baseLevel()->plates[i].get()), 4),
                                  {.levels = 3}));
    }
    EXPECT_TRUE(PicturesMatch(PictureOf(mask), BlockAverage(PictureOf(UDIIMGGetMask(image.get())), 4), {.levels = 1}));
}

TEST(ImageLevels, DrawingBuildsAtMostTheOneThatFits) {
    // A level must be wider than asked: 100 takes 125, but 125 itself moves up to 250, and 600
    // needs the base because 500 is too narrow. The fixed resolution flag and the one-bit and
    // paletted types stay with the base.
    const struct {
        R_IMG_ENUM type;
        int baseWidth;
        uint32_t flags;
        int asked;
        int chosen;
    } cases[] = {
        {kRasterBGR, 1000, 0, 100, 125},  {kRasterBGR, 1000, 0, 125, 250},
        {kRasterBGR, 1000, 0, 600, 1000}, {kRasterBGR, 200, 0, 1, 50},
        {kRasterBGR, 60, 0, 10, 60},      {kRasterBGR, 1000, kImageFixedResolution, 100, 1000},
        {kRasterMono, 1000, 0, 10, 1000}, {kRasterPaletted, 1000, 0, 10, 1000},
    };
    for (const auto& c : cases) {
        const ImagePtr image(UDIIMGCreate(c.type, nullptr, c.baseWidth, 16, 0, 0));
        image->flags |= c.flags;
        // The second round repeats the request, and must find the level of the first instead of
        // adding another. The height of 9999 is beyond any level, so the width decides.
        for (int round = 0; round < 2; ++round)
            EXPECT_EQ(RIPGetWidth(UDIIMGGetImage(image.get(), c.asked, 9999)), c.chosen);
        EXPECT_EQ(image->levels.size(), c.chosen == c.baseWidth ? 1u : 2u);
    }
}

TEST(ImageLevels, ARequestedLevelKeepsTheProportionsAndTenPixels) {
    const ImagePtr image(UDIIMGCreate(kRasterGray, nullptr, 400, 200, 0, 0));
    for (const int width : {5, 5, 4000})
        EXPECT_TRUE(UDIIMGGenerateImage(image.get(), width, 5));
    // Three requests leave two new levels, widest first. The smallest is 20 by 10: the asked 5 by
    // 5 is raised to ten pixels, and the 2:1 shape of the base is kept.
    EXPECT_THAT(LevelWidths(image), ElementsAre(400, 50, 20));
    EXPECT_EQ(image->levels.back()->height, 10);
}

TEST(ImageLevels, KeepThePaletteOfAnEightBitImage) {
    // With a single colour in the picture no averaging can alter it, so a difference in the 2 by 2
    // level must come from its indices or its palette.
    RasterPtr raster = RasterOf(Picture(16, 16, {200, 10, 10}), kRasterPaletted);
    ASSERT_TRUE(RIPSetImageType(raster.get(), kRasterPaletted8));
    const ImagePtr image = ImageOf(std::move(raster));
    BuildLevels(image);
    EXPECT_TRUE(PicturesMatch(PictureOf(image->levels.at(3)->image()), Picture(2, 2, {200, 10, 10})));
}

TEST(ImageLevels, NeverShowOldPixels) {
    const Picture green(32, 32, {20, 200, 20});
    const std::function<void(UDIIMG*)> changes[] = {
        [](UDIIMG* image) { UDIIMGSetMaskFromHPEXIMG(image, RasterFromBytes(kRasterGray, 1, 1, {99}).get()); },
        [&](UDIIMG* image) {
            // The call hands back the raster it replaced, which has to be destroyed here;
            // release() gives the new one to the handle.
            RIPDestroyImage(UDIIMGSetBaseImageWithMask(image, RasterOf(Inverted(green)).release(), nullptr, nullptr));
        },
        [](UDIIMG* image) {
            UDIIMGConvertColors(image, image, {DefaultContext(), WideGamutContext()});
        },
        [tint = Inversion()](UDIIMG* image) { UDIIMGDestroy(UDIIMGApplyTint(image, &tint, DefaultContext())); },
    };
    for (const auto& change : changes) {
        // Each change is made once with the task still posted and once after its levels have
        // joined the handle. In the first case the task may hold the old pixels.
        for (const bool isPending : {false, true}) {
            const ImagePtr image = ImageOf(green);
            UDIIMGGenerateMultiRes(image.get());
            if (!isPending)
                UDIIMGWaitGenerateMultiResTask(image.get());
            change(image.get());
            UDIIMGWaitGenerateMultiResTask(image.get());

            ASSERT_THAT(LevelWidths(image), ElementsAre(32, 16, 8, 4));
            const Rgba now = PictureOf(image).At(0, 0);
            // Guards the loop below: if the change did nothing, old levels would match too.
            EXPECT_NE(now, green.At(0, 0));
            // The base has one colour, so one pixel speaks for a whole level. The narrowest is 4
            // wide, so (1, 1) exists in all of them.
            for (const auto& level : image->levels)
                EXPECT_EQ(PictureOf(level->image(), level->mask.get()).At(1, 1), now);
        }
    }
}

TEST(ImageLifetime, TheLastOutsideReferenceTakesPendingWorkWithIt) {
    // Released while the task is queued, and most likely while it runs.
    for (const auto delay : {0ms, 5ms}) {
        for (const int posts : {1, 2}) {
            ImagePtr image(UDIIMGCreate(kRasterBGR, nullptr, 500, 500, 0, 0));
            image->colorConverter = std::make_shared<ColorSystem::ColorConverter>(DefaultContext());
            // The handle holds the one strong reference to the converter, so the weak pointer
            // expires when the handle is destroyed.
            const std::weak_ptr witness = image->colorConverter;
            for (int i = 0; i < posts; ++i)
                UDIIMGGenerateMultiRes(image.get());
            // One reference is the test's and one belongs to the pending work. A second post adds
            // none.
            EXPECT_EQ(image->refCount, 2);
            std::this_thread::sleep_for(delay);
            EXPECT_EQ(image->levels.size(), 1u);
            image.reset();
            // This is asked right after the reset, with no wait between, so the handle must be
            // gone by the time the reset returns.
            EXPECT_TRUE(witness.expired());
        }
    }
}

TEST(ImageLifetime, LevelsJoinTheHandleOnlyOnItsOwnThread) {
    const ImagePtr image = ImageOf(Noise(64, 64));
    UDIIMGGenerateMultiRes(image.get());
    std::this_thread::sleep_for(200ms);  // Time enough for the worker to have built them.
    EXPECT_EQ(image->levels.size(), 1u);
    UDIIMGWaitGenerateMultiResTask(image.get());
    EXPECT_THAT(LevelWidths(image), ElementsAre(64, 32, 16, 8));
}

TEST(ImageLifetime, RandomUseBesideTheWorkerLeavesNothingBehind) {
    const auto witness = std::make_shared<ColorSystem::ColorConverter>(DefaultContext());
    std::mt19937 random(9);
    const auto anyRaster = [&](R_IMG_ENUM type) { return BlankRaster(type, 1 + random() % 150, 1 + random() % 40); };
    std::vector<ImagePtr> held;
    for (int step = 0; step < 1500; ++step) {
        // Three of the ten actions drop a handle and two add one, so the list tends to shrink and
        // is refilled here.
        if (held.size() < 2) {
            held.push_back(ImageOf(anyRaster(kRasterBGR)));
            held.back()->colorConverter = witness;
        }
        const auto chosen = held.begin() + random() % held.size();
        // The plain pointer is taken before the switch, because adding to the vector can move its
        // elements and invalidate the iterator.
        UDIIMG* image = chosen->get();
        switch (random() % 10) {
            case 0: held.emplace_back(UDIIMGDuplicate(image)); break;
            case 1: held.emplace_back(UDIIMGDuplicateHandle(image)); break;
            case 2: UDIIMGSetMaskFromHPEXIMG(image, random() % 2 ? anyRaster(kRasterGray).get() : nullptr); break;
            case 3:
                RIPDestroyImage(UDIIMGSetBaseImageWithMask(image, anyRaster(kRasterBGR).release(), nullptr, nullptr));
                break;
            case 4: UDIIMGGenerateMultiRes(image); break;
            case 5: UDIIMGWaitGenerateMultiResTask(image); break;
            case 6: ASSERT_NE(UDIIMGGetImage(image, random() % 100, 1), nullptr); break;
            default: held.erase(chosen); break;
        }
    }
    held.clear();
    // The local pointer must be the last owner: a handle or a task that outlived the list would
    // still hold the converter.
    EXPECT_EQ(witness.use_count(), 1);
}

}  // namespace
}  // namespace support
