// Playing a classic metafile on a context. Its records act on the context as calls would, in the context's units:
// the metafile's mapping records change the context's own window and viewport.
#include <algorithm>

#include "dc/context.h"
#include "dc/metafile/playback.h"
#include "dc/metafile/recording.h"
#include "vekplatform/dc/drawing.h"
#include "vekplatform/math/rounding.h"
#include "vekplatform/text/charset.h"
#include "vekplatform/text/encoding.h"

namespace vek::dc {
namespace {

using metafile::Record;
using TamMath::Vector2d;

/// The head of a device-dependent bitmap in a pattern brush record, with the pointer and spare bytes that follow it.
constexpr size_t kPatternBitmapHead = 14 + 18;

/// A device-dependent bitmap, rows from the top of `bmWidthBytes` each, as a packed bitmap of its depth. A bitmap of
/// one bit gets `zero` and `one` for its colours. None for depths other than 1, 24 and 32, or rows that are missing.
std::optional<PackedDib> DibOfBitmap16(const BITMAP16& head, std::span<const uint8_t> rows, COLORREF zero,
                                       COLORREF one) {
    // Only the shape of the bitmap is judged here: a single plane, a depth that a packed bitmap
    // can hold unchanged, and a size above zero. The two size checks also keep the sums below from
    // working on negative numbers.
    const int depth = head.bmBitsPixel;
    if (head.bmPlanes != 1 || (depth != 1 && depth != 24 && depth != 32) || head.bmWidth <= 0 || head.bmHeight <= 0)
        return std::nullopt;
    // Three row lengths are in play: `from` is the stride in the record, `used` the bytes that
    // hold pixels, and `to` the stride padded to 4 bytes. A row of 3 pixels at 24 bits has 9 used
    // bytes and goes out as 12; one of 10 pixels at one bit has 2 and goes out as 4.
    const size_t from = static_cast<size_t>(head.bmWidthBytes);
    const size_t used = (static_cast<size_t>(head.bmWidth) * depth + 7) / 8;
    const size_t to = (static_cast<size_t>(head.bmWidth) * depth + 31) / 32 * 4;
    // `used` is at least 1, so passing the first test means that `from` is not zero when it
    // divides. Dividing, rather than multiplying stride by height, counts the whole rows present,
    // and the last row must be there with its padding too.
    if (from < used || rows.size() / from < static_cast<size_t>(head.bmHeight))
        return std::nullopt;
    BITMAPINFOHEADER header;
    header.biWidth = head.bmWidth;
    // A negative height marks the rows as running from the top, so they can be copied in the order
    // in which the record has them.
    header.biHeight = -head.bmHeight;
    header.biBitCount = static_cast<uint16_t>(depth);
    PackedDib dib;
    dib.info.resize(sizeof header);
    std::memcpy(dib.info.data(), &header, sizeof header);
    if (depth == 1) {
        // Colour table entries are stored blue, green, red, then a zero byte. The entry for bit 0
        // has to come first.
        for (const COLORREF color : {zero, one}) {
            dib.info.insert(dib.info.end(),
                            {static_cast<uint8_t>(GetBValue(color)), static_cast<uint8_t>(GetGValue(color)),
                             static_cast<uint8_t>(GetRValue(color)), uint8_t{0}});
        }
    }
    // The resize fills the buffer with zeros, so the padding that the row copies don't reach is
    // zero.
    dib.bits.resize(to * head.bmHeight);
    for (int32_t y = 0; y < head.bmHeight; ++y)
        std::copy_n(rows.begin() + static_cast<ptrdiff_t>(from * y), used,
                    dib.bits.begin() + static_cast<ptrdiff_t>(to * y));
    return dib;
}

// Plays the records of one classic metafile on a context. It owns the objects that the records
// create, in a table whose slot numbers later records use to select, paint with or delete them.
// Creation and deletion records must therefore be played in file order, and even one that fails
// must leave the numbering as the file expects.
class WmfPlayer {
public:
    WmfPlayer(HDC dc, size_t objects) : m_dc(dc), m_objects(objects), m_clip(dc) {}
    // The table owns its handles, so a copy would delete each of them a second time.
    WmfPlayer(const WmfPlayer&) = delete;
    WmfPlayer& operator=(const WmfPlayer&) = delete;
    // Metafiles need not delete what they create. Slots emptied by a delete record hold null by
    // now, so no object is deleted twice.
    ~WmfPlayer() {
        for (const HGDIOBJ object : m_objects)
            DeleteObject(object);
    }

    // Acts on one record. Parameters are 16-bit words, and for most records they stand in the
    // reverse order of the call's arguments, which is why the indices below usually count down.
    void Play(const Record& record);

private:
    /// Puts the object in the lowest free slot, as the recorder expects; a null object still takes one.
    void Keep(HGDIOBJ object) {
        // With slots 0, 1 and 2 taken and 1 then deleted, the next object goes into 1, not 3. When
        // nothing is free, the search ends at the table's size, which the next test catches.
        const auto free = std::ranges::find(m_taken, false);
        const auto slot = static_cast<size_t>(free - m_taken.begin());
        // No record could name an object beyond the table, so it is deleted at once instead of
        // being lost.
        if (slot >= m_objects.size()) {
            DeleteObject(object);
            return;
        }
        m_taken[slot] = true;
        m_objects[slot] = object;
    }
    // The slot that the first word names, or null when the index is past the table or the slot is
    // free. A slot can be taken and still hold a null handle, left there by a creation that
    // failed.
    HGDIOBJ* Slot(const Record& record) {
        const size_t index = record.UParam(0);
        return record.ParamCount() >= 1 && index < m_objects.size() && m_taken[index] ? &m_objects[index] : nullptr;
    }

    // Reads `count` pairs, x before y, from word `first`. It is all or nothing: three points from
    // word 1 need 7 words, and a shorter record gives an empty list, which callers must tell from
    // a full one by its size.
    std::vector<tagPOINT> Points(const Record& record, size_t first, size_t count) const {
        std::vector<tagPOINT> points;
        if (record.ParamCount() < first + 2 * count)
            return points;
        for (size_t i = 0; i < count; ++i)
            points.push_back({record.Param(first + 2 * i), record.Param(first + 2 * i + 1)});
        return points;
    }
    /// In device pixels, from four words bottom, right, top, left.
    tagRECT DeviceRect(const Record& record) const {
        // The mapping may flip an axis, as when y grows upwards, so the edges are put in order
        // after the conversion. The word count is not checked here; the caller has to have made
        // sure of four.
        std::array<tagPOINT, 2> corners{tagPOINT{record.Param(3), record.Param(2)},
                                        tagPOINT{record.Param(1), record.Param(0)}};
        LPtoDP(m_dc, corners);
        return {std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
                std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y)};
    }
    // Draws a shape that was worked out as points, with the pen and brush if closed and as a bare
    // line if not. The global functions need their `::` because this method hides `Polygon`.
    void Polygon(std::span<const Vector2d> points, bool closed) {
        std::vector<tagPOINT> rounded;
        for (const Vector2d point : points)
            rounded.push_back(TamMath::ToPoint(point));
        closed ? ::Polygon(m_dc, rounded) : ::Polyline(m_dc, rounded);
    }

    // A blit without a source: the null source context goes with operations that use only the
    // brush and the destination.
    void PatBlt(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t operation) {
        StretchBlt(m_dc, x, y, width, height, nullptr, 0, 0, 0, 0, operation);
    }

    void PlayObject(const Record& record);
    void PlayShape(const Record& record);
    void PlayBitmap(const Record& record);
    void PlayText(const Record& record);
    void PlayClip(const Record& record);
    void PlayRegion(const Record& record);
    HRGN RegionOfRecord(const Record& record) const;
    /// A distance in the context's units, in device pixels.
    tagPOINT DeviceDistance(int32_t x, int32_t y) const {
        // The mapping is applied to zero as well and subtracted, so that the origins cancel and
        // only the scale is left. With a scale of 2 and a viewport origin of 100, a distance of 5
        // gives 110 - 100 = 10. A flipped axis gives a negative result.
        std::array<tagPOINT, 2> points{tagPOINT{0, 0}, tagPOINT{x, y}};
        LPtoDP(m_dc, points);
        return {points[1].x - points[0].x, points[1].y - points[0].y};
    }

    HDC m_dc;
    std::vector<HGDIOBJ> m_objects;
    // Kept apart from the handles because a null handle may still occupy its slot. It must be
    // declared after `m_objects`, whose size its initialiser reads.
    std::vector<bool> m_taken = std::vector<bool>(m_objects.size());
    PlaybackClip m_clip;
    uint32_t m_codePage = GetACP();
};

// Handles the records that make, select and delete objects. Each creation case ends in `Keep`,
// with null when the record is too short, because skipping the slot would shift the numbers of
// later objects.
void WmfPlayer::PlayObject(const Record& record) {
    switch (record.type) {
        case META_CREATEPENINDIRECT: {
            LOGPEN16 pen;
            if (!record.Read(pen, kMetaParameters))
                return Keep(nullptr);
            // A pen with caps or joins of its own is a geometric one.
            const uint32_t style = pen.lopnStyle;
            // Round caps and round joins have the value 0 in a pen style, so a pen with only those
            // takes the plain path below. A dashed pen with square caps, 0x0101, goes this way
            // with its whole style kept.
            if (style & (PS_ENDCAP_MASK | PS_JOIN_MASK))
                return Keep(ExtCreatePen(PS_GEOMETRIC | style, pen.lopnWidth.x, {BS_SOLID, pen.lopnColor, 0}));
            return Keep(CreatePen(style & PS_STYLE_MASK, pen.lopnWidth.x, pen.lopnColor));
        }
        case META_CREATEBRUSHINDIRECT: {
            LOGBRUSH16 brush;
            if (!record.Read(brush, kMetaParameters))
                return Keep(nullptr);
            // Styles other than solid and hatched, the hollow one among them, become the brush
            // that paints nothing.
            switch (brush.lbStyle) {
                case BS_SOLID: return Keep(CreateSolidBrush(brush.lbColor));
                case BS_HATCHED: return Keep(CreateHatchBrush(brush.lbHatch, brush.lbColor));
                default: return Keep(GetStockObject(NULL_BRUSH));
            }
        }
        case META_DIBCREATEPATTERNBRUSH: {
            BITMAPINFOHEADER header;
            // Two words stand before the bitmap header, hence the extra 4 bytes in the offsets
            // here.
            if (record.bytes.size() < kMetaParameters + 4 + sizeof header)
                return Keep(nullptr);
            std::memcpy(&header, record.bytes.data() + kMetaParameters + 4, sizeof header);
            // A table count of zero means a full table for the depth. A 4-bit pattern with no
            // count has 16 entries, so its header and table take 40 + 64 = 104 bytes. Depths above
            // 8 are taken to have no table.
            const size_t colors =
                header.biBitCount <= 8 ? (header.biClrUsed ? header.biClrUsed : 1u << header.biBitCount) : 0;
            // The limit of 256 entries keeps a huge stored count from deciding where the bits
            // begin.
            const size_t infoSize = sizeof header + 4 * std::min<size_t>(colors, 256);
            const auto all = record.bytes.subspan(kMetaParameters + 4);
            if (all.size() < infoSize)
                return Keep(nullptr);
            // A pattern of one bit takes the context's colours, as the recorder means it to.
            return Keep(PatternBrushFromDib(all.first(infoSize), all.subspan(infoSize), header.biBitCount == 1));
        }
        case META_CREATEFONTINDIRECT: {
            // The record may stop short after the face name's text, so only the part before the
            // name is required. The rest starts as zeros, and the copy takes no more than the
            // record or the structure holds.
            LOGFONT16 font{};
            if (record.bytes.size() < kMetaParameters + kLogFont16Head)
                return Keep(nullptr);
            std::memcpy(&font, record.bytes.data() + kMetaParameters,
                        std::min(sizeof font, record.bytes.size() - kMetaParameters));
            // A name that fills all 32 bytes has no terminator of its own, and the decoding below
            // needs an end.
            font.lfFaceName[31] = 0;
            LOGFONTW wide;
            wide.lfHeight = font.lfHeight;
            wide.lfWidth = font.lfWidth;
            wide.lfEscapement = font.lfEscapement;
            wide.lfOrientation = font.lfOrientation;
            wide.lfWeight = font.lfWeight;
            wide.lfItalic = font.lfItalic;
            wide.lfUnderline = font.lfUnderline;
            wide.lfStrikeOut = font.lfStrikeOut;
            wide.lfCharSet = font.lfCharSet;
            wide.lfOutPrecision = font.lfOutPrecision;
            wide.lfClipPrecision = font.lfClipPrecision;
            wide.lfQuality = font.lfQuality;
            wide.lfPitchAndFamily = font.lfPitchAndFamily;
            // The face name is in the code page of the font's own character set, which need not be
            // the one that text records are decoded with.
            const std::u16string face =
                TamUtils::DataEncoding::AnsiDecode(font.lfFaceName, CodePageFromCharSet(font.lfCharSet));
            // At most 31 units are copied, so a long name can't take the last place, which is the
            // terminator's.
            std::copy_n(face.begin(), std::min<size_t>(face.size(), 31), wide.lfFaceName.begin());
            return Keep(CreateFontIndirectW(wide));
        }
        case META_CREATEPALETTE: {
            std::vector<PALETTEENTRY> entries;
            // The count is the second word, and the entries follow it. A palette with no entries
            // is not created, but null still takes its slot.
            const uint16_t count = record.UParam(1);
            if (record.Array(kMetaParameters + 4, count, entries) && count)
                return Keep(CreatePalette(entries));
            return Keep(nullptr);
        }
        case META_CREATEREGION: return Keep(RegionOfRecord(record));
        case META_CREATEPATTERNBRUSH: {
            // The rows start after the head, a pointer and spare bytes. That start is held to the
            // record's end, since a subspan may not begin past it; a short record then gives no
            // rows and `DibOfBitmap16` answers none.
            BITMAP16 head;
            if (!record.Read(head, kMetaParameters))
                return Keep(nullptr);
            // The pattern keeps to the context's colours, as a monochrome pattern brush does.
            const auto dib = DibOfBitmap16(
                head, record.bytes.subspan(std::min(record.bytes.size(), kMetaParameters + kPatternBitmapHead)),
                kBlackColorRef, kWhiteColorRef);
            return Keep(dib ? PatternBrushFromDib(dib->info, dib->bits, head.bmBitsPixel == 1) : nullptr);
        }
        case META_SELECTOBJECT:
        case META_SELECTPALETTE:
            // Selecting a region sets the clip instead of an object of the context, so regions are
            // sent to `m_clip`.
            if (const HGDIOBJ* slot = Slot(record)) {
                if (GetObjectType(*slot) == OBJ_REGION)
                    m_clip.Combine(static_cast<HRGN>(*slot), RGN_COPY);
                else
                    SelectObject(m_dc, *slot);
            }
            return;
        case META_DELETEOBJECT:
            // The handle must be set to null, because the destructor goes through all slots, taken
            // or not. Clearing the flag lets the next creation reuse the number, which the file
            // counts on.
            if (HGDIOBJ* slot = Slot(record)) {
                DeleteObject(*slot);
                *slot = nullptr;
                m_taken[record.UParam(0)] = false;
            }
            return;
        default: return;
    }
}

// Builds a region from its scans, in device pixels under the mapping in force when the record is
// played; later mapping changes don't move it. Null means that the record is cut short, while a
// whole record without area gives an empty region.
HRGN WmfPlayer::RegionOfRecord(const Record& record) const {
    REGION16 head;
    if (!record.Read(head, kMetaParameters))
        return nullptr;
    std::vector<tagRECT> rects;
    // `word` is the index of the current scan: its count of x values, its top and bottom, the x
    // values, then the count once more.
    size_t word = sizeof head / 2;
    for (int scan = 0; scan < head.scanCount; ++scan) {
        const size_t count = record.UParam(word);
        // Three words before the x values and one after them must be present before anything else
        // of the scan is read.
        if (record.ParamCount() < word + 3 + count + 1)
            return nullptr;
        const int16_t top = record.Param(word + 1);
        const int16_t bottom = record.Param(word + 2);
        // The x values pair up as left and right edges. A count of 4 with 0, 10, 20, 30 gives the
        // spans 0 to 10 and 20 to 30, and the scan takes 8 words. An odd value at the end is
        // passed over.
        for (size_t i = 0; i + 1 < count; i += 2) {
            std::array<tagPOINT, 2> corners{tagPOINT{record.Param(word + 3 + i), top},
                                            tagPOINT{record.Param(word + 4 + i), bottom}};
            LPtoDP(m_dc, corners);
            const tagRECT rect{std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
                               std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y)};
            // A narrow span can shrink to nothing when scaled to pixels, and such a rectangle adds
            // no area.
            if (rect.left < rect.right && rect.top < rect.bottom)
                rects.push_back(rect);
        }
        word += 3 + count + 1;
    }
    return rects.empty() ? CreateRectRgn(0, 0, 0, 0) : RegionOf(rects);
}

// Draws lines and filled shapes. It is also where `Play` sends the types that it has no case for,
// so the default here is what makes unknown records do nothing.
void WmfPlayer::PlayShape(const Record& record) {
    const size_t words = record.ParamCount();
    switch (record.type) {
        case META_POLYGON:
        case META_POLYLINE: {
            const auto points = Points(record, 1, words ? record.UParam(0) : 0);
            // `Points` gives an empty list for a record cut short, so this also drops such a shape
            // whole instead of drawing part of it.
            if (points.size() >= 2)
                record.type == META_POLYGON ? ::Polygon(m_dc, points) : ::Polyline(m_dc, points);
            return;
        }
        case META_POLYPOLYGON: {
            // The number of polygons comes first, then the point count of each, then all points in
            // a row. For polygons of 3 and 4 points, the counts are words 1 and 2, and the 7
            // points start at word 3 and end with word 16.
            const size_t polygons = words ? record.UParam(0) : 0;
            if (words < 1 + polygons)
                return;
            std::vector<int32_t> counts;
            size_t total = 0;
            for (size_t i = 0; i < polygons; ++i) {
                counts.push_back(record.UParam(1 + i));
                total += counts.back();
            }
            const auto points = Points(record, 1 + polygons, total);
            // A size other than `total` means that the points were missing, and the counts would
            // then describe points that aren't there.
            if (points.size() == total && total)
                ::PolyPolygon(m_dc, points, counts);
            return;
        }
        case META_RECTANGLE:
        case META_ELLIPSE:
            if (words >= 4)
                (record.type == META_RECTANGLE ? ::Rectangle : ::Ellipse)(m_dc, record.Param(3), record.Param(2),
                                                                          record.Param(1), record.Param(0));
            return;
        case META_ROUNDRECT:
            // The corner ellipse's height and width come before the box, also in reverse order.
            // The outline is worked out in the context's units, and the mapping is applied when
            // the polygon is drawn.
            if (words >= 6)
                Polygon(RoundRectPoints({record.Param(5), record.Param(4), record.Param(3), record.Param(2)},
                                        {record.Param(1), record.Param(0)}),
                        true);
            return;
        case META_ARC:
        case META_CHORD:
        case META_PIE: {
            // From the end of the record backwards: the box in words 7 to 4, the point that sets
            // the start in 3 and 2, and the one that sets the end in 1 and 0. Only an arc stays
            // open; a chord and a pie are closed and so get filled.
            if (words < 8)
                return;
            const ArcShape shape = record.type == META_CHORD ? ArcShape::Chord
                                   : record.type == META_PIE ? ArcShape::Pie
                                                             : ArcShape::Arc;
            const tagRECT box{record.Param(7), record.Param(6), record.Param(5), record.Param(4)};
            Polygon(ArcPoints(box, {record.Param(3), record.Param(2)}, {record.Param(1), record.Param(0)}, shape),
                    shape != ArcShape::Arc);
            return;
        }
        case META_MOVETO:
        case META_LINETO:
            if (words >= 2)
                (record.type == META_MOVETO ? MoveToEx : LineTo)(m_dc, record.Param(1), record.Param(0));
            return;
        case META_SETPIXEL:
            if (words >= 4)
                SetPixel(m_dc, record.Param(3), record.Param(2), record.Param32(0));
            return;
        default: return;
    }
}

// Draws the blits. The first switch reads each record's layout into one common form, and the part
// after it finds the header, colours and rows of the bitmap. Pattern blits leave early, since they
// have no bitmap.
void WmfPlayer::PlayBitmap(const Record& record) {
    const size_t words = record.ParamCount();
    // The bitmap's bytes from a given parameter word on. The start is held to the record's end, so
    // a bitmap that is not there gives an empty span, which the size checks further down turn
    // away.
    const auto dibAt = [&](size_t word) {
        return record.bytes.subspan(std::min(record.bytes.size(), kMetaParameters + 2 * word));
    };
    struct Blit {
        int32_t x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight;
    } blit{};
    uint32_t operation = 0;
    std::span<const uint8_t> dib;
    // A blit that reads no source stores no bitmap, and has a spare word instead.
    const bool withoutBitmap = words == (record.type >> 8) && words >= 9;
    // The high byte of a function number gives its usual count of parameter words: META_DIBBITBLT
    // is 0x0940, so exactly 9 words mean a record without a bitmap.
    switch (record.type) {
        case META_PATBLT:
            if (words >= 6)
                PatBlt(record.Param(5), record.Param(4), record.Param(3), record.Param(2), record.Param32(0));
            return;
        case META_STRETCHDIB:
            if (words < 11)
                return;
            operation = record.Param32(0);
            blit = {record.Param(10), record.Param(9), record.Param(8), record.Param(7),
                    record.Param(6),  record.Param(5), record.Param(4), record.Param(3)};
            dib = dibAt(11);
            break;
        case META_STRETCHBLT:
        case META_DIBSTRETCHBLT:
            operation = record.Param32(0);
            // The spare word stands between the source and the destination values, so the
            // destination is one word further on here than in the form with a bitmap: x is word
            // 10, not 9.
            if (withoutBitmap)
                return PatBlt(record.Param(10), record.Param(9), record.Param(8), record.Param(7), operation);
            if (words < 10)
                return;
            blit = {record.Param(9), record.Param(8), record.Param(7), record.Param(6),
                    record.Param(5), record.Param(4), record.Param(3), record.Param(2)};
            dib = dibAt(10);
            break;
        case META_BITBLT:
        case META_DIBBITBLT:
            operation = record.Param32(0);
            if (withoutBitmap)
                return PatBlt(record.Param(8), record.Param(7), record.Param(6), record.Param(5), operation);
            if (words < 8)
                return;
            // This record stores one size for both sides, so words 5 and 4 serve twice and nothing
            // is scaled.
            blit = {record.Param(7), record.Param(6), record.Param(5), record.Param(4),
                    record.Param(3), record.Param(2), record.Param(5), record.Param(4)};
            dib = dibAt(8);
            break;
        case META_SETDIBTODEV:
            if (words < 9)
                return;
            // The record has no raster operation, as the call that it stands for only copies. Its
            // one size again serves for source and destination.
            operation = SRCCOPY;
            blit = {record.Param(8), record.Param(7), record.Param(6), record.Param(5),
                    record.Param(4), record.Param(3), record.Param(6), record.Param(5)};
            dib = dibAt(9);
            break;
        default: return;
    }
    if (record.type == META_BITBLT || record.type == META_STRETCHBLT) {
        // A device-dependent bitmap: one bit shows the context's text colour for 0 and its background for 1.
        BITMAP16 head;
        // The rows follow the head directly here, unlike in a pattern brush record, which has a
        // pointer and spare bytes between them.
        if (dib.size() < sizeof head)
            return;
        std::memcpy(&head, dib.data(), sizeof head);
        // The colours are those of the context at this moment, so earlier text and background
        // colour records must already have been played.
        const auto packed = DibOfBitmap16(head, dib.subspan(sizeof head), GetTextColor(m_dc), GetBkColor(m_dc));
        if (packed) {
            StretchDIBits(m_dc, blit.x, blit.y, blit.width, blit.height, blit.sourceX, blit.sourceY, blit.sourceWidth,
                          blit.sourceHeight, packed->bits, packed->info, operation);
        }
        return;
    }
    BITMAPINFOHEADER header;
    if (dib.size() < sizeof header)
        return;
    std::memcpy(&header, dib.data(), sizeof header);
    // The table's size has to be known to find where the pixels begin. A one-bit bitmap with a
    // 40-byte header has its rows at 40 + 4 * 2 = 48, and a 24-bit one at 40.
    const size_t colors = header.biBitCount <= 8
                              ? (header.biClrUsed ? std::min<size_t>(header.biClrUsed, 256) : 1u << header.biBitCount)
                              : 0;
    // Held to the bytes present, so that both spans below stay inside the record even when the
    // header claims more.
    const size_t infoSize = std::min(dib.size(), header.biSize + 4 * colors);
    StretchDIBits(m_dc, blit.x, blit.y, blit.width, blit.height, blit.sourceX, blit.sourceY, blit.sourceWidth,
                  blit.sourceHeight, dib.subspan(infoSize), dib.first(infoSize), operation);
}

// Brings both kinds of text record to one form, an origin, bytes, options, a box and advances, and
// then turns the bytes into UTF-16 for a single drawing call.
void WmfPlayer::PlayText(const Record& record) {
    const size_t words = record.ParamCount();
    tagPOINT origin{};
    std::span<const uint8_t> bytes;
    std::vector<int16_t> advances;
    uint16_t options = 0;
    std::optional<tagRECT> box;  // In device pixels.
    if (record.type == META_TEXTOUT) {
        const size_t count = words ? record.UParam(0) : 0;
        // Text is padded to whole words, and the position comes after it. Five characters take
        // words 1 to 3, so y is word 4 and x is word 5.
        const size_t wordsOfText = (count + 1) / 2;
        if (words < 1 + wordsOfText + 2)
            return;
        bytes = record.Part(kMetaParameters + 2, count);
        origin = {record.Param(2 + wordsOfText), record.Param(1 + wordsOfText)};
    } else {
        if (words < 4)
            return;
        origin = {record.Param(1), record.Param(0)};
        const size_t count = record.UParam(2);
        options = record.UParam(3);
        // The box is in the record only when one of these two options is set. Unlike most
        // rectangles of the format it is stored left, top, right, bottom.
        if ((options & (ETO_OPAQUE | ETO_CLIPPED)) && words >= 8) {
            std::array<tagPOINT, 2> corners{tagPOINT{record.Param(4), record.Param(5)},
                                            tagPOINT{record.Param(6), record.Param(7)}};
            LPtoDP(m_dc, corners);
            box = tagRECT{std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
                          std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y)};
        }
        // The text begins after four words, y, x, count and options, and after four more when
        // there is a box. A wrong answer here would read the box as text.
        const size_t textAt = kMetaParameters + 8 + ((options & (ETO_OPAQUE | ETO_CLIPPED)) ? 8 : 0);
        bytes = record.Part(textAt, count);
        if (bytes.size() != count)
            return;
        // The advances start at the next whole word: 5 bytes of text take 6. They may be left out,
        // and an incomplete list is treated as none.
        if (!record.Array(textAt + (count + 1) / 2 * 2, count, advances))
            advances.clear();
    }
    if (bytes.empty())
        return;

    // The advances are one a byte, and the text may take two bytes for a character.
    std::u16string units;
    // Each pass below adds one unit to `units` and one entry here, so the two stay in step.
    std::vector<int32_t> unitAdvances;
    for (size_t at = 0; at < bytes.size();) {
        size_t length = 1;
        std::u16string unit;
        // A single byte is tried first. If it doesn't decode to exactly one unit, as with the lead
        // byte of a two-byte character, it is tried again together with the next byte.
        for (; length <= 2 && at + length <= bytes.size(); ++length) {
            unit = TamUtils::DataEncoding::AnsiDecode(
                std::string_view(reinterpret_cast<const char*>(bytes.data() + at), length), m_codePage);
            if (unit.size() == 1)
                break;
        }
        length = std::min(length, bytes.size() - at);
        // Exactly one unit is added whatever the decoding gave, with a question mark in place of
        // nothing.
        units += unit.empty() ? u"?" : unit.substr(0, 1);
        int32_t advance = 0;
        // A character of two bytes has two advances, and their sum is its width: 12 and 0 give 12.
        for (size_t i = at; i < at + length && i < advances.size(); ++i)
            advance += advances[i];
        unitAdvances.push_back(advance);
        at += length;
    }
    // Without advances in the record the list holds only zeros, which would put every character at
    // the same place. An empty list says that none were given.
    if (advances.empty())
        unitAdvances.clear();
    // A box without area is treated as no box, and no region is made for it.
    const bool boxed = box && box->left < box->right && box->top < box->bottom;
    // A named object, so that it lasts until the text below is drawn.
    const TextBox cut(m_dc, options, boxed ? RegionOf(std::span(&*box, 1)) : nullptr);
    ExtTextOutW(m_dc, origin.x, origin.y, units, unitAdvances);
}

void WmfPlayer::PlayRegion(const Record& record) {
    const size_t words = record.ParamCount();
    // The object that a given parameter word names, or null if the word is not there or its slot
    // is free. Records here can name two objects, a region and a brush, which `Slot` with its
    // fixed first word doesn't cover.
    const auto object = [&](size_t index) -> HGDIOBJ {
        const size_t slot = record.UParam(index);
        return index < words && slot < m_objects.size() && m_taken[slot] ? m_objects[slot] : nullptr;
    };
    const HGDIOBJ region = object(0);
    // The type is checked before the cast below, since a slot can hold any kind of object.
    if (!region || GetObjectType(region) != OBJ_REGION)
        return;
    const auto rgn = static_cast<HRGN>(region);
    switch (record.type) {
        // These two records name no brush, so null is passed; the fill and frame records bring
        // their own.
        case META_INVERTREGION: return PaintRegion(m_dc, rgn, DSTINVERT, nullptr);
        case META_PAINTREGION: return PaintRegion(m_dc, rgn, PATCOPY, nullptr);
        case META_FILLREGION:
        case META_FRAMEREGION: {
            const HGDIOBJ brush = object(1);
            if (!brush || GetObjectType(brush) != OBJ_BRUSH)
                return;
            if (record.type == META_FILLREGION)
                return PaintRegion(m_dc, rgn, PATCOPY, brush);
            if (words < 4)
                return;
            // The frame's height and width are stored in the context's units, while the region is
            // in device pixels. A flipped axis makes a distance negative, hence the absolute
            // value, and a width that scales down to 0 is raised to 1 so that the frame stays
            // visible.
            const tagPOINT width = DeviceDistance(record.Param(3), record.Param(2));
            if (const HRGN frame = FrameOfRegion(rgn, std::max(std::abs(width.x), 1), std::max(std::abs(width.y), 1))) {
                PaintRegion(m_dc, frame, PATCOPY, brush);
                // The frame is a region made for this one call and never enters the table, so it
                // is deleted here.
                DeleteObject(frame);
            }
            return;
        }
        default: return;
    }
}

void WmfPlayer::PlayClip(const Record& record) {
    // `DeviceRect` reads four words without checking that they exist.
    if (record.ParamCount() < 4)
        return;
    m_clip.Rectangle(DeviceRect(record), record.type == META_INTERSECTCLIPRECT ? RGN_AND : RGN_DIFF);
}

// Sends each record to its action. Settings of the context are made here, and objects, text,
// bitmaps, regions and clips go to their own methods.
void WmfPlayer::Play(const Record& record) {
    const size_t words = record.ParamCount();
    // Positions and extents are stored y first, which is why the calls below pass `second` before
    // `first`.
    const int16_t first = record.Param(0);
    const int16_t second = record.Param(1);
    switch (record.type) {
        case META_SAVEDC: SaveDC(m_dc); return;
        case META_RESTOREDC:
            // Only relative levels are followed. A positive level counts from the context's first
            // saved state, and so could name one that the caller saved before the metafile was
            // played.
            if (words >= 1 && first < 0)
                RestoreDC(m_dc, first);
            return;
        case META_SETBKMODE: SetBkMode(m_dc, first); return;
        case META_SETMAPMODE: SetMapMode(m_dc, first); return;
        case META_SETROP2: SetROP2(m_dc, first); return;
        case META_SETPOLYFILLMODE: SetPolyFillMode(m_dc, first); return;
        case META_SETSTRETCHBLTMODE: SetStretchBltMode(m_dc, first); return;
        case META_SETTEXTALIGN: SetTextAlign(m_dc, record.UParam(0)); return;
        case META_SETTEXTCHAREXTRA:
            if (words >= 1)
                SetTextCharacterExtra(m_dc, first);
            return;
        case META_SETTEXTJUSTIFICATION:
            // The count comes first.
            if (words >= 2)
                SetTextJustification(m_dc, second, first);
            return;
        case META_SETLAYOUT:
            // The layout takes the first word; the second is reserved.
            if (words >= 2)
                SetLayout(m_dc, record.UParam(0));
            return;
        case META_FLOODFILL:
            if (words >= 4)
                FloodFill(m_dc, record.Param(3), record.Param(2), record.Param32(0));
            return;
        case META_EXTFLOODFILL:
            // The fill mode takes word 0 here, which moves the colour and the position one word on
            // from where the plain flood fill has them.
            if (words >= 5)
                ExtFloodFill(m_dc, record.Param(4), record.Param(3), record.Param32(1), record.UParam(0));
            return;
        // An escape's bytes are for the device that the metafile was made on; none of them draws here.
        case META_ESCAPE: return;
        case META_SETBKCOLOR:
            if (words >= 2)
                SetBkColor(m_dc, record.Param32(0));
            return;
        case META_SETTEXTCOLOR:
            if (words >= 2)
                SetTextColor(m_dc, record.Param32(0));
            return;
        case META_SETWINDOWORG:
            if (words >= 2)
                SetWindowOrgEx(m_dc, second, first);
            return;
        case META_SETWINDOWEXT:
            if (words >= 2)
                SetWindowExtEx(m_dc, second, first);
            return;
        case META_SETVIEWPORTORG:
            if (words >= 2)
                SetViewportOrgEx(m_dc, second, first);
            return;
        case META_SETVIEWPORTEXT:
            if (words >= 2)
                SetViewportExtEx(m_dc, second, first);
            return;
        case META_OFFSETWINDOWORG:
        case META_OFFSETVIEWPORTORG: {
            tagPOINT origin{};
            const bool window = record.type == META_OFFSETWINDOWORG;
            // The stored values are added to the present origin: from (10, 20), the words 5 and -3
            // lead to (7, 25). If the origin can't be read, nothing is set.
            if (words >= 2 && (window ? GetWindowOrgEx : GetViewportOrgEx)(m_dc, origin))
                (window ? SetWindowOrgEx : SetViewportOrgEx)(m_dc, origin.x + second, origin.y + first);
            return;
        }
        case META_SCALEWINDOWEXT:
        case META_SCALEVIEWPORTEXT: {
            tagSIZE extent{};
            const bool window = record.type == META_SCALEWINDOWEXT;
            if (words < 4)
                return;
            // The factors are 64 bits wide because the product comes before the division: an
            // extent of 100000 times 30000 doesn't fit in 32 bits. The quotient is cut towards
            // zero, so 100 * 2 / 3 gives 66.
            const int64_t yDenominator = record.Param(0), yNumerator = record.Param(1);
            const int64_t xDenominator = record.Param(2), xNumerator = record.Param(3);
            // A zero denominator on either axis drops the whole record, so one axis is never
            // scaled without the other.
            if (!yDenominator || !xDenominator || !(window ? GetWindowExtEx : GetViewportExtEx)(m_dc, extent))
                return;
            (window ? SetWindowExtEx : SetViewportExtEx)(m_dc,
                                                         static_cast<int32_t>(extent.cx * xNumerator / xDenominator),
                                                         static_cast<int32_t>(extent.cy * yNumerator / yDenominator));
            return;
        }
        case META_CREATEPENINDIRECT:
        case META_CREATEBRUSHINDIRECT:
        case META_DIBCREATEPATTERNBRUSH:
        case META_CREATEPATTERNBRUSH:
        case META_CREATEFONTINDIRECT:
        case META_CREATEPALETTE:
        case META_CREATEREGION:
        case META_SELECTOBJECT:
        case META_SELECTPALETTE:
        case META_DELETEOBJECT: return PlayObject(record);
        case META_SELECTCLIPREGION:
            // The word 0 has two meanings: the object in slot 0, or no region at all. The slot is
            // looked at first, and only if it is free does 0 stand for no region.
            if (const HGDIOBJ* slot = Slot(record); slot && GetObjectType(*slot) == OBJ_REGION)
                m_clip.Combine(static_cast<HRGN>(*slot), RGN_COPY);
            else if (words >= 1 && record.UParam(0) == 0 && !slot)
                m_clip.Combine(nullptr, RGN_COPY);
            return;
        case META_INTERSECTCLIPRECT:
        case META_EXCLUDECLIPRECT: return PlayClip(record);
        case META_TEXTOUT:
        case META_EXTTEXTOUT: return PlayText(record);
        case META_PATBLT:
        case META_STRETCHDIB:
        case META_DIBSTRETCHBLT:
        case META_DIBBITBLT:
        case META_SETDIBTODEV:
        case META_BITBLT:
        case META_STRETCHBLT: return PlayBitmap(record);
        case META_FILLREGION:
        case META_FRAMEREGION:
        case META_INVERTREGION:
        case META_PAINTREGION: return PlayRegion(record);
        case META_OFFSETCLIPRGN:
            if (words >= 2)
                m_clip.Offset(DeviceDistance(second, first));
            return;
        default: return PlayShape(record);
    }
}

}  // namespace
}  // namespace vek::dc

using namespace vek::dc;

// Plays the metafile between a save and a restore, so that the settings its records make don't
// outlast the call. False can also mean that the walk broke off midway, and what was drawn before
// that stays.
bool PlayMetaFile(HDC dc, HMETAFILE metafile) {
    const auto found = Find<ClassicMetafile>(metafile);
    METAHEADER header;
    // Everything that can be refused is checked before the context is touched.
    if (!found || !Find<Context>(dc) || !vek::metafile::ReadWmfHeader(found->bytes, header))
        return false;
    // The level is kept because the records may save states without restoring them; going back to
    // this very level drops those as well.
    const int level = SaveDC(dc);
    bool ended = false;
    {
        // The header's object count sets the size of the table, and objects beyond it are not
        // kept.
        WmfPlayer player(dc, header.mtNoObjects);
        ended = vek::metafile::WalkWmf(found->bytes, [&](const vek::metafile::Record& record) {
                    player.Play(record);
                    // Going on after each record means that the walk can end only at the end
                    // record or at a malformed one.
                    return true;
                }) == vek::metafile::WalkResult::Ended;
    }
    RestoreDC(dc, level);
    return ended;
}

// Converts an enhanced metafile by playing it into a classic recorder and handing out that
// recording's bytes. Only MM_TEXT is served; other modes, and a metafile without a readable
// header, give 0.
uint32_t GetWinMetaFileBits(HENHMETAFILE metafile, std::span<uint8_t> bytes, int mapMode) {
    ENHMETAHEADER header;
    if (mapMode != MM_TEXT || !GetEnhMetaFileHeader(metafile, &header))
        return 0;
    // The frame onto the reference pixels that it stands for, which the recorder's units are.
    const TamMath::Vector2d per = PixelsPerFrameUnit(header);
    const tagRECT& frame = header.rclFrame;
    // Each edge is scaled and rounded by itself: with 0.04 pixels to a unit, a right edge of 2500
    // becomes 100. The recording's window and the playing below use the same rectangle, so the
    // picture is not scaled between them.
    const tagRECT rect{vek::Saturate<int32_t>(vek::Round(frame.left * per.x)),
                       vek::Saturate<int32_t>(vek::Round(frame.top * per.y)),
                       vek::Saturate<int32_t>(vek::Round(frame.right * per.x)),
                       vek::Saturate<int32_t>(vek::Round(frame.bottom * per.y))};
    const HDC recorder = CreateClassicRecording(rect);
    PlayEnhMetaFile(recorder, metafile, rect);
    const HMETAFILE converted = CloseMetaFile(recorder);
    // The bytes have to be fetched before the converted metafile, which exists only for this call,
    // is deleted.
    const uint32_t size = GetMetaFileBitsEx(converted, bytes);
    DeleteMetaFile(converted);
    return size;
}

// Converts the other way, by playing a classic metafile into an enhanced recorder. The bytes are
// walked twice: first to find the window, then to draw.
HENHMETAFILE SetWinMetaFileBits(std::span<const uint8_t> bytes, HDC reference) {
    const HMETAFILE classic = SetMetaFileBitsEx(bytes);
    if (!classic)
        return nullptr;
    // Created only once the bytes have been accepted, so the early return leaves no open recording
    // behind.
    const HDC recorder = CreateEnhMetaFileW(reference, nullptr, {});
    // The window that the metafile gives is taken one to one, so that a picture of ours keeps its pixels.
    tagPOINT origin{};
    // Stays empty until a window extent is met, which also tells the walk below when to stop.
    std::optional<tagSIZE> extent;
    const auto found = Find<ClassicMetafile>(classic);
    vek::metafile::WalkWmf(found->bytes, [&](const vek::metafile::Record& record) {
        // Both records store y first. Since the walk stops at the first extent, an origin counts
        // only if it comes before that.
        if (record.ParamCount() >= 2 && record.type == META_SETWINDOWORG)
            origin = {record.Param(1), record.Param(0)};
        if (record.ParamCount() >= 2 && record.type == META_SETWINDOWEXT)
            extent = tagSIZE{record.Param(1), record.Param(0)};
        return !extent;
    });
    // A missing or zero extent gives no scale to match, and the viewport is then left as it is.
    // Otherwise it gets the values that the window will have: with both at origin (0, 0) and
    // extent 200 by 100, the point (20, 30) falls on pixel (20, 30).
    if (extent && extent->cx && extent->cy) {
        SetViewportOrgEx(recorder, origin.x, origin.y);
        SetViewportExtEx(recorder, extent->cx, extent->cy);
    }
    PlayMetaFile(recorder, classic);
    // The classic metafile was only needed as the source of the records, so it goes once they have
    // been played.
    DeleteMetaFile(classic);
    return CloseEnhMetaFile(recorder);
}
