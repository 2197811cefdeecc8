// Damaged and hostile files end in a result, without a crash, a hang or a leak.
#include <cmath>
#include <numbers>
#include <random>

#include "import/metafile/orb/play_support.h"
#include "import/metafile/orb/player.h"
#include "support/failing_allocation.h"

namespace orb_test {
namespace {

const std::string kFixture =
    "@PexorMF 401 0 1000 2000 0\r\n{\r\n@mp 500\r\n@uO 0 0 0 255 \"Test Orange\" 80\r\n@wd 10\r\n@dt 2 3 4\r\n"
    "@fF 900 0 0 5 1 20 0 2 0 0 0 0 0 0 0 0 255 100\r\n@u\r\n@m 0 0\r\n@c 10 0 20 10 30 0\r\n@l 5 5\r\n@cl\r\n@p\r\n"
    "@U\r\n@mbF 1 2 3 4 1 0 0 0 0 255 0 0 0 0 8 2 < 01020304 05060708 >\r\n\r\n@r 1 2 3 4 5 6\r\n"
    "@e 1 2 3 4 5 6 1 8\r\n@vF 1 2 3 4 5 6 7 8 9 10\r\n@r 1 1 1 1 0 0\r\n}\r\n\r\n"
    "@b24 0 10 10 0 2 2 1\r\n <ff010203 01040506 00 >\r\n@b8 0 10 10 0 1 1 0\r\n <" +
    std::string(1536, '1') +
    " > [ 0 4 \x01\x02\x03\x04 ]\r\n@lyr \"L\"\r\n@Ts 0 0 1 1\r\n@tx 100\r\n \"ab\"\r\n 0 10\r\n 1 1 2 2\r\n"
    "@Te\r\n@clp 1 1 100 100\r\n@l 200 200\r\n@l 300 300\r\n@p\r\n}\r\n";

TEST(OrbHostile, MutatedFilesEndInAResult) {
    std::mt19937 random(21);
    std::uniform_int_distribution<int> byte(0, 255);
    const std::string specials = "@{}<>[]\"\\%-0123456789 \r\n";
    for (int round = 0; round < 1500; ++round) {
        std::string text = kFixture;
        const int edits = 1 + round % 8;
        for (int e = 0; e < edits; ++e) {
            const size_t at = std::uniform_int_distribution<size_t>(0, text.size() - 1)(random);
            switch (random() % 4) {
                case 0: text[at] = static_cast<char>(byte(random)); break;
                case 1: text[at] = specials[random() % specials.size()]; break;
                case 2: text.erase(at, std::min<size_t>(text.size() - at, random() % 16)); break;
                default: text.insert(at, std::to_string(static_cast<int32_t>(random())));
            }
            if (text.empty())
                text = "@";
        }
        const Played played = Play(text);
        EXPECT_TRUE(played.result == 0 || played.result == 1);
    }
    for (size_t cut = 0; cut < kFixture.size(); cut += 3)
        Play(kFixture.substr(0, cut));
    tagRECT r{};
    EXPECT_EQ(ORB2UDI_PlayExtentsFromFile({}, &r), 0);
    EXPECT_EQ(ORB2UDI_PlayFromFile(nullptr, {}), 0);
}

TEST(OrbHostile, ExtremeValuesAreMeasuredWithoutOverflow) {
    // A header without a rectangle has the records measured, where the largest numbers meet.
    for (const char* record : {"@r -2147483647 2147483647 2147483647 2147483647 0 0",
                               "@e 2147483647 -2147483647 2147483647 2147483647 0 0 0 450",
                               "@t 2147483647 2147483647 2147483647 900 3 0 0 0 \"ab\nc\"",
                               "@uO 0 0 0 255\r\n@wd 2147483647\r\n@m -2147483647 2147483647\r\n@p"}) {
        SCOPED_TRACE(record);
        const Played played = Play(std::string("@PexorMF 401 0 0 0 0\r\n{\r\n") + record + "\r\n}\r\n");
        EXPECT_TRUE(played.result == 0 || played.result == 1);
    }
}

TEST(OrbHostile, TheRowDecoderStaysInItsBuffers) {
    std::mt19937 random(7);
    for (int round = 0; round < 5000; ++round) {
        std::vector<uint8_t> encoded(random() % 64);
        for (uint8_t& b : encoded)
            b = static_cast<uint8_t>(random());
        std::vector<uint8_t> out(random() % 40);
        const int32_t bits = round % 2 ? 24 : 8;
        const size_t n = PackBitsDecodeRow(bits, encoded.data(), encoded.size(), out.data(), out.size());
        EXPECT_LE(n, out.size());
    }
}

/// A player that the test drives through its table, on a port that keeps what it is sent.
class OrbDriven : public ::testing::Test {
protected:
    void SetUp() override {
        backEnd = KeepingBackEnd(played);
        port.reset(UDICreatePort(backEnd, {}));
        t = ORB2UDI_StartPlayFromCallbacks(port.get());
        ASSERT_NE(t, nullptr);
    }
    void TearDown() override { ORB2UDI_EndPlayFromCallbacks(); }

    Played played;
    support::RecordingBackEnd* backEnd = nullptr;
    udi::PortPtr port;
    ORBXCALLBACKFUNCTIONTABLE* t = nullptr;
};

TEST_F(OrbDriven, SlotsWithoutAPlayerOrOutOfOrderAnswer16) {
    const ORBXCALLBACKFUNCTIONTABLE table = *t;
    EXPECT_EQ(ORB2UDI_EndPlayFromCallbacks(), 1);
    // No player: the handlers have no state to work on.
    EXPECT_EQ(table.rectangle(0, 0, 1, 1, 0, 0, nullptr), 16);
    EXPECT_EQ(table.dashes(-1, nullptr, nullptr), 16);
    ASSERT_NE(ORB2UDI_StartPlayFromCallbacks(port.get()), nullptr);
    const uint8_t row[4] = {};
    EXPECT_EQ(table.row(kOrbRowsHex, row, 4, nullptr), 16);
    EXPECT_EQ(table.endRows(kOrbRowsHex, nullptr), 16);
    EXPECT_EQ(table.dashes(-1, nullptr, nullptr), 16);
    EXPECT_EQ(table.header(0, nullptr, nullptr), 0);
    EXPECT_EQ(table.close(nullptr), 2);
    EXPECT_EQ(table.image(8, 0, 10, 10, 0, 2, 2, 0, nullptr, nullptr), 0);
    EXPECT_EQ(table.row(kOrbRowsHex, row, 1, nullptr), 16);                  // Shorter than its pixels.
    EXPECT_EQ(table.image(24, 0, 10, 10, 0, 1, 1, 0, nullptr, nullptr), 0);  // Replaces the first.
    EXPECT_EQ(table.row(kOrbRowsHex, row, 4, nullptr), 0);
    EXPECT_EQ(table.row(kOrbRowsHex, row, 4, nullptr), 16);  // More rows than the height.
    EXPECT_EQ(table.move(0, 0, nullptr), 0);
    EXPECT_EQ(table.line(10, 0, 1, nullptr), 0);
    EXPECT_EQ(table.line(10, 10, 1, nullptr), 0);
    EXPECT_EQ(table.close(nullptr), 0);
    EXPECT_EQ(table.pathEnd(nullptr), 0);
    EXPECT_EQ(ORB2UDI_EndPlayFromCallbacks(), 1);
    const auto paths = backEnd->log->Only(UDIMSG_POLYCURVE);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].nodeTypes, (std::vector<NODETYPE>{0x0C, 0x44, 0x44, 0x48}));
}

// A rectangle's or an ellipse's box is that of its corners, half the size rounded up, turned about the centre; a
// path is held inside a clip rectangle only when all four of its values are set.
TEST_F(OrbDriven, ShapesTakeTheBoxOfTheirTurnedCornersAndPathsKeepInsideTheClip) {
    EXPECT_EQ(t->rectangle(10, 20, 3, 4, 0, 0, nullptr), 0);
    EXPECT_EQ(t->rectangle(0, 0, 2, 2, 0, 450, nullptr), 0);
    EXPECT_EQ(t->ellipse(0, 0, 2, 2, 0, 3600, 0, 450, nullptr), 0);
    const tagRECT open{0, 10, 20, 0};
    const tagRECT closed{1, 10, 20, 1};
    const tagPOINT points[] = {{2, 2}, {30, 2}, {30, 8}};
    const NODETYPE types[] = {0x0C, 0x44, 0x48};
    for (const tagRECT& clip : {open, closed}) {
        EXPECT_EQ(t->clip(&clip, nullptr), 0);
        EXPECT_EQ(t->path(points, types, 3, nullptr), 0);
    }
    EXPECT_EQ(ORB2UDI_EndPlayFromCallbacks(), 1);

    const auto rectangles = backEnd->log->Only(UDIMSG_RECTANGLE);
    const auto ellipses = backEnd->log->Only(UDIMSG_ELLIPSE);
    ASSERT_EQ(rectangles.size(), 2u);
    ASSERT_EQ(ellipses.size(), 1u);
    EXPECT_EQ(rectangles[0].box, (tagRECT{2540 - 381, 5080 + 508, 2540 + 381, 5080 - 508}));
    // A square of 508 turned by 45 degrees reaches 254 times the root of two from its centre.
    const int32_t reach = static_cast<int32_t>(std::lround(254 * std::numbers::sqrt2));
    for (const auto& turned : {rectangles[1], ellipses[0]}) {
        ASSERT_TRUE(turned.box);
        EXPECT_NEAR(turned.box->left, -reach, 1);
        EXPECT_NEAR(turned.box->top, reach, 1);
        EXPECT_NEAR(turned.box->right, reach, 1);
        EXPECT_NEAR(turned.box->bottom, -reach, 1);
    }
    const auto paths = backEnd->log->Only(UDIMSG_POLYCURVE);
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0].points[1].x, 30 * 254);
    EXPECT_EQ(paths[0].box, (tagRECT{2 * 254, 8 * 254, 30 * 254, 2 * 254}));
    EXPECT_EQ(paths[1].points[1].x, 20 * 254);
    EXPECT_EQ(paths[1].points[2].x, 20 * 254);
    EXPECT_EQ(paths[1].points[0].x, 2 * 254);
    EXPECT_EQ(paths[1].box, (tagRECT{2 * 254, 8 * 254, 20 * 254, 2 * 254}));
}

// A caller that builds a path segment by segment is told 2 when a segment cannot be taken: a close with no move
// before it, a move into a full buffer (even one that would replace the move before it), and an image that cannot
// be made of its size.
TEST_F(OrbDriven, SegmentsAndImagesThatCannotBeTakenAnswer2) {
    EXPECT_EQ(t->line(10, 0, 1, nullptr), 0);
    EXPECT_EQ(t->line(10, 10, 1, nullptr), 0);
    EXPECT_EQ(t->close(nullptr), 2);
    EXPECT_EQ(t->pathEnd(nullptr), 0);
    EXPECT_EQ(t->move(0, 0, nullptr), 0);
    for (int i = 1; i < 8063; ++i)
        ASSERT_EQ(t->line(i, 0, 1, nullptr), 0);
    EXPECT_EQ(t->move(5, 5, nullptr), 0);  // The 8064th point.
    EXPECT_EQ(t->move(6, 6, nullptr), 2);
    EXPECT_EQ(t->pathEnd(nullptr), 0);
    for (const auto& [width, height] : {std::pair{0, 1}, {1, 0}, {-3, 2}})
        EXPECT_EQ(t->image(8, 0, 10, 10, 0, width, height, 0, nullptr, nullptr), 2) << width << " x " << height;
    EXPECT_EQ(ORB2UDI_EndPlayFromCallbacks(), 1);
    const auto paths = backEnd->log->Only(UDIMSG_POLYCURVE);
    ASSERT_EQ(paths.size(), 2u);
    // The first path gets a move in front; the second keeps its last move where it was.
    EXPECT_EQ(paths[0].nodeTypes, (std::vector<NODETYPE>{0x04, 0x44, 0x44}));
    ASSERT_EQ(paths[1].points.size(), 8064u);
    EXPECT_EQ(paths[1].points.back().x, 5 * 254);
}

// Each allocation of a play fails in turn: the play ends with a result, puts the port's callbacks back and lets no
// exception out; the play in which none fails draws the fixture.
TEST(OrbHostile, APlayThatRunsOutOfMemoryEndsInAResult) {
    const std::vector<uint8_t> bytes(kFixture.begin(), kFixture.end());
    int failures = 0;
    for (int allowed = 0;; ++allowed) {
        SCOPED_TRACE(allowed);
        Played played;
        support::RecordingBackEnd* backEnd = nullptr;
        const udi::PortPtr port = PortWithOwnCallbacks(played, backEnd);
        // The port's log has room for every message, so that the port itself takes the callbacks back.
        backEnd->log->messages.reserve(64);
        TamUtils::Stream stream = TamUtils::MemStream::Create(bytes);
        int result = -1;
        bool threw = false;
        bool failed = false;
        {
            const support::FailingAllocation failing(allowed);
            try {
                result = ORB2UDI_PlayFromFile(port.get(), stream);
            } catch (...) {
                threw = true;
            }
            failed = failing.Failed();
        }
        EXPECT_FALSE(threw);
        EXPECT_EQ(CallbacksOf(*port).userData, &played);
        if (!failed) {
            EXPECT_EQ(result, 1);
            EXPECT_GE(backEnd->log->Only(UDIMSG_POLYCURVE).size(), 2u);
            break;
        }
        ++failures;
        EXPECT_TRUE(result == 0 || result == 1);
    }
    EXPECT_GT(failures, 0);

    // The other ways in answer their failure value.
    for (int allowed = 0;; ++allowed) {
        SCOPED_TRACE(allowed);
        TamUtils::Stream stream = TamUtils::MemStream::Create(bytes);
        tagRECT r{};
        ORBXCALLBACKFUNCTIONTABLE* table = nullptr;
        bool threw = false;
        bool failed = false;
        {
            const support::FailingAllocation failing(allowed);
            try {
                ORB2UDI_PlayExtentsFromFile(stream, &r);
                table = ORB2UDI_StartPlayFromCallbacks(nullptr);
                if (table)
                    table->move(0, 0, nullptr);
            } catch (...) {
                threw = true;
            }
            failed = failing.Failed();
        }
        EXPECT_FALSE(threw);
        ORB2UDI_EndPlayFromCallbacks();
        if (!failed)
            break;
    }
}

// The table's empty slots go on; a port's answers become the player's codes, and one that leaves a drawing to the
// port below ends the loop with the stop code.
TEST_F(OrbDriven, EmptySlotsGoOnAndPortAnswersMapToPlayerCodes) {
    EXPECT_EQ(t->count, 44);
    EXPECT_EQ(t->miterLimit(5, nullptr), 0);
    EXPECT_EQ(t->openBody(nullptr), 0);
    EXPECT_EQ(t->closeBody(nullptr), 0);
    EXPECT_EQ(t->clipRegion(3, nullptr), 0);
    EXPECT_EQ(t->evenOdd(nullptr), 0);
    for (const auto& [in, out] : std::vector<std::pair<int, int>>{{0, 0},
                                                                  {50, 14},
                                                                  {202, 14},
                                                                  {353, 14},
                                                                  {200, 12},
                                                                  {300, 12},
                                                                  {502, 12},
                                                                  {201, 2},
                                                                  {302, 2},
                                                                  {257, 6},
                                                                  {259, 6},
                                                                  {351, 6},
                                                                  {352, 6},
                                                                  {301, 5},
                                                                  {303, 1},
                                                                  {350, 4},
                                                                  {100, 16},
                                                                  {258, 16},
                                                                  {700, 16}}) {
        EXPECT_EQ(vek::orb::ORB2UDI_MapResult(static_cast<UDI_RC>(in)), out) << in;
    }
    backEnd->script.Fail(UDIMSG_RECTANGLE, UDIRC_NOTHANDLED).Fail(UDIMSG_POLYCURVE, UDIRC_NOTHANDLED);
    EXPECT_EQ(t->uniformFill(0, 0, 0, 255, nullptr, 100, nullptr), 0);
    EXPECT_EQ(t->rectangle(500, 500, 1000, 1000, 0, 0, nullptr), 14);
    EXPECT_EQ(t->move(0, 0, nullptr), 0);
    EXPECT_EQ(t->line(100, 100, 0, nullptr), 0);
    EXPECT_EQ(t->line(100, 0, 0, nullptr), 0);
    EXPECT_EQ(t->pathEnd(nullptr), 14);
}

}  // namespace
}  // namespace orb_test
