// Colours and arrowhead pairs of the reference lists, read when a classic display list opens.
#include <gtest/gtest.h>

#include "displaylist/play/classic_file.h"
#include "displaylist/play/player.h"
#include "vekplatform/color/color_archive.h"
#include "vekplatform/color/device_n.h"
#include "vekplatform/color/palette_manager.h"
#include "vekplatform/io/base_io.h"

namespace {

using classic_test::Bytes;
using classic_test::ClassicFile;
using classic_test::Commands;

constexpr int16_t kColorList = 21;
constexpr int16_t kArrowPairList = 17;

// Builds a file with a single reference list and opens it. The result is null when the player does
// not open, so a test can check for a refusal and, on success, read the tables that the returned
// player owns.
std::unique_ptr<CBUDIPlayer> OpenWithList(ClassicFile::Form form, int16_t id, const std::string& code,
                                          const std::function<void(Bytes&)>& body, bool bigEndian = false) {
    ClassicFile file(form, bigEndian);
    // The list is written in the same byte order as the file around it; otherwise its count and
    // words would be read with their bytes swapped.
    Bytes list(bigEndian);
    body(list);
    file.ReferenceList(id, code, list.data);
    auto player = std::make_unique<CBUDIPlayer>(TamUtils::MemStream::Create(file.Bytes()), nullptr, BUDIMapFontsMode{});
    return player->IsOpen() ? std::move(player) : nullptr;
}

// Bytes not given stay zero, so a comparison also checks that nothing was left in the rest of the
// value: ValueOf({77}) is 77 followed by zeros. The list must not be longer than a Value.
CLR_COLORSPEC::Value ValueOf(std::initializer_list<uint8_t> bytes) {
    CLR_COLORSPEC::Value value{};
    std::copy(bytes.begin(), bytes.end(), value.begin());
    return value;
}

TEST(ClassicColors, NarrowColoursGetTheirTypesPalettesAndValues) {
    // Both byte orders must give the same colours; only the count and the two words of the last
    // record are written differently.
    for (const bool bigEndian : {false, true}) {
        const auto player = OpenWithList(
            ClassicFile::kNarrow, kColorList, "rclr",
            [](Bytes& list) {
                // Records follow one another without padding, and their length depends on the
                // model: the RGB one takes five bytes, the other three take six. A wrong length
                // for one would shift those after it.
                list.U16(4);
                list.U8(5).U8(5).U8(10).U8(20).U8(30);        // RGB, stored red first
                list.U8(13).U8(0).U8(1).U8(2).U8(3).U8(4);    // model 13 is type 17
                list.U8(2).U8(41).U8(0).U8(0).U8(0).U8(100);  // a palette beyond the known ones is none
                list.U8(1).U8(3).U16(0x0102).U16(80);         // a palette spot: id and density
            },
            bigEndian);
        ASSERT_TRUE(player) << bigEndian;
        const CBUDIXRefColorSpec& colors = player->GetTables().colors;
        ASSERT_EQ(colors.GetCount(), 4);
        EXPECT_EQ(colors.GetEntry(0)->GetType(), ClrColorType::Rgb);
        // The value holds blue first, so the file's 10, 20, 30 comes out as 30, 20, 10. The four
        // bytes of the next colour keep their order.
        EXPECT_EQ(colors.GetEntry(0)->GetValue(), ValueOf({30, 20, 10}));
        EXPECT_EQ(colors.GetEntry(1)->GetType(), ClrColorType::Cmyk255Alt);
        EXPECT_EQ(colors.GetEntry(1)->GetValue(), ValueOf({1, 2, 3, 4}));
        EXPECT_EQ(colors.GetEntry(2)->GetPaletteType(), kNoPalette);
        EXPECT_EQ(colors.GetEntry(3)->GetValueWord(0), 0x0102) << "words follow the file's byte order";
        EXPECT_EQ(colors.GetEntry(3)->GetValueWord(1), 80);
    }
}

TEST(ClassicColors, NarrowColoursOfOtherModelsKeepTheFileShut) {
    // 17 is the type that model 13 turns into, but it is not accepted as a model in the file.
    for (const uint8_t model : {10, 17, 28}) {
        EXPECT_FALSE(OpenWithList(ClassicFile::kNarrow, kColorList, "rclr", [&](Bytes& list) {
            // Four value bytes follow the model and palette, as many as the longest records above
            // have, so the refusal comes from the model and not from a record cut short.
            list.U16(1).U8(model).U8(5).U16(0).U16(0);
        })) << int{model};
    }
}

// Gives the bytes a colour saves to an archive, for use as the body of a tag.
std::vector<uint8_t> Archived(const CLR_COLORSPEC& color) {
    std::vector<uint8_t> bytes;
    TamUtils::Serialization::StreamIO io(TamUtils::MemStream::CreateOnRef(bytes));
    TamClr::OutputArchive archive(io);
    // An EXPECT is used since the fatal ASSERT forms need a function that returns void.
    EXPECT_TRUE(color.SaveIn(archive));
    return bytes;
}

TEST(ClassicColors, WideColoursPreferTheirArchiveAndFallBackOnThePlainTags) {
    const CLR_COLORSPEC hex = CLR_COLORSPEC::MakeHEX(1, 2, 3, 4, 5, 6);
    std::vector<uint8_t> damaged = Archived(hex);
    // The length stays that of a good archive, so the tag's size is right and only the loading of
    // its content fails.
    damaged.assign(damaged.size(), 0xFF);
    const auto player = OpenWithList(ClassicFile::kWide, kColorList, "rclr", [&](Bytes& list) {
        // Six records follow, one for each EndTags call; tags stand in a different order from
        // record to record because the order decides which value stays.
        list.U16(6);
        // The whole colour, then the classic model and value, which are passed over.
        Commands::Tag(list, 10, [&](Bytes& t) { t.U32(0).Append(Archived(hex)); });
        Commands::Tag(list, 1, [](Bytes& t) { t.U8(2).U8(5); });
        Commands::Tag(list, 2, [](Bytes& t) { t.U8(0).U8(0).U8(0).U8(100); });
        Commands::EndTags(list);
        // An archive that does not load leaves the plain value.
        Commands::Tag(list, 10, [&](Bytes& t) { t.U32(0).Append(damaged); });
        Commands::Tag(list, 1, [](Bytes& t) { t.U8(5).U8(3); });
        Commands::Tag(list, 2, [](Bytes& t) { t.U8(10).U8(20).U8(30); });
        Commands::EndTags(list);
        // Plain colours from the spot book become custom ones, unless they are palette spots.
        Commands::Tag(list, 1, [](Bytes& t) { t.U8(1).U8(3); });
        Commands::Tag(list, 2, [](Bytes& t) { t.U16(7).U16(100); });
        Commands::EndTags(list);
        // Nothing stands between this end and the one before it, so it is a record of its own, the
        // fourth of the six.
        Commands::EndTags(list);
        // An archive that loads a colour of no type takes the place of the plain value before it.
        Commands::Tag(list, 1, [](Bytes& t) { t.U8(5).U8(5); });
        Commands::Tag(list, 2, [](Bytes& t) { t.U8(10).U8(20).U8(30); });
        Commands::Tag(list, 10, [&](Bytes& t) { t.U32(0).Append(Archived(CLR_COLORSPEC())); });
        Commands::EndTags(list);
        // An archive that does not load after a plain value leaves that value whole, spot book and all.
        Commands::Tag(list, 1, [](Bytes& t) { t.U8(5).U8(3); });
        Commands::Tag(list, 2, [](Bytes& t) { t.U8(10).U8(20).U8(30); });
        Commands::Tag(list, 10, [&](Bytes& t) { t.U32(0).Append(damaged); });
        Commands::EndTags(list);
    });
    ASSERT_TRUE(player);
    const CBUDIXRefColorSpec& colors = player->GetTables().colors;
    // The count is checked with an ASSERT because the lines below dereference entries up to index
    // 5.
    ASSERT_EQ(colors.GetCount(), 6);
    EXPECT_EQ(*colors.GetEntry(0), hex);
    EXPECT_EQ(colors.GetEntry(1)->GetType(), ClrColorType::Rgb);
    EXPECT_EQ(colors.GetEntry(1)->GetValue(), ValueOf({30, 20, 10}));
    // The file gave palette 3 with an RGB model, which becomes the custom palette. The next entry
    // has the same palette 3 but model 1, a palette spot, and keeps it.
    EXPECT_EQ(colors.GetEntry(1)->GetPaletteType(), kCustomPalette);
    EXPECT_EQ(colors.GetEntry(2)->GetPaletteType(), kSpotPalette);
    EXPECT_TRUE(colors.GetEntry(3)->IsInvalid()) << "a record of only the end tag";
    EXPECT_TRUE(colors.GetEntry(4)->IsInvalid()) << "the loaded colour, though it has no type";
    EXPECT_EQ(colors.GetEntry(5)->GetValue(), ValueOf({30, 20, 10}));
    // Entries 1 and 5 come from the same three tags and differ only in order. With the damaged
    // archive first, the plain colour is turned into a custom one; with the archive last, the spot
    // palette stays.
    EXPECT_EQ(colors.GetEntry(5)->GetPaletteType(), kSpotPalette);
    // A tag that was read but failed to load does not count as skipped, so the damaged archives
    // leave this at zero.
    EXPECT_EQ(player->GetSkippedTagCount(), 0);
}

TEST(ClassicColors, WideColoursOfSeveralInksLoadOrKeepTheirPlainValue) {
    WClrColorSpaceDeviceN space(DeviceN_Process_Layout::Packed, DeviceN_Process_Type::Cmyk);
    space.AddColorPlate(DeviceN_Plate_Type::Process);
    space.AddColorPlate(DeviceN_Plate_Type::Registration);
    WClrColorDeviceN inks(space);
    // One component is set for each plate, in the order the plates were added: 0 for the process
    // plate, 1 for the registration plate.
    inks.SetComponent(0, 0x00FF8040);
    inks.SetComponent(1, 60);
    std::vector<uint8_t> archived;
    {
        // The inner scope ends the archive and its stream before the bytes are measured and copied
        // below.
        TamUtils::Serialization::StreamIO io(TamUtils::MemStream::CreateOnRef(archived));
        TamClr::OutputArchive archive(io);
        ASSERT_TRUE(inks.SaveIn(archive));
    }
    // Parentheses choose the constructor that takes a count and a fill value; braces would try to
    // make a vector of two bytes.
    std::vector<uint8_t> damaged(archived.size(), 0xFF);
    const auto player = OpenWithList(ClassicFile::kWide, kColorList, "rclr", [&](Bytes& list) {
        list.U16(3);
        // The ink list stands where a spot tag's values would.
        Commands::Tag(list, 5, [&](Bytes& t) { t.U8(26).U8(0).U32(0).Append(archived); });
        // This record has no plain tags, so its colour comes from the ink list alone.
        Commands::EndTags(list);
        // A damaged list keeps what the plain tags gave, and the record goes on after its tag.
        Commands::Tag(list, 1, [](Bytes& t) { t.U8(5).U8(5); });
        Commands::Tag(list, 2, [](Bytes& t) { t.U8(1).U8(2).U8(3); });
        Commands::Tag(list, 5, [&](Bytes& t) { t.U8(26).U8(0).U32(0).Append(damaged); });
        Commands::EndTags(list);
        // This plain grey comes after the damaged list to show that reading goes on at the right
        // place; a reader that lost its position would not get 77 here.
        Commands::Tag(list, 1, [](Bytes& t) { t.U8(9).U8(5); });
        Commands::Tag(list, 2, [](Bytes& t) { t.U8(77); });
        Commands::EndTags(list);
    });
    ASSERT_TRUE(player);
    const CBUDIXRefColorSpec& colors = player->GetTables().colors;
    ASSERT_EQ(colors.GetCount(), 3);
    ASSERT_TRUE(colors.GetEntry(0)->IsDeviceN());
    // CompareTo gives 0 for equal colours, so plates and components must all have come back as
    // saved.
    EXPECT_EQ(colors.GetEntry(0)->GetDeviceN()->CompareTo(inks), 0);
    EXPECT_EQ(colors.GetEntry(1)->GetType(), ClrColorType::Rgb);
    // The plain tags gave 1, 2, 3 with red first, and the damaged ink list after them changed
    // neither type nor value.
    EXPECT_EQ(colors.GetEntry(1)->GetValue(), ValueOf({3, 2, 1}));
    EXPECT_EQ(colors.GetEntry(2)->GetType(), ClrColorType::Gray);
    EXPECT_EQ(colors.GetEntry(2)->GetValue(), ValueOf({77}));
    EXPECT_EQ(player->GetSkippedTagCount(), 0);
}

TEST(ClassicColors, WideSpotColoursTakeTheirNameFromAWideTagBeforeThem) {
    // The length counts 16-bit units and not bytes: "Wide Ink" is written as 8 and then sixteen
    // bytes.
    const auto wide = [](Bytes& t, std::u16string_view name) {
        t.U32(static_cast<uint32_t>(name.size()));
        for (const char16_t unit : name)
            t.U16(unit);
    };
    // A named ink over CMYK, at a density of its own.
    const auto spot = [](Bytes& t, std::string_view name) {
        // After the model and palette come an id of 7, a density of 60 and a name whose length is
        // counted in bytes.
        t.U8(22).U8(0).U16(7).U8(60).U32(static_cast<uint32_t>(name.size())).Text(name);
        // The colour that stands for the ink has a model and palette of its own, followed by its
        // four values.
        t.U8(2).U8(5).U8(0).U8(50).U8(100).U8(0);
    };
    const auto player = OpenWithList(ClassicFile::kWide, kColorList, "rclr", [&](Bytes& list) {
        list.U16(4);
        Commands::Tag(list, 5, [&](Bytes& t) { spot(t, "Narrow Ink"); });
        Commands::EndTags(list);
        // The wide name comes in a tag before the ink it belongs to, so the reader has to hold it
        // until a spot tag takes it.
        Commands::Tag(list, 7, [&](Bytes& t) { wide(t, u"Wide Ink"); });
        Commands::Tag(list, 6, [&](Bytes& t) { spot(t, "Narrow Ink"); });
        Commands::EndTags(list);
        // An ink without a name leaves the wide name for the next one.
        Commands::Tag(list, 7, [&](Bytes& t) { wide(t, u"Later Ink"); });
        Commands::Tag(list, 8, [&](Bytes& t) { spot(t, ""); });
        // Both spot tags belong to one record and the later one gives the colour. It takes the
        // wide name still waiting, so its own narrow name is not used.
        Commands::Tag(list, 9, [&](Bytes& t) { spot(t, "Narrow Ink"); });
        Commands::EndTags(list);
        // An empty wide name does not take the name away.
        Commands::Tag(list, 7, [&](Bytes& t) { wide(t, std::u16string_view(u"\0", 1)); });
        Commands::Tag(list, 5, [&](Bytes& t) { spot(t, "Narrow Ink"); });
        Commands::EndTags(list);
    });
    ASSERT_TRUE(player);
    const CBUDIXRefColorSpec& colors = player->GetTables().colors;
    ASSERT_EQ(colors.GetCount(), 4);
    // Every spot tag carries id 7, yet three different names are expected, so the name cannot
    // depend on the file's id alone.
    const std::u16string names[] = {u"Narrow Ink", u"Wide Ink", u"Later Ink", u"Narrow Ink"};
    for (uint16_t i = 0; i < 4; ++i) {
        const CLR_COLORSPEC& color = *colors.GetEntry(i);
        EXPECT_EQ(color.GetType(), ClrColorType::NamedInk) << i;
        EXPECT_EQ(WClrPaletteMgr::Instance()->GetColorName(color), names[i]) << i;
        // The density is the ink's own 60 from the spot tag, not one of the values of the colour
        // that stands for it.
        EXPECT_EQ(color.GetDensity(), 60) << i;
    }
    EXPECT_EQ(player->GetSkippedTagCount(), 0);
}

TEST(ClassicColors, ArrowheadPairsAreStartThenEnd) {
    const auto player = OpenWithList(ClassicFile::kNarrow, kArrowPairList, "rota",
                                     [](Bytes& list) { list.I16(2).U16(1).U16(0).U16(3).U16(2); });
    ASSERT_TRUE(player);
    const CBUDIXRefOTLArrow& pairs = player->GetTables().outlines.arrowheadPairs;
    ASSERT_EQ(pairs.GetCount(), 2);
    // Start and end differ within both pairs, so reading them in the wrong order would show here.
    EXPECT_EQ(pairs.GetEntry(1)->start, 3);
    EXPECT_EQ(pairs.GetEntry(1)->end, 2);
    // The writer numbers pairs up to 65534, so a count past 32767 is no negative one.
    const auto many = OpenWithList(ClassicFile::kNarrow, kArrowPairList, "rota", [](Bytes& list) {
        // 32768 is 0x8000, the smallest count that a signed 16-bit read would turn negative.
        list.U16(32768);
        // Pair i is written as i and i + 1, so the last one, at index 32767, ends in 32768 and
        // checks that the numbers have no sign either.
        for (uint16_t i = 0; i < 32768; ++i)
            list.U16(i).U16(static_cast<uint16_t>(i + 1));
    });
    ASSERT_TRUE(many);
    ASSERT_EQ(many->GetTables().outlines.arrowheadPairs.GetCount(), 32768);
    EXPECT_EQ(many->GetTables().outlines.arrowheadPairs.GetEntry(32767)->end, 32768);
    // -1 is written as 0xFFFF, which without a sign is 65535 pairs, and the list holds none.
    EXPECT_FALSE(OpenWithList(ClassicFile::kNarrow, kArrowPairList, "rota", [](Bytes& list) { list.I16(-1); }));
    EXPECT_FALSE(OpenWithList(ClassicFile::kNarrow, kArrowPairList, "rota", [](Bytes& list) { list.I16(9000); }))
        << "more pairs than the file holds";
}

}  // namespace

namespace {

TEST(ClassicOutlineLists, NarrowListsFillTheOutlineTables) {
    ClassicFile file(ClassicFile::kNarrow);
    // Every call fills a new Bytes, so a list starts with its own count and nothing carries over
    // from the list before.
    const auto list = [&](int16_t id, const char* code, const std::function<void(Bytes&)>& body) {
        Bytes bytes;
        body(bytes);
        file.ReferenceList(id, code, bytes.data);
    };
    // After the count come type, frequency, function, angle and overprint. The angle is multiplied
    // by 100000 on reading, so 450 becomes 45000000, as the pen's 900 below becomes 90000000.
    list(18, "rscr", [](Bytes& b) { b.U16(1).U16(2).U16(75).U32(0x00010007).I32(450).U8(1); });
    // The width is scaled by 254 on reading, so 3 is stored as 762.
    list(19, "rpen", [](Bytes& b) { b.I16(1).I16(3).U16(50).I32(900).U16(1); });
    list(20, "rdot", [](Bytes& b) {
        // The first pattern declares 12 lengths, but an entry has room for 10. The reader must
        // still pass over the last two; otherwise 11 would be taken as the count of the second
        // pattern.
        b.U16(2).U16(12);
        for (int16_t i = 1; i <= 12; ++i)
            b.U16(static_cast<uint16_t>(i));
        b.U16(2).U16(5).U16(6);
    });
    list(16, "rott", [](Bytes& b) { b.U16(1).U8(5).U8(0x32); });
    list(15, "rotl", [](Bytes& b) { b.U16(1).U16(1).U16(1).U16(1).U16(0).U16(1).U16(2); });
    const auto player =
        std::make_unique<CBUDIPlayer>(TamUtils::MemStream::Create(file.Bytes()), nullptr, BUDIMapFontsMode{});
    // The tables are read only from a player that opened; a list that was refused would end the
    // test here.
    ASSERT_TRUE(player->IsOpen());
    const CBUDIXRefTables& tables = player->GetTables();

    const CLR_SCREENSPEC& screen = *tables.screens.GetEntry(0);
    EXPECT_EQ(screen.type, ClrScreenType::Line);
    EXPECT_EQ(screen.frequency, 75);
    EXPECT_EQ(screen.userFunction, 7) << "the low half of the u32";
    EXPECT_EQ(screen.angle, 45000000);
    EXPECT_EQ(screen.overprint, 1u);

    const BUDIPenEntry& pen = *tables.outlines.pens.GetEntry(0);
    EXPECT_EQ(pen.width, 3u * 254);
    EXPECT_EQ(pen.stretch, 50u);
    EXPECT_EQ(pen.angle, 90000000u);
    EXPECT_EQ(pen.transformKind, 1);

    ASSERT_EQ(tables.outlines.dotDashes.GetCount(), 2);
    EXPECT_EQ(tables.outlines.dotDashes.GetEntry(0)->count, 10u) << "the lengths that fit";
    EXPECT_EQ(tables.outlines.dotDashes.GetEntry(1)->count, 2u) << "the next pattern starts after the dropped ones";

    EXPECT_EQ(tables.outlines.styles.GetEntry(0)->type, 5);
    EXPECT_EQ(tables.outlines.styles.GetEntry(0)->values, 0x32);
    // The six numbers are kept as written, in the order of the entry's fields.
    const BUDIOutlineEntry expected{1, 1, 1, 0, 1, 2};
    EXPECT_EQ(*tables.outlines.GetEntry(0), expected);
}

TEST(ClassicOutlineLists, WideScreensAndPensWithoutTheirValuesAreAllZero) {
    ClassicFile file(ClassicFile::kWide);
    Bytes screens;
    screens.U16(2);
    // The first screen is only an end tag; the second has a tag, but none that gives its type, so
    // both must end as the same default.
    Commands::EndTags(screens);
    Commands::Tag(screens, 2, [](Bytes& t) { t.I16(4).Text("Line"); });  // a function, for a type that has none
    Commands::EndTags(screens);
    file.ReferenceList(18, "rscr", screens.data);
    Bytes pens;
    pens.U16(1);
    // The pen has one tag, and it gives none of the values checked below.
    Commands::Tag(pens, 9, [](Bytes& t) { t.U32(0); });
    Commands::EndTags(pens);
    file.ReferenceList(19, "rpen", pens.data);
    const auto player =
        std::make_unique<CBUDIPlayer>(TamUtils::MemStream::Create(file.Bytes()), nullptr, BUDIMapFontsMode{});
    ASSERT_TRUE(player->IsOpen());
    const CBUDIXRefTables& tables = player->GetTables();
    ASSERT_EQ(tables.screens.GetCount(), 2);
    for (uint16_t i = 0; i < 2; ++i) {
        const CLR_SCREENSPEC& screen = *tables.screens.GetEntry(i);
        EXPECT_EQ(screen.type, ClrScreenType::Default) << i;
        EXPECT_EQ(screen.frequency, 0) << i;
        EXPECT_EQ(screen.angle, 0) << i;
        EXPECT_EQ(screen.userFunction, 0) << i;
        EXPECT_EQ(screen.overprint, 0u) << i;
    }
    ASSERT_EQ(tables.outlines.pens.GetCount(), 1);
    const BUDIPenEntry& pen = *tables.outlines.pens.GetEntry(0);
    EXPECT_EQ(pen.width, 0u);
    EXPECT_EQ(pen.stretch, 0u);
    EXPECT_EQ(pen.angle, 0u);
    EXPECT_EQ(pen.transformKind, 0);
    // The matrix is all zeros too, not an identity, which would have 1 in m11 and m22.
    for (double value : {pen.matrix.m11, pen.matrix.m12, pen.matrix.dx, pen.matrix.m21, pen.matrix.m22, pen.matrix.dy})
        EXPECT_EQ(value, 0.0);
}

TEST(ClassicOutlineLists, WideStylesOfUnknownKindsDrawNothingAndPenCountsHaveNoSign) {
    ClassicFile file(ClassicFile::kWide);
    Bytes styles;
    styles.U16(2);
    // 0x13 is reduced to 1, losing the 0x10 flag along with the other kind bit. The second style,
    // 0x24, has a single kind that draws and keeps its flag.
    Commands::Tag(styles, 1, [](Bytes& t) { t.U8(0x13).U8(0); });
    Commands::EndTags(styles);
    Commands::Tag(styles, 1, [](Bytes& t) { t.U8(0x24).U8(0x11); });
    Commands::EndTags(styles);
    file.ReferenceList(16, "rott", styles.data);
    Bytes pens;
    // An empty list is valid: the file opens with a pen count of 0.
    pens.U16(0);
    file.ReferenceList(19, "rpen", pens.data);
    const auto player =
        std::make_unique<CBUDIPlayer>(TamUtils::MemStream::Create(file.Bytes()), nullptr, BUDIMapFontsMode{});
    ASSERT_TRUE(player->IsOpen());
    const CBUDIXRefTables& tables = player->GetTables();
    EXPECT_EQ(tables.outlines.styles.GetEntry(0)->type, 1);
    EXPECT_EQ(tables.outlines.styles.GetEntry(1)->type, 0x24);
    EXPECT_EQ(tables.outlines.pens.GetCount(), 0);

    // A count of 0x8000 is that many pens, which this list does not hold.
    Bytes many;
    many.U16(0x8000);
    // Index 1 is the pen list, added after the styles. The rest of the file is the one that just
    // opened, so a refusal now can only come from the new count.
    file.SetListBody(1, many.data);
    EXPECT_FALSE(CBUDIPlayer(TamUtils::MemStream::Create(file.Bytes()), nullptr, BUDIMapFontsMode{}).IsOpen());
}

}  // namespace
