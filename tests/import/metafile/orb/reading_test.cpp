// Files written by hand: what the reader takes, steps over and refuses.
#include <random>

#include "import/metafile/orb/play_support.h"
#include "import/metafile/orb/player.h"
#include "import/metafile/orb/reader.h"
#include "support/platform/colors.h"
#include "vekplatform/text/numbers.h"

namespace orb_test {
namespace {

using ::testing::ElementsAre;

// Hand-written metafile texts are played or measured, and the tests check the result code and the
// messages that reached the port. Body wraps records in a header line and a pair of braces; its
// default header carries the rectangle 0, 1000, 2000, 0 in file units, while a header of zeros
// makes the extents come from the records. Later tests drive an OrbReader from ReaderOf directly,
// without header or braces. A play result of 1 means that something was drawn and the play was not
// broken off; 0 stands for a refusal, an early stop or an empty drawing.
std::string Body(const std::string& records, const std::string& header = "@PexorMF 401 0 1000 2000 0") {
    return header + "\r\n{\r\n" + records + "\r\n}\r\n";
}

// Without an @mp record a file unit is 254 port units, so 10 20 becomes 2540, 5080. The junk
// stands before the header, between records and, as a second header, inside the body; none of it
// changes the path or the result.
TEST(OrbReading, CommentsUnknownWordsAndJunkAreSteppedOver) {
    const Played played = Play("% made by hand\r\n12 words \"a string\" <0a>\r\n" +
                               Body("@what 1 2 3\r\n% between records\r\n@uO 0 0 0 255\r\n@wd 10\r\n@m 10 20\r\n"
                                    "@CL 5\r\n@L 30 20\r\n@l 30 40\r\n@cl\r\n@p\r\n@PexorMF 1 2 3 4"));
    EXPECT_EQ(played.result, 1);
    const auto paths = played.Only(UDIMSG_POLYCURVE);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].points, (std::vector<tagPOINT>{{2540, 5080}, {7620, 5080}, {7620, 10160}, {2540, 5080}}));
    // The two line keywords differ by case: @L gives 0x44 and @l gives 0x54. @cl adds the last
    // point, back at the start, and the start node is 0x08 for this closed path, against 0x04 for
    // the open one in the next test.
    EXPECT_EQ(paths[0].nodeTypes, (std::vector<NODETYPE>{0x08, 0x44, 0x54, 0x4C}));
    EXPECT_EQ(paths[0].outline->width, 2540);
}

TEST(OrbReading, ArgumentsThatAreMissingDropTheRecord) {
    // The comment ends the rectangle's numbers; the first path record becomes a move.
    const Played played =
        Play(Body("@r\r\n% no numbers\r\n1 2 3 4 5 6\r\n@l 10 20\r\n@l 30 20\r\n@p\r\n@dt 12 1 2 3 4 "
                  "5 6 7 8 9 10 11 12\r\n@r 0 0 10 10 0 0"));
    EXPECT_EQ(played.result, 1);
    EXPECT_THAT(played.Ids(), ElementsAre(UDIMSG_POLYCURVE, UDIMSG_RECTANGLE));
    EXPECT_EQ(played.Only(UDIMSG_POLYCURVE)[0].nodeTypes[0], 0x04);
    const auto rect = played.Only(UDIMSG_RECTANGLE)[0];
    // Twelve lengths are given and ten are kept; the two left over are passed by, as the rectangle
    // after them still plays.
    EXPECT_EQ(rect.outline->dashes.count, 10);
    EXPECT_EQ(rect.outline->GetType(), kOutlineDotDash);
}

TEST(OrbReading, RefusesFilesThatAreNotMetafiles) {
    EXPECT_EQ(Play("@r 0 0 10 10 0 0\r\n").result, 0);
    EXPECT_EQ(Play("").result, 0);
    EXPECT_EQ(Play("@PexorMF 401 0 1").result, 0);
    // A file that only sets attributes draws nothing.
    EXPECT_EQ(Play(Body("@uF 0 0 0 255")).result, 0);
}

TEST(OrbReading, BinaryRowsMayHoldAnyByte) {
    std::string palette = " <";
    for (int i = 0; i < 256; ++i)
        palette += i == '@' ? "ff0000" : i == '{' ? "00ff00" : i == '}' ? "0000ff" : "000000";
    palette += " >";
    std::string rows = " [ 0 8 ";
    // The length is given because the text holds zero bytes, at which a plain literal would be
    // cut. A row of two pixels is padded to four bytes, so two rows take the 8 that the array
    // announces.
    rows += std::string("@{\0\0}@\0\0", 8);
    rows += " ]";
    const Played played = Play(Body("@b8 0 100 200 0 2 2 0\r\n" + palette + rows + "\r\n@r 0 0 10 10 0 0"));
    EXPECT_EQ(played.result, 1);
    EXPECT_THAT(played.Ids(), ElementsAre(UDIMSG_IMAGE, UDIMSG_RECTANGLE));
    ASSERT_EQ(played.images.size(), 1u);
    EXPECT_EQ(played.images[0].rows[0], (std::vector<uint8_t>{'@', '{'}));
    EXPECT_EQ(played.images[0].rows[1], (std::vector<uint8_t>{'}', '@'}));
}

// The second text nests one tile without a brace in another, so the first closing brace ends the
// inner tile and the second the outer one. In the third, the inner tile's nines must not replace
// the outer tile's numbers. The rectangle after the tile has to carry the outer fill.
TEST(OrbReading, TilesAreRecordedWithOrWithoutTheirBrace) {
    for (const char* tile : {"@vF 1 2 3 4 5 6 7 8 9 10 {\r\n@r 1 1 1 1 0 0\r\n}\r\n",
                             "@vF 1 2 3 4 5 6 7 8 9 10\r\n@vF 1 2 3 4 5 6 7 8 9 10\r\n@r 1 1 1 1 0 0\r\n}\r\n}\r\n",
                             "@vF 1 2 3 4 5 6 7 8 9 10\r\n@vF 9 9 9 9 9 9 9 9 9 9 {\r\n}\r\n}\r\n",
                             // A brace pair inside a tile is matched, so the tile ends at its own brace.
                             "@vF 1 2 3 4 5 6 7 8 9 10 {\r\n@r 1 1 1 1 0 0\r\n{\r\n}\r\n}\r\n"}) {
        SCOPED_TRACE(tile);
        // The records of a tile go to its recorder, not to the port.
        const Played played = Play(Body(std::string(tile) + "@r 0 0 10 10 0 0"));
        ASSERT_THAT(played.Ids(), ElementsAre(UDIMSG_RECTANGLE));
        const TOV_FILL fill = *played.Only(UDIMSG_RECTANGLE)[0].fill;
        ASSERT_EQ(fill.GetType(), TovFillType::Vector);
        const TOV_VECTORFILL& picture = fill.GetVector();
        EXPECT_NE(picture.data, nullptr);
        // The ten numbers are taken as written, not multiplied by 254: width, height, x and y
        // offset, row offset, flags, then the four sides of the mapping rectangle.
        EXPECT_EQ(picture.tiling.width, 1);
        EXPECT_EQ(picture.tiling.height, 2);
        EXPECT_EQ(picture.tiling.xOffset, 3);
        EXPECT_EQ(picture.tiling.rowOffset, 5);
        EXPECT_EQ(picture.tiling.flags, 6);
        EXPECT_EQ(picture.mappingRect, (tagRECT{7, 8, 9, 10}));
    }
    // The file ends inside a tile.
    EXPECT_EQ(Play(Body("@r 0 0 10 10 0 0\r\n@vF 1 2 3 4 5 6 7 8 9 10\r\n@r 1 1 1 1 0 0")).result, 1);
}

// The eighth number after @fF is the count of stops, and a stop is four colour values from 0 to
// 255 and a position. The first text puts the spot's name and density after both stops, the second
// between the colour and the position of the first stop; either way they belong to stop 0.
TEST(OrbReading, FountainStopsNameTheirSpotsEitherWay) {
    support::InstallTestSpotPalette();
    for (const char* stops :
         {"0 0 0 0 0 0 0 0 255 100 \"Test Orange\" 70", "0 0 0 0 \"Test Orange\" 70 0 0 0 0 255 100"}) {
        SCOPED_TRACE(stops);
        const Played played = Play(Body(std::string("@fF 900 0 0 5 1 20 0 2 ") + stops + "\r\n@r 0 0 10 10 0 0"));
        ASSERT_THAT(played.Ids(), ElementsAre(UDIMSG_RECTANGLE));
        const TOV_FOUNTAINFILL f = played.Only(UDIMSG_RECTANGLE)[0].fill->GetFountain();
        ASSERT_EQ(f.GetNumColors(), 2);
        EXPECT_EQ(f.GetColor(0).color.GetType(), ClrColorType::PaletteSpot);
        EXPECT_EQ(f.GetColor(0).color.GetPantoneID(), support::kSpotOrangeId);
        EXPECT_EQ(f.GetColor(0).color.GetDensity(), 70);
        EXPECT_EQ(f.GetColor(1).color.GetBlack(), 100);
        EXPECT_EQ(f.GetColor(1).position, 100);
        EXPECT_EQ(f.GetType(), ClrFountainFillType::Radial);
        // The file counts tenths of a degree and the port millionths: 900 * 100,000 = 90,000,000.
        EXPECT_EQ(f.GetAngle(), 90'000'000);
    }
    // A count that is not positive ends the play.
    EXPECT_EQ(Play(Body("@fF 0 0 0 0 0 0 0 -1\r\n@r 0 0 10 10 0 0")).result, 0);
}

// At 500 units to the inch one file unit is 1000 / 500 * 254 = 508 port units, so 10 becomes 5080
// both as a centre and as a pen width. A new @lyr ends the layer before it, and the end of the
// play ends the last.
TEST(OrbReading, ResolutionLayersAndStrings) {
    Played played =
        Play(Body("@mp 500\r\n@wd 10\r\n@uO 0 0 0 255\r\n@lyr \"One\"\r\n@r 10 10 4 4 0 0\r\n"
                  "@lyr \"Two\"\r\n@mp 0\r\n@r 10 10 4 4 0 0"));
    EXPECT_THAT(played.Ids(), ElementsAre(UDIMSG_BEGINLAYER, UDIMSG_RECTANGLE, UDIMSG_ENDLAYER, UDIMSG_BEGINLAYER,
                                          UDIMSG_RECTANGLE, UDIMSG_ENDLAYER));
    EXPECT_EQ(played.rectangles[0].centerX, 20 * 254);
    EXPECT_EQ(played.rectangles[1].centerX, 20 * 254);  // A resolution of 0 changes nothing.
    EXPECT_EQ(played.Only(UDIMSG_RECTANGLE)[0].outline->width, 20 * 254);
}

TEST(OrbReading, TheStreamAndTheCallbacksAreAsTheyWere) {
    // The tile takes the closing brace that Body adds, so the file ends with its body still open.
    // The callbacks must be put back after that too, and the rectangle before the tile makes the
    // result 1.
    const std::string text = "padding " + Body("@r 0 0 10 10 0 0\r\n@vF 1 2 3 4 5 6 7 8 9 10 {\r\n@r 1 1 1 1 0 0");
    TamUtils::Stream stream = TamUtils::MemStream::Create(std::vector<uint8_t>(text.begin(), text.end()));
    stream.SetPosition(8);
    Played played;
    support::RecordingBackEnd* backEnd = nullptr;
    const udi::PortPtr port = PortWithOwnCallbacks(played, backEnd);
    EXPECT_EQ(ORB2UDI_PlayFromFile(port.get(), stream), 1);
    EXPECT_EQ(stream.GetPosition(), 8u);
    const TOV_CALLBACK_DATA after = CallbacksOf(*port);
    EXPECT_EQ(after.userData, &played);
    EXPECT_EQ(after.drawVector, nullptr);
}

// The header's 0, 1000, 2000, 0 at 2000 units to the inch is halved to thousandths of an inch and
// returned with the smaller y first. In the measured case a box of 50 by 20 around 100, 100 runs
// from 75 to 125 and from 90 to 110, and half the pen width of 10 adds 5 on each side.
TEST(OrbReading, ExtentsComeFromTheHeaderOrTheRecords) {
    auto extents = [](const std::string& text) {
        tagRECT r{-1, -1, -1, -1};
        const int ok = ORB2UDI_PlayExtentsFromFile(
            TamUtils::MemStream::Create(std::vector<uint8_t>(text.begin(), text.end())), &r);
        return std::pair{ok, r};
    };
    EXPECT_EQ(extents(Body("@mp 2000\r\n@r 0 0 1 1 0 0")), (std::pair{1, tagRECT{0, 0, 1000, 500}}));
    // Measuring gives 0 without an @mp record, even with a rectangle in the header; playing needs
    // no such record.
    EXPECT_EQ(extents(Body("@r 0 0 1 1 0 0")).first, 0);
    // A header without a rectangle is measured.
    EXPECT_EQ(extents(Body("@mp 1000\r\n@uO 0 0 0 255\r\n@wd 10\r\n@r 100 100 50 20 0 0", "@PexorMF 401 0 0 0 0")),
              (std::pair{1, tagRECT{70, 85, 130, 115}}));
}

// A measured rectangle is in thousandths of an inch already, as the header's rectangle is once it is scaled.
TEST(OrbReading, MeasuredExtentsAreScaledOnce) {
    struct Case {
        const char* records;
        tagRECT rect;
    };
    // Scaling twice would turn the first case's 10 * 1000 / 500 = 20 into 40. In the second the
    // exact sides are 75 / 2 = 37.5 and 125 / 2 = 62.5, expected as 38 and 62.
    const Case cases[] = {
        {"@mp 500\r\n@m 10 10", {20, 20, 20, 20}},
        {"@mp 2000\r\n@r 100 100 50 20 0 0", {38, 45, 62, 55}},
        {"@mp 1000\r\n@t 100 100 10 0 3 0 0 0 \"AB\nABCD\"", {65, 100, 100, 130}},
    };
    for (const Case& c : cases) {
        const std::string text = Body(c.records, "@PexorMF 401 0 0 0 0");
        tagRECT r{-1, -1, -1, -1};
        EXPECT_EQ(ORB2UDI_PlayExtentsFromFile(TamUtils::MemStream::Create({text.begin(), text.end()}), &r), 1)
            << c.records;
        EXPECT_EQ(r, c.rect) << c.records;
    }
}

TEST(OrbReading, ABitmapFillTooLargeIsDroppedAndOneOfNoSizeEndsThePlay) {
    struct Case {
        const char* size;  ///< Width and height.
        int result;
        std::optional<TovFillType> fill;  ///< Of the rectangle after it; none when the play ended before it.
    };
    // A row of 32 pixels is four bytes, so 16383 rows make 65532 bytes, which is still taken, and
    // one more row is too much. No bits follow the numbers in these texts, yet the fill is made
    // for the sizes that fit.
    const Case cases[] = {
        {"8 2", 1, TovFillType::MonoBitmap},
        {"32 16383", 1, TovFillType::MonoBitmap},
        {"32 16384", 1, TovFillType::Uniform},  // 65536 bytes: dropped, the fill before it stays.
        {"0 2", 0, std::nullopt},
        {"8 -1", 0, std::nullopt},
        {"-5 4", 0, std::nullopt},
        {"-100 -2", 0, std::nullopt},  // A size of 16 bytes, but the fill takes no bitmap of negative width.
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const Played played = Play(Body(std::string("@uF 0 0 0 255\r\n@mbF 1 2 3 4 1 0 0 0 0 255 0 0 0 0 ") + c.size +
                                        "\r\n@r 0 0 10 10 0 0"));
        EXPECT_EQ(played.result, c.result);
        const auto rectangles = played.Only(UDIMSG_RECTANGLE);
        ASSERT_EQ(rectangles.size(), c.fill ? 1u : 0u);
        if (c.fill) {
            ASSERT_TRUE(rectangles[0].fill);
            EXPECT_EQ(rectangles[0].fill->GetType(), *c.fill);
        }
    }
}

TEST(OrbReading, ImagesWithoutRowsToReadAreMeasured) {
    // Measuring reads no rows, so an image of no size or one whose rows are not in the file still gives its box; the
    // play then stops at the image that cannot be made, after what came before it.
    const std::string noHeader = "@PexorMF 401 0 0 0 0";
    for (const char* image : {"@b8 0 300 400 0 0 1 0", "@b24 0 300 400 0 100000 100000 0"}) {
        SCOPED_TRACE(image);
        const std::string file = Body(std::string("@mp 1000\r\n@r 100 100 50 20 0 0\r\n") + image, noHeader);
        tagRECT r{-1, -1, -1, -1};
        EXPECT_EQ(ORB2UDI_PlayExtentsFromFile(TamUtils::MemStream::Create({file.begin(), file.end()}), &r), 1);
        // The rectangle's own box, 75 to 125 by 90 to 110, lies inside, so these sides come from
        // the image's place.
        EXPECT_EQ(r, (tagRECT{0, 0, 400, 300}));
        const Played played = Play(file);
        EXPECT_EQ(played.result, 0);
        EXPECT_THAT(played.Ids(), ElementsAre(UDIMSG_RECTANGLE));
    }
}

}  // namespace
}  // namespace orb_test

namespace orb_test {
namespace {

// A text of 402 characters is delivered as 399. The angles stand before the points, so the three
// that belong to the cut characters must be read past as well; left in place, the sevens would be
// taken for the first coordinates and seen[0].x would be 7 instead of 0.
TEST(OrbReading, ALongTextWithWidthsStepsOverTheAnglesItCuts) {
    std::string angles;
    std::string points;
    for (int i = 0; i < 402; ++i) {
        angles += " 7";
        points += " " + std::to_string(i) + " 5";
    }
    const std::string text = "@PexorMF 401 0 1 1 0\r\n{\r\n@tx 100\r\n \"" + std::string(402, 'a') + "\"\r\n" + angles +
                             "\r\n" + points + "\r\n}\r\n";
    static std::vector<tagPOINT> seen;
    seen.clear();
    ORBXCALLBACKFUNCTIONTABLE table;
    table.textWithWidths = [](int32_t, int32_t, int32_t, int32_t, int32_t, const char* t, const int32_t*,
                              const tagPOINT* p, void*) {
        seen.assign(p, p + std::strlen(t));
        return ORBResult{0};
    };
    // This call gives 0 for a play that succeeds, as the callback does, where ORB2UDI_PlayFromFile
    // gives 1.
    EXPECT_EQ(vek::orb::ORB2UDI_PlayStream(TamUtils::MemStream::Create(std::vector<uint8_t>(text.begin(), text.end())),
                                           table, nullptr),
              0);
    ASSERT_EQ(seen.size(), 399u);
    EXPECT_EQ(seen[0].x, 0);
    EXPECT_EQ(seen[398].x, 398);
    EXPECT_EQ(seen[398].y, 5);
}

vek::orb::OrbReader ReaderOf(const std::string& text) {
    return vek::orb::OrbReader(TamUtils::MemStream::Create({text.begin(), text.end()}));
}

// A keyword is matched whole and by case: @clp and @clpr are two words, @clpx is unknown rather
// than a clip region with a letter left over, and @M is not @m.
TEST(OrbReading, KeywordsAreTheirWholeWords) {
    const std::pair<std::string, int32_t> cases[] = {
        {"@c", vek::orb::kTokCurve},         {"@C", vek::orb::kTokCuspCurve},     {"@cl", vek::orb::kTokClose},
        {"@clp", vek::orb::kTokClip},        {"@clpr", vek::orb::kTokClipRegion}, {"@clpx", vek::orb::kTokUnknown},
        {"@", vek::orb::kTokUnknown},        {"@M", vek::orb::kTokUnknown},       {"@PexorMF", vek::orb::kTokHeader},
        {"@Te", vek::orb::kTokEndTextGroup}, {"@mbF", vek::orb::kTokMonoBitmap},  {"@mb", vek::orb::kTokUnknown},
    };
    for (const auto& [word, token] : cases)
        EXPECT_EQ(ReaderOf(word + " ").ReadToken(), token) << word;
}

TEST(OrbReading, NumbersConvertAsTheirTextDoes) {
    // Runs of at most ten characters, the most that one number takes.
    std::vector<std::string> runs = {"0",    "-0",  "+7",         "-",          "+",          "+-5",       "5-3",
                                     "0042", "--1", "2147483647", "2147483648", "9999999999", "-999999999"};
    std::mt19937 random(3);
    for (int i = 0; i < 500; ++i) {
        std::string run;
        // The length, 1 to 10, is drawn once when the loop starts. About a quarter of the picks
        // choose from all twelve characters and so may give a sign; the rest give a digit.
        for (size_t length = 1 + random() % 10; run.size() < length;)
            run += "0123456789+-"[random() % (random() % 4 == 0 ? 12 : 10)];
        runs.push_back(run);
    }
    std::string text;
    for (const std::string& run : runs)
        text += run + " ";
    // One reader takes the whole list, so a number that read too far or stopped short would spoil
    // those after it.
    vek::orb::OrbReader in = ReaderOf(text);
    for (const std::string& run : runs) {
        int32_t value = 12345;
        ASSERT_TRUE(in.ReadNumber(value)) << run;
        EXPECT_EQ(value, vek::Atoi(run)) << run;
    }
}

TEST(OrbReading, StringsReadBackWhatTheWriterEscapesAndBreaks) {
    // The writer escapes a quote or a backslash as a pair and breaks a long line with a backslash and a line end,
    // also right before such a pair: the character after a break is read as any other, escapes included.
    const std::pair<std::string, std::string> cases[] = {
        {"\"a\\\"b\"", "a\"b"},     {"\"a\\\\b\"", "a\\b"},           {"\"a\\nb\"", "a\nb"},
        {"\"ab\\\r\ncd\"", "abcd"}, {"\"ab\\\r\n\\\"cd\"", "ab\"cd"}, {"\"ab\\\r\n\\\\cd\"", "ab\\cd"},
        {"\"ab\\\r\n\"", "ab"},     {"\"ab\r\ncd\"", "ab\r\ncd"},
    };
    for (const auto& [text, expected] : cases) {
        vek::orb::OrbReader in = ReaderOf(text + " 7 ");
        char buffer[32] = {};
        ASSERT_TRUE(in.ReadString(buffer, sizeof buffer)) << text;
        EXPECT_EQ(std::string(buffer), expected) << text;
        int32_t after = 0;
        EXPECT_TRUE(in.ReadNumber(after) && after == 7) << text;  // The reader ends after the closing quote.
    }
}

TEST(OrbReading, AnArrayEndsAtItsOwnClosingBracket) {
    // The last byte of an array may be a bracket itself; what follows the array's own bracket is read on.
    const std::string array = "[ 0 3 a]]]@r 1 2 3 4 0 0";
    // Stepping over has to go by the count of 3 and not by the first closing bracket, or the
    // second data byte would be taken for the end of the array.
    vek::orb::OrbReader stepped = ReaderOf(array);
    EXPECT_EQ(stepped.ReadToken(), vek::orb::kTokRectangle);
    vek::orb::OrbReader read = ReaderOf(array);
    uint8_t bytes[3] = {};
    read.ReadArray(bytes, sizeof bytes, 3);
    EXPECT_EQ(std::string(bytes, bytes + 3), "a]]");
    EXPECT_EQ(read.ReadToken(), vek::orb::kTokRectangle);
    const Played played = Play(Body("@b8 0 100 200 0 3 1 0 <" + std::string(1536, '0') + "> " + array));
    EXPECT_THAT(played.Ids(), ElementsAre(UDIMSG_IMAGE, UDIMSG_RECTANGLE));
}

}  // namespace
}  // namespace orb_test
