// Forms whose bytes lie in another order than their records, and loads from hand-made bytes: the fixed tables of a
// record stay within bounds whatever counts a file gives, lists need every entry they count, and a tag that a file
// lacks leaves the values that a loaded record starts with.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

#include "displaylist/tagged/color_forms.h"
#include "displaylist/tagged/message_forms.h"
#include "displaylist/tagged/model_forms.h"
#include "displaylist/tagged/paragraph_forms.h"
#include "tagged_files.h"
#include "vekgfx/core/payload/effects.h"
#include "vekgfx/core/payload/interactive.h"
#include "vekgfx/core/payload/paragraph.h"
#include "vekgfx/core/payload/rich_text.h"
#include "vekplatform/color/color_archive.h"
#include "vekplatform/io/byte_writer.h"

namespace {

using namespace tagged_test;

uint32_t U32At(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

/// The body of the last message record with `id` in a stored file, found by walking the records of the table.
std::vector<uint8_t> MessageBody(const std::vector<uint8_t>& file, uint32_t id) {
    std::vector<uint8_t> found;
    const uint64_t directory = U32At(file, file.size() - 8);
    size_t index = directory + 8;
    while (U32At(file, index) != 0x78646E69 /* "indx" */)
        index += 8 + U32At(file, index + 4);
    const auto entry = [&](uint32_t record) {
        uint64_t value = 0;
        std::memcpy(&value, file.data() + index + 12 + 8 * record, 8);
        return value;
    };
    for (uint64_t at = entry(0); at < directory;) {
        const uint64_t length = entry(U32At(file, at + 4));
        if (U32At(file, at) == 0x4D494455 /* "UDIM" */ && U32At(file, at + 8) == id)
            found.assign(file.begin() + static_cast<long>(at) + 8, file.begin() + static_cast<long>(at + 8 + length));
        at += 8 + length;
    }
    return found;
}

/// Reads forms from hand-made bytes.
struct Loader {
    explicit Loader(const vek::ByteWriter& bytes)
        : io(TamUtils::MemStream::Create({bytes.bytes().begin(), bytes.bytes().end()})),
          archive(io, TamClr::ColorArchiveContext{}),
          reader(archive) {}

    udi::DecompressIO io;
    udi::BUDIInputArchive archive;
    udi::tagged::FormReader reader;
};

vek::ByteWriter& Tag(vek::ByteWriter& out, uint32_t version, const vek::ByteWriter& body) {
    return out.U32(version).U32(static_cast<uint32_t>(body.size())).Bytes(body.bytes());
}

TEST(TaggedParagraphs, ColumnValuesFollowTheirEntries) {
    const WrittenFile file = WriteFile({}, [](IUDI& port) {
        UDI_TEXTFRAME frame;
        frame.columns.count = 2, frame.columns.equalWidths = 1, frame.columns.rightToLeft = 5;
        frame.columns.entries[0] = {300, 20}, frame.columns.entries[1] = {400, 30};
        port.ObjectConductor(UDIMSG_TEXTFRAME, &frame);
    });
    const std::vector<uint8_t> body = MessageBody(file.bytes, UDIMSG_TEXTFRAME);
    // Id, presence, the frame's tag, the columns' tag, then the count and an 8-byte tag before each entry.
    ASSERT_GE(body.size(), 65u);
    EXPECT_EQ((std::array{U32At(body, 21), U32At(body, 33), U32At(body, 37), U32At(body, 49), U32At(body, 53),
                          U32At(body, 57), U32At(body, 61)}),
              (std::array<uint32_t, 7>{2, 300, 20, 400, 30, 1, 5}));
}

TEST(TaggedParagraphs, ListLevelsStartWithTheTailOfTheFirstLevel) {
    TOV_TXT_Attributes paragraph;
    paragraph.list.levelCount = 2, paragraph.list.currentLevel = 0x0A0B0C0D;
    paragraph.list.levels[0].hostFlags = {0x51, 0x52, 0x53};
    paragraph.list.levels[0].hostValue = 0x61626364;
    paragraph.list.levels[0].numberText = u"%1";
    paragraph.list.levels[0].hangingIndent = 0x71727374;
    const WrittenFile file =
        WriteFile({}, [&](IUDI& port) { port.ObjectConductor(UDIMSG_BEGINPARAGRAPH, &paragraph); });
    const std::vector<uint8_t> body = MessageBody(file.bytes, UDIMSG_BEGINPARAGRAPH);
    const std::array<uint8_t, 4> current{0x0D, 0x0C, 0x0B, 0x0A};
    const auto level = std::search(body.begin(), body.end(), current.begin(), current.end());
    ASSERT_NE(level, body.end());
    const auto at = static_cast<size_t>(level - body.begin());
    EXPECT_EQ(U32At(body, at - 8), 1u) << "the newer tag comes first";
    EXPECT_EQ(std::vector<uint8_t>(body.begin() + static_cast<long>(at) + 4, body.begin() + static_cast<long>(at) + 17),
              (std::vector<uint8_t>{0x51, 0x52, 0x53, 0x64, 0x63, 0x62, 0x61, 2, 0, 0, 0, '%', '1'}));
    // The older tag holds the count, then the head of the first level.
    const size_t older = at - 8 + 8 + U32At(body, at - 4);
    EXPECT_EQ((std::array{U32At(body, older), U32At(body, older + 8), U32At(body, older + 12)}),
              (std::array<uint32_t, 3>{0, 2, 0x71727374}));

    // Ports index the levels with the current one, so one beyond them comes back as the first.
    const Playback played = PlayFile(file.bytes, 0, [](UDIMSG_TYPE id, void* payload) {
        if (id == UDIMSG_BEGINPARAGRAPH) {
            const auto& loaded = *static_cast<const TOV_TXT_Attributes*>(payload);
            EXPECT_EQ(loaded.list.currentLevel, 0u);
            EXPECT_EQ(loaded.list.levels[0].hostValue, 0x61626364u);
            EXPECT_EQ(loaded.list.levels[0].numberText, u"%1");
        }
    });
    EXPECT_EQ(played.result, UDIRC_OK);
}

/// Entries beyond a record's table are read and dropped; the count is that of the entries kept.
// A font set block holds four values with mode 0 and ten with any other; an empty range list is its count alone; a
// run of no characters is its count and three presence bytes, and comes back with three null arrays.
TEST(TaggedParagraphs, ShortFormsOfFontSetsRangesAndRuns) {
    for (const int mode : {0, 1}) {
        TOV_TXT_Attributes paragraph;
        paragraph.fonts.hasScriptFonts = mode;
        paragraph.fonts.sizes = {0x11223344, 0x55667788, 0x01020304};
        const WrittenFile file =
            WriteFile({}, [&](IUDI& port) { port.ObjectConductor(UDIMSG_BEGINPARAGRAPH, &paragraph); });
        const std::vector<uint8_t> body = MessageBody(file.bytes, UDIMSG_BEGINPARAGRAPH);
        const std::array<uint8_t, 4> marker{0x44, 0x33, 0x22, 0x11};
        const auto found = std::search(body.begin(), body.end(), marker.begin(), marker.end());
        ASSERT_NE(found, body.end());
        const auto at = static_cast<size_t>(found - body.begin());
        EXPECT_EQ(U32At(body, at - 12), mode ? 40u : 16u);
        EXPECT_EQ(U32At(body, at - 16), 0u);
    }
    UDI_TEXTSTYLE style;
    const WrittenFile file = WriteFile({}, [&](IUDI& port) { port.ObjectConductor(UDIMSG_SETTEXTSTYLE, &style); });
    const std::vector<uint8_t> body = MessageBody(file.bytes, UDIMSG_SETTEXTSTYLE);
    ASSERT_GE(body.size(), 17u);
    EXPECT_EQ(body[4], 1);
    EXPECT_EQ(U32At(body, 5), 1u);
    EXPECT_EQ(U32At(body, 9), 4u);
    EXPECT_EQ(U32At(body, 13), 0u);

    CGlbChar chars[1];
    int32_t ints[1] = {};
    UDI_CHARACTERS run;
    run.characters = chars, run.charInfoIndices = ints;
    const WrittenFile runs = WriteFile({}, [&](IUDI& port) { port.ObjectConductor(UDIMSG_CHARACTERS, &run); });
    const std::vector<uint8_t> runBody = MessageBody(runs.bytes, UDIMSG_CHARACTERS);
    EXPECT_EQ(runBody.size(), 4u + 1 + 8 + 4 + 3);
    const Playback played = PlayFile(runs.bytes, 0, [](UDIMSG_TYPE id, void* payload) {
        if (id == UDIMSG_CHARACTERS) {
            const auto& loaded = *static_cast<const UDI_CHARACTERS*>(payload);
            EXPECT_EQ(loaded.count, 0);
            EXPECT_EQ(loaded.characters, nullptr);
            EXPECT_EQ(loaded.charInfoIndices, nullptr);
            EXPECT_EQ(loaded.fitShifts, nullptr);
        }
    });
    EXPECT_EQ(played.result, UDIRC_OK);
}

TEST(TaggedParagraphs, CountsBeyondTheTablesKeepWhatFits) {
    struct Case {
        int32_t stored;
        int32_t kept;
    };
    for (const Case c : {Case{2, 2}, Case{12, 8}, Case{-1, 0}}) {
        vek::ByteWriter columns;
        columns.I32(c.stored);
        for (int32_t entry = 0; entry < std::max(c.stored, 0); ++entry)
            Tag(columns, 0, vek::ByteWriter().I32(100 + entry).I32(entry));
        columns.U32(1).U32(7);
        vek::ByteWriter bytes;
        Tag(bytes, 0, columns);
        Loader load(bytes);
        TXT_Columns loaded;
        udi::tagged::ColumnsForm(load.reader, loaded);
        EXPECT_TRUE(load.archive.IsOK()) << c.stored;
        EXPECT_EQ(loaded.count, c.kept) << c.stored;
        EXPECT_EQ(loaded.entries[static_cast<size_t>(std::max(c.kept - 1, 0))].width, c.kept > 0 ? 99 + c.kept : 0);
        EXPECT_EQ(loaded.equalWidths, 1u) << c.stored;
        EXPECT_EQ(loaded.rightToLeft, 7) << c.stored;
    }
    for (const Case c : {Case{3, 3}, Case{70, 64}, Case{-3, 0}}) {
        vek::ByteWriter tabs;
        tabs.U16(9).U32(u'.').I16(static_cast<int16_t>(c.stored));
        for (int32_t entry = 0; entry < std::max(c.stored, 0); ++entry)
            Tag(tabs, 0, vek::ByteWriter().U32(1).U32(2).I32(1000 + entry));
        vek::ByteWriter bytes;
        Tag(bytes, 0, tabs);
        bytes.U32(0xFEEDu);
        Loader load(bytes);
        udi::TabTable table;
        udi::tagged::TabTableForm(load.reader, table);
        EXPECT_TRUE(load.archive.IsOK()) << c.stored;
        EXPECT_EQ(table.count, c.kept) << c.stored;
        EXPECT_EQ(table.leaderSpacing, 9u);
        if (c.kept > 0) {
            EXPECT_EQ(table.stops[static_cast<size_t>(c.kept - 1)].position, 999 + c.kept);
        }
        EXPECT_EQ(load.archive.ReadValue<uint32_t>(), 0xFEEDu) << "the table was read to its end";
    }
}

/// The file keeps one point and one node type of a frame's path; receivers read as many as the count says.
TEST(TaggedParagraphs, AFramePathComesBackWithNoMoreThanItsPoint) {
    static const tagPOINT point{5, 6};
    static const NODETYPE type = 0x0C;
    struct Case {
        uint32_t count;
        const tagPOINT* points;
        const NODETYPE* types;
        uint32_t loaded;
    };
    for (const Case c : {Case{5, &point, &type, 1}, Case{3, &point, nullptr, 0}, Case{0, &point, &type, 0}}) {
        const WrittenFile file = WriteFile({}, [&](IUDI& port) {
            UDI_TEXTFRAME frame;
            frame.path.count = c.count, frame.path.points = c.points, frame.path.nodeTypes = c.types;
            port.ObjectConductor(UDIMSG_TEXTFRAME, &frame);
        });
        int frames = 0;
        const Playback played = PlayFile(file.bytes, 0, [&](UDIMSG_TYPE id, void* payload) {
            if (id != UDIMSG_TEXTFRAME)
                return;
            ++frames;
            const auto& frame = *static_cast<const UDI_TEXTFRAME*>(payload);
            EXPECT_EQ(frame.path.count, c.loaded) << c.count;
            if (frame.path.count > 0) {
                EXPECT_EQ(frame.path.points[0], point);
            }
        });
        EXPECT_EQ(played.result, UDIRC_OK);
        EXPECT_EQ(frames, 1);
    }
}

/// Receivers read a frame list until its end entry, so a list without one fails the load.
TEST(TaggedTweens, AFrameListWithoutItsEndFailsTheLoad) {
    for (const uint32_t last : {LOOPING_FRAME::kEnd, 4u}) {
        vek::ByteWriter bytes;
        bytes.U32(2).U8(1).U32(3).U32(30).U32(last).U32(40);
        Loader load(bytes);
        LOOPING_FRAME* frames = nullptr;
        udi::tagged::FrameListForm(load.reader, frames);
        const bool ended = last == LOOPING_FRAME::kEnd;
        EXPECT_EQ(load.archive.IsOK(), ended) << last;
        ASSERT_EQ(frames != nullptr, ended) << last;
        if (ended) {
            EXPECT_EQ(frames[0].hostValue, 30u);
        }
    }
}

// A name/value list of a web form object whose block is read but does not unpack, or whose tag is of a form that the
// reader does not know, is left out; the lists and fields after it still load.
TEST(TaggedFormObjects, AListThatDoesNotLoadIsLeftOutAndTheRestLoads) {
    const auto packed = [](std::u16string_view name, std::u16string_view value) {
        vek::ByteWriter block;
        block.U32(1).U32(static_cast<uint32_t>(name.size() + 1)).Utf16(name).U16(0);
        return block.U32(static_cast<uint32_t>(value.size() + 1)).Utf16(value).U16(0);
    };
    const auto property = [](uint32_t version, const vek::ByteWriter& block) {
        vek::ByteWriter bytes;
        bytes.U8(1);
        return Tag(bytes, version, block);
    };
    vek::ByteWriter lists;
    lists.Bytes(property(0, vek::ByteWriter().I32(-1).Zeros(8)).bytes());  // does not unpack
    lists.Bytes(property(1, packed(u"newer", u"form")).bytes());           // a form not known here
    lists.Bytes(property(0, packed(u"name", u"value")).bytes());
    vek::ByteWriter data;
    data.U8(1);
    Tag(data, 0, lists);
    data.U8(1).I32(1).I32(2).I32(3).I32(4).I32(-61);
    vek::ByteWriter bytes;
    Tag(bytes, 0, data);

    Loader load(bytes);
    UDIFORMOBJECT object;
    udi::tagged::PayloadForm(load.reader, object);
    ASSERT_TRUE(load.archive.IsOK());
    ASSERT_NE(object.data, nullptr);
    EXPECT_EQ(object.data->properties[0], nullptr);
    EXPECT_EQ(object.data->properties[1], nullptr);
    ASSERT_NE(object.data->properties[2], nullptr);
    EXPECT_TRUE(object.data->properties[2]->pairs == (std::vector<WMetaProp::Pair>{{u"name", u"value"}}));
    ASSERT_NE(object.bounds, nullptr);
    EXPECT_EQ(*object.bounds, (tagRECT{1, 2, 3, 4}));
    EXPECT_EQ(object.hostValue, -61);

    // A block that runs past the data fails the load.
    vek::ByteWriter cut;
    cut.U8(1).U32(0).U32(1000).Zeros(8);
    Loader cutLoad(cut);
    WMetaProp* read = nullptr;
    udi::tagged::MetaPropertyForm(cutLoad.reader, read);
    EXPECT_FALSE(cutLoad.archive.IsOK());
    EXPECT_EQ(read, nullptr);
}

/// A text in the string form of a tag 0, and what follows it there.
vek::ByteWriter StringTag(std::string_view text, const vek::ByteWriter& after = {}) {
    vek::ByteWriter bytes;
    return Tag(bytes, 0, vek::ByteWriter().U32(static_cast<uint32_t>(text.size())).Text(text).Bytes(after.bytes()));
}

// A text that is no style sheet, or no colour context, is not a failure of the file: it gives no sheet, or leaves the
// record's context as it was and still reads the flag bytes that follow it.
TEST(TaggedColors, TextsThatAreNoSheetOrContextLeaveTheDefaults) {
    const struct {
        const char* text;
        bool sheet;
    } sheets[] = {{"", false}, {"[1]", false}, {"{\"styles\"", false}, {"{\"styles\":[]}", true}};
    for (const auto& [text, sheet] : sheets) {
        Loader load(StringTag(text));
        EXPECT_EQ(udi::tagged::LoadStyleSheet(load.reader) != nullptr, sheet) << text;
        EXPECT_TRUE(load.archive.IsOK()) << text;
    }

    for (const char* text : {"<?xml version='1.0'?><BUDIColorContext/>", "no document"}) {
        Loader load(StringTag(text, vek::ByteWriter().U8(0).U8(1).U8(0)));
        UDI_COLORCONTEXT record;
        record.context.SetBlendingColorModel(ColorSystem::ColorModel::Cmyk);
        udi::tagged::LoadColorContext(load.reader, record);
        EXPECT_TRUE(load.archive.IsOK()) << text;
        EXPECT_EQ(record.context.GetBlendingColorModel(), ColorSystem::ColorModel::Cmyk) << text;
        EXPECT_EQ((std::array{record.hasRgbProfile, record.hasCmykProfile, record.hasGrayProfile}),
                  (std::array{false, true, false}))
            << text;
    }
}

}  // namespace

/// A list whose entries stop short of its count fails the load. An older tag does not move the reading on, so
/// without that a huge count before one would add empty entries, as many as it says, reading nothing.
TEST(TaggedLists, EntriesWithoutTheirTagsFailTheLoad) {
    struct Case {
        const char* name;
        vek::ByteWriter head;  ///< The form's fields up to its first entry, which claim three entries.
        std::function<void(udi::tagged::FormReader&)> load;
    };
    TXT_Columns columns;
    udi::TabTable tabs;
    UDI_CHARACTERS characters;
    UDIBEGINTWEEN tweens;
    UDI_MODEL3D model;
    const std::vector<Case> cases{
        {"columns", vek::ByteWriter().I32(3), [&](auto& io) { udi::tagged::ColumnsForm(io, columns); }},
        {"tabs", vek::ByteWriter().U16(0).U32(0).I16(3), [&](auto& io) { udi::tagged::TabTableForm(io, tabs); }},
        {"fit shifts", vek::ByteWriter().U32(3).U8(0).U8(0).U8(1),
         [&](auto& io) { udi::tagged::PayloadForm(io, characters); }},
        {"steps", vek::ByteWriter().U32(3).U8(1), [&](auto& io) { udi::tagged::PayloadForm(io, tweens); }},
        {"model views", vek::ByteWriter().U32(0).U32(0).U8(0).U8(0).U32(3),
         [&](auto& io) { udi::tagged::PayloadForm(io, model); }},
    };
    for (const Case& c : cases) {
        vek::ByteWriter body = c.head;
        // A tag of a version below every one that a reader asks for.
        body.U32(0xFFFFFFFFu).U32(0).Zeros(16);
        vek::ByteWriter bytes;
        Tag(bytes, 0, body);
        Loader load(bytes);
        c.load(load.reader);
        EXPECT_FALSE(load.archive.IsOK()) << c.name;
    }
    EXPECT_EQ(columns.count, 0);
    EXPECT_EQ(tabs.count, 0);
    EXPECT_EQ(characters.fitShifts, nullptr);
    EXPECT_EQ(tweens.steps, nullptr);
}

/// A clipping region whose older tag is missing keeps the start values of a loaded record: emulation allowed.
TEST(TaggedClipping, ARegionWithoutItsOlderTagMayBeEmulated) {
    for (const bool older : {false, true}) {
        vek::ByteWriter bytes;
        Tag(bytes, 1, vek::ByteWriter().U32(kClipAliasingOn));
        if (older)
            Tag(bytes, 0, vek::ByteWriter().U8(0).U32(kClipModeIntersect).I32(0).U32(0).U32(0));
        else
            bytes.U32(0xFFFFFFFFu).U32(0);
        Loader load(bytes);
        UDI_CLIPPINGREGION clip;
        udi::tagged::PayloadForm(load.reader, clip);
        EXPECT_TRUE(load.archive.IsOK()) << older;
        EXPECT_EQ(clip.aliasing, kClipAliasingOn) << older;
        EXPECT_EQ(clip.allowEmulation, older ? 0 : 1) << older;
        EXPECT_EQ(clip.mode, older ? kClipModeIntersect : kClipModeReplace) << older;
    }
}
