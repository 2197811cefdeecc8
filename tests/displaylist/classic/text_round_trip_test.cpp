// Text recorded into classic display lists of both widths and played back: what the records keep, and the limits of
// their fields.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "displaylist/play/play_support.h"
#include "displaylist/record/recorder.h"
#include "displaylist/riff_walker.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/paragraph.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/core/payload/text.h"
#include "vekgfx/port/effect_id.h"
#include "vekgfx/port/message_id.h"
#include "vekplatform/font/font_manager.h"
#include "vekplatform/font/style_bits.h"
#include "vekplatform/text/charset.h"

namespace {

using ::testing::ElementsAre;

/// Copies of the text payloads that reach a port, which are gone once their messages have returned.
struct TextLog {
    // The vectors for one kind of message grow together, so an index counts messages of that kind:
    // runs[0] and runPositions[0] belong to the first UDIMSG_DRAWCHARS, whatever came between.
    std::vector<uint32_t> textKinds;
    std::vector<tagRECT> groupBoxes;
    std::vector<MATRIX> groupMatrices;
    std::vector<UDI_TEXTSTYLE> styles;
    std::vector<std::u16string> runs;
    std::vector<std::vector<tagPOINT>> runPositions;
    std::vector<std::u16string> simpleTexts;
    std::vector<std::optional<tagRECT>> simpleBoxes;
    std::vector<int32_t> simpleFonts;
    std::vector<int32_t> streamKinds;
    std::vector<TXT_Columns> frameColumns;
    std::vector<std::pair<int32_t, int32_t>> frameSizes;
    // Paragraphs and formats are copied as structs, without following the raw pointers in them.
    // Texts such as a bookmark or a field's display text must be copied while the message is being
    // handled, not read from here afterwards.
    std::vector<TOV_TXT_Attributes> paragraphs;
    std::vector<TOV_TXT_CharInfo> charInfos;
    std::vector<std::u16string> characterRuns;
    std::vector<std::vector<int32_t>> characterIndices;
    // Holds the id of each message handed to Take, in order, including kinds that have no payload
    // copy of their own. That is how a test can count the rectangles played.
    std::vector<UDIMSG_TYPE> ids;

    // The id alone decides which type the payload is cast to, so the two must come from the same
    // message. Messages without a case reach the default branch and leave nothing but their id.
    void Take(UDIMSG_TYPE id, void* payload) {
        ids.push_back(id);
        // Keeps just the code of each character. For a run of glyphs the code is the glyph index,
        // so glyphs 36, 37, 38 become a string of those three units.
        const auto text = [](const std::vector<CGlbChar>& characters) {
            std::u16string units;
            for (const CGlbChar& c : characters)
                units.push_back(c.code);
            return units;
        };
        switch (id) {
            case UDIMSG_BEGINTEXTOBJECT: textKinds.push_back(static_cast<UDITEXTINFO*>(payload)->textKind); break;
            case UDIMSG_BEGINTEXTGROUP: {
                const auto* group = static_cast<UDI_TEXTGROUP*>(payload);
                groupBoxes.push_back(*group->bbox);
                // A group without a matrix gets a default MATRIX, which keeps groupMatrices the
                // same length as groupBoxes. The log therefore does not tell a missing matrix from
                // one that holds the default values.
                groupMatrices.push_back(group->matrix ? *group->matrix : MATRIX{});
                break;
            }
            case UDIMSG_SETTEXTSTYLE: {
                UDI_TEXTSTYLE style = *static_cast<UDI_TEXTSTYLE*>(payload);
                // The attribute bundle belongs to the message, so the copy drops its pointer
                // rather than keep one that dangles once the message returns.
                style.attrib = nullptr;
                styles.push_back(style);
                break;
            }
            case UDIMSG_DRAWCHARS: {
                const auto* run = static_cast<UDI_DRAWCHARS*>(payload);
                runs.push_back(text(run->characters));
                runPositions.push_back(run->positions);
                break;
            }
            case UDIMSG_SIMPLETEXT: {
                const auto* simple = static_cast<UDI_SIMPLETEXT*>(payload);
                simpleTexts.push_back(text(simple->characters));
                // The box is optional in this message. An empty optional records that none
                // arrived, which the narrow form relies on for empty texts.
                simpleBoxes.push_back(simple->bbox ? std::optional(*simple->bbox) : std::nullopt);
                simpleFonts.push_back(simple->fontId);
                break;
            }
            case UDIMSG_BEGINTEXTSTREAM:
                streamKinds.push_back(static_cast<UDI_TEXTSTREAM*>(payload)->streamKind);
                break;
            case UDIMSG_TEXTFRAME: {
                const auto* frame = static_cast<UDI_TEXTFRAME*>(payload);
                frameColumns.push_back(frame->columns);
                // Height comes first in the pair, then width; comparisons must use the same order.
                frameSizes.emplace_back(frame->height, frame->width);
                break;
            }
            case UDIMSG_BEGINPARAGRAPH: paragraphs.push_back(*static_cast<TOV_TXT_Attributes*>(payload)); break;
            case UDIMSG_CHARINFO: charInfos.push_back(*static_cast<TOV_TXT_CharInfo*>(payload)); break;
            case UDIMSG_CHARACTERS: {
                const auto* characters = static_cast<UDI_CHARACTERS*>(payload);
                std::u16string units;
                // The characters are a bare pointer with a count, not a vector, so count bounds
                // both this loop and the index range copied below. A count of zero adds an empty
                // string and an empty index list.
                for (int32_t i = 0; i < characters->count; ++i)
                    units.push_back(characters->characters[i].code);
                characterRuns.push_back(units);
                characterIndices.emplace_back(characters->charInfoIndices,
                                              characters->charInfoIndices + characters->count);
                break;
            }
            default: break;
        }
    }
};

/// Plays `bytes` whole into a port that logs the text it gets; no tag may be skipped.
TextLog PlayText(const std::vector<uint8_t>& bytes) {
    // The handler below writes to this local by reference. That holds because playback finishes
    // inside PlayFile, before the log is returned.
    TextLog log;
    classic_test::ViewerPort port;
    port.script.onMessage = [&](UDIMSG_TYPE id, void* payload) { log.Take(id, payload); };
    const auto player = BUDICreateClassicPlayer(TamUtils::MemStream::Create(bytes), nullptr, {});
    // The fatal ASSERT macros work only in functions that return void, so this is an EXPECT
    // followed by an explicit return. If no player is created, the caller gets an empty log and
    // its own size checks fail.
    EXPECT_TRUE(player);
    if (!player)
        return log;
    EXPECT_EQ(player->PlayFile(&port), UDIRC_OK);
    // A skipped tag would leave playback successful with a record missing, so success alone does
    // not prove that each record was understood.
    EXPECT_EQ(player->GetSkippedTagCount(), 0);
    return log;
}

// Converts UTF-16 text to the character type of the payloads. The length comes from the view, so a
// zero unit inside the view is part of the text and can serve as a terminator.
std::vector<CGlbChar> Characters(std::u16string_view text) {
    return CGlbChar::WStrToGlbStr(text);
}

// Records one display list into memory. The recorder is created at once; messages go in through
// Send, and the bytes are complete only after the recorder has been destroyed.
struct TextRecording {
    explicit TextRecording(bool form16) {
        // The stream writes straight into the bytes member instead of a buffer of its own, which
        // is why Finish can return that member. It also ties the recorder to the address of this
        // object.
        params.stream = TamUtils::MemStream::CreateOnRef(bytes);
        params.coordinateForm = form16 ? UDI_BUDI_PORT_PARAM::kCoordinates16 : UDI_BUDI_PORT_PARAM::kCoordinates32;
        recorder = std::make_unique<CBUDIRecorder>(params);
    }
    // End messages carry no payload, hence the null default.
    UDI_RC Send(UDIMSG_TYPE id, void* payload = nullptr) { return recorder->ObjectConductor(id, payload); }
    // Destroys the recorder first, then walks the RIFF structure of the finished file. It expects
    // Destroy to succeed, so it does not suit a recording in which a record was refused: there
    // Destroy answers with the refusal. The result refers to a member and lives no longer than
    // this object.
    std::vector<uint8_t>& Finish() {
        EXPECT_EQ(recorder->Destroy(), UDIRC_OK);
        std::string error;
        EXPECT_TRUE(test_riff::WalkFile(bytes, 0, error)) << error;
        return bytes;
    }

    // Declared before the recorder on purpose: members are destroyed in reverse order, so the
    // recorder and its stream go before the buffer they write to.
    std::vector<uint8_t> bytes;
    UDI_BUDI_PORT_PARAM params;
    std::unique_ptr<CBUDIRecorder> recorder;
};

// The parameter is true for the 16-bit form and false for the 32-bit one. The plain TESTs further
// down share the suite name but not this fixture; they choose the form themselves.
class ClassicTextRoundTrip : public ::testing::TestWithParam<bool> {
protected:
    bool Form16() const { return GetParam(); }
    /// What a length becomes in the file.
    int32_t Stored(int32_t value) const { return Form16() ? value / 254 * 254 : value; }

    const int32_t font = CFMGetDefaultFontNum();
    const FONTSTYLE style = CFMGetDefaultFontStyle();
};

TEST_P(ClassicTextRoundTrip, PositionedAndSimpleTextComeBack) {
    // The recorder refuses a paragraph whose Latin font is not installed, so without a default
    // font the checks below would say nothing about the text itself.
    ASSERT_NE(font, vek::kNoFont);
    TextRecording file(Form16());
    // Both widths must claim these three effects; the answer does not depend on the coordinate
    // form.
    EXPECT_EQ(file.recorder->CanDoEffect(kEffectFilledText, nullptr), 1);
    EXPECT_EQ(file.recorder->CanDoEffect(kEffectStyledText, nullptr), 1);
    EXPECT_EQ(file.recorder->CanDoEffect(kEffectTextStream, nullptr), 1);

    TOV_FILL fill(CLR_COLORSPEC::MakeRGB(10, 20, 30));
    DISPATTRIB bundle(&fill, nullptr);
    // The fields run left, top, right, bottom, and the top is the larger of the two vertical
    // values.
    tagRECT box{25400, 127000, 254000, 2540};
    // No scaling or rotation, just an offset. The offsets are compared below with a small
    // tolerance and without Stored, in both forms.
    MATRIX matrix{1.0, 0.0, 0.0, 1.0, 50800.0, 25400.0};
    UDITEXTINFO info;
    info.textKind = 3;
    // The text object encloses the group, and the group encloses the style and the run; they are
    // closed in the opposite order. The object is optional: other tests open a group without one.
    ASSERT_EQ(file.Send(UDIMSG_BEGINTEXTOBJECT, &info), UDIRC_OK);
    UDI_TEXTGROUP group(&bundle, &matrix, &box);
    ASSERT_EQ(file.Send(UDIMSG_BEGINTEXTGROUP, &group), UDIRC_OK);
    UDI_TEXTSTYLE textStyle;
    textStyle.attrib = &bundle;
    textStyle.fontId = font;
    textStyle.fontStyle = style;
    textStyle.size = 25400;
    // Angles are not lengths: this value must come back exactly, even in the narrow form.
    textStyle.angle = 30000000;
    ASSERT_EQ(file.Send(UDIMSG_SETTEXTSTYLE, &textStyle), UDIRC_OK);
    const std::vector<CGlbChar> hello = Characters(u"Hello");
    // One position for each of the five characters. All coordinates are multiples of 254, so the
    // narrow form loses nothing.
    const std::vector<tagPOINT> positions{{2540, 5080}, {7620, 5080}, {12700, 5080}, {17780, 5080}, {22860, 5080}};
    UDI_DRAWCHARS run(5, hello.data(), positions.data());
    ASSERT_EQ(file.Send(UDIMSG_DRAWCHARS, &run), UDIRC_OK);
    ASSERT_EQ(file.Send(UDIMSG_ENDTEXTGROUP), UDIRC_OK);
    ASSERT_EQ(file.Send(UDIMSG_ENDTEXTOBJECT), UDIRC_OK);

    const std::vector<CGlbChar> simple = Characters(u"Abc");
    // The count of 3 governs both arrays, so the first three of the five positions apply. The
    // final false says that the codes are characters; the glyph test further down passes true.
    UDI_SIMPLETEXT text(&bundle, font, style, 50800, 0, simple.data(), 3, &matrix, positions.data(), &box, false);
    ASSERT_EQ(file.Send(UDIMSG_SIMPLETEXT, &text), UDIRC_OK);
    // An empty text keeps its box, which readers of the narrow form pass over; the rectangle after it plays.
    UDI_SIMPLETEXT empty(&bundle, font, style, 50800, 0, nullptr, 0, &matrix, nullptr, &box, false);
    // With a count of zero, null character and position pointers are accepted, and the record is
    // still written.
    ASSERT_EQ(file.Send(UDIMSG_SIMPLETEXT, &empty), UDIRC_OK);
    // If the reader lost its place after the empty text's box, this rectangle would not arrive, or
    // the skipped tag count in PlayText would not be zero.
    UDI_RECTANGLE rectangle(&bundle, 127000, 127000, 254000, 254000, 0, 0, &box);
    ASSERT_EQ(file.Send(UDIMSG_RECTANGLE, &rectangle), UDIRC_OK);

    const TextLog log = PlayText(file.Finish());
    EXPECT_THAT(log.textKinds, ElementsAre(3u));
    ASSERT_EQ(log.groupBoxes.size(), 1u);
    EXPECT_EQ(log.groupBoxes[0].left, Stored(box.left));
    EXPECT_EQ(log.groupBoxes[0].top, Stored(box.top));
    EXPECT_EQ(log.groupBoxes[0].right, Stored(box.right));
    EXPECT_EQ(log.groupBoxes[0].bottom, Stored(box.bottom));
    EXPECT_NEAR(log.groupMatrices[0].dx, matrix.dx, 1e-6);
    EXPECT_NEAR(log.groupMatrices[0].dy, matrix.dy, 1e-6);
    ASSERT_EQ(log.styles.size(), 1u);
    EXPECT_EQ(log.styles[0].fontId, font);
    EXPECT_EQ(log.styles[0].size, Stored(25400));
    EXPECT_EQ(log.styles[0].angle, 30000000);
    EXPECT_THAT(log.runs, ElementsAre(u"Hello"));
    ASSERT_EQ(log.runPositions.size(), 1u);
    // The equal sizes are asserted before the loop because it indexes the played positions by the
    // sent ones.
    ASSERT_EQ(log.runPositions[0].size(), positions.size());
    for (size_t i = 0; i < positions.size(); ++i) {
        EXPECT_EQ(log.runPositions[0][i].x, Stored(positions[i].x));
        EXPECT_EQ(log.runPositions[0][i].y, Stored(positions[i].y));
    }
    // The empty text still arrives as a message of its own, with no characters, rather than being
    // dropped.
    EXPECT_THAT(log.simpleTexts, ElementsAre(u"Abc", u""));
    EXPECT_THAT(log.simpleFonts, ElementsAre(font, font));
    ASSERT_TRUE(log.simpleBoxes[0]);
    EXPECT_EQ(log.simpleBoxes[0]->right, Stored(box.right));
    // The box of an empty text is read only by the wide form.
    EXPECT_EQ(log.simpleBoxes[1].has_value(), !Form16());
    EXPECT_EQ(std::ranges::count(log.ids, UDIMSG_RECTANGLE), 1);
}

TEST_P(ClassicTextRoundTrip, StreamsWithFramesParagraphsFormatsAndRunsComeBack) {
    ASSERT_NE(font, vek::kNoFont);
    TextRecording file(Form16());
    UDI_TEXTSTREAM stream;
    stream.streamKind = 1;
    ASSERT_EQ(file.Send(UDIMSG_BEGINTEXTSTREAM, &stream), UDIRC_OK);
    UDI_TEXTFRAME frame;
    frame.columns.count = 2;
    // Each entry is a column width and the gutter that goes with it.
    frame.columns.entries[0] = {254000, 25400};
    frame.columns.entries[1] = {127000, 0};
    // The negative height checks that the sign survives the narrowing: -508000 is -2000 steps of
    // 254.
    frame.height = -508000;
    frame.width = 381000;
    ASSERT_EQ(file.Send(UDIMSG_TEXTFRAME, &frame), UDIRC_OK);

    TOV_FILL fill(CLR_COLORSPEC::MakeRGB(200, 0, 0));
    TOV_TXT_Attributes paragraph;
    paragraph.fill = &fill;
    // A paragraph names one font for each script: Latin, East Asian and complex. Filling all three
    // keeps font substitution out of this test.
    paragraph.fonts.fontIds.fill(font);
    paragraph.fonts.styles.fill(style);
    paragraph.fonts.sizes = {50800, 50800, 50800};
    paragraph.alignment = udi::ParagraphAlignment::Center;
    paragraph.spacing.betweenScripts = 1000000;
    paragraph.spacing.character = 1000000;
    // Spacing here is in percent, at 10000 to the percent, so this is 100.5 percent. It is the one
    // value with a fraction: the narrow form rounds it to 101 percent, which reads back as
    // 1010000.
    paragraph.spacing.word = 1005000;
    paragraph.spacing.line = 1200000;
    paragraph.spacing.before = 0;
    paragraph.spacing.after = 500000;
    paragraph.tabs.count = 2;
    // A stop holds its leader flag, its alignment and its position. Just the second stop has a
    // leader, and the narrow form does not keep it.
    paragraph.tabs.stops[0] = {0, udi::TabStop::Alignment::Right, 254000};
    paragraph.tabs.stops[1] = {1, udi::TabStop::Alignment::Decimal, 508000};
    paragraph.list.levelCount = 1;
    paragraph.list.currentLevel = 0;
    // Copies the paragraph's fonts, so it has to come after they are filled in.
    paragraph.list.levels[0].fonts = paragraph.fonts;
    paragraph.list.levels[0].bullet = CGlbChar{u'o'};
    // Vertical shift first, then horizontal. Like the shifts of a character format, these come
    // back unscaled in both forms.
    paragraph.list.levels[0].shift = {10, 20, 0};
    // The order is left, first line, right.
    paragraph.indents = {25400, 50800, 12700, 0};
    paragraph.hyphenation.automatic = 1;
    paragraph.hyphenation.hotZone = 25400;
    paragraph.rightToLeft = 1;
    ASSERT_EQ(file.Send(UDIMSG_BEGINPARAGRAPH, &paragraph), UDIRC_OK);

    TOV_TXT_CharInfo plain;
    // The flags name the fields that this format sets. The played flags are compared as well, so a
    // field that went missing or was added would show.
    plain.flags = TOV_TXT_CharInfo::kSize | TOV_TXT_CharInfo::kVerticalShift;
    plain.size = 76200;
    plain.verticalShift = 33;
    ASSERT_EQ(file.Send(UDIMSG_CHARINFO, &plain), UDIRC_OK);
    TOV_TXT_CharInfo styled;
    styled.flags = TOV_TXT_CharInfo::kFont | TOV_TXT_CharInfo::kAngle | TOV_TXT_CharInfo::kHorizontalShift;
    styled.fontId = font;
    styled.angle = 45000000;
    styled.horizontalShift = -12;
    ASSERT_EQ(file.Send(UDIMSG_CHARINFO, &styled), UDIRC_OK);
    const std::vector<CGlbChar> text = Characters(u"Tab");
    // Formats are numbered in the order they were sent within the paragraph. The T takes format 0,
    // the plain one; the a and the b take format 1, the styled one.
    std::vector<int32_t> indices{0, 1, 1};
    // The last member is null because these characters have no shifts of their own.
    UDI_CHARACTERS characters{3, text.data(), indices.data(), nullptr};
    ASSERT_EQ(file.Send(UDIMSG_CHARACTERS, &characters), UDIRC_OK);
    ASSERT_EQ(file.Send(UDIMSG_ENDPARAGRAPH), UDIRC_OK);
    ASSERT_EQ(file.Send(UDIMSG_ENDTEXTSTREAM), UDIRC_OK);

    const TextLog log = PlayText(file.Finish());
    EXPECT_THAT(log.streamKinds, ElementsAre(1));
    ASSERT_EQ(log.frameColumns.size(), 1u);
    EXPECT_EQ(log.frameColumns[0].count, 2);
    EXPECT_EQ(log.frameColumns[0].entries[0].width, Stored(254000));
    EXPECT_EQ(log.frameColumns[0].entries[0].gutter, Stored(25400));
    EXPECT_EQ(log.frameColumns[0].entries[1].width, Stored(127000));
    EXPECT_EQ(log.frameSizes[0], std::pair(Stored(frame.height), Stored(frame.width)));

    ASSERT_EQ(log.paragraphs.size(), 1u);
    const TOV_TXT_Attributes& played = log.paragraphs[0];
    EXPECT_EQ(played.fonts.fontIds[udi::FontSet::kLatin], font);
    EXPECT_EQ(played.fonts.sizes[udi::FontSet::kLatin], Stored(50800));
    EXPECT_EQ(played.alignment, udi::ParagraphAlignment::Center);
    // Percentages: whole ones in the narrow form, rounded half away from zero.
    EXPECT_EQ(played.spacing.word, Form16() ? 1010000 : 1005000);
    // 120 percent here and 50 percent below are whole percentages, so both forms return them
    // exactly.
    EXPECT_EQ(played.spacing.line, 1200000);
    EXPECT_EQ(played.spacing.after, 500000);
    ASSERT_EQ(played.tabs.count, 2);
    EXPECT_EQ(played.tabs.stops[0].alignment, udi::TabStop::Alignment::Right);
    EXPECT_EQ(played.tabs.stops[1].alignment, udi::TabStop::Alignment::Decimal);
    EXPECT_EQ(played.tabs.stops[1].position, Stored(508000));
    EXPECT_EQ(played.tabs.stops[1].hasLeader, Form16() ? 0u : 1u);
    EXPECT_EQ(played.list.levelCount, 1u);
    EXPECT_EQ(played.list.levels[0].shift.vertical, 10);
    EXPECT_EQ(played.list.levels[0].shift.horizontal, 20);
    // The bullet is stored in the symbol code page, which readers of the narrow form take as it stands.
    const uint16_t bullet = CGlbChar{u'o'}.ExportLegacyWCHAR_FileIO(42);
    CGlbChar symbol;
    symbol.ImportLegacyWCHAR_FileIO(bullet, 42);
    EXPECT_EQ(played.list.levels[0].bullet.code, Form16() ? bullet : symbol.code);
    EXPECT_EQ(played.indents.left, Stored(25400));
    EXPECT_EQ(played.indents.firstLine, Stored(50800));
    EXPECT_EQ(played.indents.right, Stored(12700));
    EXPECT_EQ(played.hyphenation.automatic, 1u);
    EXPECT_EQ(played.hyphenation.hotZone, Stored(25400));
    EXPECT_EQ(played.rightToLeft, 1u);

    ASSERT_EQ(log.charInfos.size(), 2u);
    EXPECT_EQ(log.charInfos[0].flags, plain.flags);
    EXPECT_EQ(log.charInfos[0].size, Stored(76200));
    EXPECT_EQ(log.charInfos[0].verticalShift, 33);
    // The format names its font; its style is the paragraph's.
    EXPECT_EQ(log.charInfos[1].flags & ~TOV_TXT_CharInfo::kStyle, styled.flags);
    EXPECT_EQ(log.charInfos[1].fontId, font);
    EXPECT_EQ(log.charInfos[1].fontStyle, style);
    EXPECT_EQ(log.charInfos[1].angle, 45000000);
    EXPECT_EQ(log.charInfos[1].horizontalShift, -12);
    EXPECT_THAT(log.characterRuns, ElementsAre(u"Tab"));
    EXPECT_THAT(log.characterIndices, ElementsAre(ElementsAre(0, 1, 1)));
}

// Runs each TEST_P above twice: index 0 is the 32-bit form, index 1 the 16-bit form.
INSTANTIATE_TEST_SUITE_P(Classic, ClassicTextRoundTrip, ::testing::Values(false, true));

TEST(ClassicTextRoundTrip, TheWideFormKeepsGlyphsShiftsNamesFieldsLanguagesAndInlineDrawings) {
    const int32_t font = CFMGetDefaultFontNum();
    ASSERT_NE(font, vek::kNoFont);
    TOV_FILL fill(CLR_COLORSPEC::MakeRGB(0, 90, 0));
    DISPATTRIB bundle(&fill, nullptr);
    tagRECT box{0, 25400, 254000, 0};

    // The drawing that stands in for a character: a display list of its own.
    TextRecording inner(false);
    UDI_RECTANGLE square(&bundle, 1270, 1270, 2540, 2540, 0, 0, &box);
    ASSERT_EQ(inner.Send(UDIMSG_RECTANGLE, &square), UDIRC_OK);
    // Takes a copy of the finished bytes, which is embedded below as a complete display list with
    // its own structure.
    const std::vector<uint8_t> drawing = inner.Finish();

    TextRecording file(false);
    UDI_TEXTGROUP group(&bundle, nullptr, &box);
    ASSERT_EQ(file.Send(UDIMSG_BEGINTEXTGROUP, &group), UDIRC_OK);
    UDI_TEXTSTYLE style;
    style.attrib = &bundle;
    style.fontId = font;
    style.size = 25400;
    // Marks the codes of the runs that follow as glyph indices rather than characters.
    style.glyphIndices = true;
    ASSERT_EQ(file.Send(UDIMSG_SETTEXTSTYLE, &style), UDIRC_OK);
    // Three glyphs that stand for two characters: the glyphs keep positions of their own.
    const std::vector<CGlbChar> glyphs{CGlbChar::FromGlyphIndex(36), CGlbChar::FromGlyphIndex(37),
                                       CGlbChar::FromGlyphIndex(38)};
    const std::vector<tagPOINT> glyphPositions{{0, 0}, {100, 0}, {200, 0}};
    UDI_DRAWCHARS run(3, glyphs.data(), glyphPositions.data());
    // The characters behind the glyphs go in as a separate list with separate positions. The
    // second character sits at 150, a value no glyph has, so the check for 200 at the third glyph
    // shows which list was played.
    run.clusterCharacters = Characters(u"fi");
    run.clusterPositions = {{0, 0}, {150, 0}};
    ASSERT_EQ(file.Send(UDIMSG_DRAWCHARS, &run), UDIRC_OK);
    ASSERT_EQ(file.Send(UDIMSG_ENDTEXTGROUP), UDIRC_OK);

    UDI_TEXTSTREAM stream;
    ASSERT_EQ(file.Send(UDIMSG_BEGINTEXTSTREAM, &stream), UDIRC_OK);
    TOV_TXT_Attributes paragraph;
    paragraph.fonts.fontIds.fill(font);
    paragraph.language = CGlbLang("DEU");
    paragraph.dropCap = {1, 1, 3, 2540, 7};
    ASSERT_EQ(file.Send(UDIMSG_BEGINPARAGRAPH, &paragraph), UDIRC_OK);
    TOV_TXT_CharInfo info;
    // Each optional part needs its flag as well as its value; the played flags must match this set
    // exactly.
    info.flags = TOV_TXT_CharInfo::kBookmark | TOV_TXT_CharInfo::kHyperlink | TOV_TXT_CharInfo::kField |
                 TOV_TXT_CharInfo::kLanguage | TOV_TXT_CharInfo::kBackgroundFill | TOV_TXT_CharInfo::kFeatures |
                 TOV_TXT_CharInfo::kInlineDrawing;
    info.bookmark = u"mark";
    info.hyperlink = u"https://example.org/ü";
    // The field text is passed as a bare pointer without a count, so the terminating zero must be
    // in the array. The explicit length of 3 puts it there: a view built from the literal alone
    // would stop after 12.
    const std::vector<CGlbChar> display = Characters(std::u16string_view(u"12\0", 3));
    info.field.type = TOV_TXT_CharInfo::Field::kPageNumber;
    info.field.displayText = display.data();
    info.field.hostValue = 9;
    info.language = CGlbLang("FRA");
    info.backgroundFill = &fill;
    info.features = {{0x6C696761, 0}, {0x6B65726E, 1}};
    info.inlineDrawing = TamUtils::MemStream::Create(drawing);
    ASSERT_EQ(file.Send(UDIMSG_CHARINFO, &info), UDIRC_OK);
    const std::vector<CGlbChar> text = Characters(u"xy");
    std::vector<int32_t> indices{0, 0};
    // A shift holds vertical, horizontal and angle, one entry for each character. The second entry
    // is negative throughout, to check the signs.
    std::vector<TOV_TXT_FITTEXTSHIFT> shifts{{1, 2, 3000000}, {-4, -5, -6000000}};
    UDI_CHARACTERS characters{2, text.data(), indices.data(), shifts.data()};
    ASSERT_EQ(file.Send(UDIMSG_CHARACTERS, &characters), UDIRC_OK);
    ASSERT_EQ(file.Send(UDIMSG_ENDPARAGRAPH), UDIRC_OK);
    ASSERT_EQ(file.Send(UDIMSG_ENDTEXTSTREAM), UDIRC_OK);

    TextLog log;
    std::vector<UDIMSG_TYPE> innerIds;
    std::vector<TOV_TXT_FITTEXTSHIFT> playedShifts;
    std::u16string bookmark, hyperlink, displayText;
    classic_test::ViewerPort port;
    // The texts, the inline drawing and the shifts are reached through pointers in the payload, so
    // the handler copies or plays them while the message lasts. The struct copies in the log are
    // not enough for that.
    port.script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        log.Take(id, payload);
        if (id == UDIMSG_CHARINFO) {
            const auto* played = static_cast<TOV_TXT_CharInfo*>(payload);
            // A string must not be built from a null pointer, so a missing text is taken as empty
            // and then fails the comparison below.
            bookmark = played->bookmark ? played->bookmark : u"";
            hyperlink = played->hyperlink ? played->hyperlink : u"";
            // Stops at the zero unit, which is left out of the copy, or at once if there is no
            // display text.
            for (const CGlbChar* c = played->field.displayText; c && c->code != 0; ++c)
                displayText.push_back(c->code);
            classic_test::ViewerPort innerPort;
            // The inline drawing is played inside the handler, on a clone of its stream, into a
            // port of its own. Its messages thus stay out of the outer log.
            const auto player =
                BUDICreateClassicPlayer(static_cast<TOV_TXT_CharInfo*>(payload)->inlineDrawing.Clone(), nullptr, {});
            // A failure here leaves just the handler; the outer playback goes on, and innerIds
            // stays empty for the check below.
            ASSERT_TRUE(player);
            EXPECT_EQ(player->PlayFile(&innerPort), UDIRC_OK);
            innerIds = innerPort.log->Ids();
        }
        // The cast is made for whatever message arrives, so the id must be tested before the
        // pointer is used. Swapping the two conditions would read some other payload as a
        // character run.
        if (const auto* run = static_cast<UDI_CHARACTERS*>(payload); id == UDIMSG_CHARACTERS && run->fitShifts)
            playedShifts.assign(run->fitShifts, run->fitShifts + run->count);
    };
    const auto player = BUDICreateClassicPlayer(TamUtils::MemStream::Create(file.Finish()), nullptr, {});
    ASSERT_TRUE(player);
    ASSERT_EQ(player->PlayFile(&port), UDIRC_OK);
    EXPECT_EQ(player->GetSkippedTagCount(), 0);

    // A run of glyphs comes back as its glyphs.
    ASSERT_EQ(log.runs.size(), 1u);
    // The braces give three code units, the glyph indices that were sent. The characters fi do not
    // appear in the played run.
    EXPECT_EQ(log.runs[0], (std::u16string{36, 37, 38}));
    EXPECT_EQ(log.runPositions[0][2].x, 200);
    ASSERT_EQ(log.paragraphs.size(), 1u);
    EXPECT_EQ(log.paragraphs[0].language, CGlbLang("DEU"));
    EXPECT_EQ(log.paragraphs[0].dropCap.enabled, 1u);
    EXPECT_EQ(log.paragraphs[0].dropCap.lineCount, 3);
    EXPECT_EQ(log.paragraphs[0].dropCap.textGap, 2540);
    ASSERT_EQ(log.charInfos.size(), 1u);
    const TOV_TXT_CharInfo& played = log.charInfos[0];
    EXPECT_EQ(played.flags, info.flags);
    EXPECT_EQ(played.field.type, info.field.type);
    EXPECT_EQ(played.field.hostValue, 9u);
    EXPECT_EQ(bookmark, u"mark");
    EXPECT_EQ(hyperlink, info.hyperlink);
    EXPECT_EQ(displayText, u"12");
    EXPECT_EQ(played.language, CGlbLang("FRA"));
    EXPECT_EQ(played.features, info.features);
    EXPECT_THAT(innerIds, ::testing::Contains(UDIMSG_RECTANGLE));
    ASSERT_EQ(playedShifts.size(), 2u);
    EXPECT_EQ(playedShifts[1].horizontal, -5);
    EXPECT_EQ(playedShifts[1].angle, -6000000);
    EXPECT_THAT(log.characterRuns, ElementsAre(u"xy"));
}

TEST(ClassicTextRoundTrip, SimpleTextOfGlyphsComesBackAsGlyphs) {
    const int32_t font = CFMGetDefaultFontNum();
    TOV_FILL fill(CLR_COLORSPEC::MakeRGB(0, 0, 0));
    DISPATTRIB bundle(&fill, nullptr);
    tagRECT box{0, 25400, 25400, 0};
    const std::vector<CGlbChar> glyphs{CGlbChar::FromGlyphIndex(68), CGlbChar::FromGlyphIndex(69)};
    const std::vector<tagPOINT> positions{{0, 0}, {2540, 0}};
    TextRecording file(false);
    // The final true marks the codes as glyph indices. The one character style, the size and the
    // positions go in with a single message, without a group around them.
    UDI_SIMPLETEXT text(&bundle, font, 0, 2540, 0, glyphs.data(), 2, nullptr, positions.data(), &box, true);
    ASSERT_EQ(file.Send(UDIMSG_SIMPLETEXT, &text), UDIRC_OK);
    std::vector<CGlbChar> played;
    classic_test::ViewerPort port;
    port.script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        // Simple text made of glyphs is played as a drawn run, not as simple text, so this is the
        // message to listen for.
        if (id == UDIMSG_DRAWCHARS)
            played = static_cast<UDI_DRAWCHARS*>(payload)->characters;
    };
    ASSERT_EQ(classic_test::PlayWhole(file.Finish(), port), UDIRC_OK);
    // The characters are compared as CGlbChar values; TextLog would have kept just their codes.
    EXPECT_EQ(played, glyphs);
}

TEST(ClassicTextRoundTrip, NarrowAbsoluteSpacingIsStoredAsLengths) {
    TextRecording file(true);
    UDI_TEXTSTREAM stream;
    ASSERT_EQ(file.Send(UDIMSG_BEGINTEXTSTREAM, &stream), UDIRC_OK);
    TOV_TXT_Attributes paragraph;
    paragraph.fonts.fontIds.fill(CFMGetDefaultFontNum());
    // The unit decides how the three values below are stored. As whole percentages 50800 would
    // come back as 50000, 25400 as 30000 and -2540 as 0. As lengths they are 200, 100 and -10
    // steps of 254, and so are exact.
    paragraph.spacing.unit = udi::ParagraphSpacing::Unit::Absolute;
    paragraph.spacing.line = 50800;
    paragraph.spacing.before = 25400;
    paragraph.spacing.after = -2540;
    ASSERT_EQ(file.Send(UDIMSG_BEGINPARAGRAPH, &paragraph), UDIRC_OK);
    ASSERT_EQ(file.Send(UDIMSG_ENDPARAGRAPH), UDIRC_OK);
    ASSERT_EQ(file.Send(UDIMSG_ENDTEXTSTREAM), UDIRC_OK);
    const TextLog log = PlayText(file.Finish());
    ASSERT_EQ(log.paragraphs.size(), 1u);
    EXPECT_EQ(log.paragraphs[0].spacing.unit, udi::ParagraphSpacing::Unit::Absolute);
    EXPECT_EQ(log.paragraphs[0].spacing.line, 50800);
    EXPECT_EQ(log.paragraphs[0].spacing.before, 25400);
    EXPECT_EQ(log.paragraphs[0].spacing.after, -2540);
}

TEST(ClassicTextRoundTrip, NarrowShiftsBecomeFormatsThatTheCharactersName) {
    TextRecording file(true);
    UDI_TEXTSTREAM stream;
    ASSERT_EQ(file.Send(UDIMSG_BEGINTEXTSTREAM, &stream), UDIRC_OK);
    TOV_TXT_Attributes paragraph;
    paragraph.fonts.fontIds.fill(CFMGetDefaultFontNum());
    ASSERT_EQ(file.Send(UDIMSG_BEGINPARAGRAPH, &paragraph), UDIRC_OK);
    // Takes format number 0, so that the formats written for the shifts must start at 1 instead of
    // happening to match the indices.
    TOV_TXT_CharInfo earlier;
    earlier.flags = TOV_TXT_CharInfo::kSize;
    earlier.size = 2540;
    ASSERT_EQ(file.Send(UDIMSG_CHARINFO, &earlier), UDIRC_OK);
    const std::vector<CGlbChar> text = Characters(u"pq");
    // Both characters name format 0 when sent. The recorder replaces these indices in the file,
    // because in the narrow form a shift travels as a format: the first character gets 1 and the
    // second 2.
    std::vector<int32_t> indices{0, 0};
    std::vector<TOV_TXT_FITTEXTSHIFT> shifts{{7, 8, 10000000}, {-7, -8, -10000000}};
    UDI_CHARACTERS characters{2, text.data(), indices.data(), shifts.data()};
    ASSERT_EQ(file.Send(UDIMSG_CHARACTERS, &characters), UDIRC_OK);
    ASSERT_EQ(file.Send(UDIMSG_ENDPARAGRAPH), UDIRC_OK);
    ASSERT_EQ(file.Send(UDIMSG_ENDTEXTSTREAM), UDIRC_OK);
    const TextLog log = PlayText(file.Finish());
    // The run names the formats written for it, after the one that came before.
    EXPECT_THAT(log.characterRuns, ElementsAre(u"pq"));
    EXPECT_THAT(log.characterIndices, ElementsAre(ElementsAre(1, 2)));
    // The format sent explicitly plus one for each of the two shifts.
    ASSERT_EQ(log.charInfos.size(), 3u);
    EXPECT_EQ(log.charInfos[1].verticalShift, 7);
    EXPECT_EQ(log.charInfos[1].angle, 10000000);
    EXPECT_EQ(log.charInfos[2].horizontalShift, -8);
    EXPECT_EQ(log.charInfos[2].angle, -10000000);
}

TEST(ClassicTextRoundTrip, AWideParagraphTakesItsFirstFontForAScriptFontThatIsNotInstalled) {
    const int32_t font = CFMGetDefaultFontNum();
    TextRecording file(false);
    UDI_TEXTSTREAM stream;
    ASSERT_EQ(file.Send(UDIMSG_BEGINTEXTSTREAM, &stream), UDIRC_OK);
    TOV_TXT_Attributes paragraph;
    // The order is Latin, East Asian, complex, and 0x7FFF stands for a font that is not installed.
    // The same number as the Latin font is refused instead, since there is no earlier font to fall
    // back on; the table of limits below covers that case.
    paragraph.fonts.fontIds = {font, 0x7FFF, font};
    paragraph.fonts.styles = {CFMGetDefaultFontStyle(), 0x1234, 0};
    ASSERT_EQ(file.Send(UDIMSG_BEGINPARAGRAPH, &paragraph), UDIRC_OK);
    // The caller's attributes are changed too.
    EXPECT_EQ(paragraph.fonts.fontIds[udi::FontSet::kEastAsian], font);
    EXPECT_EQ(paragraph.fonts.styles[udi::FontSet::kEastAsian], CFMGetDefaultFontStyle());
    // The complex script keeps its style of 0 because its font is installed. The first font's
    // style is taken over only together with its number.
    EXPECT_EQ(paragraph.fonts.styles[udi::FontSet::kComplex], 0u);
    ASSERT_EQ(file.Send(UDIMSG_ENDPARAGRAPH), UDIRC_OK);
    ASSERT_EQ(file.Send(UDIMSG_ENDTEXTSTREAM), UDIRC_OK);
    const TextLog log = PlayText(file.Finish());
    ASSERT_EQ(log.paragraphs.size(), 1u);
    EXPECT_EQ(log.paragraphs[0].fonts.fontIds[udi::FontSet::kEastAsian], font);
    EXPECT_EQ(log.paragraphs[0].fonts.fontIds[udi::FontSet::kComplex], font);
}

TEST(ClassicTextRoundTrip, TextThatNamesNoFontComesBackInTheDefaultFont) {
    for (const bool narrow : {true, false}) {
        SCOPED_TRACE(narrow);
        TextRecording file(narrow);
        UDI_TEXTSTREAM stream;
        ASSERT_EQ(file.Send(UDIMSG_BEGINTEXTSTREAM, &stream), UDIRC_OK);
        TOV_TXT_Attributes paragraph;
        // Zero names no font at all. That is accepted and becomes the default font, in contrast to
        // a nonzero number that is not installed.
        paragraph.fonts.fontIds = {0, 0, 0};
        ASSERT_EQ(file.Send(UDIMSG_BEGINPARAGRAPH, &paragraph), UDIRC_OK);
        const std::vector<CGlbChar> text = Characters(u"ab");
        std::vector<int32_t> indices{0, 0};
        UDI_CHARACTERS characters{2, text.data(), indices.data(), nullptr};
        ASSERT_EQ(file.Send(UDIMSG_CHARACTERS, &characters), UDIRC_OK);
        ASSERT_EQ(file.Send(UDIMSG_ENDPARAGRAPH), UDIRC_OK);
        ASSERT_EQ(file.Send(UDIMSG_ENDTEXTSTREAM), UDIRC_OK);
        const TextLog log = PlayText(file.Finish());
        ASSERT_EQ(log.paragraphs.size(), 1u);
        EXPECT_EQ(log.paragraphs[0].fonts.fontIds[udi::FontSet::kLatin], CFMGetDefaultFontNum());
        EXPECT_THAT(log.characterRuns, ElementsAre(u"ab"));
    }
}

TEST(ClassicTextRoundTrip, FieldsThatCannotHoldTheValueAnswer301AndTheFileStaysWhole) {
    const int32_t font = CFMGetDefaultFontNum();
    // One recording to try, with the answer it must get. The same code is expected twice: from the
    // message itself, and later from Destroy.
    struct Case {
        const char* name;
        std::function<UDI_RC(TextRecording&)> send;
        UDI_RC expected;
        bool oneForm = false;  ///< a case that costs much and does not depend on the form, in the 16-bit form only
    };
    TOV_FILL fill(CLR_COLORSPEC::MakeRGB(0, 0, 0));
    DISPATTRIB bundle(&fill, nullptr);
    tagRECT box{0, 2540, 2540, 0};
    // Builds a sender around one change to otherwise valid paragraph attributes. The inner lambda
    // captures by value, because it is called long after this one has returned.
    const auto paragraph = [&](auto change) {
        return [=](TextRecording& file) {
            UDI_TEXTSTREAM stream;
            EXPECT_EQ(file.Send(UDIMSG_BEGINTEXTSTREAM, &stream), UDIRC_OK);
            TOV_TXT_Attributes attributes;
            attributes.fonts.fontIds.fill(font);
            // The order matters. The paragraph fonts are filled before the change, so that a case
            // can spoil one of them. The list levels are filled after it, because a case may
            // replace the whole list and with it the levels' fonts.
            change(attributes);
            for (udi::ListLevel& level : attributes.list.levels)
                level.fonts.fontIds.fill(font);
            const UDI_RC result = file.Send(UDIMSG_BEGINPARAGRAPH, &attributes);
            // A refused paragraph was not opened, so it gets no end message. The stream was opened
            // and is closed either way; the result handed back is that of the paragraph.
            if (result == UDIRC_OK)
                file.Send(UDIMSG_ENDPARAGRAPH);
            file.Send(UDIMSG_ENDTEXTSTREAM);
            return result;
        };
    };
    const auto characters = [&](size_t count, bool simple) {
        // The bundle is captured by reference because the payloads point to it; it is declared
        // outside the helpers and outlives the cases. The rest is copied.
        return [=, &bundle](TextRecording& file) {
            const std::vector<CGlbChar> text(count, CGlbChar{u'x'});
            const std::vector<tagPOINT> positions(count, tagPOINT{0, 0});
            if (simple) {
                // Values captured by copy are const inside this lambda, so the payload points to a
                // local box instead.
                tagRECT textBox = box;
                UDI_SIMPLETEXT payload(&bundle, font, 0, 2540, 0, text.data(), static_cast<int32_t>(count), nullptr,
                                       positions.data(), &textBox, false);
                return file.Send(UDIMSG_SIMPLETEXT, &payload);
            }
            tagRECT groupBox = box;
            UDI_TEXTGROUP group(&bundle, nullptr, &groupBox);
            EXPECT_EQ(file.Send(UDIMSG_BEGINTEXTGROUP, &group), UDIRC_OK);
            UDI_DRAWCHARS run(static_cast<int32_t>(count), text.data(), positions.data());
            const UDI_RC result = file.Send(UDIMSG_DRAWCHARS, &run);
            // The group is closed even if the run was refused, so that the rectangle sent
            // afterwards lies outside it.
            file.Send(UDIMSG_ENDTEXTGROUP);
            return result;
        };
    };
    // The 65536th frame or paragraph of one stream, which its begin record cannot count.
    const auto manyInStream = [&](UDIMSG_TYPE id) {
        return [=](TextRecording& file) {
            UDI_TEXTSTREAM stream;
            EXPECT_EQ(file.Send(UDIMSG_BEGINTEXTSTREAM, &stream), UDIRC_OK);
            UDI_RC result = UDIRC_OK;
            // Runs 65536 times, from 0 through 0xFFFF, and stops at the first refusal. The counter
            // is 32 bits wide because a 16-bit one would wrap to 0 and never pass the limit.
            for (uint32_t i = 0; i <= 0xFFFF && result == UDIRC_OK; ++i) {
                if (id == UDIMSG_TEXTFRAME) {
                    UDI_TEXTFRAME frame;
                    result = file.Send(UDIMSG_TEXTFRAME, &frame);
                } else {
                    TOV_TXT_Attributes attributes;
                    attributes.fonts.fontIds.fill(font);
                    result = file.Send(UDIMSG_BEGINPARAGRAPH, &attributes);
                    // Each paragraph is ended before the next one begins; otherwise they would
                    // nest.
                    if (result == UDIRC_OK)
                        result = file.Send(UDIMSG_ENDPARAGRAPH);
                }
                if (result != UDIRC_OK) {
                    // The counter starts at zero, so 0xFFFF is the 65536th item. An earlier
                    // refusal would return the same code, and this check is what tells the two
                    // apart.
                    EXPECT_EQ(i, 0xFFFFu) << "the first refused";
                }
            }
            file.Send(UDIMSG_ENDTEXTSTREAM);
            return result;
        };
    };
    // Limits come in pairs where possible: the largest value that fits and the next one. For
    // characters that is 32767 and 32768, for tabs 64 and 65, for the bullet level 8 and 9. Unless
    // marked otherwise, a case must give the same answer in both forms.
    const std::vector<Case> cases{
        {"65536 text frames", manyInStream(UDIMSG_TEXTFRAME), UDIRC_WRITEFAILED},
        {"65536 paragraphs", manyInStream(UDIMSG_BEGINPARAGRAPH), UDIRC_WRITEFAILED, true},
        {"32767 characters drawn", characters(32767, false), UDIRC_OK},
        {"32768 characters drawn", characters(32768, false), UDIRC_WRITEFAILED},
        {"32767 characters of simple text", characters(32767, true), UDIRC_OK},
        {"32768 characters of simple text", characters(32768, true), UDIRC_WRITEFAILED},
        {"64 tabs", paragraph([](TOV_TXT_Attributes& a) { a.tabs.count = 64; }), UDIRC_OK},
        {"65 tabs", paragraph([](TOV_TXT_Attributes& a) { a.tabs.count = 65; }), UDIRC_WRITEFAILED},
        {"a negative tab count", paragraph([](TOV_TXT_Attributes& a) { a.tabs.count = -1; }), UDIRC_WRITEFAILED},
        {"bullet level 8", paragraph([](TOV_TXT_Attributes& a) {
             // The members are the number of levels, the current level and the levels themselves.
             a.list = {1, 8, {}};
         }),
         UDIRC_OK},
        {"bullet level 9", paragraph([](TOV_TXT_Attributes& a) {
             a.list = {1, 9, {}};
         }),
         UDIRC_WRITEFAILED},
        {"bullet level 12 without bullets", paragraph([](TOV_TXT_Attributes& a) {
             // With no levels the current level does not matter, so even 12 is accepted.
             a.list = {0, 12, {}};
         }),
         UDIRC_OK},
        {"a font that is not installed",
         paragraph([](TOV_TXT_Attributes& a) { a.fonts.fontIds[udi::FontSet::kLatin] = 0x7FFF; }), UDIRC_WRITEFAILED},
        {"alignment 6", paragraph([](TOV_TXT_Attributes& a) { a.alignment = udi::ParagraphAlignment{6}; }),
         UDIRC_WRITEFAILED},
    };
    for (const bool form16 : {false, true}) {
        for (const Case& c : cases) {
            if (c.oneForm && !form16)
                continue;
            SCOPED_TRACE(std::string(c.name) + (form16 ? ", 16-bit" : ", 32-bit"));
            // Each case needs a fresh recorder, since one refusal shows in the result of Destroy
            // for the whole recording.
            TextRecording file(form16);
            EXPECT_EQ(c.send(file), c.expected);
            // The records after the refused one still play.
            UDI_RECTANGLE rectangle(&bundle, 1270, 1270, 2540, 2540, 0, 0, &box);
            // A refusal does not block the recorder: a later valid message is still answered with
            // success.
            ASSERT_EQ(file.Send(UDIMSG_RECTANGLE, &rectangle), UDIRC_OK);
            // Destroy is called directly rather than through Finish, because it reports the
            // earlier refusal again and Finish would count that as a failure.
            EXPECT_EQ(file.recorder->Destroy(), c.expected);
            std::string error;
            EXPECT_TRUE(test_riff::WalkFile(file.bytes, 0, error)) << error;
            classic_test::ViewerPort port;
            EXPECT_EQ(classic_test::PlayWhole(file.bytes, port), UDIRC_OK);
            // Exactly one rectangle must arrive, so the refused record left nothing behind that
            // stops or confuses the reader.
            EXPECT_EQ(port.log->Only(UDIMSG_RECTANGLE).size(), 1u);
        }
    }
}

}  // namespace

TEST(ClassicTextRoundTrip, AParagraphInAVerticalFontArrivesMarkedAsSuch) {
    int32_t vertical = 0;
    FONTSTYLE style = 0;
    // A leading @ in a font name asks for the vertical variant of the font. The mapping fills in
    // both the font number and the style.
    ASSERT_TRUE(CFMMapFont(u"@Arial", SHIFTJIS_CHARSET, vek::kFontNormal, vertical, style));
    ASSERT_TRUE(CFMIsVerticalFont(vertical));
    for (const bool narrow : {true, false}) {
        SCOPED_TRACE(narrow);
        TextRecording file(narrow);
        UDI_TEXTSTREAM stream;
        ASSERT_EQ(file.Send(UDIMSG_BEGINTEXTSTREAM, &stream), UDIRC_OK);
        // The vertical font goes first and an ordinary one follows in the same stream, so a mark
        // that stuck to the reader would show on the second paragraph.
        for (const int32_t font : {vertical, CFMGetDefaultFontNum()}) {
            TOV_TXT_Attributes paragraph;
            paragraph.fonts.fontIds.fill(font);
            ASSERT_EQ(file.Send(UDIMSG_BEGINPARAGRAPH, &paragraph), UDIRC_OK);
            ASSERT_EQ(file.Send(UDIMSG_ENDPARAGRAPH), UDIRC_OK);
        }
        ASSERT_EQ(file.Send(UDIMSG_ENDTEXTSTREAM), UDIRC_OK);
        const TextLog log = PlayText(file.Finish());
        ASSERT_EQ(log.paragraphs.size(), 2u);
        // The attributes were sent without setting this member; the test changes nothing but the
        // fonts.
        EXPECT_TRUE(log.paragraphs[0].verticalFont);
        EXPECT_FALSE(log.paragraphs[1].verticalFont);
    }
}
