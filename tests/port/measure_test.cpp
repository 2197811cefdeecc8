/*
 * Checks two ports that measure objects instead of drawing them. The bounding box port gathers
 * everything sent to it into one rectangle whose address it was given on creation, so that
 * rectangle has to outlive the port. The extent port writes the extent of a single object to the
 * rectangle passed with the call, and may ask an owner to map it. The expected rectangles follow
 * from plain geometry, with a tolerance where roots or strokes come in.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "port/send.h"
#include "support/path_oracle.h"
#include "support/recording_port.h"
#include "support/strokes.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/core/payload/table.h"
#include "vekgfx/port/extent_port.h"
#include "vekgfx/port/factory.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/math/matrix.h"

namespace {

using namespace VekGfx;

constexpr MATRIX kQuarterTurn{0, -1, 0, 1, 0, 0};

template <typename Draw>
tagRECT Measure(Draw draw) {
    // Declared before the port, which is given its address, so that it is destroyed after it. A
    // draw that sends nothing has to give kEmptyRect.
    tagRECT box{};
    const udi::PortPtr port(UDICreatePort(UDIPORT_BBOX, &box, {}));
    draw(*port->GetBottomPort());
    return box;
}

void ExpectNear(const tagRECT& actual, const tagRECT& expected, int tolerance) {
    for (const auto side : {&tagRECT::left, &tagRECT::top, &tagRECT::right, &tagRECT::bottom})
        EXPECT_NEAR(actual.*side, expected.*side, tolerance);
}

TEST(BoundingBoxPort, CoversWhatIsSent) {
    EXPECT_EQ(Measure([](IUDI&) {}), TamMath::kEmptyRect);

    // A square of side 2000 around (100, 0), turned by 45 degrees, reaches half its diagonal,
    // 1414, each way: 100 - 1414 = -1314 and 100 + 1414 = 1514.
    const UDI_RECTANGLE diamond(nullptr, 100, 0, 2000, 2000, 0, 45000000, nullptr);
    ExpectNear(Measure([&](IUDI& port) { Send(port, diamond); }), {-1314, 1414, 1514, -1414}, 1);

    tagRECT place{1000, 2100, 1400, 2000};
    MATRIX turn = kQuarterTurn;
    // The turn is about the lower left corner of the rectangle, (1000, 2000), not about the
    // origin. The 400 by 100 rectangle becomes 100 wide and 400 high and lies to the left of that
    // corner, from x = 900 to 1000 and y = 2000 to 2400.
    const UDI_IMAGE image(nullptr, {.imageRect = &place, .matrix = &turn, .cropRect = &place}, nullptr);
    EXPECT_EQ(Measure([&](IUDI& port) { Send(port, image); }), (tagRECT{900, 2400, 1000, 2000}));

    UDI_TABLE table;
    table.bounds = {0, 100, 100, 0};
    // Maps (x, y) to (x - y, x + y), so it enlarges as well as turns: (0, 100) goes to (-100, 100)
    // and (100, 100) to (0, 200).
    MATRIX eighthTurn{1, -1, 0, 1, 1, 0};
    table.matrix = &eighthTurn;
    EXPECT_EQ(Measure([&](IUDI& port) { Send<UDIMSG_BEGINTABLE>(port, table); }), (tagRECT{-100, 200, 100, 0}));
}

TEST(BoundingBoxPort, CoversTheMitresOfAWideOutline) {
    // The joins of a triangle of base 40000 and height 40000, under a pen 4000 wide: at the apex the offset edges meet
    // w / 2 / sin(atan(1 / 2)) = 2000 * sqrt(5) above it; at the base corners 2000 below the base, where the offset
    // sides -2x + y = 2000 * sqrt(5) and their mirror image reach it.
    const VekCrv::Polycurve triangle = support::PolygonPath({{0, 0}, {40000, 0}, {20000, 40000}});
    TOV_OUTLINE pen(CLR_COLORSPEC::MakeGRAY(0), 4000);
    pen.join = LineJoin::Miter;
    // Ten degrees in millionths of a degree. The corners of the triangle measure about 53 and 63
    // degrees, so none of the mitres is cut off.
    pen.SetMiterLimit(10'000'000);
    DISPATTRIB bundle(nullptr, &pen);
    tagRECT box{};
    {
        const udi::PortPtr port(UDICreatePort(UDIPORT_BBOX, &box, {}));
        tagRECT shapeBox = VekCrv::GetTightBBox(triangle);
        ASSERT_EQ(Send(*port, UDI_POLYCURVE(&bundle, triangle, &shapeBox)), UDIRC_OK);
    }
    const double tip = 2000 * std::sqrt(5.0);
    // At y = -2000 the offset side lies at x = (-2000 - 4472) / 2 = -3236, and its mirror image at
    // 43236.
    const auto side = static_cast<int32_t>((tip + 2000) / 2);
    ExpectNear(box, {-side, 40000 + static_cast<int32_t>(tip), 40000 + side, -2000}, 40);
}

TEST(BoundingBoxPort, TakesOutlinesUpTo762UnitsWideWithDashesThatKeepTheirLengths) {
    struct {
        const char* name;
        TOV_OUTLINE outline;
        int taken;
    } cases[] = {
        {"hairline", support::PlainPen(0), 1},
        {"500", support::PlainPen(500), 1},
        {"762", support::PlainPen(762), 1},
        {"763", support::PlainPen(763), 0},
        {"1000", support::PlainPen(1000), 0},
        {"plain dashes", support::Dashed(support::PlainPen(500), {4, 2}), 1},
        {"dashes fitted to the path", support::Dashed(support::PlainPen(500), {4, 2}, TOV_DASH_ADJUST::Stretch), 0}};
    tagRECT box{};
    const udi::PortPtr port(UDICreatePort(UDIPORT_BBOX, &box, {}));
    IUDI& bboxPort = *port->GetBottomPort();
    for (auto& c : cases)
        EXPECT_EQ(bboxPort.CanDoEffect(UDIEFFECT_OUTLINE, &c.outline), c.taken) << c.name;
    // Without an outline to judge, the outline effect is refused, while lenses are taken with no
    // details at all.
    EXPECT_EQ(bboxPort.CanDoEffect(UDIEFFECT_OUTLINE, nullptr), 0);
    EXPECT_EQ(bboxPort.CanDoEffect(kEffectHostRendering, nullptr), 0);
    EXPECT_EQ(bboxPort.CanDoEffect(UDIEFFECT_LENS, nullptr), 1);

    // A taken outline adds nothing to its path.
    const TOV_OUTLINE pen = support::PlainPen(500);
    DISPATTRIB bundle(nullptr, &pen);
    const VekCrv::Polycurve square = support::PolygonPath({{0, 0}, {10000, 0}, {10000, 10000}, {0, 10000}});
    // Half of the pen would reach 250 beyond each side of the square, yet the box stays at 0 and
    // 10000.
    ASSERT_EQ(Send(*port, UDI_POLYCURVE(&bundle, square, nullptr)), UDIRC_OK);
    EXPECT_EQ(box, (tagRECT{0, 10000, 10000, 0}));
}

/// An owner whose device has half the resolution.
struct HalvingPort : support::RecordingBackEnd {
    using RecordingBackEnd::LogToDev;
    // Halving tells a mapped box from an unmapped one, as both would look alike under an owner
    // that maps one to one.
    void LogToDev(int count, const tagPOINT* from, tagPOINT* to) const override {
        for (int i = 0; i < count; ++i)
            to[i] = {from[i].x / 2, from[i].y / 2};
    }
};

TEST(ExtentPort, CoversTheStrokeOrMapsTheBox) {
    HalvingPort owner;
    CUDIExtent port(&owner);
    const VekCrv::Polycurve square = support::BoxPath(0, 0, 40000, 40000);
    tagRECT extent{};
    EXPECT_EQ(Send(port, UDI_POLYCURVE(nullptr, square, nullptr, &extent)), UDIRC_OK);
    EXPECT_EQ(extent, (tagRECT{0, 20000, 20000, 0}));

    TOV_OUTLINE outline(CLR_COLORSPEC::MakeGRAY(0), 10000);
    DISPATTRIB bundle(nullptr, &outline);
    EXPECT_EQ(Send(port, UDI_RECTANGLE(&bundle, 0, 0, 40000, 20000, 0, 0, nullptr, &extent)), UDIRC_OK);
    // The rectangle is centred on (0, 0). Half its size plus half the pen gives 20000 + 5000 and
    // 10000 + 5000, and a stroked extent is not halved by the owner.
    ExpectNear(extent, {-25000, 15000, 25000, -15000}, 40);
    // The extent is optional: a shape sent without a place for it still succeeds.
    EXPECT_EQ(Send(port, UDI_POLYCURVE(&bundle, square, nullptr)), UDIRC_OK);

    outline.width = 1000;
    outline.SetMiterLimit(90000000);
    const tagRECT origin{};
    // An empty box at the origin leaves just the growth. With a limit of 90 degrees that is 500 /
    // sin(45 degrees) = 707.1, rounded up to 708.
    CUDIExtent(nullptr).AdjustBBox(&outline, &origin, &extent);
    EXPECT_EQ(extent, (tagRECT{-708, 708, 708, -708}));
    // Sharper corners than 5 degrees are cut off as at 5 degrees: ceil(1000 / sin(2.5 degrees) / 2).
    outline.SetMiterLimit(1000000);
    CUDIExtent(nullptr).AdjustBBox(&outline, &origin, &extent);
    EXPECT_EQ(extent, (tagRECT{-11463, 11463, 11463, -11463}));

    // An outline of no kind is measured as none: the box goes through the owner.
    const TOV_OUTLINE none;
    DISPATTRIB unstroked(nullptr, &none);
    EXPECT_EQ(Send(port, UDI_POLYCURVE(&unstroked, square, nullptr, &extent)), UDIRC_OK);
    EXPECT_EQ(extent, (tagRECT{0, 20000, 20000, 0}));

    // An image reaches as far as the four corners of its rectangle once turned.
    const tagRECT crop{0, 100, 200, 0};
    // The turn takes x = 0 to 200 and y = 0 to 100 to x = -100 to 0 and y = 0 to 200, which the
    // owner then halves.
    EXPECT_EQ(port.DrawImage(nullptr, nullptr, &crop, &kQuarterTurn, &extent), UDIRC_OK);
    EXPECT_EQ(extent, (tagRECT{-50, 100, 0, 0}));
}

TEST(MeasuringPorts, NoMessageWithoutAPayloadCrashesThem) {
    tagRECT box{};
    const udi::PortPtr bboxPort(UDICreatePort(UDIPORT_BBOX, &box, {}));
    CUDIExtent extentPort(nullptr);
    for (IUDI* port : {bboxPort->GetBottomPort(), static_cast<IUDI*>(&extentPort)}) {
        // Ids that name no message or request are passed too, and their results are ignored: it is
        // enough that the calls return.
        for (int id = 0; id <= kMsgLast; ++id) {
            port->ObjectConductor(static_cast<UDIMSG_TYPE>(id), nullptr);
            port->Request(static_cast<UDI_REQUEST_TYPE>(id), nullptr, nullptr);
        }
        for (const UDIMSG_TYPE id : {UDIMSG_POLYCURVE, UDIMSG_RECTANGLE, UDIMSG_ELLIPSE})
            EXPECT_EQ(port->ObjectConductor(id, nullptr), UDIRC_BADPARAM) << id;
    }
    EXPECT_EQ(box, TamMath::kEmptyRect);
    const tagRECT rect{0, 10, 10, 0};
    // A missing result rectangle is an error in both calls, but each has its own code for it.
    EXPECT_EQ(extentPort.AdjustBBox(nullptr, &rect, nullptr), UDIRC_BADPARAM);
    EXPECT_EQ(extentPort.DrawImage(nullptr, nullptr, &rect, nullptr, nullptr), UDIRC_FAILED);
}

}  // namespace
