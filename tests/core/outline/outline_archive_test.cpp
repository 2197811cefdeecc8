// The stored form of an outline is written out here field by field.
#include <gtest/gtest.h>

#include "support/archive_bytes.h"
#include "support/platform/failing_stream.h"
#include "vekgfx/core/outline.h"

using namespace support;

namespace {

using u16 = uint16_t;

constexpr MATRIX kPenMatrix{2, 0.5, 3, 0.25, 4, 5};
constexpr MATRIX kArrowMatrix{6, 7, 8, 9, 10, 11};
const TamUtils::Guid kIdentifier(1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11});

/// The counts of the arrays, as the stream claims them.
struct Counts {
    // The defaults agree with the arrays really written. Raising one changes only the claimed
    // number and not the data behind it.
    uint32_t widthNodes = 2;
    uint32_t entries = 2;
    uint32_t lengths = 3;
    uint32_t styles = 2;
};

// The first entry has both optional parts filled in, while the second has only a default style, so
// present, empty and absent parts all occur.
TOV_VARO_WIDELINE Band() {
    TOV_VARO_WIDELINE band;
    band.threadWidth = 31;
    band.gridPositions = 32;
    band.entries = {{33, -34, 35, 36, 37}, {}};
    band.entries[0].cyclical.reset(new TOV_VARO_CYCLICAL_LINE{{41, 42}, {43, 44, 45, 46}, 47, 48});
    band.entries[0].style.reset(new TOV_VARO_WIDELINE_STYLE{{51, -52, 53}, 54, 55});
    band.entries[1].SetStyle(true);
    return band;
}

TOV_OUTLINE FullOutline() {
    TOV_OUTLINE outline(CLR_COLORSPEC::MakeCMYK(10, 20, 30, 40), 1234);
    outline.SetToWideline(Band());
    // Set after SetToWideline, so that this is the type that gets stored.
    outline.type = 0x13C;
    outline.cap = LineCap::Square;
    outline.join = LineJoin::Round;
    outline.strokePosition = StrokePosition::Outside;
    outline.stretch = 70;
    outline.nibAngle = -15;
    outline.penMatrix = kPenMatrix;
    outline.arrowMatrix = kArrowMatrix;
    outline.screen = {ClrScreenType::Line, 0, 1, 15'000'000, 133, 9};
    // 40000 does not fit into 16 bits, so the main block can only hold scaled lengths and a block
    // of its own has to carry the exact ones.
    outline.dashes = {2, 0, {40000, 20000}};
    outline.dashUnit = 1000;
    outline.dashAdjust = TOV_DASH_ADJUST::FixedEnds;
    outline.startArrowhead = vek::HandleFromValue(77);
    outline.endArrowhead = vek::HandleFromValue(78);
    outline.startArrowPlacement.SetLength(11);
    outline.startArrowPlacement.SetXOffset(1.5);
    outline.startArrowPlacement.SetHorizontal(true);
    outline.endArrowPlacement.SetWidth(12);
    outline.endArrowPlacement.SetYOffset(2.5);
    outline.endArrowPlacement.SetVertical(true);
    outline.endArrowPlacement.SetRotation(13);
    outline.variableWidth.AddNode({}, 0.25, false, 21, 22);
    outline.variableWidth.AddNode({}, 0.75, false, 23, 24);
    outline.variableWidth.SetScaleWidth(true);
    outline.identifier = kIdentifier;
    outline.miterAngle = 14;
    return outline;
}

// A nested record has its own main block with tag 1 and its own end block.
Bytes Part(std::initializer_list<Bytes> fields) {
    return Joined({Block(1, fields), EndBlock()});
}

// Each record tells by flags which lists or parts follow. The second entry is 20 zero bytes and
// the flags 0 and 1, so only a style comes after it.
Bytes BandBytes(const Counts& counts) {
    const Bytes cyclical = Part({Fields(1, 1, counts.styles, 47, 48, 41, 42, 43, 44, 45, 46)});
    const Bytes style = Part({Fields(counts.lengths, 1, 54, 55, 51, -52, 53)});
    return Part({Fields(31, 32, counts.entries), Part({Fields(33, -34, 35, 36, 37, 1, 1), cyclical, style}),
                 Part({Bytes(20), Fields(0, 1), Part({Bytes(16)})})});
}

// The dashes are in their narrow form here: 40000 and 20000 become 32767 and 16383, and the unit
// of 1000 becomes 1220. The 16 zero bytes are the other eight lengths.
Bytes MainBlock(const Counts& counts = {}, u16 dashCount = 2) {
    return Block(1, {Fields(u16{0x13C}, u16{2}, u16{1}, 1234, u16{70}, -15, kPenMatrix),
                     Fields(FullOutline().color.GetFirst12(), u16{2}, u16{0}, 1, 15'000'000, u16{133}, u16{9}),
                     Fields(dashCount, u16{32767}, u16{16383}), Bytes(16), Fields(77, 78, 1220, 1), BandBytes(counts)});
}

// Tags run downwards and the main block comes last, after the blocks with exact values. Its narrow
// colour and dashes must therefore not replace what blocks 2 and 5 have already given.
Bytes FullBytes(const Counts& counts = {}) {
    return Joined({
        Block(11, {Fields(kIdentifier)}),
        Block(10, {Part({Fields(counts.widthNodes, 0.25, 21.0, 22.0, 0.75, 23.0, 24.0, true)})}),
        Block(9, {Fields(kArrowMatrix)}),
        Block(8, {Fields(2)}),
        Block(7, {Fields(u16{2})}),
        Block(5, {Fields(u16{2}, u16{0}, 40000, 20000), Bytes(32), Fields(1000)}),
        Block(4, {Part({Fields(11, 0, 1.5, 0.0, true, false, 0)}), Part({Fields(0, 12, 0.0, 2.5, false, true, 13)})}),
        Block(3, {Fields(14)}),
        Block(2, {SavedBytes(FullOutline().color)}),
        MainBlock(counts),
        EndBlock(),
    });
}

std::vector<uint32_t> TagsOf(const Bytes& bytes) {
    std::vector<uint32_t> tags;
    // The body reads the tag, then the loop step reads the length and skips that many bytes.
    // Nested blocks lie inside the skipped bytes and are not listed.
    for (vek::ByteReader reader(bytes); !reader.atEnd(); reader.Skip(reader.U32()))
        tags.push_back(reader.U32());
    return tags;
}

}  // namespace

TEST(OutlineArchive, EveryFieldHasItsPlaceAndLoadsBack) {
    EXPECT_EQ(SavedBytes(FullOutline()), FullBytes());
    TOV_OUTLINE loaded;
    // Tags 12 and 6 mean nothing to the outline, so both blocks have to be skipped with their
    // contents.
    ASSERT_EQ(LoadBytes(loaded, Joined({Block(12, {Bytes(3)}), Block(6, {Bytes(5)}), FullBytes()})),
              LoadOutcome::Loaded);
    EXPECT_TRUE(loaded == FullOutline());
    EXPECT_EQ(SavedBytes(loaded), FullBytes());
}

TEST(OutlineArchive, NeutralFieldsGetNoBlock) {
    TOV_OUTLINE outline;
    // This rotation counts as none, so the placement stays neutral and block 4 is left out.
    // Stretch likewise needs no block 8.
    outline.endArrowPlacement.SetRotation(720'000'000);
    outline.dashAdjust = TOV_DASH_ADJUST::Stretch;
    EXPECT_EQ(TagsOf(SavedBytes(outline)), (std::vector<uint32_t>{3, 2, 1, 0}));

    // Loading into a full outline shows that a field without a block is reset and does not keep
    // its old value.
    TOV_OUTLINE loaded = FullOutline();
    ASSERT_EQ(LoadBytes(loaded, SavedBytes(outline)), LoadOutcome::Loaded);
    EXPECT_FALSE(loaded.wideline || loaded.HasVariableWidth() || loaded.HasArrowheads() || !loaded.IsNone());
}

TEST(OutlineArchive, OldFilesGiveTheNarrowColourAndDashes) {
    TOV_OUTLINE loaded;
    ASSERT_EQ(LoadBytes(loaded, Joined({MainBlock(), EndBlock()})), LoadOutcome::Loaded);
    EXPECT_TRUE(loaded.color == FullOutline().color);
    EXPECT_EQ(Fields(loaded.dashes, loaded.dashUnit), Fields(TOV_DOTDASHSPEC{2, 0, {32767, 16383}}, 1220));
    EXPECT_EQ(loaded.miterAngle, TOV_OUTLINE().miterAngle);

    // Eleven is more than the ten lengths in the block. Such a count is taken as no dashes and is
    // not cut to ten.
    ASSERT_EQ(LoadBytes(loaded, Joined({MainBlock({}, 11), EndBlock()})), LoadOutcome::Loaded);
    EXPECT_EQ(loaded.dashes.count, 0);

    // This colour has to come back whole, which is what block 2 is for.
    const auto exact = CLR_COLORSPEC::MakeHEX(1, 2, 3, 4, 5, 6);
    ASSERT_EQ(LoadBytes(loaded, SavedBytes(TOV_OUTLINE(exact, 1))), LoadOutcome::Loaded);
    EXPECT_TRUE(loaded.color == exact);
}

TEST(OutlineArchive, ARecordWithoutMainBlockFailsAndIsCleared) {
    // Well formed, but with a single block of tag 3 and no main block.
    const Bytes stray = Joined({Block(3, {Fields(14)}), EndBlock()});
    TOV_OUTLINE outline = FullOutline();
    EXPECT_EQ(LoadBytes(outline.startArrowPlacement, stray), LoadOutcome::Failed);
    EXPECT_EQ(LoadBytes(outline.variableWidth, stray), LoadOutcome::Failed);
    EXPECT_EQ(LoadBytes(*outline.wideline, stray), LoadOutcome::Failed);
    EXPECT_TRUE(outline.startArrowPlacement.IsDefault() && outline.variableWidth.IsEmpty());
    EXPECT_TRUE(*outline.wideline == TOV_VARO_WIDELINE());

    EXPECT_EQ(LoadBytes(outline, stray), LoadOutcome::Failed);
    // Block 3 did carry a miter angle of 14, but the failed load must not leave it behind.
    EXPECT_EQ(outline.miterAngle, TOV_OUTLINE().miterAngle);
    // This main block lies inside block 4, after the end of the first placement. It must not be
    // taken for the outline's own.
    EXPECT_EQ(LoadBytes(outline, Joined({Block(4, {EndBlock(), MainBlock(), EndBlock()}), EndBlock()})),
              LoadOutcome::Failed);
}

TEST(OutlineArchive, APartOfABandWithoutMainBlockIsANewOneAndTheRestStillLoads) {
    const Bytes stray = Joined({Block(3, {Fields(14)}), EndBlock()});
    // The flags promise both parts, but each one lacks its main block. The reader has to step over
    // both exactly, or the entries after them would be read from the wrong place.
    const Bytes hollowParts = Part({Fields(1, 2, 3, 4, 5, 1, 1), stray, stray});
    const Bytes lastEntry = Part({Fields(6, 7, 8, 9, 10, 0, 0)});
    TOV_VARO_WIDELINE loaded = Band();
    ASSERT_EQ(LoadBytes(loaded, Part({Fields(31, 32, 3), hollowParts, stray, lastEntry})), LoadOutcome::Loaded);

    TOV_VARO_WIDELINE expected;
    expected.threadWidth = 31;
    expected.gridPositions = 32;
    expected.entries = {{1, 2, 3, 4, 5}, {}, {6, 7, 8, 9, 10}};
    expected.entries[0].SetCyclical(true);
    expected.entries[0].SetStyle(true);
    EXPECT_TRUE(loaded == expected);
}

TEST(OutlineArchive, CutsAndFalseCountsFail) {
    EXPECT_EQ(AcceptedCut<TOV_OUTLINE>(FullBytes()), std::nullopt);
    // Each round starts with correct counts and falsifies one of them. The load has to fail on it
    // and not read past the data or make room for four billion items.
    for (uint32_t Counts::*count : {&Counts::widthNodes, &Counts::entries, &Counts::lengths, &Counts::styles}) {
        Counts counts;
        counts.*count = 0xFFFFFFFF;
        TOV_OUTLINE loaded;
        EXPECT_EQ(LoadBytes(loaded, FullBytes(counts)), LoadOutcome::Failed);
    }
}

TEST(OutlineArchive, EveryFailedWriteIsReported) {
    const TOV_OUTLINE outline = FullOutline();
    udi::NoPtrRemapper remapper;
    // The test and the decrement in one step make `room` run from one byte less than needed down
    // to 0, so the write breaks off once at every position.
    for (size_t room = FullBytes().size(); room-- > 0;) {
        TamUtils::Serialization::StreamIO io(FailingStream(room));
        udi::OutputArchive archive(remapper, io, {});
        ASSERT_FALSE(outline.SaveIn(archive)) << room;
    }
}

TEST(OutlineArchive, ACountThatNoListFollowsIsNotKept) {
    TOV_VARO_WIDELINE_STYLE style;
    // The count says 3 but the flag says that no list follows. Saving again gives a count of 0, so
    // the false number is not passed on.
    ASSERT_EQ(LoadBytes(style, Part({Fields(3, 0, 54, 55)})), LoadOutcome::Loaded);
    EXPECT_EQ(SavedBytes(style), Part({Fields(0, 0, 54, 55)}));

    TOV_VARO_CYCLICAL_LINE line;
    ASSERT_EQ(LoadBytes(line, Part({Fields(0, 0, 3, 47, 48)})), LoadOutcome::Loaded);
    EXPECT_EQ(line.GetNumberOfStyles(), 0u);
    EXPECT_EQ(SavedBytes(line), Part({Fields(0, 0, 0, 47, 48)}));
}

TEST(OutlineArchive, ListsOfUnequalLengthAreFilledUp) {
    // The count follows the longer list, here two. The second list takes two numbers for each
    // style, so its single 3 is filled up with three zeros.
    const TOV_VARO_CYCLICAL_LINE line{{1, 2}, {3}, 4, 5};
    EXPECT_EQ(SavedBytes(line), Part({Fields(1, 1, 2, 4, 5, 1, 2, 3, 0, 0, 0)}));
}
