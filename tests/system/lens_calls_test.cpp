// The exported lens calls on a whole Skia chain: a list kept by the caller across the passes, and the shadow raster
// through which the compositing filter sees what the canvas already shows.
#include <gtest/gtest.h>

#include <memory>

#include "support/platform/colors.h"
#include "support/platform/picture.h"
#include "support/skia_port.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/port.h"
#include "vekgfx/port/lens_calls.h"
#include "vekplatform/raster/merge_mode.h"

namespace {

using namespace support;

// Draws a shape whose lens inverts what lies beneath it over a white and blue backdrop and
// compares pixels, then counts how often a frozen port hands an item back to the host. A lens list
// and a bitmap cache, made by each test, tie the passes together: tracking begins with them, and
// its end engages the lenses for the drawing that follows. The first test sends the same drawing
// calls in the same order to a second port, which engages the same list itself.
constexpr int kSize = 64;

/// A transparency of 1 percent whose merge mode the Skia port cannot blend: it shows the inverted backdrop.
struct InvertingShape {
    // The shape is green and the lens paint white, so a result that depends on the backdrop alone
    // shows that neither colour was simply painted over it.
    InvertingShape() {
        lens.kind = LensKind::Bitmap;
        lens.bitmap.SetFill(std::make_shared<TOV_FILL>(CLR_COLORSPEC::MakeGRAY(255)));
        lens.bitmap.mergeMode = kRopNotDestination;
        lens.bitmap.startPercent = 1;
    }
    UDI_RC Draw(IUDI* port) { return DrawShape(port, PixelGrid::Box(24, 24, 56, 56), &fill, nullptr, &lens); }

    TOV_FILL fill{CLR_COLORSPEC::MakeRGB(0, 200, 0)};
    TOV_LENS lens;
};

void DrawBackdrop(IUDI* port) {
    const TOV_FILL white(CLR_COLORSPEC::MakeRGB(255, 255, 255));
    const TOV_FILL blue(CLR_COLORSPEC::MakeRGB(0, 0, 255));
    ASSERT_EQ(DrawShape(port, PixelGrid::Box(0, 0, kSize, kSize), &white), UDIRC_OK);
    ASSERT_EQ(DrawShape(port, PixelGrid::Box(8, 8, 40, 40), &blue), UDIRC_OK);
}

TEST(LensCalls, AnEngagedListCompositesARefusedMergeModeAgainstTheCanvas) {
    InvertingShape shape;
    // List and cache are made outside the scope of the tracking port, because the second port
    // engages them after the first is gone.
    void* list = UDILNSCreateLensList();
    void* cache = UDILNSCreateBitmapLensCache();
    {
        // The tracking pass finds where compositing is needed.
        SkiaPort tracker(kSize, kSize);
        ASSERT_EQ(UDIBeginLensTracker(tracker, list, cache), UDIRC_OK);
        DrawBackdrop(tracker);
        ASSERT_EQ(shape.Draw(tracker), UDIRC_OK);
        ASSERT_EQ(UDIEndLensTrackerAndEngageLenses(tracker, 0, nullptr), UDIRC_OK);
    }

    SkiaPort port(kSize, kSize);
    DrawBackdrop(port);
    ASSERT_EQ(UDIEngageLenses(port, list, cache, nullptr), UDIRC_OK);
    ASSERT_EQ(shape.Draw(port), UDIRC_OK);
    ASSERT_EQ(UDIEndPage(port), UDIRC_OK);

    const Picture picture = port.Pixels();
    WritePng(picture, "refused_merge_mode");
    // The point (30, 30) lies both in the shape and in the blue box, which ends at 40; (50, 50)
    // lies in the shape over plain white. Taking each channel from 255 turns (0, 0, 255) into
    // (255, 255, 0).
    EXPECT_LE(ColorDistance(picture.At(30, 30), {255, 255, 0}), 3) << picture.At(30, 30);  // blue, inverted
    EXPECT_LE(ColorDistance(picture.At(50, 50), {0, 0, 0}), 3) << picture.At(50, 50);      // white, inverted
    EXPECT_LE(ColorDistance(picture.At(12, 12), {0, 0, 255}), 3) << picture.At(12, 12);    // outside: untouched
    EXPECT_LE(ColorDistance(picture.At(60, 12), {255, 255, 255}), 3) << picture.At(60, 12);

    UDILNSDestroyLensList(list);
    UDILNSDestroyBitmapLensCache(cache);
}

TEST(LensCalls, AFrozenPortHasOneLensItemDrawnAgain) {
    InvertingShape shape;
    void* list = UDILNSCreateLensList();
    void* cache = UDILNSCreateBitmapLensCache();
    SkiaPort port(kSize, kSize);
    ASSERT_EQ(UDIBeginLensTracker(port, list, cache), UDIRC_OK);
    ASSERT_EQ(shape.Draw(port), UDIRC_OK);
    ASSERT_EQ(UDIEndLensTrackerAndEngageLenses(port, 0, nullptr), UDIRC_OK);

    static int redrawn = 0;
    // A static keeps its value when the test is repeated in one process, so the count is set back
    // here. Being static, it needs no capture in the lambda.
    redrawn = 0;
    const TOV_CALLBACK_DATA callbacks{.drawItem = [](IUDI*, HMEM__* item, void*) {
        // A wrong item adds 100, so a count of 1 proves one single call with the right handle. The
        // 7 is only compared, never followed as a pointer.
        redrawn += item == reinterpret_cast<HMEM__*>(7) ? 1 : 100;
        return 1;
    }};
    ASSERT_EQ(UDISetCallbackData(port, &callbacks, nullptr), UDIRC_OK);
    shape.lens.object = reinterpret_cast<HMEM>(7);
    EXPECT_FALSE(UDIIsLensFreezePort(port));
    EXPECT_EQ(UDILensFreezePort(port), 1);
    EXPECT_TRUE(UDIIsLensFreezePort(port));
    // One lens item uses up the freeze: the callback runs, the port thaws, and the second drawing
    // leaves the count at 1.
    ASSERT_EQ(shape.Draw(port), UDIRC_OK);
    EXPECT_EQ(redrawn, 1);
    EXPECT_FALSE(UDIIsLensFreezePort(port));
    ASSERT_EQ(shape.Draw(port), UDIRC_OK);
    EXPECT_EQ(redrawn, 1);

    UDILNSDestroyLensList(list);
    UDILNSDestroyBitmapLensCache(cache);
}

}  // namespace
