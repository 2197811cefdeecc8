// Outlines that an older reader cannot draw travel twice: natively, and as a filled shape behind a version jump.
#include <gtest/gtest.h>

#include <cstring>

#include "core/preferences.h"
#include "support/fills.h"
#include "support/platform/picture_match.h"
#include "support/skia_port.h"
#include "tagged_files.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/fill/mirrored_tiles.h"

namespace {

using namespace tagged_test;

TOV_OUTLINE OutsideStroke() {
    TOV_OUTLINE outline(CLR_COLORSPEC::MakeRGB(0, 0, 200), 2540);
    outline.strokePosition = StrokePosition::Outside;
    return outline;
}

TOV_OUTLINE OutsideStrokeBehindFill() {
    TOV_OUTLINE outline = OutsideStroke();
    outline.SetBehindFill(true);
    return outline;
}

TOV_OUTLINE AdjustedDashes() {
    TOV_OUTLINE outline(CLR_COLORSPEC::MakeRGB(0, 0, 200), 2540);
    outline.ModifyType(kOutlineSolid, false);
    outline.ModifyType(kOutlineDotDash, true);
    outline.dashes.count = 2;
    outline.dashes.lengths[0] = 3, outline.dashes.lengths[1] = 2;
    outline.SetDashAdjust(TOV_DASH_ADJUST::Stretch);
    return outline;
}

TOV_OUTLINE VariableWidths() {
    TOV_OUTLINE outline(CLR_COLORSPEC::MakeRGB(0, 0, 200), 2540);
    outline.variableWidth.AddNode({0, 0}, 0.0, true, 1.0, 1.0);
    outline.variableWidth.AddNode({0, 0}, 1.0, true, 3.0, 3.0);
    return outline;
}

std::vector<uint8_t> RectangleFile(uint32_t target, const TOV_OUTLINE& outline) {
    return WriteOutlinedSquare(target, outline).bytes;
}

/// The offset of the version operand of the first version jump.
size_t VersionOperand(const std::vector<uint8_t>& bytes) {
    for (size_t at = 43; at + 12 <= bytes.size(); ++at)
        if (std::memcmp(bytes.data() + at, "JGEQ", 4) == 0)
            return at + 8;
    return 0;
}

uint32_t U32(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

TEST(TaggedVersions, OutlinesThatOlderReadersCannotDrawGetAFallback) {
    struct Case {
        uint32_t target;
        TOV_OUTLINE outline;
        uint32_t needed;
    };
    const Case cases[] = {{1600, OutsideStroke(), 1700},
                          {1600, OutsideStrokeBehindFill(), 1700},
                          {1999, AdjustedDashes(), 2000},
                          {2429, VariableWidths(), 2430}};
    for (const Case& test : cases) {
        std::vector<uint8_t> bytes = RectangleFile(test.target, test.outline);
        const size_t operand = VersionOperand(bytes);
        ASSERT_NE(operand, 0u) << test.target;
        EXPECT_EQ(U32(bytes, operand), test.needed);

        // This reader is new enough for the outline, so it draws only the native shape.
        const Playback native = PlayFile(bytes);
        ASSERT_EQ(native.result, UDIRC_OK);
        ASSERT_EQ(native.log->Only(UDIMSG_RECTANGLE).size(), 1u);
        EXPECT_TRUE(native.log->Only(UDIMSG_POLYCURVE).empty());
        // The width nodes keep their count; how the core stores their selection is its own affair.
        TOV_OUTLINE played = *native.log->Only(UDIMSG_RECTANGLE)[0].outline;
        TOV_OUTLINE sent = test.outline;
        EXPECT_EQ(played.variableWidth.GetCount(), sent.variableWidth.GetCount());
        played.variableWidth.Clear(), sent.variableWidth.Clear();
        EXPECT_EQ(played, sent) << test.target;

        // One that is too old draws the shape without its outline, and the outline as a filled shape in its colour.
        const uint32_t future = 2600;
        std::memcpy(bytes.data() + operand, &future, 4);
        const Playback fallback = PlayFile(bytes);
        ASSERT_EQ(fallback.result, UDIRC_OK);
        const auto rectangles = fallback.log->Only(UDIMSG_RECTANGLE);
        const auto outlines = fallback.log->Only(UDIMSG_POLYCURVE);
        ASSERT_EQ(rectangles.size(), 1u);
        ASSERT_EQ(outlines.size(), 1u);
        EXPECT_TRUE(!rectangles[0].outline || rectangles[0].outline->IsNone());
        ASSERT_TRUE(outlines[0].fill);
        EXPECT_EQ(outlines[0].fill->GetUniform().color, test.outline.color);
        EXPECT_FALSE(outlines[0].points.empty());
        // An outline behind the fill is drawn first, as a filled shape too.
        std::vector<UDIMSG_TYPE> shapes;
        for (const auto& message : fallback.log->messages)
            if (message.id == UDIMSG_RECTANGLE || message.id == UDIMSG_POLYCURVE)
                shapes.push_back(message.id);
        EXPECT_EQ(shapes, test.outline.IsBehindFill() ? (std::vector<UDIMSG_TYPE>{UDIMSG_POLYCURVE, UDIMSG_RECTANGLE})
                                                      : (std::vector<UDIMSG_TYPE>{UDIMSG_RECTANGLE, UDIMSG_POLYCURVE}))
            << test.target;
    }
}

/// The pixels of a file played into a Skia port.
support::Picture Played(const std::vector<uint8_t>& bytes) {
    support::SkiaPort port(64, 64);
    BUDIINTERFACE* handle = BUDI_StartPlayer(TamUtils::MemStream::OpenOnRef(bytes), nullptr, nullptr, nullptr);
    EXPECT_NE(handle, nullptr);
    EXPECT_EQ(BUDI_PlayFile(handle, port.get()), UDIRC_OK);
    BUDI_TermPlayer(handle);
    return port.Pixels();
}

// The outline that the fallback draws as a filled shape covers what the native outline covers.
TEST(TaggedVersions, TheFallbackCoversWhatTheNativeOutlineCovers) {
    using support::PixelGrid;
    const auto widened = [](TOV_OUTLINE outline) {
        outline.width = PixelGrid::Length(4);
        outline.dashes.lengths[0] = 4, outline.dashes.lengths[1] = 2;
        return outline;
    };
    TOV_OUTLINE varied = widened(TOV_OUTLINE(CLR_COLORSPEC::MakeRGB(0, 0, 200), 0));
    varied.variableWidth.AddNode({0, 0}, 0.0, true, PixelGrid::Length(1), PixelGrid::Length(1));
    varied.variableWidth.AddNode({0, 0}, 1.0, true, PixelGrid::Length(3), PixelGrid::Length(3));
    const std::pair<uint32_t, TOV_OUTLINE> cases[] = {
        {1600, widened(OutsideStroke())}, {1999, widened(AdjustedDashes())}, {2429, varied}};
    for (const auto& [target, outline] : cases) {
        for (const bool behind : {false, true}) {
            TOV_OUTLINE sent = outline;
            sent.SetBehindFill(behind);
            std::vector<uint8_t> bytes = WriteFile({.targetVersion = target}, [&](IUDI& port) {
                                             TOV_FILL fill(CLR_COLORSPEC::MakeRGB(200, 0, 0));
                                             DISPATTRIB bundle(&fill, &sent);
                                             tagRECT box = PixelGrid::Rect(12, 12, 52, 52);
                                             UDI_RECTANGLE rectangle(&bundle, &box, &box);
                                             rectangle.centerX = rectangle.centerY = PixelGrid::Length(32);
                                             rectangle.width = rectangle.height = PixelGrid::Length(40);
                                             port.ObjectConductor(UDIMSG_RECTANGLE, &rectangle);
                                         }).bytes;
            const support::Picture native = Played(bytes);
            EXPECT_GT(support::CoveredArea(native), 1600);
            const size_t operand = VersionOperand(bytes);
            ASSERT_NE(operand, 0u);
            const uint32_t future = 2600;
            std::memcpy(bytes.data() + operand, &future, 4);
            EXPECT_TRUE(support::PicturesMatch(Played(bytes), native, {.levels = 8, .radius = 1, .outliers = 0.01}))
                << target << (behind ? " behind" : "");
        }
    }
}

// What the recorder answers when asked whether it renders an outline (effect 17) or effects 70 and 71: the target
// version refuses what older readers cannot draw, and a caller's own answer never lifts that refusal.
TEST(TaggedVersions, TheTargetRefusesOutlinesThatItsReadersCannotDraw) {
    const TOV_OUTLINE plain(CLR_COLORSPEC::MakeRGB(0, 0, 200), 2540);
    const TOV_OUTLINE dashes = AdjustedDashes();
    const TOV_OUTLINE widths = VariableWidths();
    constexpr uint32_t kCurrent = UDI_BUDI_PORT_PARAM::kCurrentVersion;
    // The caller's callback answers 1 for everything but effect 17 on the plain outline.
    const UDI_BUDI_PORT_PARAM::CapabilityCallback yes = [](void* context, uint32_t effect, void* argument,
                                                           uint32_t) -> uint32_t {
        return effect == 17 && argument == context ? 0 : 1;
    };
    struct Case {
        uint32_t effect;
        const TOV_OUTLINE* outline;
        uint32_t target;
        bool keepsCorners;  ///< The preference that lets readers before 2000 keep adjusted dashes.
        bool withCallback;
        int answer;
    };
    const Case cases[] = {
        {17, &dashes, 1999, false, false, 0},     {17, &dashes, 1999, false, true, 0},
        {17, &dashes, 1999, true, false, 1},      {17, &dashes, 2000, false, false, 1},
        {17, &widths, 2429, true, true, 0},       {17, &widths, 2430, false, false, 1},
        {17, &widths, kCurrent, false, false, 1}, {17, &plain, 1000, false, false, 1},
        {17, &plain, kCurrent, false, true, 0},   {70, nullptr, kCurrent, false, false, 0},
        {71, nullptr, kCurrent, false, true, 1},  {5, nullptr, kCurrent, false, false, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "effect " << test.effect << ", target " << test.target << ", case " << (&test - cases));
        VekGfx::GetPreferences().oldZulOutlineSupportCornerEffect.SetValue(test.keepsCorners);
        std::vector<uint8_t> bytes;
        UDI_BUDI_PORT_PARAM params;
        params.stream = TamUtils::MemStream::CreateOnRef(bytes);
        params.coordinateForm = UDI_BUDI_PORT_PARAM::kTagged64;
        params.targetVersion = test.target;
        params.capabilityContext = const_cast<TOV_OUTLINE*>(&plain);
        params.capabilityCallback = test.withCallback ? yes : nullptr;
        IUDI* port = UDICreatePort(UDIPORT_RECORDER, &params, {});
        ASSERT_NE(port, nullptr);
        IUDI* recorder = port;
        while (recorder->GetChildPort())
            recorder = recorder->GetChildPort();
        EXPECT_EQ(recorder->CanDoEffect(test.effect, const_cast<TOV_OUTLINE*>(test.outline)), test.answer);
        EXPECT_EQ(UDIDestroyPort(port), UDIRC_OK);
    }
    VekGfx::GetPreferences().oldZulOutlineSupportCornerEffect.SetValue(false);
}

TEST(TaggedVersions, CurrentTargetsAndDrawableOutlinesGetNoJump) {
    EXPECT_EQ(VersionOperand(RectangleFile(UDI_BUDI_PORT_PARAM::kCurrentVersion, VariableWidths())), 0u);
    EXPECT_EQ(VersionOperand(RectangleFile(2500, VariableWidths())), 0u);
    EXPECT_EQ(VersionOperand(RectangleFile(1999, OutsideStroke())), 0u);
}

/// The offset of the body of the first record of kind `tag`.
size_t FirstRecordBody(const std::vector<uint8_t>& bytes, const char* tag) {
    for (size_t at = 43; at + 12 <= bytes.size(); ++at)
        if (std::memcmp(bytes.data() + at, tag, 4) == 0)
            return at + 8;
    return 0;
}

// Readers older than outlines cannot mirror alternate tiles, so a pattern mirrored one way gets a second attribute
// set whose tile holds the mirror images itself. Newer readers take the first set.
TEST(TaggedVersions, MirroredPatternsGetASimulatedSetForOlderReaders) {
    struct Case {
        uint32_t target;
        uint16_t mirror;
        bool alternative;
    };
    for (const Case c : {Case{1600, TOV_TILING::kMirrorX, true}, Case{1600, TOV_TILING::kMirrorBoth, false},
                         Case{UDI_BUDI_PORT_PARAM::kCurrentVersion, TOV_TILING::kMirrorY, false}}) {
        TOV_FILL fill = support::MakeMonoBitmapFill(TovFillType::MonoBitmapFixed, 8, 8,
                                                    [](int x, int y) { return (x + 2 * y) % 3 == 0; },
                                                    {3000, 4000, 0, 0, 0, c.mirror});
        std::vector<uint8_t> bytes = WriteFile({.targetVersion = c.target}, [&](IUDI& port) {
                                         DISPATTRIB bundle(&fill, nullptr);
                                         tagRECT box{-5000, 5000, 5000, -5000};
                                         UDI_RECTANGLE rectangle(&bundle, &box, &box);
                                         rectangle.width = rectangle.height = 10000;
                                         port.ObjectConductor(UDIMSG_RECTANGLE, &rectangle);
                                     }).bytes;
        const size_t draw = FirstRecordBody(bytes, "DRAW");
        ASSERT_NE(draw, 0u);
        EXPECT_EQ(U32(bytes, draw), c.alternative ? 1u : 0u) << c.target << '/' << c.mirror;
        if (!c.alternative)
            continue;
        const Playback native = PlayFile(bytes);
        ASSERT_EQ(native.result, UDIRC_OK);
        ASSERT_EQ(native.log->Only(UDIMSG_RECTANGLE).size(), 1u);
        EXPECT_NE(GFXIsMirroredPattern(&*native.log->Only(UDIMSG_RECTANGLE)[0].fill, true), 0);

        // A reader that knows only the older tag skips the newer one and draws the simulated tile.
        const uint32_t unknown = 2;
        std::memcpy(bytes.data() + draw, &unknown, 4);
        const Playback older = PlayFile(bytes);
        ASSERT_EQ(older.result, UDIRC_OK);
        const auto rectangles = older.log->Only(UDIMSG_RECTANGLE);
        ASSERT_EQ(rectangles.size(), 1u);
        ASSERT_TRUE(rectangles[0].fill);
        EXPECT_EQ(GFXIsMirroredPattern(&*rectangles[0].fill, false), 0);
        EXPECT_TRUE(rectangles[0].fill->IsMonoBitmap());
    }
}

// The older set of a text is for readers that do not know the newer one: a newer set that is there but empty holds,
// and the text has no attributes.
TEST(TaggedVersions, AnEmptyNewerTextSetIsNotReplacedByTheOlderOne) {
    TOV_FILL fill = support::MakeMonoBitmapFill(TovFillType::MonoBitmapFixed, 8, 8,
                                                [](int x, int y) { return (x + 2 * y) % 3 == 0; },
                                                {3000, 4000, 0, 0, 0, TOV_TILING::kMirrorX});
    std::vector<uint8_t> bytes = WriteFile({}, [&](IUDI& port) {
                                     DISPATTRIB bundle(&fill, nullptr);
                                     EXPECT_EQ(SendSimpleText(port, bundle), UDIRC_OK);
                                 }).bytes;
    const auto textFill = [](const std::vector<uint8_t>& file) {
        const Playback played = PlayFile(file);
        EXPECT_EQ(played.result, UDIRC_OK);
        const auto texts = played.log->Only(UDIMSG_SIMPLETEXT);
        return texts.size() == 1 ? texts[0].fill : std::nullopt;
    };
    ASSERT_TRUE(textFill(bytes).has_value()) << "the newer set, as written";

    // The record holds tag 1 {count, indices} and tag 0 {count, indices}. The same bytes are laid out again as an
    // empty tag 1 and a tag 0 that holds both lists.
    const size_t set = FirstRecordBody(bytes, "CVIS");
    ASSERT_NE(set, 0u);
    ASSERT_EQ(U32(bytes, set), 1u);
    const uint32_t newer = U32(bytes, set + 8);
    const size_t older = set + 12 + 4 * newer;
    ASSERT_EQ(U32(bytes, older), 0u);
    const uint32_t olderCount = U32(bytes, older + 8);
    std::vector<uint32_t> indices;
    for (uint32_t i = 0; i < olderCount; ++i)
        indices.push_back(U32(bytes, older + 12 + 4 * i));
    for (uint32_t i = 0; i < newer; ++i)
        indices.push_back(U32(bytes, set + 12 + 4 * i));
    std::vector<uint32_t> body{
        1, 4, 0, 0, static_cast<uint32_t>(4 + 4 * indices.size()), static_cast<uint32_t>(indices.size())};
    body.insert(body.end(), indices.begin(), indices.end());
    ASSERT_EQ(set + 4 * body.size(), older + 12 + 4 * olderCount) << "the same length as before";
    std::memcpy(bytes.data() + set, body.data(), 4 * body.size());
    EXPECT_FALSE(textFill(bytes).has_value());
}

}  // namespace
