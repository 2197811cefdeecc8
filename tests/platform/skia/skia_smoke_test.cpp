// The default Skia is relinked from a foreign archive. These tests touch each of the joints: the C++ library, the
// shader compiler, path effects and FreeType.
#include <gtest/gtest.h>

#include "include/core/SkBitmap.h"
#include "include/core/SkCanvas.h"
#include "include/core/SkData.h"
#include "include/core/SkFont.h"
#include "include/core/SkPathEffect.h"
#include "include/effects/SkDashPathEffect.h"
#include "include/effects/SkRuntimeEffect.h"
#include "support/platform/typeface.h"

namespace {

// Draws onto small white bitmaps in software and reads single pixels back, so a broken joint shows
// as a null object or a wrong colour. Each test takes a fresh bitmap from WhiteBitmap and wraps it
// in a temporary SkCanvas, which writes into the bitmap's own pixels. It then compares a pixel on
// each side of an edge the drawing must have.
SkBitmap WhiteBitmap() {
    SkBitmap bitmap;
    bitmap.allocN32Pixels(64, 64);
    bitmap.eraseColor(SK_ColorWHITE);
    return bitmap;
}

TEST(Skia, CompilesAndRunsAShader) {
    const SkString source("uniform float green; half4 main(float2 p) { return half4(step(32, p.x), green, 0, 1); }");
    const sk_sp<SkRuntimeEffect> effect = SkRuntimeEffect::MakeForShader(source).effect;
    ASSERT_TRUE(effect);

    // The shader has a single float uniform, so the data must be exactly one float long; with
    // another size makeShader returns null.
    const float green = 1;
    SkPaint paint;
    paint.setShader(effect->makeShader(SkData::MakeWithCopy(&green, sizeof green), {}));
    const SkBitmap bitmap = WhiteBitmap();
    SkCanvas(bitmap).drawPaint(paint);

    // step(32, p.x) is 0 at column 10, leaving only green, and 1 at column 50, where red joins it
    // to make yellow.
    EXPECT_EQ(bitmap.getColor(10, 10), SK_ColorGREEN);
    EXPECT_EQ(bitmap.getColor(50, 10), SK_ColorYELLOW);
}

TEST(Skia, DashesAStroke) {
    const float intervals[] = {10, 10};
    SkPaint paint;
    paint.setStrokeWidth(4);
    // With phase 0 the line is drawn from 0 to 10 and left out from 10 to 20, so column 5 is inked
    // and column 15 is not.
    paint.setPathEffect(SkDashPathEffect::Make(intervals, 0));
    const SkBitmap bitmap = WhiteBitmap();
    SkCanvas(bitmap).drawLine(0, 32, 64, 32, paint);

    EXPECT_EQ(bitmap.getColor(5, 32), SK_ColorBLACK);
    EXPECT_EQ(bitmap.getColor(15, 32), SK_ColorWHITE);
}

TEST(Skia, DrawsAGlyphOfAnInstalledFont) {
    const sk_sp<SkTypeface> typeface = support::InstalledTypeface("Liberation Sans");
    ASSERT_TRUE(typeface);
    const SkBitmap bitmap = WhiteBitmap();
    // The baseline is at y = 60, so row 40 crosses the stem of the letter, and column 30 lies to
    // the right of it.
    SkCanvas(bitmap).drawString("I", 0, 60, SkFont(typeface, 72), SkPaint());

    EXPECT_EQ(bitmap.getColor(10, 40), SK_ColorBLACK);
    EXPECT_EQ(bitmap.getColor(30, 40), SK_ColorWHITE);
}

}  // namespace
