// Text records written by hand: the style that a font record gives, where aligned text starts, and how text with a
// place for each character is sent.
#include "import/metafile/orb/play_support.h"
#include "support/platform/fonts.h"

namespace orb_test {
namespace {

std::string File(const std::string& records) {
    return "@PexorMF 401 0 1000 2000 0\r\n{\r\n@f \"Liberation Sans\" 0 400 0\r\n" + records + "\r\n}\r\n";
}

/// Plays `records` and keeps the style and the transform of each text message.
struct Texts {
    int result = 0;
    std::vector<FONTSTYLE> styles;
    std::vector<Played::Text> texts;
};

Texts PlayTexts(const std::string& records) {
    support::UseFixedFonts();
    Texts out;
    Played played;
    auto* backEnd = KeepingBackEnd(played);
    const auto keep = backEnd->script.onMessage;
    backEnd->script.onMessage = [&, keep](UDIMSG_TYPE id, void* payload) {
        keep(id, payload);
        if (id == UDIMSG_SIMPLETEXT)
            out.styles.push_back(static_cast<UDI_SIMPLETEXT*>(payload)->fontStyle);
    };
    const udi::PortPtr port(UDICreatePort(backEnd, {}));
    const std::string text = File(records);
    out.result = ORB2UDI_PlayFromFile(port.get(), TamUtils::MemStream::Create({text.begin(), text.end()}));
    out.texts = played.texts;
    return out;
}

TEST(OrbTextRecords, AFontRecordGivesOneStyleBitForItsWeightAndSlant) {
    struct Case {
        int weight;
        int italic;
        FONTSTYLE style;
    };
    for (const Case c : {Case{700, 0, 0x1000}, Case{700, 1, 0x2000}, Case{400, 1, 0x80}, Case{400, 0, 0x40},
                         Case{701, 0, 0x40}, Case{701, 1, 0x80}}) {
        SCOPED_TRACE(std::to_string(c.weight) + " " + std::to_string(c.italic));
        const Texts played = PlayTexts("@f \"Liberation Sans\" 0 " + std::to_string(c.weight) + " " +
                                       std::to_string(c.italic) + "\r\n@t 10 20 30 0 1 0 0 0 \"H\"");
        EXPECT_EQ(played.result, 1);
        ASSERT_EQ(played.styles.size(), 1u);
        EXPECT_EQ(played.styles[0], c.style);
    }
}

TEST(OrbTextRecords, AlignedTextStartsEndsOrIsCentredAtItsPoint) {
    std::vector<int32_t> starts;
    for (const int alignment : {1, 2, 3, 0}) {
        const Texts played = PlayTexts("@t 100 20 30 0 " + std::to_string(alignment) + " 0 0 0 \"Hello\"");
        ASSERT_EQ(played.texts.size(), 1u);
        starts.push_back(played.texts[0].matrix.TransformPoint(tagPOINT{}).x);
    }
    const int32_t width = starts[0] - starts[2];
    EXPECT_EQ(starts[0], 100 * 254);
    EXPECT_GT(width, 0);
    EXPECT_EQ(starts[1], 100 * 254 - width / 2);
    EXPECT_EQ(starts[3], 100 * 254);
}

// The text of a frame stands upright on the frame's baseline, at the frame's height, slanted as the frame's side
// leans. A frame that hangs below its baseline slants the text as its mirror image above the baseline would.
TEST(OrbTextRecords, ATextBoxSlantsItsTextAsItsFrameLeansAboveTheBaseline) {
    struct Case {
        const char* name;
        const char* corners;
        tagPOINT top;  ///< Where the text's own upright (0, 2540) lands.
    };
    for (const Case c : {Case{"above", "0 0 10 0 3 10 13 10", {762, 2540}},
                         Case{"hanging below", "0 0 10 0 3 -10 13 -10", {762, 2540}},
                         Case{"turned, to the left", "0 0 0 10 -10 3 -10 13", {-2540, 762}},
                         Case{"turned, hanging to the right", "0 0 0 10 10 3 10 13", {-2540, 762}}}) {
        SCOPED_TRACE(c.name);
        const Texts played = PlayTexts(std::string("@tb ") + c.corners + " \"A\"");
        ASSERT_EQ(played.texts.size(), 1u);
        const Played::Text& text = played.texts[0];
        EXPECT_EQ(text.size, 2540);
        const tagPOINT top = text.matrix.TransformPoint(tagPOINT{0, 2540});
        EXPECT_NEAR(top.x, c.top.x, 1);
        EXPECT_NEAR(top.y, c.top.y, 1);
    }
}

// Characters on one baseline but turned each its own way go out one a message. Each keeps its own place: a message
// without positions would set every character at the first one's place.
TEST(OrbTextRecords, CharactersTurnedEachTheirOwnWayKeepTheirPlaces) {
    const Texts played = PlayTexts("@tx 5080 \"AB\" 0 90 10 20 30 20");
    ASSERT_EQ(played.texts.size(), 2u);
    EXPECT_EQ(played.texts[0].characters, u"A");
    EXPECT_EQ(played.texts[1].characters, u"B");
    EXPECT_EQ(played.texts[0].angle, 0);
    EXPECT_EQ(played.texts[1].angle, 9'000'000);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(played.texts[i].positions.size(), 1u);
        const tagPOINT at = played.texts[i].matrix.TransformPoint(played.texts[i].positions[0]);
        EXPECT_EQ(at.x, (10 + 20 * static_cast<int32_t>(i)) * 254);
        EXPECT_EQ(at.y, 20 * 254);
    }
}

// Every point, the first included, is scaled to the resolution before it becomes document units, so the first
// character stands on the first point and a level line stays level.
TEST(OrbTextRecords, ScaledTextWithWidthsStartsOnItsFirstPoint) {
    const Texts played = PlayTexts("@mp 300\r\n@tx 5080 \"AB\" 0 0 1 1 2 1");
    ASSERT_EQ(played.texts.size(), 1u);
    const Played::Text& text = played.texts[0];
    ASSERT_EQ(text.positions.size(), 2u);
    EXPECT_EQ(text.positions[0].x, 0);
    EXPECT_EQ(text.positions[0].y, 0);
    EXPECT_EQ(text.positions[1].x, 6 * 254 - 3 * 254);  // 2 and 1 at 1000 / 300, each cut
    EXPECT_EQ(text.positions[1].y, 0);
    EXPECT_EQ(text.matrix.TransformPoint(tagPOINT{}).x, 3 * 254);
    EXPECT_EQ(text.matrix.TransformPoint(tagPOINT{}).y, 3 * 254);
}

}  // namespace
}  // namespace orb_test
