// The enhanced-metafile player, fed metafiles written byte by byte and watched through a recording port.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <numbers>
#include <optional>
#include <thread>

#include "import/metafile/emf_builder.h"
#include "import/metafile/recorded_play.h"
#include "support/platform/host.h"
#include "support/platform/paths.h"
#include "support/recording_port.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/import/metafile.h"
#include "vekgfx/port/factory.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/dc/context.h"
#include "vekplatform/dc/drawing.h"
#include "vekplatform/font/font_engine.h"
#include "vekplatform/font/font_informer.h"
#include "vekplatform/font/glyphs.h"
#include "vekplatform/math/vector.h"
#include "vekplatform/memory/handle.h"

namespace {

using support::EmfBuilder;
using support::RecordingBackEnd;
using ::testing::ElementsAre;

// Record types and values, by the published numbers.
constexpr uint32_t kPolygon = 3;
constexpr uint32_t kPolyline = 4;
constexpr uint32_t kSetWindowExt = 9;
constexpr uint32_t kSetWindowOrg = 10;
constexpr uint32_t kSetViewportExt = 11;
constexpr uint32_t kSetViewportOrg = 12;
constexpr uint32_t kSetMapMode = 17;
constexpr uint32_t kSetRop2 = 20;
constexpr uint32_t kMoveTo = 27;
constexpr uint32_t kIntersectClipRect = 30;
constexpr uint32_t kSaveDc = 33;
constexpr uint32_t kRestoreDc = 34;
constexpr uint32_t kSetWorldTransform = 35;
constexpr uint32_t kModifyWorldTransform = 36;
constexpr uint32_t kSelectObject = 37;
constexpr uint32_t kCreatePen = 38;
constexpr uint32_t kCreateBrush = 39;
constexpr uint32_t kDeleteObject = 40;
constexpr uint32_t kEllipse = 42;
constexpr uint32_t kRectangle = 43;
constexpr uint32_t kLineTo = 54;
constexpr uint32_t kBeginPath = 59;
constexpr uint32_t kEndPath = 60;
constexpr uint32_t kFillPath = 62;
constexpr uint32_t kExtSelectClipRgn = 75;

using support::Played;

constexpr tagRECT kDestination = support::kPlayDestination;

Played Play(const std::vector<uint8_t>& bytes, bool keepAspect = false,
            const std::function<void(support::PortScript&)>& script = {}, tagRECT destination = kDestination) {
    return support::PlayEmf(bytes, {UDIPORT_GENERIC, script, destination, keepAspect});
}

void AddTriangle(EmfBuilder& emf, tagPOINT a, tagPOINT b, tagPOINT c, uint32_t type = kPolygon) {
    emf.Begin(type).I32(0).I32(0).I32(0).I32(0).U32(3);
    for (const tagPOINT& p : {a, b, c})
        emf.I32(p.x).I32(p.y);
    emf.End();
}

void AddXform(EmfBuilder& emf, uint32_t type, std::initializer_list<float> xform, uint32_t mode = 0) {
    emf.Begin(type);
    for (float v : xform)
        emf.F32(v);
    if (type == kModifyWorldTransform)
        emf.U32(mode);
    emf.End();
}

/// The mapping of a point worked out step by step, in the precision that the steps use: the world transform, the
/// window-to-viewport scale in single precision, the fit of the bounds into the destination, the frame's shift and the
/// vertical mirror about the destination's middle.
struct Mapping {
    double world[6] = {1, 0, 0, 1, 0, 0};  // eM11, eM12, eM21, eM22, eDx, eDy
    tagPOINT windowOrigin{};
    tagSIZE windowExtent{1, 1};
    tagPOINT viewportOrigin{};
    tagSIZE viewportExtent{1, 1};
    bool keepAspect = false;

    TamMath::Vector2d operator()(tagPOINT p) const {
        double x = p.x * world[0] + p.y * world[2] + world[4];
        double y = p.x * world[1] + p.y * world[3] + world[5];
        float sx = static_cast<float>(viewportExtent.cx) / static_cast<float>(windowExtent.cx);
        float sy = static_cast<float>(viewportExtent.cy) / static_cast<float>(windowExtent.cy);
        if (keepAspect) {
            const float m = std::min(std::fabs(sx), std::fabs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
        x = (x - windowOrigin.x) * sx + viewportOrigin.x;
        y = (y - windowOrigin.y) * sy + viewportOrigin.y;
        const float fit = 99900.0f / 999.0f;
        x *= fit;
        y *= fit;
        return {x, 2 * 49950.0 - y};
    }
};

CLR_COLORSPEC ColorOfRef(uint32_t color) {
    return CLR_COLORSPEC::MakeRGB(color & 0xFF, color >> 8 & 0xFF, color >> 16 & 0xFF);
}

void ExpectNear(tagPOINT got, TamMath::Vector2d want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1.0) << what;
    EXPECT_NEAR(got.y, want.y, 1.0) << what;
}

TEST(EmfPlayer, MapsPointsThroughWorldWindowViewportAndFit) {
    constexpr tagPOINT a{10, 20}, b{-30, 70}, c{400, -5};
    struct Case {
        const char* name;
        std::function<void(EmfBuilder&)> records;
        Mapping mapping;
        bool keepAspect = false;
    };
    const Case cases[] = {
        {"text mode", [](EmfBuilder&) {}, {}},
        {"text mode keeps its extents",
         [](EmfBuilder& e) {
             e.Record(kSetWindowExt, {5, 7});
             e.Record(kSetViewportExt, {3, 2});
         },
         {}},
        {"anisotropic with a mirrored window",
         [](EmfBuilder& e) {
             e.Record(kSetMapMode, {8});
             e.Record(kSetWindowExt, {200, -100});
             e.Record(kSetViewportExt, {100, 100});
             e.Record(kSetWindowOrg, {50, 50});
             e.Record(kSetViewportOrg, {10, 500});
         },
         {.windowOrigin = {50, 50},
          .windowExtent = {200, -100},
          .viewportOrigin = {10, 500},
          .viewportExtent = {100, 100}}},
        {"a zero window extent is ignored",
         [](EmfBuilder& e) {
             e.Record(kSetMapMode, {8});
             e.Record(kSetWindowExt, {3, 3});
             e.Record(kSetWindowExt, {0, 9});
             e.Record(kSetViewportExt, {6, 9});
         },
         {.windowExtent = {3, 3}, .viewportExtent = {6, 9}}},
        {"keep aspect takes the smaller scale",
         [](EmfBuilder& e) {
             e.Record(kSetMapMode, {8});
             e.Record(kSetWindowExt, {100, 100});
             e.Record(kSetViewportExt, {200, -100});
         },
         {.windowExtent = {100, 100}, .viewportExtent = {200, -100}, .keepAspect = true},
         true},
        {"the world transform applies first",
         [](EmfBuilder& e) {
             AddXform(e, kSetWorldTransform, {0.5f, 0.25f, -0.75f, 2.0f, 30, -40});
         },
         {.world = {0.5, 0.25, -0.75, 2.0, 30, -40}}},
        {"left multiply puts the new transform first",
         [](EmfBuilder& e) {
             AddXform(e, kSetWorldTransform, {2, 0, 0, 2, 0, 0});
             AddXform(e, kModifyWorldTransform, {1, 0, 0, 1, 10, 0}, 2);
         },
         {.world = {2, 0, 0, 2, 20, 0}}},
        {"right multiply puts it last",
         [](EmfBuilder& e) {
             AddXform(e, kSetWorldTransform, {2, 0, 0, 2, 0, 0});
             AddXform(e, kModifyWorldTransform, {1, 0, 0, 1, 10, 0}, 3);
         },
         {.world = {2, 0, 0, 2, 10, 0}}},
        {"nested saves come back in turn",
         [](EmfBuilder& e) {
             e.Record(kSetWindowOrg, {5, 5});
             e.Record(kSaveDc, {});
             e.Record(kSetWindowOrg, {7, 7});
             e.Record(kSaveDc, {});
             AddXform(e, kSetWorldTransform, {3, 0, 0, 3, 0, 0});
             e.Record(kRestoreDc, {-1});
             e.Record(kRestoreDc, {-1});
         },
         {.windowOrigin = {5, 5}}},
    };
    for (const Case& test : cases) {
        EmfBuilder emf;
        test.records(emf);
        AddTriangle(emf, a, b, c);
        const Played played = Play(emf.Finish(), test.keepAspect);
        EXPECT_EQ(played.result, 0u) << test.name;
        const auto curves = played.log->Only(UDIMSG_POLYCURVE);
        ASSERT_EQ(curves.size(), 1u) << test.name;
        ASSERT_EQ(curves[0].points.size(), 4u) << test.name;
        ExpectNear(curves[0].points[0], test.mapping(a), test.name);
        ExpectNear(curves[0].points[1], test.mapping(b), test.name);
        ExpectNear(curves[0].points[2], test.mapping(c), test.name);
    }
}

// The frame, in pixels of the reference device (one a hundredth of a millimetre here), is what lands on the
// destination, whatever part of it the drawing's bounds cover.
TEST(EmfPlayer, ThePictureFrameLandsOnTheDestination) {
    struct Case {
        const char* name;
        std::initializer_list<int32_t> bounds;
        std::initializer_list<int32_t> frame;
        bool olderHeader = false;
    };
    const Case cases[] = {
        {"bounds that are the frame", {0, 0, 199, 99}, {0, 0, 199, 99}},
        {"bounds smaller than the frame", {10, 10, 50, 30}, {0, 0, 199, 99}},
        {"bounds away from the origin", {120, 60, 160, 80}, {0, 0, 199, 99}},
        {"a frame away from the origin", {100, 50, 299, 149}, {100, 50, 299, 149}},
        // Its description lies where the micrometres of a later header would: the millimetres give the pixel.
        {"an older header with a description", {10, 10, 50, 30}, {0, 0, 199, 99}, true},
    };
    constexpr tagRECT kTarget{1000, 26000, 21000, 1000};
    for (const Case& test : cases) {
        EmfBuilder emf(test.bounds, test.frame);
        if (test.olderHeader)
            emf.OlderHeader(u"Sketch of a house, page one");
        const tagRECT frame{test.frame.begin()[0], test.frame.begin()[1], test.frame.begin()[2], test.frame.begin()[3]};
        AddTriangle(emf, {frame.left, frame.top}, {frame.right, frame.top}, {frame.right, frame.bottom});
        const Played played = Play(emf.Finish(), false, {}, kTarget);
        const auto curves = played.log->Only(UDIMSG_POLYCURVE);
        ASSERT_EQ(curves.size(), 1u) << test.name;
        // The frame's corners go to the destination's: top left, top right, bottom right.
        EXPECT_NEAR(curves[0].points[0].x, kTarget.left, 1) << test.name;
        EXPECT_NEAR(curves[0].points[0].y, kTarget.top, 1) << test.name;
        EXPECT_NEAR(curves[0].points[1].x, kTarget.right, 1) << test.name;
        EXPECT_NEAR(curves[0].points[2].y, kTarget.bottom, 1) << test.name;
    }
}

/// Logical units in the default mapping of these tests: 100 document units each, y turned over.
tagPOINT Logical(tagPOINT document) {
    return {document.x / 100, (99900 - document.y) / 100};
}

TEST(EmfPlayer, EllipsesAndArcsLieOnTheirEllipse) {
    constexpr tagRECT box{100, 200, 900, 700};  // 800 x 500 logical units
    const double cx = 500, cy = 450, rx = 400, ry = 250;
    constexpr uint32_t kArc = 45;
    constexpr uint32_t kPie = 47;
    EmfBuilder emf;
    emf.Record(kEllipse, {box.left, box.top, box.right, box.bottom});
    emf.Record(kArc, {box.left, box.top, box.right, box.bottom, 900, 450, 500, 100});
    emf.Record(kPie, {box.left, box.top, box.right, box.bottom, 900, 450, 500, 100});
    const Played played = Play(emf.Finish());
    const auto curves = played.log->Only(UDIMSG_POLYCURVE);
    ASSERT_EQ(curves.size(), 3u);
    // The whole ellipse: centre, start, four quarters, centre.
    EXPECT_THAT(curves[0].nodeTypes,
                ElementsAre(0x04, 0x0C, 0xC0, 0xC0, 0x84, 0xC0, 0xC0, 0x84, 0xC0, 0xC0, 0x84, 0xC0, 0xC0, 0x88, 0x04));
    EXPECT_EQ(curves[0].points.size(), 15u);
    for (const auto& curve : curves) {
        // Sample each cubic and measure its distance from the ellipse, within 1 percent of the larger radius.
        for (size_t i = 0; i + 3 < curve.points.size(); ++i) {
            if ((curve.nodeTypes[i + 1] & 0xC0) != 0xC0)
                continue;
            const auto at = [&](size_t k) { return Logical(curve.points[i + k]); };
            const tagPOINT p0 = at(0), p1 = at(1), p2 = at(2), p3 = at(3);
            for (double t = 0; t <= 1; t += 0.125) {
                const double u = 1 - t;
                const double x = u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x;
                const double y = u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y;
                const double radial = std::hypot((x - cx) / rx, (y - cy) / ry);
                // One percent of the larger radius, in the units of the smaller one.
                EXPECT_NEAR(radial, 1.0, 0.01 * rx / ry);
            }
            i += 2;
        }
    }
    // The pie runs from its centre to the arc's start and closes back to the centre.
    EXPECT_EQ(curves[2].nodeTypes[1], 0x44);
    EXPECT_EQ(curves[2].nodeTypes.back(), 0x48);
    // The arc is not filled, the pie is.
    EXPECT_EQ(curves[1].fill->GetType(), TovFillType::None);
    EXPECT_EQ(curves[2].fill->GetType(), TovFillType::Uniform);
}

/// A pen record: index, style, width, colour.
void AddPen(EmfBuilder& emf, uint32_t index, uint32_t width, uint32_t color) {
    emf.Record(kCreatePen,
               {static_cast<int32_t>(index), 0, static_cast<int32_t>(width), 0, static_cast<int32_t>(color)});
}

void AddBrush(EmfBuilder& emf, uint32_t index, uint32_t style, uint32_t color, uint32_t hatch = 0) {
    emf.Record(kCreateBrush, {static_cast<int32_t>(index), static_cast<int32_t>(style), static_cast<int32_t>(color),
                              static_cast<int32_t>(hatch)});
}

TEST(EmfPlayer, EachShapeIsDrawnWithTheObjectsSelectedAtItsTime) {
    // Forty pens and forty brushes alive at once, made in scattered order, selected and deleted in another; the
    // usual "select the new, delete the old" keeps the new one.
    EmfBuilder emf({0, 0, 999, 999}, {0, 0, 999, 999}, 100);
    std::vector<uint32_t> order;
    for (uint32_t i = 0; i < 40; ++i)
        order.push_back((i * 17) % 40);
    for (const uint32_t k : order) {
        AddPen(emf, 1 + k, 1, 0x010000 * k);
        AddBrush(emf, 41 + k, 0, 0x000100 * k + 1);
    }
    std::vector<uint32_t> drawn;
    for (uint32_t i = 0; i < 40; ++i) {
        const uint32_t k = (i * 23) % 40;
        emf.Record(kSelectObject, {static_cast<int32_t>(1 + k)});
        emf.Record(kSelectObject, {static_cast<int32_t>(41 + k)});
        if (i > 0) {
            const uint32_t previous = ((i - 1) * 23) % 40;
            emf.Record(kDeleteObject, {static_cast<int32_t>(1 + previous)});
            emf.Record(kDeleteObject, {static_cast<int32_t>(41 + previous)});
        }
        AddTriangle(emf, {0, 0}, {10, 0}, {10, 10});
        drawn.push_back(k);
    }
    const Played played = Play(emf.Finish());
    EXPECT_EQ(played.result, 0u);
    const auto curves = played.log->Only(UDIMSG_POLYCURVE);
    ASSERT_EQ(curves.size(), drawn.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
        const uint32_t k = drawn[i];
        EXPECT_EQ(curves[i].outline->color, ColorOfRef(0x010000 * k)) << "shape " << i;
        EXPECT_EQ(curves[i].fill->GetUniform().color, ColorOfRef(0x000100 * k + 1)) << "shape " << i;
    }
}

TEST(EmfPlayer, DeletingTheSelectedPenGoesBackToBlack) {
    EmfBuilder emf;
    AddPen(emf, 1, 1, 0x0000FF);
    emf.Record(kSelectObject, {1});
    emf.Record(kDeleteObject, {1});
    AddTriangle(emf, {0, 0}, {10, 0}, {10, 10});
    const auto curves = Play(emf.Finish()).log->Only(UDIMSG_POLYCURVE);
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_EQ(curves[0].outline->color, ColorOfRef(0));
}

TEST(EmfPlayer, HatchesArriveAsTwoColourFillsWithTheDiagonalsExchanged) {
    constexpr uint32_t kHatched = 2;
    // Rows of the platform's hatches as a bitmap stores them, bottom row first, a set bit on the white ground.
    struct Case {
        uint32_t hatch;
        uint32_t drawnAs;
    };
    for (const auto [hatch, drawnAs] : {Case{0, 0}, {1, 1}, {2, 3}, {3, 2}, {4, 4}, {5, 5}}) {
        EmfBuilder emf;
        AddBrush(emf, 1, kHatched, 0x00FF00, hatch);
        emf.Record(kSelectObject, {1});
        AddTriangle(emf, {0, 0}, {10, 0}, {10, 10});
        // The fill borrows the pattern, which lives while the brush does: read it as the shape arrives.
        std::vector<uint8_t> bitmap;
        const auto curves = Play(emf.Finish(), false, [&](support::PortScript& script) {
                                script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
                                    if (id != UDIMSG_POLYCURVE)
                                        return;
                                    const TOV_FILL* fill =
                                        static_cast<UDI_POLYCURVE*>(payload)->attrib->GetPrimaryFill();
                                    const HMEM block = fill->GetMonoBitmap().bitmap;
                                    const auto* bytes = static_cast<const uint8_t*>(MEMMANLock(block));
                                    if (bytes)
                                        bitmap.assign(bytes, bytes + MEMMANSize(block));
                                    MEMMANUnlock(block);
                                };
                            }).log->Only(UDIMSG_POLYCURVE);
        ASSERT_EQ(curves.size(), 1u);
        const TOV_FILL& fill = *curves[0].fill;
        ASSERT_EQ(fill.GetType(), TovFillType::MonoBitmap) << hatch;
        EXPECT_EQ(fill.GetMonoBitmap().foreground, CLR_COLORSPEC::MakeRGB(0, 255, 0));
        EXPECT_EQ(fill.GetMonoBitmap().background, CLR_COLORSPEC::MakeRGB(255, 255, 255));
        ASSERT_EQ(bitmap.size(), 64u);
        // 40 bytes of header, two colours, then eight rows of two bytes.
        for (int row = 0; row < 8; ++row) {
            const int y = 7 - row;  // from the top
            for (int x = 0; x < 8; ++x) {
                const bool line = drawnAs == 0   ? y == 3
                                  : drawnAs == 1 ? x == 4
                                  : drawnAs == 2 ? x == y
                                  : drawnAs == 3 ? x + y == 7
                                  : drawnAs == 4 ? (y == 3 || x == 4)
                                                 : (x == y || x + y == 7);
                const bool white = bitmap[48 + 2 * row] & (0x80 >> x);
                EXPECT_EQ(!white, line) << "hatch " << hatch << " at " << x << "," << y;
            }
        }
    }
}

/// How many regions are on the port after each message, from the messages that pushed, popped and cleared them.
int ClipDepthAtEnd(const support::PortLog& log) {
    int depth = 0;
    for (const auto& message : log.messages) {
        if (message.id == UDIMSG_ADDCLIPPINGREGION)
            ++depth;
        else if (message.id == UDIMSG_REMOVELASTCLIPPINGREGION)
            --depth;
        else if (message.id == UDIMSG_CLEARCLIPPING)
            depth = 0;
        EXPECT_GE(depth, 0);
    }
    return depth;
}

TEST(EmfPlayer, TheMaskIdiomClipsTheSecondPassToTheMask) {
    EmfBuilder emf;
    emf.Record(kSetRop2, {7});
    AddTriangle(emf, {0, 0}, {10, 0}, {10, 10});  // first XOR pass: not drawn
    emf.Record(kSetRop2, {13});
    AddTriangle(emf, {0, 0}, {20, 0}, {20, 20});  // the mask
    emf.Record(kSetRop2, {7});
    AddTriangle(emf, {0, 0}, {30, 0}, {30, 30});  // drawn inside the mask
    emf.Record(kSetRop2, {13});
    AddTriangle(emf, {0, 0}, {40, 0}, {40, 40});  // drawn, unclipped
    const Played played = Play(emf.Finish());
    EXPECT_EQ(played.result, 0u);
    EXPECT_THAT(played.log->Ids(), ElementsAre(UDIMSG_SETSOURCECOLORCONTEXT, UDIMSG_ADDCLIPPINGREGION, UDIMSG_POLYCURVE,
                                               UDIMSG_REMOVELASTCLIPPINGREGION, UDIMSG_POLYCURVE));
    const auto regions = played.log->Only(UDIMSG_ADDCLIPPINGREGION);
    ExpectNear(regions[0].points[1], Mapping{}({20, 0}), "mask");
}

TEST(EmfPlayer, RestoresAndTheEndOfPlayTakeOffWhatWasPushedSinceTheSave) {
    struct Case {
        const char* name;
        std::function<void(EmfBuilder&)> records;
    };
    const auto clip = [](EmfBuilder& e) { e.Record(kIntersectClipRect, {0, 0, 50, 50}); };
    const Case cases[] = {
        {"a restore pops what came after its save",
         [&](EmfBuilder& e) {
             clip(e);
             e.Record(kSaveDc, {});
             clip(e);
             clip(e);
             e.Record(kRestoreDc, {-1});
         }},
        {"a restore with nothing new pops nothing",
         [&](EmfBuilder& e) {
             e.Record(kSaveDc, {});
             e.Record(kRestoreDc, {-1});
             clip(e);
         }},
        {"an unfinished idiom leaves its mask to the end",
         [&](EmfBuilder& e) {
             e.Record(kSetRop2, {7});
             e.Record(kSetRop2, {13});
             AddTriangle(e, {0, 0}, {20, 0}, {20, 20});
             AddTriangle(e, {0, 0}, {20, 0}, {20, 20});
         }},
        {"a region record of another program",
         [&](EmfBuilder& e) {
             e.Begin(kExtSelectClipRgn).U32(32 + 32).U32(5);
             e.U32(32).U32(1).U32(2).U32(32).I32(0).I32(0).I32(30).I32(30);
             e.I32(0).I32(0).I32(10).I32(10).I32(20).I32(20).I32(30).I32(30);
             e.End();
         }},
    };
    for (const Case& test : cases) {
        EmfBuilder emf;
        test.records(emf);
        const Played played = Play(emf.Finish());
        EXPECT_EQ(played.result, 0u) << test.name;
        EXPECT_EQ(ClipDepthAtEnd(*played.log), 0) << test.name;
        int pops = 0;
        for (const auto& message : played.log->messages)
            pops += message.id == UDIMSG_REMOVELASTCLIPPINGREGION;
        const int pushes = static_cast<int>(played.log->Only(UDIMSG_ADDCLIPPINGREGION).size());
        EXPECT_EQ(pops, pushes) << test.name;
    }
}

// A clip rectangle that the port refuses does not stop the play, and what was never pushed is not taken off: a restore
// after it, or the end of the play, leaves the caller's own clips alone.
TEST(EmfPlayer, AClipRectangleThePortRefusedIsNotTakenOff) {
    EmfBuilder emf;
    emf.Record(kSaveDc, {});
    emf.Record(kIntersectClipRect, {0, 0, 50, 50});
    emf.Record(kRestoreDc, {-1});
    emf.Record(kIntersectClipRect, {0, 0, 60, 60});
    AddTriangle(emf, {0, 0}, {10, 0}, {10, 10});
    const Played played = Play(
        emf.Finish(), false, [](support::PortScript& script) { script.Fail(UDIMSG_ADDCLIPPINGREGION, UDIRC_FAILED); });
    EXPECT_EQ(played.result, 0u);
    EXPECT_THAT(played.log->Ids(), ElementsAre(UDIMSG_SETSOURCECOLORCONTEXT, UDIMSG_ADDCLIPPINGREGION,
                                               UDIMSG_ADDCLIPPINGREGION, UDIMSG_POLYCURVE));
}

TEST(EmfPlayer, ARegionOfTwoRectanglesIsOneRegionOfTenPoints) {
    EmfBuilder emf;
    emf.Begin(kExtSelectClipRgn).U32(32 + 32).U32(5);
    emf.U32(32).U32(1).U32(2).U32(32).I32(0).I32(0).I32(30).I32(30);
    emf.I32(0).I32(0).I32(10).I32(10).I32(20).I32(20).I32(30).I32(30);
    emf.End();
    const Played played = Play(emf.Finish());
    const auto regions = played.log->Only(UDIMSG_ADDCLIPPINGREGION);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0].points.size(), 10u);
}

TEST(EmfPlayer, AnOwnWriterRegionMakesTheNextShapeTheClip) {
    EmfBuilder emf({0, 0, 999, 999}, {0, 0, 999, 999}, 64, u"PexorEMF");
    emf.Begin(kExtSelectClipRgn).U32(32 + 16).U32(5);
    emf.U32(32).U32(1).U32(1).U32(16).I32(0).I32(0).I32(10).I32(10).I32(0).I32(0).I32(10).I32(10);
    emf.End();
    AddTriangle(emf, {0, 0}, {10, 0}, {10, 10});
    AddTriangle(emf, {0, 0}, {20, 0}, {20, 20});
    emf.Record(kExtSelectClipRgn, {0, 5});
    const Played played = Play(emf.Finish());
    EXPECT_EQ(played.result, 0u);
    EXPECT_THAT(played.log->Ids(), ElementsAre(UDIMSG_SETSOURCECOLORCONTEXT, UDIMSG_ADDCLIPPINGREGION, UDIMSG_POLYCURVE,
                                               UDIMSG_CLEARCLIPPING));
    EXPECT_EQ(played.log->Only(UDIMSG_ADDCLIPPINGREGION)[0].clipMode, kClipModeReplace);

    // A port that cannot clear its clip does not end the play: the regions that the play pushed come off one by
    // one, and what follows is drawn unclipped.
    EmfBuilder cleared({0, 0, 999, 999}, {0, 0, 999, 999}, 64, u"PexorEMF");
    for (int32_t side : {10, 20}) {
        cleared.Begin(kExtSelectClipRgn).U32(32 + 16).U32(5);
        cleared.U32(32).U32(1).U32(1).U32(16).I32(0).I32(0).I32(side).I32(side).I32(0).I32(0).I32(side).I32(side);
        cleared.End();
        AddTriangle(cleared, {0, 0}, {side, 0}, {side, side});
    }
    cleared.Record(kExtSelectClipRgn, {0, 5});
    AddTriangle(cleared, {0, 0}, {30, 0}, {30, 30});
    const Played refused = Play(cleared.Finish(), false,
                                [](support::PortScript& script) { script.Fail(UDIMSG_CLEARCLIPPING, UDIRC_FAILED); });
    EXPECT_EQ(refused.result, 0u);
    EXPECT_THAT(refused.log->Ids(),
                ElementsAre(UDIMSG_SETSOURCECOLORCONTEXT, UDIMSG_ADDCLIPPINGREGION, UDIMSG_ADDCLIPPINGREGION,
                            UDIMSG_CLEARCLIPPING, UDIMSG_REMOVELASTCLIPPINGREGION, UDIMSG_REMOVELASTCLIPPINGREGION,
                            UDIMSG_POLYCURVE));
}

// Filling a path draws no outline, stroking it no fill; both together draw both.
TEST(EmfPlayer, PathRecordsFillAndStrokeAsTheyAreNamed) {
    const struct {
        uint32_t record;
        bool filled, outlined;
    } cases[] = {{kFillPath, true, false}, {kFillPath + 1, true, true}, {kFillPath + 2, false, true}};
    for (const auto& test : cases) {
        EmfBuilder emf;
        emf.Record(kBeginPath, {});
        emf.Record(kMoveTo, {0, 0});
        emf.Record(kLineTo, {100, 0});
        emf.Record(kLineTo, {100, 100});
        emf.Record(kEndPath, {});
        emf.Record(test.record, {0, 0, 100, 100});
        const auto curves = Play(emf.Finish()).log->Only(UDIMSG_POLYCURVE);
        ASSERT_EQ(curves.size(), 1u) << test.record;
        const bool filled = curves[0].fill && curves[0].fill->GetType() != TovFillType::None;
        const bool outlined = curves[0].outline && curves[0].outline->type != kOutlineNone;
        EXPECT_EQ(filled, test.filled) << test.record;
        EXPECT_EQ(outlined, test.outlined) << test.record;
    }
}

TEST(EmfPlayer, MalformedRecordsStopThePlay) {
    struct Case {
        const char* name;
        std::function<void(EmfBuilder&)> record;
    };
    const Case cases[] = {
        {"more points than the record holds",
         [](EmfBuilder& e) { e.Begin(kPolygon).I32(0).I32(0).I32(0).I32(0).U32(1000).I32(1).I32(2).End(); }},
        {"a count of polygons beyond the record",
         [](EmfBuilder& e) { e.Begin(8).I32(0).I32(0).I32(0).I32(0).U32(0x40000000).U32(3).End(); }},
        {"polygon counts that ask for more points than given",
         [](EmfBuilder& e) {
             e.Begin(8).I32(0).I32(0).I32(0).I32(0).U32(1).U32(2).U32(3).I32(0).I32(0).I32(1).I32(1).End();
         }},
        {"region rectangles beyond the record",
         [](EmfBuilder& e) {
             e.Begin(kExtSelectClipRgn).U32(48).U32(5).U32(32).U32(1).U32(100).U32(0).I32(0).I32(0).I32(1).I32(1);
             e.I32(0).I32(0).I32(1).I32(1).End();
         }},
        {"a restore without a save", [](EmfBuilder& e) { e.Record(kRestoreDc, {-1}); }},
        {"a second header", [](EmfBuilder& e) { e.Begin(1).I32(0).I32(0).I32(1).I32(1).End(); }},
        {"an object index beyond the table", [](EmfBuilder& e) { AddPen(e, 5000, 1, 0); }},
        {"a string beyond the record",
         [](EmfBuilder& e) {
             e.Begin(84).I32(0).I32(0).I32(0).I32(0).U32(1).F32(1).F32(1);
             e.I32(0).I32(0).U32(100).U32(76).U32(0).I32(0).I32(0).I32(0).I32(0).U32(0).End();
         }},
        {"a bitmap beyond the record",
         [](EmfBuilder& e) {
             e.Begin(81).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).I32(4).I32(4);
             e.U32(80).U32(40).U32(120).U32(64).U32(0).U32(0xCC0020).I32(4).I32(4).End();
         }},
    };
    for (const Case& test : cases) {
        EmfBuilder emf;
        test.record(emf);
        AddTriangle(emf, {0, 0}, {20, 0}, {20, 20});
        const Played played = Play(emf.Finish());
        EXPECT_EQ(played.result, 1u) << test.name;
        EXPECT_TRUE(played.log->Only(UDIMSG_POLYCURVE).empty()) << test.name;
    }
}

TEST(EmfPlayer, ARefusedColourContextDrawsNothing) {
    EmfBuilder emf;
    AddTriangle(emf, {0, 0}, {20, 0}, {20, 20});
    const Played played = Play(emf.Finish(), false, [](support::PortScript& script) {
        script.Fail(UDIMSG_SETSOURCECOLORCONTEXT, UDIRC_STOPPED);
    });
    EXPECT_EQ(played.result, 5u);
    EXPECT_THAT(played.log->Ids(), ElementsAre(UDIMSG_SETSOURCECOLORCONTEXT));
}

TEST(EmfPlayer, AFigureOfMovesAndLinesIsSentAfterTheShapesDrawnMeanwhile) {
    EmfBuilder emf;
    emf.Record(kLineTo, {10, 10});
    emf.Record(kRectangle, {0, 0, 5, 5});
    emf.Record(kMoveTo, {50, 50});
    emf.Record(kLineTo, {60, 60});
    const Played played = Play(emf.Finish());
    EXPECT_EQ(played.result, 0u);
    const auto curves = played.log->Only(UDIMSG_POLYCURVE);
    ASSERT_EQ(curves.size(), 3u);
    EXPECT_EQ(curves[0].points.size(), 5u);  // the rectangle
    ExpectNear(curves[1].points[0], Mapping{}({0, 0}), "the figure starts at the first position");
    ExpectNear(curves[2].points[0], Mapping{}({50, 50}), "the last figure goes at the end");
    EXPECT_EQ(curves[2].fill->GetType(), TovFillType::None);
}

/// A poly record of `type` over `points`, 32-bit or, for the types from 85 on, 16-bit.
void AddPoly(EmfBuilder& emf, uint32_t type, std::initializer_list<tagPOINT> points) {
    emf.Begin(type).I32(0).I32(0).I32(0).I32(0).U32(static_cast<uint32_t>(points.size()));
    for (const tagPOINT& p : points) {
        if (type >= 85)
            emf.U16(static_cast<uint16_t>(p.x)).U16(static_cast<uint16_t>(p.y));
        else
            emf.I32(p.x).I32(p.y);
    }
    emf.End();
}

/// A poly-poly record of `type` with these counts over `points` (16-bit for the types from 90 on).
void AddPolyPoly(EmfBuilder& emf, uint32_t type, std::initializer_list<uint32_t> counts,
                 std::initializer_list<tagPOINT> points) {
    emf.Begin(type).I32(0).I32(0).I32(0).I32(0).U32(static_cast<uint32_t>(counts.size()));
    emf.U32(static_cast<uint32_t>(points.size()));
    for (const uint32_t count : counts)
        emf.U32(count);
    for (const tagPOINT& p : points) {
        if (type >= 90)
            emf.U16(static_cast<uint16_t>(p.x)).U16(static_cast<uint16_t>(p.y));
        else
            emf.I32(p.x).I32(p.y);
    }
    emf.End();
}

constexpr uint32_t kPolyBezier = 2;
constexpr uint32_t kPolyLineTo = 6;
constexpr uint32_t kPolyPolyline = 7;
constexpr uint32_t kPolyPolygon = 8;
constexpr uint32_t kRoundRect = 44;
constexpr uint32_t kArc = 45;
constexpr uint32_t kChord = 46;
constexpr uint32_t kPie = 47;
constexpr uint32_t kCloseFigure = 61;
constexpr uint32_t kStrokePath = 64;
constexpr uint32_t kPolyPolyline16 = 90;
constexpr uint32_t kPolyPolygon16 = 91;

// The node bytes of every kind of shape, of figures and of paths, and shapes drawn while a path is open.
TEST(EmfPlayer, ShapesAndPathsCarryTheirNodeBytes) {
    using Nodes = std::vector<NODETYPE>;
    struct Case {
        const char* name;
        std::function<void(EmfBuilder&)> records;
        std::vector<Nodes> curves;
    };
    const auto path = [](EmfBuilder& e, const std::function<void(EmfBuilder&)>& inside) {
        e.Record(kBeginPath, {});
        inside(e);
        e.Record(kEndPath, {});
        e.Record(kStrokePath, {0, 0, 100, 100});
    };
    const Case cases[] = {
        {"a polygon gets its closing point",
         [](EmfBuilder& e) {
             AddPoly(e, kPolygon, {{0, 0}, {10, 0}, {10, 10}});
         },
         {{0x0C, 0x44, 0x44, 0x48}}},
        {"a polygon that ends at its start gets none",
         [](EmfBuilder& e) {
             AddPoly(e, kPolygon, {{0, 0}, {10, 0}, {10, 10}, {0, 0}});
         },
         {{0x0C, 0x44, 0x44, 0x48}}},
        {"a curve of four points",
         [](EmfBuilder& e) {
             AddPoly(e, kPolyBezier, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
         },
         {{0x04, 0xC0, 0xC0, 0x84}}},
        {"a curve whose last segment lacks its end loses it",
         [](EmfBuilder& e) {
             AddPoly(e, kPolyBezier, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 5}, {6, 6}});
         },
         {{0x04, 0xC0, 0xC0, 0x84}}},
        {"16-bit polygons close each figure, empty ones are passed over",
         [](EmfBuilder& e) {
             AddPolyPoly(e, kPolyPolygon16, {3, 0, 3}, {{0, 0}, {10, 0}, {10, 10}, {20, 20}, {30, 20}, {30, 30}});
         },
         {{0x0C, 0x44, 0x48, 0x0C, 0x44, 0x48}}},
        {"16-bit polylines stay open",
         [](EmfBuilder& e) {
             AddPolyPoly(e, kPolyPolyline16, {2, 2}, {{0, 0}, {10, 0}, {20, 20}, {30, 20}});
         },
         {{0x04, 0x44, 0x04, 0x44}}},
        {"32-bit polylines are drawn as the 16-bit ones",
         [](EmfBuilder& e) {
             AddPolyPoly(e, kPolyPolyline, {2, 2}, {{0, 0}, {10, 0}, {20, 20}, {30, 20}});
         },
         {{0x04, 0x44, 0x04, 0x44}}},
        {"a rectangle",
         [](EmfBuilder& e) {
             e.Record(kRectangle, {0, 0, 10, 10});
         },
         {{0x0C, 0x44, 0x44, 0x44, 0x48}}},
        {"a round rectangle",
         [](EmfBuilder& e) {
             e.Record(kRoundRect, {0, 0, 100, 50, 20, 10});
         },
         {{0x0C, 0x44, 0xC0, 0xC0, 0x84, 0x44, 0xC0, 0xC0, 0x84, 0x44, 0xC0, 0xC0, 0x84, 0x44, 0xC0, 0xC0, 0x88}}},
        {"a chord of a quarter",
         [](EmfBuilder& e) {
             e.Record(kChord, {0, 0, 100, 100, 50, 100, 100, 50});
         },
         {{0x0C, 0x04, 0xC0, 0xC0, 0x84, 0x48}}},
        {"a pie of a quarter",
         [](EmfBuilder& e) {
             e.Record(kPie, {0, 0, 100, 100, 50, 100, 100, 50});
         },
         {{0x0C, 0x44, 0xC0, 0xC0, 0x84, 0x48}}},
        {"an arc in a box of no width",
         [](EmfBuilder& e) {
             e.Record(kArc, {10, 0, 10, 100, 10, 50, 10, 0});
         },
         {}},
        {"a rectangle in a path has no closed nodes",
         [&](EmfBuilder& e) { path(e, [](EmfBuilder& p) {
                                  p.Record(kRectangle, {0, 0, 10, 10});
                              }); },
         {{0x04, 0x44, 0x44, 0x44, 0x44}}},
        {"two runs of lines after one move make one figure",
         [&](EmfBuilder& e) {
             path(e, [](EmfBuilder& p) {
                 p.Record(kMoveTo, {0, 0});
                 AddPoly(p, kPolyLineTo, {{10, 0}, {10, 10}});
                 AddPoly(p, kPolyLineTo, {{0, 10}});
             });
         },
         {{0x04, 0x44, 0x44, 0x44}}},
        {"a figure closes to the start of its own subpath",
         [&](EmfBuilder& e) {
             path(e, [](EmfBuilder& p) {
                 p.Record(kMoveTo, {0, 0});
                 p.Record(kLineTo, {10, 0});
                 p.Record(kMoveTo, {50, 50});
                 p.Record(kLineTo, {60, 50});
                 p.Record(kLineTo, {60, 60});
                 p.Record(kCloseFigure, {});
             });
         },
         {{0x04, 0x44, 0x0C, 0x44, 0x44, 0x48}}},
        {"lines after a closed figure start a figure of their own",
         [&](EmfBuilder& e) {
             path(e, [](EmfBuilder& p) {
                 p.Record(kMoveTo, {0, 0});
                 p.Record(kLineTo, {10, 0});
                 p.Record(kLineTo, {10, 10});
                 p.Record(kCloseFigure, {});
                 p.Record(kLineTo, {20, 20});
                 AddPoly(p, kPolygon, {{30, 0}, {40, 0}, {40, 10}});
                 AddPoly(p, kPolyLineTo, {{50, 50}});
             });
         },
         {{0x0C, 0x44, 0x44, 0x48, 0x04, 0x44, 0x0C, 0x44, 0x44, 0x48, 0x04, 0x44}}},
        {"closing an empty path closes nothing",
         [&](EmfBuilder& e) { path(e, [](EmfBuilder& p) { p.Record(kCloseFigure, {}); }); },
         {}},
        {"an ellipse drawn while a path is open leaves the path alone",
         [&](EmfBuilder& e) {
             path(e, [](EmfBuilder& p) {
                 p.Record(kMoveTo, {0, 0});
                 p.Record(kLineTo, {100, 0});
                 p.Record(kEllipse, {0, 0, 50, 50});
                 p.Record(kRoundRect, {0, 0, 50, 50, 10, 10});
                 p.Record(kLineTo, {100, 100});
             });
         },
         {{0x04, 0x0C, 0xC0, 0xC0, 0x84, 0xC0, 0xC0, 0x84, 0xC0, 0xC0, 0x84, 0xC0, 0xC0, 0x88, 0x04},
          {0x0C, 0x44, 0xC0, 0xC0, 0x84, 0x44, 0xC0, 0xC0, 0x84, 0x44, 0xC0, 0xC0, 0x84, 0x44, 0xC0, 0xC0, 0x88},
          {0x04, 0x44, 0x44}}},
    };
    for (const Case& test : cases) {
        EmfBuilder emf;
        test.records(emf);
        const Played played = Play(emf.Finish());
        EXPECT_EQ(played.result, 0u) << test.name;
        const auto curves = played.log->Only(UDIMSG_POLYCURVE);
        std::vector<Nodes> got;
        for (const auto& curve : curves)
            got.push_back(curve.nodeTypes);
        EXPECT_EQ(got, test.curves) << test.name;
    }

    // The closing node of a figure lies on the start of its own subpath, and the next figure starts where the last
    // line ended.
    EmfBuilder emf;
    path(emf, [](EmfBuilder& p) {
        p.Record(kMoveTo, {0, 0});
        p.Record(kLineTo, {10, 0});
        p.Record(kMoveTo, {50, 50});
        p.Record(kLineTo, {60, 50});
        p.Record(kCloseFigure, {});
        p.Record(kLineTo, {70, 70});
    });
    const auto curves = Play(emf.Finish()).log->Only(UDIMSG_POLYCURVE);
    ASSERT_EQ(curves.size(), 1u);
    ASSERT_EQ(curves[0].points.size(), 7u);
    ExpectNear(curves[0].points[4], Mapping{}({50, 50}), "the closing node");
    ExpectNear(curves[0].points[5], Mapping{}({60, 50}), "the next figure starts at the current position");
}

// The brush fills the closed shapes and no line, whether it comes alone or with others.
TEST(EmfPlayer, OnlyClosedShapesAreFilled) {
    const struct {
        const char* name;
        std::function<void(EmfBuilder&)> record;
        bool filled;
    } cases[] = {
        {"a polyline",
         [](EmfBuilder& e) {
             AddPoly(e, kPolyline, {{0, 0}, {10, 0}, {10, 10}});
         },
         false},
        {"a curve",
         [](EmfBuilder& e) {
             AddPoly(e, kPolyBezier, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
         },
         false},
        {"16-bit polylines",
         [](EmfBuilder& e) {
             AddPolyPoly(e, kPolyPolyline16, {3, 3}, {{0, 0}, {10, 0}, {10, 10}, {20, 20}, {30, 20}, {30, 30}});
         },
         false},
        {"32-bit polylines",
         [](EmfBuilder& e) {
             AddPolyPoly(e, kPolyPolyline, {3, 3}, {{0, 0}, {10, 0}, {10, 10}, {20, 20}, {30, 20}, {30, 30}});
         },
         false},
        {"a polygon",
         [](EmfBuilder& e) {
             AddPoly(e, kPolygon, {{0, 0}, {10, 0}, {10, 10}});
         },
         true},
        {"16-bit polygons",
         [](EmfBuilder& e) {
             AddPolyPoly(e, kPolyPolygon16, {3, 3}, {{0, 0}, {10, 0}, {10, 10}, {20, 20}, {30, 20}, {30, 30}});
         },
         true},
    };
    for (const auto& c : cases) {
        EmfBuilder emf;
        c.record(emf);
        const auto curves = Play(emf.Finish()).log->Only(UDIMSG_POLYCURVE);
        ASSERT_EQ(curves.size(), 1u) << c.name;
        ASSERT_TRUE(curves[0].fill) << c.name;
        EXPECT_EQ(curves[0].fill->GetType() != TovFillType::None, c.filled) << c.name;
        EXPECT_TRUE(curves[0].outline) << c.name;
    }
}

// The corner size of a rounded rectangle is that of the ellipse whose quarters round it, limited to the box.
TEST(EmfPlayer, RoundedCornersAreQuartersOfTheirCornerEllipse) {
    const struct {
        const char* name;
        std::vector<int32_t> record;  // box left, top, right, bottom, corner width and height
        std::vector<tagPOINT> ends;   // of the top side and of the right side
    } cases[] = {
        {"corners of half their size", {0, 0, 100, 50, 20, 10}, {{10, 0}, {90, 0}, {100, 5}, {100, 45}}},
        {"a box given the other way round", {100, 50, 0, 0, 20, 10}, {{10, 0}, {90, 0}, {100, 5}, {100, 45}}},
        {"ends of half circles", {0, 0, 200, 50, 50, 50}, {{25, 0}, {175, 0}, {200, 25}, {200, 25}}},
        {"an ellipse larger than the box", {0, 0, 100, 50, 300, -80}, {{50, 0}, {50, 0}, {100, 25}, {100, 25}}},
    };
    for (const auto& c : cases) {
        EmfBuilder emf;
        emf.Begin(kRoundRect);
        for (const int32_t field : c.record)
            emf.I32(field);
        emf.End();
        const auto curves = Play(emf.Finish()).log->Only(UDIMSG_POLYCURVE);
        ASSERT_EQ(curves.size(), 1u) << c.name;
        ASSERT_EQ(curves[0].points.size(), 17u) << c.name;
        const std::vector<tagPOINT> ends{Logical(curves[0].points[0]), Logical(curves[0].points[1]),
                                         Logical(curves[0].points[4]), Logical(curves[0].points[5])};
        EXPECT_EQ(ends, c.ends) << c.name;
    }
}

// In the mask phase of the idiom the closed shapes become the mask, mapped like any shape; the others are drawn.
TEST(EmfPlayer, TheMaskIsMadeOfClosedShapesInDocumentUnits) {
    struct Case {
        const char* name;
        std::function<void(EmfBuilder&)> shape;
        bool masks;
    };
    const Case cases[] = {
        {"polygons",
         [](EmfBuilder& e) {
             AddPolyPoly(e, kPolyPolygon, {3}, {{20, 0}, {40, 0}, {40, 20}});
         },
         true},
        {"16-bit polylines",
         [](EmfBuilder& e) {
             AddPolyPoly(e, kPolyPolyline16, {3}, {{20, 0}, {40, 0}, {40, 20}});
         },
         true},
        {"an ellipse",
         [](EmfBuilder& e) {
             e.Record(kEllipse, {20, 0, 40, 20});
         },
         true},
        {"a round rectangle",
         [](EmfBuilder& e) {
             e.Record(kRoundRect, {20, 0, 40, 20, 0, 0});
         },
         true},
        {"a rectangle",
         [](EmfBuilder& e) {
             e.Record(kRectangle, {20, 0, 40, 20});
         },
         false},
        {"a polyline",
         [](EmfBuilder& e) {
             AddPoly(e, kPolyline, {{20, 0}, {40, 0}, {40, 20}});
         },
         false},
        {"a pie",
         [](EmfBuilder& e) {
             e.Record(kPie, {20, 0, 40, 20, 40, 10, 30, 20});
         },
         false},
    };
    for (const Case& test : cases) {
        EmfBuilder emf;
        emf.Record(kSetMapMode, {8});
        emf.Record(kSetWindowExt, {2, 2});
        emf.Record(kSetViewportExt, {1, 1});
        emf.Record(kSetRop2, {7});
        AddTriangle(emf, {0, 0}, {20, 0}, {20, 20});
        emf.Record(kSetRop2, {13});
        test.shape(emf);
        const Played played = Play(emf.Finish());
        EXPECT_EQ(played.result, 0u) << test.name;
        const auto regions = played.log->Only(UDIMSG_ADDCLIPPINGREGION);
        EXPECT_EQ(played.log->Only(UDIMSG_POLYCURVE).size(), test.masks ? 0u : 1u) << test.name;
        ASSERT_EQ(regions.size(), test.masks ? 1u : 0u) << test.name;
        if (!test.masks)
            continue;
        // The mask's box, at half scale: logical (20, 0) to (40, 20) lands on (10, 0) to (20, 10).
        const tagRECT box = VekCrv::GetLooseBBox(regions[0].points);
        const TamMath::Vector2d low = Mapping{}({10, 10}), high = Mapping{}({20, 0});
        EXPECT_NEAR(box.left, low.x, 1) << test.name;
        EXPECT_NEAR(box.bottom, low.y, 1) << test.name;
        EXPECT_NEAR(box.right, high.x, 1) << test.name;
        EXPECT_NEAR(box.top, high.y, 1) << test.name;
    }
}

// The end of the idiom takes its mask off; a port that will not take it off stops the play there.
TEST(EmfPlayer, ARefusedRemovalOfTheMaskStopsThePlay) {
    EmfBuilder emf;
    emf.Record(kSetRop2, {7});
    AddTriangle(emf, {0, 0}, {10, 0}, {10, 10});
    emf.Record(kSetRop2, {13});
    AddTriangle(emf, {0, 0}, {20, 0}, {20, 20});
    emf.Record(kSetRop2, {7});
    AddTriangle(emf, {0, 0}, {30, 0}, {30, 30});
    emf.Record(kSetRop2, {13});
    AddTriangle(emf, {0, 0}, {40, 0}, {40, 40});
    const Played played = Play(emf.Finish(), false, [](support::PortScript& script) {
        script.Fail(UDIMSG_REMOVELASTCLIPPINGREGION, UDIRC_FAILED);
    });
    EXPECT_EQ(played.result, 1u);
    EXPECT_THAT(played.log->Ids(), ElementsAre(UDIMSG_SETSOURCECOLORCONTEXT, UDIMSG_ADDCLIPPINGREGION, UDIMSG_POLYCURVE,
                                               UDIMSG_REMOVELASTCLIPPINGREGION));
}

// A shape of no points that is to become the next clip pushes nothing: an empty path leaves the flag to the next
// shape, an empty shape record ends it.
TEST(EmfPlayer, AnEmptyShapeIsNoClip) {
    struct Case {
        const char* name;
        std::function<void(EmfBuilder&)> empty;
        size_t regionPoints;  ///< Of the one region pushed, 0 for none.
    };
    const Case cases[] = {
        {"an empty path",
         [](EmfBuilder& e) {
             e.Record(kBeginPath, {});
             e.Record(kEndPath, {});
             e.Record(kFillPath, {0, 0, 0, 0});
         },
         4},
        {"polygons of no points",
         [](EmfBuilder& e) {
             AddPolyPoly(e, kPolyPolygon, {0, 0}, {{0, 0}, {5, 5}});
         },
         0},
    };
    for (const Case& test : cases) {
        EmfBuilder emf({0, 0, 999, 999}, {0, 0, 999, 999}, 64, u"PexorEMF");
        emf.Begin(kExtSelectClipRgn).U32(32 + 16).U32(5);
        emf.U32(32).U32(1).U32(1).U32(16).I32(0).I32(0).I32(10).I32(10).I32(0).I32(0).I32(10).I32(10);
        emf.End();
        test.empty(emf);
        AddTriangle(emf, {0, 0}, {10, 0}, {10, 10});
        const Played played = Play(emf.Finish());
        EXPECT_EQ(played.result, 0u) << test.name;
        const auto regions = played.log->Only(UDIMSG_ADDCLIPPINGREGION);
        ASSERT_EQ(regions.size(), test.regionPoints ? 1u : 0u) << test.name;
        if (test.regionPoints) {
            EXPECT_EQ(regions[0].points.size(), test.regionPoints) << test.name;
        }
        EXPECT_EQ(played.log->Only(UDIMSG_POLYCURVE).size(), test.regionPoints ? 0u : 1u) << test.name;
    }
}

}  // namespace

namespace {

/// Plays a file of the corpus into a recording port, as a host would, and gives the result.
uint32_t PlayFile(const std::string& path, std::shared_ptr<support::PortLog>* log = nullptr) {
    auto* backEnd = new RecordingBackEnd;
    if (log)
        *log = backEnd->log;
    const udi::PortPtr port(UDICreatePort(backEnd, {}));
    const std::u16string name(path.begin(), path.end());
    return EMF2UDI_PlayEMFFromFileName(port.get(), name.c_str(), &kDestination, 0, nullptr, 0);
}

TEST(EmfPlayer, PlaysTheCorpusAndLeavesTheClipAsItFoundIt) {
    const auto files = support::CorpusFiles("emf", ".emf");
    if (files.empty())
        GTEST_SKIP() << "no corpus";
    int drawn = 0;
    for (const std::string& file : files) {
        std::shared_ptr<support::PortLog> log;
        const uint32_t result = PlayFile(file, &log);
        EXPECT_LE(result, 1u) << file;
        EXPECT_EQ(ClipDepthAtEnd(*log), 0) << file;
        drawn += log->messages.size() > 1;
    }
    EXPECT_EQ(drawn, static_cast<int>(files.size()));
}

TEST(EmfPlayer, MalformedFilesEndInAResultCode) {
    const auto files = support::CorpusFiles("malformed", ".emf");
    if (files.empty())
        GTEST_SKIP() << "no corpus";
    for (const std::string& file : files) {
        std::shared_ptr<support::PortLog> log;
        EXPECT_LE(PlayFile(file, &log), 2u) << file;
        EXPECT_EQ(ClipDepthAtEnd(*log), 0) << file;
    }
    EXPECT_EQ(PlayFile("no such file.emf"), 2u);
}

}  // namespace

namespace {

/// An EMR_EXTTEXTOUTW of `text` at `reference`, with `spacing` when it is not empty.
void AddText(EmfBuilder& emf, std::u16string_view text, tagPOINT reference, std::vector<int32_t> spacing = {},
             uint32_t options = 0, tagRECT rectangle = {}) {
    constexpr uint32_t kTextOut = 84;
    constexpr uint32_t kStringOffset = 76;
    const auto count = static_cast<uint32_t>(text.size());
    const uint32_t stringBytes = (2 * count + 3) / 4 * 4;
    emf.Begin(kTextOut).I32(0).I32(0).I32(0).I32(0).U32(1).F32(1).F32(1);
    emf.I32(reference.x).I32(reference.y).U32(count).U32(kStringOffset).U32(options);
    emf.I32(rectangle.left).I32(rectangle.top).I32(rectangle.right).I32(rectangle.bottom);
    emf.U32(spacing.empty() ? 0 : kStringOffset + stringBytes);
    for (char16_t c : text)
        emf.U16(c);
    if (count % 2)
        emf.U16(0);
    for (int32_t dx : spacing)
        emf.I32(dx);
    emf.End();
}

Played PlayOn(UDIPORT_TYPE type, const std::vector<uint8_t>& bytes) {
    return support::PlayEmf(bytes, {type});
}

TEST(EmfPlayer, SpacedTextLandsOnTheMappedRunningSums) {
    constexpr uint32_t kSetTextAlign = 22;
    constexpr uint32_t kBaseline = 24;
    EmfBuilder emf;
    emf.Record(kSetTextAlign, {kBaseline});
    AddText(emf, u"Кот", {100, 200}, {30, 45, 60});
    const auto bytes = emf.Finish();

    // One run on a generic port, its positions relative to the first, which the matrix carries.
    const Played generic = PlayOn(UDIPORT_GENERIC, bytes);
    EXPECT_EQ(generic.result, 0u);
    const auto runs = generic.log->Only(UDIMSG_SIMPLETEXT);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, u"Кот");
    ASSERT_EQ(runs[0].points.size(), 3u);
    const TamMath::Vector2d origin = Mapping{}({100, 200});
    ASSERT_TRUE(runs[0].matrix);
    EXPECT_NEAR(runs[0].matrix->dx, origin.x, 1);
    EXPECT_NEAR(runs[0].matrix->dy, origin.y, 1);
    EXPECT_EQ(runs[0].points[0], (tagPOINT{0, 0}));
    EXPECT_NEAR(runs[0].points[1].x, 3000, 1);
    EXPECT_NEAR(runs[0].points[2].x, 7500, 1);
    EXPECT_EQ(runs[0].points[2].y, 0);
    // The box reaches further above the baseline, where the ascent lies, than below it.
    ASSERT_TRUE(runs[0].box);
    EXPECT_GT(runs[0].box->top - origin.y, origin.y - runs[0].box->bottom);

    // Character by character elsewhere, each at its place.
    const Played other = PlayOn(UDIPORT_RIP, bytes);
    const auto characters = other.log->Only(UDIMSG_SIMPLETEXT);
    ASSERT_EQ(characters.size(), 3u);
    constexpr std::array<double, 3> kOffsets{0, 3000, 7500};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(characters[i].text.size(), 1u);
        EXPECT_NEAR(characters[i].matrix->dx, origin.x + kOffsets[i], 1);
    }
}

// A refused path, or a refused character but the last of text sent one by one, is remembered and the rest still
// plays; any other refused drawing stops the play there.
TEST(EmfPlayer, AFailedDrawingStillLetsTheRestPlayButIsReported) {
    struct Case {
        const char* name;
        UDIPORT_TYPE type;
        std::function<void(EmfBuilder&)> drawing;
        UDIMSG_TYPE refused;
        int occurrence;
        UDI_RC answer;
        size_t curves, characters;  ///< Sent in all, the refused one included.
    };
    const auto path = [](EmfBuilder& e) {
        e.Record(kBeginPath, {});
        e.Record(kMoveTo, {0, 0});
        e.Record(kLineTo, {10, 10});
        e.Record(kLineTo, {0, 10});
        e.Record(kEndPath, {});
        e.Record(kFillPath, {0, 0, 10, 10});
    };
    const auto text = [](EmfBuilder& e) { AddText(e, u"AB", {10, 10}, {20, 20}); };
    const auto triangle = [](EmfBuilder& e) { AddTriangle(e, {0, 0}, {20, 0}, {20, 20}); };
    const Case cases[] = {
        {"a path", UDIPORT_GENERIC, path, UDIMSG_POLYCURVE, 0, UDIRC_FAILED, 2, 0},
        {"the first of two characters", UDIPORT_RIP, text, UDIMSG_SIMPLETEXT, 0, UDIRC_FAILED, 1, 2},
        {"the last of two characters", UDIPORT_RIP, text, UDIMSG_SIMPLETEXT, 1, UDIRC_FAILED, 0, 2},
        {"a polygon, for want of memory", UDIPORT_GENERIC, triangle, UDIMSG_POLYCURVE, 0, UDIRC_NOMEMORY, 1, 0},
    };
    for (const Case& test : cases) {
        EmfBuilder emf;
        test.drawing(emf);
        triangle(emf);
        const Played played =
            support::PlayEmf(emf.Finish(), {test.type, [&](support::PortScript& script) {
                                                script.FailAt(test.refused, test.answer, test.occurrence);
                                            }});
        EXPECT_EQ(played.result, 1u) << test.name;
        EXPECT_EQ(played.log->Only(UDIMSG_POLYCURVE).size(), test.curves) << test.name;
        EXPECT_EQ(played.log->Only(UDIMSG_SIMPLETEXT).size(), test.characters) << test.name;
    }
}

// The frame alone sets the fit: in a metafile of our own writer whose bounds reach above the origin, the shapes
// after a text are placed as those before it.
TEST(EmfPlayer, TextLeavesTheFitOfAnOwnWritersMetafileAlone) {
    for (const bool staleAtText : {false, true}) {
        EmfBuilder emf({0, -500, 999, 999}, {0, 0, 999, 999}, 64, u"PexorEMF");
        AddTriangle(emf, {0, 0}, {100, 0}, {100, 100});
        if (staleAtText)
            emf.Record(kSetViewportOrg, {0, 0});
        AddText(emf, u"A", {10, 10});
        AddTriangle(emf, {0, 0}, {100, 0}, {100, 100});
        const Played played = Play(emf.Finish());
        EXPECT_EQ(played.result, 0u);
        const auto curves = played.log->Only(UDIMSG_POLYCURVE);
        ASSERT_EQ(curves.size(), 2u);
        for (const auto& curve : curves)
            ExpectNear(curve.points[2], Mapping{}({100, 100}), staleAtText ? "stale" : "valid");
    }
}

TEST(EmfPlayer, EightBitTextUsesTheCodePage) {
    constexpr uint32_t kTextOutA = 83;
    constexpr uint32_t kCreateFont = 82;
    constexpr uint8_t kRussianCharSet = 204;
    EmfBuilder emf;
    // A font of the Cyrillic character set, 92 bytes of LOGFONTW after its index.
    emf.Begin(kCreateFont).U32(1).I32(-12).I32(0).I32(0).I32(0).I32(400);
    const uint8_t flags[8] = {0, 0, 0, kRussianCharSet, 0, 0, 0, 0};
    emf.Bytes(flags, sizeof flags);
    for (char16_t c : std::u16string_view(u"DejaVu Sans"))
        emf.U16(c);
    for (int i = 11; i < 32; ++i)
        emf.U16(0);
    emf.End();
    emf.Record(kSelectObject, {1});
    emf.Begin(kTextOutA).I32(0).I32(0).I32(0).I32(0).U32(1).F32(1).F32(1);
    emf.I32(10).I32(10).U32(3).U32(76).U32(0).I32(0).I32(0).I32(0).I32(0).U32(0);
    emf.Bytes("\xCA\xEE\xF2", 3);
    emf.End();
    auto* backEnd = new RecordingBackEnd;
    const auto log = backEnd->log;
    const udi::PortPtr port(UDICreatePort(backEnd, {}));
    const std::string path = support::OutputPath("cyrillic.emf");
    const auto bytes = emf.Finish();
    { std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size()); }
    const std::u16string name(path.begin(), path.end());
    EXPECT_EQ(EMF2UDI_PlayEMFFromFileName(port.get(), name.c_str(), &kDestination, 0, nullptr, 1251), 0u);
    const auto runs = log->Only(UDIMSG_SIMPLETEXT);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, u"Кот");
}

}  // namespace

namespace {

/// A metafile of most kinds of record: objects, shapes, a path, clips, the mask idiom, text.
std::vector<uint8_t> Medley() {
    EmfBuilder emf;
    emf.Record(kSetMapMode, {8});
    emf.Record(kSetWindowExt, {500, 500});
    emf.Record(kSetViewportExt, {999, -999});
    AddPen(emf, 1, 3, 0x0000FF);
    AddBrush(emf, 2, 2, 0x00FF00, 3);
    emf.Record(kSelectObject, {1});
    emf.Record(kSelectObject, {2});
    emf.Record(kSaveDc, {});
    emf.Record(kIntersectClipRect, {10, 10, 400, 400});
    emf.Record(kEllipse, {20, 20, 300, 200});
    emf.Record(kRestoreDc, {-1});
    emf.Record(kBeginPath, {});
    emf.Record(kMoveTo, {0, 0});
    emf.Record(kLineTo, {100, 0});
    emf.Record(kLineTo, {100, 100});
    emf.Record(61, {});  // close figure
    emf.Record(kEndPath, {});
    emf.Record(kFillPath, {0, 0, 100, 100});
    emf.Record(kSetRop2, {7});
    emf.Record(kSetRop2, {13});
    AddTriangle(emf, {0, 0}, {50, 0}, {50, 50});
    emf.Record(kSetRop2, {7});
    emf.Record(kRectangle, {0, 0, 60, 60});
    emf.Record(kSetRop2, {13});
    AddText(emf, u"Medley", {30, 300}, {10, 10, 10, 10, 10, 10});
    // A pattern fill of a block transfer, and a bitmap of one bit.
    emf.Begin(76).I32(0).I32(0).I32(0).I32(0).I32(5).I32(5).I32(50).I32(50).U32(0xF00021).I32(0).I32(0);
    emf.F32(1).F32(0).F32(0).F32(1).F32(0).F32(0).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0).End();
    emf.Begin(81).I32(0).I32(0).I32(0).I32(0).I32(60).I32(60).I32(0).I32(0).I32(2).I32(2);
    emf.U32(80).U32(48).U32(128).U32(8).U32(0).U32(0xCC0020).I32(40).I32(40);
    emf.U32(40).I32(2).I32(2).U16(1).U16(1).U32(0).U32(8).I32(0).I32(0).U32(2).U32(0);
    emf.U32(0).U32(0xFFFFFF).U32(0x40000000).U32(0x80000000);
    emf.End();
    emf.Record(kDeleteObject, {2});
    emf.Record(kDeleteObject, {1});
    return emf.Finish();
}

TEST(EmfPlayer, DamagedMetafilesEndInAResultCode) {
    const std::vector<uint8_t> original = Medley();
    ASSERT_EQ(Play(original).result, 0u);
    // Every byte after the header, in turn, set to values that make counts, offsets and indices hostile.
    uint32_t seed = 1;
    for (size_t at = 108; at < original.size(); ++at) {
        seed = seed * 1103515245 + 12345;
        for (const uint8_t value : {uint8_t{0xFF}, uint8_t{0x80}, static_cast<uint8_t>(seed >> 16)}) {
            std::vector<uint8_t> bytes = original;
            bytes[at] = value;
            HENHMETAFILE metafile = SetEnhMetaFileBits(bytes);
            if (!metafile)
                continue;
            auto* backEnd = new RecordingBackEnd;
            const auto log = backEnd->log;
            const udi::PortPtr port(UDICreatePort(backEnd, {}));
            EXPECT_LE(EMF2UDI_PlayEMFFromEnhMetaFileHandle(port.get(), metafile, &kDestination, 0), 2u) << at;
            EXPECT_EQ(ClipDepthAtEnd(*log), 0) << at;
            DeleteEnhMetaFile(metafile);
        }
    }
}

TEST(EmfPlayer, PlaysOnSeparatePortsSideBySide) {
    const std::vector<uint8_t> bytes = Medley();
    const size_t expected = Play(bytes).log->messages.size();
    std::vector<size_t> counts(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < counts.size(); ++i) {
        threads.emplace_back([&, i] {
            for (int round = 0; round < 5; ++round)
                counts[i] = Play(bytes).log->messages.size();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const size_t count : counts)
        EXPECT_EQ(count, expected);
}

}  // namespace

namespace {

/// A font record of `face` at an em of `em` logical units, turned by `escapement` tenths of a degree.
void AddFont(EmfBuilder& emf, uint32_t index, std::u16string_view face, int32_t em, int32_t escapement,
             uint8_t charSet = 0) {
    constexpr uint32_t kCreateFont = 82;
    emf.Begin(kCreateFont).U32(index).I32(-em).I32(0).I32(escapement).I32(escapement).I32(400);
    const uint8_t flags[8] = {0, 0, 0, charSet, 0, 0, 0, 0};
    emf.Bytes(flags, sizeof flags);
    for (size_t i = 0; i < 32; ++i)
        emf.U16(i < face.size() ? face[i] : 0);
    emf.End();
}

/// Where the run of "AB" with advances of 300 starts on a generic port, in document units.
TamMath::Vector2d OriginOf(uint32_t align, int32_t escapement) {
    constexpr uint32_t kSetTextAlign = 22;
    EmfBuilder emf;
    AddFont(emf, 1, u"DejaVu Sans", 100, escapement);
    emf.Record(kSelectObject, {1});
    emf.Record(kSetTextAlign, {static_cast<int32_t>(align)});
    AddText(emf, u"AB", {400, 500}, {300, 300});
    const auto runs = PlayOn(UDIPORT_GENERIC, emf.Finish()).log->Only(UDIMSG_SIMPLETEXT);
    EXPECT_EQ(runs.size(), 1u);
    return runs.empty() || !runs[0].matrix ? TamMath::Vector2d{} : runs[0].matrix->Origin();
}

// A stock font replaces the selected font; the default palette, numbered among the stock fonts, does not.
TEST(EmfPlayer, TheDefaultPaletteAmongTheStockFontsLeavesTheFontAlone) {
    constexpr int32_t kStock = static_cast<int32_t>(0x80000000u);
    constexpr int32_t kSystemFont = 13, kDefaultPalette = 15;
    const auto turnOf = [](std::optional<int32_t> stock) {
        EmfBuilder emf;
        AddFont(emf, 1, u"DejaVu Sans", 100, 900);
        emf.Record(kSelectObject, {1});
        if (stock)
            emf.Record(kSelectObject, {kStock | *stock});
        AddText(emf, u"AB", {400, 500}, {300, 300});
        const auto runs = PlayOn(UDIPORT_GENERIC, emf.Finish()).log->Only(UDIMSG_SIMPLETEXT);
        EXPECT_EQ(runs.size(), 1u);
        return runs.empty() || !runs[0].matrix ? 0.0 : std::atan2(runs[0].matrix->m21, runs[0].matrix->m11);
    };
    const double turned = turnOf(std::nullopt);
    EXPECT_NEAR(std::fabs(turned), std::numbers::pi / 2, 1e-3);
    EXPECT_NEAR(turnOf(kDefaultPalette), turned, 1e-6);
    EXPECT_NEAR(turnOf(kSystemFont), 0, 1e-6);
}

// Deleting a font gives the default font back only when the deleted one was selected: text after "select the new,
// delete the old" keeps the new font.
TEST(EmfPlayer, DeletingAFontThatIsNotSelectedKeepsTheSelectedOne) {
    struct Case {
        const char* name;
        std::optional<int32_t> deleted;
        bool turned;
    };
    const Case cases[] = {
        {"nothing deleted", std::nullopt, true},
        {"the other font deleted", 2, true},
        {"the selected font deleted", 1, false},
    };
    for (const Case& test : cases) {
        EmfBuilder emf;
        AddFont(emf, 1, u"DejaVu Sans", 100, 900);
        AddFont(emf, 2, u"DejaVu Sans", 100, 0);
        emf.Record(kSelectObject, {1});
        if (test.deleted)
            emf.Record(kDeleteObject, {*test.deleted});
        AddText(emf, u"AB", {400, 500}, {300, 300});
        const auto runs = PlayOn(UDIPORT_GENERIC, emf.Finish()).log->Only(UDIMSG_SIMPLETEXT);
        ASSERT_EQ(runs.size(), 1u) << test.name;
        ASSERT_TRUE(runs[0].matrix) << test.name;
        const double turn = std::atan2(runs[0].matrix->m21, runs[0].matrix->m11);
        EXPECT_NEAR(std::fabs(turn), test.turned ? std::numbers::pi / 2 : 0, 1e-3) << test.name;
    }
}

TEST(EmfPlayer, AlignmentAndEscapementMoveTheOriginByTheFontsMeasures) {
    constexpr uint32_t kTop = 0, kRight = 2, kCenter = 6, kBaseline = 24;
    // The measures of the same font, asked of the platform apart from the player.
    LOGFONTW font;
    font.lfHeight = -100;
    font.lfWeight = 400;
    const std::u16string_view face = u"DejaVu Sans";
    std::copy(face.begin(), face.end(), font.lfFaceName.begin());
    HDC screen = GetDC(nullptr);
    HFONT handle = CreateFontIndirectW(font);
    SelectObject(screen, handle);
    TEXTMETRICW metrics{};
    ASSERT_TRUE(GetTextMetricsW(screen, metrics));
    DeleteObject(handle);
    const vek::OwnedFont measured(CFMBeginFontAccessFromParams(nullptr, face, 0, 400, false, 100, 0));
    ASSERT_TRUE(measured);
    const CGlbChar b{u'B'};
    int32_t widthOfB = 0;
    ASSERT_TRUE(CFMGetCharWidths(measured.get(), std::span(&b, 1), std::span(&widthOfB, 1)));

    constexpr double kUnit = 100;  // document units in a logical unit here
    const TamMath::Vector2d baseline = OriginOf(kBaseline, 0);
    ExpectNear({static_cast<int32_t>(baseline.x), static_cast<int32_t>(baseline.y)}, Mapping{}({400, 500}), "baseline");
    const TamMath::Vector2d top = OriginOf(kTop, 0);
    EXPECT_NEAR(top.x, baseline.x, 1);
    EXPECT_NEAR(top.y, baseline.y - metrics.tmAscent * kUnit, 1);
    const double width = 300 + widthOfB;
    EXPECT_NEAR(OriginOf(kBaseline | kRight, 0).x, baseline.x - width * kUnit, 1);
    EXPECT_NEAR(OriginOf(kBaseline | kCenter, 0).x, baseline.x - std::trunc(width / 2) * kUnit, 1);
    // Turned a quarter, top alignment moves the origin across the baseline, which now runs upward.
    const TamMath::Vector2d turned = OriginOf(kTop, 900);
    EXPECT_NEAR(std::fabs(turned.x - baseline.x), metrics.tmAscent * kUnit, 1);
    EXPECT_NEAR(turned.y, baseline.y, 1);
}

// Text that updates the current position goes on where the last text ended when it is left-aligned; centred, the
// position moves by half the width, and right-aligned text ends where the position was.
TEST(EmfPlayer, TextThatUpdatesThePositionGoesOnWhereTheLastEnded) {
    constexpr uint32_t kSetTextAlign = 22;
    constexpr uint32_t kUpdateCp = 1, kRight = 2, kCenter = 6, kBaseline = 24;
    const auto runsOf = [](uint32_t align) {
        EmfBuilder emf;
        AddFont(emf, 1, u"DejaVu Sans", 100, 0);
        emf.Record(kSelectObject, {1});
        emf.Record(kSetTextAlign, {static_cast<int32_t>(align | kUpdateCp | kBaseline)});
        emf.Record(kMoveTo, {100, 500});
        AddText(emf, u"AB", {0, 0}, {300, 300});
        AddText(emf, u"AB", {0, 0}, {300, 300});
        std::vector<double> starts;
        for (const auto& run : PlayOn(UDIPORT_GENERIC, emf.Finish()).log->Only(UDIMSG_SIMPLETEXT))
            starts.push_back(run.matrix ? run.matrix->Origin().x : 0);
        EXPECT_EQ(starts.size(), 2u) << align;
        return starts.size() == 2 ? starts[1] - starts[0] : 0.0;
    };
    // Each run is 300 units of spacing and the width of its last letter long; a logical unit is 100 here.
    const double left = runsOf(0);
    EXPECT_GT(left, 300 * 100);
    EXPECT_LT(left, 400 * 100);
    EXPECT_NEAR(runsOf(kCenter), std::trunc(left / 100 / 2) * 100, 100);
    EXPECT_NEAR(runsOf(kRight), 0, 1);
}

// The box of the text, by which ports cut it, holds its glyphs above the baseline also when the window turns the y
// axis up.
TEST(EmfPlayer, TheBoxOfTextStandsAboveItsBaselineInAWindowWithYUp) {
    constexpr uint32_t kSetTextAlign = 22;
    constexpr uint32_t kBaseline = 24;
    for (const bool yUp : {false, true}) {
        EmfBuilder emf;
        emf.Record(kSetMapMode, {MM_ANISOTROPIC});
        emf.Record(kSetWindowExt, {1000, yUp ? -1000 : 1000});
        emf.Record(kSetViewportExt, {1000, 1000});
        AddFont(emf, 1, u"DejaVu Sans", 100, 0);
        emf.Record(kSelectObject, {1});
        emf.Record(kSetTextAlign, {static_cast<int32_t>(kBaseline)});
        AddText(emf, u"HH", {400, yUp ? -500 : 500}, {100, 100});
        const auto runs = PlayOn(UDIPORT_GENERIC, emf.Finish()).log->Only(UDIMSG_SIMPLETEXT);
        ASSERT_EQ(runs.size(), 1u) << yUp;
        ASSERT_TRUE(runs[0].box && runs[0].matrix) << yUp;
        const double baseline = runs[0].matrix->Origin().y;
        EXPECT_GT(runs[0].box->top, baseline + 30 * 100) << yUp;
        EXPECT_LE(runs[0].box->bottom, baseline) << yUp;
    }
}

// A clipped run's box is cut by the record's rectangle where that rectangle lies in the picture, wherever the text
// stands; a rectangle that leaves nothing of the box keeps it whole. The rectangle of an unclipped run moves nothing.
TEST(EmfPlayer, TheRectangleOfAClippedRunCutsItsBoxWhereTheRectangleLies) {
    constexpr uint32_t kSetTextAlign = 22;
    constexpr uint32_t kBaseline = 24;
    constexpr uint32_t kOpaque = 2, kClipped = 4;
    constexpr int32_t kUnit = 100;  // document units in a logical unit here
    struct Run {
        tagRECT box{};
        tagPOINT origin{};
    };
    const auto runOf = [](tagPOINT at, uint32_t options, tagRECT rectangle, bool yUp = false) {
        EmfBuilder emf;
        if (yUp) {
            emf.Record(kSetMapMode, {MM_ANISOTROPIC});
            emf.Record(kSetWindowExt, {1000, -1000});
            emf.Record(kSetViewportExt, {1000, 1000});
        }
        AddFont(emf, 1, u"DejaVu Sans", 100, 0);
        emf.Record(kSelectObject, {1});
        emf.Record(kSetTextAlign, {static_cast<int32_t>(kBaseline)});
        AddText(emf, u"HHHH", at,
                options == kOpaque ? std::vector<int32_t>{} : std::vector<int32_t>{100, 100, 100, 100}, options,
                rectangle);
        const auto runs = PlayOn(UDIPORT_GENERIC, emf.Finish()).log->Only(UDIMSG_SIMPLETEXT);
        EXPECT_EQ(runs.size(), 1u);
        Run run;
        if (runs.size() == 1 && runs[0].box && runs[0].matrix) {
            run.box = *runs[0].box;
            run.origin = {static_cast<int32_t>(runs[0].matrix->Origin().x),
                          static_cast<int32_t>(runs[0].matrix->Origin().y)};
        }
        return run;
    };
    for (const tagPOINT at : {tagPOINT{0, 0}, tagPOINT{400, 500}, tagPOINT{3000, 2000}}) {
        const Run whole = runOf(at, 0, {});
        ASSERT_GT(whole.box.right - whole.box.left, 300 * kUnit);

        // Cut 150 logical units right of the reference point, and below and above far beyond the glyphs.
        const Run cut = runOf(at, kClipped, {at.x - 50, at.y - 400, at.x + 150, at.y + 400});
        EXPECT_EQ(cut.box.left, whole.box.left) << at.x;
        EXPECT_NEAR(cut.box.right, whole.origin.x + 150 * kUnit, 1) << at.x;
        EXPECT_EQ(cut.box.top, whole.box.top) << at.x;
        EXPECT_EQ(cut.box.bottom, whole.box.bottom) << at.x;

        // A cut through the glyphs 30 units above the baseline, which lies at the bottom of the box here.
        const Run low = runOf(at, kClipped, {at.x - 50, at.y - 30, at.x + 5000, at.y + 400});
        EXPECT_EQ(low.box.left, whole.box.left) << at.x;
        EXPECT_EQ(low.box.right, whole.box.right) << at.x;
        EXPECT_NEAR(low.box.top, whole.origin.y + 30 * kUnit, 1) << at.x;
        EXPECT_EQ(low.box.bottom, whole.box.bottom) << at.x;

        const Run apart = runOf(at, kClipped, {at.x + 6000, at.y + 6000, at.x + 7000, at.y + 7000});
        EXPECT_EQ(apart.box.left, whole.box.left) << at.x;
        EXPECT_EQ(apart.box.right, whole.box.right) << at.x;

        // Placed by the font's advances, the first character stands on the reference point, not on a corner of the
        // rectangle that an opaque run carries.
        const Run plain = runOf(at, kOpaque, {});
        const Run opaque = runOf(at, kOpaque, {at.x + 200, at.y - 300, at.x + 900, at.y + 100});
        EXPECT_EQ(opaque.origin.x, plain.origin.x) << at.x;
        EXPECT_EQ(opaque.origin.y, plain.origin.y) << at.x;
        EXPECT_EQ(opaque.box.left, plain.box.left) << at.x;
        EXPECT_EQ(opaque.box.bottom, plain.box.bottom) << at.x;
    }

    // In a window whose y axis runs up, the glyphs lie at larger logical y than their baseline.
    const tagPOINT at{400, -500};
    const Run whole = runOf(at, 0, {}, true);
    const Run cut = runOf(at, kClipped, {at.x - 50, at.y + 400, at.x + 150, at.y - 400}, true);
    EXPECT_GT(cut.box.right, whole.origin.x);
    EXPECT_LT(cut.box.right, whole.box.right);
    EXPECT_EQ(cut.box.top, whole.box.top);
    const Run low = runOf(at, kClipped, {at.x - 50, at.y + 30, at.x + 5000, at.y - 400}, true);
    EXPECT_GT(low.box.top, whole.origin.y);
    EXPECT_LT(low.box.top, whole.box.top);
    EXPECT_EQ(low.box.bottom, whole.box.bottom);
}

// However large, an escapement turns the text as its remainder within a turn does.
TEST(EmfPlayer, EscapementsBeyondATurnTurnAsTheirRemainder) {
    const auto runOf = [](int32_t escapement) {
        EmfBuilder emf;
        AddFont(emf, 1, u"DejaVu Sans", 100, escapement);
        emf.Record(kSelectObject, {1});
        AddText(emf, u"AB", {400, 500}, {300, 300});
        const Played played = PlayOn(UDIPORT_GENERIC, emf.Finish());
        EXPECT_EQ(played.result, 0u) << escapement;
        const auto runs = played.log->Only(UDIMSG_SIMPLETEXT);
        EXPECT_EQ(runs.size(), 1u) << escapement;
        return runs.empty() || !runs[0].matrix ? MATRIX{} : *runs[0].matrix;
    };
    // A whole number of degrees: 214,748,364 degrees leave 84.
    const std::pair<int32_t, int32_t> cases[] = {{36450, 450}, {-36450, -450}, {INT32_MAX, 840}, {INT32_MIN, -840}};
    for (const auto& [escapement, remainder] : cases) {
        const MATRIX got = runOf(escapement), want = runOf(remainder);
        EXPECT_NEAR(got.m11, want.m11, 1e-9) << escapement;
        EXPECT_NEAR(got.m21, want.m21, 1e-9) << escapement;
        EXPECT_NEAR(got.dx, want.dx, 1) << escapement;
        EXPECT_NEAR(got.dy, want.dy, 1) << escapement;
    }
}

// Glyph numbers of the font are drawn and spaced as the glyphs they name; Hebrew is shaped into glyphs for a port
// that takes characters one by one.
TEST(EmfPlayer, GlyphIndicesAndRightToLeftTextArriveAsGlyphs) {
    constexpr uint32_t kGlyphIndexOption = 0x10;
    constexpr uint32_t kSelectObject = 37;
    const vek::OwnedFont font(CFMBeginFontAccessFromParams(nullptr, u"DejaVu Sans", 0, 400, false, 100, 0));
    ASSERT_TRUE(font);
    const auto shapedH = CFMCreateFontInformer(font.get())->Shape(u"H");
    ASSERT_EQ(shapedH.size(), 1u);
    const uint16_t h = shapedH[0].index;
    ASSERT_NE(h, 0);
    ASSERT_NE(h, u'H');
    const auto play = [](std::u16string_view text, uint32_t options, uint8_t charSet, UDIPORT_TYPE type) {
        EmfBuilder emf;
        AddFont(emf, 1, u"DejaVu Sans", 100, 0, charSet);
        emf.Record(kSelectObject, {1});
        AddText(emf, text, {100, 500}, {}, options);
        return PlayOn(type, emf.Finish()).log->Only(UDIMSG_SIMPLETEXT);
    };
    const auto characters = play(u"HH", 0, 0, UDIPORT_RIP);
    const std::u16string indices{char16_t{h}, char16_t{h}};
    const auto glyphs = play(indices, kGlyphIndexOption, 0, UDIPORT_RIP);
    ASSERT_EQ(characters.size(), 2u);
    ASSERT_EQ(glyphs.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(characters[i].matrix && glyphs[i].matrix);
        EXPECT_NEAR(glyphs[i].matrix->dx, characters[i].matrix->dx, 1) << i;
    }

    constexpr uint8_t kHebrew = 177;
    const auto shaped = play(u"שלום", 0, kHebrew, UDIPORT_RIP);
    ASSERT_EQ(shaped.size(), 4u);
    // The glyphs come as they are seen: the last letter on the left, the first on the right.
    const vek::OwnedFont hebrew(CFMBeginFontAccessFromParams(nullptr, u"DejaVu Sans", kHebrew, 400, false, 100, 0));
    ASSERT_TRUE(hebrew);
    const auto informer = CFMCreateFontInformer(hebrew.get());
    ASSERT_EQ(shaped.front().text.size(), 1u);
    EXPECT_EQ(shaped.front().text[0], informer->Shape(u"ם").at(0).index);
    EXPECT_EQ(shaped.back().text[0], informer->Shape(u"ש").at(0).index);
    ASSERT_TRUE(shaped.front().matrix && shaped.back().matrix);
    EXPECT_LT(shaped.front().matrix->dx, shaped.back().matrix->dx);
    EXPECT_EQ(play(u"שלום", 0, kHebrew, UDIPORT_GENERIC).size(), 1u);
}

}  // namespace

// Metafiles as other programs write them: each case is drawn on a recording port and on Skia's pixels.
namespace {

using support::InkedIn;
using support::Rgba;

constexpr uint32_t kSetBkMode = 18;
constexpr uint32_t kSetTextAlign = 22;
constexpr uint32_t kSetBkColor = 25;
constexpr int32_t kStock = static_cast<int32_t>(0x80000000u);
constexpr int32_t kNullPen = kStock | 8;
constexpr int32_t kRegionAnd = 1, kRegionCopy = 5;
constexpr uint32_t kRedRef = 0x0000FF, kBlueRef = 0xFF0000;
constexpr Rgba kRedPixel{255, 0, 0}, kBluePixel{0, 0, 255}, kWhitePixel{255, 255, 255};

/// A solid brush of `color` selected, and no pen.
void FillWith(EmfBuilder& emf, uint32_t index, uint32_t color) {
    AddBrush(emf, index, 0, color);
    emf.Record(kSelectObject, {static_cast<int32_t>(index)});
    emf.Record(kSelectObject, {kNullPen});
}

/// A region record of the one rectangle `r`, combined with the clip by `mode`.
void AddClipRegion(EmfBuilder& emf, tagRECT r, int32_t mode) {
    emf.Begin(kExtSelectClipRgn).U32(32 + 16).U32(static_cast<uint32_t>(mode));
    emf.U32(32).U32(1).U32(1).U32(16).I32(r.left).I32(r.top).I32(r.right).I32(r.bottom);
    emf.I32(r.left).I32(r.top).I32(r.right).I32(r.bottom);
    emf.End();
}

bool IsNear(Rgba got, Rgba want) {
    return support::ColorDistance(got, want) <= 8;
}

// Bounds that cover only part of the frame neither magnify the picture nor move it: the frame is what fills the
// destination.
TEST(EmfOtherWriters, TheFrameAndNotTheBoundsIsThePicture) {
    EmfBuilder emf({100, 50, 199, 99}, {0, 0, 200, 100});
    FillWith(emf, 1, kRedRef);
    emf.Record(kRectangle, {100, 50, 200, 100});
    const auto curves = support::PlayEmf(emf.Finish()).log->Only(UDIMSG_POLYCURVE);
    ASSERT_EQ(curves.size(), 1u);
    const tagRECT box = VekCrv::GetLooseBBox(curves[0].points);
    EXPECT_NEAR(box.left, 49950, 1);
    EXPECT_NEAR(box.right, 99900, 1);
    EXPECT_NEAR(box.bottom, 0, 1);
    EXPECT_NEAR(box.top, 49950, 1);

    // The lower right quarter of the frame is the lower right quarter of the picture.
    const support::Picture pixels = support::MetafilePixels(support::MetafileKind::Enhanced, emf.Finish(), 40, 20);
    EXPECT_EQ(pixels.At(30, 5), kRedPixel);
    for (const auto& [x, y] : {std::pair{10, 5}, {10, 15}, {30, 15}})
        EXPECT_EQ(pixels.At(x, y), kWhitePixel) << x << ", " << y;
}

// A region or a clip path that replaces the clip takes off the narrower clip of a clip rectangle, also when it is a
// reset without a region, whatever the port makes of clip modes; one that intersects comes on top; a restore brings
// back what the saved state had.
TEST(EmfOtherWriters, ARegionThatReplacesTheClipTakesOffTheOlderOne) {
    const auto clipRect = [](EmfBuilder& e) { e.Record(kIntersectClipRect, {0, 0, 10, 10}); };
    const auto triangle = [](EmfBuilder& e) { AddTriangle(e, {0, 0}, {500, 0}, {500, 500}); };
    const auto clipPath = [](EmfBuilder& e, int32_t mode) {
        constexpr uint32_t kSelectClipPath = 67;
        e.Record(kBeginPath, {});
        e.Record(kRectangle, {0, 0, 600, 600});
        e.Record(kEndPath, {});
        e.Record(kSelectClipPath, {mode});
    };
    constexpr auto kAdd = UDIMSG_ADDCLIPPINGREGION, kRemove = UDIMSG_REMOVELASTCLIPPINGREGION;
    constexpr auto kShape = UDIMSG_POLYCURVE, kContext = UDIMSG_SETSOURCECOLORCONTEXT;
    struct Case {
        const char* name;
        std::function<void(EmfBuilder&)> records;
        std::vector<UDIMSG_TYPE> ids;
    };
    const Case cases[] = {
        {"a reset",
         [&](EmfBuilder& e) {
             clipRect(e);
             e.Record(kExtSelectClipRgn, {0, kRegionCopy});
             triangle(e);
         },
         {kContext, kAdd, kRemove, kShape}},
        {"a region that replaces",
         [&](EmfBuilder& e) {
             clipRect(e);
             AddClipRegion(e, {0, 0, 600, 600}, kRegionCopy);
             triangle(e);
         },
         {kContext, kAdd, kRemove, kAdd, kShape, kRemove}},
        {"a region that intersects",
         [&](EmfBuilder& e) {
             clipRect(e);
             AddClipRegion(e, {0, 0, 600, 600}, kRegionAnd);
             triangle(e);
         },
         {kContext, kAdd, kAdd, kShape, kRemove, kRemove}},
        {"a path that replaces",
         [&](EmfBuilder& e) {
             clipRect(e);
             clipPath(e, kRegionCopy);
             triangle(e);
         },
         {kContext, kAdd, kRemove, kAdd, kShape, kRemove}},
        {"a path that intersects",
         [&](EmfBuilder& e) {
             clipRect(e);
             clipPath(e, kRegionAnd);
             triangle(e);
         },
         {kContext, kAdd, kAdd, kShape, kRemove, kRemove}},
        {"a restore after a reset",
         [&](EmfBuilder& e) {
             clipRect(e);
             e.Record(kSaveDc, {});
             e.Record(kExtSelectClipRgn, {0, kRegionCopy});
             triangle(e);
             e.Record(kRestoreDc, {-1});
             triangle(e);
         },
         {kContext, kAdd, kRemove, kShape, kAdd, kShape, kRemove}},
    };
    for (const Case& test : cases) {
        EmfBuilder emf;
        test.records(emf);
        const Played played = Play(emf.Finish());
        EXPECT_EQ(played.result, 0u) << test.name;
        EXPECT_EQ(played.log->Ids(), test.ids) << test.name;
        const auto regions = played.log->Only(kAdd);
        if (std::string_view(test.name) == "a restore after a reset") {
            ASSERT_EQ(regions.size(), 2u);
            EXPECT_EQ(regions[1].points, regions[0].points) << "the saved clip comes back as it was";
        }
    }

    // On pixels: after the reset the whole frame is drawn, not the corner that the rectangle left.
    EmfBuilder emf;
    clipRect(emf);
    emf.Record(kExtSelectClipRgn, {0, kRegionCopy});
    FillWith(emf, 1, kRedRef);
    emf.Record(kRectangle, {0, 0, 1000, 1000});
    const support::Picture pixels = support::MetafilePixels(support::MetafileKind::Enhanced, emf.Finish(), 20, 20);
    EXPECT_EQ(pixels.At(10, 10), kRedPixel);
    EXPECT_EQ(pixels.At(18, 2), kRedPixel);
}

// The gaps of a hatch take the background colour in opaque mode and are left unpainted in transparent mode.
TEST(EmfOtherWriters, HatchGapsFollowTheBackgroundMode) {
    constexpr uint32_t kHatched = 2, kCross = 4;
    const auto hatched = [&](std::optional<uint32_t> mode, std::optional<uint32_t> background) {
        EmfBuilder emf;
        FillWith(emf, 1, kRedRef);
        emf.Record(kRectangle, {0, 0, 1000, 1000});
        AddBrush(emf, 2, kHatched, 0, kCross);
        emf.Record(kSelectObject, {2});
        if (mode)
            emf.Record(kSetBkMode, {static_cast<int32_t>(*mode)});
        if (background)
            emf.Record(kSetBkColor, {static_cast<int32_t>(*background)});
        emf.Record(kRectangle, {0, 0, 1000, 1000});
        return emf.Finish();
    };
    const auto fillOf = [](const std::vector<uint8_t>& bytes) {
        const auto curves = support::PlayEmf(bytes).log->Only(UDIMSG_POLYCURVE);
        EXPECT_EQ(curves.size(), 2u);
        return curves.size() == 2 ? *curves[1].fill : TOV_FILL{};
    };
    const TOV_FILL plain = fillOf(hatched(std::nullopt, std::nullopt));
    ASSERT_EQ(plain.GetType(), TovFillType::MonoBitmap);
    EXPECT_EQ(plain.GetMonoBitmap().background, CLR_COLORSPEC::MakeRGB(255, 255, 255));
    const TOV_FILL blue = fillOf(hatched(2, kBlueRef));
    ASSERT_EQ(blue.GetType(), TovFillType::MonoBitmap);
    EXPECT_EQ(blue.GetMonoBitmap().background, CLR_COLORSPEC::MakeRGB(0, 0, 255));
    const TOV_FILL bare = fillOf(hatched(1, kBlueRef));
    ASSERT_EQ(bare.GetType(), TovFillType::Hatch);
    EXPECT_EQ(bare.GetHatch().lines.size(), 2u);

    // Over red: opaque gaps cover it in blue, transparent ones let it through; the lines are black in both.
    const auto count = [](const support::Picture& pixels, Rgba color) {
        return std::count_if(pixels.pixels.begin(), pixels.pixels.end(), [&](Rgba p) { return IsNear(p, color); });
    };
    // A tile of the hatch is a sixth of an inch, some 42 pixels here.
    const support::Picture opaque =
        support::MetafilePixels(support::MetafileKind::Enhanced, hatched(2, kBlueRef), 120, 120);
    EXPECT_EQ(count(opaque, kRedPixel), 0);
    EXPECT_GT(count(opaque, kBluePixel), 400);
    EXPECT_GT(count(opaque, Rgba{0, 0, 0}), 100);
    const support::Picture transparent =
        support::MetafilePixels(support::MetafileKind::Enhanced, hatched(1, kBlueRef), 120, 120);
    EXPECT_EQ(count(transparent, kBluePixel), 0);
    EXPECT_GT(count(transparent, kRedPixel), 400);
    EXPECT_GT(count(transparent, Rgba{0, 0, 0}), 100);
}

// A dashed pen thinner than the hairline draws as a hairline whose dashes count in pixels of the reference device;
// wider pens and solid ones stay as they were.
// A pen's style gives the outline's kind, dashes, caps and join; a pen with a width scales it by the mapping, and a
// mirrored axis turns the picture, not the width, over.
TEST(EmfPlayer, PensBecomeOutlinesOfTheirStyleCapsAndJoin) {
    constexpr uint32_t kExtCreatePen = 95;
    constexpr uint16_t kScales = kOutlineScalesWithObject;
    struct Case {
        const char* name;
        int32_t style;
        int32_t width;
        bool extended;
        bool mirrored;
        uint16_t type;
        std::vector<uint32_t> dashes;
        LineCap cap;
        LineJoin join;
        int32_t outlineWidth;
    };
    const Case cases[] = {
        {"solid", 0, 10, false, false, kOutlineSolid | kScales, {}, LineCap::Round, LineJoin::Round, 1000},
        {"dash", 1, 10, false, false, kOutlineDotDash | kScales, {5, 5}, LineCap::Round, LineJoin::Round, 1000},
        {"dot", 2, 10, false, false, kOutlineDotDash | kScales, {1, 5}, LineCap::Round, LineJoin::Round, 1000},
        {"dash dot",
         3,
         10,
         false,
         false,
         kOutlineDotDash | kScales,
         {1, 5, 4, 5},
         LineCap::Round,
         LineJoin::Round,
         1000},
        {"dash dot dot",
         4,
         10,
         false,
         false,
         kOutlineDotDash | kScales,
         {1, 5, 1, 5, 4, 5},
         LineCap::Round,
         LineJoin::Round,
         1000},
        {"null", 5, 10, false, false, kOutlineNone, {}, LineCap::Round, LineJoin::Round, 1000},
        {"inside frame", 6, 10, false, false, kOutlineSolid | kScales, {}, LineCap::Round, LineJoin::Round, 1000},
        {"user style", 7, 10, false, false, kOutlineNone | kScales, {}, LineCap::Round, LineJoin::Round, 1000},
        {"flat and miter", 0x2200, 10, false, false, kOutlineSolid | kScales, {}, LineCap::Butt, LineJoin::Miter, 1000},
        {"square and bevel",
         0x1100,
         10,
         false,
         false,
         kOutlineSolid | kScales,
         {},
         LineCap::Square,
         LineJoin::Bevel,
         1000},
        {"one unit", 0, 1, false, false, kOutlineSolid | kScales, {}, LineCap::Round, LineJoin::Round, 100},
        {"no width", 0, 0, false, false, kOutlineSolid, {}, LineCap::Round, LineJoin::Round, 762},
        {"cosmetic extended", 0, 1, true, false, kOutlineSolid, {}, LineCap::Round, LineJoin::Round, 762},
        {"geometric extended",
         0x10000,
         10,
         true,
         false,
         kOutlineSolid | kScales,
         {},
         LineCap::Round,
         LineJoin::Round,
         1000},
        {"mirrored window", 0, 10, false, true, kOutlineSolid | kScales, {}, LineCap::Round, LineJoin::Round, 1000},
    };
    for (const Case& test : cases) {
        EmfBuilder emf;
        if (test.mirrored) {
            emf.Record(kSetMapMode, {8});
            emf.Record(kSetWindowExt, {-999, 999});
            emf.Record(kSetViewportExt, {999, 999});
        }
        if (test.extended)
            emf.Record(kExtCreatePen, {1, 0, 0, 0, 0, test.style, test.width, 0, 0x0000FF, 0, 0, 0});
        else
            emf.Record(kCreatePen, {1, test.style, test.width, 0, 0x0000FF});
        emf.Record(kSelectObject, {1});
        AddPoly(emf, kPolyline, {{0, 100}, {900, 100}});
        const auto curves = Play(emf.Finish()).log->Only(UDIMSG_POLYCURVE);
        ASSERT_EQ(curves.size(), 1u) << test.name;
        const TOV_OUTLINE& outline = *curves[0].outline;
        EXPECT_EQ(outline.type, test.type) << test.name;
        EXPECT_EQ(outline.color, ColorOfRef(0x0000FF)) << test.name;
        ASSERT_EQ(outline.dashes.count, test.dashes.size()) << test.name;
        for (size_t i = 0; i < test.dashes.size(); ++i)
            EXPECT_EQ(outline.dashes.lengths[i], test.dashes[i]) << test.name << " dash " << i;
        EXPECT_EQ(outline.cap, test.cap) << test.name;
        EXPECT_EQ(outline.join, test.join) << test.name;
        EXPECT_EQ(outline.width, test.outlineWidth) << test.name;
    }
}

TEST(EmfOtherWriters, ThinDashesCountInPixelsOfTheReferenceDevice) {
    constexpr int32_t kDash = 1;
    struct Case {
        int32_t style;
        int32_t width;
        int32_t outline;
        uint32_t dashUnit;
    } cases[] = {{kDash, 0, 762, 100}, {kDash, 1, 762, 100}, {kDash, 20, 2000, 0}, {0, 1, 100, 0}};
    for (const Case& test : cases) {
        EmfBuilder emf;
        emf.Record(kCreatePen, {1, test.style, test.width, 0, 0});
        emf.Record(kSelectObject, {1});
        AddPoly(emf, kPolyline, {{0, 100}, {900, 100}});
        const auto curves = Play(emf.Finish()).log->Only(UDIMSG_POLYCURVE);
        ASSERT_EQ(curves.size(), 1u);
        EXPECT_EQ(curves[0].outline->width, test.outline) << test.style << " " << test.width;
        EXPECT_EQ(curves[0].outline->dashUnit, test.dashUnit) << test.style << " " << test.width;
    }

    // A pen one unit wide where a unit is a tenth of a pixel: its dashes of 5 reference pixels (each 10 pixels
    // here) show, where in its own width they would run into a grey line.
    EmfBuilder emf({0, 0, 999, 199}, {0, 0, 40000, 8000});
    emf.ReferenceDevice(1000, 400);
    emf.Record(kCreatePen, {1, kDash, 1, 0, 0});
    emf.Record(kSelectObject, {1});
    AddPoly(emf, kPolyline, {{0, 100}, {999, 100}});
    const support::Picture pixels = support::MetafilePixels(support::MetafileKind::Enhanced, emf.Finish(), 100, 20);
    EXPECT_GT(InkedIn(pixels, 5, 45), 40);
    EXPECT_EQ(InkedIn(pixels, 55, 95), 0);
}

// Turned text aligned right or centred moves back along its turned baseline.
TEST(EmfOtherWriters, TurnedTextAlignsAlongItsBaseline) {
    constexpr uint32_t kRight = 2, kBaseline = 24;
    const auto turned = [](uint32_t align) {
        EmfBuilder emf;
        AddFont(emf, 1, u"DejaVu Sans", 100, 900);
        emf.Record(kSelectObject, {1});
        emf.Record(kSetTextAlign, {static_cast<int32_t>(align)});
        AddText(emf, u"AB", {500, 500}, {300, 300});
        return emf.Finish();
    };
    const auto runs = Play(turned(kRight | kBaseline)).log->Only(UDIMSG_SIMPLETEXT);
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_TRUE(runs[0].matrix);
    // Along the baseline, which runs up the page: the run starts below the reference point, not beside it.
    const TamMath::Vector2d reference = Mapping{}({500, 500});
    EXPECT_NEAR(runs[0].matrix->Origin().x, reference.x, 1);
    EXPECT_LT(runs[0].matrix->Origin().y, reference.y - 300 * 100);

    // On pixels, a logical unit a tenth of a pixel: the ink lies below the reference point (50, 50) and just left of
    // it, where the turned glyphs rise.
    const support::Picture pixels =
        support::MetafilePixels(support::MetafileKind::Enhanced, turned(kRight | kBaseline), 100, 100);
    EXPECT_GT(InkedIn(pixels, 38, 51, 10, 50), 20);
    EXPECT_EQ(InkedIn(pixels, 0, 100, 52, 100), 0);
    EXPECT_EQ(InkedIn(pixels, 0, 30), 0);
}

// The lines of a figure take the pen, the mapping and the clip of their time, not those of the time the figure is
// sent.
TEST(EmfOtherWriters, FiguresKeepThePenTheMappingAndTheClipOfTheirLines) {
    EmfBuilder emf;
    emf.Record(kCreatePen, {1, 0, 50, 0, static_cast<int32_t>(kRedRef)});
    emf.Record(kCreatePen, {2, 0, 50, 0, static_cast<int32_t>(kBlueRef)});
    emf.Record(kSelectObject, {1});
    emf.Record(kMoveTo, {100, 200});
    emf.Record(kLineTo, {900, 200});
    emf.Record(kSelectObject, {2});
    emf.Record(kLineTo, {900, 800});
    AddXform(emf, kSetWorldTransform, {1, 0, 0, 1, -800, 0});
    emf.Record(kLineTo, {900, 900});
    const Played played = Play(emf.Finish());
    EXPECT_EQ(played.result, 0u);
    const auto curves = played.log->Only(UDIMSG_POLYCURVE);
    ASSERT_EQ(curves.size(), 3u);
    EXPECT_EQ(curves[0].outline->color, CLR_COLORSPEC::MakeRGB(255, 0, 0));
    EXPECT_EQ(curves[1].outline->color, CLR_COLORSPEC::MakeRGB(0, 0, 255));
    ExpectNear(curves[1].points.back(), Mapping{}({900, 800}), "mapped before the transform changed");
    ExpectNear(curves[2].points.back(), Mapping{}({100, 900}), "mapped after it");

    // On pixels, the first line is red and the second blue.
    const support::Picture pixels = support::MetafilePixels(support::MetafileKind::Enhanced, emf.Finish(), 100, 100);
    EXPECT_TRUE(IsNear(pixels.At(50, 80), kRedPixel)) << pixels.At(50, 80);
    EXPECT_TRUE(IsNear(pixels.At(90, 50), kBluePixel)) << pixels.At(90, 50);

    // A clip that comes after the lines does not cut them.
    EmfBuilder clipped;
    clipped.Record(kCreatePen, {1, 0, 50, 0, static_cast<int32_t>(kRedRef)});
    clipped.Record(kSelectObject, {1});
    clipped.Record(kMoveTo, {100, 500});
    clipped.Record(kLineTo, {900, 500});
    clipped.Record(kIntersectClipRect, {0, 0, 10, 10});
    EXPECT_THAT(Play(clipped.Finish()).log->Ids(),
                ElementsAre(UDIMSG_SETSOURCECOLORCONTEXT, UDIMSG_POLYCURVE, UDIMSG_ADDCLIPPINGREGION,
                            UDIMSG_REMOVELASTCLIPPINGREGION));
    const support::Picture whole = support::MetafilePixels(support::MetafileKind::Enhanced, clipped.Finish(), 100, 100);
    EXPECT_TRUE(IsNear(whole.At(50, 50), kRedPixel)) << whole.At(50, 50);
}

// Arcs run anticlockwise from their start to their end, as other programs draw them: a pie from just right of the
// top to just left of it is a narrow wedge at the top, and one from left to right the rest of the disc.
TEST(EmfOtherWriters, PiesRunAnticlockwiseFromTheirStart) {
    constexpr uint32_t kPie = 47;
    const auto pie = [](tagPOINT start, tagPOINT end) {
        EmfBuilder emf;
        FillWith(emf, 1, kRedRef);
        emf.Record(kPie, {100, 100, 900, 900, start.x, start.y, end.x, end.y});
        return emf.Finish();
    };
    const std::vector<uint8_t> wedge = pie({550, 0}, {450, 0});
    const std::vector<uint8_t> rest = pie({450, 0}, {550, 0});
    const auto curves = Play(wedge).log->Only(UDIMSG_POLYCURVE);
    ASSERT_EQ(curves.size(), 1u);
    // Every point of the wedge lies in the upper half of the disc, above its centre at y 500.
    for (const tagPOINT& p : curves[0].points)
        EXPECT_LE(Logical(p).y, 501) << Logical(p).x << ", " << Logical(p).y;

    const auto at = [](const std::vector<uint8_t>& bytes, int x, int y) {
        return support::MetafilePixels(support::MetafileKind::Enhanced, bytes, 100, 100).At(x, y);
    };
    // Pixels count from the bottom: (50, 85) lies inside the wedge, (50, 30) and (25, 50) far from it.
    EXPECT_EQ(at(wedge, 50, 85), kRedPixel);
    EXPECT_EQ(at(wedge, 50, 30), kWhitePixel);
    EXPECT_EQ(at(wedge, 25, 50), kWhitePixel);
    EXPECT_EQ(at(rest, 50, 85), kWhitePixel);
    EXPECT_EQ(at(rest, 50, 30), kRedPixel);
    EXPECT_EQ(at(rest, 25, 50), kRedPixel);
}

// A region record gives its rectangles in pixels of the reference device: the window, the viewport and the world
// transform of the time do not move them.
TEST(EmfOtherWriters, ARegionLiesInPixelsOfTheReferenceDevice) {
    EmfBuilder emf;
    emf.Record(kSetMapMode, {MM_ANISOTROPIC});
    emf.Record(kSetWindowExt, {2000, 2000});
    emf.Record(kSetViewportExt, {1000, 1000});
    AddXform(emf, kSetWorldTransform, {1, 0, 0, 1, 300, 0});
    AddClipRegion(emf, {0, 0, 500, 500}, kRegionCopy);
    FillWith(emf, 1, kRedRef);
    emf.Record(kRectangle, {-300, 0, 1700, 2000});
    const auto regions = Play(emf.Finish()).log->Only(UDIMSG_ADDCLIPPINGREGION);
    ASSERT_EQ(regions.size(), 1u);
    const tagRECT box = VekCrv::GetLooseBBox(regions[0].points);
    // A pixel of the frame, 999 pixels wide, is 100 document units.
    EXPECT_NEAR(box.left, 0, 1);
    EXPECT_NEAR(box.right, 50000, 1);
    EXPECT_NEAR(box.top, 99900, 1);
    EXPECT_NEAR(box.bottom, 49900, 1);

    // The upper left quarter of the picture is red, and only that.
    const support::Picture pixels = support::MetafilePixels(support::MetafileKind::Enhanced, emf.Finish(), 100, 100);
    EXPECT_EQ(pixels.At(40, 60), kRedPixel);
    EXPECT_EQ(pixels.At(10, 90), kRedPixel);
    EXPECT_EQ(pixels.At(60, 60), kWhitePixel);
    EXPECT_EQ(pixels.At(40, 40), kWhitePixel);
}

// An exclusive-or pass that passed over no shape starts no mask: the shape after the copy mode is drawn.
TEST(EmfOtherWriters, ALoneExclusiveOrPairIsNoMask) {
    EmfBuilder emf;
    FillWith(emf, 1, kRedRef);
    emf.Record(kSetRop2, {7});
    emf.Record(kSetRop2, {13});
    emf.Record(kEllipse, {100, 100, 900, 900});
    const Played played = Play(emf.Finish());
    EXPECT_EQ(played.result, 0u);
    EXPECT_EQ(played.log->Only(UDIMSG_POLYCURVE).size(), 1u);
    EXPECT_TRUE(played.log->Only(UDIMSG_ADDCLIPPINGREGION).empty());
    EXPECT_EQ(support::MetafilePixels(support::MetafileKind::Enhanced, emf.Finish(), 20, 20).At(10, 10), kRedPixel);
}

// Hebrew is shaped into its glyphs only outside windows set up for East Asian languages; there it goes as the
// characters that the record holds.
TEST(EmfOtherWriters, RightToLeftTextIsShapedOutsideEastAsianWindows) {
    constexpr uint8_t kHebrew = 177;
    const auto play = [] {
        EmfBuilder emf;
        AddFont(emf, 1, u"DejaVu Sans", 100, 0, kHebrew);
        emf.Record(kSelectObject, {1});
        AddText(emf, u"שלום", {100, 500});
        return PlayOn(UDIPORT_RIP, emf.Finish()).log->Only(UDIMSG_SIMPLETEXT);
    };
    const auto shaped = play();
    ASSERT_EQ(shaped.size(), 4u);
    EXPECT_NE(shaped.front().text, u"ש");
    const support::ScopedHostSettings eastAsian({.farEastWindow = true});
    const auto unshaped = play();
    ASSERT_EQ(unshaped.size(), 4u);
    EXPECT_EQ(unshaped.front().text, u"ש");
    EXPECT_EQ(unshaped.back().text, u"ם");
}

// In 8-bit text of a double-byte code page the spacing has an entry for each byte: a character of two bytes
// advances by both of its entries.
TEST(EmfOtherWriters, DoubleByteCharactersAdvanceByTheSpacingOfBothBytes) {
    constexpr uint32_t kTextOutA = 83;
    constexpr uint8_t kShiftJis = 128;
    EmfBuilder emf;
    AddFont(emf, 1, u"DejaVu Sans", 100, 0, kShiftJis);
    emf.Record(kSelectObject, {1});
    emf.Record(kSetTextAlign, {24});
    emf.Begin(kTextOutA).I32(0).I32(0).I32(0).I32(0).U32(1).F32(1).F32(1);
    emf.I32(100).I32(200).U32(4).U32(76).U32(0).I32(0).I32(0).I32(0).I32(0).U32(80);
    const uint8_t text[] = {'A', 0x82, 0xA0, 'B'};  // "A", a hiragana a in two bytes, "B"
    emf.Bytes(text, sizeof text);
    for (const int32_t dx : {100, 200, 50, 70})
        emf.I32(dx);
    emf.End();
    auto* backEnd = new RecordingBackEnd;
    const auto log = backEnd->log;
    const udi::PortPtr port(UDICreatePort(backEnd, {}));
    const std::string path = support::OutputPath("double_byte.emf");
    const auto bytes = emf.Finish();
    { std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size()); }
    const std::u16string name(path.begin(), path.end());
    EXPECT_EQ(EMF2UDI_PlayEMFFromFileName(port.get(), name.c_str(), &kDestination, 0, nullptr, 932), 0u);
    const auto runs = log->Only(UDIMSG_SIMPLETEXT);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, u"AあB");
    ASSERT_EQ(runs[0].points.size(), 3u);
    EXPECT_NEAR(runs[0].points[1].x, 100 * 100, 1);
    EXPECT_NEAR(runs[0].points[2].x, (100 + 200 + 50) * 100, 1);
}

}  // namespace
