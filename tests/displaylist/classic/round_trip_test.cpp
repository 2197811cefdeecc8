// Files that the classic recorder writes, opened through the exported calls and played back whole.
#include <gtest/gtest.h>

#include <algorithm>

#include "displaylist/play/play_support.h"
#include "displaylist/record/recorder.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/displaylist/interface.h"
#include "vekgfx/port/message_id.h"

namespace {

class ClassicRoundTrip : public ::testing::TestWithParam<uint32_t> {};

TEST_P(ClassicRoundTrip, TheRecordersFileOpensAndPlaysItsShapesBack) {
    std::vector<uint8_t> bytes;
    UDI_BUDI_PORT_PARAM params;
    params.stream = TamUtils::MemStream::CreateOnRef(bytes);
    params.coordinateForm = GetParam();
    auto recorder = std::make_unique<CBUDIRecorder>(params);

    // One pen with a plain nib and one whose nib is turned and moved, so that both kinds of stored transform occur.
    TOV_FILL fill(CLR_COLORSPEC::MakeRGB(200, 40, 40));
    TOV_OUTLINE plain(CLR_COLORSPEC::MakeRGB(0, 0, 0), 2540);
    TOV_OUTLINE turned(CLR_COLORSPEC::MakeRGB(0, 0, 255), 5080);
    turned.stretch = 50;
    turned.penMatrix = {0.0, -1.0, 2540.0, 1.0, 0.0, -5080.0};
    tagRECT box{0, 254000, 254000, 0};
    for (TOV_OUTLINE* outline : {&plain, &turned}) {
        DISPATTRIB bundle(&fill, outline);
        UDI_RECTANGLE shape(&bundle, 127000, 127000, 254000, 254000, 0, 0, &box);
        ASSERT_EQ(recorder->ObjectConductor(UDIMSG_RECTANGLE, &shape), UDIRC_OK);
    }
    ASSERT_EQ(recorder->Destroy(), UDIRC_OK);
    recorder.reset();

    BUDIINTERFACE* player = BUDI_StartPlayer(TamUtils::MemStream::Create(bytes), nullptr, nullptr, nullptr);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(BUDI_GetPageCount(player), 1);
    classic_test::ViewerPort port;
    EXPECT_EQ(BUDI_PlayFile(player, &port), UDIRC_OK);
    EXPECT_EQ(BUDI_GetSkippedTagCount(player), 0);
    BUDI_TermPlayer(player);

    std::vector<TOV_OUTLINE> played;
    for (const support::RecordedMessage& message : port.log->messages) {
        if (message.id == UDIMSG_RECTANGLE && message.outline)
            played.push_back(*message.outline);
    }
    ASSERT_EQ(played.size(), 2u);
    EXPECT_NEAR(played[0].width, plain.width, 254);
    EXPECT_TRUE(played[0].penMatrix.IsIdentity());
    EXPECT_NEAR(played[1].width, turned.width, 254);
    EXPECT_EQ(played[1].stretch, turned.stretch);
    const MATRIX& nib = played[1].penMatrix;
    const MATRIX& sent = turned.penMatrix;
    for (const auto& [got, want] : {std::pair{nib.m11, sent.m11},
                                    {nib.m12, sent.m12},
                                    {nib.dx, sent.dx},
                                    {nib.m21, sent.m21},
                                    {nib.m22, sent.m22},
                                    {nib.dy, sent.dy}})
        EXPECT_NEAR(got, want, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Classic, ClassicRoundTrip,
                         ::testing::Values(UDI_BUDI_PORT_PARAM::kCoordinates16, UDI_BUDI_PORT_PARAM::kCoordinates32),
                         [](const auto& info) {
                             return std::string(info.param == UDI_BUDI_PORT_PARAM::kCoordinates16 ? "Short" : "Long");
                         });

}  // namespace
