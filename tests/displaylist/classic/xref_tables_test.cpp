// Sharing, numbering and limits of the reference tables.
#include "displaylist/classic/xref_tables.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

#include "vekgfx/core/outline.h"
#include "vekplatform/host/guid.h"

namespace {

// All three channels get the same level, so one number names one colour. The casts keep the low
// eight bits, so levels 256 apart would give the same colour; the tests stay at 109 or below.
CLR_COLORSPEC Grey(int level) {
    return CLR_COLORSPEC::MakeRGB(static_cast<uint8_t>(level), static_cast<uint8_t>(level),
                                  static_cast<uint8_t>(level));
}

// Two calls with the same bytes give two separate blocks, which lets a test tell sharing by
// content from sharing by block.
vek::OwnedBlock BlockOf(std::initializer_list<uint8_t> bytes) {
    const std::vector<uint8_t> data(bytes);
    return vek::OwnedBlock::CopyOf(data);
}

TEST(ReferenceTables, ColoursAreSharedAcrossBlocks) {
    CBUDIXRefTables tables;
    EXPECT_EQ(tables.colors.AddColorReference(Grey(10)), 1);
    EXPECT_EQ(tables.colors.AddColorReference(Grey(10)), 1);
    for (int i = 0; i < 10000; ++i) {
        // Levels run from 10 to 109 and first appear in rising order, so a colour's number is its
        // level less 9. Level 10 already has number 1 from the calls above, and after i = 99 the
        // loop only finds entries again.
        const uint16_t number = tables.colors.AddColorReference(Grey(i % 100 + 10));
        ASSERT_EQ(number, i % 100 + 1);
    }
    EXPECT_EQ(tables.GetCount(budi::kKindColor), 100u);
    // Numbers count from 1, so number 33 is the colour first added at i = 32, which is level 32 +
    // 10 = 42.
    EXPECT_EQ(*tables.colors.GetNumbered(33), Grey(42));
}

TEST(ReferenceTables, ColoursWithTheSameBytesAreSharedOnlyWhenTheyAreTheSameColour) {
    const CLR_COLORSPEC grey = Grey(10);
    CLR_COLORSPEC otherPalette = grey;
    // Only the palette type differs from grey here; type and value stay as they were, so a
    // comparison of the value bytes alone would wrongly merge the two.
    otherPalette.SetPaletteType(static_cast<ClrPaletteType>(grey.GetPaletteType() + 1));
    CLR_COLORSPEC namedPalette = grey;
    namedPalette.SetPaletteGuid(TamUtils::Guid(1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}));
    const CLR_COLORSPEC otherType(ClrColorType::Bgra, grey.GetValue());

    CBUDIXRefTables tables;
    const CLR_COLORSPEC* colours[] = {&grey, &otherPalette, &namedPalette, &otherType};
    // The first pass must create numbers 1 to 4 in array order, and the second must find the same
    // four again without adding any.
    for (int pass = 0; pass < 2; ++pass) {
        for (uint16_t i = 0; i < std::size(colours); ++i)
            EXPECT_EQ(tables.colors.AddColorReference(*colours[i]), i + 1) << "colour " << i << ", pass " << pass;
    }
    EXPECT_EQ(tables.colors.GetCount(), std::size(colours));
}

TEST(ReferenceTables, OutlinesShareTheirParts) {
    CBUDIXRefTables tables;
    std::set<uint16_t> numbers;
    for (int i = 0; i < 10000; ++i) {
        TOV_OUTLINE outline(Grey(i % 100), 100 + i % 40);
        numbers.insert(tables.outlines.AddOutlineReference(tables, outline, 0));
    }
    // Colour i % 100 and width i % 40 repeat together every 200 outlines.
    EXPECT_EQ(numbers.size(), 200u);
    EXPECT_EQ(tables.outlines.GetCount(), 200);
    EXPECT_EQ(tables.colors.GetCount(), 100);
    EXPECT_EQ(tables.outlines.pens.GetCount(), 40);
    // Style, arrowhead pair, dash pattern and screen never vary in the loop. An outline without
    // arrowheads or dashes still takes an entry for them, so these counts are 1 and not 0.
    EXPECT_EQ(tables.outlines.styles.GetCount(), 1);
    EXPECT_EQ(tables.outlines.arrowheadPairs.GetCount(), 1);
    EXPECT_EQ(tables.outlines.dotDashes.GetCount(), 1);
    EXPECT_EQ(tables.screens.GetCount(), 1);
    EXPECT_FALSE(numbers.contains(budi::kNoEntry));
}

TEST(ReferenceTables, OutlinesThatDrawAreStoredWithAKindThatDraws) {
    struct Case {
        uint16_t type;
        uint8_t storedType;  ///< 0: the entry of zeros
    };
    // A kind that does not draw wins over the others: kOutlineNone with kOutlineDotDash is stored
    // as zeros. Among kinds that draw one is kept, so 0x06 loses its 0x02 and becomes 0x04, while
    // the scaling flag stays beside it and gives 0x24.
    const Case cases[] = {
        {0x00, 0x02},
        {kOutlineSolid, 0x02},
        {kOutlineNone, 0},
        {kOutlineNone | kOutlineDotDash, 0},
        {kOutlineDotDash, 0x04},
        {kOutlineDotDash | kOutlineBehindFill, 0x14},
        {kOutlineWideline | kOutlineDotDash, 0x08},
        {0x03 | kOutlineScalesWithObject, 0},
        {0x06 | kOutlineScalesWithObject, 0x24},
    };
    for (const Case& c : cases) {
        // Fresh tables for each case make the colour count below speak for that case alone.
        CBUDIXRefTables tables;
        TOV_OUTLINE outline(Grey(1), 10);
        outline.type = c.type;
        const uint16_t number = tables.outlines.AddOutlineReference(tables, outline, 0);
        // Even an outline that draws nothing gets a real number; it leads to an entry of zeros,
        // which is different from being refused.
        ASSERT_NE(number, budi::kNoEntry);
        const BUDIOutlineEntry& entry = *tables.outlines.GetNumbered(number);
        if (c.storedType == 0) {
            EXPECT_EQ(entry, BUDIOutlineEntry{}) << c.type;
            // The outline was given Grey(1), but a colour that will not be drawn must not take up
            // a place in the colour table.
            EXPECT_EQ(tables.colors.GetCount(), 0);
            continue;
        }
        // Style 0 refers to no entry, so the test has to stop here before the next line
        // dereferences the lookup.
        ASSERT_NE(entry.style, 0) << c.type;
        EXPECT_EQ(tables.outlines.styles.GetNumbered(entry.style)->type, c.storedType) << c.type;
    }
}

TEST(ReferenceTables, ArrowheadsAndDashesTellOutlinesApart) {
    CBUDIXRefTables tables;
    vek::OwnedBlock arrow = BlockOf({1, 2, 3, 4});
    vek::OwnedBlock sameArrow = BlockOf({1, 2, 3, 4});
    TOV_OUTLINE plain(Grey(0), 10);
    TOV_OUTLINE arrowed = plain;
    // The outline is only handed the block; arrow and sameArrow remain the owners and have to live
    // until the outlines have been added.
    arrowed.endArrowhead = arrow.get();
    TOV_OUTLINE arrowedAgain = plain;
    arrowedAgain.endArrowhead = sameArrow.get();
    TOV_OUTLINE dashed = plain;
    dashed.type = kOutlineDotDash;
    dashed.dashes.count = 2;
    // The count is 2, so 99 is already outside the pattern.
    dashed.dashes.lengths = {3, 4, 99};
    TOV_OUTLINE dashedJunk = dashed;
    dashedJunk.dashes.lengths[5] = 7;  // beyond the count: no part of the pattern

    const uint16_t plainNumber = tables.outlines.AddOutlineReference(tables, plain, 0);
    const uint16_t arrowNumber = tables.outlines.AddOutlineReference(tables, arrowed, 0);
    EXPECT_NE(plainNumber, arrowNumber);
    EXPECT_EQ(tables.outlines.AddOutlineReference(tables, arrowedAgain, 0), arrowNumber);
    // The two arrow blocks are separate but hold the same bytes, so they end as one arrowhead.
    EXPECT_EQ(tables.arrowheads.GetCount(), 1);
    const BUDIArrowPairEntry& pair =
        *tables.outlines.arrowheadPairs.GetNumbered(tables.outlines.GetNumbered(arrowNumber)->arrowheadPair);
    // Within a pair, 0 stands for an end without an arrowhead; the end refers to arrowhead number
    // 1, the only one stored.
    EXPECT_EQ(pair.start, 0);
    EXPECT_EQ(pair.end, 1);

    const uint16_t dashNumber = tables.outlines.AddOutlineReference(tables, dashed, 0);
    EXPECT_NE(dashNumber, plainNumber);
    EXPECT_EQ(tables.outlines.AddOutlineReference(tables, dashedJunk, 0), dashNumber);
    const BUDIDotDashEntry& pattern =
        *tables.outlines.dotDashes.GetNumbered(tables.outlines.GetNumbered(dashNumber)->dotDash);
    EXPECT_EQ(pattern.count, 2u);
    EXPECT_EQ(pattern.lengths[1], 4u);
}

TEST(ReferenceTables, FullTablesRefuseNewEntries) {
    CBUDIXRefTables tables;
    // Font i gets number i + 1, so the last pass, with i = kMaxEntries - 1, fills the last place.
    for (uint32_t i = 0; i < budi::kMaxEntries; ++i) {
        ASSERT_EQ(tables.fonts.AddFontReference(i, 0), i + 1);
    }
    EXPECT_EQ(tables.fonts.AddFontReference(budi::kMaxEntries, 0), budi::kNoEntry);
    EXPECT_EQ(tables.fonts.GetCount(), budi::kMaxEntries);
    // A full table still finds what it holds: font 7 was the eighth one added, so this call
    // returns 8 instead of a refusal.
    EXPECT_EQ(tables.fonts.AddFontReference(7, 0x80000000), 8) << "the top style bit takes no part";
    // GetOrCreate takes an index from 0, so kMaxEntries is one past the last place.
    EXPECT_EQ(tables.fonts.GetOrCreate(budi::kMaxEntries), nullptr);
}

TEST(ReferenceTables, ProceduresAreSharedByKeyKindAndTag) {
    CBUDIXRefTables tables;
    const std::array<uint64_t, 3> values{};
    const uint16_t pattern = tables.procedures.AddProcedure(values, 40, 0, budi::kKindPattern, 0);
    // A third argument other than 0 takes the place of the second as the key: 41 with 40 matches
    // the earlier 40 with 0.
    EXPECT_EQ(tables.procedures.AddProcedure(values, 41, 40, budi::kKindPattern, 0), pattern) << "key of 40";
    EXPECT_NE(tables.procedures.AddProcedure(values, 40, 0, budi::kKindContainer, 0), pattern);
    EXPECT_NE(tables.procedures.AddProcedure(values, 40, 0, budi::kKindPattern, 1), pattern);
    // Stored blocks are the exception to sharing: the same arguments twice give two entries.
    const uint16_t block = tables.procedures.AddProcedure(values, 40, 0, budi::kKindStoredBlock, 0);
    EXPECT_NE(tables.procedures.AddProcedure(values, 40, 0, budi::kKindStoredBlock, 0), block);
    // Two calls ended at this entry, the one that made it and the one with the key of 40; those of
    // another kind or tag do not count.
    EXPECT_EQ(tables.procedures.GetNumbered(pattern)->useCount, 2);
    EXPECT_EQ(tables.GetStoredValue(budi::kKindPattern, 0, pattern), budi::kNoOffset);
}

TEST(ReferenceTables, PagesLayersAndTheirLists) {
    CBUDIXRefTables tables;
    ASSERT_EQ(tables.pages.AddPage(100), 1);
    EXPECT_EQ(tables.pages.AddLayer(1, u"Ink", 10), 1);
    // A name already used on the page is replaced by a generated one, so layers 2 and 3 become
    // ZULLayer_1 and ZULLayer_2.
    EXPECT_EQ(tables.pages.AddLayer(1, u"Ink", 20), 2);
    EXPECT_EQ(tables.pages.AddLayer(1, u"Ink", 30), 3);
    EXPECT_EQ(tables.pages.AddLayer(2, u"Ink", 30), budi::kNoEntry) << "no such page";
    const CBUDIXRefLayer& layers = *tables.pages.GetNumbered(1)->layers;
    EXPECT_EQ(layers.GetNumbered(2)->name, u"ZULLayer_1");
    EXPECT_EQ(layers.GetNumbered(3)->name, u"ZULLayer_2");
    uint64_t value = 0;
    EXPECT_EQ(tables.GetLayerValue(1, 2, &value), 20u);
    EXPECT_EQ(value, 20u);
    EXPECT_EQ(tables.GetLayerValue(1, 4), budi::kNoOffset);

    const BUDIRefItem item{budi::kItemTableReference, budi::kKindColor, 3};
    EXPECT_EQ(tables.AddItem(budi::kKindLayer, 1, 2, item), UDIRC_OK);
    // Adding an item that is already in the list succeeds and changes nothing, hence the size of 1
    // below.
    EXPECT_EQ(tables.AddItem(budi::kKindLayer, 1, 2, item), UDIRC_OK);
    ASSERT_TRUE(tables.GetItemList(budi::kKindLayer, 1, 2));
    EXPECT_EQ(tables.GetItemList(budi::kKindLayer, 1, 2)->items().size(), 1u);
    EXPECT_FALSE(tables.GetItemList(budi::kKindPage, 0, 1));
    // Colours keep no item list, and page 2 does not exist; both give the same error code.
    EXPECT_EQ(tables.AddItem(budi::kKindColor, 0, 1, item), UDIRC_BADTABLEENTRY);
    EXPECT_EQ(tables.AddItem(budi::kKindPage, 0, 2, item), UDIRC_BADTABLEENTRY);

    EXPECT_EQ(tables.SetEntryValue(budi::kKindLayer, 1, 2, 500), UDIRC_OK);
    EXPECT_EQ(tables.GetEntryValue(budi::kKindLayer, 1, 2), 500u);
    // A missing layer gives UDIRC_BADINDEX, while a kind that holds no such value gives
    // UDIRC_BADTABLEENTRY, as the next line shows.
    EXPECT_EQ(tables.SetEntryValue(budi::kKindLayer, 1, 9, 500), UDIRC_BADINDEX);
    EXPECT_EQ(tables.SetEntryValue(budi::kKindColor, 0, 1, 500), UDIRC_BADTABLEENTRY);
    // The entry value is kept apart from the value given to AddPage: page 1 was added with 100 but
    // has had no entry value set.
    EXPECT_EQ(tables.GetEntryValue(budi::kKindPage, 0, 1), budi::kNoOffset);

    // Naming page 4 grows the table from one page to four, so pages 2 and 3 come into being as
    // well.
    EXPECT_EQ(tables.pages.InitPage(4, 900), 4);
    EXPECT_EQ(tables.pages.GetCount(), 4);
    EXPECT_EQ(tables.GetStoredValue(budi::kKindPage, 0, 4), 900u);
    EXPECT_EQ(tables.pages.InitPage(0, 900), -1);
}

TEST(ReferenceTables, BlocksAreCopiedAndImagesReferenced) {
    CBUDIXRefTables tables;
    vek::OwnedBlock tile = BlockOf({0x55, 0xAA});
    const uint16_t number = tables.bitmaps.AddBitmapBlock(0, tile.get());
    ASSERT_EQ(number, 1);
    // The source goes away before the entry is read, so the bytes checked below can only come from
    // the table's own copy.
    tile.reset();
    const vek::LockedBlock copy(tables.bitmaps.GetNumbered(number)->block.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy.bytes()[1], 0xAA);
    EXPECT_EQ(tables.bitmaps.AddBitmapBlock(0, nullptr), budi::kNoEntry);
}

}  // namespace
