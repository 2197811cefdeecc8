// The properties of groups that the classic recorder writes, played back: the box, the link and the contents entry,
// their limits, and damaged properties.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "displaylist/play/play_support.h"
#include "displaylist/record/recorder.h"
#include "displaylist/riff_walker.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/object_properties.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/core/url.h"
#include "vekgfx/displaylist/interface.h"
#include "vekgfx/port/message_id.h"

namespace {

/// What a begin-group message carried, copied while the payload was alive.
struct PlayedGroup {
    // False when the message came with a null payload, which keeps a group without properties
    // apart from one whose parts are all missing. withLink and withEntry do the same for their
    // parts.
    bool withProperties = false;
    std::optional<tagRECT> box;
    bool withLink = false;
    std::optional<std::u16string> address, target, description;
    std::optional<CLR_COLORSPEC> hatchColor, fillColor;
    uint32_t followShape = 0;
    bool withEntry = false;
    std::optional<std::u16string> title;
    uint32_t entryValue = 0;
};

// Copies the text, since the payload's pointers are good only during the message, and keeps null
// apart from empty: null gives no value, an empty text gives an empty string. The checks on the
// follow flag and the untitled entry rely on that difference.
std::optional<std::u16string> TextOf(const char16_t* text) {
    return text ? std::optional<std::u16string>(text) : std::nullopt;
}

/// Records the groups that a port gets.
class GroupViewer : public classic_test::ViewerPort {
public:
    GroupViewer() {
        // The hook captures this object, so a viewer must not be copied or moved once it is built.
        script.onMessage = [this](UDIMSG_TYPE id, void* payload) {
            if (id != UDIMSG_BEGINGROUP)
                return;
            // Added before the payload is looked at, so a begin without properties counts too and
            // the entries stay in the order in which the groups were played.
            PlayedGroup& group = groups.emplace_back();
            const auto* prop = static_cast<const OBJECT_PROP*>(payload);
            group.withProperties = prop != nullptr;
            if (!prop)
                return;
            if (prop->bbox)
                group.box = *prop->bbox;
            if (const TOV_URL* url = prop->url) {
                group.withLink = true;
                group.address = TextOf(url->address);
                group.target = TextOf(url->target);
                group.description = TextOf(url->description);
                if (url->hatchColor)
                    group.hatchColor = *url->hatchColor;
                if (url->fillColor)
                    group.fillColor = *url->fillColor;
                group.followShape = url->followShape;
            }
            if (const PDF_OUTLINE* entry = prop->documentOutline) {
                group.withEntry = true;
                group.title = TextOf(entry->title);
                group.entryValue = entry->hostValue;
            }
        };
    }
    std::vector<PlayedGroup> groups;
};

/// Sends a group with `properties` (none when null) around a small square, then a square after it.
UDI_RC SendGroup(IUDI& port, OBJECT_PROP* properties) {
    // Only the begin may be refused, so its answer is returned for the caller to judge. The
    // squares and the end are sent regardless and must succeed even then.
    const UDI_RC begun = port.ObjectConductor(UDIMSG_BEGINGROUP, properties);
    TOV_FILL fill(CLR_COLORSPEC::MakeRGB(10, 20, 30));
    DISPATTRIB bundle(&fill, nullptr);
    tagRECT box{0, 2540, 2540, 0};
    // A centre of 1270 and sides of 2540 make the square fill its box from 0 to 2540; y grows
    // upwards, so the box's top is the larger number.
    UDI_RECTANGLE square(&bundle, 1270, 1270, 2540, 2540, 0, 0, &box);
    EXPECT_EQ(port.ObjectConductor(UDIMSG_RECTANGLE, &square), UDIRC_OK);
    EXPECT_EQ(port.ObjectConductor(UDIMSG_ENDGROUP, nullptr), UDIRC_OK);
    EXPECT_EQ(port.ObjectConductor(UDIMSG_RECTANGLE, &square), UDIRC_OK);
    return begun;
}

// The parameter is the recorder's coordinate form, and each TEST_P of this fixture runs once for
// each of the two.
class ClassicGroups : public ::testing::TestWithParam<uint32_t> {};

TEST_P(ClassicGroups, TheLongFormKeepsTheBoxLinkAndContentsEntryAndTheShortFormDropsThem) {
    const bool form16 = GetParam() == UDI_BUDI_PORT_PARAM::kCoordinates16;
    // The properties hold pointers to these locals, so the locals must live until every group has
    // been sent.
    CLR_COLORSPEC hatch = CLR_COLORSPEC::MakeRGB(200, 0, 0);
    CLR_COLORSPEC fillColor = CLR_COLORSPEC::MakeCMYK(0, 100, 0, 0);
    // Reaches below zero on the left and at the bottom, so a box stored without its sign would
    // come back different.
    tagRECT box{-2540, 5080, 7620, -254};
    TOV_URL full{u"https://example.org/a", u"_blank", &hatch, &fillColor, 1, u"An example", u"not stored"};
    PDF_OUTLINE chapter{u"Chapter one", 7};
    TOV_URL describedOnly;
    describedOnly.description = u"only a description";
    TOV_URL addressFollowing;
    addressFollowing.address = u"x";
    // Comes back as 1: the record keeps whether the flag is set, not its value.
    addressFollowing.followShape = 5;
    TOV_URL empty;
    PDF_OUTLINE untitled{nullptr, 0};
    const std::u16string emptyText;

    struct Case {
        const char* name;
        OBJECT_PROP properties;
        bool kept;  ///< whether the 32-bit form has properties to keep
    };
    std::vector<Case> cases(6);
    cases[0] = {"box, link and entry", {}, true};
    cases[0].properties.bbox = &box;
    cases[0].properties.url = &full;
    cases[0].properties.documentOutline = &chapter;
    cases[1] = {"a description without the follow flag", {}, true};
    cases[1].properties.url = &describedOnly;
    cases[2] = {"an address that the marks follow", {}, true};
    cases[2].properties.url = &addressFollowing;
    cases[3] = {"an untitled entry of value 0", {}, true};
    cases[3].properties.documentOutline = &untitled;
    // A link whose fields are all unset is expected to count as no properties, just as the last
    // case with no parts does.
    cases[4] = {"a link with nothing in it", {}, false};
    cases[4].properties.url = &empty;
    cases[5] = {"no parts at all", {}, false};

    std::vector<uint8_t> bytes;
    UDI_BUDI_PORT_PARAM params = classic_test::ParamsFor(bytes, GetParam());
    auto recorder = std::make_unique<CBUDIRecorder>(params);
    // This group without properties comes first, so cases[i] is played back as groups[i + 1].
    EXPECT_EQ(SendGroup(*recorder, nullptr), UDIRC_OK);
    for (Case& c : cases)
        EXPECT_EQ(SendGroup(*recorder, &c.properties), UDIRC_OK) << c.name;
    ASSERT_EQ(recorder->Destroy(), UDIRC_OK);
    recorder.reset();

    GroupViewer port;
    classic_test::PlayBack(bytes, port);
    // Six cases and the first group make seven begins and seven ends, and two squares for each
    // make fourteen. The assertion on the begins also keeps the indexing below within range.
    ASSERT_EQ(port.groups.size(), cases.size() + 1);
    EXPECT_EQ(port.log->Only(UDIMSG_ENDGROUP).size(), cases.size() + 1);
    EXPECT_EQ(port.log->Only(UDIMSG_RECTANGLE).size(), 2 * (cases.size() + 1));
    EXPECT_FALSE(port.groups[0].withProperties);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // Both forms play every group; the short form merely delivers it without properties.
        EXPECT_EQ(port.groups[i + 1].withProperties, cases[i].kept && !form16);
    }
    // What follows looks inside the properties, which the short form does not have.
    if (form16)
        return;

    const PlayedGroup& all = port.groups[1];
    EXPECT_EQ(all.box, box);
    ASSERT_TRUE(all.withLink);
    EXPECT_EQ(all.address, u"https://example.org/a");
    EXPECT_EQ(all.target, u"_blank");
    EXPECT_EQ(all.hatchColor, hatch);
    // Compared with the CMYK colour as it was sent, so a conversion to RGB on the way would fail
    // here.
    EXPECT_EQ(all.fillColor, fillColor);
    EXPECT_EQ(all.followShape, 1u);
    EXPECT_EQ(all.description, u"An example");
    ASSERT_TRUE(all.withEntry);
    EXPECT_EQ(all.title, u"Chapter one");
    EXPECT_EQ(all.entryValue, 7u);

    const PlayedGroup& described = port.groups[2];
    EXPECT_FALSE(described.box);
    EXPECT_FALSE(described.withEntry);
    ASSERT_TRUE(described.withLink);
    EXPECT_EQ(described.description, u"only a description") << "kept although the marks do not follow the shape";
    // Parts that were not set must come back as null, not as empty texts or default colours.
    EXPECT_FALSE(described.address);
    EXPECT_FALSE(described.target);
    EXPECT_FALSE(described.hatchColor);
    EXPECT_FALSE(described.fillColor);
    EXPECT_EQ(described.followShape, 0u);

    const PlayedGroup& following = port.groups[3];
    ASSERT_TRUE(following.withLink);
    EXPECT_EQ(following.address, u"x");
    EXPECT_EQ(following.followShape, 1u);
    EXPECT_EQ(following.description, emptyText) << "the follow flag brings an empty description with it";

    const PlayedGroup& untitledEntry = port.groups[4];
    EXPECT_FALSE(untitledEntry.withLink);
    ASSERT_TRUE(untitledEntry.withEntry);
    // The title was sent as null and comes back as an empty text, so the record does not keep the
    // two apart here.
    EXPECT_EQ(untitledEntry.title, emptyText);
    EXPECT_EQ(untitledEntry.entryValue, 0u);
}

TEST_P(ClassicGroups, PropertiesThatOutgrowTheShortFormAnswer301AndTheFileStaysWhole) {
    const bool form16 = GetParam() == UDI_BUDI_PORT_PARAM::kCoordinates16;
    // The record's header, its first field, the second field's header, the two flag bytes, the length, the follow
    // flag and the end of the fields come to 42 bytes; a short record holds at most 32766.
    constexpr size_t kLongestAddress = 32766 - 42;
    struct Case {
        size_t length;
        UDI_RC expected;  ///< in the 32-bit form; the 16-bit form keeps no properties
    };
    const Case cases[] = {{0, UDIRC_OK},
                          {1, UDIRC_OK},
                          {kLongestAddress, UDIRC_OK},
                          {kLongestAddress + 1, UDIRC_WRITEFAILED},
                          {40000, UDIRC_WRITEFAILED}};
    // Each character takes one byte in the record, so 32724 + 42 = 32766 is the longest that fits
    // and 32725 the first that is refused.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::u16string address(c.length, u'a');
        TOV_URL url;
        url.address = address.c_str();
        OBJECT_PROP properties;
        properties.url = &url;
        const UDI_RC expected = form16 ? UDIRC_OK : c.expected;

        std::vector<uint8_t> bytes;
        UDI_BUDI_PORT_PARAM params = classic_test::ParamsFor(bytes, GetParam());
        auto recorder = std::make_unique<CBUDIRecorder>(params);
        EXPECT_EQ(SendGroup(*recorder, &properties), expected);
        // The recorder remembers the refusal and answers it again at the end, so a caller that
        // ignored the answer to the begin still learns of it.
        EXPECT_EQ(recorder->Destroy(), expected);
        recorder.reset();
        std::string error;
        // A refused record must leave no half-written bytes behind, or the walker would find sizes
        // that do not add up.
        EXPECT_TRUE(test_riff::WalkFile(bytes, 0, error)) << error;

        GroupViewer port;
        classic_test::PlayBack(bytes, port);
        EXPECT_EQ(port.log->Only(UDIMSG_RECTANGLE).size(), 2u) << "the records after a refused group still play";
        // A refused group has no begin in the file. The assertion also guards groups[0] below.
        ASSERT_EQ(port.groups.size(), expected == UDIRC_OK ? 1u : 0u);
        if (expected == UDIRC_OK && !form16) {
            // With length 0 this shows that an empty address comes back as an empty text and not
            // as a missing one.
            EXPECT_EQ(port.groups[0].address, address);
        }
    }
}

// Gives the runs names that end in Short and Long; the test framework allows only letters, digits
// and underscores there.
INSTANTIATE_TEST_SUITE_P(Classic, ClassicGroups,
                         ::testing::Values(UDI_BUDI_PORT_PARAM::kCoordinates16, UDI_BUDI_PORT_PARAM::kCoordinates32),
                         [](const auto& info) {
                             return std::string(info.param == UDI_BUDI_PORT_PARAM::kCoordinates16 ? "Short" : "Long");
                         });

// Runs once, in the 32-bit form alone, because the short form keeps no properties and so refuses
// none of these groups. The recorder has to remember which open groups were refused: an end
// belongs to the innermost open group, and when that one was refused the end must be dropped, or
// it would close the group around it.
TEST(ClassicGroups, TheEndOfARefusedGroupClosesNothing) {
    // An address too long for the record makes its group refused.
    const std::u16string address(40000, u'a');
    TOV_URL url;
    url.address = address.c_str();
    OBJECT_PROP refused;
    refused.url = &url;
    TOV_FILL fill(CLR_COLORSPEC::MakeRGB(10, 20, 30));
    DISPATTRIB bundle(&fill, nullptr);
    tagRECT box{0, 2540, 2540, 0};
    UDI_RECTANGLE square(&bundle, 1270, 1270, 2540, 2540, 0, 0, &box);

    // Sent: `(` a group, `x` a refused group, `)` an end of group, `r` a square; played: the same, less the refused.
    struct Case {
        const char* sent;
        const char* played;
    };
    // In the first case the first end belongs to the refused group and is dropped, so the next
    // square is still inside the outer group, which the second end closes. In the second case a
    // good group inside the refused one keeps its own end. The third has two refused groups, one
    // inside the other, and drops both ends.
    const Case cases[] = {
        {"(xr)r)r", "(rr)r"},
        {"(x(r))r)r", "((r)r)r"},
        {"xxr))(r)", "r(r)"},
        {"(r)x(r))r", "(r)(r)r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        std::vector<uint8_t> bytes;
        UDI_BUDI_PORT_PARAM params = classic_test::ParamsFor(bytes, UDI_BUDI_PORT_PARAM::kCoordinates32);
        auto recorder = std::make_unique<CBUDIRecorder>(params);
        for (const char* step = c.sent; *step; ++step) {
            switch (*step) {
                case '(': EXPECT_EQ(recorder->ObjectConductor(UDIMSG_BEGINGROUP, nullptr), UDIRC_OK); break;
                case 'x': EXPECT_EQ(recorder->ObjectConductor(UDIMSG_BEGINGROUP, &refused), UDIRC_WRITEFAILED); break;
                // The end of a refused group answers OK as well, although nothing is played for
                // it.
                case ')': EXPECT_EQ(recorder->ObjectConductor(UDIMSG_ENDGROUP, nullptr), UDIRC_OK); break;
                default: EXPECT_EQ(recorder->ObjectConductor(UDIMSG_RECTANGLE, &square), UDIRC_OK); break;
            }
        }
        EXPECT_EQ(recorder->Destroy(), UDIRC_WRITEFAILED);
        recorder.reset();
        std::string error;
        EXPECT_TRUE(test_riff::WalkFile(bytes, 0, error)) << error;

        classic_test::ViewerPort port;
        classic_test::PlayBack(bytes, port);
        std::string played;
        // Rebuilds the steps from the ids in the order played; ids other than these three are
        // passed over.
        for (const UDIMSG_TYPE id : port.log->Ids()) {
            if (id == UDIMSG_BEGINGROUP)
                played += '(';
            else if (id == UDIMSG_ENDGROUP)
                played += ')';
            else if (id == UDIMSG_RECTANGLE)
                played += 'r';
        }
        EXPECT_EQ(played, c.played);
    }
}

TEST(ClassicGroups, DamagedPropertiesFailTheirGroupAlone) {
    // An address found nowhere else in the file, since the search below takes the first match as
    // the record's text.
    const std::u16string address = u"https://example.org/damaged";
    CLR_COLORSPEC hatch = CLR_COLORSPEC::MakeRGB(0, 0, 200);
    TOV_URL url;
    url.address = address.c_str();
    url.hatchColor = &hatch;
    OBJECT_PROP properties;
    properties.url = &url;
    std::vector<uint8_t> good;
    UDI_BUDI_PORT_PARAM params = classic_test::ParamsFor(good, UDI_BUDI_PORT_PARAM::kCoordinates32);
    auto recorder = std::make_unique<CBUDIRecorder>(params);
    ASSERT_EQ(SendGroup(*recorder, &properties), UDIRC_OK);
    ASSERT_EQ(recorder->Destroy(), UDIRC_OK);
    recorder.reset();

    // The second field: the parts byte, the link's flags byte, the address as a counted string, the colour's number
    // and the follow flag.
    const std::string narrow(address.begin(), address.end());
    const auto found = std::search(good.begin(), good.end(), narrow.begin(), narrow.end());
    ASSERT_NE(found, good.end());
    const auto text = static_cast<size_t>(found - good.begin());
    // Counted back from the text: two bytes of length, one of link flags and one of parts. The
    // colour's number follows the text directly, as the address is stored without a closing zero.
    const size_t lengthAt = text - 2;
    const size_t linkFlagsAt = text - 3;
    const size_t partsAt = text - 4;
    const size_t colorAt = text + narrow.size();
    // These checks prove the offsets before anything is overwritten; if the record's layout
    // changes, the test stops here and does not damage some other bytes.
    ASSERT_EQ(good[partsAt], 0x02);
    ASSERT_EQ(good[linkFlagsAt], 0x05);
    ASSERT_EQ(test_riff::U16(good, lengthAt), narrow.size());
    ASSERT_EQ(good[text - 7], 2) << "the field's tag";

    struct Damage {
        const char* name;
        size_t at;
        std::vector<uint8_t> bytes;
    };
    // The flag bytes are damaged by adding bits: 0x05 becomes 0x15, which promises a description,
    // and 0x02 becomes 0x07, which promises a box and an entry. No data follows for either. The
    // length becomes 0x7FFF, far more than the record holds.
    const Damage damages[] = {
        {"an address that runs past the record", lengthAt, {0xFF, 0x7F}},
        {"colour number 0", colorAt, {0, 0}},
        {"a colour that the list lacks", colorAt, {0xFF, 0xFF}},
        {"a description that is not there", linkFlagsAt, {0x15}},
        {"a box and contents entry that are not there", partsAt, {0x07}},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        // Each damage starts from the good bytes and overwrites them in place, so the sizes of the
        // chunks and records stay true and only the one field is wrong.
        std::vector<uint8_t> bytes = good;
        std::copy(damage.bytes.begin(), damage.bytes.end(), bytes.begin() + static_cast<ptrdiff_t>(damage.at));
        GroupViewer port;
        // The player answers OK although one record failed, so the failure shows only in what the
        // port received.
        EXPECT_EQ(classic_test::PlayWhole(bytes, port), UDIRC_OK);
        EXPECT_TRUE(port.groups.empty()) << "the group's begin fails";
        // Unlike the end of a group refused while recording, this one is in the file, so the port
        // gets an end without its begin.
        EXPECT_EQ(port.log->Only(UDIMSG_ENDGROUP).size(), 1u);
        EXPECT_EQ(port.log->Only(UDIMSG_RECTANGLE).size(), 2u) << "what follows still plays";
    }
    classic_test::PlayDamagedCopies(good, 17, 200);
}

}  // namespace
