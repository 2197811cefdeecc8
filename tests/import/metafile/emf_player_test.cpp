// The enhanced-metafile player, fed metafiles written byte by byte and watched through a recording port.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "import/metafile/emf_builder.h"
#include "support/recording_port.h"
#include "vekgfx/import/metafile.h"
#include "vekgfx/port/factory.h"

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

Played Play(const std::vector<uint8_t>& bytes, tagRECT destination = {0, 99900, 99900, 0},
            const std::function<void(support::PortScript&)>& script = {}) {
    auto* backEnd = new RecordingBackEnd;
    if (script)
        script(backEnd->script);
    Played played{0, backEnd->log};
    const udi::PortPtr port(UDICreatePort(backEnd, {}));
    HENHMETAFILE metafile = SetEnhMetaFileBits(bytes);
    EXPECT_NE(metafile, nullptr);
    played.result = EMF2UDI_PlayEMFFromEnhMetaFileHandle(port.get(), metafile, &destination, 0);
    DeleteEnhMetaFile(metafile);
    return played;
}

TEST(EmfPlayer, PlaysAPolygon) {
    EmfBuilder emf;
    emf.Begin(kPolygon).I32(0).I32(0).I32(100).I32(100).U32(3);
    emf.I32(0).I32(0).I32(100).I32(0).I32(100).I32(100).End();
    const Played played = Play(emf.Finish());
    EXPECT_EQ(played.result, 0u);
    const auto curves = played.log->Only(UDIMSG_POLYCURVE);
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_EQ(curves[0].points.size(), 4u);
}

}  // namespace
