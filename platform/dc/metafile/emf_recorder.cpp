// The recorder of enhanced metafiles. It writes in device pixels with the identity mapping, so a record needs no
// mapping of its own, and writes each part of the state only when it differs from what it wrote last.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "dc/context.h"
#include "dc/metafile/recording.h"
#include "vekplatform/math/device_rect.h"
#include "vekplatform/math/rounding.h"

namespace vek::dc {
namespace {

// The device the file claims to be recorded on. Finish works out its physical size from the
// recorder's dpi: at 96 dpi, 1920 pixels make 508000 micrometers.
constexpr tagSIZE kReferencePixels{1920, 1080};
constexpr double kMicrometersPerInch = 25400;

// Boxes are half-open while recording, but bounds in the file include their last pixel: {0, 0, 10,
// 5} becomes {0, 0, 9, 4}. The subtraction is done in 64 bits so that an edge at INT32_MIN
// saturates instead of overflowing.
tagRECT Inclusive(const tagRECT& box) {
    return {box.left, box.top, Saturate(int64_t{box.right} - 1), Saturate(int64_t{box.bottom} - 1)};
}

bool Fits16(tagPOINT point) {
    return point.x == static_cast<int16_t>(point.x) && point.y == static_cast<int16_t>(point.y);
}

/// The object last selected of one kind: which one it stands for, and its index.
struct Selection {
    /// Held, so that an object made later at the same address is not taken for the one written.
    std::shared_ptr<const void> object;
    // Part of the identity, because the same pen under another mapping comes out at another width
    // and must be created anew.
    int64_t detail = 0;     ///< What else it was made from, such as a pen's width in pixels.
    uint32_t index = 0;     ///< 0 for a stock object.
    uint32_t selected = 0;  ///< What the selecting record names.
    /// After a restore: the reader should have it selected, but some readers bring back no objects.
    bool selectAgain = false;
};

/// What the file's reader has in force, and what a saved state of it brings back.
struct Written {
    Selection pen;
    Selection brush;
    Selection font;
    // What identifies the selected font. Text brings a record and no object, so the font's
    // Selection keeps a null object.
    std::optional<LOGFONTW> fontRecord;
    std::shared_ptr<const Clip> clip;  ///< Held for the same reason as the objects.
    bool clipAgain = false;            ///< After a restore, as the objects' `selectAgain`.
    uint32_t fillMode = ALTERNATE;
    uint32_t mixMode = R2_COPYPEN;
    uint32_t backgroundMode = OPAQUE;
    uint32_t backgroundColor = kWhiteColorRef;
    uint32_t textColor = kBlackColorRef;
    uint32_t stretchMode = BLACKONWHITE;
    uint32_t textAlignment = TA_LEFT | TA_TOP;
    uint32_t miterLimit = static_cast<uint32_t>(kDefaultMiterLimit);
    tagPOINT brushOrigin{};
    uint32_t colorMatching = ICM_OFF;
    uint32_t layout = 0;

    // Ask only about a nonzero index: 0 stands for stock objects and would match almost any state.
    bool Holds(uint32_t index) const { return pen.index == index || brush.index == index || font.index == index; }
};

// Records gather in m_body, and the file header is made last, since it needs the record count,
// bounds and handle count. Each draw first brings the reader's state up to date through the Sync
// methods and SetMode, which compare the context's state with m_written, and then emits its own
// record. Saved and Restored keep m_saved in step with the reader's own stack.
class EmfRecorder final : public Recorder {
public:
    // A description ends in two terminators, of which its own last one counts as the first: both
    // "a" and "a\0" become "a\0\0". An empty one stays empty, and Finish then writes no offset for
    // it.
    EmfRecorder(const tagRECT* frame, std::u16string_view description, const DeviceTraits& traits)
        : m_description(description), m_dpi(traits.dpi) {
        if (frame)
            m_frame = *frame;
        if (!m_description.empty()) {
            if (m_description.back() != u'\0')
                m_description.push_back(u'\0');
            m_description.push_back(u'\0');
        }
    }

    bool Draw(const State& state, const Shape& shape) override;
    bool Draw(const State& state, const Blit& blit) override;
    bool Draw(const State& state, const Text& text) override;
    bool DrawPixel(const State& state, tagPOINT point, COLORREF color) override;
    bool FloodFill(const State& state, tagPOINT point, COLORREF color, uint32_t type) override;
    void Saved() override;
    void Restored(int count) override;

    std::vector<uint8_t> Finish() override;

private:
    /// Starts a record, whose size End fills in.
    void Begin(uint32_t type) {
        // Only one start is remembered, so records cannot nest: anything that may emit, such as a
        // Sync method, has to run before Begin or after End.
        m_start = m_body.size();
        m_body.Put(EMR{type, 0});
    }
    void End() {
        // Padding comes before the size is taken, so the size covers it: a head of 8 bytes and 10
        // bytes of data give a record of 20. It also keeps the next record aligned.
        m_body.PadTo(4);
        m_body.PutAt(m_start + 4, static_cast<uint32_t>(m_body.size() - m_start));
        ++m_records;
    }
    // The values are written in argument order, each at the size of its own type, so the argument
    // types are the record's layout. That is why constants are spelled as uint32_t{0} and not as a
    // plain 0.
    template <typename... Values>
    void Emit(uint32_t type, const Values&... values) {
        Begin(type);
        (m_body.Put(values), ...);
        End();
    }

    void Include(const std::optional<tagRECT>& box);
    // `written` has to be a field of m_written: the assignment in the call keeps the recorder's
    // picture of the reader true, and saves and restores carry it along.
    void SetMode(uint32_t type, uint32_t& written, uint32_t value) {
        if (written != value)
            Emit(type, written = value);
    }
    void SyncModes(const State& state);
    void SyncClip(const State& state);
    void SyncPen(const State& state);
    void SyncBrush(const State& state);
    void SyncFont(const LOGFONTW& font);
    /// Whether the selection is of the object, selecting it again where a restore left that in doubt.
    bool StillSelected(Selection& selection, const void* object, int64_t detail) {
        // On false nothing has been emitted, and the caller has to create or pick the object and
        // call Select.
        if (selection.object.get() != object || selection.detail != detail)
            return false;
        // The flag is cleared as it is read, so one restore causes at most one extra selection.
        // `selected` is written and not `index`, so that a stock object comes back too.
        if (std::exchange(selection.selectAgain, false))
            Emit(EMR_SELECTOBJECT, selection.selected);
        return true;
    }
    /// Selects what the record before it made, and deletes what that displaces.
    void Select(Selection& selection, std::shared_ptr<const void> object, int64_t detail, uint32_t index,
                std::optional<uint32_t> stock = std::nullopt);
    uint32_t NewIndex();
    void WritePath(PathView path);
    void WriteDib(const PackedDib& dib, size_t headSize);

    std::optional<tagRECT> m_frame;
    std::u16string m_description;
    tagSIZE m_dpi;
    ByteWriter m_body;
    size_t m_start = 0;
    // Counts the records in m_body; the header is added to it in Finish.
    uint32_t m_records = 0;
    // Union of the boxes drawn so far, half-open, in device pixels. It has no value until
    // something is drawn.
    std::optional<tagRECT> m_bounds;
    // Entry i tells whether index i is taken. Index 0 belongs to the metafile itself and is never
    // handed out, which lets 0 mean a stock object elsewhere. The list never shrinks, so its size
    // is the handle count for the header.
    std::vector<bool> m_usedIndices{true};

    Written m_written;
    std::vector<Written> m_saved;  ///< Innermost last.
};

void EmfRecorder::Include(const std::optional<tagRECT>& box) {
    if (!box)
        return;
    if (!m_bounds) {
        m_bounds = box;
        return;
    }
    m_bounds = tagRECT{std::min(m_bounds->left, box->left), std::min(m_bounds->top, box->top),
                       std::max(m_bounds->right, box->right), std::max(m_bounds->bottom, box->bottom)};
}

void EmfRecorder::SyncModes(const State& state) {
    // Only state common to all draws is brought up to date here. Pen, brush, font, fill mode,
    // stretch mode and text alignment are left to the draws that use them, so unused changes cost
    // no records.
    SyncClip(state);
    SetMode(EMR_SETROP2, m_written.mixMode, state.mixMode);
    SetMode(EMR_SETBKMODE, m_written.backgroundMode, state.backgroundMode);
    SetMode(EMR_SETBKCOLOR, m_written.backgroundColor, state.backgroundColor);
    SetMode(EMR_SETTEXTCOLOR, m_written.textColor, state.textColor);
    SetMode(EMR_SETICMMODE, m_written.colorMatching, static_cast<uint32_t>(state.colorMatching));
    SetMode(EMR_SETLAYOUT, m_written.layout, state.layout);
    if (m_written.brushOrigin != state.brushOrigin)
        Emit(EMR_SETBRUSHORGEX, m_written.brushOrigin = state.brushOrigin);
    // The file keeps a whole number.
    SetMode(EMR_SETMITERLIMIT, m_written.miterLimit,
            static_cast<uint32_t>(std::min(Round(state.miterLimit), INT32_MAX)));
}

void EmfRecorder::SyncClip(const State& state) {
    // Clips are compared by address, not by content: an equal clip in another object is written
    // again, which costs space but changes nothing.
    if (state.clip == m_written.clip && !m_written.clipAgain)
        return;
    m_written.clip = state.clip;
    m_written.clipAgain = false;
    const Clip* clip = state.clip.get();
    // A region size of 0 with RGN_COPY takes the clip away. This differs from an empty clip, which
    // goes through the rectangle branch below with a header and no rectangles, and hides
    // everything.
    if (!clip) {
        Emit(EMR_EXTSELECTCLIPRGN, uint32_t{0}, uint32_t{RGN_COPY});
        return;
    }
    if (clip->path) {
        // The fill mode decides what counts as inside the path when it becomes the clip, so it has
        // to be in force first. It is tracked in the same field as for shapes, and the next fill
        // sets it back if it needs another.
        SetMode(EMR_SETPOLYFILLMODE, m_written.fillMode, clip->fillMode);
        Emit(EMR_BEGINPATH);
        WritePath(*clip->path);
        Emit(EMR_ENDPATH);
        Emit(EMR_SELECTCLIPPATH, uint32_t{RGN_COPY});
        return;
    }
    std::vector<tagRECT> rects;
    for (const Area::Band& band : clip->area.bands()) {
        // Edges come in pairs of left and right: a band with edges 10, 20, 30, 40 gives two
        // rectangles, 10 to 20 and 30 to 40, both of the band's height.
        for (size_t i = 0; i + 1 < band.edges.size(); i += 2)
            rects.push_back({band.edges[i], band.top, band.edges[i + 1], band.bottom});
    }
    // The region's header takes 32 bytes and a rectangle 16, so two rectangles give 64. The size
    // leaves out the fields of the record itself.
    const auto size = static_cast<uint32_t>(sizeof(RGNDATAHEADER) + rects.size() * sizeof(tagRECT));
    Begin(EMR_EXTSELECTCLIPRGN);
    m_body.Put(size);
    m_body.Put(uint32_t{RGN_COPY});
    m_body.Put(RGNDATAHEADER{sizeof(RGNDATAHEADER), RDH_RECTANGLES, static_cast<uint32_t>(rects.size()),
                             static_cast<uint32_t>(rects.size() * sizeof(tagRECT)), clip->area.box()});
    for (const tagRECT& rect : rects)
        m_body.Put(rect);
    End();
}

uint32_t EmfRecorder::NewIndex() {
    const auto free = std::ranges::find(m_usedIndices, false);
    // The lowest free index is reused: with 0 and 2 taken it is 1, and with none free it is the
    // old size of the list. It has to be computed before push_back, which can invalidate the
    // iterator.
    const auto index = static_cast<uint32_t>(free - m_usedIndices.begin());
    if (free == m_usedIndices.end())
        m_usedIndices.push_back(true);
    else
        *free = true;
    return index;
}

void EmfRecorder::Select(Selection& selection, std::shared_ptr<const void> object, int64_t detail, uint32_t index,
                         std::optional<uint32_t> stock) {
    // The new object is selected before the old one is deleted, because an object still selected
    // cannot be deleted.
    Emit(EMR_SELECTOBJECT, stock ? kStockObjectFlag | *stock : index);
    // An object that a saved state holds stays until that state is restored.
    if (selection.index &&
        std::ranges::none_of(m_saved, [&](const Written& saved) { return saved.Holds(selection.index); })) {
        // Skipped while a saved state holds the index; Restored then deletes it once the last
        // state that holds it is gone. Freeing it earlier would let NewIndex give the number to
        // another object while the reader still needs the old one.
        Emit(EMR_DELETEOBJECT, selection.index);
        m_usedIndices[selection.index] = false;
    }
    // A stock object keeps index 0, so nothing tries to delete it, while `selected` keeps its
    // flagged number for selecting it again.
    selection = {std::move(object), detail, stock ? 0 : index, stock ? kStockObjectFlag | *stock : index};
}

void EmfRecorder::SyncPen(const State& state) {
    const Pen& pen = *state.pen;
    const bool geometric = pen.type == OBJ_EXTPEN && (pen.record.lopnStyle & PS_GEOMETRIC);
    // A cosmetic extended pen is one pixel wide whatever its record says; other pens take their
    // width from the state, rounded to pixels. It is computed before the comparison, since a
    // changed width alone calls for a new pen.
    const auto width = pen.type == OBJ_EXTPEN && !geometric ? 1 : Saturate<int32_t>(Round(state.PenWidth()));
    if (StillSelected(m_written.pen, &pen, width))
        return;
    if (const auto stock = StockIndexOf(pen))
        return Select(m_written.pen, state.pen, width, 0, stock);

    // A wide pen of either kind goes out as a geometric one, which readers size by their own mapping; the plain kind
    // has round caps and joins, and no pattern.
    const uint32_t index = NewIndex();
    // A plain pen 3 pixels wide goes out as PS_GEOMETRIC | PS_SOLID with width 3; one of width 1
    // or less keeps its own style, dashes included, in the simpler record below. The four zeros
    // after the index say that no bitmap comes with the pen.
    if (pen.type == OBJ_EXTPEN || width > 1) {
        const uint32_t style = pen.type == OBJ_EXTPEN     ? pen.record.lopnStyle
                               : pen.pattern() == PS_NULL ? PS_NULL
                                                          : PS_GEOMETRIC | PS_SOLID;
        Emit(EMR_EXTCREATEPEN, index, uint32_t{0}, uint32_t{0}, uint32_t{0}, uint32_t{0}, style,
             static_cast<uint32_t>(width), uint32_t{BS_SOLID}, pen.record.lopnColor, uint32_t{0}, uint32_t{0});
    } else {
        LOGPEN record = pen.record;
        // The pen's own width is in logical units, but the file is played with the identity
        // mapping, so the width in pixels replaces it.
        record.lopnWidth = {width, 0};
        Emit(EMR_CREATEPEN, index, record);
    }
    Select(m_written.pen, state.pen, width, index);
}

void EmfRecorder::SyncBrush(const State& state) {
    const Brush& brush = *state.brush;
    if (StillSelected(m_written.brush, &brush, 0))
        return;
    if (const auto stock = StockIndexOf(brush))
        return Select(m_written.brush, state.brush, 0, 0, stock);

    const uint32_t index = NewIndex();
    if (brush.record.lbStyle == BS_PATTERN && brush.pattern) {
        const Bitmap& pattern = *brush.pattern;
        // A one-bit pattern has its own record, because a monochrome brush takes the text and
        // background colors in force when it is used, and not colors of its own.
        const bool mono = pattern.depth() == 1;
        const PackedDib dib = PackDib(pattern, pattern.bounds(), kBlackColorRef, kWhiteColorRef);
        Begin(mono ? EMR_CREATEMONOBRUSH : EMR_CREATEDIBPATTERNBRUSHPT);
        m_body.Put(index);
        m_body.Put(uint32_t{DIB_RGB_COLORS});
        // The two pattern brush records have the same fields, so one size serves both.
        WriteDib(dib, sizeof(EMRCREATEDIBPATTERNBRUSHPT));
        End();
    } else {
        Emit(EMR_CREATEBRUSHINDIRECT, index, brush.record);
    }
    Select(m_written.brush, state.brush, 0, index);
}

void EmfRecorder::SyncFont(const LOGFONTW& font) {
    // The record is compared first because StillSelected can emit a selection, which must not
    // happen when another font is about to replace this one.
    if (m_written.fontRecord == font && StillSelected(m_written.font, nullptr, 0))
        return;
    m_written.fontRecord = font;
    const uint32_t index = NewIndex();
    Emit(EMR_EXTCREATEFONTINDIRECTW, index, font);
    Select(m_written.font, nullptr, 0, index);
}

/// The offsets and sizes of the bitmap, which follows them at once.
void EmfRecorder::WriteDib(const PackedDib& dib, size_t headSize) {
    // Offsets count from the start of the record, so `headSize` is the whole fixed part, with the
    // type, the size and the four fields written here. The caller must have written all that
    // precedes them. A head of 32 bytes and an info of 48 put the info at 32 and the bits at 80.
    const auto infoAt = static_cast<uint32_t>(headSize);
    const auto bitsAt = static_cast<uint32_t>(headSize + dib.info.size());
    m_body.Put(infoAt);
    m_body.Put(static_cast<uint32_t>(dib.info.size()));
    m_body.Put(bitsAt);
    m_body.Put(static_cast<uint32_t>(dib.bits.size()));
    m_body.Put(dib.info);
    m_body.Put(dib.bits);
}

// Gathers neighboring segments of one kind into one record: two lines followed by a cubic become a
// move, a polyline of 2 points and a Bezier of 3.
void EmfRecorder::WritePath(PathView path) {
    std::vector<tagPOINT> run;
    bool runOfCubics = false;
    const auto flush = [&] {
        if (run.empty())
            return;
        // The short form takes 4 bytes a point instead of 8, but a single point outside 16 bits
        // forces the long form on the whole run.
        const bool small = std::ranges::all_of(run, Fits16);
        Begin(runOfCubics ? (small ? EMR_POLYBEZIERTO16 : EMR_POLYBEZIERTO)
                          : (small ? EMR_POLYLINETO16 : EMR_POLYLINETO));
        m_body.Put(Inclusive(*PointsBox(run, 0)));
        m_body.Put(static_cast<uint32_t>(run.size()));
        for (const tagPOINT point : run) {
            if (small)
                m_body.Put(POINTS{static_cast<int16_t>(point.x), static_cast<int16_t>(point.y)});
            else
                m_body.Put(point);
        }
        End();
        run.clear();
    };
    for (const Subpath& subpath : Subpaths(path)) {
        Emit(EMR_MOVETOEX, subpath.points.front());
        for (const Segment& segment : subpath.segments()) {
            // The flush has to come before runOfCubics changes, because it picks the record type
            // by the kind of the points gathered so far.
            if (segment.isCubic() != runOfCubics)
                flush();
            runOfCubics = segment.isCubic();
            // The segment's first point is where the previous one ended, or the point moved to,
            // and the reader is already there.
            for (size_t i = 1; i < segment.size(); ++i)
                run.push_back(segment.points[i]);
        }
        // The gathered points have to go out before the figure is closed and before the next
        // subpath moves the position.
        flush();
        if (subpath.closed() && subpath.hasSegments())
            Emit(EMR_CLOSEFIGURE);
    }
}

bool EmfRecorder::Draw(const State& state, const Shape& shape) {
    // A null brush or pen turns its half of the shape off. This also picks the final record, so a
    // shape with a null pen becomes a plain fill.
    const bool fill = shape.fill && state.brush->record.lbStyle != BS_NULL;
    const bool stroke = shape.stroke && state.pen->pattern() != PS_NULL;
    if (!fill && !stroke)
        return true;
    SyncModes(state);
    if (fill) {
        SyncBrush(state);
        SetMode(EMR_SETPOLYFILLMODE, m_written.fillMode, state.fillMode);
    }
    if (stroke)
        SyncPen(state);

    // A stroke reaches beyond the points, so the box grows by the pen's width, and by at least 1
    // for thinner pens.
    const auto box = PointsBox(shape.path.points, stroke ? std::max(state.PenWidth(), 1.0) : 0);
    // An empty path draws nothing, and has no bounds to write.
    if (!box)
        return true;
    Include(box);
    Emit(EMR_BEGINPATH);
    WritePath(shape.path);
    Emit(EMR_ENDPATH);
    Emit(fill && stroke ? EMR_STROKEANDFILLPATH : fill ? EMR_FILLPATH : EMR_STROKEPATH, Inclusive(*box));
    return true;
}

/// One side of a blit cut to the source's pixels: the source edges rise, and the destination's carry the mirroring.
struct BlitSpan {
    int32_t source0, source1, destination0, destination1;
};

// Source -10 to 90 on destination 0 to 200, with a source 50 wide, has scale 2 and is cut to
// source 0 to 50 on destination 20 to 120. Mirrored, as 90 to -10, it gives destination 180 to 80.
std::optional<BlitSpan> CutToSource(int32_t source0, int32_t source1, int32_t destination0, int32_t destination1,
                                    int32_t size) {
    if (source0 > source1) {
        std::swap(source0, source1);
        std::swap(destination0, destination1);
    }
    // Equal source edges make this scale meaningless, but then the cuts leave nothing and the
    // function returns before using it.
    const double scale = double(destination1 - destination0) / (source1 - source0);
    const int32_t cut0 = std::max(source0, 0);
    const int32_t cut1 = std::min(source1, size);
    if (cut0 >= cut1)
        return std::nullopt;
    return BlitSpan{cut0, cut1, Saturate<int32_t>(Round(destination0 + (cut0 - source0) * scale)),
                    Saturate<int32_t>(Round(destination0 + (cut1 - source0) * scale))};
}

bool EmfRecorder::Draw(const State& state, const Blit& blit) {
    SyncModes(state);
    SetMode(EMR_SETSTRETCHBLTMODE, m_written.stretchMode, state.stretchMode);
    if (blit.readsBrush())
        SyncBrush(state);
    const tagRECT& to = blit.destination;
    // A mirrored destination has its edges in reverse, so they are put in order before they join
    // the bounds.
    Include(OrderedRect(to));

    if (!blit.readsSource() || !blit.source) {
        EMRBITBLT record{};
        record.rclBounds = Inclusive(m_bounds.value_or(tagRECT{}));
        record.xDest = to.left;
        record.yDest = to.top;
        record.cxDest = to.right - to.left;
        record.cyDest = to.bottom - to.top;
        record.dwRop = blit.operation;
        record.xformSrc = {1, 0, 0, 1, 0, 0};
        Begin(EMR_BITBLT);
        // Begin has already written the type and size, so the copy starts behind the record's EMR
        // part.
        m_body.Put(std::span(reinterpret_cast<const uint8_t*>(&record) + sizeof(EMR), sizeof record - sizeof(EMR)));
        End();
        return true;
    }

    const tagRECT& from = blit.sourceRect;
    const auto across = CutToSource(from.left, from.right, to.left, to.right, blit.source->size().cx);
    const auto down = CutToSource(from.top, from.bottom, to.top, to.bottom, blit.source->size().cy);
    // A narrow destination can round to no pixels at all; there is nothing to draw then, which
    // counts as success.
    if (!across || !down || across->destination0 == across->destination1 || down->destination0 == down->destination1)
        return true;
    const PackedDib dib = PackDib(*blit.source, {across->source0, down->source0, across->source1, down->source1},
                                  state.textColor, state.backgroundColor);
    EMRSTRETCHDIBITS record{};
    record.xDest = across->destination0;
    record.yDest = down->destination0;
    record.cxDest = across->destination1 - across->destination0;
    record.cyDest = down->destination1 - down->destination0;
    // A mirrored blit has a negative extent but needs ordered bounds: destination 180 to 80 gives
    // cxDest -100 and bounds from 80 to 179.
    record.rclBounds =
        Inclusive({std::min(record.xDest, across->destination1), std::min(record.yDest, down->destination1),
                   std::max(record.xDest, across->destination1), std::max(record.yDest, down->destination1)});
    // The packed bitmap holds only the cut part, so xSrc and ySrc stay 0.
    record.cxSrc = across->source1 - across->source0;
    record.cySrc = down->source1 - down->source0;
    record.offBmiSrc = sizeof record;
    record.cbBmiSrc = static_cast<uint32_t>(dib.info.size());
    record.offBitsSrc = static_cast<uint32_t>(sizeof record + dib.info.size());
    record.cbBitsSrc = static_cast<uint32_t>(dib.bits.size());
    record.iUsageSrc = DIB_RGB_COLORS;
    record.dwRop = blit.operation;
    Begin(EMR_STRETCHDIBITS);
    m_body.Put(std::span(reinterpret_cast<const uint8_t*>(&record) + sizeof(EMR), sizeof record - sizeof(EMR)));
    m_body.Put(dib.info);
    m_body.Put(dib.bits);
    End();
    return true;
}

bool EmfRecorder::Draw(const State& state, const Text& text) {
    SyncModes(state);
    SyncFont(text.font);
    SetMode(EMR_SETTEXTALIGN, m_written.textAlignment, TA_BASELINE | TA_LEFT);

    int64_t width = 0;
    for (const int32_t advance : text.advances)
        width += advance;
    const int64_t height = std::abs(int64_t{text.font.lfHeight});
    // An estimate from the advances and the font's height, not from the glyphs: the full height
    // above the baseline and half of it below. Origin (100, 50), height 20 and advances adding up
    // to 60 give {100, 30, 161, 61}. Advances adding up to less than zero extend it to the left.
    const tagRECT box{Saturate(std::min<int64_t>(text.origin.x, text.origin.x + width)),
                      Saturate(int64_t{text.origin.y} - height),
                      Saturate(std::max<int64_t>(text.origin.x, text.origin.x + width) + 1),
                      Saturate(int64_t{text.origin.y} + height / 2 + 1)};
    Include(box);

    const auto count = static_cast<uint32_t>(text.units.size());
    const auto stringAt = static_cast<uint32_t>(sizeof(EMREXTTEXTOUTW));
    // Two bytes a character, rounded up to a multiple of 4: 5 characters take 12 bytes. This has
    // to match the padding written after the string, or the reader looks for the advances in the
    // wrong place.
    const uint32_t advancesAt = stringAt + (count * 2 + 3) / 4 * 4;
    EMREXTTEXTOUTW record{};
    record.rclBounds = Inclusive(box);
    record.iGraphicsMode = GM_COMPATIBLE;
    record.emrtext = {text.origin,    count,     stringAt, text.glyphIndices ? ETO_GLYPH_INDEX : 0,
                      {0, 0, -1, -1}, advancesAt};
    Begin(EMR_EXTTEXTOUTW);
    m_body.Put(std::span(reinterpret_cast<const uint8_t*>(&record) + sizeof(EMR), sizeof record - sizeof(EMR)));
    for (const char16_t unit : text.units)
        m_body.Put(static_cast<uint16_t>(unit));
    m_body.PadTo(4);
    // The reader expects one advance for each character, so missing ones are written as 0.
    for (size_t i = 0; i < count; ++i)
        m_body.Put(i < text.advances.size() ? text.advances[i] : int32_t{0});
    End();
    return true;
}

bool EmfRecorder::DrawPixel(const State& state, tagPOINT point, COLORREF color) {
    SyncModes(state);
    Include(PointsBox(std::span(&point, 1), 1));
    Emit(EMR_SETPIXELV, point, color);
    return true;
}

bool EmfRecorder::FloodFill(const State& state, tagPOINT point, COLORREF color, uint32_t type) {
    SyncModes(state);
    SyncBrush(state);
    // What it covers is known only where it is played, so the bounds take its starting pixel.
    Include(PointsBox(std::span(&point, 1), 1));
    Emit(EMR_EXTFLOODFILL, point, color, type);
    return true;
}

void EmfRecorder::Saved() {
    Emit(EMR_SAVEDC);
    // This copies what the file has in force, not the context's state. Changes the context made
    // since its last draw are not in it, and the next draw writes them if they still differ.
    m_saved.push_back(m_written);
}

void EmfRecorder::Restored(int count) {
    // The count is held to the saves on record. With 3 saved and a count of 2, two restores are
    // emitted, the middle state becomes current and one save is left.
    const auto back = static_cast<size_t>(std::clamp<int>(count, 0, static_cast<int>(m_saved.size())));
    if (back == 0)
        return;
    // One level at a time, as every reader takes it.
    for (size_t i = 0; i < back; ++i)
        Emit(EMR_RESTOREDC, int32_t{-1});
    // The objects that only the states given up held go out of use.
    std::vector<uint32_t> held{m_written.pen.index, m_written.brush.index, m_written.font.index};
    // Starts one past the state being returned to, whose objects stay in use. This has to be
    // gathered before m_written is replaced below.
    for (size_t i = m_saved.size() - back + 1; i < m_saved.size(); ++i)
        held.insert(held.end(), {m_saved[i].pen.index, m_saved[i].brush.index, m_saved[i].font.index});
    m_written = std::move(m_saved[m_saved.size() - back]);
    m_saved.resize(m_saved.size() - back);
    // The reader has the saved state back; what it holds is written again before it is used, for readers that
    // restore only part of it.
    for (Selection* selection : {&m_written.pen, &m_written.brush, &m_written.font})
        selection->selectAgain = selection->object != nullptr || selection->index != 0;
    m_written.clipAgain = true;
    // No mode or color used here has this value, so the next SetMode for each finds a difference
    // and writes it.
    for (uint32_t* mode :
         {&m_written.fillMode, &m_written.mixMode, &m_written.backgroundMode, &m_written.backgroundColor,
          &m_written.textColor, &m_written.stretchMode, &m_written.textAlignment})
        *mode = UINT32_MAX;
    // One object may be held by several of the states given up; it must be deleted only once.
    std::ranges::sort(held);
    held.erase(std::unique(held.begin(), held.end()), held.end());
    // Deletion follows the restores, when the reader no longer has these objects selected. An
    // index that the state now current or an outer save holds is kept.
    for (const uint32_t index : held) {
        if (index && !m_written.Holds(index) &&
            std::ranges::none_of(m_saved, [&](const Written& saved) { return saved.Holds(index); })) {
            Emit(EMR_DELETEOBJECT, index);
            m_usedIndices[index] = false;
        }
    }
}

std::vector<uint8_t> EmfRecorder::Finish() {
    // Saves that the context left open are closed, so that they balance.
    Restored(static_cast<int>(m_saved.size()));
    // No palette entries, their offset, and the record's size once more as its last field, so that
    // it can be found from the end of the file.
    Emit(EMR_EOF, uint32_t{0}, uint32_t{sizeof(EMREOF) - 4}, uint32_t{sizeof(EMREOF)});

    const tagSIZE micrometers{Saturate<int32_t>(Round(kReferencePixels.cx * kMicrometersPerInch / m_dpi.cx)),
                              Saturate<int32_t>(Round(kReferencePixels.cy * kMicrometersPerInch / m_dpi.cy))};
    // The frame is in hundredths of a millimeter, hence the division by 10: at 96 dpi, 192 pixels
    // make 5080, which is 2 inches.
    const auto toFrame = [&](int32_t pixels, int axis) {
        return Saturate<int32_t>(Round(
            pixels *
            (axis ? double(micrometers.cy) / kReferencePixels.cy : double(micrometers.cx) / kReferencePixels.cx) / 10));
    };
    const tagRECT drawn = m_bounds.value_or(tagRECT{0, 0, 0, 0});

    ENHMETAHEADER header{};
    header.iType = EMR_HEADER;
    // With nothing drawn the bounds are empty in the inclusive sense, the right edge one less than
    // the left; {0, 0, 0, 0} would mean one pixel.
    header.rclBounds = m_bounds ? Inclusive(drawn) : tagRECT{0, 0, -1, -1};
    header.rclFrame = m_frame.value_or(
        tagRECT{toFrame(drawn.left, 0), toFrame(drawn.top, 1), toFrame(drawn.right, 0), toFrame(drawn.bottom, 1)});
    header.dSignature = ENHMETA_SIGNATURE;
    header.nVersion = ENHMETA_VERSION;
    // The count takes in the header and the end record, so it can be read only after EMR_EOF is
    // emitted.
    header.nRecords = m_records + 1;
    header.nHandles = static_cast<uint16_t>(std::min<size_t>(m_usedIndices.size(), UINT16_MAX));
    header.nDescription = static_cast<uint32_t>(m_description.size());
    header.offDescription = m_description.empty() ? 0 : sizeof header;
    header.szlDevice = kReferencePixels;
    header.szlMillimeters = {Saturate<int32_t>(Round(micrometers.cx / 1000.0)),
                             Saturate<int32_t>(Round(micrometers.cy / 1000.0))};
    header.szlMicrometers = micrometers;

    ByteWriter out;
    out.Put(header);
    for (const char16_t unit : m_description)
        out.Put(static_cast<uint16_t>(unit));
    out.PadTo(4);
    const auto headerSize = static_cast<uint32_t>(out.size());
    // The header record includes the padded description, so its size, and the size of the file
    // with it, is known only now.
    out.PutAt(offsetof(ENHMETAHEADER, nSize), headerSize);
    out.PutAt(offsetof(ENHMETAHEADER, nBytes), static_cast<uint32_t>(headerSize + m_body.size()));
    out.Put(m_body.bytes);
    return std::move(out.bytes);
}

}  // namespace
}  // namespace vek::dc

using namespace vek::dc;

HDC CreateEnhMetaFileW(HDC reference, const tagRECT* frame, std::u16string_view description) {
    const auto model = Find<Context>(reference);
    // A null reference is allowed and gives default device traits; a handle that is not null but
    // names no context fails.
    if (reference && !model)
        return nullptr;
    return CreateRecordingContext(
        OBJ_ENHMETADC, std::make_unique<EmfRecorder>(frame, description, model ? model->traits : vek::DeviceTraits{}),
        reference);
}

HENHMETAFILE CloseEnhMetaFile(HDC dc) {
    return CloseRecording<EnhMetafile>(dc, OBJ_ENHMETADC);
}
