// Recording, playing and converting metafiles, and reading the corpus through the layer.
#include "vekplatform/dc/metafile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/platform/device.h"
#include "support/platform/fonts.h"
#include "support/platform/paths.h"
#include "support/platform/picture_match.h"
#include "support/platform/temp_folder.h"
#include "vekplatform/dc/bitmap.h"
#include "vekplatform/dc/context.h"
#include "vekplatform/dc/drawing.h"
#include "vekplatform/dc/region.h"
#include "vekplatform/text/encoding.h"

namespace {

using support::PixelDevice;
using Bytes = std::vector<uint8_t>;
using Points = std::vector<tagPOINT>;

// A size whose frame is a whole number of hundredths of a millimetre, so that playing maps pixels onto pixels.
constexpr int kWidth = 96;
constexpr int kHeight = 72;
// The sides are left, top, right and bottom. 2540 by 1905 is 25.40 mm by 19.05 mm, an inch by
// three quarters of one, which at 96 pixels to the inch is exactly 96 by 72.
constexpr tagRECT kFrame{0, 0, 2540, 1905};
// Right and bottom are exclusive here, so this covers columns 0 to 95 and rows 0 to 71.
constexpr tagRECT kPlace{0, 0, kWidth, kHeight};

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 160, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kYellow = RGB(255, 220, 0);

/// Selects an object for the scene and deletes it at the end.
class Objects {
public:
    // The context is only borrowed and must still be open when this object goes, because the
    // destructor selects into it. A recorder is therefore closed after the drawing function has
    // returned.
    explicit Objects(HDC dc) : m_dc(dc) {}
    // Stock objects go in first, since a pen or brush must not be selected when it is deleted.
    // Only the pen and the brush are displaced, so a font handed to Use would still be selected
    // here.
    ~Objects() {
        SelectObject(m_dc, GetStockObject(BLACK_PEN));
        SelectObject(m_dc, GetStockObject(WHITE_BRUSH));
        for (const HGDIOBJ object : m_made)
            DeleteObject(object);
    }
    // Takes ownership: the caller must not delete the object. An object displaced by a later call
    // stays alive until the destructor.
    void Use(HGDIOBJ object) {
        m_made.push_back(object);
        SelectObject(m_dc, object);
    }

private:
    HDC m_dc;
    std::vector<HGDIOBJ> m_made;
};

/// Pens, brushes, fill modes, exclusive-or, a clip and a blit, with curves or without.
void DrawScene(HDC dc, bool curves) {
    Objects objects(dc);
    objects.Use(CreateSolidBrush(kRed));
    SelectObject(dc, GetStockObject(NULL_PEN));
    Rectangle(dc, 4, 4, 44, 34);

    objects.Use(CreateSolidBrush(kBlue));
    SelectObject(dc, GetStockObject(BLACK_PEN));
    // A five-pointed star whose edges cross. Winding fills its middle too. The second star is the
    // same one moved by 26 and 34, and the alternate mode leaves its middle open, so a lost fill
    // mode shows in the picture.
    SetPolyFillMode(dc, WINDING);
    Polygon(dc, Points{{24, 6}, {36, 32}, {8, 14}, {40, 14}, {12, 32}});
    SetPolyFillMode(dc, ALTERNATE);
    Polygon(dc, Points{{50, 40}, {62, 66}, {34, 48}, {66, 48}, {38, 66}});

    objects.Use(CreateHatchBrush(HS_DIAGCROSS, kGreen));
    Rectangle(dc, 50, 4, 92, 30);

    // The line is open and bends sharply, so both the flat ends and the mitred corners of the wide
    // pen are visible.
    objects.Use(ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_MITER, 5, {BS_SOLID, kYellow, 0}));
    Polyline(dc, Points{{6, 40}, {30, 44}, {10, 60}});

    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    // White under exclusive-or inverts what is there: white turns black and red turns cyan. The
    // rectangle reaches over the red block, the hatching and both stars, so the result also
    // depends on the order of drawing.
    SetROP2(dc, R2_XORPEN);
    Rectangle(dc, 30, 20, 70, 50);
    // The mode stays with the context, so without this the shapes that follow would be combined
    // with the picture and not copied over it.
    SetROP2(dc, R2_COPYPEN);

    const HRGN clip = CreateRectRgn(70, 36, 90, 70);
    // The context keeps its own copy of the region, which is why the region can be deleted at
    // once. Of the rectangle drawn next, 60 to 96 by 30 to 72, only 70 to 90 by 36 to 70 shows.
    SelectClipRgn(dc, clip);
    DeleteObject(clip);
    objects.Use(CreateSolidBrush(kYellow));
    Rectangle(dc, 60, 30, 96, 72);
    // A null region takes the clip away altogether; otherwise the curves and blits below would be
    // cut to it.
    SelectClipRgn(dc, nullptr);

    if (curves) {
        objects.Use(CreatePen(PS_SOLID, 3, kBlue));
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        Ellipse(dc, 72, 40, 94, 70);
        SelectObject(dc, GetStockObject(GRAY_BRUSH));
        BeginPath(dc);
        MoveToEx(dc, 4, 70);
        // The three points are two control points and an end, continuing from the current position
        // at 4, 70. Closing the figure then adds the straight edge back to that start.
        PolyBezierTo(dc, Points{{10, 50}, {30, 80}, {40, 60}});
        CloseFigure(dc);
        EndPath(dc);
        // This uses the path up, so the clip below has to build one of its own.
        StrokeAndFillPath(dc);

        // A clip path, and a monochrome pattern in the context's colours.
        BeginPath(dc);
        Ellipse(dc, 40, 52, 70, 72);
        EndPath(dc);
        // The clip replaces any earlier one and becomes the ellipse, so the rectangle of 36 to 72
        // by 50 to 72 drawn further down shows only inside it.
        SelectClipPath(dc, RGN_COPY);
        const HBITMAP pattern = LoadBitmapW(3);
        objects.Use(CreatePatternBrush(pattern));
        DeleteObject(pattern);
        // A monochrome pattern has no colours of its own: it takes the text and background colours
        // in force when it is drawn with, so both are set before the rectangle.
        SetTextColor(dc, kRed);
        SetBkColor(dc, kYellow);
        Rectangle(dc, 36, 50, 72, 72);
        SelectClipRgn(dc, nullptr);
        // Puts back the usual black on white, as these colours stay with the context and would
        // reach into later drawing.
        SetTextColor(dc, vek::kBlackColorRef);
        SetBkColor(dc, vek::kWhiteColorRef);
    }

    // A small bitmap, as it is and mirrored.
    const HDC memory = CreateCompatibleDC(dc);
    const HBITMAP bitmap = CreateCompatibleBitmap(memory, 6, 4);
    // The displaced bitmap is kept so that it can be selected again before the new one is deleted;
    // a bitmap cannot be deleted while a context holds it.
    const HGDIOBJ displaced = SelectObject(memory, bitmap);
    SelectObject(memory, GetStockObject(WHITE_BRUSH));
    // Fills the left three of six columns and, with the pixel set next, makes the bitmap lopsided,
    // so that a lost mirroring would be noticed.
    Rectangle(memory, 0, 0, 3, 4);
    SetPixel(memory, 5, 0, kRed);
    BitBlt(dc, 2, 62, 6, 4, memory, 0, 0, SRCCOPY);
    // The negative width draws leftwards from 22, over the twelve columns before it. Six by four
    // pixels become twelve by eight, mirrored and combined by exclusive-or.
    StretchBlt(dc, 22, 62, -12, 8, memory, 0, 0, 6, 4, SRCINVERT);
    SelectObject(memory, displaced);
    DeleteObject(bitmap);
    DeleteDC(memory);
    // The only drawing above row 4, so it alone brings the top of the recorded bounds to 0.
    SetPixel(dc, 95, 0, kGreen);
}

// The reference for the recordings: the same calls on a device of the same size, with no metafile
// between.
support::Picture Direct(bool curves) {
    PixelDevice device(kWidth, kHeight);
    DrawScene(device.handle(), curves);
    return device.picture();
}

// The null name keeps the recording in memory, and the fixed frame makes it play pixel for pixel
// into kPlace. The caller owns the handle and deletes it with DeleteEnhMetaFile.
HENHMETAFILE RecordEmf(bool curves, std::u16string_view description = {}) {
    const HDC dc = CreateEnhMetaFileW(nullptr, &kFrame, description);
    DrawScene(dc, curves);
    // Closing ends the recorder's context as well, so nothing may draw into it afterwards.
    return CloseEnhMetaFile(dc);
}

// The classic recorder is given no frame. Where its picture belongs has to be read back from its
// window records, as WindowOf does.
HMETAFILE RecordWmf(bool curves) {
    const HDC dc = CreateMetaFileW();
    DrawScene(dc, curves);
    return CloseMetaFile(dc);
}

// Asks twice: with an empty span the call only answers the size, and the second call fills a
// buffer of that size. A handle that is refused answers 0 and gives no bytes.
Bytes BitsOf(HENHMETAFILE metafile) {
    Bytes bytes(GetEnhMetaFileBits(metafile, {}));
    GetEnhMetaFileBits(metafile, bytes);
    return bytes;
}

Bytes BitsOf(HMETAFILE metafile) {
    Bytes bytes(GetMetaFileBitsEx(metafile, {}));
    GetMetaFileBitsEx(metafile, bytes);
    return bytes;
}

support::Picture Played(HENHMETAFILE metafile) {
    PixelDevice device(kWidth, kHeight);
    EXPECT_TRUE(PlayEnhMetaFile(device.handle(), metafile, kPlace));
    return device.picture();
}

/// The window that a classic metafile gives, from its first records.
std::optional<tagRECT> WindowOf(HMETAFILE metafile) {
    // Stays at 0, 0 if no origin record comes before the extent.
    tagPOINT origin{};
    std::optional<tagRECT> window;
    vek::metafile::WalkWmf(BitsOf(metafile), [&](const vek::metafile::Record& record) {
        // Classic records hold their parameters in reverse order, so the first word is y and the
        // second is x. An origin of 20, 10 is stored as 10, 20.
        if (record.type == META_SETWINDOWORG)
            origin = {record.Param(1), record.Param(0)};
        if (record.type == META_SETWINDOWEXT)
            window = tagRECT{origin.x, origin.y, origin.x + record.Param(1), origin.y + record.Param(0)};
        // The walk ends at the first extent, so a window set later in the file does not count.
        // With no extent record at all the answer is empty.
        return !window;
    });
    return window;
}

/// Placed as the display port places one: its window onto a viewport, here one pixel for each of its units.
support::Picture Played(HMETAFILE metafile) {
    PixelDevice device(kWidth, kHeight);
    const auto window = WindowOf(metafile);
    EXPECT_TRUE(window);
    // For a window of 20, 10, 71, 46 the viewport starts at 20, 10 and is 51 by 36. Each unit is
    // then one pixel, and the drawing lands where it was first drawn, ready to be compared with a
    // direct one.
    if (window) {
        SetViewportOrgEx(device.handle(), window->left, window->top);
        SetViewportExtEx(device.handle(), window->right - window->left, window->bottom - window->top);
    }
    EXPECT_TRUE(PlayMetaFile(device.handle(), metafile));
    return device.picture();
}

/// Records `draw` as an enhanced and as a classic metafile and checks that each, played back, shows `direct`.
template <typename Draw>
void ExpectBothRecordingsShow(const Draw& draw, const support::Picture& direct) {
    // The drawing runs once for each recorder, so it must make its own objects and leave none
    // behind. The reference picture has to come from the same drawing on a device of kWidth by
    // kHeight.
    const HDC enhanced = CreateEnhMetaFileW(nullptr, &kFrame, {});
    draw(enhanced);
    const HENHMETAFILE emf = CloseEnhMetaFile(enhanced);
    const HDC classic = CreateMetaFileW();
    draw(classic);
    const HMETAFILE wmf = CloseMetaFile(classic);
    EXPECT_TRUE(support::PicturesMatch(Played(emf), direct));
    EXPECT_TRUE(support::PicturesMatch(Played(wmf), direct));
    DeleteEnhMetaFile(emf);
    DeleteMetaFile(wmf);
}

TEST(Metafile, PlayingARecordingDrawsWhatDrawingDoes) {
    // Taken before anything is made and compared at the end, so a recording, a device or an object
    // kept inside a metafile that is not freed fails the test.
    const size_t live = vek::LiveGdiObjectCount();
    {
        const HENHMETAFILE emf = RecordEmf(true);
        ASSERT_TRUE(emf);
        EXPECT_TRUE(support::PicturesMatch(Played(emf), Direct(true)));
        DeleteEnhMetaFile(emf);
    }
    {
        // Curves are flattened in a classic metafile, so only the scene without them is exact.
        const HMETAFILE wmf = RecordWmf(false);
        ASSERT_TRUE(wmf);
        EXPECT_TRUE(support::PicturesMatch(Played(wmf), Direct(false)));
        DeleteMetaFile(wmf);
        // The flattened curves may differ a little at their edges, so this comparison allows some
        // outliers where the one above allows none.
        const HMETAFILE curved = RecordWmf(true);
        EXPECT_TRUE(support::PicturesMatch(Played(curved), Direct(true), {.outliers = 0.03}));
        DeleteMetaFile(curved);
    }
    EXPECT_EQ(vek::LiveGdiObjectCount(), live);
}

TEST(Metafile, RecordsText) {
    // Has to come before any text is drawn, so that the direct picture and both recordings use the
    // same fonts.
    support::UseFixedFonts();
    const auto draw = [](HDC dc) {
        LOGFONTW font;
        // A negative height asks for the height of the characters themselves, here 14 units, and
        // not for that of the whole line.
        font.lfHeight = -14;
        std::ranges::copy(support::kSansFont, font.lfFaceName.begin());
        const HFONT made = CreateFontIndirectW(font);
        SelectObject(dc, made);
        SetTextColor(dc, kBlue);
        SetBkMode(dc, TRANSPARENT);
        ExtTextOutW(dc, 4, 4, u"Metafile");
        // The point given is now the right end of the baseline. Four advances of 9 make 36, so the
        // word drawn at 90 runs from 54 to 90.
        SetTextAlign(dc, TA_BASELINE | TA_RIGHT);
        // Opaque text fills its box with the background colour. That is where the yellow looked
        // for below comes from.
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, kYellow);
        ExtTextOutW(dc, 90, 60, u"Tide", std::vector<int32_t>{9, 9, 9, 9});
        // The font must be out of the context before it is deleted.
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(made);
    };
    PixelDevice direct(kWidth, kHeight);
    TEXTMETRICW metrics;
    if (!GetTextMetricsW(direct.handle(), metrics))
        GTEST_SKIP() << "No fonts";
    draw(direct.handle());
    const auto& pixels = direct.picture().pixels;
    // Blue letters and a yellow box must really be there. Without this check, text that drew
    // nothing anywhere would still match in all three pictures.
    ASSERT_TRUE(std::ranges::find(pixels, support::Rgba{0, 0, 255}) != pixels.end());
    ASSERT_TRUE(std::ranges::find(pixels, support::Rgba{255, 220, 0}) != pixels.end());

    ExpectBothRecordingsShow(draw, direct.picture());
}

TEST(Metafile, PlaysIntoTheRectangleAndRestoresTheContext) {
    const HENHMETAFILE emf = RecordEmf(false);
    PixelDevice half(kWidth / 2, kHeight / 2);
    SetTextColor(half.handle(), kGreen);
    // The level that this save answers is what the check after playing counts from.
    const int level = SaveDC(half.handle());
    // Mirrored across, and at half the size.
    ASSERT_TRUE(PlayEnhMetaFile(half.handle(), emf, {kWidth / 2, 0, 0, kHeight / 2}));
    // The next save answers one more only if playing undid the saves it made; one left open would
    // give level + 2.
    EXPECT_EQ(SaveDC(half.handle()), level + 1);
    EXPECT_EQ(GetTextColor(half.handle()), kGreen);
    // The setters answer the value they replace, so setting the expected value also reads what
    // playing left behind.
    EXPECT_EQ(SetROP2(half.handle(), R2_COPYPEN), R2_COPYPEN);
    EXPECT_EQ(SetPolyFillMode(half.handle(), ALTERNATE), ALTERNATE);
    EXPECT_EQ(GetMapMode(half.handle()), MM_TEXT);
    // Mirrored and halved, the red block's 4 to 44 by 4 to 34 comes to about 26 to 46 by 2 to 17.
    // Column 42 in row 3 from the top lies inside it, and column 47 in row 1 lies outside.
    const support::Picture shown = half.picture();
    // The red block, top left in the drawing, is top right here; rows of a picture count from the bottom.
    EXPECT_EQ(shown.At(kWidth / 2 - 6, kHeight / 2 - 4), (support::Rgba{255, 0, 0}));
    EXPECT_EQ(shown.At(kWidth / 2 - 1, kHeight / 2 - 2), (support::Rgba{255, 255, 255}));
    DeleteEnhMetaFile(emf);
}

TEST(Metafile, ConvertsEitherWayByPlayingIntoTheOtherRecorder) {
    const HENHMETAFILE emf = RecordEmf(true);
    Bytes classic(GetWinMetaFileBits(emf, {}, MM_TEXT));
    // The header of a classic metafile alone is 18 bytes, so anything beyond that is records.
    ASSERT_GT(classic.size(), 18u);
    EXPECT_EQ(GetWinMetaFileBits(emf, classic, MM_TEXT), classic.size());
    // The conversion takes MM_TEXT only. Another mapping mode is refused with 0 even though the
    // buffer is large enough.
    EXPECT_EQ(GetWinMetaFileBits(emf, classic, MM_HIMETRIC), 0u);
    const HMETAFILE wmf = SetMetaFileBitsEx(classic);
    EXPECT_TRUE(support::PicturesMatch(Played(wmf), Direct(true), {.outliers = 0.03}));

    // Curves come out as polygons.
    bool curves = false;
    // No context is needed, since the callback only looks at the records and does not play them.
    // It answers 1 each time so that it sees them all.
    EnumMetaFile(
        nullptr, wmf,
        [](HDC, HANDLETABLE&, const vek::metafile::Record& record, int, void* seen) {
            *static_cast<bool*>(seen) |= record.type == META_ARC || record.type == META_CHORD;
            return 1;
        },
        &curves);
    EXPECT_FALSE(curves);

    const HMETAFILE lines = RecordWmf(false);
    // With no picture description passed, the new metafile gets its frame from what its records
    // draw and not from kFrame.
    const HENHMETAFILE back = SetWinMetaFileBits(BitsOf(lines), nullptr);
    ASSERT_TRUE(back);
    ENHMETAHEADER header;
    ASSERT_TRUE(GetEnhMetaFileHeader(back, &header));
    PixelDevice device(kWidth, kHeight);
    // The frame is the box of what was drawn; put it where that was.
    const tagRECT drawn{header.rclBounds.left, header.rclBounds.top, header.rclBounds.right + 1,
                        header.rclBounds.bottom + 1};
    // Bounds include their last row and column, whereas the target rectangle does not, hence the
    // added ones: a right side of 95 becomes 96. Without them the picture would be squeezed by a
    // pixel and no longer match exactly.
    EXPECT_TRUE(PlayEnhMetaFile(device.handle(), back, drawn));
    EXPECT_TRUE(support::PicturesMatch(device.picture(), Direct(false)));

    for (const HENHMETAFILE handle : {emf, back})
        DeleteEnhMetaFile(handle);
    for (const HMETAFILE handle : {wmf, lines})
        DeleteMetaFile(handle);
}

TEST(Metafile, ClassicRecorderRefusesLongPolygonsAndClampsCoordinates) {
    const HDC dc = CreateMetaFileW();
    const size_t before = GetMetaFileBitsEx(nullptr, {});
    EXPECT_EQ(before, 0u);
    // One point more than a signed 16-bit count can hold, which is the count a classic polygon
    // record has.
    Points many(32768);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = {static_cast<int32_t>(i % 100), static_cast<int32_t>(i / 100)};
    EXPECT_FALSE(Polygon(dc, many));
    // Each polygon would fit by itself, but the total of 16384 and 16384 is again 32768, and that
    // is refused too.
    EXPECT_FALSE(PolyPolygon(dc, many, std::vector<int32_t>{16384, 16384}));
    // 32767 points are the most that fit, so the same call now succeeds.
    many.pop_back();
    EXPECT_TRUE(Polygon(dc, many));
    // Goes past the 16-bit range on three sides. The coordinates are to stop at -32768 and 32767
    // and not wrap round, while -5, which fits, stays as it is.
    Rectangle(dc, -100000, -5, 100000, 70000);
    const HMETAFILE wmf = CloseMetaFile(dc);

    // The polygons as their point counts, and the last one's words.
    struct Seen {
        std::vector<uint32_t> functions;
        std::vector<size_t> counts;
        std::vector<int16_t> last;
    } seen;
    ASSERT_TRUE(EnumMetaFile(
        nullptr, wmf,
        [](HDC, HANDLETABLE&, const vek::metafile::Record& record, int, void* data) {
            auto& into = *static_cast<Seen*>(data);
            into.functions.push_back(record.type);
            if (record.type == META_POLYGON) {
                into.counts.push_back(record.UParam(0));
                // Cleared for each polygon, so after the walk only the words of the last one
                // remain, which is the rectangle.
                into.last.clear();
                // Starts at 1 because word 0 is the point count.
                for (size_t i = 1; i < record.ParamCount(); ++i)
                    into.last.push_back(record.Param(i));
            }
            return 1;
        },
        &seen));
    // The refused calls must leave no record behind. What remains is the polygon of 32767 points
    // and the rectangle, which is recorded as a polygon of 4.
    EXPECT_EQ(std::ranges::count(seen.functions, META_POLYPOLYGON), 0);
    EXPECT_EQ(seen.counts, (std::vector<size_t>{32767, 4}));
    EXPECT_EQ(std::ranges::min(seen.last), -32768);
    EXPECT_EQ(std::ranges::max(seen.last), 32767);
    EXPECT_TRUE(std::ranges::find(seen.last, -5) != seen.last.end());
    EXPECT_EQ(seen.functions.back(), META_EOF);
    DeleteMetaFile(wmf);
}

TEST(Metafile, HeadersDescribeTheRecording) {
    using namespace std::string_view_literals;
    // The suffix keeps the whole length. Taken as a plain pointer, the text would end at the zero
    // between its two parts.
    const HENHMETAFILE emf = RecordEmf(false, u"Maker\0Picture"sv);
    ENHMETAHEADER header;
    ASSERT_EQ(GetEnhMetaFileHeader(emf, &header), sizeof header);
    EXPECT_EQ(header.rclFrame, kFrame);
    // The left side comes from the blit at 2 and the top from the green pixel in row 0. Row 71 is
    // reached only by the clipped rectangle that ends at 72, although its clip stops at 70, so the
    // bounds are not narrowed by a clip.
    EXPECT_EQ(header.rclBounds, (tagRECT{2, 0, kWidth - 1, kHeight - 1}));
    EXPECT_EQ(header.nBytes, BitsOf(emf).size());
    // Entry 0 of the handle table stands for the metafile itself, so a count above 1 means that
    // objects were recorded.
    EXPECT_GT(header.nHandles, 1);

    // Filled with a letter so that the closing zeros are known to have been written. The length
    // asked for counts them: 5 + 1 + 7 + 2 is 15.
    std::u16string description(GetEnhMetaFileDescriptionW(emf, {}), u'x');
    EXPECT_EQ(GetEnhMetaFileDescriptionW(emf, description), description.size());
    EXPECT_EQ(description, u"Maker\0Picture\0\0"sv);
    EXPECT_EQ(GetEnhMetaFilePaletteEntries(emf, {}), 0u);

    // Records are counted, and a callback that answers 0 stops at once.
    int records = 0;
    // The count goes up before it is compared, so the answer is 1 for each record and the walk
    // reaches the end. The total must then agree with the header's.
    EXPECT_TRUE(EnumEnhMetaFile(
        nullptr, emf,
        [](HDC, HANDLETABLE& table, const vek::metafile::Record&, int objects, void* count) {
            EXPECT_EQ(table.objectHandle.size(), static_cast<size_t>(objects));
            return ++*static_cast<int*>(count) > 0 ? 1 : 0;
        },
        &records));
    EXPECT_EQ(records, static_cast<int>(header.nRecords));
    records = 0;
    // The third record makes the callback answer 0. The walk stops there and reports failure, with
    // three records seen.
    EXPECT_FALSE(EnumEnhMetaFile(
        nullptr, emf,
        [](HDC, HANDLETABLE&, const vek::metafile::Record&, int, void* count) {
            return ++*static_cast<int*>(count) < 3 ? 1 : 0;
        },
        &records));
    EXPECT_EQ(records, 3);

    DeleteEnhMetaFile(emf);
}

TEST(Metafile, HandlesOfAnotherKindOrStaleOnesFail) {
    const size_t live = vek::LiveGdiObjectCount();
    const HENHMETAFILE emf = RecordEmf(false);
    const HMETAFILE wmf = RecordWmf(false);
    // The two kinds have different handle types, so a cast is the only way to pass one for the
    // other. The calls below have to look at what the handle really refers to.
    const auto asClassic = reinterpret_cast<HMETAFILE>(emf);
    const auto asEnhanced = reinterpret_cast<HENHMETAFILE>(wmf);
    PixelDevice device(4, 4);
    EXPECT_FALSE(PlayMetaFile(device.handle(), asClassic));
    EXPECT_FALSE(PlayEnhMetaFile(device.handle(), asEnhanced, kPlace));
    EXPECT_FALSE(DeleteMetaFile(asClassic));
    EXPECT_EQ(GetMetaFileBitsEx(asClassic, {}), 0u);
    EXPECT_EQ(GetObjectType(emf), OBJ_ENHMETAFILE);
    EXPECT_EQ(GetObjectType(wmf), OBJ_METAFILE);

    // Closing needs a recorder of the same kind.
    const HDC enhanced = CreateEnhMetaFileW(nullptr, nullptr, {});
    EXPECT_EQ(GetObjectType(enhanced), OBJ_ENHMETADC);
    // A refused close must leave the recorder open, as the right call closes this same context
    // just below.
    EXPECT_FALSE(CloseMetaFile(enhanced));
    EXPECT_FALSE(CloseEnhMetaFile(device.handle()));
    const HENHMETAFILE empty = CloseEnhMetaFile(enhanced);
    // The first close ended the context, so its handle is stale by now.
    EXPECT_FALSE(CloseEnhMetaFile(enhanced));
    ENHMETAHEADER header;
    ASSERT_TRUE(GetEnhMetaFileHeader(empty, &header));
    // Nothing was drawn. As bounds include their last row and column, a single pixel at the origin
    // would be 0, 0, 0, 0, and only a right side below the left one can mean empty.
    EXPECT_EQ(header.rclBounds, (tagRECT{0, 0, -1, -1}));

    // A null name makes the copy in memory. It is a metafile of its own and has to be deleted
    // separately.
    const HENHMETAFILE copy = CopyEnhMetaFileW(emf, nullptr);
    EXPECT_EQ(BitsOf(copy), BitsOf(emf));
    for (const HENHMETAFILE handle : {emf, copy, empty})
        EXPECT_TRUE(DeleteEnhMetaFile(handle));
    EXPECT_TRUE(DeleteMetaFile(wmf));
    // Deleting again or playing after deletion must fail by the handle alone, without touching
    // what was freed.
    EXPECT_FALSE(DeleteEnhMetaFile(emf));
    EXPECT_FALSE(PlayMetaFile(device.handle(), wmf));
    EXPECT_EQ(vek::LiveGdiObjectCount(), live + 1);  // The device.
}

TEST(Metafile, FilesRoundTrip) {
    const support::TempFolder folder;
    const HENHMETAFILE emf = RecordEmf(false);
    const HMETAFILE wmf = RecordWmf(false);
    const std::u16string emfPath = folder.Path(u"drawing.emf");
    const std::u16string wmfPath = folder.Path(u"drawing.wmf");
    // Copying to a file also answers a handle to the copy, so there are three handles of each kind
    // to delete at the end.
    const HENHMETAFILE emfCopy = CopyEnhMetaFileW(emf, emfPath.c_str());
    const HMETAFILE wmfCopy = CopyMetaFileW(wmf, wmfPath.c_str());
    const HENHMETAFILE emfRead = GetEnhMetaFileW(emfPath.c_str());
    const HMETAFILE wmfRead = GetMetaFileW(wmfPath.c_str());
    ASSERT_TRUE(emfRead && wmfRead);
    EXPECT_EQ(BitsOf(emfRead), BitsOf(emf));
    EXPECT_EQ(BitsOf(wmfRead), BitsOf(wmf));
    // Each reader refuses the other format.
    EXPECT_FALSE(GetEnhMetaFileW(wmfPath.c_str()));
    EXPECT_FALSE(GetMetaFileW(emfPath.c_str()));
    EXPECT_FALSE(GetMetaFileW(folder.Path(u"missing.wmf").c_str()));
    // Callers strip a placeable header first.
    Bytes placeable(22);
    // Only the key is filled in; the other 18 bytes of the header stay zero. A complete classic
    // metafile follows, so the refusal is due to what stands before it.
    const uint32_t key = kPlaceableMetafileKey;
    std::memcpy(placeable.data(), &key, sizeof key);
    const Bytes classic = BitsOf(wmf);
    placeable.insert(placeable.end(), classic.begin(), classic.end());
    EXPECT_FALSE(GetMetaFileW(folder.Add(u"placeable.wmf", placeable).c_str()));
    for (const HENHMETAFILE handle : {emf, emfCopy, emfRead})
        DeleteEnhMetaFile(handle);
    for (const HMETAFILE handle : {wmf, wmfCopy, wmfRead})
        DeleteMetaFile(handle);
}

/// Runs a command and answers whether it succeeded.
bool RunCommand(const std::string& command) {
    // The command goes through the shell, so callers can use redirections of their own. Error
    // output is dropped, and a command that cannot be started counts as failed too.
    return std::system((command + " 2>/dev/null").c_str()) == 0;
}

/// A binary PPM file as a picture.
support::Picture ReadPpm(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, most = 0;
    file >> magic >> width >> height >> most;
    // Exactly one white-space byte separates the header from the pixels. Skipping more would
    // swallow pixel bytes that happen to look like white space.
    file.get();
    support::Picture picture;
    // Other formats and depths, and a file that could not be read, give an empty picture. The
    // callers notice it when they check the width.
    if (magic != "P6" || most != 255 || width <= 0 || height <= 0)
        return picture;
    picture = support::Picture(width, height);
    // The file starts with the top row, while rows of a picture count from the bottom, so the
    // first row read goes to height - 1.
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            char rgb[3];
            file.read(rgb, 3);
            picture.At(x, y) = {static_cast<uint8_t>(rgb[0]), static_cast<uint8_t>(rgb[1]),
                                static_cast<uint8_t>(rgb[2])};
        }
    }
    return picture;
}

/// Blocks of colour far enough apart to be told apart however a reader smooths their edges. The colours have names
/// in SVG, which one reader writes in place of the nearest colour.
void DrawBlocks(HDC dc) {
    Objects objects(dc);
    SelectObject(dc, GetStockObject(NULL_PEN));
    // Some readers show the box of what was drawn, which this makes the whole picture.
    Rectangle(dc, 0, 0, kWidth, kHeight);
    // Three blocks of 32 by 24 at 8, 8, at 56, 8 and at 8, 40, with at least 8 pixels between
    // them. The curve below takes the free fourth corner.
    for (const auto& [color, left, top] : {std::tuple{kRed, 8, 8}, {RGB(255, 0, 255), 56, 8}, {kBlue, 8, 40}}) {
        objects.Use(CreateSolidBrush(color));
        Rectangle(dc, left, top, left + 32, top + 24);
    }
    objects.Use(CreatePen(PS_SOLID, 6, vek::kBlackColorRef));
    objects.Use(GetStockObject(NULL_BRUSH));
    // The curve is drawn through a path, so the recordings have to carry path stroking as well as
    // plain shapes.
    BeginPath(dc);
    MoveToEx(dc, 60, 44);
    PolyBezierTo(dc, Points{{70, 40}, {80, 48}, {88, 44}});
    EndPath(dc);
    StrokePath(dc);
}

TEST(Metafile, OtherReadersShowTheSameDrawing) {
    if (!RunCommand("command -v emf2svg-conv wmf2svg rsvg-convert pngtopnm >/dev/null"))
        GTEST_SKIP() << "The metafile tools are not installed";
    // In the output folder, to be looked at.
    const std::string base = support::OutputPath("Metafile.OtherReaders.");
    // The shell commands take the path as UTF-8, and the metafile calls want it in UTF-16.
    const auto path = [&](const char* name) { return TamUtils::DataEncoding::Utf8Decode(base + name); };

    PixelDevice direct(kWidth, kHeight);
    DrawBlocks(direct.handle());
    const HDC enhanced = CreateEnhMetaFileW(nullptr, &kFrame, u"Tests\0Blocks");
    DrawBlocks(enhanced);
    const HENHMETAFILE emf = CloseEnhMetaFile(enhanced);
    const HDC classic = CreateMetaFileW();
    DrawBlocks(classic);
    const HMETAFILE wmf = CloseMetaFile(classic);
    // Only the file is wanted, so the handle to the copy is deleted straight away.
    DeleteEnhMetaFile(CopyEnhMetaFileW(emf, path("blocks.emf").c_str()));
    DeleteMetaFile(CopyMetaFileW(wmf, path("blocks.wmf").c_str()));
    DeleteEnhMetaFile(emf);
    DeleteMetaFile(wmf);

    const std::string size = " -w " + std::to_string(kWidth) + " -h " + std::to_string(kHeight);
    ASSERT_TRUE(RunCommand("emf2svg-conv -i " + base + "blocks.emf -o " + base + "emf.svg"));
    ASSERT_TRUE(RunCommand("wmf2svg -o " + base + "wmf.svg " + base + "blocks.wmf"));
    const support::Picture expected = direct.picture();
    for (const char* name : {"emf", "wmf"}) {
        SCOPED_TRACE(name);
        const std::string svg = base + name + ".svg";
        // The drawing is rendered at the device's size, so that pixels can be compared one to one.
        // White is given as the ground to match the device's own.
        ASSERT_TRUE(RunCommand("rsvg-convert -b white" + size + " -o " + svg + ".png " + svg));
        ASSERT_TRUE(RunCommand("pngtopnm " + svg + ".png > " + svg + ".ppm"));
        const support::Picture shown = ReadPpm(svg + ".ppm");
        // The sizes are settled before the pixels are compared; a PPM file that could not be read
        // stops here.
        ASSERT_EQ(shown.width, kWidth);
        ASSERT_EQ(shown.height, kHeight);
        // The readers smooth edges and may place them half a pixel off.
        EXPECT_TRUE(support::PicturesMatch(shown, expected, {.levels = 8, .radius = 1, .outliers = 0.02}));
    }
}

// The height is passed on as it is, so callers give it negative to mean the height of the
// characters. The caller deletes the font.
HFONT SansFontOf(int32_t height) {
    LOGFONTW font;
    font.lfHeight = height;
    std::ranges::copy(support::kSansFont, font.lfFaceName.begin());
    return CreateFontIndirectW(font);
}

/// Saves with objects and clips inside them, a clip that is refused, a restore of two levels at once and a save that
/// is left open.
void DrawSaves(HDC dc) {
    const HBRUSH red = CreateSolidBrush(kRed);
    const HBRUSH blue = CreateSolidBrush(kBlue);
    const HBRUSH green = CreateSolidBrush(kGreen);
    const HFONT small = SansFontOf(-10);
    const HFONT large = SansFontOf(-16);
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, red);
    Rectangle(dc, 10, 10, 30, 30);
    SelectObject(dc, small);
    SetBkMode(dc, TRANSPARENT);
    ExtTextOutW(dc, 2, 36, u"ab");
    // This save holds the red brush, the small font, black text and no clip, the state that the
    // restore further down has to bring back.
    SaveDC(dc);
    const HRGN clip = CreateRectRgn(20, 20, 60, 40);
    SelectClipRgn(dc, clip);
    DeleteObject(clip);
    SelectObject(dc, blue);
    // Covers the whole picture but shows only inside the clip, from 20 to 60 by 20 to 40.
    Rectangle(dc, 0, 0, 96, 72);
    // A clip of a deleted region is refused and changes nothing.
    EXPECT_EQ(SelectClipRgn(dc, clip), RGN_ERROR);
    const int inner = SaveDC(dc);
    SelectObject(dc, green);
    // This mode inverts what is there and ignores the brush, so the green brush is selected
    // without showing. If the mode outlived the restore, the red rectangle at 60, 50 would not
    // come out red.
    SetROP2(dc, R2_NOT);
    Rectangle(dc, 40, 30, 80, 60);
    SelectObject(dc, large);
    SetTextColor(dc, kRed);
    ExtTextOutW(dc, 22, 22, u"X");
    SaveDC(dc);
    // A clip set and never drawn through.
    const HRGN unused = CreateRectRgn(0, 0, 5, 5);
    SelectClipRgn(dc, unused);
    DeleteObject(unused);
    // The level named is that of the first save. If that was 1, inner is 2 and the last save 3, so
    // going back to 1 undoes all three at once.
    RestoreDC(dc, inner - 1);
    // Back to red, copying, the small font in black and no clip, though none of them was written again.
    Rectangle(dc, 60, 50, 90, 70);
    ExtTextOutW(dc, 2, 46, u"cd");
    // Nothing restores this save, so the recorder itself has to write the matching restore when it
    // closes.
    SaveDC(dc);
    SelectObject(dc, blue);
    Rectangle(dc, 2, 60, 8, 70);
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    // Other objects are selected by now, but the save left open still holds the red brush and the
    // small font. Their delete records may therefore come only after its restore, which
    // ExpectSavesBalance checks.
    for (const HBRUSH brush : {red, blue, green})
        DeleteObject(brush);
    for (const HFONT font : {small, large})
        DeleteObject(font);
}

/// Checks that saves and restores balance and that no object is deleted while it is selected or a save holds it.
void ExpectSavesBalance(std::span<const uint8_t> bytes) {
    struct Selected {
        std::map<uint32_t, uint32_t> byKind;  // object kind to index
    };
    std::map<uint32_t, uint32_t> kinds;  // index to kind
    // Follows the reader's stack: each save pushes a copy of the selection and each restore takes
    // it back, so at a deletion all the states that could still return are known.
    std::vector<Selected> saved;
    Selected now;
    size_t saves = 0, restores = 0;
    vek::metafile::WalkEmf(bytes, [&](const vek::metafile::Record& record) {
        // Each record is read as if a single value followed its type and size. That value is the
        // object's index in the create, select and delete records, and the level in a restore.
        EMRVALUE value{};
        record.Read(value);
        switch (record.type) {
            case EMR_CREATEPEN:
            case EMR_EXTCREATEPEN: kinds[value.value] = OBJ_PEN; break;
            case EMR_CREATEBRUSHINDIRECT:
            case EMR_CREATEDIBPATTERNBRUSHPT:
            case EMR_CREATEMONOBRUSH: kinds[value.value] = OBJ_BRUSH; break;
            case EMR_EXTCREATEFONTINDIRECTW: kinds[value.value] = OBJ_FONT; break;
            case EMR_SELECTOBJECT:
                // Stock objects carry a flag in place of a table index and have no create record,
                // so looking up their kind would throw.
                if (!(value.value & kStockObjectFlag))
                    now.byKind[kinds.at(value.value)] = value.value;
                break;
            case EMR_SAVEDC:
                ++saves;
                saved.push_back(now);
                break;
            case EMR_RESTOREDC:
                ++restores;
                // Each restore goes back a single level. The one call in DrawSaves that undoes
                // three saves must come out as three records.
                EXPECT_EQ(static_cast<int32_t>(value.value), -1);
                if (!saved.empty()) {
                    now = saved.back();
                    saved.pop_back();
                }
                break;
            case EMR_DELETEOBJECT:
                for (const auto& [kind, index] : now.byKind)
                    EXPECT_NE(index, value.value) << "deleted while selected";
                for (const Selected& state : saved) {
                    for (const auto& [kind, index] : state.byKind)
                        EXPECT_NE(index, value.value) << "deleted while a save holds it";
                }
                // The index is free again and a later create record may reuse it for an object of
                // another kind.
                kinds.erase(value.value);
                break;
            default: break;
        }
        return true;
    });
    // DrawSaves calls SaveDC four times. Three restores come from its RestoreDC and the fourth
    // from closing the recorder.
    EXPECT_EQ(saves, 4u);
    EXPECT_EQ(saves, restores);
    EXPECT_TRUE(saved.empty());
}

/// The file as a reader sees it that brings back nothing on a restore: without its saves and restores.
HENHMETAFILE WithoutSaves(std::span<const uint8_t> bytes) {
    Bytes kept;
    uint32_t records = 0;
    vek::metafile::WalkEmf(bytes, [&](const vek::metafile::Record& record) {
        if (record.type != EMR_SAVEDC && record.type != EMR_RESTOREDC) {
            // Records are copied whole and in order. The header is itself the first record, so it
            // ends up at the front of the kept bytes, where it is corrected below.
            kept.insert(kept.end(), record.bytes.begin(), record.bytes.end());
            ++records;
        }
        return true;
    });
    ENHMETAHEADER header;
    std::memcpy(&header, kept.data(), sizeof header);
    // The size and the record count have to match the shortened file, or it could be refused for
    // disagreeing with its own header. The bytes must begin with a whole header for this to work.
    header.nBytes = static_cast<uint32_t>(kept.size());
    header.nRecords = records;
    std::memcpy(kept.data(), &header, sizeof header);
    return SetEnhMetaFileBits(kept);
}

TEST(Metafile, EnhancedRecorderWritesSavesThatBalanceAndBringBackWhatWasSaved) {
    support::UseFixedFonts();
    PixelDevice direct(kWidth, kHeight);
    DrawSaves(direct.handle());
    const HDC dc = CreateEnhMetaFileW(nullptr, &kFrame, {});
    DrawSaves(dc);
    const HENHMETAFILE emf = CloseEnhMetaFile(dc);
    ASSERT_TRUE(emf);
    // The order of the records is checked apart from the picture, since playing through this layer
    // could hide a save left open or a deletion that comes too early.
    ExpectSavesBalance(BitsOf(emf));
    EXPECT_TRUE(support::PicturesMatch(Played(emf), direct.picture()));
    // What a restore brings back is written again before it is used, for readers that keep only part of it.
    const HENHMETAFILE unsaved = WithoutSaves(BitsOf(emf));
    ASSERT_TRUE(unsaved);
    EXPECT_TRUE(support::PicturesMatch(Played(unsaved), direct.picture()));
    DeleteEnhMetaFile(unsaved);

    // The readers of others take the file too; written where it can be looked at.
    const std::string base = support::OutputPath("Metafile.Saves.");
    DeleteEnhMetaFile(CopyEnhMetaFileW(emf, TamUtils::DataEncoding::Utf8Decode(base + "emf").c_str()));
    DeleteEnhMetaFile(emf);
    // The tools are optional here, as the checks above have already covered the recording itself.
    // They only have to accept the file, and their picture is not compared.
    if (RunCommand("command -v emf2svg-conv rsvg-convert >/dev/null")) {
        EXPECT_TRUE(RunCommand("emf2svg-conv -i " + base + "emf -o " + base + "svg"));
        EXPECT_TRUE(RunCommand("rsvg-convert -b white -o " + base + "png " + base + "svg"));
    }
}

TEST(Metafile, ClassicRecordingGivesTheWindowOfWhatWasDrawn) {
    const HDC dc = CreateMetaFileW();
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Rectangle(dc, 20, 10, 60, 40);
    SetPixel(dc, 70, 45, kRed);
    const HMETAFILE wmf = CloseMetaFile(dc);
    // The pixel at 70, 45 is the furthest point drawn, and right and bottom are exclusive, hence
    // 71 and 46. The window starts at the rectangle's corner and not at 0, 0.
    EXPECT_EQ(WindowOf(wmf), (tagRECT{20, 10, 71, 46}));
    // Another reader sizes the picture by it, and shows the drawing from its corner.
    const std::string base = support::OutputPath("Metafile.Window.");
    DeleteMetaFile(CopyMetaFileW(wmf, TamUtils::DataEncoding::Utf8Decode(base + "wmf").c_str()));
    if (RunCommand("command -v wmf2svg rsvg-convert pngtopnm >/dev/null")) {
        ASSERT_TRUE(RunCommand("wmf2svg -o " + base + "svg " + base + "wmf"));
        // 51 by 36 is the size of the window, 71 - 20 by 46 - 10, so one pixel of the result is
        // one unit of the drawing.
        ASSERT_TRUE(RunCommand("rsvg-convert -b white -w 51 -h 36 -o " + base + "png " + base + "svg"));
        ASSERT_TRUE(RunCommand("pngtopnm " + base + "png > " + base + "ppm"));
        // Positions now count from the window's corner at 20, 10. Column 20 in row 15 is 40, 25 of
        // the drawing, inside the black rectangle; column 45 in row 5 is 65, 15, to the right of
        // it.
        const support::Picture shown = ReadPpm(base + "ppm");
        ASSERT_EQ(shown.width, 51);
        // Rows of a picture count from the bottom.
        EXPECT_EQ(shown.At(20, 35 - 15), (support::Rgba{0, 0, 0}));
        EXPECT_EQ(shown.At(45, 35 - 5), (support::Rgba{255, 255, 255}));
    }
    // A recording with nothing drawn still needs a window of some size, because a reader scales by
    // its width and height.
    const HMETAFILE nothing = CloseMetaFile(CreateMetaFileW());
    const auto empty = WindowOf(nothing);
    ASSERT_TRUE(empty);
    EXPECT_GT(empty->right - empty->left, 0);
    EXPECT_GT(empty->bottom - empty->top, 0);

    // Converted from an enhanced metafile, the window is the frame's.
    const HENHMETAFILE emf = RecordEmf(false);
    Bytes classic(GetWinMetaFileBits(emf, {}, MM_TEXT));
    GetWinMetaFileBits(emf, classic, MM_TEXT);
    const HMETAFILE converted = SetMetaFileBitsEx(classic);
    // The window is the whole frame of 96 by 72, though the drawing itself starts only at column
    // 2.
    EXPECT_EQ(WindowOf(converted), kPlace);
    for (const HMETAFILE handle : {wmf, nothing, converted})
        DeleteMetaFile(handle);
    DeleteEnhMetaFile(emf);
}

Bytes ReadBytes(const std::string& path) {
    const std::string text = support::ReadFile(path);
    return {text.begin(), text.end()};
}

/// Plays a metafile onto each of the three kinds of context, and answers whether the first playing reached its end.
bool PlayEverywhere(std::span<const uint8_t> bytes, bool enhanced) {
    PixelDevice device(64, 64);
    // The order matters at the end: the first is closed as an enhanced recorder and the second as
    // a classic one, and each close refuses the other kind.
    const HDC recorders[] = {CreateEnhMetaFileW(nullptr, nullptr, {}), CreateMetaFileW()};
    bool ended = false;
    if (enhanced) {
        const HENHMETAFILE metafile = SetEnhMetaFileBits(bytes);
        // Bytes that are refused give a null handle, which counts as not having reached the end.
        ended = metafile && PlayEnhMetaFile(device.handle(), metafile, {0, 0, 64, 64});
        // The recorders are played into even when the bytes were refused, so a null handle is
        // tried as well. Their results are not looked at; what counts is that they come through it
        // and free everything.
        for (const HDC recorder : recorders)
            PlayEnhMetaFile(recorder, metafile, {0, 0, 64, 64});
        DeleteEnhMetaFile(metafile);
    } else {
        const HMETAFILE metafile = SetMetaFileBitsEx(bytes);
        ended = metafile && PlayMetaFile(device.handle(), metafile);
        for (const HDC recorder : recorders)
            PlayMetaFile(recorder, metafile);
        DeleteMetaFile(metafile);
    }
    // Closed and deleted however the playing went, so that callers can compare the number of live
    // objects.
    DeleteEnhMetaFile(CloseEnhMetaFile(recorders[0]));
    DeleteMetaFile(CloseMetaFile(recorders[1]));
    return ended;
}

/// Without the placeable header, which callers strip.
std::span<const uint8_t> ClassicPart(std::span<const uint8_t> bytes) {
    // Stays 0 for anything shorter than the 22 bytes of a placeable header, so such input is
    // passed on whole. The result points into the caller's bytes and must not outlive them.
    uint32_t key = 0;
    if (bytes.size() >= 22)
        std::memcpy(&key, bytes.data(), 4);
    return key == kPlaceableMetafileKey ? bytes.subspan(22) : bytes;
}

TEST(Metafile, PlaysTheCorpus) {
    const auto emf = support::CorpusFiles("emf", ".emf");
    const auto wmf = support::CorpusFiles("wmf", ".wmf");
    if (emf.empty() && wmf.empty())
        GTEST_SKIP() << "No corpus";
    support::UseFixedFonts();
    // Counted once the fonts are set up, so that nothing made for them is mistaken for a leak.
    const size_t live = vek::LiveGdiObjectCount();
    for (const auto& [files, enhanced] : {std::pair{emf, true}, {wmf, false}}) {
        for (const std::string& path : files) {
            SCOPED_TRACE(path);
            const Bytes bytes = ReadBytes(path);
            // Enhanced files are passed whole, and classic ones without a placeable header, which
            // the layer refuses.
            EXPECT_TRUE(PlayEverywhere(enhanced ? std::span<const uint8_t>(bytes) : ClassicPart(bytes), enhanced));
        }
    }
    EXPECT_EQ(vek::LiveGdiObjectCount(), live);
}

/// An enhanced metafile of a header, the records given and the end record.
Bytes MakeEmf(std::span<const std::vector<uint32_t>> records) {
    // 27 words are the 108 bytes that the header record gives as its own size in its second word.
    // Words not set here stay zero.
    std::vector<uint32_t> words(27);
    words[0] = EMR_HEADER;
    words[1] = 108;
    words[10] = ENHMETA_SIGNATURE;
    words[11] = ENHMETA_VERSION;
    words[14] = 4;  // Objects.
    for (const auto& record : records)
        words.insert(words.end(), record.begin(), record.end());
    // The end record has five words, or 20 bytes: type, size, no palette entries, the offset of
    // the palette, and the size once more.
    words.insert(words.end(), {EMR_EOF, 20, 0, 16, 20});
    // The size of the whole file is known only after the end record has been added.
    words[12] = static_cast<uint32_t>(words.size() * 4);
    Bytes bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

TEST(Metafile, BitmapsThatTheirRecordsDoNotHoldAreRefused) {
    // Pattern brushes whose headers ask for far more rows than the records hold, one of them of the lowest height.
    const auto brush = [](uint32_t type, int32_t width, int32_t height, uint16_t depth) {
        // Eight words, or 32 bytes, come first, so the bitmap header starts at offset 32. It is 40
        // bytes long, which puts the bits at 72, and 4 bytes of them are held.
        std::vector<uint32_t> record{type, 0, 1, DIB_RGB_COLORS, 32, 40, 72, 4};
        record.insert(record.end(), {40, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                     1u | uint32_t{depth} << 16, 0, 0, 0, 0, 0, 0, 0xFFFFFFFF});
        // 19 words make 76 bytes, exactly where the bits end. The record itself is well formed,
        // and only the bitmap's claimed size is wrong.
        record[1] = static_cast<uint32_t>(record.size() * 4);
        return record;
    };
    // 30000 pixels of 24 bits are 90000 bytes a row and 2,700,000,000 in all, more than a signed
    // 32-bit number holds. The second brush has the lowest height there is, which cannot be
    // negated to count its rows.
    const std::vector<uint32_t> records[] = {brush(EMR_CREATEDIBPATTERNBRUSHPT, 30000, 30000, 24),
                                             brush(EMR_CREATEMONOBRUSH, 8, INT32_MIN, 1),
                                             {EMR_SELECTOBJECT, 12, 1},
                                             {EMR_RECTANGLE, 24, 0, 0, 10, 10}};
    const size_t live = vek::LiveGdiObjectCount();
    // A refused brush must not end the playing. The records that select index 1 and draw with it
    // are still gone through, up to the end record.
    EXPECT_TRUE(PlayEverywhere(MakeEmf(records), true));
    EXPECT_EQ(vek::LiveGdiObjectCount(), live);
}

TEST(Metafile, MalformedAndTruncatedFilesEndSafely) {
    auto files = support::CorpusFiles("malformed");
    if (files.empty())
        GTEST_SKIP() << "No corpus";
    // A few whole files of each kind, cut short at many places.
    for (const auto& [folder, ending] : {std::pair{"emf", ".emf"}, {"wmf", ".wmf"}}) {
        const auto some = support::CorpusFiles(folder, ending);
        // At most four files of each kind are added, and fewer if the corpus has fewer.
        files.insert(files.end(), some.begin(), some.begin() + std::min<ptrdiff_t>(4, std::ssize(some)));
    }
    const size_t live = vek::LiveGdiObjectCount();
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        const Bytes bytes = ReadBytes(path);
        // The steps grow with the size: 0, 1, 2, 3, 4, 6, 8, 11, 14, 18 and so on. Cuts are dense
        // within the header and sparse later, which keeps long files affordable.
        for (size_t size = 0; size <= bytes.size(); size += 1 + size / 4) {
            const auto cut = std::span<const uint8_t>(bytes).first(size);
            // A cut file lacks its end record, so its playing must not claim to have reached it.
            const bool wholeEmf = PlayEverywhere(cut, true);
            const bool wholeWmf = PlayEverywhere(ClassicPart(cut), false);
            // Reaching the end is allowed for a cut file only if an end record stands before the
            // cut, as when other bytes follow it. The walks below look for one as either kind.
            if (size < bytes.size() && (wholeEmf || wholeWmf)) {
                bool endsEarly = false;
                vek::metafile::WalkEmf(cut, [&](const vek::metafile::Record& record) {
                    endsEarly |= record.type == EMR_EOF;
                    return true;
                });
                vek::metafile::WalkWmf(ClassicPart(cut), [&](const vek::metafile::Record& record) {
                    endsEarly |= record.type == META_EOF;
                    return true;
                });
                EXPECT_TRUE(endsEarly) << "at " << size;
            }
        }
    }
    EXPECT_EQ(vek::LiveGdiObjectCount(), live);
}

}  // namespace

namespace {

TEST(Metafile, RecordersWriteEachNewObjectAndClipThoughItTakesADeletedOnesPlace) {
    // Each brush and clip is made where the one before was freed, as an allocator may place it.
    const auto draw = [](HDC dc) {
        SelectObject(dc, GetStockObject(NULL_PEN));
        for (int i = 0; i < 6; ++i) {
            // The colour changes with each round, from 0, 255, 0 to 200, 55, 0. A recorder that
            // knew objects by their handle alone could take a reused one for the old brush and
            // leave the new colour out.
            const HBRUSH brush = CreateSolidBrush(RGB(40 * i, 255 - 40 * i, 0));
            SelectObject(dc, brush);
            // The clip moves ten columns each round and the rectangle ten rows, so the blocks form
            // a diagonal: the third shows at 20 to 25 by 20 to 28. A clip wrongly taken for the
            // one before would put its block in the wrong columns.
            const HRGN clip = CreateRectRgn(10 * i, 0, 10 * i + 5, 72);
            SelectClipRgn(dc, clip);
            DeleteObject(clip);
            Rectangle(dc, 0, 10 * i, 90, 10 * i + 8);
            // Brush and clip are both taken out before the brush is deleted, so its place is
            // really free when the next round makes a new one.
            SelectObject(dc, GetStockObject(WHITE_BRUSH));
            SelectClipRgn(dc, nullptr);
            DeleteObject(brush);
        }
    };
    PixelDevice direct(kWidth, kHeight);
    draw(direct.handle());
    ExpectBothRecordingsShow(draw, direct.picture());
}

}  // namespace
