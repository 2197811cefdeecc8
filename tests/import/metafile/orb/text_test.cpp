// Text goes out as text, text boxes, characters, text with widths or curves, and comes back where it stood.
#include <climits>
#include <cmath>

#include "import/metafile/orb/play_support.h"
#include "support/platform/fonts.h"
#include "vekplatform/math/angle.h"

namespace orb_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Lengths here are in document units, 254000 to the inch, and 254 of them make one file unit of a
// thousandth of an inch. The tolerances further down are multiples of 254 for that reason.
constexpr int32_t kSize = 101600;  // 0.4 inch
constexpr int32_t kAngle = 30'000'000;

// One run to send. There is one position for each character, so a test that changes the length of
// `text` must change `positions` too. The default text holds a quote and a backslash, because the
// records put their text between quotes and both characters must survive the round trip.
struct Sent {
    MATRIX matrix;
    std::vector<tagPOINT> positions{{0, 0}, {60000, 0}, {120000, 0}, {180000, 0}};
    std::u16string text = u"H\"\\i";
};

// Sends the run as one text group to a writing port and returns what was written. The style goes
// between the begin message and the characters, since the run itself carries neither font nor
// size. The group holds the addresses of the locals, so these must live until the end message.
Written SendText(ORBWriterSettings settings, const Sent& sent) {
    support::UseFixedFonts();
    return WriteBare(settings, [&](IUDI* port) {
        TOV_FILL fill(CLR_COLORSPEC::MakeCMYK(0, 0, 0, 100));
        DISPATTRIB bundle(&fill, nullptr);
        tagRECT frame{0, 254000, 254000, 0};
        MATRIX matrix = sent.matrix;
        UDI_TEXTGROUP group;
        group.attrib = &bundle;
        group.bbox = &frame;
        group.matrix = &matrix;
        EXPECT_EQ(port->ObjectConductor(UDIMSG_BEGINTEXTGROUP, &group), UDIRC_OK);
        UDI_TEXTSTYLE style;
        style.fontId = support::FontNumber();
        style.size = kSize;
        port->ObjectConductor(UDIMSG_SETTEXTSTYLE, &style);
        UDI_DRAWCHARS run;
        for (char16_t c : sent.text)
            run.characters.push_back(CGlbChar{c, {}});
        run.positions = sent.positions;
        EXPECT_EQ(port->ObjectConductor(UDIMSG_DRAWCHARS, &run), UDIRC_OK);
        EXPECT_EQ(port->ObjectConductor(UDIMSG_ENDTEXTGROUP, nullptr), UDIRC_OK);
    });
}

// The direction in which the matrix sends the x axis, in the same unit as `kAngle`, so the two can
// be compared directly.
double AngleOf(const MATRIX& m) {
    return TamMath::DRAWANGLE::VectorToAngle(m.XAxis());
}

TEST(OrbText, EachRecordKindComesBackAtItsPlace) {
    Sent sent;
    UTLRotateMatrix(sent.matrix, kAngle);
    UTLTranslateMatrix(sent.matrix, 254000, 127000);
    // The expected place goes through the same matrix as the text, so it holds whatever turn and
    // shift are set above.
    const tagPOINT first = sent.matrix.TransformPoint(sent.positions[0]);
    struct Kind {
        const char* name;
        int32_t ORBWriterSettings::*setting;
        const char* keyword;
    };
    for (const Kind& kind : {Kind{"text", &ORBWriterSettings::textRecords, "@t "},
                             Kind{"characters", &ORBWriterSettings::characterRecords, "@ch "},
                             Kind{"widths", &ORBWriterSettings::textWithWidths, "@tx "}}) {
        SCOPED_TRACE(kind.name);
        ORBWriterSettings settings = CurveSettings();
        settings.rotatedText = 1;
        settings.*kind.setting = 1;
        const Written file = SendText(settings, sent);
        EXPECT_THAT(file.text, ::testing::HasSubstr(std::string("\r\n") + kind.keyword)) << file.text;
        const Played played = Play(file.text);
        ASSERT_FALSE(played.texts.empty()) << file.text;
        // A record kind may come back as several messages, so their characters are joined before
        // they are compared with the text sent.
        std::u16string characters;
        for (const auto& t : played.texts)
            characters += t.characters;
        EXPECT_EQ(characters, sent.text);
        const Played::Text& t = played.texts[0];
        // A message without positions starts at the origin of its matrix; one with positions
        // starts at the first of them.
        const tagPOINT at = t.matrix.TransformPoint(t.positions.empty() ? tagPOINT{} : t.positions[0]);
        // Two file units of slack, 508 document units, for coordinates that are cut to whole file
        // units.
        EXPECT_NEAR(at.x, first.x, 2 * 254);
        EXPECT_NEAR(at.y, first.y, 2 * 254);
        EXPECT_NEAR(t.size, kSize, 254);
        // The turn can come back in the matrix, in the message's own angle or divided between
        // them, so only the sum is compared.
        const double angle = AngleOf(t.matrix) + t.angle;
        EXPECT_NEAR(angle, kAngle, 100'000);
    }
}

TEST(OrbText, TextBoxesComeBackInTheirFrame) {
    Sent sent;
    UTLRotateMatrix(sent.matrix, kAngle);
    UTLTranslateMatrix(sent.matrix, 254000, 127000);
    ORBWriterSettings settings = CurveSettings();
    settings.textBoxes[0] = 1;
    const Written file = SendText(settings, sent);
    EXPECT_THAT(file.text, ::testing::HasSubstr("\r\n@tb ")) << file.text;
    const Played played = Play(file.text);
    ASSERT_EQ(played.texts.size(), 1u) << file.text;
    const Played::Text& t = played.texts[0];
    EXPECT_EQ(t.characters, sent.text);
    const tagPOINT first = sent.matrix.TransformPoint(sent.positions[0]);
    const tagPOINT at = t.matrix.TransformPoint(t.positions[0]);
    EXPECT_NEAR(at.x, first.x, 2 * 254);
    EXPECT_NEAR(at.y, first.y, 2 * 254);
    // The size of boxed text comes from the height of its frame, hence a wider tolerance than for
    // the other records.
    EXPECT_NEAR(t.size, kSize, 2 * 254);
    EXPECT_NEAR(AngleOf(t.matrix), kAngle, 100'000);
}

TEST(OrbText, TextThatTextRecordsCannotTakeFallsToTheOtherTextBoxes) {
    MATRIX turned;
    UTLRotateMatrix(turned, kAngle);
    const MATRIX stretched = TamMath::ConstructScaleMatrix(2, 1);
    // The axes of this matrix are not at right angles, which a turn or a stretch along one axis
    // cannot give. In the cases below the first kind of box refuses it and the third accepts it.
    const MATRIX skewed = TamMath::ConstructMatrix({1, 0}, {0.5, 1}, {0, 0});
    const struct {
        const char* name;
        MATRIX matrix;
        int box;
        bool boxes;
    } cases[] = {
        {"turned, first", turned, 0, true},        {"turned, second", turned, 1, true},
        {"turned, third", turned, 2, true},        {"stretched, first", stretched, 0, true},
        {"stretched, second", stretched, 1, true}, {"skewed, first", skewed, 0, false},
        {"skewed, third", skewed, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ORBWriterSettings settings = CurveSettings();
        // Just one box setting is switched on for each case, so the result shows what that kind
        // alone accepts.
        settings.textBoxes[c.box] = 1;
        Sent sent;
        sent.matrix = c.matrix;
        const Written file = SendText(settings, sent);
        if (c.boxes)
            EXPECT_THAT(file.text, HasSubstr("\r\n@tb ")) << file.text;
        else
            EXPECT_THAT(file.text, Not(HasSubstr("\r\n@tb "))) << file.text;
    }
}

TEST(OrbText, CurvesPutEachGlyphAtItsOwnPosition) {
    // Without text records, and for characters that the code page has no byte for, which would come back as "?".
    for (const std::u16string text : {u"HHHH", u"H\u03A9H\u03A9"}) {
        Sent sent;
        sent.text = text;
        ORBWriterSettings settings = CurveSettings();
        // The first text has text records switched off. The second has them on, and must still go
        // out as curves because of its characters.
        settings.textRecords = text != u"HHHH";
        const Written file = SendText(settings, sent);
        EXPECT_THAT(file.text, Not(HasSubstr("\r\n@t ")));
        const Played played = Play(file.text);
        const auto glyphs = played.Only(UDIMSG_POLYCURVE);
        ASSERT_EQ(glyphs.size(), 4u);
        for (size_t i = 0; i < glyphs.size(); ++i) {
            // The leftmost point of an outline stands a little off the glyph's position. The 20000
            // allowed is a third of the 60000 between neighbours, so a glyph drawn at its
            // neighbour's place fails.
            int32_t least = INT32_MAX;
            for (const tagPOINT& p : glyphs[i].points)
                least = std::min(least, p.x);
            EXPECT_NEAR(least, sent.positions[i].x, 20000) << i;
        }
    }
}

TEST(OrbText, EachGlyphOfPatternedCurvesHasItsPatternBefore) {
    support::UseFixedFonts();
    ORBWriterSettings settings = CurveSettings();
    settings.patternFills = 1;
    UDI_ORB_PORT_PARAM params;
    params.settings = &settings;
    params.stream = TamUtils::MemStream::Create();
    params.fillContent = [](IUDI*, HMEM, void*) { return 1; };
    {
        // The port lives only in this block, so it is gone before the stream is read.
        CORBGlue port(&params);
        TOV_FILL pattern;
        pattern.SetType(TovFillType::Vector);
        DISPATTRIB bundle(&pattern, nullptr);
        tagRECT frame{0, 254000, 254000, 0};
        UDI_TEXTGROUP group;
        group.attrib = &bundle;
        group.bbox = &frame;
        ASSERT_EQ(port.ObjectConductor(UDIMSG_BEGINTEXTGROUP, &group), UDIRC_OK);
        UDI_TEXTSTYLE style;
        style.fontId = support::FontNumber();
        style.size = kSize;
        port.ObjectConductor(UDIMSG_SETTEXTSTYLE, &style);
        UDI_DRAWCHARS run;
        // The loop over the literal also visits its closing zero. Without the check below, the run
        // would have four characters for three positions.
        for (char16_t c : u"HHH")
            if (c)
                run.characters.push_back(CGlbChar{c, {}});
        run.positions = {{0, 0}, {60000, 0}, {120000, 0}};
        EXPECT_EQ(port.ObjectConductor(UDIMSG_DRAWCHARS, &run), UDIRC_OK);
        EXPECT_EQ(port.ObjectConductor(UDIMSG_ENDTEXTGROUP, nullptr), UDIRC_OK);
    }
    std::vector<uint8_t> bytes;
    // Writing leaves the stream at its end, so it must go back to the start before it is read.
    params.stream.Rewind();
    params.stream.ReadToEnd(bytes);
    const std::string text(bytes.begin(), bytes.end());
    // One for the run, then one before each of its three glyphs.
    size_t blocks = 0;
    for (size_t at = text.find("@vF "); at != std::string::npos; at = text.find("@vF ", at + 1))
        ++blocks;
    EXPECT_EQ(blocks, 4u) << text;
    EXPECT_EQ(Play(text).Only(UDIMSG_POLYCURVE).size(), 3u);
}

TEST(OrbText, CharactersAtTheEdgesOfTheRangeAreWrittenInEveryMode) {
    struct Mode {
        const char* name;
        int32_t ORBWriterSettings::*setting;
    };
    // A null setting switches on no text record, which leaves the curves.
    for (const Mode& mode : {Mode{"curves", nullptr}, Mode{"text records", &ORBWriterSettings::textRecords},
                             Mode{"text with widths", &ORBWriterSettings::textWithWidths},
                             Mode{"characters", &ORBWriterSettings::characterRecords}}) {
        SCOPED_TRACE(mode.name);
        Sent sent;
        sent.text = u"Hab";
        // The steps between these places do not fit in 32 bits: from the second x to the third it
        // is INT32_MIN - INT32_MAX, or -4294967295. The test asks only that the file still closes
        // without an error.
        sent.positions = {{0, 0}, {INT32_MAX, INT32_MIN}, {INT32_MIN, INT32_MAX}};
        ORBWriterSettings settings = CurveSettings();
        if (mode.setting)
            settings.*mode.setting = 1;
        const Written file = SendText(settings, sent);
        EXPECT_EQ(file.closed, UDIRC_OK);
    }
    // Text boxes get their own run because a pointer to an int32_t member cannot name an element
    // of `textBoxes`.
    Sent boxed;
    boxed.text = u"Hab";
    // The equal y values keep the characters on one line. The first two share a place, a step of
    // zero, and the third lies the whole range to their left.
    boxed.positions = {{INT32_MAX, INT32_MAX}, {INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MAX}};
    ORBWriterSettings settings = CurveSettings();
    settings.textBoxes[0] = 1;
    EXPECT_EQ(SendText(settings, boxed).closed, UDIRC_OK);
}

}  // namespace
}  // namespace orb_test
