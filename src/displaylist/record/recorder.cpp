// The back end that records the message stream into a classic display-list file.
#include "displaylist/record/recorder.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "filter/mesh_image.h"
#include "port/image_box.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/clipping_region.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/color_context.h"
#include "vekgfx/core/payload/document.h"
#include "vekgfx/core/payload/drawing_state.h"
#include "vekgfx/core/payload/effects.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/core/payload/keyed_block.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/core/payload/table.h"
#include "vekgfx/fill/hatch.h"
#include "vekgfx/fill/shape_curves.h"
#include "vekgfx/image/handle.h"
#include "vekgfx/mesh/mesh_drawing.h"
#include "vekgfx/outline/pen.h"
#include "vekgfx/outline/port_outline.h"
#include "vekgfx/port/effect_id.h"
#include "vekgfx/port/extent_port.h"
#include "vekgfx/port/message_id.h"
#include "vekgfx/port/request_id.h"
#include "vekplatform/color/tint.h"
#include "vekplatform/curve/bspline.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/curve/shapes.h"
#include "vekplatform/math/rect.h"

namespace {

// A box of no width or height still counts as filled, so a vertical hairline with left equal to
// right adds to an extent. Boxes run upward here, with top the larger value. The inverted box
// {INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX} is empty and is also the neutral start for growing
// by minimum and maximum.
bool IsEmpty(const tagRECT& box) {
    return box.left > box.right || box.bottom > box.top;
}

// Converting a double outside the range of int32_t is undefined, so the value is held to the range
// before the cast.
int32_t Clamped(double value) {
    return static_cast<int32_t>(std::clamp(value, double{INT32_MIN}, double{INT32_MAX}));
}

/// The upward box of the corners of `box` mapped by `matrix`.
tagRECT TransformedBox(const MATRIX& matrix, const tagRECT& box) {
    // Four corners are needed because a turn or a skew can make any of them the outermost. A
    // quarter turn that takes (x, y) to (-y, x) maps the box left 0, top 10, right 20, bottom 0 to
    // left -10, top 20, right 0, bottom 0.
    const TamMath::Vector2d corners[] = {
        matrix.TransformPoint(TamMath::Vector2d{double(box.left), double(box.top)}),
        matrix.TransformPoint(TamMath::Vector2d{double(box.right), double(box.top)}),
        matrix.TransformPoint(TamMath::Vector2d{double(box.left), double(box.bottom)}),
        matrix.TransformPoint(TamMath::Vector2d{double(box.right), double(box.bottom)}),
    };
    double left = corners[0].x, right = corners[0].x, top = corners[0].y, bottom = corners[0].y;
    for (const TamMath::Vector2d& corner : corners) {
        left = std::min(left, corner.x);
        right = std::max(right, corner.x);
        bottom = std::min(bottom, corner.y);
        top = std::max(top, corner.y);
    }
    // Rounded outwards, so that the whole-number box still covers the mapped one: a left of 0.2
    // becomes 0 and a right of 10.2 becomes 11.
    return {Clamped(std::floor(left)), Clamped(std::ceil(top)), Clamped(std::ceil(right)), Clamped(std::floor(bottom))};
}

/// The box of what a region lets through; a band is unbounded across it.
tagRECT RegionBox(const UDIRGN& region) {
    // The axis that a band leaves free spans the whole int32_t range, so intersecting with the box
    // leaves that axis as it was.
    switch (region.kind) {
        case UDIRGN::Kind::XRange: return {region.range.low, INT32_MAX, region.range.high, INT32_MIN};
        case UDIRGN::Kind::YRange: return {INT32_MIN, region.range.high, INT32_MAX, region.range.low};
        case UDIRGN::Kind::Rectangle: {
            return TamMath::Upward(region.rect.ToRect());
        }
        // The points of the path count whatever their node type, so a control point off the curve
        // may make the box larger than the drawn path. A path without points leaves the inverted
        // start box, which IsEmpty reports as empty.
        case UDIRGN::Kind::Path: {
            tagRECT box{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};
            for (const tagPOINT& point : std::span(region.path.points, region.path.count)) {
                box.left = std::min(box.left, point.x);
                box.right = std::max(box.right, point.x);
                box.bottom = std::min(box.bottom, point.y);
                box.top = std::max(box.top, point.y);
            }
            return box;
        }
        // A region of another kind gives the empty box, so it neither grows an extent nor lets
        // anything through.
        default: return {INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};
    }
}

/// The path of a shape, as the fallback for readers without wide lines draws it; empty when it has none.
struct ShapeCurve {
    // Runs in step with types: one point for each node type. An empty pair means that there is
    // nothing to stroke or fill.
    std::vector<tagPOINT> points;
    std::vector<NODETYPE> types;
};

// Copies the nodes out of the payload. If either array is missing the curve is empty, and
// WriteWideLineFallback then writes its mark with nothing behind it.
ShapeCurve CurveOf(const UDI_POLYCURVE& curve) {
    if (!curve.points || !curve.nodeTypes)
        return {};
    return {{curve.points, curve.points + curve.count}, {curve.nodeTypes, curve.nodeTypes + curve.count}};
}

ShapeCurve CurveOf(const UDI_RECTANGLE& rectangle) {
    // The buffers start at the largest node count that a rectangle can need and are cut down to
    // the count that was really produced.
    ShapeCurve curve{std::vector<tagPOINT>(kMaxRectangleNodes), std::vector<NODETYPE>(kMaxRectangleNodes)};
    const int32_t count = UUTL_CreateRectangle(rectangle.centerX, rectangle.centerY, rectangle.width, rectangle.height,
                                               rectangle.cornerRadius, rectangle.rotation, kMaxRectangleNodes,
                                               curve.points.data(), curve.types.data());
    // A negative count from the builder is taken as no nodes, as a cast of it to size_t would ask
    // for a huge vector.
    curve.points.resize(static_cast<size_t>(std::max(count, 0)));
    curve.types.resize(curve.points.size());
    return curve;
}

// Works as the rectangle does: a buffer of the largest size, filled by the shape builder, then cut
// to the count returned. The start and end angles and the pie setting go in as well, so that an
// arc or a pie gets its own path rather than that of the full ellipse.
ShapeCurve CurveOf(const UDI_ELLIPSE& ellipse) {
    ShapeCurve curve{std::vector<tagPOINT>(kMaxPieNodes), std::vector<NODETYPE>(kMaxPieNodes)};
    const int32_t count = UUTL_CreateEllipse(ellipse.centerX, ellipse.centerY, ellipse.width, ellipse.height, 0, 0,
                                             ellipse.startAngle, ellipse.endAngle, 0, ellipse.pie, ellipse.rotation,
                                             kMaxPieNodes, curve.points.data(), curve.types.data());
    curve.points.resize(static_cast<size_t>(std::max(count, 0)));
    curve.types.resize(curve.points.size());
    return curve;
}

/// Grows `box` by half the pen of `outline`, rounded up, on every side.
void GrowByHalfPen(tagRECT& box, const TOV_OUTLINE* outline) {
    if (!outline || outline->IsNone())
        return;
    // Adding one before halving rounds odd widths up: a pen of 5 gives 3, a pen of 4 gives 2. The
    // sum is made in 64 bits, so the widest pen does not overflow.
    const int64_t half = (int64_t{COUTL_GetPenWidthFromOutline(outline)} + 1) / 2;
    const auto moved = [](int64_t value) {
        return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    };
    // Top grows upward and bottom downward. With a half pen of 3 the box left 0, top 10, right 20,
    // bottom 0 becomes left -3, top 13, right 23, bottom -3. A side near the end of the int32_t
    // range stops there instead of wrapping round.
    box = {moved(box.left - half), moved(box.top + half), moved(box.right + half), moved(box.bottom - half)};
}

// Drops the fraction towards zero on both sides of the origin: 7 at a scale of 0.5 gives 3, and -7
// gives -3. The clamp keeps the cast defined when a scale above one carries the value out of
// range.
int32_t ScaledTruncated(int32_t value, double scale) {
    const double scaled = std::trunc(value * scale);
    return static_cast<int32_t>(std::clamp(scaled, double{INT32_MIN}, double{INT32_MAX}));
}

}  // namespace

// Opens the file's outer chunk and writes a header whose closing values are still unknown; Finish
// fills them in. The writer is given the recorder's own tables, so a procedure or image that the
// writer enters while writing a record is found by FlushPending afterwards.
CBUDIRecorder::CBUDIRecorder(UDI_BUDI_PORT_PARAM& params)
    : m_tables(std::make_unique<CBUDIXRefTables>()),
      m_extentPort(this),
      m_notes(params.notes),
      m_keywords(params.keywords) {
    // The classic file is always written in the machine's own byte order.
    params.byteOrder = budi::kByteOrderNative;
    m_callbacks = params.callbacks;
    if (params.colorContext)
        m_documentColors = *params.colorContext;
    // Anything but an explicit request for 32-bit coordinates gives the short form, which many of
    // the tests below ask about through Is16Bit.
    const bool form16 = params.coordinateForm != UDI_BUDI_PORT_PARAM::kCoordinates32;
    m_writer = std::make_unique<CBUDIWriter>(params.stream, budi::kByteOrderNative, *m_tables, form16);

    UDI_RC result = m_writer->OpenRiff(budi::kChunkFile);
    uint32_t headerField = 0;
    if (result == UDIRC_OK)
        result = m_writer->WriteFileHeader(&headerField);
    // The document frame is pushed whatever the writes gave. It is the outermost frame, which
    // gathers the record count and the extent of the pages for Finish.
    PushStructure(StructureFrame::kDocument, headerField + 4);

    const tagRECT& extent = params.previewExtent;
    // A preview extent of four zeros means that none was given. No extent chunk is then written,
    // and m_extentOffset keeps its initial value for the master index.
    const bool hasExtent = extent.left != 0 || extent.top != 0 || extent.right != 0 || extent.bottom != 0;
    if (result == UDIRC_OK && hasExtent) {
        // The extent goes out as raw longs, so the scale to the file's coordinates is applied here
        // by hand. The casts to unsigned keep the bits of negative values.
        const double scale = m_writer->GetCoordScale();
        const uint32_t values[] = {static_cast<uint32_t>(ScaledTruncated(extent.left, scale)),
                                   static_cast<uint32_t>(ScaledTruncated(extent.top, scale)),
                                   static_cast<uint32_t>(ScaledTruncated(extent.right, scale)),
                                   static_cast<uint32_t>(ScaledTruncated(extent.bottom, scale))};
        result = m_writer->OpenChunk(budi::kChunkExtent, &m_extentOffset);
        if (result == UDIRC_OK)
            result = m_writer->WriteLongs(values);
        if (result == UDIRC_OK)
            result = m_writer->PopChunk(budi::kChunkExtent);
    }
    // A constructor returns no code, so a failure is remembered in m_failure and comes back from
    // Destroy. Whatever went wrong is reported as a failed write.
    Note(result == UDIRC_OK ? UDIRC_OK : UDIRC_WRITEFAILED);
}

// Does not run Finish. The tables, the index and the header's closing values reach the file
// through Destroy, so that call has to come before the recorder goes away.
CBUDIRecorder::~CBUDIRecorder() = default;

// Takes the result of most messages on its way out. The first real failure stays in m_failure and
// later ones do not replace it, so Destroy can tell that the file is incomplete even if the caller
// ignored the message's own result.
UDI_RC CBUDIRecorder::Note(UDI_RC result) {
    // A record that failed half way is dropped whole, so that the file stays framed.
    if (result != UDIRC_OK && m_writer)
        m_writer->AbandonRecords();
    // A message that was not handled is no failure of the file: the shape was declined before
    // anything was written, and the caller may send it in another way.
    if (result != UDIRC_OK && result != UDIRC_NOTHANDLED && m_failure == UDIRC_OK)
        m_failure = result;
    return result;
}

// The stack m_structures holds what is open, outermost first: the document, pages, layers, groups,
// clips and procedures, and between them the transforms and mappings that bear on what is drawn
// inside. The offset says where the begin record or chunk lies, for the end record to refer to.
void CBUDIRecorder::PushStructure(uint32_t kind, uint32_t offset) {
    StructureFrame frame;
    frame.kind = kind;
    frame.groupCount = m_groupCount;
    frame.offset = offset;
    m_structures.push_back(frame);
}

// Finds the innermost frame that counts records and gathers an extent; transform and mapping
// frames do neither. The pointer goes into the vector, so it must not be kept across a push or an
// erase.
CBUDIRecorder::StructureFrame* CBUDIRecorder::CurrentFrame() {
    const auto found = std::find_if(m_structures.rbegin(), m_structures.rend(),
                                    [](const StructureFrame& frame) { return !frame.IsTransform(); });
    return found == m_structures.rend() ? nullptr : &*found;
}

// Takes out the innermost frame of a kind, which need not be the last one: transforms pushed after
// it stay where they are. Its records are added to the frame around it, which also gains one
// child. If a page has counted 2 records and a layer with 5 is closed, the page then has 7 records
// and one child more.
std::optional<CBUDIRecorder::StructureFrame> CBUDIRecorder::PopStructure(uint32_t kind, bool mergeExtent) {
    const auto found = std::find_if(m_structures.rbegin(), m_structures.rend(),
                                    [kind](const StructureFrame& frame) { return frame.kind == kind; });
    if (found == m_structures.rend())
        return std::nullopt;
    // Copied before the erase, which destroys the element that found points at.
    const StructureFrame frame = *found;
    // The base of a reverse iterator lies one past its element, so the step back makes the erase
    // hit the frame that was found.
    m_structures.erase(std::prev(found.base()));
    // Looked up after the erase, so that it yields the surrounding frame and not the one being
    // closed. The document frame has none around it and is returned as it is.
    StructureFrame* outer = CurrentFrame();
    if (!outer)
        return frame;
    ++outer->childCount;
    outer->recordCount += frame.recordCount;
    // Goes through ExtendExtent, so a transform that lies between the two frames is applied to the
    // box on its way out.
    if (mergeExtent && !IsEmpty(frame.box))
        ExtendExtent(frame.box);
    return frame;
}

// Starts from the innermost frame, for a box in the coordinates that hold at this moment.
void CBUDIRecorder::ExtendExtent(const tagRECT& box) {
    ExtendExtentBelow(m_structures.size(), box);
}

// Carries a box outwards from the frame at depth - 1, through the transforms it meets, to the
// first frame that keeps an extent, and stops there. Frames further out get their share when that
// frame is closed. With a scale by 2 inside a scale by 3, a width of 1 reaches the page as 6.
void CBUDIRecorder::ExtendExtentBelow(size_t depth, const tagRECT& box) {
    tagRECT mapped = box;
    // Skips the frames at or above depth. With 5 frames and a depth of 3 it steps over two and
    // starts at index 2.
    const auto below = m_structures.rbegin() + static_cast<ptrdiff_t>(m_structures.size() - depth);
    for (auto frame = below; frame != m_structures.rend(); ++frame) {
        if (frame->IsTransform()) {
            // An empty box must not be mapped: TransformedBox takes the minimum and maximum of its
            // corners, which would turn an inverted box into a real and possibly huge one.
            if (!IsEmpty(mapped))
                mapped = TransformedBox(frame->matrix, mapped);
            continue;
        }
        tagRECT& extent = frame->box;
        extent.left = std::min(extent.left, mapped.left);
        extent.right = std::max(extent.right, mapped.right);
        extent.top = std::max(extent.top, mapped.top);
        extent.bottom = std::min(extent.bottom, mapped.bottom);
        return;
    }
}

// Adds one record to the innermost counting frame. Where the call stands next to a push or a pop
// decides whether a begin or end record belongs to the structure itself or to the one around it.
void CBUDIRecorder::Count() {
    if (StructureFrame* frame = CurrentFrame())
        ++frame->recordCount;
}

// The flag gathers in m_pageFlags while a page or procedure is open and goes out with its end
// record, as effects may turn up long after the begin record was written.
void CBUDIRecorder::NoteVisualEffects(const DISPATTRIB* bundle) {
    if (bundle && !bundle->CurrentVisuals().empty())
        m_pageFlags |= kPageVisualEffects;
}

// Drops a transform without merging anything. What was drawn under it was already mapped through
// its matrix when it was added to an extent.
void CBUDIRecorder::RemoveTransformFrame(uint32_t kind) {
    const auto found = std::find_if(m_structures.rbegin(), m_structures.rend(),
                                    [kind](const StructureFrame& frame) { return frame.kind == kind; });
    if (found != m_structures.rend())
        m_structures.erase(std::prev(found.base()));
}

UDI_RC CBUDIRecorder::BeginPage(bool automatic, const UDIBeginPageStruct* page) {
    if (m_page != 0) {
        // This form of test, used throughout, rests on UDIRC_OK being zero: any other code leaves
        // at once.
        if (const UDI_RC result = EndPage())
            return result;
    }
    // The flags start anew for each page, so nothing noted on the page before leaks in. A mapping
    // that is still in force is flagged again below.
    m_pageFlags = automatic ? kPageBegunAutomatically : 0;
    // Transforms and mappings may outlive a page or come before it, so the page's begin record
    // carries the ones in force. The last entry of m_globalTransforms is already the product of
    // the nested ones.
    const MATRIX transform = m_globalTransforms.empty() ? MATRIX() : m_globalTransforms.back();
    const BUDIMapping* mapping = m_mappings.empty() ? nullptr : &m_mappings.back();
    if (mapping)
        m_pageFlags |= kPageMapped;
    uint16_t number = 0;
    uint32_t chunkOffset = 0;
    if (m_writer->WriteBeginPage(m_pageFlags, transform, mapping, page, number, chunkOffset) != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    PushStructure(StructureFrame::kPage, chunkOffset);
    m_page = number;
    // Comes after the push, so the begin record is counted in the page itself.
    Count();
    return UDIRC_OK;
}

// Called ahead of most drawing and state records, so that a caller who sends no begin-page message
// still gets a page. A non-zero m_section stands for an open procedure or image section, which
// must not get a page inside it.
UDI_RC CBUDIRecorder::EnsurePage() {
    // What a procedure holds belongs to the procedure.
    if (m_page != 0 || m_procedureDepth > 0 || m_section != 0)
        return UDIRC_OK;
    return BeginPage(true, nullptr);
}

// A fill without a picture passes. A picture needs a draw function of its own or the caller's
// drawVector, since WriteVectorProcedure has no other way to draw it.
bool CBUDIRecorder::CanDrawPicture(const TOV_FILL* fill) const {
    const TOV_VECTORFILL* picture = fill ? fill->GetPicture() : nullptr;
    return !picture || picture->draw || m_callbacks.drawVector;
}

// Opens the chunk of a procedure and makes it the innermost structure. The caller must hold on to
// the old m_section and put it back, as neither this method nor EndProcedure does so.
UDI_RC CBUDIRecorder::BeginProcedure(uint32_t kind, uint16_t number, uint32_t& chunkOffset) {
    // The flags of the page around it are set aside, so that effects or transforms inside the
    // procedure mark the procedure and not the page. EndProcedure brings them back.
    m_savedPageFlags.push_back(m_pageFlags);
    m_pageFlags = 0;
    if (m_writer->WriteBeginProcedure(number, chunkOffset) != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    BUDIProcEntry* entry = m_tables->procedures.GetNumbered(number);
    if (!entry)
        return UDIRC_WRITEFAILED;
    // Setting the offset now takes the entry off the pending list. Shapes drawn into the procedure
    // call FlushPending themselves, and would otherwise find this same entry and begin it again
    // without end.
    entry->storedValue = chunkOffset;
    // Unlike a page's, the begin record is not among those the procedure counts: its end record is.
    PushStructure(StructureFrame::kProcedure, chunkOffset);
    // From here EnsurePage begins no page, and EndProcedure can tell that it closes the kind that
    // was opened.
    m_section = kind;
    return UDIRC_OK;
}

// Closes the clips still open inside, writes the end record with what the frame gathered, and then
// the list of references that the content made. The kind must match the one given to
// BeginProcedure.
UDI_RC CBUDIRecorder::EndProcedure(uint32_t kind, uint16_t number) {
    if (m_section != kind || m_savedPageFlags.empty())
        return UDIRC_WRITEFAILED;
    if (const UDI_RC result = CloseClipRegions(StructureFrame::kProcedure, false, true))
        return result;
    // Counted while the procedure's frame is still on the stack, so the end record falls to the
    // procedure.
    Count();
    // A procedure is drawn where it is used: its content adds nothing to what lies around it.
    const auto found = std::find_if(m_structures.rbegin(), m_structures.rend(), [](const StructureFrame& frame) {
        return frame.kind == StructureFrame::kProcedure;
    });
    if (found == m_structures.rend())
        return UDIRC_WRITEFAILED;
    const StructureFrame frame = *found;
    // PopStructure is not used here because it would add the record count and the box to the
    // structure around the procedure.
    m_structures.erase(std::prev(found.base()));
    // It is a structure closed inside the one around it all the same.
    if (StructureFrame* outer = CurrentFrame())
        ++outer->childCount;
    BUDIClosingValues values;
    values.flags = m_pageFlags;
    // A procedure that drew nothing stores a box of zeros, not the inverted limits that the frame
    // may hold.
    values.box = IsEmpty(frame.box) ? tagRECT{} : frame.box;
    values.childCount = frame.childCount;
    values.recordCount = frame.recordCount;
    if (m_writer->WriteEndProcedure(frame.offset, values) != UDIRC_OK ||
        m_writer->WriteReferenceList(budi::kKindProcedure, 0, number) != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    // The outer page goes on with its own flags, as if the procedure had not come between.
    m_pageFlags = m_savedPageFlags.back();
    m_savedPageFlags.pop_back();
    return UDIRC_OK;
}

// The common ending of picture and hatch procedures. A drawn value of 0 means that the draw
// function failed, and the procedure is then not given an end record.
UDI_RC CBUDIRecorder::EndPatternProcedure(uint16_t number, int drawn, uint32_t outerSection) {
    if (drawn == 0)
        return UDIRC_WRITEFAILED;
    if (m_procedureDepth == 0)
        return UDIRC_BADNESTING;
    --m_procedureDepth;
    const UDI_RC ended = EndProcedure(budi::kProcedureVector, number);
    // Put back whatever EndProcedure returned, so that a failed ending does not leave later
    // messages believing that a section is open.
    m_section = outerSection;
    return ended;
}

UDI_RC CBUDIRecorder::WriteVectorProcedure(uint16_t number) {
    const BUDIProcEntry* entry = m_tables->procedures.GetNumbered(number);
    if (!entry)
        return UDIRC_WRITEFAILED;
    // The table keeps the draw function and the item as plain integers; here they become pointers
    // again. Both are read before anything is drawn, as the content may enter further procedures
    // in the same table.
    const auto ownDraw = reinterpret_cast<TOV_VECTORFILL::DrawFunction>(static_cast<uintptr_t>(entry->callerValues[0]));
    HMEM item = reinterpret_cast<HMEM>(static_cast<uintptr_t>(entry->handle));
    // Not always zero: a procedure can be written while another is open, and its section has to be
    // restored afterwards.
    const uint32_t outerSection = m_section;
    uint32_t chunkOffset = 0;
    if (const UDI_RC result = BeginProcedure(budi::kProcedureVector, number, chunkOffset))
        return result;
    // While the depth is above zero, Record ignores page and layer messages, so a picture that
    // begins a page of its own cannot disturb the document's.
    ++m_procedureDepth;
    // What the picture draws comes back down the chain into the open procedure.
    const TOV_CALLBACK_DATA callbacks = m_callbacks;
    IUDI* top = GetTopPort();
    int drawn = 0;
    // The picture's own function goes before the caller's. With neither, drawn stays 0 and the
    // procedure fails.
    if (ownDraw)
        drawn = ownDraw(top, item);
    else if (callbacks.drawVector)
        drawn = callbacks.drawVector(top, item, callbacks.userData);
    // Drawing runs through the whole chain and may set other callbacks on the way; the ones from
    // before are put back for the procedures that follow.
    m_callbacks = callbacks;
    return EndPatternProcedure(number, drawn, outerSection);
}

// Writes what a container shows, which the caller's drawBelowItem draws. The item handle comes
// from the table entry that WriteContainer made when the attributes were written.
UDI_RC CBUDIRecorder::WriteBelowItemProcedure(uint16_t number) {
    const BUDIProcEntry* entry = m_tables->procedures.GetNumbered(number);
    if (!entry)
        return UDIRC_WRITEFAILED;
    HMEM item = reinterpret_cast<HMEM>(static_cast<uintptr_t>(entry->handle));
    const uint32_t outerSection = m_section;
    uint32_t chunkOffset = 0;
    if (const UDI_RC result = BeginProcedure(budi::kProcedureBelowItem, number, chunkOffset))
        return result;
    // The content comes back down the chain into the open procedure; without a function nothing can draw it. Pages
    // and layers that it begins or ends are its own, not the document's.
    const TOV_CALLBACK_DATA callbacks = m_callbacks;
    ++m_procedureDepth;
    const int drawn = callbacks.drawBelowItem ? callbacks.drawBelowItem(GetTopPort(), item, callbacks.userData) : 0;
    --m_procedureDepth;
    m_callbacks = callbacks;
    // Tested after the depth and the callbacks have been restored, so that a refusal by the caller
    // does not leave them changed.
    if (drawn == 0)
        return UDIRC_WRITEFAILED;
    const UDI_RC ended = EndProcedure(budi::kProcedureBelowItem, number);
    m_section = outerSection;
    return ended;
}

// A hatch needs no function of the caller: its tile, which the writer keeps under the entry's
// handle, holds the fill, the box and the matrix, and the lines are computed here. It is stored as
// a vector procedure, like a picture.
UDI_RC CBUDIRecorder::WriteHatchProcedure(uint16_t number) {
    const BUDIProcEntry* entry = m_tables->procedures.GetNumbered(number);
    const BUDIHatchTile* found = entry ? m_writer->FindHatchTile(entry->handle) : nullptr;
    if (!found)
        return UDIRC_WRITEFAILED;
    // Released below, so the lines are drawn from copies.
    const auto fill = std::make_unique<TOV_FILL>(*found->fill);
    const tagRECT box = found->box;
    const MATRIX matrix = found->matrix;
    const uint32_t outerSection = m_section;
    uint32_t chunkOffset = 0;
    if (const UDI_RC result = BeginProcedure(budi::kProcedureVector, number, chunkOffset))
        return result;
    // Released once the procedure has really begun; if the begin failed, the tile stays with the
    // writer.
    m_writer->ReleaseHatchTile(entry->handle);
    ++m_procedureDepth;
    // The lines come back down the chain as outlined shapes, clipped to the box.
    const VekCrv::RectanglePath path = VekCrv::BuildRectangle(box);
    DISPATTRIB bundle;
    bundle.Clear();
    bundle.SetPrimaryFill(fill.get());
    IUDI* top = GetTopPort();
    const UDI_RC rendered = RenderHatchFill(top, top, static_cast<uint32_t>(path.size()), path.points.data(),
                                            path.types.data(), &bundle, &box, &matrix);
    // Turns the result code into the draw-function convention, where 0 means failure.
    return EndPatternProcedure(number, rendered == UDIRC_OK ? 1 : 0, outerSection);
}

// Writes the procedures that the records so far have named but that have no place in the file yet,
// and then the images. With marked set, each batch lies inside a page or procedure and is framed
// by a mark whose jump is filled in afterwards; between pages no mark is needed.
UDI_RC CBUDIRecorder::FlushPending(bool marked) {
    // The content that the caller draws below items comes first, then the pictures of patterns, then the hatches:
    // each kind behind a mark of its own.
    for (const uint32_t kind : {budi::kProcedureBelowItem, budi::kProcedureVector, budi::kProcedureHatch}) {
        // Moves m_firstPendingProcedure past the entries already written, then searches from there
        // for the kind. If entry 1 is written, 2 is a hatch and 3 a picture, the start moves to 2;
        // the picture pass finds 3 and the hatch pass 2. A pending entry of another kind, such as
        // a lens block that WriteStoredBlocks places at the end, holds the start back but is
        // passed over.
        const auto nextPending = [&]() -> uint16_t {
            const uint16_t count = m_tables->procedures.GetCount();
            while (m_firstPendingProcedure <= count &&
                   m_tables->procedures.GetNumbered(m_firstPendingProcedure)->storedValue != budi::kNoOffset)
                ++m_firstPendingProcedure;
            // The test for at least 1 ends the loop when the 16-bit number wraps from 65535 to 0.
            for (uint16_t number = m_firstPendingProcedure; number >= 1 && number <= count; ++number) {
                const BUDIProcEntry& entry = *m_tables->procedures.GetNumbered(number);
                if (entry.storedValue == budi::kNoOffset && entry.kind == kind)
                    return number;
            }
            return 0;
        };
        // Looked up before the mark is written, so a kind with nothing pending leaves no empty
        // mark in the file.
        uint16_t number = nextPending();
        if (number == 0)
            continue;
        uint32_t mark = 0;
        if (marked && m_writer->WriteSkipMark(mark, 0, false) != UDIRC_OK)
            return UDIRC_WRITEFAILED;
        UDI_RC result = UDIRC_OK;
        // Asks anew after each procedure and does not run over a fixed list, because drawing one
        // may enter more: a picture can hold a shape filled with another picture.
        for (; number != 0 && result == UDIRC_OK; number = nextPending()) {
            result = kind == budi::kProcedureHatch       ? WriteHatchProcedure(number)
                     : kind == budi::kProcedureBelowItem ? WriteBelowItemProcedure(number)
                                                         : WriteVectorProcedure(number);
        }
        // The unfinished record goes first, and the mark is patched even after a failure, so that
        // the jump ends behind what was really written.
        if (result != UDIRC_OK)
            m_writer->AbandonRecords();
        if (marked && m_writer->PatchLong(mark) != UDIRC_OK && result == UDIRC_OK)
            result = UDIRC_WRITEFAILED;
        // Wrong nesting is passed on as such; other failures become a failed write.
        if (result != UDIRC_OK)
            return result == UDIRC_BADNESTING ? result : UDIRC_WRITEFAILED;
    }
    // Images come last, since the procedures written above may have named further ones.
    return FlushImages(marked);
}

// Writes the bitmaps and the image files that records have named but that have no place in the
// file yet, each in a chunk list of its own, and notes the offset in the table for the index to
// use.
UDI_RC CBUDIRecorder::FlushImages(bool marked) {
    // Each table keeps the entries before its first pending one written, as entries are only ever appended.
    const auto flush = [&](auto& table, uint16_t& first, uint32_t section, auto write) {
        const uint16_t count = table.GetCount();
        // first is the number of the earliest entry not yet dealt with. With 3 entries and first
        // at 4 nothing is pending, and no mark is written.
        if (first > count)
            return UDIRC_OK;
        uint32_t mark = 0;
        if (marked && m_writer->WriteSkipMark(mark, 0, false) != UDIRC_OK)
            return UDIRC_WRITEFAILED;
        // A non-zero section keeps EnsurePage from beginning a page and WriteThumbnail from
        // writing its chunk in the middle of an image.
        const uint32_t outer = std::exchange(m_section, section);
        UDI_RC result = UDIRC_OK;
        // The step to the next entry also follows a failure, so an image that could not be written
        // is passed over and not tried again at the next flush.
        for (; first <= count && result == UDIRC_OK; ++first) {
            auto& entry = *table.GetNumbered(first);
            uint32_t offset = 0;
            // Remembered so that a failure at any nesting inside the image can close back to
            // exactly this level.
            const size_t depth = m_writer->OpenChunkCount();
            result = m_writer->OpenList(budi::kChunkImage, &offset);
            if (result == UDIRC_OK)
                result = write(entry);
            if (result == UDIRC_OK)
                result = m_writer->PopChunk(budi::kChunkImage);
            if (result == UDIRC_OK) {
                // Set after the chunk is complete, so the table does not point at an image that
                // was only partly written.
                entry.storedValue = offset;
            } else {
                // An image that fails half way stays in the file unnamed, and what follows it stays framed.
                m_writer->AbandonRecords();
                m_writer->CloseChunksTo(depth);
            }
        }
        // Restored before the mark is patched, so no way out below leaves the image section set.
        m_section = outer;
        if (marked && m_writer->PatchLong(mark) != UDIRC_OK)
            result = UDIRC_WRITEFAILED;
        return result == UDIRC_OK ? UDIRC_OK : UDIRC_WRITEFAILED;
    };
    constexpr uint32_t kSectionBitmaps = 5;
    constexpr uint32_t kSectionFiles = 8;
    // A failure among the bitmaps returns here, and the pending files wait for the next flush.
    if (const UDI_RC result = flush(m_tables->bitmaps, m_firstPendingBitmap, kSectionBitmaps,
                                    [&](BUDIMemEntry& entry) { return m_writer->WriteBitmapBlock(entry.block.get()); }))
        return result;
    return flush(m_tables->files, m_firstPendingFile, kSectionFiles, [&](BUDIFileEntry& entry) {
        // A temporary file is copied from the duplicate that the entry holds; other files are
        // written from their decoded image, in the colours of the recorder.
        if (entry.fileKind == BUDIFileEntry::kTemporaryFile)
            return m_writer->WriteTempFileData(entry.duplicate.id());
        return m_writer->WriteFileImage(entry.image.get(), entry.fileKind, m_colorContext);
    });
}

// Closes from the inside out: groups and layer, then clips, then the page. The reference lists of
// the page and its layers follow, as no more references can be added to them. Without an open page
// it does nothing, so it may be called freely at the end of the file.
UDI_RC CBUDIRecorder::EndPage() {
    if (m_page == 0)
        return UDIRC_OK;
    if (const UDI_RC result = EndLayer())
        return result;
    if (const UDI_RC result = CloseClipRegions(StructureFrame::kPage, false, true))
        return result;
    // The end record is counted in the page's frame, which PopStructure takes away next, together
    // with the box that moves on to the document.
    Count();
    const std::optional<StructureFrame> frame = PopStructure(StructureFrame::kPage);
    if (!frame)
        return UDIRC_WRITEFAILED;
    BUDIClosingValues values;
    values.flags = m_pageFlags;
    values.box = IsEmpty(frame->box) ? tagRECT{} : frame->box;
    values.childCount = frame->childCount;
    values.recordCount = frame->recordCount;
    // The number is kept aside because m_page is cleared before the writes: even if one of them
    // fails, the page no longer counts as open. EndLayer, which looks its layer up by m_page, has
    // already run.
    const uint16_t page = m_page;
    m_page = 0;
    if (m_writer->WriteEndPage(frame->offset, values) != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    if (m_writer->WriteReferenceList(budi::kKindPage, 0, page) != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    const BUDIPageEntry* entry = m_tables->pages.GetNumbered(page);
    const uint16_t layers = entry && entry->layers ? entry->layers->GetCount() : 0;
    // Layers are numbered from 1 within their page, so the layer list is named by both numbers.
    for (uint16_t layer = 1; layer <= layers; ++layer) {
        if (m_writer->WriteReferenceList(budi::kKindLayer, page, layer) != UDIRC_OK)
            return UDIRC_WRITEFAILED;
    }
    // The page is closed, so what is still pending stands between pages and needs no mark.
    return FlushPending(false);
}

// Keeps the context in m_ownContext for the first page. If the creator named document colours,
// those replace the colours of the message while its other fields stay.
UDI_RC CBUDIRecorder::SetColorContext(const UDI_COLORCONTEXT& context) {
    m_ownContext = context;
    if (m_documentColors)
        m_ownContext->context = *m_documentColors;
    // The context waits for the first page; once that has begun, each new context is written where it comes.
    if (!m_firstPageBegun || !m_contextPending)
        return UDIRC_OK;
    // Reached when the first page had no valid context to write and Record therefore set
    // m_contextPending. RecordState drops the record if no content is open.
    return RecordState([&] { return m_writer->WriteColorContext(*m_ownContext); });
}

// Takes the same way as the message does. There is no result to return, so Note remembers a
// failure for Destroy.
void CBUDIRecorder::SetOutputColorContext(const ColorSystem::ColorContext& context) {
    UDI_COLORCONTEXT record;
    record.context = context;
    Note(SetColorContext(record));
}

// A missing layout still opens the page. The layout record is counted in that page, behind its
// begin record.
UDI_RC CBUDIRecorder::BeginDocument(const UDIDocLayoutInfo* layout) {
    // The layout lies in the page that it opens; a begin-page message after it finds that page open.
    if (const UDI_RC result = EnsurePage())
        return result;
    // The short form keeps no layout, and counts only records that it holds.
    if (!layout || m_writer->Is16Bit())
        return UDIRC_OK;
    if (m_writer->WriteDocumentLayout(*layout) != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    Count();
    return UDIRC_OK;
}

UDI_RC CBUDIRecorder::BeginLayer(const UDIBeginLayerStruct* layer) {
    // Layers do not nest: beginning one ends the one before it, with the groups still open in it.
    if (const UDI_RC result = EndLayer())
        return result;
    // Must come before m_page is used below, as the layer is numbered within its page.
    if (const UDI_RC result = EnsurePage())
        return result;
    // A missing name is an empty one, which the page's table replaces by a name of its own when it is taken.
    const std::u16string_view name = layer && layer->name ? std::u16string_view(layer->name) : std::u16string_view();
    uint16_t number = 0;
    uint32_t offset = 0;
    const MATRIX transform = m_globalTransforms.empty() ? MATRIX() : m_globalTransforms.back();
    const BUDIMapping* mapping = m_mappings.empty() ? nullptr : &m_mappings.back();
    if (m_writer->WriteBeginLayer(m_page, name, transform, mapping, layer, m_colorContext, number, offset) != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    m_layer = number;
    PushStructure(StructureFrame::kLayer, offset);
    // The page's own reference list names its layers, and WriteReferenceList writes that list out
    // when the page ends.
    if (m_tables->AddItem(budi::kKindPage, 0, m_page, {budi::kItemTableReference, budi::kKindLayer, number}) !=
        UDIRC_OK)
        return UDIRC_WRITEFAILED;
    // The layer's frame is already the innermost one, so the begin record counts in the layer. Its
    // total reaches the page when the layer is closed.
    Count();
    return UDIRC_OK;
}

UDI_RC CBUDIRecorder::EndLayer() {
    // Groups still open end with the layer, even when no layer was begun. Each call takes away
    // either an open group or a refused one, so the loop comes to an end.
    while (m_groupCount > 0) {
        if (const UDI_RC result = EndGroup())
            return result;
    }
    // Refused groups left at the outermost level must not swallow the end of a group in the next
    // layer.
    m_refusedGroups.clear();
    if (m_layer == 0)
        return UDIRC_OK;
    if (const UDI_RC result = CloseClipRegions(StructureFrame::kLayer, false, true))
        return result;
    Count();
    const std::optional<StructureFrame> frame = PopStructure(StructureFrame::kLayer);
    // The layer counts as closed from here on, whatever comes of its end record.
    const uint16_t layer = std::exchange(m_layer, 0);
    if (!frame)
        return UDIRC_WRITEFAILED;
    // A layer that holds a lens says so, for readers that show lenses only where there are some.
    constexpr uint32_t kLayerHoldsLens = 2;
    const BUDIPageEntry* page = m_tables->pages.GetNumbered(m_page);
    const BUDILayerEntry* entry = page && page->layers ? page->layers->GetNumbered(layer) : nullptr;
    // The items of this type were entered by AddStretchBelowRecord, which notes the start of a
    // record that carries a lens in the list of the scope around it.
    const bool lens = entry && entry->items && std::ranges::any_of(entry->items->items(), [](const BUDIRefItem& item) {
                          return item.type == CBUDIWriter::kItemRecordBelow;
                      });
    return m_writer->WriteEndLayer(frame->offset, lens ? kLayerHoldsLens : 0, frame->recordCount) == UDIRC_OK
               ? UDIRC_OK
               : UDIRC_WRITEFAILED;
}

// Writes the begin record, with the object's properties when the caller gave some. The group's end
// has to come in either case, also for a group that was refused here.
UDI_RC CBUDIRecorder::BeginGroup(const OBJECT_PROP* properties) {
    UDI_RC result = EnsurePage();
    uint32_t offset = 0;
    if (result == UDIRC_OK) {
        const UDI_RC written =
            properties ? m_writer->WriteBeginGroupProps(*properties, offset) : m_writer->WriteBeginGroup(offset);
        result = written == UDIRC_OK ? UDIRC_OK : UDIRC_WRITEFAILED;
    }
    // The level at which the group was refused is noted. With one group open, a refused second one
    // stores 1; the next end at level 1 is taken as its end, and the one after that closes the
    // real group.
    if (result != UDIRC_OK) {
        // The caller still ends the group; that end must not close the group around it.
        m_refusedGroups.push_back(m_groupCount);
        return result;
    }
    ++m_groupCount;
    PushStructure(StructureFrame::kGroup, offset);
    Count();
    return UDIRC_OK;
}

// An end is matched first against the refused groups. Take A accepted, B refused at level 1 and C
// accepted inside it: the first end finds level 2 and closes C, the second finds level 1 and is
// swallowed for B, the third closes A.
UDI_RC CBUDIRecorder::EndGroup() {
    if (!m_refusedGroups.empty() && m_refusedGroups.back() == m_groupCount) {
        m_refusedGroups.pop_back();
        return UDIRC_OK;
    }
    // An end without any group open is ignored and is not an error.
    if (m_groupCount == 0)
        return UDIRC_OK;
    if (const UDI_RC result = CloseClipRegions(StructureFrame::kGroup, false, true))
        return result;
    Count();
    const std::optional<StructureFrame> frame = PopStructure(StructureFrame::kGroup);
    // Lowered before the frame is tested, so that the loop in EndLayer moves on even if the frame
    // was missing.
    --m_groupCount;
    if (!frame)
        return UDIRC_WRITEFAILED;
    BUDIClosingValues values;
    values.box = IsEmpty(frame->box) ? tagRECT{} : frame->box;
    values.childCount = frame->childCount;
    values.recordCount = frame->recordCount;
    return m_writer->WriteEndGroup(frame->offset, values) == UDIRC_OK ? UDIRC_OK : UDIRC_WRITEFAILED;
}

// Takes clips off the stack from the innermost outwards and stops at the innermost frame of the
// given kind, or goes through the whole stack with throughAll. Frames of other kinds stay in
// place. writeRemovals is off where a single clear record stands for the lot.
UDI_RC CBUDIRecorder::CloseClipRegions(uint32_t kind, bool throughAll, bool writeRemovals) {
    for (size_t i = m_structures.size(); i-- > 0;) {
        const StructureFrame& frame = m_structures[i];
        if (!throughAll && frame.kind == kind)
            break;
        if (frame.kind != StructureFrame::kClip)
            continue;
        // The erase ends the life of the reference, and MergeBandContent needs the box and the
        // band after it.
        const StructureFrame removed = frame;
        m_structures.erase(m_structures.begin() + static_cast<ptrdiff_t>(i));
        // After the erase, i is the number of frames that lay outside the clip, so the content
        // goes to the first extent below the clip's old place, and transforms pushed inside the
        // clip are not applied to it again.
        MergeBandContent(removed, i);
        if (writeRemovals && m_writer->WriteRemoveLastClipRegion() != UDIRC_OK)
            return UDIRC_WRITEFAILED;
    }
    return UDIRC_OK;
}

// Adds to the surrounding extent what was drawn in a band, cut to the band. Content from 50 to 300
// across in a band from 0 to 100 counts from 50 to 100, with its height unchanged. A clip that
// bounds both axes holds no band and returns at once, as its box was added when it began.
void CBUDIRecorder::MergeBandContent(const StructureFrame& band, size_t depth) {
    if (!band.band || IsEmpty(band.box))
        return;
    tagRECT inside = band.box;
    const tagRECT limits = RegionBox(*band.band);
    inside.left = std::max(inside.left, limits.left);
    inside.right = std::min(inside.right, limits.right);
    inside.top = std::min(inside.top, limits.top);
    inside.bottom = std::max(inside.bottom, limits.bottom);
    // Content wholly outside the band gives left beyond right, or bottom beyond top, and adds
    // nothing.
    if (!IsEmpty(inside))
        ExtendExtentBelow(depth, inside);
}

// The clip becomes a frame of its own, which collects the records and the box of what is drawn
// under it until RemoveLastClipRegion or the end of the surrounding structure closes it.
UDI_RC CBUDIRecorder::AddClipRegion(const UDI_CLIPPINGREGION* clip) {
    if (!clip || !clip->region)
        return UDIRC_NOPAYLOAD;
    if (const UDI_RC result = EnsurePage())
        return result;
    const UDIRGN& region = *clip->region;
    if (m_writer->WriteAddClipRegion(region, static_cast<uint32_t>(clip->mode)) != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    const bool band = region.kind == UDIRGN::Kind::XRange || region.kind == UDIRGN::Kind::YRange;
    const tagRECT box = RegionBox(region);
    // A band bounds only one axis, so it adds to the extent only what is drawn inside it, when it ends.
    if (!band && !IsEmpty(box))
        ExtendExtent(box);
    PushStructure(StructureFrame::kClip, budi::kNoOffset);
    // Kept for Request, which hands it out as the bounds of the innermost clip.
    m_structures.back().clipBox = box;
    // A band is described by its two limits alone, so the copy stays good after the caller's
    // region is gone.
    if (band)
        m_structures.back().band = region;
    Count();
    return UDIRC_OK;
}

UDI_RC CBUDIRecorder::RemoveLastClipRegion() {
    if (const UDI_RC result = EnsurePage())
        return result;
    // Counted before the pop, so the removal belongs to the clip's own frame. A clip with two
    // shapes holds 4 records, the add and the removal included, and passes all 4 to the structure
    // around it.
    Count();
    // The box is not merged here: drawn content may reach beyond the clip, and what counts of it
    // is settled by the clip's box or by MergeBandContent.
    const std::optional<StructureFrame> frame = PopStructure(StructureFrame::kClip, false);
    if (!frame)
        return UDIRC_WRITEFAILED;
    MergeBandContent(*frame, m_structures.size());
    return m_writer->WriteRemoveLastClipRegion() == UDIRC_OK ? UDIRC_OK : UDIRC_WRITEFAILED;
}

UDI_RC CBUDIRecorder::ClearClipping() {
    if (const UDI_RC result = EnsurePage())
        return result;
    // The kind plays no part when the whole stack is searched. No removals are written, so this
    // call has nothing that can fail.
    CloseClipRegions(StructureFrame::kDocument, true, false);
    if (m_writer->WriteClearClipping() != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    Count();
    return UDIRC_OK;
}

// The record is written first; the stack, the flag and the frame change after that has succeeded,
// so a failed write leaves the recorder as it was.
UDI_RC CBUDIRecorder::AddGlobalTransform(const MATRIX* matrix) {
    if (!matrix)
        return UDIRC_NOPAYLOAD;
    if (const UDI_RC result = EnsurePage())
        return result;
    if (m_writer->WriteGlobalTransform(matrix) != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    // Nested transforms keep their product, so that each restore goes back one step.
    m_globalTransforms.push_back(m_globalTransforms.empty() ? *matrix : *matrix * m_globalTransforms.back());
    m_pageFlags |= kPageTransformed;
    PushStructure(StructureFrame::kTransform, 0);
    // The frame holds this one matrix and not the product, because ExtendExtentBelow applies the
    // nested frames one after another; the product would count the outer transforms twice.
    m_structures.back().matrix = *matrix;
    Count();
    return UDIRC_OK;
}

UDI_RC CBUDIRecorder::RestoreGlobalTransform() {
    if (const UDI_RC result = EnsurePage())
        return result;
    // A null matrix tells the writer to record the step back instead of a new transform.
    if (m_writer->WriteGlobalTransform(nullptr) != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    // A restore without a transform in force is still recorded, but there is nothing here to take
    // back.
    if (!m_globalTransforms.empty()) {
        m_globalTransforms.pop_back();
        RemoveTransformFrame(StructureFrame::kTransform);
    }
    // The flag falls when the last nested transform has gone, not with the first restore.
    if (m_globalTransforms.empty())
        m_pageFlags &= ~kPageTransformed;
    Count();
    return UDIRC_OK;
}

UDI_RC CBUDIRecorder::PushMappingMode(const UDI_MAPPINGMODE* mapping) {
    if (!mapping || !mapping->logical || !mapping->target)
        return UDIRC_NOPAYLOAD;
    // Copied by value, as the two rectangles must outlive the message: later pages and layers
    // write the mapping into their begin records.
    const BUDIMapping rects{*mapping->logical, *mapping->target};
    // Outside a page the record would be loose bytes that no reader sees; the mapping still counts for what follows.
    if (InContent() && m_writer->WritePushMappingMode(rects) != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    m_mappings.push_back(rects);
    m_pageFlags |= kPageMapped;
    const tagRECT& from = rects.source;
    const tagRECT& to = rects.destination;
    // A source without width or height keeps the scale of that axis.
    const auto ratio = [](int64_t target, int64_t source) {
        // The quotient is taken in single precision and then widened, so its digits are those of a
        // float: 2540 over 1000 gives the float nearest to 2.54. The differences come in as 64-bit
        // values, so rectangles that span the whole range do not overflow.
        return source == 0 ? 1.0 : static_cast<double>(static_cast<float>(target) / static_cast<float>(source));
    };
    const double sx = ratio(int64_t{to.right} - to.left, int64_t{from.right} - from.left);
    const double sy = ratio(int64_t{to.top} - to.bottom, int64_t{from.top} - from.bottom);
    MATRIX matrix;
    // Maps the left and bottom of the source onto those of the destination. With a source from 0
    // to 100 and a destination from 10 to 210, the scale is 2 and the shift 10, so 50 goes to 110.
    matrix.m11 = sx;
    matrix.dx = to.left - sx * from.left;
    matrix.m22 = sy;
    matrix.dy = to.bottom - sy * from.bottom;
    PushStructure(StructureFrame::kMapping, 0);
    // Lets extents drawn under the mapping be carried out of it, just as for a global transform.
    m_structures.back().matrix = matrix;
    Count();
    return UDIRC_OK;
}

UDI_RC CBUDIRecorder::PopMappingMode() {
    if (InContent() && m_writer->WritePopMappingMode() != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    // Takes away the mapping and its frame together; the two are pushed together as well, so the
    // stacks stay in step.
    if (!m_mappings.empty()) {
        m_mappings.pop_back();
        RemoveTransformFrame(StructureFrame::kMapping);
    }
    if (m_mappings.empty())
        m_pageFlags &= ~kPageMapped;
    Count();
    return UDIRC_OK;
}

// Keeps one thumbnail for the file and refuses a second. Record returns this result without Note,
// so a refusal is an answer to the caller and does not mark the file as failed.
UDI_RC CBUDIRecorder::WriteThumbnail(const udi::Thumbnail* thumbnail) {
    // Inside a procedure or a resource section its chunk would lie inside another chunk's content.
    if (!thumbnail || thumbnail->size < 1 || !thumbnail->data || m_procedureDepth > 0 || m_section != 0)
        return UDIRC_THUMBNAILREFUSED;
    // A thumbnail lies between pages; one that comes inside a page may come again after it.
    if (m_page != 0)
        return UDIRC_OK;
    if (m_thumbnailOffset != budi::kNoOffset)
        return UDIRC_THUMBNAILREFUSED;
    const std::span<const uint8_t> data(static_cast<const uint8_t*>(thumbnail->data),
                                        static_cast<size_t>(thumbnail->size));
    uint32_t offset = 0;
    if (const UDI_RC result = m_writer->WriteThumbnail(data, offset))
        return result;
    // Set after a successful write, so a thumbnail that failed may be sent again. Finish puts the
    // offset into the file header.
    m_thumbnailOffset = offset;
    return UDIRC_OK;
}

// Frames what stands for a table or an extrusion with a jump, so that readers can skip it. The
// place of the jump is stored in the caller's part, which has to come back unchanged to
// EndMarkedPart.
UDI_RC CBUDIRecorder::BeginMarkedPart(udi::ExpandedPart* part, bool native) {
    // The kinds of content that readers may know: tables and extrusions.
    constexpr uint32_t kTableContent = 2;
    constexpr uint32_t kExtrusionContent = 3;
    if (!part)
        return UDIRC_NOPAYLOAD;
    // The message that the part stands for decides the kind of its mark; a part for any other
    // message is refused.
    const uint32_t message = part->message;
    const bool table = (message >= UDIMSG_BEGINTABLE && message <= UDIMSG_ENDTABLECELL) ||
                       message == UDIMSG_BEGINTABLECELLTEXT || message == UDIMSG_ENDTABLECELLTEXT;
    const bool extrusion = message == UDIMSG_EXTRUDE || message == UDIMSG_ID64;
    if (!table && !extrusion)
        return UDIRC_NOPAYLOAD;
    // A 16-bit reader jumps over every marked part, and that form keeps no tables, so what a filter drew in their
    // place is not marked there.
    if (!native && m_writer->Is16Bit())
        return UDIRC_OK;
    if (const UDI_RC result = EnsurePage())
        return result;
    return m_writer->WriteSkipMark(part->markOffset, table ? kTableContent : kExtrusionContent, native);
}

UDI_RC CBUDIRecorder::EndMarkedPart(const udi::ExpandedPart* part, bool native) {
    if (!part)
        return UDIRC_NOPAYLOAD;
    // The same test as at the beginning: where no mark was written, markOffset was not set, and
    // patching it would overwrite some other place in the file.
    if (!native && m_writer->Is16Bit())
        return UDIRC_OK;
    // Fills in the jump now that the end of the part is known.
    return m_writer->PatchLong(part->markOffset);
}

UDI_RC CBUDIRecorder::BeginNestedPage() {
    // A page inside a page is the content of the keyed block around it.
    if (m_blockStack.empty())
        return UDIRC_BADNESTING;
    // The block is entered a second time, so that the end of the nested page can pop one entry
    // without losing the block that still surrounds it.
    m_blockStack.push_back(m_blockStack.back());
    ++m_nestedPages;
    m_currentBlock = m_blockStack.back().blockNumber;
    return UDIRC_OK;
}

// Undoes one BeginNestedPage. It does not test the stack itself: Record and Finish call it while
// m_nestedPages is above zero.
UDI_RC CBUDIRecorder::EndNestedPage() {
    m_blockStack.pop_back();
    m_currentBlock = m_blockStack.empty() ? 0 : m_blockStack.back().blockNumber;
    --m_nestedPages;
    return UDIRC_OK;
}

// Blocks with the same key share one index and one number, so a later use of the key is recorded
// under the number of the first. The caller gets the index back in its reference.
UDI_RC CBUDIRecorder::BeginKeyedBlock(BUDITempFileRef* block) {
    if (!block)
        return UDIRC_BADPARAM;
    const uint32_t key = block->tempFileId;
    // A key of 0 stands for no key: it is not looked up, and such a block gets a new entry each
    // time.
    auto found = key == 0 ? m_keyedBlocks.end() : std::ranges::find(m_keyedBlocks, key, &KeyedBlock::key);
    if (found != m_keyedBlocks.end()) {
        m_currentBlock = found->blockNumber;
    } else {
        const auto index = static_cast<uint32_t>(m_keyedBlocks.size() + 1);
        // Indexes count from 1, following the size of the list before the push; block numbers come
        // from a counter of their own.
        m_keyedBlocks.push_back({key, index, m_nextBlockNumber++});
        found = std::prev(m_keyedBlocks.end());
    }
    // EndKeyedBlock compares this value with the block it closes, so the caller has to leave it
    // alone in between.
    block->reference = found->index;
    m_blockStack.push_back(*found);
    const UDI_RC written =
        RecordState([&] { return m_writer->WriteBeginKeyedBlock(m_blockStack.back().blockNumber, 0); });
    return written == UDIRC_OK ? UDIRC_OK : UDIRC_FAILED;
}

UDI_RC CBUDIRecorder::EndKeyedBlock(const BUDITempFileRef* block) {
    if (!block)
        return UDIRC_BADPARAM;
    if (m_blockStack.empty())
        return UDIRC_FAILED;
    // The innermost block is closed whether or not it is the one the caller names.
    const KeyedBlock ended = m_blockStack.back();
    m_blockStack.pop_back();
    UDI_RC result = UDIRC_OK;
    if (ended.index == block->reference) {
        m_currentBlock = m_blockStack.empty() ? 0 : m_blockStack.back().blockNumber;
    } else {
        // An end that names another block is reported, yet its record is still written below, so
        // begin and end records stay in balance.
        m_currentBlock = kNoBlock;
        result = UDIRC_FAILED;
    }
    if (RecordState([&] { return m_writer->WriteEndKeyedBlock(); }) != UDIRC_OK)
        return UDIRC_FAILED;
    return result;
}

UDI_RC CBUDIRecorder::RecordTablePart(UDIMSG_TYPE id, void* payload) {
    // The messages listed here are cast to their structures below, so they must bring a payload;
    // the others stand for themselves.
    const bool withPayload = id == UDIMSG_BEGINTABLE || id == UDIMSG_BEGINTABLECELL ||
                             id == UDIMSG_BEGINTABLECELLTEXT || id == UDIMSG_EXTRUDE;
    if (withPayload && !payload)
        return UDIRC_NOPAYLOAD;
    if (const UDI_RC result = EnsurePage())
        return result;
    UDI_RC written = UDIRC_OK;
    switch (id) {
        case UDIMSG_BEGINTABLE: written = m_writer->WriteBeginTable(*static_cast<const UDI_TABLE*>(payload)); break;
        case UDIMSG_BEGINTABLECELL:
            written = m_writer->WriteBeginTableCell(*static_cast<const UDI_TABLECELL*>(payload));
            break;
        case UDIMSG_BEGINTABLECELLTEXT:
            written = m_writer->WriteBeginTableCellText(*static_cast<const UDI_TABLECELLTEXT*>(payload));
            break;
        case UDIMSG_EXTRUDE:
            written = m_writer->WriteExtrude(*static_cast<const UDI_EXTRUDE*>(payload), m_colorContext);
            break;
        default: {
            // The records without operands: their codes run as the messages do.
            int16_t code = budi::BUDICMD_MESSAGE64;
            // The end of a cell's text and ID64 lie outside the common run and get their codes by
            // name. For the rest the distance is kept: the message two above UDIMSG_BEGINTABLE
            // gets the code two above BUDICMD_BEGINTABLE.
            if (id == UDIMSG_ENDTABLECELLTEXT)
                code = budi::BUDICMD_ENDTABLECELLTEXT;
            else if (id != UDIMSG_ID64)
                code = static_cast<int16_t>(budi::BUDICMD_BEGINTABLE + (id - UDIMSG_BEGINTABLE));
            written = m_writer->WriteTableMark(code);
            break;
        }
    }
    if (written != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    Count();
    return UDIRC_OK;
}

template <class Write>
UDI_RC CBUDIRecorder::RecordState(Write write) {
    // A change of state outside any content is dropped and reported as success, as there is no
    // record stream to hold it.
    if (!InContent())
        return UDIRC_OK;
    if (write() != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    // Counted after the write, so a failed record does not enter the total.
    Count();
    return UDIRC_OK;
}

// The common path of curves, rectangles and ellipses: test the attributes, open a page, write the
// fallback for wide lines, write the record through the given function, grow the extent, and write
// the pictures and images that the attributes named. A shape that is declined leaves before
// EnsurePage, so it does not open a page.
template <class Shape, class Write>
UDI_RC CBUDIRecorder::RecordShape(const Shape* shape, Write write) {
    if (!shape)
        return UDIRC_NOPAYLOAD;
    // Attributes that the file cannot hold yet are not the recorder's to draw: the shape is left out, as not handled.
    if (!CBUDIWriter::CanRecordAttributes(shape->attrib, m_writer->Is16Bit()) ||
        !CanDrawPicture(SimpleFillOrNull(shape->attrib)))
        return UDIRC_NOTHANDLED;
    if (const UDI_RC result = EnsurePage())
        return result;
    const TOV_OUTLINE* outline = SimpleOutlineOrNull(shape->attrib);
    // A missing box is written as zeros; the extent code below asks for the pointer again, so
    // these zeros do not pull the extent to the origin.
    const tagRECT box = shape->bbox ? *shape->bbox : tagRECT{};
    // The fallback comes before the native record, and its mark lets readers that know the record
    // jump over it.
    if (outline && outline->GetVaroWideline()) {
        const ShapeCurve curve = CurveOf(*shape);
        if (const UDI_RC result = WriteWideLineFallback(*shape->attrib, curve.points, curve.types, box))
            return result;
    }
    if (write(*shape, box) != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    // bbox2 goes first where the caller gave one; bbox stands in for it otherwise.
    const tagRECT* drawn = shape->bbox2 ? shape->bbox2 : shape->bbox;
    if (drawn && !IsEmpty(*drawn))
        ExtendExtent(*drawn);
    // What a curve or an ellipse covers reaches as far as its stroke, which the measuring port strokes to find.
    if constexpr (std::is_same_v<Shape, UDI_POLYCURVE> || std::is_same_v<Shape, UDI_ELLIPSE>) {
        if (outline && !outline->IsNone()) {
            // A copy is measured because the port writes its answer through bbox2, and the
            // caller's own rectangle must stay as it was.
            Shape measured = *shape;
            // Starts empty, so a measurement that finds nothing adds nothing to the extent.
            tagRECT stroked = TamMath::kEmptyRect;
            measured.bbox2 = &stroked;
            if (m_extentPort.ObjectConductor(std::is_same_v<Shape, UDI_ELLIPSE> ? UDIMSG_ELLIPSE : UDIMSG_POLYCURVE,
                                             &measured) == UDIRC_OK &&
                !IsEmpty(stroked))
                ExtendExtent(stroked);
        }
    }
    // What a rectangle covers reaches half its pen beyond its box. The record keeps the caller's box, which places
    // the fill.
    if constexpr (std::is_same_v<Shape, UDI_RECTANGLE>) {
        tagRECT stroked = box;
        GrowByHalfPen(stroked, outline);
        if (shape->bbox && !IsEmpty(stroked))
            ExtendExtent(stroked);
    }
    NoteVisualEffects(shape->attrib);
    Count();
    // The record just written may name new pictures, hatches or images. They follow it at once,
    // behind marks, since the page or procedure is still open.
    return FlushPending(true);
}

UDI_RC CBUDIRecorder::RecordBSpline(const UDI_BSPLINE* spline) {
    if (!spline)
        return UDIRC_BADPARAM;
    // Point counts above 65535 are refused before the conversion.
    if (spline->count > UINT16_MAX)
        return UDIRC_WRITEFAILED;
    const VekCrv::Polycurve bezier = VekCrv::ConvertBSplineToBezier(
        static_cast<int>(spline->count), spline->closed != 0, spline->controlPoints, spline->knots);
    if (bezier.empty())
        return UDIRC_WRITEFAILED;
    // The curve is a view of bezier's points, which therefore has to live until RecordShape has
    // returned.
    const UDI_POLYCURVE curve(spline->attrib, vek::PathView(bezier), spline->bbox, spline->bbox2);
    // The spline goes to the writer along with its converted curve, while the fallback, the extent
    // and the attribute tests work with the curve alone.
    return RecordShape(&curve, [this, spline](const UDI_POLYCURVE& converted, const tagRECT& box) {
        return m_writer->WritePolyCurve(converted, box, spline);
    });
}

UDI_RC CBUDIRecorder::RecordImage(UDI_IMAGE* image) {
    if (!image)
        return UDIRC_NOPAYLOAD;
    // Both tests come before a page is opened or a rectangle is changed, so a declined image
    // leaves the payload untouched for the stage that draws it instead.
    if (!CBUDIWriter::CanRecordImage(image->image, m_writer->Is16Bit()) ||
        !CBUDIWriter::CanRecordAttributes(image->attrib, m_writer->Is16Bit()))
        return UDIRC_NOTHANDLED;
    if (const UDI_RC result = EnsurePage())
        return result;
    // Both rectangles are kept with their top above their bottom, in the caller's payload too.
    for (tagRECT* rect : {image->imageRect, image->cropRect}) {
        // A rectangle with top 0 and bottom 100 becomes top 100 and bottom 0. The code below and
        // the writer can then rely on the upward order.
        if (rect && rect->top < rect->bottom)
            std::swap(rect->top, rect->bottom);
    }
    if (!image->imageRect)
        return UDIRC_WRITEFAILED;
    // Where the image lies: the corners of the part that is drawn, placed by the matrix about its left-bottom
    // corner.
    const tagRECT& crop = image->cropRect ? *image->cropRect : *image->imageRect;
    const MATRIX matrix = VekGfx::PlacementMatrix(*image);
    tagRECT box{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};
    for (const tagPOINT corner : {tagPOINT{crop.left, crop.bottom}, tagPOINT{crop.right, crop.bottom},
                                  tagPOINT{crop.left, crop.top}, tagPOINT{crop.right, crop.top}}) {
        // The placement may turn the image, so its box comes from all four placed corners, as in
        // TransformedBox.
        const tagPOINT placed = matrix.TransformPoint(corner);
        box.left = std::min(box.left, placed.x);
        box.right = std::max(box.right, placed.x);
        box.bottom = std::min(box.bottom, placed.y);
        box.top = std::max(box.top, placed.y);
    }
    if (m_writer->WriteImage(*image, box) != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    ExtendExtent(box);
    NoteVisualEffects(image->attrib);
    Count();
    return FlushPending(true);
}

// An image cut to a path is recorded as three steps: a clip over the path, the image itself, and
// the removal of the clip.
UDI_RC CBUDIRecorder::RecordPolyCurveImage(UDI_POLYCURVEIMAGE* image) {
    if (!image)
        return UDIRC_NOPAYLOAD;
    // RecordImage tests the same again, but by then the clip would already be in the file.
    if (!CBUDIWriter::CanRecordImage(image->image, m_writer->Is16Bit()) ||
        !CBUDIWriter::CanRecordAttributes(image->attrib, m_writer->Is16Bit()))
        return UDIRC_NOTHANDLED;
    // Refers to the points of the payload. It serves during this call alone: the clip's frame
    // keeps the box of a path and not the region.
    UDIRGN region = UDIRGN::OverPath(image->Path());
    UDI_CLIPPINGREGION clip;
    clip.region = &region;
    clip.mode = kClipModeIntersect;
    if (AddClipRegion(&clip) != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    const UDI_RC drawn = RecordImage(image);
    // The clip ends with its image, whatever became of the image.
    RemoveLastClipRegion();
    return drawn == UDIRC_OK ? UDIRC_OK : UDIRC_WRITEFAILED;
}

// Renders the mesh for readers that cannot draw one. The result is null if there is no mesh data,
// if the box misses the path, or if the file cannot hold the picture; clippedAway tells the second
// case from the others. area receives the place of the picture.
udi::ImagePtr CBUDIRecorder::MeshPicture(const UDI_MESHOBJECTDATA& mesh, tagRECT& area, bool& clippedAway) {
    clippedAway = false;
    if (!mesh.renderMesh && !mesh.model)
        return nullptr;
    // The loose box of the path, cut by the caller's box where there is one: IntersectRect narrows
    // area in place and reports whether anything is left.
    area = VekCrv::GetLooseBBox(mesh.Path().points);
    if (mesh.bbox && !TamMath::IntersectRect(area, TamMath::Upward(*mesh.bbox))) {
        clippedAway = true;
        return nullptr;
    }
    // The payload that reaches a port is a drawing; one sent straight here is made into one.
    std::optional<CMeshDrawing> made;
    // made owns the drawing that is built here and is declared outside the test, so the pointer
    // stays good until the rendering is done.
    const auto* drawing = dynamic_cast<const CMeshDrawing*>(&mesh);
    if (!drawing)
        drawing = &made.emplace(mesh.attrib, mesh.renderMesh, mesh.model, mesh.Path(), mesh.bbox);
    UDIIMG* rendered = nullptr;
    RasterizeCoonsMeshForPort(*drawing, *GetTopPort(), &rendered, &area);
    // Owned from the moment the rendering returns, so none of the ways out below can lose it.
    udi::ImagePtr picture(rendered);
    // A picture that the file cannot hold is not announced, or the record would hide the next one.
    if (picture && !CBUDIWriter::CanRecordImage(picture.get(), m_writer->Is16Bit()))
        picture.reset();
    return picture;
}

// Writes up to four things in order: the wide-line fallback, the mesh record, its picture and the
// curve of its outline. The record says whether a picture follows, so that promise has to be kept.
UDI_RC CBUDIRecorder::RecordMesh(const UDI_MESHOBJECTDATA* mesh) {
    if (!mesh)
        return UDIRC_NOPAYLOAD;
    // Only the long form keeps meshes, and only with the editable mesh that the file stores.
    if (m_writer->Is16Bit() || !mesh->model || !mesh->bbox ||
        !CBUDIWriter::CanRecordAttributes(mesh->attrib, m_writer->Is16Bit()))
        return UDIRC_NOTHANDLED;
    if (const UDI_RC result = EnsurePage())
        return result;
    const tagRECT box = *mesh->bbox;
    // Readers that draw no meshes find the mesh's picture after its record, and the curve of its outline over
    // it. The picture is made first: the record announces the two only when they follow it.
    tagRECT area{};
    bool clippedAway = false;
    const udi::ImagePtr picture = MeshPicture(*mesh, area, clippedAway);
    const TOV_OUTLINE* outline = SimpleOutlineOrNull(mesh->attrib);
    if (outline && outline->GetVaroWideline()) {
        // The mesh passes its own path here, as it has no CurveOf.
        if (const UDI_RC result =
                WriteWideLineFallback(*mesh->attrib, {mesh->points, mesh->count}, {mesh->nodeTypes, mesh->count}, box))
            return result;
    }
    // The last argument announces the picture and the curve to readers.
    if (m_writer->WriteMeshObject(*mesh, box, m_colorContext, picture != nullptr) != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    const tagRECT* drawn = mesh->bbox2 ? mesh->bbox2 : mesh->bbox;
    if (!IsEmpty(*drawn))
        ExtendExtent(*drawn);
    Count();
    if (!picture) {
        const UDI_RC flushed = FlushPending(true);
        return flushed == UDIRC_OK && clippedAway ? UDIRC_WRITEFAILED : flushed;
    }

    MATRIX identity;
    // Three separate copies, because RecordImage may swap the sides of a rectangle in place and
    // the image refers to one for each of its roles.
    tagRECT rects[] = {area, area, area};
    UDI_IMAGE image(mesh->attrib, {picture.get(), kImageKindOrdinary, &rects[1], &identity, &rects[2]}, &rects[0]);
    // Also writes out what the mesh record left pending, as RecordImage ends with a flush.
    if (RecordImage(&image) != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    // Without an outline there is no curve to lay over the picture.
    if (!outline || outline->IsNone())
        return UDIRC_OK;
    const UDI_POLYCURVE curve(mesh->attrib, mesh->Path(), mesh->bbox, mesh->bbox2);
    return RecordShape(&curve, [this](const UDI_POLYCURVE& path, const tagRECT& pathBox) {
        return m_writer->WritePolyCurve(path, pathBox);
    });
}

// Draws a wide line as ordinary shapes behind a mark. The bundle must have a primary outline,
// which both callers have tested. The shapes come back into this recorder through ObjectConductor
// while the mark is still open.
UDI_RC CBUDIRecorder::WriteWideLineFallback(const DISPATTRIB& bundle, std::span<const tagPOINT> points,
                                            std::span<const NODETYPE> types, const tagRECT& box) {
    // Marked as text, the kind of fallback that readers which know the native record jump over.
    constexpr uint32_t kTextFallback = 1;
    uint32_t mark = 0;
    if (m_writer->WriteSkipMark(mark, kTextFallback, false) != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    const TOV_OUTLINE& outline = *bundle.GetPrimaryOutline();
    const auto count = static_cast<uint32_t>(points.size());
    const auto drawOutline = [&] {
        // Nothing to stroke counts as success; otherwise the outline code sends its shapes to this
        // recorder and returns 0 on failure.
        return count == 0 || COUTL_OutlineShape(this, types.data(), points.data(), count, &outline, 1) != 0
                   ? UDIRC_OK
                   : UDIRC_FAILED;
    };
    // An outline behind the fill is drawn first and one in front last, so that the fallback
    // overlaps in the same order as the shape itself.
    UDI_RC result = outline.IsBehindFill() ? drawOutline() : UDIRC_OK;
    const TOV_FILL* fill = bundle.GetPrimaryFill();
    if (result == UDIRC_OK && count > 0 && fill && !fill->IsNone()) {
        // The fill alone, without an outline, so that it starts no fallback of its own.
        TOV_OUTLINE none;
        none.type = kOutlineNone;
        // The bundle is copied and the copy gets the empty outline; the caller's attributes keep
        // theirs for the native record that follows.
        DISPATTRIB filled(bundle);
        filled.SetPrimaryOutline(&none);
        // One copy for each box, as the curve takes pointers that can be written through and box
        // is const.
        tagRECT boxes[] = {box, box};
        UDI_POLYCURVE curve(&filled, count, points.data(), types.data(), &boxes[0], &boxes[1]);
        result = ObjectConductor(UDIMSG_POLYCURVE, &curve);
    }
    if (result == UDIRC_OK && !outline.IsBehindFill())
        result = drawOutline();
    // Patched after a failure too, so that the mark does not keep an unfinished jump; the earlier
    // failure stays the one reported.
    if (m_writer->PatchLong(mark) != UDIRC_OK && result == UDIRC_OK)
        result = UDIRC_WRITEFAILED;
    return result;
}

// The entry of the message chain, and a fence around Record: running out of memory becomes a
// result code. After an exception the recorder is broken off, and each later message gets the same
// failure without touching the file.
UDI_RC CBUDIRecorder::ObjectConductor(UDIMSG_TYPE id, void* payload) {
    // The writer is gone after Destroy, so this test has to come before anything that would use
    // it.
    if (m_destroyed)
        return UDIRC_WRITEFAILED;
    if (m_brokenOff)
        return m_failure;
    // Sets m_failure even if an earlier one was noted, unlike Note, because the file can no longer
    // be finished at all.
    const auto breakOff = [&](UDI_RC failure) {
        m_brokenOff = true;
        m_failure = failure;
        if (m_writer)
            m_writer->AbandonRecords();
        return failure;
    };
    try {
        return Record(id, payload);
    } catch (const std::bad_alloc&) {
        return breakOff(UDIRC_NOMEMORY);
    } catch (const std::length_error&) {
        // A container asked for more than its largest size throws this; it is treated as memory
        // that cannot be had.
        return breakOff(UDIRC_NOMEMORY);
    } catch (...) {
        // What the caller's callbacks throw is theirs to see.
        breakOff(UDIRC_WRITEFAILED);
        throw;
    }
}

// Sends each message to the method that records it and passes the result through Note. Messages
// that it does not know, and the state that the port keeps as well, go on to CUDIGlue.
UDI_RC CBUDIRecorder::Record(UDIMSG_TYPE id, void* payload) {
    switch (id) {
        case UDIMSG_BEGINPAGE: {
            const auto* page = static_cast<const UDIBeginPageStruct*>(payload);
            // A page with a fill of its own is drawn by the stages before this one.
            if (page && page->fill)
                return CUDIGlue::ObjectConductor(id, payload);
            // A procedure is part of a page, and holds none of its own.
            if (m_procedureDepth > 0)
                return UDIRC_OK;
            // A begin-page message while a page is open is not a new page but content of a keyed
            // block; without such a block the nesting is wrong.
            if (m_page != 0)
                return BeginNestedPage();
            if (m_section != 0)
                return UDIRC_OK;
            if (const UDI_RC result = Note(BeginPage(false, page)))
                return result;
            // The lines below run once per file, at the first page that a message begins.
            if (m_firstPageBegun)
                return UDIRC_OK;
            // The first page holds the file's colour context, or waits for one.
            m_firstPageBegun = true;
            // The context goes behind the begin record of the page just opened, where RecordState
            // finds content to write into.
            if (m_ownContext && m_ownContext->context.IsValid())
                return Note(RecordState([&] { return m_writer->WriteColorContext(*m_ownContext); }));
            m_contextPending = true;
            return UDIRC_OK;
        }
        case UDIMSG_ENDPAGE:
            if (m_procedureDepth > 0)
                return UDIRC_OK;
            // Ends match the innermost begin, so nested pages are used up before the real page
            // ends.
            if (m_nestedPages > 0)
                return EndNestedPage();
            return Note(EndPage());
        case UDIMSG_BEGINDOCUMENT: return Note(BeginDocument(static_cast<const UDIDocLayoutInfo*>(payload)));
        case UDIMSG_BEGINEXPANDED: return Note(BeginMarkedPart(static_cast<udi::ExpandedPart*>(payload), false));
        case UDIMSG_ENDEXPANDED: return Note(EndMarkedPart(static_cast<const udi::ExpandedPart*>(payload), false));
        case kMsgBeginNativePart: return Note(BeginMarkedPart(static_cast<udi::ExpandedPart*>(payload), true));
        case kMsgEndNativePart: return Note(EndMarkedPart(static_cast<const udi::ExpandedPart*>(payload), true));
        case kMsgBeginKeyedBlock: return Note(BeginKeyedBlock(static_cast<BUDITempFileRef*>(payload)));
        case kMsgEndKeyedBlock: return Note(EndKeyedBlock(static_cast<const BUDITempFileRef*>(payload)));
        case UDIMSG_BEGINLAYER:
            // The layers of what a keyed block or a procedure holds are not the document's.
            if (m_currentBlock != 0 || m_procedureDepth > 0)
                return UDIRC_OK;
            return Note(BeginLayer(static_cast<const UDIBeginLayerStruct*>(payload)));
        // The same condition as for the begin, so that an ignored begin is not answered by a real
        // end.
        case UDIMSG_ENDLAYER: return m_currentBlock != 0 || m_procedureDepth > 0 ? UDIRC_OK : Note(EndLayer());
        case UDIMSG_BEGINGROUP: return Note(BeginGroup(static_cast<const OBJECT_PROP*>(payload)));
        case UDIMSG_ENDGROUP: return Note(EndGroup());
        case UDIMSG_POLYCURVE:
            return Note(RecordShape(static_cast<const UDI_POLYCURVE*>(payload),
                                    [this](const UDI_POLYCURVE& curve, const tagRECT& box) {
                                        return m_writer->WritePolyCurve(curve, box);
                                    }));
        case UDIMSG_RECTANGLE:
            return Note(RecordShape(static_cast<const UDI_RECTANGLE*>(payload),
                                    [this](const UDI_RECTANGLE& rectangle, const tagRECT& box) {
                                        return m_writer->WriteRectangle(rectangle, box);
                                    }));
        case UDIMSG_ELLIPSE:
            return Note(RecordShape(static_cast<const UDI_ELLIPSE*>(payload),
                                    [this](const UDI_ELLIPSE& ellipse, const tagRECT& box) {
                                        return m_writer->WriteEllipse(ellipse, box);
                                    }));
        case UDIMSG_BSPLINE: return Note(RecordBSpline(static_cast<const UDI_BSPLINE*>(payload)));
        case UDIMSG_IMAGE: return Note(RecordImage(static_cast<UDI_IMAGE*>(payload)));
        case UDIMSG_POLYCURVEIMAGE: return Note(RecordPolyCurveImage(static_cast<UDI_POLYCURVEIMAGE*>(payload)));
        case UDIMSG_MESHOBJECT: return Note(RecordMesh(static_cast<const UDI_MESHOBJECTDATA*>(payload)));
        case UDIMSG_ADDCLIPPINGREGION: return Note(AddClipRegion(static_cast<const UDI_CLIPPINGREGION*>(payload)));
        case UDIMSG_REMOVELASTCLIPPINGREGION: return Note(RemoveLastClipRegion());
        case UDIMSG_CLEARCLIPPING: return Note(ClearClipping());
        case UDIMSG_ADDGLOBALTRANSFO: return Note(AddGlobalTransform(static_cast<const MATRIX*>(payload)));
        case UDIMSG_RESTORELASTGLOBALTRANSFO: return Note(RestoreGlobalTransform());
        case UDIMSG_PUSHMAPPINGMODE: return Note(PushMappingMode(static_cast<const UDI_MAPPINGMODE*>(payload)));
        case UDIMSG_POPMAPPINGMODE: return Note(PopMappingMode());
        case UDIMSG_SETDRAWMODE:
        case UDIMSG_SETFILLMODE: {
            // The port keeps the mode as well; a failed record is reported all the same.
            const auto mode = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(payload));
            const UDI_RC written = Note(RecordState([&] {
                return id == UDIMSG_SETDRAWMODE ? m_writer->WriteDrawMode(mode) : m_writer->WriteFillMode(mode);
            }));
            // Called even if the record failed, so the port's own mode follows the caller; the
            // failed write goes first in the answer.
            const UDI_RC kept = CUDIGlue::ObjectConductor(id, payload);
            return written != UDIRC_OK ? written : kept;
        }
        case UDIMSG_PUSHTINT: {
            if (!payload)
                return UDIRC_NOPAYLOAD;
            // Copied out of the payload before the writer is called.
            const TINT tint = *static_cast<const TINT*>(payload);
            return Note(RecordState([&] { return m_writer->WritePushTint(tint, m_colorContext); }));
        }
        case UDIMSG_POPTINT: return Note(RecordState([&] { return m_writer->WritePopTint(); }));
        case UDIMSG_PUSHSNAPMODE: {
            const auto snap = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(payload));
            return Note(RecordState([&] { return m_writer->WritePushSnapMode(snap); }));
        }
        case UDIMSG_POPSNAPMODE: return Note(RecordState([&] { return m_writer->WritePopSnapMode(); }));
        case UDIMSG_ID86: {
            const auto value = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(payload));
            return Note(RecordState([&] { return m_writer->WriteMessage86(value); }));
        }
        case UDIMSG_ID87: return Note(RecordState([&] { return m_writer->WriteMessage87(); }));
        case UDIMSG_SETSOURCECOLORCONTEXT: {
            if (!payload)
                return UDIRC_NOPAYLOAD;
            // The recorder keeps its context first; only when that has gone well is the glue told.
            if (const UDI_RC written = Note(SetColorContext(*static_cast<const UDI_COLORCONTEXT*>(payload))))
                return written;
            // The glue converts into the document's colours when the creator named them.
            if (m_documentColors) {
                UDI_COLORCONTEXT document{*m_documentColors};
                return CUDIGlue::ObjectConductor(id, &document);
            }
            return CUDIGlue::ObjectConductor(id, payload);
        }
        case UDIMSG_BEGINTABLE:
        case UDIMSG_ENDTABLE:
        case UDIMSG_BEGINTABLEROW:
        case UDIMSG_ENDTABLEROW:
        case UDIMSG_BEGINTABLECELL:
        case UDIMSG_ENDTABLECELL:
        case UDIMSG_BEGINTABLECELLTEXT:
        case UDIMSG_ENDTABLECELLTEXT:
        case UDIMSG_EXTRUDE:
        case UDIMSG_ID64: return Note(RecordTablePart(id, payload));
        case UDIMSG_THUMBNAIL: return WriteThumbnail(static_cast<const udi::Thumbnail*>(payload));
        case UDIMSG_BEGINTEXTGROUP: return Note(BeginTextGroup(static_cast<const UDI_TEXTGROUP*>(payload)));
        case UDIMSG_ENDTEXTGROUP:
        case UDIMSG_BEGINTEXTOBJECT:
        case UDIMSG_ENDTEXTOBJECT: return Note(RecordInTextGroup(id, payload));
        case UDIMSG_SETTEXTSTYLE: return Note(RecordTextStyle(static_cast<const UDI_TEXTSTYLE*>(payload)));
        case UDIMSG_DRAWCHARS: return Note(RecordDrawChars(static_cast<const UDI_DRAWCHARS*>(payload)));
        case UDIMSG_SIMPLETEXT: return Note(RecordSimpleText(static_cast<const UDI_SIMPLETEXT*>(payload)));
        case UDIMSG_BEGINTEXTSTREAM: return Note(BeginTextStream(static_cast<const UDI_TEXTSTREAM*>(payload)));
        case UDIMSG_ENDTEXTSTREAM: return Note(EndTextStream());
        case UDIMSG_BEGINPARAGRAPH: return Note(BeginParagraph(static_cast<TOV_TXT_Attributes*>(payload)));
        case UDIMSG_ENDPARAGRAPH: return Note(EndParagraph());
        case UDIMSG_CHARINFO: return Note(RecordCharInfo(static_cast<const TOV_TXT_CharInfo*>(payload)));
        case UDIMSG_CHARACTERS: return Note(RecordCharacters(static_cast<const UDI_CHARACTERS*>(payload)));
        case UDIMSG_TEXTFRAME: return Note(RecordTextFrame(static_cast<const UDI_TEXTFRAME*>(payload)));
        default: return CUDIGlue::ObjectConductor(id, payload);
    }
}

// Answers 1 for what the recorder takes as it is and 0 for what the stages above must draw in
// simpler shapes first. The record methods test attributes again, so a caller that does not ask
// gets a result of not handled instead of a wrong record.
int CBUDIRecorder::CanDoEffect(uint32_t effect, void* argument) {
    // Content that the recorder does not write yet: simple meshes, text under a lens and visual effects.
    constexpr uint32_t kNotRecorded[] = {UDIEFFECT_VISUAL, kEffectSimpleMesh, kEffectTextLens};
    // What the file cannot describe, or what the player leaves to the stages before it.
    constexpr uint32_t kNeverDrawn[] = {22, 23, 26, 32, 43, 44, 47, 48, 51, 53, 55, 56, 58, 59, 60, 64, 70, 71};
    constexpr uint32_t kNot16Bit[] = {15, 30, 31, 52, 57, 58, 59};

    // The tests run from the general to the particular: first the effects refused outright, then
    // those refused by the short form, then those that depend on their argument, and last the
    // plain list.
    if (std::ranges::find(kNotRecorded, effect) != std::end(kNotRecorded))
        return 0;
    if (m_writer && m_writer->Is16Bit() && std::ranges::find(kNot16Bit, effect) != std::end(kNot16Bit))
        return 0;
    // The short form keeps no control points: the stages above send the spline's curve.
    if (effect == kEffectBSpline)
        return m_writer && !m_writer->Is16Bit() ? 1 : 0;
    // The short form keeps an image's pixels but not its mask, and no meshes: the stages above compose masked
    // images into what the file can hold.
    if ((effect == kEffectMaskedImage || effect == kEffectSoftMask || effect == kEffectMesh) &&
        (!m_writer || m_writer->Is16Bit()))
        return 0;
    if (effect == UDIEFFECT_LENS || effect == kEffectBitmapLens) {
        // Without a writer, as after Destroy, the narrower short form is assumed.
        const bool form16 = !m_writer || m_writer->Is16Bit();
        return CBUDIWriter::CanRecordLens(static_cast<const TOV_LENS*>(argument), form16) ? 1 : 0;
    }
    // The file has no record for a group seen through a lens: the stages before this port compose the group and
    // send the result through the lens.
    if (effect == kEffectGroupLens)
        return 0;
    // A container's content is drawn into its procedure by the caller's function.
    if (effect == UDIEFFECT_CONTAINER)
        return m_callbacks.drawBelowItem ? 1 : 0;
    if (effect == UDIEFFECT_FILL) {
        const auto* fill = static_cast<const TOV_FILL*>(argument);
        // The fountain record has the older model only (no spread method, no matrix of its own): the stages
        // above draw the other fountains.
        const TamMath::BoundsT<double> unit{0, 0, 1, 1};
        // The test is made on a unit box and an identity matrix, so the answer depends on the
        // fountain alone and not on the shape it fills.
        if (fill && fill->GetType() == TovFillType::Fountain &&
            !TOVIsLegacyFountainFill(fill->GetFountain(), unit, MATRIX()))
            return 0;
        return CBUDIWriter::CanRecordFill(fill, !m_writer || m_writer->Is16Bit()) && CanDrawPicture(fill) ? 1 : 0;
    }
    if (effect == UDIEFFECT_OUTLINE) {
        const auto* outline = static_cast<const TOV_OUTLINE*>(argument);
        // No outline at all can be recorded in either form.
        if (!outline)
            return 1;
        // Wrapped in a bundle with no fill, so that the same test applies here as when a shape is
        // recorded.
        DISPATTRIB bundle(nullptr, outline);
        const bool simple = CBUDIWriter::CanRecordAttributes(&bundle, !m_writer || m_writer->Is16Bit()) &&
                            !outline->IsDashAdjusted() && !outline->HasVariableWidth();
        // Dashes with dots of zero length are declined in the short form alone.
        const bool zeroDots = outline->IsDotDashLine() && TOVDotDashWithZeroDot(outline->dashes);
        return simple && !(m_writer && m_writer->Is16Bit() && zeroDots) ? 1 : 0;
    }
    if (effect < UDIEFFECT_FILL || effect > 71)
        return 1;
    // What has not been decided above is accepted unless it is on the list.
    return std::ranges::find(kNeverDrawn, effect) != std::end(kNeverDrawn) ? 0 : 1;
}

// Answers questions from the rest of the chain. Those it has no answer for go on to CUDIGlue.
int64_t CBUDIRecorder::Request(UDI_REQUEST_TYPE id, void* a, void* b) {
    switch (static_cast<uint32_t>(id)) {
        case 17:
        case 39: return 1;
        case 42: return 0;
        // The table filter above draws what tables look like, and the file keeps the tables too.
        case UDIREQ_TABLESUPPORT:
            // Here a is a number, the effect being asked about, and not an address.
            return reinterpret_cast<uintptr_t>(a) == UDIEFFECT_TABLE ? 1 : CUDIGlue::Request(id, a, b);
        case kReqAreaImage: return AnswerAreaImage(static_cast<udi::AreaImageRequest*>(a));
        case kReqRasterPortParams:
            return DescribeRaster(static_cast<UDI_RIP_PORT_PARAM*>(a), static_cast<const tagRECT*>(b));
        case UDIREQ_GETCOLORCONTEXT:
            // The destination of the colours is the recording's own; nothing below may name another. Before any
            // context has been given there is none to name.
            if (!a || (!m_documentColors && !m_ownContext))
                return 0;
            *static_cast<const ColorSystem::ColorContext**>(a) =
                m_documentColors ? &*m_documentColors : &m_ownContext->context;
            return 1;
        case 38:
            // The box of the innermost clip in force: once a clip is removed, what lay outside it shows again.
            for (auto frame = m_structures.rbegin(); frame != m_structures.rend(); ++frame) {
                if (frame->kind != StructureFrame::kClip)
                    continue;
                // The caller may leave a out to learn just whether a clip is in force.
                if (a)
                    *static_cast<tagRECT*>(a) = frame->clipBox;
                return 1;
            }
            return 0;
        default: return CUDIGlue::Request(id, a, b);
    }
}

// Completes the file in an order where each step needs the one before: content, then the resources
// and tables that point at it, then the index that points at the tables, and last the header that
// points at the index. Destroy calls it once.
UDI_RC CBUDIRecorder::Finish() {
    // Pages begun inside the page and blocks left open end with it.
    while (m_nestedPages > 0)
        EndNestedPage();
    // End records are written only where a page is still open to hold them; the stack is emptied
    // in any case.
    while (!m_blockStack.empty()) {
        m_blockStack.pop_back();
        if (m_page != 0 && m_writer->WriteEndKeyedBlock() != UDIRC_OK)
            return UDIRC_WRITEFAILED;
    }
    m_currentBlock = 0;
    // The second flush catches what was left pending when no page was open, since EndPage then
    // returns early. The stored blocks come after it, because content drawn by a flush may carry
    // lenses that add more of them.
    if (EndPage() != UDIRC_OK || FlushPending(false) != UDIRC_OK || m_writer->WriteStoredBlocks() != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    std::array<uint32_t, budi::kMasterIndexEntries> offsets{};
    if (m_writer->WriteArrowheadResources() != UDIRC_OK || m_writer->WriteFontResources() != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    // Written after all content, so that the entries already hold the offsets of the pages,
    // procedures and images they name. The array gathers the places of the tables for the index.
    if (m_writer->WriteReferenceChunks(m_colorContext, offsets) != UDIRC_OK)
        return UDIRC_WRITEFAILED;

    if (m_writer->OpenList(budi::kChunkIndex) != UDIRC_OK || m_writer->WriteIndexChunks(offsets) != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    // The extent chunk was written by the constructor, so its place is added here, just before the
    // master index is written.
    offsets[budi::kMasterExtent] = m_extentOffset;
    const uint32_t masterIndex = m_writer->WriteMasterIndex(offsets);
    if (masterIndex == budi::kNoOffset || masterIndex < 1 || m_writer->PopChunk(budi::kChunkIndex) != UDIRC_OK)
        return UDIRC_WRITEFAILED;

    uint32_t info = 0;
    if (m_writer->OpenList(budi::kChunkInfo, &info) != UDIRC_OK || m_writer->WriteKeywords(m_keywords) != UDIRC_OK ||
        m_writer->WriteNotes(m_notes) != UDIRC_OK || m_writer->PopChunk(budi::kChunkInfo) != UDIRC_OK)
        return UDIRC_WRITEFAILED;

    // The outermost frame: by now the closed pages have added their records and boxes to it.
    const std::optional<StructureFrame> document = PopStructure(StructureFrame::kDocument);
    if (!document)
        return UDIRC_WRITEFAILED;
    const tagRECT box = IsEmpty(document->box) ? tagRECT{} : document->box;
    // Goes back to the header that the constructor wrote, as the places of the index, the info
    // list and the thumbnail were not known then.
    if (m_writer->CompleteFileHeader(masterIndex, info, m_thumbnailOffset, box, document->recordCount) != UDIRC_OK)
        return UDIRC_WRITEFAILED;
    // Closes the outer chunk that the constructor opened, so nothing may be written after it.
    return m_writer->PopChunk(budi::kChunkFile) == UDIRC_OK ? UDIRC_OK : UDIRC_WRITEFAILED;
}

// Finishes the file and lets go of the writer. The result is the first failure of the whole
// recording, so a caller that checks nothing else still learns here whether the file is complete.
// A second call gives the same answer and writes nothing.
UDI_RC CBUDIRecorder::Destroy() {
    if (m_destroyed)
        return m_failure;
    // A file that broke off is not finished from its half updated state.
    if (!m_brokenOff) {
        // Finish does not run under ObjectConductor, so it needs its own handling of memory that
        // runs out.
        try {
            Note(Finish());
        } catch (const std::bad_alloc&) {
            Note(UDIRC_NOMEMORY);
        } catch (const std::length_error&) {
            Note(UDIRC_NOMEMORY);
        }
    }
    // Set before the writer goes, so that a late message is turned away by the test in
    // ObjectConductor and does not meet a null writer.
    m_destroyed = true;
    // The writer works on the tables, so it has to go before them.
    m_writer.reset();
    m_tables.reset();
    const UDI_RC child = CUDIGlue::Destroy();
    return m_failure != UDIRC_OK ? m_failure : child;
}
