// What a back end gets from the glue.
#include <gmock/gmock.h>

#include <numbers>
#include <set>

#include "port/brackets.h"
#include "port/queries.h"
#include "support/recording_port.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/payload/color_context.h"
#include "vekgfx/core/payload/document.h"
#include "vekgfx/core/payload/rich_text.h"
#include "vekgfx/core/payload/text.h"
#include "vekplatform/memory/handle.h"

using namespace VekGfx;
using namespace support;
using testing::ElementsAre;

namespace {

/// Draws poly-curves and text groups, and nothing else.
struct PlainBackEnd : RecordingGlue {
    PlainBackEnd() : RecordingGlue(UDIPORT_GENERIC) {
        script.Accept({UDIEFFECT_FILL, UDIEFFECT_OUTLINE});
        // Scripting UDIRC_OK makes the back end take these messages itself. The others fall
        // through to the glue, which turns them into these four or answers by default.
        for (const auto id : {UDIMSG_POLYCURVE, UDIMSG_BEGINTEXTGROUP, UDIMSG_SETTEXTSTYLE, UDIMSG_DRAWCHARS})
            script.Fail(id, UDIRC_OK);
    }
};

/// The exact area of a closed path of lines and cubics.
double AreaOf(vek::PathView path) {
    double area = 0;
    for (const vek::Segment& s : vek::Segments(path)) {
        const auto cross = [&](int i, int j) {
            // The factor 1.0 comes first so that the products are formed in double, as coordinates
            // of this size would overflow 32 bits.
            return 1.0 * s.points[i].x * s.points[j].y - 1.0 * s.points[j].x * s.points[i].y;
        };
        // Adds up the signed area between each segment and the origin. For a cubic that is really
        // a straight line with evenly spaced points the weighted sum is 10 * cross(0, 3), and a
        // twentieth of it equals the half used for lines.
        area += s.isCubic() ? (6 * cross(0, 1) + 3 * cross(0, 2) + cross(0, 3) + 3 * cross(1, 2) + 3 * cross(1, 3) +
                               6 * cross(2, 3)) /
                                  20
                            : cross(0, 1) / 2;
    }
    // The sign depends only on the direction of the path, which a negative height reverses.
    return std::abs(area);
}

TEST(Glue, AnswersEveryMessageWithoutAPayload) {
    const std::set<int> acknowledged{11,  12,  14,  15,  69,  70,  71,  72,  100, 103, 104, 111, 112, 116,
                                     117, 118, 119, 120, 121, 122, 133, 134, 135, 137, 138, 141, 147, 148};
    const std::set<int> needPayload{88, 90, 91, 108, 115};
    RecordingGlue port(UDIPORT_GENERIC);
    for (int id = 1; id <= kMsgLast; ++id) {
        // Closing a mapping (109) fails by itself, because the opening message just before it was
        // refused and left nothing to pop.
        const int expected = acknowledged.contains(id) ? 0 : needPayload.contains(id) ? 200 : id == 109 ? 100 : 202;
        EXPECT_EQ(port.ObjectConductor(static_cast<UDIMSG_TYPE>(id), nullptr), expected) << id;
    }
    EXPECT_EQ(port.Request(UDIREQ_GETCALLBACKDATA, nullptr, nullptr), 0);
}

TEST(Glue, LeavesPageFillsAndTextAreasUnhandled) {
    RecordingGlue port(UDIPORT_GENERIC);
    TOV_FILL fill;
    TOVTXTFrameInfo frame;
    EXPECT_EQ(Send<UDIMSG_BEGINPAGE>(port, UDIBeginPageStruct{}), UDIRC_OK);
    // With a fill present the glue declines, so the sender learns that the page is still to be
    // painted. The same goes for a text stream that ends with a frame.
    EXPECT_EQ(Send<UDIMSG_BEGINPAGE>(port, UDIBeginPageStruct{.fill = &fill}), UDIRC_NOTHANDLED);
    EXPECT_EQ(Send<UDIMSG_ENDTEXTSTREAM>(port, UDI_TEXTSTREAM{}), UDIRC_OK);
    EXPECT_EQ(Send<UDIMSG_ENDTEXTSTREAM>(port, UDI_TEXTSTREAM{0, &frame}), UDIRC_NOTHANDLED);
}

TEST(Glue, KeepsTheSourceContextButLetsTheDefaultNameTheDestination) {
    RecordingGlue port(UDIPORT_GENERIC);
    UDI_COLORCONTEXT source;
    source.context.SetBlendingColorModel(ColorSystem::ColorModel::Cmyk);
    Send<UDIMSG_SETSOURCECOLORCONTEXT>(port, source);

    EXPECT_EQ(port.GetColorContext(), source.context);
    EXPECT_EQ(AskColorContext(port), &ColorSystem::ColorContext::GetActiveColorContext());
}

TEST(Glue, CallsBackWithTheTopPort) {
    RecordingFilter top(UDIPORT_TINT);
    top.InsertChildPort(new RecordingGlue(UDIPORT_GENERIC));
    const TOV_CALLBACK_DATA callbacks{
        .drawBelowItem = [](IUDI* port, HMEM__* item, void* user) -> int { return port == user && item; },
        .drawItem = [](IUDI*, HMEM__*, void*) { return 0; },
        .userData = &top,
    };
    Send<UDIMSG_SETCALLBACKDATA>(top, callbacks);
    // Without a payload the callbacks set before must survive, as the userData below shows.
    Send<UDIMSG_SETCALLBACKDATA>(top);

    EXPECT_EQ(AskCallbackData(top).userData, &top);
    // The callback returns true only if it is given the same port as its userData, which is the
    // top and not the glue that received the message. A nonzero return becomes UDIRC_OK, and zero
    // becomes UDIRC_FAILED.
    EXPECT_EQ(top.ObjectConductor(UDIMSG_DRAWBELOWITEMCALLBACK, 5), UDIRC_OK);
    HMEM__* item = nullptr;
    EXPECT_EQ(top.ObjectConductor(UDIMSG_DRAWITEMCALLBACK, &item), UDIRC_FAILED);
}

TEST(Glue, WithoutACallbackReadsNoItem) {
    // An item handle is a key, not an address: nothing may read through it when nobody is there to draw the item.
    RecordingGlue port(UDIPORT_GENERIC);
    HMEM__* const item = vek::HandleFromValue(vek::kFirstHandleValue + 5);
    EXPECT_EQ(port.ObjectConductor(UDIMSG_DRAWITEMCALLBACK, item), UDIRC_OK);
    EXPECT_EQ(port.ObjectConductor(UDIMSG_DRAWBELOWITEMCALLBACK, item), UDIRC_OK);
}

TEST(Glue, RectanglesAndEllipsesArriveAsCurvesOfTheRightArea) {
    constexpr int32_t w = 400'000, h = 250'000, r = 50'000, turn = 33'000'000;
    constexpr double pi = std::numbers::pi;
    PlainBackEnd port;
    Send(port, UDI_RECTANGLE(nullptr, 7000, -9000, w, h, 0, turn, nullptr));
    Send(port, UDI_RECTANGLE(nullptr, 7000, -9000, w, -h, r, turn, nullptr));
    Send(port, UDI_ELLIPSE(nullptr, 7000, -9000, w, h, 0, 0, 0, turn, nullptr));
    // Angles count in millionths of a degree, so 30 to 300 leaves 270 degrees, three quarters of
    // the ellipse: pi * w * h * 3 / 16. They are measured on the circle before it is stretched to
    // w by h.
    Send(port, UDI_ELLIPSE(nullptr, 7000, -9000, w, h, 30'000'000, 300'000'000, 1, turn, nullptr));
    // Each rounded corner loses a square of side r and keeps a quarter circle, which over four
    // corners removes (4 - pi) * r * r. Turning the shape must not change its area.
    const double areas[] = {1.0 * w * h, 1.0 * w * h - (4 - pi) * r * r, pi * w * h / 4, pi * w * h * 3 / 16};

    const auto curves = port.log->Only(UDIMSG_POLYCURVE);
    ASSERT_EQ(curves.size(), std::size(areas));
    for (size_t i = 0; i < curves.size(); ++i)
        EXPECT_NEAR(AreaOf(curves[i].Path()) / areas[i], 1, 0.005) << i;
}

TEST(Glue, PrimitivesBecomePolyCurvesInOneColour) {
    PlainBackEnd port;
    const tagPOINT points[] = {{0, 0}, {10, -4}, {3, 8}};
    const NODETYPE types[] = {0x04, 0x44, 0x44};
    const CLR_COLORSPEC red = CLR_COLORSPEC::MakeRGB(255, 0, 0);

    // One point is no error but draws nothing, while a missing colour is an error. Neither may
    // leave a message, which the count of two below relies on.
    EXPECT_EQ(port.PolyFill(points, 1, &red), UDIRC_OK);
    EXPECT_EQ(port.PolyFill(points, 3, nullptr), UDIRC_BADPARAM);
    EXPECT_EQ(port.PolyFill(points, 3, &red), UDIRC_OK);
    EXPECT_EQ(port.PolyLine(points, 3, &red), UDIRC_OK);
    ASSERT_EQ(port.log->messages.size(), 2u);
    const RecordedMessage& filled = port.log->messages[0];
    const RecordedMessage& stroked = port.log->messages[1];
    // The filled path is closed, and its first and last types carry an extra 0x08. The open line
    // below has the same types without it.
    EXPECT_THAT(filled.nodeTypes, ElementsAre(0x0C, 0x44, 0x48));
    EXPECT_EQ(filled.box2, (tagRECT{0, 8, 10, -4}));
    EXPECT_TRUE(filled.fill->GetUniform().color == red && !filled.outline);
    EXPECT_THAT(stroked.nodeTypes, ElementsAre(0x04, 0x44, 0x44));
    EXPECT_TRUE(stroked.outline->color == red && stroked.outline->width == 762 && !stroked.fill && !stroked.box);
    // A plain solid pen with nothing else set: no miter limit, whatever the unit preference makes the default.
    EXPECT_EQ(stroked.outline->type, kOutlineSolid);
    EXPECT_EQ(stroked.outline->stretch, 100);
    EXPECT_EQ(stroked.outline->miterAngle, 0);
    EXPECT_EQ(stroked.outline->nibAngle, 0);
    EXPECT_EQ(stroked.outline->cap, LineCap::Butt);
    EXPECT_EQ(stroked.outline->join, LineJoin::Miter);

    port.log->Clear();
    // Without the effects the polygon calls report that nobody handled them, whereas the
    // poly-curve calls still answer UDIRC_OK. No message is sent in either case.
    port.script.Refuse({UDIEFFECT_FILL, UDIEFFECT_OUTLINE});
    EXPECT_EQ(port.PolyFill(points, 3, &red), UDIRC_NOTHANDLED);
    EXPECT_EQ(port.PolyLine(points, 3, &red), UDIRC_NOTHANDLED);
    EXPECT_EQ(port.PolyCurveFill(points, types, 3, &red), UDIRC_OK);
    EXPECT_EQ(port.PolyCurveLine(points, types, 3, &red), UDIRC_OK);
    EXPECT_TRUE(port.log->messages.empty());
}

class GlueText : public testing::Test {
protected:
    UDI_RC Draw() {
        const CGlbChar character{u'A'};
        const tagPOINT position{5, 6};
        // The bundle points to the fixture's own fill and outline, so a test changes those members
        // before it calls Draw.
        DISPATTRIB bundle(&fill, &outline);
        return Send(port, UDI_SIMPLETEXT(&bundle, 1, 0, 100, 0, &character, 1, &matrix, &position, &box, false));
    }

    /// "f" or "o" for each text group, by what it draws.
    std::string Passes() const {
        std::string passes;
        for (const RecordedMessage& group : port.log->Only(UDIMSG_BEGINTEXTGROUP))
            passes += std::string(group.fill ? "f" : "") + (group.outline ? "o" : "");
        return passes;
    }

    PlainBackEnd port;
    TOV_FILL fill{CLR_COLORSPEC::MakeRGB(1, 2, 3)};
    TOV_OUTLINE outline{CLR_COLORSPEC::MakeRGB(4, 5, 6), 100};
    MATRIX matrix{2, 0, 0, 0, 2, 0};
    tagRECT box{0, 9, 9, 0};
};

TEST_F(GlueText, OnePassIsAWholeTextObject) {
    outline.type = kOutlineNone;
    EXPECT_EQ(Draw(), UDIRC_OK);
    // The group (103, 104) encloses the text object (101, 102), which encloses the style (113) and
    // the characters (114). Matrix and box travel with the object, the text and its positions with
    // the characters.
    ASSERT_THAT(port.log->Ids(), ElementsAre(115, 103, 101, 113, 114, 102, 104));
    EXPECT_EQ(port.log->messages[2].matrix, matrix);
    EXPECT_EQ(port.log->messages[2].box2, box);
    EXPECT_EQ(port.log->messages[4].text, u"A");
    EXPECT_THAT(port.log->messages[4].points, ElementsAre(tagPOINT{5, 6}));
}

TEST_F(GlueText, PassesFollowTheOrderOfPainting) {
    Draw();
    outline.SetBehindFill(true);
    Draw();
    fill.SetType(TovFillType::None);
    Draw();
    // Five groups in all: fill then outline, outline then fill once it lies behind, and only the
    // outline when there is no fill.
    EXPECT_EQ(Passes(),
              "fo"
              "of"
              "o");
    EXPECT_EQ(Send(port, UDI_SIMPLETEXT()), UDIRC_OK);
}

TEST_F(GlueText, AFailedFirstPassIsClosedAndReported) {
    // Fails the first style and accepts every later one; the count lives in the handler itself.
    port.script.results[UDIMSG_SETTEXTSTYLE] = [calls = 0](void*) mutable { return calls++ ? UDIRC_OK : UDIRC_FAILED; };
    EXPECT_EQ(Draw(), UDIRC_FAILED);
    // The refused style skips the characters (114), but 102 and 104 still close what was opened.
    // The second pass runs in full, and its success must not hide the first failure.
    EXPECT_THAT(port.log->Ids(), ElementsAre(115, 103, 101, 113, 102, 104, 103, 101, 113, 114, 102, 104));
}

/// Maps by the mode that it was last sent.
struct MappingBackEnd : RecordingGlue {
    MappingBackEnd() : RecordingGlue(UDIPORT_GENERIC) {
        // Both handlers keep a pointer to this object, so a copy of it would go on using the mode
        // of the original.
        script.requests[UDIREQ_GETMAPPINGMODE] = [this](void* a, void*) { return AnswerWith(a, mode); };
        script.results[UDIMSG_SETMAPPINGMODE] = [this](void* payload) {
            mode = *PayloadOf<UDIMSG_SETMAPPINGMODE>(payload);
            return UDIRC_OK;
        };
    }

    void LogToDev(int count, const tagPOINT* from, tagPOINT* to) const override {
        // Takes the distance from the logical origin, scales it by the extents and adds it to the
        // device origin. With the initial mode (500,250) becomes x = 500 * 100 / 1000 = 50 and y =
        // 100 - 250 * 100 / 1000 = 75. A logical extent of zero would divide by zero.
        std::transform(from, from + count, to, [&](tagPOINT p) {
            return tagPOINT{
                mode.deviceOrigin.x + (p.x - mode.logicalOrigin.x) * mode.deviceExtent.cx / mode.logicalExtent.cx,
                mode.deviceOrigin.y + (p.y - mode.logicalOrigin.y) * mode.deviceExtent.cy / mode.logicalExtent.cy};
        });
    }

    // Logical origin and extent, then device origin and extent. The cast compiles only while the
    // mode is exactly as large as eight 32-bit numbers.
    std::array<int32_t, 8> Mode() const { return std::bit_cast<std::array<int32_t, 8>>(mode); }

    // 1000 units square on 100 pixels square, whose y runs down.
    UDX_MAP_MODE mode{{0, 0}, {1000, 1000}, {0, 100}, {100, -100}};
};

TEST(Glue, NestsMappingModes) {
    MappingBackEnd port;
    const auto outermost = port.Mode();
    {
        const ScopedMapping outer(port, {10, 60, 30, 20}, {200, 900, 600, 100});
        // The first box gives the logical origin (10,20) and extent (20,40). The second is mapped
        // by the mode in force: x 200 to 600 becomes 20 to 60, and y 100 to 900 becomes 90 to 10,
        // hence the extent of -80.
        EXPECT_THAT(port.Mode(), ElementsAre(10, 20, 20, 40, 20, 90, 40, -80));
        {
            const ScopedMapping inner(port, {0, 7, 5, 0}, {15, 50, 25, 30});
            // The target box is mapped through the outer mapping: x = 20 + (15 - 10) * 40 / 20 =
            // 30 and y = 90 - (30 - 20) * 80 / 40 = 70. Its size of 10 by 20 becomes 20 by -40.
            EXPECT_THAT(port.Mode(), ElementsAre(0, 0, 5, 7, 30, 70, 20, -40));
        }
        EXPECT_THAT(port.Mode(), ElementsAre(10, 20, 20, 40, 20, 90, 40, -80));
    }
    EXPECT_EQ(port.Mode(), outermost);
    // Every bracket has been closed by now, so there is no mode left to go back to.
    EXPECT_EQ(Send<UDIMSG_POPMAPPINGMODE>(port), UDIRC_FAILED);
    EXPECT_EQ(Send<UDIMSG_PUSHMAPPINGMODE>(port, UDI_MAPPINGMODE{}), UDIRC_BADPARAM);

    // If the current mode cannot be read, there is nothing to restore later. The push fails
    // without saving an entry, and the pop that follows finds none.
    port.script.Answer(UDIREQ_GETMAPPINGMODE, 0);
    EXPECT_EQ(ScopedMapping(port, {0, 1, 1, 0}, {0, 2, 2, 0}).result(), UDIRC_FAILED);
    EXPECT_EQ(Send<UDIMSG_POPMAPPINGMODE>(port), UDIRC_FAILED);
}

}  // namespace
