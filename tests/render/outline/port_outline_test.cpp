// Outlines sent to ports: the route, its messages and what it covers.
#include "vekgfx/outline/port_outline.h"

#include <gmock/gmock.h>

#include "port/send.h"
#include "support/recording_port.h"
#include "support/strokes.h"
#include "vekgfx/core/payload/drawing_state.h"

namespace {

using namespace support;
using VekCrv::Polycurve;

constexpr int kWidth = 2000;
constexpr int kSide = 50000;

/// Writes down its messages: brackets as < >, fill modes as digits, a clip shape as [ ], fills as F and lines as L.
struct TracingPort : RecordingBackEnd {
    // The fill mode is set before the log is cleared, so the route finds a known mode to put back
    // and the traces hold only what the route itself sent.
    explicit TracingPort(UDIPORT_TYPE type, bool clips = false) : RecordingBackEnd(type) {
        script.Refuse({kEffectStrokePieces}).Answer(kReqTakesClipShapes, clips).Answer(UDIREQ_GETCLIPBOX, 0);
        VekGfx::Send<UDIMSG_SETFILLMODE>(*this, kFillModeHost);
        log->Clear();
    }

    int Stroke(vek::PathView path, const TOV_OUTLINE& outline) {
        return COUTL_OutlineShape(this, path.types.data(), path.points.data(), path.size(), &outline, 1);
    }

    // Round brackets stand for stroke caps being set and taken away again, which is a message with
    // a value of 0. Whatever is not listed counts as a shape, told apart by whether it carries an
    // outline.
    std::string Trace() const {
        std::string trace;
        for (const RecordedMessage& message : log->messages) {
            switch (message.id) {
                case UDIMSG_BEGINOUTLINE: trace += '<'; break;
                case UDIMSG_ENDOUTLINE: trace += '>'; break;
                case UDIMSG_SETFILLMODE: trace += std::to_string(message.value); break;
                case UDIMSG_CLIPSHAPE: trace += message.points.empty() ? ']' : '['; break;
                case kMsgSetStrokeCaps: trace += message.value ? '(' : ')'; break;
                default: trace += message.outline ? 'L' : 'F';
            }
        }
        return trace;
    }

    // Replays the log in order, because a fill is read by the last mode set before it. Areas are
    // added message by message: overlaps between two fills count twice, lines count nothing, and a
    // clip shape cuts nothing away.
    double FilledArea() const {
        double area = 0;
        ClipperLib::PolyFillType rule{};
        for (const RecordedMessage& message : log->messages) {
            if (message.id == UDIMSG_SETFILLMODE)
                rule = message.value == kFillModeWinding ? ClipperLib::pftNonZero : ClipperLib::pftEvenOdd;
            else if (message.fill)
                area += CoveredArea(message.Path(), rule);
        }
        return area;
    }
};

TOV_OUTLINE Positioned(StrokePosition position, int width = kWidth) {
    TOV_OUTLINE outline = PlainPen(width);
    outline.strokePosition = position;
    return outline;
}

TEST(PortOutline, EachRouteCoversItsAreaInsideBalancedMessages) {
    // A centered stroke of the square covers 52000² - 48000² = 4e8, which is the perimeter times
    // the width. An inside stroke lacks four corner squares of 2000 by 2000 (50000² - 46000²), and
    // an outside one has them in addition.
    constexpr double kCentered = 4.0 * kSide * kWidth;
    constexpr double kCorners = 4.0 * kWidth * kWidth;
    struct Case {
        UDIPORT_TYPE type;
        bool clips;
        TOV_OUTLINE outline;
        const char* trace;
        double area;
    };
    // Width 762 is the widest that is still sent as a line. The dash case paints a single dash of
    // 20000 by 2000, since its gap of 1000 widths is longer than the whole perimeter. The clipping
    // port gets a centered stroke of double width, and the measured area is that of the uncut
    // stroke.
    const Case cases[] = {
        {UDIPORT_DISPLAY, false, PlainPen(kWidth), "<2F3>", kCentered},
        {UDIPORT_DISPLAY, false, Positioned(StrokePosition::Inside), "<2F3>", kCentered},
        {UDIPORT_DISPLAY, false, PlainPen(762), "<2(L)3>", 0},
        {UDIPORT_GENERIC, false, PlainPen(762), "<2L3>", 0},
        {UDIPORT_EMF, false, PlainPen(kWidth), "<2F3>", kCentered},
        {UDIPORT_EMF, false, PlainPen(762), "<(L)>", 0},
        {UDIPORT_EMF, false, Dashed(PlainPen(kWidth), {10, 1000}), "<22F23>", 10.0 * kWidth * kWidth},
        {UDIPORT_RIP, false, Positioned(StrokePosition::Inside), "<1F3>", kCentered - kCorners},
        {UDIPORT_RIP, false, Positioned(StrokePosition::Outside), "<1F3>", kCentered + kCorners},
        {UDIPORT_RIP, true, Positioned(StrokePosition::Outside), "<[2F]3>", 2 * kCentered},
    };
    for (const Case& c : cases) {
        TracingPort port(c.type, c.clips);
        EXPECT_EQ(port.Stroke(BoxPath(0, 0, kSide, kSide), c.outline), 1);
        EXPECT_EQ(port.Trace(), c.trace) << &c - cases;
        // The tolerance is a thousandth of the area, so a case of area 0 must have no fill at all.
        EXPECT_NEAR(port.FilledArea(), c.area, c.area / 1000) << &c - cases;
    }
}

// A port without pixels of its own has no hairline: only the widest width decides, and dashes play no part.
TEST(PortDevice, WithoutPixelsTheWidestWidthDecidesWhatIsThin) {
    // 500, 300 and 500 are each below the limit of 762, but the node's two widths make 800
    // together, and so the pen is not thin.
    TOV_OUTLINE varying = PlainPen(500);
    varying.variableWidth.AddNode({}, 0.5, false, 300, 500);
    const struct {
        TOV_OUTLINE outline;
        int thin;
    } cases[] = {{PlainPen(762), 1}, {PlainPen(763), 0}, {varying, 0}, {Dashed(PlainPen(100), {9, 4}), 1}};
    for (const auto& c : cases) {
        RecordingBackEnd port(UDIPORT_EMF);
        DEVICE device{};
        tagRECT clip{};
        int thin = -1;
        // The value -1 must survive the call: on this port the flag for vanishing gaps is not
        // written.
        int gapsVanish = -1;
        COUTL_InitDevice(&device, &port, &c.outline, &clip, &thin, &gapsVanish);
        EXPECT_EQ(thin, c.thin) << &c - cases;
        EXPECT_EQ(gapsVanish, -1) << &c - cases;
        EXPECT_EQ(device.maxCurvePoints, DEVICE::kCoarseCurvePoints);
    }
}

// Each box has five nodes, so letters start at nodes 0, 5 and 10. The first two boxes overlap and
// still go out as separate fills.
TEST(PortOutline, LettersAreFilledOneByOneUntilOneFails) {
    Polycurve text = JoinedPaths({BoxPath(0, 0, 9000, 9000), BoxPath(8000, 0, 19000, 9000), BoxPath(0, 0, 9000, 5000)});
    for (const int start : {0, 5, 10})
        text.SetLetter(start, true);
    TracingPort port(UDIPORT_RIP);
    EXPECT_EQ(port.Stroke(text, Positioned(StrokePosition::Outside)), 1);
    // The second fill of the next stroke fails. The third letter is then not sent, but the fill
    // mode is put back and the bracket closed. The log is not cleared in between, so the trace
    // shows both strokes.
    port.script.FailAt(UDIMSG_POLYCURVE, UDIRC_FAILED, 1);
    EXPECT_EQ(port.Stroke(text, Positioned(StrokePosition::Outside)), 0);
    EXPECT_EQ(port.Trace(), "<1FFF3><1FF3>");

    // A letter with nothing to stroke is no failure.
    Polycurve dotted = JoinedPaths({PolygonPath({{7, 7}, {7, 7}}), BoxPath(0, 0, 9000, 9000)});
    // The collapsed polygon takes three nodes with its closing one, so the box starts at node 3.
    dotted.SetLetter(0, true);
    dotted.SetLetter(3, true);
    TracingPort next(UDIPORT_RIP);
    EXPECT_EQ(next.Stroke(dotted, Positioned(StrokePosition::Outside)), 1);
    EXPECT_EQ(next.Trace(), "<1F3>");
}

TEST(PortOutline, RefusalsFailWithTheBracketsClosed) {
    // Only the closed box can have an inside, so the open line goes out first, in a bracket of its
    // own and with the centered stroke's mode.
    const Polycurve mixed = JoinedPaths({BoxPath(0, 0, kSide, kSide), PolylinePath({{0, -9000}, {kSide, -9000}})});
    TracingPort clipping(UDIPORT_RIP, true);
    // The line succeeds and then the clip shape is refused: nothing is filled, no clip is taken
    // away again, and the outline bracket still closes.
    clipping.script.Fail(UDIMSG_CLIPSHAPE);
    EXPECT_EQ(clipping.Stroke(mixed, Positioned(StrokePosition::Inside)), 0);
    EXPECT_EQ(clipping.Trace(), "<2F3><[>");

    TracingPort metafile(UDIPORT_EMF);
    // Here the first fill fails and the box is stroked all the same. Its success must not hide the
    // earlier failure in the result.
    metafile.script.FailAt(UDIMSG_POLYCURVE, UDIRC_FAILED, 0);
    EXPECT_EQ(metafile.Stroke(mixed, Positioned(StrokePosition::Inside)), 0) << "the open subpath failed";
    EXPECT_EQ(metafile.Trace(), "<2F3><1F3>");

    EXPECT_EQ(COUTL_OutlineShape(&metafile, mixed.GetNodeTypes(), mixed.GetPoints(), mixed.size(), nullptr, 1), 0);
}

// All dashes must arrive in one polycurve. The pattern of 3 + 2 widths is 10000 long and fits ten
// times into the path of 100000, so three fifths of the full stroke are covered.
TEST(PortOutline, RecorderWithoutFittedDashesGetsThemWelded) {
    TracingPort port(UDIPORT_RECORDER);
    port.script.effects[UDIEFFECT_OUTLINE] = [](const void*) { return false; };
    port.Stroke(PolylinePath({{0, 0}, {kSide, 0}, {kSide, kSide}}),
                Dashed(PlainPen(kWidth), {3, 2}, TOV_DASH_ADJUST::Stretch));
    EXPECT_EQ(port.Trace(), "<1F3>");
    EXPECT_NEAR(CoveredArea(port.log->Only(UDIMSG_POLYCURVE).at(0).Path()), 0.6 * 2 * kSide * kWidth, 1e5);
}

TEST(PortOutline, ThinLinesAreCappedWhereTheyHaveNoArrowhead) {
    const vek::OwnedBlock arrow = LopsidedArrowhead();
    TOV_OUTLINE outline = RoundPen(700);
    outline.endArrowhead = arrow.get();
    TracingPort port(UDIPORT_DISPLAY);
    udi::StrokeCaps caps;
    // The message that takes the caps away has no payload, so only the first one is copied; the
    // copy outlives the message and can be checked afterwards.
    port.script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        if (id == kMsgSetStrokeCaps && payload)
            caps = *static_cast<udi::StrokeCaps*>(payload);
    };
    port.Stroke(PolylinePath({{0, 0}, {kSide, 0}}), outline);
    // The line goes out between the caps messages, and the arrowhead follows as a fill with its
    // own mode. The end that bears it gets no cap.
    EXPECT_EQ(port.Trace(), "<2(L)1F23>");
    EXPECT_TRUE(caps.atStart && !caps.atEnd);
}

}  // namespace
