// Uniform transparencies, the layer and the merge modes of the Skia port, and the caches of their programs.
#include <thread>

#include "backend/skia/effects/color_filters.h"
#include "backend/skia/effects/effect_cache.h"
#include "backend/skia/effects/shaders.h"
#include "backend/skia/paint/blending.h"
#include "backend/skia/paint/transparency.h"
#include "backend/skia/skia_test.h"
#include "include/core/SkBitmap.h"
#include "include/core/SkCanvas.h"
#include "include/core/SkShader.h"
#include "port/queries.h"
#include "vekplatform/host/application.h"
#include "vekplatform/raster/merge_mode.h"

namespace skia_test {
namespace {

using namespace VekGfx;

/// One pixel of `backdrop` after `paint`.
SkColor Painted(const SkPaint& paint, SkColor backdrop) {
    SkBitmap pixel;
    pixel.allocN32Pixels(1, 1);
    pixel.eraseColor(backdrop);
    // The canvas draws straight into the bitmap's memory, so the result can be read as soon as the
    // temporary is gone. getColor returns an unpremultiplied colour, so channels of a faint result
    // are coarsely rounded.
    SkCanvas(pixel).drawPaint(paint);
    return pixel.getColor(0, 0);
}

Rgba ToRgba(SkColor c) {
    return {uint8_t(SkColorGetR(c)), uint8_t(SkColorGetG(c)), uint8_t(SkColorGetB(c)), uint8_t(SkColorGetA(c))};
}

// Samples a circle of radius 14 whose outline, 8 wide, reaches from radius 10 to 18. Under
// FillAndOutline the two parts fade as one picture: where they overlap, blue at half strength over
// white gives {128, 128, 255}, with no red showing through. Fading the outline alone does let the
// red fill through, hence {128, 0, 127}.
TEST(SkiaTransparency, FadesThePartsThatItsTargetNames) {
    const struct {
        LensTarget target;
        // Colours expected at the centre, on the inner half of the outline where it covers the
        // fill, and on its outer half.
        Rgba fill, overlap, outline;
        bool ownBox = false;
    } cases[] = {
        {LensTarget::Fill, {255, 128, 128}, kBlue, kBlue},
        {LensTarget::Outline, kRed, {128, 0, 127}, {128, 128, 255}},
        {LensTarget::FillAndOutline, {255, 128, 128}, {128, 128, 255}, {128, 128, 255}},
        // A box of its own lays the transparency out; the layer still holds the whole outline.
        {LensTarget::FillAndOutline, {255, 128, 128}, {128, 128, 255}, {128, 128, 255}, true},
    };
    const TOV_FILL fill = Solid(kRed);
    const TOV_OUTLINE pen = Pen(kBlue, 8);
    for (const SkiaPort::Setup& canvas : {SkiaPort::Setup(), SkiaPort::Setup(Opaque)}) {
        for (const auto& c : cases) {
            const SkiaPort port(40, 40, canvas);
            FillAll(port, kWhite);
            TOV_LENS lens = Fade(50, c.target);
            lens.bitmap.hasBox = c.ownBox ? 1 : 0;
            // This box fits the bare circle, from 20 - 14 to 20 + 14, so the outer half of the
            // outline, sampled at x = 3, lies outside it.
            lens.bitmap.box = SkiaPort::Rect(6, 6, 34, 34);
            DrawShape(port, VekCrv::BuildCircle(SkiaPort::At(20, 20), SkiaPort::Length(14)), &fill, &pen, &lens);
            const Picture picture = port.Pixels();
            EXPECT_TRUE(IsNear(picture.At(20, 20), c.fill));
            // The centre of this pixel is 11.5 from the circle's centre, on the inner half of the
            // outline; the next sample, at 16.5, is on the outer half.
            EXPECT_TRUE(IsNear(picture.At(8, 20), c.overlap));
            EXPECT_TRUE(IsNear(picture.At(3, 20), c.outline));
            EXPECT_EQ(picture.At(3, 3), kWhite) << "the corner of the layer erases nothing";
        }
    }
}

// A transparency of 0 percent must look like no transparency at all. The width of 4.6 gives the
// outline partly covered edge pixels, which would change if the layer applied their coverage twice
// or dropped it.
TEST(SkiaTransparency, LayerKeepsSoftEdgesAndForgetsEarlierShapes) {
    const TOV_FILL fill = Solid(kRed);
    const TOV_OUTLINE pen = Pen(kBlue, 4.6);
    const auto drawn = [&](const TOV_LENS* lens) {
        const SkiaPort port(64, 48);
        DrawShape(port, SkiaPort::Box(6, 6, 30, 20), &fill, &pen, lens);
        // White hides the first shape on the port itself, so a trace of it in the final picture
        // could only come from what the layer still held.
        FillAll(port, kWhite);
        DrawShape(port, Line({{8, 8}, {40, 8}, {8, 24}}), &fill, &pen, lens);
        return port.Pixels();
    };
    const TOV_LENS opaque = Fade(0);
    EXPECT_TRUE(PicturesMatch(drawn(&opaque), drawn(nullptr), {.levels = 2}));
}

TEST(SkiaTransparency, InvisibleObjectsKeepATraceUnderTwoModes) {
    for (const auto& [mode, alpha] : {std::pair{kRopCopy, 0}, {kRopSaturation, 1}, {kRopHardMix, 1}}) {
        // Nothing is painted on the port beforehand, so the alpha read back comes from the
        // invisible shape alone: 0 under kRopCopy, and 1 of 255 under the other two modes.
        const SkiaPort port(2, 2);
        const TOV_FILL fill = Solid(kRed);
        const TOV_LENS lens = Fade(100, LensTarget::Fill, mode);
        DrawShape(port, SkiaPort::Box(0, 0, 2, 2), &fill, nullptr, &lens);
        EXPECT_EQ(port.Pixels().At(0, 0).alpha, alpha) << mode;
    }
}

// The transparency runs from the start percentage at full coverage to the end percentage at none.
// With 20 to 60, full coverage keeps 80 percent, or 204 of 255, and no coverage keeps 40 percent,
// or 102. Coverage is the source's alpha, or its brightness when fromColor is set, so opaque black
// then counts as none.
TEST(SkiaTransparency, RangeRunsFromFullCoverageToNone) {
    const struct {
        SkColor source;
        bool fromColor;
        double start, end;
        int alpha;
    } cases[] = {
        {0x40000000, false, 0, 100, 64},     {0x40000000, false, 0.01, 100, 64},
        {SK_ColorBLACK, false, 20, 60, 204}, {0, false, 20, 60, 102},
        {0xFF404040, true, 0, 100, 64},      {SK_ColorWHITE, true, 20, 60, 204},
        {SK_ColorBLACK, true, 20, 60, 102},
    };
    for (const auto& c : cases) {
        SkPaint paint;
        paint.setShader(skia::MakeTransparencyShader(SkShaders::Color(c.source),
                                                     {.startPercent = c.start, .endPercent = c.end}, c.fromColor));
        EXPECT_NEAR(SkColorGetA(Painted(paint, 0)), c.alpha, 1) << &c - cases;
    }
}

TEST(SkiaTransparency, RangeFilterTakesTheOpacitiesOfItsPercentages) {
    // Without coverage the filter gives its first opacity, with full coverage its second. A range to 100 percent
    // leaves nothing at all, however the percentage is scaled.
    const struct {
        // Percentages of transparency, the first for no coverage and the second for full coverage,
        // which is the reverse of the start and end order above. So {75, 25} gives opacities of
        // 0.25 and 0.75.
        double first, second;
        float none, full;
    } cases[] = {{100, 0, 0, 1}, {0, 100, 1, 0}, {75, 25, 0.25f, 0.75f}};
    for (const auto& c : cases) {
        const sk_sp<SkColorFilter> filter = skia::MakeTransparencyRangeFilter(c.first, c.second);
        ASSERT_NE(filter, nullptr);
        // The comparison is exact on purpose: a tiny remainder of opacity at 100 percent would
        // still leave a trace.
        EXPECT_EQ(filter->filterColor4f({0, 0, 0, 0}, nullptr, nullptr).fA, c.none) << &c - cases;
        EXPECT_EQ(filter->filterColor4f({0, 0, 0, 1}, nullptr, nullptr).fA, c.full) << &c - cases;
    }
}

TEST(SkiaMergeModes, FollowTheRasterLibrarysFormulas) {
    constexpr uint8_t kSource[] = {200, 70, 110};
    constexpr uint8_t kBackdrop[] = {40, 160, 220};
    const TOV_FILL fill = Solid({kSource[0], kSource[1], kSource[2]});
    int supported = 0;
    for (const vek::MergeMode& mode : vek::MergeModes()) {
        uint8_t merged[3];
        mode.merge(kSource, kBackdrop, merged, 3);
        for (const bool opaque : {false, true}) {
            // The left pixel gets a backdrop and the right one stays unpainted, so a single shape
            // shows both the merged colour and the source on its own.
            const SkiaPort port(2, 1, opaque ? Opaque : SkiaPort::Setup());
            if (!CanMerge(port.BackEnd(), mode.operation))
                continue;
            ++supported;
            Fill(port, SkiaPort::Box(0, 0, 1, 1), {kBackdrop[0], kBackdrop[1], kBackdrop[2]});
            const TOV_LENS lens = Fade(0, LensTarget::Fill, mode.operation);
            DrawShape(port, SkiaPort::Box(0, 0, 2, 1), &fill, nullptr, &lens);
            EXPECT_TRUE(IsNear(port.Pixels().At(0, 0), {merged[0], merged[1], merged[2]}, 2)) << mode.name;
            // Where there is no backdrop to merge with, the source colour has to arrive unchanged.
            if (!opaque) {
                EXPECT_TRUE(IsNear(port.Pixels().At(1, 0), {kSource[0], kSource[1], kSource[2]})) << mode.name;
            }
        }
    }
    // Unsupported modes are skipped above, so this count is what notices a mode that drops out: 27
    // modes on each of the two kinds of port.
    EXPECT_EQ(supported, 2 * 27);
}

// With false as its last argument SetMergeMode picks a built-in blend mode for these modes, and
// with true a program. Over an opaque backdrop both must give the same colour, for opaque and half
// transparent sources alike.
TEST(SkiaMergeModes, BlendersAgreeWithSkiasOwnModes) {
    for (const uint32_t mode : {7, 28, 29, 30, 31, 33, 34, 36}) {
        for (const SkColor source : {0xFFC8466Eu, 0xFF10F080u, 0x80201840u}) {
            SkPaint builtIn(SkColor4f::FromColor(source));
            SkPaint program = builtIn;
            skia::SetMergeMode(builtIn, mode, false);
            skia::SetMergeMode(program, mode, true);
            // Makes sure that two different implementations are compared, since asBlendMode is
            // empty for a paint that blends by a program.
            ASSERT_TRUE(builtIn.asBlendMode() && !program.asBlendMode());
            EXPECT_TRUE(IsNear(ToRgba(Painted(program, 0xFF28A0B4)), ToRgba(Painted(builtIn, 0xFF28A0B4)), 2)) << mode;
        }
    }
}

// Fetches programs under a key of its own and counts how often the cache had to ask for a
// compilation.
class EffectCache : public testing::Test {
protected:
    static constexpr uint32_t kUnusedKey = 9999;

    // The caches outlive each fixture, so a program left by an earlier test would spoil the
    // counts. The event empties them before every test.
    EffectCache() { TamComponent::RaiseAppEvent(TamComponent::kCloseDocumentEvent); }

    // The key is the same for every source: once a program is cached, a later call gets that one,
    // whatever source it passes.
    sk_sp<SkRuntimeEffect> Fetch(const char* source = "half4 main(float2 p) { return half4(1); }") {
        return skia::GetCachedShaderEffect(kUnusedKey, [&](uint32_t) {
            ++compilations;
            return SkRuntimeEffect::MakeForShader(SkString(source));
        });
    }

    int compilations = 0;
};

TEST_F(EffectCache, CompilesOnceButRetriesFailures) {
    // The failure must not be remembered. It accounts for the first compilation, and the four
    // threads together for the second.
    EXPECT_EQ(Fetch("nonsense"), nullptr);
    std::vector<std::jthread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([this] { EXPECT_NE(Fetch(), nullptr); });
    // Destroying the threads joins them, so the counter is read only after every fetch has ended.
    threads.clear();
    EXPECT_EQ(compilations, 2);
}

TEST_F(EffectCache, EveryProgramCompilesUnderItsKey) {
    // Makes every shader, colour filter and blender in each of its variants, then asks each cache for the keys they
    // must have filled: a factory that is called means that a key was missed or that its program did not compile.
    const uint32_t ramp[] = {0xFF0000FFu, 0xFFFF0000u};
    const auto child = [] { return SkShaders::Color(SK_ColorRED); };
    // Three spreads, with and without a pixel size, for four shapes of ramp make 24 programs, the
    // keys 0 to 23 asked for below.
    for (const SkTileMode spread : {SkTileMode::kClamp, SkTileMode::kRepeat, SkTileMode::kMirror}) {
        for (const std::optional<float> pixelSize : {std::optional<float>(), std::optional<float>(0.5f)}) {
            const skia::RampLayout layout{ramp,     UDI_SKIA_PARAM::ColorType::Rgba, spread, SkMatrix::I(), false,
                                          pixelSize};
            EXPECT_NE(skia::MakeLinearRampShader(layout), nullptr);
            EXPECT_NE(skia::MakeRadialRampShader(layout), nullptr);
            EXPECT_NE(skia::MakeConicalRampShader(1.5f, layout), nullptr);
            EXPECT_NE(skia::MakeSquareRampShader(layout), nullptr);
        }
    }
    EXPECT_NE(skia::MakePatternWrapShader(child(), SkMatrix::I()), nullptr);
    for (const bool columns : {false, true}) {
        for (const std::optional<float> smoothing : {std::optional<float>(), std::optional<float>(2.0f)})
            EXPECT_NE(skia::MakeOffsetTileShader(child(), 10, 20, 30, columns, smoothing, SkMatrix::I()), nullptr);
    }
    EXPECT_NE(skia::MakeTransparencyRangeFilter(100, 0), nullptr);
    EXPECT_NE(skia::MakeColourToAlphaFilter(), nullptr);
    EXPECT_NE(skia::MakeTwoColourFilter(SK_ColorBLACK, SK_ColorWHITE), nullptr);

    std::vector<uint32_t> blenderKeys;
    for (uint32_t mode = 1; mode < kRopOverprint; ++mode) {
        if (!skia::IsMergeModeSupported(mode) || mode == kRopMultiply)
            continue;
        for (const bool hasAlpha : {false, true}) {
            SkPaint paint;
            skia::SetMergeMode(paint, mode, hasAlpha);
            // A built-in blend mode has no program, so there is no key to look for.
            if (paint.asBlendMode())
                continue;
            EXPECT_NE(paint.getBlender(), nullptr) << mode << " " << hasAlpha;
            // Each mode owns two neighbouring keys, so mode 7 has 14 without alpha and 15 with it.
            blenderKeys.push_back(2 * mode + hasAlpha);
        }
    }
    // Eighteen modes need a program in both variants and eight in just one, 44 keys in all.
    EXPECT_EQ(blenderKeys.size(), 2 * 18 + 8);

    const auto missed = [](uint32_t key) {
        ADD_FAILURE() << "no program under key " << key;
        return SkRuntimeEffect::Result{};
    };
    for (uint32_t key = 0; key < 24; ++key)
        EXPECT_NE(skia::GetCachedShaderEffect(key, missed), nullptr);
    // One key for the pattern wrap and four for the offset tiles, by rows or columns and with or
    // without smoothing.
    for (const uint32_t key : {48, 51, 52, 53, 54})
        EXPECT_NE(skia::GetCachedShaderEffect(key, missed), nullptr);
    // Colour filters have a cache apart from the shaders, so the same small numbers can serve
    // again.
    for (const uint32_t key : {0, 1, 2})
        EXPECT_NE(skia::GetCachedColorFilterEffect(key, missed), nullptr);
    for (const uint32_t key : blenderKeys)
        EXPECT_NE(skia::GetCachedBlenderEffect(key, missed), nullptr);
}

TEST_F(EffectCache, EmptiesWithTheLastDocument) {
    TamComponent::AppInterface& application = *TamComponent::GetAppInterface();
    // Two bytes supply two distinct addresses. There is no document behind them, so they can serve
    // only as identities.
    const char storage[2]{};
    const auto document = [&](int i) { return reinterpret_cast<const IPexorCmn_Doc*>(storage + i); };
    application.OpenDocument(document(0));
    application.OpenDocument(document(1));

    // This reference keeps the program alive after the cache lets go of it. That also keeps its
    // address taken, so a newly compiled program cannot pass for the old one in the comparison
    // below.
    const sk_sp<SkRuntimeEffect> held = Fetch();
    application.CloseDocument(document(0));
    // One document is still open, so the cache has to answer with the same program.
    EXPECT_EQ(Fetch(), held);
    application.CloseDocument(document(1));
    EXPECT_NE(Fetch(), held);
    // A program that someone still holds stays usable after the cache is emptied.
    EXPECT_NE(held->makeShader(nullptr, {}), nullptr);
}

}  // namespace
}  // namespace skia_test
