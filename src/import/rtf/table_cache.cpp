// Recording a table while it is read and writing it at its end: begin table, the recorded rows, end table.
#include "table_cache.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "vekgfx/core/payload/paragraph.h"
#include "vekgfx/core/payload/rich_text.h"
#include "vekgfx/core/payload/table.h"
#include "vekgfx/port/message_id.h"
#include "vekplatform/math/matrix.h"

namespace vek::rtf {
namespace {

constexpr int32_t kDefaultCellHeight = -150000;

/// A copy of what a payload points at, kept alive by the recorded message.
template <typename T>
std::shared_ptr<T> Own(const T* value) {
    return value ? std::make_shared<T>(*value) : nullptr;
}

template <typename T>
T* Raw(const std::shared_ptr<T>& value) {
    return value.get();
}

/// A zero-terminated string of the payload, or none.
template <typename Char>
std::shared_ptr<std::basic_string<Char>> OwnText(const Char* text) {
    if (!text)
        return nullptr;
    size_t length = 0;
    while (text[length] != Char{})
        ++length;
    return std::make_shared<std::basic_string<Char>>(text, length);
}

std::shared_ptr<std::vector<CGlbChar>> OwnGlbText(const CGlbChar* text) {
    if (!text)
        return nullptr;
    auto copy = std::make_shared<std::vector<CGlbChar>>();
    for (size_t i = 0; text[i].code != 0; ++i)
        copy->push_back(text[i]);
    copy->push_back(text[copy->size()]);
    return copy;
}

std::function<UDI_RC(IUDI&)> CopyTextStream(UDIMSG_TYPE id, const UDI_TEXTSTREAM* stream) {
    if (!stream)
        return [id](IUDI& port) { return port.ObjectConductor(id, nullptr); };
    auto frameInfo = Own(stream->frameInfo);
    const int32_t kind = stream->streamKind;
    return [id, kind, frameInfo](IUDI& port) {
        UDI_TEXTSTREAM copy{kind, Raw(frameInfo)};
        return port.ObjectConductor(id, &copy);
    };
}

std::function<UDI_RC(IUDI&)> CopyTextFrame(const UDI_TEXTFRAME& frame) {
    struct Kept {
        UDI_TEXTFRAME frame;
        std::shared_ptr<MATRIX> matrix;
        std::shared_ptr<TOV_FILL> fill;
        std::shared_ptr<TOV_OUTLINE> outline;
        std::shared_ptr<TOVTXTFrameInfo> frameInfo;
    };
    auto kept = std::make_shared<Kept>(
        Kept{frame, Own(frame.matrix), Own(frame.fill), Own(frame.outline), Own(frame.frameInfo)});
    // Frames of text are rectangles here; a shaped frame would need its path kept too.
    kept->frame.path = {};
    return [kept](IUDI& port) {
        UDI_TEXTFRAME copy = kept->frame;
        copy.matrix = Raw(kept->matrix);
        copy.fill = Raw(kept->fill);
        copy.outline = Raw(kept->outline);
        copy.frameInfo = Raw(kept->frameInfo);
        return port.ObjectConductor(UDIMSG_TEXTFRAME, &copy);
    };
}

std::function<UDI_RC(IUDI&)> CopyParagraph(const TOV_TXT_Attributes& attributes) {
    struct Kept {
        TOV_TXT_Attributes attributes;
        std::shared_ptr<TOV_FILL> fill;
        std::shared_ptr<TOV_OUTLINE> outline;
        std::shared_ptr<TOV_FILL> background;
    };
    auto kept = std::make_shared<Kept>(
        Kept{attributes, Own(attributes.fill), Own(attributes.outline), Own(attributes.backgroundFill)});
    for (udi::ListLevel& level : kept->attributes.list.levels) {
        level.fill = nullptr;
        level.outline = nullptr;
    }
    return [kept](IUDI& port) {
        TOV_TXT_Attributes copy = kept->attributes;
        copy.fill = Raw(kept->fill);
        copy.outline = Raw(kept->outline);
        copy.backgroundFill = Raw(kept->background);
        return port.ObjectConductor(UDIMSG_BEGINPARAGRAPH, &copy);
    };
}

std::function<UDI_RC(IUDI&)> CopyCharInfo(const TOV_TXT_CharInfo& info) {
    struct Kept {
        TOV_TXT_CharInfo info;
        std::shared_ptr<TOV_FILL> fill;
        std::shared_ptr<TOV_OUTLINE> outline;
        std::shared_ptr<TOV_FILL> background;
        std::shared_ptr<std::u16string> bookmark;
        std::shared_ptr<std::u16string> hyperlink;
        std::shared_ptr<std::vector<CGlbChar>> displayText;
        std::shared_ptr<std::vector<CGlbChar>> hostText;
    };
    auto kept = std::make_shared<Kept>(Kept{info, Own(info.fill), Own(info.outline), Own(info.backgroundFill),
                                            OwnText(info.bookmark), OwnText(info.hyperlink),
                                            OwnGlbText(info.field.displayText), OwnGlbText(info.field.hostText)});
    return [kept](IUDI& port) {
        TOV_TXT_CharInfo copy = kept->info;
        copy.fill = Raw(kept->fill);
        copy.outline = Raw(kept->outline);
        copy.backgroundFill = Raw(kept->background);
        copy.bookmark = kept->bookmark ? kept->bookmark->c_str() : nullptr;
        copy.hyperlink = kept->hyperlink ? kept->hyperlink->c_str() : nullptr;
        copy.field.displayText = kept->displayText ? kept->displayText->data() : nullptr;
        copy.field.hostText = kept->hostText ? kept->hostText->data() : nullptr;
        return port.ObjectConductor(UDIMSG_CHARINFO, &copy);
    };
}

std::function<UDI_RC(IUDI&)> CopyCharacters(const UDI_CHARACTERS& run) {
    struct Kept {
        std::vector<CGlbChar> characters;
        std::vector<int32_t> indices;
        std::vector<TOV_TXT_FITTEXTSHIFT> shifts;
    };
    const auto count = static_cast<size_t>(std::max(run.count, 0));
    auto kept = std::make_shared<Kept>();
    if (run.characters)
        kept->characters.assign(run.characters, run.characters + count);
    if (run.charInfoIndices)
        kept->indices.assign(run.charInfoIndices, run.charInfoIndices + count);
    if (run.fitShifts)
        kept->shifts.assign(run.fitShifts, run.fitShifts + count);
    const int32_t length = run.count;
    return [kept, length](IUDI& port) {
        UDI_CHARACTERS copy;
        copy.count = length;
        copy.characters = kept->characters.empty() ? nullptr : kept->characters.data();
        copy.charInfoIndices = kept->indices.empty() ? nullptr : kept->indices.data();
        copy.fitShifts = kept->shifts.empty() ? nullptr : kept->shifts.data();
        return port.ObjectConductor(UDIMSG_CHARACTERS, &copy);
    };
}

std::function<UDI_RC(IUDI&)> CopyCell(const UDI_TABLECELL& cell) {
    struct Kept {
        UDI_TABLECELL cell;
        std::shared_ptr<MATRIX> matrix;
        std::shared_ptr<TOV_FILL> background;
        std::array<std::shared_ptr<TOV_OUTLINE>, 4> borders;
    };
    auto kept = std::make_shared<Kept>(
        Kept{cell,
             Own(cell.matrix),
             Own(cell.background),
             {Own(cell.leftBorder), Own(cell.topBorder), Own(cell.rightBorder), Own(cell.bottomBorder)}});
    return [kept](IUDI& port) {
        UDI_TABLECELL copy = kept->cell;
        copy.matrix = Raw(kept->matrix);
        copy.background = Raw(kept->background);
        copy.leftBorder = Raw(kept->borders[0]);
        copy.topBorder = Raw(kept->borders[1]);
        copy.rightBorder = Raw(kept->borders[2]);
        copy.bottomBorder = Raw(kept->borders[3]);
        return port.ObjectConductor(UDIMSG_BEGINTABLECELL, &copy);
    };
}

}  // namespace

CRTF_CellDefinition::CRTF_CellDefinition() {
    for (TOV_OUTLINE& border : borders) {
        border.Clear();
        border.type = kOutlineNone;
        border.width = 762;
        border.stretch = 100;
        border.color = CLR_COLORSPEC::MakeRGB(0, 0, 0);
    }
}

// The cache.

UDI_RC CRTF_DisplayListCache::ObjectConductor(UDIMSG_TYPE id, void* payload) {
    std::function<UDI_RC(IUDI&)> message;
    switch (id) {
        case UDIMSG_BEGINPAGE:
        case UDIMSG_ENDPAGE:
        case UDIMSG_BEGINLAYER:
        case UDIMSG_ENDLAYER:
            // Kept without their payloads, since they never get past the filter of the replay.
        case UDIMSG_BEGINTABLEROW:
        case UDIMSG_ENDTABLEROW:
        case UDIMSG_ENDTABLECELL:
        case UDIMSG_ENDTABLECELLTEXT:
        case UDIMSG_ENDPARAGRAPH: message = [id](IUDI& port) { return port.ObjectConductor(id, nullptr); }; break;
        case UDIMSG_BEGINTEXTSTREAM:
        case UDIMSG_ENDTEXTSTREAM: message = CopyTextStream(id, static_cast<const UDI_TEXTSTREAM*>(payload)); break;
        case UDIMSG_TEXTFRAME:
            if (!payload)
                return UDIRC_NOPAYLOAD;
            message = CopyTextFrame(*static_cast<const UDI_TEXTFRAME*>(payload));
            break;
        case UDIMSG_BEGINPARAGRAPH:
            if (!payload)
                return UDIRC_NOPAYLOAD;
            message = CopyParagraph(*static_cast<const TOV_TXT_Attributes*>(payload));
            break;
        case UDIMSG_CHARINFO:
            if (!payload)
                return UDIRC_NOPAYLOAD;
            message = CopyCharInfo(*static_cast<const TOV_TXT_CharInfo*>(payload));
            break;
        case UDIMSG_CHARACTERS:
            if (!payload)
                return UDIRC_NOPAYLOAD;
            message = CopyCharacters(*static_cast<const UDI_CHARACTERS*>(payload));
            break;
        case UDIMSG_BEGINTABLECELL:
            if (!payload)
                return UDIRC_NOPAYLOAD;
            message = CopyCell(*static_cast<const UDI_TABLECELL*>(payload));
            break;
        case UDIMSG_BEGINTABLECELLTEXT: {
            if (!payload)
                return UDIRC_NOPAYLOAD;
            UDI_TABLECELLTEXT insets = *static_cast<const UDI_TABLECELLTEXT*>(payload);
            message = [insets](IUDI& port) mutable { return port.ObjectConductor(UDIMSG_BEGINTABLECELLTEXT, &insets); };
            break;
        }
        default: return UDIRC_NOTHANDLED;
    }
    m_messages.push_back(std::move(message));
    return UDIRC_OK;
}

UDI_RC CRTF_DisplayListCache::Replay(IUDI& port) const {
    for (const auto& message : m_messages) {
        if (const UDI_RC answer = message(port); answer != UDIRC_OK)
            return answer;
    }
    return UDIRC_OK;
}

// The filter.

UDI_RC CZULCachedTableFilter::ObjectConductor(UDIMSG_TYPE id, void* payload) {
    switch (id) {
        case UDIMSG_BEGINPAGE:
        case UDIMSG_ENDPAGE:
        case UDIMSG_BEGINLAYER:
        case UDIMSG_ENDLAYER: return UDIRC_OK;
        default: break;
    }
    IUDI* child = GetChildPort();
    return child ? child->ObjectConductor(id, payload) : UDIRC_NOTHANDLED;
}

// The writer.

bool CRTF_TableWriter::OpenCache(std::unique_ptr<CRTF_DisplayListCache>& cache) {
    cache = std::make_unique<CRTF_DisplayListCache>();
    return cache->ObjectConductor(UDIMSG_BEGINPAGE, nullptr) == UDIRC_OK;
}

const CRTF_CellDefinition* CRTF_TableWriter::CurrentCell() const {
    if (!rowDefinition || cellIndex >= rowDefinition->cells.size())
        return nullptr;
    return rowDefinition->cells[cellIndex].get();
}

bool CRTF_TableWriter::BeginCell() {
    const CRTF_CellDefinition* cell = CurrentCell();
    if (!cell || !tableCache)
        return false;
    if (cell->mergeContinue)
        return true;
    int64_t width = cell->width;
    uint32_t span = 1;
    if (cell->mergeFirst) {
        for (size_t i = cellIndex + 1; i < rowDefinition->cells.size() && rowDefinition->cells[i]->mergeContinue; ++i) {
            width += rowDefinition->cells[i]->width;
            ++span;
        }
    }
    const int64_t rowHeight = rowDefinition->height;
    const int64_t height = rowHeight == 0 ? kDefaultCellHeight : -std::abs(rowHeight);

    MATRIX identity = UTLGetIdentityMatrix();
    TOV_FILL fill = cell->fill;
    std::array<TOV_OUTLINE, 4> borders = cell->borders;
    UDI_TABLECELL payload;
    payload.matrix = &identity;
    payload.background = &fill;
    const auto border = [&](size_t side) { return cell->bordersDefined[side] ? &borders[side] : nullptr; };
    payload.leftBorder = border(CRTF_CellDefinition::kLeft);
    payload.topBorder = border(CRTF_CellDefinition::kTop);
    payload.rightBorder = span > 1 ? &borders[CRTF_CellDefinition::kRight] : border(CRTF_CellDefinition::kRight);
    payload.bottomBorder = border(CRTF_CellDefinition::kBottom);
    payload.frame.right = static_cast<int32_t>(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX));
    payload.frame.bottom = static_cast<int32_t>(std::max<int64_t>(height, INT32_MIN));
    payload.autoWidth = width == 0 ? 1 : 0;
    payload.heightMode = rowDefinition->heightMode ? 1 : 0;
    payload.rowSpan = 1;
    payload.columnSpan = span;
    if (tableCache->ObjectConductor(UDIMSG_BEGINTABLECELL, &payload) != UDIRC_OK)
        return false;

    UDI_TABLECELLTEXT insets;
    const int32_t halfGap = rowDefinition->gap / 2;
    const auto inset = [&](size_t side) {
        return cell->paddings[side] != kUnsetPadding ? cell->paddings[side] : halfGap;
    };
    insets.leftInset = inset(CRTF_CellDefinition::kLeft);
    insets.topInset = inset(CRTF_CellDefinition::kTop);
    insets.rightInset = inset(CRTF_CellDefinition::kRight);
    insets.bottomInset = inset(CRTF_CellDefinition::kBottom);
    return tableCache->ObjectConductor(UDIMSG_BEGINTABLECELLTEXT, &insets) == UDIRC_OK;
}

bool CRTF_TableWriter::EndCell() {
    const CRTF_CellDefinition* cell = CurrentCell();
    if (!cell || !tableCache)
        return false;
    if (!cell->mergeContinue && (tableCache->ObjectConductor(UDIMSG_ENDTABLECELLTEXT, nullptr) != UDIRC_OK ||
                                 tableCache->ObjectConductor(UDIMSG_ENDTABLECELL, nullptr) != UDIRC_OK))
        return false;
    ++cellIndex;
    return true;
}

bool CRTF_TableWriter::NextCell(IUDI*& readerPort) {
    if (!port || !tableCache)
        return false;
    if (rowDefinition) {
        cellCaches.clear();
        if (!EndCell())
            return false;
    } else if (cellCaches.empty() || !cellCaches.back()) {
        return false;
    }
    readerPort = tableCache.get();
    return true;
}

bool CRTF_TableWriter::ReplayCachedCells() {
    for (const auto& cache : cellCaches) {
        const CRTF_CellDefinition* cell = CurrentCell();
        if (!cell)
            return false;
        if (cell->mergeContinue) {
            ++cellIndex;
            continue;
        }
        if (!BeginCell() || !cache || cache->Replay(*tableCache) != UDIRC_OK || !EndCell())
            return false;
    }
    return true;
}

bool CRTF_TableWriter::EndRow(IUDI*& readerPort, std::shared_ptr<CRTF_RowDefinition> definition) {
    if (!port || !tableCache)
        return false;
    if (!rowDefinition) {
        if (!definition)
            return false;
        rowDefinition = std::move(definition);
        if (!ReplayCachedCells())
            return false;
        cellCaches.clear();
    }
    rowDefinition.reset();
    readerPort = tableCache.get();
    columns = std::max(columns, rowCells);
    rowCells = 0;
    cellIndex = 0;
    return tableCache->ObjectConductor(UDIMSG_ENDTABLEROW, nullptr) == UDIRC_OK;
}

bool CRTF_TableWriter::WriteTable(IUDI*& readerPort, tagRECT* result) {
    readerPort = port;
    if (!port)
        return false;
    auto* filter = new CZULCachedTableFilter;
    port->InsertChildPort(filter);
    bool written = true;
    if (columns >= 1 && rows >= 1) {
        MATRIX origin = UTLGetIdentityMatrix();
        origin.dx = originX;
        origin.dy = originY;
        UDI_TABLE table;
        table.matrix = &origin;
        table.collapsedBorders = 1;
        table.columnCount = columns;
        table.rowCount = rows;
        written = port->ObjectConductor(UDIMSG_BEGINTABLE, &table) == UDIRC_OK && tableCache &&
                  tableCache->Replay(*port) == UDIRC_OK;
        if (written) {
            UDI_ENDTABLE end;
            end.hostFlags = {0, 1};
            written = port->ObjectConductor(UDIMSG_ENDTABLE, &end) == UDIRC_OK;
            if (result)
                *result = end.placedRect;
        }
    }
    filter->RemovePort();
    delete filter;
    Reset(readerPort);
    return written;
}

void CRTF_TableWriter::Reset(IUDI*& readerPort) {
    rowDefinition.reset();
    cellCaches.clear();
    tableCache.reset();
    if (port)
        readerPort = port;
    port = nullptr;
    rowCells = 0;
    columns = 0;
    rows = 0;
    cellIndex = 0;
}

}  // namespace vek::rtf
