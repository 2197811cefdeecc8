// The bytes that the port writes.
#include "backend/gdi/orb/orb_test.h"
#include "import/metafile/orb/play_support.h"
#include "support/platform/failing_stream.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/image/create.h"
#include "vekgfx/orb.h"
#include "vekplatform/raster/image.h"

namespace orb_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The bundle is built from the addresses of the caller's two objects, which is why they come in by
// reference and have to outlive it.
DISPATTRIB RedSquareBundle(TOV_FILL& fill, TOV_OUTLINE& outline) {
    fill = TOV_FILL(CLR_COLORSPEC::MakeCMYK(0, 100, 100, 0));
    outline = TOV_OUTLINE(CLR_COLORSPEC::MakeCMYK(0, 0, 0, 100), 254);
    return DISPATTRIB(&fill, &outline);
}

// Coordinates run at 254 to one unit of the file, so a side of 127000 is written as 500 and the
// outline width of 254 as 1. Four points are sent; the closed flag on the last one makes the
// writer add the line back to the start.
void SendRedSquare(IUDI* port) {
    TOV_FILL fill;
    TOV_OUTLINE outline;
    DISPATTRIB bundle = RedSquareBundle(fill, outline);
    EXPECT_EQ(SendPath(port, &bundle, {{0, 0}, {127000, 0}, {127000, 127000}, {0, 127000}},
                       {vek::kClosedStartNode, vek::kLineNode, vek::kLineNode, vek::kLineNode | vek::kNodeClosed}),
              UDIRC_OK);
}

TEST(OrbWriter, WritesTheSquareOfTheFormat) {
    const Written file = Write(CurveSettings(), SendRedSquare);
    // Colour parts of 0 to 100 are written as 0 to 255, so the fill 0, 100, 100, 0 reads 0 255 255
    // 0. The last four header numbers are the bounds of the square, and the @L 0 0 before @cl is
    // the closing side, which has no point of its own in the input.
    EXPECT_EQ(file.text,
              "@PexorMF 401 0 0 500 500\r\n{\r\n@FO 1\r\n@uO 0 0 0 255\r\n@lj 0\r\n@lc 0\r\n@wd 1\r\n@dt 0\r\n"
              "@ps 100 0\r\n@uF 0 255 255 0\r\n@m 0 0\r\n@L 500 0\r\n@L 500 500\r\n@L 0 500\r\n@L 0 0\r\n@cl\r\n"
              "@p\r\n}\r\n");
    EXPECT_EQ(file.status, 0);
    EXPECT_EQ(file.closed, UDIRC_OK);
}

}  // namespace
}  // namespace orb_test

namespace orb_test {
namespace {

TOV_FILL OfType(TovFillType type) {
    TOV_FILL fill;
    // The rest of the payload keeps its defaults; a test that needs more, such as a tile size,
    // fills it in afterwards.
    fill.SetType(type);
    return fill;
}

// Tile content for the fillContent callback: one yellow rectangle of 2540 by 2540, which reaches
// the file as ten units by ten. The result is a truth value, not a UDI_RC, hence the comparison.
int DrawTile(IUDI* port, HMEM, void*) {
    TOV_FILL fill(CLR_COLORSPEC::MakeCMYK(0, 0, 100, 0));
    DISPATTRIB bundle(&fill, nullptr);
    tagRECT box{};
    UDI_RECTANGLE rect(&bundle, 0, 0, 2540, 2540, 0, 0, &box);
    return port->ObjectConductor(UDIMSG_RECTANGLE, &rect) == UDIRC_OK;
}

// Counterpart of DrawTile: draws nothing and reports failure with 0.
int RefuseTile(IUDI*, HMEM, void*) {
    return 0;
}

TEST(OrbPort, PatternFillsAreNestedDrawings) {
    ORBWriterSettings settings = CurveSettings();
    settings.patternFills = 1;
    settings.nativeShapes = 1;
    // Both callbacks go through the same steps with a fresh stream and port, so the expectations
    // below differ just by whether the tile was drawn.
    for (ORBFillContentCallback callback : {&DrawTile, &RefuseTile}) {
        UDI_ORB_PORT_PARAM params;
        params.settings = &settings;
        params.stream = TamUtils::MemStream::Create();
        params.fillContent = callback;
        CORBGlue port(&params);
        const TOV_FILL pattern = OfType(TovFillType::Vector);
        DISPATTRIB patterned(&pattern, nullptr);
        const TOV_FILL plain(CLR_COLORSPEC::MakeCMYK(0, 100, 0, 0));
        DISPATTRIB uniform(&plain, nullptr);
        const std::vector<tagPOINT> points{{0, 0}, {2540, 0}, {2540, 2540}};
        const std::vector<NODETYPE> types{vek::kClosedStartNode, vek::kLineNode, vek::kClosingLineNode};
        // The nested port starts its creator's status afresh.
        params.status = kOrbWriteFailed;
        // Sending the patterned shape runs the callback on a nested port, and that clears the
        // failure set above. The answer is UDIRC_OK for the refused tile too, so the caller cannot
        // tell from it that the shape was dropped.
        EXPECT_EQ(SendPath(&port, &patterned, points, types), UDIRC_OK);
        EXPECT_EQ(params.status, 0);
        EXPECT_EQ(SendPath(&port, &uniform, points, types), UDIRC_OK);
        // The port is destroyed before the stream is rewound, so the text read back includes
        // whatever closing writes.
        EXPECT_EQ(port.Destroy(), UDIRC_OK);
        std::vector<uint8_t> bytes;
        params.stream.Rewind();
        params.stream.ReadToEnd(bytes);
        const std::string text(bytes.begin(), bytes.end());
        const std::string block = "@vF 0 0 0 0 0 0 0 0 0 0\r\n";
        // A drawn tile puts its own @xO, colour and rectangle between the block's first line and
        // its brace. A refused one leaves an empty block, followed directly by the colour of the
        // second shape, with no path for the first in between.
        EXPECT_THAT(text,
                    HasSubstr(callback == &DrawTile ? block + "@xO\r\n@uF 0 0 255 0\r\n@r 0 0 10 10 0 0\r\n}\r\n\r\n"
                                                    : block + "}\r\n\r\n@xO\r\n@uF 0 255 0 0\r\n"));
        // The shape of a refused tile is left out, and the next one still drawn.
        const Played played = Play(text);
        // Two triangles were sent. With the drawn tile both come back, with the refused one just
        // the uniform triangle.
        EXPECT_EQ(played.Only(UDIMSG_POLYCURVE).size(), callback == &DrawTile ? 2u : 1u);
    }
}

// The rectangle of 100 by 100 about (50, 50) covers the whole mapping rectangle that the test
// below gives the pattern, so a tile is yellow right up to its edges. This is the draw callback of
// the fill itself, which takes no user data, unlike fillContent.
int DrawYellowTile(IUDI* port, HMEM) {
    TOV_FILL fill(CLR_COLORSPEC::MakeRGB(255, 255, 0));
    DISPATTRIB bundle(&fill, nullptr);
    tagRECT box{0, 100, 100, 0};
    UDI_RECTANGLE rect(&bundle, 50, 50, 100, 100, 0, 0, &box);
    return port->ObjectConductor(UDIMSG_RECTANGLE, &rect) == UDIRC_OK;
}

// A pattern that the settings keep out of the file reaches the port through the chain as images of its tiles, under
// the shape's bundle; they are written, whatever that bundle's fill.
TEST(OrbPort, APatternTheFileCannotHoldArrivesAsItsTiles) {
    ORBWriterSettings settings = CurveSettings();
    settings.images24 = 1;
    TOV_FILL pattern = OfType(TovFillType::Vector);
    // A tile of 12700 against a shape of 50800 makes four tiles along each side.
    pattern.GetTOVTiling()->width = pattern.GetTOVTiling()->height = 12700;
    pattern.GetVector().mappingRect = {0, 100, 100, 0};
    pattern.GetVector().draw = DrawYellowTile;
    DISPATTRIB bundle(&pattern, nullptr);
    const Written file = Write(settings, [&](IUDI* port) {
        std::vector<tagPOINT> points{{0, 0}, {50800, 0}, {50800, 50800}, {0, 50800}};
        std::vector<NODETYPE> types{vek::kClosedStartNode, vek::kLineNode, vek::kLineNode, vek::kClosingLineNode};
        tagRECT box{0, 50800, 50800, 0};
        UDI_POLYCURVE shape(&bundle, 4, points.data(), types.data(), &box);
        EXPECT_EQ(port->ObjectConductor(UDIMSG_POLYCURVE, &shape), UDIRC_OK);
    });
    EXPECT_EQ(file.status, 0);
    EXPECT_THAT(file.text, HasSubstr("@b24 "));
    const Played played = Play(file.text);
    ASSERT_FALSE(played.images.empty());
    // The tiles are yellow, their rows blue, green and red.
    const Played::Picture& first = played.images.front();
    ASSERT_FALSE(first.rows.empty());
    // Keeps the three bytes copied below within the row.
    ASSERT_GE(first.rows.front().size(), 3u);
    EXPECT_THAT(std::vector<uint8_t>(first.rows.front().begin(), first.rows.front().begin() + 3),
                ::testing::ElementsAre(0, 255, 255));
}

TEST(OrbPort, AnswersAsTheSettingsSay) {
    ORBWriterSettings settings = CurveSettings();
    settings.monoBitmapFills = 1;
    settings.nativeShapes = 1;
    const TOV_FILL postScript = OfType(TovFillType::PostScript);
    const TOV_FILL fixed = OfType(TovFillType::MonoBitmapFixed);
    const TOV_FILL pattern = OfType(TovFillType::Vector);
    const std::vector<tagPOINT> points{{0, 0}, {2540, 0}, {2540, 2540}};
    const std::vector<NODETYPE> types{vek::kClosedStartNode, vek::kLineNode, vek::kClosingLineNode};
    std::vector<UDI_RC> answers;
    // The answers are collected in the order of the calls and compared as one list, so a new call
    // has to be matched at the same place in the expectation.
    const Written file = WriteBare(settings, [&](IUDI* port) {
        DISPATTRIB a(&postScript, nullptr);
        answers.push_back(SendPath(port, &a, points, types));
        DISPATTRIB b(&fixed, nullptr);
        answers.push_back(SendPath(port, &b, points, types));
        DISPATTRIB c(&pattern, nullptr);
        answers.push_back(SendPath(port, &c, points, types));
        tagRECT box{};
        // Same bundle as the path before it, yet a different answer: the path with the vector fill
        // is taken with UDIRC_OK, the rectangle is turned down with 700 even though nativeShapes
        // is set.
        UDI_RECTANGLE rect(&c, 0, 0, 2540, 2540, 0, 0, &box);
        answers.push_back(port->ObjectConductor(UDIMSG_RECTANGLE, &rect));
        answers.push_back(static_cast<UDI_RC>(port->Request(UDIREQ_ID1, nullptr, nullptr)));
        answers.push_back(static_cast<UDI_RC>(port->CanDoEffect(UDIEFFECT_FILL, const_cast<TOV_FILL*>(&pattern))));
        // An outline whose width varies along the path is left to the filters above.
        TOV_OUTLINE varying(CLR_COLORSPEC::MakeCMYK(0, 0, 0, 100), 2540);
        answers.push_back(static_cast<UDI_RC>(port->CanDoEffect(17, &varying)));
        // The outline is the same object as in the query before, so the one added width node is
        // what turns the answer from 1 to 0.
        varying.variableWidth.AddNode({0, 0}, 0, true, 1000, 3000);
        answers.push_back(static_cast<UDI_RC>(port->CanDoEffect(17, &varying)));
    });
    EXPECT_THAT(answers, ::testing::ElementsAre(UDIRC_OK, 700, UDIRC_OK, 700, 30, 0, 1, 0));
    // A fill that is accepted without being a plain colour can still leave as one: this is black
    // at 128 of 255, directly followed by the path.
    EXPECT_THAT(file.text, HasSubstr("@uF 0 0 0 128\r\n@m 0 0\r\n"));

    // A port whose header cannot be written takes nothing.
    answers.clear();
    const tagRECT bounds{0, 0, 1, 1};
    // The final true hands the calls to the port alone; the run further down leaves it out and
    // goes through the chain. Bounds are passed explicitly in both.
    WriteWith(
        support::FailingStream(0), settings, &bounds,
        [&](IUDI* port) {
            DISPATTRIB a(&postScript, nullptr);
            answers.push_back(SendPath(port, &a, points, types));
            answers.push_back(static_cast<UDI_RC>(port->CanDoEffect(14, nullptr)));
        },
        true);
    // A port that could not start answers 701, distinct from the 700 for a single shape that it
    // will not take, and claims no effect.
    EXPECT_THAT(answers, ::testing::ElementsAre(701, 0));

    // Through a whole chain too, where the filters above take the shapes apart for the closed port.
    answers.clear();
    const TOV_FILL uniform(CLR_COLORSPEC::MakeCMYK(0, 100, 0, 0));
    const TOV_OUTLINE outline(CLR_COLORSPEC::MakeCMYK(0, 0, 0, 100), 2540);
    WriteWith(support::FailingStream(0), settings, &bounds, [&](IUDI* port) {
        // One bundle has just a fill and the other just an outline, so each is taken apart on its
        // own and the 701 has to come back up the chain both times.
        for (DISPATTRIB bundle : {DISPATTRIB(&uniform, nullptr), DISPATTRIB(nullptr, &outline)}) {
            tagRECT box{0, 2540, 2540, 0};
            UDI_POLYCURVE shape(&bundle, static_cast<uint32_t>(points.size()), points.data(), types.data(), &box);
            answers.push_back(port->ObjectConductor(UDIMSG_POLYCURVE, &shape));
        }
    });
    EXPECT_THAT(answers, ::testing::ElementsAre(701, 701));
}

}  // namespace
}  // namespace orb_test

namespace orb_test {
namespace {

TEST(OrbPort, AnImageIsPlacedOverItsWholeRectangle) {
    ORBWriterSettings settings = CurveSettings();
    settings.images24 = 1;
    const udi::ImagePtr image(
        UDIIMGCreateFromPEXIMG(RIPCreateImageEx(kRasterBGR, 4, 2, 0, 0, kRasterSingleTile, nullptr), nullptr));
    // Ten units by five at (10, 20), of which the left half shows; then the same twice as large about its corner.
    tagRECT whole{2540, 6350, 5080, 5080};
    // Divided by 254, the whole rectangle is 10, 20, 20, 25 in the file. The crop moves the right
    // edge to 15, which must not show up in the record: it keeps the full rectangle and the 4 by 2
    // pixels.
    tagRECT half{2540, 6350, 3810, 5080};
    // The scaling must leave the corner (10, 20) in place: ten by five becomes twenty by ten,
    // ending at 30 30. Scaled about the origin it would be 20 40 40 50.
    MATRIX twice = TamMath::ConstructScaleMatrix(2, 2);
    const struct {
        tagRECT* crop;
        MATRIX* matrix;
        const char* record;
    } cases[] = {
        {nullptr, nullptr, "@b24 10 20 20 25 4 2 "},
        {&half, nullptr, "@b24 10 20 20 25 4 2 "},
        {&half, &twice, "@b24 10 20 30 30 4 2 "},
    };
    for (const auto& c : cases) {
        const Written file = WriteBare(settings, [&](IUDI* port) {
            UDI_IMAGE picture(
                nullptr, {.image = image.get(), .imageRect = &whole, .matrix = c.matrix, .cropRect = c.crop}, &whole);
            EXPECT_EQ(port->ObjectConductor(UDIMSG_IMAGE, &picture), UDIRC_OK);
        });
        EXPECT_THAT(file.text, HasSubstr(c.record)) << file.text;
    }
}

// A line of one colour stays open; only a filled polygon is closed back to its start.
TEST(OrbPort, OneColourLinesStayOpenAndPolygonsClose) {
    const CLR_COLORSPEC red = CLR_COLORSPEC::MakeCMYK(0, 100, 100, 0);
    const tagPOINT points[] = {{0, 0}, {2540, 0}, {2540, 2540}};
    const struct {
        const char* name;
        // PolyLine and PolyFill share this signature, so a member pointer lets one loop body drive
        // both.
        UDI_RC (IUDI::*draw)(const tagPOINT*, uint32_t, const CLR_COLORSPEC*);
        bool closed;
    } cases[] = {{"line", &IUDI::PolyLine, false}, {"polygon", &IUDI::PolyFill, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Written file =
            WriteBare(CurveSettings(), [&](IUDI* port) { EXPECT_EQ((port->*c.draw)(points, 3, &red), UDIRC_OK); });
        EXPECT_THAT(file.text, HasSubstr("@m 0 0\r\n@L 10 0\r\n@L 10 10\r\n")) << file.text;
        // The points are written alike for both calls, so the closing record is what tells them
        // apart.
        EXPECT_EQ(file.text.find("@cl\r\n") != std::string::npos, c.closed) << file.text;
    }
}

TEST(OrbPort, KeepsWhatItWasMadeWithAndReportsToItsMaker) {
    ORBWriterSettings settings = CurveSettings();
    UDI_ORB_PORT_PARAM params;
    params.settings = &settings;
    params.stream = TamUtils::MemStream::Create();
    params.deviceValue = 12;
    // Hands back the int behind the user data, so the test can steer the callback's result through
    // answer.
    params.drawItem = [](IUDI*, HMEM, void* data) { return *static_cast<int*>(data); };
    int answer = 1;
    params.userData = &answer;
    params.status = kOrbWriteFailed;
    CORBGlue port(&params);
    EXPECT_EQ(params.status, 0);
    // What the maker changes afterwards is not seen.
    params.deviceValue = 40;
    params.drawItem = nullptr;
    params.userData = nullptr;
    // Still 12 and not 40: the port took its own copy of the value when it was constructed.
    EXPECT_EQ(port.Request(UDIREQ_ID1, nullptr, nullptr), 12);
    // The callback and its data pointer were copied too, so clearing them in params has no effect.
    // The int behind the pointer is not copied, which is why setting answer to 0 turns the next
    // result from UDIRC_OK to UDIRC_FAILED.
    EXPECT_EQ(port.ObjectConductor(UDIMSG_DRAWITEMCALLBACK, nullptr), UDIRC_OK);
    answer = 0;
    EXPECT_EQ(port.ObjectConductor(UDIMSG_DRAWITEMCALLBACK, nullptr), UDIRC_FAILED);
}

TEST(OrbPort, AnOutlineBehindItsFillCanComeFirst) {
    ORBWriterSettings settings = CurveSettings();
    settings.outlineBehindFirst = 1;
    TOV_FILL fill(CLR_COLORSPEC::MakeCMYK(0, 100, 0, 0));
    TOV_OUTLINE outline(CLR_COLORSPEC::MakeCMYK(0, 0, 0, 100), 2540);
    // An outline behind its fill must be painted before it, or it would cover the fill's edge. One
    // record with both parts does not give that order here, so the shape is written twice.
    outline.SetBehindFill(true);
    const Written file = WriteBare(settings, [&](IUDI* port) {
        DISPATTRIB bundle(&fill, &outline);
        SendPath(port, &bundle, {{0, 0}, {2540, 0}, {2540, 2540}},
                 {vek::kClosedStartNode, vek::kLineNode, vek::kClosingLineNode});
    });
    // Both passes repeat this same path, including the side back to the start that the closing
    // node adds.
    const std::string path = "@m 0 0\r\n@L 10 0\r\n@L 10 10\r\n@L 0 0\r\n@cl\r\n@p\r\n";
    // The first pass has the outline, 2540 / 254 = 10 wide, with the fill switched off by @xF; the
    // second switches the outline off with @xO and sets the fill. The brace at the end shows that
    // nothing follows the second pass.
    EXPECT_THAT(file.text,
                HasSubstr("@FO 0\r\n@uO 0 0 0 255\r\n@lj 0\r\n@lc 0\r\n@wd 10\r\n@dt 0\r\n@ps 100 0\r\n@xF\r\n" + path +
                          "@xO\r\n@uF 0 255 0 0\r\n" + path + "}\r\n"));
}

}  // namespace
}  // namespace orb_test
