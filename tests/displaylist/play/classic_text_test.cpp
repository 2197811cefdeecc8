// Fonts and simple text played from classic display lists of both widths.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "displaylist/play/classic_file.h"
#include "displaylist/play/play_support.h"
#include "displaylist/play/player.h"
#include "support/recording_port.h"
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
    explicit TextWriter(bool wide) : m_wide(wide) {}

    void Coords(Bytes& b, std::initializer_list<int32_t> values) const {
        for (int32_t v : values)
            m_wide ? (void)b.I32(v) : (void)b.I16(static_cast<int16_t>(v));
    }
    /// The description of a font: a narrow face name, a style word and a classification; in the wide form
    /// optionally a wide name that takes the narrow one's place.
    std::vector<uint8_t> Font(std::string_view name, uint32_t style, std::u16string_view wideName = {}) const {
        Bytes b;
        const auto narrow = [&](Bytes& t) { t.I16(static_cast<int16_t>(name.size())).Text(name).U32(style); };
        if (!m_wide) {
            narrow(b);
            b.data.resize(b.size() + 10, 0);
            return b.data;
        }
        Commands::Tag(b, 1, narrow);
        Commands::Tag(b, 2, [](Bytes& t) { t.data.resize(10, 0); });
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
    void FontSet(Bytes& b, uint16_t font, int32_t size, int32_t angle) const {
        if (!m_wide) {
            b.U16(font);
            Coords(b, {size});
            b.I32(angle / 100000);
            return;
        }
        b.StoredU16(font).StoredI32(size).StoredI32(angle);
    }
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
    ClassicFile file(wide ? ClassicFile::kWide : ClassicFile::kNarrow);
    for (const auto& font : fonts)
        file.ReferenceList(0, "rfnt", font);
    file.ReferenceList(7, "ixtl", {});
    const TextWriter writer(wide);
    file.Page([&](Commands& page) {
        page.BeginPage({0, 100, 100, 0});
        draw(writer, page);
        page.EndPage();
    });
    file.Bytes();
    Bytes offsets;
    offsets.U16(static_cast<uint16_t>(fonts.size()));
    if (wide)
        offsets.U16(4);
    offsets.U16(7);
    for (size_t i = 0; i < fonts.size(); ++i)
        offsets.U32(file.ListBody(i));
    file.SetListBody(fonts.size(), offsets.data);
    return file.Bytes();
}

int32_t MappedFont(std::u16string_view name) {
    int32_t font = 0;
    FONTSTYLE style = 0;
    EXPECT_TRUE(CFMMapFont(name, 0, 0, font, style));
    return font;
}

class ClassicText : public ::testing::TestWithParam<bool> {};

TEST_P(ClassicText, GroupsStylesAndRunsComeBackWithTheirMappedFonts) {
    const bool wide = GetParam();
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
    port.script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        if (id == UDIMSG_SETTEXTSTYLE)
            styles.push_back(*static_cast<UDI_TEXTSTYLE*>(payload));
        if (id == UDIMSG_SIMPLETEXT) {
            simpleFonts.push_back(static_cast<UDI_SIMPLETEXT*>(payload)->fontId);
            simpleSizes.push_back(static_cast<UDI_SIMPLETEXT*>(payload)->size);
        }
    };
    ASSERT_EQ(classic_test::PlayWhole(bytes, port), UDIRC_OK);
    EXPECT_THAT(port.log->Ids(), ElementsAre(UDIMSG_BEGINPAGE, UDIMSG_SETSOURCECOLORCONTEXT, UDIMSG_BEGINTEXTGROUP,
                                             UDIMSG_SETTEXTSTYLE, UDIMSG_DRAWCHARS, UDIMSG_ENDTEXTGROUP,
                                             UDIMSG_SIMPLETEXT, UDIMSG_SIMPLETEXT, UDIMSG_ENDPAGE));
    ASSERT_EQ(styles.size(), 1u);
    EXPECT_EQ(styles[0].fontId, MappedFont(u"Sans"));
    EXPECT_EQ(styles[0].size, 12 * scale);
    EXPECT_EQ(styles[0].angle, 90000000);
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

TEST_P(ClassicText, TextRecordsThatCannotBeDrawnFail) {
    const bool wide = GetParam();
    const TextWriter fonts(wide);
    const std::vector<uint8_t> bytes =
        TextFile(wide, {fonts.Font("Serif", 0)}, [&](const TextWriter& w, Commands& page) {
            w.TextStyle(page, 1);  // outside a group
            w.TextGroup(page);
            w.TextStyle(page, 2);  // a font the table does not hold
            page.Command(65, [&](Bytes& b) {
                // Three characters with the positions of two.
                const auto content = [&](Bytes& t) {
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
    EXPECT_THAT(port.log->Ids(), ElementsAre(UDIMSG_BEGINPAGE, UDIMSG_SETSOURCECOLORCONTEXT, UDIMSG_BEGINTEXTGROUP,
                                             UDIMSG_ENDTEXTGROUP, UDIMSG_ENDPAGE));
}

INSTANTIATE_TEST_SUITE_P(Classic, ClassicText, ::testing::Values(false, true));

TEST(ClassicText, FontsAreMappedByTheirWideNamesAndStyles) {
    const TextWriter fonts(true);
    const std::u16string longName(40, u'x');
    const std::vector<uint8_t> bytes = TextFile(
        true, {fonts.Font("Serif", 0x4008, longName), fonts.Font("Sans", 0x0006)}, [](const TextWriter&, Commands&) {});
    const auto player = std::make_unique<CBUDIPlayer>(TamUtils::MemStream::Create(bytes), nullptr, BUDIMapFontsMode{});
    ASSERT_TRUE(player->IsOpen()) << "a face name of 40 characters";
    const CBUDIXRefFont& table = player->GetTables().fonts;
    ASSERT_EQ(table.GetCount(), 2);
    EXPECT_EQ(table.GetEntry(0)->fontId, static_cast<uint32_t>(MappedFont(longName)));
    EXPECT_EQ(table.GetEntry(0)->style, (1u << 0) | (1u << 27));
    EXPECT_EQ(table.GetEntry(1)->style, 3u << 29) << "bits 1 and 2 only in the wide form";
    EXPECT_EQ(BUDIFontStyleFromStored(0x0006, false), 0u);
    EXPECT_EQ(BUDIFontStyleFromStored(0x0800 | 0x0100 | 0x0020, false), (1u << 18) | (1u << 21) | (1u << 24));
}

}  // namespace
