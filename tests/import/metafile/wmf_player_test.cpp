// The classic-metafile player, fed metafiles written byte by byte and watched through a recording port.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "import/metafile/emf_builder.h"
#include "import/metafile/recorded_play.h"
#include "import/metafile/wmf/bits.h"
#include "support/platform/paths.h"
#include "support/recording_port.h"
#include "vekgfx/import/metafile.h"
#include "vekgfx/port/factory.h"
#include "vekgfx/port/region.h"
#include "vekgfx/port/state_calls.h"
#include "vekplatform/curve/measure.h"

namespace {

using support::RecordingBackEnd;

// Function numbers, by the published table.
constexpr uint16_t kSaveDc = 0x001E;
constexpr uint16_t kSetMapMode = 0x0103;
constexpr uint16_t kSetRop2 = 0x0104;
constexpr uint16_t kSetRelAbs = 0x0105;
constexpr uint16_t kSetTextAlign = 0x012E;
constexpr uint16_t kExtTextOut = 0x0A32;
constexpr uint16_t kSelectClipRegion = 0x012C;
constexpr uint16_t kIntersectClipRect = 0x0416;
constexpr uint16_t kCreateRegion = 0x06FF;
constexpr uint16_t kRestoreDc = 0x0127;
constexpr uint16_t kSelectObject = 0x012D;
constexpr uint16_t kDeleteObject = 0x01F0;
constexpr uint16_t kSetWindowOrg = 0x020B;
constexpr uint16_t kSetWindowExt = 0x020C;
constexpr uint16_t kSetViewportOrg = 0x020D;
constexpr uint16_t kSetViewportExt = 0x020E;
constexpr uint16_t kLineTo = 0x0213;
constexpr uint16_t kMoveTo = 0x0214;
constexpr uint16_t kCreatePen = 0x02FA;
constexpr uint16_t kCreateFont = 0x02FB;
constexpr uint16_t kCreateBrush = 0x02FC;
constexpr uint16_t kPolygon = 0x0324;
constexpr uint16_t kPolyline = 0x0325;
constexpr uint16_t kScaleWindowExt = 0x0410;
constexpr uint16_t kEllipse = 0x0418;
// Single values stand last first in a record, so the {10, 10, 0, 0} used throughout reads bottom,
// right, top, left, and a move, a line or an extent gives y before x. The point lists of kPolygon
// and kPolyline are the exception: a count, then x before y for each point.
constexpr uint16_t kRectangle = 0x041B;
constexpr uint16_t kPolyPolygon = 0x0538;
constexpr uint16_t kEscape = 0x0626;
constexpr uint16_t kPie = 0x081A;
constexpr uint16_t kChord = 0x0830;
constexpr uint16_t kBitBlt = 0x0922;

using support::Played;
using support::WmfBuilder;

// The expectations below carry this rectangle as plain numbers: it runs from 0 to 99900 both ways,
// with y upwards, so a logical y counted down from the top comes out as 99900 minus its scaled
// value. Another destination would mean reworking Mapping, StartExtent and most of the expected
// coordinates.
constexpr tagRECT kDestination = support::kPlayDestination;

// Plays on a generic port with the destination above. The tests that need clips on the port
// beforehand, another kind of port or another entry function set up their own port instead.
Played Play(const std::vector<uint8_t>& bytes, uint32_t keepAspect = 0,
            const std::function<void(support::PortScript&)>& script = {}) {
    return support::PlayWmf(bytes, {UDIPORT_GENERIC, script, kDestination, keepAspect});
}

/// The mapping of a logical point, worked out step by step in the precision that the steps use.
struct Mapping {
    tagPOINT windowOrigin{};
    tagSIZE windowExtent{};
    tagPOINT viewportOrigin{0, 0};
    tagSIZE viewportExtent{99900, 99900};
    bool keepAspect = false;
    /// The file's own viewport as a rectangle (left, bottom, width, height) in its device's units, which goes onto
    /// the destination; none while the file sets no viewport.
    std::optional<std::array<double, 4>> frame;

    // The scales are rounded to float before they are widened again, since the exact quotient
    // would differ in the last units for large coordinates. Traced for the anisotropic case below,
    // the point (10, 20) has scales 30 and -50, giving (7300, 16500) in the file's viewport; the
    // frame takes that to (-8991, 82417.5), and turning y over gives (-8991, 17482.5).
    std::pair<double, double> operator()(tagPOINT p) const {
        float sx = static_cast<float>(viewportExtent.cx) / static_cast<float>(windowExtent.cx);
        float sy = static_cast<float>(viewportExtent.cy) / static_cast<float>(windowExtent.cy);
        // Both axes take the smaller magnitude but keep their own sign, so a mirrored axis stays
        // mirrored. A window of 1000 by 500 has scales 99.9 and 199.8, and both become 99.9.
        if (keepAspect) {
            const float m = std::min(std::fabs(sx), std::fabs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
        double x = (p.x - windowOrigin.x) * double{sx} + viewportOrigin.x;
        double y = (p.y - windowOrigin.y) * double{sy} + viewportOrigin.y;
        // The file's viewport rectangle is stretched to the full 99900 units on both axes, so its
        // size and place cancel out of the result. The bottom is subtracted because a viewport
        // with a negative extent lies on the other side of its origin.
        if (frame) {
            x = (x - (*frame)[0]) * 99900 / (*frame)[2];
            y = (y - (*frame)[1]) * 99900 / (*frame)[3];
        }
        // The scaled y counts down from the top of the destination, document units count up from
        // the bottom, and twice the middle, 49950, turns one into the other.
        return {x, 2 * 49950.0 - y};
    }
};

/// The window extent that a destination of 99900 units starts with at `dpi`.
int32_t StartExtent(int32_t dpi) {
    // The cast cuts the fraction off, and the expected scale depends on that: 96 dpi gives 37.76
    // and so 37, which makes a unit exactly 2700 document units, while 1440 dpi gives 566.
    return static_cast<int32_t>(99901.0 * dpi / 254000);
}

// Every case sends the same triangle through its own mapping records and compares the points with
// a Mapping filled in by hand. The records give y before x and Mapping gives x before y, so the
// two sides of a case look swapped: {-50, 100} in the record is the origin {100, -50}.
TEST(WmfPlayer, MapsPointsThroughWindowAndViewport) {
    const int32_t screen = StartExtent(96);
    struct Case {
        const char* name;
        std::function<void(WmfBuilder&)> records;
        Mapping mapping;
        uint32_t keepAspect = 0;
    } cases[] = {
        {"default text mode", [](WmfBuilder&) {}, {{}, {screen, screen}}},
        {"anisotropic window and viewport",
         [](WmfBuilder& w) {
             w.Record(kSetMapMode, {MM_ANISOTROPIC}).Record(kSetWindowOrg, {-50, 100});
             w.Record(kSetWindowExt, {400, 1000}).Record(kSetViewportOrg, {20000, 10000});
             // The negative width and the origin {10000, 20000} give a viewport that spans 10000
             // to 40000 across and 0 to 20000 down, which is the frame {10000, 0, 30000, 20000} of
             // the expectation.
             w.Record(kSetViewportExt, {-20000, 30000});
         },
         {{100, -50}, {1000, 400}, {10000, 20000}, {30000, -20000}, false, {{10000, 0, 30000, 20000}}}},
        {"negative window extent",
         [](WmfBuilder& w) {
             w.Record(kSetMapMode, {MM_ANISOTROPIC}).Record(kSetWindowExt, {-500, 1000});
         },
         {{}, {1000, -500}}},
        {"keep aspect takes the smaller scale",
         [](WmfBuilder& w) {
             w.Record(kSetMapMode, {MM_ANISOTROPIC}).Record(kSetWindowExt, {500, 1000});
         },
         {{}, {1000, 500}, {0, 0}, {99900, 99900}, true},
         1},
        {"scale truncates in single precision",
         [](WmfBuilder& w) {
             w.Record(kSetMapMode, {MM_ANISOTROPIC}).Record(kSetWindowExt, {100, 100});
             // The words are divisor and factor for y, then the same for x. 100 * 1 / 3 is 33.3,
             // and the extent keeps 33.
             w.Record(kScaleWindowExt, {3, 1, 3, 1});
         },
         {{}, {33, 33}}},
        {"a scale by zero and a zero extent change nothing",
         [](WmfBuilder& w) {
             w.Record(kSetMapMode, {MM_ANISOTROPIC}).Record(kSetWindowExt, {100, 200});
             // A zero in the y pair cancels the x part of the record too: had x been scaled by 1 /
             // 3, the width of 200 would have become 66. The extents on the next line likewise
             // have one zero and one good value, and neither value is taken.
             w.Record(kScaleWindowExt, {0, 1, 3, 1}).Record(kScaleWindowExt, {3, 0, 3, 1});
             w.Record(kSetWindowExt, {0, 50}).Record(kSetWindowExt, {50, 0});
         },
         {{}, {200, 100}}},
        {"other modes make a logical unit a document unit",
         [](WmfBuilder& w) { w.Record(kSetMapMode, {MM_LOMETRIC}); },
         {{0, 0}, {99900, 99900}}},
        {"restores bring back the saved mapping",
         [](WmfBuilder& w) {
             w.Record(kSetMapMode, {MM_ANISOTROPIC}).Record(kSetWindowExt, {300, 300}).Record(kSaveDc, {});
             // A positive restore level counts from the first save, so {1} passes over the extents
             // of 20 and 10 and returns to 300. A restore of -1 here would bring back 10.
             w.Record(kSetWindowExt, {10, 10}).Record(kSaveDc, {}).Record(kSetWindowExt, {20, 20});
             w.Record(kRestoreDc, {1});
         },
         {{}, {300, 300}}},
    };
    // Points on both sides of the origin show a wrong sign or a lost origin that points in one
    // quadrant could hide.
    constexpr tagPOINT a{10, 20}, b{-30, 70}, c{40, -5};
    for (const Case& test : cases) {
        WmfBuilder wmf;
        test.records(wmf);
        wmf.Record(kPolygon, {3, a.x, a.y, b.x, b.y, c.x, c.y});
        const Played played = Play(wmf.Finish(), test.keepAspect);
        EXPECT_EQ(played.result, 0u) << test.name;
        const auto curves = played.log->Only(UDIMSG_POLYCURVE);
        ASSERT_EQ(curves.size(), 1u) << test.name;
        // A polygon of three points arrives as four, because the curve returns to its first point.
        ASSERT_EQ(curves[0].points.size(), 4u) << test.name;
        const tagPOINT points[] = {a, b, c, a};
        for (size_t i = 0; i < 4; ++i) {
            const auto [x, y] = test.mapping(points[i]);
            // One document unit of slack covers the rounding of the mapped value to a whole
            // coordinate.
            EXPECT_NEAR(curves[0].points[i].x, x, 1.0) << test.name << " point " << i;
            EXPECT_NEAR(curves[0].points[i].y, y, 1.0) << test.name << " point " << i;
        }
        // The top two bits tell the kind of node, 0 for the start of a figure and 0x40 for a line
        // to the point. The first and last nodes also carry 0x08, the mark of a closed figure that
        // the other tests look for.
        EXPECT_THAT(curves[0].nodeTypes, ::testing::ElementsAre(0x0C, 0x44, 0x44, 0x48)) << test.name;
    }
}

// Each case puts one questionable record in front of a plain rectangle. Result 2 must come with no
// drawing, which shows that the play ended at that record and did not merely note the fault and go
// on.
TEST(WmfPlayer, RestoreLevelsAndBadIndicesStopThePlay) {
    struct Case {
        const char* name;
        std::function<void(WmfBuilder&)> records;
        uint32_t result;
    } cases[] = {
        {"restore of the last save", [](WmfBuilder& w) { w.Record(kSaveDc, {}).Record(kRestoreDc, {-1}); }, 0},
        {"restore level 0", [](WmfBuilder& w) { w.Record(kSaveDc, {}).Record(kRestoreDc, {0}); }, 2},
        {"restore level -2", [](WmfBuilder& w) { w.Record(kSaveDc, {}).Record(kRestoreDc, {-2}); }, 2},
        {"restore without a save", [](WmfBuilder& w) { w.Record(kRestoreDc, {-1}); }, 2},
        {"select of an index never made", [](WmfBuilder& w) { w.Record(kSelectObject, {0}); }, 2},
        {"delete of an index never made", [](WmfBuilder& w) { w.Record(kDeleteObject, {3}); }, 2},
        {"negative point count",
         [](WmfBuilder& w) {
             // Read as an unsigned word, -1 would be 65535 points, far beyond the two words that
             // follow.
             w.Record(kPolygon, {-1, 0, 0});
         },
         2},
        {"points past the record",
         [](WmfBuilder& w) {
             // Three points need six words after the count and the record holds four, so the count
             // has to be checked against the record's length before points are read.
             w.Record(kPolyline, {3, 0, 0, 5, 5});
         },
         2},
        {"polygons past the record",
         [](WmfBuilder& w) {
             // Two polygons are announced, but the record ends after the point count of the first.
             w.Record(kPolyPolygon, {2, 3});
         },
         2},
        {"a device-dependent bitmap",
         [](WmfBuilder& w) {
             w.Record(kBitBlt, {0, 0, 0, 0, 0, 0, 0, 0, 0});
         },
         2},
        {"escapes and unknown records are skipped",
         [](WmfBuilder& w) {
             // Skipping needs nothing but the record's size, so a function number that the player
             // does not know costs the picture nothing and leaves the result at 0.
             w.Record(kEscape, {15, 0}).Record(0x0777, {1, 2});
         },
         0},
    };
    for (const Case& test : cases) {
        WmfBuilder wmf;
        test.records(wmf);
        wmf.Record(kRectangle, {10, 10, 0, 0});
        const Played played = Play(wmf.Finish());
        EXPECT_EQ(played.result, test.result) << test.name;
        EXPECT_EQ(played.log->Only(UDIMSG_POLYCURVE).size(), test.result == 0 ? 1u : 0u) << test.name;
    }
}

TEST(WmfPlayer, DrawsEachShapeWithTheObjectSelectedAtThatTime) {
    // Forty pens alive at once, made, selected and deleted in scattered order; each rectangle is drawn with the pen
    // whose colour is its index.
    WmfBuilder wmf;
    // The number is large enough that the object table has to grow well past a handful of entries
    // while the earlier ones stay in use.
    constexpr int kPens = 40;
    // The words are style, width, an unused height, and the colour as low and high word. The low
    // word i puts i into the red byte, so the colour names the table index the pen was given.
    for (int i = 0; i < kPens; ++i)
        wmf.Record(kCreatePen, {PS_SOLID, 1, 0, i, 0});
    std::vector<int> order;
    // 7 and 40 share no factor, so the sequence 0, 7, 14, 21, 28, 35, 2 and so on meets each index
    // once.
    for (int i = 0; i < kPens; ++i)
        order.push_back(i * 7 % kPens);
    for (int index : order)
        wmf.Record(kSelectObject, {index}).Record(kRectangle, {10, 10, 0, 0});
    // A freed index is the next object's: the brush made after deleting 5 and 9 takes 5, then 9.
    wmf.Record(kDeleteObject, {9}).Record(kDeleteObject, {5});
    // The lowest free index is taken first, not the one freed last or first: 9 was deleted before
    // 5, yet this brush gets 5. A low word of 0x00FF is red, and 0xFF00 in the next record is
    // green.
    wmf.Record(kCreateBrush, {BS_SOLID, 0x00FF, 0x0000, 0});
    wmf.Record(kCreateBrush, {BS_SOLID, 0xFF00, 0x0000, 0});
    // The new pen is selected before the old one is deleted, and the deletion leaves it selected.
    wmf.Record(kSelectObject, {5}).Record(kSelectObject, {12}).Record(kDeleteObject, {12});
    // This rectangle has the red brush from index 5 and the pen from index 12, whose table entry
    // is already gone. An object in use therefore has to outlive its place in the table.
    wmf.Record(kRectangle, {10, 10, 0, 0});
    wmf.Record(kSelectObject, {9}).Record(kRectangle, {10, 10, 0, 0});
    const Played played = Play(wmf.Finish());
    EXPECT_EQ(played.result, 0u);
    const auto curves = played.log->Only(UDIMSG_POLYCURVE);
    // The forty rectangles of the loop come first, then the two drawn after the deletions, at
    // positions 40 and 41.
    ASSERT_EQ(curves.size(), order.size() + 2);
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(curves[i].outline->color, CLR_COLORSPEC::MakeRGB(order[i], 0, 0)) << i;
    EXPECT_EQ(curves[kPens].fill->GetUniform().color, CLR_COLORSPEC::MakeRGB(255, 0, 0));
    EXPECT_EQ(curves[kPens].outline->color, CLR_COLORSPEC::MakeRGB(12, 0, 0));
    EXPECT_EQ(curves[kPens + 1].fill->GetUniform().color, CLR_COLORSPEC::MakeRGB(0, 255, 0));
}

// The file's viewport goes onto the destination, 99900 units wide, so the horizontal scale is that over the window.
TEST(WmfPlayer, PenWidthsFollowTheHorizontalScale) {
    struct Case {
        int32_t width;
        int32_t windowX;
        int32_t outline;
    } cases[] = {{0, 1000, 762}, {10, 999, 1000}, {10, -999, 1000}, {3, 9990, 30}, {7, 3330, 210}};
    for (const Case& test : cases) {
        WmfBuilder wmf;
        wmf.Record(kSetMapMode, {MM_ANISOTROPIC}).Record(kSetWindowExt, {1000, test.windowX});
        // The viewport is 9990 wide and ten times as high. Its width cancels when it is laid onto
        // the destination: a window of 999 gives a scale of 10 and the destination another 10, so
        // 100 in all. Using the vertical scale by mistake would show, since the window's height
        // stays at 1000.
        wmf.Record(kSetViewportExt, {99900, 9990}).Record(kCreatePen, {PS_SOLID, test.width, 0, 0, 0});
        wmf.Record(kSelectObject, {0}).Record(kRectangle, {10, 10, 0, 0});
        const auto curves = Play(wmf.Finish()).log->Only(UDIMSG_POLYCURVE);
        ASSERT_EQ(curves.size(), 1u);
        EXPECT_EQ(curves[0].outline->width, test.outline) << test.width << " " << test.windowX;
    }
    // A width beyond the widest outline stops there.
    WmfBuilder wide;
    // With one unit across the whole destination, the width would be 32767 * 99900 = 3273423300,
    // more than an int32_t can hold. It has to be limited before it is narrowed, or it would wrap
    // to a negative width.
    wide.Record(kSetMapMode, {MM_ANISOTROPIC}).Record(kSetWindowExt, {1, 1});
    wide.Record(kCreatePen, {PS_SOLID, 32767, 0, 0, 0}).Record(kSelectObject, {0}).Record(kRectangle, {1, 1, 0, 0});
    const auto curves = Play(wide.Finish()).log->Only(UDIMSG_POLYCURVE);
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_EQ(curves[0].outline->width, INT32_MAX);
}

// The line style is the pen style's low bits; those above, for the ends and joins of wide pens, leave it alone.
TEST(WmfPlayer, PensWithEndsAndJoinsKeepTheirLineStyle) {
    constexpr uint32_t kFlatEndMiterJoin = 0x2200, kSquareEndBevelJoin = 0x1100;
    struct Case {
        uint32_t style;
        uint16_t outline;  ///< Without the bit that scales it with the object.
        uint16_t dashes;
    } cases[] = {{PS_SOLID | kFlatEndMiterJoin, kOutlineSolid, 0},
                 {PS_DASHDOT | kSquareEndBevelJoin, kOutlineDotDash, 4},
                 {PS_NULL | kFlatEndMiterJoin, kOutlineNone, 0},
                 {PS_INSIDEFRAME | kSquareEndBevelJoin, kOutlineSolid, 0}};
    for (const Case& test : cases) {
        WmfBuilder wmf;
        wmf.Record(kCreatePen, {static_cast<int32_t>(test.style), 1, 0, 0, 0}).Record(kSelectObject, {0});
        wmf.Record(kRectangle, {10, 10, 0, 0});
        const auto curves = Play(wmf.Finish()).log->Only(UDIMSG_POLYCURVE);
        ASSERT_EQ(curves.size(), 1u);
        // The scaling bit is masked out so that the comparison is about the line style alone.
        EXPECT_EQ(curves[0].outline->type & ~kOutlineScalesWithObject, test.outline) << test.style;
        EXPECT_EQ(curves[0].outline->dashes.count, test.dashes) << test.style;
    }
}

// No background mode is set here, so the opaque default holds and the hatch comes as a
// two-coloured bitmap with the gaps painted. HatchGapsFollowTheBackgroundMode shows the
// transparent counterpart, which has another fill type.
TEST(WmfPlayer, HatchedBrushesFillInTheirColourOnWhite) {
    WmfBuilder wmf;
    wmf.Record(kCreateBrush, {BS_HATCHED, 0x00FF, 0x0000, HS_CROSS}).Record(kSelectObject, {0});
    wmf.Record(kRectangle, {10, 10, 0, 0});
    const auto curves = Play(wmf.Finish()).log->Only(UDIMSG_POLYCURVE);
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_EQ(curves[0].fill->GetType(), TovFillType::MonoBitmap);
}

TEST(WmfPlayer, EllipsesPiesAndChordsLieOnTheEllipse) {
    // A box 3000 by 2000 logical units in a window that maps one unit to one document unit.
    constexpr double cx = 2500, cy = 3000, rx = 1500, ry = 1000;
    // A pie and a chord put two radial points, again y before x, in front of the four words of the
    // box. Those points set where the arc begins and ends and need not lie on the ellipse.
    for (uint16_t function : {kEllipse, kPie, kChord}) {
        WmfBuilder wmf;
        wmf.Record(kSetMapMode, {MM_LOMETRIC});
        if (function == kEllipse)
            wmf.Record(kEllipse, {4000, 4000, 2000, 1000});
        else
            wmf.Record(function, {2000, 4000, 4000, 2500, 4000, 4000, 2000, 1000});
        const auto curves = Play(wmf.Finish()).log->Only(UDIMSG_POLYCURVE);
        ASSERT_EQ(curves.size(), 1u) << function;
        const auto& shape = curves[0];
        // Every end point and the middle of every cubic, as a share of the radius towards it.
        const auto offEllipse = [&](double x, double y) {
            // Dividing by the radii turns the ellipse into a unit circle, so the distance from 1
            // is the error as a share of the radius, the same measure on both axes. The y is
            // turned back to the file's direction first.
            const double u = (x - cx) / rx, v = (99900 - y - cy) / ry;
            return std::fabs(std::hypot(u, v) - 1);
        };
        int cubics = 0;
        // A cubic takes the three nodes before its end node, its start and two control points, so
        // the first possible end is node 3.
        for (size_t i = 3; i < shape.points.size(); ++i) {
            // Only nodes with 0x80 in their top bits end a cubic; control points, lines and starts
            // are passed over. The straight sides of a pie or a chord do not lie on the ellipse
            // and must not be measured.
            if ((shape.nodeTypes[i] & 0xC0) != 0x80)
                continue;
            const tagPOINT* p = &shape.points[i - 3];
            // This is the cubic at its half-way parameter, where the weights are 1, 3, 3 and 1
            // eighths. Correct end points alone would also fit a curve whose control points are
            // wrong.
            const double mx = (p[0].x + 3.0 * p[1].x + 3.0 * p[2].x + p[3].x) / 8;
            const double my = (p[0].y + 3.0 * p[1].y + 3.0 * p[2].y + p[3].y) / 8;
            EXPECT_LT(offEllipse(p[3].x, p[3].y), 0.01) << function << " node " << i;
            EXPECT_LT(offEllipse(mx, my), 0.01) << function << " middle before node " << i;
            ++cubics;
        }
        // Without a lower limit, a shape with no cubics at all would pass, because the checks in
        // the loop would not run. A full ellipse needs at least four; a partial arc may do with
        // one.
        EXPECT_GE(cubics, function == kEllipse ? 4 : 1) << function;
        // Closed figures carry 0x08 on their last node and on their first.
        EXPECT_EQ(shape.nodeTypes.back() & 0x08, 0x08) << function;
        EXPECT_EQ(shape.nodeTypes.front() & 0x08, 0x08) << function;
        EXPECT_TRUE(shape.fill->GetType() != TovFillType::None) << function;
    }
}

// The corner size of a rounded rectangle is that of the ellipse whose quarters round it, limited to the box.
TEST(WmfPlayer, RoundedCornersAreQuartersOfTheirCornerEllipse) {
    constexpr uint16_t kRoundRect = 0x061C;
    const struct {
        const char* name;
        // The corner size is that of the whole ellipse, so half of it is cut from each end of a
        // side: 20 by 10 on a box of 100 by 50 leaves the top side from 10 to 90 and the right
        // side from 5 to 45. In the last case the sign of -80 is dropped, and 300 by 80 is limited
        // to 100 by 50.
        std::vector<int32_t> params;  // corner height and width, box bottom, right, top, left
        std::vector<tagPOINT> ends;   // of the top side and of the right side
    } cases[] = {
        {"corners of half their size", {10, 20, 50, 100, 0, 0}, {{10, 0}, {90, 0}, {100, 5}, {100, 45}}},
        {"ends of half circles", {50, 50, 50, 200, 0, 0}, {{25, 0}, {175, 0}, {200, 25}, {200, 25}}},
        {"an ellipse larger than the box", {-80, 300, 50, 100, 0, 0}, {{50, 0}, {50, 0}, {100, 25}, {100, 25}}},
    };
    for (const auto& c : cases) {
        WmfBuilder wmf;
        wmf.Record(kSetMapMode, {MM_LOMETRIC});
        wmf.Record(kRoundRect, c.params, {});
        const auto curves = Play(wmf.Finish()).log->Only(UDIMSG_POLYCURVE);
        ASSERT_EQ(curves.size(), 1u) << c.name;
        // One start, four sides and four corners of three nodes each make 17. The count stays the
        // same when a side shrinks to a point, as in the second and third cases, so sides of no
        // length are kept.
        ASSERT_EQ(curves[0].points.size(), 17u) << c.name;
        // One logical unit is one document unit here, with y turned over.
        std::vector<tagPOINT> ends;
        // Node 0 starts the top side and node 1 ends it; 2 and 3 are the control points of the
        // corner, 4 starts the right side and 5 ends it.
        for (const size_t node : {0, 1, 4, 5})
            ends.push_back({curves[0].points[node].x, 99900 - curves[0].points[node].y});
        EXPECT_EQ(ends, c.ends) << c.name;
    }
}

TEST(WmfPlayer, LinesCollectUntilTheNextMoveOrSelection) {
    WmfBuilder wmf;
    wmf.Record(kCreatePen, {PS_SOLID, 1, 0, 0xFF, 0});
    // With y first, the lines go from (0, 0) to (0, 10) and on to (10, 10).
    wmf.Record(kMoveTo, {0, 0}).Record(kLineTo, {10, 0}).Record(kLineTo, {10, 10});
    // The pen was made earlier, but the selection is what closes the collected lines. They keep
    // the default black, and the next line opens a new curve in red from (10, 10).
    wmf.Record(kSelectObject, {0}).Record(kLineTo, {0, 10});
    // The last move draws nothing itself; it ends the second curve so that the collected lines go
    // out. Switching to relative coordinates does not break the curve.
    wmf.Record(kSetRelAbs, {2}).Record(kLineTo, {5, 5}).Record(kMoveTo, {0, 0});
    const auto curves = Play(wmf.Finish()).log->Only(UDIMSG_POLYCURVE);
    ASSERT_EQ(curves.size(), 2u);
    EXPECT_EQ(curves[0].points.size(), 3u);
    EXPECT_EQ(curves[0].outline->color, CLR_COLORSPEC::MakeRGB(0, 0, 0));
    // Open lines get no fill, although a brush is selected by default.
    EXPECT_EQ(curves[0].fill->GetType(), TovFillType::None);
    ASSERT_EQ(curves[1].points.size(), 3u);
    EXPECT_EQ(curves[1].outline->color, CLR_COLORSPEC::MakeRGB(255, 0, 0));
    // The relative point (5, 5) is taken from where the last line ended, (10, 0).
    const Mapping mapping{{}, {StartExtent(96), StartExtent(96)}};
    EXPECT_NEAR(curves[1].points[2].x, mapping({15, 5}).first, 1.0);
    EXPECT_NEAR(curves[1].points[2].y, mapping({15, 5}).second, 1.0);
}

// Lines relative to the current position stop at the largest coordinate, however many of them there are.
TEST(WmfPlayer, RelativeLinesStopAtTheLargestCoordinate) {
    WmfBuilder wmf;
    wmf.Record(kSetRelAbs, {2}).Record(kMoveTo, {0, 0});
    // After 65538 steps the sum is 2147483646, one below the largest int32_t, so the remaining
    // steps of the 70000 would overflow a plain 32-bit addition. Such an overflow is undefined for
    // signed numbers and would usually send the line back to the far left.
    for (int i = 0; i < 70000; ++i)
        wmf.Record(kLineTo, {0, 32767});
    const Played played = Play(wmf.Finish());
    EXPECT_EQ(played.result, 0u);
    const auto curves = played.log->Only(UDIMSG_POLYCURVE);
    ASSERT_EQ(curves.size(), 1u);
    // The move gives the first point and each line one more. The lines that no longer advance
    // still add their points, and nothing splits the curve.
    ASSERT_EQ(curves[0].points.size(), 70001u);
    // Each step is a third of a unit in the default window; the last ones add nothing.
    EXPECT_EQ(curves[0].points[70000].x, curves[0].points[69999].x);
    EXPECT_GT(curves[0].points[69999].x, curves[0].points[1].x);
}

// An arc runs between the angles at which its end points are seen from the centre, the height of the box scaled to
// its width.
TEST(WmfPlayer, ArcsEndAtTheAnglesOfTheirEndPoints) {
    constexpr uint16_t kArc = 0x0817;
    WmfBuilder wmf;
    wmf.Record(kSetMapMode, {MM_LOMETRIC});
    // A box 100 wide and 2000 high about (1050, 3000); the arc runs from straight up round to (1060, 3010), which is
    // seen at atan(0.5 / 10) once its height is scaled by 100 / 2000.
    wmf.Record(kArc, {2000, 1050, 3010, 1060, 4000, 1100, 2000, 1000});
    const auto curves = Play(wmf.Finish()).log->Only(UDIMSG_POLYCURVE);
    ASSERT_EQ(curves.size(), 1u);
    const auto& points = curves[0].points;
    ASSERT_GE(points.size(), 5u);
    // The second radial point is 10 right of and 10 below the centre. Scaled by 100 / 2000, the 10
    // down becomes 0.5, so the angle is about 0.05 radians and the arc ends near (1099.9, 3049.9).
    // Taken without the scaling, the angle would be 45 degrees.
    const double angle = std::atan2(0.5, 10);
    const tagPOINT end = points[points.size() - 2];
    EXPECT_NEAR(end.x, 1050 + 50 * std::cos(angle), 2);
    EXPECT_NEAR(99900 - end.y, 3000 + 1000 * std::sin(angle), 5);
    const tagPOINT start = points[1];
    EXPECT_NEAR(start.x, 1050, 2);
    EXPECT_NEAR(99900 - start.y, 2000, 2);
}

TEST(WmfPlayer, ARefusedDrawingDoesNotStopThePlayButIsReported) {
    WmfBuilder wmf;
    for (int i = 0; i < 3; ++i)
        wmf.Record(kPolygon, {3, 0, 0, 10, 0, 0, 10});
    const Played played =
        Play(wmf.Finish(), 0, [](support::PortScript& script) { script.FailAt(UDIMSG_POLYCURVE, UDIRC_FAILED, 0); });
    // All three polygons reach the port, so a failed drawing is remembered while the walk goes on.
    // UDIRC_STOPPED differs: AStoppedPlayLeavesTheCallersClipStackAsItWas uses it to end a play.
    EXPECT_EQ(played.log->Only(UDIMSG_POLYCURVE).size(), 3u);
    EXPECT_EQ(played.result, 4u);
}

TEST(WmfPlayer, ARefusedColourContextDrawsNothing) {
    WmfBuilder wmf;
    wmf.Record(kRectangle, {10, 10, 0, 0});
    const Played played = Play(
        wmf.Finish(), 0, [](support::PortScript& script) { script.Fail(UDIMSG_SETSOURCECOLORCONTEXT, UDIRC_STOPPED); });
    EXPECT_EQ(played.result, 5u);
    // The colour context is the first message of a play, and its refusal must be the last one too:
    // no drawing and no clip may follow.
    EXPECT_THAT(played.log->Ids(), ::testing::ElementsAre(UDIMSG_SETSOURCECOLORCONTEXT));
}

/// The clip messages of a play in order: 'a' for an add (with its mode), 'r' for a remove, 'd' for a drawing.
std::string ClipTrace(const support::PortLog& log) {
    std::string trace;
    for (const auto& message : log.messages) {
        if (message.id == UDIMSG_ADDCLIPPINGREGION)
            trace += message.clipMode == kClipModeIntersect ? "a1" : "a0";
        else if (message.id == UDIMSG_REMOVELASTCLIPPINGREGION)
            trace += 'r';
        else if (message.id == UDIMSG_POLYCURVE)
            trace += 'd';
    }
    return trace;
}

// A clip rectangle is held back until something is drawn, so a trace shows when it reaches the
// port as well as whether it does. The final 'r' of a trace is the clean-up at the end of the
// play, one for each clip still pushed.
TEST(WmfPlayer, ClipRectanglesWaitForTheNextDrawingAndArePoppedAtTheEnd) {
    const auto rect = [](WmfBuilder& w) { w.Record(kRectangle, {10, 10, 0, 0}); };
    struct Case {
        const char* name;
        std::function<void(WmfBuilder&)> records;
        const char* trace;
    } cases[] = {
        {"one rectangle before a shape",
         [&](WmfBuilder& w) {
             w.Record(kIntersectClipRect, {5, 5, 0, 0}), rect(w);
         },
         "a0dr"},
        {"two in a row intersect at once",
         [&](WmfBuilder& w) {
             // The second rectangle finds the first still waiting, so both go out in intersect
             // mode before the shape, and the end pops two.
             w.Record(kIntersectClipRect, {5, 5, 0, 0}).Record(kIntersectClipRect, {8, 8, 2, 2});
             rect(w);
         },
         "a1a1drr"},
        {"a save applies it first and a restore pops it",
         [&](WmfBuilder& w) {
             // The second save forces the waiting rectangle out, because it belongs to the saved
             // state. Restoring level 1 then returns to the state before the rectangle, so the pop
             // comes ahead of the shape, and nothing is left to pop at the end.
             w.Record(kSaveDc, {}).Record(kIntersectClipRect, {5, 5, 0, 0}).Record(kSaveDc, {});
             w.Record(kRestoreDc, {1});
             rect(w);
         },
         "a0rd"},
        {"the window reset without regions", [&](WmfBuilder& w) { w.Record(kSelectClipRegion, {0}), rect(w); }, "a0dr"},
        {"the window reset after a region does nothing",
         [&](WmfBuilder& w) { w.Record(kCreateRegion, {}).Record(kSelectClipRegion, {0}), rect(w); }, "d"},
        {"the mask idiom: skipped, recorded, drawn inside, popped",
         [&](WmfBuilder& w) {
             // The raster operation drives the steps. The rectangle in the first XOR leaves no
             // letter, the polygons under COPYPEN are gathered instead of drawn, the next XOR
             // pushes them as one region, and the return to COPYPEN pops it, so the last rectangle
             // is drawn unclipped.
             w.Record(kSetRop2, {R2_XORPEN});
             rect(w);
             w.Record(kSetRop2, {R2_COPYPEN}).Record(kPolygon, {3, 0, 0, 100, 0, 0, 100});
             w.Record(kPolygon, {4, 50, 50, 150, 50, 150, 150, 50, 150}).Record(kSetRop2, {R2_XORPEN});
             rect(w);
             w.Record(kSetRop2, {R2_COPYPEN});
             rect(w);
         },
         "a1drd"},
        // The mask must not outlive the idiom, so the clips pushed while it was in force go with it.
        {"the idiom's end pops a clip rectangle applied inside it too",
         [&](WmfBuilder& w) {
             // Here the clip rectangle is pushed on top of the mask. Popping one region at the end
             // of the idiom would remove the rectangle and leave the mask in force, hence the two
             // 'r' before the last drawing.
             w.Record(kSetRop2, {R2_XORPEN}).Record(kSetRop2, {R2_COPYPEN}).Record(kPolygon, {3, 0, 0, 100, 0, 0, 100});
             w.Record(kSetRop2, {R2_XORPEN}).Record(kIntersectClipRect, {5, 5, 0, 0});
             rect(w);
             w.Record(kSetRop2, {R2_COPYPEN});
             rect(w);
         },
         "a1a0drrd"},
        {"a restore inside the idiom leaves the caller's clip",
         [&](WmfBuilder& w) {
             w.Record(kSaveDc, {}).Record(kSetRop2, {R2_XORPEN}).Record(kSetRop2, {R2_COPYPEN});
             // The restore arrives while the mask is pushed, and the save was made before it, so
             // the mask is popped at once and the rectangle is drawn without it.
             w.Record(kPolygon, {3, 0, 0, 100, 0, 0, 100}).Record(kSetRop2, {R2_XORPEN}).Record(kRestoreDc, {-1});
             rect(w);
         },
         "a1rd"},
    };
    for (const Case& test : cases) {
        WmfBuilder wmf;
        test.records(wmf);
        const Played played = Play(wmf.Finish());
        EXPECT_EQ(played.result, 0u) << test.name;
        EXPECT_EQ(ClipTrace(*played.log), test.trace) << test.name;
    }
}

// However a play ends, inside saves, clips or the mask idiom, the caller's clip is still in force afterwards and
// only the player's own are popped.
TEST(WmfPlayer, AStoppedPlayLeavesTheCallersClipStackAsItWas) {
    const auto rect = [](WmfBuilder& w) { w.Record(kRectangle, {10, 10, 0, 0}); };
    const auto stopDrawing = [](support::PortScript& script) { script.FailAt(UDIMSG_POLYCURVE, UDIRC_STOPPED, 0); };
    struct Case {
        const char* name;
        std::function<void(WmfBuilder&)> records;
        std::function<void(support::PortScript&)> script;
        size_t pushed;  ///< By the player, at least.
    } cases[] = {
        {"a restore level that stops, after saves and clips",
         [&](WmfBuilder& w) {
             w.Record(kSaveDc, {}).Record(kIntersectClipRect, {5, 5, 0, 0}), rect(w);
             w.Record(kSaveDc, {}).Record(kIntersectClipRect, {8, 8, 2, 2}), rect(w);
             // Two saves are open, so -3 asks for one more than there are. The play ends there
             // with two regions of its own on the stack.
             w.Record(kRestoreDc, {-3}), rect(w);
         },
         {},
         2},
        {"the port stops a drawing inside the mask idiom",
         [&](WmfBuilder& w) {
             // The first XOR rectangle is skipped, so the first drawing that the port sees, and
             // stops, is the one inside the mask.
             w.Record(kSetRop2, {R2_XORPEN}), rect(w);
             w.Record(kSetRop2, {R2_COPYPEN}).Record(kPolygon, {3, 0, 0, 100, 0, 0, 100});
             w.Record(kSetRop2, {R2_XORPEN}), rect(w);
             w.Record(kSetRop2, {R2_COPYPEN}), rect(w);
         },
         stopDrawing, 1},
        {"the port stops the drawing after two clip rectangles",
         [&](WmfBuilder& w) {
             w.Record(kIntersectClipRect, {5, 5, 0, 0}).Record(kIntersectClipRect, {8, 8, 2, 2}), rect(w), rect(w);
         },
         stopDrawing, 2},
        {"an index never made, inside a save with a clip",
         [&](WmfBuilder& w) {
             w.Record(kSaveDc, {}).Record(kIntersectClipRect, {5, 5, 0, 0}), rect(w);
             // Index 7 holds nothing, so the play ends with a save open and one clip pushed.
             w.Record(kSelectObject, {7}), rect(w);
         },
         {},
         1},
    };
    for (const Case& test : cases) {
        WmfBuilder wmf;
        test.records(wmf);
        auto* backEnd = new RecordingBackEnd;
        if (test.script)
            test.script(backEnd->script);
        // A copy of the shared pointer is taken so that the messages can be read through the
        // port's whole life without going through the back end.
        const auto log = backEnd->log;
        const udi::PortPtr port(UDICreatePort(backEnd, {}));
        UDIRGN own = UDIRGN::OfRect({0, 99900, 99900, 0});
        // This stands for the clip of a caller that plays the file in the middle of its own
        // drawing. It is pushed before the play and must still be there afterwards.
        ASSERT_EQ(UDIAddClippingRegion(port.get(), &own, kClipModeReplace, 1, kClipAliasingPortDefault), UDIRC_OK);
        // Counting starts after the caller's own push; otherwise that push would be taken for one
        // of the player's.
        const size_t before = log->messages.size();
        HMETAFILE metafile = SetMetaFileBitsEx(wmf.Finish());
        ASSERT_NE(metafile, nullptr);
        // The exact code depends on how the play ended, so the cases share just the demand that it
        // is not 0, which proves that the play did stop early.
        EXPECT_NE(WMF2UDI_PlayWMFFromMetaFileHandle(port.get(), metafile, &kDestination, 0), 0u) << test.name;
        DeleteMetaFile(metafile);

        // The depth starts at 1 for the caller's region. If it fell to 0 on the way, the player
        // would have popped a clip that was not its own, even if a later push brought the count
        // back, so the lowest depth is tracked beside the final one.
        int depth = 1;
        int lowest = 1;
        size_t pushes = 0;
        for (size_t i = before; i < log->messages.size(); ++i) {
            const UDIMSG_TYPE id = log->messages[i].id;
            pushes += id == UDIMSG_ADDCLIPPINGREGION;
            depth += id == UDIMSG_ADDCLIPPINGREGION ? 1 : id == UDIMSG_REMOVELASTCLIPPINGREGION ? -1 : 0;
            lowest = std::min(lowest, depth);
            // Clearing would drop the caller's region without a single pop, which the depth count
            // cannot see.
            EXPECT_NE(id, UDIMSG_CLEARCLIPPING) << test.name;
        }
        // Without this a case could pass by never pushing a clip, and the balance would prove
        // nothing.
        EXPECT_GE(pushes, test.pushed) << test.name;
        EXPECT_EQ(lowest, 1) << test.name;
        EXPECT_EQ(depth, 1) << test.name;
    }
}

TEST(WmfPlayer, TheMaskOfOverlappingFiguresIsTheirUnion) {
    WmfBuilder wmf;
    // Going from XORPEN to COPYPEN opens the gathering of the mask, and the XORPEN after the
    // polygons closes it. The metric mode keeps a logical unit equal to a document unit, so the
    // areas can be read off the coordinates.
    wmf.Record(kSetMapMode, {MM_LOMETRIC}).Record(kSetRop2, {R2_XORPEN}).Record(kSetRop2, {R2_COPYPEN});
    wmf.Record(kPolygon, {4, 0, 0, 2000, 0, 2000, 2000, 0, 2000});
    wmf.Record(kPolygon, {4, 1000, 1000, 3000, 1000, 3000, 3000, 1000, 3000});
    wmf.Record(kPolygon, {4, 5000, 0, 6000, 0, 6000, 1000, 5000, 1000});
    wmf.Record(kSetRop2, {R2_XORPEN});
    const auto regions = Play(wmf.Finish()).log->Only(UDIMSG_ADDCLIPPINGREGION);
    ASSERT_EQ(regions.size(), 1u);
    // Two figures remain: the outline of the overlapping squares, eight corners, and the square apart, four.
    int figures = 0;
    double area = 0;
    const auto& points = regions[0].points;
    for (size_t i = 0; i < points.size(); ++i) {
        // A node whose top bits are 0 starts a figure, so counting them counts the figures.
        figures += (regions[0].nodeTypes[i] & 0xC0) == 0;
        const tagPOINT a = points[i];
        // At the last node of a figure, b is set to a, which adds 0 and keeps the sum from running
        // across to the next figure. This relies on a figure coming back to its first point, as
        // the polygons in the mapping test do.
        const tagPOINT b = i + 1 < points.size() && (regions[0].nodeTypes[i + 1] & 0xC0) != 0 ? points[i + 1] : a;
        area += (static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y) / 2;
    }
    EXPECT_EQ(figures, 2);
    // The overlapping squares cover 4000000 twice less the 1000000 they share, so 7000000, and the
    // square apart adds 1000000. Cutting the overlap out instead of joining it would give 1000000
    // less. The sign depends on the direction of the outline, hence the absolute value.
    EXPECT_NEAR(std::fabs(area), 7e6 + 1e6, 1e4);
}

TEST(WmfPlayer, ClipRegionsReachBeyondTheirRectangleOnEverySide) {
    constexpr int32_t kMargin = 3528;
    struct Case {
        const char* name;
        std::function<void(WmfBuilder&)> clip;
        // For the clip rectangle, left 100 and right 300 become 9990 and 29970, and top 200 and
        // bottom 400 become 99900 - 19980 = 79920 and 99900 - 39960 = 59940. With the margin, the
        // region's left is then 6462 and its top 83448.
        tagRECT covered;  ///< In document units, before the margin.
    } cases[] = {
        // 99.9 document units to the logical unit, y down from the destination's top.
        {"a clip rectangle",
         [](WmfBuilder& w) {
             w.Record(kIntersectClipRect, {400, 300, 200, 100});
         },
         {9990, 79920, 29970, 59940}},
        // The window is the destination, wherever its origin lies.
        {"the window reset",
         [](WmfBuilder& w) {
             // If the reset went through the window's mapping, this origin would shift the region
             // by 19980 across and 9990 down.
             w.Record(kSetWindowOrg, {200, 100}).Record(kSelectClipRegion, {0});
         },
         kDestination},
    };
    for (const Case& test : cases) {
        WmfBuilder wmf;
        wmf.Record(kSetMapMode, {MM_ANISOTROPIC}).Record(kSetWindowExt, {1000, 1000});
        test.clip(wmf);
        wmf.Record(kRectangle, {10, 10, 0, 0});
        const auto regions = Play(wmf.Finish()).log->Only(UDIMSG_ADDCLIPPINGREGION);
        ASSERT_EQ(regions.size(), 1u) << test.name;
        const auto [left, right] = std::ranges::minmax(regions[0].points, {}, &tagPOINT::x);
        const auto [bottom, top] = std::ranges::minmax(regions[0].points, {}, &tagPOINT::y);
        EXPECT_EQ(left.x, test.covered.left - kMargin) << test.name;
        EXPECT_EQ(right.x, test.covered.right + kMargin) << test.name;
        EXPECT_EQ(top.y, test.covered.top + kMargin) << test.name;
        EXPECT_EQ(bottom.y, test.covered.bottom - kMargin) << test.name;
    }
}

// The clip covers 0 to 100 both ways. A horizontal segment at y 50 crosses it and is drawn
// shortened; one at y 500 misses it and is dropped without a message.
TEST(WmfPlayer, ALoneSegmentIsCutToThePendingClip) {
    for (const auto& [y, drawn] : {std::pair{50, 1u}, std::pair{500, 0u}}) {
        WmfBuilder wmf;
        wmf.Record(kSetMapMode, {MM_LOMETRIC}).Record(kIntersectClipRect, {100, 100, 0, 0});
        // The segment runs from x -100 to x 30000, past the clip on both sides. The closing move
        // sends the collected line out.
        wmf.Record(kMoveTo, {y, -100000 / 1000}).Record(kLineTo, {y, 30000}).Record(kMoveTo, {0, 0});
        const auto curves = Play(wmf.Finish()).log->Only(UDIMSG_POLYCURVE);
        ASSERT_EQ(curves.size(), drawn) << y;
        if (drawn) {
            // The right end is cut to the rectangle itself, give or take a unit, and not to the
            // wider region of the clip test above.
            EXPECT_LE(curves[0].points[1].x, 101) << y;
        }
    }
}

/// Little-endian words of `bytes`, padded to a whole word.
std::vector<int32_t> WordsOf(std::string_view bytes) {
    std::vector<int32_t> words;
    for (size_t i = 0; i < bytes.size(); i += 2) {
        // The cast to uint8_t matters because char may be signed; a byte of 0xCA would otherwise
        // widen to a negative number and spoil the high byte.
        const auto low = static_cast<uint8_t>(bytes[i]);
        const auto high = i + 1 < bytes.size() ? static_cast<uint8_t>(bytes[i + 1]) : uint8_t{0};
        words.push_back(low | high << 8);
    }
    return words;
}

Played PlayOn(UDIPORT_TYPE type, const std::vector<uint8_t>& bytes) {
    return support::PlayWmf(bytes, {type});
}

// Spacing within the widest character keeps the run whole on a generic port.
TEST(WmfPlayer, SpacedCyrillicTextLandsOnTheMappedRunningSums) {
    constexpr int32_t kRussianCharSet = 204;
    constexpr int32_t kBaseline = 24;
    WmfBuilder wmf;
    // A window of 999 units on the destination of 99900: one unit is 100 document units.
    wmf.Record(kSetMapMode, {MM_ANISOTROPIC}).Record(kSetWindowExt, {999, 999});
    // A height of -12 and a weight of 400 are followed by the style bytes packed in pairs. The
    // character set is the high byte of its word, hence the shift by 8.
    std::vector<int32_t> font = {-12, 0, 0, 0, 400, 0, kRussianCharSet << 8, 0, 0};
    // The length is given so that the view includes the closing zero, which a view made from the
    // bare literal would drop.
    for (int32_t w : WordsOf(std::string_view("DejaVu Sans\0", 12)))
        font.push_back(w);
    wmf.Record(kCreateFont, font, {});
    wmf.Record(kSelectObject, {0}).Record(kSetTextAlign, {kBaseline});
    // The words are y, x, the count of bytes and the options, so the text starts at (100, 200).
    // The characters and then one advance for each follow.
    std::vector<int32_t> text = {200, 100, 3, 0};
    for (int32_t w : WordsOf("\xCA\xEE\xF2"))
        text.push_back(w);
    // A character lies at the sum of the advances before it: 0, then 8, then 8 + 9 = 17, or 0, 800
    // and 1700 document units. The last advance moves nothing in this run.
    for (int32_t dx : {8, 9, 10})
        text.push_back(dx);
    wmf.Record(kExtTextOut, text, {});
    const auto bytes = wmf.Finish();

    const Mapping mapping{{}, {999, 999}};
    // The start of the text maps to (10000, 79900).
    const auto [x, y] = mapping({100, 200});
    const Played generic = PlayOn(UDIPORT_GENERIC, bytes);
    EXPECT_EQ(generic.result, 0u);
    const auto runs = generic.log->Only(UDIMSG_SIMPLETEXT);
    ASSERT_EQ(runs.size(), 1u);
    // The three bytes are Cyrillic letters only through the character set of the selected font.
    EXPECT_EQ(runs[0].text, u"Кот");
    ASSERT_EQ(runs[0].points.size(), 3u);
    // The matrix carries the place of the run on the page and the points are offsets from it, so
    // the first point is (0, 0). The optional is asserted first because the next lines read
    // through it.
    ASSERT_TRUE(runs[0].matrix);
    EXPECT_NEAR(runs[0].matrix->dx, x, 1);
    EXPECT_NEAR(runs[0].matrix->dy, y, 1);
    EXPECT_EQ(runs[0].points[0], (tagPOINT{0, 0}));
    EXPECT_NEAR(runs[0].points[1].x, 800, 1);
    EXPECT_NEAR(runs[0].points[2].x, 1700, 1);
    // The box reaches further above the baseline, where the ascent lies, than below it.
    ASSERT_TRUE(runs[0].box);
    EXPECT_GT(runs[0].box->top - y, y - runs[0].box->bottom);

    // Character by character elsewhere, each at its place.
    const auto characters = PlayOn(UDIPORT_RIP, bytes).log->Only(UDIMSG_SIMPLETEXT);
    ASSERT_EQ(characters.size(), 3u);
    constexpr double kOffsets[] = {0, 800, 1700};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(characters[i].text.size(), 1u);
        EXPECT_NEAR(characters[i].matrix->dx, x + kOffsets[i], 1);
    }
}

/// What a play drew, shape by shape: the message, its points, the pen's width and colour and the fill's colour.
struct DrawnShape {
    UDIMSG_TYPE id{};
    std::vector<tagPOINT> points;
    int32_t width = -1;
    std::optional<CLR_COLORSPEC> pen, fill;
    bool operator==(const DrawnShape&) const = default;
};

// Every message makes an entry, in order, so the comparison also catches an extra, missing or
// moved clip or colour message. The fill's colour is read as a uniform one without asking its
// type, so this suits plays whose brushes are solid.
std::vector<DrawnShape> Drawn(const support::PortLog& log) {
    std::vector<DrawnShape> drawn;
    for (const auto& message : log.messages) {
        DrawnShape& shape = drawn.emplace_back(DrawnShape{message.id, message.points});
        if (message.outline)
            shape.width = message.outline->width, shape.pen = message.outline->color;
        if (message.fill)
            shape.fill = message.fill->GetUniform().color;
    }
    return drawn;
}

// Plays share no state: four at once, each into a port of its own, draw what one alone draws.
TEST(WmfPlayer, PlaysOnSeparatePortsSideBySide) {
    WmfBuilder wmf;
    for (int i = 0; i < 40; ++i) {
        wmf.Record(kCreatePen, {PS_SOLID, 1 + i % 5, 0, 0x10 * i, 0});
        wmf.Record(kCreateBrush, {BS_SOLID, 0x20 * i, 0, 0});
        // Both objects are deleted at the end of the pass, so the pen gets index 0 and the brush
        // index 1 in each of the 40 passes. They are deleted while still selected.
        wmf.Record(kSelectObject, {0}).Record(kSelectObject, {1});
        const int32_t x = i * 13 % 500, y = i * 29 % 500;
        wmf.Record(kEllipse, {y + 90, x + 120, y, x});
        wmf.Record(kPolygon, {3, x, y, x + 50, y, x, y + 70});
        wmf.Record(kRectangle, {y + 40, x + 40, y + 5, x + 5});
        wmf.Record(kDeleteObject, {0}).Record(kDeleteObject, {1});
    }
    const auto bytes = wmf.Finish();
    const auto expected = Drawn(*Play(bytes).log);
    // Forty passes of three shapes make 120. The check keeps two empty lists from counting as
    // equal.
    ASSERT_GE(expected.size(), 120u);
    // One byte each: the bits of a vector<bool> share words, which the threads would write together.
    std::array<bool, 4> same{};
    std::vector<std::thread> threads;
    for (size_t i = 0; i < same.size(); ++i) {
        // The index is captured by value, as the loop goes on changing it while the thread runs.
        // Each thread writes to its own element alone, and `bytes` and `expected` are just read.
        threads.emplace_back([&, i] {
            bool all = true;
            for (int round = 0; round < 5; ++round)
                all = all && Drawn(*Play(bytes).log) == expected;
            same[i] = all;
        });
    }
    // The results may be read, and the locals that the threads refer to may go out of scope, only
    // after the joins.
    for (std::thread& thread : threads)
        thread.join();
    for (size_t i = 0; i < same.size(); ++i)
        EXPECT_TRUE(same[i]) << "thread " << i;
}

// Builds the 22-byte head that goes before the records: the key in its first four bytes and the
// units per inch at offset 14. The rest, with the bounding box and the checksum, stays zero, so
// the tests also hold that the player takes its destination from the caller.
std::vector<uint8_t> Placeable(const std::vector<uint8_t>& records, uint16_t inch) {
    std::vector<uint8_t> bytes(22);
    const uint32_t key = 0x9AC6CDD7;
    std::memcpy(bytes.data(), &key, 4);
    std::memcpy(bytes.data() + 14, &inch, 2);
    bytes.insert(bytes.end(), records.begin(), records.end());
    return bytes;
}

uint32_t PlayFile(const std::vector<uint8_t>& bytes, const std::string& name,
                  std::shared_ptr<support::PortLog>* log = nullptr) {
    const std::string path = support::OutputPath(name);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement.
    // With a named stream, the player below could open a file whose last bytes are still in the
    // buffer.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    auto* backEnd = new RecordingBackEnd;
    // The log is shared, so the caller can read it after the port has gone at the end of this
    // function.
    if (log)
        *log = backEnd->log;
    const udi::PortPtr port(UDICreatePort(backEnd, {}));
    // Each byte of the path becomes one UTF-16 unit, which is right for ASCII paths and not for
    // others.
    const std::u16string wide(path.begin(), path.end());
    return WMF2UDI_PlayWMFFromFileNameEx(port.get(), wide.c_str(), &kDestination, 0);
}

// The same records are played with and without the head. At 1440 units per inch the window starts
// at 566 units and the point (200, 100) lands at x 35300; without a head, 96 applies, the window
// is 37 units and the same point lands at 540000, far outside the destination.
TEST(WmfPlayer, PlaysFilesWithTheirPlaceableResolution) {
    WmfBuilder wmf;
    wmf.Record(kPolygon, {3, 100, 100, 200, 100, 100, 200});
    const auto records = wmf.Finish();
    for (const auto& [bytes, dpi] : {std::pair{Placeable(records, 1440), 1440}, std::pair{records, 96}}) {
        std::shared_ptr<support::PortLog> log;
        EXPECT_EQ(PlayFile(bytes, "wmf-placeable.wmf", &log), 0u);
        const auto curves = log->Only(UDIMSG_POLYCURVE);
        ASSERT_EQ(curves.size(), 1u);
        const Mapping mapping{{}, {StartExtent(dpi), StartExtent(dpi)}};
        EXPECT_NEAR(curves[0].points[1].x, mapping({200, 100}).first, 1.0) << dpi;
        EXPECT_NEAR(curves[0].points[1].y, mapping({200, 100}).second, 1.0) << dpi;
    }
}

TEST(WmfPlayer, FilesThatCannotBeReadGiveTwo) {
    WmfBuilder wmf;
    wmf.Record(kRectangle, {10, 10, 0, 0});
    auto truncated = wmf.Finish();
    // The end record has six bytes, so cutting eight also takes the last parameter word of the
    // rectangle, whose size then reaches past the end of the file.
    truncated.resize(truncated.size() - 8);
    auto zeroSize = WmfBuilder().Finish();
    // A record of size 0 is put before the end record. Its size words are 0 and its function is
    // that of a rectangle; a walk that steps by the size alone would stay on it for ever.
    zeroSize.insert(zeroSize.end() - 6, {0, 0, 0, 0, 0x1B, 0x04});
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"three bytes", {1, 0, 9}},
        {"a short header", {1, 0, 9, 0, 0, 3, 0, 0}},
        {"a placeable head alone", Placeable({}, 1440)},
        {"a record past the end", truncated},
        {"a record of no size", zeroSize},
    };
    for (const auto& [name, bytes] : cases)
        EXPECT_EQ(PlayFile(bytes, "wmf-bad.wmf"), 2u) << name;
    const std::u16string missing = u"no such file.wmf";
    auto* backEnd = new RecordingBackEnd;
    const udi::PortPtr port(UDICreatePort(backEnd, {}));
    EXPECT_EQ(WMF2UDI_PlayWMFFromFileName(port.get(), missing.c_str(), &kDestination, 0), 2u);
}

// Here the cut falls between two records, and the file counts as complete with result 0. A cut
// inside a record, as in the test above, gives 2.
TEST(WmfPlayer, AFileThatEndsAfterAWholeRecordPlaysToItsEnd) {
    WmfBuilder wmf;
    wmf.Record(kRectangle, {10, 10, 0, 0});
    auto bytes = wmf.Finish();
    bytes.resize(bytes.size() - 6);  // The end record.
    std::shared_ptr<support::PortLog> log;
    EXPECT_EQ(PlayFile(bytes, "wmf-no-end.wmf", &log), 0u);
    EXPECT_EQ(log->Only(UDIMSG_POLYCURVE).size(), 1u);
}

TEST(WmfPlayer, AnEnhancedMetafileGoesToTheEnhancedPlayer) {
    support::EmfBuilder emf;
    // The record holds four words of bounds, a count of three and the points (0, 0), (10, 0) and
    // (0, 10). It goes through the entry function for classic files, so that function has to tell
    // the two formats apart.
    emf.Begin(3).I32(0).I32(0).I32(0).I32(0).U32(3).I32(0).I32(0).I32(10).I32(0).I32(0).I32(10).End();
    const auto bytes = emf.Finish();
    std::shared_ptr<support::PortLog> log;
    EXPECT_EQ(PlayFile(bytes, "wmf-enhanced.emf", &log), 0u);
    EXPECT_EQ(log->Only(UDIMSG_POLYCURVE).size(), 1u);
}

// This entry function answers 0 even when a record stops the play, so the number of curves drawn
// is the one sign of how far it got.
TEST(WmfPlayer, BitsInMemoryPlayAsFarAsTheyGoAndAnswerZero) {
    WmfBuilder wmf;
    // The restore has no save to return to and stops the play, so the second rectangle is not
    // drawn.
    wmf.Record(kRectangle, {10, 10, 0, 0}).Record(kRestoreDc, {-1}).Record(kRectangle, {10, 10, 0, 0});
    const auto stopping = wmf.Finish();
    auto endless = WmfBuilder().Record(kRectangle, {10, 10, 0, 0}).Finish();
    // The end record is replaced by one of size 0. The walk has to end there by itself, because no
    // end record follows.
    endless.resize(endless.size() - 6);
    endless.insert(endless.end(), {0, 0, 0, 0, 0x1B, 0x04});
    // Lines still waiting when the walk meets a damaged record are drawn; only a stop by a record drops them.
    auto damagedAfterLines = WmfBuilder().Record(kLineTo, {10, 10}).Record(kLineTo, {0, 20}).Finish();
    damagedAfterLines.resize(damagedAfterLines.size() - 6);
    damagedAfterLines.insert(damagedAfterLines.end(), {0, 0, 0, 0, 0x1B, 0x04});
    const std::pair<std::vector<uint8_t>, size_t> cases[] = {
        {stopping, 1}, {Placeable(stopping, 1440), 1}, {endless, 1}, {damagedAfterLines, 1}, {{0xD7}, 0}, {{}, 0}};
    for (const auto& [bytes, drawn] : cases) {
        auto* backEnd = new RecordingBackEnd;
        const auto log = backEnd->log;
        const udi::PortPtr port(UDICreatePort(backEnd, {}));
        EXPECT_EQ(WMF2UDI_PlayWMFBits(port.get(), bytes, &kDestination), 0u);
        EXPECT_EQ(log->Only(UDIMSG_POLYCURVE).size(), drawn);
        // Unlike the other entry functions, this one sends no colour context and leaves the port's
        // own in force.
        EXPECT_TRUE(log->Only(UDIMSG_SETSOURCECOLORCONTEXT).empty());
    }
}

uint32_t PlayCorpusFile(const std::string& path, std::shared_ptr<support::PortLog>* log) {
    auto* backEnd = new RecordingBackEnd;
    *log = backEnd->log;
    const udi::PortPtr port(UDICreatePort(backEnd, {}));
    const std::u16string name(path.begin(), path.end());
    return WMF2UDI_PlayWMFFromFileName(port.get(), name.c_str(), &kDestination, 0);
}

// Counts pushes less pops over the whole log, which suits a port that had no clip before the play.
// A result other than 0 means that the play left a clip behind.
int ClipDepthAtEnd(const support::PortLog& log) {
    int depth = 0;
    for (const auto& message : log.messages) {
        depth += message.id == UDIMSG_ADDCLIPPINGREGION;
        depth -= message.id == UDIMSG_REMOVELASTCLIPPINGREGION;
    }
    return depth;
}

// The files are unknown in content, so the test asks for what must hold for any input: the play
// comes back with a code from 0 to 2, and the clip stack is level again. The higher codes belong
// to refusals by the port, and this port refuses nothing.
TEST(WmfPlayer, PlaysTheCorpusAndMalformedFilesToAResultCode) {
    auto files = support::CorpusFiles("wmf", ".wmf");
    const auto malformed = support::CorpusFiles("malformed", ".wmf");
    if (files.empty() && malformed.empty())
        GTEST_SKIP() << "no corpus";
    files.insert(files.end(), malformed.begin(), malformed.end());
    for (const std::string& file : files) {
        std::shared_ptr<support::PortLog> log;
        EXPECT_LE(PlayCorpusFile(file, &log), 2u) << file;
        EXPECT_EQ(ClipDepthAtEnd(*log), 0) << file;
    }
}

}  // namespace

// Classic metafiles as other programs write them: each case is drawn on a recording port and on Skia's pixels.
namespace {

using support::Rgba;

constexpr uint16_t kSetBkMode = 0x0102;
constexpr uint16_t kSetBkColor = 0x0201;
constexpr int32_t kNullPenStyle = 5;

/// The window of a file that gives one, 1000 units square.
void SquareWindow(WmfBuilder& wmf) {
    wmf.Record(kSetMapMode, {MM_ANISOTROPIC}).Record(kSetWindowOrg, {0, 0}).Record(kSetWindowExt, {1000, 1000});
}

/// A solid brush of the colour, given as its two words, and no pen; they take the object indices 0 and 1.
void FillWith(WmfBuilder& wmf, int32_t low, int32_t high) {
    wmf.Record(kCreateBrush, {BS_SOLID, low, high, 0}).Record(kSelectObject, {0});
    wmf.Record(kCreatePen, {kNullPenStyle, 0, 0, 0, 0}).Record(kSelectObject, {1});
}

// A viewport of the file's own is the picture, not a corner of the destination; one equal to the window changes
// nothing.
TEST(WmfOtherWriters, TheFilesViewportGoesOntoTheDestination) {
    struct Case {
        const char* name;
        std::function<void(WmfBuilder&)> viewport;
    };
    const Case cases[] = {
        {"no viewport", [](WmfBuilder&) {}},
        {"a viewport equal to the window",
         [](WmfBuilder& w) {
             w.Record(kSetViewportOrg, {0, 0}).Record(kSetViewportExt, {1000, 1000});
         }},
        {"a viewport of screen pixels",
         [](WmfBuilder& w) {
             // With y first, the viewport starts at (10, 20). The window's middle, 500, goes to
             // 500 * 0.096 + 10 = 58, and (58 - 10) * 99900 / 96 is 49950, the same place as in
             // the cases without this viewport.
             w.Record(kSetViewportOrg, {20, 10}).Record(kSetViewportExt, {96, 96});
         }},
    };
    for (const Case& test : cases) {
        WmfBuilder wmf;
        SquareWindow(wmf);
        test.viewport(wmf);
        FillWith(wmf, 0x00FF, 0);
        wmf.Record(kRectangle, {1000, 1000, 500, 500});
        const auto curves = Play(wmf.Finish()).log->Only(UDIMSG_POLYCURVE);
        ASSERT_EQ(curves.size(), 1u) << test.name;
        // The lower right quarter of the window is that of the destination.
        const tagRECT box = VekCrv::GetLooseBBox(curves[0].points);
        EXPECT_NEAR(box.left, 49950, 100) << test.name;
        EXPECT_NEAR(box.right, 99900, 100) << test.name;
        EXPECT_NEAR(box.bottom, 0, 100) << test.name;
        EXPECT_NEAR(box.top, 49950, 100) << test.name;

        const support::Picture pixels = support::MetafilePixels(support::MetafileKind::Classic, wmf.Finish(), 40, 40);
        // Rows count from the bottom here: (30, 10) lies in the lower right quarter, which the
        // rectangle fills, and (10, 30) in the upper left, which stays white.
        EXPECT_EQ(pixels.At(30, 10), (Rgba{255, 0, 0})) << test.name;
        EXPECT_EQ(pixels.At(10, 30), (Rgba{255, 255, 255})) << test.name;
    }
}

// The gaps of a hatch take the background colour in opaque mode and are left unpainted in transparent mode.
TEST(WmfOtherWriters, HatchGapsFollowTheBackgroundMode) {
    constexpr int32_t kCross = 4;
    // A red square lies under a black cross hatch, and the background colour is blue, its high
    // word being 0x00FF. The colour seen in the gaps thus tells whether they were painted, blue,
    // or left open, red.
    const auto hatched = [&](int32_t mode) {
        WmfBuilder wmf;
        SquareWindow(wmf);
        FillWith(wmf, 0x00FF, 0);
        wmf.Record(kRectangle, {1000, 1000, 0, 0});
        wmf.Record(kCreateBrush, {BS_HATCHED, 0, 0, kCross}).Record(kSelectObject, {2});
        wmf.Record(kSetBkMode, {mode}).Record(kSetBkColor, {0, 0x00FF});
        wmf.Record(kRectangle, {1000, 1000, 0, 0});
        return wmf.Finish();
    };
    const auto opaqueCurves = Play(hatched(OPAQUE)).log->Only(UDIMSG_POLYCURVE);
    ASSERT_EQ(opaqueCurves.size(), 2u);
    ASSERT_EQ(opaqueCurves[1].fill->GetType(), TovFillType::MonoBitmap);
    EXPECT_EQ(opaqueCurves[1].fill->GetMonoBitmap().background, CLR_COLORSPEC::MakeRGB(0, 0, 255));
    const auto transparentCurves = Play(hatched(TRANSPARENT)).log->Only(UDIMSG_POLYCURVE);
    ASSERT_EQ(transparentCurves.size(), 2u);
    EXPECT_EQ(transparentCurves[1].fill->GetType(), TovFillType::Hatch);

    // A small distance is allowed, so that slight rounding in a colour still counts, while blended
    // pixels at the edges of the hatch lines match none of the colours.
    const auto count = [](const support::Picture& pixels, Rgba color) {
        return std::count_if(pixels.pixels.begin(), pixels.pixels.end(),
                             [&](Rgba p) { return support::ColorDistance(p, color) <= 8; });
    };
    const support::Picture opaque = support::MetafilePixels(support::MetafileKind::Classic, hatched(OPAQUE), 120, 120);
    // Not one red pixel may show through in opaque mode, and below no blue one may appear in
    // transparent mode. The lower limits on the other colours keep an empty picture from passing.
    EXPECT_EQ(count(opaque, Rgba{255, 0, 0}), 0);
    EXPECT_GT(count(opaque, Rgba{0, 0, 255}), 400);
    const support::Picture transparent =
        support::MetafilePixels(support::MetafileKind::Classic, hatched(TRANSPARENT), 120, 120);
    EXPECT_EQ(count(transparent, Rgba{0, 0, 255}), 0);
    EXPECT_GT(count(transparent, Rgba{255, 0, 0}), 400);
    EXPECT_GT(count(transparent, Rgba{0, 0, 0}), 100);
}

// The lines of moves and lines keep the pen, the mapping and the clip of their time: a restore, a change of the
// window and a clip rectangle that come after them do not reach back to them.
TEST(WmfOtherWriters, LinesKeepThePenMappingAndClipOfTheirTime) {
    const auto start = [](WmfBuilder& w) {
        w.Record(kSetMapMode, {MM_ANISOTROPIC}).Record(kSetWindowExt, {100, 100});
        // The save comes before the selection, so a restore of -1 goes back to the default black
        // pen while the line in red is still waiting to be drawn.
        w.Record(kCreatePen, {PS_SOLID, 2, 0, 0xFF, 0}).Record(kSaveDc, {}).Record(kSelectObject, {0});
        // Parameters go y first: a line down from (50, 10) to (50, 90).
        w.Record(kMoveTo, {10, 50}).Record(kLineTo, {90, 50});
    };
    WmfBuilder restored;
    start(restored);
    // The restore has to send the waiting line out before it changes the pen. Otherwise both lines
    // would arrive as one curve, or the first one in black.
    restored.Record(kRestoreDc, {-1}).Record(kLineTo, {90, 90});
    const Played afterRestore = Play(restored.Finish());
    const auto lines = afterRestore.log->Only(UDIMSG_POLYCURVE);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].outline->color, CLR_COLORSPEC::MakeRGB(255, 0, 0));
    EXPECT_EQ(lines[1].outline->color, CLR_COLORSPEC::MakeRGB(0, 0, 0));

    WmfBuilder moved;
    start(moved);
    // The origin moves to x 50. Had the first line been mapped when it was sent and not when it
    // was recorded, its end at x 50 would have landed at 0.
    moved.Record(kSetWindowOrg, {0, 50}).Record(kLineTo, {90, 90});
    const auto shifted = Play(moved.Finish()).log->Only(UDIMSG_POLYCURVE);
    ASSERT_EQ(shifted.size(), 2u);
    // A unit is 999 document units; the first line ends at x 50 before the window moves, the second at 40 after.
    EXPECT_NEAR(shifted[0].points.back().x, 50 * 999, 2);
    EXPECT_NEAR(shifted[1].points.back().x, 40 * 999, 2);

    WmfBuilder clipped;
    start(clipped);
    // The two lines form one curve, sent before the clip is pushed. The rectangle from 60 to 80
    // lies wholly outside the clip of 0 to 20 but still goes to the port, which is what brings the
    // waiting clip out.
    clipped.Record(kLineTo, {10, 90}).Record(kIntersectClipRect, {20, 20, 0, 0}).Record(kRectangle, {80, 80, 60, 60});
    EXPECT_THAT(Play(clipped.Finish()).log->Ids(),
                ::testing::ElementsAre(UDIMSG_SETSOURCECOLORCONTEXT, UDIMSG_POLYCURVE, UDIMSG_ADDCLIPPINGREGION,
                                       UDIMSG_POLYCURVE, UDIMSG_REMOVELASTCLIPPINGREGION));

    // On pixels, the red line stays whole beside the clip that came after it.
    const support::Picture pixels = support::MetafilePixels(support::MetafileKind::Classic, clipped.Finish(), 100, 100);
    EXPECT_LE(support::ColorDistance(pixels.At(50, 50), Rgba{255, 0, 0}), 8) << pixels.At(50, 50);
}

// A dashed pen thinner than the hairline draws as a hairline whose dashes count in pixels of the screen, 1/96 inch.
TEST(WmfOtherWriters, ThinDashesCountInScreenPixels) {
    // A window 4000 units wide on 100 pixels: a unit is a fortieth of a pixel, a screen pixel some 6.6 pixels.
    WmfBuilder wmf;
    wmf.Record(kSetMapMode, {MM_ANISOTROPIC}).Record(kSetWindowExt, {800, 4000});
    // One unit is 99900 / 4000, about 25 document units, so this pen falls far below the hairline
    // of 762. A solid pen of width 30 keeps its width in PenWidthsFollowTheHorizontalScale; the
    // dashed one is raised.
    wmf.Record(kCreatePen, {PS_DASH, 1, 0, 0, 0}).Record(kSelectObject, {0});
    wmf.Record(kPolyline, {2, 0, 400, 4000, 400});
    const auto curves = Play(wmf.Finish()).log->Only(UDIMSG_POLYCURVE);
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_EQ(curves[0].outline->width, 762);
    // An inch is 254000 document units, and 254000 / 96 is 2645.8, rounded to 2646. Dashes
    // measured by the pen's own width would be too short to tell apart.
    EXPECT_EQ(curves[0].outline->dashUnit, 2646u);

    // Dashes of 5 screen pixels, some 33 pixels here, with gaps as long.
    const support::Picture pixels = support::MetafilePixels(support::MetafileKind::Classic, wmf.Finish(), 100, 20);
    // The first dash covers about 0 to 33 and the first gap 33 to 66. The ranges stay a few pixels
    // inside both, so that softened ends do not decide the test.
    EXPECT_GT(support::InkedIn(pixels, 2, 30), 20);
    EXPECT_EQ(support::InkedIn(pixels, 36, 62), 0);
}

}  // namespace
