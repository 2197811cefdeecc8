// The bitmap-compositing filter: groups under group lenses, transparencies and images that the port below cannot
// draw, composed in raster and checked against the blend that they stand for.
#include <gmock/gmock.h>

#include <functional>

#include "filter/compositing/bitmap_filter.h"
#include "filter/compositing/raster_fill.h"
#include "port/send.h"
#include "support/images.h"
#include "support/platform/colors.h"
#include "support/platform/picture_match.h"
#include "support/raster_port.h"
#include "support/recording_port.h"
#include "support/skia_port.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/core/object_properties.h"
#include "vekgfx/core/payload/group_lens.h"
#include "vekgfx/image/create.h"
#include "vekgfx/port.h"
#include "vekplatform/raster/image.h"

namespace {

using namespace support;
using namespace VekGfx;

constexpr int kSize = 48;
const Rgba kWhite{255, 255, 255};
const Rgba kHalfRed{255, 128, 128};
const CLR_COLORSPEC kRedSpec = CLR_COLORSPEC::MakeRGB(255, 0, 0);
const CLR_COLORSPEC kWhiteSpec = CLR_COLORSPEC::MakeRGB(255, 255, 255);

/// A uniform transparency of `percent`.
TOV_LENS Transparency(double percent, const TOV_FILL* fill) {
    TOV_LENS lens;
    lens.kind = LensKind::Bitmap;
    lens.bitmap.fill = const_cast<TOV_FILL*>(fill);
    lens.bitmap.startPercent = percent;
    lens.bitmap.endPercent = percent;
    lens.bitmap.target = LensTarget::FillAndOutline;
    return lens;
}

/// Either back end, with its chain, drawn on white.
struct Surface {
    std::function<Picture()> pixels;
    IUDI* port = nullptr;
};

class OnBothBackEnds : public testing::TestWithParam<UDIPORT_TYPE> {
protected:
    OnBothBackEnds() {
        if (GetParam() == UDIPORT_SKIA) {
            m_skia = std::make_unique<SkiaPort>(kSize, kSize);
            m_port = m_skia->get();
        } else {
            m_raster = std::make_unique<RasterPort>(kSize, kSize);
            m_port = m_raster->get();
        }
        DrawShape(m_port, PixelGrid::Box(0, 0, kSize, kSize), &m_white);
    }

    Picture Pixels() { return m_skia ? m_skia->Pixels() : m_raster->Pixels(); }

    /// Two opaque red squares that overlap, in a group whose lens makes it `percent` transparent.
    void DrawGroup(double percent, int nesting = 1) {
        tagRECT box = PixelGrid::Rect(8, 8, 40, 40);
        OBJECT_PROP properties;
        properties.bbox = &box;
        const UDIGROUPLENS groupLens{Transparency(percent, &m_lensFill)};
        for (int level = 0; level < nesting; ++level) {
            ASSERT_EQ(UDIBeginGroup(m_port, &properties), UDIRC_OK);
            ASSERT_EQ(UDIBeginGroupLens(m_port, &groupLens), UDIRC_OK);
        }
        DrawShape(m_port, PixelGrid::Box(8, 8, 32, 32), &m_red);
        DrawShape(m_port, PixelGrid::Box(16, 16, 40, 40), &m_red);
        for (int level = 0; level < nesting; ++level)
            ASSERT_EQ(UDIEndGroup(m_port), UDIRC_OK);
    }

    TOV_FILL m_white{kWhiteSpec};
    TOV_FILL m_red{kRedSpec};
    TOV_FILL m_lensFill{kWhiteSpec};
    std::unique_ptr<SkiaPort> m_skia;
    std::unique_ptr<RasterPort> m_raster;
    IUDI* m_port = nullptr;
};

TEST_P(OnBothBackEnds, HalfTransparentGroupBlendsOnceWhereItsShapesOverlap) {
    DrawGroup(50);
    const Picture picture = Pixels();
    EXPECT_LE(ColorDistance(picture.At(12, 12), kHalfRed), 3) << picture.At(12, 12);
    EXPECT_LE(ColorDistance(picture.At(24, 24), kHalfRed), 3) << picture.At(24, 24);  // the overlap
    EXPECT_LE(ColorDistance(picture.At(36, 36), kHalfRed), 3) << picture.At(36, 36);
    EXPECT_LE(ColorDistance(picture.At(36, 12), kWhite), 3) << picture.At(36, 12);  // inside the group, not drawn
    EXPECT_LE(ColorDistance(picture.At(4, 4), kWhite), 3) << picture.At(4, 4);
}

TEST_P(OnBothBackEnds, NestedGroupLensesMultiply) {
    DrawGroup(50, 2);
    const Picture picture = Pixels();
    const Rgba quarterRed{255, 191, 191};
    EXPECT_LE(ColorDistance(picture.At(24, 24), quarterRed), 4) << picture.At(24, 24);
    EXPECT_LE(ColorDistance(picture.At(36, 12), kWhite), 3) << picture.At(36, 12);
}

/// A transparency laid over a red square on white, by the canvas port itself and by the filter above a raster port.
Picture SquareUnder(IUDI* port, const TOV_LENS& lens, const std::function<Picture()>& pixels) {
    const TOV_FILL white(kWhiteSpec);
    const TOV_FILL red(kRedSpec);
    DrawShape(port, PixelGrid::Box(0, 0, kSize, kSize), &white);
    EXPECT_EQ(DrawShape(port, PixelGrid::Box(8, 8, 40, 40), &red, nullptr, &lens), UDIRC_OK);
    return pixels();
}

TOV_FILL GreyRamp() {
    TOV_FOUNTAINFILL fountain;
    fountain.SetType(ClrFountainFillType::Linear);
    fountain.GetColors().Append(CLR_COLORSPEC::MakeRGB(0, 0, 0), 0);
    fountain.GetColors().Append(CLR_COLORSPEC::MakeRGB(255, 255, 255), CLR_FOUNTCOLOR::kEndPosition);
    TOV_FILL fill;
    fill.SetType(TovFillType::Fountain);
    fill.GetFountain() = fountain;
    return fill;
}

TEST(Transparency, CompositedByTheFilterMatchesTheCanvasPort) {
    const TOV_FILL uniform(kWhiteSpec);
    const TOV_FILL ramp = GreyRamp();
    const struct {
        const char* name;
        TOV_LENS lens;
    } cases[] = {
        {"uniform", Transparency(50, &uniform)},
        {"fountain", [&] {
             TOV_LENS lens = Transparency(0, &ramp);
             lens.bitmap.endPercent = 100;
             return lens;
         }()},
    };
    for (const auto& [name, lens] : cases) {
        SCOPED_TRACE(name);
        SkiaPort canvas(kSize, kSize);
        RasterPort raster(kSize, kSize);
        const Picture expected = SquareUnder(canvas, lens, [&] { return canvas.Pixels(); });
        const Picture actual = SquareUnder(raster, lens, [&] { return raster.Pixels(); });
        EXPECT_TRUE(PicturesMatch(actual, expected, {.levels = 6, .radius = 1}));
        EXPECT_NE(actual.At(24, 24), (Rgba{255, 0, 0})) << "no transparency was applied";
    }
}

INSTANTIATE_TEST_SUITE_P(Compositing, OnBothBackEnds, testing::Values(UDIPORT_SKIA, UDIPORT_RIP),
                         [](const auto& info) { return info.param == UDIPORT_SKIA ? "Skia" : "Raster"; });

}  // namespace
