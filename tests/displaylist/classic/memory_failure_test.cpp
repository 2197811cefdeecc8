// A classic recording and its play with lenses, each allocation failing in turn: every call ends in a result, a
// failure is never answered as success, and the caller's chain and callbacks are as they were.
#include <gtest/gtest.h>

#include <vector>

#include "displaylist/play/play_support.h"
#include "displaylist/record/recorder.h"
#include "support/failing_allocation.h"
#include "support/recording_port.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/port/callback_data.h"
#include "vekgfx/port/drawing_calls.h"
#include "vekgfx/port/factory.h"
#include "vekgfx/port/message_id.h"
#include "vekgfx/port/playback.h"
#include "vekgfx/port/request_id.h"
#include "vekgfx/port/state_calls.h"

namespace {

/// A blue square under a magnifying lens and a glass lens. Made before any allocation fails.
struct LensScene {
    LensScene() {
        magnify.kind = LensKind::Magnify;
        magnify.magnify.magnification = 25;
        glass.kind = LensKind::Glass;
        glass.glass.mode = TintKind::Multiply;
        glass.glass.rate = 600;
        glass.glass.color = CLR_COLORSPEC::MakeRGB(255, 0, 0);
        lensed[0].SetPrimaryLens(&magnify);
        lensed[1].SetPrimaryLens(&glass);
    }

    TOV_FILL blue{CLR_COLORSPEC::MakeRGB(0, 0, 255)};
    TOV_FILL black{CLR_COLORSPEC::MakeRGB(0, 0, 0)};
    TOV_LENS magnify;
    TOV_LENS glass;
    DISPATTRIB plain{&blue, nullptr};
    DISPATTRIB lensed[2] = {DISPATTRIB(&black, nullptr), DISPATTRIB(&black, nullptr)};
};

UDI_RC Square(IUDI* port, int32_t x, DISPATTRIB& bundle) {
    tagRECT box{x, 2540, x + 2540, 0};
    return UDIRectangle(port, &bundle, x + 1270, 1270, 2540, 2540, 0, 0, &box, nullptr);
}

struct Recorded {
    bool callFailed = false;  ///< A drawing call answered other than 0.
    int destroyed = -1;       ///< What destroying the recorder answered; -1 when none was made.
};

/// Records the scene through the exported calls only.
Recorded Record(LensScene& scene, UDI_BUDI_PORT_PARAM& params) {
    Recorded recorded;
    IUDI* recorder = UDICreatePort(UDIPORT_RECORDER, &params, {});
    if (!recorder)
        return recorded;
    const UDI_RC answers[] = {UDIBeginPage(recorder), Square(recorder, 0, scene.plain),
                              Square(recorder, 1270, scene.lensed[0]), Square(recorder, 2540, scene.lensed[1]),
                              UDIEndPage(recorder)};
    for (const UDI_RC answer : answers)
        recorded.callFailed = recorded.callFailed || answer != UDIRC_OK;
    recorded.destroyed = UDIDestroyPort(recorder);
    return recorded;
}

std::vector<uint8_t> GoodRecording(LensScene& scene) {
    std::vector<uint8_t> bytes;
    UDI_BUDI_PORT_PARAM params = classic_test::ParamsFor(bytes, UDI_BUDI_PORT_PARAM::kCoordinates32);
    const Recorded recorded = Record(scene, params);
    EXPECT_FALSE(recorded.callFailed);
    EXPECT_EQ(recorded.destroyed, UDIRC_OK);
    return bytes;
}

/// The scene's messages, straight to a recorder made before any allocation fails: each failure is the recorder's.
int RecordDirectly(LensScene& scene, CBUDIRecorder& recorder) {
    tagRECT boxes[3] = {{0, 2540, 2540, 0}, {1270, 2540, 3810, 0}, {2540, 2540, 5080, 0}};
    UDI_RECTANGLE squares[3] = {
        UDI_RECTANGLE(&scene.plain, 1270, 1270, 2540, 2540, 0, 0, &boxes[0]),
        UDI_RECTANGLE(&scene.lensed[0], 2540, 1270, 2540, 2540, 0, 0, &boxes[1]),
        UDI_RECTANGLE(&scene.lensed[1], 3810, 1270, 2540, 2540, 0, 0, &boxes[2]),
    };
    int answers = recorder.ObjectConductor(UDIMSG_BEGINPAGE, nullptr);
    for (UDI_RECTANGLE& square : squares)
        answers |= recorder.ObjectConductor(UDIMSG_RECTANGLE, &square);
    answers |= recorder.ObjectConductor(UDIMSG_ENDPAGE, nullptr);
    const UDI_RC destroyed = recorder.Destroy();
    return destroyed != UDIRC_OK ? destroyed : answers;
}

// A recorder that runs out of memory half way through a record writes nothing more and answers the failure from
// then on, so a file that it answers 0 for is the whole file; through the exported calls no exception gets out.
TEST(ClassicMemory, ARecordingThatRunsOutOfMemorySaysSo) {
    LensScene scene;
    const std::vector<uint8_t> good = GoodRecording(scene);
    int failures = 0;
    for (int allowed = 0;; ++allowed) {
        SCOPED_TRACE(allowed);
        std::vector<uint8_t> bytes;
        bytes.reserve(2 * good.size());
        UDI_BUDI_PORT_PARAM params = classic_test::ParamsFor(bytes, UDI_BUDI_PORT_PARAM::kCoordinates32);
        std::vector<uint8_t> direct;
        direct.reserve(2 * good.size());
        UDI_BUDI_PORT_PARAM directParams = classic_test::ParamsFor(direct, UDI_BUDI_PORT_PARAM::kCoordinates32);
        CBUDIRecorder recorder(directParams);
        Recorded recorded;
        int directAnswer = -1;
        bool threw = false;
        bool failed = false;
        {
            const support::FailingAllocation failing(allowed);
            try {
                recorded = Record(scene, params);
            } catch (...) {
                threw = true;
            }
            failed = failing.Failed();
        }
        bool directThrew = false;
        bool directFailed = false;
        {
            const support::FailingAllocation failing(allowed);
            try {
                directAnswer = RecordDirectly(scene, recorder);
            } catch (...) {
                directThrew = true;
            }
            directFailed = failing.Failed();
        }
        EXPECT_FALSE(threw);
        EXPECT_FALSE(directThrew);
        if (directAnswer == UDIRC_OK) {
            EXPECT_EQ(direct, good) << "a file reported whole is not";
        }
        if (recorded.destroyed == UDIRC_OK && !recorded.callFailed) {
            EXPECT_EQ(bytes, good) << "a file reported whole is not";
        }
        // Whatever was left of the file plays without harm.
        classic_test::ViewerPort viewer;
        classic_test::PlayWhole(bytes, viewer);
        if (!failed && !directFailed)
            break;
        ++failures;
    }
    EXPECT_GT(failures, 100);
}

// The page goes to the lens tracker first. However the play ends, the port has its own callbacks back and holds no
// tracker, and its chain is as before the play or as a whole play leaves it; a play that answers 0 drew it all.
TEST(ClassicMemory, APlayWithLensesThatRunsOutOfMemoryGivesThePortBack) {
    LensScene scene;
    const std::vector<uint8_t> bytes = GoodRecording(scene);
    std::vector<UDIMSG_TYPE> whole;
    std::vector<UDIPORT_TYPE> chainAfterWhole;
    int failures = 0;
    int failedPlays = 0;
    for (int allowed = -1;; ++allowed) {
        SCOPED_TRACE(allowed);
        auto* backEnd = new support::RecordingBackEnd;
        const std::shared_ptr<support::PortLog> log = backEnd->log;
        log->messages.reserve(256);
        const udi::PortPtr port(UDICreatePort(backEnd, {}));
        ASSERT_TRUE(port);
        ASSERT_NE(UDIMustPreprocessLens(port.get()), 0);
        const std::vector<UDIPORT_TYPE> before = support::ChainOf(*port);
        const TamUtils::Stream stream = TamUtils::MemStream::Create(bytes);
        int result = -1;
        bool threw = false;
        bool failed = false;
        {
            const support::FailingAllocation failing(allowed);
            try {
                result = UDIPlayBUDIFile(port.get(), stream, nullptr, nullptr, nullptr, nullptr, nullptr);
            } catch (...) {
                threw = true;
            }
            failed = failing.Failed();
        }
        EXPECT_FALSE(threw);
        TOV_CALLBACK_DATA callbacks{};
        port->Request(UDIREQ_GETCALLBACKDATA, &callbacks, nullptr);
        EXPECT_EQ(callbacks.userData, nullptr);
        EXPECT_FALSE(UDIIsPreprocessingLenses(port.get()));
        const std::vector<UDIPORT_TYPE> after = support::ChainOf(*port);
        if (allowed < 0) {
            ASSERT_EQ(result, UDIRC_OK);
            whole = log->Ids();
            chainAfterWhole = after;
            continue;
        }
        EXPECT_TRUE(after == before || after == chainAfterWhole);
        if (!failed) {
            EXPECT_EQ(result, UDIRC_OK);
            break;
        }
        ++failures;
        if (result == UDIRC_OK) {
            EXPECT_EQ(log->Ids(), whole) << "a play that broke off answered 0";
        } else {
            ++failedPlays;
        }
    }
    EXPECT_GT(failures, 50);
    EXPECT_GT(failedPlays, 0);
}

}  // namespace
