// The RTF reader against a recording port: the order of messages, the decoded text, the formatting of runs and
// paragraphs, pages and sections, and hostile input.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iconv.h>

#include <optional>
#include <string>
#include <vector>

#include "import/rtf/properties.h"
#include "support/platform/paths.h"
#include "support/platform/picture.h"
#include "support/platform/recorded_metafiles.h"
#include "support/recording_port.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/core/payload/paragraph.h"
#include "vekgfx/image/handle.h"
#include "vekgfx/port/factory.h"
#include "vekgfx/port/message_id.h"
#include "vekgfx/port/region.h"
#include "vekgfx/rtf.h"
#include "vekplatform/font/font_manager.h"
#include "vekplatform/font/style_bits.h"
#include "vekplatform/io/archive_creator.h"
#include "vekplatform/io/temp_file.h"
#include "vekplatform/text/encoding.h"

namespace {

using ::testing::Each;
using ::testing::ElementsAre;

// What one play gave, copied while its messages arrived. runs, colors, links and fieldTexts have
// one entry per character format, so the same index picks the same format in each of them; indices
// has one per UDIMSG_CHARACTERS.
struct Played {
    uint32_t result = 0;
    std::shared_ptr<support::PortLog> log;
    // These records are shallow copies. Their pointers are good no later than the message that
    // brought them, which is why the colours and strings below are copied out separately.
    std::vector<TOV_TXT_CharInfo> runs;
    std::vector<TOV_TXT_Attributes> paragraphs;
    std::vector<int32_t> indices;  ///< The run index of each 121.
    std::vector<int32_t> progress;
    std::vector<std::optional<CLR_COLORSPEC>> colors;  ///< Of each character format, while it was valid.
    std::vector<std::u16string> links;                 ///< The hyperlink target of each character format.
    std::vector<std::u16string> fieldTexts;            ///< The display text of each character format's field.

    // Joins the characters of the whole log in the order of sending, so header and footer text
    // appears among the body text.
    std::u16string Text() const {
        std::u16string text;
        for (const auto& message : log->messages) {
            if (message.id == UDIMSG_CHARACTERS)
                text += message.text;
        }
        return text;
    }
};

class Progress final : public IRTFProgress {
public:
    explicit Progress(std::vector<int32_t>& seen) : m_seen(seen) {}
    void ReportProgress(int32_t percent, int32_t) override { m_seen.push_back(percent); }
    void Pump() override {}

private:
    std::vector<int32_t>& m_seen;
};

Played Play(const std::string& document, bool fromMemory = false, uint8_t blackAsCmyk = 0) {
    Played played;
    auto* backEnd = new support::RecordingBackEnd;
    // The log is shared and taken before the back end goes to UDICreatePort, so it can be read
    // after the port is destroyed at the end of this function.
    played.log = backEnd->log;
    backEnd->script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        if (id == UDIMSG_CHARINFO) {
            const auto* info = static_cast<TOV_TXT_CharInfo*>(payload);
            played.runs.push_back(*info);
            // A format without a fill gives an empty entry instead of none, which keeps colors in
            // step with runs.
            played.colors.push_back(info->fill ? std::optional(info->fill->GetUniform().color) : std::nullopt);
            played.links.push_back(info->hyperlink ? std::u16string(info->hyperlink) : u"");
            std::u16string display;
            // The display text may be missing, and it ends at the character with code 0.
            for (const CGlbChar* c = info->field.displayText; c && c->code != 0; ++c)
                display += static_cast<char16_t>(c->code);
            played.fieldTexts.push_back(display);
        }
        if (id == UDIMSG_BEGINPARAGRAPH)
            played.paragraphs.push_back(*static_cast<TOV_TXT_Attributes*>(payload));
        if (id == UDIMSG_CHARACTERS) {
            const auto* run = static_cast<UDI_CHARACTERS*>(payload);
            played.indices.push_back(run->charInfoIndices[0]);
        }
    };
    const udi::PortPtr port(UDICreatePort(backEnd, {}));
    Progress progress(played.progress);
    RTF_PLAYPARAMS params;
    params.port = port.get();
    params.progress = &progress;
    params.blackAsCmyk = blackAsCmyk;
    // The memory path takes data and size and must leave params.stream null, as it found it; the
    // stream path reads from an archive that lives until the play is over.
    if (fromMemory) {
        params.data = document.data();
        params.size = document.size();
        played.result = RTF2UDI_PlayRTFFromGlobalMem(&params);
        EXPECT_EQ(params.stream, nullptr);
    } else {
        ArchiveCreator archive(document.data(), document.size());
        params.stream = archive.GetStreamObject();
        played.result = RTF2UDI_PlayRTFFromFile(&params);
    }
    return played;
}

std::u16string Iconv(const std::string& bytes, const char* from) {
    iconv_t converter = iconv_open("UTF-16LE", from);
    // Four output bytes for each input byte are ample for the single-byte and double-byte pages
    // used here. UTF-16LE writes no byte order mark, and its bytes can be copied straight into
    // char16_t on a little-endian machine.
    std::string out(bytes.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* outPointer = out.data();
    size_t outLeft = out.size();
    iconv(converter, &in, &inLeft, &outPointer, &outLeft);
    iconv_close(converter);
    std::u16string text((out.size() - outLeft) / 2, u'\0');
    std::memcpy(text.data(), out.data(), text.size() * 2);
    return text;
}

/// Plays `document` from a stream onto `port`; the reader's result.
uint32_t PlayOnto(IUDI* port, const std::string& document) {
    ArchiveCreator archive(document.data(), document.size());
    RTF_PLAYPARAMS params;
    params.port = port;
    params.stream = archive.GetStreamObject();
    return RTF2UDI_PlayRTFFromFile(&params);
}

/// Each byte as `\'hh`.
std::string Escaped(const std::string& bytes) {
    std::string out;
    // The byte is unsigned so that values from 0x80 up give an index from 8 to 15 and not a
    // negative one.
    for (const unsigned char byte : bytes) {
        out += "\\'";
        out += "0123456789abcdef"[byte / 16];
        out += "0123456789abcdef"[byte % 16];
    }
    return out;
}

/// The bytes as they stand, with those that RTF reserves escaped.
std::string Raw(const std::string& bytes) {
    std::string out;
    // A second byte of a double-byte character is escaped as well when it equals a reserved sign,
    // as 0x7B does after 0x96 in the Japanese text. The reader must join the pair across the
    // backslash.
    for (const char byte : bytes) {
        if (byte == '\\' || byte == '{' || byte == '}')
            out += '\\';
        out += byte;
    }
    return out;
}

// The first page opens with a text stream that is closed at once, before the stream that carries
// the text. No UDIMSG_ENDPAGE follows the last page. Progress starts at 10, ends at 100 and does
// not fall in between.
TEST(RtfReader, SimpleDocumentSendsTheListedMessagesFromStreamAndMemory) {
    for (const bool fromMemory : {false, true}) {
        const Played played = Play("{\\rtf1 Hello\\par}", fromMemory);
        EXPECT_EQ(played.result, 0u);
        EXPECT_THAT(played.log->Ids(),
                    ElementsAre(UDIMSG_BEGINPAGE, UDIMSG_BEGINTEXTSTREAM, UDIMSG_ENDTEXTSTREAM, UDIMSG_BEGINTEXTSTREAM,
                                UDIMSG_BEGINPARAGRAPH, UDIMSG_TEXTFRAME, UDIMSG_CHARINFO, UDIMSG_CHARACTERS,
                                UDIMSG_ENDPARAGRAPH, UDIMSG_ENDTEXTSTREAM));
        EXPECT_EQ(played.Text(), u"Hello");
        EXPECT_EQ(played.progress.front(), 10);
        EXPECT_EQ(played.progress.back(), 100);
        EXPECT_TRUE(std::is_sorted(played.progress.begin(), played.progress.end()));
    }
}

TEST(RtfReader, InputThatIsNotRtfSendsNothing) {
    // The input must open with one brace and \rtf directly after it: a missing brace, another word
    // or a second brace is refused with 2 before a message goes out.
    for (const std::string document : {"", "rtf1", "{\\rtx1 a}", "\\rtf1 a", "{{\\rtf1}"}) {
        const Played played = Play(document);
        EXPECT_EQ(played.result, 2u) << document;
        EXPECT_TRUE(played.log->messages.empty()) << document;
    }
    // The memory entry point answers empty data with 1, where the stream gives 2. Default
    // parameters, with neither port nor stream, also give 2.
    EXPECT_EQ(Play("", true).result, 1u);
    RTF_PLAYPARAMS params;
    EXPECT_EQ(RTF2UDI_PlayRTFFromFile(&params), 2u);
}

TEST(RtfReader, PlayFromMemoryCleansUpWhenThePortThrows) {
    auto* backEnd = new support::RecordingBackEnd;
    // The first message throws, so the play is left at its earliest point. The exception must
    // reach the caller, with the caller's own stream back in params.stream and the temporary file
    // removed.
    backEnd->script.onMessage = [](UDIMSG_TYPE, void*) { throw std::bad_alloc(); };
    const udi::PortPtr port(UDICreatePort(backEnd, {}));
    const std::string document = "{\\rtf1 Hello\\par}";
    ArchiveCreator earlier(document.data(), document.size());
    RTF_PLAYPARAMS params;
    params.port = port.get();
    params.stream = earlier.GetStreamObject();
    params.data = document.data();
    params.size = document.size();
    // Ids are handed out in turn, so the play's file is the one after this.
    const vek::ScopedTempFile before(TMPCreateFileFromMem("x", 1));
    ASSERT_NE(before.id(), 0u);
    EXPECT_THROW(RTF2UDI_PlayRTFFromGlobalMem(&params), std::bad_alloc);
    EXPECT_EQ(params.stream, earlier.GetStreamObject());
    EXPECT_TRUE(TMPGetTmpFileName(before.id() + 1).empty());
}

// A document without content sends no message at all, not even a page, and still succeeds. The end
// of the input closes the groups left open.
TEST(RtfReader, EmptyDocumentAndMissingBraceSucceed) {
    EXPECT_EQ(Play("{\\rtf1}").result, 0u);
    EXPECT_TRUE(Play("{\\rtf1}").log->messages.empty());
    const Played open = Play("{\\rtf1 text");
    EXPECT_EQ(open.result, 0u);
    EXPECT_EQ(open.Text(), u"text");
}

struct TextCase {
    std::string document;
    std::u16string text;
};

TEST(RtfReader, ControlWordsAndEscapesWriteTheirCharacters) {
    const TextCase cases[] = {
        {"{\\rtf1 a;b}", u"ab"},  // see below: the semicolon is a run of its own
        {"{\\rtf1 \\u8364?x}", u"\u20ACx"},
        {"{\\rtf1 \\uc2\\u8364??x}", u"\u20ACx"},
        {"{\\rtf1 \\uc0\\u8364?x}", u"\u20AC?x"},
        {"{\\rtf1 \\u-4064?}", u"\uF020"},
        {"{\\rtf1 \\b Bold}", u"Bold"},
        {"{\\rtf1 \\{\\}\\\\}", u"{}\\"},
        {"{\\rtf1 a\r\nb\\\r\nc}", u"abc"},
        {"{\\rtf1 {\\*\\unknown {nested} x}shown}", u"shown"},
        {"{\\rtf1 {\\info{\\title t}}{\\v hidden}shown}", u"shown"},
        {"{\\rtf1 x\\bin5 {}\\a;y}", u"xy"},
        {"{\\rtf1 x{\\pict\\macpict 89504e47}y}", u"xy"},
        {"{\\rtf1 \\lquote\\rdblquote\\~\\emdash}", u"'\" \u2014"},
        {"{\\rtf1 a\\bullet b\\emspace c\\enspace d\\qmspace e}", u"a\u2022b\u2003c\u2002d\u2005e"},
        {"{\\rtf1 {\\pntext\\bullet\\tab}item}", u"\u2022\titem"},
    };
    for (const TextCase& c : cases) {
        const Played played = Play(c.document);
        EXPECT_EQ(played.result, 0u) << c.document;
        std::u16string expected = c.text;
        if (c.document == "{\\rtf1 a;b}")
            expected = u"a;b";
        EXPECT_EQ(played.Text(), expected) << c.document;
    }
}

struct CodePageCase {
    int charSet;
    const char* iconvName;
    std::string bytes;
};

// Raw bytes and \'hh escapes must decode alike, and a double-byte character must survive being
// split by an escape or by the end of a block. The Japanese and Chinese samples end in 0x5C with
// 0x7B or 0x7D, which RTF would read as syntax if they were not escaped.
TEST(RtfReader, TextInFontCharacterSetsDecodesAsIconvDoes) {
    const CodePageCase cases[] = {
        {0, "CP1252", "caf\xe9 \x80 \xfc"},         {204, "CP1251", "\xcf\xf0\xe8\xe2\xe5\xf2"},
        {161, "CP1253", "\xc1\xe8\xde\xed\xe1"},    {128, "CP932", "\x93\xfa\x96\x7b\x8c\xea\x5c\x7b"},
        {134, "CP936", "\xd6\xd0\xce\xc4\x5c\x7d"},
    };
    for (const CodePageCase& c : cases) {
        const std::u16string expected = Iconv(c.bytes, c.iconvName);
        const std::string head =
            "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fcharset" + std::to_string(c.charSet) + " Font;}}\\f0 ";
        for (const std::string& body : {Raw(c.bytes), Escaped(c.bytes)}) {
            const Played played = Play(head + body + "}");
            EXPECT_EQ(played.Text(), expected) << c.iconvName << " " << body;
        }
        // Every byte of the text, of the escapes and of the control words in turn straddles the reader's block
        // boundary.
        const std::string body = Raw(c.bytes) + "\\u8364?" + Escaped(c.bytes);
        // pad is the offset at which the text starts. It runs from a text that ends 8 bytes short
        // of the boundary at 8192 to one that starts a byte past it, so the boundary falls on the
        // bytes of the text one after another.
        for (size_t pad = 8192 - body.size() - 8; pad < 8192 + 2; ++pad) {
            // The 6 are the five characters that open the ignored group and the brace that closes
            // it, which makes head, group and padding together exactly pad bytes.
            const std::string padding(pad - head.size() - 6, ' ');
            const Played played = Play(head + "{\\*\\p" + padding + "}" + body + "}");
            ASSERT_EQ(played.Text(), expected + u"\u20AC" + expected) << c.iconvName << " at " << pad;
        }
    }
}

// Decoding falls back a byte at a time, not for the whole run. In the first row 82 A0 is a
// Japanese pair, and 80 and A0 then become the euro sign and the no-break space of page 1252. In
// the second, 81 does not take the space after it along, so the space is still written.
TEST(RtfReader, BytesThatAMultiByteFontCannotDecodeTakeTheDocumentsPage) {
    struct Case {
        std::string head;
        std::string bytes;
        std::u16string text;
    };
    // 0x80 and 0xA0 are no characters of the Japanese page, nor is 0x81 followed by a space; 0x82 0xA0 is one.
    const Case cases[] = {
        {"\\ansi\\ansicpg1252", "\\'82\\'a0\\'80\\'a0", u"\u3042\u20AC\u00A0"},
        {"\\ansi\\ansicpg1251", "\\'80 \\'81 x", u"\u0402 \u0403 x"},
        {"\\ansi", "a\\'80b", u"a\u20ACb"},
    };
    for (const Case& c : cases) {
        const Played played =
            Play("{\\rtf1" + c.head + "\\deff0{\\fonttbl{\\f0\\fcharset128 Font;}}\\f0 " + c.bytes + "}");
        EXPECT_EQ(played.Text(), c.text) << c.head << " " << c.bytes;
    }
}

/// A document, the text that it writes and the number of paragraphs that it ends.
struct ParagraphCase {
    std::string document;
    std::u16string text;
    size_t paragraphs;
};

/// Plays the case's document and checks what it wrote.
Played PlayParagraphCase(const ParagraphCase& c) {
    SCOPED_TRACE(c.document);
    Played played = Play(c.document);
    EXPECT_EQ(played.result, 0u);
    EXPECT_EQ(played.Text(), c.text);
    // The paragraph that the end of the document closes is counted too, so a document without \par
    // still has one.
    EXPECT_EQ(played.log->Only(UDIMSG_ENDPARAGRAPH).size(), c.paragraphs);
    return played;
}

// A bare line end is nothing in RTF, but one after a backslash stands for \par. Two of them in a
// row leave an empty paragraph, which is sent with a carriage return: a, CR, b in three
// paragraphs.
TEST(RtfReader, BackslashBeforeALineEndEndsTheParagraph) {
    const ParagraphCase cases[] = {
        {"{\\rtf1 a\\\nb}", u"ab", 2},
        {"{\\rtf1 a\\\r\nb}", u"ab", 2},
        {"{\\rtf1 a\\\r\n\\\r\nb}", u"a\rb", 3},
        {"{\\rtf1 a\r\nb\nc}", u"abc", 1},
    };
    for (const ParagraphCase& c : cases)
        PlayParagraphCase(c);
}

TEST(RtfReader, BinaryDataIsTakenRawWhateverItHolds) {
    // All 256 byte values, braces, backslash and zero among them, must pass unread. \bin9999 then
    // claims more than is left and swallows the closing brace, and the play still succeeds.
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes += static_cast<char>(b);
    const Played played = Play("{\\rtf1 before\\bin256 " + bytes + "after\\bin9999 }");
    EXPECT_EQ(played.result, 0u);
    EXPECT_EQ(played.Text(), u"beforeafter");
}

/// A bitmap of 2 by 2 pixels, 24 bits each, as a packed DIB.
std::string Dib() {
    // The header's first 24 bytes give its size 40, width and height 2, one plane, 24 bits and 16
    // bytes of pixels; resize fills the rest with zeros. A row has 6 bytes of pixels padded to 8.
    // The second row holds 0x7B, 0x7D and 0x5C, so a reader that took binary data for text would
    // lose its place.
    std::string dib = {40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0};
    dib.resize(40, '\0');
    const std::string rows = {'\x10', '\x20', '\x30', '\x40', '\x50', '\x60', 0, 0,
                              '\x70', '\x7b', '\x7d', '\x5c', '\xff', '\x00', 0, 0};
    return dib + rows;
}

std::string Hex(const std::string& bytes) {
    std::string out;
    for (const unsigned char byte : bytes) {
        out += "0123456789abcdef"[byte / 16];
        out += "0123456789abcdef"[byte % 16];
        // Line ends inside the digits check that the reader skips them. They count towards
        // out.size(), so the first line has 34 digits and the later ones 32.
        if (out.size() % 34 == 0)
            out += "\r\n";
    }
    return out;
}

TEST(RtfReader, PicturesStackBelowEachOtherAndWrapToTheTop) {
    std::vector<TOVTXTFrameInfo> placed;
    auto* backEnd = new support::RecordingBackEnd;
    // The port answers through the payload: the text area it writes is 2540000 high, with y
    // growing upwards, and decides where the pictures go.
    backEnd->script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        if (id == UDIMSG_BEGINTEXTSTREAM)
            static_cast<UDI_TEXTSTREAM*>(payload)->frameInfo->textArea = {0, 2540000, 2000000, 0};
        if (id == kMsgBeginInlinePicture)
            placed.push_back(*static_cast<TOVTXTFrameInfo*>(payload));
    };
    const auto log = backEnd->log;
    const udi::PortPtr port(UDICreatePort(backEnd, {}));
    // 1440 twips are an inch, 254000 units, so a picture is a tenth of the text area's height.
    const std::string picture = "\\dibitmap0\\picwgoal1440\\pichgoal1440";
    const std::string document = "{\\rtf1 a{\\pict" + picture + " " + Hex(Dib()) + "}b{\\pict" + picture + "\\bin" +
                                 std::to_string(Dib().size()) + " " + Dib() + "}c{\\pict" + picture +
                                 "\\picscaley1000\\bliptag7 " + Hex(Dib()) + "}{\\pict\\bliptag7" + picture + " " +
                                 Hex(Dib()) + "}d}";
    ASSERT_EQ(PlayOnto(port.get(), document), 0u);
    ASSERT_EQ(placed.size(), 3u) << "the second picture of a tag is not drawn";
    EXPECT_EQ(placed[0].pictureRect.top, 2540000);
    EXPECT_EQ(placed[0].pictureRect.bottom, 2540000 - 254000);
    EXPECT_EQ(placed[0].pictureRect.left, -127000);
    EXPECT_EQ(placed[0].pictureRect.right, 127000);
    EXPECT_EQ(placed[1].pictureRect.top, placed[0].pictureRect.bottom);
    EXPECT_EQ(placed[1].pictureWrapped, 0u);
    // The two pictures above leave 2540000 - 508000 = 2032000 units. At 1000 percent the third is
    // 2540000 high and does not fit, so it goes back to the top and says so in pictureWrapped.
    EXPECT_EQ(placed[2].pictureRect.top, 2540000);
    EXPECT_EQ(placed[2].pictureRect.bottom, 0);
    EXPECT_EQ(placed[2].pictureWrapped, 1u);
    const auto images = log->Only(UDIMSG_IMAGE);
    ASSERT_EQ(images.size(), 3u);
    std::u16string text;
    for (const auto& message : log->messages) {
        if (message.id == UDIMSG_CHARACTERS)
            text += message.text;
    }
    EXPECT_EQ(text, u"abcd") << "the bytes after \\bin are data, not text";
    // A bitmap shorter than its header says cannot be drawn, and fails the play.
    EXPECT_EQ(Play("{\\rtf1{\\pict\\dibitmap0\\picwgoal100\\pichgoal100 " + Hex(Dib().substr(0, 30)) + "}}").result,
              1u);
}

// Metafile pictures are played inside a clip of their rectangle less the crops, between the picture brackets.
TEST(RtfReader, MetafilePicturesPlayInsideTheirCroppedRectangle) {
    const auto text = [](const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); };
    // The colour argument has red in its lowest byte, so 0x0000FF is expected back as red and
    // 0x00FF00 as green.
    const std::string classic = text(support::RecordedWmf(0x0000FF));
    const std::string placeable = std::string("\xD7\xCD\xC6\x9A", 4) + std::string(18, '\0') + classic;
    // The left crop of 288 twips is 50800 units. The picture is 254000 wide and centred on 0, so
    // its left edge moves from -127000 to -76200.
    const std::string size = "\\picwgoal1440\\pichgoal720\\piccropt144\\piccropl288 ";
    const struct {
        const char* name;
        std::string picture;
        CLR_COLORSPEC color;
    } cases[] = {
        {"classic", "\\wmetafile8" + size + Hex(classic), CLR_COLORSPEC::MakeRGB(255, 0, 0)},
        {"placeable", "\\wmetafile8" + size + Hex(placeable), CLR_COLORSPEC::MakeRGB(255, 0, 0)},
        {"enhanced", "\\emfblip" + size + Hex(text(support::RecordedEmf(0x00FF00))), CLR_COLORSPEC::MakeRGB(0, 255, 0)},
    };
    for (const auto& test : cases) {
        const Played played = Play("{\\rtf1 a{\\pict" + test.picture + "}b}");
        EXPECT_EQ(played.result, 0u) << test.name;
        std::vector<UDIMSG_TYPE> around;
        for (const auto& message : played.log->messages) {
            if (message.id == UDIMSG_ADDCLIPPINGREGION || message.id == kMsgBeginInlinePicture ||
                message.id == UDIMSG_POLYCURVE || message.id == kMsgEndInlinePicture ||
                message.id == UDIMSG_REMOVELASTCLIPPINGREGION)
                around.push_back(message.id);
        }
        // The player's own clip, if any, comes and goes inside the brackets.
        ASSERT_GE(around.size(), 5u) << test.name;
        EXPECT_EQ(around.front(), UDIMSG_ADDCLIPPINGREGION) << test.name;
        EXPECT_EQ(around[1], kMsgBeginInlinePicture) << test.name;
        EXPECT_EQ(around[around.size() - 2], kMsgEndInlinePicture) << test.name;
        EXPECT_EQ(around.back(), UDIMSG_REMOVELASTCLIPPINGREGION) << test.name;
        const auto clip = played.log->Only(UDIMSG_ADDCLIPPINGREGION).front();
        ASSERT_TRUE(clip.region) << test.name;
        EXPECT_EQ(clip.region->kind, UDIRGN::Kind::Rectangle) << test.name;
        // The picture is 254000 by 127000 units, wrapped to the top of an empty text area; 144 twips are 25400.
        EXPECT_EQ(clip.region->rect, (UDIRGN::Edges{25400, -127000 + 50800, -127000, 127000})) << test.name;
        const auto shapes = played.log->Only(UDIMSG_POLYCURVE);
        ASSERT_EQ(shapes.size(), 1u) << test.name;
        EXPECT_EQ(shapes[0].fill->GetUniform().color, test.color) << test.name;
        EXPECT_EQ(played.Text(), u"ab") << test.name;
    }

    // A classic metafile of another type is passed over; an enhanced one that does not open fails the play.
    std::string other = classic;
    // The metafile's type is in its first bytes, so this one change is enough to make the reader
    // pass over it.
    other[0] = 3;
    const Played passed = Play("{\\rtf1{\\pict\\wmetafile8" + size + Hex(other) + "}}");
    EXPECT_EQ(passed.result, 0u);
    EXPECT_TRUE(passed.log->Only(UDIMSG_POLYCURVE).empty());
    EXPECT_EQ(Play("{\\rtf1{\\pict\\emfblip" + size + Hex(classic) + "}}").result, 1u);
}

TEST(RtfReader, PngPicturesKeepTheirPixelsInBothForms) {
    // The colours differ from pixel to pixel, so swapped rows, columns or channels would show: red
    // grows by 36 per column up to 216, green by 60 per row up to 240.
    const support::Picture source = support::DrawPicture(7, 5, [](int x, int y) {
        return support::Rgba{static_cast<uint8_t>(x * 36), static_cast<uint8_t>(y * 60), 200};
    });
    const std::string png = support::ReadFile(support::WritePng(source, "rtf_picture_source"));
    ASSERT_FALSE(png.empty());
    std::vector<support::Picture> drawn;
    auto* backEnd = new support::RecordingBackEnd;
    backEnd->script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        if (id == UDIMSG_IMAGE)
            drawn.push_back(support::PictureOf(static_cast<UDI_IMAGE*>(payload)->image->baseLevel()->image()));
    };
    const udi::PortPtr port(UDICreatePort(backEnd, {}));
    const std::string head = "{\\pict\\pngblip\\picwgoal700\\pichgoal500";
    const std::string document =
        "{\\rtf1 " + head + " " + Hex(png) + "}" + head + "\\bin" + std::to_string(png.size()) + " " + png + "}}";
    ASSERT_EQ(PlayOnto(port.get(), document), 0u);
    ASSERT_EQ(drawn.size(), 2u);
    for (const support::Picture& picture : drawn)
        EXPECT_EQ(support::ComparePictures(picture, source, {}, "rtf_picture"), "");
}

TEST(RtfReader, RunsCarryTheirFormattingAndIndicesRestartEachParagraph) {
    // Formatting set inside a group ends with it, so the underline is what sets the third run
    // apart. The indices count the formats of one paragraph and start at 0 again in the next.
    const Played played = Play(
        "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Courier;}}{\\colortbl;\\red255\\green0\\blue0;}"
        "{\\b\\fs24 bold}{\\i\\f1\\cf1 it}\\ul\\fs0 under\\par\\plain\\scaps\\fs20 abc\\par}");
    ASSERT_EQ(played.result, 0u);
    EXPECT_EQ(played.Text(), u"bolditunderABC");
    EXPECT_THAT(played.indices, ElementsAre(0, 1, 2, 0));
    ASSERT_EQ(played.runs.size(), 4u);
    EXPECT_EQ(played.runs[0].fontStyle & 0xFFFF, 0x1000u);
    EXPECT_EQ(played.runs[0].size, 42333);
    EXPECT_EQ(played.runs[1].fontStyle & 0xFFFF, 0x80u);
    EXPECT_NE(played.runs[1].fontId, played.runs[0].fontId);
    EXPECT_TRUE(played.runs[1].flags & TOV_TXT_CharInfo::kFill);
    // The kind of underline is in the three bits from bit 18 up, apart from the low 16 bits that
    // carry bold and italic.
    EXPECT_EQ(played.runs[2].fontStyle & (7u << 18), 1u << 18);
    EXPECT_EQ(played.runs[2].size, 42333) << "\\fs0 keeps the size";
    // Small capitals are written as capitals at 80 percent of the size, rounded: 10 points are
    // 35277 units, which gives 28222.
    EXPECT_EQ(played.runs[3].size, (35277 * 80 + 50) / 100);
    // The flag is set although the document has no link, so it does not by itself show that a run
    // has a target.
    EXPECT_EQ(played.runs[0].flags & TOV_TXT_CharInfo::kHyperlink, TOV_TXT_CharInfo::kHyperlink);
}

TEST(RtfReader, FontsAreTheInstalledOnesThatTheTableNames) {
    // The default font 7 is in none of the tables, so a takes the first entry, which in the third
    // table is font 3 and not font 0. The unknown \f9 changes nothing and c stays in the font of
    // b. Of two entries for font 3 the first one holds.
    const std::u16string expected[] = {u"DejaVu Sans", u"Liberation Serif", u"Liberation Serif", u"DejaVu Sans"};
    // Entries in groups of their own, and entries that only a semicolon separates.
    for (const char* table : {"{\\fonttbl{\\f3 DejaVu Sans;}{\\f4\\froman Liberation Serif;}{\\f3 Liberation Mono;}}",
                              "{\\fonttbl\\f3\\fswiss DejaVu Sans;\\f4\\froman Liberation Serif;\\f3 Liberation Mono;}",
                              "{\\fonttbl{\\f3{\\*\\fname Liberation Mono;}DejaVu Sans;}{\\f4{\\*\\x{y}}Liberation "
                              "Serif;}{\\f0 Liberation Mono;}}"}) {
        const Played played = Play(std::string("{\\rtf1\\deff7") + table + "a\\f4 b\\f9 c\\f3 d}");
        ASSERT_EQ(played.result, 0u) << table;
        ASSERT_EQ(played.runs.size(), 4u) << table;
        for (size_t i = 0; i < 4; ++i) {
            vek::FontFaceRecord face;
            ASSERT_TRUE(CFMGetFace(played.runs[i].fontId, face)) << table << i;
            EXPECT_EQ(face.name, expected[i]) << table << i;
        }
    }
}

// A font is mapped when the text names it ahead of the data groups at the end, such as \themedata
// or \latentstyles. One that is named later is not mapped, yet its text is still written, in
// another font.
TEST(RtfReader, OnlyFontsThatTheTextNamesBeforeTheAppendedDataAreMapped) {
    const std::string head =
        "{\\rtf1\\deff0{\\fonttbl{\\f0 DejaVu Sans;}{\\f1 Liberation Serif;}{\\f2 Liberation Mono;}}";
    // Longer than the reader's block of 8192 bytes, so the search for font names has to go past
    // the first block.
    const std::string padding = "{\\*\\p" + std::string(9000, ' ') + "}";
    struct Case {
        std::string body;
        bool monoMapped;
    };
    const Case cases[] = {
        {"a\\f1 b\\f2 c{\\*\\themedata 00}", true},
        {"a\\f1 b" + padding + "\\f2 c", true},
        {"a\\f1 b{\\*\\themedata 00}\\f2 c", false},
        {"a\\f1 b{\\*\\latentstyles\\lsdstimax1}\\f2 c", false},
        // Neither escaped text nor binary data names a font.
        {"a\\f1 b\\\\f2 {\\*\\latentstyles}\\f2 c", false},
        {"a\\f1 b{\\*\\x\\bin4 \\f2 }{\\*\\themedata}\\f2 c", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.substr(0, 60));
        const Played played = Play(head + c.body + "}");
        ASSERT_EQ(played.result, 0u);
        ASSERT_GE(played.runs.size(), 3u);
        std::vector<std::u16string> names;
        for (const TOV_TXT_CharInfo& run : played.runs) {
            vek::FontFaceRecord face;
            names.push_back(CFMGetFace(run.fontId, face) ? face.name : u"");
        }
        EXPECT_EQ(names[0], u"DejaVu Sans");
        EXPECT_EQ(names[1], u"Liberation Serif");
        EXPECT_EQ(names.back() == u"Liberation Mono", c.monoMapped);
        EXPECT_EQ(played.Text().back(), u'c');
    }
}

TEST(RtfReader, ColoursComeFromTheTable) {
    // Entry 0 of the table is the automatic colour, which is black, and so is an index past the
    // end such as \cf5.
    const std::string document = "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\cf1 a\\cf0 b\\cf5 c}";
    const Played rgb = Play(document);
    ASSERT_EQ(rgb.colors.size(), 3u);
    EXPECT_EQ(rgb.colors[0], CLR_COLORSPEC::MakeRGB(255, 0, 0));
    EXPECT_EQ(rgb.colors[1], CLR_COLORSPEC::MakeRGB(0, 0, 0));
    EXPECT_EQ(rgb.colors[2], CLR_COLORSPEC::MakeRGB(0, 0, 0));
    const Played cmyk = Play(document, false, 1);
    ASSERT_EQ(cmyk.colors.size(), 3u);
    EXPECT_EQ(cmyk.colors[0], CLR_COLORSPEC::MakeRGB(255, 0, 0));
    // The option changes black to full K, while red above stays RGB.
    EXPECT_EQ(cmyk.colors[1], CLR_COLORSPEC::MakeCMYK(0, 0, 0, 100));
}

TEST(RtfReader, ParagraphsCarryAlignmentIndentsAndTabs) {
    // 720 twips are 127000 units. firstLine is the sum of \li and \fi, 127000 - 63500, not the
    // bare \fi. \tqc is meant for the \tx after it, here the stop at 2880 twips.
    const Played played = Play(
        "{\\rtf1{\\stylesheet{\\s1\\qc\\li1440\\b Centred;}}"
        "\\pard\\qr\\li720\\fi-360\\ri1440\\tx720\\tqc\\tx2880 one\\par"
        "\\pard\\s1 two\\par\\pard\\s9 three\\par}");
    ASSERT_EQ(played.result, 0u);
    ASSERT_GE(played.paragraphs.size(), 3u);
    const TOV_TXT_Attributes& first = played.paragraphs[0];
    EXPECT_EQ(first.alignment, udi::ParagraphAlignment::Right);
    EXPECT_EQ(first.indents.left, 127000);
    EXPECT_EQ(first.indents.firstLine, 127000 - 63500);
    EXPECT_EQ(first.indents.right, 254000);
    // The table is filled up to 32 stops. Past the last stop of the paragraph they follow at steps
    // of 720 twips, counted from that stop: entry 31 is 508000 + 30 * 127000.
    EXPECT_EQ(first.tabs.count, 32);
    EXPECT_EQ(first.tabs.stops[0].position, 127000);
    EXPECT_EQ(first.tabs.stops[1].position, 508000);
    EXPECT_EQ(first.tabs.stops[1].alignment, udi::TabStop::Alignment::Center);
    EXPECT_EQ(first.tabs.stops[2].position, 508000 + 127000);
    EXPECT_EQ(first.tabs.stops[31].position, 508000 + 30 * 127000);
    // \pard comes before \s1, so the centring, the indent and the bold are the style's. The
    // undefined \s9 sets nothing and the third paragraph keeps the plain alignment.
    EXPECT_EQ(played.paragraphs[1].alignment, udi::ParagraphAlignment::Center);
    EXPECT_EQ(played.paragraphs[1].indents.left, 254000);
    EXPECT_EQ(played.runs[1].fontStyle & 0xFFFF, 0x1000u) << "the style's bold";
    EXPECT_EQ(played.paragraphs[2].alignment, udi::ParagraphAlignment::None);
}

// A paragraph reset leaves no stop of the paragraph before it behind: neither its kind nor its leader.
TEST(RtfReader, AParagraphResetClearsTheStopsBeforeIt) {
    const Played played = Play("{\\rtf1\\deftab720\\tldot\\tqr\\tx1440 a\\par\\pard\\tx2880 b\\par\\pard c\\par}");
    ASSERT_EQ(played.result, 0u);
    ASSERT_EQ(played.paragraphs.size(), 3u);
    const auto& first = played.paragraphs[0].tabs.stops[0];
    EXPECT_EQ(first.hasLeader, 1u);
    EXPECT_EQ(first.alignment, udi::TabStop::Alignment::Right);
    // b names a stop of its own, 2880 twips or 508000 units; c has none left and gets the default
    // stop at 127000. Both must be plain left stops without a leader.
    for (size_t i = 1; i < 3; ++i) {
        const auto& stop = played.paragraphs[i].tabs.stops[0];
        EXPECT_EQ(stop.hasLeader, 0u) << i;
        EXPECT_EQ(stop.alignment, udi::TabStop::Alignment::Left) << i;
        EXPECT_EQ(stop.position, i == 1 ? 508000 : 127000) << i;
    }
}

// A size below nothing cannot be drawn: like a size of 0 it keeps the one before.
TEST(RtfReader, ASizeOfNothingOrLessKeepsTheSizeBefore) {
    // The sizes 0 and -24 both keep the 42333 units of \fs24, and \fs20 still works after them.
    const Played played = Play("{\\rtf1\\fs24 a\\fs0 b\\fs-24 c\\fs20 d}");
    ASSERT_EQ(played.result, 0u);
    ASSERT_EQ(played.runs.size(), 4u);
    EXPECT_EQ(played.runs[1].size, 42333);
    EXPECT_EQ(played.runs[2].size, 42333);
    EXPECT_EQ(played.runs[3].size, 35277);
}

// A style is read into a fresh record, which carries the keyboard languages: applying it brings them back unless
// the style names languages of its own.
TEST(RtfReader, AStyleBringsItsLanguages) {
    // The order decides: \s1 after \lang1049 brings the document's 1033 back, while \lang1049
    // after \s1 stays. A style with \lang1036 of its own brings that. \s2 is not defined and
    // leaves the language alone.
    const struct {
        const char* document;
        uint16_t language;
    } cases[] = {
        {"{\\rtf1\\deflang1033{\\stylesheet{\\s1 Normal;}}\\lang1049\\s1 text\\par}", 1033},
        {"{\\rtf1\\deflang1033{\\stylesheet{\\s1 Normal;}}\\s1\\lang1049 text\\par}", 1049},
        {"{\\rtf1\\deflang1033{\\stylesheet{\\s1\\lang1036 French;}}\\lang1049\\s1 text\\par}", 1036},
        {"{\\rtf1\\deflang1033{\\stylesheet{\\s1 Normal;}}\\lang1049\\s2 text\\par}", 1049},
    };
    for (const auto& test : cases) {
        const Played played = Play(test.document);
        ASSERT_EQ(played.result, 0u) << test.document;
        ASSERT_EQ(played.runs.size(), 1u) << test.document;
        EXPECT_EQ(played.runs[0].language.GetWinLangID(), test.language) << test.document;
        ASSERT_FALSE(played.paragraphs.empty()) << test.document;
        EXPECT_EQ(played.paragraphs[0].language.GetWinLangID(), test.language) << test.document;
    }
}

// The W has a \par of its own, yet no paragraph break splits the word: the capital is sent as the
// start of the next paragraph, whose attributes carry it with the two lines of \dropcapli2.
TEST(RtfReader, DropCapOpensTheParagraphThatFollowsIt) {
    const Played played = Play("{\\rtf1{\\dropcapli2\\f0 W\\par}ord follows\\par}");
    ASSERT_EQ(played.result, 0u);
    EXPECT_EQ(played.Text(), u"Word follows");
    ASSERT_FALSE(played.paragraphs.empty());
    const TOV_TXT_Attributes& withCap = played.paragraphs.back();
    EXPECT_EQ(withCap.dropCap.enabled, 1u);
    EXPECT_EQ(withCap.dropCap.lineCount, 2);
}

TEST(RtfReader, TwipsBecomeDocumentUnits) {
    // A twip is 254000 / 1440 = 176.39 units. Negative values mirror positive ones, and results
    // beyond 32 bits stop at the ends of the range instead of wrapping.
    EXPECT_EQ(vek::rtf::TwipsToUnits(1), 176);
    EXPECT_EQ(vek::rtf::TwipsToUnits(-1), -176);
    EXPECT_EQ(vek::rtf::TwipsToUnits(1440), 254000);
    EXPECT_EQ(vek::rtf::TwipsToUnitsCut(720), 127000);
    EXPECT_EQ(vek::rtf::TwipsToUnitsCut(1), 176);
    EXPECT_EQ(vek::rtf::TwipsToUnits(INT32_MAX), INT32_MAX);
    EXPECT_EQ(vek::rtf::TwipsToUnitsCut(INT32_MIN), INT32_MIN);
    const Played played = Play("{\\rtf1\\deftab720\\tx100 a}");
    ASSERT_FALSE(played.paragraphs.empty());
    // 100 twips are 17638.9 units, and the stop stands at 17638, so the position is cut and not
    // rounded. The next default stop is counted from there.
    EXPECT_EQ(played.paragraphs[0].tabs.stops[1].position, 17638 + 127000);
}

// Line spacing from the paragraph's font, and the spaces before and after in lines or, with an absolute spacing, as
// they are. The font of a document without a font table has no face, so a line is as high as the size.
TEST(RtfReader, ParagraphSpacingIsInLinesUnlessTheLineSpacingIsAbsolute) {
    constexpr int32_t kLine = 42333;  // 12 point
    // Relative spacing counts in millionths of a line, and before includes the line itself: \sb240
    // is 42333 units, one line more, so 2000000. \sb-120 takes 499988 off and leaves 500012. With
    // an absolute spacing before is the line plus the space, 84666 + 42333. \sl120 is 21166 units,
    // less than the font's line, and is raised to kLine.
    const struct {
        const char* words;
        udi::ParagraphSpacing::Unit unit;
        int32_t line, before, after;
    } cases[] = {
        {"", udi::ParagraphSpacing::Unit::OfLineHeight, 1000000, 1000000, 0},
        {"\\sl0\\sb240\\sa120", udi::ParagraphSpacing::Unit::OfLineHeight, 1000000, 2000000, 499988},
        {"\\sb-120", udi::ParagraphSpacing::Unit::OfLineHeight, 1000000, 500012, 0},
        {"\\sl-480\\sb240\\sa120", udi::ParagraphSpacing::Unit::Absolute, 84666, 84666 + kLine, 21166},
        {"\\sl120\\sa240", udi::ParagraphSpacing::Unit::Absolute, kLine, kLine, kLine},
        {"\\sl480", udi::ParagraphSpacing::Unit::Absolute, 84666, 84666, 0},
    };
    for (const auto& test : cases) {
        const Played played = Play(std::string("{\\rtf1\\pard") + test.words + " a\\par}");
        ASSERT_EQ(played.result, 0u) << test.words;
        ASSERT_FALSE(played.paragraphs.empty()) << test.words;
        const udi::ParagraphSpacing& spacing = played.paragraphs[0].spacing;
        EXPECT_EQ(spacing.unit, test.unit) << test.words;
        EXPECT_EQ(spacing.line, test.line) << test.words;
        EXPECT_EQ(spacing.before, test.before) << test.words;
        EXPECT_EQ(spacing.after, test.after) << test.words;
        EXPECT_EQ(spacing.betweenScripts, 0) << test.words;
        EXPECT_EQ(spacing.character, 0) << test.words;
        EXPECT_EQ(spacing.word, 1000000) << test.words;
        EXPECT_EQ(spacing.maxWord, 2000000) << test.words;
        EXPECT_EQ(spacing.minWord, 600000) << test.words;
        EXPECT_EQ(spacing.maxCharacter, 3000000) << test.words;
    }
}

TEST(RtfReader, EmptyParagraphGetsACarriageReturn) {
    // The second paragraph has no text and would send no run; the carriage return gives it one.
    const Played played = Play("{\\rtf1 a\\par\\par}");
    EXPECT_EQ(played.Text(), u"a\r");
    EXPECT_EQ(played.log->Only(UDIMSG_ENDPARAGRAPH).size(), 2u);
}

// The list text ends the running paragraph although no \par precedes it, hence two paragraphs. Its
// format and that of a both have index 0, being the first in their paragraphs, and the bold b has
// 1.
TEST(RtfReader, ListTextOpensTheParagraphThatFollowsIt) {
    // A group skipped inside the list text must not close it early.
    for (const char* listText : {"{\\listtext 1.\\tab}", "{\\listtext{\\*\\x{y}z}1.\\tab}"}) {
        const Played played = Play(std::string("{\\rtf1 a") + listText + "\\b b\\par}");
        ASSERT_EQ(played.result, 0u) << listText;
        EXPECT_EQ(played.Text(), u"a1.\tb") << listText;
        EXPECT_EQ(played.log->Only(UDIMSG_BEGINPARAGRAPH).size(), 2u) << listText;
        EXPECT_THAT(played.indices, ElementsAre(0, 0, 1)) << listText;
    }
}

TEST(RtfReader, PagesChangeOnlyAtPageBreaksAndChangedSections) {
    // A section break alone, or one that just changes the columns, goes on with the same page; a
    // changed page width starts a new one.
    const auto pages = [](const std::string& body) {
        const Played played = Play("{\\rtf1 " + body + "}");
        EXPECT_EQ(played.result, 0u);
        return played.log->Only(UDIMSG_BEGINPAGE).size();
    };
    EXPECT_EQ(pages("a\\sect b"), 1u);
    EXPECT_EQ(pages("a\\page b"), 2u);
    EXPECT_EQ(pages("a\\sect\\pgwsxn12240 b"), 2u);
    EXPECT_EQ(pages("a\\sect\\cols2 b"), 1u);
    // A page is ended when the next one begins, so two pages send one UDIMSG_ENDPAGE.
    EXPECT_EQ(Play("{\\rtf1 a\\page b}").log->Only(UDIMSG_ENDPAGE).size(), 1u);
}

TEST(RtfReader, SectionsWithColumnsHeadersAndFootersBalanceEveryBracket) {
    std::vector<UDI_PAGE_HEADERFOOTER> headers;
    std::vector<UDI_TEXTFRAME> frames;
    auto* backEnd = new support::RecordingBackEnd;
    backEnd->script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        if (id == UDIMSG_BEGINPAGEHEADER || id == UDIMSG_BEGINPAGEFOOTER || id == UDIMSG_ENDPAGEHEADER)
            headers.push_back(*static_cast<UDI_PAGE_HEADERFOOTER*>(payload));
        if (id == UDIMSG_TEXTFRAME)
            frames.push_back(*static_cast<UDI_TEXTFRAME*>(payload));
    };
    const auto log = backEnd->log;
    const udi::PortPtr port(UDICreatePort(backEnd, {}));
    // Headers, footers, columns, section breaks, a page break and a wider page follow one another,
    // so the reader has to close a different set of open brackets at these changes.
    const std::string document =
        "{\\rtf1\\sectd\\cols2\\colsx720\\headery500{\\header head}{\\footerf foot}one\\par two"
        "\\sect\\sectd\\cols3{\\headerl left}three\\page four\\sect\\pgwsxn15000 five}";
    ASSERT_EQ(PlayOnto(port.get(), document), 0u);

    // A begin adds one and its end takes it off, so zeros after the loop mean balance. Inside it a
    // negative count would show an end without its begin, and a second open paragraph would show
    // as 2.
    int streams = 0, paragraphs = 0, header = 0, footer = 0;
    for (const auto& message : log->messages) {
        switch (message.id) {
            case UDIMSG_BEGINTEXTSTREAM: ++streams; break;
            case UDIMSG_ENDTEXTSTREAM: --streams; break;
            case UDIMSG_BEGINPARAGRAPH: ++paragraphs; break;
            case UDIMSG_ENDPARAGRAPH: --paragraphs; break;
            case UDIMSG_BEGINPAGEHEADER: ++header; break;
            case UDIMSG_ENDPAGEHEADER: --header; break;
            case UDIMSG_BEGINPAGEFOOTER: ++footer; break;
            case UDIMSG_ENDPAGEFOOTER: --footer; break;
            case UDIMSG_CHARACTERS: EXPECT_EQ(paragraphs, 1) << "characters outside a paragraph"; break;
            default: break;
        }
        EXPECT_GE(streams, 0);
        EXPECT_LE(paragraphs, 1);
    }
    EXPECT_EQ(streams, 0);
    EXPECT_EQ(paragraphs, 0);
    EXPECT_EQ(header, 0);
    EXPECT_EQ(footer, 0);
    // The second section drops the header distance, which changes the page, as the forced break and the width do.
    EXPECT_EQ(log->Only(UDIMSG_BEGINPAGE).size(), 4u);
    ASSERT_GE(headers.size(), 3u);
    EXPECT_EQ(headers[0].distance, 88194);  // 500 twips, cut
    EXPECT_EQ(headers[1].distance, 88194) << "the end carries the distance of the begin";
    // headers has the header's begin and end first, then the begin of the footer of \footerf,
    // which is for the first page.
    EXPECT_EQ(headers[2].pages, UDI_PAGE_HEADERFOOTER::Pages::First);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0].columns.count, 2);
    EXPECT_EQ(frames[0].columns.entries[0].gutter, 127000);
    // The page is 2159000 wide, 12240 twips, less side margins of 635000 and the one gutter,
    // shared by two columns: 698500 each.
    EXPECT_EQ(frames[0].columns.entries[0].width, (2159000 - 635000 - 127000) / 2);
}

// The frame's columns share the room between the side margins. A single column, like none, takes all of it, though
// no column width was given for it.
TEST(RtfReader, TextFrameColumnsFillTheRoomBetweenTheMargins) {
    constexpr int32_t kRoom = 2159000 - 2 * 317500;
    const struct {
        const char* section;
        int32_t count;
        std::vector<int32_t> widths;
        std::vector<int32_t> gutters;
    } cases[] = {
        {"", 1, {kRoom}, {0}},
        {"\\cols1", 1, {kRoom}, {0}},
        // Columns that are already alike keep their own widths.
        {"\\cols2\\colno1\\colw1440\\colsr720\\colno2\\colw1440\\colsr720", 2, {254000, 254000}, {127000, 127000}},
        // Those that are not are made alike, with the first column's space.
        {"\\cols2\\colno1\\colw1440\\colsr720", 2, {(kRoom - 127000) / 2, (kRoom - 127000) / 2}, {127000, 127000}},
    };
    for (const auto& c : cases) {
        std::vector<UDI_TEXTFRAME> frames;
        auto* backEnd = new support::RecordingBackEnd;
        backEnd->script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
            if (id == UDIMSG_TEXTFRAME)
                frames.push_back(*static_cast<UDI_TEXTFRAME*>(payload));
        };
        const udi::PortPtr port(UDICreatePort(backEnd, {}));
        const std::string document = std::string("{\\rtf1\\sectd") + c.section + " x}";
        ASSERT_EQ(PlayOnto(port.get(), document), 0u) << c.section;
        ASSERT_EQ(frames.size(), 1u) << c.section;
        const TXT_Columns& columns = frames[0].columns;
        ASSERT_EQ(columns.count, c.count) << c.section;
        // In the last row the second column has no width of its own, so both become (1524000 -
        // 127000) / 2 = 698500 wide.
        for (size_t i = 0; i < c.widths.size(); ++i) {
            EXPECT_EQ(columns.entries[i].width, c.widths[i]) << c.section << " column " << i;
            EXPECT_EQ(columns.entries[i].gutter, c.gutters[i]) << c.section << " column " << i;
        }
    }
}

// A port that does not take the text-stream record at the end of a stream gets the end once more with both fields 0,
// the first page's empty stream included.
TEST(RtfReader, AStreamEndThatIsNotHandledIsSentAgainWithoutTheRecord) {
    std::vector<UDI_TEXTSTREAM> ends;
    auto* backEnd = new support::RecordingBackEnd;
    // The port refuses the end while it carries a frame record and accepts it without one.
    backEnd->script.results[UDIMSG_ENDTEXTSTREAM] = [&](void* payload) {
        const auto* stream = static_cast<UDI_TEXTSTREAM*>(payload);
        ends.push_back(*stream);
        return std::optional<UDI_RC>(stream->frameInfo ? UDIRC_NOTHANDLED : UDIRC_OK);
    };
    const udi::PortPtr port(UDICreatePort(backEnd, {}));
    const std::string document = "{\\rtf1 Hello\\par}";
    ASSERT_EQ(PlayOnto(port.get(), document), 0u);
    // Two streams, the empty one and the one with Hello, end twice each: the even entries have the
    // record, the odd ones are the repeats without it.
    ASSERT_EQ(ends.size(), 4u);
    for (size_t i = 0; i < ends.size(); ++i) {
        EXPECT_EQ(ends[i].streamKind, 0) << i;
        EXPECT_EQ(ends[i].frameInfo == nullptr, i % 2 == 1) << i;
    }
}

// A header that opens the document comes after the page that it belongs to has begun; one that the port refuses is
// skipped, and the text after it still goes out in a text stream.
TEST(RtfReader, AHeaderFollowsItsPageAndARefusedOneLosesNoText) {
    const auto play = [](const std::string& document, bool refuseHeader) {
        auto* backEnd = new support::RecordingBackEnd;
        if (refuseHeader)
            backEnd->script.results[UDIMSG_BEGINPAGEHEADER] = [](void*) { return std::optional<UDI_RC>(UDIRC_FAILED); };
        const auto log = backEnd->log;
        const udi::PortPtr port(UDICreatePort(backEnd, {}));
        EXPECT_EQ(PlayOnto(port.get(), document), 0u) << document;
        std::vector<UDIMSG_TYPE> ids;
        for (const auto& message : log->messages) {
            if (message.id == UDIMSG_BEGINPAGE || message.id == UDIMSG_BEGINTEXTSTREAM ||
                message.id == UDIMSG_ENDTEXTSTREAM || message.id == UDIMSG_BEGINPAGEHEADER ||
                message.id == UDIMSG_CHARACTERS)
                ids.push_back(message.id);
        }
        return ids;
    };
    // The page and its empty stream come first although the header is the first thing in the
    // document; the header then begins with no text stream open.
    const std::vector<UDIMSG_TYPE> first = play("{\\rtf1{\\header H}Body\\par}", false);
    ASSERT_GE(first.size(), 4u);
    EXPECT_THAT(std::vector(first.begin(), first.begin() + 4),
                ElementsAre(UDIMSG_BEGINPAGE, UDIMSG_BEGINTEXTSTREAM, UDIMSG_ENDTEXTSTREAM, UDIMSG_BEGINPAGEHEADER));

    // The header interrupts the text between a and b. Once it is refused a stream has to be open
    // again for b, and H is not sent, so two runs are left.
    const std::vector<UDIMSG_TYPE> refused = play("{\\rtf1 a{\\header H}b\\par}", true);
    int streams = 0, runs = 0;
    for (const UDIMSG_TYPE id : refused) {
        streams += id == UDIMSG_BEGINTEXTSTREAM ? 1 : id == UDIMSG_ENDTEXTSTREAM ? -1 : 0;
        if (id == UDIMSG_CHARACTERS) {
            EXPECT_EQ(streams, 1) << "characters outside a text stream";
            ++runs;
        }
    }
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(streams, 0);
}

// Text goes out only inside a text stream, so a port that refuses to open one fails the play rather than losing the
// text unseen; a page or a frame that it refuses fails it too.
TEST(RtfReader, APortThatRefusesAStreamAPageOrAFrameFailsThePlay) {
    // The frame is asked for last, after the paragraph has begun, but still before the first
    // characters, so none of the three refusals lets text out.
    for (const UDIMSG_TYPE refused : {UDIMSG_BEGINTEXTSTREAM, UDIMSG_BEGINPAGE, UDIMSG_TEXTFRAME}) {
        auto* backEnd = new support::RecordingBackEnd;
        backEnd->script.results[refused] = [](void*) { return std::optional<UDI_RC>(UDIRC_FAILED); };
        const auto log = backEnd->log;
        const udi::PortPtr port(UDICreatePort(backEnd, {}));
        const std::string document = "{\\rtf1 Hello\\par}";
        EXPECT_EQ(PlayOnto(port.get(), document), 1u) << refused;
        EXPECT_TRUE(log->Only(UDIMSG_CHARACTERS).empty()) << refused;
    }
}

TEST(RtfReader, FieldsCarryTheirTargetOrStandAsOneSpace) {
    // The target belongs to the runs of the result alone; the text on either side has an empty
    // one.
    const Played link = Play("{\\rtf1 a{\\field{\\*\\fldinst HYPERLINK \"http://x.test/p\"}{\\fldrslt{\\ul link}}}b}");
    ASSERT_EQ(link.result, 0u);
    EXPECT_EQ(link.Text(), u"alinkb");
    EXPECT_THAT(link.links, ElementsAre(u"", u"http://x.test/p", u""));

    struct Case {
        std::string instruction;
        std::string result;
        std::u16string text;
        uint32_t type;
    };
    // A page number or a date is sent as one no-break space, with its type and its shown text in
    // the run's field record. The links here are shown as plain text because the target is
    // unquoted, has a blank in it or names a place with \l. A field with an empty result writes
    // nothing. Type 0 marks the rows without a field.
    const Case cases[] = {
        {" PAGE ", "3", u"\u00A0", 100},
        {"PAGEREF here", "7", u"\u00A0", 100},
        {"DATE", "x", u"\u00A0", 500},
        // Fields that the reader does not render show their result as ordinary text.
        {"HYPERLINK x", "shown", u"shown", 0},
        {"HYPERLINK \"a b\"", "shown", u"shown", 0},
        {"HYPERLINK \\\\l \"target\"", "shown", u"shown", 0},
        {"PAGE", "", u"", 0},
        {"", "y", u"y", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instruction);
        const Played played = Play("{\\rtf1{\\field{\\*\\fldinst " + c.instruction + "}{\\fldrslt " + c.result + "}}}");
        ASSERT_EQ(played.result, 0u);
        EXPECT_EQ(played.Text(), c.text);
        if (c.type != 0) {
            ASSERT_EQ(played.runs.size(), 1u);
            EXPECT_TRUE(played.runs[0].flags & TOV_TXT_CharInfo::kField);
            EXPECT_EQ(played.runs[0].field.type, c.type);
            EXPECT_EQ(played.fieldTexts[0], std::u16string(c.result.begin(), c.result.end()));
        }
    }
}

// The outer field holds more than one run, so its content passes through: two entries closed by
// their \par and the text after the field give three paragraphs, and no run is marked as a field.
TEST(RtfReader, FieldResultsOfMoreThanOneRunPassThroughAsContent) {
    // A table of contents: its entries are links to places, each a paragraph with a tab before its page.
    const Played contents =
        PlayParagraphCase({"{\\rtf1{\\field{\\*\\fldinst TOC \\\\o \"1-3\"}{\\fldrslt "
                           "{\\field{\\*\\fldinst HYPERLINK \\\\l \"_Toc1\"}{\\fldrslt One\\tab 1}}\\par "
                           "{\\field{\\*\\fldinst HYPERLINK \\\\l \"_Toc2\"}{\\fldrslt Two\\tab 2}}\\par }}after}",
                           u"One\t1Two\t2after", 3});
    for (const TOV_TXT_CharInfo& run : contents.runs)
        EXPECT_FALSE(run.flags & TOV_TXT_CharInfo::kField);

    // A link whose text has a tab or a paragraph keeps its target on all of it, in order; one run stays one.
    const auto link = [](const std::string& result) {
        return "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt " + result + "}}}";
    };
    const ParagraphCase cases[] = {
        {link("a\\tab b"), u"a\tb", 1},
        {link("a\\par b"), u"ab", 2},
        {link("Tom\\rquote s"), u"Tom's", 1},
    };
    for (const ParagraphCase& c : cases)
        EXPECT_THAT(PlayParagraphCase(c).links, Each(std::u16string(u"u"))) << c.document;
    // The quote is written by a control word, yet it must not split the link into runs.
    EXPECT_EQ(Play(link("Tom\\rquote s")).runs.size(), 1u);

    // What comes before the first paragraph mark keeps its own format, and text before a cell's end stays in
    // that cell; escaped or bound words are text or data, and leave a page number one field.
    // The first mark may lie beyond the reader's block, which the look for it reads past and puts back.
    for (const size_t length : {0, 9000}) {
        const std::string filler(length, 'x');
        const Played formatted =
            PlayParagraphCase({"{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\field{\\*\\fldinst DATE}{\\fldrslt {\\b bold} plain" +
                                   filler + "\\par next}}}",
                               u"bold plain" + std::u16string(length, u'x') + u"next", 2});
        // Bold, plain and the text after the mark: had the date been taken as a field, one
        // no-break space would stand here.
        ASSERT_EQ(formatted.runs.size(), 3u);
        EXPECT_EQ(formatted.runs[0].fontStyle & 0xFFFF, vek::kFontBold);
        EXPECT_EQ(formatted.runs[1].fontStyle & 0xFFFF, vek::kFontNormal);
    }
    const Played cells = Play(
        "{\\rtf1\\trowd\\cellx1000\\cellx2000\\intbl{\\field{\\*\\fldinst HYPERLINK \"u\"}"
        "{\\fldrslt A\\cell B}}\\cell\\row}");
    // The begin of a cell opens a new string, so text that ends up in the wrong cell is seen,
    // which Text() would not show.
    std::vector<std::u16string> cellTexts;
    for (const auto& message : cells.log->messages) {
        if (message.id == UDIMSG_BEGINTABLECELL)
            cellTexts.emplace_back();
        else if (message.id == UDIMSG_CHARACTERS && !cellTexts.empty())
            cellTexts.back() += message.text;
    }
    EXPECT_THAT(cellTexts, ElementsAre(u"A", u"B"));
    EXPECT_THAT(cells.links, Each(std::u16string(u"u")));
    // The first result holds an escaped backslash and the letters par, the second four raw bytes
    // that spell \tab. Neither is a control word, so the page number stays one field.
    for (const std::string result : {"3 \\\\par", "3\\bin4 \\tab"}) {
        const Played page = Play("{\\rtf1{\\field{\\*\\fldinst PAGE}{\\fldrslt " + result + "}}}");
        ASSERT_EQ(page.runs.size(), 1u) << result;
        EXPECT_TRUE(page.runs[0].flags & TOV_TXT_CharInfo::kField) << result;
        EXPECT_EQ(page.Text(), u"\u00A0") << result;
    }
}

TEST(RtfReader, HostileInputEndsWithAResult) {
    // These go for the limits: 100000 nested groups, closed and left open; numbers at and beyond
    // the ends of 32 bits; a colour table and a double-byte character broken off; 34 tab stops
    // where the table has 32; and a level text that declares 127 characters but has one.
    std::vector<std::string> documents = {
        "{\\rtf1" + std::string(100000, '{') + "x" + std::string(100000, '}') + "}",
        "{\\rtf1" + std::string(100000, '{'),
        "{\\rtf1\\fs2147483647 a\\fs-2147483648 b\\li99999999999 c\\sl-2147483648\\sb2147483647 d\\par}",
        "{\\rtf1\\paperw2147483647\\margl-2147483648\\cols8\\colw2147483647 x\\page y}",
        "{\\rtf1\\cols3\\colno-2147483648\\colw5\\colno2147483647\\colsr5 x}",
        "{\\rtf1{\\fonttbl{\\f0\\fcharset128 X;}}\\f0 \\'81",
        "{\\rtf1{\\colortbl\\red",
        "{\\rtf1\\uc2147483647\\u65 abc}",
        "{\\rtf1\\tx1\\tx2\\tx3\\tx4\\tx5\\tx6\\tx7\\tx8\\tx9\\tx10\\tx11\\tx12\\tx13\\tx14\\tx15\\tx16\\tx17\\tx18"
        "\\tx19\\tx20\\tx21\\tx22\\tx23\\tx24\\tx25\\tx26\\tx27\\tx28\\tx29\\tx30\\tx31\\tx32\\tx33\\tx34 t\\par}",
        "{\\rtf1{\\*\\listtable{\\list\\listid1{\\listlevel\\levelnfc3\\levelstartat2147483647{\\leveltext\\'7f"
        "\\'00;}{\\levelnumbers\\'01;}}}}{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}"
        "\\ls1\\ilvl2000000000 a\\par\\ls1\\ilvl-1 b\\par\\ls1\\ilvl0 c\\par\\ls1 d\\par}",
    };
    // Truncations and bit flips of a document that uses most of the reader.
    const std::string full =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset128 MS Gothic;}}{\\colortbl;\\red1;}"
        "{\\stylesheet{\\s1\\b Head;}}{\\*\\listtable{\\list\\listid7{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}"
        "{\\levelnumbers\\'01;}}}}{\\*\\listoverridetable{\\listoverride\\listid7\\ls1}}{\\header h}"
        "\\s1\\ls1 one\\par{\\listtext 2.\\tab}\\f1 \\'82\\'a0\\u8364?\\sect\\page{\\footer f}end\\par"
        "\\trowd\\trgaph50\\clbrdrt\\brdrs\\clmgf\\cellx900\\clmrg\\cellx1800\\pard\\intbl a\\cell b\\cell\\row"
        "\\pard\\intbl c\\cell\\trowd\\cellx500\\row\\pard\\itap0 tail{\\field{\\*\\fldinst HYPERLINK \"t\"}{\\fldrslt "
        "l}}"
        "{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}{\\shp{\\*\\shpinst\\shpright99{\\sp{\\sn dxTextLeft}{\\sv 9}}"
        "{\\shptxt s}}}{\\*\\do\\dpysize5\\dptxbx{d}}\\par}";
    for (size_t cut = 0; cut < full.size(); cut += 7)
        documents.push_back(full.substr(0, cut));
    // The generator starts from a fixed state and relies on unsigned overflow wrapping, so the
    // same 200 documents come up in each run and a failure can be repeated.
    uint32_t state = 12345;
    for (int round = 0; round < 200; ++round) {
        std::string fuzzed = full;
        for (int flip = 0; flip < 4; ++flip) {
            state = state * 1103515245 + 12345;
            fuzzed[(state >> 8) % fuzzed.size()] = static_cast<char>(state >> 24);
        }
        documents.push_back(fuzzed);
    }
    for (const std::string& document : documents) {
        const Played played = Play(document);
        // What a damaged document gives is left open, so long as the play returns one of its
        // results 0 to 2, progress does not fall, and a success ends at 100.
        EXPECT_LE(played.result, 2u);
        EXPECT_TRUE(std::is_sorted(played.progress.begin(), played.progress.end()));
        if (played.result == 0) {
            EXPECT_EQ(played.progress.back(), 100);
        }
    }
    // A sound document afterwards shows that the damaged ones do not keep later text from playing.
    EXPECT_EQ(Play("{\\rtf1 after}").Text(), u"after");
}

TEST(RtfReader, CorpusDocumentsPlay) {
    const std::vector<std::string> files = support::CorpusFiles("rtf", ".rtf");
    // Without the corpus the test is skipped and does not fail. With it, a document has to play
    // without an error and write some text.
    if (files.empty())
        GTEST_SKIP() << "no corpus";
    for (const std::string& file : files) {
        const Played played = Play(support::ReadFile(file));
        EXPECT_EQ(played.result, 0u) << file;
        EXPECT_FALSE(played.Text().empty()) << file;
    }
}

}  // namespace
