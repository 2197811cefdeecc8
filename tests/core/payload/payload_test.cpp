// The payload records: what their constructors fill in, and what copies share.
#include "vekgfx/core/payload.h"

#include <gmock/gmock.h>

#include "port/guarded.h"
#include "support/failing_allocation.h"
#include "vekgfx/core/payload/paragraph.h"
#include "vekplatform/io/class_registry.h"

namespace {

// The records keep the pointers they are given, so the comparison is of addresses; an absent
// second box must point to the caller's first one.
TEST(ShapePayload, SecondBoxDefaultsToTheFirst) {
    tagRECT box{}, other{};
    EXPECT_EQ(UDI_POLYCURVE(nullptr, 0, nullptr, nullptr, &box, nullptr).bbox2, &box);
    EXPECT_EQ(UDI_POLYCURVE(nullptr, 0, nullptr, nullptr, &box, &other).bbox2, &other);
    EXPECT_EQ(UDI_MESHOBJECTDATA(nullptr, nullptr, nullptr, 0, nullptr, nullptr, &box).bbox2, &box);
}

// The centre is the left or top edge plus half the signed size, cut towards zero. For left -7 and
// right -2 that is -7 + 2 = -5, and for top 9 and bottom 0 it is 9 - 4 = 5. A width of
// 4'000'000'000 is stored as INT32_MAX, but the centre must use the unclamped value: half of
// INT32_MAX would put it at -926'258'177 instead of 0.
TEST(ShapePayload, RectangleGivesCentreAndSignedSize) {
    const struct {
        tagRECT rect;
        std::array<int32_t, 4> expected;
    } cases[] = {
        {{0, 0, 5, 9}, {2, 4, 5, 9}},
        {{0, 10, 10, 0}, {5, 5, 10, -10}},
        {{-7, 9, -2, 0}, {-5, 5, 5, -9}},
        {{-2'000'000'000, 0, 2'000'000'000, 0}, {0, 0, INT32_MAX, 0}},
    };
    for (const auto& [rect, expected] : cases) {
        const UDI_RECTANGLE r(nullptr, &rect, nullptr);
        const UDI_ELLIPSE e(nullptr, &rect, nullptr);
        EXPECT_EQ((std::array{r.centerX, r.centerY, r.width, r.height}), expected);
        EXPECT_EQ((std::array{e.centerX, e.centerY, e.width, e.height}), expected);
    }
}

TEST(ShapePayload, RegistryMakesEachShapeFromItsStoredNumber) {
    // These numbers stand in stored data, so they are written out here rather than taken from the
    // enumerators; renumbering an enumerator then fails the test.
    for (const int id : {16, 17, 18, 51, 89, 90, 91}) {
        const auto shape = UDI_SHAPE::SerialMgr().Create(static_cast<UDIMSG_TYPE>(id));
        ASSERT_TRUE(shape) << id;
        EXPECT_EQ(shape->SerialID(), id);
    }
    EXPECT_TRUE(dynamic_cast<UDI_MEGAGON*>(UDI_SHAPE::SerialMgr().Create(UDIMSG_MEGAGON).get()));
    // An image has a message number but no shape class, and the registry answers with an empty
    // pointer.
    EXPECT_FALSE(UDI_SHAPE::SerialMgr().Create(UDIMSG_IMAGE));
}

TEST(TextPayload, CopyOfARunDropsTheDerivedLists) {
    const CGlbChar characters[] = {{u'a'}, {u'b'}};
    const tagPOINT positions[] = {{1, 2}, {3, 4}};
    UDI_DRAWCHARS run(2, characters, positions);
    // The cluster lists are filled first; otherwise their being empty in the copy would prove
    // nothing.
    run.clusterCharacters = run.characters;
    run.clusterPositions = run.positions;

    const UDI_DRAWCHARS copy = run;
    EXPECT_THAT(copy.characters, testing::ElementsAreArray(characters));
    EXPECT_THAT(copy.positions, testing::ElementsAreArray(positions));
    EXPECT_TRUE(copy.clusterCharacters.empty() && copy.clusterPositions.empty());

    // Missing positions leave that list empty although the count is 2, and a negative count reads
    // no characters.
    EXPECT_TRUE(UDI_DRAWCHARS(2, characters, nullptr).positions.empty());
    EXPECT_TRUE(UDI_DRAWCHARS(-1, characters, positions).characters.empty());
}

TEST(TextPayload, CopyOfACharacterFormatReadsItsDrawingOnItsOwn) {
    TOV_TXT_CharInfo info;
    // Copying a format without a drawing must not create one.
    EXPECT_FALSE(TOV_TXT_CharInfo(info).inlineDrawing);

    info.size = 42;
    info.inlineDrawing = TamUtils::MemStream::Create();
    info.inlineDrawing.Write("abc", 3);
    // Writing leaves the position behind the last byte. Rewinding sets it to 0, so that a shared
    // position would show as 1 after the copy has read its byte.
    info.inlineDrawing.Rewind();
    TOV_TXT_CharInfo copy = info;
    char first = 0;
    copy.inlineDrawing.Read(&first, 1);

    EXPECT_EQ(copy.size, 42);
    EXPECT_EQ(first, 'a');
    EXPECT_EQ(info.inlineDrawing.GetPosition(), 0u);
}

TEST(CharacterBuffer, ShortTextsStayInsideTheObject) {
    // The object has room for 128 characters, terminator included: 127 with a terminator just fit,
    // as do 128 without one, while 128 and a terminator need separate memory.
    const struct {
        size_t length;
        bool terminate;
        bool inside;
    } cases[] = {{0, true, true}, {127, true, true}, {128, false, true}, {128, true, false}, {500, true, false}};
    for (const auto& [length, terminate, inside] : cases) {
        const std::u16string text(length, u'x');
        const WideToGlbCharBuffer buffer(text.data(), static_cast<int64_t>(length), 0, terminate);
        // The difference is unsigned, so an address below the object wraps to a huge number and
        // one comparison covers both ends.
        const auto offset = reinterpret_cast<uintptr_t>(buffer.data()) - reinterpret_cast<uintptr_t>(&buffer);
        EXPECT_EQ(offset < sizeof buffer, inside) << length;
        EXPECT_EQ(CGlbChar::GlbStrToWStr({buffer.data(), buffer.size()}), text);
        EXPECT_TRUE(!terminate || buffer.data()[length].code == 0);
    }
    // A null text or a negative length leaves the buffer without data instead of reading anything.
    EXPECT_EQ(WideToGlbCharBuffer(nullptr, 3).data(), nullptr);
    EXPECT_EQ(WideToGlbCharBuffer(u"abc", -1).data(), nullptr);
}

TEST(CharacterBuffer, RunningOutOfMemoryIsAFailureAtTheLibrarysEdge) {
    // The text is longer than the room inside the object, so the conversion has to allocate. It is
    // built before the failure is switched on, or its own allocation would throw.
    const std::u16string text(500, u'x');
    const auto convert = [&] {
        const WideToGlbCharBuffer buffer(text.data(), static_cast<int64_t>(text.size()), 0, true);
        return buffer.size() == text.size() ? UDIRC_OK : UDIRC_FAILED;
    };
    {
        // The inner scope ends this failure before the next one is set up.
        const support::FailingAllocation failing(0);
        EXPECT_THROW(convert(), std::bad_alloc);
    }
    // A thrown integer 0 would have read as success here.
    const support::FailingAllocation failing(0);
    // The guard turns the exception into a return code, so that no exception crosses into the
    // caller.
    EXPECT_EQ(VekGfx::Guarded(convert), UDIRC_NOMEMORY);
}

TEST(TextPayload, ClearingKeepsOnlyTheLastingMarksOfEachCharacter) {
    constexpr uint16_t kAllBits = 0xFFFF;
    TOV_TXT_Attributes paragraph;
    paragraph.alignment = udi::ParagraphAlignment::Right;
    paragraph.tabs.count = 3;
    // The bits start out set so that the check can tell lasting bits from cleared ones. In the
    // bullet below, 0x0005 must become 0x0004: one bit lasts and the other goes.
    paragraph.tabs.leader = {u'.', {kAllBits}};
    paragraph.list.levelCount = 2;
    // Level 8 lies beyond the level count of 2, so this holds only if clearing goes through the
    // levels regardless of the count.
    paragraph.list.levels[8].bullet = {u'*', {0x0005}};
    paragraph.list.levels[8].textGap = 40;
    paragraph.list.levels[8].hostFlags = {7, 7, 7};
    paragraph.list.levels[8].numberText = u"1.";

    // The copy is taken before anything is cleared. It shows that clearing a list alone and
    // clearing it as part of its paragraph come to the same.
    TOV_TXT_ListLevels list = paragraph.list;
    list.Clear();
    paragraph.Clear();
    for (const TOV_TXT_ListLevels* levels : {&list, &paragraph.list}) {
        EXPECT_EQ(levels->levelCount, 0u);
        EXPECT_EQ(levels->levels[8].bullet, (CGlbChar{0, {0x0004}}));
        EXPECT_EQ(levels->levels[8].textGap, 0);
        // Of the host flags, just the lowest bit of the third byte survives: 7, 7, 7 becomes 0, 0,
        // 1.
        EXPECT_EQ(levels->levels[8].hostFlags, (std::array<uint8_t, 3>{0, 0, 1}));
        EXPECT_TRUE(levels->levels[8].numberText.empty());
        EXPECT_EQ(levels->levels[0].bullet, CGlbChar{});
    }
    EXPECT_EQ(paragraph.tabs.leader, (CGlbChar{0, {CGlbExtraData::kLastingBits}}));
    EXPECT_EQ(paragraph.tabs.count, 0);
    EXPECT_EQ(paragraph.alignment, udi::ParagraphAlignment::None);
}

}  // namespace
