/*
 * Checks the path from the handles of an ink curve to the finished duotone table.
 * DUOCreateLinePoints must run after the handles change, because the table is made from the
 * curve's points.
 */
#include "vekplatform/color/duotone.h"

#include <memory>

#include "color_test_helpers.h"
#include "vekplatform/raster/palette.h"

namespace support {
namespace {

using testing::ElementsAre;

TEST(Duotone, CurveJoinsItsHandles) {
    LINEINFODUO ink;
    // The handles are unsorted and partly out of range. 400 is cut to 255 before the line is
    // drawn, so darkness 100 gives (55 + 255) / 2 = 155. Past the last handle its amount holds.
    ink.handles = {{150, 400}, {50, 55}, {-9, 55}, {250, 155}};
    DUOCreateLinePoints(ink);
    const std::pair<size_t, uint32_t> expected[] = {{0, 55}, {50, 55}, {100, 155}, {150, 255}, {200, 205}, {255, 155}};
    for (const auto& [darkness, amount] : expected)
        EXPECT_EQ(ink.curve[darkness], amount) << darkness;
}

TEST(Duotone, AddedHandlesLeaveTheCurveAlone) {
    LINEINFODUO ink;
    while (DUOAddHandle(ink)) {
    }
    EXPECT_EQ(ink.handles.size(), 255u);
    DUOCreateLinePoints(ink);
    for (uint32_t darkness = 0; darkness < 256; ++darkness)
        EXPECT_EQ(ink.curve[darkness], darkness);
}

TEST(Duotone, TableMultipliesTheInksOverWhite) {
    const std::unique_ptr<DUOTONEIUI> duotone(DUOCreateDuotone(DefaultContext()));
    EXPECT_THAT(DUOCreateDuotoneTable(*duotone, PlainCmykContext())[70], ElementsAre(70, 70, 70));

    duotone->inkCount = 2;
    duotone->inks[0].color = Teal();
    duotone->inks[1].color = Rgb(255, 255, 0);
    duotone->inks[1].handles = {{0, 0}, {255, 204}};
    DUOCreateLinePoints(duotone->inks[1]);
    const DuotoneTable table = DUOCreateDuotoneTable(*duotone, DefaultContext());
    EXPECT_THAT(table[255], ElementsAre(255, 255, 255));
    // Level 0 is darkness 255: full Teal gives 0, 155, 155, and yellow at 204 leaves 51 of blue,
    // so 155 * 51 / 255 = 31.
    EXPECT_THAT(table[0], ElementsAre(0, 155, 31));

    const vek::PalettePtr palette(RIPCreatePalette(kPaletteRGB, 256));
    RGBDATA darkest{};
    ASSERT_TRUE(DUOCreateDuotoneTable(duotone.get(), palette.get(), DefaultContext()));
    RIPGetPaletteEntry(palette.get(), 0, darkest);
    EXPECT_EQ(darkest, (RGBDATA{.blue = 31, .green = 155, .red = 0}));
}

}  // namespace
}  // namespace support
