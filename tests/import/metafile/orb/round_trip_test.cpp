// What the port writes plays back as it was sent.
#include <algorithm>
#include <cstring>

#include "import/metafile/orb/play_support.h"
#include "support/platform/colors.h"
#include "support/skia_port.h"
#include "support/strokes.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/image/create.h"
#include "vekgfx/port/state_calls.h"
#include "vekplatform/color/convert.h"
#include "vekplatform/raster/image.h"

namespace orb_test {
namespace {

using ::testing::ElementsAre;

// Shapes are drawn into the writing port, and its text or its calls to the callback table are
// played into a second port whose output is compared with what was sent. The target is either the
// recording back end, for numbers and attributes, or a SkiaPort, whose pixels show orientation,
// holes and overlaps. A file unit is kUnit port units, so lengths that are no multiple of it can
// come back changed and are compared through ExpectNear, while multiples such as a pen of 2540 are
// compared exactly.
constexpr int32_t kUnit = 254;

/// Within what one file unit and the truncation of both sides can take.
void ExpectNear(int32_t played, int32_t sent) {
    // A sent 1000 lies between 3 and 4 file units, so it can come back as 762 or 1016, both less
    // than 254 away.
    EXPECT_NEAR(played, sent, kUnit) << "sent " << sent;
}

// Lays out a device-independent bitmap: a header of 40 bytes, two colour entries of 4 and then the
// rows. The caller gets the block and has to hand it on or free it; the test below gives it to a
// fill through ownsBitmap. The bits are copied as they come, so they must already be padded to
// four bytes a row: 8 by 2 pixels take 8 bytes, with pixels in bytes 0 and 4.
HMEM MonoBitmap(int32_t width, int32_t height, std::vector<uint8_t> bits) {
    HMEM block = MEMMANAlloc(40 + 8 + bits.size());
    auto* p = static_cast<uint8_t*>(MEMMANLock(block));
    // Clears the header and both colour entries, so the fields not set below are 0, among them the
    // compression, where 0 means plain rows.
    std::memset(p, 0, 48);
    const uint32_t header = 40;
    const uint16_t one = 1;
    const auto size = static_cast<uint32_t>(bits.size());
    std::memcpy(p, &header, 4);
    std::memcpy(p + 4, &width, 4);
    std::memcpy(p + 8, &height, 4);
    std::memcpy(p + 12, &one, 2);
    std::memcpy(p + 14, &one, 2);
    std::memcpy(p + 20, &size, 4);
    std::memcpy(p + 48, bits.data(), bits.size());
    MEMMANUnlock(block);
    return block;
}

TEST(OrbRoundTrip, ShapesAndAttributesComeBack) {
    support::InstallTestSpotPalette();
    ORBWriterSettings settings = CurveSettings();
    // The checks below want UDIMSG_RECTANGLE and UDIMSG_ELLIPSE back, so the shapes must be
    // written as such and not as paths.
    settings.nativeShapes = 1;
    settings.fountainFills = 1;
    settings.monoBitmapFills = 1;

    TOV_OUTLINE dashed(CLR_COLORSPEC::MakeCMYK(10, 20, 30, 40), 2540);
    // The dash style and the behind-fill flag share one field; GetType gives back the style alone
    // and IsType tests the flag.
    dashed.type = kOutlineDotDash | kOutlineBehindFill;
    dashed.dashes.count = 2;
    dashed.dashes.lengths[0] = 3;
    dashed.dashes.lengths[1] = 2;
    dashed.join = LineJoin::Round;
    dashed.cap = LineCap::Square;
    // Less than half a file unit wide, to meet the least width on the way back, 3 * 254 = 762.
    TOV_OUTLINE thin(CLR_COLORSPEC::MakeCMYK(0, 0, 0, 100), 100);
    const TOV_FILL spot(CLR_COLORSPEC::MakePANTONE(support::kSpotOrangeId, 80));

    TOV_FILL fountain;
    fountain.SetType(TovFillType::Fountain);
    fountain.GetFountain().SetType(ClrFountainFillType::Radial);
    fountain.GetFountain().SetNumColors(2);
    fountain.GetFountain().GetColor(0).color = CLR_COLORSPEC::MakePANTONE(support::kSpotVioletId, 60);
    fountain.GetFountain().GetColor(0).position = 0;
    fountain.GetFountain().GetColor(1).color = CLR_COLORSPEC::MakeCMYK(50, 0, 0, 0);
    fountain.GetFountain().GetColor(1).position = 100;
    fountain.GetFountain().SetCenterOffsetX(20);
    fountain.GetFountain().SetCenterOffsetY(-10);
    fountain.GetFountain().SetNumSteps(30);
    fountain.GetFountain().SetAngle(30'000'000);

    TOV_FILL mono;
    mono.SetType(TovFillType::MonoBitmap);
    mono.GetMonoBitmap().bitmap = MonoBitmap(8, 2, {0xA5, 0, 0, 0, 0x3C, 0, 0, 0});
    mono.GetMonoBitmap().ownsBitmap = true;
    mono.GetMonoBitmap().tiling = {25400, 12700, 10, 20, 30, 0};
    mono.GetMonoBitmap().foreground = CLR_COLORSPEC::MakeCMYK(100, 0, 0, 0);
    mono.GetMonoBitmap().background = CLR_COLORSPEC::MakeCMYK(0, 0, 0, 0);

    // A loop whose ends coincide.
    const std::vector<tagPOINT> curve{{1000, 2000}, {300000, 2000}, {300000, 300000}, {1000, 2000}};
    const std::vector<NODETYPE> curveTypes{vek::kClosedStartNode, vek::kNodeControl, vek::kNodeControl,
                                           vek::kClosingCurveNode};
    const Written file = WriteBare(settings, [&](IUDI* port) {
        port->ObjectConductor(UDIMSG_BEGINGROUP, nullptr);
        DISPATTRIB a(&spot, &dashed);
        EXPECT_EQ(SendPath(port, &a, curve, curveTypes), UDIRC_OK);
        DISPATTRIB b(&fountain, &thin);
        tagRECT box{};
        UDI_RECTANGLE rect(&b, 127000, -254000, 508000, 254000, 25400, 30'000'000, &box);
        EXPECT_EQ(port->ObjectConductor(UDIMSG_RECTANGLE, &rect), UDIRC_OK);
        DISPATTRIB c(&mono, nullptr);
        // Centre, size, start and end angle, pie flag and rotation, with angles in millionths of a
        // degree.
        UDI_ELLIPSE ellipse(&c, 0, 0, 1000, 200, 10'000'000, 20'000'000, 1, 45'000'000, &box);
        EXPECT_EQ(port->ObjectConductor(UDIMSG_ELLIPSE, &ellipse), UDIRC_OK);
        port->ObjectConductor(UDIMSG_ENDGROUP, nullptr);
    });
    ASSERT_EQ(file.status, 0) << file.text;

    const Played played = Play(file.text);
    EXPECT_EQ(played.result, 1) << file.text;
    EXPECT_THAT(played.Ids(),
                ElementsAre(UDIMSG_BEGINGROUP, UDIMSG_POLYCURVE, UDIMSG_RECTANGLE, UDIMSG_ELLIPSE, UDIMSG_ENDGROUP));

    const support::RecordedMessage path = played.Only(UDIMSG_POLYCURVE).at(0);
    ASSERT_EQ(path.points.size(), curve.size());
    for (size_t i = 0; i < curve.size(); ++i) {
        ExpectNear(path.points[i].x, curve[i].x);
        ExpectNear(path.points[i].y, curve[i].y);
    }
    EXPECT_EQ(vek::NodeKind(path.nodeTypes[3]), vek::kNodeCurveEnd);
    EXPECT_TRUE(vek::IsClosed(path.nodeTypes[3]));
    ASSERT_TRUE(path.outline && path.fill);
    EXPECT_EQ(path.outline->GetType(), kOutlineDotDash);
    EXPECT_TRUE(path.outline->IsType(kOutlineBehindFill));
    EXPECT_EQ(path.outline->width, 2540);
    EXPECT_EQ(path.outline->join, LineJoin::Round);
    EXPECT_EQ(path.outline->cap, LineCap::Square);
    EXPECT_THAT(path.outline->dashes.Lengths(), ElementsAre(3u, 2u));
    // Colours pass through a scale of 0 to 255 in the file, where 10 percent would be 25.5, and
    // are still expected back exactly.
    EXPECT_EQ(path.outline->color.GetCyan(), 10);
    EXPECT_EQ(path.outline->color.GetBlack(), 40);
    EXPECT_EQ(path.fill->GetUniform().color.GetType(), ClrColorType::PaletteSpot);
    EXPECT_EQ(path.fill->GetUniform().color.GetPantoneID(), support::kSpotOrangeId);
    EXPECT_EQ(path.fill->GetUniform().color.GetDensity(), 80);

    // The log's messages give the fill and the outline but not these numbers, which KeepingBackEnd
    // copied from the payload; so a shape is checked in two parts.
    const UDI_RECTANGLEDATA& r = played.rectangles.at(0);
    ExpectNear(r.centerX, 127000);
    ExpectNear(r.centerY, -254000);
    ExpectNear(r.width, 508000);
    ExpectNear(r.height, 254000);
    ExpectNear(r.cornerRadius, 25400);
    // The file keeps tenths of a degree, 100,000 of these units, so the rotation may be off by one
    // such step.
    EXPECT_NEAR(r.rotation, 30'000'000, 100'000);
    const support::RecordedMessage rectangle = played.Only(UDIMSG_RECTANGLE).at(0);
    ASSERT_TRUE(rectangle.fill && rectangle.outline);
    EXPECT_EQ(rectangle.outline->width, 762);  // Thinner outlines come back at the least width.
    const TOV_FOUNTAINFILL& f = rectangle.fill->GetFountain();
    EXPECT_EQ(f.GetType(), ClrFountainFillType::Radial);
    EXPECT_EQ(f.GetCenterOffsetX(), 20);
    EXPECT_EQ(f.GetCenterOffsetY(), -10);
    EXPECT_EQ(f.GetNumSteps(), 30);
    EXPECT_NEAR(f.GetAngle(), 30'000'000, 100'000);
    ASSERT_EQ(f.GetNumColors(), 2);
    EXPECT_EQ(f.GetColor(0).color.GetType(), ClrColorType::PaletteSpot);
    EXPECT_EQ(f.GetColor(0).color.GetPantoneID(), support::kSpotVioletId);
    EXPECT_EQ(f.GetColor(0).color.GetDensity(), 60);
    EXPECT_EQ(f.GetColor(1).position, 100);
    EXPECT_EQ(f.GetColor(1).color.GetCyan(), 50);

    const UDI_ELLIPSEDATA& e = played.ellipses.at(0);
    ExpectNear(e.width, 1000);
    EXPECT_NEAR(e.startAngle, 10'000'000, 100'000);
    EXPECT_NEAR(e.endAngle, 20'000'000, 100'000);
    EXPECT_EQ(e.pie, 1);
    EXPECT_NEAR(e.rotation, 45'000'000, 100'000);
    const support::RecordedMessage ellipse = played.Only(UDIMSG_ELLIPSE).at(0);
    ASSERT_TRUE(ellipse.fill);
    ASSERT_EQ(ellipse.fill->GetType(), TovFillType::MonoBitmap);
    const TOV_MONOBMPFILL& bitmap = ellipse.fill->GetMonoBitmap();
    EXPECT_EQ(bitmap.tiling.width, 25400);
    EXPECT_EQ(bitmap.tiling.xOffset, 10);
    EXPECT_EQ(bitmap.tiling.rowOffset, 30);
    EXPECT_EQ(bitmap.foreground.GetCyan(), 100);
    const auto* dib = static_cast<const uint8_t*>(MEMMANLock(bitmap.bitmap));
    ASSERT_NE(dib, nullptr);
    int32_t width = 0;
    std::memcpy(&width, dib + 4, 4);
    EXPECT_EQ(width, 8);
    // The rows start after 40 + 8 bytes, and the second one four bytes later because of the
    // padding.
    EXPECT_EQ(dib[48], 0xA5);
    EXPECT_EQ(dib[52], 0x3C);
    MEMMANUnlock(bitmap.bitmap);
}

// The same drawing reaches a recording port once by way of a file and once by way of the table
// that ORB2UDI_StartPlayFromCallbacks gives out. The second way has an order: start the play,
// create the writing port on the table, draw, destroy that port, end the play.
TEST(OrbRoundTrip, TheCallerTableGetsWhatTheFileGets) {
    TOV_FILL fill(CLR_COLORSPEC::MakeCMYK(0, 100, 100, 0));
    TOV_OUTLINE outline(CLR_COLORSPEC::MakeCMYK(0, 0, 0, 100), 2540);
    auto draw = [&](IUDI* port) {
        DISPATTRIB bundle(&fill, &outline);
        SendPath(port, &bundle, {{0, 0}, {254000, 0}, {254000, 254000}},
                 {vek::kClosedStartNode, vek::kLineNode, vek::kLineNode | vek::kNodeClosed});
        SendPath(port, &bundle, {{0, 0}, {25400, 0}, {50800, 25400}, {76200, 0}},
                 {vek::kOpenStartNode, vek::kNodeControl, vek::kNodeControl, vek::kCurveNode});
    };
    const Written w = Write(CurveSettings(), draw);
    const Played fromFile = Play(w.text);
    SCOPED_TRACE(w.text);

    Played direct;
    auto* backEnd = KeepingBackEnd(direct);
    const udi::PortPtr target(UDICreatePort(backEnd, {}));
    ORBXCALLBACKFUNCTIONTABLE* table = ORB2UDI_StartPlayFromCallbacks(target.get());
    ASSERT_NE(table, nullptr);
    // One such play runs at a time: a second start before the end gives null, and an end without a
    // start gives 0.
    EXPECT_EQ(ORB2UDI_StartPlayFromCallbacks(target.get()), nullptr);
    ORBWriterSettings settings = CurveSettings();
    UDI_ORB_PORT_PARAM params;
    params.settings = &settings;
    params.callerTable = table;
    params.useCallerTable = 1;
    IUDI* port = UDICreatePort(UDIPORT_ORB, &params, {});
    ASSERT_NE(port, nullptr);
    draw(port);
    EXPECT_EQ(UDIDestroyPort(port), UDIRC_OK);
    EXPECT_EQ(ORB2UDI_EndPlayFromCallbacks(), 1);
    EXPECT_EQ(ORB2UDI_EndPlayFromCallbacks(), 0);

    const auto a = fromFile.Only(UDIMSG_POLYCURVE);
    const auto b = backEnd->log->Only(UDIMSG_POLYCURVE);
    std::vector<UDIMSG_TYPE> directIds = backEnd->log->Ids();
    // PlayStream leaves these messages out of the file's list, so they have to go from this one
    // before the two compare.
    std::erase(directIds, UDIMSG_SETCALLBACKDATA);
    EXPECT_EQ(fromFile.Ids(), directIds);
    ASSERT_EQ(a.size(), b.size());
    // Two empty lists would be equal as well; draw sends two paths, so at least two must have
    // arrived.
    ASSERT_GE(a.size(), 2u);
    // The file spells out the line that closes a subpath; the table leaves it to the closed flag.
    auto corners = [](const support::RecordedMessage& m) {
        std::vector<tagPOINT> p = m.points;
        // The triangle comes from the file as four points, the last equal to the first, and from
        // the table as three. Dropping the repeated one gives both sides three corners; an open
        // path keeps its points.
        if (p.size() > 1 && vek::IsClosed(m.nodeTypes.back()) && p.back().x == p.front().x && p.back().y == p.front().y)
            p.pop_back();
        return p;
    };
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(corners(a[i]), corners(b[i]));
        EXPECT_EQ(vek::IsClosed(a[i].nodeTypes.back()), vek::IsClosed(b[i].nodeTypes.back()));
        EXPECT_EQ(a[i].outline->width, b[i].outline->width);
    }
}

TEST(OrbRoundTrip, ACallerHandsTheTableTheNumbersOfPatternFillsOneByOne) {
    Played direct;
    auto* backEnd = KeepingBackEnd(direct);
    const udi::PortPtr target(UDICreatePort(backEnd, {}));
    ORBXCALLBACKFUNCTIONTABLE* table = ORB2UDI_StartPlayFromCallbacks(target.get());
    ASSERT_NE(table, nullptr);
    // Three corners and a close, sent as separate calls that each return 0. The path takes the
    // fill that was set last, so this runs once after each fill to bring it to the port.
    const auto square = [&] {
        EXPECT_EQ(table->move(0, 0, nullptr), 0);
        EXPECT_EQ(table->line(1000, 0, 0, nullptr), 0);
        EXPECT_EQ(table->line(1000, 1000, 0, nullptr), 0);
        EXPECT_EQ(table->close(nullptr), 0);
        EXPECT_EQ(table->pathEnd(nullptr), 0);
    };

    // Eight pixels by two rows of four bytes.
    const vek::OwnedBlock bits = vek::OwnedBlock::CopyOf(std::vector<uint8_t>(8, 0xA5));
    // Flags come before the row offset here, 1 and then 30, whereas beginVectorFill below takes
    // the row offset 7 first and then the flags. After them come the two colours in 0 to 255, the
    // size in pixels and the rows.
    EXPECT_EQ(table->monoBitmapFill(1000, 2000, 10, 20, 1, 30, 0, 0, 0, 255, 255, 0, 0, 0, 8, 2, bits.get(), nullptr),
              0);
    square();
    // Begin and end with nothing drawn between them still make a vector fill.
    EXPECT_EQ(table->beginVectorFill(3000, 4000, 5, 6, 7, TOV_TILING::kMirrorX, 0, 100, 100, 0, nullptr), 0);
    EXPECT_EQ(table->endVectorFill(nullptr), 0);
    square();
    EXPECT_EQ(ORB2UDI_EndPlayFromCallbacks(), 1);

    const auto shapes = backEnd->log->Only(UDIMSG_POLYCURVE);
    ASSERT_EQ(shapes.size(), 2u);
    ASSERT_TRUE(shapes[0].fill && shapes[0].fill->GetType() == TovFillType::MonoBitmap);
    // Width, height, x and y offset, row offset and flags.
    const auto tiling = [](const TOV_TILING& t) {
        return std::vector<int32_t>{t.width, t.height, t.xOffset, t.yOffset, t.rowOffset, t.flags};
    };
    const TOV_MONOBMPFILL& mono = shapes[0].fill->GetMonoBitmap();
    EXPECT_THAT(tiling(mono.tiling), ElementsAre(1000, 2000, 10, 20, 30, 1));
    EXPECT_EQ(mono.foreground, CLR_COLORSPEC::MakeCMYK(0, 0, 0, 100));
    EXPECT_EQ(mono.background, CLR_COLORSPEC::MakeCMYK(100, 0, 0, 0));

    ASSERT_TRUE(shapes[1].fill && shapes[1].fill->GetType() == TovFillType::Vector);
    const TOV_VECTORFILL& vector = shapes[1].fill->GetVector();
    EXPECT_THAT(tiling(vector.tiling), ElementsAre(3000, 4000, 5, 6, 7, TOV_TILING::kMirrorX));
    EXPECT_EQ(vector.mappingRect, (tagRECT{0, 100, 100, 0}));
}

TEST(OrbRoundTrip, AnArrowheadComesBackFilled) {
    // The outline filter above the port sends a line with its arrowhead as one path of overlapping closed pieces,
    // filled by the non-zero rule, while the file keeps no rule and is played back by the even-odd one.
    using support::SkiaPort;
    const vek::OwnedBlock arrow = support::LopsidedArrowhead();
    TOV_OUTLINE pen(CLR_COLORSPEC::MakeCMYK(100, 0, 0, 0), SkiaPort::Length(4));
    pen.endArrowhead = arrow.get();
    const Written w = Write(CurveSettings(), [&](IUDI* port) {
        DISPATTRIB bundle(nullptr, &pen);
        // A level line at height 15 and 4 pixels thick covers 13 to 17, so the rows 14 and 15 lie
        // well inside it.
        EXPECT_EQ(SendPath(port, &bundle, {SkiaPort::At(5, 15), SkiaPort::At(30, 15), SkiaPort::At(55, 15)},
                           {vek::kOpenStartNode, vek::kLineNode, vek::kLineNode}),
                  UDIRC_OK);
    });
    ASSERT_EQ(w.status, 0);
    const SkiaPort port(60, 30);
    EXPECT_EQ(
        ORB2UDI_PlayFromFile(port, TamUtils::MemStream::Create(std::vector<uint8_t>(w.text.begin(), w.text.end()))), 1);
    const support::Picture picture = port.Pixels();
    // The two rows along the middle of the line, which is drawn back to 12 pixels before the tip, its end and the
    // middle of the arrowhead over it.
    for (int y = 14; y <= 15; ++y) {
        // The columns stay inside the line's 5 to 55 and cross 43, where the line ends under the
        // arrowhead; overlapping pieces filled by the even-odd rule would leave clear pixels
        // there.
        for (int x = 8; x <= 50; ++x)
            ASSERT_EQ(picture.At(x, y).alpha, 255) << x << ", " << y;
    }
}

TEST(OrbRoundTrip, ANonZeroFillKeepsItsHolesAndFillsItsOverlaps) {
    using support::SkiaPort;
    const auto square = [](double left, double bottom, double right, double top, bool reversed) {
        std::vector<tagPOINT> points{SkiaPort::At(left, bottom), SkiaPort::At(right, bottom), SkiaPort::At(right, top),
                                     SkiaPort::At(left, top)};
        // Keeps the first corner and reverses the other three, which turns the square the other
        // way round.
        if (reversed)
            std::reverse(points.begin() + 1, points.end());
        return points;
    };
    // A square with a hole turning the other way, and a second square that overlaps it turning the same way.
    std::vector<tagPOINT> points;
    std::vector<NODETYPE> types;
    // The hole runs from 8 to 16 inside the square from 2 to 22, and the second square, from 18 to
    // 38, shares the strip from 18 to 22 with it.
    for (const auto& piece : {square(2, 2, 22, 22, false), square(8, 8, 16, 16, true), square(18, 2, 38, 22, false)}) {
        points.insert(points.end(), piece.begin(), piece.end());
        // Four nodes to a piece, so the squares form one path of three closed subpaths.
        types.insert(types.end(), {vek::kClosedStartNode, vek::kLineNode, vek::kLineNode, vek::kClosingLineNode});
    }
    const TOV_FILL fill(CLR_COLORSPEC::MakeCMYK(0, 100, 100, 0));
    for (const bool winding : {false, true}) {
        SCOPED_TRACE(winding ? "non-zero" : "even-odd");
        const Written w = Write(CurveSettings(), [&](IUDI* port) {
            UDISetFillMode(port, winding ? kFillModeWinding : kFillModeAlternate);
            DISPATTRIB bundle(&fill, nullptr);
            EXPECT_EQ(SendPath(port, &bundle, points, types), UDIRC_OK);
        });
        const SkiaPort port(40, 24);
        EXPECT_EQ(
            ORB2UDI_PlayFromFile(port, TamUtils::MemStream::Create(std::vector<uint8_t>(w.text.begin(), w.text.end()))),
            1);
        const support::Picture picture = port.Pixels();
        // At height 12 the windings are 1 at x 4, 1 - 1 = 0 in the hole at 12, 2 in the overlap at
        // 20 and 1 at 30. The rules part at 20 alone, where 2 is non-zero but even. As the file
        // keeps no rule, the difference has to be in the paths that were written.
        for (const auto& [x, filled] : {std::pair{4, true}, {12, false}, {20, winding}, {30, true}})
            EXPECT_EQ(picture.At(x, 12).alpha, filled ? 255 : 0) << x;
    }
}

// The file's image records hold the lower edge where the rectangle's top would be; the player takes the higher one
// for the top, so that an image comes back upright where it was drawn instead of nowhere.
TEST(OrbRoundTrip, AnImageComesBackUprightInItsPlace) {
    using support::SkiaPort;
    UDIIMG* image = UDIIMGCreateEx(kRasterBGR, nullptr, 1, 2, 0, 0, kRasterTiled);
    _RIMAGE* raster = UDIIMGGetBaseImage(image);
    ASSERT_NE(raster, nullptr);
    // The bytes of a pixel run blue, green, red, so a leading 255 is blue; raster row 0, the
    // bottom one, gets red.
    const uint8_t blue[] = {255, 0, 0}, red[] = {0, 0, 255};
    std::memcpy(RIPGetImageDataPtr(raster, 0, 0), red, 3);
    std::memcpy(RIPGetImageDataPtr(raster, 0, 1), blue, 3);
    // Two pixels stretched over 10 by 20, so one pixel covers ten rows; the heights 4 and 15
    // tested below lie inside the two halves, away from the seam.
    tagRECT place = SkiaPort::Rect(0, 0, 10, 20);
    ORBWriterSettings settings = CurveSettings();
    settings.images24 = 1;
    const Written w = WriteBare(settings, [&](IUDI* port) {
        UDI_IMAGEDATA data;
        data.image = image;
        data.kind = kImageKindOrdinary;
        data.imageRect = &place;
        tagRECT box = place;
        UDI_IMAGE record(nullptr, data, &box);
        EXPECT_EQ(port->ObjectConductor(UDIMSG_IMAGE, &record), UDIRC_OK);
    });
    UDIIMGDestroy(image);
    const SkiaPort port(10, 20);
    ORB2UDI_PlayFromFile(port, TamUtils::MemStream::Create(std::vector<uint8_t>(w.text.begin(), w.text.end())));
    const support::Picture picture = port.Pixels();
    // Rows of the picture count from the bottom, as those of the raster do.
    for (const auto& [y, redHalf] : {std::pair{4, true}, {15, false}}) {
        // An image that was not drawn would leave alpha 0, and one drawn upside down would swap
        // red and blue.
        EXPECT_EQ(picture.At(5, y).alpha, 255) << y;
        EXPECT_EQ(picture.At(5, y).red, redHalf ? 255 : 0) << y;
        EXPECT_EQ(picture.At(5, y).blue, redHalf ? 0 : 255) << y;
    }
}

}  // namespace
}  // namespace orb_test
