// Recording a table while it is read and writing it at its end: begin table, the recorded rows, end table.
#include "table_cache.h"

#include <algorithm>
#include <cstdlib>

#include "vekgfx/core/payload/table.h"
#include "vekgfx/displaylist/interface.h"
#include "vekgfx/displaylist/params.h"
#include "vekgfx/port/factory.h"
#include "vekgfx/port/message_id.h"
#include "vekgfx/port/playback.h"
#include "vekgfx/port/port_type.h"
#include "vekplatform/color/color_context.h"
#include "vekplatform/host/scope_exit.h"
#include "vekplatform/math/matrix.h"

namespace vek::rtf {
namespace {

constexpr int32_t kDefaultCellHeight = -150000;

/// Sits above the port into which a list is played and puts back the brackets of the list's pictures, each where
/// its drawing begins and ends: after the text stream that the picture ended and, for a picture in a clip of its
/// own, inside that clip. Everything else it hands on unchanged.
class InlinePictureBrackets final : public IUDI {
public:
    InlinePictureBrackets(IUDI& target, std::vector<CRTF_InlinePicture>& pictures)
        : m_target(target), m_pictures(pictures) {
        OpenDue();
    }

    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override {
        if (m_open && id == (m_open->clipped ? UDIMSG_REMOVELASTCLIPPINGREGION : UDIMSG_BEGINTEXTSTREAM) &&
            (!m_open->clipped || --m_clipDepth == 0))
            Close();
        const UDI_RC answer = m_target.ObjectConductor(id, payload);
        if (m_waiting && id == UDIMSG_ADDCLIPPINGREGION) {
            m_waiting = false;
            m_clipDepth = 1;
            Begin();
        } else if (m_open && m_open->clipped && id == UDIMSG_ADDCLIPPINGREGION) {
            ++m_clipDepth;
        }
        if (id == UDIMSG_ENDTEXTSTREAM) {
            ++m_streamEnds;
            OpenDue();
        }
        return answer;
    }
    UDIPORT_TYPE GetFilterType() const override { return UDIPORT_TYPE{}; }
    IUDI* GetChildPort() override { return &m_target; }
    const IUDI* GetChildPort() const override { return &m_target; }

private:
    /// Opens the next picture when the list has come to it.
    void OpenDue() {
        if (m_open || m_waiting || m_next >= m_pictures.size() || m_pictures[m_next].streamEnds != m_streamEnds)
            return;
        m_open = &m_pictures[m_next++];
        m_waiting = m_open->clipped;
        if (!m_waiting)
            Begin();
    }
    void Begin() { m_target.ObjectConductor(kMsgBeginInlinePicture, &m_open->record); }
    void Close() {
        m_target.ObjectConductor(kMsgEndInlinePicture, &m_open->record);
        m_open = nullptr;
        OpenDue();
    }

    IUDI& m_target;
    std::vector<CRTF_InlinePicture>& m_pictures;
    size_t m_next = 0;
    uint32_t m_streamEnds = 0;
    CRTF_InlinePicture* m_open = nullptr;
    bool m_waiting = false;  ///< For the clip of the picture that is open.
    int m_clipDepth = 0;
};

using KeptCells = std::vector<CRTF_TableWriter::KeptCell>;
using CellLists = std::vector<std::unique_ptr<CRTF_DisplayListCache>>;

/// Plays a recorded list into `port`, from its start.
bool PlayList(IUDI& port, CRTF_DisplayListCache& cache) {
    if (!cache.stream || !cache.stream.Rewind())
        return false;
    return UDIPlayBUDIFile(&port, cache.stream, nullptr, nullptr, nullptr, nullptr, nullptr) == UDIRC_OK;
}

/// Sits above the port into which a table's list is played and plays each kept cell's page of its cell list right
/// after the begin-text message of its cell, so that the cell's content is read once, where it belongs. One player
/// reads each list, page by page as its cells come. The cells of a table inside the list are not the table's own
/// and are not counted.
class KeptCellPlayer final : public IUDI {
public:
    /// The cell lists are open for reading.
    KeptCellPlayer(IUDI& target, const KeptCells& cells, const CellLists& lists)
        : m_target(target), m_cells(cells), m_lists(lists) {}
    KeptCellPlayer(const KeptCellPlayer&) = delete;
    KeptCellPlayer& operator=(const KeptCellPlayer&) = delete;
    ~KeptCellPlayer() override { BUDI_TermPlayer(m_player); }

    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override {
        if (m_inCell) {
            // The table's list brings its colour context and callback data once, at its start; a cell read into it
            // would have left its own out, since a recorder keeps neither once its first page holds a context.
            if (id == UDIMSG_SETCALLBACKDATA || id == UDIMSG_SETSOURCECOLORCONTEXT)
                return UDIRC_OK;
            return m_target.ObjectConductor(id, payload);
        }
        const UDI_RC answer = m_target.ObjectConductor(id, payload);
        if (id == UDIMSG_BEGINTABLE) {
            ++m_innerTables;
        } else if (id == UDIMSG_ENDTABLE && m_innerTables > 0) {
            --m_innerTables;
        } else if (id == UDIMSG_BEGINTABLECELLTEXT && m_innerTables == 0) {
            const uint32_t cell = m_cellTexts++;
            if (m_next < m_cells.size() && m_cells[m_next].cellText == cell) {
                const CRTF_TableWriter::KeptCell& kept = m_cells[m_next++];
                if (answer != UDIRC_OK)
                    return answer;
                m_inCell = true;
                const bool played =
                    OpenList(kept.list) && BUDI_PlayPage(m_player, static_cast<int>(kept.page), this) == UDIRC_OK;
                m_inCell = false;
                if (!played) {
                    m_failed = true;
                    return UDIRC_FAILED;
                }
            }
        }
        return answer;
    }
    UDIPORT_TYPE GetFilterType() const override { return UDIPORT_TYPE{}; }
    IUDI* GetChildPort() override { return &m_target; }
    const IUDI* GetChildPort() const override { return &m_target; }

    /// Whether every kept cell was played, and played whole.
    bool PlayedAll() const { return !m_failed && m_next == m_cells.size(); }

private:
    /// Makes the player read cell list `list`.
    bool OpenList(uint32_t list) {
        if (m_player && m_list == list)
            return true;
        BUDI_TermPlayer(m_player);
        m_player = nullptr;
        if (list >= m_lists.size() || !m_lists[list])
            return false;
        const CRTF_DisplayListCache& cells = *m_lists[list];
        m_player = BUDI_StartPlayer(cells.stream, nullptr, nullptr, nullptr);
        m_list = list;
        // Each cell is a page of its own: a list that numbers them otherwise would play the wrong ones.
        if (m_player && BUDI_GetPageCount(m_player) == static_cast<int>(cells.pages))
            return true;
        BUDI_TermPlayer(m_player);
        m_player = nullptr;
        return false;
    }

    IUDI& m_target;
    const KeptCells& m_cells;
    const CellLists& m_lists;
    BUDIINTERFACE* m_player = nullptr;
    uint32_t m_list = 0;  ///< The cell list that the player reads.
    size_t m_next = 0;
    uint32_t m_cellTexts = 0;
    int m_innerTables = 0;
    bool m_inCell = false;  ///< While a kept cell is played.
    bool m_failed = false;
};

/// Sends a page message of the recording's own past the filter that keeps those of its content out.
bool SendPastFilter(CRTF_DisplayListCache& cache, UDIMSG_TYPE id) {
    IUDI* const recorder = cache.recorder;
    IUDI* const filter = cache.pageFilter;
    if (!recorder || !filter)
        return false;
    filter->RemovePort();
    const vek::ScopeExit putBack([recorder, filter] { recorder->InsertChildPort(filter); });
    return recorder->ObjectConductor(id, nullptr) == UDIRC_OK;
}

/// Plays a table's list into `port` with its pictures' brackets and the kept cells from the cell lists.
bool PlayTable(IUDI& port, CRTF_DisplayListCache& cache, const KeptCells& cells, const CellLists& lists) {
    for (const auto& list : lists) {
        if (!list || !CRTF_TableWriter::CloseCacheForReading(*list))
            return false;
    }
    InlinePictureBrackets brackets(port, cache.pictures);
    KeptCellPlayer withCells(brackets, cells, lists);
    return PlayList(withCells, cache) && withCells.PlayedAll();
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

void CRTF_DisplayListCache::ReleaseCache() {
    if (recorder)
        UDIDestroyPort(recorder);
    recorder = nullptr;
    stream.Release();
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

bool CRTF_TableWriter::OpenCache(CRTF_DisplayListCache& cache) {
    cache.ReleaseCache();
    cache.data.clear();
    cache.stream = TamUtils::MemStream::CreateOnRef(cache.data);
    if (!cache.stream)
        return false;
    UDI_BUDI_PORT_PARAM params;
    params.stream = cache.stream;
    params.coordinateForm = UDI_BUDI_PORT_PARAM::kCoordinates32;
    cache.recorder = UDICreatePort(UDIPORT_RECORDER, &params, udi::PortColorContext(ColorSystem::ColorContext()));
    if (!cache.recorder) {
        cache.stream.Release();
        return false;
    }
    return true;
}

bool CRTF_TableWriter::CloseCacheForReading(CRTF_DisplayListCache& cache) {
    // The list is whole only once its recorder has finished it, so a recorder that cannot finish fails the cache.
    const UDI_RC finished = cache.recorder ? UDIDestroyPort(cache.recorder) : UDIRC_FAILED;
    cache.recorder = nullptr;
    cache.stream = TamUtils::MemStream::OpenOnRef(cache.data);
    return finished == UDIRC_OK && cache.stream.IsValid();
}

bool CRTF_TableWriter::OpenRecording(std::unique_ptr<CRTF_DisplayListCache>& cache) {
    cache = std::make_unique<CRTF_DisplayListCache>();
    if (!OpenCache(*cache) || cache->recorder->ObjectConductor(UDIMSG_BEGINPAGE, nullptr) != UDIRC_OK)
        return false;
    cache->pages = 1;
    cache->pageFilter = new CZULCachedTableFilter;
    cache->recorder->InsertChildPort(cache->pageFilter);
    return true;
}

bool CRTF_TableWriter::OpenCachedCell() {
    if (cellLists.empty() || cellLists.back()->pages >= kCellListPages) {
        cellLists.emplace_back();
        if (!OpenRecording(cellLists.back()))
            return false;
    } else if (!SendPastFilter(*cellLists.back(), UDIMSG_BEGINPAGE)) {
        return false;
    } else {
        ++cellLists.back()->pages;
    }
    const CRTF_DisplayListCache& list = *cellLists.back();
    CRTF_CachedCell cell;
    cell.list = static_cast<uint32_t>(cellLists.size() - 1);
    cell.page = list.pages;
    cell.firstStreamEnd = list.streamEnds;
    cell.firstPicture = list.pictures.size();
    cellCaches.push_back(cell);
    return true;
}

bool CRTF_TableWriter::CloseCachedCell() {
    if (cellCaches.empty() || cellCaches.back().closed || cellCaches.back().list + 1 != cellLists.size() ||
        !SendPastFilter(*cellLists.back(), UDIMSG_ENDPAGE))
        return false;
    const CRTF_DisplayListCache& list = *cellLists.back();
    CRTF_CachedCell& cell = cellCaches.back();
    cell.streamEnds = list.streamEnds - cell.firstStreamEnd;
    cell.pictures = list.pictures.size() - cell.firstPicture;
    cell.closed = true;
    return true;
}

CRTF_DisplayListCache* CRTF_TableWriter::CacheRecordedBy(const IUDI* recorder) const {
    if (!recorder)
        return nullptr;
    if (tableCache && tableCache->recorder == recorder)
        return tableCache.get();
    if (!cellLists.empty() && cellLists.back()->recorder == recorder)
        return cellLists.back().get();
    return nullptr;
}

const CRTF_CellDefinition* CRTF_TableWriter::CurrentCell() const {
    if (!rowDefinition || cellIndex >= rowDefinition->cells.size())
        return nullptr;
    return rowDefinition->cells[cellIndex].get();
}

bool CRTF_TableWriter::BeginCell() {
    const CRTF_CellDefinition* cell = CurrentCell();
    IUDI* recorder = Recorder();
    if (!cell || !recorder)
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
    if (recorder->ObjectConductor(UDIMSG_BEGINTABLECELL, &payload) != UDIRC_OK)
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
    if (recorder->ObjectConductor(UDIMSG_BEGINTABLECELLTEXT, &insets) != UDIRC_OK)
        return false;
    ++cellTexts;
    return true;
}

bool CRTF_TableWriter::EndCell() {
    const CRTF_CellDefinition* cell = CurrentCell();
    IUDI* recorder = Recorder();
    if (!cell || !recorder)
        return false;
    if (!cell->mergeContinue && (recorder->ObjectConductor(UDIMSG_ENDTABLECELLTEXT, nullptr) != UDIRC_OK ||
                                 recorder->ObjectConductor(UDIMSG_ENDTABLECELL, nullptr) != UDIRC_OK))
        return false;
    ++cellIndex;
    return true;
}

bool CRTF_TableWriter::NextCell(IUDI*& readerPort) {
    if (!port || !Recorder())
        return false;
    if (rowDefinition) {
        cellCaches.clear();
        if (!EndCell())
            return false;
    } else if (!CloseCachedCell()) {
        return false;
    }
    readerPort = Recorder();
    return true;
}

bool CRTF_TableWriter::ReplayCachedCells() {
    for (const CRTF_CachedCell& cached : cellCaches) {
        const CRTF_CellDefinition* cell = CurrentCell();
        if (!cell)
            return false;
        if (cell->mergeContinue) {
            ++cellIndex;
            continue;
        }
        // The cell's page of the cell list is played where the table's list begins the cell's text, rather than
        // read into the table's list here and read again from there.
        if (!BeginCell() || !cached.closed || cached.list >= cellLists.size() || !EndCell())
            return false;
        // The brackets of the cell's pictures go beside the table's list, counted among the table's text streams.
        const CRTF_DisplayListCache& list = *cellLists[cached.list];
        for (size_t i = cached.firstPicture; i < cached.firstPicture + cached.pictures; ++i) {
            CRTF_InlinePicture picture = list.pictures.at(i);
            picture.streamEnds = picture.streamEnds - cached.firstStreamEnd + tableCache->streamEnds;
            tableCache->pictures.push_back(picture);
        }
        tableCache->streamEnds += cached.streamEnds;
        keptCells.push_back({cellTexts - 1, cached.list, cached.page});
    }
    return true;
}

bool CRTF_TableWriter::EndRow(IUDI*& readerPort, std::shared_ptr<CRTF_RowDefinition> definition) {
    if (!port || !Recorder())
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
    readerPort = Recorder();
    columns = std::max(columns, rowCells);
    rowCells = 0;
    cellIndex = 0;
    return Recorder()->ObjectConductor(UDIMSG_ENDTABLEROW, nullptr) == UDIRC_OK;
}

bool CRTF_TableWriter::WriteTable(IUDI*& readerPort, tagRECT* result) {
    readerPort = port;
    if (!port)
        return false;
    auto* filter = new CZULCachedTableFilter;
    port->InsertChildPort(filter);
    // Whatever happens below, even an exception out of the port, the caller's chain is left as it was.
    const vek::ScopeExit removeFilter([filter] {
        filter->RemovePort();
        delete filter;
    });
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
        // The recording's page and layer brackets stop at the filter.
        written = port->ObjectConductor(UDIMSG_BEGINTABLE, &table) == UDIRC_OK && tableCache &&
                  CloseCacheForReading(*tableCache) && PlayTable(*port, *tableCache, keptCells, cellLists);
        if (written) {
            UDI_ENDTABLE end;
            end.hostFlags = {0, 1};
            written = port->ObjectConductor(UDIMSG_ENDTABLE, &end) == UDIRC_OK;
            if (result)
                *result = end.placedRect;
        }
    }
    Reset(readerPort);
    return written;
}

void CRTF_TableWriter::Reset(IUDI*& readerPort) {
    rowDefinition.reset();
    cellCaches.clear();
    keptCells.clear();
    cellTexts = 0;
    cellLists.clear();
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
