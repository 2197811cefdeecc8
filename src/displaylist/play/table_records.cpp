// Tables and extrusions of the classic display list, which only the 32-bit form stores: the table, its cells and
// their text insets, and the 3-D transform, lights and colours of an extrusion.
//
// A table or cell carries an optional transform and background and four borders. A border that is given without an
// outline of its own is drawn with the reader's working outline.
#include <algorithm>
#include <climits>
#include <cmath>

#include "displaylist/play/reader.h"
#include "vekgfx/core/payload/effects.h"
#include "vekgfx/core/payload/table.h"

namespace {

// The records read in this file keep all their fields under this one tag; the tag lambdas answer
// kUnknown to a different id.
constexpr uint8_t kTagTable = 1;

}  // namespace

// Leaves `border` in one of three states: null when no border is stored, the address of the
// working outline when the border has no outline of its own, or the outline that `owned` now
// holds. `border` never owns what it points to.
UDI_RC CBUDIReader::ReadTableBorder(TOV_OUTLINE*& border, std::unique_ptr<TOV_OUTLINE>& owned) {
    border = nullptr;
    owned.reset();
    uint8_t present = 0;
    if (m_input.ReadU8(present) != UDIRC_OK)
        return UDIRC_IOERROR;
    if (present == 0)
        return UDIRC_OK;
    // This points at the reader's own member, not at a copy, so the border sees later changes to
    // the working outline and must not outlive the reader.
    border = &m_workingOutline;
    uint8_t ownOutline = 0;
    if (m_input.ReadU8(ownOutline) != UDIRC_OK)
        return UDIRC_IOERROR;
    if (ownOutline == 0)
        return UDIRC_OK;
    if (ReadOutline(owned) != UDIRC_OK)
        return UDIRC_IOERROR;
    border = owned.get();
    return UDIRC_OK;
}

// The fields have no tags of their own, so the order of the reads is the format: transform, fill,
// four borders, bounds, frame. The box receives plain pointers to what `parts` holds, so `parts`
// has to live as long as the box is used.
UDI_RC CBUDIReader::ReadTableBox(udi::TableBox& box, BUDITableParts& parts) {
    uint8_t hasTransform = 0;
    if (m_input.ReadU8(hasTransform) != UDIRC_OK)
        return UDIRC_IOERROR;
    if (hasTransform != 0) {
        if (ReadMatrix(parts.matrix) != UDIRC_OK)
            return UDIRC_IOERROR;
        // The matrix lies inside `parts` itself; moving or copying `parts` afterwards would leave
        // this pointer at the old place.
        box.matrix = &parts.matrix;
    }
    uint8_t hasFill = 0;
    if (m_input.ReadU8(hasFill) != UDIRC_OK)
        return UDIRC_IOERROR;
    if (hasFill != 0) {
        // The fill's own matrices are not kept.
        BUDIAttributes read;
        if (ReadFill(read) != UDIRC_OK)
            return UDIRC_IOERROR;
        // Ownership leaves the local bundle before it is destroyed at the end of this block; the
        // pointer below is taken from the new owner.
        parts.fill = std::move(read.fill);
        box.background = parts.fill.get();
    }
    // The array gives the stored order of the sides, and entry i is paired with parts.borders[i],
    // which owns that side's outline. The loop runs to the size of parts.borders, so that must not
    // exceed the four entries here.
    TOV_OUTLINE** borders[] = {&box.leftBorder, &box.topBorder, &box.rightBorder, &box.bottomBorder};
    for (size_t i = 0; i < parts.borders.size(); ++i) {
        if (ReadTableBorder(*borders[i], parts.borders[i]) != UDIRC_OK)
            return UDIRC_IOERROR;
    }
    return ReadRect(box.bounds) == UDIRC_OK ? ReadRect(box.frame) : UDIRC_IOERROR;
}

// Shared by tables and cells, whose records both start with a box. `readRest` runs after the box,
// inside the same tag, and returns true for success, unlike the UDI_RC results around it.
UDI_RC CBUDIReader::ReadTableRecord(udi::TableBox& box, BUDITableParts& parts, const std::function<bool()>& readRest) {
    if (!IsTagged())
        return UDIRC_IOERROR;
    return ReadTags([&](uint8_t id) {
        if (id != kTagTable)
            return TagResult::kUnknown;
        return ReadTableBox(box, parts) == UDIRC_OK && readRest() ? TagResult::kRead : TagResult::kFailed;
    });
}

UDI_RC CBUDIReader::ReadBeginTable(BUDITableRecord& record) {
    // The reset comes before the check of the form, so a refused record is left empty too. Once
    // read, record.table points into record.parts, and a copy of the record would still point into
    // the source.
    record = {};
    UDI_TABLE& table = record.table;
    return ReadTableRecord(table, record.parts, [&] {
        uint8_t collapsed = 0;
        if (m_input.ReadU8(collapsed) != UDIRC_OK || m_input.ReadU32(table.columnCount) != UDIRC_OK ||
            m_input.ReadU32(table.rowCount) != UDIRC_OK || ReadCoord(table.cellSpacingX) != UDIRC_OK ||
            ReadCoord(table.cellSpacingY) != UDIRC_OK || m_input.ReadU32(table.hostValue) != UDIRC_OK)
            return false;
        table.collapsedBorders = collapsed;
        return true;
    });
}

UDI_RC CBUDIReader::ReadBeginTableCell(BUDITableCellRecord& record) {
    record = {};
    UDI_TABLECELL& cell = record.cell;
    return ReadTableRecord(cell, record.parts, [&] {
        uint8_t values[2];
        if (!m_input.Read(values, sizeof(values)) || m_input.ReadU32(cell.rowSpan) != UDIRC_OK ||
            m_input.ReadU32(cell.columnSpan) != UDIRC_OK)
            return false;
        // The two bytes precede the spans in the file but are handed over only after both spans
        // were read.
        cell.autoWidth = values[0];
        cell.heightMode = values[1];
        return true;
    });
}

UDI_RC CBUDIReader::ReadBeginTableCellText(UDI_TABLECELLTEXT& text) {
    if (!IsTagged())
        return UDIRC_IOERROR;
    // Unlike the table and cell readers, this one leaves its output untouched when the list is not
    // tagged.
    text = {};
    return ReadTags([&](uint8_t id) {
        if (id != kTagTable)
            return TagResult::kUnknown;
        for (int32_t* inset : {&text.leftInset, &text.topInset, &text.rightInset, &text.bottomInset}) {
            if (ReadCoord(*inset) != UDIRC_OK)
                return TagResult::kFailed;
        }
        return TagResult::kRead;
    });
}

// Accepts only a stored kind of 6, followed by twelve doubles. `kind` may be null and is written
// only on success.
UDI_RC CBUDIReader::ReadMatrix3D(MATRIX3D& matrix, uint16_t* kind) {
    constexpr uint16_t kSixColumns = 6;
    uint16_t stored = 0;
    double values[12];
    if (m_input.ReadU16(stored) != UDIRC_OK || stored != kSixColumns || m_input.ReadDoubles(values, 12) != UDIRC_OK)
        return UDIRC_IOERROR;
    for (size_t i = 0; i < matrix.values.size(); ++i) {
        // Cut toward zero and held to the range of the field.
        const double cut = std::trunc(values[i]);
        // std::clamp lets a NaN through, and converting that to an integer is undefined, hence the
        // separate 0. For example, -2.7 becomes -2 and 3e9 becomes 2147483647.
        matrix.values[i] =
            std::isnan(cut) ? 0 : static_cast<int32_t>(std::clamp(cut, double(INT32_MIN), double(INT32_MAX)));
    }
    if (kind)
        *kind = stored;
    return UDIRC_OK;
}

UDI_RC CBUDIReader::ReadExtrude(BUDIExtrudeRecord& record) {
    if (!IsTagged())
        return UDIRC_IOERROR;
    record = {};
    // A pointer into the record itself, set after the reset that would clear it; the record must
    // stay where it is while the extrusion is used.
    record.extrude.transform = &record.transform;
    return ReadTags([&](uint8_t id) {
        if (id != kTagTable)
            return TagResult::kUnknown;
        UDI_EXTRUDE& extrude = record.extrude;
        uint32_t values[3];
        // The writer counts the lights in 16 bits without a sign, so every count that a payload holds comes back.
        uint16_t lights = 0;
        // The light count is checked at two bytes per light before the vector is sized from it.
        if (ReadMatrix3D(record.transform) != UDIRC_OK || ReadAngles(extrude.rotation.data(), 3) != UDIRC_OK ||
            m_input.ReadLongs(values, 3) != UDIRC_OK || m_input.ReadU16(extrude.extrudeKind) != UDIRC_OK ||
            m_input.ReadU16(lights) != UDIRC_OK || !CanRead(lights, 2))
            return TagResult::kFailed;
        // The longs are read without a sign; the casts bring negative coordinates back, so
        // 0xFFFFFFFF becomes -1.
        extrude.vanishingPoint = {static_cast<int32_t>(values[0]), static_cast<int32_t>(values[1])};
        extrude.depth = values[2];
        if (lights > 0) {
            record.lights.resize(lights);
            for (UDI_EXTRUDELIGHT& light : record.lights) {
                if (m_input.ReadU16(light.hostValue) != UDIRC_OK)
                    return TagResult::kFailed;
            }
            extrude.lightCount = lights;
            // Taken after the resize, which can move the storage. Without lights, the count and
            // this pointer keep their reset values.
            extrude.lights = record.lights.data();
        }
        if (m_input.ReadU8(extrude.colorMode) != UDIRC_OK)
            return TagResult::kFailed;
        for (CLR_COLORSPEC& color : extrude.colors) {
            if (ReadColor(color) != UDIRC_OK)
                return TagResult::kFailed;
        }
        if (m_input.ReadShorts(extrude.hostOptions.data(), 2) != UDIRC_OK ||
            m_input.ReadU32(extrude.bevelDepth) != UDIRC_OK || ReadAngles(&extrude.bevelAngle, 1) != UDIRC_OK ||
            ReadColor(extrude.bevelColor) != UDIRC_OK || m_input.ReadU16(extrude.hostValue) != UDIRC_OK)
            return TagResult::kFailed;
        return TagResult::kRead;
    });
}
