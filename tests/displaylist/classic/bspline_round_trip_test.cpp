// B-splines that the classic recorder writes: their own control points in the 32-bit form, their curve in the 16-bit
// form, and the picture of one drawn through a whole chain and played back.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "displaylist/play/play_support.h"
#include "displaylist/record/recorder.h"
#include "support/platform/picture_match.h"
#include "support/skia_port.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/engine.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/displaylist/interface.h"
#include "vekgfx/port.h"
#include "vekgfx/port/effect_id.h"
#include "vekgfx/port/message_id.h"
#include "vekplatform/curve/bspline.h"
#include "vekplatform/curve/node.h"

namespace {

using support::PixelGrid;

/// What a B-spline message carried, copied while its payload was alive.
struct PlayedSpline {
    std::vector<tagPOINT> points;
    std::vector<int32_t> pins;
    bool closed = false;
};

/// Keeps the control points of every B-spline that it is sent.
class SplineViewer : public classic_test::ViewerPort {
public:
    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override {
        if (id == UDIMSG_BSPLINE && payload) {
            const auto& spline = *static_cast<const UDI_BSPLINE*>(payload);
            PlayedSpline& played = splines.emplace_back();
            played.points.assign(spline.controlPoints, spline.controlPoints + spline.count);
            if (spline.knots)
                played.pins.assign(spline.knots, spline.knots + spline.count);
            played.closed = spline.closed != 0;
        }
        return ViewerPort::ObjectConductor(id, payload);
    }
    std::vector<PlayedSpline> splines;
};

/// Control points on whole thousandths of an inch within the short form's range, which both forms keep exactly.
std::vector<tagPOINT> Zigzag(uint32_t count) {
    std::vector<tagPOINT> points(count);
    for (uint32_t i = 0; i < count; ++i)
        points[i] = {static_cast<int32_t>(i) * 254, static_cast<int32_t>(i % 2) * 25400};
    return points;
}

class ClassicBSpline : public ::testing::TestWithParam<uint32_t> {};

TEST_P(ClassicBSpline, SplinesComeBackWithTheirOwnPointsOrAsTheirCurve) {
    const bool form16 = GetParam() == UDI_BUDI_PORT_PARAM::kCoordinates16;
    std::vector<uint8_t> bytes;
    UDI_BUDI_PORT_PARAM params = classic_test::ParamsFor(bytes, GetParam());
    auto recorder = std::make_unique<CBUDIRecorder>(params);
    // The short form has nowhere to keep control points, so the stages above send their curve.
    EXPECT_EQ(recorder->CanDoEffect(kEffectBSpline, nullptr), form16 ? 0 : 1);

    struct Case {
        uint32_t count;
        bool closed;
        bool pinned;
        UDI_RC answer;
    };
    // 1100 points make a curve that the estimate puts in the short form and its control points outgrow; 5000 a
    // curve of the long form; 21845 the longest curve of 65535 points. One point has no curve, 65536 are more than
    // the record counts.
    const Case cases[] = {{5, false, true, UDIRC_OK},
                          {6, true, false, UDIRC_OK},
                          {1100, false, false, UDIRC_OK},
                          {5000, true, false, UDIRC_OK},
                          {21845, false, false, UDIRC_OK},
                          {1, false, false, UDIRC_WRITEFAILED},
                          {21846, false, false, UDIRC_WRITEFAILED},
                          {65536, true, false, UDIRC_WRITEFAILED}};
    constexpr size_t kRecorded = 5;
    TOV_FILL fill(CLR_COLORSPEC::MakeRGB(30, 160, 60));
    TOV_OUTLINE outline(CLR_COLORSPEC::MakeRGB(0, 0, 0), 2540);
    DISPATTRIB bundle(&fill, &outline);
    std::vector<std::vector<int32_t>> pins;
    for (const Case& c : cases) {
        const std::vector<tagPOINT> points = Zigzag(c.count);
        std::vector<int32_t>& pinsOf = pins.emplace_back(c.count, 0);
        if (c.pinned)
            pinsOf[2] = 1;
        tagRECT box{0, 25400, static_cast<int32_t>(c.count) * 254, 0};
        UDI_BSPLINE spline(&bundle, c.count, points.data(), c.closed ? 1 : 0, c.pinned ? pinsOf.data() : nullptr, &box);
        EXPECT_EQ(recorder->ObjectConductor(UDIMSG_BSPLINE, &spline), c.answer) << c.count;
    }
    EXPECT_EQ(recorder->ObjectConductor(UDIMSG_BSPLINE, nullptr), UDIRC_BADPARAM);
    tagRECT box{0, 25400, 25400, 0};
    UDI_RECTANGLE after(&bundle, 12700, 12700, 25400, 25400, 0, 0, &box);
    ASSERT_EQ(recorder->ObjectConductor(UDIMSG_RECTANGLE, &after), UDIRC_OK);
    EXPECT_EQ(recorder->Destroy(), UDIRC_WRITEFAILED) << "the first failure";
    recorder.reset();

    SplineViewer port;
    BUDIINTERFACE* player = BUDI_StartPlayer(TamUtils::MemStream::Create(bytes), nullptr, nullptr, nullptr);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(BUDI_PlayFile(player, &port), UDIRC_OK);
    EXPECT_EQ(BUDI_GetSkippedTagCount(player), 0);
    BUDI_TermPlayer(player);

    const std::vector<support::RecordedMessage> curves = port.log->Only(UDIMSG_POLYCURVE);
    EXPECT_EQ(curves.size(), form16 ? kRecorded : 0u);
    EXPECT_EQ(port.splines.size(), form16 ? 0u : kRecorded);
    for (size_t i = 0; i < kRecorded; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.count);
        const std::vector<tagPOINT> points = Zigzag(c.count);
        if (form16) {
            if (i >= curves.size())
                break;
            // The short form keeps the curve that the spline draws, in thousandths of an inch.
            const VekCrv::Polycurve bezier = VekCrv::ConvertBSplineToBezier(
                static_cast<int>(c.count), c.closed, points.data(), c.pinned ? pins[i].data() : nullptr);
            ASSERT_EQ(curves[i].points.size(), static_cast<size_t>(bezier.GetNumPoints()));
            const vek::PathView path = bezier;
            for (size_t p = 0; p < path.points.size(); ++p) {
                EXPECT_EQ(curves[i].points[p].x, path.points[p].x / 254 * 254) << p;
                EXPECT_EQ(curves[i].points[p].y, path.points[p].y / 254 * 254) << p;
            }
            EXPECT_EQ(curves[i].nodeTypes, std::vector<NODETYPE>(path.types.begin(), path.types.end()));
            continue;
        }
        if (i >= port.splines.size())
            break;
        const PlayedSpline& played = port.splines[i];
        EXPECT_EQ(played.points, points);
        EXPECT_EQ(played.closed, c.closed);
        EXPECT_EQ(played.pins, pins[i]);
    }
    EXPECT_EQ(port.log->Only(UDIMSG_RECTANGLE).size(), 1u) << "the records after a refused spline still play";
}

INSTANTIATE_TEST_SUITE_P(Classic, ClassicBSpline,
                         ::testing::Values(UDI_BUDI_PORT_PARAM::kCoordinates16, UDI_BUDI_PORT_PARAM::kCoordinates32),
                         [](const auto& info) {
                             return std::string(info.param == UDI_BUDI_PORT_PARAM::kCoordinates16 ? "Short" : "Long");
                         });

/// A closed spline pinned at one point, filled and outlined, and an open one with an outline only.
void DrawSplines(IUDI& port) {
    TOV_FILL fill(CLR_COLORSPEC::MakeRGB(220, 120, 20));
    TOV_OUTLINE outline(CLR_COLORSPEC::MakeRGB(20, 20, 160), PixelGrid::Length(2));
    DISPATTRIB filled(&fill, &outline);
    DISPATTRIB stroked(nullptr, &outline);
    const tagPOINT closed[] = {PixelGrid::At(6, 6), PixelGrid::At(30, 4), PixelGrid::At(40, 24), PixelGrid::At(22, 42),
                               PixelGrid::At(4, 30)};
    int32_t pins[] = {0, 0, 1, 0, 0};
    tagRECT closedBox = PixelGrid::Rect(4, 4, 40, 42);
    UDI_BSPLINE first(&filled, 5, closed, 1, pins, &closedBox);
    ASSERT_EQ(port.ObjectConductor(UDIMSG_BSPLINE, &first), UDIRC_OK);
    const tagPOINT open[] = {PixelGrid::At(44, 6), PixelGrid::At(60, 14), PixelGrid::At(46, 28), PixelGrid::At(60, 42)};
    tagRECT openBox = PixelGrid::Rect(44, 6, 60, 42);
    UDI_BSPLINE second(&stroked, 4, open, 0, nullptr, &openBox);
    ASSERT_EQ(port.ObjectConductor(UDIMSG_BSPLINE, &second), UDIRC_OK);
}

TEST(ClassicBSplines, APlayedSplineLooksAsTheSplineDrawnDirectly) {
    ASSERT_EQ(UDIInitialize(1), 1);
    support::SkiaPort direct(64, 48);
    DrawSplines(*direct.get());
    ASSERT_GT(support::CoveredArea(direct.Pixels()), 500) << "the splines are drawn";

    std::vector<uint8_t> bytes;
    UDI_BUDI_PORT_PARAM params = classic_test::ParamsFor(bytes, UDI_BUDI_PORT_PARAM::kCoordinates32);
    IUDI* recorder = UDICreatePort(UDIPORT_RECORDER, &params, {});
    ASSERT_NE(recorder, nullptr);
    DrawSplines(*recorder);
    ASSERT_EQ(UDIDestroyPort(recorder), UDIRC_OK);

    // Through the whole chain the splines reach the file as splines.
    SplineViewer viewer;
    EXPECT_EQ(classic_test::PlayWhole(bytes, viewer), UDIRC_OK);
    EXPECT_EQ(viewer.splines.size(), 2u);
    EXPECT_TRUE(viewer.log->Only(UDIMSG_POLYCURVE).empty());

    support::SkiaPort played(64, 48);
    BUDIINTERFACE* player = BUDI_StartPlayer(TamUtils::MemStream::OpenOnRef(bytes), nullptr, nullptr, nullptr);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(BUDI_PlayFile(player, played.get()), UDIRC_OK);
    EXPECT_EQ(BUDI_GetSkippedTagCount(player), 0);
    BUDI_TermPlayer(player);
    EXPECT_TRUE(support::PicturesMatch(played.Pixels(), direct.Pixels(), {.levels = 2, .radius = 0, .outliers = 0}));
    UDIShutdown();
    TOVShutDownGraphicsEngine();
}

}  // namespace
