// Handles, state, mapping and capabilities.
#include <gtest/gtest.h>

#include <array>

#include "support/platform/device.h"
#include "vekplatform/dc/bitmap.h"
#include "vekplatform/dc/drawing.h"
#include "vekplatform/dc/metafile.h"
#include "vekplatform/dc/region.h"

namespace {

using support::PixelDevice;

TEST(DcObjects, StaleAndMistakenHandlesFailAndNothingLeaks) {
    const size_t before = vek::LiveGdiObjectCount();
    const HDC dc = CreateCompatibleDC(nullptr);
    const HPEN pen = CreatePen(PS_SOLID, 1, 0);
    EXPECT_EQ(vek::LiveGdiObjectCount(), before + 2);
    EXPECT_EQ(GetObjectType(dc), OBJ_MEMDC);
    EXPECT_EQ(SelectObject(dc, pen), GetStockPen(BLACK_PEN));
    EXPECT_EQ(SelectClipRgn(dc, static_cast<HRGN>(HGDIOBJ{pen})), RGN_ERROR);
    EXPECT_FALSE(DeleteDC(static_cast<HDC>(HGDIOBJ{pen})));

    // The pen is still selected here. Its handle dies at once, yet the context can go on drawing,
    // and the final count shows that the pen does not outlive the context.
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_FALSE(DeleteObject(pen));
    EXPECT_EQ(SelectObject(dc, pen), nullptr);
    EXPECT_TRUE(LineTo(dc, 5, 5));
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(LineTo(dc, 5, 5));
    EXPECT_EQ(SaveDC(dc), 0);
    EXPECT_FALSE(CgiRectangle(nullptr, 0, 0, 1, 1));
    EXPECT_EQ(vek::LiveGdiObjectCount(), before);
}

TEST(DcObjects, AContextNamesTheObjectsItHasSelected) {
    const HDC dc = GetDC(nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PAL), GetStockPalette(DEFAULT_PALETTE));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockBrush(WHITE_BRUSH));
    const HPEN pen = CreatePen(PS_SOLID, 1, 0);
    SelectObject(dc, pen);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
    // A screen context has no bitmap selected into it, unlike a memory context.
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), nullptr);
    EXPECT_EQ(GetCurrentObject(nullptr, OBJ_PEN), nullptr);
    ReleaseDC(nullptr, dc);
    EXPECT_TRUE(DeleteObject(pen));
}

TEST(DcObjects, EachKindOfContextAnswersItsType) {
    for (const auto& [dc, type] : {std::pair{vek::CreatePixelDC(1, 1), 3u},
                                   {CreateCompatibleDC(nullptr), 10u},
                                   {CreateMetaFileW(), 4u},
                                   {CreateEnhMetaFileW(nullptr, nullptr, {}), 12u}}) {
        EXPECT_EQ(GetObjectType(dc), type);
        EXPECT_TRUE(DeleteDC(dc));
    }
}

TEST(DcObjects, StockObjectsDescribeThemselvesAndSurviveDeletion) {
    for (int index = 0; index <= 18; ++index) {
        DeleteObject(GetStockObject(index));
        // Indices 9 and 18 name no stock object and have type 0. The query follows the deletion,
        // so it also shows that deleting a stock object has no effect.
        EXPECT_EQ(GetObjectType(GetStockObject(index)) != 0, index != 9 && index != 18) << index;
    }
    LOGPEN pen;
    LOGFONTW font;
    EXPECT_TRUE(GetObjectW(GetStockObject(NULL_PEN), pen));
    EXPECT_EQ(pen.lopnStyle, PS_NULL);
    EXPECT_FALSE(GetObjectW(GetStockObject(NULL_PEN), font));
    EXPECT_TRUE(GetObjectW(GetStockObject(DEVICE_DEFAULT_FONT), font));
    EXPECT_EQ(GetStockPen(WHITE_BRUSH), nullptr);
}

TEST(DcState, RestoreBringsBackObjectsClipAndBothMappings) {
    PixelDevice device(10, 10);
    const HDC dc = device.handle();
    const int level = CgiSaveDC(device.cgi());
    CgiSetWindowOrg(device.cgi(), 7, 8);
    // This adds a level to the handle's stack alone. The Cgi calls must therefore remember which
    // handle level belongs to each of their own, or the restores below would stop one level off.
    SaveDC(dc);
    SetViewportOrgEx(dc, 3, 3);
    SetTextColor(dc, 0x123456);
    device.Use(CreateSolidBrush(1));
    const vek::OwnedGdi<HRGN> region(CreateRectRgn(0, 0, 2, 2));
    SelectClipRgn(dc, region.get());
    CgiSaveDC(device.cgi());
    CgiSetWindowOrg(device.cgi(), 1, 1);

    // This returns to the second CgiSaveDC, where the window origin was (7, 8) and the clip
    // already set. Restoring to level then undoes the plain SaveDC as well, and nothing is left to
    // restore after that.
    EXPECT_TRUE(CgiRestoreDC(device.cgi(), -1));
    EXPECT_EQ(CgiGetWindowOrg(device.cgi()), (tagPOINT{7, 8}));
    EXPECT_EQ(GetClipRgn(dc, region.get()), 1);
    EXPECT_TRUE(CgiRestoreDC(device.cgi(), level));
    EXPECT_FALSE(CgiRestoreDC(device.cgi(), -1));

    tagRECT box;
    EXPECT_EQ(CgiGetClipBox(device.cgi(), box), SIMPLEREGION);
    EXPECT_EQ(box, (tagRECT{0, 0, 10, 10}));
    EXPECT_EQ(GetClipRgn(dc, region.get()), 0);
    EXPECT_EQ(GetTextColor(dc), 0u);
    EXPECT_EQ(SelectObject(dc, GetStockBrush(BLACK_BRUSH)), GetStockBrush(WHITE_BRUSH));
}

TEST(DcMapping, DocumentUnitsGoThroughBothLevels) {
    PixelDevice device(6, 3);
    __CGIDC* dc = device.cgi();
    CgiSetWindowOrg(dc, 0, 300);
    CgiSetWindowExt(dc, 600, 300);
    CgiSetViewportExt(dc, 6, -3);
    // A zero extent would be a divisor in the mapping, so it is refused and the old extents stay.
    EXPECT_FALSE(CgiSetWindowExt(dc, 0, 1));
    // Towards the device the flipped axis keeps its sign, 200 * -3 / 300 = -2. The way back gives
    // the bare size, 300 / 3 = 100.
    EXPECT_EQ(CgiGetHeightDP(dc, 200), -2);
    EXPECT_EQ(CgiGetHeightLP(dc, 1), 100);

    tagRECT rect{150, 450, -150, 0};
    CgiLPtoDP(dc, rect);
    // Device x is x / 100 and device y is (300 - y) / 100. Halves round away from zero: 1.5 gives
    // 2 and -1.5 gives -2.
    EXPECT_EQ(rect, (tagRECT{2, -2, -2, 3}));
    rect = {INT32_MAX, INT32_MAX, 1, 1};
    CgiDPtoLP(dc, rect);
    // Results beyond the integer range stop at its ends instead of wrapping.
    EXPECT_EQ(rect, (tagRECT{INT32_MAX, INT32_MIN, 100, 200}));
    CgiGetClipBox(dc, rect);
    EXPECT_EQ(rect, (tagRECT{0, 300, 600, 0}));
    // An empty rectangle counts as visible when its point lies inside the clip.
    EXPECT_TRUE(CgiRectVisible(dc, {100, 200, 100, 200}));
    EXPECT_FALSE(CgiRectVisible(dc, {700, 200, 800, 100}));

    SetViewportExtEx(device.handle(), 2, 1);
    device.Use(GetStockPen(NULL_PEN));
    device.Use(GetStockBrush(BLACK_BRUSH));
    // The document mapping gives columns 1 to 2 and rows 2 to 3, and the handle's own mapping then
    // doubles x to 2 to 4. The right and bottom edges are exclusive, which leaves two pixels.
    CgiRectangle(dc, 100, 100, 200, 0);
    EXPECT_EQ(device.rows(), (std::vector<std::string>{"......", "......", "..##.."}));
}

TEST(DcMapping, FixedModesCountInTheirUnitsWithYUpAndTextInPixels) {
    PixelDevice device(4, 4);
    const HDC dc = device.handle();
    struct Case {
        int mode;
        tagPOINT logical, device;
    };
    // At 96 pixels per inch, 254 tenths of a millimetre, 1000 thousandths of an inch and 1440
    // twips each make 96 pixels. The metric, English and twip modes have y pointing up, so
    // positive y turns negative.
    for (const Case c : {Case{MM_LOMETRIC, {254, 127}, {96, -48}},
                         {MM_HIENGLISH, {500, -250}, {48, 24}},
                         {MM_TWIPS, {1440, 15}, {96, -1}},
                         {MM_TEXT, {5, -5}, {5, -5}}}) {
        // These extents must have no influence, because the modes tested here have fixed scales.
        SetWindowExtEx(dc, 3, 7);
        EXPECT_NE(SetMapMode(dc, c.mode), 0) << c.mode;
        EXPECT_EQ(GetMapMode(dc), c.mode);
        std::array points{c.logical};
        EXPECT_TRUE(LPtoDP(dc, points));
        EXPECT_EQ(points[0], c.device) << c.mode;
    }
    // A refused mode leaves the one set by the last case in force.
    EXPECT_EQ(SetMapMode(dc, MM_ANISOTROPIC + 1), 0);
    EXPECT_EQ(GetMapMode(dc), MM_TEXT);
}

TEST(DcTraits, TheScreenAndItsMemoryHaveTheDefaults) {
    const HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    const vek::OwnedGdi<HDC> memory(CreateCompatibleDC(screen));
    for (const HDC dc : {screen, memory.get()}) {
        EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASDISPLAY);
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
        EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
        // The mask checks two things at once: the first capability is present and the palette one
        // is absent.
        EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & (RC_BITMAP64 | RC_PALETTE), RC_BITMAP64);
        EXPECT_EQ(GetDeviceCaps(dc, SCALINGFACTORX), 0);
        EXPECT_EQ(GetDeviceCaps(dc, SCALINGFACTORY), 0);
        EXPECT_EQ(WindowFromDC(dc), nullptr);
    }
    EXPECT_EQ(GetObjectType(screen), OBJ_DC);

    std::array<PALETTEENTRY, 300> entries{};
    // The buffer holds 300 entries but the palette only 256, so the count is cut at the palette's
    // end: 1 from index 255 and 0 from index 256.
    EXPECT_EQ(GetSystemPaletteEntries(screen, 0, entries), 256u);
    const auto colour = [](const PALETTEENTRY& e) { return RGB(e.peRed, e.peGreen, e.peBlue); };
    EXPECT_EQ(colour(entries[0]), vek::kBlackColorRef);
    EXPECT_EQ(colour(entries[1]), RGB(128, 0, 0));
    EXPECT_EQ(colour(entries[15]), vek::kWhiteColorRef);
    EXPECT_EQ(GetSystemPaletteEntries(screen, 255, entries), 1u);
    EXPECT_EQ(GetSystemPaletteEntries(screen, 256, entries), 0u);
    EXPECT_TRUE(ReleaseDC(nullptr, screen));
    EXPECT_EQ(GetSystemPaletteEntries(screen, 0, entries), 0u);
}

TEST(DcLayer, StartsAndShutdownsNest) {
    // Starts are counted for the whole process, so each one needs its own shutdown, and a shutdown
    // without a start fails. The test ends with the count back at zero.
    EXPECT_FALSE(CgiShutdown());
    EXPECT_TRUE(CgiInitialize());
    EXPECT_TRUE(CgiInitialize());
    EXPECT_TRUE(CgiShutdown());
    EXPECT_TRUE(CgiShutdown());
    EXPECT_FALSE(CgiShutdown());
}

TEST(DcTraits, PrintersAndWindowsAnswerAsTheyAreSet) {
    PixelDevice device(4, 4);
    tagPOINT factor{};
    EXPECT_FALSE(CgiEscape(device.cgi(), GETSCALINGFACTOR, factor));
    EXPECT_EQ(WindowFromDC(device.handle()), nullptr);

    vek::SetDeviceTraits(
        device.handle(),
        {.technology = DT_RASPRINTER, .scalingFactor = {1, 2}, .window = tagRECT{0, 0, 3, 2}, .largestBlit = 4});
    EXPECT_TRUE(CgiEscape(device.cgi(), GETSCALINGFACTOR, factor));
    EXPECT_EQ(factor, (tagPOINT{1, 2}));
    tagRECT client{};
    EXPECT_TRUE(GetClientRect(WindowFromDC(device.handle()), client));
    EXPECT_EQ(client.right, 3);
    EXPECT_TRUE(BitBlt(device.handle(), 0, 0, 2, 2, nullptr, 0, 0, BLACKNESS));
    // The limit applies to the number of pixels: 2 * 2 = 4 is allowed and 3 * 2 = 6 is not,
    // although neither side exceeds 4.
    EXPECT_FALSE(BitBlt(device.handle(), 0, 0, 3, 2, nullptr, 0, 0, BLACKNESS));
}

}  // namespace
