// The recorder of classic metafiles, in device pixels clamped to 16 bits. The format has no curves, paths, clip
// paths or stock objects: curves become polygons, every object is made in the file, and a clip is a box less the
// rectangles that it leaves out, set inside a saved state that is restored to remove it. The file starts with the
// window that readers size and place it by: the one asked for, else the box of what was drawn, as the enhanced
// recorder's frame is.
#include <algorithm>

#include "dc/context.h"
#include "dc/metafile/recording.h"
#include "dc/typesetter.h"
#include "vekplatform/math/device_rect.h"
#include "vekplatform/math/rounding.h"
#include "vekplatform/text/charset.h"
#include "vekplatform/text/encoding.h"

namespace vek::dc {
namespace {

// Point, figure and text byte counts are written as 16-bit words. Draw refuses larger ones with
// false, since a clamped count would no longer match the data that follows it.
constexpr size_t kMostPoints = INT16_MAX;
constexpr uint16_t kMetafileVersion = 0x300;

// Takes 64 bits so that callers can widen a difference of two 32-bit coordinates before it is cut.
// For example, 40000 becomes 32767 and -40000 becomes -32768, instead of wrapping to the other
// sign.
int16_t Clamp16(int64_t value) {
    return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

/// An object of the file and what it was made from.
struct Slot {
    /// Held, so that an object made later at the same address is not taken for the one written.
    std::shared_ptr<const void> object;
    // For a pen, the rounded width, since one pen can come out at different widths under different
    // states. Brushes and fonts leave it 0.
    int64_t detail = 0;
    int index = -1;  ///< -1 before the first.
};

/// What the file's reader has in force.
struct Written {
    Slot pen;
    Slot brush;
    Slot font;
    // Fonts are compared by value, not by address. Empty until the first text, so the first font
    // is written whatever it is.
    std::optional<LOGFONTW> fontRecord;
    // These starting values are those of a fresh device context. A mode is written only when it
    // differs from the value here, so a wrong start would leave out a record that the reader
    // needs.
    uint16_t fillMode = ALTERNATE;
    uint16_t mixMode = R2_COPYPEN;
    uint16_t backgroundMode = OPAQUE;
    COLORREF backgroundColor = kWhiteColorRef;
    COLORREF textColor = kBlackColorRef;
    uint16_t stretchMode = BLACKONWHITE;
    uint16_t textAlignment = TA_LEFT | TA_TOP;
    uint32_t layout = 0;
};

/// Stands for the pens and brushes that draw nothing.
constexpr char kNothing = 0;
// Its address differs from the null of an unused slot. The first figure without a stroke or fill
// therefore still makes a null pen or brush, instead of leaving the reader's default one selected.
// The deleter does nothing because the object is static.
const std::shared_ptr<const void> kNothingHeld(&kNothing, [](const void*) {});

// Each drawing method first brings the reader's state in line through the Sync methods, which
// write only what differs from m_written, and then appends its own record to m_body. Records
// cannot nest, because m_start remembers a single open one, so syncing has to be done before
// Begin. Finish closes the body and puts the window and the header before it.
class WmfRecorder final : public Recorder {
public:
    explicit WmfRecorder(std::optional<tagRECT> window = std::nullopt) : m_window(window) {}

    bool Draw(const State& state, const Shape& shape) override;
    bool Draw(const State& state, const Blit& blit) override;
    bool Draw(const State& state, const Text& text) override;
    bool DrawPixel(const State& state, tagPOINT point, COLORREF color) override;
    bool FloodFill(const State& state, tagPOINT point, COLORREF color, uint32_t type) override;

    std::vector<uint8_t> Finish() override;

private:
    // Opens a record with a size of 0, which End fills in once the parameters are known.
    void Begin(uint16_t function) {
        m_start = m_body.size();
        m_body.Put(METARECORD{0, function});
    }
    // Sizes count 16-bit words and include the record's own size and function. A record with one
    // parameter word has 6 + 2 = 8 bytes, so its size is 4. An odd length is padded first, which
    // also keeps the start of the next record even.
    void End() {
        m_body.PadTo(2);
        const auto words = static_cast<uint32_t>((m_body.size() - m_start) / 2);
        m_body.PutAt(m_start, words);
        m_largest = std::max(m_largest, words);
    }
    /// A record of parameter words.
    template <typename... Words>
    void Emit(uint16_t function, Words... words) {
        // The words go out in the order given, and the format wants them reversed from the order
        // of the drawing function: bottom, right, top, left for a rectangle. Negative values keep
        // their low 16 bits, so -1 is written as 0xFFFF.
        Begin(function);
        (m_body.Put(static_cast<uint16_t>(words)), ...);
        End();
    }
    // Low word first, which gives the 32-bit value in little-endian order. Raster operations are
    // 32 bits wide too and are written through here.
    void PutColor(COLORREF color) {
        m_body.Put(static_cast<uint16_t>(color));
        m_body.Put(static_cast<uint16_t>(color >> 16));
    }
    // Writes x before y, as the point lists of polygons and polylines have it. Records that want y
    // first are given a point with its members swapped.
    void PutPoint(tagPOINT point) {
        m_body.Put(Clamp16(point.x));
        m_body.Put(Clamp16(point.y));
    }

    // The second argument refers to a member of m_written, so the record and the memory of it
    // change together.
    void SetMode(uint16_t function, uint16_t& written, int value) {
        if (written != value)
            Emit(function, written = static_cast<uint16_t>(value));
    }
    void SetColor(uint16_t function, COLORREF& written, COLORREF value) {
        if (written == value)
            return;
        written = value;
        Begin(function);
        PutColor(value);
        End();
    }
    void SyncModes(const State& state);
    void SyncClip(const State& state);
    void SyncPen(const State& state, bool stroke);
    void SyncBrush(const State& state, bool fill);
    void SyncFont(const LOGFONTW& font);
    /// Takes the lowest free slot, as the reader does.
    int NewSlot();
    void Select(Slot& slot, std::shared_ptr<const void> object, int64_t detail, int index);
    void Delete(int index);
    void WritePolygons(std::span<const std::vector<tagPOINT>> polygons);
    /// Text that the format cannot name, as the shapes of its glyphs.
    bool DrawOutlines(const State& state, const Text& text);
    // Grows the drawn box. Mirrored rectangles are put in order first, as their minimum and
    // maximum would otherwise be taken from the wrong sides.
    void Include(const std::optional<tagRECT>& box) {
        if (!box)
            return;
        const tagRECT ordered = OrderedRect(*box);
        m_drawn = m_drawn ? tagRECT{std::min(m_drawn->left, ordered.left), std::min(m_drawn->top, ordered.top),
                                    std::max(m_drawn->right, ordered.right), std::max(m_drawn->bottom, ordered.bottom)}
                          : ordered;
    }

    // When set, it takes precedence over the box of what was drawn.
    std::optional<tagRECT> m_window;
    std::optional<tagRECT> m_drawn;
    // The records without header and window, which Finish puts in front.
    ByteWriter m_body;
    size_t m_start = 0;
    // The size in words of the largest record so far, which the header has to state.
    uint32_t m_largest = 0;
    // One entry for each slot that the file has ever needed, true while an object is in it. It
    // only grows, so its length at the end is the number of slots that the header announces.
    std::vector<bool> m_usedSlots;
    Written m_written;
    std::optional<Written> m_saved;      ///< Of the save that a clip is set in.
    std::shared_ptr<const Clip> m_clip;  ///< Held for the same reason.
};

// Creation records carry no index: the reader assigns one by the same rule. Call this exactly once
// per creation record and in the same order, or later select and delete records would name the
// wrong object. With 0 and 2 in use, the next object gets 1.
int WmfRecorder::NewSlot() {
    const auto free = std::ranges::find(m_usedSlots, false);
    // Taken before push_back, which may invalidate the iterator.
    const auto index = static_cast<int>(free - m_usedSlots.begin());
    if (free == m_usedSlots.end())
        m_usedSlots.push_back(true);
    else
        *free = true;
    return index;
}

void WmfRecorder::Delete(int index) {
    Emit(META_DELETEOBJECT, index);
    m_usedSlots[static_cast<size_t>(index)] = false;
}

// Puts a newly created object in force and retires the one before it. The new object has its slot
// before the old one is freed, so successive pens alternate: 0, then 1 with 0 deleted, then 0
// again.
void WmfRecorder::Select(Slot& slot, std::shared_ptr<const void> object, int64_t detail, int index) {
    // Selected before the old object is deleted, so that the object deleted is no longer the one
    // in use.
    Emit(META_SELECTOBJECT, index);
    // An object that a saved state holds stays until the state is restored.
    const bool kept = m_saved && (slot.index == m_saved->pen.index || slot.index == m_saved->brush.index ||
                                  slot.index == m_saved->font.index);
    // The three kinds share one numbering, so comparing with all three saved indexes is exact. The
    // first object of a kind replaces -1, and there is nothing to delete.
    if (slot.index >= 0 && !kept)
        Delete(slot.index);
    slot = {std::move(object), detail, index};
}

void WmfRecorder::SyncModes(const State& state) {
    // Has to come first: removing a clip takes m_written back to its values at the save, and the
    // comparisons below must see those.
    SyncClip(state);
    SetMode(META_SETROP2, m_written.mixMode, state.mixMode);
    SetMode(META_SETBKMODE, m_written.backgroundMode, state.backgroundMode);
    SetColor(META_SETBKCOLOR, m_written.backgroundColor, state.backgroundColor);
    SetColor(META_SETTEXTCOLOR, m_written.textColor, state.textColor);
    if (m_written.layout != state.layout) {
        m_written.layout = state.layout;
        Begin(META_SETLAYOUT);
        m_body.Put(state.layout);
        End();
    }
}

// Clips are compared by address, so an equal clip in another object is written again. At most one
// save is open at a time.
void WmfRecorder::SyncClip(const State& state) {
    if (state.clip == m_clip)
        return;
    m_clip = state.clip;
    const Clip* clip = m_clip.get();
    if (m_saved) {
        // Goes back to the last saved state, which returns the reader's modes, clip and selected
        // objects to what they were.
        Emit(META_RESTOREDC, -1);
        // What was made inside the save and is selected now goes with it.
        for (const auto& [now, before] : {std::pair{m_written.pen, m_saved->pen},
                                          {m_written.brush, m_saved->brush},
                                          {m_written.font, m_saved->font}}) {
            // With pen 0 selected at the save and pen 1 made inside it, the restore selects 0
            // again, and 1 can be deleted. Pen 0 is still there because Select kept it.
            if (now.index >= 0 && now.index != before.index)
                Delete(now.index);
        }
        // The modes revert in the reader, so the memory of them reverts too. A text colour set
        // inside the clip is written again if it is still wanted. The slots in use lie outside
        // Written and keep the deletions above.
        if (const auto saved = std::exchange(m_saved, std::nullopt))
            m_written = *saved;
    }
    // No clip: the restore alone has removed the old one.
    if (!clip)
        return;

    // Intersecting and excluding can only shrink a clip. Without the save there would be no way
    // back to a larger one.
    Emit(META_SAVEDC);
    m_saved = m_written;
    const tagRECT& box = clip->area.box();
    Emit(META_INTERSECTCLIPRECT, Clamp16(box.bottom), Clamp16(box.right), Clamp16(box.top), Clamp16(box.left));
    const auto exclude = [&](int32_t left, int32_t top, int32_t right, int32_t bottom) {
        // Empty gaps come up wherever a span touches the side of the box or two bands adjoin, and
        // they need no record.
        if (left < right && top < bottom)
            Emit(META_EXCLUDECLIPRECT, Clamp16(bottom), Clamp16(right), Clamp16(top), Clamp16(left));
    };
    // The bottom of the band before, so that the rows between two bands are left out over the full
    // width of the box.
    int32_t above = box.top;
    for (const Area::Band& band : clip->area.bands()) {
        exclude(box.left, above, box.right, band.top);
        int32_t left = box.left;
        // Edges come in pairs, the left and right of a span that is kept. For a box from 0 to 100
        // and edges 10, 30, 50, 80, this leaves out 0 to 10 and 30 to 50, and the call after the
        // loop leaves out 80 to 100.
        for (size_t i = 0; i + 1 < band.edges.size(); i += 2) {
            exclude(left, band.top, band.edges[i], band.bottom);
            left = band.edges[i + 1];
        }
        exclude(left, band.top, box.right, band.bottom);
        above = band.bottom;
    }
}

// Without a stroke the null pen is selected, because a polygon record is outlined with whatever
// pen is in force.
void WmfRecorder::SyncPen(const State& state, bool stroke) {
    const Pen* pen = stroke ? state.pen.get() : nullptr;
    const int32_t width = pen ? Saturate<int32_t>(Round(state.PenWidth())) : 0;
    const std::shared_ptr<const void> object = pen ? std::shared_ptr<const void>(state.pen) : kNothingHeld;
    // The width is compared as well, so the same pen is made anew when the state gives it another
    // width.
    if (m_written.pen.object == object && m_written.pen.detail == width)
        return;
    const int index = NewSlot();
    Begin(META_CREATEPENINDIRECT);
    m_body.Put(static_cast<uint16_t>(pen ? pen->record.lopnStyle & 0xFFFF : PS_NULL));
    // The format stores the width as a point, of which only x counts.
    m_body.Put(POINTS{Clamp16(width), 0});
    PutColor(pen ? pen->record.lopnColor : 0);
    End();
    Select(m_written.pen, object, width, index);
}

// Without a fill the null brush is selected, so that a closed figure that is only stroked stays
// empty inside.
void WmfRecorder::SyncBrush(const State& state, bool fill) {
    const Brush* brush = fill ? state.brush.get() : nullptr;
    const std::shared_ptr<const void> object = brush ? std::shared_ptr<const void>(state.brush) : kNothingHeld;
    if (m_written.brush.object == object)
        return;
    const int index = NewSlot();
    if (brush && brush->record.lbStyle == BS_PATTERN && brush->pattern) {
        // The two colours are fixed here, where a blit passes those of the state. The brush is
        // remembered by its object alone, so its pixels must not depend on the state.
        const PackedDib dib = PackDib(*brush->pattern, brush->pattern->bounds(), kBlackColorRef, kWhiteColorRef);
        Begin(META_DIBCREATEPATTERNBRUSH);
        m_body.Put(static_cast<uint16_t>(BS_PATTERN + 2));  // BS_DIBPATTERN
        m_body.Put(static_cast<uint16_t>(DIB_RGB_COLORS));
        m_body.Put(dib.info);
        m_body.Put(dib.bits);
        End();
    } else {
        Begin(META_CREATEBRUSHINDIRECT);
        m_body.Put(static_cast<uint16_t>(brush ? brush->record.lbStyle : BS_NULL));
        PutColor(brush ? brush->record.lbColor : 0);
        m_body.Put(static_cast<uint16_t>(brush ? brush->record.lbHatch : 0));
        End();
    }
    Select(m_written.brush, object, 0, index);
}

void WmfRecorder::SyncFont(const LOGFONTW& font) {
    if (m_written.fontRecord == font)
        return;
    m_written.fontRecord = font;
    LOGFONT16 record{Clamp16(font.lfHeight),
                     Clamp16(font.lfWidth),
                     Clamp16(font.lfEscapement),
                     Clamp16(font.lfOrientation),
                     Clamp16(font.lfWeight),
                     font.lfItalic,
                     font.lfUnderline,
                     font.lfStrikeOut,
                     font.lfCharSet,
                     font.lfOutPrecision,
                     font.lfClipPrecision,
                     font.lfQuality,
                     font.lfPitchAndFamily,
                     {}};
    // The name ends at the first null, or fills the whole array if there is none.
    const std::u16string_view face(font.lfFaceName.data(),
                                   std::ranges::find(font.lfFaceName, u'\0') - font.lfFaceName.begin());
    // The record holds the name in bytes of the font's own code page. At most 31 are copied into
    // the zeroed field, which leaves its last byte as the terminator.
    const std::string bytes =
        TamUtils::DataEncoding::AnsiEncode(face, CodePageFromCharSet(font.lfCharSet)).substr(0, 31);
    std::ranges::copy(bytes, record.lfFaceName);
    const int index = NewSlot();
    Begin(META_CREATEFONTINDIRECT);
    m_body.Put(record);
    End();
    // No object is held, because fontRecord decides whether the font has changed. It is part of
    // Written and so goes back with the slot when a clip is removed.
    Select(m_written.font, nullptr, 0, index);
}

// One polygon is its count followed by its points. Several are the number of polygons, then all
// the counts, then all the points: two triangles give 2, 3, 3 and twelve words of coordinates. The
// list must not be empty.
void WmfRecorder::WritePolygons(std::span<const std::vector<tagPOINT>> polygons) {
    if (polygons.size() == 1) {
        Begin(META_POLYGON);
    } else {
        Begin(META_POLYPOLYGON);
        m_body.Put(static_cast<uint16_t>(polygons.size()));
        for (const auto& polygon : polygons)
            m_body.Put(static_cast<uint16_t>(polygon.size()));
    }
    for (const auto& polygon : polygons) {
        if (polygons.size() == 1)
            m_body.Put(static_cast<uint16_t>(polygon.size()));
        for (const tagPOINT point : polygon)
            PutPoint(point);
    }
    End();
}

bool WmfRecorder::Draw(const State& state, const Shape& shape) {
    const bool fill = shape.fill && state.brush->record.lbStyle != BS_NULL;
    const bool stroke = shape.stroke && state.pen->pattern() != PS_NULL;
    // Nothing to draw counts as success, and nothing is written.
    if (!fill && !stroke)
        return true;

    const VekCrv::Polycurve polyline = VekCrv::Polycurve(shape.path).GetPolyline(fill);
    std::vector<std::vector<tagPOINT>> closed;
    std::vector<std::vector<tagPOINT>> open;
    size_t points = 0;
    for (const Subpath& subpath : Subpaths(polyline.view())) {
        if (!subpath.hasSegments())
            continue;
        std::vector<tagPOINT> figure(subpath.points.begin(), subpath.points.end());
        // A fill closes its figures, so with one even an open subpath becomes a polygon.
        const bool isClosed = fill || subpath.closed();
        // A polygon record closes itself, so the repeated start is dropped: a square given as five
        // points is written as four.
        if (isClosed && figure.size() > 2 && figure.back() == figure.front())
            figure.pop_back();
        points += figure.size();
        (isClosed ? closed : open).push_back(std::move(figure));
    }
    // Checked before the first record is written, so a shape that is refused leaves the recording
    // as it was.
    if (closed.size() + open.size() > kMostPoints || points > kMostPoints ||
        std::ranges::any_of(open, [](const auto& figure) { return figure.size() > kMostPoints; }))
        return false;

    SyncModes(state);
    SyncPen(state, stroke);
    // A pen of width 0 still draws a line one pixel wide, so a stroke counts for at least 1.
    Include(PointsBox(polyline.view().points, stroke ? std::max(state.PenWidth(), 1.0) : 0));
    if (!closed.empty()) {
        SyncBrush(state, fill);
        // The fill mode has no effect on a figure that is only stroked, so it is left alone then.
        if (fill)
            SetMode(META_SETPOLYFILLMODE, m_written.fillMode, state.fillMode);
        WritePolygons(closed);
    }
    // Each open figure gets its own record. Polylines are not filled, so the brush does not matter
    // here.
    for (const auto& figure : open) {
        Begin(META_POLYLINE);
        m_body.Put(static_cast<uint16_t>(figure.size()));
        for (const tagPOINT point : figure)
            PutPoint(point);
        End();
    }
    return true;
}

bool WmfRecorder::Draw(const State& state, const Blit& blit) {
    SyncModes(state);
    SetMode(META_SETSTRETCHBLTMODE, m_written.stretchMode, state.stretchMode);
    // Syncing the brush for other operations would only add needless objects to the file.
    if (blit.readsBrush())
        SyncBrush(state, true);
    const tagRECT& to = blit.destination;
    Include(to);
    if (!blit.readsSource() || !blit.source) {
        Begin(META_PATBLT);
        PutColor(blit.operation);
        // Height, width, top, left. The subtractions are made in 64 bits so that far corners
        // cannot overflow before the clamp.
        for (const int64_t value :
             {int64_t{to.bottom} - to.top, int64_t{to.right} - to.left, int64_t{to.top}, int64_t{to.left}})
            m_body.Put(Clamp16(value));
        End();
        return true;
    }

    // The same cut to the source as the enhanced recorder makes, without its mirroring of the source.
    tagRECT from = blit.sourceRect;
    tagRECT onto = to;
    // Puts the source in order and moves its mirroring to the destination. A source from 10 to 0
    // drawn onto 0 to 50 becomes 0 to 10 onto 50 to 0, which is written as a negative width.
    if (from.left > from.right) {
        std::swap(from.left, from.right);
        std::swap(onto.left, onto.right);
    }
    if (from.top > from.bottom) {
        std::swap(from.top, from.bottom);
        std::swap(onto.top, onto.bottom);
    }
    const tagSIZE size = blit.source->size();
    // A source that reaches past its bitmap is cut to it, and the destination shrinks in
    // proportion. With a bitmap 20 wide, a source from -10 to 30 onto 0 to 80 has a scale of 2;
    // the cut 0 to 20 lands on 20 to 60.
    if (from.left < 0 || from.top < 0 || from.right > size.cx || from.bottom > size.cy) {
        // A source of no width or height divides by zero, which in floating point does not trap.
        // The result goes unused, as the cut is then empty.
        const double scaleX = double(onto.right - onto.left) / (from.right - from.left);
        const double scaleY = double(onto.bottom - onto.top) / (from.bottom - from.top);
        const tagRECT cut{std::max(from.left, 0), std::max(from.top, 0), std::min(from.right, size.cx),
                          std::min(from.bottom, size.cy)};
        if (cut.left >= cut.right || cut.top >= cut.bottom)
            return true;
        onto = {Saturate<int32_t>(Round(onto.left + (cut.left - from.left) * scaleX)),
                Saturate<int32_t>(Round(onto.top + (cut.top - from.top) * scaleY)),
                Saturate<int32_t>(Round(onto.left + (cut.right - from.left) * scaleX)),
                Saturate<int32_t>(Round(onto.top + (cut.bottom - from.top) * scaleY))};
        from = cut;
    }
    // Only the cut part is packed, so the source origin in the record is 0, 0.
    const PackedDib dib = PackDib(*blit.source, from, state.textColor, state.backgroundColor);
    Begin(META_STRETCHDIB);
    PutColor(blit.operation);
    m_body.Put(static_cast<uint16_t>(DIB_RGB_COLORS));
    // Source height, width, y and x, then the same four for the destination.
    for (const int64_t value :
         {int64_t{from.bottom} - from.top, int64_t{from.right} - from.left, int64_t{0}, int64_t{0},
          int64_t{onto.bottom} - onto.top, int64_t{onto.right} - onto.left, int64_t{onto.top}, int64_t{onto.left}})
        m_body.Put(Clamp16(value));
    m_body.Put(dib.info);
    m_body.Put(dib.bits);
    End();
    return true;
}

bool WmfRecorder::DrawOutlines(const State& state, const Text& text) {
    const Typesetter typesetter(text.font);
    if (!typesetter)
        return false;
    // Draws a set of contours as one filled shape through Draw. It works on a copy of the state,
    // so the caller's state stays as it is.
    const auto fill = [&](const Typesetter::Contours& contours, COLORREF color) {
        VekCrv::Polycurve path;
        for (const auto& contour : contours) {
            // Fewer than three points enclose no area.
            if (contour.size() < 3)
                continue;
            // The first point is recognised by its address and opens the figure.
            for (const TamMath::Vector2d& point : contour)
                path.PushBack(TamMath::ToPoint(point), &point == contour.data() ? kClosedStartNode : kLineNode);
            path.PushBack(TamMath::ToPoint(contour.front()), kClosingLineNode);
        }
        // Nothing to fill, as with a text of spaces, is not a failure.
        if (path.empty())
            return true;
        // A new brush object each time, so SyncBrush sees a change and writes the colour.
        const auto brush = std::make_shared<Brush>();
        brush->record.lbColor = color;
        State filled = state;
        filled.brush = brush;
        filled.fillMode = WINDING;
        // The mix mode applies to filled polygons but not to text, so it is set aside for these
        // shapes.
        filled.mixMode = R2_COPYPEN;
        return Draw(filled, Shape{.path = path, .fill = true});
    };
    // The background goes first so that it does not cover the glyphs. The first part that fails
    // stops the rest.
    return (state.backgroundMode != OPAQUE || fill(typesetter.Cell(text), state.backgroundColor)) &&
           fill(typesetter.Glyphs(text), state.textColor) && fill(typesetter.Rules(text), state.textColor);
}

bool WmfRecorder::Draw(const State& state, const Text& text) {
    // The format has no glyph numbers, but their shapes can be drawn.
    if (text.glyphIndices)
        return DrawOutlines(state, text);
    SyncModes(state);
    SyncFont(text.font);
    SetMode(META_SETTEXTALIGN, m_written.textAlignment, TA_BASELINE | TA_LEFT);

    const uint32_t codePage = CodePageFromCharSet(text.font.lfCharSet);
    std::string bytes;
    std::vector<int16_t> advances;
    // Units are encoded one by one because the record wants an advance per byte, not per
    // character. A character of two bytes with an advance of 16 gives 16 and 0. A unit without an
    // advance gets 0.
    for (size_t i = 0; i < text.units.size(); ++i) {
        const std::string unit = TamUtils::DataEncoding::AnsiEncode(text.units.substr(i, 1), codePage);
        bytes += unit;
        for (size_t byte = 0; byte < unit.size(); ++byte)
            advances.push_back(byte == 0 && i < text.advances.size() ? Clamp16(text.advances[i]) : int16_t{0});
    }
    // The limit applies to the encoded bytes, which can outnumber the units.
    if (bytes.size() > kMostPoints)
        return false;
    int64_t width = 0;
    for (const int32_t advance : text.advances)
        width += advance;
    Include(tagRECT{text.origin.x, text.origin.y, Saturate(text.origin.x + width),
                    Saturate(int64_t{text.origin.y} + std::abs(int64_t{text.font.lfHeight}) / 2 + 1)});
    Begin(META_EXTTEXTOUT);
    // This record wants y before x, hence the swapped members.
    PutPoint({text.origin.y, text.origin.x});
    m_body.Put(static_cast<uint16_t>(bytes.size()));
    // No options, so no rectangle stands between this word and the text.
    m_body.Put(uint16_t{0});
    m_body.Put(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    // The advances must start on a word, also after an odd number of bytes.
    m_body.PadTo(2);
    for (const int16_t advance : advances)
        m_body.Put(advance);
    End();
    return true;
}

bool WmfRecorder::FloodFill(const State& state, tagPOINT point, COLORREF color, uint32_t type) {
    SyncModes(state);
    SyncBrush(state, true);
    // Only the starting point is counted, since how far the fill spreads depends on the pixels of
    // the surface.
    Include(PointsBox(std::span(&point, 1), 1));
    Begin(META_EXTFLOODFILL);
    m_body.Put(static_cast<uint16_t>(type));
    PutColor(color);
    PutPoint({point.y, point.x});
    End();
    return true;
}

// The colour is in the record itself, so neither pen nor brush is synced.
bool WmfRecorder::DrawPixel(const State& state, tagPOINT point, COLORREF color) {
    SyncModes(state);
    Include(PointsBox(std::span(&point, 1), 1));
    Begin(META_SETPIXEL);
    PutColor(color);
    PutPoint({point.y, point.x});
    End();
    return true;
}

std::vector<uint8_t> WmfRecorder::Finish() {
    // A clip may still be set, and its save needs a matching restore before the end.
    if (m_saved)
        Emit(META_RESTOREDC, -1);
    Emit(META_EOF);

    // If no window was asked for and nothing was drawn, a window of one pixel remains.
    tagRECT window = m_window.value_or(m_drawn.value_or(tagRECT{0, 0, 1, 1}));
    // A reader divides by the extent.
    window.right = window.right != window.left ? window.right : window.left + 1;
    window.bottom = window.bottom != window.top ? window.bottom : window.top + 1;
    // Built apart and put in front afterwards, because the drawn box is known only now.
    ByteWriter start;
    for (const auto& [function, point] :
         {std::pair{META_SETWINDOWORG, tagPOINT{window.left, window.top}},
          {META_SETWINDOWEXT,
           tagPOINT{Saturate(int64_t{window.right} - window.left), Saturate(int64_t{window.bottom} - window.top)}}}) {
        // Five words: three of size and function, two of parameters.
        start.Put(METARECORD{5, function});
        start.Put(Clamp16(point.y));
        start.Put(Clamp16(point.x));
    }
    // The window records did not go through End, so their size is counted here.
    m_largest = std::max<uint32_t>(m_largest, 5);
    m_body.bytes.insert(m_body.bytes.begin(), start.bytes.begin(), start.bytes.end());

    // Made after the insertion so that the total covers the window records. Sizes are in words.
    // Slots are reused, so the object count is the most that existed at one time, not the number
    // ever made.
    const METAHEADER header{1,
                            sizeof(METAHEADER) / 2,
                            kMetafileVersion,
                            static_cast<uint32_t>((sizeof(METAHEADER) + m_body.size()) / 2),
                            static_cast<uint16_t>(m_usedSlots.size()),
                            m_largest,
                            0};
    ByteWriter out;
    out.Put(header);
    out.Put(m_body.bytes);
    return std::move(out.bytes);
}

}  // namespace
}  // namespace vek::dc

using namespace vek::dc;

namespace vek::dc {

// The given window goes into the file whatever is drawn.
HDC CreateClassicRecording(const tagRECT& window) {
    return CreateRecordingContext(OBJ_METADC, std::make_unique<WmfRecorder>(window), nullptr);
}

}  // namespace vek::dc

// Without a window, the file gets the box of what was drawn.
HDC CreateMetaFileW() {
    return CreateRecordingContext(OBJ_METADC, std::make_unique<WmfRecorder>(), nullptr);
}

HMETAFILE CloseMetaFile(HDC dc) {
    return CloseRecording<ClassicMetafile>(dc, OBJ_METADC);
}
