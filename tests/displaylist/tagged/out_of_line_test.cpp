// Pattern pictures are drawn out of line when they are recorded, and played back when a port asks for them.
#include <gtest/gtest.h>

#include "support/fills.h"
#include "tagged_files.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/payload/drawing_state.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/port/state_calls.h"
#include "vekplatform/memory/block.h"

namespace {

using namespace tagged_test;

/// The picture of the pattern: one small square, drawn into whichever port asks.
int DrawTile(void* target, void* /*patternData*/, void* userData) {
    ++*static_cast<int*>(userData);
    TOV_FILL fill(CLR_COLORSPEC::MakeRGB(0, 120, 0));
    DISPATTRIB bundle(&fill, nullptr);
    tagRECT box{0, 100, 100, 0};
    UDI_RECTANGLE square(&bundle, &box, &box);
    square.centerX = square.centerY = 50;
    square.width = square.height = 100;
    return static_cast<IUDI*>(target)->ObjectConductor(UDIMSG_RECTANGLE, &square) == UDIRC_OK ? 1 : 0;
}

TOV_FILL VectorPattern(HMEM picture) {
    TOV_FILL fill;
    fill.SetType(TovFillType::Vector);
    fill.GetVector().data = picture;
    fill.GetVector().tempFile = 77;
    return fill;
}

std::vector<uint8_t> PatternFile(TOV_CALLBACK_DATA::DrawVector draw, int& drawn, UDI_RC& answer, TOV_FILL& fill) {
    std::vector<uint8_t> bytes;
    UDI_BUDI_PORT_PARAM params;
    params.stream = TamUtils::MemStream::CreateOnRef(bytes);
    params.coordinateForm = UDI_BUDI_PORT_PARAM::kTagged64;
    params.callbacks.drawVector = draw;
    params.callbacks.userData = &drawn;
    IUDI* port = UDICreatePort(UDIPORT_RECORDER, &params, {});
    EXPECT_NE(port, nullptr);
    DISPATTRIB bundle(&fill, nullptr);
    tagRECT box{0, 1000, 1000, 0};
    UDI_RECTANGLE shape(&bundle, &box, &box);
    shape.width = shape.height = 1000;
    answer = port->ObjectConductor(UDIMSG_RECTANGLE, &shape);
    // The record after the pictures is still found.
    UDI_RECTANGLE after(nullptr, &box, &box);
    port->ObjectConductor(UDIMSG_RECTANGLE, &after);
    EXPECT_EQ(UDIDestroyPort(port), UDIRC_OK);
    return bytes;
}

TEST(TaggedOutOfLine, PatternPicturesPlayWhenThePortAsksForThem) {
    int drawn = 0;
    UDI_RC answer = UDIRC_FAILED;
    int item = 0;
    TOV_FILL fill = VectorPattern(reinterpret_cast<HMEM>(&item));
    const std::vector<uint8_t> bytes = PatternFile(DrawTile, drawn, answer, fill);
    EXPECT_EQ(answer, UDIRC_OK);
    EXPECT_EQ(drawn, 1);
    // The caller's fill keeps its own file id.
    EXPECT_EQ(fill.GetVector().tempFile, 77u);

    // The played fill names its picture by a block, which the player's callback plays into the port that asks.
    auto* backEnd = new support::RecordingBackEnd;
    const udi::PortPtr port(UDICreatePort(backEnd, {}));
    int pictures = 0;
    backEnd->script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        const auto* shape = static_cast<UDI_RECTANGLE*>(payload);
        if (id != UDIMSG_RECTANGLE || !shape->attrib || !shape->attrib->GetPrimaryFill())
            return;
        const TOV_FILL& played = *shape->attrib->GetPrimaryFill();
        if (played.GetType() != TovFillType::Vector)
            return;
        EXPECT_EQ(played.GetVector().tempFile, 0u);
        TOV_CALLBACK_DATA callbacks;
        ASSERT_NE(UDIGetCallbackData(port.get(), &callbacks), 0);
        ASSERT_NE(callbacks.drawVector, nullptr);
        pictures += callbacks.drawVector(port.get(), played.GetVector().data, callbacks.userData);
    };
    BUDIINTERFACE* handle = BUDI_StartPlayer(TamUtils::MemStream::OpenOnRef(bytes), nullptr, nullptr, nullptr);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(BUDI_PlayFile(handle, port.get()), UDIRC_OK);
    BUDI_TermPlayer(handle);
    EXPECT_EQ(pictures, 1);
    // The pattern's shape, the square of its picture, and the shape after it.
    const auto rectangles = backEnd->log->Only(UDIMSG_RECTANGLE);
    ASSERT_EQ(rectangles.size(), 3u);
    EXPECT_EQ(rectangles[1].box, (tagRECT{0, 100, 100, 0}));
}

TEST(TaggedOutOfLine, APictureThatIsNotDrawnIsReportedAndTheFileStaysWhole) {
    for (const bool withItem : {true, false}) {
        int drawn = 0;
        UDI_RC answer = UDIRC_OK;
        int item = 0;
        TOV_FILL fill = VectorPattern(withItem ? reinterpret_cast<HMEM>(&item) : nullptr);
        const std::vector<uint8_t> bytes = PatternFile(nullptr, drawn, answer, fill);
        // Without any callback the picture cannot be drawn; without a picture there is nothing to draw.
        EXPECT_EQ(answer, withItem ? UDIRC_PICTURENOTDRAWN : UDIRC_OK);
        const Playback played = PlayFile(bytes);
        EXPECT_EQ(played.result, UDIRC_OK);
        const auto rectangles = played.log->Only(UDIMSG_RECTANGLE);
        ASSERT_EQ(rectangles.size(), 2u);
        // A fill without a picture names no block: its file id is not taken for one.
        ASSERT_TRUE(rectangles[0].fill);
        EXPECT_EQ(rectangles[0].fill->GetVector().data != nullptr, withItem);
        EXPECT_EQ(fill.GetVector().tempFile, 77u);
    }
}

// A message whose record fails leaves no block, so the picture that its fill queued is not drawn later.
TEST(TaggedOutOfLine, APictureOfAFailedMessageIsDropped) {
    int drawn = 0;
    int item = 0;
    TOV_FILL fill = VectorPattern(reinterpret_cast<HMEM>(&item));
    // Too small to be an arrowhead, so the outline after the fill cannot be recorded.
    const vek::OwnedBlock broken(MEMMANAlloc(10));
    TOV_OUTLINE outline(CLR_COLORSPEC::MakeRGB(0, 0, 0), 100);
    outline.endArrowhead = broken.get();
    std::vector<uint8_t> bytes;
    UDI_BUDI_PORT_PARAM params;
    params.stream = TamUtils::MemStream::CreateOnRef(bytes);
    params.coordinateForm = UDI_BUDI_PORT_PARAM::kTagged64;
    params.callbacks.drawVector = DrawTile;
    params.callbacks.userData = &drawn;
    IUDI* port = UDICreatePort(UDIPORT_RECORDER, &params, {});
    ASSERT_NE(port, nullptr);
    tagRECT box{0, 1000, 1000, 0};
    UDI_FILL message{&fill, &outline, &box};
    EXPECT_EQ(port->ObjectConductor(UDIMSG_BEGINFILL, &message), UDIRC_BADPARAM);
    UDI_RECTANGLE after(nullptr, &box, &box);
    EXPECT_EQ(port->ObjectConductor(UDIMSG_RECTANGLE, &after), UDIRC_OK);
    EXPECT_EQ(UDIDestroyPort(port), UDIRC_OK);
    EXPECT_EQ(drawn, 0);
    const Playback played = PlayFile(bytes);
    EXPECT_EQ(played.result, UDIRC_OK);
    EXPECT_EQ(played.log->Only(UDIMSG_RECTANGLE).size(), 1u);
    EXPECT_TRUE(played.log->Only(UDIMSG_BEGINFILL).empty());
}

// A two-colour tile that cannot be made into its image would leave an image record that no reader can load, so the
// file is reported as failed rather than as written.
TEST(TaggedOutOfLine, ATileThatCannotBeStoredFailsTheFile) {
    const vek::OwnedBlock broken(MEMMANAlloc(10));
    TOV_FILL fill = support::MakeMonoBitmapFill(TovFillType::MonoBitmap, 3, 3, [](int, int) { return true; },
                                                {100, 100, 0, 0, 0, 0});
    const vek::OwnedBlock made(std::exchange(fill.GetMonoBitmap().bitmap, broken.get()));
    fill.GetMonoBitmap().ownsBitmap = false;
    UDI_RC answer = UDIRC_FAILED;
    const WrittenFile file = WriteFile({}, [&](IUDI& port) {
        DISPATTRIB bundle(&fill, nullptr);
        tagRECT box{0, 1000, 1000, 0};
        UDI_RECTANGLE shape(&bundle, &box, &box);
        shape.width = shape.height = 1000;
        answer = port.ObjectConductor(UDIMSG_RECTANGLE, &shape);
    });
    EXPECT_EQ(answer, UDIRC_OK);
    EXPECT_EQ(file.destroyResult, UDIRC_WRITEFAILED);
}

}  // namespace
