// Fonts and simple text played from classic display lists of both widths.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iconv.h>

#include <random>

#include "displaylist/classic/xref_tables.h"
#include "displaylist/play/classic_file.h"
#include "displaylist/play/play_support.h"
#include "displaylist/play/player.h"
#include "support/platform/host.h"
#include "support/recording_port.h"
#include "vekgfx/core/payload/paragraph.h"
#include "vekgfx/core/payload/text.h"
#include "vekplatform/font/font_mapping.h"
#include "vekplatform/host/environment.h"

namespace {

using classic_test::Bytes;
using classic_test::ClassicFile;
using classic_test::Commands;
using ::testing::ElementsAre;

/// Writes the records of one form.
class TextWriter {
public:
    // The form is fixed here for the writer's lifetime. The writing methods take the same
    // arguments for both forms and branch on it inside, so that one drawing lambda can describe
    // the same page twice.
    explicit TextWriter(bool wide) : m_wide(wide) {}

    // Writes each value with 32 bits in the wide form and with 16 in the narrow one. The narrow
    // cast drops the upper bits, so values have to lie within int16_t. They are written unscaled:
    // a narrow 100 is expected back from the player as 100 * 254 = 25400, a wide 100 as 100.
    void Coords(Bytes& b, std::initializer_list<int32_t> values) const {
        for (int32_t v : values)
            m_wide ? (void)b.I32(v) : (void)b.I16(static_cast<int16_t>(v));
    }
    /// The description of a font: a narrow face name, a style word and a classification; in the wide form
    /// optionally a wide name that takes the narrow one's place.
    std::vector<uint8_t> Font(std::string_view name, uint32_t style, std::u16string_view wideName = {}) const {
        Bytes b;
        // The length goes in front of the name as 16 bits and no terminator follows, so the reader
        // finds the style word by that length alone. The lambda serves both forms: written bare in
        // the narrow one, framed as tag 1 in the wide one.
        const auto narrow = [&](Bytes& t) { t.I16(static_cast<int16_t>(name.size())).Text(name).U32(style); };
        if (!m_wide) {
            narrow(b);
            // Ten zero bytes stand for the classification. The narrow form has no tags, so these
            // bytes have to be there even though they say nothing.
            b.data.resize(b.size() + 10, 0);
            return b.data;
        }
        Commands::Tag(b, 1, narrow);
        Commands::Tag(b, 2, [](Bytes& t) { t.data.resize(10, 0); });
        // An empty wide name leaves the tag out altogether instead of writing a count of 0, so
        // that the narrow name stays the one that is mapped.
        if (!wideName.empty()) {
            Commands::Tag(b, 4, [&](Bytes& t) {
                t.U32(static_cast<uint32_t>(wideName.size()));
                for (char16_t c : wideName)
                    t.U16(c);
            });
        }
        Commands::EndTags(b);
        return b.data;
    }
    // `font` counts from 1 in the order in which TextFile got the fonts. The size goes through
    // Coords and so is scaled on reading in the narrow form, while the angle is not a coordinate
    // and has its own unit there.
    void FontSet(Bytes& b, uint16_t font, int32_t size, int32_t angle) const {
        if (!m_wide) {
            b.U16(font);
            Coords(b, {size});
            // The narrow form stores angles in steps of 100000: 90000000 is written as 900 and has
            // to come back as 90000000. Integer division drops what is below one step, so a test
            // angle has to be a multiple of it.
            b.I32(angle / 100000);
            return;
        }
        b.StoredU16(font).StoredI32(size).StoredI32(angle);
    }
    // Opens a group that the caller closes with command 73. A text style needs an open group, so
    // this has to come before TextStyle on the page.
    void TextGroup(Commands& page) const {
        page.Command(72, [&](Bytes& b) {
            if (!m_wide) {
                b.U8(0).U16(1);
                Coords(b, {0, 50, 50, 0});
                return;
            }
            Commands::Tag(b, 1, [](Bytes& t) { t.U8(0); });
            Commands::Tag(b, 2, [](Bytes& t) { t.U16(1); });
            Commands::Tag(b, 3, [&](Bytes& t) { Coords(t, {0, 50, 50, 0}); });
            Commands::EndTags(b);
        });
    }
    // Size and angle are constants, 12 and 90000000, which the tests repeat in their expectations;
    // a change here has to be made there too.
    void TextStyle(Commands& page, uint16_t font) const {
        page.Command(85, [&](Bytes& b) {
            if (!m_wide) {
                b.U8(0);
                FontSet(b, font, 12, 90000000);
                return;
            }
            Commands::Tag(b, 1, [](Bytes& t) { t.U8(0); });
            Commands::Tag(b, 2, [&](Bytes& t) { FontSet(t, font, 12, 90000000); });
            Commands::EndTags(b);
        });
    }
    // The record holds the count, then all characters, then all positions as pairs, not character
    // and position in turn. Character i stands at (10 * i, 5), so "Hi" gets (0, 5) and (10, 5).
    void DrawChars(Commands& page, std::u16string_view text) const {
        page.Command(65, [&](Bytes& b) {
            const auto content = [&](Bytes& t) {
                t.U16(static_cast<uint16_t>(text.size()));
                for (char16_t c : text)
                    t.U16(c);
                for (size_t i = 0; i < text.size(); ++i)
                    Coords(t, {static_cast<int32_t>(10 * i), 5});
            };
            if (!m_wide)
                return content(b);
            Commands::Tag(b, 1, content);
            Commands::EndTags(b);
        });
    }
    // Unlike DrawChars this record carries its own font and size, so it needs neither a group nor
    // a style before it. Characters lie 7 apart at height 3, which keeps their positions distinct
    // from those of DrawChars.
    void SimpleText(Commands& page, uint16_t font, std::u16string_view text) const {
        page.Command(86, [&](Bytes& b) {
            const auto characters = [&](Bytes& t) {
                t.I16(static_cast<int16_t>(text.size()));
                for (char16_t c : text)
                    t.U16(c);
                for (size_t i = 0; i < text.size(); ++i)
                    Coords(t, {static_cast<int32_t>(7 * i), 3});
            };
            const auto box = [&](Bytes& t) { Coords(t, {0, 20, 40, 0}); };
            if (!m_wide) {
                b.U8(0);
                FontSet(b, font, 20, 0);
                b.U16(1);
                characters(b);
                // In the narrow form a run without characters ends after its count and has no box.
                // The wide form writes the box tag in either case, since its reader finds blocks
                // by tag and not by position.
                if (!text.empty())
                    box(b);
                return;
            }
            Commands::Tag(b, 1, [](Bytes& t) { t.U8(0); });
            Commands::Tag(b, 2, [&](Bytes& t) {
                FontSet(t, font, 20, 0);
                t.U16(1);
            });
            Commands::Tag(b, 3, characters);
            Commands::Tag(b, 4, box);
            Commands::EndTags(b);
        });
    }

private:
    bool m_wide;
};

/// A file whose font list holds `fonts` and whose one page `draw` writes.
std::vector<uint8_t> TextFile(bool wide, const std::vector<std::vector<uint8_t>>& fonts,
                              const std::function<void(const TextWriter&, Commands&)>& draw) {
    // Each font becomes a list of its own, in order, and the list after them is the table that
    // refers to them. With two fonts, those are lists 0 and 1 and the table is list 2.
    ClassicFile file(wide ? ClassicFile::kWide : ClassicFile::kNarrow);
    for (const auto& font : fonts)
        file.ReferenceList(0, "rfnt", font);
    // The table goes in empty at first, because it holds the offsets of the font lists and these
    // can be asked for only once the file has been laid out.
    file.ReferenceList(7, "ixtl", {});
    const TextWriter writer(wide);
    file.Page([&](Commands& page) {
        page.BeginPage({0, 100, 100, 0});
        draw(writer, page);
        page.EndPage();
    });
    // Called for its effect, with the result dropped: ListBody is asked for the offsets after it.
    // The second call, at the end, builds the bytes with the filled table.
    file.Bytes();
    Bytes offsets;
    offsets.U16(static_cast<uint16_t>(fonts.size()));
    if (wide)
        offsets.U16(4);
    offsets.U16(7);
    // One 32-bit offset for each font, in list order. This order is what the one-based font
    // numbers of the records refer to.
    for (size_t i = 0; i < fonts.size(); ++i)
        offsets.U32(file.ListBody(i));
    // The index is the number of fonts because the table was added directly after them. Another
    // list put between them would make this overwrite the wrong body.
    file.SetListBody(fonts.size(), offsets.data);
    return file.Bytes();
}

// Asks the font mapper for the id that a name gets, so that expectations compare with the mapping
// in use and not with fixed numbers. The check is an EXPECT because the ASSERT macros work only in
// functions that return void.
int32_t MappedFont(std::u16string_view name) {
    int32_t font = 0;
    FONTSTYLE style = 0;
    EXPECT_TRUE(CFMMapFont(name, 0, 0, font, style));
    return font;
}

// The parameter is the form: false for narrow, true for wide.
class ClassicText : public ::testing::TestWithParam<bool> {};

// Plays one page through the whole chain and checks both the order of the messages and their
// payloads. Two fonts are stored so that a font number that is off by one would show up as the
// wrong face.
TEST_P(ClassicText, GroupsStylesAndRunsComeBackWithTheirMappedFonts) {
    const bool wide = GetParam();
    // The factor between stored and reported coordinates. A size of 12 comes back as 12 in the
    // wide form and as 12 * 254 = 3048 in the narrow one.
    const int32_t scale = wide ? 1 : 254;
    // Bits 14 and 3 of a style word stand for bits 0 and 27 of a font style.
    const TextWriter fonts(wide);
    const std::vector<uint8_t> bytes =
        TextFile(wide, {fonts.Font("Serif", 0), fonts.Font("Sans", 0x4008)}, [](const TextWriter& w, Commands& page) {
            w.TextGroup(page);
            w.TextStyle(page, 2);
            w.DrawChars(page, u"Hi");
            page.Command(73);
            w.SimpleText(page, 1, u"abc");
            w.SimpleText(page, 1, u"");
        });
    classic_test::ViewerPort port;
    std::vector<UDI_TEXTSTYLE> styles;
    std::vector<int32_t> simpleFonts;
    std::vector<int32_t> simpleSizes;
    // The payload is valid for certain only during the call, so the handler copies what the checks
    // need. The port's own log covers texts, points and boxes, but font ids and sizes are taken
    // from here.
    port.script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        if (id == UDIMSG_SETTEXTSTYLE)
            styles.push_back(*static_cast<UDI_TEXTSTYLE*>(payload));
        if (id == UDIMSG_SIMPLETEXT) {
            simpleFonts.push_back(static_cast<UDI_SIMPLETEXT*>(payload)->fontId);
            simpleSizes.push_back(static_cast<UDI_SIMPLETEXT*>(payload)->size);
        }
    };
    ASSERT_EQ(classic_test::PlayWhole(bytes, port), UDIRC_OK);
    // The color context message has no counterpart in the drawing lambda; it follows the start of
    // the page in both forms. The empty run counts as a message too, so two simple texts are
    // expected.
    EXPECT_THAT(port.log->Ids(), ElementsAre(UDIMSG_BEGINPAGE, UDIMSG_SETSOURCECOLORCONTEXT, UDIMSG_BEGINTEXTGROUP,
                                             UDIMSG_SETTEXTSTYLE, UDIMSG_DRAWCHARS, UDIMSG_ENDTEXTGROUP,
                                             UDIMSG_SIMPLETEXT, UDIMSG_SIMPLETEXT, UDIMSG_ENDPAGE));
    ASSERT_EQ(styles.size(), 1u);
    EXPECT_EQ(styles[0].fontId, MappedFont(u"Sans"));
    EXPECT_EQ(styles[0].size, 12 * scale);
    EXPECT_EQ(styles[0].angle, 90000000);
    // The indices follow the list of ids above: 4 is the drawn characters, 6 and 7 are the two
    // simple texts. A record added to the page shifts them.
    const auto& messages = port.log->messages;
    EXPECT_EQ(messages[4].text, u"Hi");
    EXPECT_THAT(messages[4].points, ElementsAre(tagPOINT{0, 5 * scale}, tagPOINT{10 * scale, 5 * scale}));
    EXPECT_EQ(messages[6].text, u"abc");
    EXPECT_EQ(messages[6].points.size(), 3u);
    EXPECT_EQ(messages[6].box, (tagRECT{0, 20 * scale, 40 * scale, 0}));
    EXPECT_TRUE(messages[7].text.empty()) << "a run without characters";
    EXPECT_THAT(simpleFonts, ElementsAre(MappedFont(u"Serif"), MappedFont(u"Serif")));
    EXPECT_EQ(simpleSizes[0], 20 * scale);
}

// A failing record is left out while the page goes on, so the file as a whole still plays with
// UDIRC_OK. What shows the failure is the missing message, not the result.
TEST_P(ClassicText, TextRecordsThatCannotBeDrawnFail) {
    const bool wide = GetParam();
    const TextWriter fonts(wide);
    const std::vector<uint8_t> bytes =
        TextFile(wide, {fonts.Font("Serif", 0)}, [&](const TextWriter& w, Commands& page) {
            // Font 1 is in the table, so that the missing group is the one reason left for this
            // record to fail.
            w.TextStyle(page, 1);  // outside a group
            w.TextGroup(page);
            w.TextStyle(page, 2);  // a font the table does not hold
            page.Command(65, [&](Bytes& b) {
                // Three characters with the positions of two.
                const auto content = [&](Bytes& t) {
                    // The count of 3 asks for three pairs of coordinates but only two follow, (0,
                    // 0) and (1, 1). The record ends before the third, and none of its characters
                    // is drawn.
                    t.U16(3).U16('a').U16('b').U16('c');
                    w.Coords(t, {0, 0, 1, 1});
                };
                if (!wide)
                    return content(b);
                Commands::Tag(b, 1, content);
                Commands::EndTags(b);
            });
            page.Command(73);
        });
    classic_test::ViewerPort port;
    ASSERT_EQ(classic_test::PlayWhole(bytes, port), UDIRC_OK);
    // Only the frame of the page and of the group is left: both styles and the characters are
    // gone, and the end of the group still arrives after the failures inside it.
    EXPECT_THAT(port.log->Ids(), ElementsAre(UDIMSG_BEGINPAGE, UDIMSG_SETSOURCECOLORCONTEXT, UDIMSG_BEGINTEXTGROUP,
                                             UDIMSG_ENDTEXTGROUP, UDIMSG_ENDPAGE));
}

/// The values of paragraphs that reach the port, copied while the message is handled.
struct ParagraphLog {
    // Takes the place of the port's message handler and captures `this`, so the log has to stay
    // where it is while the port plays. A test that needs a handler of its own cannot set it on
    // the same port without cutting this one off.
    explicit ParagraphLog(classic_test::ViewerPort& port) {
        port.script.onMessage = [this](UDIMSG_TYPE id, void* payload) {
            if (id != UDIMSG_BEGINPARAGRAPH)
                return;
            auto& attributes = *static_cast<TOV_TXT_Attributes*>(payload);
            // Whether there was a fill, and its tiling, are noted first, because the pointers are
            // cleared right after.
            hadFill.push_back(attributes.fill != nullptr);
            if (attributes.fill && attributes.fill->GetType() == TovFillType::Texture)
                textureTilings.push_back(attributes.fill->GetTexture().tiling);
            // The fill and outline pointers refer to objects that need not outlive the message.
            // They are cleared, also in the list levels, before the attributes are copied, so that
            // the kept paragraphs hold no such pointers. The clearing happens in the payload
            // itself.
            attributes.fill = nullptr;
            attributes.outline = nullptr;
            for (auto& level : attributes.list.levels)
                level.fill = nullptr, level.outline = nullptr;
            paragraphs.push_back(attributes);
        };
    }
    std::vector<TOV_TXT_Attributes> paragraphs;
    // One entry for each paragraph, at the same index as in `paragraphs`. The tilings have no such
    // match: they grow only when a fill is a texture.
    std::vector<bool> hadFill;
    std::vector<TOV_TILING> textureTilings;
};

/// The blocks that both forms store, in the narrow form's order; `tag` frames each in the wide form.
void ParagraphBody(
    const TextWriter& w, bool wide, Bytes& b, int16_t tabCount,
    const std::function<void(Bytes&)>& bundle = [](Bytes& t) { t.U8(0); }) {
    // In the wide form the block is framed by its tag; in the narrow form it is written bare, so
    // there the order of the calls below is the format itself and must not change.
    const auto part = [&](uint8_t id, const std::function<void(Bytes&)>& content) {
        wide ? Commands::Tag(b, id, content) : content(b);
    };
    part(1, bundle);
    // Font 2 is the second of the test's fonts, so files that use this body have to hold at least
    // two.
    part(2, [&](Bytes& t) {
        if (wide)
            t.StoredU16(2).StoredI32(24);
        else
            t.U16(2), w.Coords(t, {24});
    });
    // Vertical shift, horizontal shift and angle. The shifts come back unscaled in both forms, but
    // the narrow angle is stored in steps of 100000: 70 has to read as 7000000, the number that
    // the wide form stores.
    part(3, [&](Bytes& t) {
        if (wide)
            t.U32(5).U32(static_cast<uint32_t>(-6)).U32(7000000);
        else
            t.I16(5).I16(-6).I32(70);
    });
    part(4, [](Bytes& t) { t.U8(9); });  // no alignment: reads as none
    // The block where the forms differ most. The wide one stores nine spacings, a unit and twelve
    // decorations; the narrow one stores five numbers and a unit, and no decorations at all.
    part(5, [&](Bytes& t) {
        if (wide) {
            // The values rise by 1000 so that each place can be told from the others: 4000 is the
            // fourth and 9000 the ninth.
            for (int32_t v = 1; v <= 9; ++v)
                t.I32(v * 1000);
            t.U8(1);
            // Only decoration 3 has its first byte set, and positions fall by 100 for each index.
            // That makes decoration 3 come back as absolute at -300, which a reader that slips by
            // one entry would miss.
            for (int i = 0; i < 12; ++i)
                t.U8(i == 3 ? 1 : 0).StoredI32(-100 * i).StoredI32(50);
        } else {
            t.I16(150).I16(-1).I16(2).I16(3).I16(4).U8(2);
        }
    });
    // The count is written as given, also when it is negative; the loop then adds nothing, and the
    // block is the bare count. Positions are 100, 200, 300 and so on.
    part(6, [&](Bytes& t) {
        t.I16(tabCount);
        for (int16_t i = 0; i < tabCount; ++i) {
            w.Coords(t, {100 * (i + 1)});
            // The second tab gets 7, which names no alignment and has to read as left. The others
            // run through 0 to 3, so the third tab, with 2, is centered.
            t.U8(i == 1 ? 7 : static_cast<uint8_t>(i % 4));
        }
    });
    // One list level, with font 1 where the text has font 2, so that mixing up the two shows.
    // 0x2022 is the Unicode bullet.
    part(7, [&](Bytes& t) {
        t.U8(1);
        if (wide)
            t.U8(3).StoredU16(1).StoredI32(10);
        else
            t.U16(1), w.Coords(t, {10});
        t.U16(0x2022);
        if (wide)
            t.U32(1).U32(2).U32(3);
        else
            t.I16(1).I16(2).I32(0);
        t.U8(0);
    });
    // Four different numbers, so that exchanged indents would be noticed: the first comes back as
    // the left one, the last as the host value.
    part(8, [&](Bytes& t) { w.Coords(t, {11, 12, 13, 14}); });
    part(9, [&](Bytes& t) {
        t.U8(1);
        // Only the wide form stores these. A narrow paragraph therefore reports lengths that are
        // nowhere in its record, 6 for the shortest word and 2 for the characters after a break.
        if (wide)
            t.U8(1).U32(5).U32(4).U32(3);
        w.Coords(t, {20});
    });
    // A byte without a tag at the very end of the narrow body. The wide form has to get the
    // direction from tags that the test appends after this function.
    if (!wide)
        b.U8(1);  // right to left
}

// Plays two paragraphs: the first with every block that ParagraphBody writes, the second nearly
// empty, to show that nothing is carried over between them.
TEST_P(ClassicText, ParagraphsComeBackWithTheirBlocks) {
    const bool wide = GetParam();
    const int32_t scale = wide ? 1 : 254;
    const TextWriter fonts(wide);
    const std::vector<uint8_t> bytes =
        TextFile(wide, {fonts.Font("Serif", 0), fonts.Font("Sans", 0x4008)}, [&](const TextWriter& w, Commands& page) {
            page.Command(99, [&](Bytes& b) {
                ParagraphBody(w, wide, b, 3);
                if (!wide)
                    return;
                // The one tag that GetSkippedTagCount has to report in the wide form; the narrow
                // form has no tags, so its count stays 0.
                Commands::Tag(b, 10, [](Bytes& t) { t.U32(1); });  // not known: skipped
                // The fonts for further scripts: this tag sets those of the text, the next one
                // those of the list level. The numbers are in opposite order, so the text gets
                // Serif, Sans and the level Sans, Serif.
                Commands::Tag(b, 11, [](Bytes& t) { t.U16(1).U16(2); });
                Commands::Tag(b, 12, [](Bytes& t) { t.U16(2).U16(1); });
                Commands::Tag(b, 14, [](Bytes& t) { t.U8(1).U8(1).StoredI32(3).StoredI32(40).StoredI32(9); });
                // Two leaders, after three tabs were stored under tag 6. The count is shared, so
                // the paragraph ends up with 2 tabs. The spacing of 6 and the dot are common to
                // all tabs; the last two bytes switch the leader on for the first tab and off for
                // the second.
                Commands::Tag(b, 15, [](Bytes& t) { t.I16(2).U16(6).U16('.').U8(1).U8(0); });
                Commands::Tag(b, 16, [](Bytes& t) { t.U8(1); });
                // The sizes that go with the two script fonts. The size of the main font, 24, is
                // left as it was.
                Commands::Tag(b, 17, [](Bytes& t) { t.I32(30).I32(36); });
                Commands::Tag(b, 18, [](Bytes& t) { t.U32(0x0407); });
                Commands::Tag(b, 19, [](Bytes& t) { t.U8(1); });
                Commands::Tag(b, 21, [](Bytes& t) { t.I32(77); });
                Commands::EndTags(b);
            });
            page.Command(100);
            // The next paragraph starts from a new one's attributes.
            page.Command(99, [&](Bytes& b) {
                // A wide paragraph may be nothing but its end tag. The narrow form has no way to
                // leave blocks out, so there the body is written again with no tabs.
                if (wide)
                    return Commands::EndTags(b);
                ParagraphBody(w, wide, b, 0);
            });
            page.Command(100);
        });
    classic_test::ViewerPort port;
    ParagraphLog log(port);
    // The player is made by hand here, not by PlayWhole, because the number of skipped tags is
    // asked from it afterwards.
    const auto player = BUDICreateClassicPlayer(TamUtils::MemStream::Create(bytes), nullptr, {});
    ASSERT_TRUE(player);
    ASSERT_EQ(player->PlayFile(&port), UDIRC_OK);
    EXPECT_EQ(player->GetSkippedTagCount(), wide ? 1 : 0);
    EXPECT_THAT(port.log->Ids(),
                ElementsAre(UDIMSG_BEGINPAGE, UDIMSG_SETSOURCECOLORCONTEXT, UDIMSG_BEGINPARAGRAPH, UDIMSG_ENDPARAGRAPH,
                            UDIMSG_BEGINPARAGRAPH, UDIMSG_ENDPARAGRAPH, UDIMSG_ENDPAGE));
    ASSERT_EQ(log.paragraphs.size(), 2u);
    const TOV_TXT_Attributes& p = log.paragraphs[0];
    const int32_t serif = MappedFont(u"Serif");
    const int32_t sans = MappedFont(u"Sans");
    EXPECT_EQ(p.fonts.fontIds[0], sans);
    EXPECT_EQ(p.fonts.sizes[0], 24 * scale);
    // The style comes from the font's entry in the table, stored there as 0x4008, and not from the
    // paragraph record, which holds only a font number and a size.
    EXPECT_EQ(p.fonts.styles[0], (1u << 0) | (1u << 27));
    EXPECT_EQ(p.shift.vertical, 5);
    EXPECT_EQ(p.shift.horizontal, -6);
    EXPECT_EQ(p.shift.angle, 7000000);
    EXPECT_EQ(p.alignment, udi::ParagraphAlignment::None);
    ASSERT_EQ(p.tabs.count, wide ? 2 : 3) << "in the wide form the leaders' count is the last one read";
    EXPECT_EQ(p.tabs.stops[0].position, 100 * scale);
    EXPECT_EQ(p.tabs.stops[1].alignment, udi::TabStop::Alignment::Left) << "a stored alignment of 7";
    // In the wide form this stop lies beyond the count of 2, but the tab block had filled it
    // before the leaders lowered the count, so it can still be checked.
    EXPECT_EQ(p.tabs.stops[2].alignment, udi::TabStop::Alignment::Center);
    EXPECT_EQ(p.list.levelCount, 1u);
    const udi::ListLevel& level = p.list.levels[0];
    EXPECT_EQ(level.fonts.fontIds[0], serif);
    EXPECT_EQ(level.fonts.sizes[0], 10 * scale);
    EXPECT_EQ(level.shift.vertical, 1);
    EXPECT_EQ(level.shift.horizontal, 2);
    EXPECT_EQ(p.indents.left, 11 * scale);
    EXPECT_EQ(p.indents.hostValue, 14 * scale);
    EXPECT_EQ(p.hyphenation.automatic, 1u);
    EXPECT_EQ(p.hyphenation.hotZone, 20 * scale);
    EXPECT_EQ(p.rightToLeft, 1u);
    // The first paragraph has a bundle in both forms. The second has one only in the narrow form,
    // where the body is written whole; the wide one is empty and has no fill.
    EXPECT_THAT(log.hadFill, ElementsAre(true, !wide)) << "the text's fill comes from the bundle";
    if (wide) {
        EXPECT_EQ(p.spacing.line, 4000);
        EXPECT_EQ(p.spacing.maxCharacter, 9000);
        EXPECT_EQ(p.spacing.unit, udi::ParagraphSpacing::Unit::Absolute);
        EXPECT_EQ(p.decorations[3].absolute, 1u);
        EXPECT_EQ(p.decorations[3].position, -300);
        EXPECT_EQ(level.hangingIndent, 3u);
        EXPECT_EQ(level.bullet.code, 0x2022);
        EXPECT_EQ(level.textGap, 77);
        EXPECT_EQ(level.fonts.hasScriptFonts, 1u);
        EXPECT_EQ(level.fonts.fontIds[1], sans);
        EXPECT_EQ(level.fonts.fontIds[2], serif);
        EXPECT_EQ(p.fonts.hasScriptFonts, 1u);
        EXPECT_EQ(p.fonts.fontIds[1], serif);
        EXPECT_EQ(p.fonts.fontIds[2], sans);
        EXPECT_EQ(p.fonts.styles[2], (1u << 0) | (1u << 27));
        EXPECT_EQ(p.fonts.sizes[1], 30);
        EXPECT_EQ(p.fonts.sizes[2], 36);
        EXPECT_EQ(p.hyphenation.breakCapitalized, 1u);
        EXPECT_EQ(p.hyphenation.breakAllCapitals, 1u);
        EXPECT_EQ(p.hyphenation.minWordLength, 5);
        EXPECT_EQ(p.dropCap.enabled, 1u);
        EXPECT_EQ(p.dropCap.lineCount, 3);
        EXPECT_EQ(p.dropCap.textGap, 40);
        EXPECT_EQ(p.dropCap.hostValue, 9);
        EXPECT_EQ(p.tabs.leader.code, u'.');
        EXPECT_EQ(p.tabs.leaderSpacing, 6);
        EXPECT_EQ(p.tabs.stops[0].hasLeader, 1u);
        EXPECT_EQ(p.language.GetWinLangID(), 0x0407);
        // Looked at only in the wide form, where the second record sets nothing: what shows here
        // are the values that a new paragraph starts with.
        const TOV_TXT_Attributes& empty = log.paragraphs[1];
        EXPECT_EQ(empty.tabs.count, 0);
        EXPECT_EQ(empty.list.levelCount, 0u);
        EXPECT_EQ(empty.fonts.fontIds[0], 0);
        EXPECT_FALSE(empty.language.IsSet());
    } else {
        // Stored in hundredths of a percent, or in tenths of a point for unit kind 1.
        EXPECT_EQ(p.spacing.betweenScripts, 1500000);
        // The stored 150 and -1 times 10000. The 150 occurs once in the record and sets both this
        // spacing and the one between scripts.
        EXPECT_EQ(p.spacing.character, 1500000);
        EXPECT_EQ(p.spacing.word, -10000);
        EXPECT_EQ(p.spacing.maxWord, 2000000);
        // The host setting is not fixed in this test, so the expected value follows it.
        // ParagraphTabCountsAreBounded sets it and checks the Far-East value alone.
        EXPECT_EQ(p.spacing.minWord, PexIsFarEastWindow() ? 1000000 : 600000);
        EXPECT_EQ(p.spacing.unit, udi::ParagraphSpacing::Unit::OfFontSize);
        // The narrow record has no decorations, so these are values that the reader supplies.
        // 90909 is one eleventh of 1000000 with the fraction dropped.
        EXPECT_EQ(p.decorations[0].position, -90909);
        EXPECT_EQ(p.decorations[11].position, 287878);
        EXPECT_EQ(p.decorations[5].thickness, 90909);
        EXPECT_EQ(level.bullet.code, 0x2022);
        EXPECT_EQ(p.hyphenation.minWordLength, 6);
        EXPECT_EQ(p.hyphenation.minCharactersAfter, 2);
        EXPECT_EQ(p.dropCap.enabled, 0u);
        EXPECT_EQ(log.paragraphs[1].tabs.count, 0) << "nothing of the first paragraph stays";
    }
}

TEST(ClassicText, WideParagraphLanguagesAndScriptFontsFollowTheirTags) {
    const TextWriter fonts(true);
    // Plays a file whose single paragraph has just the given tags, and returns copies of the
    // paragraphs that arrived. A paragraph that failed leaves the result empty, so the callers
    // check the size before they look at an entry.
    const auto play = [&](const std::function<void(Bytes&)>& tags) {
        const std::vector<uint8_t> bytes =
            TextFile(true, {fonts.Font("Serif", 0), fonts.Font("Sans", 0)}, [&](const TextWriter&, Commands& page) {
                page.Command(99, [&](Bytes& b) {
                    tags(b);
                    Commands::EndTags(b);
                });
                page.Command(100);
            });
        classic_test::ViewerPort port;
        ParagraphLog log(port);
        const auto player = BUDICreateClassicPlayer(TamUtils::MemStream::Create(bytes), nullptr, {});
        player->PlayFile(&port);
        return log.paragraphs;
    };
    // Makes a writer for a language tag. The id is captured by value because the returned lambda
    // outlives the parameter.
    const auto language = [](uint32_t id) { return [id](Bytes& t) { t.U32(id); }; };
    // An empty language text leaves the language that an earlier tag set.
    std::vector<TOV_TXT_Attributes> read = play([&](Bytes& b) {
        Commands::Tag(b, 18, language(0x0407));
        Commands::Tag(b, 20, [](Bytes& t) { t.U32(0); });
    });
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].language.GetWinLangID(), 0x0407);
    // A language id of 0 clears it.
    read = play([&](Bytes& b) {
        Commands::Tag(b, 18, language(0x0407));
        Commands::Tag(b, 18, language(0));
    });
    ASSERT_EQ(read.size(), 1u);
    EXPECT_FALSE(read[0].language.IsSet());
    // A script font that the font table does not hold fails the paragraph.
    read = play([](Bytes& b) { Commands::Tag(b, 11, [](Bytes& t) { t.U16(1).U16(9); }); });
    // Font 1 exists and font 9 does not. One bad number is enough: the paragraph is not delivered
    // with the good font alone.
    EXPECT_TRUE(read.empty());
}

// Uses the `bundle` argument of ParagraphBody to put a texture in place of the single zero byte.
// Only the start of the paragraph is looked at, so no command 100 follows.
TEST(ClassicText, NarrowParagraphTexturesLoseTheirTileOffsetsAndFlags) {
    const TextWriter fonts(false);
    const std::vector<uint8_t> bytes =
        TextFile(false, {fonts.Font("Serif", 0), fonts.Font("Sans", 0)}, [](const TextWriter& w, Commands& page) {
            page.Command(99, [&](Bytes& b) {
                ParagraphBody(w, false, b, 0, [&](Bytes& t) {
                    t.U8(1).U16(11).I16(3);
                    w.Coords(t, {40, 40});
                    // The tile offsets and flags are stored with values other than 0, so that the
                    // zeros expected below can come only from the reader dropping them.
                    t.I16(10).I16(20).I16(30).U16(0x4);
                    w.Coords(t, {0, 40, 40, 0});
                    t.U8(1).U32(2).U16(3).I16(1).Text("a").I16(0).I16(0).U16(0);
                });
            });
        });
    classic_test::ViewerPort port;
    ParagraphLog log(port);
    ASSERT_EQ(classic_test::PlayWhole(bytes, port), UDIRC_OK);
    ASSERT_EQ(log.textureTilings.size(), 1u);
    const TOV_TILING& tiling = log.textureTilings[0];
    // The tile's width is kept and scaled like other narrow coordinates, 40 * 254 = 10160, which
    // shows that the tiling was read and not just left at zero.
    EXPECT_EQ(tiling.width, 40 * 254);
    EXPECT_EQ(tiling.xOffset, 0);
    EXPECT_EQ(tiling.yOffset, 0);
    EXPECT_EQ(tiling.rowOffset, 0);
    EXPECT_EQ(tiling.flags, 0);
}

TEST_P(ClassicText, ParagraphTabCountsAreBounded) {
    const bool wide = GetParam();
    const TextWriter fonts(wide);
    // Sets the host for the length of the test, so that the narrowest word space checked at the
    // end does not depend on the machine.
    const support::ScopedHostSettings settings({.farEastWindow = true});
    // Tabs beyond those that a paragraph holds are read and dropped; a negative count fails the paragraph.
    for (const int16_t count : {int16_t{70}, int16_t{-1}}) {
        const std::vector<uint8_t> bytes =
            TextFile(wide, {fonts.Font("Serif", 0), fonts.Font("Sans", 0)}, [&](const TextWriter& w, Commands& page) {
                page.Command(99, [&](Bytes& b) {
                    ParagraphBody(w, wide, b, count);
                    if (wide)
                        Commands::EndTags(b);
                });
                page.Command(100);
            });
        classic_test::ViewerPort port;
        ParagraphLog log(port);
        ASSERT_EQ(classic_test::PlayWhole(bytes, port), UDIRC_OK);
        // With -1 the failure is confined to the paragraph: the file still plays to its end with
        // UDIRC_OK, but no paragraph reaches the port.
        if (count < 0) {
            EXPECT_TRUE(log.paragraphs.empty());
            continue;
        }
        ASSERT_EQ(log.paragraphs.size(), 1u);
        EXPECT_EQ(log.paragraphs[0].tabs.count, udi::TabTable::kCapacity);
        // The last tab that is kept: index 63 was written as 100 * 64 = 6400. Cutting off the
        // wrong end of the 70 would give another position.
        EXPECT_EQ(log.paragraphs[0].tabs.stops[63].position, 6400 * (wide ? 1 : 254));
        // The narrow form has no tags to resynchronize on, so the surplus tabs have to be
        // consumed. If they were not, the indents would be read from the bytes of a tab.
        EXPECT_EQ(log.paragraphs[0].indents.left, 11 * (wide ? 1 : 254)) << "the blocks after the tabs";
        if (!wide) {
            EXPECT_EQ(log.paragraphs[0].spacing.minWord, 1000000) << "the narrowest word space on a Far-East system";
        }
    }
}

// Runs each TEST_P of the fixture once for the narrow and once for the wide form. The plain TESTs
// are not affected; they choose their form themselves.
INSTANTIATE_TEST_SUITE_P(Classic, ClassicText, ::testing::Values(false, true));

TEST(ClassicText, FontsAreMappedByTheirWideNamesAndStyles) {
    const TextWriter fonts(true);
    const std::u16string longName(40, u'x');
    const std::vector<uint8_t> bytes = TextFile(
        true, {fonts.Font("Serif", 0x4008, longName), fonts.Font("Sans", 0x0006)}, [](const TextWriter&, Commands&) {});
    // The player is only opened, not played, since the font table can be checked right after that.
    // This is also why the page's lambda is empty.
    const auto player = std::make_unique<CBUDIPlayer>(TamUtils::MemStream::Create(bytes), nullptr, BUDIMapFontsMode{});
    ASSERT_TRUE(player->IsOpen()) << "a face name of 40 characters";
    const CBUDIXRefFont& table = player->GetTables().fonts;
    ASSERT_EQ(table.GetCount(), 2);
    // The entry has the id of the wide name, though the record also holds "Serif". Entries count
    // from 0 here, while the records of a page count fonts from 1.
    EXPECT_EQ(table.GetEntry(0)->fontId, static_cast<uint32_t>(MappedFont(longName)));
    EXPECT_EQ(table.GetEntry(0)->style, (1u << 0) | (1u << 27));
    // The same stored word, 0x0006, gives bits 29 and 30 in the wide form and nothing in the
    // narrow one, as the direct call in the next check shows.
    EXPECT_EQ(table.GetEntry(1)->style, 3u << 29) << "bits 1 and 2 only in the wide form";
    EXPECT_EQ(BUDIFontStyleFromStored(0x0006, false), 0u);
    EXPECT_EQ(BUDIFontStyleFromStored(0x0800 | 0x0100 | 0x0020, false), (1u << 18) | (1u << 21) | (1u << 24));
}

/// What the formats and runs of a paragraph carry, copied while the message is handled.
struct RunLog {
    // Works like ParagraphLog: it replaces the port's handler, captures `this` and must stay in
    // place while the port plays.
    explicit RunLog(classic_test::ViewerPort& port) {
        port.script.onMessage = [this](UDIMSG_TYPE id, void* payload) {
            if (id == UDIMSG_CHARINFO) {
                const auto& info = *static_cast<TOV_TXT_CharInfo*>(payload);
                // An aggregate filled by position, so its values have to keep the order in which
                // Format declares its members. Names, field, drawing and features start empty and
                // are filled below if the message has them.
                Format format{info.flags, info.size, info.verticalShift, info.fill != nullptr, {}, {}, {}, {}};
                // Assigned only when the pointer is set, so that a missing name (no value) can be
                // told from an empty one.
                if (info.bookmark)
                    format.bookmark = info.bookmark;
                if (info.hyperlink)
                    format.hyperlink = info.hyperlink;
                if (info.field.displayText)
                    format.field =
                        CGlbChar::GlbStrToWStr({info.field.displayText, CGlbChar::strlen(info.field.displayText)});
                // The stream is looked at only when its flag is set. It is read through a local
                // copy because the message is const here, and the buffer is cut to what Read
                // returned, so a drawing shorter than four bytes shows its true length.
                if ((info.flags & TOV_TXT_CharInfo::kInlineDrawing) != 0) {
                    TamUtils::Stream drawing = info.inlineDrawing;
                    format.inlineDrawing.resize(4);
                    format.inlineDrawing.resize(drawing.Read(format.inlineDrawing.data(), 4));
                }
                format.language = info.language;
                format.features = info.features;
                formats.push_back(format);
            }
            if (id == UDIMSG_CHARACTERS) {
                const auto& run = *static_cast<UDI_CHARACTERS*>(payload);
                texts.push_back(CGlbChar::GlbStrToWStr({run.characters, static_cast<size_t>(run.count)}));
                // The indices are a bare pointer whose length is the run's count, so they are
                // copied here together with the text.
                indices.emplace_back(run.charInfoIndices, run.charInfoIndices + run.count);
                // Keeps only the angle of the last character, which proves that the shifts were
                // read to their end. -1 stands for a run without shifts.
                shifts.push_back(run.fitShifts ? run.fitShifts[run.count - 1].angle : -1);
            }
        };
    }
    struct Format {
        uint32_t flags;
        int32_t size;
        int32_t verticalShift;
        bool hasFill;
        std::optional<std::u16string> bookmark;
        std::optional<std::u16string> hyperlink;
        std::u16string field;
        std::vector<uint8_t> inlineDrawing;
        CGlbLang language;
        std::vector<vek::FontFeature> features;
    };
    std::vector<Format> formats;
    // This and the two lists below grow together, one entry for each run; `formats` grows with the
    // CHARINFO messages and has indices of its own.
    std::vector<std::u16string> texts;
    std::vector<std::vector<int32_t>> indices;
    std::vector<int32_t> shifts;
};

// Checks that narrow runs reach the port as text decoded character by character, and that format
// indices are passed on without being checked against the formats seen.
TEST(ClassicText, NarrowFormatsAndRunsDecodeInTheirCodePages) {
    const TextWriter fonts(false);
    const std::vector<uint8_t> bytes =
        TextFile(false, {fonts.Font("Serif", 0), fonts.Font("Sans", 0)}, [&](const TextWriter& w, Commands& page) {
            page.Command(99, [&](Bytes& b) { ParagraphBody(w, false, b, 0); });
            page.Command(101, [](Bytes& b) { b.U16(0); });  // sets nothing, and still adds its code page
            page.Command(101, [&](Bytes& b) {
                // Three bits, and three values after them: the size 9, a bundle of one zero byte
                // for the fill, and 0xFFFF, which is -1 as a signed 16-bit shift. The size is
                // scaled to 9 * 254 = 2286, the shift is not.
                b.U16(0x4 | 0x10 | 0x40);
                w.Coords(b, {9});
                b.U8(0).U16(0xFFFF);
            });
            // A 32-bit count, then the characters, then as many 16-bit format indices. Only
            // formats 0 and 1 exist; index 7 points beyond them, and its character still has to be
            // decoded.
            page.Command(102, [](Bytes& b) { b.U32(3).U16('a').U16(0xE9).U16('z').I16(0).I16(1).I16(7); });
            // A run may consist of its count of 0 alone. It is delivered as an empty text and does
            // not fail.
            page.Command(102, [](Bytes& b) { b.U32(0); });
            page.Command(100);
        });
    classic_test::ViewerPort port;
    RunLog log(port);
    ASSERT_EQ(classic_test::PlayWhole(bytes, port), UDIRC_OK);
    EXPECT_THAT(port.log->Ids(), ElementsAre(UDIMSG_BEGINPAGE, UDIMSG_SETSOURCECOLORCONTEXT, UDIMSG_BEGINPARAGRAPH,
                                             UDIMSG_CHARINFO, UDIMSG_CHARINFO, UDIMSG_CHARACTERS, UDIMSG_CHARACTERS,
                                             UDIMSG_ENDPARAGRAPH, UDIMSG_ENDPAGE));
    ASSERT_EQ(log.formats.size(), 2u);
    EXPECT_EQ(log.formats[0].flags, 0u);
    EXPECT_EQ(log.formats[1].flags,
              TOV_TXT_CharInfo::kSize | TOV_TXT_CharInfo::kFill | TOV_TXT_CharInfo::kVerticalShift);
    EXPECT_EQ(log.formats[1].size, 9 * 254);
    EXPECT_EQ(log.formats[1].verticalShift, -1);
    EXPECT_TRUE(log.formats[1].hasFill);
    // The system's code page decodes each character, also the one whose format is not known.
    ASSERT_EQ(log.texts.size(), 2u);
    EXPECT_EQ(log.texts[0], u"a\u00E9z");
    EXPECT_THAT(log.indices[0], ElementsAre(0, 1, 7));
    EXPECT_EQ(log.shifts[0], -1);
    EXPECT_TRUE(log.texts[1].empty()) << "a run without characters";
}

/// `bytes` of `codePage` as UTF-16, by the system's converter.
std::u16string Iconv(const char* codePage, std::string bytes) {
    // The little-endian name is given in full so that iconv writes no byte order mark, which would
    // otherwise count as a character. On failure iconv_open returns -1 cast to iconv_t, not null.
    const iconv_t converter = iconv_open("UTF-16LE", codePage);
    EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1));
    // One UTF-16 unit for each input byte is room enough for the codes used here, which take two
    // bytes for one unit. The string is cut to its real length at the end.
    std::u16string out(bytes.size(), u'\0');
    char* in = bytes.data();
    size_t inLeft = bytes.size();
    char* to = reinterpret_cast<char*>(out.data());
    size_t outLeft = out.size() * 2;
    iconv(converter, &in, &inLeft, &to, &outLeft);
    iconv_close(converter);
    // iconv counts bytes and the string counts units, hence the halving. Four input bytes give
    // room for 8; two characters use 4, so 4 are left and the size becomes 4 - 4 / 2 = 2.
    out.resize(out.size() - outLeft / 2);
    return out;
}

TEST(ClassicText, NarrowRunsDecodeEastAsianCodesInTheCodePageOfTheirFont) {
    // Fonts of a 16-bit file map in the system's character set, here Japanese.
    constexpr uint8_t kShiftJisCharSet = 128;
    // Has to be set before the file is played, because the character set of the system decides how
    // the fonts are mapped and so which code page the runs use.
    const support::ScopedHostSettings settings({.charSet = kShiftJisCharSet});
    const TextWriter fonts(false);
    const std::vector<uint8_t> bytes =
        TextFile(false, {fonts.Font("Serif", 0), fonts.Font("Sans", 0)}, [&](const TextWriter& w, Commands& page) {
            page.Command(99, [&](Bytes& b) { ParagraphBody(w, false, b, 0); });
            // Gives the run's first three characters a format; the fourth has index -1 and so
            // none, and is still expected to come out as "z".
            page.Command(101, [](Bytes& b) { b.U16(0x1).U16(1); });
            page.Command(
                102, [](Bytes& b) { b.U32(4).U16('a').U16(0x955C).U16(0x82A0).U16('z').I16(0).I16(0).I16(0).I16(-1); });
            page.Command(100);
        });
    classic_test::ViewerPort port;
    RunLog log(port);
    ASSERT_EQ(classic_test::PlayWhole(bytes, port), UDIRC_OK);
    ASSERT_EQ(log.texts.size(), 1u);
    // The same two codes as bytes: a run stores a double-byte code as one 16-bit number with the
    // lead byte on top, so 0x955C is 95 5C. The second byte of that pair is also the ASCII
    // backslash, which a byte-wise decoder would split off.
    const std::u16string japanese = Iconv("CP932", "\x95\x5C\x82\xA0");
    // Makes sure that the reference itself was converted; otherwise an empty string could be
    // compared with a run that lost its characters.
    ASSERT_EQ(japanese.size(), 2u);
    EXPECT_EQ(log.texts[0], u"a" + japanese + u"z");
}

TEST(ClassicText, WideFormatsCarryNamesFieldsDrawingsAndLanguages) {
    const TextWriter fonts(true);
    const std::vector<uint8_t> bytes = TextFile(true, {fonts.Font("Serif", 0)}, [&](const TextWriter&, Commands& page) {
        page.Command(101, [](Bytes& b) {
            Commands::Tag(b, 7, [](Bytes& t) { t.U32(1).U16('x'); });  // no mask yet: passed over
            // The mask announces the size and the two names. The drawing, field, language and
            // features are not in it: their flags are expected to be set by their own tags.
            Commands::Tag(b, 1, [](Bytes& t) { t.U16(0x4 | 0x100 | 0x200).I32(12); });
            // The narrow names, "bm" and "url". Tag 7 comes later and overrides both: a count of 0
            // removes the bookmark, and "ht" replaces the link.
            Commands::Tag(b, 2, [](Bytes& t) { t.U16(2).Text("bm").U16(3).Text("url"); });
            Commands::Tag(b, 7, [](Bytes& t) { t.U32(0).U32(2).U16('h').U16('t'); });
            Commands::Tag(b, 3, [](Bytes& t) { t.U8(1).U8(2).U8(3).U8(4); });
            // The text "12" sits between two numbers and an empty second text, and it is the part
            // that the port sees as the field's display text.
            Commands::Tag(b, 5, [](Bytes& t) { t.U32(100).U32(7).U32(2).U16('1').U16('2').U32(0); });
            Commands::Tag(b, 6, [](Bytes& t) { t.U32(0x0409); });
            Commands::Tag(b, 10, [](Bytes& t) { t.U32(1).U32(0x6B65726E).U32(0); });
            Commands::Tag(b, 11, [](Bytes& t) { t.U32(0); });  // not known: skipped
            Commands::EndTags(b);
        });
        page.Command(101, [](Bytes& b) {
            // A drawing whose tag size has 32 bits.
            b.U8(4).U16(0).data.resize(b.size() - 2);
            // The size includes its own header: one byte for the tag, four for the size and four
            // for the drawing make 9.
            b.U32(9).U8(5).U8(6).U8(7).U8(8);
            Commands::EndTags(b);
        });
        page.Command(102, [](Bytes& b) {
            // Tag 1 holds the characters and their format indices. The text of tag 3 takes the
            // place of its characters, while the indices 0 and 1 stay in force.
            Commands::Tag(b, 1, [](Bytes& t) { t.U32(2).U16('a').U16('b').I16(0).I16(1); });
            Commands::Tag(b, 3, [](Bytes& t) { t.U32(2).U16(u'\u4E2D').U16(u'\u6587'); });
            Commands::Tag(b, 2, [](Bytes& t) {
                // Three values for each of the two characters. The last of the six is the angle of
                // the second character, which RunLog keeps as 6.
                for (int32_t v : {1, 2, 3, 4, 5, 6})
                    t.StoredI32(v);
            });
            Commands::EndTags(b);
        });
        // Shifts of a count that the run does not have fail it.
        page.Command(102, [](Bytes& b) {
            Commands::Tag(b, 1, [](Bytes& t) { t.U32(2).U16('a').U16('b').I16(0).I16(1); });
            // Three characters against the two of tag 1. The whole run is dropped, not just this
            // tag, so the log ends up with one text.
            Commands::Tag(b, 3, [](Bytes& t) { t.U32(3).U16('x').U16('y').U16('z'); });
            Commands::EndTags(b);
        });
    });
    classic_test::ViewerPort port;
    RunLog log(port);
    const auto player = BUDICreateClassicPlayer(TamUtils::MemStream::Create(bytes), nullptr, {});
    ASSERT_TRUE(player);
    ASSERT_EQ(player->PlayFile(&port), UDIRC_OK);
    // Only tag 11 counts as skipped. The early tag 7 is a known one, and passing over it leaves
    // the count alone.
    EXPECT_EQ(player->GetSkippedTagCount(), 1);
    ASSERT_EQ(log.formats.size(), 2u);
    const RunLog::Format& format = log.formats[0];
    EXPECT_EQ(format.flags, TOV_TXT_CharInfo::kSize | TOV_TXT_CharInfo::kBookmark | TOV_TXT_CharInfo::kHyperlink |
                                TOV_TXT_CharInfo::kInlineDrawing | TOV_TXT_CharInfo::kField |
                                TOV_TXT_CharInfo::kLanguage | TOV_TXT_CharInfo::kFeatures);
    EXPECT_EQ(format.size, 12);
    EXPECT_FALSE(format.bookmark) << "a wide name of no characters takes the narrow one away";
    EXPECT_EQ(format.hyperlink, u"ht");
    EXPECT_EQ(format.field, u"12");
    EXPECT_THAT(format.inlineDrawing, ElementsAre(1, 2, 3, 4)) << "the drawing alone, from its start";
    EXPECT_EQ(format.language.GetWinLangID(), 0x0409);
    EXPECT_THAT(format.features, ElementsAre(vek::FontFeature{0x6B65726E, 0}));
    EXPECT_THAT(log.formats[1].inlineDrawing, ElementsAre(5, 6, 7, 8));
    ASSERT_EQ(log.texts.size(), 1u);
    EXPECT_EQ(log.texts[0], u"\u4E2D\u6587");
    EXPECT_THAT(log.indices[0], ElementsAre(0, 1));
    EXPECT_EQ(log.shifts[0], 6);
}

// Nests one complete file in a character format of another, to show that the stream in the message
// can be opened as a file in its own right, starting at the drawing's first byte.
TEST(ClassicText, AnInlineDrawingPlaysFromTheStreamHandedOn) {
    const TextWriter fonts(true);
    const std::vector<uint8_t> inner = TextFile(
        true, {fonts.Font("Serif", 0)}, [](const TextWriter& w, Commands& page) { w.SimpleText(page, 1, u"in"); });
    const std::vector<uint8_t> outer = TextFile(true, {fonts.Font("Serif", 0)}, [&](const TextWriter&, Commands& page) {
        page.Command(101, [&](Bytes& b) {
            // The five header bytes belong to the size. Without them the drawing would lose its
            // last five bytes, and the reader would look for the next tag inside it.
            b.U8(4).StoredU32(static_cast<uint32_t>(5 + inner.size())).Append(inner);
            Commands::EndTags(b);
        });
    });
    classic_test::ViewerPort port;
    std::vector<UDIMSG_TYPE> innerIds;
    // The inner file is played while the outer message is still being handled, on a port of its
    // own, so that the two logs do not mix. The ids are copied out because that port ends with the
    // lambda.
    port.script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        if (id != UDIMSG_CHARINFO)
            return;
        classic_test::ViewerPort innerPort;
        const auto player =
            BUDICreateClassicPlayer(static_cast<TOV_TXT_CharInfo*>(payload)->inlineDrawing.Clone(), nullptr, {});
        ASSERT_TRUE(player);
        EXPECT_EQ(player->PlayFile(&innerPort), UDIRC_OK);
        innerIds = innerPort.log->Ids();
    };
    ASSERT_EQ(classic_test::PlayWhole(outer, port), UDIRC_OK);
    EXPECT_THAT(innerIds,
                ElementsAre(UDIMSG_BEGINPAGE, UDIMSG_SETSOURCECOLORCONTEXT, UDIMSG_SIMPLETEXT, UDIMSG_ENDPAGE));
}

// Calls the readers directly, without a player or a file around the record.
TEST(ClassicText, TextStreamsOfBothFormsReadTheByteAfterTheirKind) {
    for (const bool wide : {false, true}) {
        Bytes bytes;
        const auto fields = [&](Bytes& b) {
            // The second byte belongs to neither the kind nor the box, but it has to be read: if
            // it were not, the box and the three values after it would all start one byte too
            // early.
            b.U8(1).U8(0);
            for (int32_t v : {10, 20, 30, 40})
                wide ? (void)b.I32(v) : (void)b.I16(static_cast<int16_t>(v));
            b.U16(2).U16(3).U32(4);
        };
        if (wide) {
            Commands::Tag(bytes, 1, fields);
            Commands::EndTags(bytes);
        } else {
            fields(bytes);
        }
        // Input and tables are declared before the reader that is built on them, so they are
        // destroyed after it.
        CBUDIInput input(TamUtils::MemStream::Create(bytes.data));
        CBUDIXRefTables tables;
        std::unique_ptr<CBUDIReader> reader;
        if (wide)
            reader = std::make_unique<CBUDI32Reader>(input, tables, 1.0);
        else
            reader = std::make_unique<CBUDI16Reader>(input, tables, 1.0);
        BUDITextStreamRecord record;
        ASSERT_EQ(reader->ReadBeginTextStream(record), UDIRC_OK) << wide;
        EXPECT_EQ(record.kind, 1u);
        EXPECT_EQ(record.box, (tagRECT{10, 20, 30, 40})) << wide;
        EXPECT_EQ(record.firstValue, 2);
        EXPECT_EQ(record.secondValue, 3);
        EXPECT_EQ(record.thirdValue, 4u) << wide;
    }
}

TEST(ClassicText, AnInlineDrawingEndsWithItsCommand) {
    const TextWriter fonts(true);
    const std::vector<uint8_t> bytes = TextFile(true, {fonts.Font("Serif", 0)}, [&](const TextWriter&, Commands& page) {
        // The drawing's size runs on to the last byte of the next record, its end tag: 5 header bytes, 4 of the
        // drawing, the pad byte and the next record but for that byte.
        page.Command(101, [](Bytes& b) { b.U8(4).StoredU32(19).U8(1).U8(2).U8(3).U8(4); });
        // A valid record that sets nothing. Its end tag is the byte where the first record's
        // oversized drawing would have left off, so a reader that crosses the border would find a
        // proper end and take both for one format.
        page.Command(101, [](Bytes& b) {
            Commands::Tag(b, 1, [](Bytes& t) { t.U16(0); });
            Commands::EndTags(b);
        });
    });
    classic_test::ViewerPort port;
    RunLog log(port);
    ASSERT_EQ(classic_test::PlayWhole(bytes, port), UDIRC_OK);
    // Where the next record starts is decided by the length of the command and not by how far the
    // failed one was read. The one format that arrives is the second record's, with no flags.
    ASSERT_EQ(log.formats.size(), 1u) << "the first record fails, and the next is played as it stands";
    EXPECT_EQ(log.formats[0].flags, 0u);
}

TEST(ClassicText, NamesAndTextsEndWithTheirRecord) {
    // Each record's count runs on into the next record, which reads nothing and whose last bytes complete the text
    // and end the tags: a zero character, the counts of two empty texts and an end tag where one is wanted.
    struct Case {
        // The record under test. Its message must not appear, since the record ends before the
        // text that its count announces.
        int16_t code;
        std::vector<uint8_t> head;  ///< the record up to and with its count
        std::vector<uint8_t> tail;  ///< what the next record holds
        UDIMSG_TYPE message;
    };
    const auto bytes = [](const std::function<void(Bytes&)>& write) {
        Bytes b;
        write(b);
        return b.data;
    };
    // Three zeros finish the first text of four characters, and the other eight are the 32-bit
    // counts of two empty texts. With the 255 after them the frame would be complete if reading
    // went on over the border.
    const std::vector<uint8_t> zeros11(11, 0);
    const Case cases[] = {
        // A frame's first text of four characters: the pad byte, the header of the next record and its first three
        // bytes.
        {98, bytes([](Bytes& b) { b.U8(6).StoredU16(0).U32(4); }), bytes([&](Bytes& b) { b.Append(zeros11).U8(255); }),
         UDIMSG_TEXTFRAME},
        {11, bytes([](Bytes& b) { b.U8(4).StoredU16(0).U32(4); }), {0, 0, 0, 255}, UDIMSG_BEGINLAYER},
        {101,
         bytes([](Bytes& b) {
             // The mask announces a bookmark. Its count of 7 would be met by the four header bytes
             // of the next record and that record's three zeros, with 255 as the end tag.
             Commands::Tag(b, 1, [](Bytes& t) { t.U16(0x100); });
             b.U8(2).StoredU16(0).U16(7);
         }),
         {0, 0, 0, 255},
         UDIMSG_CHARINFO},
    };
    for (const Case& c : cases) {
        const TextWriter fonts(true);
        const std::vector<uint8_t> file =
            TextFile(true, {fonts.Font("Serif", 0)}, [&](const TextWriter&, Commands& page) {
                // Raw takes the record's bytes as they are, so the head can stop right after its
                // count, without the text or an end tag.
                page.Raw(c.code, c.head);
                page.Raw(122, c.tail);
            });
        classic_test::ViewerPort port;
        ASSERT_EQ(classic_test::PlayWhole(file, port), UDIRC_OK);
        // The absence alone would also hold if the page had stopped there. The check after it, for
        // the next record's message, shows that playing went on.
        EXPECT_TRUE(port.log->Only(c.message).empty()) << c.code;
        EXPECT_EQ(port.log->Only(UDIMSG_ID64).size(), 1u) << c.code << ": the next record plays as it stands";
    }
}

TEST(ClassicText, TextFramesComeBackWithTheirColumnsShapeAndAttributes) {
    // Copies of what the message refers to. The matrix and the texts are reached through pointers,
    // so their values are taken out while the message is handled.
    struct Frame {
        TXT_Columns columns;
        int32_t height, width;
        double dx;
        uint32_t pathCount;
        bool hasFill;
        TXT_VJustify justify;
        int32_t hostFlag;
        std::u16string firstText;
    };
    for (const bool rightToLeft : {false, true}) {
        const support::ScopedHostSettings settings({.rightToLeftWindow = rightToLeft});
        for (const bool wide : {false, true}) {
            const TextWriter fonts(wide);
            // Writes the count, then a width and a gutter for each column: column 1 is (101, 10).
            // The value between them is present only on a right-to-left system and only where the
            // caller allows it, which the narrow record does not.
            const auto columns = [&](Bytes& t, int16_t count, bool withValue) {
                t.I16(count);
                if (rightToLeft && withValue)
                    t.I16(1);
                for (int16_t i = 0; i < count; ++i)
                    fonts.Coords(t, {100 + i, 10});
            };
            const std::vector<uint8_t> bytes =
                TextFile(wide, {fonts.Font("Serif", 0)}, [&](const TextWriter& w, Commands& page) {
                    page.Command(98, [&](Bytes& b) {
                        if (!wide) {
                            columns(b, 2, false);
                            w.Coords(b, {-300, 400});
                            b.U16(1);
                            return;
                        }
                        // Ten columns are stored and eight kept. The two left over are dropped
                        // without failing the frame.
                        Commands::Tag(b, 5, [&](Bytes& t) { columns(t, 10, true); });  // two columns too many
                        Commands::Tag(b, 2, [&](Bytes& t) { w.Coords(t, {-300, 400}), t.U16(1); });
                        Commands::Tag(b, 3, [](Bytes& t) { t.U8(4).U8(1); });  // no such justification: top
                        Commands::Tag(b, 4, [&](Bytes& t) {
                            // A path of two points, followed by a transform whose fifth number, 7,
                            // moves it horizontally. The size's block comes earlier in the record,
                            // and the 7 is expected to win over its transform.
                            t.U16(2), w.Coords(t, {0, 0, 50, 50}), t.U8(2).U8(1);
                            t.U16(2).F64(1).F64(0).F64(0).F64(1).F64(7).F64(0);
                        });
                        // The count includes the terminating zero, so three characters give the
                        // text "ab". The other two texts are empty.
                        Commands::Tag(b, 6, [](Bytes& t) { t.U32(3).U16('a').U16('b').U16(0).U32(0).U32(0); });
                        Commands::Tag(b, 7, [](Bytes& t) { t.U8(0); });
                        Commands::EndTags(b);
                    });
                    // A negative column count fails the frame.
                    page.Command(98, [&](Bytes& b) {
                        // The cast to void gives both ways out of the lambda the same return type,
                        // as the command's writer returns nothing.
                        if (!wide)
                            return (void)b.I16(-1);
                        Commands::Tag(b, 1, [](Bytes& t) { t.I16(-1); });
                        Commands::EndTags(b);
                    });
                });
            classic_test::ViewerPort port;
            std::vector<Frame> frames;
            port.script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
                if (id != UDIMSG_TEXTFRAME)
                    return;
                const auto& f = *static_cast<UDI_TEXTFRAME*>(payload);
                // The first text may be missing, as in the narrow form, where none is stored; null
                // is turned into an empty string before the copy.
                frames.push_back({f.columns, f.height, f.width, f.matrix->dx, f.path.count, f.fill != nullptr,
                                  f.verticalJustify, f.hostFlag, f.hostTexts[0] ? f.hostTexts[0] : u""});
            };
            ASSERT_EQ(classic_test::PlayWhole(bytes, port), UDIRC_OK);
            ASSERT_EQ(frames.size(), 1u) << wide;
            const Frame& frame = frames[0];
            const int32_t scale = wide ? 1 : 254;
            EXPECT_EQ(frame.columns.count, wide ? 8 : 2);
            EXPECT_EQ(frame.columns.entries[1].width, 101 * scale);
            EXPECT_EQ(frame.columns.entries[1].gutter, 10 * scale);
            // The direction is carried by the value that only the wide record has, so a narrow
            // frame stays left to right even on a right-to-left system.
            EXPECT_EQ(frame.columns.rightToLeft, rightToLeft && wide ? 1 : 0);
            EXPECT_EQ(frame.height, -300 * scale);
            EXPECT_EQ(frame.width, 400 * scale);
            // The narrow record ends after the size, so the checks from here on concern blocks
            // that only the wide form can store.
            if (!wide)
                continue;
            EXPECT_EQ(frame.dx, 7) << "the path's transform comes after the size's";
            EXPECT_EQ(frame.pathCount, 2u);
            EXPECT_TRUE(frame.hasFill);
            EXPECT_EQ(frame.justify, kVJustifyTop);
            EXPECT_EQ(frame.hostFlag, 1);
            EXPECT_EQ(frame.firstText, u"ab");
        }
    }
}

}  // namespace

namespace {

// Starts from a file that plays and hands it over to be damaged. The page holds a group, both
// kinds of text, a paragraph, a format and a run, so that changed bytes can strike each of their
// readers.
TEST(ClassicText, DamagedFontsAndTextEndInAResult) {
    for (const bool wide : {false, true}) {
        const TextWriter fonts(wide);
        // The wide name of the second font has an effect only in the wide form; Font ignores it in
        // the narrow one.
        const std::vector<uint8_t> good =
            TextFile(wide, {fonts.Font("Serif", 0), fonts.Font("Sans", 0x4008, u"Sans")},
                     [wide](const TextWriter& w, Commands& page) {
                         w.TextGroup(page);
                         w.TextStyle(page, 2);
                         w.DrawChars(page, u"Hi");
                         page.Command(73);
                         w.SimpleText(page, 1, u"abc");
                         page.Command(99, [&](Bytes& b) {
                             ParagraphBody(w, wide, b, 2);
                             if (wide)
                                 Commands::EndTags(b);
                         });
                         page.Command(101, [&](Bytes& b) {
                             // The forms carry different formats on purpose: the narrow one a
                             // size, the wide one an inline drawing of two bytes, which adds the
                             // drawing's reader to what is exercised.
                             if (!wide)
                                 return (void)b.U16(0x4).I16(3);
                             Commands::Tag(b, 3, [](Bytes& t) { t.U16(7); });
                             Commands::EndTags(b);
                         });
                         page.Command(102, [&](Bytes& b) {
                             const auto run = [](Bytes& t) { t.U32(2).U16('a').U16('b').I16(0).I16(1); };
                             if (!wide)
                                 return run(b);
                             Commands::Tag(b, 1, run);
                             Commands::EndTags(b);
                         });
                         page.Command(100);
                     });
        classic_test::PlayDamagedCopies(good, wide ? 86 : 65, 1500);
    }
}

}  // namespace
