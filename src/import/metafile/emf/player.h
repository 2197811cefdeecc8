// The enhanced-metafile player: its model of the device context that the records act on, and the handlers that turn
// records into port messages.
//
// Points stay in the metafile's logical units until a shape is sent; then one matrix takes them through the world
// transform, the window-to-viewport mapping and the fit into the caller's rectangle to document units, y up.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "import/metafile/shared/output.h"
#include "vekplatform/dc/metafile.h"

namespace VekGfx::emf {

using metafile::BrushRecord;
using metafile::MaskPhase;
using metafile::ObjectKind;
using metafile::PathBuffer;
using metafile::PatternBlock;
using vek::metafile::Record;

/// A pen of either kind, as the outline is made from it.
struct PenRecord {
    ObjectKind kind = ObjectKind::Pen;
    uint32_t style = 0;
    uint32_t width = 0;
    uint32_t second = 0;  ///< The height of a plain pen, the brush style of an extended one.
    COLORREF color = 0;
    uint32_t hatch = 0;
    uint32_t styleEntries = 0;
    uint32_t firstStyleEntry = 0;
};

/// An entry of the object table, by the metafile's object index less 1.
struct ObjectEntry {
    ObjectKind kind = ObjectKind::Unused;
    PenRecord pen;
    BrushRecord brush;
    LOGFONTW font;
};

/// A region that the play pushed, in document units, kept so that a restore can push it again.
struct PushedClip {
    PathBuffer region;
    UDICLIPMODE mode;
};

/// What a save copies and a restore brings back.
struct DcState : metafile::DeviceStateBase {
    bool mappingValid = false;
    int32_t selectedBrush = -1;  ///< Object index less 1, or -1 for a stock brush.
    int32_t selectedPen = -1;    ///< Likewise.
    int32_t selectedFont = -1;
    BrushRecord brush;
    LOGFONTW font;
    PenRecord pen;
    tagPOINT flipCenter{};
    MATRIX mapping;
    MATRIX world;
    bool ownWriter = false;
    bool clipNextShape = false;
    tagRECT clipBox{};
    bool clipBoxValid = false;
    bool maskPassSkipped = false;  ///< The first exclusive-or pass of the masking idiom passed a shape over.
    /// The regions that this play pushed and that are in force in this state, first pushed first.
    std::vector<std::shared_ptr<const PushedClip>> clips;
};

/// What the three block-transfer records share.
struct BitmapTransfer {
    int32_t xDest = 0;
    int32_t yDest = 0;
    int32_t cxDest = 0;
    int32_t cyDest = 0;
    int32_t xSrc = 0;
    int32_t ySrc = 0;
    int32_t cxSrc = 0;
    int32_t cySrc = 0;
    uint32_t offBmi = 0;
    uint32_t cbBmi = 0;
    uint32_t offBits = 0;
    uint32_t cbBits = 0;
    uint32_t rop = 0;
};

class Player {
public:
    Player(IUDI& port, const tagRECT& destination, bool keepAspect, uint32_t codePage);

    /// Sends the colour context, walks the records and pops what it pushed. The result of the play.
    uint32_t Play(HENHMETAFILE metafile, bool copyPalette);

    /// One record; 0 to go on.
    uint32_t PlayRecord(const Record& record);

    /// The matrix from logical units to document units, brought up to date.
    const MATRIX& Mapping();

private:
    friend struct Handlers;

    uint32_t PlayHeader(const Record& record);
    uint32_t SetDcValue(const Record& record);
    uint32_t SetWorldTransform(const Record& record);
    uint32_t SaveDc();
    uint32_t RestoreDc(const Record& record);
    void UpdateMapping();
    /// The matrix from pixels of the reference device to document units: the fit of the frame and the mirror.
    MATRIX DeviceMapping() const;

    uint32_t CreatePen(const Record& record);
    uint32_t CreateBrush(const Record& record);
    uint32_t CreatePatternBrush(const Record& record);
    uint32_t CreateFont(const Record& record);
    ObjectEntry* EntryForNew(uint32_t index);
    uint32_t SelectObject(const Record& record);
    uint32_t DeleteObject(const Record& record);
    void SelectStockObject(uint32_t index);

    void MakeOutline();
    /// A pixel of the device that the metafile was made for, in document units.
    int32_t ReferencePixel() const;
    void MakeFill();
    void MakePatternFill(const BrushRecord& brush);
    COLORREF AverageDitherColor(std::span<const uint8_t> pattern, int32_t width) const;

    uint32_t DrawPoly(const Record& record);
    uint32_t DrawPolyPoly(const Record& record);
    uint32_t DrawRectangle(const tagRECT& rect, bool withOutline);
    uint32_t DrawRectangleRecord(const Record& record);
    uint32_t DrawRoundRect(const Record& record);
    uint32_t DrawEllipse(const Record& record);
    uint32_t DrawArc(const Record& record);
    uint32_t AddFigurePoints(const Record& record);
    uint32_t FlushFigure();
    uint32_t CloseFigure();
    uint32_t DrawPath(const Record& record);
    uint32_t SendShape(PathBuffer& shape, bool filled, bool endsShape, bool stroked = true);
    /// Maps the shape and sends it with the work fill and `outline`, or pushes it when it is to be the next clip.
    uint32_t SendMapped(PathBuffer& shape, const TOV_OUTLINE* outline);
    /// True, and noted, when the first pass of the masking idiom passes the shape over.
    bool MaskSkipsShapes();
    bool MaskTakesShape() const { return m_state.maskPhase == MaskPhase::Mask; }

    uint32_t IntersectClipRect(const Record& record);
    uint32_t SelectClipPath(const Record& record);
    uint32_t ExtSelectClipRgn(const Record& record);
    uint32_t PushClip(PathBuffer& shape, UDICLIPMODE mode);
    /// Maps the shape and pushes it as a clip of its own.
    uint32_t MapAndPushClip(PathBuffer& shape);
    uint32_t PopClipsTo(uint32_t depth);
    /// Brings the port's regions of this play to those of `clips`: pops what they do not share, pushes the rest.
    void RestoreClips(const std::vector<std::shared_ptr<const PushedClip>>& clips);
    uint32_t SetRop2(uint32_t operation);

    uint32_t DrawBitmap(const Record& record);
    /// Draws the image of a block transfer in its destination rectangle.
    uint32_t PlaceBitmap(const BitmapTransfer& transfer, UDIIMG* image, _RIMAGE* raster, int32_t width, int32_t height,
                         bool oneBit, bool transparentBackground);
    uint32_t ExtTextOut(const Record& record);

    /// Remembers a refused drawing that does not stop the play.
    void NoteFailure(uint32_t result);

    IUDI& m_port;
    tagRECT m_destination;
    uint32_t m_codePage;

    std::vector<ObjectEntry> m_objects;
    uint32_t m_handleCount = 0;  ///< Entries of the metafile's own table, entry 0 included.
    std::vector<DcState> m_saved;
    LOGPEN m_defaultPen;
    LOGBRUSH m_defaultBrush;
    LOGFONTW m_defaultFont;
    std::optional<ENHMETAHEADER> m_header;  ///< Of the header record, once it is played.
    std::vector<PALETTEENTRY> m_palette;

    PathBuffer m_path;    ///< Of the path between its begin and end records.
    PathBuffer m_figure;  ///< The open polyline of moves and lines outside a path.
    PathBuffer m_shape;   ///< Scratch of single shapes, apart from both.
    bool m_inPath = false;
    bool m_pendingMove = false;

    DcState m_state;
    TOV_FILL m_fill;
    TOV_OUTLINE m_outline;
    uint32_t m_firstFailure = 0;
};

}  // namespace VekGfx::emf
