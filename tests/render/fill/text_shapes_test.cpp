// Text as curves and as bars, seen from a recording port.
#include "vekgfx/fill/text_shapes.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>

#include "support/platform/fonts.h"
#include "support/recording_port.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekplatform/math/rect.h"

namespace {

using namespace support;
using testing::ElementsAre;

/// A back end with a scale of its own on each axis.
class ScaledPort : public RecordingBackEnd {
public:
    ScaledPort(UDIPORT_TYPE type, const MATRIX& toDevice) : RecordingBackEnd(type), m_toDevice(toDevice) {}

    using RecordingBackEnd::LogToDev;
    // Each point goes through the whole matrix, offset included, so a length on the device is the
    // distance between two mapped points. The override alone would hide the other LogToDev
    // overloads, which is why the using declaration stands before it.
    void LogToDev(int count, const tagPOINT* from, tagPOINT* to) const override {
        std::transform(from, from + count, to, [&](tagPOINT point) { return m_toDevice.TransformPoint(point); });
    }

private:
    MATRIX m_toDevice;
};

class TextShapes : public testing::Test {
protected:
    TextShapes() {
        attrib.SetPrimaryFill(&red);
        // Every rectangle offered counts as visible, so characters are sent unless a test replaces
        // this answer.
        port.script.Answer(UDIREQ_RECTVISIBLE, 1);
    }

    int SendCurves(const TextRun& run, const MATRIX& matrix = {}, int32_t rotation = 0) {
        return CTEXTRenderCharsAsPolyCurves(&port, font.get(), &info, run.characters.data(), run.characters.size(),
                                            run.positions.data(), matrix, rotation, &attrib, &box);
    }

    // Every character is the same letter, so the bars can differ only through the positions and
    // the matrix.
    int SendBars(const std::vector<tagPOINT>& positions, const MATRIX& matrix = {}) {
        const std::vector<CGlbChar> text(positions.size(), {u'i'});
        return CTEXTRenderCharsAsBars(&port, font.get(), &info, text.data(), text.size(), positions.data(), matrix,
                                      &attrib);
    }

    TXT_FontInfo info = FontInfo(9000);
    vek::OwnedFont font = vek::OpenFont(nullptr, info);
    TOV_FILL red{CLR_COLORSPEC::MakeRGB(255, 0, 0), {.overprint = 1}};
    DISPATTRIB attrib;
    tagRECT box{1, 4, 3, 2};
    RecordingBackEnd port;
};

TEST_F(TextShapes, CurvesLandWhereFreeTypesOutlinesDo) {
    // The vector (1.2, 1.6) has length 2, so this matrix doubles and turns by about 53 degrees.
    // The rotation passed below, 90'000'000, is a quarter turn in millionths of a degree.
    const MATRIX matrix{1.2, -1.6, 70000, 1.6, 1.2, -30000};
    const TextRun run = SetText(font.get(), u"g R", {5000, 2000});
    ASSERT_EQ(SendCurves(run, matrix, 90'000'000), 1);

    const auto curves = port.log->Only(UDIMSG_POLYCURVE);
    ASSERT_EQ(curves.size(), 2u);
    const ReferenceFace reference("Liberation Sans");
    // The space sends no curve, so characters 0 and 2 belong to curves 0 and 1.
    for (const size_t i : {0, 2}) {
        const RecordedMessage& curve = curves[i / 2];
        const tagPOINT at = run.positions[i];
        for (const TamMath::Vector2d point : reference.PointsOnOutline(run.characters[i].code, info.size)) {
            // The character's own quarter turn takes (x, y) to (-y, x) about its position. It
            // comes before the matrix, which then moves position and outline together.
            const tagPOINT expected =
                TamMath::ToPoint(matrix.TransformPoint(TamMath::Vector2d{at.x - point.y, at.y + point.x}));
            const tagRECT near = TamMath::Inflated({expected.x, expected.y, expected.x, expected.y}, 2, 2);
            EXPECT_TRUE(std::ranges::any_of(curve.points, [&](tagPOINT p) { return TamMath::IsPointInRect(near, p); }));
        }
        EXPECT_TRUE(vek::IsLetterStart(curve.nodeTypes[0]));
        // Both letters have an inner contour, but only the first node of the whole letter carries
        // the mark.
        EXPECT_EQ(std::ranges::count_if(curve.nodeTypes, vek::IsLetterStart), 1);
        EXPECT_EQ(curve.box2, box);
        EXPECT_EQ(VekCrv::Polycurve(curve.Path()),
                  CTEXTGetCharOutline(font.get(), run.characters[i], 90'000'000, matrix, at));
    }
    EXPECT_TRUE(CTEXTGetCharOutline(nullptr, {u'a'}, 0, matrix, {}).empty());
}

TEST_F(TextShapes, ARefusalEndsTheRunAndTheFillModeComesBack) {
    port.ObjectConductor(UDIMSG_SETFILLMODE, kFillModeAlternate);
    port.log->Clear();
    // The last argument counts from zero: the curve of "a" passes and that of "b" is refused, so
    // "c" is never tried. The fill mode is set and put back round each letter, also round the
    // refused one.
    port.script.FailAt(UDIMSG_POLYCURVE, UDIRC_FAILED, 1);

    EXPECT_EQ(SendCurves(SetText(font.get(), u"abc")), 0);
    EXPECT_THAT(port.log->Ids(), ElementsAre(UDIMSG_SETFILLMODE, UDIMSG_POLYCURVE, UDIMSG_SETFILLMODE,
                                             UDIMSG_SETFILLMODE, UDIMSG_POLYCURVE, UDIMSG_SETFILLMODE));
    EXPECT_EQ(port.log->messages.front().value, kFillModeWinding);
    EXPECT_EQ(port.log->messages.back().value, kFillModeAlternate);
}

TEST_F(TextShapes, CharactersOutOfSightAreNotSent) {
    const TOV_OUTLINE pen(CLR_COLORSPEC::MakeRGB(0, 0, 0), 100);
    attrib.SetPrimaryOutline(&pen);
    std::vector<tagRECT> offered;
    port.script.requests[UDIREQ_RECTVISIBLE] = [&](void* rect, void*) {
        offered.push_back(*static_cast<tagRECT*>(rect));
        return 0;
    };

    // The second character sits at the corner of the coordinate range, where a box built round it
    // in 32 bits would overflow. It must still be offered to the port like the first.
    const TextRun run{{{u'a'}, {u'b'}}, {{0, 0}, {INT32_MAX, INT32_MIN}}};
    EXPECT_EQ(SendCurves(run, TamMath::ConstructTranslationMatrix(1, 0)), 1);
    // An empty run succeeds and asks nothing, so the count of offered rectangles stays at two.
    EXPECT_EQ(SendCurves({}), 1);
    ASSERT_EQ(offered.size(), 2u);
    // With size 9000 the box reaches one size left and down, two sizes right and one and a half
    // up. The pen adds 100 on each side and the matrix shifts x by 1: -9000 - 100 + 1 = -9099 and
    // 18000 + 100 + 1 = 18101.
    EXPECT_EQ(offered[0], (tagRECT{-9099, 13600, 18101, -9100}));
    EXPECT_TRUE(port.log->messages.empty());
}

TEST_F(TextShapes, BarsBreakAtGapsNewLinesAndStepsBack) {
    info.size = 100;
    // A step of up to twice the size stays in one bar: 100 to 300 is 200 and joins, 300 to 501 is
    // 201 and breaks. The move to y = 10 starts a new line, and 601 to 600 is a step back.
    ASSERT_EQ(SendBars({{0, 0}, {100, 0}, {300, 0}, {501, 0}, {601, 10}, {600, 10}}, {1, 0, 0, 0, 2, 1000}), 1);

    std::vector<tagRECT> bars;
    for (const RecordedMessage& bar : port.log->Only(UDIMSG_POLYCURVE))
        bars.push_back(TamMath::GetPointsBBox(bar.points));
    // A bar fills the height from 33 to 66 of a size of 100. The matrix doubles that and adds
    // 1000, giving 1066 and 1132; at y = 10 both are 20 higher.
    EXPECT_EQ(bars, (std::vector<tagRECT>{
                        {0, 1132, 400, 1066}, {501, 1132, 601, 1066}, {601, 1152, 701, 1086}, {600, 1152, 700, 1086}}));
}

TEST_F(TextShapes, BarsTakeTheirPaintFromTheBundle) {
    TOV_FILL fountain;
    fountain.SetType(TovFillType::Fountain);
    const TOV_FILL none;
    const TOV_OUTLINE blue(CLR_COLORSPEC::MakeRGB(0, 0, 255), 100);
    // A uniform fill lends the bars its colour and overprint, a fountain gives plain black, and
    // without a fill the bars are outlined in the pen's colour.
    const struct {
        const TOV_FILL* fill;
        CLR_COLORSPEC color;
        bool filled;
        int overprint;
    } cases[] = {{&red, red.GetUniform().color, true, 1},
                 {&fountain, CLR_COLORSPEC::MakeRGB(0, 0, 0), true, 0},
                 {&none, blue.color, false, 0}};
    attrib.SetPrimaryOutline(&blue);
    for (const auto& c : cases) {
        attrib.SetPrimaryFill(c.fill);
        port.log->Clear();
        ASSERT_EQ(SendBars({{0, 0}}), 1);
        ASSERT_THAT(port.log->Ids(), ElementsAre(kMsgSetOverprint, UDIMSG_POLYCURVE, kMsgSetOverprint));
        const auto& messages = port.log->messages;
        EXPECT_EQ(c.filled ? messages[1].fill.value().GetUniform().color : messages[1].outline.value().color, c.color);
        EXPECT_EQ(messages[0].value, c.overprint);
        EXPECT_EQ(messages[2].value, 0);
    }

    port.log->Clear();
    font.reset();
    // A missing font fails while there is paint. Once the bundle is cleared there is nothing to
    // draw, and the same call succeeds without the font.
    EXPECT_EQ(SendBars({{0, 0}}), 0);
    attrib.Clear();
    EXPECT_EQ(SendBars({{0, 0}}), 1);
    EXPECT_TRUE(port.log->messages.empty());
}

TEST_F(TextShapes, SizeOnTheDeviceDecidesBetweenBarsTextAndCurves) {
    // The axes shrink by different factors, and the offsets here and in the next matrix must not
    // enter a size. A text of 2500 is doubled to 5000, which is 500 on the device's y axis; 2505
    // makes 501 there and tips the choice to curves.
    const MATRIX toDevice{0.5, 0, 77, 0, -0.1, 99};
    const MATRIX doubled{0, -2, 5000, 2, 0, 5000};
    ScaledPort display(UDIPORT_DISPLAY, toDevice);
    ScaledPort metafile(UDIPORT_EMF, toDevice);
    EXPECT_FALSE(UDIShouldConvertTextToCurves(static_cast<IUDI*>(&display), 2500, doubled));
    EXPECT_TRUE(UDIShouldConvertTextToCurves(static_cast<IUDI*>(&display), 2505, doubled));
    EXPECT_FALSE(UDIShouldConvertTextToCurves(static_cast<IUDI*>(&metafile), 9000, doubled));
    EXPECT_FALSE(UDIShouldConvertTextToCurves(nullptr, 9000, doubled));

    // The smaller axis decides and the limit itself still counts as too small: 9000 * 2 * 0.1 =
    // 1800.
    EXPECT_EQ(CTEXTIsTextTooSmall(&display, &info, doubled, 1800), 1);
    EXPECT_EQ(CTEXTIsTextTooSmall(&display, &info, doubled, 1799), 0);

    // A port that turns the page by an eighth still shows the letters at their full size on both axes.
    const double half = std::sqrt(0.5);
    // Each axis vector keeps its length of 9000 here, but the corner (9000, 9000) would land on x
    // = 0. Each axis therefore has to be measured by a vector of its own.
    ScaledPort turned(UDIPORT_DISPLAY, {half, -half, 0, half, half, 0});
    EXPECT_EQ(CTEXTIsTextTooSmall(&turned, &info, {}, 1800), 0);
    EXPECT_EQ(CTEXTIsTextTooSmall(&turned, &info, {}, 9001), 1);
}

}  // namespace
