// The players' blits, region painting, clip offsets, gradients and glyph numbers, on small files made by hand and
// played onto each kind of target, against pixels drawn directly.
#include <gtest/gtest.h>

#include <ft2build.h>
#include <chrono>
#include <cstring>
#include FT_FREETYPE_H
#include <functional>
#include <vector>

#include "support/platform/device.h"
#include "support/platform/fonts.h"
#include "support/platform/picture_match.h"
#include "vekplatform/dc/bitmap.h"
#include "vekplatform/dc/context.h"
#include "vekplatform/dc/drawing.h"
#include "vekplatform/dc/metafile.h"
#include "vekplatform/dc/region.h"

namespace {

using support::Picture;
using support::PixelDevice;
using support::Rgba;
using Bytes = std::vector<uint8_t>;

// The size in pixels of each small target, and with kPlace the rectangle that pictures are played
// into. A metafile that is to land pixel on pixel must have kFrame as its frame, so these two
// numbers, kFrame and the device sizes in EmfFile::Close change together or not at all.
constexpr int kWidth = 96;
constexpr int kHeight = 72;
// At the reference device of the header below, the frame is 96 by 72 pixels, so playing maps pixels onto pixels.
constexpr tagRECT kFrame{0, 0, 2540, 1905};
constexpr tagRECT kPlace{0, 0, kWidth, kHeight};

constexpr COLORREF kRed = RGB(255, 0, 0);
// The 160 is 0xA0 and must agree with the other spellings of this green: 0x00A000 in source
// bitmaps and 0xA000 in gradient vertices, whose channels have 16 bits. The transparent blits rely
// on it, since they leave out the source pixels that equal kGreen exactly.
constexpr COLORREF kGreen = RGB(0, 160, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kYellow = RGB(255, 220, 0);

// Copies the value's bytes just as they lie in memory, so the argument's type decides how many are
// written: a uint16_t gives two, an int32_t four. Callers cast for that reason. It suits plain
// structs and integers only, and it gives the files' byte order on little-endian machines.
template <typename T>
void Append(Bytes& bytes, const T& value) {
    const auto* from = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), from, from + sizeof value);
}

/// An enhanced metafile written record by record.
class EmfFile {
public:
    /// `record` starts with its EMR, which is filled in; `tail` follows it.
    template <typename T>
    void Add(uint32_t type, T record, const Bytes& tail = {}) {
        // The record is assembled apart from the body because its size is known only once the tail
        // and the padding are in. A caller must have filled in the record's offsets and sizes
        // before this call, as the record is taken by value.
        Bytes bytes;
        Append(bytes, record);
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        // Records of an enhanced metafile are whole multiples of four bytes long. The rounding
        // adds zero bytes: 54 bytes become (54 + 3) / 4 * 4 = 56, and 56 stay 56.
        bytes.resize((bytes.size() + 3) / 4 * 4);
        // Written over the first eight bytes last, so that the size covers tail and padding.
        // Whatever EMR the caller's struct held is replaced, which is why the tests leave it as
        // {}.
        const EMR head{type, static_cast<uint32_t>(bytes.size())};
        std::memcpy(bytes.data(), &head, sizeof head);
        m_body.insert(m_body.end(), bytes.begin(), bytes.end());
        // Counts the records after the header, the closing one included, since Close adds that
        // through here as well. The header then only has to add itself.
        ++m_records;
    }

    // Ends the file, puts the header in front and hands the bytes to SetEnhMetaFileBits. The
    // handle belongs to the caller, who deletes it with DeleteEnhMetaFile. `handles` is the size
    // of the object table, where index 0 is reserved, so with the default of 8 records may create
    // objects 1 to 7. Call it once: a record added later would follow the end record.
    HENHMETAFILE Close(uint16_t handles = 8) {
        // The end record has no palette entries. Its offset for them points at the last four bytes
        // of the record, which repeat the record's size so that the end can be found from the back
        // of a file.
        Add(EMR_EOF, EMREOF{{}, 0, sizeof(EMREOF) - 4, sizeof(EMREOF)});
        ENHMETAHEADER header{};
        header.iType = EMR_HEADER;
        header.nSize = sizeof header;
        // The bounds include their right and bottom edges, hence 95 and 71, unlike the rectangles
        // used for playing, whose far edges lie outside.
        header.rclBounds = {0, 0, kWidth - 1, kHeight - 1};
        header.rclFrame = kFrame;
        header.dSignature = ENHMETA_SIGNATURE;
        header.nVersion = ENHMETA_VERSION;
        // Both totals are taken after the end record has been added; computed earlier, they would
        // leave it out.
        header.nBytes = static_cast<uint32_t>(sizeof header + m_body.size());
        header.nRecords = m_records + 1;
        header.nHandles = handles;
        header.szlDevice = {1920, 1080};
        header.szlMillimeters = {508, 286};
        // These give the exact scale: 508000 / 1920 and 285750 / 1080 are both 264.58 micrometres
        // a pixel, so the frame of 25.4 by 19.05 millimetres is 96 by 72 pixels. The millimetres
        // above are rounded to 286 and would make the height slightly less than 72.
        header.szlMicrometers = {508000, 285750};
        Bytes bytes;
        Append(bytes, header);
        bytes.insert(bytes.end(), m_body.begin(), m_body.end());
        return SetEnhMetaFileBits(bytes);
    }

private:
    Bytes m_body;
    // The number of records in m_body, without the header, which is not made until Close.
    uint32_t m_records = 0;
};

/// Region data of rectangles, which must come in bands from the top.
Bytes RegionData(std::initializer_list<tagRECT> rects) {
    Bytes bytes;
    // Starts from the first rectangle, so the list must not be empty. The loop grows it to the
    // smallest box around them all: {4, 4, 20, 12} and {4, 12, 12, 20} give {4, 4, 20, 20}.
    tagRECT box = *rects.begin();
    for (const tagRECT& rect : rects)
        box = {std::min(box.left, rect.left), std::min(box.top, rect.top), std::max(box.right, rect.right),
               std::max(box.bottom, rect.bottom)};
    // The head is 32 bytes long and states the bytes of rectangles after it, 16 for each. Two
    // rectangles thus make 64 bytes in all, and it is this whole length that the region records
    // give as the size of their data.
    Append(bytes, RGNDATAHEADER{32, RDH_RECTANGLES, static_cast<uint32_t>(rects.size()),
                                static_cast<uint32_t>(rects.size() * 16), box});
    for (const tagRECT& rect : rects)
        Append(bytes, rect);
    return bytes;
}

/// A bitmap's info and bits: 24 bits of 0xRRGGBB, or 32 of 0xAARRGGBB, given from the top row; stored bottom-up.
struct Dib {
    // The BITMAPINFOHEADER, followed by two colours when a pixel has one bit. MakeMask depends on
    // the colours coming straight after the header.
    Bytes info;
    Bytes bits;
};

// Takes width * height values in reading order and packs them at a depth of 1, 24 or 32 bits. At
// one bit just the lowest bit of each value counts, and the result gets a colour table of black
// for 0 and white for 1.
Dib MakeDib(int width, int height, int depth, const std::vector<uint32_t>& pixels) {
    Dib dib;
    BITMAPINFOHEADER header;
    header.biWidth = width;
    header.biHeight = height;
    header.biBitCount = static_cast<uint16_t>(depth);
    Append(dib.info, header);
    // Rows are padded to whole groups of 32 bits. Two pixels of 24 bits are 48 bits, and (48 + 31)
    // / 32 * 4 gives 8 bytes; eight pixels of one bit give 4.
    const size_t stride = (static_cast<size_t>(width) * depth + 31) / 32 * 4;
    dib.bits.resize(stride * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t pixel = pixels[static_cast<size_t>(y) * width + x];
            // Row 0 of the input goes to the last row of the bits, because a positive height means
            // that the rows are stored from the bottom. The byte within the row is x * depth / 8,
            // so at one bit pixel 10 is in byte 1.
            uint8_t* at = &dib.bits[stride * (height - 1 - y) + static_cast<size_t>(x) * depth / 8];
            if (depth == 1) {
                // The leftmost pixel of a byte is its highest bit: pixel 0 is shifted by 7, pixel
                // 10 by 5. The bits were zeroed by the resize, so clear pixels need no writing.
                at[0] |= static_cast<uint8_t>((pixel & 1) << (7 - x % 8));
                continue;
            }
            // The channels are stored blue, green, red, so the low byte of 0xRRGGBB goes first.
            at[0] = static_cast<uint8_t>(pixel);
            at[1] = static_cast<uint8_t>(pixel >> 8);
            at[2] = static_cast<uint8_t>(pixel >> 16);
            if (depth == 32)
                at[3] = static_cast<uint8_t>(pixel >> 24);
        }
    }
    // The colour table belongs between the header and the bits; here it ends the info, which
    // Attach and AttachMask place directly before the bits.
    if (depth == 1) {
        Append(dib.info, RGBQUAD{0, 0, 0, 0});
        Append(dib.info, RGBQUAD{255, 255, 255, 0});
    }
    return dib;
}

/// A blit record of that kind with its source, which follows the record's fixed part.
template <typename T>
Bytes Attach(T& record, const Dib& source) {
    // The offsets count from the start of the record, so the returned bytes have to be the very
    // first of the tail given to EmfFile::Add. For a source of 24 bits the info is 40 bytes long
    // and the bits start 40 bytes after the fixed part.
    record.offBmiSrc = sizeof record;
    record.cbBmiSrc = static_cast<uint32_t>(source.info.size());
    record.offBitsSrc = static_cast<uint32_t>(sizeof record + source.info.size());
    record.cbBitsSrc = static_cast<uint32_t>(source.bits.size());
    Bytes tail = source.info;
    tail.insert(tail.end(), source.bits.begin(), source.bits.end());
    return tail;
}

// Puts the mask behind whatever the tail already holds; `at` is the size of the record's fixed
// part. The source must therefore be attached first. After a source of 2 by 2 pixels at 24 bits,
// 40 + 16 = 56 bytes, the mask's info starts at `at` + 56, and its bits 48 bytes later, as its
// info has two colours too.
void AttachMask(EMRMASK& mask, size_t at, const Dib& dib, Bytes& tail) {
    mask.offBmiMask = static_cast<uint32_t>(at + tail.size());
    mask.cbBmiMask = static_cast<uint32_t>(dib.info.size());
    mask.offBitsMask = static_cast<uint32_t>(at + tail.size() + dib.info.size());
    mask.cbBitsMask = static_cast<uint32_t>(dib.bits.size());
    tail.insert(tail.end(), dib.info.begin(), dib.info.end());
    tail.insert(tail.end(), dib.bits.begin(), dib.bits.end());
}

// Only creates the brush, in the table slot `index`. A record must still select it before
// rectangles or PATCOPY use it, while EMR_FILLRGN names the slot itself.
void AddBrush(EmfFile& file, uint32_t index, COLORREF color) {
    file.Add(EMR_CREATEBRUSHINDIRECT, EMRCREATEBRUSHINDIRECT{{}, index, {BS_SOLID, color, 0}});
}

/// What the metafile may be played onto: pixels, or either recorder whose file is then played onto pixels.
enum class Onto { Pixels, Enhanced, Classic };

/// The window that a classic recording gives goes onto as many pixels, where it was drawn.
void PlaceClassic(HDC dc, HMETAFILE metafile) {
    // The first call, with no room to write to, gives the size; the second fills the buffer of
    // that size.
    Bytes bytes(GetMetaFileBitsEx(metafile, {}));
    GetMetaFileBitsEx(metafile, bytes);
    vek::metafile::WalkWmf(bytes, [&](const vek::metafile::Record& record) {
        // Classic records hold the parameters of a call in reverse order, so Param(0) is the y and
        // Param(1) the x, for the origin and the extent alike.
        if (record.type == META_SETWINDOWORG)
            SetViewportOrgEx(dc, record.Param(1), record.Param(0));
        if (record.type == META_SETWINDOWEXT)
            SetViewportExtEx(dc, record.Param(1), record.Param(0));
        // Returning false ends the walk at the window's extent. An origin takes effect here only
        // if it is recorded before that.
        return record.type != META_SETWINDOWEXT;
    });
}

// Plays the file onto white pixels, directly or by way of a recording, and returns what shows. The
// caller's metafile is left alone, while the recordings made in between are deleted here. A play
// that reports failure fails the test, but the picture is still returned.
Picture PlayedOnto(Onto onto, HENHMETAFILE metafile) {
    PixelDevice device(kWidth, kHeight);
    if (onto == Onto::Pixels) {
        EXPECT_TRUE(PlayEnhMetaFile(device.handle(), metafile, kPlace));
    } else if (onto == Onto::Enhanced) {
        // The recorder gets the same frame as the files made by hand, so playing its recording
        // into kPlace puts each pixel back where it was.
        const HDC recorder = CreateEnhMetaFileW(nullptr, &kFrame, {});
        EXPECT_TRUE(PlayEnhMetaFile(recorder, metafile, kPlace));
        const HENHMETAFILE recorded = CloseEnhMetaFile(recorder);
        EXPECT_TRUE(PlayEnhMetaFile(device.handle(), recorded, kPlace));
        DeleteEnhMetaFile(recorded);
    } else {
        const HDC recorder = CreateMetaFileW();
        EXPECT_TRUE(PlayEnhMetaFile(recorder, metafile, kPlace));
        const HMETAFILE recorded = CloseMetaFile(recorder);
        // PlayMetaFile takes no rectangle to fit the picture into, so the viewport has to be set
        // on the device before the recording is played.
        PlaceClassic(device.handle(), recorded);
        EXPECT_TRUE(PlayMetaFile(device.handle(), recorded));
        DeleteMetaFile(recorded);
    }
    return device.picture();
}

/// A stretching blit from a source of `source` pixels, whose record holds the value of `operation`.
EMRSTRETCHBLT Stretch(int32_t x, int32_t y, int32_t width, int32_t height, tagSIZE source, uint32_t operation) {
    // All that is not set stays zero, so the source is read from its corner at 0, 0. The bitmap
    // itself comes later through Attach, which fills in the offsets.
    EMRSTRETCHBLT blit{};
    blit.xDest = x;
    blit.yDest = y;
    blit.cxDest = width;
    blit.cyDest = height;
    blit.cxSrc = source.cx;
    blit.cySrc = source.cy;
    // What this field means depends on the record's type: a transparent blit keeps its transparent
    // colour here and an alpha blend its blend function, so callers pass kGreen or a packed blend
    // instead of a raster operation.
    blit.dwRop = operation;
    return blit;
}

/// The fixed sans face at an em of `-height` pixels.
LOGFONTW SansFont(int32_t height) {
    // Comes first, so that the face name below is looked up among the fixed fonts of the tests and
    // the drawn text does not depend on the machine's own.
    support::UseFixedFonts();
    LOGFONTW font;
    font.lfHeight = height;
    std::ranges::copy(support::kSansFont, font.lfFaceName.begin());
    return font;
}

/// The whole picture in one colour, through the brush of index 1.
void AddGround(EmfFile& file, COLORREF color) {
    // Takes slot 1 and leaves the brush selected, so a file that calls this must use other slots
    // for its own objects and select its own brush afterwards. The fill obeys the current clip,
    // which the meta region case makes use of.
    AddBrush(file, 1, color);
    file.Add(EMR_SELECTOBJECT, EMRSELECTOBJECT{{}, 1});
    // PATCOPY needs no source, so the offsets and sizes of the source bitmap stay zero and no tail
    // follows.
    EMRBITBLT ground{};
    ground.cxDest = kWidth;
    ground.cyDest = kHeight;
    ground.dwRop = PATCOPY;
    file.Add(EMR_BITBLT, ground);
}

// Plays one file three ways and compares each result with the same expected picture. The number in
// the trace is the target: 0 for pixels, 1 for the enhanced recorder, 2 for the classic one. The
// metafile stays the caller's to delete.
void ExpectOnEveryTarget(HENHMETAFILE metafile, const Picture& expected) {
    for (const Onto onto : {Onto::Pixels, Onto::Enhanced, Onto::Classic}) {
        SCOPED_TRACE(static_cast<int>(onto));
        EXPECT_TRUE(support::PicturesMatch(PlayedOnto(onto, metafile), expected));
    }
}

/// Fills with a brush of the colour, directly.
void Block(HDC dc, COLORREF color, int32_t x, int32_t y, int32_t width, int32_t height) {
    // A pattern blit covers exactly width by height pixels and uses no pen, whereas Rectangle
    // would add an outline. That is why the expected pictures are built from it.
    const HBRUSH brush = CreateSolidBrush(color);
    const HGDIOBJ displaced = SelectObject(dc, brush);
    StretchBlt(dc, x, y, width, height, nullptr, 0, 0, 0, 0, PATCOPY);
    // The brush must be out of the context before it is deleted, since a selected object cannot be
    // deleted properly.
    SelectObject(dc, displaced);
    DeleteObject(brush);
}

// A stock object is named by its number with a flag bit added, not by a slot of the file's table,
// so no record has to create it. Records that select an object and records that name a brush both
// take it.
constexpr uint32_t kBlackStock = kStockObjectFlag | BLACK_BRUSH;

TEST(MetafileRecords, RegionsArePaintedAndTheClipMovesOnEveryTarget) {
    EmfFile file;
    AddBrush(file, 1, kRed);
    AddBrush(file, 2, kBlue);
    const Bytes filled = RegionData({{4, 4, 20, 12}, {4, 12, 12, 20}});
    // The bounds in the record include their last pixels, 19 and 19, while the region's rectangles
    // end at 20. The size is that of the whole region data, head included.
    file.Add(EMR_FILLRGN, EMRFILLRGN{{}, {4, 4, 19, 19}, static_cast<uint32_t>(filled.size()), 1}, filled);
    // EMR_PAINTRGN has no field for a brush and paints with the selected one, so blue must be
    // selected before it. The fill above named slot 1 in its record.
    file.Add(EMR_SELECTOBJECT, EMRSELECTOBJECT{{}, 2});
    const Bytes painted = RegionData({{30, 4, 40, 14}});
    file.Add(EMR_PAINTRGN, EMRINVERTRGN{{}, {30, 4, 39, 13}, static_cast<uint32_t>(painted.size())}, painted);
    const Bytes framed = RegionData({{50, 4, 70, 20}});
    // The brush is a stock one, and the stroke is two pixels wide and one high. The frame
    // therefore has upright sides of two columns and a top and bottom of one row each, which the
    // direct drawing spells out as four blocks.
    file.Add(EMR_FRAMERGN, EMRFRAMERGN{{}, {50, 4, 69, 19}, static_cast<uint32_t>(framed.size()), kBlackStock, {2, 1}},
             framed);
    // Crosses the red region, bare ground and the start of the blue one, so an inversion that
    // ignored what lies beneath would show. In the direct drawing it has to come after those
    // blocks for the same reason.
    const Bytes inverted = RegionData({{8, 8, 34, 10}});
    file.Add(EMR_INVERTRGN, EMRINVERTRGN{{}, {8, 8, 33, 9}, static_cast<uint32_t>(inverted.size())}, inverted);
    // The clip moves with the offset, and nothing else of the fill shows.
    file.Add(EMR_INTERSECTCLIPRECT, EMRRECT{{}, {0, 30, 20, 40}});
    // Moves the clip {0, 30, 20, 40} by 10 and 5 to {10, 35, 30, 45}. The fill over rows 25 to 59
    // then shows only 20 by 10 pixels at 10, 35, which is the last block drawn directly.
    file.Add(EMR_OFFSETCLIPRGN, EMRPOINT{{}, {10, 5}});
    const Bytes everywhere = RegionData({{0, 25, 60, 60}});
    file.Add(EMR_FILLRGN, EMRFILLRGN{{}, {0, 25, 59, 59}, static_cast<uint32_t>(everywhere.size()), 1}, everywhere);
    // A brush index that names nothing paints nothing.
    file.Add(EMR_FILLRGN, EMRFILLRGN{{}, {0, 25, 59, 59}, static_cast<uint32_t>(everywhere.size()), 7}, everywhere);
    const HENHMETAFILE metafile = file.Close();
    ASSERT_TRUE(metafile);

    PixelDevice direct(kWidth, kHeight);
    const HDC dc = direct.handle();
    Block(dc, kRed, 4, 4, 16, 8);
    Block(dc, kRed, 4, 12, 8, 8);
    Block(dc, kBlue, 30, 4, 10, 10);
    for (const tagRECT side : {tagRECT{50, 4, 70, 5}, {50, 19, 70, 20}, {50, 5, 52, 19}, {68, 5, 70, 19}})
        Block(dc, vek::kBlackColorRef, side.left, side.top, side.right - side.left, side.bottom - side.top);
    StretchBlt(dc, 8, 8, 26, 2, nullptr, 0, 0, 0, 0, DSTINVERT);
    Block(dc, kRed, 10, 35, 20, 10);

    ExpectOnEveryTarget(metafile, direct.picture());
    DeleteEnhMetaFile(metafile);
}

TEST(MetafileRecords, BlitsThroughMasksTransparencyParallelogramsAndGradientsOnEveryTarget) {
    EmfFile file;
    AddGround(file, kYellow);

    // Green is the transparent colour of a source of four pixels, stretched ten times.
    const Dib quarters = MakeDib(2, 2, 24, {0xFF0000, 0x00A000, 0x0000FF, 0xFFFFFF});
    // Each source pixel becomes ten by ten. Red lands at 4, 4, blue at 4, 14 and white at 14, 14;
    // the green one at the top right is left out, so the direct drawing has no block at 14, 4 and
    // the yellow stays.
    EMRTRANSPARENTBLT transparent = Stretch(4, 4, 20, 20, {2, 2}, kGreen);
    // Attach writes offsets and sizes into the record, so it needs a statement of its own before
    // the call to Add, which copies the record.
    const Bytes transparentTail = Attach(transparent, quarters);
    file.Add(EMR_TRANSPARENTBLT, transparent, transparentTail);

    // Blue where the mask is set, the ground inverted where it is not.
    std::vector<uint32_t> checks(64);
    for (size_t i = 0; i < checks.size(); ++i)
        checks[i] = (i / 8 + i % 8) % 2;
    EMRMASKBLT masked{};
    masked.xDest = 30;
    masked.yDest = 4;
    masked.cxDest = 8;
    masked.cyDest = 8;
    // The high byte holds the operation for clear mask pixels, 0x55 as in DSTINVERT, and the three
    // bytes below it are SRCCOPY for the set ones.
    masked.dwRop = 0x55CC0020;  // copy the source, else invert
    masked.xformSrc = {1, 0, 0, 1, 0, 0};
    // The source goes into the tail before the mask, because AttachMask derives the mask's offsets
    // from the length that the tail has by then.
    Bytes maskedTail = Attach(masked, MakeDib(8, 8, 24, std::vector<uint32_t>(64, 0x0000FF)));
    AttachMask(masked.mask, sizeof masked, MakeDib(8, 8, 1, checks), maskedTail);
    file.Add(EMR_MASKBLT, masked, maskedTail);

    // Turned over from left to right, each pixel ten wide; the mask leaves out the last one.
    EMRPLGBLT turned{};
    // The three points are where the source's top left, top right and bottom left corners go. The
    // first lies to the right of the second, which mirrors the picture: the red first pixel fills
    // columns 60 to 69 and the green one 50 to 59. The black fourth pixel would be at 50, 14, but
    // its mask bit is 0, so yellow remains.
    turned.aptlDest[0] = {70, 4};
    turned.aptlDest[1] = {50, 4};
    turned.aptlDest[2] = {70, 24};
    turned.cxSrc = 2;
    turned.cySrc = 2;
    Bytes turnedTail = Attach(turned, MakeDib(2, 2, 24, {0xFF0000, 0x00A000, 0x0000FF, 0x000000}));
    AttachMask(turned.mask, sizeof turned, MakeDib(2, 2, 1, {1, 1, 1, 0}), turnedTail);
    file.Add(EMR_PLGBLT, turned, turnedTail);

    // Red rising across sixteen pixels, and a triangle of one colour.
    Bytes rise;
    // A vertex is x, y, then red, green, blue and alpha at 16 bits each, so 0xFF00 is a full 255.
    // The rectangle after the two vertices names them by their indices 0 and 1.
    Append(rise, TRIVERTEX{4, 30, 0, 0, 0, 0});
    Append(rise, TRIVERTEX{20, 40, 0xFF00, 0, 0, 0});
    Append(rise, GRADIENT_RECT{0, 1});
    file.Add(EMR_GRADIENTFILL, EMRGRADIENTFILL{{}, {4, 30, 19, 39}, 2, 1, GRADIENT_FILL_RECT_H}, rise);
    Bytes triangle;
    for (const tagPOINT corner : {tagPOINT{30, 30}, {50, 30}, {30, 50}})
        Append(triangle, TRIVERTEX{corner.x, corner.y, 0, 0xA000, 0, 0});
    Append(triangle, GRADIENT_TRIANGLE{0, 1, 2});
    file.Add(EMR_GRADIENTFILL, EMRGRADIENTFILL{{}, {30, 30, 50, 50}, 3, 1, GRADIENT_FILL_TRIANGLE}, triangle);
    const HENHMETAFILE metafile = file.Close();
    ASSERT_TRUE(metafile);

    PixelDevice direct(kWidth, kHeight);
    const HDC dc = direct.handle();
    Block(dc, kYellow, 0, 0, kWidth, kHeight);
    Block(dc, kRed, 4, 4, 10, 10);
    Block(dc, kBlue, 4, 14, 10, 10);
    Block(dc, vek::kWhiteColorRef, 14, 14, 10, 10);
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
            if ((x + y) % 2)
                Block(dc, kBlue, 30 + x, 4 + y, 1, 1);
            else
                StretchBlt(dc, 30 + x, 4 + y, 1, 1, nullptr, 0, 0, 0, 0, DSTINVERT);
        }
    }
    Block(dc, kRed, 60, 4, 10, 10);
    Block(dc, kGreen, 50, 4, 10, 10);
    Block(dc, kBlue, 60, 14, 10, 10);
    // A column takes the shade at its middle, cut down to a whole number: the first gets 0.5 / 16
    // * 255 = 7 and the last 15.5 / 16 * 255 = 247. The gradient thus reaches neither end colour
    // within the shape.
    for (int32_t x = 0; x < 16; ++x)
        Block(dc, RGB(static_cast<int>((x + 0.5) / 16 * 0xFF00 / 256), 0, 0), 4 + x, 30, 1, 10);
    const HBRUSH green = CreateSolidBrush(kGreen);
    const HGDIOBJ brush = SelectObject(dc, green);
    // Without the null pen the polygon would get a black outline, which a gradient triangle does
    // not have.
    const HGDIOBJ pen = SelectObject(dc, GetStockObject(NULL_PEN));
    Polygon(dc, std::vector<tagPOINT>{{30, 30}, {50, 30}, {30, 50}});
    SelectObject(dc, brush);
    SelectObject(dc, pen);
    DeleteObject(green);

    ExpectOnEveryTarget(metafile, direct.picture());
    DeleteEnhMetaFile(metafile);
}

TEST(MetafileRecords, GradientsAndBlitsOfMorePixelsThanARecordComputesAreDrawnOnACoarserGrid) {
    // Black to red across the picture, in one shape or in so many that together they cover more pixels than a record
    // computes; and the four pixels of a transparent blit, green left out.
    const auto gradient = [](uint32_t shapes) {
        Bytes rise;
        Append(rise, TRIVERTEX{0, 0, 0, 0, 0, 0});
        Append(rise, TRIVERTEX{kWidth, kHeight, 0xFF00, 0, 0, 0});
        // All of the shapes are the same rectangle, so their number changes the work but not the
        // shades: any difference between the two pictures comes from the grid they are computed
        // on.
        for (uint32_t i = 0; i < shapes; ++i)
            Append(rise, GRADIENT_RECT{0, 1});
        EmfFile file;
        file.Add(EMR_GRADIENTFILL, EMRGRADIENTFILL{{}, {0, 0, kWidth, kHeight}, 2, shapes, GRADIENT_FILL_RECT_H}, rise);
        return file.Close();
    };
    const HENHMETAFILE one = gradient(1);
    // The picture has 96 * 72 = 6912 pixels, and 2^24 / 6912 + 1 is 2428, the smallest number of
    // shapes that together cover more than 2^24 pixels.
    const HENHMETAFILE many = gradient((1U << 24) / (kWidth * kHeight) + 1);
    EmfFile quartered;
    EMRTRANSPARENTBLT transparent = Stretch(0, 0, kWidth, kHeight, {2, 2}, kGreen);
    const Bytes tail = Attach(transparent, MakeDib(2, 2, 24, {0xFF0000, 0x00A000, 0x0000FF, 0xFFFFFF}));
    quartered.Add(EMR_TRANSPARENTBLT, transparent, tail);
    const HENHMETAFILE blit = quartered.Close();
    ASSERT_TRUE(one && many && blit);

    // Cells of two pixels across step by some five levels of red.
    const Picture fine = PlayedOnto(Onto::Pixels, one);
    const Picture coarse = PlayedOnto(Onto::Pixels, many);
    // The last column is shaded at 95.5 / 96 * 255 = 253.7, cut down to 253.
    EXPECT_EQ(fine.At(kWidth - 1, 0), (Rgba{253, 0, 0}));
    EXPECT_TRUE(support::PicturesMatch(coarse, fine, {.levels = 6}));
    // In cells of two columns the last one is shaded at 95 / 96 * 255 = 252, so a difference here
    // proves that the coarse grid was really used. The comparison above would pass without it.
    EXPECT_NE(coarse.At(kWidth - 1, 0), fine.At(kWidth - 1, 0));

    // Over a device of more pixels than that, each record is drawn whole, in cells of two.
    constexpr int kSide = 4200;
    // 4200 * 4200 is 17.6 million pixels, more than 2^24, so here a single shape is enough to
    // bring in the coarser grid.
    PixelDevice device(kSide, kSide);
    const HDC dc = device.handle();
    constexpr tagRECT kWhole{0, 0, kSide, kSide};
    ASSERT_TRUE(PlayEnhMetaFile(dc, one, kWhole));
    for (const int x : {0, 1, 1000, 2101, kSide - 1}) {
        SCOPED_TRACE(x);
        // x / 2 * 2 is the first column of the cell and adding 1 gives its middle, so both columns
        // of a cell expect one shade. Columns 1000 and 1001 both expect 1001 * 255 / 4200 = 60.
        // The check allows one level either way for rounding.
        const int red = static_cast<int>((x / 2 * 2 + 1) * 255.0 / kSide);
        EXPECT_NEAR(GetRValue(GetPixel(dc, x, kSide / 2)), red, 1);
        // A COLORREF holds red in its lowest byte, so this mask picks out green and blue, which
        // have to be zero.
        EXPECT_EQ(GetPixel(dc, x, kSide / 2) & 0xFFFF00, 0u);
    }
    // Plays over the gradient without clearing the device, because the left-out green quarter is
    // checked by the gradient still showing through it.
    ASSERT_TRUE(PlayEnhMetaFile(dc, blit, kWhole));
    // A quarter of the side is the middle of a stretched source pixel, which is 2100 device pixels
    // wide here, so the checks stay far from the borders between the four colours.
    constexpr int kQuarter = kSide / 4;
    EXPECT_EQ(GetPixel(dc, kQuarter, kQuarter), kRed);
    EXPECT_EQ(GetPixel(dc, kSide - 1, kQuarter) & 0xFFFF00, 0u);  // the gradient, where the source is green
    EXPECT_EQ(GetPixel(dc, kQuarter, kSide - kQuarter), kBlue);
    EXPECT_EQ(GetPixel(dc, kSide - kQuarter, kSide - kQuarter), vek::kWhiteColorRef);
    for (const HENHMETAFILE metafile : {one, many, blit})
        DeleteEnhMetaFile(metafile);
}

TEST(MetafileRecords, GradientTrianglesMeetOnEveryGridAndKeepTheirPixelsWhereverTheyAreCut) {
    // Two triangles of one green over the picture, sharing a slanted edge, once or so often that their grid is coarse:
    // no pixel is left between them.
    const auto triangles = [](uint32_t pairs, bool clipped) {
        Bytes shapes;
        for (const tagPOINT corner : {tagPOINT{0, 0}, {kWidth, 0}, {kWidth, kHeight}, {0, kHeight}})
            Append(shapes, TRIVERTEX{corner.x, corner.y, 0, 0xA000, 0, 0});
        for (uint32_t i = 0; i < pairs; ++i) {
            // The vertices go round from the top left, and the two triangles share the edge from 1
            // to 3, top right to bottom left. A pixel on that edge belongs to neither if the two
            // round it differently.
            Append(shapes, GRADIENT_TRIANGLE{0, 1, 3});
            Append(shapes, GRADIENT_TRIANGLE{1, 2, 3});
        }
        EmfFile file;
        if (clipped)
            file.Add(EMR_INTERSECTCLIPRECT, EMRRECT{{}, {10, 0, kWidth, kHeight}});
        file.Add(EMR_GRADIENTFILL, EMRGRADIENTFILL{{}, {0, 0, kWidth, kHeight}, 4, 2 * pairs, GRADIENT_FILL_TRIANGLE},
                 shapes);
        return file.Close();
    };
    for (const uint32_t pairs : {1U, (1U << 24) / (kWidth * kHeight) + 1}) {
        SCOPED_TRACE(pairs);
        const HENHMETAFILE metafile = triangles(pairs, false);
        const Picture played = PlayedOnto(Onto::Pixels, metafile);
        // Looks at red alone: the ground is white with red at 255, and the triangles' green has
        // red at 0. A single 255 therefore marks a pixel that no triangle took.
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x)
                ASSERT_EQ(played.At(x, y).red, 0) << x << ", " << y;
        }
        DeleteEnhMetaFile(metafile);
    }

    // A triangle whose corners lie halfway between pixels, one of them left of a clip: within the clip it takes the
    // pixels that it takes without one.
    const auto halfway = [](bool clipped) {
        Bytes shapes;
        // Halved by the world transform, the corners become 2.5, 0 then 90.5, 70 and 2.5, 70, so
        // the upright edge runs along the middle of a pixel column. Rounding shows there most
        // easily.
        for (const tagPOINT corner : {tagPOINT{5, 0}, {181, 140}, {5, 140}})
            Append(shapes, TRIVERTEX{corner.x, corner.y, 0, 0xA000, 0, 0});
        Append(shapes, GRADIENT_TRIANGLE{0, 1, 2});
        EmfFile file;
        if (clipped)
            file.Add(EMR_INTERSECTCLIPRECT, EMRRECT{{}, {10, 0, kWidth, kHeight}});
        // Comes after the clip, so the clip's 10 counts device pixels and is not halved with the
        // corners. The left corner at 2.5 is then outside the clip.
        file.Add(EMR_SETWORLDTRANSFORM, EMRSETWORLDTRANSFORM{{}, {0.5F, 0, 0, 0.5F, 0, 0}});
        file.Add(EMR_GRADIENTFILL, EMRGRADIENTFILL{{}, {0, 0, 181, 140}, 3, 1, GRADIENT_FILL_TRIANGLE}, shapes);
        return file.Close();
    };
    const HENHMETAFILE whole = halfway(false);
    const HENHMETAFILE cut = halfway(true);
    const Picture wholly = PlayedOnto(Onto::Pixels, whole);
    const Picture within = PlayedOnto(Onto::Pixels, cut);
    int differences = 0, drawn = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
        // Starts at the clip's left edge, since the two pictures rightly differ to the left of it.
        for (int32_t x = 10; x < kWidth; ++x) {
            differences += wholly.At(x, y) != within.At(x, y);
            drawn += wholly.At(x, y).red == 0;
        }
    }
    EXPECT_EQ(differences, 0);
    // Two empty pictures would also have no differences. The triangle has well over two thousand
    // pixels right of column 10, so this bound holds with room to spare.
    EXPECT_GT(drawn, 1000);
    DeleteEnhMetaFile(whole);
    DeleteEnhMetaFile(cut);
}

TEST(MetafileRecords, GradientTrianglesBesideThePictureTakeNoTime) {
    // One triangle over the picture's left top half, and twenty thousand, each a hundred thousand pixels tall, above
    // the picture: those are not looked at row by row.
    Bytes shapes;
    // The first three corners make the triangle that shows; the last three make one that ends at
    // row -1, just above the picture. All the tall triangles share those three.
    for (const tagPOINT corner :
         {tagPOINT{0, 0}, {kWidth, 0}, {0, kHeight}, {0, -100'000}, {kWidth, -100'000}, {0, -1}})
        Append(shapes, TRIVERTEX{corner.x, corner.y, 0, 0xA000, 0, 0});
    constexpr uint32_t kTriangles = 20'000;
    Append(shapes, GRADIENT_TRIANGLE{0, 1, 2});
    for (uint32_t i = 0; i < kTriangles; ++i)
        Append(shapes, GRADIENT_TRIANGLE{3, 4, 5});
    EmfFile file;
    file.Add(EMR_GRADIENTFILL,
             EMRGRADIENTFILL{{}, {0, -100'000, kWidth, kHeight}, 6, kTriangles + 1, GRADIENT_FILL_TRIANGLE}, shapes);
    const HENHMETAFILE metafile = file.Close();
    ASSERT_TRUE(metafile);
    const auto start = std::chrono::steady_clock::now();
    const Picture played = PlayedOnto(Onto::Pixels, metafile);
    // Visiting each row of each triangle would mean 20,000 * 100,000, two thousand million rows.
    // The bound is wide so that a slow machine passes while such a loop is still caught.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    // At counts rows from the bottom of the picture. This pixel is near the lower left corner,
    // just inside the slanted edge, and the next one is near the upper right, just outside it.
    EXPECT_EQ(played.At(1, 1).red, 0);
    EXPECT_EQ(played.At(kWidth - 2, kHeight - 2), (Rgba{255, 255, 255}));
    DeleteEnhMetaFile(metafile);
}

TEST(MetafileRecords, AlphaBlendsOverPixelsAndKeepsTheOpaqueHalfOnRecorders) {
    EmfFile file;
    AddGround(file, kYellow);
    // Red at a constant half; then half-red premultiplied beside a pixel of no alpha at all.
    EMRALPHABLEND constant = Stretch(10, 10, 10, 10, {1, 1}, 128 << 16);
    const Bytes constantTail = Attach(constant, MakeDib(1, 1, 24, {0xFF0000}));
    file.Add(EMR_ALPHABLEND, constant, constantTail);
    // A copy made after Attach, so it carries the first source's offsets and sizes. The second
    // call to Attach replaces them, and the row, the height and the source height of one are kept.
    EMRALPHABLEND own = constant;
    own.xDest = 30;
    own.cxDest = 20;
    own.cxSrc = 2;
    // A blend function packed into 32 bits: the format flag is in the top byte, the constant alpha
    // in the next. At 255 the constant changes nothing and the pixels' own alpha decides. The
    // first blend has 128 there and no flag.
    own.dwRop = uint32_t{AC_SRC_ALPHA} << 24 | 255 << 16;
    // In 0x80800000 the alpha is 0x80 and the red is already multiplied by it, so it has to blend
    // to the same colour as the full red at a constant 128.
    const Bytes ownTail = Attach(own, MakeDib(2, 1, 32, {0x80800000, 0x00000000}));
    file.Add(EMR_ALPHABLEND, own, ownTail);
    const HENHMETAFILE metafile = file.Close();
    ASSERT_TRUE(metafile);

    // Over yellow: red stays full, green 220 keeps 127 of 255.
    const Picture blended = PlayedOnto(Onto::Pixels, metafile);
    // Rows count from the bottom, so this is row 14 from the top, inside the blocks at 10 to 19.
    // Red is 128 + 127 = 255 and green 220 * 127 / 255 = 110.
    EXPECT_EQ(blended.At(15, kHeight - 15), (Rgba{255, 110, 0}));
    EXPECT_EQ(blended.At(35, kHeight - 15), (Rgba{255, 110, 0}));
    EXPECT_EQ(blended.At(45, kHeight - 15), (Rgba{255, 220, 0}));
    EXPECT_EQ(blended.At(25, kHeight - 15), (Rgba{255, 220, 0}));

    // A recording holds no blending: what has at least the alpha of 128 used here comes out opaque
    // and what has none is left out. The half-transparent premultiplied red returns as a full 255,
    // so its colour is divided by its alpha again.
    for (const Onto onto : {Onto::Enhanced, Onto::Classic}) {
        SCOPED_TRACE(static_cast<int>(onto));
        const Picture recorded = PlayedOnto(onto, metafile);
        EXPECT_EQ(recorded.At(15, kHeight - 15), (Rgba{255, 0, 0}));
        EXPECT_EQ(recorded.At(35, kHeight - 15), (Rgba{255, 0, 0}));
        EXPECT_EQ(recorded.At(45, kHeight - 15), (Rgba{255, 220, 0}));
    }
    DeleteEnhMetaFile(metafile);
}

TEST(MetafileRecords, MalformedBlitsAndRegionsDrawNothing) {
    EmfFile file;
    AddBrush(file, 1, kRed);
    // Regions whose data runs past the record, blits whose bitmaps do, and a gradient of vertices that are not there.
    file.Add(EMR_FILLRGN, EMRFILLRGN{{}, {0, 0, 9, 9}, 4000, 1}, RegionData({{0, 0, 10, 10}}));
    EMRTRANSPARENTBLT cut{};
    cut.cxDest = cut.cyDest = 40;
    cut.cxSrc = cut.cySrc = 2;
    Bytes cutTail = Attach(cut, MakeDib(2, 2, 24, {0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000}));
    // Raised after Attach, which had set the true size of 16 bytes, so the record now claims far
    // more bits than it holds.
    cut.cbBitsSrc = 4000;
    file.Add(EMR_TRANSPARENTBLT, cut, cutTail);
    EMRPLGBLT flat{};
    // With the first corner left at 0, 0 the three points lie on one line, so the parallelogram
    // has no area and its mapping cannot be inverted.
    flat.aptlDest[1] = {20, 20};
    flat.aptlDest[2] = {40, 40};
    flat.cxSrc = flat.cySrc = 2;
    const Bytes flatTail = Attach(flat, MakeDib(2, 2, 24, {0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000}));
    file.Add(EMR_PLGBLT, flat, flatTail);
    Bytes few;
    Append(few, TRIVERTEX{0, 0, 0xFF00, 0, 0, 0});
    // Names vertex 9 where the record has one vertex. The second gradient instead claims 100,000
    // vertices that its size cannot hold. Neither may be read past the record's end.
    Append(few, GRADIENT_RECT{0, 9});
    file.Add(EMR_GRADIENTFILL, EMRGRADIENTFILL{{}, {0, 0, 50, 50}, 1, 1, GRADIENT_FILL_RECT_V}, few);
    file.Add(EMR_GRADIENTFILL, EMRGRADIENTFILL{{}, {0, 0, 50, 50}, 100000, 1, GRADIENT_FILL_TRIANGLE}, few);
    const HENHMETAFILE metafile = file.Close();
    ASSERT_TRUE(metafile);
    // Counted while the metafile is alive, as is the count after the loop, so the two agree only
    // if the plays freed every object they made on the way.
    const size_t live = vek::LiveGdiObjectCount();
    for (const Onto onto : {Onto::Pixels, Onto::Enhanced, Onto::Classic}) {
        SCOPED_TRACE(static_cast<int>(onto));
        const Picture played = PlayedOnto(onto, metafile);
        EXPECT_TRUE(std::ranges::all_of(played.pixels, [](Rgba pixel) { return pixel == Rgba{255, 255, 255}; }));
    }
    EXPECT_EQ(vek::LiveGdiObjectCount(), live);
    DeleteEnhMetaFile(metafile);
}

TEST(MetafileRecords, GlyphNumbersDrawTheirGlyphsOnEveryTarget) {
    const LOGFONTW font = SansFont(-20);
    // Fixed advances place the letters alike on both sides, whatever widths the font gives at this
    // size.
    const std::vector<int32_t> advances{14, 13, 12};

    PixelDevice direct(kWidth, kHeight);
    const HFONT made = CreateFontIndirectW(font);
    SelectObject(direct.handle(), made);
    TEXTMETRICW metrics;
    // The outcome depends on a usable font, so without one the test is skipped rather than failed.
    if (!GetTextMetricsW(direct.handle(), metrics))
        GTEST_SKIP() << "No fonts";
    SetTextColor(direct.handle(), kBlue);
    SetBkMode(direct.handle(), TRANSPARENT);
    SetTextAlign(direct.handle(), TA_BASELINE);
    ExtTextOutW(direct.handle(), 10, 40, u"Hag", advances);
    // The stock font takes the made one's place in the context, so that it can be deleted.
    SelectObject(direct.handle(), GetStockObject(SYSTEM_FONT));
    DeleteObject(made);

    // The font's own numbers for the same letters.
    const support::ReferenceFace face("Liberation Sans");
    std::vector<uint16_t> glyphs;
    for (const char16_t letter : u"Hag")
        glyphs.push_back(static_cast<uint16_t>(FT_Get_Char_Index(face.get(), letter)));
    // The loop ran over a string literal, whose closing zero counts as a fourth letter. Its glyph
    // is dropped so that three glyphs match the count in the record and the three advances.
    glyphs.pop_back();
    // If glyph numbers equalled character codes, a player that treated them as letters would pass
    // unnoticed.
    ASSERT_NE(glyphs[0], u'H');

    EmfFile file;
    file.Add(EMR_EXTCREATEFONTINDIRECTW, EMREXTCREATEFONTINDIRECTW{{}, 1, font});
    file.Add(EMR_SELECTOBJECT, EMRSELECTOBJECT{{}, 1});
    file.Add(EMR_SETTEXTCOLOR, EMRSETTEXTCOLOR{{}, kBlue});
    file.Add(EMR_SETBKMODE, EMRSETBKMODE{{}, TRANSPARENT});
    file.Add(EMR_SETTEXTALIGN, EMRSETTEXTALIGN{{}, TA_BASELINE});
    EMREXTTEXTOUTW text{};
    text.iGraphicsMode = GM_COMPATIBLE;
    // In order: the reference point, three glyphs, the offset of the glyph numbers, the option
    // that marks them as such, an empty rectangle and the offset of the advances. Both offsets
    // count from the start of the record.
    text.emrtext = {{10, 40}, 3, sizeof text, ETO_GLYPH_INDEX, {0, 0, -1, -1}, sizeof text + 8};
    Bytes tail;
    for (const uint16_t glyph : glyphs)
        Append(tail, glyph);
    // Three glyph numbers fill 6 bytes. Padding them to 8 brings the advances to a multiple of
    // four, where the record's last offset says they are.
    tail.resize(8);
    for (const int32_t advance : advances)
        Append(tail, advance);
    file.Add(EMR_EXTTEXTOUTW, text, tail);
    const HENHMETAFILE metafile = file.Close();
    ASSERT_TRUE(metafile);

    EXPECT_TRUE(support::PicturesMatch(PlayedOnto(Onto::Pixels, metafile), direct.picture()));
    EXPECT_TRUE(support::PicturesMatch(PlayedOnto(Onto::Enhanced, metafile), direct.picture()));
    // A classic metafile has no glyph numbers and gets the glyphs' shapes, rounded to its pixels.
    EXPECT_TRUE(support::PicturesMatch(PlayedOnto(Onto::Classic, metafile), direct.picture(), {.outliers = 0.01}));
    DeleteEnhMetaFile(metafile);
}

}  // namespace

namespace {

/// A classic metafile written record by record, in words.
class WmfFile {
public:
    void Add(uint16_t function, std::initializer_list<int32_t> words) { Add(function, std::vector<int32_t>(words)); }
    void Add(uint16_t function, const std::vector<int32_t>& words) {
        // Sizes count words of 16 bits and include the head, which is two words of size and one of
        // function. A record without parameters therefore has size 3.
        Append(m_body, static_cast<uint32_t>(3 + words.size()));
        Append(m_body, function);
        // Each value is cut to 16 bits, so -1 is stored as 0xFFFF. Values of 32 bits, such as
        // colours and raster operations, must be split by the caller, low word first.
        for (const int32_t word : words)
            Append(m_body, static_cast<uint16_t>(word));
        // The header states the size of the largest record, also in words, so the maximum is kept
        // as records are added.
        m_largest = std::max(m_largest, static_cast<uint32_t>(3 + words.size()));
    }

    // `objects` is the number of object slots that are in use at once, not of the records that
    // create objects, since a deleted object's slot is used again. The caller owns the handle and
    // deletes it with DeleteMetaFile.
    HMETAFILE Close(uint16_t objects) {
        Add(META_EOF, {});
        Bytes bytes;
        // The loop variable must be a uint16_t: Append writes as many bytes as its argument has,
        // and an int would double each of these header fields.
        for (const uint16_t word : {1, 9, 0x300})
            Append(bytes, word);
        // The whole file in words, its header of 18 bytes included. The end record has to be in
        // the body before this is computed.
        Append(bytes, static_cast<uint32_t>((18 + m_body.size()) / 2));
        Append(bytes, objects);
        Append(bytes, m_largest);
        Append(bytes, uint16_t{0});
        bytes.insert(bytes.end(), m_body.begin(), m_body.end());
        return SetMetaFileBitsEx(bytes);
    }

private:
    Bytes m_body;
    uint32_t m_largest = 0;
};

/// A region of one rectangle as a record's words.
std::vector<int32_t> Region16(const tagRECT& rect) {
    // After the head and the bounding box comes a single scan: the count of its x positions, its
    // top and bottom, the left and right x, and the count again. For {4, 4, 20, 12} the scan reads
    // 2, 4, 12, 4, 20, 2.
    return {0,          6,           0, 0,        0,           1,         2,          rect.left, rect.top,
            rect.right, rect.bottom, 2, rect.top, rect.bottom, rect.left, rect.right, 2};
}

/// The words of bytes, low byte first.
std::vector<int32_t> Words(const Bytes& bytes) {
    std::vector<int32_t> words;
    // Joins the bytes in pairs. With an odd number of bytes the last word gets a zero as its high
    // byte, so nothing is read past the end.
    for (size_t i = 0; i < bytes.size(); i += 2)
        words.push_back(bytes[i] | (i + 1 < bytes.size() ? bytes[i + 1] : 0) << 8);
    return words;
}

// Does for a classic metafile what PlayedOnto does for an enhanced one. No rectangle is given when
// playing, so the files' coordinates are the target's pixels as they stand. The caller keeps the
// metafile, and the recordings are deleted here.
Picture ClassicPlayedOnto(Onto onto, HMETAFILE metafile) {
    PixelDevice device(kWidth, kHeight);
    if (onto == Onto::Pixels) {
        EXPECT_TRUE(PlayMetaFile(device.handle(), metafile));
    } else if (onto == Onto::Enhanced) {
        const HDC recorder = CreateEnhMetaFileW(nullptr, &kFrame, {});
        EXPECT_TRUE(PlayMetaFile(recorder, metafile));
        const HENHMETAFILE recorded = CloseEnhMetaFile(recorder);
        EXPECT_TRUE(PlayEnhMetaFile(device.handle(), recorded, kPlace));
        DeleteEnhMetaFile(recorded);
    } else {
        const HDC recorder = CreateMetaFileW();
        EXPECT_TRUE(PlayMetaFile(recorder, metafile));
        const HMETAFILE recorded = CloseMetaFile(recorder);
        PlaceClassic(device.handle(), recorded);
        EXPECT_TRUE(PlayMetaFile(device.handle(), recorded));
        DeleteMetaFile(recorded);
    }
    return device.picture();
}

TEST(MetafileRecords, ClassicRegionsDeviceBitmapsAndPatternBrushesOnEveryTarget) {
    WmfFile file;
    // A colour takes two words, the low one with green and red first, then the high one with blue.
    file.Add(META_SETTEXTCOLOR, {kGreen & 0xFFFF, kGreen >> 16});
    file.Add(META_SETBKCOLOR, {kYellow & 0xFFFF, kYellow >> 16});
    // Creating records name no slot: each object takes the lowest free one, as the numbers at the
    // line ends show. Adding or moving a creating record changes the numbers that all later
    // records use.
    file.Add(META_CREATEBRUSHINDIRECT, {BS_SOLID, kRed & 0xFFFF, kRed >> 16, 0});    // 0
    file.Add(META_CREATEBRUSHINDIRECT, {BS_SOLID, kBlue & 0xFFFF, kBlue >> 16, 0});  // 1
    file.Add(META_CREATEREGION, Region16({4, 4, 20, 12}));                           // 2
    file.Add(META_CREATEREGION, Region16({30, 4, 40, 14}));                          // 3
    file.Add(META_CREATEREGION, Region16({50, 4, 70, 20}));                          // 4
    file.Add(META_CREATEREGION, Region16({8, 8, 34, 10}));                           // 5
    file.Add(META_FILLREGION, {2, 0});
    file.Add(META_SELECTOBJECT, {1});
    file.Add(META_PAINTREGION, {3});
    // Region, brush, then the stroke's height before its width: one pixel high and two wide. The
    // brush is the red one in slot 0, although blue is selected.
    file.Add(META_FRAMEREGION, {4, 0, 1, 2});
    file.Add(META_INVERTREGION, {5});
    // Saved here and restored after the blit, so that the narrow clip does not cut off the bitmaps
    // below.
    file.Add(META_SAVEDC, {});
    // Bottom, right, top, left: the rectangle {0, 30, 20, 40}. The offset after it gives y before
    // x, which moves the clip to {10, 35, 30, 45}.
    file.Add(META_INTERSECTCLIPRECT, {40, 20, 30, 0});
    file.Add(META_OFFSETCLIPRGN, {5, 10});
    // After the operation come height, width, y and x, so blue is asked for in rows 25 to 59 and
    // the clip lets through 20 by 10 pixels at 10, 35.
    file.Add(META_PATBLT, {PATCOPY & 0xFFFF, PATCOPY >> 16, 35, 60, 25, 0});
    file.Add(META_RESTOREDC, {-1});

    // Device bitmaps: one bit in the text and background colours, and three bytes a pixel, stretched.
    std::vector<int32_t> mono{SRCCOPY & 0xFFFF, SRCCOPY >> 16, 0, 0, 2, 8, 50, 4, 0, 8, 2, 2, 0x0101};
    // Device bitmaps run from the top row down, and each row fills whole words. A set bit takes
    // the background colour and a clear one the text colour, so 0xF0 gives four yellow pixels and
    // then four green ones, and 0x0F below it the reverse.
    for (const int32_t word : Words({0xF0, 0, 0x0F, 0}))
        mono.push_back(word);
    file.Add(META_BITBLT, mono);
    // After the operation come the source's height, width, y and x, then the same four of the
    // destination. The bitmap's head follows: 2 by 1 pixels, 6 bytes a row, with one plane and 24
    // bits packed into the last word.
    std::vector<int32_t> colour{SRCCOPY & 0xFFFF, SRCCOPY >> 16, 1, 2, 0, 0, 10, 20, 50, 20, 0, 2, 1, 6, 0x1801};
    // Two pixels as blue, green, red: the first is red, the second blue. Stretched to 20 by 10
    // they give the two blocks at 20, 50 and 30, 50.
    for (const int32_t word : Words({0, 0, 255, 255, 0, 0}))
        colour.push_back(word);
    file.Add(META_STRETCHBLT, colour);

    // A pattern brush of stripes, after its head, the pointer and the spare bytes.
    std::vector<int32_t> pattern{0, 8, 8, 2, 0x0101};
    // Two words for the pointer and nine for the 18 spare bytes. With one word more or less, the
    // stripes below would be read from the wrong place.
    pattern.resize(pattern.size() + 2 + 9);
    for (int row = 0; row < 8; ++row)
        pattern.push_back(row % 2 ? 0 : 0xFF);
    file.Add(META_CREATEPATTERNBRUSH, pattern);  // 6
    file.Add(META_SELECTOBJECT, {6});
    file.Add(META_PATBLT, {PATCOPY & 0xFFFF, PATCOPY >> 16, 16, 16, 40, 50});
    // Seven slots, for the objects 0 to 6 that are all still alive at the end.
    const HMETAFILE metafile = file.Close(7);
    ASSERT_TRUE(metafile);

    PixelDevice direct(kWidth, kHeight);
    const HDC dc = direct.handle();
    Block(dc, kRed, 4, 4, 16, 8);
    Block(dc, kBlue, 30, 4, 10, 10);
    for (const tagRECT side : {tagRECT{50, 4, 70, 5}, {50, 19, 70, 20}, {50, 5, 52, 19}, {68, 5, 70, 19}})
        Block(dc, kRed, side.left, side.top, side.right - side.left, side.bottom - side.top);
    StretchBlt(dc, 8, 8, 26, 2, nullptr, 0, 0, 0, 0, DSTINVERT);
    Block(dc, kBlue, 10, 35, 20, 10);
    Block(dc, kYellow, 4, 50, 4, 1);
    Block(dc, kGreen, 8, 50, 4, 1);
    Block(dc, kGreen, 4, 51, 4, 1);
    Block(dc, kYellow, 8, 51, 4, 1);
    Block(dc, kRed, 20, 50, 10, 10);
    Block(dc, kBlue, 30, 50, 10, 10);
    // A pattern of one bit has no colours of its own: it is drawn in the context's text and
    // background colours. They must match the ones that the file sets at its start.
    SetTextColor(dc, kGreen);
    SetBkColor(dc, kYellow);
    const std::vector<uint8_t> stripes{0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0};
    const HBITMAP bitmap = CreateBitmap(8, 8, 1, stripes);
    const HBRUSH brush = CreatePatternBrush(bitmap);
    // The brush keeps its own copy of the pattern, so the bitmap can go at once.
    DeleteObject(bitmap);
    const HGDIOBJ displaced = SelectObject(dc, brush);
    StretchBlt(dc, 50, 40, 16, 16, nullptr, 0, 0, 0, 0, PATCOPY);
    SelectObject(dc, displaced);
    DeleteObject(brush);

    for (const Onto onto : {Onto::Pixels, Onto::Enhanced, Onto::Classic}) {
        SCOPED_TRACE(static_cast<int>(onto));
        EXPECT_TRUE(support::PicturesMatch(ClassicPlayedOnto(onto, metafile), direct.picture()));
    }
    DeleteMetaFile(metafile);
}

}  // namespace

namespace {

// A blue pie without an outline, cut from the circle in the box {10, 10, 60, 60} by the lines from
// its centre to the two points. The direction record is written only for clockwise, so the other
// files rely on the default, which is anticlockwise. The caller deletes the metafile.
HENHMETAFILE Pie(tagPOINT start, tagPOINT end, bool clockwise) {
    EmfFile file;
    AddBrush(file, 1, kBlue);
    file.Add(EMR_SELECTOBJECT, EMRSELECTOBJECT{{}, 1});
    file.Add(EMR_SELECTOBJECT, EMRSELECTOBJECT{{}, kStockObjectFlag | NULL_PEN});
    if (clockwise)
        file.Add(EMR_SETARCDIRECTION, EMRSETARCDIRECTION{{}, AD_CLOCKWISE});
    file.Add(EMR_PIE, EMRARC{{}, {10, 10, 60, 60}, start, end});
    return file.Close();
}

TEST(MetafileRecords, ArcsRunClockwiseWhenTheDirectionSaysSo) {
    const tagPOINT right{60, 35}, top{35, 10};
    const HENHMETAFILE clockwise = Pie(right, top, true);
    // Clockwise from the right to the top is the same piece as anticlockwise from the top to the
    // right, so both files must give one picture.
    const HENHMETAFILE swapped = Pie(top, right, false);
    const HENHMETAFILE anticlockwise = Pie(right, top, false);
    const Picture shown = PlayedOnto(Onto::Pixels, clockwise);
    EXPECT_TRUE(support::PicturesMatch(shown, PlayedOnto(Onto::Pixels, swapped)));
    // Three quarters of the disc, not the one quarter from the right round to the top.
    EXPECT_EQ(shown.At(20, kHeight - 1 - 45), (Rgba{0, 0, 255}));
    // At counts rows from the bottom, so kHeight - 1 - 20 is row 20 from the top. This point lies
    // in the upper right quarter, the piece that a player ignoring the direction would fill
    // instead.
    EXPECT_EQ(shown.At(50, kHeight - 1 - 20), (Rgba{255, 255, 255}));
    EXPECT_EQ(PlayedOnto(Onto::Pixels, anticlockwise).At(50, kHeight - 1 - 20), (Rgba{0, 0, 255}));
    for (const HENHMETAFILE metafile : {clockwise, swapped, anticlockwise})
        DeleteEnhMetaFile(metafile);
}

TEST(MetafileRecords, TextFillsAndKeepsToTheBoxOfItsOptions) {
    const LOGFONTW font = SansFont(-30);
    // The text starts at x 6, left of this box, and two letters of this size are wider than its 28
    // pixels. The clip therefore cuts something off on both sides, and a player that ignored it
    // would draw outside.
    constexpr tagRECT kBox{12, 20, 40, 44};

    PixelDevice direct(kWidth, kHeight);
    const HDC dc = direct.handle();
    const HFONT made = CreateFontIndirectW(font);
    SelectObject(dc, made);
    TEXTMETRICW metrics;
    if (!GetTextMetricsW(dc, metrics))
        GTEST_SKIP() << "No fonts";
    Block(dc, kYellow, kBox.left, kBox.top, kBox.right - kBox.left, kBox.bottom - kBox.top);
    const HRGN clip = CreateRectRgn(kBox.left, kBox.top, kBox.right, kBox.bottom);
    // The context takes a copy of the region, so the handle is deleted straight away.
    SelectClipRgn(dc, clip);
    DeleteObject(clip);
    SetTextColor(dc, kBlue);
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_BASELINE);
    ExtTextOutW(dc, 6, 40, u"WM");
    SelectClipRgn(dc, nullptr);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(made);

    EmfFile file;
    file.Add(EMR_EXTCREATEFONTINDIRECTW, EMREXTCREATEFONTINDIRECTW{{}, 1, font});
    file.Add(EMR_SELECTOBJECT, EMRSELECTOBJECT{{}, 1});
    file.Add(EMR_SETTEXTCOLOR, EMRSETTEXTCOLOR{{}, kBlue});
    file.Add(EMR_SETBKCOLOR, EMRSETBKCOLOR{{}, kYellow});
    file.Add(EMR_SETBKMODE, EMRSETBKMODE{{}, TRANSPARENT});
    file.Add(EMR_SETTEXTALIGN, EMRSETTEXTALIGN{{}, TA_BASELINE});
    EMREXTTEXTOUTW text{};
    text.iGraphicsMode = GM_COMPATIBLE;
    // The option bits ask for the box to be filled and the text to be kept inside it. The offset
    // of the advances is 0: there are none, and the font's own widths apply, as in the direct
    // drawing.
    text.emrtext = {{6, 40}, 2, sizeof text, ETO_OPAQUE | ETO_CLIPPED, kBox, 0};
    Bytes units;
    for (const char16_t unit : std::u16string_view(u"WM"))
        Append(units, static_cast<uint16_t>(unit));
    // Copied once the state is set and before any text, so the two files share all records but the
    // one that draws.
    EmfFile small = file;
    file.Add(EMR_EXTTEXTOUTW, text, units);
    const HENHMETAFILE emf = file.Close();
    // The short form: the rectangle, and a byte for each unit.
    Bytes tail;
    // The short record has no offsets: the box comes right after the fixed part and the characters
    // right after the box, in this order.
    Append(tail, kBox);
    tail.insert(tail.end(), {'W', 'M'});
    small.Add(EMR_SMALLTEXTOUT,
              EMRSMALLTEXTOUT{{}, {6, 40}, 2, ETO_OPAQUE | ETO_CLIPPED | ETO_SMALL_CHARS, GM_COMPATIBLE, 1, 1}, tail);
    const HENHMETAFILE shortForm = small.Close();

    WmfFile classic;
    // The head of nine words, then the face name.
    std::vector<int32_t> face(9);
    // The font's height as a 16-bit word: -30 becomes 0xFFE2. The other eight words of the head
    // stay zero, which asks for the defaults.
    face[0] = font.lfHeight & 0xFFFF;
    const std::string name = "Liberation Sans";
    std::vector<uint8_t> nameBytes(name.begin(), name.end());
    // The face name has a fixed field of 32 bytes, filled up with zeros, which also end the name.
    nameBytes.resize(32);
    for (const int32_t word : Words(nameBytes))
        face.push_back(word);
    classic.Add(META_CREATEFONTINDIRECT, face);
    classic.Add(META_SELECTOBJECT, {0});
    classic.Add(META_SETTEXTCOLOR, {kBlue & 0xFFFF, kBlue >> 16});
    classic.Add(META_SETBKCOLOR, {kYellow & 0xFFFF, kYellow >> 16});
    classic.Add(META_SETBKMODE, {TRANSPARENT});
    classic.Add(META_SETTEXTALIGN, {TA_BASELINE});
    // The reference point comes y first, then the count and the options. The box, present because
    // of the options, is in the plain order from left to bottom, and the two letters share one
    // word with the first in the low byte.
    classic.Add(META_EXTTEXTOUT,
                {40, 6, 2, ETO_OPAQUE | ETO_CLIPPED, kBox.left, kBox.top, kBox.right, kBox.bottom, 'W' | 'M' << 8});
    const HMETAFILE wmf = classic.Close(1);

    EXPECT_TRUE(support::PicturesMatch(PlayedOnto(Onto::Pixels, emf), direct.picture()));
    EXPECT_TRUE(support::PicturesMatch(ClassicPlayedOnto(Onto::Pixels, wmf), direct.picture()));
    EXPECT_TRUE(support::PicturesMatch(PlayedOnto(Onto::Enhanced, emf), direct.picture()));
    EXPECT_TRUE(support::PicturesMatch(PlayedOnto(Onto::Pixels, shortForm), direct.picture()));
    DeleteEnhMetaFile(emf);
    DeleteEnhMetaFile(shortForm);
    DeleteMetaFile(wmf);
}

}  // namespace

namespace {

TEST(MetafileRecords, AnAbortedPathIsDroppedAndWhatFollowsIsDrawn) {
    EmfFile file;
    AddBrush(file, 1, kRed);
    file.Add(EMR_SELECTOBJECT, EMRSELECTOBJECT{{}, 1});
    file.Add(EMR_SELECTOBJECT, EMRSELECTOBJECT{{}, kStockObjectFlag | NULL_PEN});
    // From here to the abort, shapes are collected in the path and not drawn, so the large
    // rectangle never reaches the picture.
    file.Add(EMR_BEGINPATH, EMR{});
    file.Add(EMR_RECTANGLE, EMRRECT{{}, {0, 0, 50, 50}});
    file.Add(EMR_ABORTPATH, EMR{});
    file.Add(EMR_RECTANGLE, EMRRECT{{}, {10, 10, 20, 20}});
    // No path is left to fill after the abort. Were the large rectangle still kept somewhere, this
    // record would paint 50 by 50 pixels.
    file.Add(EMR_FILLPATH, EMRRECT{{}, {0, 0, 50, 50}});
    const HENHMETAFILE metafile = file.Close();
    PixelDevice direct(kWidth, kHeight);
    Block(direct.handle(), kRed, 10, 10, 10, 10);
    EXPECT_TRUE(support::PicturesMatch(PlayedOnto(Onto::Pixels, metafile), direct.picture()));
    DeleteEnhMetaFile(metafile);
}

}  // namespace

namespace {

TEST(MetafileRecords, ABitmapOfOneBandOfRowsLandsWhereTheyBelong) {
    // Rows two and three of four, counted from the bottom: red above blue.
    const Dib whole = MakeDib(
        4, 4, 24,
        {0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF, 0, 0, 0, 0, 0, 0, 0, 0});
    const size_t stride = 12;
    // The rows are stored from the bottom, so skipping two of 12 bytes each drops the black lower
    // half. What stays is the blue row and then the red one, while the info still describes all
    // four rows.
    const Dib band{whole.info, Bytes(whole.bits.begin() + 2 * stride, whole.bits.end())};
    EmfFile file;
    EMRSETDIBITSTODEVICE blit{};
    blit.xDest = 10;
    blit.yDest = 10;
    blit.cxSrc = 4;
    blit.cySrc = 4;
    // The band starts at row 2 from the bottom and holds two rows, while the source height of 4
    // covers the whole bitmap. With the top at 10, red belongs in row 10 and blue in row 11, and
    // rows 12 and 13 stay as they were.
    blit.iStartScan = 2;
    blit.cScans = 2;
    const Bytes tail = Attach(blit, band);
    file.Add(EMR_SETDIBITSTODEVICE, blit, tail);
    const HENHMETAFILE metafile = file.Close();

    PixelDevice direct(kWidth, kHeight);
    Block(direct.handle(), kRed, 10, 10, 4, 1);
    Block(direct.handle(), kBlue, 10, 11, 4, 1);
    ExpectOnEveryTarget(metafile, direct.picture());
    DeleteEnhMetaFile(metafile);
}

}  // namespace

TEST(MetafileRecords, MaskBlitsOfHugeMasksDrawWhatIsSeenAndARecordingTakesThemInBands) {
    // A checked mask that copies a white source where set and inverts elsewhere. Of a mask with more runs than a blit
    // takes at once, a picture shows the corner that a small mask shows, and so does a recording, which holds all of
    // it in bands. The huge one is placed so that its first band ends within the picture. So does a mask over a far
    // larger destination, which the mask leaves to the background operation beyond it.
    const auto checked = [](int width, int height, int32_t top, tagSIZE destination = {}) {
        std::vector<uint32_t> checks(static_cast<size_t>(width) * height);
        for (size_t i = 0; i < checks.size(); ++i)
            checks[i] = (i / width + i % width) % 2;
        EMRMASKBLT masked{};
        masked.yDest = top;
        masked.cxDest = destination.cx ? destination.cx : width;
        masked.cyDest = destination.cy ? destination.cy : height;
        masked.dwRop = 0x55CC0020;
        masked.xformSrc = {1, 0, 0, 1, 0, 0};
        // A source of one bit with all pixels set is white by its colour table, and takes far less
        // room than 24 bits for the huge mask.
        Bytes tail = Attach(masked, MakeDib(width, height, 1, std::vector<uint32_t>(checks.size(), 1)));
        AttachMask(masked.mask, sizeof masked, MakeDib(width, height, 1, checks), tail);
        EmfFile file;
        file.Add(EMR_MASKBLT, masked, tail);
        return file.Close();
    };
    const HENHMETAFILE small = checked(kWidth, kHeight, 0);
    // Each row of this mask has 1024 separate set pixels. Mask row 1024 falls on picture row 4,
    // and mask row 1020 on row 0. That number is even, so the pattern begins as the small mask's
    // does; an odd shift would swap black and white.
    const HENHMETAFILE huge = checked(2048, 1100, 4 - 1024);
    // The destination is 65536 by 1024 pixels but the mask only 96 by 72, just the size of the
    // picture, so all that can be seen lies within the mask.
    const HENHMETAFILE vast = checked(kWidth, kHeight, 0, {1 << 16, 1 << 10});
    ASSERT_TRUE(small && huge && vast);
    const Picture expected = PlayedOnto(Onto::Pixels, small);
    // On the white ground set pixels stay white and the others are inverted to black, which makes
    // half of 6912 pixels black. This also guards against comparing blank pictures later.
    EXPECT_EQ(std::ranges::count(expected.pixels, Rgba{0, 0, 0}), kWidth * kHeight / 2);
    EXPECT_TRUE(support::PicturesMatch(PlayedOnto(Onto::Pixels, huge), expected));
    EXPECT_TRUE(support::PicturesMatch(PlayedOnto(Onto::Enhanced, huge), expected));
    EXPECT_TRUE(support::PicturesMatch(PlayedOnto(Onto::Pixels, vast), expected));
    EXPECT_TRUE(support::PicturesMatch(PlayedOnto(Onto::Enhanced, vast), expected));
    for (const HENHMETAFILE metafile : {small, huge, vast})
        DeleteEnhMetaFile(metafile);
}
TEST(MetafileRecords, TextInFontsOfExtremeHeightsPlaysOntoEveryTargetSafely) {
    // The recorders size the box of what was drawn by the font's height, the most negative one included.
    LOGFONTW font = SansFont(-20);
    const size_t live = vek::LiveGdiObjectCount();
    // INT32_MIN has no positive counterpart in 32 bits, so simply negating it overflows. The
    // others are the largest positive height and a large em height that can still be negated.
    for (const int32_t height : {INT32_MIN, INT32_MAX, -100000000}) {
        SCOPED_TRACE(height);
        font.lfHeight = height;
        EmfFile file;
        file.Add(EMR_EXTCREATEFONTINDIRECTW, EMREXTCREATEFONTINDIRECTW{{}, 1, font});
        file.Add(EMR_SELECTOBJECT, EMRSELECTOBJECT{{}, 1});
        EMREXTTEXTOUTW text{};
        text.iGraphicsMode = GM_COMPATIBLE;
        text.emrtext = {{6, 40}, 2, sizeof text, 0, {}, 0};
        Bytes units;
        for (const char16_t unit : std::u16string_view(u"WM"))
            Append(units, static_cast<uint16_t>(unit));
        file.Add(EMR_EXTTEXTOUTW, text, units);
        const HENHMETAFILE emf = file.Close();
        ASSERT_TRUE(emf);
        // Only the size of the picture is checked, as no particular drawing is expected at such
        // heights. The point is that the plays finish and report success.
        for (const Onto onto : {Onto::Pixels, Onto::Enhanced, Onto::Classic})
            EXPECT_EQ(PlayedOnto(onto, emf).pixels.size(), size_t{kWidth} * kHeight);
        DeleteEnhMetaFile(emf);
    }
    EXPECT_EQ(vek::LiveGdiObjectCount(), live);
}

namespace {

/// A mask of `size` pixels, given by which of them are set.
using MaskRule = bool (*)(int x, int y);

struct MaskCase {
    const char* name;
    tagPOINT at;
    tagSIZE size;
    // The single source of truth for a case: it makes the mask's bits and also decides the pixels
    // of the expected picture.
    MaskRule set;
    bool whiteFirst = false;  ///< The mask's colours are white and black, so its set pixels are stored as 0.
};

/// A one-bit mask whose set pixels are white.
Dib MakeMask(int width, int height, const std::vector<uint32_t>& set, bool whiteFirst) {
    if (!whiteFirst)
        return MakeDib(width, height, 1, set);
    // Flips the stored bits while the table below swaps the colours, so the pixels meant as set
    // are white either way. A player that looked at the bits and ignored the colours would take
    // the operations the wrong way round.
    std::vector<uint32_t> stored(set.size());
    std::ranges::transform(set, stored.begin(), [](uint32_t bit) { return bit ^ 1; });
    Dib mask = MakeDib(width, height, 1, stored);
    const RGBQUAD colors[] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
    // Replaces the two colours that MakeDib put after the header. They are there only at a depth
    // of one bit.
    std::memcpy(&mask.info[sizeof(BITMAPINFOHEADER)], colors, sizeof colors);
    return mask;
}

TEST(MetafileRecords, MaskBlitsTakeTheForegroundOperationWhereTheMaskIsSet) {
    // On green, whose inverse is not the blue source, set pixels copy the source and clear ones invert the ground,
    // so each pixel shows which operation it took; a parallelogram blit draws the set ones only. The masks are lopsided
    // as well as checked, so a mask turned upside down or over also shows.
    constexpr COLORREF kInverseGreen = RGB(255, 95, 255);
    // The sizes include widths that are not multiples of eight, so the last byte of a mask row is
    // partly filled, and the rows are padded. All cases fit into the picture; the largest ends at
    // column 87 and row 69.
    const MaskCase cases[] = {
        {"one corner pixel at the origin", {0, 0}, {3, 2}, [](int x, int y) { return x == 0 && y == 0; }},
        {"lopsided at the origin", {0, 0}, {5, 3}, [](int x, int y) { return x + 2 * y < 3; }},
        {"lopsided elsewhere", {21, 13}, {7, 5}, [](int x, int y) { return (x * 3 + y * 5) % 7 < 3; }},
        {"checked at the origin", {0, 0}, {64, 48}, [](int x, int y) { return (x + y) % 2 == 0; }},
        {"checked elsewhere", {17, 9}, {70, 60}, [](int x, int y) { return (x / 3 + y) % 2 == 1; }},
        {"white first at the origin", {0, 0}, {5, 3}, [](int x, int y) { return x + 2 * y < 3; }, true},
        {"white first and checked", {17, 9}, {70, 60}, [](int x, int y) { return (x / 3 + y) % 2 == 1; }, true},
    };
    for (const MaskCase& sample : cases) {
        SCOPED_TRACE(sample.name);
        const auto [width, height] = sample.size;
        std::vector<uint32_t> bits(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                bits[static_cast<size_t>(y) * width + x] = sample.set(x, y) ? 1 : 0;
        EmfFile file;
        AddGround(file, kGreen);
        EMRMASKBLT masked{};
        masked.xDest = sample.at.x;
        masked.yDest = sample.at.y;
        masked.cxDest = width;
        masked.cyDest = height;
        masked.dwRop = 0x55CC0020;  // copy the source where set, else invert the ground
        masked.xformSrc = {1, 0, 0, 1, 0, 0};
        Bytes tail = Attach(masked, MakeDib(width, height, 24, std::vector<uint32_t>(bits.size(), 0x0000FF)));
        AttachMask(masked.mask, sizeof masked, MakeMask(width, height, bits, sample.whiteFirst), tail);
        file.Add(EMR_MASKBLT, masked, tail);
        const HENHMETAFILE metafile = file.Close();
        ASSERT_TRUE(metafile);

        PixelDevice direct(kWidth, kHeight);
        Block(direct.handle(), kGreen, 0, 0, kWidth, kHeight);
        // The inverse of the green ground is 255 - 0, 255 - 160 = 95 and 255 - 0, which can be
        // mistaken neither for the blue source nor for untouched green.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                SetPixel(direct.handle(), sample.at.x + x, sample.at.y + y, sample.set(x, y) ? kBlue : kInverseGreen);
        ExpectOnEveryTarget(metafile, direct.picture());
        DeleteEnhMetaFile(metafile);

        // A parallelogram blit through the same mask draws its set pixels only.
        EmfFile turned;
        AddGround(turned, kGreen);
        EMRPLGBLT plg{};
        // An upright parallelogram of the source's own size, given by its top left, top right and
        // bottom left corners, so each source pixel covers one destination pixel and only the mask
        // matters.
        plg.aptlDest[0] = sample.at;
        plg.aptlDest[1] = {sample.at.x + width, sample.at.y};
        plg.aptlDest[2] = {sample.at.x, sample.at.y + height};
        plg.cxSrc = width;
        plg.cySrc = height;
        Bytes plgTail = Attach(plg, MakeDib(width, height, 24, std::vector<uint32_t>(bits.size(), 0x0000FF)));
        AttachMask(plg.mask, sizeof plg, MakeMask(width, height, bits, sample.whiteFirst), plgTail);
        turned.Add(EMR_PLGBLT, plg, plgTail);
        const HENHMETAFILE parallelogram = turned.Close();
        ASSERT_TRUE(parallelogram);
        PixelDevice masks(kWidth, kHeight);
        Block(masks.handle(), kGreen, 0, 0, kWidth, kHeight);
        // No operation applies to clear pixels here, so they keep the green ground, where the mask
        // blit inverted it.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (sample.set(x, y))
                    SetPixel(masks.handle(), sample.at.x + x, sample.at.y + y, kBlue);
        ExpectOnEveryTarget(parallelogram, masks.picture());
        DeleteEnhMetaFile(parallelogram);
    }
}

}  // namespace

namespace {

using Points = std::vector<tagPOINT>;

/// A record that holds nothing but its head.
void AddBare(EmfFile& file, uint32_t type) {
    // Eight bytes long. It is the whole record for path operations, and for types that need more
    // it serves as one cut short.
    file.Add(type, EMR{});
}

void AddPen(EmfFile& file, uint32_t index, uint32_t style, uint32_t width) {
    // A geometric pen with `style` added for ends, joins and dashes. The fields left at zero make
    // it black, with no dash lengths of its own and no pattern bitmap.
    EMREXTCREATEPEN pen{};
    pen.ihPen = index;
    pen.elpPenStyle = PS_GEOMETRIC | style;
    pen.elpWidth = width;
    pen.elpBrushStyle = BS_SOLID;
    file.Add(EMR_EXTCREATEPEN, pen);
}

// Works for the record types that share this layout: bounds, a count, then points of two 16-bit
// numbers. The bounds are left empty.
void AddPoints16(EmfFile& file, uint32_t type, const std::vector<POINTS>& points) {
    Bytes tail;
    for (const POINTS point : points)
        Append(tail, point);
    file.Add(type, EMRPOLYLINE16{{}, {}, static_cast<uint32_t>(points.size())}, tail);
}

/// A record of the state and what drawing directly with that state gives.
struct StateCase {
    const char* name;
    std::function<void(EmfFile&)> record;
    std::function<void(HDC)> draw;
    bool classicKeepsIt = true;  ///< Whether a classic metafile has a record for it.
};

std::vector<StateCase> StateCases() {
    // Selects a new pen and forgets the one it displaces, which is a stock object. dropPen below
    // undoes it by selecting the stock black pen and deleting the one that comes out, so each use
    // of this needs a matching one.
    const auto pen = [](HDC dc, uint32_t style, int32_t width) {
        SelectObject(dc, ExtCreatePen(PS_GEOMETRIC | style, width, {BS_SOLID, 0, 0}));
    };
    const auto dropPen = [](HDC dc) { DeleteObject(SelectObject(dc, GetStockObject(BLACK_PEN))); };
    // A sharp turn, whose mitre is some ten widths long.
    const std::vector<POINTS> turn{{10, 20}, {80, 27}, {10, 34}};
    const Points turnPoints{{10, 20}, {80, 27}, {10, 34}};
    return {
        {"the meta region",
         [](EmfFile& file) {
             // The first clip becomes the meta region, and the clip itself is then reset and set
             // anew. Both limit the fill, so what is left of {10, 10, 50, 40} and {30, 0, 96, 72}
             // is 20 by 30 pixels at 30, 10.
             file.Add(EMR_INTERSECTCLIPRECT, EMRRECT{{}, {10, 10, 50, 40}});
             AddBare(file, EMR_SETMETARGN);
             file.Add(EMR_EXTSELECTCLIPRGN, EMREXTSELECTCLIPRGN{{}, 0, RGN_COPY});
             file.Add(EMR_INTERSECTCLIPRECT, EMRRECT{{}, {30, 0, 96, 72}});
             AddGround(file, kRed);
         },
         [](HDC dc) { Block(dc, kRed, 30, 10, 20, 30); }},
        {"a flood fill",
         [](EmfFile& file) {
             file.Add(EMR_RECTANGLE, EMRRECT{{}, {10, 10, 40, 30}});
             AddBrush(file, 1, kBlue);
             file.Add(EMR_SELECTOBJECT, EMRSELECTOBJECT{{}, 1});
             // Fills outwards from 20, 20 until it meets colour 0, the rectangle's black outline.
             // The outline takes columns 10 and 39 and rows 10 and 29, which leaves 28 by 18
             // pixels inside.
             file.Add(EMR_EXTFLOODFILL, EMREXTFLOODFILL{{}, {20, 20}, 0, FLOODFILLBORDER});
         },
         [](HDC dc) {
             Rectangle(dc, 10, 10, 40, 30);
             Block(dc, kBlue, 11, 11, 28, 18);
         }},
        {"a widened path",
         [](EmfFile& file) {
             AddPen(file, 1, PS_ENDCAP_FLAT | PS_JOIN_BEVEL, 6);
             file.Add(EMR_SELECTOBJECT, EMRSELECTOBJECT{{}, 1});
             file.Add(EMR_SELECTOBJECT, EMRSELECTOBJECT{{}, kBlackStock});
             // The outline of a widened path can overlap itself at the turn. Winding fills such
             // places, where the alternate mode could leave holes.
             file.Add(EMR_SETPOLYFILLMODE, EMRSETPOLYFILLMODE{{}, WINDING});
             AddBare(file, EMR_BEGINPATH);
             file.Add(EMR_MOVETOEX, EMRPOINT{{}, {10, 10}});
             file.Add(EMR_LINETO, EMRPOINT{{}, {60, 10}});
             file.Add(EMR_LINETO, EMRPOINT{{}, {60, 50}});
             AddBare(file, EMR_ENDPATH);
             // Needs a finished path and a geometric pen in the context, and it replaces the path
             // by the outline of the pen's stroke. The fill after it then uses the brush, not the
             // pen.
             AddBare(file, EMR_WIDENPATH);
             file.Add(EMR_FILLPATH, EMRRECT{});
         },
         [=](HDC dc) {
             pen(dc, PS_ENDCAP_FLAT | PS_JOIN_BEVEL, 6);
             SelectObject(dc, GetStockObject(BLACK_BRUSH));
             SetPolyFillMode(dc, WINDING);
             BeginPath(dc);
             MoveToEx(dc, 10, 10);
             LineTo(dc, 60, 10);
             LineTo(dc, 60, 50);
             EndPath(dc);
             WidenPath(dc);
             FillPath(dc);
             dropPen(dc);
         }},
        {"a flattened path",
         [](EmfFile& file) {
             file.Add(EMR_SELECTOBJECT, EMRSELECTOBJECT{{}, kStockObjectFlag | NULL_PEN});
             file.Add(EMR_SELECTOBJECT, EMRSELECTOBJECT{{}, kBlackStock});
             AddBare(file, EMR_BEGINPATH);
             file.Add(EMR_MOVETOEX, EMRPOINT{{}, {10, 60}});
             AddPoints16(file, EMR_POLYBEZIERTO16, {{20, 0}, {60, 0}, {80, 60}});
             AddBare(file, EMR_CLOSEFIGURE);
             AddBare(file, EMR_FLATTENPATH);
             AddBare(file, EMR_ENDPATH);
             file.Add(EMR_FILLPATH, EMRRECT{});
         },
         [](HDC dc) {
             SelectObject(dc, GetStockObject(NULL_PEN));
             SelectObject(dc, GetStockObject(BLACK_BRUSH));
             BeginPath(dc);
             MoveToEx(dc, 10, 60);
             PolyBezierTo(dc, Points{{20, 0}, {60, 0}, {80, 60}});
             CloseFigure(dc);
             FlattenPath(dc);
             EndPath(dc);
             FillPath(dc);
         }},
        {"a right-to-left layout",
         [](EmfFile& file) {
             // Mirrors x across the width of the target, so the rectangle from 0 to 20 lands at 96
             // - 20 = 76 to 96.
             file.Add(EMR_SETLAYOUT, EMRVALUE{{}, LAYOUT_RTL});
             file.Add(EMR_SELECTOBJECT, EMRSELECTOBJECT{{}, kStockObjectFlag | NULL_PEN});
             file.Add(EMR_SELECTOBJECT, EMRSELECTOBJECT{{}, kBlackStock});
             file.Add(EMR_RECTANGLE, EMRRECT{{}, {0, 10, 20, 30}});
         },
         [](HDC dc) { Block(dc, 0, kWidth - 20, 10, 20, 20); }},
        {"a whole miter limit",
         [turn](EmfFile& file) {
             AddPen(file, 1, PS_JOIN_MITER | PS_ENDCAP_FLAT, 4);
             file.Add(EMR_SELECTOBJECT, EMRSELECTOBJECT{{}, 1});
             // The turn's mitre is longer than two widths, so the corner is cut off as a bevel.
             // The limit is stored here as a plain whole number.
             file.Add(EMR_SETMITERLIMIT, EMRSETMITERLIMIT{{}, 2});
             AddPoints16(file, EMR_POLYLINE16, turn);
         },
         [=](HDC dc) {
             pen(dc, PS_JOIN_MITER | PS_ENDCAP_FLAT, 4);
             SetMiterLimit(dc, 2);
             Polyline(dc, turnPoints);
             dropPen(dc);
         },
         false},
        {"a miter limit stored as a float",
         [turn](EmfFile& file) {
             AddPen(file, 1, PS_JOIN_MITER | PS_ENDCAP_FLAT, 4);
             file.Add(EMR_SELECTOBJECT, EMRSELECTOBJECT{{}, 1});
             // Above the length of this mitre, so the point is drawn in full. The record's field
             // is an integer, and the bits of the float are copied into it unchanged: 30 becomes
             // 0x41F00000.
             const float limit = 30;
             uint32_t bits = 0;
             std::memcpy(&bits, &limit, sizeof bits);
             file.Add(EMR_SETMITERLIMIT, EMRSETMITERLIMIT{{}, bits});
             AddPoints16(file, EMR_POLYLINE16, turn);
         },
         [=](HDC dc) {
             pen(dc, PS_JOIN_MITER | PS_ENDCAP_FLAT, 4);
             SetMiterLimit(dc, 30);
             Polyline(dc, turnPoints);
             dropPen(dc);
         },
         false},
        {"a brush origin",
         [](EmfFile& file) {
             file.Add(EMR_CREATEBRUSHINDIRECT, EMRCREATEBRUSHINDIRECT{{}, 1, {BS_HATCHED, kBlue, HS_CROSS}});
             file.Add(EMR_SELECTOBJECT, EMRSELECTOBJECT{{}, 1});
             // Shifts the hatch by 3 and 5 pixels and has to come before the fill. A player that
             // dropped it would draw the lines in other rows and columns.
             file.Add(EMR_SETBRUSHORGEX, EMRPOINT{{}, {3, 5}});
             file.Add(EMR_SELECTOBJECT, EMRSELECTOBJECT{{}, kStockObjectFlag | NULL_PEN});
             file.Add(EMR_RECTANGLE, EMRRECT{{}, {10, 10, 50, 40}});
         },
         [](HDC dc) {
             const HGDIOBJ hatch = SelectObject(dc, CreateHatchBrush(HS_CROSS, kBlue));
             SelectObject(dc, GetStockObject(NULL_PEN));
             SetBrushOrgEx(dc, 3, 5);
             Rectangle(dc, 10, 10, 50, 40);
             DeleteObject(SelectObject(dc, hatch));
         },
         false},
    };
}

TEST(MetafileRecords, StateRecordsDrawAsTheContextDoesOnEveryTarget) {
    for (const StateCase& c : StateCases()) {
        SCOPED_TRACE(c.name);
        EmfFile file;
        c.record(file);
        const HENHMETAFILE metafile = file.Close();
        ASSERT_TRUE(metafile);
        // Made anew for each case, since the drawing functions leave brushes, fill modes and
        // layouts set in the context.
        PixelDevice direct(kWidth, kHeight);
        c.draw(direct.handle());
        // Drawing something is part of what each case shows.
        ASSERT_NE(direct.picture().pixels, PixelDevice(kWidth, kHeight).picture().pixels);
        for (const Onto onto : {Onto::Pixels, Onto::Enhanced, Onto::Classic}) {
            if (onto == Onto::Classic && !c.classicKeepsIt)
                continue;
            SCOPED_TRACE(static_cast<int>(onto));
            EXPECT_TRUE(support::PicturesMatch(PlayedOnto(onto, metafile), direct.picture()));
        }
        DeleteEnhMetaFile(metafile);
    }
}

TEST(MetafileRecords, AVastWidenedPathFillsAsItsPenDrawsAndOneTooLargeToWidenFailsThePlay) {
    // A dashed line two million pixels long, of some 60,000 dashes, widened and filled: the dashes near the picture
    // show. Then 200,000 round turns, whose outline is too large to make.
    const auto widened = [](uint32_t style, const std::vector<POINTS>& points) {
        EmfFile file;
        AddPen(file, 1, style, 4);
        file.Add(EMR_SELECTOBJECT, EMRSELECTOBJECT{{}, 1});
        file.Add(EMR_SELECTOBJECT, EMRSELECTOBJECT{{}, kBlackStock});
        file.Add(EMR_SETPOLYFILLMODE, EMRSETPOLYFILLMODE{{}, WINDING});
        AddBare(file, EMR_BEGINPATH);
        file.Add(EMR_MOVETOEX, EMRPOINT{{}, {0, 36}});
        // Picks between the two files: with no points given, one line of two million pixels. Those
        // points hold 16-bit coordinates, too small for it, so a plain line record is used.
        if (points.empty())
            file.Add(EMR_LINETO, EMRPOINT{{}, {2'000'000, 36}});
        else
            AddPoints16(file, EMR_POLYLINETO16, points);
        AddBare(file, EMR_ENDPATH);
        AddBare(file, EMR_WIDENPATH);
        file.Add(EMR_FILLPATH, EMRRECT{});
        return file.Close();
    };
    const HENHMETAFILE dashed = widened(PS_DASH | PS_ENDCAP_FLAT | PS_JOIN_BEVEL, {});
    std::vector<POINTS> turns;
    // Swings between columns 80 and 10 while the row steps through 20 to 50, so consecutive lines
    // always meet at a sharp turn and each join needs its own round outline.
    for (int i = 0; i < 200'000; ++i)
        turns.push_back(POINTS{static_cast<int16_t>(i % 2 ? 10 : 80), static_cast<int16_t>(20 + i % 31)});
    const HENHMETAFILE turning = widened(PS_SOLID | PS_JOIN_ROUND, turns);
    ASSERT_TRUE(dashed && turning);

    PixelDevice direct(kWidth, kHeight);
    const HDC dc = direct.handle();
    SelectObject(dc, ExtCreatePen(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT | PS_JOIN_BEVEL, 4, {BS_SOLID, 0, 0}));
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    SetPolyFillMode(dc, WINDING);
    BeginPath(dc);
    MoveToEx(dc, 0, 36);
    // Twice the picture's width is enough to compare with, as dashes are laid from the start of
    // the line and the visible ones do not depend on where it ends.
    LineTo(dc, 2 * kWidth, 36);
    EndPath(dc);
    ASSERT_TRUE(WidenPath(dc));
    FillPath(dc);
    DeleteObject(SelectObject(dc, GetStockObject(BLACK_PEN)));
    const Picture expected = direct.picture();
    // The line is four pixels high, so this asks that more than half of its 384 visible pixels are
    // black.
    EXPECT_GT(std::ranges::count(expected.pixels, Rgba{0, 0, 0}), 4 * kWidth / 2);
    for (const Onto onto : {Onto::Pixels, Onto::Enhanced}) {
        SCOPED_TRACE(static_cast<int>(onto));
        EXPECT_TRUE(support::PicturesMatch(PlayedOnto(onto, dashed), expected));
    }

    PixelDevice device(kWidth, kHeight);
    // The failure must reach the caller as a false result, when playing onto pixels and onto a
    // recorder alike, instead of a picture that quietly lacks the path.
    EXPECT_FALSE(PlayEnhMetaFile(device.handle(), turning, kPlace));
    const HDC recorder = CreateEnhMetaFileW(nullptr, &kFrame, {});
    EXPECT_FALSE(PlayEnhMetaFile(recorder, turning, kPlace));
    // The recorder still has to be closed after a failed play, and closing it gives a metafile
    // that must be deleted as well.
    DeleteEnhMetaFile(CloseEnhMetaFile(recorder));
    DeleteEnhMetaFile(dashed);
    DeleteEnhMetaFile(turning);
}

TEST(MetafileRecords, SeveralTextsOfOneRecordDrawAsSeparateTexts) {
    const LOGFONTW font = SansFont(-20);
    PixelDevice direct(kWidth, kHeight);
    const HFONT made = CreateFontIndirectW(font);
    SelectObject(direct.handle(), made);
    TEXTMETRICW metrics;
    if (!GetTextMetricsW(direct.handle(), metrics))
        GTEST_SKIP() << "No fonts";
    SetTextAlign(direct.handle(), TA_BASELINE);
    SetBkMode(direct.handle(), TRANSPARENT);
    ExtTextOutW(direct.handle(), 10, 30, u"AB");
    const std::array<int32_t, 2> advances{20, 20};
    ExtTextOutW(direct.handle(), 40, 60, u"CD", advances);
    SelectObject(direct.handle(), GetStockObject(SYSTEM_FONT));
    DeleteObject(made);

    const auto polyText = [&](bool wide) {
        EmfFile file;
        file.Add(EMR_EXTCREATEFONTINDIRECTW, EMREXTCREATEFONTINDIRECTW{{}, 1, font});
        file.Add(EMR_SELECTOBJECT, EMRSELECTOBJECT{{}, 1});
        file.Add(EMR_SETBKMODE, EMRSETBKMODE{{}, TRANSPARENT});
        file.Add(EMR_SETTEXTALIGN, EMRSETTEXTALIGN{{}, TA_BASELINE});
        // Two runs, then their texts and the second's advances.
        const auto textsAt = static_cast<uint32_t>(sizeof(EMRPOLYTEXTOUTW) + 2 * sizeof(EMRTEXT));
        const uint32_t unit = wide ? 2 : 1;
        const EMRTEXT first{{10, 30}, 2, textsAt, 0, {0, 0, -1, -1}, 0};
        // The second text follows the first after two characters, at 4 bytes wide or 2 bytes
        // narrow. Its advances are at 8 in both forms. The first run has offset 0 instead and uses
        // the font's own widths.
        const EMRTEXT second{{40, 60}, 2, textsAt + 2 * unit, 0, {0, 0, -1, -1}, textsAt + 8};
        Bytes tail;
        Append(tail, first);
        Append(tail, second);
        for (const char16_t letter : std::u16string_view(u"ABCD")) {
            tail.push_back(static_cast<uint8_t>(letter));
            if (wide)
                tail.push_back(0);
        }
        // Four characters take 8 bytes when wide and 4 when narrow, so this adds 0 or 4 bytes and
        // the advances start where the second run says.
        tail.resize(tail.size() + 8 - 4 * unit);
        for (const int32_t advance : advances)
            Append(tail, advance);
        EMRPOLYTEXTOUTW head{};
        head.iGraphicsMode = GM_COMPATIBLE;
        head.cStrings = 2;
        file.Add(wide ? EMR_POLYTEXTOUTW : EMR_POLYTEXTOUTA, head, tail);
        return file.Close();
    };
    for (const bool wide : {true, false}) {
        SCOPED_TRACE(wide);
        const HENHMETAFILE metafile = polyText(wide);
        ExpectOnEveryTarget(metafile, direct.picture());
        DeleteEnhMetaFile(metafile);
    }
}

TEST(MetafileRecords, ColourMatchingAndLayoutAreRecorded) {
    const HDC recorder = CreateEnhMetaFileW(nullptr, &kFrame, {});
    SetICMMode(recorder, ICM_ON);
    SetLayout(recorder, LAYOUT_RTL);
    Rectangle(recorder, 0, 0, 10, 10);
    const HENHMETAFILE recorded = CloseEnhMetaFile(recorder);
    Bytes bytes(GetEnhMetaFileBits(recorded, {}));
    // The call before this one, without a buffer, gave only the size; this one fills in the bytes.
    GetEnhMetaFileBits(recorded, bytes);
    std::vector<std::pair<uint32_t, uint32_t>> values;
    vek::metafile::WalkEmf(bytes, [&](const vek::metafile::Record& record) {
        EMRVALUE value{};
        // Read gives false for a record too short to hold the value, so such a record would be
        // absent from the list and the comparison would fail. The list keeps the order of the
        // records, which must be that of the calls.
        if ((record.type == EMR_SETICMMODE || record.type == EMR_SETLAYOUT) && record.Read(value))
            values.emplace_back(record.type, value.value);
        return true;
    });
    EXPECT_EQ(values,
              (std::vector<std::pair<uint32_t, uint32_t>>{{EMR_SETICMMODE, ICM_ON}, {EMR_SETLAYOUT, LAYOUT_RTL}}));
    DeleteEnhMetaFile(recorded);
}

TEST(MetafileRecords, ClassicTextSpacingFloodFillsAndEscapesOnEveryTarget) {
    const LOGFONTW font = SansFont(-20);
    PixelDevice direct(kWidth, kHeight);
    const HDC dc = direct.handle();
    const HFONT made = CreateFontIndirectW(font);
    SelectObject(dc, made);
    TEXTMETRICW metrics;
    if (!GetTextMetricsW(dc, metrics))
        GTEST_SKIP() << "No fonts";
    SetBkMode(dc, TRANSPARENT);
    SetTextCharacterExtra(dc, 4);
    ExtTextOutW(dc, 4, 4, u"A B");
    SetTextCharacterExtra(dc, 0);
    // Twelve extra pixels shared out over one space, so the B moves by 12 while the A stays. The
    // spacing of 4 was set back to 0 first, or both would add up.
    SetTextJustification(dc, 12, 1);
    ExtTextOutW(dc, 4, 30, u"A B");
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(made);
    Rectangle(dc, 60, 10, 90, 30);
    Block(dc, kRed, 61, 11, 28, 18);
    Block(dc, kBlue, 60, 40, 30, 20);
    // Covers the blue block completely, as the last flood fill of the file does when it turns the
    // blue rectangle green.
    Block(dc, kGreen, 60, 40, 30, 20);

    WmfFile file;
    std::vector<int32_t> face(9);
    face[0] = font.lfHeight & 0xFFFF;
    std::vector<uint8_t> nameBytes(support::kSansFont.begin(), support::kSansFont.end());
    nameBytes.resize(32);
    for (const int32_t word : Words(nameBytes))
        face.push_back(word);
    file.Add(META_CREATEFONTINDIRECT, face);  // 0
    file.Add(META_SELECTOBJECT, {0});
    file.Add(META_SETBKMODE, {TRANSPARENT});
    file.Add(META_SETTEXTCHAREXTRA, {4});
    // The count, the letters two to a word, then y and x. The third letter has a word to itself,
    // whose high byte is only padding.
    file.Add(META_TEXTOUT, {3, 'A' | ' ' << 8, 'B', 4, 4});
    file.Add(META_SETTEXTCHAREXTRA, {0});
    // The break count comes first.
    file.Add(META_SETTEXTJUSTIFICATION, {1, 12});
    file.Add(META_TEXTOUT, {3, 'A' | ' ' << 8, 'B', 30, 4});
    // An escape whose bytes hold nothing to draw, and one that says it holds more than it does.
    file.Add(META_ESCAPE, {15, 4, 'W' | 'M' << 8, 'F' | 'C' << 8});
    // Claims 32,767 bytes and holds none, yet the records after it still have to be read from the
    // right place, by the record's own size.
    file.Add(META_ESCAPE, {15, 0x7FFF});
    file.Add(META_RECTANGLE, {30, 90, 10, 60});
    file.Add(META_CREATEBRUSHINDIRECT, {BS_SOLID, kRed & 0xFFFF, kRed >> 16, 0});  // 1
    file.Add(META_SELECTOBJECT, {1});
    // The first two words are the border colour, black, then y and x. The fill starts at 70, 20
    // inside the outline and stops at it.
    file.Add(META_FLOODFILL, {0, 0, 20, 70});
    file.Add(META_CREATEBRUSHINDIRECT, {BS_SOLID, kBlue & 0xFFFF, kBlue >> 16, 0});  // 2
    file.Add(META_SELECTOBJECT, {2});
    // Only after the blue brush has replaced it in the context is the red one deleted. That frees
    // slot 1, so the null pen below goes there and the green brush gets slot 3.
    file.Add(META_DELETEOBJECT, {1});
    file.Add(META_CREATEPENINDIRECT, {PS_NULL, 0, 0, 0, 0});  // 1
    file.Add(META_SELECTOBJECT, {1});
    file.Add(META_RECTANGLE, {60, 90, 40, 60});
    file.Add(META_CREATEBRUSHINDIRECT, {BS_SOLID, kGreen & 0xFFFF, kGreen >> 16, 0});  // 3
    file.Add(META_SELECTOBJECT, {3});
    // Spreads over what has the given colour, unlike the fill above, which stopped at one.
    // Starting at 75, 50, it replaces just the blue rectangle.
    file.Add(META_EXTFLOODFILL, {FLOODFILLSURFACE, kBlue & 0xFFFF, kBlue >> 16, 50, 75});
    // Four slots are enough for five created objects, because slot 1 is used twice.
    const HMETAFILE metafile = file.Close(4);
    ASSERT_TRUE(metafile);
    for (const Onto onto : {Onto::Pixels, Onto::Enhanced, Onto::Classic}) {
        SCOPED_TRACE(static_cast<int>(onto));
        EXPECT_TRUE(support::PicturesMatch(ClassicPlayedOnto(onto, metafile), direct.picture()));
    }
    DeleteMetaFile(metafile);
}

TEST(MetafileRecords, AClassicLayoutIsTakenWhateverItsReservedWordHolds) {
    PixelDevice direct(kWidth, kHeight);
    SetLayout(direct.handle(), LAYOUT_RTL);
    // Drawn with the layout already set, so the point at x 2 lands in the third column from the
    // right. The file's pixel must be mirrored the same way.
    SetPixel(direct.handle(), 2, 10, vek::kBlackColorRef);
    for (const int32_t reserved : {0, 0x1234}) {
        SCOPED_TRACE(reserved);
        WmfFile file;
        file.Add(META_SETLAYOUT, {LAYOUT_RTL, reserved});
        // Two words of colour, black, then y before x.
        file.Add(META_SETPIXEL, {0, 0, 10, 2});
        const HMETAFILE metafile = file.Close(0);
        ASSERT_TRUE(metafile);
        EXPECT_TRUE(support::PicturesMatch(ClassicPlayedOnto(Onto::Pixels, metafile), direct.picture()));
        DeleteMetaFile(metafile);
    }
}

TEST(MetafileRecords, HostileStateRecordsAreSkippedSafely) {
    EmfFile file;
    // Runs of text that the record does not hold, or whose texts lie outside it.
    EMRPOLYTEXTOUTW many{};
    // The record ends after its head, so it holds no runs at all. Multiplied by the size of a run,
    // this count does not fit into 32 bits, and the -1 below is no count.
    many.cStrings = INT32_MAX;
    file.Add(EMR_POLYTEXTOUTW, many);
    many.cStrings = -1;
    file.Add(EMR_POLYTEXTOUTA, many);
    many.cStrings = 1;
    Bytes run;
    // Chosen so that 32-bit sums go wrong: 0x40000000 advances of four bytes are exactly 2^32,
    // which wraps to 0, and the offsets lie 16 bytes below the same limit.
    Append(run, EMRTEXT{{10, 10}, 0x40000000, 0xFFFFFFF0, 0, {0, 0, -1, -1}, 0xFFFFFFF0});
    file.Add(EMR_POLYTEXTOUTW, many, run);
    file.Add(EMR_POLYTEXTOUTA, many, run);
    // Records cut short, and values that no context takes.
    AddBare(file, EMR_EXTFLOODFILL);
    file.Add(EMR_EXTFLOODFILL, EMREXTFLOODFILL{{}, {INT32_MAX, INT32_MIN}, 0, FLOODFILLSURFACE});
    file.Add(EMR_EXTFLOODFILL, EMREXTFLOODFILL{{}, {20, 20}, vek::kWhiteColorRef, 7});
    AddBare(file, EMR_SETMITERLIMIT);
    // Read as floats, these bits are zero, not a number, minus infinity and the largest finite
    // value.
    for (const uint32_t limit : {0u, 0x7FC00000u, 0xFF800000u, 0x7F7FFFFFu})
        file.Add(EMR_SETMITERLIMIT, EMRSETMITERLIMIT{{}, limit});
    AddBare(file, EMR_SETBRUSHORGEX);
    file.Add(EMR_SETBRUSHORGEX, EMRPOINT{{}, {INT32_MIN, INT32_MAX}});
    file.Add(EMR_SETLAYOUT, EMRVALUE{{}, 0xFFFFFFFF});
    file.Add(EMR_SETICMMODE, EMRVALUE{{}, 0x80000000});
    // There is no path at this point, so neither of these two path records has anything to work
    // on.
    AddBare(file, EMR_WIDENPATH);
    AddBare(file, EMR_FLATTENPATH);
    AddBare(file, EMR_SETMETARGN);
    // What follows still draws, with a huge limit on a sharp turn.
    AddPen(file, 1, PS_JOIN_MITER, 3);
    file.Add(EMR_SELECTOBJECT, EMRSELECTOBJECT{{}, 1});
    // The two lines are a pixel or two apart and turn back on each other, which makes a mitre of
    // extreme length if a huge limit was taken over.
    AddPoints16(file, EMR_POLYLINE16, {{10, 30}, {80, 31}, {10, 32}});
    const HENHMETAFILE metafile = file.Close();
    ASSERT_TRUE(metafile);
    for (const Onto onto : {Onto::Pixels, Onto::Enhanced, Onto::Classic}) {
        SCOPED_TRACE(static_cast<int>(onto));
        const Picture played = PlayedOnto(onto, metafile);
        // A point on the line in row 30 from the top. It shows that the play went on to the end
        // after all the records before it.
        EXPECT_NE(played.At(40, kHeight - 1 - 30), (Rgba{255, 255, 255}));
    }
    DeleteEnhMetaFile(metafile);

    WmfFile classic;
    classic.Add(META_EXTFLOODFILL, {0, 0, 0});
    classic.Add(META_FLOODFILL, {0, 0, 0});
    classic.Add(META_SETTEXTJUSTIFICATION, {1});
    // The break count comes first, so this spreads 100 pixels over minus five spaces. The record
    // above it holds the count alone.
    classic.Add(META_SETTEXTJUSTIFICATION, {-5, 100});
    classic.Add(META_SETTEXTCHAREXTRA, {});
    classic.Add(META_SETLAYOUT, {1});
    classic.Add(META_ESCAPE, {});
    // Says it has 65,535 bytes but carries a single word.
    classic.Add(META_ESCAPE, {15, 0xFFFF, 1});
    classic.Add(META_RECTANGLE, {30, 90, 10, 60});
    const HMETAFILE wmf = classic.Close(1);
    ASSERT_TRUE(wmf);
    for (const Onto onto : {Onto::Pixels, Onto::Enhanced, Onto::Classic}) {
        SCOPED_TRACE(static_cast<int>(onto));
        // The top left corner of the rectangle's outline, which is black only if reading went on
        // past the short records.
        EXPECT_EQ(ClassicPlayedOnto(onto, wmf).At(60, kHeight - 1 - 10), (Rgba{0, 0, 0}));
    }
    DeleteMetaFile(wmf);
}

}  // namespace
