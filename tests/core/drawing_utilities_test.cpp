/*
 * Checks small drawing helpers: the graphic state record, boxes and matrices, image handles, and
 * copies of URL records. The state tests look first at single fields and then at the raw bytes, so
 * both the defaults and the layout are fixed. The box and matrix tests use numbers for which a
 * wrong orientation or order gives another result. The URL test destroys the source before it
 * reads the copy.
 */
#include "vekgfx/core/drawing_utilities.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "vekgfx/core/graphic_state.h"
#include "vekgfx/core/url.h"
#include "vekplatform/color/color_spec.h"

TEST(GraphicState, IsValidOnlyOnceInitialized) {
    TOV_GRAPHICSTATE state;
    EXPECT_EQ(TOVValidGraphicState(&state), 0);
    EXPECT_EQ(TOVInitGraphicState(nullptr, nullptr), 0);

    // Stale values, to show that initializing resets the fields and does not rely on a fresh
    // record.
    state.greekingThreshold = state.xorImages = 9;
    EXPECT_EQ(TOVInitGraphicState(&state, nullptr), 1);
    EXPECT_EQ(TOVValidGraphicState(&state), 1);
    EXPECT_EQ(state.greekingThreshold + state.xorImages, 0);
    EXPECT_EQ(state.fountainSteps, 256);
    EXPECT_EQ(state.wholeImageLimitKb, 4096);

    // Init takes the record back to the uninitialized state; it does not make it valid.
    state.Init();
    EXPECT_EQ(TOVValidGraphicState(&state), 0);
}

TEST(GraphicState, FilledRecordHasItsBytesInPlace) {
    TOV_GRAPHICSTATE state;
    // Covers the whole record, padding included, so a byte that initializing leaves untouched
    // shows up as 0xA5.
    std::memset(static_cast<void*>(&state), 0xA5, sizeof state);
    // Eight different bytes, so a pointer stored at the wrong place or cut short cannot pass.
    auto* const dc = reinterpret_cast<__CGIDC*>(uintptr_t{0x1122334455667788});
    ASSERT_EQ(TOVInitGraphicState(&state, dc), 1);

    // Offset, width and value of every field that is not zero; every other byte is.
    const struct {
        size_t offset;
        size_t width;
        uint64_t value;
    } fields[] = {
        {8, 4, 1},
        {16, 4, 256},
        {20, 4, 1},
        {104, 8, 0x87324501},
        {112, 8, 0x1122334455667788},
        {144, 8, 0x87324501},
        {168, 4, 1},
        {172, 4, 32},
        {176, 4, 1},
        {180, 4, 4096},
    };
    std::array<uint8_t, sizeof state> expected{};
    // Copies the low bytes of a 64-bit value, which works because the platform is little-endian:
    // 256 with width 4 becomes 00 01 00 00.
    for (const auto& [offset, width, value] : fields)
        std::memcpy(&expected[offset], &value, width);
    std::array<uint8_t, sizeof state> bytes;
    std::memcpy(bytes.data(), &state, sizeof state);
    EXPECT_EQ(bytes, expected);
}

TEST(DrawingUtilities, BoxesComeInDeviceOrientation) {
    const tagPOINT points[] = {{3, 4}, {-1, 9}, {7, -2}};
    tagRECT box{};
    TOVGetWinBBox(points, 3, &box);
    EXPECT_EQ(box, (tagRECT{-1, -2, 7, 9}));
    // A single point gives a box without width or height.
    TOVGetWinBBox(points, 1, &box);
    EXPECT_EQ(box, (tagRECT{3, 4, 3, 4}));

    const tagRECT reversed{20, 10, 5, 5};
    for (tagRECT square : {tagRECT{0, 0, 10, 10}, tagRECT{10, 10, 0, 0}}) {
        // The result is written over one of the inputs, so the function must read both before it
        // writes. Once ordered, the first rectangle runs from 5,5 to 20,10, and both forms of the
        // square give 5,5 to 10,10.
        EXPECT_TRUE(TOVIntersectRects(&reversed, &square, &square));
        EXPECT_EQ(square, (tagRECT{5, 5, 10, 10}));
    }
    EXPECT_FALSE(TOVIntersectRects(&reversed, &box, &box));
}

TEST(DrawingUtilities, PreMultipliedMatrixAppliesLast) {
    MATRIX matrix = TamMath::ConstructTranslationMatrix(1, 0);
    // Moved by 1 and then scaled by 3 gives 3. In the other order dx would stay 1.
    EXPECT_EQ(PreMultiplyMatrix(matrix, TamMath::ConstructScaleMatrix(3, 3)).dx, 3.0);
}

TEST(DrawingUtilities, OnlyAnImageHandleCountsAsOne) {
    int storage = 0;
    auto* image = reinterpret_cast<UDIIMG*>(&storage);
    EXPECT_EQ(AnyGetImageHandle(image), image);
    // The same address as a void pointer gives null: the static type of the argument decides, not
    // what it points to.
    EXPECT_EQ(AnyGetImageHandle(static_cast<void*>(image)), nullptr);
    EXPECT_EQ(AnyGetImageHandle({}), nullptr);
}

TEST(Url, CopyOutlivesItsSource) {
    EXPECT_EQ(TOV_URL_Copy(nullptr), nullptr);
    CLR_COLORSPEC color = CLR_COLORSPEC::MakeGRAY(7);
    const TOV_URL sparse{.address = u"a", .fillColor = &color};
    // An empty target here and an absent one above: the copy has to keep the two apart.
    const TOV_URL full{u"a", u"", &color, &color, 1, u"described", u"host"};
    for (const TOV_URL& given : {sparse, full}) {
        TOV_URL* source = TOV_URL_Copy(&given);
        TOV_URL* copy = TOV_URL_Copy(source);
        // Deleting also sets the caller's pointer to null. From here on the copy must live on its
        // own memory.
        TOV_URL_Delete(source);
        EXPECT_EQ(source, nullptr);

        for (const auto text : {&TOV_URL::address, &TOV_URL::target, &TOV_URL::description, &TOV_URL::hostText})
            EXPECT_TRUE(given.*text ? std::u16string(copy->*text) == given.*text : !(copy->*text));
        // Compared by value, since the copy has a colour object of its own.
        EXPECT_EQ(*copy->fillColor, color);
        EXPECT_EQ(!copy->hatchColor, !given.hatchColor);
        EXPECT_EQ(copy->followShape, given.followShape);
        TOV_URL_Delete(copy);
    }
}
