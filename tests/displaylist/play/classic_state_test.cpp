// Layers, groups, clipping regions and drawing modes played from classic display lists.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "displaylist/play/classic_file.h"
#include "displaylist/play/player.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include "displaylist/play/play_support.h"
#include "support/recording_port.h"
#include "vekgfx/core/object_properties.h"
#include "vekgfx/core/url.h"

namespace {

using classic_test::Bytes;
using classic_test::ClassicFile;
using classic_test::Commands;
using ::testing::ElementsAre;

/// Plays one page of `commands` after its begin-page record, and gives what the port saw after the colour context.
std::vector<support::RecordedMessage> PlayPage(ClassicFile::Form form, const std::function<void(Commands&)>& commands) {
    // The wanted commands sit between a begin-page and an end-page record, so a caller writes just
    // the records it is about. The frame is the same for each caller, which lets the trimming
    // below take it off again.
    ClassicFile file(form);
    file.Page([&](Commands& page) {
        page.BeginPage({0, 100, 100, 0});
        commands(page);
        page.EndPage();
    });
    const auto player = BUDICreateClassicPlayer(TamUtils::MemStream::Create(file.Bytes()), nullptr, {});
    // Without a player the list stays empty, so a caller that compares ids or a count fails there
    // instead of on a null pointer.
    if (!player)
        return {};
    classic_test::ViewerPort port;
    EXPECT_EQ(player->PlayFile(&port), UDIRC_OK);
    std::vector<support::RecordedMessage> messages = port.log->messages;
    // Cuts everything up to and including the first colour context: BEGINPAGE,
    // SETSOURCECOLORCONTEXT, X, ENDPAGE becomes X, ENDPAGE. If no context was sent, `start` is the
    // end and the erase below gets an empty range, so the whole log stays visible.
    const auto start = std::find_if(messages.begin(), messages.end(),
                                    [](const auto& m) { return m.id == UDIMSG_SETSOURCECOLORCONTEXT; });
    messages.erase(messages.begin(), start == messages.end() ? start : start + 1);
    // The closing end-page goes as well, but just when it is the last message. A page that ended
    // in another way keeps its tail for the caller to see.
    if (!messages.empty() && messages.back().id == UDIMSG_ENDPAGE)
        messages.pop_back();
    return messages;
}

std::vector<UDIMSG_TYPE> IdsOf(const std::vector<support::RecordedMessage>& messages) {
    std::vector<UDIMSG_TYPE> ids;
    for (const auto& message : messages)
        ids.push_back(message.id);
    return ids;
}

// Each case is played in both file forms as one add (88) and one remove (89). The recorded add
// message then has to show the kind, the mode and, where the kind has them, the coordinates.
TEST(ClassicState, ClipRegionsComeBackWithTheirKinds) {
    struct Case {
        // `what` names the case in failure output. `values` are in stored order, and for code 4
        // the first of them is the point count, not a coordinate.
        const char* what;
        uint16_t code;
        std::vector<int16_t> values;
        UDIRGN::Kind kind;
    };
    const std::vector<Case> cases = {
        {"code 1 is a band in y", 1, {3, 7}, UDIRGN::Kind::YRange},
        {"code 2 is a band in x", 2, {3, 7}, UDIRGN::Kind::XRange},
        {"a rectangle is stored left, top, right, bottom", 3, {1, 9, 5, 2}, UDIRGN::Kind::Rectangle},
        {"a path without points clips everything", 4, {0}, UDIRGN::Kind::Path},
        {"code 0 clips nothing", 0, {}, UDIRGN::Kind::None},
    };
    for (const auto form : {ClassicFile::kNarrow, ClassicFile::kWide}) {
        for (const Case& c : cases) {
            const auto messages = PlayPage(form, [&](Commands& page) {
                // The narrow record is a plain run of fields, region first. The wide one puts the
                // region in tag 1 and the two values after it in tag 2, and needs the closing
                // EndTags.
                page.Command(88, [&](Bytes& b) {
                    const auto region = [&](Bytes& r) {
                        r.U16(c.code);
                        for (size_t i = 0; i < c.values.size(); ++i) {
                            // A path's point count is 16 bits in both forms, while coordinates are
                            // 16 bits in the narrow form and 32 in the wide one. Writing the count
                            // as 32 bits would shift what follows it in a wide record.
                            const bool count = c.code == 4 && i == 0;
                            if (count || form == ClassicFile::kNarrow)
                                r.I16(c.values[i]);
                            else
                                r.I32(c.values[i]);
                        }
                    };
                    if (form == ClassicFile::kNarrow) {
                        region(b);
                        b.U16(2).U16(1);
                        // Leaves before the tags below, which belong to the wide form.
                        return;
                    }
                    Commands::Tag(b, 1, region);
                    Commands::Tag(b, 2, [](Bytes& t) { t.U16(2).U16(1); });
                    Commands::EndTags(b);
                });
                page.Command(89);
            });
            ASSERT_EQ(IdsOf(messages),
                      (std::vector<UDIMSG_TYPE>{UDIMSG_ADDCLIPPINGREGION, UDIMSG_REMOVELASTCLIPPINGREGION}))
                << c.what;
            // Asserted rather than expected, because the next line dereferences the region.
            ASSERT_TRUE(messages[0].region) << c.what;
            const UDIRGN& region = *messages[0].region;
            EXPECT_EQ(region.kind, c.kind) << c.what;
            EXPECT_EQ(messages[0].clipMode, kClipModeIntersect) << c.what;
            // Narrow coordinates reach the port multiplied by 254, wide ones as stored. The band
            // {3, 7} is therefore {762, 1778} in the narrow form and {3, 7} in the wide one; the
            // narrow rectangle is {254, 2286, 1270, 508}.
            const int32_t scale = form == ClassicFile::kNarrow ? 254 : 1;
            // Path and None carry no coordinates in these cases, so for them the kind and mode
            // checks above are the whole test.
            if (c.kind == UDIRGN::Kind::XRange || c.kind == UDIRGN::Kind::YRange) {
                EXPECT_EQ(region.range, (UDIRGN::Range{3 * scale, 7 * scale})) << c.what;
            } else if (c.kind == UDIRGN::Kind::Rectangle) {
                EXPECT_EQ(region.rect.ToRect(), (tagRECT{1 * scale, 9 * scale, 5 * scale, 2 * scale})) << c.what;
            }
        }
    }

    // A wide record without its region clips nothing, so the removal after it still pairs with it.
    const auto messages = PlayPage(ClassicFile::kWide, [](Commands& page) {
        // The record has tag 2 but no tag 1. An add still has to go out, with a region of kind
        // None, or the removal below would have nothing to pair with.
        page.Command(88, [](Bytes& b) {
            Commands::Tag(b, 2, [](Bytes& t) { t.U16(2).U16(1); });
            Commands::EndTags(b);
        });
        page.Command(89);
    });
    ASSERT_EQ(IdsOf(messages), (std::vector<UDIMSG_TYPE>{UDIMSG_ADDCLIPPINGREGION, UDIMSG_REMOVELASTCLIPPINGREGION}));
    ASSERT_TRUE(messages[0].region);
    EXPECT_EQ(messages[0].region->kind, UDIRGN::Kind::None);
    EXPECT_EQ(messages[0].clipMode, kClipModeIntersect);
}

TEST(ClassicState, OnlyClipsThatWentInAreRemoved) {
    // An outer clip, an inner one that does not go in, and the two removals: the first removal pairs with the inner
    // clip, so it must not take the outer clip away.
    const auto rectangle = [](Commands& page, uint16_t code) {
        // The same four coordinates and trailing values follow whatever the code, so the outer and
        // inner records differ in nothing but the code. Code 9 is the one that cannot be read.
        page.Command(88, [&](Bytes& b) {
            b.U16(code).I16(1).I16(9).I16(5).I16(2);
            b.U16(2).U16(1);
        });
    };
    struct Case {
        const char* what;
        uint16_t innerCode;
        bool portRefuses;
    };
    const std::vector<Case> cases = {
        {"an inner record that cannot be read", 9, false},
        {"an inner clip that the port refuses", 3, true},
    };
    // Both cases play the same page: outer add, inner add, two removals. They differ in where the
    // inner clip is lost, before the port is asked or by the port's own answer.
    for (const Case& c : cases) {
        ClassicFile file(ClassicFile::kNarrow);
        file.Page([&](Commands& page) {
            page.BeginPage({0, 100, 100, 0});
            rectangle(page, 3);
            rectangle(page, c.innerCode);
            page.Command(89);
            page.Command(89);
            page.EndPage();
        });
        classic_test::ViewerPort port;
        if (c.portRefuses)
            port.script.FailAt(UDIMSG_ADDCLIPPINGREGION, UDIRC_FAILED, 1);
        // Losing the inner clip does not fail the play: an unreadable clip record and a refused
        // clip both still end in UDIRC_OK.
        ASSERT_EQ(classic_test::PlayWhole(file.Bytes(), port), UDIRC_OK) << c.what;
        std::vector<UDIMSG_TYPE> clips;
        // The whole log holds page messages as well, so the clip messages are picked out before
        // comparing.
        for (const auto& message : port.log->messages) {
            if (message.id == UDIMSG_ADDCLIPPINGREGION || message.id == UDIMSG_REMOVELASTCLIPPINGREGION)
                clips.push_back(message.id);
        }
        // A refused clip was still offered to the port and is in its log, so that case has two
        // adds; an unreadable one never gets that far and leaves one. Both have a single removal,
        // since one clip went in and the other removal is swallowed.
        std::vector<UDIMSG_TYPE> expected = {UDIMSG_ADDCLIPPINGREGION};
        if (c.portRefuses)
            expected.push_back(UDIMSG_ADDCLIPPINGREGION);
        expected.push_back(UDIMSG_REMOVELASTCLIPPINGREGION);
        EXPECT_EQ(clips, expected) << c.what;
    }
}

// Nests an object in a group in a layer, in the wide form. What matters is the order of the begin
// and end messages; payloads are checked by other tests.
TEST(ClassicState, LayersAndGroupsFrameTheirContent) {
    const auto messages = PlayPage(ClassicFile::kWide, [](Commands& page) {
        page.Command(11, [](Bytes& b) {
            Commands::Tag(b, 1,
                          [](Bytes& t) { t.StoredU16(1).StoredU16(1).StoredU32(0).StoredU32(7).I16(3).Text("Ink"); });
            Commands::Tag(b, 2, [](Bytes& t) { t.U16(1); });
            Commands::Tag(b, 3, [](Bytes& t) { t.U8(0); });
            // The display block mixes plain fields and a nested tag list for its colour. That
            // inner list needs its own EndTags before the plain fields resume, or the reader would
            // take the bytes after it for more tags.
            Commands::Tag(b, 5, [](Bytes& t) {
                t.U8(1).U8(0).U8(1);
                Commands::Tag(t, 1, [](Bytes& c) { c.U8(5).U8(5); });
                Commands::Tag(t, 2, [](Bytes& c) { c.U8(1).U8(2).U8(3); });
                Commands::EndTags(t);
                t.U8(4).U16(5).U8(6);
            });
            Commands::EndTags(b);
        });
        page.Command(13, [](Bytes& b) {
            // Growing the buffer appends 26 zero bytes after whatever is already in it, which
            // serves as the group's first tag.
            Commands::Tag(b, 1, [](Bytes& t) { t.data.resize(t.size() + 26, 0); });
            Commands::EndTags(b);
        });
        // An object with an empty tag list has no properties, so its begin sends nothing. Its end
        // (26) is still sent, hence an ENDOBJECT without a BEGINOBJECT in the expected list.
        page.Command(25, [](Bytes& b) { Commands::EndTags(b); });

        page.Command(26);
        page.Command(14);
        page.Command(12);
    });
    EXPECT_THAT(IdsOf(messages),
                ElementsAre(UDIMSG_BEGINLAYER, UDIMSG_BEGINGROUP, UDIMSG_ENDOBJECT, UDIMSG_ENDGROUP, UDIMSG_ENDLAYER));
}

/// The begin-layer payload that a wide layer record of `body` sends, with copies of what it points to.
struct SeenLayer {
    UDI_RC result = UDIRC_FAILED;
    // A shallow copy: what its pointers refer to is the player's and is not to be read after the
    // play. Use `name` and `color` below for those.
    UDIBeginLayerStruct payload;
    std::u16string name;
    // Empty when the payload came without a colour.
    std::optional<CLR_COLORSPEC> color;
};

// Plays a page with one layer whose tag 1 holds the narrow name "Ink". `body` adds further tags to
// the same record and must leave the list open, as EndTags follows it here.
SeenLayer PlayLayer(const std::function<void(Bytes&)>& body) {
    ClassicFile file(ClassicFile::kWide);
    file.Page([&](Commands& page) {
        page.BeginPage({0, 100, 100, 0});
        page.Command(11, [&](Bytes& b) {
            Commands::Tag(b, 1,
                          [](Bytes& t) { t.StoredU16(1).StoredU16(1).StoredU32(0).StoredU32(7).I16(3).Text("Ink"); });
            body(b);
            Commands::EndTags(b);
        });
        page.Command(12);
        page.EndPage();
    });
    classic_test::ViewerPort port;
    SeenLayer seen;
    // Runs while the message is being sent, which is when the payload's pointers can be followed.
    // The id has to be tested first, because the payload's type depends on it.
    port.script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        if (id != UDIMSG_BEGINLAYER)
            return;
        seen.payload = *static_cast<UDIBeginLayerStruct*>(payload);
        seen.name = seen.payload.name;
        if (seen.payload.color)
            seen.color = *seen.payload.color;
    };
    seen.result = static_cast<UDI_RC>(classic_test::PlayWhole(file.Bytes(), port));
    return seen;
}

TEST(ClassicState, LayerPayloadsCarryTheDisplayBlock) {
    const SeenLayer seen = PlayLayer([](Bytes& b) {
        // The count of 3 includes the closing zero: 'I', 'n', 0 gives the name "In".
        Commands::Tag(b, 4, [](Bytes& t) { t.U32(3).U16('I').U16('n').U16(0); });
        Commands::Tag(b, 5, [](Bytes& t) {
            // The three flags come out in this order as visible 0, printable 1 and locked 1.
            t.U8(0).U8(1).U8(1);
            Commands::Tag(t, 1, [](Bytes& c) { c.U8(5).U8(5); });
            Commands::Tag(t, 2, [](Bytes& c) { c.U8(1).U8(2).U8(3); });
            Commands::EndTags(t);
            // Stored as 8, 16 and 8 bits and widened to the three 32-bit host values. Three
            // different numbers make a swap or a wrong width show up.
            t.U8(4).U16(5).U8(6);
        });
    });
    ASSERT_EQ(seen.result, UDIRC_OK);
    EXPECT_EQ(seen.name, u"In") << "the wide name replaces the narrow one";
    EXPECT_EQ(seen.payload.visible, 0u);
    EXPECT_EQ(seen.payload.printable, 1u);
    EXPECT_EQ(seen.payload.locked, 1u);
    EXPECT_EQ(seen.color, CLR_COLORSPEC::MakeRGB(1, 2, 3)) << "stored red first";
    EXPECT_EQ(seen.payload.hostValues, (std::array<uint32_t, 3>{4, 5, 6}));
}

// A wide name replaces the narrow one only when it has characters; without the display block the layer keeps the
// player's preset.
TEST(ClassicState, AnEmptyWideLayerNameLeavesTheNarrowOne) {
    struct Case {
        uint32_t wideCount;
        std::u16string name;
    } cases[] = {{3, u"In"}, {0, u"Ink"}};
    for (const Case& test : cases) {
        // The record has no tag 5, so the three flags checked below cannot come from the file.
        const SeenLayer seen = PlayLayer([&](Bytes& b) {
            Commands::Tag(b, 4, [&](Bytes& t) {
                // With a count of 0 nothing follows, not even a closing zero. With 3 the
                // characters follow as in the display block test.
                t.U32(test.wideCount);
                if (test.wideCount != 0)
                    t.U16('I').U16('n').U16(0);
            });
        });
        ASSERT_EQ(seen.result, UDIRC_OK) << test.wideCount;
        EXPECT_EQ(seen.name, test.name) << test.wideCount;
        EXPECT_EQ(seen.payload.visible, 1u) << test.wideCount;
        EXPECT_EQ(seen.payload.printable, 1u) << test.wideCount;
        EXPECT_EQ(seen.payload.locked, 0u) << test.wideCount;
    }
}

// Feeds stored mode bytes through two commands in the wide form and compares just the value each
// message carries, in playing order.
TEST(ClassicState, DrawAndFillModesBecomeThePortsValues) {
    const auto messages = PlayPage(ClassicFile::kWide, [](Commands& page) {
        // Draw modes 0 and 2 reach the port as 1 and 3, one higher than stored. The 9 is no known
        // mode and comes out as 2.
        for (const uint8_t stored : {0, 2, 9}) {
            page.Command(105, [&](Bytes& b) {
                Commands::Tag(b, 1, [&](Bytes& t) { t.U8(stored); });
                Commands::EndTags(b);
            });
        }
        // Fill mode 1 becomes 2 by the same step of one, and the unknown 5 falls back to 1.
        for (const uint8_t stored : {1, 5}) {
            page.Command(106, [&](Bytes& b) {
                Commands::Tag(b, 1, [&](Bytes& t) { t.U8(stored); });
                Commands::EndTags(b);
            });
        }
    });
    // Each record sends one message, unknown values included: three from command 105 and two from
    // 106. The assert also keeps the index into `expected` in range.
    ASSERT_EQ(messages.size(), 5u);
    const std::vector<intptr_t> expected = {1, 3, 2, 2, 1};
    for (size_t i = 0; i < messages.size(); ++i)
        EXPECT_EQ(messages[i].value, expected[i]) << i;
    EXPECT_TRUE(
        PlayPage(ClassicFile::kNarrow, [](Commands& page) { page.Command(105, [](Bytes& b) { b.U8(1); }); }).empty())
        << "the 16-bit form has no drawing modes";
}

}  // namespace

namespace {

// One push (103) is followed by two pops (104). The first pop pairs with the push and goes to the
// port; the second must be held back.
TEST(ClassicState, TintsArePushedAndPoppedInBalance) {
    for (const auto form : {ClassicFile::kNarrow, ClassicFile::kWide}) {
        ClassicFile file(form);
        file.Page([&](Commands& page) {
            page.BeginPage({0, 100, 100, 0});
            page.Command(103, [&](Bytes& b) {
                if (form == ClassicFile::kNarrow) {
                    // The narrow record has one colour of three 16-bit channels; the wide one
                    // below has six channels, for two colours.
                    b.U8(1).U8(0).U16(0x1FF).U16(2).U16(3).I16(-500).I16(7).I16(8).U32(42);
                    return;
                }
                Commands::Tag(b, 1, [](Bytes& t) {
                    t.StoredU16(12);  // beyond the last kind
                    for (uint16_t v : {0x1FF, 2, 3, 4, 5, 6})
                        t.StoredU16(v);
                    // The signed values are written through their unsigned bit pattern, so -500 is
                    // stored as 65036 and has to be read back as a signed 16-bit number.
                    for (int16_t v : {-500, 7, 8})
                        t.StoredU16(static_cast<uint16_t>(v));
                    t.StoredU32(42);
                });
                Commands::EndTags(b);
            });
            page.Command(104);
            page.Command(104);
            page.EndPage();
        });
        classic_test::ViewerPort port;
        TINT seen;
        // Copies the tint as it is sent, since the payload is not kept in the log that the checks
        // below read.
        port.script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
            if (id == UDIMSG_PUSHTINT)
                seen = *static_cast<TINT*>(payload);
        };
        ASSERT_EQ(classic_test::PlayWhole(file.Bytes(), port), UDIRC_OK);
        EXPECT_THAT(port.log->Ids(), ElementsAre(UDIMSG_BEGINPAGE, UDIMSG_SETSOURCECOLORCONTEXT, UDIMSG_PUSHTINT,
                                                 UDIMSG_POPTINT, UDIMSG_ENDPAGE))
            << "a pop without its push sends nothing";
        // The wide record's kind of 12 is out of range and comes back as Overlay instead of
        // failing the push.
        EXPECT_EQ(seen.kind, form == ClassicFile::kNarrow ? TintKind::Multiply : TintKind::Overlay);
        EXPECT_EQ(seen.color, CLR_COLORSPEC::MakeRGB(0xFF, 2, 3)) << "the low byte of each channel";
        EXPECT_EQ(seen.amount, -500);
        EXPECT_EQ(seen.extraValues, (std::array<int32_t, 2>{7, 8}));
        EXPECT_EQ(seen.owner, 42u);
        // The narrow form stores no second colour, so there is nothing to compare for it.
        if (form == ClassicFile::kWide) {
            EXPECT_EQ(seen.secondColor, CLR_COLORSPEC::MakeRGB(4, 5, 6));
        }
    }
}

// Draws the same inside-out curve three times: before a mirroring mapping, under it and after it
// is popped. Two curves come through, the second and the third.
TEST(ClassicState, ShapesTurnedInsideOutAreShownOnlyUnderAMirroringMapping) {
    ClassicFile file(ClassicFile::kWide);
    const auto curve = [](Commands& page) {
        page.Command(67, [](Bytes& b) {
            Commands::Tag(b, 1, [](Bytes& t) { t.U8(0); });
            // The path gives its point count, the two points (0, 0) and (10, 10), and then one
            // byte for each point.
            Commands::Tag(b, 2, [](Bytes& t) { t.U16(2).I32(0).I32(0).I32(10).I32(10).U8(0).U8(1); });
            // The box is stored with left 10 and right 0, the reverse of the usual order. This is
            // what makes the shape count as turned inside out.
            Commands::Tag(b, 3, [](Bytes& t) { t.I32(10).I32(10).I32(0).I32(0); });
            Commands::EndTags(b);
        });
    };
    file.Page([&](Commands& page) {
        page.BeginPage({0, 100, 100, 0});
        curve(page);
        // The two rectangles differ in swapped left and right edges, so x runs backwards: 10 goes
        // to 90 and 0 to 100. The curve's left edge is then the smaller one again and the curve is
        // shown.
        page.PushMapping({0, 100, 100, 0}, {100, 100, 0, 0});
        curve(page);
        page.Command(92);
        curve(page);
        page.EndPage();
    });
    classic_test::ViewerPort port;
    ASSERT_EQ(classic_test::PlayWhole(file.Bytes(), port), UDIRC_OK);
    EXPECT_THAT(port.log->Ids(), ElementsAre(UDIMSG_BEGINPAGE, UDIMSG_SETSOURCECOLORCONTEXT, UDIMSG_PUSHMAPPINGMODE,
                                             UDIMSG_POLYCURVE, UDIMSG_POPMAPPINGMODE, UDIMSG_POLYCURVE, UDIMSG_ENDPAGE))
        << "popping the mapping leaves the culling as the push set it";
}

// Records each percentage it is given and, on request, asks for a cancel after a set number of
// reports.
class CountingProgress final : public TamUtl::ITaskProgress {
public:
    void ReportProgress(uint32_t percent) override { reports.push_back(percent); }
    // With `cancelAfter` at 2 the answer is false after one or two reports and true from the third
    // on. A negative value turns cancelling off.
    bool IsCancelled() override { return cancelAfter >= 0 && static_cast<int>(reports.size()) > cancelAfter; }

    std::vector<uint32_t> reports;
    int cancelAfter = -1;
};

TEST(ClassicState, ProgressIsReportedAndACancelEndsThePlay) {
    ClassicFile file(ClassicFile::kWide);
    // Begin-page, the 200 commands below and end-page make 202. The number has to follow the loop
    // if that changes.
    file.commandCount = 202;
    file.Page([](Commands& page) {
        page.BeginPage({0, 100, 100, 0});
        // The repeated command just makes the page long enough for many progress reports.
        for (int i = 0; i < 200; ++i)
            page.Command(14);
        page.EndPage();
    });
    const std::vector<uint8_t> bytes = file.Bytes();
    // The same bytes are played twice, once to the end and once with a cancel, each time with a
    // fresh player and port.
    for (const int cancelAfter : {-1, 2}) {
        // Declared before the player, which holds a pointer to it, so that it is destroyed after
        // the player.
        CountingProgress progress;
        progress.cancelAfter = cancelAfter;
        const auto player = BUDICreateClassicPlayer(TamUtils::MemStream::Create(bytes), &progress, {});
        ASSERT_TRUE(player);
        classic_test::ViewerPort port;
        // A cancel is not an error: both runs return UDIRC_OK, and the log is what tells them
        // apart.
        EXPECT_EQ(player->PlayFile(&port), UDIRC_OK);
        if (cancelAfter < 0) {
            // A lower bound, not an exact count, so the player may report more often. The sorted
            // check lets equal percentages repeat but not fall back.
            EXPECT_GE(progress.reports.size(), 15u);
            EXPECT_TRUE(std::is_sorted(progress.reports.begin(), progress.reports.end()));
            EXPECT_LE(progress.reports.back(), 100u);
            EXPECT_EQ(port.log->Ids().back(), UDIMSG_ENDPAGE);
        } else {
            // The third report takes the size above 2, and the play stops before a fourth is made.
            EXPECT_EQ(progress.reports.size(), 3u);
            EXPECT_NE(port.log->Ids().back(), UDIMSG_ENDPAGE) << "the cancel ends the page early";
        }
    }
}

}  // namespace

namespace {

TEST(ClassicState, CommentsAreReadAndNotCountedAsFailures) {
    for (const auto form : {ClassicFile::kNarrow, ClassicFile::kWide}) {
        ClassicFile file(form);
        file.Page([&](Commands& page) {
            page.BeginPage({0, 100, 100, 0});
            // Has to stay above the 512 that the check's message names; with fewer records the
            // test would not reach that number.
            for (int i = 0; i < 520; ++i) {
                page.Command(2, [&](Bytes& b) {
                    if (form == ClassicFile::kNarrow) {
                        b.U16(4).Text("note");
                        return;
                    }
                    Commands::Tag(b, 1, [](Bytes& t) { t.U16(4).Text("note"); });
                    // The wide form can carry the text a second time in 16-bit characters. Its
                    // count of 2 takes in the closing zero, unlike the 4 for "note" above.
                    Commands::Tag(b, 2, [](Bytes& t) { t.U32(2).U16('n').U16(0); });
                    Commands::EndTags(b);
                });
            }
            page.EndPage();
        });
        classic_test::ViewerPort port;
        EXPECT_EQ(classic_test::PlayWhole(file.Bytes(), port), UDIRC_OK) << "more than 512 comments";
    }
}

}  // namespace

namespace {

// Plays a page with a good context, with text that is not XML and with no context record, and
// looks at the one context message each play sends. The last two must both fall back to the
// application's default.
TEST(ClassicState, TheFilesColourContextGoesOutBeforeTheFirstDrawing) {
    const std::u16string xml =
        u"<?xml version='1.0'?><BUDIColorContext><ColorContext><ColorModel>Cmyk</ColorModel>"
        u"<RenderingIntent>Saturation</RenderingIntent></ColorContext></BUDIColorContext>";
    const auto colorContext = [&](Commands& page, const std::u16string& text) {
        // This record has no tags even in the wide form: a 32-bit count, the UTF-16 text with its
        // closing zero, then three flag bytes. The count includes the zero.
        page.Command(127, [&](Bytes& b) {
            b.U32(static_cast<uint32_t>(text.size() + 1));
            for (char16_t c : text)
                b.U16(c);
            b.U16(0).U8(1).U8(0).U8(1);
        });
    };
    struct Case {
        std::u16string text;
        bool fromFile;
    };
    for (const Case& c : {Case{xml, true}, Case{u"<not xml", false}, Case{u"", false}}) {
        ClassicFile file(ClassicFile::kWide);
        file.Page([&](Commands& page) {
            page.BeginPage({0, 100, 100, 0});
            // An empty text stands for a page without the record, not for a record with empty
            // text.
            if (!c.text.empty())
                colorContext(page, c.text);
            // Comes after the context record. The context is held back until a command like this
            // one, so the file's own choice is known when it goes out.
            page.Command(90);
            page.EndPage();
        });
        const auto player = BUDICreateClassicPlayer(TamUtils::MemStream::Create(file.Bytes()), nullptr, {});
        ASSERT_TRUE(player);
        classic_test::ViewerPort port;
        std::vector<UDI_COLORCONTEXT> sent;
        // Collects each context message rather than the last one, so that a second sending would
        // be noticed.
        port.script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
            if (id == UDIMSG_SETSOURCECOLORCONTEXT)
                sent.push_back(*static_cast<UDI_COLORCONTEXT*>(payload));
        };
        ASSERT_EQ(player->PlayFile(&port), UDIRC_OK);
        ASSERT_EQ(sent.size(), 1u) << "once, before the first command that may draw";
        EXPECT_EQ(port.log->Ids()[0], UDIMSG_BEGINPAGE);
        const ColorSystem::ColorContext& fallback = ColorSystem::ColorContext::GetApplicationDefaultColorContext();
        // Saturation and CMYK blending come from the XML. Malformed text and a missing record give
        // the same result, blending that is not in CMYK and the default's rendering intent.
        EXPECT_EQ(sent[0].context.BlendsInCmyk(), c.fromFile);
        EXPECT_EQ(sent[0].context.GetRenderingIntent(),
                  c.fromFile ? ColorSystem::RenderingIntent::Saturation : fallback.GetRenderingIntent());
        // The flag runs opposite to `fromFile`: set with the default context, clear with the one
        // from the file.
        EXPECT_EQ(sent[0].hasCmykProfile, !c.fromFile);
        // Asked after the play, when the player has settled on a context, so both must agree.
        ColorSystem::ColorContext asked;
        ASSERT_EQ(player->GetColorContext(asked), UDIRC_OK);
        EXPECT_EQ(asked, sent[0].context) << "the query answers with the context played";
    }
}

}  // namespace

namespace {

/// Bytes in memory whose end can be moved in while a player holds them, as a file that is cut short after it opened.
class CutStream : public TamUtils::IStream {
public:
    // Both pointers are shared with the test. Moving `*end` after the player has opened the stream
    // takes effect at the next read, in this stream and its clones.
    CutStream(std::shared_ptr<const std::vector<uint8_t>> bytes, std::shared_ptr<uint64_t> end)
        : m_bytes(std::move(bytes)), m_end(std::move(end)) {}

    // Gives what lies before the movable end: with the end at 10 and the position at 8, a read of
    // 4 returns 2 bytes. At the end or past it the result is 0 and `data` is left alone.
    size_t Read(void* data, size_t size) override {
        const uint64_t end = std::min<uint64_t>(*m_end, m_bytes->size());
        // The end can move to below the current position. The comparison has to come first, as the
        // unsigned `end - m_position` would otherwise wrap to a huge count.
        const size_t count = m_position >= end ? 0 : static_cast<size_t>(std::min<uint64_t>(size, end - m_position));
        if (count > 0)
            std::memcpy(data, m_bytes->data() + m_position, count);
        m_position += count;
        return count;
    }
    bool Write(const void* /*data*/, size_t /*size*/) override { return false; }
    // Takes a position past the end too; a read from there returns 0.
    bool SetPosition(uint64_t position) override {
        m_position = position;
        return true;
    }
    uint64_t GetPosition() const override { return m_position; }
    // Stays at the full size after the cut, so a reader learns of the missing bytes from a short
    // read and not from here.
    uint64_t GetSize() const override { return m_bytes->size(); }
    // The copy starts at the same position and then moves on its own, but it keeps sharing the
    // bytes and the end.
    std::shared_ptr<IStream> Clone() override {
        auto copy = std::make_shared<CutStream>(m_bytes, m_end);
        copy->m_position = m_position;
        return copy;
    }

private:
    std::shared_ptr<const std::vector<uint8_t>> m_bytes;
    std::shared_ptr<uint64_t> m_end;
    uint64_t m_position = 0;
};

TEST(ClassicState, AColourContextThatBreaksOffKeepsWhatItRead) {
    const std::u16string xml =
        u"<?xml version='1.0'?><BUDIColorContext><ColorContext><ColorModel>Cmyk</ColorModel>"
        u"<RenderingIntent>Saturation</RenderingIntent></ColorContext></BUDIColorContext>";
    ClassicFile file(ClassicFile::kWide);
    file.Page([&](Commands& page) {
        page.BeginPage({0, 100, 100, 0});
        // The same untagged record as in the test above, with flags 1, 0, 1 after the text.
        page.Command(127, [&](Bytes& b) {
            b.U32(static_cast<uint32_t>(xml.size() + 1));
            for (char16_t c : xml)
                b.U16(c);
            b.U16(0).U8(1).U8(0).U8(1);
        });
        page.Command(90);
        page.EndPage();
    });
    const auto bytes = std::make_shared<const std::vector<uint8_t>>(file.Bytes());
    // The three flags follow the text's closing zero.
    const std::vector<uint8_t> tail{'>', 0, 0, 0};
    // Looks for the last '>' as a 16-bit character followed by the closing zero. Each earlier '>'
    // has another character after it, so it cannot match, and starting at the page's commands
    // keeps the parts before them out.
    const auto found = std::search(bytes->begin() + file.PageCommands(0), bytes->end(), tail.begin(), tail.end());
    ASSERT_NE(found, bytes->end());
    // Offset of the first flag: the match plus the four bytes of the pattern.
    const auto flags = static_cast<uint64_t>(found - bytes->begin()) + tail.size();

    // Starts at the full size so that opening succeeds; the cut is made afterwards.
    const auto end = std::make_shared<uint64_t>(bytes->size());
    const auto player = BUDICreateClassicPlayer(TamUtils::Stream(std::make_shared<CutStream>(bytes, end)), nullptr, {});
    ASSERT_TRUE(player);
    // The file ends inside the flags once it is open: the text has loaded, the second flag is missing.
    *end = flags + 1;
    classic_test::ViewerPort port;
    // The break must be reported, while the query below still answers from the text that was read
    // before it.
    EXPECT_NE(player->PlayFile(&port), UDIRC_OK);
    ColorSystem::ColorContext asked;
    ASSERT_EQ(player->GetColorContext(asked), UDIRC_OK);
    EXPECT_TRUE(asked.BlendsInCmyk()) << "the context read before the break stays in force";
    EXPECT_EQ(asked.GetRenderingIntent(), ColorSystem::RenderingIntent::Saturation);
}

// A page whose commands break off inside a record's header has not played whole, and says so.
TEST(ClassicState, APageThatBreaksOffInsideACommandHeaderFails) {
    ClassicFile file(ClassicFile::kWide);
    file.Page([](Commands& page) {
        page.BeginPage({0, 100, 100, 0});
        page.EndPage();
    });
    const auto bytes = std::make_shared<const std::vector<uint8_t>>(file.Bytes());
    // Whole while the player opens the file, then moved to one byte past the start of the page's
    // commands. The begin-page record's header is thus cut after its first byte.
    const auto end = std::make_shared<uint64_t>(bytes->size());
    const auto player = BUDICreateClassicPlayer(TamUtils::Stream(std::make_shared<CutStream>(bytes, end)), nullptr, {});
    ASSERT_TRUE(player);
    *end = file.PageCommands(0) + 1;
    classic_test::ViewerPort port;
    // The exact code is checked here: running out of bytes in a header is an I/O error and not a
    // normal end of the page.
    EXPECT_EQ(player->PlayFile(&port), UDIRC_IOERROR);
}

}  // namespace

namespace {

TEST(ClassicState, TablesAndTheirCellsComeWithTheirBoxesAndBorders) {
    // Writes the part that table and cell records have in common: optional transform, optional
    // fill, four borders and two rectangles. These fields have no tags of their own, so their
    // order and the presence bytes are all that a reader has to go by.
    const auto box = [](Bytes& t, bool transform, bool fill, std::initializer_list<std::vector<uint8_t>> borders) {
        t.U8(transform ? 1 : 0);
        // Six doubles follow the 16-bit value: an identity matrix and then the offsets 7 and 8, of
        // which the 7 is checked as `dx`.
        if (transform)
            t.U16(2).F64(1).F64(0).F64(0).F64(1).F64(7).F64(8);
        t.U8(fill ? 1 : 0);
        if (fill) {
            // A fill of type 0 is present but paints nothing. It must arrive as a background of
            // type None, which is not the same as the null background of a record without a fill.
            Commands::Tag(t, 1, [](Bytes& f) { f.U16(0); });
            Commands::EndTags(t);
        }
        for (const auto& border : borders)
            t.Append(border);
        // Two rectangles of four values each. The second, {1, 49, 59, 1}, is the one that comes
        // out as the table's frame.
        for (int32_t v : {0, 50, 60, 0, 1, 49, 59, 1})
            t.I32(v);
    };
    ClassicFile file(ClassicFile::kWide);
    file.Page([&](Commands& page) {
        page.BeginPage({0, 100, 100, 0});
        page.Command(113, [&](Bytes& b) {
            Commands::Tag(b, 1, [&](Bytes& t) {
                // The first and third borders are absent (0); the second and fourth are present
                // without an outline of their own (1, 0) and come out as top and bottom.
                box(t, true, true, {{0}, {1, 0}, {0}, {1, 0}});
                // After the box come the collapsed-borders flag 1, the counts 3 and 2 with the
                // rows last, the spacings 5 and 6 with y last, and the host value 99.
                t.U8(1).U32(3).U32(2).I32(5).I32(6).U32(99);
            });
            Commands::EndTags(b);
        });
        page.Command(117, [&](Bytes& b) {
            Commands::Tag(b, 1, [&](Bytes& t) {
                // The cell has neither transform nor fill nor borders, so its matrix and
                // background must be null.
                box(t, false, false, {{0}, {0}, {0}, {0}});
                t.U8(1).U8(2).U32(1).U32(2);
            });
            Commands::EndTags(b);
        });
        page.Command(119, [](Bytes& b) {
            Commands::Tag(b, 1, [](Bytes& t) { t.I32(1).I32(2).I32(3).I32(4); });
            Commands::EndTags(b);
        });
        // The ends run in reverse order of the begins: cell text (120), cell (118), table (114).
        page.Command(120);
        page.Command(118);
        page.Command(114);
        page.EndPage();
    });
    classic_test::ViewerPort port;
    std::optional<UDI_TABLE> table;
    std::optional<UDI_TABLECELL> cell;
    std::optional<UDI_TABLECELLTEXT> insets;
    MATRIX transform;
    std::optional<TovFillType> background;
    port.script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        if (id == UDIMSG_BEGINTABLE) {
            table = *static_cast<UDI_TABLE*>(payload);
            // The matrix and the background's type are copied while the message is sent. They are
            // dereferenced without a check because the table record above supplies both.
            transform = *table->matrix;
            background = table->background->GetType();
        }
        if (id == UDIMSG_BEGINTABLECELL)
            cell = *static_cast<UDI_TABLECELL*>(payload);
        if (id == UDIMSG_BEGINTABLECELLTEXT)
            insets = *static_cast<UDI_TABLECELLTEXT*>(payload);
    };
    ASSERT_EQ(classic_test::PlayWhole(file.Bytes(), port), UDIRC_OK);
    EXPECT_THAT(port.log->Ids(), ElementsAre(UDIMSG_BEGINPAGE, UDIMSG_SETSOURCECOLORCONTEXT, UDIMSG_BEGINTABLE,
                                             UDIMSG_BEGINTABLECELL, UDIMSG_BEGINTABLECELLTEXT, UDIMSG_ENDTABLECELLTEXT,
                                             UDIMSG_ENDTABLECELL, UDIMSG_ENDTABLE, UDIMSG_ENDPAGE));
    ASSERT_TRUE(table && cell && insets);
    EXPECT_EQ(transform.dx, 7.0);
    EXPECT_EQ(background, TovFillType::None);
    EXPECT_EQ(table->leftBorder, nullptr);
    ASSERT_NE(table->topBorder, nullptr) << "a border without an outline of its own";
    // Just the pointers are compared, since what they point to may be gone by now. Both borders
    // without an outline share one object.
    EXPECT_EQ(table->topBorder, table->bottomBorder);
    EXPECT_EQ(table->frame, (tagRECT{1, 49, 59, 1}));
    EXPECT_EQ(table->collapsedBorders, 1u);
    EXPECT_EQ(table->rowCount, 2u);
    EXPECT_EQ(table->cellSpacingY, 6);
    EXPECT_EQ(table->hostValue, 99u);
    EXPECT_EQ(cell->matrix, nullptr);
    EXPECT_EQ(cell->background, nullptr);
    EXPECT_EQ(cell->heightMode, 2u);
    EXPECT_EQ(cell->columnSpan, 2u);
    EXPECT_EQ(insets->bottomInset, 4);
}

}  // namespace

namespace {

TEST(ClassicState, ExtrusionsKeepTheirTransformLightsAndColours) {
    // Writes one extrusion record that differs from the next in `kind` alone, so that a missing
    // message can be put down to it.
    const auto extrusion = [](Commands& page, uint16_t kind) {
        page.Command(121, [&](Bytes& b) {
            Commands::Tag(b, 1, [&](Bytes& t) {
                t.U16(kind);
                // Twelve doubles of the transform, with fractions at indexes 0, 1 and 9. They
                // reach the port as integers: 2.9 as 2, -2.9 as -2 and 10.5 as 10, where rounding
                // would give 3 and -3.
                for (double v : {2.9, -2.9, 3.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 10.5, 20.0, 30.0})
                    t.F64(v);
                // Holds the three rotation values, the vanishing point (40, 50), the depth 60 and
                // the lights' host values 7 and 8, each in the width the record uses.
                t.I32(1000000).I32(2000000).I32(3000000).U32(40).U32(50).U32(60).U16(2).I16(2).U16(7).U16(8).U8(1);
                // Each colour is a tag list of its own within the record, closed before the next
                // field. The red value tells the four colours apart.
                const auto color = [&](uint8_t red) {
                    Commands::Tag(t, 1, [](Bytes& c) { c.U8(5).U8(5); });
                    Commands::Tag(t, 2, [&](Bytes& c) { c.U8(red).U8(0).U8(0); });
                    Commands::EndTags(t);
                };
                color(10), color(20), color(30);
                t.U16(3).U16(4).U32(500).I32(45000000);
                color(40);
                t.U16(9);
            });
            Commands::EndTags(b);
        });
    };
    ClassicFile file(ClassicFile::kWide);
    file.Page([&](Commands& page) {
        page.BeginPage({0, 100, 100, 0});
        extrusion(page, 6);
        // Must send nothing and yet not fail the play, so one message is expected from two
        // records.
        extrusion(page, 5);  // a transform of another kind
        page.EndPage();
    });
    classic_test::ViewerPort port;
    std::vector<MATRIX3D> transforms;
    std::vector<std::vector<uint16_t>> lights;
    std::vector<UDI_EXTRUDE> sent;
    port.script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        if (id != UDIMSG_EXTRUDE)
            return;
        const auto& extrude = *static_cast<UDI_EXTRUDE*>(payload);
        sent.push_back(extrude);
        // The transform and the lights are reached through pointers, so they are copied here.
        // Afterwards, read `transforms` and `lights` and not the pointers inside `sent`.
        transforms.push_back(*extrude.transform);
        // One inner list for each message, which keeps the three vectors at the same index.
        lights.emplace_back();
        for (uint16_t i = 0; i < extrude.lightCount; ++i)
            lights.back().push_back(extrude.lights[i].hostValue);
    };
    ASSERT_EQ(classic_test::PlayWhole(file.Bytes(), port), UDIRC_OK);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(transforms[0].values[0], 2);
    EXPECT_EQ(transforms[0].values[1], -2) << "cut toward zero";
    EXPECT_EQ(transforms[0].values[9], 10);
    EXPECT_EQ(sent[0].rotation[2], 3000000);
    EXPECT_EQ(sent[0].vanishingPoint, (tagPOINT{40, 50}));
    EXPECT_EQ(sent[0].depth, 60u);
    EXPECT_THAT(lights[0], ElementsAre(7, 8));
    EXPECT_EQ(sent[0].colors[2], CLR_COLORSPEC::MakeRGB(30, 0, 0));
    EXPECT_EQ(sent[0].bevelDepth, 500u);
    EXPECT_EQ(sent[0].bevelAngle, 45000000);
    EXPECT_EQ(sent[0].bevelColor, CLR_COLORSPEC::MakeRGB(40, 0, 0));
    EXPECT_EQ(sent[0].hostValue, 9);
}

}  // namespace

namespace {

TEST(ClassicState, GroupsAndObjectsCarryTheirLinksAndOutlineEntries) {
    ClassicFile file(ClassicFile::kWide);
    Bytes colors;
    // A list of one colour: the count, then the colour as a tag list.
    colors.U16(1);
    Commands::Tag(colors, 1, [](Bytes& c) { c.U8(5).U8(5); });
    Commands::Tag(colors, 2, [](Bytes& c) { c.U8(9).U8(8).U8(7); });
    Commands::EndTags(colors);
    // The links below name their colours by number in this list. Numbers start at 1, so 1 finds
    // RGB(9, 8, 7) and 2 is missing.
    file.ReferenceList(21, "rclr", colors.data);
    const auto narrow = [](Bytes& t, std::string_view text) { t.U16(static_cast<uint16_t>(text.size())).Text(text); };
    file.Page([&](Commands& page) {
        page.BeginPage({0, 100, 100, 0});
        page.Command(13, [&](Bytes& b) {
            Commands::Tag(b, 1, [](Bytes& t) { t.data.resize(t.size() + 26, 0); });
            Commands::Tag(b, 2, [&](Bytes& t) {
                // The bits announce the parts that follow: 0x1 the box, 0x2 the link and 0x4 the
                // outline entry. They are written in that order.
                t.U8(0x7);
                t.I32(1).I32(2).I32(3).I32(4);
                // Three bits for the address, the fill colour and the description. The byte
                // between the last two, the follow-shape value, has no bit and is written in the
                // last group's link as well.
                t.U8(0x01 | 0x08 | 0x10);
                narrow(t, "https://example.org/");
                t.U16(1);  // the fill colour
                t.U8(1);
                narrow(t, "Example");
                narrow(t, "Chapter");
                t.U32(12);
            });
            Commands::EndTags(b);
        });
        page.Command(25, [](Bytes& b) {
            Commands::Tag(b, 2, [](Bytes& t) { t.U8(0x1).I32(5).I32(6).I32(7).I32(8); });
            Commands::EndTags(b);
        });
        page.Command(26);
        // No properties at all, so this object sends no begin, though the end after it still goes
        // out.
        page.Command(25, [](Bytes& b) { Commands::EndTags(b); });
        page.Command(26);
        // Properties whose flag byte names no part are no properties.
        for (const int16_t code : {25, 13}) {
            page.Command(code, [](Bytes& b) {
                Commands::Tag(b, 2, [](Bytes& t) { t.U8(0); });
                Commands::EndTags(b);
            });
            // Each end code is one above its begin: 26 for 25 and 14 for 13.
            page.Command(static_cast<int16_t>(code + 1));
        }
        page.Command(13, [&](Bytes& b) {
            Commands::Tag(b, 2, [&](Bytes& t) { t.U8(0x2).U8(0x04).U16(2).U8(0); });  // a colour the list lacks
            Commands::EndTags(b);
        });
        // Its begin failed and sent nothing, but this end is passed on. Group and object ends are
        // not matched against their begins, unlike clip removals and tint pops.
        page.Command(14);
        page.EndPage();
    });
    classic_test::ViewerPort port;
    std::vector<std::u16string> links;
    std::vector<std::optional<tagRECT>> boxes;
    std::vector<bool> withProperties;
    std::u16string title;
    std::optional<CLR_COLORSPEC> fillColor;
    uint32_t followShape = 0;
    port.script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        if (id != UDIMSG_BEGINGROUP && id != UDIMSG_BEGINOBJECT)
            return;
        // A group without properties is sent with a null payload, so `prop` is tested before each
        // use.
        const auto* prop = static_cast<OBJECT_PROP*>(payload);
        withProperties.push_back(prop != nullptr);
        boxes.push_back(prop && prop->bbox ? std::optional(*prop->bbox) : std::nullopt);
        // One link gets past this point, the first group's. It has a fill colour and an outline
        // entry, which is why the lines below dereference both without a check; a new link without
        // them would need one.
        if (!prop || !prop->url)
            return;
        links.emplace_back(prop->url->address);
        links.emplace_back(prop->url->description);
        fillColor = *prop->url->fillColor;
        followShape = prop->url->followShape;
        EXPECT_EQ(prop->url->target, nullptr);
        EXPECT_EQ(prop->url->hatchColor, nullptr);
        title = prop->documentOutline->title;
    };
    ASSERT_EQ(classic_test::PlayWhole(file.Bytes(), port), UDIRC_OK);
    EXPECT_THAT(port.log->Ids(), ElementsAre(UDIMSG_BEGINPAGE, UDIMSG_SETSOURCECOLORCONTEXT, UDIMSG_BEGINGROUP,
                                             UDIMSG_BEGINOBJECT, UDIMSG_ENDOBJECT, UDIMSG_ENDOBJECT, UDIMSG_ENDOBJECT,
                                             UDIMSG_BEGINGROUP, UDIMSG_ENDGROUP, UDIMSG_ENDGROUP, UDIMSG_ENDPAGE))
        << "an object without properties sends no begin; a group whose link names a missing colour fails";
    // The entries are the first group, the object with a box and the group whose flag byte is 0.
    // Objects without properties do not appear, as they send no begin.
    EXPECT_THAT(withProperties, ElementsAre(true, true, false)) << "a group without properties begins without them";
    EXPECT_THAT(links, ElementsAre(u"https://example.org/", u"Example"));
    EXPECT_EQ(title, u"Chapter");
    EXPECT_EQ(fillColor, CLR_COLORSPEC::MakeRGB(9, 8, 7));
    EXPECT_EQ(followShape, 1u);
    // The third entry belongs to the group without properties and holds no box.
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0], (tagRECT{1, 2, 3, 4}));
    EXPECT_EQ(boxes[1], (tagRECT{5, 6, 7, 8}));
}

}  // namespace
