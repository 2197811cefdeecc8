// Fountains on device contexts, and the fallbacks for refused blits.
#include <gtest/gtest.h>

#include "render/fill/blit_fallback.h"
#include "support/fountain_scene.h"
#include "support/platform/colors.h"
#include "support/platform/picture_match.h"
#include "vekgfx/core/graphic_state.h"
#include "vekgfx/fill/fountain_dc.h"
#include "vekplatform/curve/shapes.h"
#include "vekplatform/dc/bitmap.h"
#include "vekplatform/dc/cgi.h"

namespace {

using namespace support;

// Draws fountains through device contexts into in-memory bitmaps and compares the pixels with a
// reference picture or with another drawing. A Screen pairs a 24-bit bitmap with a context whose
// mapping lays the box exactly over it; Fill draws through the graphic state and Pixels reads the
// bytes back. A test that needs another mapping sets it after construction and before drawing. The
// last test leaves fountains aside and stretches one row of pixels between two contexts while the
// target limits the size of a blit.
constexpr int kSide = FountainScene::kSide;
constexpr int kPixel = 1000;
constexpr tagRECT kBox{0, kSide* kPixel, kSide* kPixel, 0};

// A bitmap on which the box fills all pixels, with y up.
class Screen {
public:
    explicit Screen(const vek::DeviceTraits& traits = {}) {
        SelectObject(dc()->handle, m_bitmap.get());
        vek::SetDeviceTraits(dc()->handle, traits);
        CgiSetMapMode(dc(), MM_ANISOTROPIC);
        CgiSetWindowExt(dc(), kPixel, kPixel);
        // The negative extent and the origin at kSide turn y up: logical y 0 lands on device row
        // kSide, and kSide * kPixel on row 0.
        CgiSetViewportExt(dc(), 1, -1);
        CgiSetViewportOrg(dc(), 0, kSide);
        TOVInitGraphicState(&state, dc());
    }

    __CGIDC* dc() const { return m_dc.get(); }
    void Scribble() {
        // The i / 251 term breaks the 256-byte period that i * 37 alone would have, so that
        // shifted pixels show up: byte 251 is 9288 modulo 256, which is 72.
        for (size_t i = 0; i < m_bits.size(); ++i)
            m_bits[i] = static_cast<uint8_t>(i * 37 + i / 251);
    }
    // Row 0 is the bottom one, because a positive biHeight stores rows bottom up. The index allows
    // for no row padding, which is right only while 3 * kSide is a multiple of four.
    Picture Pixels() const {
        return DrawPicture(kSide, kSide, [&](int x, int y) {
            const uint8_t* bgr = &m_bits[3 * (y * kSide + x)];
            return Rgba{bgr[2], bgr[1], bgr[0]};
        });
    }
    bool Fill(const TOV_FOUNTAINFILL& fountain, vek::PathView shape, bool opaque, const tagRECT& box = kBox) {
        return RenderFountainFillToDC(&state, VekCrv::Polycurve(shape), &box, &fountain, opaque, 0, DefaultContext());
    }

    TOV_GRAPHICSTATE state;

private:
    // Must stay ahead of m_bitmap, whose initializer fills it in; declared later, the span would
    // be reset to empty. m_dc comes last so that it is destroyed before the bitmap selected into
    // it.
    std::span<uint8_t> m_bits;
    vek::OwnedGdi<HBITMAP> m_bitmap{
        CreateDIBSection({.bmiHeader = {.biWidth = kSide, .biHeight = kSide, .biBitCount = 24}}, m_bits)};
    vek::OwnedCgiDC m_dc{CgiCreateCompatibleDC(nullptr)};
};

TEST(FountainOnDC, BitmapAndBandsMatchTheGradient) {
    const VekCrv::Polycurve square(VekCrv::BuildRectangle(kBox));
    for (const FountainScene& scene : FountainScene::All()) {
        SCOPED_TRACE(testing::Message() << "type " << int(scene.type) << ", spread " << int(scene.spread));
        Screen blitted;
        EXPECT_TRUE(blitted.Fill(scene.Fountain(), square, true));
        EXPECT_TRUE(PicturesMatch(blitted.Pixels(), scene.Expected(), FountainScene::kTolerance));
    }
    Screen banded;
    const FountainScene scene;
    EXPECT_TRUE(VekGfx::RenderFountainFill(&banded.state, square, scene.Fountain(), kBox, true, DefaultContext()));
    EXPECT_TRUE(PicturesMatch(banded.Pixels(), scene.Expected(), {.levels = 8, .radius = 1, .outliers = 0.02}));
}

TEST(FountainOnDC, MirroredMappingMirrorsTheFountain) {
    // Moved off the middle as well, so that the offset must be mirrored with the rest, for lines as for rings.
    for (const ClrFountainFillType type : {ClrFountainFillType::Rectangular, ClrFountainFillType::Linear}) {
        SCOPED_TRACE(int(type));
        TOV_FOUNTAINFILL fountain = FountainScene{type}.Fountain();
        fountain.SetOrigin({0.15, -0.2});
        Screen usual;
        EXPECT_TRUE(usual.Fill(fountain, {}, true));
        const Picture upright = usual.Pixels();
        // Rows, columns, or both, run the other way.
        for (const auto& [acrossX, upY] : {std::pair{1, 1}, {-1, -1}, {-1, 1}}) {
            Screen screen;
            CgiSetViewportExt(screen.dc(), acrossX, upY);
            // A negative extent counts down from the origin, so the origin moves to the far edge;
            // left at 0, the box would fall off the bitmap.
            CgiSetViewportOrg(screen.dc(), acrossX < 0 ? kSide : 0, upY < 0 ? kSide : 0);
            EXPECT_TRUE(screen.Fill(fountain, {}, true));
            const Picture expected = DrawPicture(kSide, kSide, [&](int x, int y) {
                // Rows are swapped for a positive upY, since the usual mapping is the one with -1.
                return upright.At(acrossX < 0 ? kSide - 1 - x : x, upY > 0 ? kSide - 1 - y : y);
            });
            EXPECT_TRUE(PicturesMatch(screen.Pixels(), expected, FountainScene::kTolerance)) << acrossX << upY;
        }
    }
}

TEST(FountainOnDC, ExclusiveOrLeavesTheBackgroundOutsideTheShape) {
    Screen screen;
    screen.Scribble();
    const Picture before = screen.Pixels();
    const FountainScene scene{ClrFountainFillType::Radial};
    Screen whole;
    ASSERT_TRUE(whole.Fill(scene.Fountain(), {}, true));
    const Picture fountain = whole.Pixels();

    ASSERT_TRUE(screen.Fill(scene.Fountain(),
                            VekCrv::BuildRectangle({8 * kPixel, 40 * kPixel, 24 * kPixel, 4 * kPixel}), false));
    const Picture expected = DrawPicture(kSide, kSide, [&](int x, int y) {
        return (x >= 8 && x < 24 && y >= 4 && y < 40 ? fountain : before).At(x, y);
    });
    EXPECT_TRUE(PicturesMatch(screen.Pixels(), expected));

    // Neither of these may show what the shared bitmap still holds.
    EXPECT_FALSE(screen.Fill(TOV_FOUNTAINFILL(), {}, true));
    // This box spans x from -9 to -2 pixels, wholly left of the bitmap.
    EXPECT_FALSE(screen.Fill(scene.Fountain(), {}, true, {-9000, 9000, -2000, 0}));
    EXPECT_TRUE(PicturesMatch(screen.Pixels(), expected));
}

TEST(BlitFallback, RefusedRowArrivesInPieces) {
    Screen source;
    source.Scribble();
    // The source position is given in pixels, so the mapping of the constructor has to go,
    // together with its origin, which a change of mode leaves in place.
    CgiSetMapMode(source.dc(), MM_TEXT);
    CgiSetViewportOrg(source.dc(), 0, 0);
    const auto stretch = [&](int64_t largestBlit, bool succeeds) {
        Screen printer({.largestBlit = largestBlit});
        // 32 source pixels become 256, eight for each, starting 64 pixels left of the bitmap. Only
        // 64 by 20 pixels are visible, at heights 30 to 50.
        const VekGfx::BlitArea to{-64 * kPixel, 50 * kPixel, 256 * kPixel, -20 * kPixel};
        EXPECT_EQ(VekGfx::StretchBltOneRow(printer.dc(), to, source.dc(), 3, 9, 32, SRCCOPY), succeeds) << largestBlit;
        // The target's mapping must come back as it was, after a refusal too: -1 over 1000.
        EXPECT_EQ(CgiGetLPtoDPScale(printer.dc()).y, -1.0 / kPixel);
        return printer.Pixels();
    };
    const Picture expected = stretch(INT64_MAX, true);
    EXPECT_NE(expected.At(0, 40), expected.At(8, 40));
    // The first limit is exactly the visible area, the second is less than two rows of 64, and the
    // last forces single pixels.
    for (const int64_t largestBlit : {64 * 20, 100, 1})
        EXPECT_TRUE(PicturesMatch(stretch(largestBlit, true), expected));
    stretch(0, false);
}

}  // namespace
