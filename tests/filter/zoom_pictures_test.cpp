// What the zoom and tint filters make of fountains, patterns, images and text, judged by drawing it on Skia.
#include <gtest/gtest.h>

#include <numbers>

#include "filter/tint/tint_filter.h"
#include "filter/zoom/zoom_filter.h"
#include "port/brackets.h"
#include "port/queries.h"
#include "port/send.h"
#include "support/fills.h"
#include "support/images.h"
#include "support/platform/fonts.h"
#include "support/platform/rasters.h"
#include "support/skia_port.h"
#include "vekgfx/port.h"

namespace {

using namespace support;
using namespace TamMath;
using namespace VekGfx;

// The zoomed scenes need this much room: the zoom brings their middle to (64, 64), and at a scale
// of 1.75 their 64 pixels spread to 112, from 8 to 120, still inside 128.
constexpr int kSide = 128;
const TOV_FILL kOrange(CLR_COLORSPEC::MakeRGB(250, 120, 20));
const TOV_FILL kNavy(CLR_COLORSPEC::MakeRGB(0, 20, 120));

// The scenes lie within 64 x 64 pixels.

template <ClrFountainFillType Type>
void DrawFountain(IUDI& port) {
    // The fountain type is a template argument, not a parameter, so that each variant is a plain
    // function of one port and fits the scene table below.
    const TOV_FILL fill = MakeFill(MakeFountain(Type));
    DrawShape(&port, SkiaPort::Box(8, 14, 56, 46), &fill);
}

void DrawPattern(IUDI& port) {
    TOV_FILL fill = MakeFill(TovFillType::Vector);
    *fill.GetTOVTiling() = {SkiaPort::Length(16), SkiaPort::Length(16), 0, 0, 0, 0};
    // The picture is as large as the tiling step, 16 x 16, so the box of 48 x 32 has the area of
    // three by two tiles.
    fill.GetPicture()->mappingRect = SkiaPort::Rect(0, 0, 16, 16);
    // The callback captures nothing; the fills it points to are namespace constants and so outlive
    // any replay of the tile.
    fill.GetPicture()->draw = [](IUDI* tile, HMEM) {
        DrawShape(tile, SkiaPort::Box(0, 0, 16, 16), &kOrange);
        // Navy has to follow the orange that covers the whole tile. Sitting in one corner, 10 x 6
        // of 16 x 16, it makes a tile that is mirrored, turned or shifted wrongly show in the
        // comparison.
        DrawShape(tile, SkiaPort::Box(0, 0, 10, 6), &kNavy);
        return 1;
    };
    DrawShape(&port, SkiaPort::Box(8, 14, 56, 46), &fill);
}

// Whole sends the image with neither crop nor matrix, Cropped adds both, and InPath sends the
// cropped and turned image inside a circle.
enum class Placement { Whole, Cropped, InPath };

template <Placement How>
void DrawImage(IUDI& port) {
    // The payload below only points at the image, the rectangles and the matrix, so these locals
    // must live until the message is sent. The picture has the size of its rectangle, 48 x 32.
    const udi::ImagePtr image = ImageOf(GradientPicture(48, 32));
    tagRECT rect = SkiaPort::Rect(8, 14, 56, 46), crop = SkiaPort::Rect(16, 18, 50, 42);
    tagRECT box = SkiaPort::Rect(0, 0, 64, 64);
    MATRIX turn = ConstructRotationMatrix(0.2);
    UDI_IMAGE payload{};
    payload.bbox = payload.bbox2 = &box;
    payload.image = image.get();
    payload.kind = kImageKindOrdinary;
    payload.imageRect = &rect;
    // The crop takes 8 pixels off the left but 6 off the right, so swapped sides would be noticed.
    // For Whole, the zeroed payload keeps both pointers null.
    if (How != Placement::Whole) {
        payload.cropRect = &crop;
        payload.matrix = &turn;
    }
    // An ordinary if, so both sends are compiled for each placement. The circle reaches from (15,
    // 17) to (45, 47) and thus cuts through the cropped image.
    if (How == Placement::InPath)
        Send(port, UDI_POLYCURVEIMAGE(payload, VekCrv::BuildCircle(SkiaPort::At(30, 32), SkiaPort::Length(15))));
    else
        Send(port, payload);
}

template <bool InGroup>
void DrawText(IUDI& port) {
    DISPATTRIB bundle(&kNavy, nullptr);
    const TXT_FontInfo font = FontInfo(SkiaPort::Length(30));
    // The string, the positions and the count of 3 given to the text below must agree; a longer
    // string needs changes in all three.
    std::vector<CGlbChar> characters = CGlbChar::WStrToGlbStr(u"Rfg");
    tagPOINT positions[] = {SkiaPort::At(4, 24), SkiaPort::At(28, 24), SkiaPort::At(40, 24)};
    // Moves the text 2 pixels to the right, so that the first character starts at x = 6 and a
    // dropped matrix is visible.
    MATRIX matrix = ConstructTranslationMatrix(SkiaPort::Length(2), 0);
    tagRECT box = SkiaPort::Rect(0, 0, 64, 64);
    const UDI_SIMPLETEXT text(&bundle, font.fontId, font.fontStyle, font.size, font.angle, characters.data(), 3,
                              &matrix, positions, &box, false);
    if (!InGroup) {
        Send(port, text);
        return;
    }
    // The group carries the bundle, matrix and box, while style and characters come from the same
    // object the simple form sends. The messages must keep this order, with the style ahead of the
    // characters it applies to.
    Send<UDIMSG_BEGINTEXTGROUP>(port, UDI_TEXTGROUP(&bundle, &matrix, &box));
    Send<UDIMSG_SETTEXTSTYLE>(port, static_cast<const UDI_TEXTSTYLE&>(text));
    Send<UDIMSG_DRAWCHARS>(port, static_cast<const UDI_DRAWCHARS&>(text));
    Send<UDIMSG_ENDTEXTGROUP>(port);
}

void DrawInPathClip(IUDI& port) {
    const auto circle = VekCrv::BuildCircle(SkiaPort::At(24, 28), SkiaPort::Length(18));
    const ScopedClip clip(port, UDIRGN::OverPath(circle));
    // The circle spans x from 6 to 42 and this box from 20 to 60, so a lost clip would paint
    // orange well outside the circle.
    const tagRECT box = SkiaPort::Rect(20, 8, 60, 40);
    // The answer comes through the filter as well: a wrong "not visible" leaves the box out of the
    // filtered picture, and the comparison fails.
    if (AskRectVisible(port, box))
        DrawShape(&port, VekCrv::BuildRectangle(box), &kOrange);
}

TEST(ZoomFilter, PaintsWhatSkiasOwnTransformPaints) {
    constexpr int kSmooth = 12, kResampled = 48;
    const struct {
        const char* name;
        void (*draw)(IUDI&);
        int levels;
        // Scenes that name no share of outliers keep 0, so only the pattern is allowed some.
        double outliers = 0;
    } scenes[] = {{"linear", DrawFountain<ClrFountainFillType::Linear>, kSmooth},
                  {"radial", DrawFountain<ClrFountainFillType::Radial>, kSmooth},
                  {"conical", DrawFountain<ClrFountainFillType::Conical>, kSmooth},
                  {"square", DrawFountain<ClrFountainFillType::Rectangular>, kSmooth},
                  // Both sides lay the tiles as images, which the two transforms resample on slightly different
                  // pixels: a few along the edges of the tile's colours may differ.
                  {"pattern", DrawPattern, kResampled, 0.005},
                  {"image", DrawImage<Placement::Whole>, kSmooth},
                  {"crop", DrawImage<Placement::Cropped>, kSmooth},
                  {"image_in_path", DrawImage<Placement::InPath>, kSmooth},
                  {"simple_text", DrawText<false>, kResampled},
                  {"text_group", DrawText<true>, kResampled},
                  {"path_clip", DrawInPathClip, kSmooth}};
    const struct {
        const char* name;
        MATRIX matrix;
    } zooms[] = {{"_scaled", ConstructScaleMatrix(1.75, 1.75)},
                 {"_mirrored", ConstructScaleMatrix(-1, 1)},
                 {"_turned", ConstructScaledRotationMatrix(1.3, 1.3, std::numbers::pi / 6)}};

    const Vector2d middle = ToVector(SkiaPort::At(32, 32));
    for (const auto& scene : scenes) {
        for (const auto& about : zooms) {
            const std::string name = std::string("zoom_") + scene.name + about.name;
            // Scales, mirrors or turns the scene about its own middle, then moves that middle by
            // (32, 32) to the centre of the canvas.
            const MATRIX zoom =
                ConstructTranslationMatrix(middle.x, middle.y) * ConstructTransformAroundMatrix(about.matrix, middle);
            const SkiaPort own(kSide, kSide), filtered(kSide, kSide);
            {
                // The reference picture: the port itself transforms the drawing. The inner block
                // ends the transform before the pixels are read.
                const ScopedTransform transform(*own, zoom);
                scene.draw(*own);
            }
            // The filter must be in place before the scene is sent, and this port gets no
            // transform of its own, or the zoom would apply twice.
            filtered->InsertChildPort(new CZoomFilter(zoom));
            scene.draw(*filtered);
            // Two blank pictures would match, so the reference has to show something first.
            EXPECT_GT(CoveredArea(own.Pixels()), 150) << name;
            EXPECT_EQ(ComparePictures(filtered.Pixels().Flattened(), own.Pixels().Flattened(),
                                      {.levels = scene.levels, .radius = 1, .outliers = scene.outliers}, name),
                      "")
                << name;
        }
    }
}

TEST(TintFilter, InvertsTilesFountainsImagesAndTextOnce) {
    for (const auto draw : {DrawPattern, DrawFountain<ClrFountainFillType::Linear>, DrawImage<Placement::Cropped>,
                            DrawImage<Placement::InPath>, DrawText<false>, DrawText<true>}) {
        const SkiaPort plain(64, 64), tinted(64, 64);
        draw(*plain);
        // At the full amount the result is exactly 255 minus each channel, which lets the
        // expectation be computed from the plain drawing.
        tinted->InsertChildPort(new CTintFilter(TINT{.kind = TintKind::Invert, .amount = TINT::kFullAmount}));
        draw(*tinted);
        Picture expected = plain.Pixels();
        EXPECT_GT(CoveredArea(expected), 150);
        // Orange (250, 120, 20) becomes (5, 135, 235). If content inside a tile or group were
        // inverted twice, it would return to 250, far beyond the 12 levels allowed. Alpha stays,
        // as a tint must not change coverage.
        for (Rgba& pixel : expected.pixels)
            pixel = {uint8_t(255 - pixel.red), uint8_t(255 - pixel.green), uint8_t(255 - pixel.blue), pixel.alpha};
        EXPECT_EQ(ComparePictures(tinted.Pixels().Flattened(), expected.Flattened(), {.levels = 12, .radius = 1},
                                  "tint_pictures"),
                  "");
    }
}

}  // namespace
