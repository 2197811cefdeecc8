// Tables and extrusions, which only the 32-bit form stores; the 16-bit form writes nothing for them.
//
// A table and each of its cells carry an optional transform and background, four optional borders and their bounds
// and frame. An extrusion carries its 3-D transform, lights and colours, the colours written in full.
#include "displaylist/record/writer.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/effects.h"
#include "vekgfx/core/payload/table.h"

namespace {

constexpr uint8_t kTagContent = 1;
/// The form of an extrusion's transform: six columns of two values.
constexpr uint16_t kTransformColumns = 6;

}  // namespace

UDI_RC CBUDIWriter::WriteTableBorder(const TOV_OUTLINE* border) {
    BUDI_TRY(WriteByte(border ? 1 : 0));
    if (!border)
        return UDIRC_OK;
    // A border whose outline is marked as drawing nothing is named without an outline of its own.
    const bool drawn = (border->type & kOutlineNone) == 0;
    BUDI_TRY(WriteByte(drawn ? 1 : 0));
    return drawn ? WriteOutlineRef(*border) : UDIRC_OK;
}

UDI_RC CBUDIWriter::WriteTableBox(const udi::TableBox& box) {
    BUDI_TRY(WriteByte(box.matrix ? 1 : 0));
    if (box.matrix)
        BUDI_TRY(WriteMatrix(*box.matrix));
    // A background of no fill is stored as one, so that the table comes back with the background it was sent.
    BUDI_TRY(WriteByte(box.background ? 1 : 0));
    if (box.background)
        BUDI_TRY(WriteFill(*box.background, box.frame, nullptr, nullptr));
    for (const TOV_OUTLINE* border : {box.leftBorder, box.topBorder, box.rightBorder, box.bottomBorder})
        BUDI_TRY(WriteTableBorder(border));
    const tagRECT rects[] = {box.bounds, box.frame};
    return WriteRects(rects);
}

UDI_RC CBUDIWriter::WriteBeginTable(const UDI_TABLE& table) {
    if (m_form16)
        return UDIRC_OK;
    BUDI_TRY(BeginRecord(budi::BUDICMD_BEGINTABLE));
    BUDI_TRY(BeginTag(kTagContent));
    BUDI_TRY(WriteTableBox(table));
    const uint32_t collapsed[] = {table.collapsedBorders};
    BUDI_TRY(WriteBools(collapsed));
    const uint32_t counts[] = {table.columnCount, table.rowCount};
    BUDI_TRY(WriteLongs(counts));
    BUDI_TRY(WriteLength(table.cellSpacingX));
    BUDI_TRY(WriteLength(table.cellSpacingY));
    BUDI_TRY(WriteLong(table.hostValue));
    BUDI_TRY(EndTag());
    BUDI_TRY(WriteTagByte());
    return EndRecord();
}

UDI_RC CBUDIWriter::WriteBeginTableCell(const UDI_TABLECELL& cell) {
    if (m_form16)
        return UDIRC_OK;
    BUDI_TRY(BeginRecord(budi::BUDICMD_BEGINTABLECELL));
    BUDI_TRY(BeginTag(kTagContent));
    BUDI_TRY(WriteTableBox(cell));
    const uint32_t flags[] = {cell.autoWidth, cell.heightMode};
    BUDI_TRY(WriteBools(flags));
    const uint32_t spans[] = {cell.rowSpan, cell.columnSpan};
    BUDI_TRY(WriteLongs(spans));
    BUDI_TRY(EndTag());
    BUDI_TRY(WriteTagByte());
    return EndRecord();
}

UDI_RC CBUDIWriter::WriteBeginTableCellText(const UDI_TABLECELLTEXT& text) {
    if (m_form16)
        return UDIRC_OK;
    BUDI_TRY(BeginRecord(budi::BUDICMD_BEGINTABLECELLTEXT));
    BUDI_TRY(BeginTag(kTagContent));
    const int32_t insets[] = {text.leftInset, text.topInset, text.rightInset, text.bottomInset};
    BUDI_TRY(WriteLengths(insets));
    BUDI_TRY(EndTag());
    BUDI_TRY(WriteTagByte());
    return EndRecord();
}

UDI_RC CBUDIWriter::WriteTableMark(int16_t code) {
    return m_form16 ? UDIRC_OK : WriteEmptyRecord(code);
}

UDI_RC CBUDIWriter::WriteExtrude(const UDI_EXTRUDE& extrude, const ColorSystem::ColorContext& context) {
    if (m_form16)
        return UDIRC_OK;
    if (!extrude.transform || (extrude.lightCount > 0 && !extrude.lights))
        return UDIRC_WRITEFAILED;
    BUDI_TRY(BeginRecord(budi::BUDICMD_EXTRUDE));
    BUDI_TRY(BeginTag(kTagContent));
    BUDI_TRY(WriteShort(kTransformColumns));
    double values[12];
    for (size_t i = 0; i < extrude.transform->values.size(); ++i)
        values[i] = extrude.transform->values[i];
    BUDI_TRY(WriteDoubles(values));
    BUDI_TRY(WriteAngles(extrude.rotation));
    BUDI_TRY(WritePoints({&extrude.vanishingPoint, 1}));
    BUDI_TRY(WriteLong(extrude.depth));
    const uint16_t kinds[] = {extrude.extrudeKind, extrude.lightCount};
    BUDI_TRY(WriteShorts(kinds));
    for (uint16_t i = 0; i < extrude.lightCount; ++i)
        BUDI_TRY(WriteShort(extrude.lights[i].hostValue));
    BUDI_TRY(WriteByte(extrude.colorMode));
    for (const CLR_COLORSPEC& color : extrude.colors)
        BUDI_TRY(WriteColorEntry(color, context));
    BUDI_TRY(WriteShorts(extrude.hostOptions));
    BUDI_TRY(WriteLong(extrude.bevelDepth));
    BUDI_TRY(WriteAngles({&extrude.bevelAngle, 1}));
    BUDI_TRY(WriteColorEntry(extrude.bevelColor, context));
    BUDI_TRY(WriteShort(extrude.hostValue));
    BUDI_TRY(EndTag());
    BUDI_TRY(WriteTagByte());
    return EndRecord();
}
