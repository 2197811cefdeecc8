// The classic-metafile player: its model of the 16-bit device context, the object table that the records fill, and
// the handlers that turn records into port messages.
//
// Points stay in logical units until a shape is sent; then one matrix takes them through the window-to-viewport
// mapping and the vertical mirror into document units, y up.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "import/metafile/shared/output.h"
#include "vekplatform/dc/metafile.h"
#include "vekplatform/raster/dib.h"
#include "vekplatform/raster/types.h"

namespace VekGfx::wmf {

using metafile::BrushRecord;
using metafile::MaskPhase;
using metafile::ObjectKind;
using metafile::PathBuffer;
using metafile::PatternBlock;
using vek::metafile::Record;

/// An object index of the metafile and where its object lies.
struct WMFObjectSlot {
    ObjectKind kind = ObjectKind::Deleted;
    uint32_t index = 0;
};

struct PenRecord {
    uint32_t style = PS_SOLID;
    int32_t widthX = 1;
    int32_t widthY = 0;
    COLORREF color = 0;
};

/// What a save copies and a restore brings back.
struct WMFDeviceState : metafile::DeviceStateBase {
    uint32_t relAbs = 1;
    uint32_t justifyRemainder = 0;
    uint32_t justifyExtra = 0;
    uint32_t charExtra = 0;
    bool matrixValid = false;
    BrushRecord brush{.color = 0xFFFFFF};
    LOGFONTW font{};
    PenRecord pen;
    tagPOINT anchor{};
    MATRIX matrix;
};

/// The state of one play: the tables that the records fill, the device state and what is waiting to be drawn.
class WMFPlayContext {
public:
    /// `resolution` is the placeable file's units to the inch, or 0 for the screen's.
    WMFPlayContext(IUDI& port, const tagRECT& destination, bool keepAspect, uint32_t resolution);
    ~WMFPlayContext();
    WMFPlayContext(const WMFPlayContext&) = delete;
    WMFPlayContext& operator=(const WMFPlayContext&) = delete;

    /// Sends the colour context; false when the port refused it.
    bool SendColorContext();

    /// One record; 0 to go on.
    uint32_t WMF2UDI_PlayRecord(const Record& record);

    /// Sends what is pending when `flush` and pops the regions that the play pushed. The result of the play, from
    /// that of the walk: a drawing that the port refused turns a success into the code of a stop there.
    uint32_t WMFEndPlayContext(uint32_t result, bool flush);

    /// The matrix from logical units to document units, brought up to date.
    const MATRIX& WMFComputeMatrix();

    const WMFDeviceState& State() const { return m_state; }

private:
    uint32_t WMFAddObjectSlot(ObjectKind kind, uint32_t index);
    uint32_t CreatePen(const Record& record);
    uint32_t WMFCreateBrush(const Record& record);
    uint32_t CreatePatternBrush(const Record& record);
    uint32_t WMFCreateFont(const Record& record);
    uint32_t SelectObject(const Record& record);
    uint32_t DeleteObject(const Record& record);
    uint32_t SaveDc();
    uint32_t RestoreDc(const Record& record);
    uint32_t WMFSetStateRecord(const Record& record);
    void SetMapMode(uint32_t mode);

    void WMFPenToOutline();
    void WMFBrushToFill();

    uint32_t DrawPoly(const Record& record, bool closed);
    uint32_t DrawPolyPolygon(const Record& record);
    uint32_t WMFDrawRectangle(const Record& record);
    uint32_t PatBlt(const Record& record);
    uint32_t DrawBitmap(const Record& record);
    /// Keeps the source rectangle of a packed one-bit bitmap as the mask, drawn where its pixels are dark.
    uint32_t KeepMask(std::span<const uint8_t> packed, const vek::DibLayout& layout, const tagRECT& source);
    uint32_t WMFTextRecord(const Record& record);
    uint32_t DrawRoundRect(const Record& record);
    uint32_t DrawEllipse(const Record& record);
    uint32_t DrawArc(const Record& record);
    uint32_t LineTo(const Record& record);
    uint32_t MoveTo(const Record& record);
    uint32_t WMFFlushPolyline();
    /// Maps and sends the shape; a mask figure, when `maskable`, is kept in place of it.
    uint32_t SendShape(PathBuffer& shape, bool filled, bool maskable = false);
    uint32_t PopClipsTo(uint32_t depth);
    uint32_t PushClip(PathBuffer& shape, UDICLIPMODE mode);
    /// Turns the pending clip rectangle into a region; 0 when none is pending.
    uint32_t WMFApplyPendingClip(UDICLIPMODE mode);
    uint32_t IntersectClipRect(const Record& record);
    uint32_t SelectClipRegion();
    uint32_t SetRop2(uint32_t operation);
    uint32_t WMFClipFromRecordedShapes();
    bool MaskSkipsShapes() const { return m_state.maskPhase == MaskPhase::FirstXor; }
    /// Keeps a figure of the mask; false when the figure is to be drawn.
    bool RecordMaskShape(const PathBuffer& shape);

    /// Remembers a refused drawing that does not stop the play.
    void NoteFailure(uint32_t result);

    /// A viewport rectangle of the file's own, in the units of the device it was made for.
    struct ViewportFrame {
        tagPOINT origin;
        tagSIZE extent;
    };
    /// The matrix that puts the frame, as a rectangle of either orientation, on the destination.
    MATRIX FrameOntoDestination(const ViewportFrame& frame, bool keepAspect) const;

    IUDI& m_port;
    tagRECT m_destination;
    bool m_ownViewport = false;                    ///< The file has set a viewport of its own.
    std::optional<ViewportFrame> m_viewportFrame;  ///< That viewport as the file first drew in it.
    std::vector<WMFObjectSlot> m_slots;
    std::vector<PenRecord> m_pens;
    std::vector<BrushRecord> m_brushes;
    std::vector<LOGFONTW> m_fonts;
    std::vector<WMFDeviceState> m_saved;
    int32_t m_screenDpiX = 96;
    int32_t m_screenDpiY = 96;

    PathBuffer m_shape;     ///< Scratch of single shapes.
    PathBuffer m_polyline;  ///< The figure of moves and lines not yet sent.
    PathBuffer m_recorded;  ///< The figures of the mask, in document units.
    tagRECT m_pendingClip{};
    bool m_clipPending = false;
    bool m_regionCreated = false;

    WMFDeviceState m_state;
    TOV_FILL m_fill;
    TOV_OUTLINE m_outline;
    uint32_t m_firstFailure = 0;
    /// The mask of a source-and blit, kept for the invert blit that draws the image through it.
    vek::RasterPtr m_mask;
};

}  // namespace VekGfx::wmf
