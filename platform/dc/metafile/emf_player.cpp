// Playing an enhanced metafile on a context. The player maps every point itself, from the metafile's units through
// its world transform, window and viewport, and then its frame onto the caller's rectangle, to the context's pixels;
// the context meanwhile has the identity mapping.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "dc/context.h"
#include "dc/metafile/playback.h"
#include "dc/metafile/recording.h"
#include "vekplatform/dc/drawing.h"
#include "vekplatform/math/device_rect.h"
#include "vekplatform/math/rounding.h"
#include "vekplatform/text/encoding.h"

namespace vek::dc {
namespace {

using metafile::Record;
using TamMath::Vector2d;

/// Where the metafile's own units go, as it sets them.
struct Page {
    int mapMode = MM_TEXT;
    Vector2d windowOrigin{0, 0};
    Vector2d windowExtent{1, 1};
    Vector2d viewportOrigin{0, 0};
    Vector2d viewportExtent{1, 1};
    // A default matrix has to be the identity here: it is what a metafile starts with, and what
    // MWT_IDENTITY assigns.
    MATRIX world;
    bool clockwise = false;  ///< Which way arcs run from their start to their end.
};

// XFORM multiplies a point as a row, MATRIX as a column, so eM21 and eM12 change places. In the
// result x comes out as eM11 * x + eM21 * y + eDx.
MATRIX MatrixOf(const XFORM& form) {
    return {form.eM11, form.eM21, form.eDx, form.eM12, form.eM22, form.eDy};
}

// Plays records one at a time, in the metafile's order, since each may depend on what earlier ones
// left in m_page, in the object table and in the context. It owns the objects that the metafile
// creates and deletes them at its end, so it has to be gone before the caller restores the
// context's state.
class EmfPlayer {
public:
    // The object table starts as that many null handles, one for each index that the header
    // announces.
    EmfPlayer(HDC dc, const ENHMETAHEADER& header, const MATRIX& toDevice, size_t objects)
        : m_dc(dc), m_header(header), m_toDevice(toDevice), m_objects(objects), m_clip(dc) {}
    // A copy would delete the same handles a second time.
    EmfPlayer(const EmfPlayer&) = delete;
    EmfPlayer& operator=(const EmfPlayer&) = delete;
    ~EmfPlayer() {
        // Entry 0 and slots never filled are null, for which DeleteObject finds nothing. An object
        // still selected in the context can lose its handle here, because the handle table shares
        // objects rather than owning them alone.
        for (const HGDIOBJ object : m_objects)
            DeleteObject(object);
    }

    void Play(const Record& record);
    /// False once a path that the context could not widen has left the picture short of what the metafile holds.
    bool Complete() const { return m_complete; }

private:
    MATRIX PageMatrix() const;
    // The rightmost factor works first: world transform, then window and viewport, then the way to
    // the context's pixels. It is computed anew on each call, so a change in m_page takes effect
    // with the next point.
    MATRIX Full() const { return m_toDevice * PageMatrix() * m_page.world; }
    tagPOINT Map(tagPOINT point) const { return Full().TransformPoint(point); }
    tagPOINT Map(Vector2d point) const { return TamMath::ToPoint(Full().TransformPoint(point)); }
    /// How long a unit along x and along y comes out.
    Vector2d Scale() const {
        // The columns of the matrix are the images of the two unit vectors, so their lengths are
        // right under rotation as well: a quarter turn that doubles has m11 = 0 and m21 = 2 and
        // still gives 2 for x.
        const MATRIX full = Full();
        return {std::hypot(full.m11, full.m21), std::hypot(full.m12, full.m22)};
    }
    /// The device rectangle of a logical one, when the mapping keeps it upright.
    std::optional<tagRECT> MapRect(const tagRECT& rect) const {
        // Two corners cannot describe a turned rectangle, so the caller gets nothing and draws a
        // polygon instead. The small tolerance lets through the rounding left by multiplying
        // matrices. The corners are not sorted, so a mirrored mapping gives left greater than
        // right.
        if (Full().IsSkewedOrRotated(1e-9))
            return std::nullopt;
        const tagPOINT first = Map(tagPOINT{rect.left, rect.top});
        const tagPOINT second = Map(tagPOINT{rect.right, rect.bottom});
        return tagRECT{first.x, first.y, second.x, second.y};
    }

    template <typename Point>
    void PlayPoints(const Record& record);
    template <typename Point>
    void PlayPolyPoints(const Record& record);
    template <typename Point>
    void PlayPolyDraw(const Record& record);
    void PlayObject(const Record& record);
    void PlayMapping(const Record& record);
    void PlayClip(const Record& record);
    void PlayBitmap(const Record& record);
    void Blit(const tagRECT& destination, const tagRECT& source, std::span<const uint8_t> info,
              std::span<const uint8_t> bits, uint32_t operation);
    /// A bitmap that may hold only a band of its rows.
    void PlayScans(const EMRSETDIBITSTODEVICE& blit, const tagRECT& destination, const tagRECT& source,
                   std::span<const uint8_t> info, std::span<const uint8_t> bits);
    void PlayMaskBlt(const Record& record);
    /// Blits with the first operation inside the runs `set` and with the second in the rest of `covered`.
    void DrawThroughMask(const tagRECT& destination, const tagRECT& source, std::span<const uint8_t> info,
                         std::span<const uint8_t> bits, std::array<uint32_t, 2> operations,
                         std::span<const tagRECT> set, std::span<const tagRECT> covered);
    void PlayComputed(const Record& record);
    /// The shapes of a gradient over the box of device pixels that they may cover.
    void PlayGradient(const Record& record, const tagRECT& box, const MATRIX& toLogical);
    void PlayRegion(const Record& record);
    /// The device region of a region's data in the metafile's units.
    HRGN MapRegion(std::span<const uint8_t> data) const;
    HRGN MapRects(std::span<const tagRECT> rects) const;
    // Resolves an object number as a record gives it: with the stock flag set, the remaining bits
    // are a stock index, otherwise it is a slot of this metafile's table. Null means an index out
    // of range or an empty slot.
    HGDIOBJ ObjectOf(uint32_t value) {
        if (value & kStockObjectFlag)
            return GetStockObject(static_cast<int>(value & ~kStockObjectFlag));
        const HGDIOBJ* slot = Slot(value);
        return slot ? *slot : nullptr;
    }
    void PlayText(const Record& record);
    void PlayPolyText(const Record& record);
    /// One run of text, in UTF-16 or in bytes of the code page.
    void PlayRun(const Record& record, const EMRTEXT& run, bool wide);
    void PlayMiterLimit(uint32_t value);
    void PlaySmallText(const Record& record);
    /// Text at a point of the metafile's units, with advances in them or none, and the box of its options.
    void DrawText(tagPOINT reference, std::u16string_view units, std::vector<int32_t> advances, uint32_t options,
                  const tagRECT& box);
    void PlayShape(const Record& record);
    void Polygon(std::span<const Vector2d> points, bool closed);

    // Index 0 is refused along with those past the end: in an enhanced metafile it stands for the
    // metafile itself and not for an object.
    HGDIOBJ* Slot(uint32_t index) { return index < m_objects.size() && index > 0 ? &m_objects[index] : nullptr; }
    // Takes over the object in either case. What the slot held before is deleted, and an object
    // for an index that does not exist is deleted at once, so a bad record leaks nothing.
    void Keep(uint32_t index, HGDIOBJ object) {
        if (HGDIOBJ* slot = Slot(index)) {
            DeleteObject(*slot);
            *slot = object;
        } else {
            DeleteObject(object);
        }
    }

    HDC m_dc;
    ENHMETAHEADER m_header;
    // From the metafile's pixels to the context's. Records that are already in pixels, such as
    // clip regions and the brush origin, go through this alone and not through Full().
    MATRIX m_toDevice;
    Page m_page;
    // Grows and shrinks together with the saves that EMR_SAVEDC makes in the context, so its size
    // is the number of levels that the metafile itself may go back.
    std::vector<Page> m_savedPages;
    std::vector<HGDIOBJ> m_objects;
    PlaybackClip m_clip;
    // Turns false and is not set again, so one failure lasts to the end of the playback.
    bool m_complete = true;
    tagPOINT m_position{};  ///< In pixels.
    // Used to decode the strings that come as bytes.
    uint32_t m_codePage = GetACP();
};

// Builds the step from page units to the metafile's pixels. MM_TEXT leaves the scale at 1, the
// metric modes take it from the header's device size, and the last two modes from the extents.
MATRIX EmfPlayer::PageMatrix() const {
    // The metric modes count in fixed units of the reference device, with y running up.
    const auto pixelsPer = [&](double millimetres) {
        // Pixels per millimetre: a device 1920 pixels and 508 millimetres wide gives about 3.78,
        // so a unit of MM_LOMETRIC is about 0.378 pixels. Without a size in millimetres, 96 pixels
        // per inch stand in, and nothing is divided by zero.
        const double across =
            m_header.szlMillimeters.cx > 0 ? double(m_header.szlDevice.cx) / m_header.szlMillimeters.cx : 96 / 25.4;
        const double down =
            m_header.szlMillimeters.cy > 0 ? double(m_header.szlDevice.cy) / m_header.szlMillimeters.cy : 96 / 25.4;
        return Vector2d{across * millimetres, -down * millimetres};
    };
    Vector2d scale{1, 1};
    switch (m_page.mapMode) {
        case MM_LOMETRIC: scale = pixelsPer(0.1); break;
        case MM_HIMETRIC: scale = pixelsPer(0.01); break;
        // The English modes count in hundredths and thousandths of an inch, here in millimetres:
        // 0.01 inch is 0.254.
        case MM_LOENGLISH: scale = pixelsPer(0.254); break;
        case MM_HIENGLISH: scale = pixelsPer(0.0254); break;
        case MM_TWIPS: scale = pixelsPer(25.4 / 1440); break;
        case MM_ISOTROPIC:
        case MM_ANISOTROPIC:
            // This divides by the window's extent, which is why PlayMapping turns away zero
            // extents and zero scale factors.
            scale = {m_page.viewportExtent.x / m_page.windowExtent.x, m_page.viewportExtent.y / m_page.windowExtent.y};
            break;
        default: break;
    }
    // The translation puts the window's origin on the viewport's. With window origin 100, scale
    // 0.5 and viewport origin 10 it is 10 - 50 = -40, so x = 100 gives 50 - 40 = 10.
    return {scale.x, 0,       m_page.viewportOrigin.x - m_page.windowOrigin.x * scale.x,
            0,       scale.y, m_page.viewportOrigin.y - m_page.windowOrigin.y * scale.y};
}

// Plays the records that hold one list of points, in 32 or 16 bits by the template argument. The
// points are mapped to pixels first, and then the record's type chooses the call. A record whose
// points cannot be read, or that has none, draws nothing.
template <typename Point>
void EmfPlayer::PlayPoints(const Record& record) {
    EMRPOLYLINE head;
    std::vector<Point> read;
    if (!record.Read(head) || !record.Array(kEmrPolyPoints, head.cptl, read) || read.empty())
        return;
    std::vector<tagPOINT> points;
    points.reserve(read.size());
    for (const Point& point : read)
        points.push_back(Map(tagPOINT{point.x, point.y}));

    const tagPOINT last = points.back();
    // The cases that return leave the current position alone. Those that break out continue from
    // it, and so m_position has to follow them below.
    switch (record.type) {
        case EMR_POLYGON:
        case EMR_POLYGON16: ::Polygon(m_dc, points); return;
        case EMR_POLYLINE:
        case EMR_POLYLINE16: ::Polyline(m_dc, points); return;
        case EMR_POLYBEZIER:
        case EMR_POLYBEZIER16:
            // It neither starts at the current position nor moves it.
            MoveToEx(m_dc, points.front().x, points.front().y);
            // The first point is the start, and after it come whole groups of three. With 9
            // points, (9 - 1) / 3 * 3 = 6 make two curves, and the last two points are left out.
            PolyBezierTo(m_dc, std::span(points).subspan(1, (points.size() - 1) / 3 * 3));
            MoveToEx(m_dc, m_position.x, m_position.y);
            return;
        case EMR_POLYBEZIERTO:
        // Here the current position is the start, so the whole list is grouped by three: of 7
        // points 6 are used.
        case EMR_POLYBEZIERTO16: PolyBezierTo(m_dc, std::span(points).first(points.size() / 3 * 3)); break;
        default:
            for (const tagPOINT point : points)
                LineTo(m_dc, point.x, point.y);
            break;
    }
    m_position = last;
}

// Plays several polylines or polygons from one record: first a list of counts, then the points of
// all figures in one row, which the counts cut up.
template <typename Point>
void EmfPlayer::PlayPolyPoints(const Record& record) {
    EMRPOLYPOLYLINE head;
    std::vector<uint32_t> counts;
    std::vector<Point> read;
    if (!record.Read(head) || !record.Array(kEmrPolyPolyCounts, head.nPolys, counts) ||
        !record.Array(kEmrPolyPolyCounts + counts.size() * 4, head.cptl, read))
        return;
    std::vector<tagPOINT> points;
    points.reserve(read.size());
    for (const Point& point : read)
        points.push_back(Map(tagPOINT{point.x, point.y}));
    const bool polygons = record.type == EMR_POLYPOLYGON || record.type == EMR_POLYPOLYGON16;
    std::vector<int32_t> signedCounts;
    size_t at = 0;
    for (const uint32_t count : counts) {
        // Subtracting keeps this from overflowing, as at never exceeds the number of points. A
        // count that asks for more than is left ends the record: polylines before it have been
        // drawn by then, while polygons have not been drawn at all.
        if (count > points.size() - at)
            return;
        if (!polygons)
            ::Polyline(m_dc, std::span(points).subspan(at, count));
        signedCounts.push_back(static_cast<int32_t>(count));
        at += count;
    }
    // The polygons go out in one call, so that where they overlap the fill mode decides over all
    // of them together, as for a ring with a hole. Points beyond the sum of the counts are cut
    // off.
    if (polygons)
        ::PolyPolygon(m_dc, std::span(points).first(at), signedCounts);
}

// Plays a mixed path of moves, lines and curves. The record holds the points and after them one
// type byte for each, so where the bytes begin depends on the size of Point.
template <typename Point>
void EmfPlayer::PlayPolyDraw(const Record& record) {
    EMRPOLYDRAW head;
    std::vector<Point> read;
    std::vector<uint8_t> types;
    if (!record.Read(head) || !record.Array(kEmrPolyPoints, head.cptl, read) ||
        !record.Array(kEmrPolyPoints + read.size() * sizeof(Point), head.cptl, types))
        return;
    for (size_t i = 0; i < read.size(); ++i) {
        const tagPOINT point = Map(tagPOINT{read[i].x, read[i].y});
        // The flag for closing can come with a line or curve type, so it is taken off here and
        // looked at after the point is drawn.
        switch (types[i] & ~PT_CLOSEFIGURE) {
            case PT_MOVETO: MoveToEx(m_dc, point.x, point.y); break;
            case PT_LINETO: LineTo(m_dc, point.x, point.y); break;
            case PT_BEZIERTO:
                // A curve uses this point and the two after it; with fewer left, nothing is drawn
                // for it.
                if (i + 2 < read.size()) {
                    const tagPOINT curve[] = {point, Map(tagPOINT{read[i + 1].x, read[i + 1].y}),
                                              Map(tagPOINT{read[i + 2].x, read[i + 2].y})};
                    PolyBezierTo(m_dc, curve);
                    // Now i stands on the curve's last point. The test for PT_CLOSEFIGURE below
                    // therefore reads the byte of that point: a curve at 4, 5 and 6 is closed by
                    // the flag at 6.
                    i += 2;
                }
                break;
            default: break;
        }
        if (types[i] & PT_CLOSEFIGURE)
            CloseFigure(m_dc);
    }
}

// Creates, selects and deletes the metafile's objects. Sizes are turned into pixels when the
// object is created, with the mapping of that moment, because the context draws in pixels; a later
// change of mapping does not touch an object already made.
void EmfPlayer::PlayObject(const Record& record) {
    switch (record.type) {
        case EMR_CREATEPEN: {
            EMRCREATEPEN pen;
            if (record.Read(pen)) {
                // The width follows the scale along x, also for lines that run down. A width of 0
                // stays 0.
                const int32_t width = Saturate<int32_t>(Round(pen.lopn.lopnWidth.x * Scale().x));
                Keep(pen.ihPen, CreatePen(pen.lopn.lopnStyle, width, pen.lopn.lopnColor));
            }
            return;
        }
        case EMR_EXTCREATEPEN: {
            EMREXTCREATEPEN pen;
            if (record.Read(pen)) {
                // A geometric pen has its width in the metafile's units and is scaled; any other
                // is one pixel wide whatever the mapping. The recorded width is cut to INT32_MAX
                // before scaling.
                const bool geometric = pen.elpPenStyle & PS_GEOMETRIC;
                const int32_t width =
                    geometric ? Saturate<int32_t>(Round(std::min<double>(pen.elpWidth, INT32_MAX) * Scale().x)) : 1;
                // The pen's own brush is reduced to a plain colour, or to nothing for BS_NULL. A
                // hatched or patterned pen is drawn solid in its recorded colour.
                const LOGBRUSH brush{pen.elpBrushStyle == BS_NULL ? BS_NULL : BS_SOLID, pen.elpColor, 0};
                Keep(pen.ihPen, ExtCreatePen(pen.elpPenStyle, width, brush));
            }
            return;
        }
        case EMR_CREATEBRUSHINDIRECT: {
            EMRCREATEBRUSHINDIRECT brush;
            if (!record.Read(brush))
                return;
            switch (brush.lb.lbStyle) {
                case BS_SOLID: Keep(brush.ihBrush, CreateSolidBrush(brush.lb.lbColor)); return;
                case BS_HATCHED: Keep(brush.ihBrush, CreateHatchBrush(brush.lb.lbHatch, brush.lb.lbColor)); return;
                // Other styles fill nothing. The slot may hold a stock object, since DeleteObject
                // leaves those in place when the slot is emptied.
                default: Keep(brush.ihBrush, GetStockObject(NULL_BRUSH)); return;
            }
        }
        case EMR_CREATEDIBPATTERNBRUSHPT:
        case EMR_CREATEMONOBRUSH: {
            // Both records are read with the same layout; what differs is the flag for a
            // monochrome pattern passed at the end.
            EMRCREATEDIBPATTERNBRUSHPT brush;
            if (record.Read(brush)) {
                Keep(brush.ihBrush,
                     PatternBrushFromDib(record.Part(brush.offBmi, brush.cbBmi),
                                         record.Part(brush.offBits, brush.cbBits), record.type == EMR_CREATEMONOBRUSH));
            }
            return;
        }
        case EMR_EXTCREATEFONTINDIRECTW: {
            EMREXTCREATEFONTINDIRECTW font;
            if (record.Read(font)) {
                const Vector2d scale = Scale();
                // The scale is a length and so not negative, which keeps the sign of the height.
                // In Windows a negative height measures the character and a positive one the cell:
                // -12 at scale 1.5 becomes -18. A width of 0, which leaves the choice to the font,
                // stays 0.
                font.elfw.lfHeight = Saturate<int32_t>(Round(font.elfw.lfHeight * scale.y));
                font.elfw.lfWidth = Saturate<int32_t>(Round(font.elfw.lfWidth * scale.x));
                Keep(font.ihFont, CreateFontIndirectW(font.elfw));
            }
            return;
        }
        case EMR_CREATEPALETTE: {
            EMRCREATEPALETTE palette;
            std::vector<PALETTEENTRY> entries;
            // The entries follow directly after the fixed part of the record.
            if (record.Read(palette) && record.Array(sizeof palette, palette.palNumEntries, entries))
                Keep(palette.ihPal, CreatePalette(entries));
            return;
        }
        case EMR_SELECTOBJECT:
        case EMR_SELECTPALETTE: {
            EMRSELECTOBJECT select;
            if (!record.Read(select))
                return;
            // Stock objects are named by their number under the flag and have no slot, so this
            // test has to come before the lookup.
            if (select.value & kStockObjectFlag) {
                SelectObject(m_dc, GetStockObject(static_cast<int>(select.value & ~kStockObjectFlag)));
            } else if (const HGDIOBJ* slot = Slot(select.value)) {
                SelectObject(m_dc, *slot);
            }
            return;
        }
        case EMR_DELETEOBJECT: {
            EMRDELETEOBJECT object;
            // The slot is cleared after the deletion, so that the index can be filled again and
            // does not keep a handle that names nothing.
            if (HGDIOBJ* slot = record.Read(object) ? Slot(object.value) : nullptr) {
                DeleteObject(*slot);
                *slot = nullptr;
            }
            return;
        }
        default: return;
    }
}

// Keeps the metafile's mapping in m_page and out of the context, which stays in pixels; otherwise
// points would be mapped twice. Saving and restoring touch both, since the context holds the rest
// of the state.
void EmfPlayer::PlayMapping(const Record& record) {
    EMRPOINT pair;
    const bool hasPair = record.Read(pair);
    const Vector2d value{double(pair.point.x), double(pair.point.y)};
    switch (record.type) {
        case EMR_SETMAPMODE: {
            EMRSETMAPMODE mode;
            if (record.Read(mode) && mode.value >= MM_TEXT && mode.value <= MM_ANISOTROPIC)
                m_page.mapMode = static_cast<int>(mode.value);
            return;
        }
        case EMR_SETWINDOWORGEX:
            if (hasPair)
                m_page.windowOrigin = value;
            return;
        case EMR_SETVIEWPORTORGEX:
            if (hasPair)
                m_page.viewportOrigin = value;
            return;
        case EMR_SETWINDOWEXTEX:
            // An extent of zero is ignored and the old one stays, because PageMatrix divides by
            // the window's.
            if (hasPair && value.x != 0 && value.y != 0)
                m_page.windowExtent = value;
            return;
        case EMR_SETVIEWPORTEXTEX:
            if (hasPair && value.x != 0 && value.y != 0)
                m_page.viewportExtent = value;
            return;
        case EMR_SCALEWINDOWEXTEX:
        case EMR_SCALEVIEWPORTEXTEX: {
            EMRSCALEEXT scale;
            // Zero denominators cannot be divided by, and zero numerators would make a zero
            // extent, so in both cases the record has no effect.
            if (!record.Read(scale) || !scale.xDenom || !scale.yDenom || !scale.xNum || !scale.yNum)
                return;
            Vector2d& extent = record.type == EMR_SCALEWINDOWEXTEX ? m_page.windowExtent : m_page.viewportExtent;
            // Multiplying before dividing loses no fraction in between: an extent of 100 scaled by
            // 3 over 2 becomes 150.
            extent = {extent.x * scale.xNum / scale.xDenom, extent.y * scale.yNum / scale.yDenom};
            return;
        }
        case EMR_SETWORLDTRANSFORM: {
            EMRSETWORLDTRANSFORM set;
            // A transform that flattens the plane cannot be inverted, which masked, computed and
            // gradient drawing need. It is ignored, and the transform before it stays.
            if (record.Read(set) && MatrixOf(set.xform).Determinant() != 0)
                m_page.world = MatrixOf(set.xform);
            return;
        }
        case EMR_MODIFYWORLDTRANSFORM: {
            EMRMODIFYWORLDTRANSFORM modify;
            if (!record.Read(modify))
                return;
            const MATRIX given = MatrixOf(modify.xform);
            switch (modify.iMode) {
                case MWT_IDENTITY: m_page.world = {}; break;
                // The right factor reaches a point first. So a left multiplication applies the
                // given transform before the current one, and a right multiplication applies it
                // after.
                case MWT_LEFTMULTIPLY: m_page.world = m_page.world * given; break;
                case MWT_RIGHTMULTIPLY: m_page.world = given * m_page.world; break;
                case MWT_SET: m_page.world = given; break;
                default: break;
            }
            // Products can collapse to zero or grow beyond what a double holds, and MWT_SET can
            // bring such a matrix directly. The world then goes back to the identity, unlike
            // EMR_SETWORLDTRANSFORM, which keeps the old one.
            if (m_page.world.Determinant() == 0 || !std::isfinite(m_page.world.Determinant()))
                m_page.world = {};
            return;
        }
        case EMR_SAVEDC:
            // The two saves belong together: EMR_RESTOREDC counts levels by m_savedPages and
            // applies the count to the context.
            SaveDC(m_dc);
            m_savedPages.push_back(m_page);
            return;
        case EMR_RESTOREDC: {
            EMRRESTOREDC restore;
            if (!record.Read(restore))
                return;
            const auto level = static_cast<int32_t>(restore.value);
            // A negative level counts back from now, a positive one from the metafile's first
            // save. With three saves, -1 gives 1 step, 3 gives 3 - 3 + 1 = 1 and 1 gives 3. The
            // wider type lets even the smallest level change its sign.
            const int64_t back = level < 0 ? -int64_t{level} : std::ssize(m_savedPages) - level + 1;
            // Level 0 comes out as one more than there are saves and is refused here, as is any
            // level the metafile did not save. Without this test it could restore states that
            // belong to the caller.
            if (back < 1 || back > std::ssize(m_savedPages))
                return;
            // The step is passed as a relative level, because the context's own numbers also count
            // the saves made before the playback.
            RestoreDC(m_dc, static_cast<int>(-back));
            // The page is copied before the stack is cut, which drops it together with the levels
            // saved after it.
            m_page = m_savedPages[m_savedPages.size() - static_cast<size_t>(back)];
            m_savedPages.resize(m_savedPages.size() - static_cast<size_t>(back));
            return;
        }
        default: return;
    }
}

// Turns clip records into regions of the context's pixels and hands them to m_clip.
void EmfPlayer::PlayClip(const Record& record) {
    switch (record.type) {
        case EMR_EXTSELECTCLIPRGN: {
            EMREXTSELECTCLIPRGN select;
            if (!record.Read(select) || select.iMode < RGN_AND || select.iMode > RGN_COPY)
                return;
            // No region data means that the clip is taken away, which makes sense for RGN_COPY;
            // with the other modes the record is ignored.
            if (select.cbRgnData == 0)
                return select.iMode == RGN_COPY ? m_clip.Combine(nullptr, RGN_COPY) : void();
            const auto rects = RegionRects(record.Part(kEmrClipRegion, select.cbRgnData));
            if (!rects)
                return;
            // The region is in the metafile's pixels.
            std::vector<tagRECT> mapped;
            for (const tagRECT& rect : *rects) {
                const tagPOINT first = m_toDevice.TransformPoint(tagPOINT{rect.left, rect.top});
                const tagPOINT second = m_toDevice.TransformPoint(tagPOINT{rect.right, rect.bottom});
                // The caller's rectangle may mirror the picture, which swaps the mapped corners,
                // so they are sorted. A rectangle that shrinks to nothing in either direction is
                // dropped by the test below.
                const tagRECT device{std::min(first.x, second.x), std::min(first.y, second.y),
                                     std::max(first.x, second.x), std::max(first.y, second.y)};
                if (device.left < device.right && device.top < device.bottom)
                    mapped.push_back(device);
            }
            // Also called with an empty list, so that a region which maps to nothing still counts:
            // combined with RGN_AND it has to leave no clip area.
            m_clip.Rectangles(mapped, static_cast<int>(select.iMode));
            return;
        }
        case EMR_INTERSECTCLIPRECT:
        case EMR_EXCLUDECLIPRECT: {
            EMRRECT clip;
            if (!record.Read(clip))
                return;
            const Vector2d corners[] = {{double(clip.rect.left), double(clip.rect.top)},
                                        {double(clip.rect.right), double(clip.rect.top)},
                                        {double(clip.rect.right), double(clip.rect.bottom)},
                                        {double(clip.rect.left), double(clip.rect.bottom)}};
            // The rectangle is mapped as a polygon of four corners, so that under a rotating world
            // transform the clip turns with it.
            std::vector<tagPOINT> points;
            for (const Vector2d corner : corners)
                points.push_back(Map(corner));
            const HRGN region = CreatePolygonRgn(points, ALTERNATE);
            m_clip.Combine(region, record.type == EMR_INTERSECTCLIPRECT ? RGN_AND : RGN_DIFF);
            DeleteObject(region);
            return;
        }
        case EMR_SELECTCLIPPATH: {
            EMRSELECTCLIPPATH select;
            // The path was recorded in the context in pixels already, so nothing is mapped here.
            // The clip is told just when the context has accepted the path.
            if (record.Read(select) && SelectClipPath(m_dc, static_cast<int>(select.value)))
                m_clip.Confine();
            return;
        }
        default: return;
    }
}

// Reads the records that copy a bitmap, brings them to one form of destination, source, operation
// and image, and leaves the drawing to Blit. EMR_SETDIBITSTODEVICE goes through PlayScans, because
// it may carry part of its rows.
void EmfPlayer::PlayBitmap(const Record& record) {
    tagRECT destination{};  // As corners, in the metafile's units.
    tagRECT source{};
    uint32_t operation = 0;
    std::span<const uint8_t> info;
    std::span<const uint8_t> bits;
    switch (record.type) {
        case EMR_STRETCHDIBITS: {
            EMRSTRETCHDIBITS blit;
            if (!record.Read(blit))
                return;
            destination = EdgesOf(blit.xDest, blit.yDest, blit.cxDest, blit.cyDest);
            source = EdgesOf(blit.xSrc, blit.ySrc, blit.cxSrc, blit.cySrc);
            operation = blit.dwRop;
            info = record.Part(blit.offBmiSrc, blit.cbBmiSrc);
            bits = record.Part(blit.offBitsSrc, blit.cbBitsSrc);
            break;
        }
        case EMR_SETDIBITSTODEVICE: {
            EMRSETDIBITSTODEVICE blit;
            if (!record.Read(blit))
                return;
            // This record has one size for both sides, so the source's width and height serve for
            // the destination as well.
            destination = EdgesOf(blit.xDest, blit.yDest, blit.cxSrc, blit.cySrc);
            source = EdgesOf(blit.xSrc, blit.ySrc, blit.cxSrc, blit.cySrc);
            info = record.Part(blit.offBmiSrc, blit.cbBmiSrc);
            bits = record.Part(blit.offBitsSrc, blit.cbBitsSrc);
            return PlayScans(blit, destination, source, info, bits);
        }
        case EMR_BITBLT:
        case EMR_STRETCHBLT: {
            EMRSTRETCHBLT blit{};
            // The record of a plain blit is the shorter beginning of the stretching one, so it is
            // read into that part alone. The source size that it lacks is then taken from the
            // destination.
            if (!(record.type == EMR_BITBLT ? record.Read(static_cast<EMRBITBLT&>(blit)) : record.Read(blit)))
                return;
            if (record.type == EMR_BITBLT) {
                blit.cxSrc = blit.cxDest;
                blit.cySrc = blit.cyDest;
            }
            destination = EdgesOf(blit.xDest, blit.yDest, blit.cxDest, blit.cyDest);
            source = EdgesOf(blit.xSrc, blit.ySrc, blit.cxSrc, blit.cySrc);
            operation = blit.dwRop;
            // Without a source the spans stay empty, and Blit takes that as an operation of brush
            // and destination alone. A record that names a source which cannot be read must not be
            // mistaken for one of those, so it ends below.
            if (blit.cbBmiSrc) {
                info = record.Part(blit.offBmiSrc, blit.cbBmiSrc);
                bits = record.Part(blit.offBitsSrc, blit.cbBitsSrc);
                if (info.empty())
                    return;
            }
            break;
        }
        default: return;
    }
    Blit(destination, source, info, bits, operation);
}

void EmfPlayer::PlayScans(const EMRSETDIBITSTODEVICE& blit, const tagRECT& destination, const tagRECT& source,
                          std::span<const uint8_t> info, std::span<const uint8_t> bits) {
    // The header is copied out rather than read in place, as the record's bytes need not be
    // aligned for it.
    BITMAPINFOHEADER header;
    if (info.size() < sizeof header)
        return;
    std::memcpy(&header, info.data(), sizeof header);
    // Widened first, since the smallest 32-bit height has no positive counterpart in its own type.
    const int64_t rows = std::abs(int64_t{header.biHeight});
    // A band that holds the whole bitmap, or gives no count, needs no cutting. Compressed data
    // cannot be divided by rows here and is passed on whole.
    if (blit.cScans == 0 || blit.cScans >= rows || header.biCompression != BI_RGB)
        return Blit(destination, source, info, bits, SRCCOPY);

    // The band holds the rows from the first scan on, counted from the first row in memory as the source's y is.
    // A bottom-up bitmap shows its rows upwards from the destination's bottom, a top-down one downwards.
    const int64_t first = std::max<int64_t>(blit.ySrc, blit.iStartScan);
    const int64_t last = std::min<int64_t>(int64_t{blit.ySrc} + blit.cySrc, int64_t{blit.iStartScan} + blit.cScans);
    if (first >= last)
        return;
    const bool bottomUp = header.biHeight > 0;
    // Take 100 rows at yDest 0, with a band of 20 from scan 40. Rows 40 to 59 are drawn; a
    // bottom-up bitmap puts them at 100 - 60 = 40, which is its upper edge, and a top-down one at
    // 40 as well. A band of 20 from scan 0 would go to 80 and to 0.
    const int64_t top =
        bottomUp ? int64_t{blit.yDest} + blit.cySrc - (last - blit.ySrc) : int64_t{blit.yDest} + (first - blit.ySrc);
    // The copy keeps what follows the header, such as the colour table, and gets the height of the
    // band. With the full height the bitmap would claim more rows than its bits hold.
    std::vector<uint8_t> band(info.begin(), info.end());
    header.biHeight = static_cast<int32_t>(bottomUp ? blit.cScans : -int64_t{blit.cScans});
    // Zero is allowed for uncompressed bitmaps, and the recorded size may be that of the full
    // picture.
    header.biSizeImage = 0;
    std::memcpy(band.data(), &header, sizeof header);
    const auto height = static_cast<int32_t>(last - first);
    // The source row is counted from the start of the band: row 40 of the bitmap is row 0 of a
    // band that begins at scan 40.
    Blit(EdgesOf(blit.xDest, Saturate<int32_t>(top), blit.cxSrc, height),
         EdgesOf(blit.xSrc, static_cast<int32_t>(first - blit.iStartScan), blit.cxSrc, height), band, bits, SRCCOPY);
}

// Draws one image, or an operation without one, onto a destination in the metafile's units. The
// two corners are mapped and their difference is the size, so a mirrored mapping gives a negative
// width or height, which the stretching calls take as a flip.
void EmfPlayer::Blit(const tagRECT& destination, const tagRECT& source, std::span<const uint8_t> info,
                     std::span<const uint8_t> bits, uint32_t operation) {
    const tagPOINT first = Map(tagPOINT{destination.left, destination.top});
    const tagPOINT second = Map(tagPOINT{destination.right, destination.bottom});
    // Without bitmap data there is no source to read, so the operation runs with a null source
    // context.
    if (info.empty()) {
        StretchBlt(m_dc, first.x, first.y, second.x - first.x, second.y - first.y, nullptr, 0, 0, 0, 0, operation);
        return;
    }
    StretchDIBits(m_dc, first.x, first.y, second.x - first.x, second.y - first.y, source.left, source.top,
                  source.right - source.left, source.bottom - source.top, bits, info, operation);
}

// Makes one device region of many logical rectangles; the caller deletes it. Each becomes a
// quadrilateral of four mapped corners, so rotation and skew are kept.
HRGN EmfPlayer::MapRects(std::span<const tagRECT> rects) const {
    // No rectangles give an empty region and not null, so that callers can combine it like any
    // other.
    if (rects.empty())
        return CreateRectRgn(0, 0, 0, 0);
    std::vector<tagPOINT> points;
    points.reserve(rects.size() * 4);
    for (const tagRECT& rect : rects) {
        for (const tagPOINT corner : {tagPOINT{rect.left, rect.top}, tagPOINT{rect.right, rect.top},
                                      tagPOINT{rect.right, rect.bottom}, tagPOINT{rect.left, rect.bottom}})
            points.push_back(Map(corner));
    }
    const std::vector<int32_t> counts(rects.size(), 4);
    // With WINDING, quadrilaterals that overlap join. They run the same way round, so their turns
    // add up, whereas ALTERNATE would cut a hole where two of them meet.
    return CreatePolyPolygonRgn(points, counts, WINDING);
}

HRGN EmfPlayer::MapRegion(std::span<const uint8_t> data) const {
    const auto rects = RegionRects(data);
    // Null means that the data could not be read, which is different from an empty region.
    return rects ? MapRects(*rects) : nullptr;
}

// Fills, frames, paints or inverts a region. The four records differ in what stands before the
// region data, so the switch sets the place of the data and the brush, and the rest is common.
void EmfPlayer::PlayRegion(const Record& record) {
    EMRFILLRGN head;
    if (!record.Read(head))
        return;
    // The records for painting and inverting name no brush, and for them null is passed on to
    // PaintRegion.
    HGDIOBJ brush = nullptr;
    size_t dataAt = kEmrInvertRegion;
    tagSIZE frame{};
    switch (record.type) {
        case EMR_FILLRGN:
            dataAt = kEmrFillRegion;
            brush = ObjectOf(head.ihBrush);
            // Null would look like a record without a brush, so a missing one ends the record.
            if (!brush)
                return;
            break;
        case EMR_FRAMERGN: {
            EMRFRAMERGN framed;
            if (!record.Read(framed))
                return;
            brush = ObjectOf(framed.ihBrush);
            if (!brush)
                return;
            dataAt = kEmrFrameRegion;
            const Vector2d scale = Scale();
            // The frame's sides are scaled separately, as the mapping may stretch x and y
            // differently.
            frame = {Saturate<int32_t>(Round(std::abs(framed.szlStroke.cx * scale.x))),
                     Saturate<int32_t>(Round(std::abs(framed.szlStroke.cy * scale.y)))};
            break;
        }
        default: break;
    }
    const HRGN region = MapRegion(record.Part(dataAt, head.cbRgnData));
    if (!region)
        return;
    if (record.type == EMR_FRAMERGN) {
        // A frame is at least one pixel thick: a side of 1 at scale 0.3 rounds to 0 and is raised
        // to 1. The frame is a region of its own, so both it and the one it was made from are
        // deleted.
        if (const HRGN framed = FrameOfRegion(region, std::max(frame.cx, 1), std::max(frame.cy, 1))) {
            PaintRegion(m_dc, framed, PATCOPY, brush);
            DeleteObject(framed);
        }
    } else {
        PaintRegion(m_dc, region, record.type == EMR_INVERTRGN ? DSTINVERT : PATCOPY, brush);
    }
    DeleteObject(region);
}

namespace {

/// The most runs of set pixels that a mask blit takes from its mask at once.
constexpr size_t kMostMaskRuns = size_t{1} << 20;

}  // namespace

// Draws a bitmap with one operation where a mask is set and another where it is not. The set
// pixels are gathered as runs of one row, and DrawThroughMask turns them into clip regions for two
// ordinary blits.
void EmfPlayer::PlayMaskBlt(const Record& record) {
    EMRMASKBLT blit;
    if (!record.Read(blit))
        return;
    const tagRECT destination = EdgesOf(blit.xDest, blit.yDest, blit.cxDest, blit.cyDest);
    // The record has no source size; the source is as large as the destination, in its own pixels.
    const tagRECT source = EdgesOf(blit.xSrc, blit.ySrc, blit.cxDest, blit.cyDest);
    std::span<const uint8_t> info, bits;
    if (blit.cbBmiSrc) {
        info = record.Part(blit.offBmiSrc, blit.cbBmiSrc);
        bits = record.Part(blit.offBitsSrc, blit.cbBitsSrc);
        if (info.empty())
            return;
    }
    // The mask's set pixels take the foreground operation, the others the one in the high byte.
    const uint32_t foreground = blit.dwRop & 0xFFFFFF;
    // For a code of 0xAACC0020 the foreground is 0xCC0020 and the background 0xAA0000, the
    // operation that leaves the destination as it is.
    const uint32_t background = blit.dwRop >> 8 & 0xFF0000;
    const auto mask = blit.mask.cbBmiMask ? Bitmap::FromDib(record.Part(blit.mask.offBmiMask, blit.mask.cbBmiMask),
                                                            record.Part(blit.mask.offBitsMask, blit.mask.cbBitsMask))
                                          : nullptr;
    // Without a readable mask of one bit per pixel, or with an extent that is not positive, the
    // mask cannot be walked; then the foreground operation covers the whole destination.
    if (!mask || mask->depth() != 1 || blit.cxDest <= 0 || blit.cyDest <= 0)
        return Blit(destination, source, info, bits, foreground);

    // Only the part of the destination that the clip lets through is looked at: elsewhere nothing is drawn anyway.
    int32_t fromX = 0, toX = blit.cxDest, fromY = 0, toY = blit.cyDest;
    tagRECT visible{};
    MATRIX toLogical = Full();
    // An empty clip leaves no pixels to look at. With an unknown clip, or a mapping that has no
    // inverse, the limits stay at the full destination.
    if (const int kind = GetClipBox(m_dc, visible); kind == NULLREGION) {
        toX = toY = 0;
    } else if (kind != RGN_ERROR && toLogical.Invert(0)) {
        std::array<tagPOINT, 2> corners{tagPOINT{visible.left, visible.top}, tagPOINT{visible.right, visible.bottom}};
        // The clip box comes in the context's logical units, and from here on pixels are needed.
        LPtoDP(m_dc, corners);
        constexpr double kFar = std::numeric_limits<double>::infinity();
        double left = kFar, right = -kFar, top = kFar, bottom = -kFar;
        // All four corners go back through the inverse, because under rotation any of them can be
        // the leftmost or the topmost.
        for (const tagPOINT corner :
             {corners[0], corners[1], tagPOINT{corners[0].x, corners[1].y}, tagPOINT{corners[1].x, corners[0].y}}) {
            const Vector2d at = toLogical.TransformPoint(Vector2d{double(corner.x), double(corner.y)});
            left = std::min(left, at.x);
            right = std::max(right, at.x);
            top = std::min(top, at.y);
            bottom = std::max(bottom, at.y);
        }
        // Gives a column or row within the destination. The value is clamped as a double before
        // the conversion, since one outside the range of int32_t could not be converted.
        const auto cut = [](double value, int32_t origin, int32_t extent) {
            return static_cast<int32_t>(std::clamp(value - origin, 0.0, double(extent)));
        };
        // One unit more on either side makes up for rounding. With xDest 100, cxDest 50 and
        // visible x from 120.4 to 130.2, the columns run from 120 - 1 - 100 = 19 up to, but
        // without, 131 + 1 - 100 = 32.
        fromX = cut(std::floor(left) - 1, blit.xDest, blit.cxDest);
        toX = cut(std::ceil(right) + 1, blit.xDest, blit.cxDest);
        fromY = cut(std::floor(top) - 1, blit.yDest, blit.cyDest);
        toY = cut(std::ceil(bottom) + 1, blit.yDest, blit.cyDest);
    }

    // Beyond the mask nothing is set, so only the mask's own pixels are looked at, however large the destination.
    const tagSIZE size = mask->size();
    // Column x of the destination reads column offset + x of the mask, which exists from x =
    // -offset to extent - offset. For an offset of 5 and a mask 20 wide, the columns 0 to 14 are
    // walked.
    const auto onMask = [](int32_t from, int32_t to, int32_t offset, int32_t extent) {
        return std::pair{static_cast<int32_t>(std::clamp(-int64_t{offset}, int64_t{from}, int64_t{to})),
                         static_cast<int32_t>(std::clamp(int64_t{extent} - offset, int64_t{from}, int64_t{to}))};
    };
    const auto [maskFromX, maskToX] = onMask(fromX, toX, blit.mask.xMask, size.cx);
    const auto [maskFromY, maskToY] = onMask(fromY, toY, blit.mask.yMask, size.cy);
    // Which of the two pixel values counts as set is asked of the mask, so the values read below
    // are looked up here and not taken as 0 and 1.
    const std::array<bool, 2> setValues = SetMaskValues(*mask);
    // A mask of many runs is drawn band by band, each band through the regions of at most so many runs. A band runs
    // in row order from where the last one ended; the last band of a mask that needed no other covers the whole
    // destination.
    std::vector<tagRECT> set;
    tagPOINT bandStart{fromX, fromY};
    bool banded = false;
    // Turns offsets within the destination into a rectangle in the metafile's units. The sums are
    // made in 64 bits and cut to the range, as xDest may lie near its end.
    const auto edges = [&](int32_t left, int32_t top, int32_t right, int32_t bottom) {
        return EdgesOf(Saturate(int64_t{blit.xDest} + left), Saturate(int64_t{blit.yDest} + top), right - left,
                       bottom - top);
    };
    // Draws what was gathered since the last band. The area covered must include the unset pixels
    // too, since these take the background operation, and must not touch what another band covers:
    // an operation that reads the destination may not run twice on a pixel.
    const auto drawBand = [&](tagPOINT end) {
        std::vector<tagRECT> covered;
        if (!banded && end.y >= toY) {
            covered.push_back(destination);
        } else if (bandStart.y == end.y) {
            covered.push_back(edges(bandStart.x, end.y, end.x, end.y + 1));
        } else {
            // For columns 0 to 100, a band from (30, 2) to (10, 5) covers row 2 from 30 on, rows 3
            // and 4 whole, and row 5 up to 10. The next band begins exactly there.
            covered.push_back(edges(bandStart.x, bandStart.y, toX, bandStart.y + 1));
            if (end.y > bandStart.y + 1)
                covered.push_back(edges(fromX, bandStart.y + 1, toX, end.y));
            if (end.x > fromX && end.y < toY)
                covered.push_back(edges(fromX, end.y, end.x, end.y + 1));
        }
        // A band that starts at the end of a row, for example, gives a rectangle without width.
        std::erase_if(covered, [](const tagRECT& rect) { return rect.left >= rect.right || rect.top >= rect.bottom; });
        DrawThroughMask(destination, source, info, bits, {foreground, background}, set, covered);
        set.clear();
        bandStart = end;
        banded = true;
    };
    for (int32_t y = maskFromY; y < maskToY; ++y) {
        // Computed in 64 bits; the limits from onMask keep it within the mask's rows.
        const int64_t row = int64_t{blit.mask.yMask} + y;
        for (int32_t x = maskFromX; x < maskToX;) {
            const auto isSet = [&](int32_t at) {
                const int64_t column = int64_t{blit.mask.xMask} + at;
                return column >= 0 && column < size.cx &&
                       setValues[mask->Get(static_cast<int32_t>(column), static_cast<int32_t>(row))];
            };
            if (!isSet(x)) {
                ++x;
                continue;
            }
            // A region of more runs than this is not worth the memory and time that it takes.
            if (set.size() == kMostMaskRuns)
                drawBand({x, y});
            // Neighbouring set pixels of a row become one rectangle, which keeps the region small.
            // After a full band has been drawn, this run starts at the very pixel where that band
            // ended, so none is lost between them.
            const int32_t start = x;
            while (x < maskToX && isSet(x))
                ++x;
            set.push_back(edges(start, y, x, y + 1));
        }
    }
    // Draws the rest, and also runs when nothing was set, since the background operation still has
    // to cover the destination.
    drawBand({fromX, toY});
}

// Divides the covered area into the part under set pixels and what remains, and blits the whole
// image twice with the clip held to one part each time. The pixels to change are chosen by the
// clip, so the blit itself needs to know nothing of the mask.
void EmfPlayer::DrawThroughMask(const tagRECT& destination, const tagRECT& source, std::span<const uint8_t> info,
                                std::span<const uint8_t> bits, std::array<uint32_t, 2> operations,
                                std::span<const tagRECT> set, std::span<const tagRECT> covered) {
    // With no set pixels this region is empty, and the first of the two blits changes nothing.
    const HRGN inside = MapRects(set);
    const HRGN whole = MapRects(covered);
    const HRGN outside = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(outside, whole, inside, RGN_DIFF);
    for (const auto& [region, operation] : {std::pair{inside, operations[0]}, {outside, operations[1]}}) {
        // Where the mask keeps the clip of the saved state, drawing in pixels gives the same as drawing here.
        const int level = SaveDC(m_dc);
        // A clip that is already there is narrowed to the region and not replaced by it, as the
        // metafile's and the caller's clips still apply. GetClipRgn gives 1 when there is one;
        // otherwise the region alone becomes the clip.
        const HRGN clip = CreateRectRgn(0, 0, 0, 0);
        if (GetClipRgn(m_dc, clip) == 1)
            CombineRgn(clip, clip, region, RGN_AND);
        else
            CombineRgn(clip, region, nullptr, RGN_COPY);
        SelectClipRgn(m_dc, clip);
        DeleteObject(clip);
        Blit(destination, source, info, bits, operation);
        // Back to the clip from before, so that the second region is combined with that and not
        // with the first.
        RestoreDC(m_dc, level);
    }
    for (const HRGN region : {inside, whole, outside})
        DeleteObject(region);
}

namespace {

/// The colour of a 16-bit channel triple as 0xRRGGBB, weighted.
struct Blend3 {
    double red = 0, green = 0, blue = 0;
    // The weights of one colour should add up to about 1; small excesses are caught by the clamp
    // in Rgb().
    void Add(const TRIVERTEX& vertex, double weight) {
        red += vertex.Red * weight;
        green += vertex.Green * weight;
        blue += vertex.Blue * weight;
    }
    uint32_t Rgb() const {
        // Dividing by 256 keeps the high byte of a channel: 0xFF00 gives 255, and 0xFFFF gives
        // 255.99, which is cut to 255.
        const auto channel = [](double value) { return static_cast<uint32_t>(std::clamp(value / 256, 0.0, 255.0)); };
        return channel(red) << 16 | channel(green) << 8 | channel(blue);
    }
};

}  // namespace

// Computes the colours in two rounds. The first finds the box of every shape, from which the cell
// size follows; the second fills the cells, and a later shape writes over an earlier one. The
// finished grid is drawn once at the end.
void EmfPlayer::PlayGradient(const Record& record, const tagRECT& area, const MATRIX& toLogical) {
    EMRGRADIENTFILL head;
    std::vector<TRIVERTEX> vertices;
    if (!record.Read(head) || !record.Array(kEmrGradientVertices, head.nVer, vertices))
        return;
    const size_t shapesAt = kEmrGradientVertices + vertices.size() * sizeof(TRIVERTEX);
    // Shapes name their vertices by index, and an index past the list gives null, for which the
    // shape is skipped.
    const auto vertex = [&](uint32_t index) { return index < vertices.size() ? &vertices[index] : nullptr; };
    // Each shape is computed only over the pixels of its own box.
    const auto within = [&](std::span<const Vector2d> devicePoints) -> tagRECT {
        double left = devicePoints.front().x, right = left, top = devicePoints.front().y, bottom = top;
        for (const Vector2d point : devicePoints) {
            left = std::min(left, point.x);
            right = std::max(right, point.x);
            top = std::min(top, point.y);
            bottom = std::max(bottom, point.y);
        }
        // The right and bottom edges are exclusive, hence the extra pixel there. A shape that lies
        // beside the area becomes the empty rectangle, which the later steps pass over.
        const tagRECT box{std::max(area.left, Saturate<int32_t>(std::floor(left))),
                          std::max(area.top, Saturate<int32_t>(std::floor(top))),
                          std::min(area.right, Saturate<int32_t>(std::ceil(right) + 1)),
                          std::min(area.bottom, Saturate<int32_t>(std::ceil(bottom) + 1))};
        return box.left >= box.right || box.top >= box.bottom ? tagRECT{} : box;
    };
    // All of them together are computed on a grid coarse enough that a record of many large shapes is done in a
    // moment, and so is the grid itself.
    std::vector<tagRECT> boxes;
    const auto cellFor = [&] {
        return CellFor(area, [&](int32_t cell) {
            int64_t shapes = 0;
            for (const tagRECT& box : boxes)
                shapes += IsRectEmpty(box) ? 0 : ComputedPixels::Count(area, cell, box);
            // The cost of a cell size is the larger of two counts: the cells of the whole grid,
            // and the cells visited for all shapes together, which is greater when many shapes
            // overlap.
            return std::max(ComputedPixels::Count(area, cell), shapes);
        });
    };
    // Visits the cells over a box and asks colour for each, by the cell's middle in the metafile's
    // units and by its place in the grid. A cell for which it gives nothing keeps what it had, and
    // one never coloured is not marked as drawn.
    const auto each = [&](ComputedPixels& pixels, const tagRECT& box, auto&& colour) {
        if (IsRectEmpty(box))
            return;
        const tagRECT cells = pixels.CellsOver(box);
        for (int32_t y = cells.top; y < cells.bottom; ++y) {
            for (int32_t x = cells.left; x < cells.right; ++x) {
                const Vector2d at = toLogical.TransformPoint(pixels.Middle(x, y));
                if (const auto rgb = colour(at, x, y)) {
                    pixels.rgb[pixels.Index(x, y)] = *rgb;
                    pixels.drawn[pixels.Index(x, y)] = 1;
                }
            }
        }
    };
    if (head.ulMode == GRADIENT_FILL_TRIANGLE) {
        std::vector<GRADIENT_TRIANGLE> triangles;
        if (!record.Array(shapesAt, head.nTri, triangles))
            return;
        // Shapes skipped below keep an empty box, so they add no cost and draw nothing.
        boxes.resize(triangles.size());
        for (size_t i = 0; i < triangles.size(); ++i) {
            const TRIVERTEX* a = vertex(triangles[i].Vertex1);
            const TRIVERTEX* b = vertex(triangles[i].Vertex2);
            const TRIVERTEX* c = vertex(triangles[i].Vertex3);
            if (!a || !b || !c)
                continue;
            const Vector2d corners[] = {Full().TransformPoint(Vector2d{double(a->x), double(a->y)}),
                                        Full().TransformPoint(Vector2d{double(b->x), double(b->y)}),
                                        Full().TransformPoint(Vector2d{double(c->x), double(c->y)})};
            boxes[i] = within(corners);
        }
        // Comes after the loop because cellFor reads the finished boxes.
        ComputedPixels pixels(area, cellFor());
        for (size_t shape = 0; shape < triangles.size(); ++shape) {
            const GRADIENT_TRIANGLE& triangle = triangles[shape];
            const TRIVERTEX* a = vertex(triangle.Vertex1);
            const TRIVERTEX* b = vertex(triangle.Vertex2);
            const TRIVERTEX* c = vertex(triangle.Vertex3);
            // One beside the box draws nothing, and its polygon is not made.
            if (!a || !b || !c || IsRectEmpty(boxes[shape]))
                continue;
            // The sign tells which way round the corners run. It is kept, because the weights
            // below divide by it and so come out positive for either direction. Zero means corners
            // in one line and nothing to fill.
            const double twiceArea =
                (double(b->x) - a->x) * (double(c->y) - a->y) - (double(c->x) - a->x) * (double(b->y) - a->y);
            if (twiceArea == 0)
                continue;
            // The cells that a polygon through the corners takes, so that triangles sharing an edge meet exactly.
            // Each corner on the device's pixels first, so that a grid of single pixels takes the pixels that a
            // polygon through the corners does.
            const auto onGrid = [&](const TRIVERTEX& corner) {
                const tagPOINT at = Map(tagPOINT{corner.x, corner.y});
                return TamMath::ToPoint(
                    Vector2d{(double(at.x) - area.left) / pixels.cell, (double(at.y) - area.top) / pixels.cell});
            };
            const tagPOINT corners[] = {onGrid(*a), onGrid(*b), onGrid(*c)};
            const HRGN region = CreatePolygonRgn(corners, ALTERNATE);
            // The handle is needed just to get at the object; found shares it, so the region lives
            // on after the handle is deleted.
            const auto found = Find<Region>(region);
            DeleteObject(region);
            if (!found)
                continue;
            each(pixels, boxes[shape], [&](Vector2d at, int32_t x, int32_t y) -> std::optional<uint32_t> {
                // A row of the region is a list of edges in pairs, each pair a span from the first
                // up to, but without, the second.
                const auto edges = found->area.Row(y);
                bool inside = false;
                for (size_t i = 0; i + 1 < edges.size(); i += 2)
                    inside = inside || (x >= edges[i] && x < edges[i + 1]);
                if (!inside)
                    return std::nullopt;
                // A corner's weight is the share of the area of the triangle opposite to it. For a
                // (0, 0), b (10, 0), c (0, 10) and the point (2, 3), twiceArea is 100, wa = (56 -
                // 6) / 100 = 0.5, wb = (6 + 14) / 100 = 0.2, and 0.3 is left for wc. A middle
                // slightly outside the triangle would have a negative weight, which is raised to
                // 0.
                const double wa =
                    std::max(0.0, ((b->x - at.x) * (c->y - at.y) - (c->x - at.x) * (b->y - at.y)) / twiceArea);
                const double wb =
                    std::max(0.0, ((c->x - at.x) * (a->y - at.y) - (a->x - at.x) * (c->y - at.y)) / twiceArea);
                const double wc = std::max(0.0, 1 - wa - wb);
                Blend3 blend;
                blend.Add(*a, wa);
                blend.Add(*b, wb);
                blend.Add(*c, wc);
                return blend.Rgb();
            });
        }
        return DrawComputedPixels(m_dc, pixels);
    }
    // Any other mode draws nothing.
    if (head.ulMode != GRADIENT_FILL_RECT_H && head.ulMode != GRADIENT_FILL_RECT_V)
        return;
    std::vector<GRADIENT_RECT> rects;
    if (!record.Array(shapesAt, head.nTri, rects))
        return;
    const bool across = head.ulMode == GRADIENT_FILL_RECT_H;
    boxes.resize(rects.size());
    for (size_t i = 0; i < rects.size(); ++i) {
        const TRIVERTEX* first = vertex(rects[i].UpperLeft);
        const TRIVERTEX* last = vertex(rects[i].LowerRight);
        if (!first || !last)
            continue;
        // Two corners are enough to name the rectangle, but all four are mapped, since a rotated
        // one reaches further than its diagonal.
        const Vector2d corners[] = {Full().TransformPoint(Vector2d{double(first->x), double(first->y)}),
                                    Full().TransformPoint(Vector2d{double(last->x), double(first->y)}),
                                    Full().TransformPoint(Vector2d{double(first->x), double(last->y)}),
                                    Full().TransformPoint(Vector2d{double(last->x), double(last->y)})};
        boxes[i] = within(corners);
    }
    ComputedPixels pixels(area, cellFor());
    for (size_t shape = 0; shape < rects.size(); ++shape) {
        const TRIVERTEX* first = vertex(rects[shape].UpperLeft);
        const TRIVERTEX* last = vertex(rects[shape].LowerRight);
        if (!first || !last)
            continue;
        // The two vertices may come in either order, so the limits are sorted, while the colours
        // below stay with their own vertices.
        const double left = std::min(first->x, last->x), right = std::max(first->x, last->x);
        const double top = std::min(first->y, last->y), bottom = std::max(first->y, last->y);
        each(pixels, boxes[shape], [&](Vector2d at, int32_t, int32_t) -> std::optional<uint32_t> {
            // The far edges are left out, so rectangles side by side do not both take a pixel. It
            // also turns away a rectangle without width or height, for which the division below
            // would be by zero.
            if (at.x < left || at.x >= right || at.y < top || at.y >= bottom)
                return std::nullopt;
            // The share of the way from the first vertex to the last. With the first at 100 and
            // the last at 0, x = 25 gives -75 / -100 = 0.75, so a reversed rectangle blends the
            // right way as well.
            const double t = across ? (at.x - first->x) / (double(last->x) - first->x)
                                    : (at.y - first->y) / (double(last->y) - first->y);
            Blend3 blend;
            blend.Add(*first, 1 - t);
            blend.Add(*last, t);
            return blend.Rgb();
        });
    }
    DrawComputedPixels(m_dc, pixels);
}

// Plays the records whose pixels are worked out here: gradients, parallelogram blits, alpha blends
// and transparent blits. For all of them the corners give a device box first. Gradients then go to
// PlayGradient, and the others look up a source pixel for each cell of the box.
void EmfPlayer::PlayComputed(const Record& record) {
    // Each device pixel is traced back into the metafile's units, and from there into the source.
    MATRIX toLogical = Full();
    // Without an inverse no pixel can be traced back, so nothing is drawn.
    if (!toLogical.Invert(0))
        return;
    std::vector<Vector2d> corners;
    // Set for alpha and transparent blits and empty for the other two kinds; the code below tells
    // the cases apart by it.
    std::optional<EMRSTRETCHBLT> stretch;
    EMRPLGBLT plg;
    if (record.type == EMR_GRADIENTFILL) {
        EMRGRADIENTFILL head;
        std::vector<TRIVERTEX> vertices;
        if (!record.Read(head) || !record.Array(kEmrGradientVertices, head.nVer, vertices))
            return;
        // The box comes from all vertices of the record, whether or not a shape uses them.
        for (const TRIVERTEX& vertex : vertices)
            corners.push_back(Full().TransformPoint(Vector2d{double(vertex.x), double(vertex.y)}));
    } else if (record.type == EMR_PLGBLT) {
        if (!record.Read(plg) || plg.cxSrc == 0 || plg.cySrc == 0)
            return;
        const tagPOINT* p = plg.aptlDest;
        // The record gives three corners of the parallelogram, and the fourth is their completion:
        // (0, 0), (10, 2) and (3, 8) lead to (13, 10).
        const tagPOINT fourth{Saturate(int64_t{p[1].x} + p[2].x - p[0].x), Saturate(int64_t{p[1].y} + p[2].y - p[0].y)};
        for (const tagPOINT point : {p[0], p[1], p[2], fourth})
            corners.push_back(Full().TransformPoint(Vector2d{double(point.x), double(point.y)}));
    } else {
        stretch.emplace();
        // The destination's size is divided by further down, and a source without size has no
        // pixels.
        if (!record.Read(*stretch) || stretch->cxSrc == 0 || stretch->cySrc == 0 || stretch->cxDest == 0 ||
            stretch->cyDest == 0)
            return;
        const tagRECT to = EdgesOf(stretch->xDest, stretch->yDest, stretch->cxDest, stretch->cyDest);
        for (const tagPOINT point : {tagPOINT{to.left, to.top}, tagPOINT{to.right, to.top},
                                     tagPOINT{to.right, to.bottom}, tagPOINT{to.left, to.bottom}})
            corners.push_back(Full().TransformPoint(Vector2d{double(point.x), double(point.y)}));
    }
    // No box means that there is nothing to compute, and the record ends.
    const auto box = ComputedBox(m_dc, corners);
    if (!box)
        return;
    if (record.type == EMR_GRADIENTFILL)
        return PlayGradient(record, *box, toLogical);

    // The source, and where in it a point of the metafile falls: from its left top, in its pixels.
    std::shared_ptr<Bitmap> source;
    std::shared_ptr<Bitmap> mask;
    std::function<std::optional<Vector2d>(Vector2d)> sourceAt;
    tagPOINT maskOffset{};
    std::array<bool, 2> setValues{};
    if (stretch) {
        source = Bitmap::FromDib(record.Part(stretch->offBmiSrc, stretch->cbBmiSrc),
                                 record.Part(stretch->offBitsSrc, stretch->cbBitsSrc));
        const EMRSTRETCHBLT& blit = *stretch;
        // Finds the point as a share of the destination and takes the same share of the source.
        // Negative sizes work too: with xDest 50 and cxDest -20, x = 40 gives -10 / -20 = 0.5. The
        // reference stays valid, as stretch lives to the end of the method.
        sourceAt = [&blit](Vector2d at) -> std::optional<Vector2d> {
            const double u = (at.x - blit.xDest) / blit.cxDest;
            const double v = (at.y - blit.yDest) / blit.cyDest;
            if (u < 0 || u >= 1 || v < 0 || v >= 1)
                return std::nullopt;
            return Vector2d{blit.xSrc + u * blit.cxSrc, blit.ySrc + v * blit.cySrc};
        };
    } else {
        source = Bitmap::FromDib(record.Part(plg.offBmiSrc, plg.cbBmiSrc), record.Part(plg.offBitsSrc, plg.cbBitsSrc));
        if (plg.mask.cbBmiMask) {
            mask = Bitmap::FromDib(record.Part(plg.mask.offBmiMask, plg.mask.cbBmiMask),
                                   record.Part(plg.mask.offBitsMask, plg.mask.cbBitsMask));
            // A mask that is named but cannot be used ends the record, unlike in PlayMaskBlt,
            // which draws without one.
            if (!mask || mask->depth() != 1)
                return;
            // The mask's origin belongs to the source's origin. A source column sx therefore reads
            // mask column xMask + (sx - xSrc), and the constant part of that is kept here.
            maskOffset = {plg.mask.xMask - plg.xSrc, plg.mask.yMask - plg.ySrc};
            setValues = SetMaskValues(*mask);
        }
        const tagPOINT* p = plg.aptlDest;
        const Vector2d origin{double(p[0].x), double(p[0].y)};
        // The first point is the source's upper left corner, the second its upper right and the
        // third its lower left, so these two vectors are the sides that the source's width and
        // height are laid along.
        const Vector2d across{double(p[1].x) - p[0].x, double(p[1].y) - p[0].y};
        const Vector2d down{double(p[2].x) - p[0].x, double(p[2].y) - p[0].y};
        // Zero when the three points lie in one line; such a parallelogram has no area, and the
        // solution below would divide by it.
        const double determinant = across.x * down.y - across.y * down.x;
        if (determinant == 0)
            return;
        // Solves d = u * across + v * down. With across (10, 0), down (5, 10) and d (10, 5) the
        // determinant is 100, u = (100 - 25) / 100 = 0.75 and v = 50 / 100 = 0.5. The vectors are
        // captured by value, since they belong to this block and the function is called after it.
        sourceAt = [=, &plg](Vector2d at) -> std::optional<Vector2d> {
            const Vector2d d = at - origin;
            const double u = (d.x * down.y - d.y * down.x) / determinant;
            const double v = (across.x * d.y - across.y * d.x) / determinant;
            if (u < 0 || u >= 1 || v < 0 || v >= 1)
                return std::nullopt;
            return Vector2d{plg.xSrc + u * plg.cxSrc, plg.ySrc + v * plg.cySrc};
        };
    }
    if (!source)
        return;

    const tagSIZE size = source->size();
    const bool alpha = record.type == EMR_ALPHABLEND;
    // For an alpha blend this field holds the blend function: the constant alpha in bits 16 to 23
    // and the flag for alpha per pixel in the byte above. For a transparent blit it is the colour
    // to leave out.
    const uint32_t blend = stretch ? stretch->dwRop : 0;
    const uint32_t constant = blend >> 16 & 0xFF;
    // Just a 32-bit bitmap has a fourth byte to hold an alpha, so for other depths the flag is not
    // followed.
    const bool perPixel = (blend >> 24 & AC_SRC_ALPHA) != 0 && source->depth() == 32;
    // A COLORREF has red in its lowest byte, the colours read from the bitmap have it in the
    // highest of three: 0x0000FF, pure red, becomes 0xFF0000.
    const uint32_t transparent = SwapRedAndBlue(blend & 0xFFFFFF);
    // A large box is computed on a coarser grid, each cell with the pixels below its middle.
    ComputedPixels pixels(*box, CellFor(*box, [&](int32_t cell) { return ComputedPixels::Count(*box, cell); }));
    // One pixel is read as a test of whether the context can give back what was drawn on it.
    // Blending needs that; without it the blend is replaced by a choice of drawing the source
    // colour or nothing.
    const bool onPixels = GetPixel(m_dc, pixels.box.left, pixels.box.top) != CLR_INVALID;
    for (int32_t row = 0; row < pixels.Height(); ++row) {
        for (int32_t column = 0; column < pixels.Width(); ++column) {
            const Vector2d middle = pixels.Middle(column, row);
            // The device pixel under the middle of the cell, from which the blend reads what lies
            // below.
            const auto x = static_cast<int32_t>(std::floor(middle.x));
            const auto y = static_cast<int32_t>(std::floor(middle.y));
            const auto at = sourceAt(toLogical.TransformPoint(middle));
            if (!at)
                continue;
            const auto sx = static_cast<int32_t>(std::floor(at->x));
            const auto sy = static_cast<int32_t>(std::floor(at->y));
            // A source rectangle may reach beyond its bitmap, and cells that fall there stay
            // undrawn.
            if (sx < 0 || sy < 0 || sx >= size.cx || sy >= size.cy)
                continue;
            if (mask) {
                const int64_t mx = int64_t{sx} + maskOffset.x, my = int64_t{sy} + maskOffset.y;
                // Cells that fall beyond the mask count as not set and are left out, like those
                // whose mask pixel is unset.
                if (mx < 0 || my < 0 || mx >= mask->size().cx || my >= mask->size().cy ||
                    !setValues[mask->Get(static_cast<int32_t>(mx), static_cast<int32_t>(my))])
                    continue;
            }
            // A palette index or packed value is turned into a colour, so that the comparison and
            // the blend work the same for every depth.
            uint32_t rgb = source->RgbOf(source->Get(sx, sy));
            if (record.type == EMR_TRANSPARENTBLT && rgb == transparent)
                continue;
            if (alpha) {
                // Premultiplied by its own alpha, when it has one, and then by the constant.
                const uint32_t own = perPixel ? source->Row(sy)[4 * static_cast<size_t>(sx) + 3] : 255;
                // Both alphas count as fractions of 255: 128 and 128 give 16384 / 65025, about
                // 0.25. Colours that carry their own alpha are already multiplied by it, so scale
                // brings in just the constant for them, while plain colours take the full opacity.
                const double opacity = own * constant / (255.0 * 255.0);
                const double scale = perPixel ? constant / 255.0 : opacity;
                if (!onPixels) {
                    // Nothing lies below on a recorder: what is more than half opaque is drawn, as it is.
                    if (opacity < 0.5)
                        continue;
                    // Drawn without blending, the colour has to be what it was before it was
                    // multiplied by its alpha: a channel of 64 at alpha 128 gives 64 * 255 / 128 =
                    // 127. The limit of 255 holds back a channel that is greater than its alpha.
                    if (perPixel && own > 0) {
                        const auto unmultiply = [&](uint32_t channel) {
                            return std::min<uint32_t>(255, channel * 255 / own);
                        };
                        rgb = unmultiply(rgb >> 16 & 0xFF) << 16 | unmultiply(rgb >> 8 & 0xFF) << 8 |
                              unmultiply(rgb & 0xFF);
                    }
                } else {
                    const COLORREF below = GetPixel(m_dc, x, y);
                    // A pixel that cannot be read, as outside the clip, has nothing to blend with
                    // and is skipped.
                    if (below == CLR_INVALID)
                        continue;
                    // With a constant of 128 and no alpha per pixel, 200 over 100 gives 200 *
                    // 0.502 + 100 * 0.498, rounded to 150. With a pixel alpha of 128 and a
                    // constant of 255, a premultiplied 100 over 200 gives 100 + 99.6, rounded to
                    // 200.
                    const auto mix = [&](uint32_t top, uint32_t under) {
                        return static_cast<uint32_t>(std::clamp(Round(top * scale + under * (1 - opacity)), 0, 255));
                    };
                    rgb = mix(rgb >> 16 & 0xFF, GetRValue(below)) << 16 | mix(rgb >> 8 & 0xFF, GetGValue(below)) << 8 |
                          mix(rgb & 0xFF, GetBValue(below));
                }
            }
            pixels.rgb[pixels.Index(column, row)] = rgb;
            // Cells without this mark are left out when the grid is drawn, and the picture below
            // stays there.
            pixels.drawn[pixels.Index(column, row)] = 1;
        }
    }
    DrawComputedPixels(m_dc, pixels);
}

// The wide and the byte form have the same layout, so the record's type is what tells how the
// string is to be read.
void EmfPlayer::PlayText(const Record& record) {
    EMREXTTEXTOUTW text;
    if (record.Read(text))
        PlayRun(record, text.emrtext, record.type == EMR_EXTTEXTOUTW);
}

void EmfPlayer::PlayPolyText(const Record& record) {
    EMRPOLYTEXTOUTW text;
    if (!record.Read(text) || text.cStrings < 0)
        return;
    // The runs must all lie in the record; each one's text is checked as it is read.
    EMRTEXT run;
    // The runs stand one after another behind the fixed part. The loop ends at the first that the
    // record cannot supply, so a false count does not run on; the runs before it have been drawn.
    for (int32_t i = 0; i < text.cStrings && record.Read(run, sizeof text + size_t(i) * sizeof run); ++i)
        PlayRun(record, run, record.type == EMR_POLYTEXTOUTW);
}

void EmfPlayer::PlayRun(const Record& record, const EMRTEXT& run, bool wide) {
    // Glyph numbers are 16 bits wide in the byte form of the record too, so they are read as units
    // in either case and not decoded.
    const bool glyphIndices = (run.fOptions & ETO_GLYPH_INDEX) != 0;
    std::u16string units;
    if (wide || glyphIndices) {
        std::vector<uint16_t> read;
        if (!record.Array(run.offString, run.nChars, read))
            return;
        units.assign(read.begin(), read.end());
    } else {
        const std::span<const uint8_t> bytes = record.Part(run.offString, run.nChars);
        // A string that is not there in full is not drawn at all.
        if (bytes.size() != run.nChars)
            return;
        units = TamUtils::DataEncoding::AnsiDecode(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), m_codePage);
    }
    std::vector<int32_t> advances;
    // The advances belong to the units one by one. Decoding bytes can give fewer units than bytes,
    // as when 4 bytes of a double-byte code page become 2 units; the advances then no longer fit
    // and are dropped, and the font's own are used.
    if (!run.offDx || !record.Array(run.offDx, run.nChars, advances) || advances.size() != units.size())
        advances.clear();
    DrawText(run.ptlReference, units, std::move(advances), run.fOptions, run.rcl);
}

void EmfPlayer::PlayMiterLimit(uint32_t value) {
    // The limit is a whole number, but some writers store it as a float; a float of at least 1 has bits far above
    // any whole limit worth having.
    constexpr uint32_t kLargestWholeLimit = 0xFFFF;
    // A value of 10 is taken as the number 10. The value 0x41200000 is above the limit, and its
    // bits read as a float are also 10.
    float limit = static_cast<float>(value);
    if (value > kLargestWholeLimit)
        std::memcpy(&limit, &value, sizeof limit);
    SetMiterLimit(m_dc, limit);
}

// Plays the compact text record, whose parts follow one another without offsets: the fixed part,
// then a box unless the options say that there is none, then the characters. The variable at moves
// along, so the box has to be read before the text.
void EmfPlayer::PlaySmallText(const Record& record) {
    EMRSMALLTEXTOUT text;
    if (!record.Read(text))
        return;
    tagRECT box{};
    size_t at = sizeof text;
    if (!(text.fOptions & ETO_NO_RECT)) {
        if (!record.Read(box, at))
            return;
        at += sizeof box;
    }
    std::u16string units;
    if (text.fOptions & ETO_SMALL_CHARS) {
        // Each byte is the low half of a unit.
        const std::span<const uint8_t> bytes = record.Part(at, text.nChars);
        if (bytes.size() != text.nChars)
            return;
        // Widening each byte makes the high half zero: 0x41 becomes 0x0041. The code page plays no
        // part here.
        units.assign(bytes.begin(), bytes.end());
    } else {
        std::vector<uint16_t> read;
        if (!record.Array(at, text.nChars, read))
            return;
        units.assign(read.begin(), read.end());
    }
    DrawText(text.ptlReference, units, {}, text.fOptions, box);
}

void EmfPlayer::DrawText(tagPOINT reference, std::u16string_view units, std::vector<int32_t> advances, uint32_t options,
                         const tagRECT& box) {
    // Advances run along the line of text and are scaled by the length of a unit along x, each
    // rounded to whole pixels by itself.
    const double scale = Scale().x;
    for (int32_t& advance : advances)
        advance = Saturate<int32_t>(Round(advance * scale));
    // The box matters for filling the background or for clipping; without either option, or when
    // it is empty, no region is made.
    const bool boxed = (options & (ETO_OPAQUE | ETO_CLIPPED)) && box.left < box.right && box.top < box.bottom;
    // The box goes through MapRects so that it turns with the mapping. The object is named and not
    // a temporary, because it has to last until the text below is drawn.
    const TextBox cut(m_dc, options, boxed ? MapRects(std::span(&box, 1)) : nullptr);
    // The glyph numbers go to the font as they are.
    MappedContext(m_dc).TextOut(Map(reference), units, advances, (options & ETO_GLYPH_INDEX) != 0);
}

// Draws points that are still in the metafile's units, as the curve helpers give them. Mapping
// them one by one lets ellipses and arcs follow a rotation that the context's own shapes cannot.
// The calls inside name the global functions, which this method would hide.
void EmfPlayer::Polygon(std::span<const Vector2d> points, bool closed) {
    std::vector<tagPOINT> mapped;
    mapped.reserve(points.size());
    for (const Vector2d point : points)
        mapped.push_back(Map(point));
    if (closed)
        ::Polygon(m_dc, mapped);
    else
        ::Polyline(m_dc, mapped);
}

// Plays single shapes, pixels and moves. It is also where Play sends whatever it does not list
// itself, so unknown types end in the default case without effect.
void EmfPlayer::PlayShape(const Record& record) {
    switch (record.type) {
        case EMR_RECTANGLE:
        case EMR_ELLIPSE: {
            EMRRECT shape;
            if (!record.Read(shape))
                return;
            // An upright shape goes to the context's own call in pixels. Under rotation or skew it
            // is drawn as a closed polygon of mapped points instead.
            if (const auto rect = MapRect(shape.rect)) {
                (record.type == EMR_RECTANGLE ? ::Rectangle : ::Ellipse)(m_dc, rect->left, rect->top, rect->right,
                                                                         rect->bottom);
            } else if (record.type == EMR_RECTANGLE) {
                // Corners of size zero leave the plain rectangle.
                Polygon(RoundRectPoints(shape.rect, {0, 0}), true);
            } else {
                // The full ellipse is an arc that starts and ends at the same point, the middle of
                // the right edge. The sum is made in 64 bits because two large coordinates could
                // exceed 32.
                const tagPOINT side{shape.rect.right,
                                    static_cast<int32_t>((int64_t{shape.rect.top} + shape.rect.bottom) / 2)};
                Polygon(ArcPoints(shape.rect, side, side, ArcShape::Chord), true);
            }
            return;
        }
        case EMR_ROUNDRECT: {
            EMRROUNDRECT shape;
            if (record.Read(shape))
                Polygon(RoundRectPoints(shape.rclBox, shape.szlCorner), true);
            return;
        }
        case EMR_ARC:
        case EMR_ARCTO:
        case EMR_CHORD:
        case EMR_PIE: {
            EMRARC arc;
            if (!record.Read(arc))
                return;
            const ArcShape shape = record.type == EMR_CHORD ? ArcShape::Chord
                                   : record.type == EMR_PIE ? ArcShape::Pie
                                                            : ArcShape::Arc;
            // Clockwise from the start is anticlockwise from the end.
            auto points = m_page.clockwise ? ArcPoints(arc.rclBox, arc.ptlEnd, arc.ptlStart, shape)
                                           : ArcPoints(arc.rclBox, arc.ptlStart, arc.ptlEnd, shape);
            // The points were taken from the end to the start, so an open arc is turned round to
            // run as the metafile says. That matters to EMR_ARCTO, which joins the current
            // position to the first point. Chords and pies are closed and keep their order.
            if (m_page.clockwise && shape == ArcShape::Arc)
                std::ranges::reverse(points);
            if (record.type == EMR_ARCTO) {
                // The first line leads from the current position to the arc's start, and the rest
                // follow the curve. The position moves along and ends at the last point.
                for (const Vector2d point : points) {
                    m_position = Map(point);
                    LineTo(m_dc, m_position.x, m_position.y);
                }
                return;
            }
            // An arc stays open and is drawn as a line without a fill; chords and pies are closed.
            Polygon(points, shape != ArcShape::Arc);
            return;
        }
        case EMR_SETPIXELV: {
            EMRSETPIXELV pixel;
            if (record.Read(pixel)) {
                const tagPOINT point = Map(pixel.ptlPixel);
                SetPixel(m_dc, point.x, point.y, pixel.crColor);
            }
            return;
        }
        case EMR_MOVETOEX:
        case EMR_LINETO: {
            EMRPOINT move;
            if (!record.Read(move))
                return;
            // The position is kept in pixels, so a mapping that changes later does not move it.
            m_position = Map(move.point);
            (record.type == EMR_MOVETOEX ? MoveToEx : LineTo)(m_dc, m_position.x, m_position.y);
            return;
        }
        default: return;
    }
}

// Sends each record to the method for its group and handles the simple settings itself. A record
// that is too short for its structure is passed over, and the playback goes on with the next.
void EmfPlayer::Play(const Record& record) {
    EMRVALUE value{};
    // Read up front, since many settings are a single number. The result is tested in each such
    // case, because other records may hold nothing after their header.
    const bool hasValue = record.Read(value);
    const auto mode = static_cast<int>(value.value);
    switch (record.type) {
        case EMR_POLYGON:
        case EMR_POLYLINE:
        case EMR_POLYBEZIER:
        case EMR_POLYBEZIERTO:
        // The two groups differ in the size of their points, 32 or 16 bits for a coordinate, and
        // are played by the same code.
        case EMR_POLYLINETO: return PlayPoints<tagPOINT>(record);
        case EMR_POLYGON16:
        case EMR_POLYLINE16:
        case EMR_POLYBEZIER16:
        case EMR_POLYBEZIERTO16:
        case EMR_POLYLINETO16: return PlayPoints<POINTS>(record);
        case EMR_POLYPOLYGON:
        case EMR_POLYPOLYLINE: return PlayPolyPoints<tagPOINT>(record);
        case EMR_POLYPOLYGON16:
        case EMR_POLYPOLYLINE16: return PlayPolyPoints<POINTS>(record);
        case EMR_POLYDRAW: return PlayPolyDraw<tagPOINT>(record);
        case EMR_POLYDRAW16: return PlayPolyDraw<POINTS>(record);
        case EMR_CREATEPEN:
        case EMR_EXTCREATEPEN:
        case EMR_CREATEBRUSHINDIRECT:
        case EMR_CREATEDIBPATTERNBRUSHPT:
        case EMR_CREATEMONOBRUSH:
        case EMR_EXTCREATEFONTINDIRECTW:
        case EMR_CREATEPALETTE:
        case EMR_SELECTOBJECT:
        case EMR_SELECTPALETTE:
        case EMR_DELETEOBJECT: return PlayObject(record);
        case EMR_SETMAPMODE:
        case EMR_SETWINDOWORGEX:
        case EMR_SETWINDOWEXTEX:
        case EMR_SETVIEWPORTORGEX:
        case EMR_SETVIEWPORTEXTEX:
        case EMR_SCALEWINDOWEXTEX:
        case EMR_SCALEVIEWPORTEXTEX:
        case EMR_SETWORLDTRANSFORM:
        case EMR_MODIFYWORLDTRANSFORM:
        case EMR_SAVEDC:
        case EMR_RESTOREDC: return PlayMapping(record);
        case EMR_EXTSELECTCLIPRGN:
        case EMR_INTERSECTCLIPRECT:
        case EMR_EXCLUDECLIPRECT:
        case EMR_SELECTCLIPPATH: return PlayClip(record);
        case EMR_BITBLT:
        case EMR_STRETCHBLT:
        case EMR_STRETCHDIBITS:
        case EMR_SETDIBITSTODEVICE: return PlayBitmap(record);
        case EMR_MASKBLT: return PlayMaskBlt(record);
        case EMR_PLGBLT:
        case EMR_ALPHABLEND:
        case EMR_TRANSPARENTBLT:
        case EMR_GRADIENTFILL: return PlayComputed(record);
        case EMR_FILLRGN:
        case EMR_FRAMERGN:
        case EMR_INVERTRGN:
        case EMR_PAINTRGN: return PlayRegion(record);
        case EMR_OFFSETCLIPRGN: {
            EMRPOINT offset;
            if (record.Read(offset)) {
                // An offset is a distance and not a place, so the mapped zero point is subtracted,
                // which takes out the translation. At scale 2 and translation 30, an offset of 5
                // gives 40 - 30 = 10.
                const Vector2d by = Full().TransformPoint(Vector2d{double(offset.point.x), double(offset.point.y)}) -
                                    Full().TransformPoint(Vector2d{0, 0});
                m_clip.Offset(TamMath::ToPoint(by));
            }
            return;
        }
        case EMR_EXTTEXTOUTW:
        case EMR_EXTTEXTOUTA: return PlayText(record);
        case EMR_SMALLTEXTOUT: return PlaySmallText(record);
        case EMR_POLYTEXTOUTA:
        case EMR_POLYTEXTOUTW: return PlayPolyText(record);
        case EMR_SETBKMODE:
            if (hasValue)
                SetBkMode(m_dc, mode);
            return;
        case EMR_SETMITERLIMIT:
            if (hasValue)
                PlayMiterLimit(value.value);
            return;
        case EMR_SETBRUSHORGEX: {
            // The origin is in the metafile's pixels.
            EMRPOINT origin;
            if (record.Read(origin)) {
                const tagPOINT at = m_toDevice.TransformPoint(origin.point);
                SetBrushOrgEx(m_dc, at.x, at.y);
            }
            return;
        }
        case EMR_SETMETARGN: SetMetaRgn(m_dc); return;
        case EMR_SETICMMODE:
            if (hasValue)
                SetICMMode(m_dc, mode);
            return;
        case EMR_SETLAYOUT:
            if (hasValue)
                SetLayout(m_dc, value.value);
            return;
        case EMR_EXTFLOODFILL: {
            EMREXTFLOODFILL fill;
            if (record.Read(fill)) {
                const tagPOINT at = Map(fill.ptlStart);
                ExtFloodFill(m_dc, at.x, at.y, fill.crColor, fill.iMode);
            }
            return;
        }
        case EMR_FLATTENPATH: FlattenPath(m_dc); return;
        case EMR_WIDENPATH:
            // Too large to widen, the path stays as it was, and what is drawn of it is not what the metafile meant.
            if (const auto context = Find<Context>(m_dc); context && WidenContextPath(*context) == Widening::TooLarge)
                m_complete = false;
            return;
        case EMR_SETARCDIRECTION:
            // Kept in m_page so that PlayShape can swap the ends of arcs by it, and so that
            // EMR_RESTOREDC brings it back with the rest of the page.
            if (hasValue)
                m_page.clockwise = value.value == AD_CLOCKWISE;
            return;
        case EMR_SETPOLYFILLMODE:
            if (hasValue)
                SetPolyFillMode(m_dc, mode);
            return;
        case EMR_SETROP2:
            if (hasValue)
                SetROP2(m_dc, mode);
            return;
        case EMR_SETSTRETCHBLTMODE:
            if (hasValue)
                SetStretchBltMode(m_dc, mode);
            return;
        case EMR_SETTEXTALIGN:
            if (hasValue)
                SetTextAlign(m_dc, value.value);
            return;
        case EMR_SETTEXTCOLOR:
            if (hasValue)
                SetTextColor(m_dc, value.value);
            return;
        case EMR_SETBKCOLOR:
            if (hasValue)
                SetBkColor(m_dc, value.value);
            return;
        // Points are mapped before they reach the context, so a path gathers pixels, and closing,
        // filling or stroking it needs no mapping here.
        case EMR_BEGINPATH: BeginPath(m_dc); return;
        case EMR_ENDPATH: EndPath(m_dc); return;
        case EMR_CLOSEFIGURE: CloseFigure(m_dc); return;
        case EMR_ABORTPATH: AbortPath(m_dc); return;
        case EMR_FILLPATH: FillPath(m_dc); return;
        case EMR_STROKEPATH: StrokePath(m_dc); return;
        case EMR_STROKEANDFILLPATH: StrokeAndFillPath(m_dc); return;
        default: return PlayShape(record);
    }
}

}  // namespace
}  // namespace vek::dc

using namespace vek::dc;

// Plays a whole metafile into a rectangle of the context and leaves the context's state as it was.
// True means that the walk reached the metafile's end and that no path was too large to widen; a
// record that was passed over does not make it false.
bool PlayEnhMetaFile(HDC dc, HENHMETAFILE metafile, const tagRECT& rect) {
    // Both are held as shared pointers, so the metafile and the context last through the playback
    // even if their handles are deleted meanwhile. With a bad handle or header the function
    // returns before the context is touched.
    const auto found = Find<EnhMetafile>(metafile);
    const auto context = Find<Context>(dc);
    ENHMETAHEADER header;
    if (!found || !context || !vek::metafile::ReadEmfHeader(found->bytes, header))
        return false;

    // The frame, in the metafile's pixels, goes onto the rectangle in the context's units.
    const TamMath::Vector2d per = PixelsPerFrameUnit(header);
    const double perX = per.x;
    const double perY = per.y;
    const tagRECT& frame = header.rclFrame;
    const double frameWidth = (double(frame.right) - frame.left) * perX;
    const double frameHeight = (double(frame.bottom) - frame.top) * perY;
    // A frame without width or height cannot be stretched onto anything, so it keeps its size and
    // no division by zero happens.
    const double scaleX = frameWidth != 0 ? (double(rect.right) - rect.left) / frameWidth : 1;
    const double scaleY = frameHeight != 0 ? (double(rect.bottom) - rect.top) / frameHeight : 1;
    // The translation puts the frame's left top on the rectangle's. If the frame starts at pixel
    // 48, the scale is 2 and the rectangle starts at 10, it is 10 - 96 = -86, and 48 * 2 - 86 =
    // 10.
    const MATRIX onRect{scaleX, 0,      rect.left - frame.left * perX * scaleX,
                        0,      scaleY, rect.top - frame.top * perY * scaleY};
    // Must be read before the mapping is reset below, since it takes in the mapping that the
    // caller had set.
    const MATRIX toDevice = context->state.ToDevice() * onRect;

    // Restoring by this level later also drops the saves that the metafile made and did not
    // restore.
    const int level = SaveDC(dc);
    // From here the context takes pixels as they are, because the player maps the points itself.
    SetMapMode(dc, MM_TEXT);
    SetWindowOrgEx(dc, 0, 0);
    SetViewportOrgEx(dc, 0, 0);
    SetWindowExtEx(dc, 1, 1);
    SetViewportExtEx(dc, 1, 1);
    bool ended = false;
    {
        // The block ends the player, and with it its objects and clip, before the state is
        // restored below.
        EmfPlayer player(dc, header, toDevice, header.nHandles);
        ended = vek::metafile::WalkEmf(found->bytes,
                                       [&](const vek::metafile::Record& record) {
                                           // The walk is told to go on after every record,
                                           // whatever playing it did, so one bad record does not
                                           // end the picture.
                                           player.Play(record);
                                           return true;
                                       }) == vek::metafile::WalkResult::Ended &&
                player.Complete();
    }
    // A path that the metafile left open goes with the saved state.
    EndPath(dc);
    RestoreDC(dc, level);
    return ended;
}
