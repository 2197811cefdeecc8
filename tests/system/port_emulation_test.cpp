// What a host sees of the filters that the factory's chain puts above a back end that lacks an ability.
#include <gmock/gmock.h>

#include "support/platform/heap.h"
#include "support/recording_port.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/port.h"
#include "vekplatform/color/tint.h"
#include "vekplatform/math/matrix.h"
#include "vekplatform/math/rect.h"

using support::ChainOf;
using support::HeapInUse;
using testing::ElementsAre;

namespace {

// Builds the factory's chain over a recording back end that refuses chosen abilities, sends calls
// in at the host's end and reads what comes out below. Every drawn shape is the same triangle, so
// its box and colour at the back end show which transforms, mappings and tints were applied on the
// way. Build has to come first in a test, as it makes the port and the back end that the other
// helpers use.
const CLR_COLORSPEC kOrange = CLR_COLORSPEC::MakeRGB(250, 120, 20);

class HostChain : public testing::Test {
protected:
    // The refusals are set before the port is made, so that they hold while the chain is put
    // together. The log is then cleared of whatever creation sent. The back end belongs to the
    // chain, and the plain pointer to it is good only as long as the port lives.
    void Build(std::initializer_list<uint32_t> refused) {
        m_backEnd = new support::RecordingBackEnd;
        m_backEnd->script.Refuse(refused);
        m_port.reset(UDICreatePort(m_backEnd, udi::PortColorContext(ColorSystem::ColorContext())));
        m_backEnd->log->Clear();
    }

    IUDI* Port() { return m_port.get(); }

    /// Draws an orange triangle in the box from (10, 20) to (30, 60), and gives what arrives of it.
    support::RecordedMessage Draw() {
        const tagPOINT points[] = {{10, 20}, {30, 20}, {10, 60}, {10, 20}};
        const NODETYPE types[] = {vek::kClosedStartNode, vek::kLineNode, vek::kLineNode, vek::kClosingLineNode};
        const TOV_FILL fill(kOrange);
        DISPATTRIB bundle(&fill, nullptr);
        // The fields run left, top, right, bottom with y upwards, so the top, 60, is larger than
        // the bottom, 20.
        tagRECT box{10, 60, 30, 20};
        m_backEnd->log->Clear();
        EXPECT_EQ(UDIPolyCurve(Port(), &bundle, std::size(points), points, types, &box, nullptr), UDIRC_OK);
        // The log was cleared just before the call, so the first curve is this one. If none
        // arrived, at() throws instead of giving back a made-up shape.
        return m_backEnd->log->Only(UDIMSG_POLYCURVE).at(0);
    }

    // This and DrawnColor each send a new drawing, so they show the state at the moment of the
    // call and also replace the log.
    tagRECT DrawnBox() { return TamMath::GetPointsBBox(Draw().points); }
    CLR_COLORSPEC DrawnColor() { return Draw().fill->GetUniform().color; }

    support::RecordingBackEnd* m_backEnd = nullptr;
    udi::PortPtr m_port;
    // Mapping the logical box to the target doubles x and triples y: x becomes 1000 + 2 (x - 10),
    // and y becomes 2000 + 3 (y - 20).
    tagRECT m_logical{10, 120, 110, 20};
    tagRECT m_target{1000, 2300, 1200, 2000};
};

TEST_F(HostChain, NestedTransformsMappingsAndTintsApplyInnermostFirstAndUnwind) {
    Build({UDIEFFECT_GLOBALTRANSFO, UDIEFFECT_MAPPINGMODE, UDIEFFECT_TINT});
    const std::vector<UDIPORT_TYPE> bare = ChainOf(*Port());
    // The turn takes (x, y) to (-y, x).
    MATRIX quarterTurn{0, -1, 0, 1, 0, 0};
    MATRIX shift{1, 0, 5, 0, 1, 7};
    TINT invert{.kind = TintKind::Invert, .color = CLR_COLORSPEC::MakeRGB(0, 0, 0), .amount = TINT::kFullAmount};

    ASSERT_EQ(UDIAddGlobalTransfo(Port(), &quarterTurn), UDIRC_OK);
    ASSERT_EQ(UDIPushTint(Port(), &invert), UDIRC_OK);
    ASSERT_EQ(UDIPushMappingMode(Port(), &m_logical, &m_target), UDIRC_OK);
    ASSERT_EQ(UDIPushTint(Port(), &invert), UDIRC_OK);
    ASSERT_EQ(UDIAddGlobalTransfo(Port(), &shift), UDIRC_OK);
    // The shift gives x 15 to 35 and y 27 to 67, the mapping makes of it x 1010 to 1050 and y 2021
    // to 2141, and the turn puts -y in the place of x. The two inversions cancel out.
    EXPECT_EQ(DrawnBox(), (tagRECT{-2141, 1050, -2021, 1010}));
    EXPECT_EQ(DrawnColor(), kOrange);

    EXPECT_EQ(UDIRestoreLastGlobalTransfo(Port()), UDIRC_OK);
    EXPECT_EQ(UDIPopTint(Port()), UDIRC_OK);
    EXPECT_EQ(DrawnBox(), (tagRECT{-2120, 1040, -2000, 1000}));
    // One inversion is left: 255 less (250, 120, 20) is (5, 135, 235).
    EXPECT_EQ(DrawnColor(), CLR_COLORSPEC::MakeRGB(5, 135, 235));

    EXPECT_EQ(UDIPopMappingMode(Port()), UDIRC_OK);
    EXPECT_EQ(UDIPopTint(Port()), UDIRC_OK);
    EXPECT_EQ(DrawnBox(), (tagRECT{-60, 30, -20, 10}));
    EXPECT_EQ(DrawnColor(), kOrange);

    EXPECT_EQ(UDIRestoreLastGlobalTransfo(Port()), UDIRC_OK);
    // Once all is undone, the filters that did the emulation have left the chain as well.
    EXPECT_EQ(ChainOf(*Port()), bare);
}

TEST_F(HostChain, AMappingThatWasPassedOnIsPoppedAtTheBackEndUnderALaterClip) {
    Build({kEffectClipRegion, kEffectClipStack});
    UDIRGN region = UDIRGN::OfRect({0, 5000, 5000, 0});
    UDIPushMappingMode(Port(), &m_logical, &m_target);
    ASSERT_EQ(UDIAddClippingRegion(Port(), &region, kClipModeIntersect, 1, {}), UDIRC_OK);
    tagRECT clipBox{};
    EXPECT_EQ(UDIGetClipBox(Port(), &clipBox), 1);
    EXPECT_EQ(clipBox, (tagRECT{0, 5000, 5000, 0}));

    // Under a software clip this one has to be emulated.
    ASSERT_EQ(UDIPushMappingMode(Port(), &m_logical, &m_target), UDIRC_OK);
    // The one message is from the first push, so the second stayed in the chain. The shape then
    // arrives mapped once, because the recorder notes coordinates without applying the mapping it
    // was given.
    EXPECT_EQ(m_backEnd->log->Only(UDIMSG_PUSHMAPPINGMODE).size(), 1u);
    EXPECT_EQ(DrawnBox(), (tagRECT{1000, 2120, 1040, 2000}));

    m_backEnd->log->Clear();
    UDIPopMappingMode(Port());
    // Pops go back in reverse order: the first ends the emulated mapping and is not passed on, the
    // second reaches the back end. The clip filter remains, since its region is still set.
    EXPECT_TRUE(m_backEnd->log->Only(UDIMSG_POPMAPPINGMODE).empty());
    UDIPopMappingMode(Port());
    EXPECT_EQ(m_backEnd->log->Only(UDIMSG_POPMAPPINGMODE).size(), 1u);
    EXPECT_THAT(ChainOf(*Port()), ElementsAre(UDIPORT_APPPORT, UDIPORT_CLIPMGR, UDIPORT_GENERIC));
}

TEST_F(HostChain, MemoryDoesNotGrowWithTheShapesSent) {
    Build({UDIEFFECT_MAPPINGMODE, UDIEFFECT_COLORCONVERSION, kEffectClipRegion, kEffectClipStack, kEffectMesh});
    // Once mapped, the triangle spans y 2000 to 2120, so an edge at 2060 cuts through it and real
    // clipping work is done in each round.
    UDIRGN cutting = UDIRGN::OfRect({0, 2060, 5000, 0});
    const auto heapAfter = [&](int shapes) {
        for (int i = 0; i < shapes; ++i) {
            UDIAddClippingRegion(Port(), &cutting, kClipModeIntersect, 1, {});
            UDIPushMappingMode(Port(), &m_logical, &m_target);
            Draw();
            UDIPopMappingMode(Port());
            UDIRemoveLastClippingRegion(Port());
        }
        return HeapInUse();
    };
    constexpr int kShapes = 1000;
    // The first 20 rounds let caches and buffers reach their size. After that, 1000 more may add
    // less than 1000 bytes, under one byte a shape. Draw clears the log each time, so the recorder
    // does not count as growth.
    const size_t warm = heapAfter(20);
    ASSERT_GT(warm, 0u);
    EXPECT_LT(heapAfter(kShapes), warm + kShapes);
}

TEST_F(HostChain, PointsAreMappedThroughAnEmulatedTransformBothWays) {
    Build({UDIEFFECT_GLOBALTRANSFO});
    // The matrix takes x to 2x + 10 and y to 4y, so (3, 5) becomes (16, 20). Input and output are
    // the same variable in each call, which has to work in place for whole numbers and for
    // doubles.
    MATRIX stretch{2, 0, 10, 0, 4, 0};
    ASSERT_EQ(UDIAddGlobalTransfo(Port(), &stretch), UDIRC_OK);

    tagPOINT point{3, 5};
    UDILogToDev(Port(), 1, &point, &point);
    EXPECT_EQ(point, (tagPOINT{16, 20}));
    UDIDevToLog(Port(), 1, &point, &point);
    EXPECT_EQ(point, (tagPOINT{3, 5}));

    TamMath::Vector2d vector(3, 5);
    UDILogToDev(Port(), 1, &vector, &vector);
    EXPECT_EQ(vector, TamMath::Vector2d(16, 20));
    UDIDevToLog(Port(), 1, &vector, &vector);
    EXPECT_EQ(vector, TamMath::Vector2d(3, 5));
}

TEST_F(HostChain, AnswersForItsColourContextAndItsOwnValues) {
    Build({});
    EXPECT_EQ(UDIGetColorContext(Port()), &ColorSystem::ColorContext::GetActiveColorContext());
    UDISetPortLong(Port(), kPortLongObjectCount, 40);
    UDIBeginObject(Port(), nullptr);
    EXPECT_EQ(UDIGetPortLong(Port(), kPortLongObjectCount), 42);
    // The count is kept in the chain: the back end's own value remains 0.
    EXPECT_EQ(UDIGetPortLong(m_backEnd, kPortLongObjectCount), 0);
    EXPECT_FALSE(UDIIsPreprocessingLenses(Port()));
}

}  // namespace
