// Hatch fills as lines.
#include "vekgfx/fill/hatch.h"

#include <gmock/gmock.h>

#include "support/fills.h"
#include "support/recording_port.h"
#include "support/skia_port.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekplatform/curve/shapes.h"
#include "vekplatform/math/angle.h"
#include "vekplatform/math/rect.h"

namespace {

using namespace support;
using namespace testing;
using TamMath::ToVector;
using TamMath::Vector2d;

constexpr tagRECT kBox{3000, 58000, 93000, -2000};

class Hatch : public Test {
protected:
    Hatch() { hatch.lines.push_back({{700, 900}, 0, 5000, 0, TOV_OUTLINE(CLR_COLORSPEC::MakeGRAY(0), 1000)}); }

    UDI_RC Render(const MATRIX& matrix = {}) {
        port.log->Clear();
        const DISPATTRIB bundle(&fill, nullptr);
        const VekCrv::RectanglePath path = VekCrv::BuildRectangle(kBox);
        return RenderHatchFill(&port, &port, path.size(), path.points.data(), path.types.data(), &bundle, &kBox,
                               &matrix);
    }
    std::vector<RecordedMessage> Shapes() const { return port.log->Only(UDIMSG_POLYCURVE); }

    RecordingBackEnd port;
    TOV_FILL fill = MakeFill(TovFillType::Hatch);
    TOV_HATCHFILL& hatch = fill.GetHatch();
};

TEST_F(Hatch, LinesKeepAngleAndSpacingAndCrossTheShape) {
    hatch.lines[0].angle = 30'000'000;
    hatch.lengthScale = 2;
    hatch.penWidthScale = 0.5;
    ASSERT_EQ(Render(TamMath::ConstructRotationMatrix(0.4)), UDIRC_OK);

    // In the frame of the lines, from the corner of the box.
    const MATRIX level = TamMath::ConstructRotationMatrix(-0.4 - TamMath::kPi / 6) *
                         TamMath::ConstructTranslationMatrix(-kBox.left, -kBox.bottom);
    const TamMath::Bounds area = TamMath::GetTransformedBBox(TamMath::ToBounds(kBox), level);
    std::vector<double> heights;
    for (const RecordedMessage& line : Shapes()) {
        const Vector2d start = level.TransformPoint(ToVector(line.points[0]));
        const Vector2d end = level.TransformPoint(ToVector(line.points[1]));
        EXPECT_NEAR(start.y, end.y, 2);
        EXPECT_NEAR(std::remainder(start.y - 1800, 10000), 0, 2);
        EXPECT_LE(start.x, area.left + 2);
        EXPECT_GE(end.x, area.right - 2);
        EXPECT_EQ(line.outline->width, 500);
        heights.push_back(start.y);
    }
    ASSERT_THAT(heights, Not(IsEmpty()));
    EXPECT_LT(heights.front(), area.bottom);
    EXPECT_GT(heights.back() + 10000, area.top);
    EXPECT_NEAR(heights.back() - heights.front(), 10000.0 * (heights.size() - 1), 2);
}

TEST_F(Hatch, DashesAreStaggeredOrArriveAsShapes) {
    TOV_HATCHLINE& family = hatch.lines[0];
    family.stagger = 1500;
    family.outline.type = kOutlineDotDash;
    family.outline.dashes = {.count = 2, .lengths = {3, 1}};
    ASSERT_EQ(Render(), UDIRC_OK);
    ASSERT_THAT(Shapes(), SizeIs(14));
    for (const RecordedMessage& line : Shapes()) {
        const int row = (line.points[0].y - kBox.bottom - 900) / 5000;
        EXPECT_EQ((line.points[0].x - kBox.left - 700 - 1500 * row) % 4000, 0) << row;
        EXPECT_LE(line.points[0].x, kBox.left);
    }

    port.script.Refuse({kEffectClipRegion});
    ASSERT_EQ(Render(), UDIRC_OK);
    EXPECT_THAT(Shapes(), SizeIs(Ge(13u)));
    for (const RecordedMessage& shape : Shapes())
        EXPECT_FALSE(shape.outline && shape.outline->IsDotDashLine());
}

TEST_F(Hatch, TheFirstLineStartsAStaggerBackFromTheOneAboveIt) {
    TOV_HATCHLINE& family = hatch.lines[0];
    family.outline.type = kOutlineDotDash;
    family.outline.dashes = {.count = 2, .lengths = {3, 1}};
    // Dashes of 4000 units, and lines 5000 apart.
    const struct {
        int32_t stagger;
        tagPOINT origin;
        std::vector<int> starts;
    } cases[] = {
        {1500, {700, 900}, {-4800, -3300, -1800}},
        {0, {700, 900}, {-3300, -3300, -3300}},
        // Scaled lengths are rounded by adding a half and cutting: a stagger of -1500 is -1499.
        {-1500, {700, 900}, {-1801, -3300, -799}},
        {1500, {12700, 10900}, {-3800, -2300, -800}},
        // One stagger back from 3900 would leave the first line short of the box: it starts a dash further back.
        {-1500, {3900, 900}, {-2601, -100, -1599}},
    };
    for (const auto& c : cases) {
        family.stagger = c.stagger;
        family.origin = c.origin;
        ASSERT_EQ(Render(), UDIRC_OK);
        ASSERT_THAT(Shapes(), SizeIs(Ge(3u)));
        std::vector<int> starts;
        for (size_t row = 0; row < 3; ++row) {
            EXPECT_EQ(Shapes()[row].points[0].y, kBox.bottom - 4100 + 5000 * static_cast<int>(row));
            starts.push_back(Shapes()[row].points[0].x - kBox.left);
        }
        EXPECT_EQ(starts, c.starts) << c.stagger << " " << c.origin.x;
    }
}

TEST_F(Hatch, BackgroundComesFirstAndAFailureEndsTheClip) {
    hatch.background = CLR_COLORSPEC::MakeGRAY(200);
    port.script.FailAt(UDIMSG_POLYCURVE, UDIRC_WRITEFAILED, 1);
    EXPECT_EQ(Render(), UDIRC_WRITEFAILED);
    EXPECT_THAT(port.log->Ids(), ElementsAre(UDIMSG_POLYCURVE, UDIMSG_ADDCLIPPINGREGION, UDIMSG_POLYCURVE,
                                             UDIMSG_REMOVELASTCLIPPINGREGION));
    EXPECT_EQ(Shapes()[0].fill->GetUniform().color, hatch.background);
}

/// Whether the segment passes through the box, tried at points a few hundred units apart.
bool Crosses(const std::vector<tagPOINT>& line, const tagRECT& box) {
    for (int step = 0; step <= 1000; ++step) {
        const Vector2d point = ToVector(line[0]) + (ToVector(line[1]) - ToVector(line[0])) * (step / 1000.0);
        if (TamMath::IsPointInRect(box, TamMath::ToPoint(point)))
            return true;
    }
    return false;
}

TEST_F(Hatch, OnlyLinesNearWhatThePortShowsAreDrawnAndInPhase) {
    TOV_HATCHLINE& family = hatch.lines[0];
    family.angle = 30'000'000;
    family.stagger = 1500;
    family.outline.type = kOutlineDotDash;
    family.outline.dashes = {.count = 2, .lengths = {3, 1}};
    ASSERT_EQ(Render(), UDIRC_OK);
    const std::vector<RecordedMessage> all = Shapes();

    const tagRECT band{3000, 30000, 93000, 20000};
    port.script.AnswerWith(UDIREQ_GETCLIPBOX, band);
    ASSERT_EQ(Render(), UDIRC_OK);
    const std::vector<RecordedMessage> shown = Shapes();
    EXPECT_LT(shown.size(), all.size());
    const auto linesOf = [](const std::vector<RecordedMessage>& messages) {
        std::vector<std::vector<tagPOINT>> lines;
        for (const RecordedMessage& message : messages)
            lines.push_back(message.points);
        return lines;
    };
    // Those that cross the band, each exactly as it was without one.
    std::vector<std::vector<tagPOINT>> crossing;
    for (const std::vector<tagPOINT>& line : linesOf(all)) {
        if (Crosses(line, band))
            crossing.push_back(line);
    }
    ASSERT_THAT(crossing, Not(IsEmpty()));
    EXPECT_THAT(linesOf(shown), IsSubsetOf(linesOf(all)));
    EXPECT_THAT(crossing, IsSubsetOf(linesOf(shown)));

    port.script.AnswerWith(UDIREQ_GETCLIPBOX, tagRECT{200000, 200000, 300000, 100000});
    ASSERT_EQ(Render(), UDIRC_OK);
    EXPECT_THAT(Shapes(), IsEmpty()) << "the port shows none of the shape";

    // Millions of lines over the shape, of which a few thousand come near what is shown, on a device that shows
    // them apart.
    family.angle = 0;
    family.outline.type = kOutlineSolid;
    hatch.lengthScale = 1.0 / 5000;
    port.script.AnswerWith(UDIREQ_GETCLIPBOX, tagRECT{3000, 20001, 93000, 20000})
        .AnswerWith(UDIREQ_BITMAPDEVSIZE, tagSIZE{90'000'000, 1000});
    ASSERT_EQ(Render(TamMath::ConstructScaleMatrix(1e-3, 1e-3)), UDIRC_OK);
    EXPECT_THAT(Shapes(), SizeIs(AllOf(Ge(2u), Le(4000u))));
    EXPECT_THAT(Shapes(), Each(Field(&RecordedMessage::points, SizeIs(2))));

    // Far more lines than the pixels that show them, or as many that a pen a thousand times wider than their
    // spacing brings in from beyond the band, are the tone that they make.
    hatch.lengthScale = 1.0 / 500;
    port.script.AnswerWith(UDIREQ_GETCLIPBOX, band).AnswerWith(UDIREQ_BITMAPDEVSIZE, tagSIZE{4, 1});
    EXPECT_EQ(Render(), UDIRC_OK);
    EXPECT_THAT(Shapes(), SizeIs(1));
    hatch.lengthScale = 1;
    hatch.penWidthScale = 1000;
    EXPECT_EQ(Render(), UDIRC_OK);
    EXPECT_THAT(Shapes(), SizeIs(1));
}

/// The one shape that stands for the lines, in their colour and as transparent as what they leave uncovered.
void ExpectTone(const std::vector<RecordedMessage>& shapes, const CLR_COLORSPEC& color, double clearPercent) {
    ASSERT_THAT(shapes, SizeIs(1));
    const RecordedMessage& tone = shapes[0];
    EXPECT_EQ(tone.Path().points.size(), 5u);
    EXPECT_EQ(tone.box, kBox);
    EXPECT_EQ(tone.fill->GetUniform().color, color);
    EXPECT_TRUE(tone.outline->IsNone());
    if (clearPercent == 0) {
        EXPECT_FALSE(tone.lens);
        return;
    }
    ASSERT_TRUE(tone.lens && tone.lens->IsTransparency());
    EXPECT_NEAR(tone.lens->bitmap.startPercent, clearPercent, 1e-9);
}

TEST_F(Hatch, LinesTooDenseToTellApartMakeTheirTone) {
    // Ten units apart in the fill's space, on a device of a few pixels or in a space in which the shape holds
    // millions of them. The pen is as wide on the document whatever the fill's matrix does to the spacing.
    const CLR_COLORSPEC ink = hatch.lines[0].outline.color;
    const struct {
        const char* where;
        MATRIX matrix;
        bool few;
        double penWidthScale;
        bool dashed;
        double clearPercent;
    } cases[] = {
        {"few pixels, pen of 2", {}, true, 0.002, false, 80},
        {"few pixels, pen of 2 in dashes of 3 and gaps of 1", {}, true, 0.002, true, 85},
        {"few pixels, pen wider than the spacing", {}, true, 1, false, 0},
        {"few pixels, hairline", {}, true, 0, false, 0},
        {"few pixels, pen of 2, lines twice as far apart", TamMath::ConstructScaleMatrix(2, 2), true, 0.002, false, 90},
        {"few pixels, pen of 2, lines four times as far apart", TamMath::ConstructScaleMatrix(1, 4), true, 0.002, false,
         95},
        {"few pixels, pen of 2, lines four times as long", TamMath::ConstructScaleMatrix(4, 1), true, 0.002, false, 80},
        {"few pixels, pen of 2, lines turned", TamMath::ConstructRotationMatrix(0.4), true, 0.002, false, 80},
        {"few pixels, pen of 2, lines slanted", TamMath::ConstructMatrix({1, 1}, {0, 2}, {}), true, 0.002, false,
         100 * (1 - 2 / (20 / std::sqrt(2.0)))},
        {"millions a thousandth of a unit apart, pen of 5", TamMath::ConstructScaleMatrix(1e-3, 1e-3), false, 0.005,
         false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        hatch.lengthScale = 1.0 / 500;
        hatch.penWidthScale = c.penWidthScale;
        hatch.lines[0].outline.type = c.dashed ? kOutlineDotDash : kOutlineSolid;
        hatch.lines[0].outline.dashes = {.count = 2, .lengths = {3, 1}};
        port.script.requests.clear();
        if (c.few)
            port.script.AnswerWith(UDIREQ_GETCLIPBOX, kBox).AnswerWith(UDIREQ_BITMAPDEVSIZE, tagSIZE{4, 3});
        ASSERT_EQ(Render(c.matrix), UDIRC_OK);
        ExpectTone(Shapes(), ink, c.clearPercent);
        EXPECT_THAT(port.log->Ids(),
                    ElementsAre(UDIMSG_ADDCLIPPINGREGION, UDIMSG_POLYCURVE, UDIMSG_REMOVELASTCLIPPINGREGION));
    }
}

TEST_F(Hatch, AToneGoesOverTheBackgroundAndBesideLinesOfOtherFamilies) {
    hatch.background = CLR_COLORSPEC::MakeGRAY(200);
    TOV_HATCHLINE fine = hatch.lines[0];
    fine.spacing = 1;
    fine.outline = TOV_OUTLINE(CLR_COLORSPEC::MakeGRAY(90), 0);
    hatch.lines.push_back(fine);
    ASSERT_EQ(Render(TamMath::ConstructScaleMatrix(1e-3, 1e-3)), UDIRC_OK);
    const std::vector<RecordedMessage> shapes = Shapes();
    ASSERT_GT(shapes.size(), 2u);
    EXPECT_EQ(shapes.front().fill->GetUniform().color, hatch.background);
    EXPECT_EQ(shapes.back().fill->GetUniform().color, fine.outline.color) << "the fine family, as a tone";
    EXPECT_FALSE(shapes[1].fill) << "the first family, as lines";
}

TEST(HatchPicture, LinesFinerThanAPixelShowTheirAverageTone) {
    // Black lines a fifth of their spacing wide, eighty to a pixel, over a light grey ground: a fifth of black over
    // the grey. A fill matrix that sets them twice as far apart, forty to a pixel, halves the black.
    TOV_FILL fill = MakeFill(TovFillType::Hatch);
    TOV_HATCHFILL& hatch = fill.GetHatch();
    hatch.background = CLR_COLORSPEC::MakeRGB(200, 200, 200);
    hatch.lines.push_back({{0, 0}, 0, 5, 30'000'000, TOV_OUTLINE(CLR_COLORSPEC::MakeRGB(0, 0, 0), 0)});
    hatch.lines[0].outline.width = 1;
    const struct {
        MATRIX matrix;
        uint8_t grey;
    } cases[] = {{{}, 160}, {TamMath::ConstructScaleMatrix(2, 2), 180}};
    for (const auto& [matrix, grey] : cases) {
        SCOPED_TRACE(grey);
        const SkiaPort port(16, 16);
        DISPATTRIB bundle(&fill, nullptr);
        MATRIX placed = matrix;
        bundle.fillMatrix = &placed;
        ASSERT_EQ(DrawShape(port, SkiaPort::Box(2, 2, 14, 14), bundle), UDIRC_OK);
        const Picture picture = port.Pixels().Flattened();
        EXPECT_NEAR(picture.At(8, 8).red, grey, 3);
        EXPECT_NEAR(picture.At(8, 8).green, grey, 3);
        EXPECT_EQ(picture.At(0, 0), (Rgba{255, 255, 255})) << "nothing outside the shape";
    }
}

TEST_F(Hatch, HostileSpacingsDrawNoLine) {
    EXPECT_EQ(Render(TamMath::ConstructScaleMatrix(0, 1)), UDIRC_FAILED);
    for (const double scale : {0.0, -1.0, std::nan("")}) {
        hatch.lengthScale = scale;
        EXPECT_EQ(Render(), UDIRC_OK);
        EXPECT_THAT(Shapes(), IsEmpty());
    }
}

}  // namespace
