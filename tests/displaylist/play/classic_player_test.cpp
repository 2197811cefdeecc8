// The classic player on files put together byte by byte: opening, queries, the command loop and damaged files.
#include "displaylist/play/player.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <tuple>

#include "displaylist/play/classic_file.h"
#include "displaylist/play/play_support.h"
#include "support/recording_port.h"

namespace {

using classic_test::Bytes;
using classic_test::ClassicFile;
using classic_test::Commands;
using ::testing::ElementsAre;

// The RIFF header and the header chunk come before the first page, whose commands follow its chunk header.
constexpr uint32_t kFirstPage = 12 + 8 + 180;
// With the sizes above the first page's chunk starts at byte 200 and its commands at byte 208.
// Jump targets and stored stretches in the tests below are file offsets counted from these two, so
// they hold for the first page alone.
constexpr uint32_t kFirstPageCommands = kFirstPage + 8;

// What one play left behind, copied out of the port's log so that it can be read after the port is
// gone. The tests index messages by the place of the message in ids.
struct Played {
    UDI_RC result = UDIRC_OK;
    std::vector<UDIMSG_TYPE> ids;
    std::vector<support::RecordedMessage> messages;
};

// Hands the port out under its base type, because the scripts passed to PlayAll take a
// RecordingBackEnd.
std::unique_ptr<support::RecordingBackEnd> MakePort() {
    return std::make_unique<classic_test::ViewerPort>();
}

/// The bytes behind `prefix` zero bytes of a stream, so that the file does not start at position 0.
TamUtils::Stream StreamOf(const std::vector<uint8_t>& file, size_t prefix = 0) {
    std::vector<uint8_t> bytes(prefix, 0);
    bytes.insert(bytes.end(), file.begin(), file.end());
    TamUtils::Stream stream = TamUtils::MemStream::Create(std::move(bytes));
    // The player is given the stream standing at the file's first byte, not at 0. Offsets stored
    // in the file therefore have to be taken relative to that place, which the cases with a prefix
    // check.
    stream.SetPosition(prefix);
    return stream;
}

// Returns null when the player refuses the file, so callers test the pointer before they use it.
std::unique_ptr<IBUDIPlayer> Open(const std::vector<uint8_t>& file, size_t prefix = 0) {
    return BUDICreateClassicPlayer(StreamOf(file, prefix), nullptr, {});
}

// Plays the whole file into a new port, so repeated calls on one player never mix their logs. The
// script, if there is one, sets up the port's answers before the first message; an empty function
// is skipped.
Played PlayAll(IBUDIPlayer& player, const std::function<void(support::RecordingBackEnd&)>& script = {}) {
    auto port = MakePort();
    if (script)
        script(*port);
    Played played;
    played.result = player.PlayFile(port.get());
    played.ids = port->log->Ids();
    played.messages = port->log->messages;
    return played;
}

/// A page that uses the records whose readers differ between the widths.
void StatePage(Commands& page) {
    page.BeginPage({0, 500, 400, 0});
    // The offsets come out as 2540 and 5080 in both forms: the matrix is not multiplied by the
    // unit factor, unlike the boxes around it.
    page.AddTransform(254.0 * 10, 254.0 * 20);
    page.PushMapping({0, 100, 100, 0}, {0, 200, 200, 0});
    // These two undo the state in reverse order: 92 gives the message that pops the mapping, 95
    // the one that restores the transform. The expected message lists below rely on that order.
    page.Command(92);
    page.Command(95);
    page.EndPage();
}

// One way of storing the same document. The factor is the number of document units in one stored
// unit, 254 for the narrow form and 1 for the wide one; prefix is the count of foreign bytes ahead
// of the file.
struct FormCase {
    ClassicFile::Form form;
    bool bigEndian;
    size_t prefix;
    double factor;
};

class ClassicForms : public ::testing::TestWithParam<FormCase> {};

// Checks that width, byte order and start position change nothing but the scale of the boxes: the
// list of messages is the same for each case.
TEST_P(ClassicForms, OpenAndPlayTheSameMessages) {
    const FormCase& form = GetParam();
    ClassicFile file(form.form, form.bigEndian);
    file.Page(StatePage);
    file.Page([](Commands& page) {
        page.BeginPage({-5, 7, 9, -3});
        page.EndPage();
    });
    const auto player = Open(file.Bytes(), form.prefix);
    ASSERT_TRUE(player);
    EXPECT_EQ(player->GetPageCount(), 2);

    tagRECT extent{};
    ASSERT_EQ(player->GetExtents(0, &extent), UDIRC_OK);
    // Turns a stored coordinate into document units: in the narrow form 2000 becomes 508000 and -5
    // becomes -1270, in the wide form both stay as they are.
    const auto scaled = [&](int32_t v) { return static_cast<int32_t>(v * form.factor); };
    EXPECT_EQ(extent, (tagRECT{0, scaled(1000), scaled(2000), 0})) << "the header box in document units";
    // Pages count from 1, since 0 asks for the box of the header. The negative edges of page 2
    // show that coordinates are read with their sign.
    ASSERT_EQ(player->GetExtents(2, &extent), UDIRC_OK);
    EXPECT_EQ(extent, (tagRECT{scaled(-5), scaled(7), scaled(9), scaled(-3)}));
    ASSERT_EQ(player->GetPreviewExtent(&extent), UDIRC_OK);
    EXPECT_EQ(extent.right, scaled(2000)) << "without an extent chunk the preview is the header box";

    const Played played = PlayAll(*player);
    EXPECT_EQ(played.result, UDIRC_OK);
    EXPECT_THAT(played.ids,
                ElementsAre(UDIMSG_BEGINPAGE, UDIMSG_SETSOURCECOLORCONTEXT, UDIMSG_ADDGLOBALTRANSFO,
                            UDIMSG_PUSHMAPPINGMODE, UDIMSG_POPMAPPINGMODE, UDIMSG_RESTORELASTGLOBALTRANSFO,
                            UDIMSG_ENDPAGE, UDIMSG_BEGINPAGE, UDIMSG_SETSOURCECOLORCONTEXT, UDIMSG_ENDPAGE));
    // Index 2 is the transform in the list just checked, after the page start and the colour
    // context; index 3 is the mapping.
    const support::RecordedMessage& transform = played.messages.at(2);
    ASSERT_TRUE(transform.matrix);
    EXPECT_EQ(transform.matrix->m11, 2.0);
    EXPECT_EQ(transform.matrix->m22, 3.0);
    EXPECT_DOUBLE_EQ(transform.matrix->dx, 2540.0);
    EXPECT_DOUBLE_EQ(transform.matrix->dy, 5080.0);
    const support::RecordedMessage& mapping = played.messages.at(3);
    ASSERT_TRUE(mapping.box2);
    // The second box of the mapping is a coordinate box and is scaled, so 200 arrives as 50800 in
    // the narrow form.
    EXPECT_EQ(*mapping.box2, (tagRECT{0, scaled(200), scaled(200), 0}));
    EXPECT_EQ(player->GetSkippedTagCount(), 0);
}

// The prefixes 6 and 10 would break any offset taken from the start of the stream instead of the
// start of the file. Big endian is tried with the narrow form.
INSTANTIATE_TEST_SUITE_P(Classic, ClassicForms,
                         ::testing::Values(FormCase{ClassicFile::kNarrow, false, 0, 254.0},
                                           FormCase{ClassicFile::kNarrow, true, 0, 254.0},
                                           FormCase{ClassicFile::kNarrow, false, 6, 254.0},
                                           FormCase{ClassicFile::kWide, false, 0, 1.0},
                                           FormCase{ClassicFile::kWide, false, 10, 1.0}));

// Plays the same page from both byte orders and compares the results with each other, where the
// parameterised test above compares them with fixed numbers.
TEST(ClassicPlayer, BigEndianTwinGivesTheMessagesOfItsLittleEndianOne) {
    std::vector<Played> played;
    for (const bool bigEndian : {false, true}) {
        ClassicFile file(ClassicFile::kNarrow, bigEndian);
        file.Page(StatePage);
        const auto player = Open(file.Bytes());
        ASSERT_TRUE(player);
        played.push_back(PlayAll(*player));
    }
    // This has to be fatal: the loop below uses one index for both recordings, which needs lists
    // of the same length.
    ASSERT_EQ(played[0].ids, played[1].ids);
    for (size_t i = 0; i < played[0].messages.size(); ++i) {
        EXPECT_EQ(played[0].messages[i].matrix.has_value(), played[1].messages[i].matrix.has_value());
        if (played[0].messages[i].matrix) {
            EXPECT_EQ(played[0].messages[i].matrix->dx, played[1].messages[i].matrix->dx);
        }
        // Both sides are optional, so two messages without a second box also compare equal.
        EXPECT_EQ(played[0].messages[i].box2, played[1].messages[i].box2);
    }
}

TEST(ClassicPlayer, RefusesHeadersItCannotRead) {
    // Each entry spoils one header field of a file that is otherwise good, so a refusal can be put
    // down to that field.
    const std::vector<std::function<void(ClassicFile&)>> spoil = {
        [](ClassicFile& f) { f.platform = "Unknown"; },
        [](ClassicFile& f) { f.platform = "Amiga"; },
        [](ClassicFile& f) { f.coordinateSize = "3"; },
        [](ClassicFile& f) { f.platform = std::string(16, 'W'); },
    };
    for (size_t i = 0; i < spoil.size(); ++i) {
        ClassicFile file(ClassicFile::kWide);
        file.Page(StatePage);
        // The field is changed before Bytes puts the file together, which is why it still reaches
        // the header although the page was added earlier.
        spoil[i](file);
        EXPECT_FALSE(Open(file.Bytes())) << "case " << i;
    }
}

TEST(ClassicPlayer, ByteOrderZeroIsTheNativeOrder) {
    ClassicFile file(ClassicFile::kNarrow);
    // The text names no order, so the player reads with that of the machine. The test thus relies
    // on the builder's default order being the machine's own.
    file.byteOrderText = "0";
    file.Page(StatePage);
    const auto player = Open(file.Bytes());
    ASSERT_TRUE(player);
    EXPECT_EQ(PlayAll(*player).result, UDIRC_OK);
}

// A file without pages is a valid file: it opens and plays with success, and the failure comes
// only when page 1 is asked for by number.
TEST(ClassicPlayer, MissingOrUnsetIndicesMeanNoPages) {
    for (const uint32_t offset : {0u, 0xFFFFFFFFu}) {
        ClassicFile file(ClassicFile::kWide);
        // Points the master index entries 2 and 3 at no chunk, once with 0 and once with
        // 0xFFFFFFFF, which is -1 in 32 bits.
        file.masterOverrides = {{2, offset}, {3, offset}};
        const auto player = Open(file.Bytes());
        ASSERT_TRUE(player) << offset;
        EXPECT_EQ(player->GetPageCount(), 0);
        EXPECT_EQ(PlayAll(*player).result, UDIRC_OK);
        tagRECT extent{};
        EXPECT_EQ(player->GetExtents(1, &extent), UDIRC_IOERROR);
    }
}

// The start of the file can hold no layer index, so a page that names offset 0 for one has none, as with -1.
TEST(ClassicPlayer, APageWhoseLayerIndexIsAtOffsetZeroHasNoLayers) {
    for (const ClassicFile::Form form : {ClassicFile::kNarrow, ClassicFile::kWide}) {
        // Both spellings of a missing index must give the same outcome in both forms: one page
        // that plays to its end.
        for (const uint32_t offset : {0xFFFFFFFFu, 0u}) {
            ClassicFile file(form);
            file.layerIndexOffset = offset;
            file.Page(StatePage);
            const auto player = Open(file.Bytes());
            ASSERT_TRUE(player) << (form == ClassicFile::kWide) << " " << offset;
            EXPECT_EQ(player->GetPageCount(), 1);
            EXPECT_EQ(PlayAll(*player).result, UDIRC_OK);
        }
    }
}

TEST(ClassicPlayer, ThePreviewExtentIsThatOfItsChunkInDocumentUnits) {
    // The first tuple is spelled out because the list takes its element type from it; the braces
    // after it could not be deduced alone. The factor is an integer here since it goes straight
    // into the fields of a rectangle.
    for (const auto& [form, bigEndian, factor] : {std::tuple{ClassicFile::kNarrow, false, 254},
                                                  {ClassicFile::kNarrow, true, 254},
                                                  {ClassicFile::kWide, false, 1}}) {
        ClassicFile file(form, bigEndian);
        file.Page(StatePage);
        classic_test::Bytes extent(bigEndian);
        // Left, top, right and bottom, each with its own value so that a swapped pair would show.
        // With the factor 254 they become -762, 10160, 12700 and -1778.
        extent.I32(-3).I32(40).I32(50).I32(-7);
        file.ReferenceList(23, "xtnt", extent.data);
        const auto player = Open(file.Bytes());
        ASSERT_TRUE(player) << factor << " " << bigEndian;
        tagRECT rect{};
        ASSERT_EQ(player->GetPreviewExtent(&rect), UDIRC_OK);
        EXPECT_EQ(rect, (tagRECT{-3 * factor, 40 * factor, 50 * factor, -7 * factor})) << factor << " " << bigEndian;
        // The extent chunk replaces the header box for the preview and for nothing else, so page 0
        // must still give the header's numbers.
        ASSERT_EQ(player->GetExtents(0, &rect), UDIRC_OK);
        EXPECT_EQ(rect, (tagRECT{0, 1000 * factor, 2000 * factor, 0})) << "the header box stays the page-0 extent";
    }
}

TEST(ClassicPlayer, AMasterIndexHasRoomForTwentyFiveIds) {
    // Ten is raised to 25, which takes the ids up to 24 and no further.
    for (const auto& [id, opens] : {std::pair<int16_t, bool>{24, true}, {30, false}}) {
        ClassicFile file(ClassicFile::kNarrow);
        file.masterTableSize = 10;
        file.masterOverrides = {{id, 0}};
        file.Page(StatePage);
        const auto player = Open(file.Bytes());
        EXPECT_EQ(player != nullptr, opens) << id;
        if (player) {
            EXPECT_EQ(player->GetPageCount(), 1);
        }
    }
}

TEST(ClassicPlayer, LongerIndexEntriesAreSkippedAndShorterOnesRefused) {
    ClassicFile longer(ClassicFile::kWide);
    // Two bytes more than the 18 of a usual wide entry. Two pages are needed to notice: a reader
    // stepping by 18 would find the first entry but read the second one 2 bytes too early.
    longer.pageEntrySize = 20;
    longer.Page(StatePage);
    longer.Page(StatePage);
    const auto player = Open(longer.Bytes());
    ASSERT_TRUE(player);
    EXPECT_EQ(player->GetPageCount(), 2);
    EXPECT_EQ(PlayAll(*player).result, UDIRC_OK);

    ClassicFile shorter(ClassicFile::kWide);
    // An entry too short for its fields is refused when the file is opened, before any procedure
    // is played.
    shorter.procedureEntrySize = 6;
    shorter.Procedure([](Commands& commands) { commands.Command(18); });
    EXPECT_FALSE(Open(shorter.Bytes()));
}

TEST(ClassicPlayer, APageIndexThatNamesOnePageTwiceIsNotOpened) {
    for (const ClassicFile::Form form : {ClassicFile::kNarrow, ClassicFile::kWide}) {
        ClassicFile file(form);
        file.Page(StatePage);
        file.Page(StatePage);
        std::vector<uint8_t> bytes = file.Bytes();
        // Shows that the file opens before it is patched, so that the refusal below can only come
        // from the repeated offset.
        ASSERT_TRUE(Open(bytes));
        // The second entry of the page index names the first page's chunk.
        const auto index = std::search(bytes.begin(), bytes.end(), std::begin("ixpg"), std::end("ixpg") - 1);
        ASSERT_NE(index, bytes.end());
        // Skips the 8 bytes of the chunk header and the 2 of the count. With the tag at T, the
        // first two page offsets lie at T + 10 and T + 26 in the narrow form, and at T + 12 and T
        // + 30 in the wide one.
        const size_t entries = static_cast<size_t>(index - bytes.begin()) + 8 + 2;
        const size_t offsetAt = form == ClassicFile::kWide ? 2 : 0;
        const size_t entrySize = form == ClassicFile::kWide ? 18 : 16;
        // Copies the four stored bytes as they are, so no byte order has to be known.
        std::copy_n(bytes.begin() + static_cast<ptrdiff_t>(entries + offsetAt), 4,
                    bytes.begin() + static_cast<ptrdiff_t>(entries + entrySize + offsetAt));
        EXPECT_FALSE(Open(bytes)) << (form == ClassicFile::kWide);
    }
}

TEST(ClassicPlayer, UnknownTagsAreSkippedAndCounted) {
    ClassicFile file(ClassicFile::kWide);
    file.Page([](Commands& page) {
        // The last argument puts a tag into the page start that the player does not know. It must
        // cost one count and no message, and the commands behind it must still be found.
        page.BeginPage({0, 10, 10, 0}, 0, true);
        page.EndPage();
    });
    const auto player = Open(file.Bytes());
    ASSERT_TRUE(player);
    EXPECT_THAT(PlayAll(*player).ids, ElementsAre(UDIMSG_BEGINPAGE, UDIMSG_SETSOURCECOLORCONTEXT, UDIMSG_ENDPAGE));
    EXPECT_EQ(player->GetSkippedTagCount(), 1);
}

TEST(ClassicPlayer, BytesLeftUnreadAndPadBytesDoNotShiftTheCommands) {
    ClassicFile file(ClassicFile::kWide);
    file.Page([](Commands& page) {
        page.BeginPage({0, 10, 10, 0});
        // Operands that no reader looks at, then a record with a pad byte.
        page.Raw(26, {1, 2, 3, 4, 5, 6});
        // A 4-byte header and one operand make 5 bytes, so the next command starts 6 bytes after
        // this one. Without the pad byte the reader would take the header of the text object's end
        // one byte early and lose the page end.
        page.Raw(14, {9});
        page.Command(71);
        page.EndPage();
    });
    const auto player = Open(file.Bytes());
    ASSERT_TRUE(player);
    EXPECT_THAT(PlayAll(*player).ids, ElementsAre(UDIMSG_BEGINPAGE, UDIMSG_SETSOURCECOLORCONTEXT, UDIMSG_ENDOBJECT,
                                                  UDIMSG_ENDGROUP, UDIMSG_ENDTEXTOBJECT, UDIMSG_ENDPAGE));
}

TEST(ClassicPlayer, MalformedCommandHeadersEndThePlayWithAFailure) {
    // A record's size includes its 4-byte header, so 3 is the largest size that is too small. The
    // negative case is -2 because -1 announces a long header.
    const std::vector<std::pair<int16_t, const char*>> sizes = {{-2, "negative"}, {0, "zero"}, {3, "below header"}};
    for (const auto& [size, what] : sizes) {
        ClassicFile file(ClassicFile::kWide);
        file.Page([&](Commands& page) {
            page.BeginPage({0, 10, 10, 0});
            page.Header(size, 14);
            page.EndPage();
        });
        const auto player = Open(file.Bytes());
        ASSERT_TRUE(player) << what;
        const Played played = PlayAll(*player);
        EXPECT_EQ(played.result, UDIRC_IOERROR) << what;
        // The play breaks off at the bad header: the colour context that otherwise follows the
        // page start is missing, and the port gets no page end either.
        EXPECT_THAT(played.ids, ElementsAre(UDIMSG_BEGINPAGE)) << what;
    }
}

TEST(ClassicPlayer, LongHeadersFrameBigRecords) {
    ClassicFile file(ClassicFile::kWide);
    file.Page([](Commands& page) {
        page.BeginPage({0, 10, 10, 0});
        // The long header is 8 bytes: -1 in place of the short size, the real size in 32 bits and
        // then the code. The body of 40000 bytes is beyond what a signed 16-bit size can say,
        // which ends at 32767.
        page.bytes.I16(-1).U32(8 + 40000).I16(26);
        // Filler that would be read as commands if the player did not step over the record by its
        // long size.
        page.bytes.data.resize(page.bytes.size() + 40000, 0x55);
        page.EndPage();
    });
    const auto player = Open(file.Bytes());
    ASSERT_TRUE(player);
    EXPECT_THAT(PlayAll(*player).ids,
                ElementsAre(UDIMSG_BEGINPAGE, UDIMSG_SETSOURCECOLORCONTEXT, UDIMSG_ENDOBJECT, UDIMSG_ENDPAGE));
}

// A jump that is taken hides the group end behind it, so the messages show whether it was obeyed.
// The mark and the condition decide together: 111 jumps without a condition, 112 with condition 2,
// and the other two pairings run on.
TEST(ClassicPlayer, JumpsGoForwardOnly) {
    struct Case {
        const char* what;
        int16_t code;
        uint32_t condition;
        bool forward;
        std::vector<UDIMSG_TYPE> ids;
    };
    const std::vector<Case> cases = {
        {"native mark jumps", 111, 0, true, {UDIMSG_ENDOBJECT}},
        {"fallback mark does not jump without condition", 112, 0, true, {UDIMSG_ENDGROUP, UDIMSG_ENDOBJECT}},
        {"fallback mark jumps on condition 2", 112, 2, true, {UDIMSG_ENDOBJECT}},
        {"native mark does not jump on condition 2", 111, 2, true, {UDIMSG_ENDGROUP, UDIMSG_ENDOBJECT}},
        {"a jump back fails and is passed over", 111, 0, false, {UDIMSG_ENDGROUP, UDIMSG_ENDOBJECT}},
    };
    for (const Case& c : cases) {
        ClassicFile file(ClassicFile::kWide);
        file.Page([&](Commands& page) {
            page.BeginPage({0, 10, 10, 0});
            // Must be read before the jump is added, as it is the jump's own position within the
            // page's commands.
            const auto jumpAt = static_cast<uint32_t>(page.size());
            // The jump record is 4 + 7 + (condition tag 7) + 1 bytes, padded; the group end behind it is 4 bytes.
            const uint32_t jumpSize = 4 + 7 + (c.condition != 0 ? 7 : 0) + 1;
            // Lands on the command after the group end. Without a condition the record has 12
            // bytes and the target lies 16 past its start; with one it has 19, padded to 20, and
            // the target lies 24 past it.
            const uint32_t target = kFirstPageCommands + jumpAt + ((jumpSize + 1) & ~1u) + 4;
            // The backward target is the page's first command. Obeying it would play the same
            // stretch for ever, so the player must drop the jump and go on with the next record,
            // without failing the play.
            page.Jump(c.code, c.forward ? target : kFirstPageCommands, c.condition);
            page.Command(14);
            page.Command(26);
            page.EndPage();
        });
        const auto player = Open(file.Bytes());
        ASSERT_TRUE(player) << c.what;
        const Played played = PlayAll(*player);
        EXPECT_EQ(played.result, UDIRC_OK) << c.what;
        std::vector<UDIMSG_TYPE> expected = {UDIMSG_BEGINPAGE, UDIMSG_SETSOURCECOLORCONTEXT};
        expected.insert(expected.end(), c.ids.begin(), c.ids.end());
        expected.push_back(UDIMSG_ENDPAGE);
        EXPECT_EQ(played.ids, expected) << c.what;
    }
}

TEST(ClassicPlayer, TooManyUnknownCommandsEndThePage) {
    // The limit lies between these two counts: 511 unknown commands are passed over, the 512th
    // ends the play.
    for (const int count : {511, 512}) {
        ClassicFile file(ClassicFile::kNarrow);
        file.Page([&](Commands& page) {
            page.BeginPage({0, 10, 10, 0});
            for (int i = 0; i < count; ++i)
                page.Command(57);
            // Codes 3 and 27 must not count as unknown. If either did, the run with 511 would
            // reach 512 and fail.
            page.Command(3);
            page.Command(27);
            page.EndPage();
        });
        const auto player = Open(file.Bytes());
        ASSERT_TRUE(player);
        const Played played = PlayAll(*player);
        EXPECT_EQ(played.result, count == 512 ? UDIRC_TOOMANYUNKNOWN : UDIRC_OK) << count;
        EXPECT_EQ(played.ids.back() == UDIMSG_ENDPAGE, count == 511) << count;
    }
}

// In the narrow form the two snap mode commands send nothing to the port, yet the page goes on to
// its end. In the wide form each gives its message.
TEST(ClassicPlayer, RecordsOfTheWideFormOnlyFailInTheNarrowForm) {
    for (const auto form : {ClassicFile::kNarrow, ClassicFile::kWide}) {
        ClassicFile file(form);
        file.Page([](Commands& page) {
            page.BeginPage({0, 10, 10, 0});
            page.Command(124);
            page.Command(123, [](Bytes& body) { body.U8(1); });
            page.EndPage();
        });
        const auto player = Open(file.Bytes());
        ASSERT_TRUE(player);
        const Played played = PlayAll(*player);
        if (form == ClassicFile::kWide) {
            EXPECT_THAT(played.ids, ElementsAre(UDIMSG_BEGINPAGE, UDIMSG_SETSOURCECOLORCONTEXT, UDIMSG_POPSNAPMODE,
                                                UDIMSG_PUSHSNAPMODE, UDIMSG_ENDPAGE));
            // Index 3 is the push, which follows the page start, the colour context and the pop;
            // its value is the single operand byte.
            EXPECT_EQ(played.messages.at(3).value, 1) << "the snap mode travels as a number";
        } else {
            EXPECT_THAT(played.ids, ElementsAre(UDIMSG_BEGINPAGE, UDIMSG_SETSOURCECOLORCONTEXT, UDIMSG_ENDPAGE));
        }
    }
}

TEST(ClassicPlayer, PortAnswersStopOrCostNothing) {
    ClassicFile file(ClassicFile::kWide);
    for (int i = 0; i < 2; ++i) {
        file.Page([](Commands& page) {
            page.BeginPage({0, 10, 10, 0});
            // 600 is more than the 512 unknown commands that end a play. If messages the port does
            // not handle were counted like unknown commands, the first run below would break off.
            for (int n = 0; n < 600; ++n)
                page.Command(14);
            page.Command(26);
            page.EndPage();
        });
    }
    const auto player = Open(file.Bytes());
    ASSERT_TRUE(player);

    const Played refused = PlayAll(*player, [](auto& port) { port.script.Fail(UDIMSG_ENDGROUP, UDIRC_NOTHANDLED); });
    EXPECT_EQ(refused.result, UDIRC_OK) << "messages that a port does not handle are not failures";
    EXPECT_EQ(std::count(refused.ids.begin(), refused.ids.end(), UDIMSG_ENDPAGE), 2);

    // Stops at the first object end, which is on page 1. The single page start then proves that a
    // stop ends the whole play and not just the page.
    const Played stopped = PlayAll(*player, [](auto& port) { port.script.FailAt(UDIMSG_ENDOBJECT, UDIRC_STOPPED, 0); });
    EXPECT_EQ(stopped.result, UDIRC_STOPPED);
    EXPECT_EQ(stopped.ids.back(), UDIMSG_ENDOBJECT) << "nothing after the stop";
    EXPECT_EQ(std::count(stopped.ids.begin(), stopped.ids.end(), UDIMSG_BEGINPAGE), 1);
}

// A page whose mapping cannot be popped still ends, and its end fails as a command; a stop there ends the play.
TEST(ClassicPlayer, APageEndsWhenItsMappingCannotBePopped) {
    for (const ClassicFile::Form form : {ClassicFile::kNarrow, ClassicFile::kWide}) {
        ClassicFile file(form);
        file.Page([](Commands& page) {
            // The pair of boxes makes the page start push a mapping of its own, before the colour
            // context. The page has no command to pop it, so the pop has to come from the page
            // end.
            page.BeginPage({0, 10, 10, 0}, 0, false, std::pair{tagRECT{0, 10, 10, 0}, tagRECT{0, 20, 20, 0}});
            page.EndPage();
        });
        const auto player = Open(file.Bytes());
        ASSERT_TRUE(player);
        const Played played = PlayAll(*player);
        EXPECT_THAT(played.ids, ElementsAre(UDIMSG_BEGINPAGE, UDIMSG_PUSHMAPPINGMODE, UDIMSG_SETSOURCECOLORCONTEXT,
                                            UDIMSG_POPMAPPINGMODE, UDIMSG_ENDPAGE));

        const Played failed =
            PlayAll(*player, [](auto& port) { port.script.Fail(UDIMSG_POPMAPPINGMODE, UDIRC_FAILED); });
        // A failed pop counts like any other failed command: the page end is still sent, and the
        // result of the play stays good.
        EXPECT_EQ(failed.result, UDIRC_OK);
        EXPECT_EQ(failed.ids, played.ids);

        const Played stopped =
            PlayAll(*player, [](auto& port) { port.script.Fail(UDIMSG_POPMAPPINGMODE, UDIRC_STOPPED); });
        // A stop is an order from the port, so here even the page end is left out.
        EXPECT_EQ(stopped.result, UDIRC_STOPPED);
        EXPECT_EQ(stopped.ids.back(), UDIMSG_POPMAPPINGMODE);
    }
}

TEST(ClassicPlayer, PagesThatCannotBeSeenArePassedOver) {
    ClassicFile file(ClassicFile::kWide);
    file.Page([](Commands& page) {
        page.BeginPage({0, 10, 10, 0});
        page.Command(14);
        page.EndPage();
    });
    file.Page(StatePage);
    const auto player = Open(file.Bytes());
    ASSERT_TRUE(player);
    const Played played = PlayAll(*player, [](auto& port) {
        int asked = 0;
        // Answers no to the first question and yes from then on, which hides page 1 and shows page
        // 2. The counter is captured by value in a mutable lambda because the local variable is
        // gone by the time the play asks.
        port.script.requests[UDIREQ_RECTVISIBLE] = [asked](void*, void*) mutable { return int64_t{asked++ > 0}; };
    });
    EXPECT_EQ(played.result, UDIRC_OK);
    EXPECT_EQ(played.ids.front(), UDIMSG_BEGINPAGE);
    // Only page 1 holds a group end, so a count of zero means that its commands were not played.
    EXPECT_EQ(std::count(played.ids.begin(), played.ids.end(), UDIMSG_ENDGROUP), 0);
    EXPECT_EQ(std::count(played.ids.begin(), played.ids.end(), UDIMSG_ENDPAGE), 1);
}

TEST(ClassicPlayer, PagesPlayedOneByOneInAnyOrderMatchTheWholeFile) {
    ClassicFile file(ClassicFile::kNarrow);
    file.Page(StatePage);
    file.Page([](Commands& page) {
        page.BeginPage({0, 10, 10, 0});
        page.Command(14);
        page.EndPage();
    });
    const auto player = Open(file.Bytes());
    ASSERT_TRUE(player);
    const Played whole = PlayAll(*player);
    std::vector<std::vector<UDIMSG_TYPE>> pages(2);
    // Page 2 is played before and after page 1, so anything one page left behind in the player
    // would change the lists. The second run of page 2 overwrites the first in its slot.
    for (const int page : {2, 1, 2}) {
        auto port = MakePort();
        ASSERT_EQ(player->PlayPage(page, port.get()), UDIRC_OK);
        pages[page - 1] = port->log->Ids();
    }
    std::vector<UDIMSG_TYPE> joined = pages[0];
    joined.insert(joined.end(), pages[1].begin(), pages[1].end());
    EXPECT_EQ(joined, whole.ids);
    auto port = MakePort();
    // One past the last page is refused.
    EXPECT_EQ(player->PlayPage(3, port.get()), UDIRC_IOERROR);
}

TEST(ClassicPlayer, TextAndGraphicsOnDifferentPagesAreBothFound) {
    ClassicFile file(ClassicFile::kWide);
    file.Page([](Commands& page) {
        page.BeginPage({0, 10, 10, 0});
        page.Raw(73, {});
        page.EndPage();
    });
    file.Page([](Commands& page) {
        page.BeginPage({0, 10, 10, 0});
        page.Raw(67, {1, 2, 3});
        page.EndPage();
    });
    const auto player = Open(file.Bytes());
    ASSERT_TRUE(player);
    // Starting at -1 makes sure that a 1 or 0 found later was written by the call.
    int hasText = -1;
    int hasGraphics = -1;
    // Each page holds one of the two kinds, so the search may not end at the first find but has to
    // go on to page 2.
    ASSERT_EQ(player->CheckTextInZUL(&hasText, &hasGraphics), UDIRC_OK);
    EXPECT_EQ(hasText, 1);
    EXPECT_EQ(hasGraphics, 1);
    EXPECT_EQ(player->CheckTextInZUL(&hasText, nullptr), UDIRC_IOERROR) << "both answers are needed";
    // The call fails for want of the second pointer, yet it has already reset the answer it was
    // given, from 1 to 0.
    EXPECT_EQ(hasText, 0);
    EXPECT_EQ(player->CheckTextInZUL(nullptr, &hasGraphics), UDIRC_IOERROR);

    ClassicFile plain(ClassicFile::kWide);
    plain.Page(StatePage);
    const auto other = Open(plain.Bytes());
    ASSERT_TRUE(other);
    ASSERT_EQ(other->CheckTextInZUL(&hasText, &hasGraphics), UDIRC_OK);
    EXPECT_EQ(hasText, 0);
    EXPECT_EQ(hasGraphics, 0);
}

TEST(ClassicPlayer, StoredItemsPlayTheirCommandsAndNeverThemselves) {
    ClassicFile file(ClassicFile::kWide);
    file.Procedure([](Commands& procedure) {
        procedure.Command(14);
        procedure.Command(18);
    });
    file.Page(StatePage);
    const auto player = Open(file.Bytes());
    ASSERT_TRUE(player);

    auto port = MakePort();
    int nestedResult = -1;
    // Asks for the same item again from inside its own play. The check for -1 keeps this to one
    // attempt and saves its result.
    port->script.onMessage = [&](UDIMSG_TYPE id, void*) {
        if (id == UDIMSG_ENDGROUP && nestedResult == -1)
            nestedResult = player->PlayStoredItem(1, 0, IBUDIPlayer::kItemBelow, port.get());
    };
    EXPECT_EQ(player->PlayStoredItem(1, 0, IBUDIPlayer::kItemBelow, port.get()), UDIRC_OK);
    EXPECT_EQ(nestedResult, UDIRC_IOERROR) << "an item that is being played is refused";
    // The refused inner play left no messages in the shared port, and command 18 gives none
    // either, so one group end is all that follows the colour context.
    EXPECT_THAT(port->log->Ids(), ElementsAre(UDIMSG_SETSOURCECOLORCONTEXT, UDIMSG_ENDGROUP));
    // The file holds a single procedure, so item 2 does not exist.
    EXPECT_EQ(player->PlayStoredItem(2, 0, IBUDIPlayer::kItemBelow, port.get()), UDIRC_IOERROR);

    // The page still plays from where it stands after the item.
    EXPECT_EQ(PlayAll(*player).result, UDIRC_OK);
}

// A stored stretch runs over part of a page: it starts at the page's chunk and ends before a given
// record. The item must leave out the page start and send nothing from the end offset on.
TEST(ClassicPlayer, LensItemsStopAtTheirEndAndSkipThePageStart) {
    for (const bool pad : {true, false}) {
        ClassicFile file(ClassicFile::kWide);
        uint32_t lensObject = 0;
        file.Page([&](Commands& page) {
            page.BeginPage({0, 10, 10, 0});
            page.Command(14);
            // One operand byte gives a 5-byte record and a pad byte, two give 6 bytes without one.
            // The end offset is the same in both runs, so the player has to reach it with the pad
            // byte counted.
            page.Raw(26, pad ? std::vector<uint8_t>{7} : std::vector<uint8_t>{7, 8});
            // Taken between the two commands, so it is the file offset of the record with code 71,
            // the first one that no longer belongs to the item.
            lensObject = kFirstPageCommands + static_cast<uint32_t>(page.size());
            page.Command(71);
            page.EndPage();
        });
        // Has to come after the page was added, because lensObject gets its value inside that
        // lambda.
        file.StoredStretch(2, kFirstPage, lensObject);
        const auto player = Open(file.Bytes());
        ASSERT_TRUE(player);
        auto port = MakePort();
        EXPECT_EQ(player->PlayStoredItem(1, 0, IBUDIPlayer::kItemSelf, port.get()), UDIRC_OK) << pad;
        EXPECT_THAT(port->log->Ids(), ElementsAre(UDIMSG_SETSOURCECOLORCONTEXT, UDIMSG_ENDGROUP, UDIMSG_ENDOBJECT))
            << "pad byte " << pad;
        // The end of the stretch must apply to the item alone: the page played afterwards runs
        // past it to its own end.
        const Played page = PlayAll(*player);
        EXPECT_EQ(page.result, UDIRC_OK);
        EXPECT_EQ(page.ids.back(), UDIMSG_ENDPAGE);
        // A port that stops the item is answered as a stop, which is no failure of the file.
        auto stopping = MakePort();
        stopping->script.FailAt(UDIMSG_ENDGROUP, UDIRC_STOPPED, 0);
        EXPECT_EQ(player->PlayStoredItem(1, 0, IBUDIPlayer::kItemSelf, stopping.get()), UDIRC_STOPPED);
        EXPECT_THAT(stopping->log->Ids(), ElementsAre(UDIMSG_SETSOURCECOLORCONTEXT, UDIMSG_ENDGROUP));
    }
}

// Nothing here is checked but that each call returns. Results are ignored because damage may or
// may not reach something the player needs.
TEST(ClassicPlayer, DamagedFilesOpenOrPlayToAResultWithoutHanging) {
    ClassicFile file(ClassicFile::kWide);
    file.Procedure([](Commands& procedure) {
        procedure.Command(14);
        procedure.Command(18);
    });
    file.Page(StatePage);
    file.Page([](Commands& page) {
        page.BeginPage({0, 10, 10, 0});
        page.Jump(111, kFirstPageCommands + 200);
        page.Command(26);
        page.EndPage();
    });
    const std::vector<uint8_t> good = file.Bytes();

    const auto exercise = [](const std::vector<uint8_t>& bytes) {
        const auto player = Open(bytes);
        if (!player)
            return;
        auto port = MakePort();
        player->PlayFile(port.get());
        player->PlayStoredItem(1, 0, IBUDIPlayer::kItemBelow, port.get());
        player->PlayStoredItem(1, 0, IBUDIPlayer::kItemSelf, port.get());
        tagRECT extent{};
        player->GetExtents(1, &extent);
        player->GetPreviewExtent(&extent);
        int text = 0;
        int graphics = 0;
        player->CheckTextInZUL(&text, &graphics);
    };
    // Cuts the file at each length from 0 to one byte short of whole, so it breaks off inside each
    // of its fields in turn.
    for (size_t length = 0; length < good.size(); ++length)
        exercise({good.begin(), good.begin() + static_cast<ptrdiff_t>(length)});

    // The fixed seed gives the same damaged files in each run, so a failure can be repeated.
    std::mt19937 random(18);
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> bytes = good;
        const int flips = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < flips; ++i) {
            // Leaves the first 200 bytes alone, which are the RIFF header and the header chunk, so
            // the damage goes to the chunks behind them instead of ending most rounds at the
            // header.
            const size_t at = 200 + random() % (bytes.size() - 200);
            bytes[at] = static_cast<uint8_t>(random());
        }
        exercise(bytes);
    }
}

}  // namespace

TEST(ClassicPlayer, FiltersReachStoredItemsThroughThePortsCallbacksWhileAPagePlays) {
    ClassicFile file(ClassicFile::kWide);
    file.Procedure([](Commands& procedure) { procedure.Command(18); });
    file.Page(StatePage);
    const auto player = Open(file.Bytes());
    ASSERT_TRUE(player);

    auto port = MakePort();
    TOV_CALLBACK_DATA caller{};
    // The structure's own address serves as a mark by which the caller's callbacks are recognised
    // after the play.
    caller.userData = &caller;
    port->ObjectConductor(UDIMSG_SETCALLBACKDATA, &caller);
    int drawn = -1;
    port->script.onMessage = [&](UDIMSG_TYPE id, void*) {
        // Acts on the first page start and then no more, since drawn stays at -1 only until the
        // callback has been tried.
        if (id != UDIMSG_BEGINPAGE || drawn != -1)
            return;
        TOV_CALLBACK_DATA during{};
        port->Request(UDIREQ_GETCALLBACKDATA, &during, nullptr);
        // The handle carries the number of the stored item, here 1, and not an address. The user
        // data must be that of the structure just fetched, as it belongs to the callback. A result
        // of 0 would mean that no callback was installed.
        drawn = during.drawBelowItem
                    ? during.drawBelowItem(port.get(), reinterpret_cast<HMEM__*>(uintptr_t{1}), during.userData)
                    : 0;
    };
    EXPECT_EQ(player->PlayFile(port.get()), UDIRC_OK);
    EXPECT_EQ(drawn, 1) << "the item was drawn through the player's own callback";

    // The player puts its own callbacks into the port for the time of the play, so it must also
    // put back those it found.
    TOV_CALLBACK_DATA after{};
    port->Request(UDIREQ_GETCALLBACKDATA, &after, nullptr);
    EXPECT_EQ(after.userData, &caller) << "the caller's callbacks are back after the play";
}

namespace {

TEST(ClassicPlayer, ArrowheadPairListsHoldMoreThan32767Entries) {
    // The writer counts the pairs in 16 bits without a sign.
    constexpr uint16_t kPairs = 32769;
    ClassicFile file(ClassicFile::kWide);
    Bytes pairs;
    pairs.U16(kPairs);
    for (uint32_t i = 0; i < kPairs; ++i)
        pairs.U16(static_cast<uint16_t>(i % 7)).U16(static_cast<uint16_t>(i % 5));
    file.ReferenceList(17, "rota", pairs.data);
    file.Page(StatePage);
    // Builds the player class directly because the tables are not reached through the interface.
    // Refusal then shows in IsOpen and not as a null pointer.
    auto player = std::make_unique<CBUDIPlayer>(TamUtils::MemStream::Create(file.Bytes()), nullptr, BUDIMapFontsMode{});
    ASSERT_TRUE(player->IsOpen());
    const auto& table = player->GetTables().outlines.arrowheadPairs;
    ASSERT_EQ(table.GetCount(), kPairs);
    // The last pair has index 32768, which leaves 1 when divided by 7 and 3 by 5. The different
    // divisors tell it from its neighbours.
    EXPECT_EQ(*table.GetEntry(kPairs - 1), (BUDIArrowPairEntry{32768 % 7, 32768 % 5}));
}

TEST(ClassicPlayer, IndexCountsAbove32767AreCountsOfEntries) {
    // The writer counts index entries in 16 bits without a sign: such a count is no empty index.
    constexpr uint16_t kEntries = 32769;
    for (const auto form : {ClassicFile::kNarrow, ClassicFile::kWide}) {
        const bool wide = form == ClassicFile::kWide;
        ClassicFile file(form);
        Bytes offsets;
        // The list starts with the count, then in the wide form the size of an entry, then a word
        // equal to the id under which the list is stored.
        offsets.U16(kEntries);
        if (wide)
            offsets.U16(4);
        offsets.U16(5);
        for (uint32_t i = 0; i < kEntries; ++i) {
            if (wide)
                offsets.StoredU32(1000 + i);
            else
                offsets.U32(1000 + i);
        }
        file.ReferenceList(5, "ixtl", offsets.data);
        file.Page(StatePage);
        auto player =
            std::make_unique<CBUDIPlayer>(TamUtils::MemStream::Create(file.Bytes()), nullptr, BUDIMapFontsMode{});
        ASSERT_TRUE(player->IsOpen()) << wide;
        const auto& table = player->GetTables().bitmaps;
        ASSERT_EQ(table.GetCount(), kEntries) << wide;
        // The values rise by one from 1000, so the last entry holds 33768 and a table shifted by
        // one entry would not match.
        EXPECT_EQ(table.GetEntry(kEntries - 1)->storedValue, 1000u + kEntries - 1) << wide;
    }
}

}  // namespace

namespace {

TEST(ClassicPlayer, AnOffsetListWithoutEntriesHasNoEntrySizeToCheck) {
    struct Case {
        uint16_t count;
        uint16_t entrySize;
        bool plays;
    };
    // With no entries, the sizes 2 and 4 are both accepted. With one entry, a size of 2 is too
    // small for the 4-byte offset.
    for (const Case c : {Case{0, 2, true}, Case{0, 4, true}, Case{1, 2, false}}) {
        SCOPED_TRACE(std::to_string(c.count) + " of " + std::to_string(c.entrySize));
        ClassicFile file(ClassicFile::kWide);
        Bytes offsets;
        offsets.U16(c.count).U16(c.entrySize).U16(6);
        // The offset is written in full even where the stated size is 2, so the failure comes from
        // the stated size and not from missing bytes.
        if (c.count != 0)
            offsets.U32(0);
        file.ReferenceList(6, "ixtl", offsets.data);
        file.Page([](Commands& page) {
            page.BeginPage({0, 100, 100, 0});
            page.Command(90);
            page.EndPage();
        });
        classic_test::ViewerPort port;
        // Compares success alone, so the test does not fix which error a bad entry size gives.
        EXPECT_EQ(classic_test::PlayWhole(file.Bytes(), port) == UDIRC_OK, c.plays);
    }
}

}  // namespace
