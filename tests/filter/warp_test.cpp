// The filters that restyle or bend a drawing: wireframe, fisheye and skeletal.
#include <gtest/gtest.h>

#include <numbers>
#include <string>

#include "filter/fisheye/fisheye_filter.h"
#include "filter/skeletal/skeletal_filter.h"
#include "filter/wireframe/wireframe_filter.h"
#include "port/brackets.h"
#include "support/meshes.h"
#include "support/platform/fonts.h"
#include "support/platform/rasters.h"
#include "support/recording_port.h"
#include "support/skia_port.h"
#include "vekgfx/image.h"
#include "vekgfx/mesh/mesh_drawing.h"
#include "vekplatform/curve/subpaths.h"
#include "vekplatform/math/rect.h"

namespace {

using namespace support;
using namespace TamMath;
using namespace VekGfx;
using VekCrv::BuildRectangle;
using Ids = std::vector<UDIMSG_TYPE>;

// Orange is the colour the caller's bundle paints with, teal one that a wireframe filter is told
// to put in its place, so the colour that arrives tells whether a shape was restyled.
const CLR_COLORSPEC kOrange = CLR_COLORSPEC::MakeRGB(250, 120, 20);
const CLR_COLORSPEC kTeal = CLR_COLORSPEC::MakeRGB(0, 128, 128);

/// One filter straight above a back end that records.
class FilterTest : public testing::Test {
protected:
    // The new filter goes into m_port, which deletes the one before it, and a fresh back end goes
    // below it. A test that loops over cases can thus call this once per case and start with an
    // empty log. Answers and callbacks set through m_backEnd belong to that one back end, so they
    // must be set after this call.
    template <typename Filter, typename... Arguments>
    Filter& Use(const Arguments&... arguments) {
        auto* filter = new Filter(arguments...);
        m_port.reset(filter);
        m_backEnd = new RecordingBackEnd;
        filter->InsertChildPort(m_backEnd);
        return *filter;
    }

    PortLog& Log() { return *m_backEnd->log; }
    // The last poly-curve to reach the child. At least one must have arrived, because the index is
    // the count less one.
    RecordedMessage LastShape() { return Log().Only(UDIMSG_POLYCURVE).at(Log().Only(UDIMSG_POLYCURVE).size() - 1); }
    // Sends the path in at the top and hands back what came out below. Where a filter turns one
    // shape into several, this is the last of them.
    RecordedMessage Draw(vek::PathView path) {
        EXPECT_EQ(DrawShape(m_port.get(), path, m_bundle), UDIRC_OK);
        return LastShape();
    }
    // The port is a parameter because one test draws into a filter that m_port does not hold. The
    // rectangle and matrix are taken by value since the payload points at them, and they need to
    // live just as long as the Send.
    UDI_RC DrawImage(IUDI& port, tagRECT rect, MATRIX matrix = {}) {
        return Send(port, UDI_IMAGE(&m_bundle, {m_image.get(), kImageKindOrdinary, &rect, &matrix, &rect}, nullptr));
    }
    // Sends a single "H" of size 20000 at the given point. The two answers go to the current back
    // end, so Use must have run first.
    UDI_RC DrawLetter(tagPOINT at) {
        const TXT_FontInfo font = FontInfo(20000);
        const std::vector<CGlbChar> letter = CGlbChar::WStrToGlbStr(u"H");
        m_backEnd->script.Answer(UDIREQ_RECTVISIBLE, 1).Answer(kReqGreekingThreshold, -1);
        return Send(*m_port, UDI_SIMPLETEXT(&m_bundle, font.fontId, font.fontStyle, font.size, 0, letter.data(), 1,
                                            nullptr, &at, nullptr, false));
    }

    std::unique_ptr<IUDI> m_port;
    RecordingBackEnd* m_backEnd = nullptr;
    TOV_FILL m_fill{kOrange};
    TOV_OUTLINE m_outline{kOrange, 10};
    // The bundle holds pointers to the fill and outline above, not copies. A test that assigns to
    // m_fill therefore changes what the next drawing is painted with, and both members must be
    // declared before the bundle.
    DISPATTRIB m_bundle{&m_fill, &m_outline};
    udi::ImagePtr m_image{UDIIMGCreateFromRIMAGE(RasterOf(GradientPicture(32, 32)).get())};
};

using WireframeFilter = FilterTest;
using FisheyeFilter = FilterTest;
using SkeletalFilter = FilterTest;

// The filter is told which lens is its own by an address: both integers hold 0, so nothing but the
// pointer tells them apart. The first round removes the other lens, and the second round's drawing
// must still be restyled; after the owner's removal the outline is back at the caller's width of
// 10.
TEST_F(WireframeFilter, RestylesUntilItsOwnLensIsRemoved) {
    int owner = 0, other = 0;
    Use<CWireframeFilter>(WIREFRAME{WIREFRAME::Mode::Replace, kTeal, WIREFRAME::Mode::Remove, {}}, &owner);
    for (int* removed : {&other, &owner}) {
        const RecordedMessage box = Draw(BuildRectangle(100, 100));
        EXPECT_FALSE(box.fill);
        EXPECT_EQ(box.outline->width, 762);
        EXPECT_EQ(box.outline->color, kTeal);
        EXPECT_EQ(m_port->CanDoEffect(kEffectSymbolReference, nullptr), 0);
        m_port->ObjectConductor(UDIMSG_REMOVELENSLAYER, removed);
    }
    // Both removals are passed on to the child, including the one that the filter itself acts on.
    EXPECT_EQ(Log().Only(UDIMSG_REMOVELENSLAYER).size(), 2u);
    EXPECT_EQ(Draw(BuildRectangle(100, 100)).outline->width, 10);
}

// Replacing a fill does not add one: a rectangle without a fill arrives without one. An image is
// different, as its frame is sent as a poly-curve filled in teal even though the bundle has no
// fill.
TEST_F(WireframeFilter, FillsTheFrameOfAnImageButNoUnfilledShape) {
    Use<CWireframeFilter>(WIREFRAME{WIREFRAME::Mode::Keep, {}, WIREFRAME::Mode::Replace, kTeal}, nullptr);
    m_bundle.SetSimpleFill(nullptr);
    EXPECT_FALSE(Draw(BuildRectangle(100, 100)).fill);
    EXPECT_EQ(DrawImage(*m_port, {100, 400, 300, 200}, ConstructScaleMatrix(2, 3)), UDIRC_OK);
    EXPECT_EQ(LastShape().fill->GetUniform().color, kTeal);
    EXPECT_EQ(LastShape().outline->width, 10);
    // The matrix scales about the left bottom corner (100, 200), which stays put. The width of 200
    // doubles to reach 500 on the right, and the height of 200 triples to reach 800 at the top.
    EXPECT_EQ(LastShape().box, (tagRECT{100, 800, 500, 200}));
}

// Here the bundle does hold a fill and an outline, but both paint nothing. Replace must not bring
// them to life: they arrive present yet still none, and the outline keeps its orange rather than
// turning teal.
TEST_F(WireframeFilter, AShapeWithAnEmptyFillAndAHiddenOutlineGetsNeither) {
    Use<CWireframeFilter>(WIREFRAME{WIREFRAME::Mode::Replace, kTeal, WIREFRAME::Mode::Replace, kTeal}, nullptr);
    const TOV_FILL empty;
    TOV_OUTLINE hidden(kOrange, 10);
    hidden.type = kOutlineNone;
    m_bundle.SetSimpleFill(&empty);
    m_bundle.SetSimpleOutline(&hidden);
    const RecordedMessage box = Draw(BuildRectangle(100, 100));
    ASSERT_TRUE(box.fill);
    EXPECT_TRUE(box.fill->IsNone());
    ASSERT_TRUE(box.outline);
    EXPECT_TRUE(box.outline->IsNone());
    EXPECT_EQ(box.outline->color, kOrange);
}

TEST_F(WireframeFilter, EachModeRemovesReplacesOrKeepsThePaintOfEveryShape) {
    using enum WIREFRAME::Mode;
    const CLR_COLORSPEC kNavy = CLR_COLORSPEC::MakeRGB(0, 0, 128);
    // The cast values 7 and 3 stand for modes other than the three named here. Either one is
    // expected to act like Keep, for the outline in the fourth case and for the fill in the fifth.
    const struct {
        WIREFRAME::Mode outlineMode, fillMode;
        std::optional<CLR_COLORSPEC> outline, fill;  ///< What arrives; none when removed.
        // Compared only where an outline arrives, so the 0 of the first case is never looked at.
        int32_t width;
    } cases[] = {
        {Remove, Remove, {}, {}, 0},
        {Replace, Replace, kTeal, kNavy, 762},
        {Keep, Keep, kOrange, kOrange, 10},
        {static_cast<WIREFRAME::Mode>(7), Replace, kOrange, kNavy, 10},
        {Replace, static_cast<WIREFRAME::Mode>(3), kTeal, kOrange, 762},
    };
    // The contour spans 0 to 600 by 0 to 400, the same area as a rectangle or ellipse centred on
    // (300, 200) and sized 600 by 400. All four shapes can therefore be held against one expected
    // box.
    const VekCrv::RectanglePath contour = BuildRectangle({0, 400, 600, 0});
    WCoonsPatchMesh mesh = MeshOver(contour, {1, 1});
    for (const auto& c : cases) {
        Use<CWireframeFilter>(WIREFRAME{c.outlineMode, kTeal, c.fillMode, kNavy}, nullptr);
        tagRECT box{0, 400, 600, 0};
        ASSERT_EQ(Send(*m_port, UDI_RECTANGLE(&m_bundle, 300, 200, 600, 400, 0, 0, &box)), UDIRC_OK);
        ASSERT_EQ(Send(*m_port, UDI_ELLIPSE(&m_bundle, 300, 200, 600, 400, 0, 0, 0, 0, &box)), UDIRC_OK);
        UDI_POLYCURVE curve(&m_bundle, contour, &box);
        // The curve is sent without its second box, yet the checks below expect the child to
        // receive one equal to the first.
        curve.bbox2 = nullptr;
        ASSERT_EQ(Send(*m_port, curve), UDIRC_OK);
        ASSERT_EQ(Send(*m_port, CMeshDrawing(&m_bundle, nullptr, &mesh, contour, &box)), UDIRC_OK);

        ASSERT_EQ(Log().Ids(), (Ids{UDIMSG_RECTANGLE, UDIMSG_ELLIPSE, UDIMSG_POLYCURVE, UDIMSG_POLYCURVE}));
        for (const RecordedMessage& shape : Log().messages) {
            const std::string at = "modes " + std::to_string(int(c.outlineMode)) + "/" +
                                   std::to_string(int(c.fillMode)) + ", message " + std::to_string(shape.id);
            // Removed paint must be absent altogether, not present and empty. Asserting this first
            // also makes it legal to look into the optionals below.
            ASSERT_EQ(shape.fill.has_value(), c.fill.has_value()) << at;
            ASSERT_EQ(shape.outline.has_value(), c.outline.has_value()) << at;
            if (c.fill) {
                EXPECT_EQ(shape.fill->GetUniform().color, *c.fill) << at;
            }
            if (c.outline) {
                EXPECT_EQ(shape.outline->color, *c.outline) << at;
                EXPECT_EQ(shape.outline->width, c.width) << at;
            }
            EXPECT_EQ(shape.box, box) << at;
            EXPECT_EQ(shape.box2, box) << at;
        }
        // A mesh arrives as its contour only.
        EXPECT_EQ(Log().messages.back().points, std::vector(contour.points.begin(), contour.points.end()));
    }
    // The filter restyles what it passes down, never the caller's own fill and outline, which the
    // same bundle brings into each following case.
    EXPECT_EQ(m_fill.GetUniform().color, kOrange);
    EXPECT_EQ(m_outline.width, 10);
}

// A text group, a text style and a simple text each carry a bundle of their own, so restyling one
// does not cover the others. Apart from the paint, the group's boxes and matrix and the letter
// with its position must come through unchanged.
TEST_F(WireframeFilter, RestylesTextGroupsTheirStylesAndSimpleText) {
    Use<CWireframeFilter>(WIREFRAME{WIREFRAME::Mode::Replace, kTeal, WIREFRAME::Mode::Remove, {}}, nullptr);
    tagRECT box{0, 3000, 9000, 0};
    MATRIX turn = ConstructRotationMatrix(0.5);
    ASSERT_EQ(Send<UDIMSG_BEGINTEXTGROUP>(*m_port, UDI_TEXTGROUP(&m_bundle, &turn, &box)), UDIRC_OK);
    UDI_TEXTSTYLE style;
    style.attrib = &m_bundle;
    style.size = 20000;
    ASSERT_EQ(Send<UDIMSG_SETTEXTSTYLE>(*m_port, style), UDIRC_OK);
    ASSERT_EQ(DrawLetter({100, 200}), UDIRC_OK);

    for (const UDIMSG_TYPE id : {UDIMSG_BEGINTEXTGROUP, UDIMSG_SETTEXTSTYLE, UDIMSG_SIMPLETEXT}) {
        const RecordedMessage text = Log().Only(id).at(0);
        EXPECT_FALSE(text.fill) << id;
        ASSERT_TRUE(text.outline) << id;
        EXPECT_EQ(text.outline->color, kTeal) << id;
        EXPECT_EQ(text.outline->width, 762) << id;
    }
    const RecordedMessage group = Log().Only(UDIMSG_BEGINTEXTGROUP).at(0);
    EXPECT_EQ(group.box, box);
    EXPECT_EQ(group.box2, box);
    EXPECT_EQ(group.matrix, turn);
    EXPECT_EQ(Log().Only(UDIMSG_SIMPLETEXT).at(0).text, u"H");
    EXPECT_EQ(Log().Only(UDIMSG_SIMPLETEXT).at(0).points, (std::vector<tagPOINT>{{100, 200}}));
}

TEST_F(WireframeFilter, PutsACopyOfItselfBelowATilePortWhileItIsActive) {
    int owner = 0;
    Use<CWireframeFilter>(WIREFRAME{WIREFRAME::Mode::Replace, kTeal, WIREFRAME::Mode::Remove, {}}, &owner);
    // The order of the cases matters, because they share one filter: the last removes its lens,
    // after which it stays idle.
    const struct {
        bool failing, removed;
        std::vector<UDIPORT_TYPE> chain;  ///< Of the tile port afterwards.
    } cases[] = {
        {false, false, {UDIPORT_GENERIC, UDIPORT_WIREFRAMEFILTER, UDIPORT_GENERIC}},
        {true, false, {UDIPORT_GENERIC, UDIPORT_GENERIC}},
        {false, true, {UDIPORT_GENERIC, UDIPORT_GENERIC}},
    };
    for (const auto& c : cases) {
        // Drops the failure that the second case scripted, which would otherwise also hit the
        // third.
        m_backEnd->script.results.clear();
        if (c.removed)
            m_port->ObjectConductor(UDIMSG_REMOVELENSLAYER, &owner);
        if (c.failing)
            m_backEnd->script.Fail(UDIMSG_ADDFILTERINGTOTILEPORT);
        auto* tileBackEnd = new RecordingBackEnd;
        std::unique_ptr<IUDI> tilePort(new RecordingFilter(UDIPORT_GENERIC));
        tilePort->InsertChildPort(tileBackEnd);
        const UDI_RC result = Send<UDIMSG_ADDFILTERINGTOTILEPORT>(*m_port, tilePort.get());
        // The child's failure is the filter's answer, and in that case no copy is put into the
        // tile port's chain.
        EXPECT_EQ(result, c.failing ? UDIRC_FAILED : UDIRC_OK);
        EXPECT_EQ(ChainOf(*tilePort), c.chain);
        // The request is handed to the child in each case, also when the filter is idle and adds
        // nothing itself.
        EXPECT_EQ(Log().Ids().back(), UDIMSG_ADDFILTERINGTOTILEPORT);

        // What is drawn on the tile is restyled by the copy, which its own lens's removal makes idle.
        ASSERT_EQ(DrawShape(tilePort.get(), BuildRectangle(100, 100), m_bundle), UDIRC_OK);
        const bool restyled = c.chain.size() == 3;
        EXPECT_EQ(tileBackEnd->log->Only(UDIMSG_POLYCURVE).at(0).outline->width, restyled ? 762 : 10);
        // The copy answers to the same owner as the filter it was made from, so this address
        // reaches it through the tile port. The second drawing must then arrive with the caller's
        // width.
        tilePort->ObjectConductor(UDIMSG_REMOVELENSLAYER, &owner);
        ASSERT_EQ(DrawShape(tilePort.get(), BuildRectangle(100, 100), m_bundle), UDIRC_OK);
        EXPECT_EQ(tileBackEnd->log->Only(UDIMSG_POLYCURVE).at(1).outline->width, 10);
    }
}

TEST(FisheyeTransform, MovesPointsAlongTheirRadii) {
    // Distances are from the centre (30, -40), with a radius of 1000. Halfway out, magnitude 100
    // gives 1000 times the sine of 45 degrees, or 707, and -100 gives the inverse, 30/90 of 1000,
    // or 333. Magnitude 150 moves the point further still, so 100 is no upper limit. The centre
    // itself and a point beyond the radius stay put, and the smallest integer must pull a point to
    // the centre without overflowing.
    const struct {
        int32_t magnitude, from, to;
    } cases[] = {{100, 500, 707}, {-100, 500, 333},  {150, 500, 801},    {0, 500, 500},
                 {100, 0, 0},     {100, 1500, 1500}, {INT32_MIN, 900, 0}};
    for (const auto& c : cases) {
        const FisheyeParams lens{30, -40, 1000, c.magnitude};
        // The point is offset along x alone, so its y of -40 must come back unchanged.
        tagPOINT point{30 + c.from, -40};
        EXPECT_EQ(FisheyeTransform(&lens, &point, 1), 1);
        EXPECT_EQ(point, (tagPOINT{30 + c.to, -40})) << c.magnitude << " from " << c.from;
    }
}

TEST(FisheyeTransform, KeepsAPointWhoseDistanceFromTheCentreOverflowsThirtyTwoBits) {
    // 4e9 units apart: a difference taken in 32 bits would wrap and throw the point across the page.
    const FisheyeParams lens{-2000000000, 0, 1000, 100};
    tagPOINT point{2000000000, 0};
    EXPECT_EQ(FisheyeTransform(&lens, &point, 1), 1);
    EXPECT_EQ(point, (tagPOINT{2000000000, 0}));
}

// Centred on the origin with radius 10000. A point 5000 out on an axis lands at 10000 times the
// sine of 45 degrees, which is the 7071 that tests below expect.
constexpr FisheyeParams kBulge{0, 0, 10000, 100};

// Just the top edge, at y = 6000, meets the circle; it does so at x = -8000 and 8000, since 6000²
// + 8000² = 10000². The other three edges lie wholly outside.
TEST_F(FisheyeFilter, BendsOnlyWhatLiesInsideTheCircle) {
    Use<CFisheyeFilter>(kBulge, nullptr);
    const RecordedMessage box = Draw(BuildRectangle({-20000, 6000, 20000, -20000}));
    EXPECT_TRUE(VekCrv::IsValidCurve(box.nodeTypes));
    EXPECT_TRUE(vek::IsClosed(box.nodeTypes.back()));
    // The top edge is split where it crosses the circle, so four edges become six segments. Each
    // is a Bézier curve that adds three points to the starting one, 19 in all.
    EXPECT_EQ(box.points.size(), 1u + 6 * 3);
    // Two probes sit on the rim and two beyond it, where the edge must stay where it was, give or
    // take 30 units.
    for (const int32_t x : {-15000, -8000, 8000, 15000})
        EXPECT_LT(VekCrv::FindClosestPoint(box.Path(), {x, 6000}).distance, 30) << x;
    // The middle of the edge, (0, 6000), moves out to 10000 times the sine of 54 degrees, about
    // 8090.
    EXPECT_GT(VekCrv::GetTightBBox(box.Path()).top, 7000);
}

// A removal that arrives while the filter is suspended for a hatch fill must not make it idle. The
// same removal sent once the drawing is over must.
TEST_F(FisheyeFilter, StaysBusyWhenItsLensIsRemovedWithinAHatchFill) {
    int key = 0;
    // The radius of 100000 takes in the whole square drawn below, so a busy filter is sure to
    // change its box.
    Use<CFisheyeFilter>(FisheyeParams{0, 0, 100000, 100}, &key);
    m_fill = TOV_FILL(CLR_COLORSPEC::MakeGRAY(0));
    m_fill.SetType(TovFillType::Hatch);
    // The lines of the hatch come back through the top while the filter is suspended.
    m_backEnd->script.onMessage = [&, nested = false](UDIMSG_TYPE id, void*) mutable {
        // Fires once, at the first poly-curve to reach the child, and so from inside the Draw call
        // that is still running.
        if (id == UDIMSG_POLYCURVE && !std::exchange(nested, true))
            m_port->ObjectConductor(UDIMSG_REMOVELENSLAYER, &key);
    };
    const tagRECT box{10000, 30000, 30000, 10000};
    const VekCrv::RectanglePath square = BuildRectangle(box);
    Draw(square);
    m_backEnd->script.onMessage = nullptr;
    // A plain fill again, so that the box of the arriving shape can be compared directly with the
    // square's.
    m_fill = TOV_FILL(kOrange);
    EXPECT_NE(Draw(square).box, box) << "still bent";
    m_port->ObjectConductor(UDIMSG_REMOVELENSLAYER, &key);
    EXPECT_EQ(Draw(square).box, box) << "idle";
}

// A clip shape of one node has no segment to bend and is not passed on, so its end must be held
// back too. Of the two pairs sent, just the second reaches the child.
TEST_F(FisheyeFilter, KeepsClipShapesBalanced) {
    Use<CFisheyeFilter>(kBulge, nullptr);
    const VekCrv::RectanglePath box = BuildRectangle(5000, 5000);
    for (const vek::PathView path : {vek::PathView(box).slice(0, 1), vek::PathView(box)}) {
        Send(*m_port, UDI_CLIP_SHAPE{UDI_POLYCURVEDATA::Over(path)});
        Send(*m_port, UDI_CLIP_SHAPE{});
    }
    ASSERT_EQ(Log().Ids(), (Ids{UDIMSG_CLIPSHAPE, UDIMSG_CLIPSHAPE}));
    // Index 3 is the end of the first curve, after its start and two control points: the corner
    // (5000, 0), moved out to 7071.
    EXPECT_EQ(Log().messages[0].points.at(3), (tagPOINT{7071, 0}));
    EXPECT_TRUE(Log().messages[1].points.empty());
}

// An end belongs to the latest begin still open, and is held back if that begin was. In "ubee" the
// first end closes the bending shape and arrives, while the second closes the single node and is
// dropped. The filter has to remember this after its lens is gone: in "uibee" the last end is
// still dropped. An end with no begin, as in "e", is passed on.
TEST(FisheyeClipShapes, TheChildSeesTheEndOfEveryNestedClipShapeItSawBegin) {
    // Each case nests: 'b' a clip shape that bends, 'u' one of a single node that cannot, 'e' an end, 'i' the
    // removal of the filter's lens. The expected letters are the begins ('B') and ends ('E') that reach the child.
    const struct {
        const char* sent;
        const char* arrived;
    } cases[] = {
        {"ubee", "BE"},  {"buee", "BE"}, {"ubeie", "BE"}, {"bibee", "BBEE"},
        {"uibee", "BE"}, {"e", "E"},     {"ueee", "EE"},  {"bbueee", "BBEE"},
    };
    const VekCrv::RectanglePath box = BuildRectangle(5000, 5000);
    int owner = 0;
    for (const auto& c : cases) {
        // A new filter for each case, as open clip shapes and a removed lens would carry over.
        CFisheyeFilter filter(kBulge, &owner);
        auto* backEnd = new RecordingBackEnd;
        filter.InsertChildPort(backEnd);
        for (const char* step = c.sent; *step; ++step) {
            switch (*step) {
                case 'b': Send(filter, UDI_CLIP_SHAPE{UDI_POLYCURVEDATA::Over(box)}); break;
                case 'u': Send(filter, UDI_CLIP_SHAPE{UDI_POLYCURVEDATA::Over(vek::PathView(box).slice(0, 1))}); break;
                case 'e': Send(filter, UDI_CLIP_SHAPE{}); break;
                default: filter.ObjectConductor(UDIMSG_REMOVELENSLAYER, &owner); break;
            }
        }
        std::string arrived;
        for (const RecordedMessage& message : backEnd->log->Only(UDIMSG_CLIPSHAPE))
            arrived += message.points.empty() ? 'E' : 'B';
        EXPECT_EQ(arrived, c.arrived) << c.sent;
    }
}

// The frame bulges past the original rectangle, so the picture has to be enlarged or the frame
// would have bare edges.
TEST_F(FisheyeFilter, AnImageGrowsToFillItsBentFrame) {
    Use<CFisheyeFilter>(kBulge, nullptr);
    EXPECT_EQ(DrawImage(*m_port, {1000, 3000, 4000, -2000}), UDIRC_OK);
    const RecordedMessage image = Log().Only(UDIMSG_POLYCURVEIMAGE).at(0);
    // The arriving matrix works about the rectangle's left bottom corner, so it is applied there
    // to find the area the picture covers.
    const MATRIX placement = ConstructTransformAroundMatrix(*image.matrix, {1000, -2000});
    const tagRECT picture = GetTransformedBBox(tagRECT{1000, 3000, 4000, -2000}, placement);
    // The point (4000, 0) on the right edge moves to 10000 times the sine of 36 degrees, about
    // 5878.
    EXPECT_GT(GetPointsBBox(image.points).right, 5500);
    // The enlarged picture must contain the whole bent frame, with one unit of slack on each side.
    EXPECT_TRUE(ContainsRect(Inflated(picture, 1, 1), GetPointsBBox(image.points)));
}

// The caller's render form may be drawn again, so the bending must happen on a copy: the child
// sees a right edge at 7071 while the form keeps 5000.
TEST_F(FisheyeFilter, BendsACopyOfAMesh) {
    Use<CFisheyeFilter>(kBulge, nullptr);
    const VekCrv::RectanglePath contour = BuildRectangle(5000, 5000);
    const WCoonsPatchMesh mesh = MeshOver(contour, {1, 1});
    const auto form = RenderFormOf(mesh);
    const auto rightEdge = [](const WCoonsMesh& patches) { return GetPointsBBox(patches.GetPts()).right; };
    int32_t arrived = 0;
    m_backEnd->script.onMessage = [&](UDIMSG_TYPE, void* payload) {
        // Measured during delivery, while the payload and the mesh it points to are certain to
        // exist.
        arrived = rightEdge(*PayloadOf<UDIMSG_MESHOBJECT>(payload)->renderMesh);
    };
    Send(*m_port, CMeshDrawing(&m_bundle, form.get(), &mesh, contour, nullptr));
    EXPECT_EQ(arrived, 7071);
    EXPECT_EQ(rightEdge(*form), 5000);
}

TEST_F(FisheyeFilter, HatchedTextArrivesAsBentCurves) {
    m_fill.SetType(TovFillType::Hatch);
    std::vector<int32_t> lefts;
    // Magnitude 0 bends nothing but still sends the letter as curves, which gives the position to
    // compare with.
    for (const int32_t magnitude : {0, 100}) {
        Use<CFisheyeFilter>(FisheyeParams{0, 0, 100000, magnitude}, nullptr);
        EXPECT_EQ(DrawLetter({20000, 0}), UDIRC_OK);
        EXPECT_TRUE(Log().Only(UDIMSG_BEGINTEXTGROUP).empty());
        lefts.push_back(LastShape().box->left);
    }
    // At x = 20000 of a radius of 100000, magnitude 100 moves a point on the axis to about 30900,
    // some 1.5 times as far. The factor of 1.4 leaves room for the letter's own shape.
    EXPECT_GT(lefts[1], lefts[0] * 1.4);
}

/// From (0, 0) straight up to (0, 60000).
constexpr tagPOINT kUpright[] = {{0, 0}, {0, 20000}, {0, 40000}, {0, 60000}};
// One Bézier segment made of the four points above. The stroke is 60000 long and evenly spaced, so
// a fraction of it converts directly to a height.
constexpr CCrvStroke kUprightStroke{1, kUpright};
// The width of 6000 is laid along the stroke and the height of 2000 across it. The rectangle is
// centred on y = 0, so a bent picture lies evenly on both sides of the stroke.
constexpr tagRECT kPicture{0, 1000, 6000, -1000};

// Text messages succeed with no child present because the filter keeps the text state itself. A
// shape has nowhere to go and comes back as not handled.
TEST(SkeletalFilterAlone, KeepsItsTextStateAndDropsFramesWithoutAChild) {
    CSkeletalFilter filter(kPicture, 1.0, 0.0, 1.0);
    MATRIX identity;
    UDI_TEXTFRAME frame;
    frame.matrix = &identity;
    UDI_TEXTGROUP group(nullptr, nullptr, nullptr);
    const TXT_FontInfo font = FontInfo(20000);
    UDI_TEXTSTYLE style;
    style.fontId = font.fontId;
    style.fontStyle = font.fontStyle;
    style.size = font.size;
    const struct {
        UDIMSG_TYPE id;
        void* payload;
    } cases[] = {{UDIMSG_TEXTFRAME, &frame},
                 {UDIMSG_BEGINTEXTGROUP, &group},
                 {UDIMSG_SETTEXTSTYLE, &style},
                 {UDIMSG_ENDTEXTGROUP, nullptr}};
    for (const auto& c : cases)
        EXPECT_EQ(filter.ObjectConductor(c.id, c.payload), UDIRC_OK) << c.id;
    EXPECT_EQ(DrawShape(&filter, BuildRectangle(kPicture), nullptr), UDIRC_NOTHANDLED);
}

TEST_F(SkeletalFilter, AStraightStrokeTurnsAndStretchesThePicture) {
    const struct {
        double start, end;
        tagRECT box;
    } cases[] = {{0.25, 0.5, {-2000, 30000, 2000, 15000}}, {0.7, 0.5, {-2000, 60000, 2000, 0}}};
    for (const auto& c : cases) {
        CSkeletalFilter& filter = Use<CSkeletalFilter>(kPicture, 2.0, c.start, c.end);
        EXPECT_EQ(filter.SetStroke(nullptr), UDIRC_BADPARAM);
        // The null stroke was refused, so the filter has none yet and passes the shape on
        // unchanged.
        EXPECT_EQ(Draw(BuildRectangle(kPicture)).box, kPicture);
        filter.SetStroke(&kUprightStroke);
        EXPECT_EQ(Draw(BuildRectangle(kPicture)).box, c.box);
    }
}

TEST_F(SkeletalFilter, AnOutlinedRingKeepsItsHole) {
    Use<CSkeletalFilter>(kPicture, 1.0, 0.0, 1.0).SetStroke(&kUprightStroke);
    VekCrv::Polycurve ring(BuildRectangle(kPicture));
    ring.PushBack(BuildRectangle({2000, 500, 4000, -500}));
    const RecordedMessage shape = Draw(ring);
    // The picture's 6000 units spread over 60000, so the hole from 2000 to 4000 lies between 20000
    // and 40000 on the stroke. Height 10000 is in the body of the ring and 30000 in the hole.
    EXPECT_TRUE(VekCrv::IsPointInShape(shape.Path(), {0, 10000}));
    EXPECT_FALSE(VekCrv::IsPointInShape(shape.Path(), {0, 30000}));
}

TEST_F(SkeletalFilter, FilledAndOutlinedTextArrivesAsCurves) {
    // The picture is as long as the stroke, so the text is turned but not stretched.
    Use<CSkeletalFilter>(tagRECT{0, 20000, 60000, -20000}, 1.0, 0.0, 1.0).SetStroke(&kUprightStroke);
    EXPECT_EQ(DrawLetter({0, 0}), UDIRC_OK);
    EXPECT_EQ(Log().Ids().front(), UDIMSG_BEGINTEXTOBJECT);
    EXPECT_EQ(Log().Ids().back(), UDIMSG_ENDTEXTOBJECT);
    // Turning left by a quarter sends the picture's upward direction towards negative x. The
    // letter stands on the stroke, so its top lies far to the left and its foot at about 0.
    EXPECT_LT(LastShape().box->left, -10000);
    EXPECT_NEAR(LastShape().box->right, 0, 2);
}

TEST_F(SkeletalFilter, ABentOneBitImageArrivesInTheColoursItWasGiven) {
    Use<CSkeletalFilter>(kPicture, 1.0, 0.0, 1.0).SetStroke(&kUprightStroke);
    std::vector<uint32_t> kinds;
    m_backEnd->script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        if (id == UDIMSG_IMAGE)
            kinds.push_back(PayloadOf<UDIMSG_IMAGE>(payload)->kind);
    };
    tagRECT rect = kPicture;
    MATRIX matrix;
    for (const uint32_t kind : {kImageKindOneBit, kImageKindColorBitmap}) {
        const UDI_IMAGE image(&m_bundle, {m_image.get(), kind, &rect, &matrix, &rect}, nullptr);
        EXPECT_EQ(Send(*m_port, image), UDIRC_OK);
    }
    // A one-bit image is handed on as an ordinary one once bent, while a colour bitmap keeps its
    // kind. The two entries also show that each image arrives as exactly one message.
    EXPECT_EQ(kinds, (std::vector<uint32_t>{kImageKindOrdinary, kImageKindColorBitmap}));
}

TEST_F(SkeletalFilter, AnImageFollowsAnArc) {
    const VekCrv::CirclePath circle = VekCrv::BuildCircle(SkiaPort::At(32, 8), SkiaPort::Length(22));
    // Two of the circle's arcs make a half circle, here the lower half as seen in the pixels. The
    // second stroke is default-built.
    const CCrvStroke arch{2, circle.points.data()}, noStroke;
    const tagRECT rect = SkiaPort::Rect(10, 10, 50, 22);
    const SkiaPort port(64, 64);
    auto* filter = new CSkeletalFilter(rect, 1, 0, 1);
    port->InsertChildPort(filter);
    filter->SetStroke(&noStroke);
    // Setting a stroke without curves is not the same as having set none: the image fails instead
    // of passing through.
    EXPECT_EQ(DrawImage(*filter, rect), UDIRC_FAILED);
    filter->SetStroke(&arch);
    // With fill and outline gone, the pixels measured below come from the picture alone.
    m_bundle.Clear();
    EXPECT_EQ(DrawImage(*filter, rect), UDIRC_OK);

    const Picture bent = port.Pixels();
    // Half the circumference at radius 22 times the picture's height of 12 pixels, about 829. The
    // band runs from radius 16 to 28.
    const double bandArea = std::numbers::pi * 22 * 12;
    EXPECT_NEAR(CoveredArea(bent), bandArea, bandArea * 0.05);
    // Four pixels below the centre at (32, 8), well inside the inner radius of 16, so nothing may
    // be painted there.
    EXPECT_EQ(bent.At(32, 12).alpha, 0);
    // The stroke runs from right to left, with the top of the picture on the inside.
    const Picture source = GradientPicture(32, 32);
    const struct {
        int x, y, sourceX, sourceY;
    } probes[] = {{10, 12, 29, 16}, {54, 12, 2, 13}, {32, 26, 15, 25}, {32, 34, 15, 4}};
    // The first two probes lie near the ends of the stroke, where the left one shows the picture's
    // last columns. The other two lie midway, near the inner and the outer rim. The tolerance of 8
    // allows for resampling.
    for (const auto& p : probes) {
        EXPECT_NEAR(bent.At(p.x, p.y).red, source.At(p.sourceX, p.sourceY).red, 8) << p.x << ", " << p.y;
        EXPECT_NEAR(bent.At(p.x, p.y).green, source.At(p.sourceX, p.sourceY).green, 8) << p.x << ", " << p.y;
    }
}

}  // namespace
