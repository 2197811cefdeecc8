// The enhanced-metafile player, fed metafiles written byte by byte and watched through a recording port.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "import/metafile/emf_builder.h"
#include "support/recording_port.h"
#include "vekgfx/import/metafile.h"
#include "vekgfx/port/factory.h"
#include "vekplatform/math/vector.h"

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

/// What a play sent, and what it answered.
struct Played {
    uint32_t result = 0;
    std::shared_ptr<support::PortLog> log;
};

constexpr tagRECT kDestination{0, 99900, 99900, 0};

Played Play(const std::vector<uint8_t>& bytes, bool keepAspect = false,
            const std::function<void(support::PortScript&)>& script = {}, tagRECT destination = kDestination) {
    auto* backEnd = new RecordingBackEnd;
    if (script)
        script(backEnd->script);
    Played played{0, backEnd->log};
    const udi::PortPtr port(UDICreatePort(backEnd, {}));
    HENHMETAFILE metafile = SetEnhMetaFileBits(bytes);
    EXPECT_NE(metafile, nullptr);
    played.result = EMF2UDI_PlayEMFFromEnhMetaFileHandle(port.get(), metafile, &destination, keepAspect);
    DeleteEnhMetaFile(metafile);
    return played;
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
         {.windowOrigin = {50, 50}, .windowExtent = {200, -100}, .viewportOrigin = {10, 500},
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
         [](EmfBuilder& e) { AddXform(e, kSetWorldTransform, {0.5f, 0.25f, -0.75f, 2.0f, 30, -40}); },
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

TEST(EmfPlayer, ThePictureFrameLandsOnTheDestination) {
    // A picture that fills its bounds: its top left corner goes to the destination's top left, at any size.
    EmfBuilder emf({0, 0, 99, 49}, {0, 0, 2000, 1000});
    AddTriangle(emf, {0, 0}, {99, 0}, {99, 49});
    const Played played = Play(emf.Finish(), false, {}, {1000, 26000, 21000, 1000});
    const auto curves = played.log->Only(UDIMSG_POLYCURVE);
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_EQ(curves[0].points[0].x, 1000);
    EXPECT_NEAR(curves[0].points[0].y, 26000, 1);
    EXPECT_NEAR(curves[0].points[1].x, 21000, 1);
}

}  // namespace
