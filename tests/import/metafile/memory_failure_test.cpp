// Both players when memory runs out at any point of a play: the play ends with a code, and nothing escapes.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "import/metafile/emf_builder.h"
#include "import/metafile/recorded_play.h"
#include "support/failing_allocation.h"
#include "support/recording_port.h"
#include "vekgfx/import/metafile.h"
#include "vekgfx/port/factory.h"

namespace {

using support::EmfBuilder;
using support::WmfBuilder;

/// Pens, brushes, a clip, a saved state and shapes: something to allocate for in every part of a player.
std::vector<uint8_t> EnhancedScene() {
    constexpr uint32_t kCreatePen = 38, kCreateBrush = 39, kSelectObject = 37, kSaveDc = 33, kRestoreDc = 34;
    constexpr uint32_t kIntersectClipRect = 30, kRectangle = 43, kEllipse = 42, kPolygon16 = 86;
    EmfBuilder emf({0, 0, 200, 200}, {0, 0, 5000, 5000}, 3);
    emf.Record(kCreatePen, {1, PS_DASH, 3, 0, 0x0000FF});
    emf.Record(kCreateBrush, {2, BS_HATCHED, 0x00FF00, HS_CROSS});
    emf.Record(kSelectObject, {1}).Record(kSelectObject, {2});
    emf.Record(kSaveDc, {}).Record(kIntersectClipRect, {10, 10, 150, 150});
    emf.Record(kRectangle, {0, 0, 120, 90}).Record(kEllipse, {30, 30, 190, 170});
    emf.Begin(kPolygon16).I32(0).I32(0).I32(200).I32(200).U32(3);
    for (const int16_t v : {10, 190, 100, 10, 190, 190})
        emf.U16(static_cast<uint16_t>(v));
    emf.End();
    emf.Record(kRestoreDc, {-1}).Record(kRectangle, {5, 5, 60, 60});
    return emf.Finish();
}

std::vector<uint8_t> ClassicScene() {
    constexpr uint16_t kSetMapMode = 0x0103, kSetWindowExt = 0x020C, kCreatePen = 0x02FA, kCreateBrush = 0x02FC;
    constexpr uint16_t kSelectObject = 0x012D, kSaveDc = 0x001E, kRestoreDc = 0x0127, kIntersectClipRect = 0x0416;
    constexpr uint16_t kRectangle = 0x041B, kEllipse = 0x0418;
    WmfBuilder wmf;
    wmf.Record(kSetMapMode, {MM_ANISOTROPIC}).Record(kSetWindowExt, {200, 200});
    wmf.Record(kCreatePen, {PS_DASH, 3, 0, 0xFF, 0}).Record(kSelectObject, {0});
    wmf.Record(kCreateBrush, {BS_HATCHED, 0xFF00, 0, HS_CROSS}).Record(kSelectObject, {1});
    wmf.Record(kSaveDc, {}).Record(kIntersectClipRect, {150, 150, 10, 10});
    wmf.Record(kRectangle, {90, 120, 0, 0}).Record(kEllipse, {170, 190, 30, 30});
    wmf.Record(kRestoreDc, {-1}).Record(kRectangle, {60, 60, 5, 5});
    return wmf.Finish();
}

/// One play of `emf` (or else `wmf`) in which allocation number `allowed` fails: what it answered, whether an
/// allocation failed, and what reached its port.
struct StarvedPlay {
    uint32_t result = 0;
    bool failed = false;
    std::shared_ptr<support::PortLog> log;
};

StarvedPlay PlayStarved(HENHMETAFILE emf, HMETAFILE wmf, int allowed) {
    auto* backEnd = new support::RecordingBackEnd();
    const udi::PortPtr port(UDICreatePort(backEnd, {}));
    const tagRECT destination = support::kPlayDestination;
    StarvedPlay play{.log = backEnd->log};
    const support::FailingAllocation failing(allowed);
    play.result = emf ? EMF2UDI_PlayEMFFromEnhMetaFileHandle(port.get(), emf, &destination, 0)
                      : WMF2UDI_PlayWMFFromMetaFileHandle(port.get(), wmf, &destination, 0);
    play.failed = failing.Failed();
    return play;
}

// Each allocation of a play fails in turn; every such play ends with one of the players' codes, and the play in
// which none fails draws the scene.
TEST(MetafileMemory, APlayThatRunsOutOfMemoryEndsWithACode) {
    for (const bool enhanced : {true, false}) {
        const std::vector<uint8_t> bytes = enhanced ? EnhancedScene() : ClassicScene();
        HENHMETAFILE emf = enhanced ? SetEnhMetaFileBits(bytes) : nullptr;
        HMETAFILE wmf = enhanced ? nullptr : SetMetaFileBitsEx(bytes);
        ASSERT_TRUE(emf || wmf);
        int failures = 0;
        for (int allowed = 0;; ++allowed) {
            const StarvedPlay play = PlayStarved(emf, wmf, allowed);
            const std::string name = std::string(enhanced ? "EMF" : "WMF") + ", allocation " + std::to_string(allowed);
            if (!play.failed) {
                EXPECT_EQ(play.result, 0u) << name;
                EXPECT_GE(play.log->Only(UDIMSG_POLYCURVE).size(), 3u) << name;
                break;
            }
            ++failures;
            EXPECT_LE(play.result, 5u) << name;
        }
        EXPECT_GT(failures, 0);
        if (emf)
            DeleteEnhMetaFile(emf);
        if (wmf)
            DeleteMetaFile(wmf);
    }
}

// Text whose characters cannot be held is not drawn, and that is not a success: a play in which an allocation fails
// answers 0 only when its text reached the port.
TEST(MetafileMemory, TextThatCannotBeHeldIsAFailure) {
    constexpr uint32_t kTextOut = 84, kStringOffset = 76;
    EmfBuilder emf;
    const std::u16string text = u"Memory";
    emf.Begin(kTextOut).I32(0).I32(0).I32(0).I32(0).U32(1).F32(1).F32(1);
    emf.I32(100).I32(200).U32(static_cast<uint32_t>(text.size())).U32(kStringOffset).U32(0);
    emf.I32(0).I32(0).I32(0).I32(0).U32(0);
    for (const char16_t c : text)
        emf.U16(c);
    emf.End();
    const std::vector<uint8_t> bytes = emf.Finish();
    HENHMETAFILE metafile = SetEnhMetaFileBits(bytes);
    ASSERT_NE(metafile, nullptr);
    int failures = 0;
    for (int allowed = 0;; ++allowed) {
        const StarvedPlay play = PlayStarved(metafile, nullptr, allowed);
        const bool drawn = !play.log->Only(UDIMSG_SIMPLETEXT).empty();
        if (!play.failed) {
            EXPECT_EQ(play.result, 0u);
            EXPECT_TRUE(drawn);
            break;
        }
        ++failures;
        if (!drawn) {
            EXPECT_NE(play.result, 0u) << "allocation " << allowed;
        }
    }
    EXPECT_GT(failures, 0);
    DeleteEnhMetaFile(metafile);
}

}  // namespace
