// Fills on the display port that combine with what lies below: fountains and images by exclusive-or, and the
// stand-in patterns of draft mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "backend/gdi/gdi_screen.h"
#include "port/send.h"
#include "support/fountain_scene.h"
#include "support/images.h"
#include "support/platform/fonts.h"
#include "support/platform/picture_match.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/device_drawing.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/core/payload/text.h"
#include "vekgfx/port/drawing_calls.h"
#include "vekgfx/port/state_calls.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/curve/polycurve.h"
#include "vekplatform/dc/context.h"
#include "vekplatform/dc/drawing.h"
#include "vekplatform/dc/objects.h"

namespace {

using namespace support;

constexpr int kSide = 64;

// The byte value wraps at 256: index 7 gives 259, stored as 3. The product alone would repeat
// every 256 bytes; the slow second term shifts the pattern, so that noise moved from one place to
// another is more likely to be noticed.
void Scribble(GdiScreen& screen) {
    std::span<uint8_t> bits = screen.Bits();
    for (size_t i = 0; i < bits.size(); ++i)
        bits[i] = static_cast<uint8_t>(i * 37 + i / 251);
}

// The inner box makes a hole when the two are filled by the even-odd rule. The ring is centred in
// the 64 pixels, so InRing holds whichever way rows are counted: 64 - 8 = 56 and 64 - 24 = 40.
VekCrv::Polycurve Ring() {
    VekCrv::Polycurve ring;
    ring.PushBack(PixelGrid::Box(8, 8, 56, 56));
    ring.PushBack(PixelGrid::Box(24, 24, 40, 40));
    return ring;
}

bool InRing(int x, int y) {
    const auto inside = [&](int low, int high) { return x >= low && x < high && y >= low && y < high; };
    return inside(8, 56) && !inside(24, 40);
}

// Takes in two pixels on either side of an edge. For the edge at 8 these are 6 to 9, so 5 and 10
// are the nearest that are compared.
bool NearRingEdge(int x, int y) {
    const auto nearEdge = [&](int low, int high) {
        const bool across = x >= low - 2 && x < high + 2 && y >= low - 2 && y < high + 2;
        // Both directions must be well inside for a pixel to be dropped from the frame; otherwise
        // the middle of a side would be missed.
        const bool within = x >= low + 2 && x < high - 2 && y >= low + 2 && y < high - 2;
        return across && !within;
    };
    return nearEdge(8, 56) || nearEdge(24, 40);
}

TOV_FILL FountainFill() {
    TOV_FILL fill;
    fill.SetType(TovFillType::Fountain);
    fill.GetFountain() = FountainScene().Fountain();
    return fill;
}

/// What the shape shows in `covered` and what stays of the noise elsewhere, edges apart.
void ExpectShapeOverNoise(const Picture& drawn, const Picture& noise, const Picture& covered) {
    // The comparisons add 0 or 1, so these are counts of wrong pixels, and a failure tells how
    // many there are.
    int outside = 0;
    int inside = 0;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            if (NearRingEdge(x, y))
                continue;
            if (InRing(x, y)) {
                // Covered pixels may differ slightly in colour, but the noise at the next branch
                // must be unchanged to the bit.
                inside += ColorDistance(drawn.At(x, y), covered.At(x, y)) > 2;
            } else {
                outside += drawn.At(x, y) != noise.At(x, y);
            }
        }
    }
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(inside, 0);
}

TEST(ExclusiveOr, FountainInARingLeavesTheNoiseOutside) {
    const TOV_FILL fountain = FountainFill();
    const tagRECT box = PixelGrid::Rect(8, 8, 56, 56);
    // The reference is the same fountain in a full square on an untouched screen. Both drawings
    // are given the same box, so a pixel of the ring must have the colour of that pixel in the
    // square.
    GdiScreen whole(kSide, kSide);
    {
        const PortHandle port(whole.CreatePort());
        DISPATTRIB bundle(&fountain, nullptr);
        const VekCrv::RectanglePath square = PixelGrid::Box(8, 8, 56, 56);
        UDIPolyCurve(port, &bundle, square.size(), square.points.data(), square.types.data(),
                     const_cast<tagRECT*>(&box), nullptr);
    }
    GdiScreen screen(kSide, kSide);
    Scribble(screen);
    const Picture noise = screen.Pixels();
    {
        const PortHandle port(screen.CreatePort());
        DISPATTRIB bundle(&fountain, nullptr);
        const VekCrv::Polycurve ring = Ring();
        UDIPolyCurve(port, &bundle, ring, const_cast<tagRECT*>(&box), nullptr);
    }
    ExpectShapeOverNoise(screen.Pixels(), noise, whole.Pixels());
}

// Without a rectangle of its own a fountain spans the box of the shape's points, control points included.
TEST(ExclusiveOr, FountainWithoutARectangleSpansItsPointsBox) {
    const TOV_FILL fountain = FountainFill();
    VekCrv::Polycurve bulge;
    bulge.MoveTo(PixelGrid::At(8, 8));
    bulge.LineTo(PixelGrid::At(8, 56));
    // The curve itself reaches x = 44 at its middle: 8/8 + 3 * 56/8 + 3 * 56/8 + 8/8. Its control
    // points reach 56, so a fountain fitted to the visible shape would be narrower than the one
    // expected and show other colours.
    bulge.CubicTo(PixelGrid::At(56, 56), PixelGrid::At(56, 8), PixelGrid::At(8, 8));
    bulge.CloseLastSubpathWithOptionalLine();
    const auto draw = [&](GdiScreen& screen, tagRECT* box) {
        const PortHandle port(screen.CreatePort());
        DISPATTRIB bundle(&fountain, nullptr);
        UDI_POLYCURVE shape(&bundle, bulge.view(), box);
        EXPECT_EQ(port->GetBottomPort()->ObjectConductor(UDIMSG_POLYCURVE, &shape), UDIRC_OK);
    };
    // The box of all four distinct points, given outright for the first drawing and left for the
    // port to find in the second.
    tagRECT points = PixelGrid::Rect(8, 8, 56, 56);
    GdiScreen given(kSide, kSide);
    draw(given, &points);
    GdiScreen none(kSide, kSide);
    draw(none, nullptr);
    EXPECT_TRUE(PicturesMatch(none.Pixels(), given.Pixels()));
}

TEST(ExclusiveOr, OpaqueImageClippedToAPathLeavesTheNoiseOutside) {
    const udi::ImagePtr image = ImageOf(vek::RasterPtr(RampRaster(kRasterBGR, 16, 16)));
    tagRECT placement = PixelGrid::Rect(8, 8, 56, 56);
    // An empty clip path shows the whole image, which makes the reference. The placement is the
    // same in both drawings, so the pixels can be compared one by one.
    const auto draw = [&](IUDI* port, vek::PathView clip) {
        const UDI_IMAGEDATA data{.image = image.get(), .kind = kImageKindOrdinary, .imageRect = &placement};
        DISPATTRIB bundle;
        UDI_POLYCURVEIMAGE payload(UDI_IMAGE(&bundle, data, &placement), clip);
        return port->GetBottomPort()->ObjectConductor(UDIMSG_POLYCURVEIMAGE, &payload);
    };
    GdiScreen whole(kSide, kSide);
    {
        const PortHandle port(whole.CreatePort());
        EXPECT_EQ(draw(port, {}), UDIRC_OK);
    }
    GdiScreen screen(kSide, kSide);
    Scribble(screen);
    const Picture noise = screen.Pixels();
    {
        const PortHandle port(screen.CreatePort());
        EXPECT_EQ(draw(port, Ring()), UDIRC_OK);
    }
    // The drawings must not leave a raster operation behind on the image, which belongs to the
    // caller and is used for both.
    EXPECT_EQ(image->maskRop, 0u);
    ExpectShapeOverNoise(screen.Pixels(), noise, whole.Pixels());
}

// Without an image the two passes would leave only the black shape between them: nothing is drawn instead.
TEST(ExclusiveOr, ClippedImageWithoutAnImageDrawsNothing) {
    tagRECT placement = PixelGrid::Rect(8, 8, 56, 56);
    // The data names a placement but no image. The message is still answered with success, and the
    // noise must come through unchanged.
    const UDI_IMAGEDATA data{.image = nullptr, .kind = kImageKindOrdinary, .imageRect = &placement};
    DISPATTRIB bundle;
    UDI_POLYCURVEIMAGE payload(UDI_IMAGE(&bundle, data, &placement), Ring());
    GdiScreen screen(kSide, kSide);
    Scribble(screen);
    const Picture noise = screen.Pixels();
    {
        const PortHandle port(screen.CreatePort());
        EXPECT_EQ(port->GetBottomPort()->ObjectConductor(UDIMSG_POLYCURVEIMAGE, &payload), UDIRC_OK);
    }
    EXPECT_TRUE(PicturesMatch(screen.Pixels(), noise));
}

/// Whether every pixel within `radius` of (x, y) satisfies `test`.
template <class Test>
bool AllAround(int x, int y, int radius, Test test) {
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            // Coordinates beyond the picture are clamped to its border, so a pixel at the edge is
            // judged by the neighbours it has.
            if (!test(std::clamp(x + dx, 0, kSide - 1), std::clamp(y + dy, 0, kSide - 1)))
                return false;
        }
    }
    return true;
}

TEST(ExclusiveOr, FountainTextOnAPrinterLeavesTheNoiseOutside) {
    UseFixedFonts();
    const TOV_FILL fountain = FountainFill();
    const TOV_FILL black(CLR_COLORSPEC::MakeRGB(0, 0, 0));
    const TXT_FontInfo font = FontInfo(PixelGrid::Length(40));
    const std::vector<CGlbChar> characters = CGlbChar::WStrToGlbStr(u"Hm");
    const tagPOINT positions[2] = {PixelGrid::At(2, 12), PixelGrid::At(30, 12)};
    tagRECT box = PixelGrid::Rect(0, 0, kSide, kSide);
    // A shape drawn inside the group, where no letter is, takes the letters' part too.
    const VekCrv::RectanglePath square = PixelGrid::Box(44, 44, 60, 60);
    const TOV_FILL red(CLR_COLORSPEC::MakeRGB(255, 0, 0));
    // Run once with black to find where the letters fall, and once with the fountain on the
    // printer. Everything but the fill and the device is the same, so the first picture can serve
    // as a map for the second.
    const auto drawText = [&](GdiScreen& screen, const TOV_FILL& fill) {
        const PortHandle port(screen.CreatePort());
        IUDI& display = *port->GetBottomPort();
        DISPATTRIB bundle(&fill, nullptr);
        UDI_TEXTGROUP group(&bundle, nullptr, &box);
        UDI_TEXTSTYLE style;
        style.attrib = &bundle;
        style.fontId = font.fontId;
        style.size = font.size;
        const UDI_DRAWCHARS run(2, characters.data(), positions, {});
        // The group has to be open before the style and the characters are sent, and the square
        // must come before the group ends to be part of it.
        EXPECT_EQ(VekGfx::Send<UDIMSG_BEGINTEXTGROUP>(display, group), UDIRC_OK);
        EXPECT_EQ(VekGfx::Send<UDIMSG_SETTEXTSTYLE>(display, style), UDIRC_OK);
        EXPECT_EQ(VekGfx::Send<UDIMSG_DRAWCHARS>(display, run), UDIRC_OK);
        // The square has its own red fill. In the black run it shows red; in the fountain run it
        // is expected to show the fountain, as the letters do.
        DISPATTRIB squareBundle(&red, nullptr);
        tagRECT squareBox = VekCrv::GetLooseBBox(square.points);
        UDI_POLYCURVE shape(&squareBundle, square, &squareBox);
        EXPECT_EQ(display.ObjectConductor(UDIMSG_POLYCURVE, &shape), UDIRC_OK);
        EXPECT_EQ(display.ObjectConductor(UDIMSG_ENDTEXTGROUP, nullptr), UDIRC_OK);
    };
    GdiScreen ink(kSide, kSide);
    drawText(ink, black);
    const Picture letters = ink.Pixels();
    // The fountain over the full box, with no letters in the way, gives the colour expected at any
    // pixel they cover.
    GdiScreen whole(kSide, kSide);
    {
        const PortHandle port(whole.CreatePort());
        DISPATTRIB bundle(&fountain, nullptr);
        const VekCrv::RectanglePath all = PixelGrid::Box(0, 0, kSide, kSide);
        UDIPolyCurve(port, &bundle, all.size(), all.points.data(), all.types.data(), &box, nullptr);
    }
    const Picture covered = whole.Pixels();

    GdiScreen printer(kSide, kSide);
    vek::DeviceTraits traits;
    // The traits are set before drawText creates its port, so the port meets a printer from the
    // start.
    traits.technology = DT_RASPRINTER;
    ASSERT_TRUE(vek::SetDeviceTraits(printer.handle(), traits));
    Scribble(printer);
    const Picture noise = printer.Pixels();
    drawText(printer, fountain);
    const Picture drawn = printer.Pixels();
    // On the screen the letters are black and the square red.
    const auto dark = [&](int x, int y) {
        return ColorDistance(letters.At(x, y), {}) < 16 || letters.At(x, y) == Rgba{255, 0, 0};
    };
    const auto blank = [&](int x, int y) { return letters.At(x, y) == Rgba{255, 255, 255}; };
    int inside = 0;
    int wrongInside = 0;
    int wrongOutside = 0;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // Pixels next to the rim of a letter are left out of both counts: inside needs the 3
            // by 3 pixels around to be dark, outside the 5 by 5 around to be blank.
            if (AllAround(x, y, 1, dark)) {
                ++inside;
                wrongInside += ColorDistance(drawn.At(x, y), covered.At(x, y)) > 2;
            } else if (AllAround(x, y, 2, blank)) {
                wrongOutside += drawn.At(x, y) != noise.At(x, y);
            }
        }
    }
    // The square is 16 pixels wide and loses one on each side: 14 * 14 = 196. More than 250
    // therefore cannot be reached without at least 55 from the letters.
    EXPECT_GT(inside, 250);  // the square's 196 and the letters'
    EXPECT_EQ(wrongInside, 0);
    EXPECT_EQ(wrongOutside, 0);
}

TEST(DraftMode, EachFillKindShowsItsOwnPattern) {
    struct Case {
        TovFillType type;
        uint16_t pattern;
    };
    const CLR_COLORSPEC first = CLR_COLORSPEC::MakeRGB(200, 0, 0);
    const CLR_COLORSPEC last = CLR_COLORSPEC::MakeRGB(0, 0, 200);
    for (const Case& c :
         {Case{TovFillType::Fountain, kPatternFountain}, Case{TovFillType::PostScript, kPatternPostScript},
          Case{TovFillType::MonoBitmap, kPatternMonoBitmap}, Case{TovFillType::ColorBitmap, kPatternColorBitmap},
          Case{TovFillType::Vector, kPatternVector}, Case{TovFillType::Texture, kPatternTexture},
          Case{TovFillType::Hatch, kPatternHatch}}) {
        SCOPED_TRACE(static_cast<int>(c.type));
        TOV_FILL fill;
        fill.SetType(c.type);
        COLORREF text = RGB(0, 0, 0);
        COLORREF background = RGB(255, 255, 255);
        if (c.type == TovFillType::Fountain) {
            // The number of colours is set first, so that both places exist when they are filled.
            fill.GetFountain().SetNumColors(2);
            fill.GetFountain().SetColor(0, first, 0);
            fill.GetFountain().SetColor(1, last, 100);
            text = RGB(200, 0, 0);
            background = RGB(0, 0, 200);
        } else if (c.type == TovFillType::MonoBitmap) {
            fill.GetMonoBitmap().foreground = first;
            fill.GetMonoBitmap().background = last;
            text = RGB(200, 0, 0);
            background = RGB(0, 0, 200);
        }
        GdiScreen screen(kSide, kSide);
        {
            const PortHandle port(screen.CreatePort());
            UDISetDrawMode(port, kDrawModeDraft);
            DrawShape(port, PixelGrid::Box(0, 0, kSide, kSide), &fill);
        }
        GdiScreen expected(kSide, kSide);
        const vek::OwnedGdi<HBRUSH> brush(TOVLoadPatternBrush(c.pattern));
        // A monochrome pattern brush has no colours of its own: it is painted with the text and
        // background colours of the context, so these must be set before the rectangle is drawn.
        SetTextColor(expected.handle(), text);
        SetBkColor(expected.handle(), background);
        SelectObject(expected.handle(), brush.get());
        SelectObject(expected.handle(), GetStockPen(NULL_PEN));
        // With the null pen a rectangle stops one pixel short at the right and the bottom, so 65
        // is needed to cover columns and rows 0 to 63.
        Rectangle(expected.handle(), 0, 0, kSide + 1, kSide + 1);
        EXPECT_TRUE(PicturesMatch(screen.Pixels(), expected.Pixels()));
    }
}

}  // namespace
