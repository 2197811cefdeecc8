/*
 * Draws tables from the messages that describe them, using a stack of renderers with one entry for
 * each open table. Beginning a table pushes a renderer, the cell messages act on the innermost
 * one, and ending the table pops it so that the outer table resumes. A cell still open is closed
 * before the next cell begins or its table ends. Messages that are not about tables go to the base
 * class.
 */
#include "filter/table/table_filter.h"

#include "port/queries.h"
#include "port/send.h"

using namespace VekGfx;

int CTableFilter::CanDoEffect(uint32_t effect, void* argument) {
    return effect == UDIEFFECT_TABLE ? 1 : IUDI::CanDoEffect(effect, argument);
}

int64_t CTableFilter::Request(UDI_REQUEST_TYPE id, void* a, void* b) {
    return id == UDIREQ_TABLESUPPORT && PointerToNumber(a) == UDIEFFECT_TABLE ? 0 : IUDI::Request(id, a, b);
}

UDI_RC CTableFilter::ObjectConductor(UDIMSG_TYPE id, void* payload) {
    UDI_RC result = UDIRC_OK;
    switch (id) {
        case UDIMSG_BEGINTABLE: result = Dispatch<UDIMSG_BEGINTABLE>(payload, this, &CTableFilter::OnBeginTable); break;
        case UDIMSG_ENDTABLE: EndTable(); break;
        case UDIMSG_BEGINTABLECELL:
            result = Dispatch<UDIMSG_BEGINTABLECELL>(payload, this, &CTableFilter::OnBeginCell);
            break;
        case UDIMSG_ENDTABLECELL: EndCell(); break;
        case UDIMSG_BEGINTABLEROW:
        case UDIMSG_ENDTABLEROW:
        case UDIMSG_BEGINTABLECELLTEXT:
        case UDIMSG_ENDTABLECELLTEXT: break;
        default: return IUDI::ObjectConductor(id, payload);
    }
    // A message that failed here goes no further. Row and cell text messages do nothing in this
    // filter, but still reach a child that asks for table messages.
    IUDI* child = GetChildPort();
    return result == UDIRC_OK && child && AskWantsTableMessages(*child) ? child->ObjectConductor(id, payload) : result;
}

UDI_RC CTableFilter::OnBeginTable(const UDI_TABLE& table) {
    if (table.collapsedBorders)
        m_renderers.push_back(std::make_unique<Table::CollapsedRenderer>(*GetTopPort()));
    else
        m_renderers.push_back(std::make_unique<Table::SeparatedRenderer>(*GetTopPort()));
    m_renderers.back()->BeginTable(table);
    return UDIRC_OK;
}

void CTableFilter::EndTable() {
    if (m_renderers.empty())
        return;
    EndCell();
    // The renderer leaves the stack before it finishes, so whatever its EndTable sends to the top
    // port finds this table already closed.
    const std::unique_ptr<Table::Renderer> renderer = std::move(m_renderers.back());
    m_renderers.pop_back();
    renderer->EndTable();
}

UDI_RC CTableFilter::OnBeginCell(const UDI_TABLECELL& cell) {
    EndCell();
    // A cell outside any table is accepted and ignored.
    if (!m_renderers.empty())
        m_renderers.back()->BeginCell(cell);
    return UDIRC_OK;
}

// Also ends a cell that the caller left open, whose clip would otherwise stay for the rest of the drawing.
void CTableFilter::EndCell() {
    if (!m_renderers.empty() && m_renderers.back()->IsInCell())
        m_renderers.back()->EndCell();
}
