// Tables: paragraphs marked as in a table between row definitions and row ends. Each cell's text flows into a text
// stream of its own inside the table's recording, which is written to the port when the table ends.
#include <algorithm>
#include <cmath>

#include "reader.h"
#include "vekgfx/core/payload/rich_text.h"
#include "vekgfx/port/message_id.h"
#include "vekplatform/math/matrix.h"

namespace vek::rtf {
namespace {

// Every cell's text frame gets this same nominal extent, as the width of its single column and,
// negated, as its height. The width from the row definition is not used for the frame.
constexpr int32_t kCellFrameExtent = 10000;

/// The colour of a cell's fill: the foreground laid over the background by the shading.
CLR_COLORSPEC Shade(Rgb background, Rgb foreground, int32_t shading) {
    // Clamping to 0..10000 keeps the weight between 0 and 1, so each mixed channel stays within a
    // byte and the cast loses nothing. With shading 2500, a background channel of 255 and a
    // foreground channel of 0, the result is 255 * 0.75 = 191.25, rounded to 191.
    const double f = std::clamp(shading, 0, 10000) / 10000.0;
    const auto mix = [f](uint8_t b, uint8_t a) { return static_cast<uint8_t>(std::lround(b * (1 - f) + a * f)); };
    return CLR_COLORSPEC::MakeRGB(mix(background.red, foreground.red), mix(background.green, foreground.green),
                                  mix(background.blue, foreground.blue));
}

}  // namespace

// Indexes that were skipped get default cells too, so the list has no gaps. The cells are held by
// shared pointers, so growing the list does not move them; a border selected in one stays valid
// for as long as the row keeps that cell.
CRTF_CellDefinition* CRTF_Table::CurrentDefinition() {
    if (cellIndex < 0)
        return nullptr;
    const auto index = static_cast<size_t>(cellIndex);
    while (row->cells.size() <= index)
        row->cells.push_back(std::make_shared<CRTF_CellDefinition>());
    return row->cells[index].get();
}

// The two pointers are set as a pair, because the caller of BorderWord tests only `border` before
// both are dereferenced. They point into a cell of the current row and must be cleared when that
// row is replaced.
void CRTF_Table::SelectBorder(size_t side) {
    CRTF_CellDefinition* cell = CurrentDefinition();
    border = cell ? &cell->borders[side] : nullptr;
    borderDefined = cell ? &cell->bordersDefined[side] : nullptr;
}

// The return value says whether the word was consumed here, while `ok` says whether reading may go
// on. A cell or row that fails is noted in `m_tableFailed` and leaves `ok` true.
bool CRTF_Reader::HandleTable(const CRTF_Token& token, bool& ok) {
    ok = true;
    // A nested table is not drawn as a table: its text goes into the outer cell, a paragraph for each of its cells.
    if (m_table && Current().tableLevel > 1 && token.hash != "\\nonesttables"_rtf && token.hash != "\\itap"_rtf &&
        token.hash != "\\nestcell"_rtf && token.hash != "\\nestrow"_rtf)
        return false;
    switch (token.hash) {
        case "\\trowd"_rtf:
        case "\\trleft"_rtf:
        case "\\trgaph"_rtf:
        case "\\trrh"_rtf:
        case "\\cellx"_rtf:
        case "\\clmgf"_rtf:
        case "\\clmrg"_rtf:
        case "\\clvertalt"_rtf:
        case "\\clvertalc"_rtf:
        case "\\clvertalb"_rtf:
        case "\\clbrdrl"_rtf:
        case "\\clbrdrt"_rtf:
        case "\\clbrdrb"_rtf:
        case "\\clbrdrr"_rtf:
        case "\\clcbpat"_rtf:
        case "\\clcfpat"_rtf:
        case "\\clshdng"_rtf:
            if (Current().tableLevel >= 1)
                ok = TableWord(token);
            return true;
        case "\\cell"_rtf:
            // The chain opens whatever is still missing before it closes the cell, so a cell word
            // with no text before it still yields an empty cell and the following cells keep their
            // columns.
            if (Current().tableLevel >= 1) {
                // A cell that cannot be written spoils the table, not the rest of the document.
                if (!(m_table || EnsureTable()) || !BeginRow() || !BeginCellText() || !EndCellText())
                    m_tableFailed = true;
                // The table can be null here, because EnsureTable destroys it when it fails.
                // Dropping the selection stops later border words from changing a cell definition
                // that is no longer being described.
                if (m_table)
                    m_table->border = nullptr;
            }
            return true;
        case "\\nestcell"_rtf:
        case "\\nestrow"_rtf:
            if (Current().tableLevel >= 1) {
                // Each nested cell is a paragraph, an empty one too; a nested row only ends the one that is open.
                if (!(m_table || EnsureTable()) || !BeginRow() || !BeginCellText())
                    m_tableFailed = true;
                else if (token.hash == "\\nestcell"_rtf || m_paragraphOpen)
                    ok = EndParagraph(true, true);
            }
            return true;
        case "\\row"_rtf:
            if (Current().tableLevel >= 1) {
                if (m_table && !EndRowAtRow())
                    m_tableFailed = true;
            } else if (m_textStreamOpen) {
                ok = EndParagraph(true, true) && BeginParagraph(Outermost(), std::nullopt);
            }
            return true;
        case "\\itap"_rtf: {
            // A missing parameter counts as level 1. Level 0 closes the last row and writes the
            // table at once, while level 2 keeps the table and makes the test at the top of this
            // function turn most words away.
            const int32_t n = token.parameter == kNoParameter ? 1 : token.parameter;
            Current().tableLevel = n;
            if (n < 1 && m_table)
                ok = CloseTable() && FinishTable();
            return true;
        }
        case "\\nonesttables"_rtf: ok = SkipGroup(); return true;
        default: break;
    }
    // Border words belong to a table only while one of its cell borders is selected. Otherwise
    // they are reported as not handled, and the caller may use them for something else.
    if (m_table && m_table->border)
        return BorderWord(token);
    return false;
}

// Row words change the row itself; cell words change the cell at `cellIndex`, which stays current
// until its \cellx gives the right edge and moves on to the next. Words that describe a cell
// therefore come before its \cellx.
bool CRTF_Reader::TableWord(const CRTF_Token& token) {
    // Only a row definition opens a table; the other words need one. A row definition that can make none fails
    // the play, unless a destination holds the table that the row belongs to.
    if (!m_table && token.hash != "\\trowd"_rtf)
        return true;
    if (!TableReady())
        return false;
    // TableReady also succeeds when a nested destination holds the table. This reader then has
    // nothing to change, and the word is consumed without effect.
    if (!m_table)
        return true;
    CRTF_Table& table = *m_table;
    const int32_t n = token.parameter == kNoParameter ? 0 : token.parameter;
    if (token.hash == "\\trowd"_rtf) {
        // The open cell is ended before the definition is replaced, since EndCellText works on the
        // current row's cells.
        if (table.cellTextOpen && !EndCellText())
            m_tableFailed = true;
        // A definition starts afresh; the one before may still be waiting for its row's end.
        if (!table.row->cells.empty())
            table.row = std::make_shared<CRTF_RowDefinition>();
        table.cellIndex = 0;
        table.previousRight = 0;
        table.border = nullptr;
        table.borderDefined = nullptr;
        return true;
    }
    CRTF_RowDefinition& row = *table.row;
    // The row words are dealt with before CurrentDefinition is called, because that call adds a
    // cell to the row. BeginRow takes a row without cells to be undefined, so a mere height or gap
    // must not create one.
    switch (token.hash) {
        case "\\trleft"_rtf: table.rowLeft = TwipsToUnitsCut(n); return true;
        case "\\trgaph"_rtf:
            row.gap = static_cast<int32_t>(std::clamp<int64_t>(int64_t{TwipsToUnitsCut(n)} * 2, INT32_MIN, INT32_MAX));
            return true;
        case "\\trrh"_rtf: {
            const int32_t height = TwipsToUnitsCut(n);
            // A positive parameter means at least this height, and the height is stored negated; a
            // negative one means exact and keeps its sign. A height of 5000 units is thus stored
            // as -5000 with mode 0, and one of -5000 as -5000 with mode 1.
            row.heightMode = n > 0 ? 0 : 1;
            row.height = n > 0 ? -height : height;
            return true;
        }
        default: break;
    }
    // The index is -1 in a new table and again after CloseTable; cell words that come then are
    // ignored.
    CRTF_CellDefinition* cell = table.CurrentDefinition();
    if (!cell)
        return true;
    switch (token.hash) {
        case "\\cellx"_rtf: {
            const int64_t x = TwipsToUnitsCut(n);
            // The parameter is the position of the cell's right edge, so the width is what remains
            // after the previous edge and the gap. With a left edge of 0 and a gap of 2000, edges
            // at 50000 and 100000 give 50000 - 1000 - 0 = 49000 and 100000 - 2000 - 50000 = 48000.
            // The sums are done in 64 bits so that extreme positions cannot overflow.
            const int64_t width =
                table.cellIndex == 0 ? x - row.gap / 2 - table.rowLeft : x - row.gap - table.previousRight;
            cell->width = static_cast<int32_t>(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX));
            table.previousRight = static_cast<int32_t>(x);
            // Only the index moves; the next cell is created by the first word that describes it,
            // so a final \cellx leaves no extra cell behind.
            ++table.cellIndex;
            table.border = nullptr;
            table.borderDefined = nullptr;
            return true;
        }
        case "\\clmgf"_rtf: cell->mergeFirst = 1; return true;
        case "\\clmrg"_rtf: cell->mergeContinue = 1; return true;
        case "\\clvertalt"_rtf: cell->verticalAlignment = 0; return true;
        case "\\clvertalc"_rtf: cell->verticalAlignment = 1; return true;
        case "\\clvertalb"_rtf: cell->verticalAlignment = 2; return true;
        case "\\clbrdrl"_rtf: table.SelectBorder(CRTF_CellDefinition::kLeft); return true;
        case "\\clbrdrt"_rtf: table.SelectBorder(CRTF_CellDefinition::kTop); return true;
        case "\\clbrdrr"_rtf: table.SelectBorder(CRTF_CellDefinition::kRight); return true;
        case "\\clbrdrb"_rtf: table.SelectBorder(CRTF_CellDefinition::kBottom); return true;
        // A missing or negative parameter selects entry 0, so once the word has been seen the
        // index is never -1, which stands for no colour.
        case "\\clcbpat"_rtf: cell->backgroundColor = std::max(n, 0); break;
        case "\\clcfpat"_rtf: cell->foregroundColor = std::max(n, 0); break;
        case "\\clshdng"_rtf: cell->shading = n; break;
        default: return true;
    }
    // The fill follows its three words in whichever order they come.
    const auto color = [this](int32_t index, Rgb otherwise) {
        // An index beyond the colour table yields the fallback instead of reading past its end.
        return static_cast<size_t>(index) < m_colors.size() ? m_colors[static_cast<size_t>(index)] : otherwise;
    };
    // The fill is rebuilt from all three stored values each time, so the last of the words leaves
    // the right result. A foreground without background or shading gives no fill; shading without
    // a background is laid over white.
    cell->fill.Clear();
    if (cell->backgroundColor < 0 && cell->shading <= 0)
        return true;
    const Rgb background = cell->backgroundColor >= 0 ? color(cell->backgroundColor, {}) : Rgb{255, 255, 255};
    const Rgb foreground = cell->foregroundColor >= 0 ? color(cell->foregroundColor, {}) : Rgb{};
    cell->fill.SetType(TovFillType::Uniform);
    cell->fill.GetUniform().color = Shade(background, foreground, cell->shading > 0 ? cell->shading : 0);
    return true;
}

// The caller must have checked that a border is selected. False means that the word is not a
// border word, and nothing has been changed.
bool CRTF_Reader::BorderWord(const CRTF_Token& token) {
    TOV_OUTLINE& border = *m_table->border;
    bool& defined = *m_table->borderDefined;
    // Double and triple lines become one solid line of two or three times the width that the
    // border has at that moment: a width of 6350 becomes 19050 for a triple line. The product is
    // formed in 64 bits and clamped.
    const auto solid = [&](int32_t times) {
        border.type = kOutlineSolid;
        border.width = static_cast<int32_t>(std::clamp<int64_t>(int64_t{border.width} * times, 0, INT32_MAX));
        defined = true;
        return true;
    };
    switch (token.hash) {
        case "\\brdrs"_rtf:
        case "\\brdrsh"_rtf:
        case "\\brdrengrave"_rtf:
        case "\\brdremboss"_rtf:
        case "\\brdrframe"_rtf:
        case "\\brdrinset"_rtf:
        case "\\brdroutset"_rtf:
        case "\\brdrwavy"_rtf: return solid(1);
        case "\\brdrth"_rtf:
        case "\\brdrdb"_rtf:
        case "\\brdrwavydb"_rtf: return solid(2);
        case "\\brdrtriple"_rtf:
        case "\\brdrtnthsg"_rtf:
        case "\\brdrtnthmg"_rtf:
        case "\\brdrtnthlg"_rtf:
        case "\\brdrthtnsg"_rtf:
        case "\\brdrthtnmg"_rtf:
        case "\\brdrthtnlg"_rtf:
        case "\\brdrtnthtnsg"_rtf:
        case "\\brdrtnthtnmg"_rtf:
        case "\\brdrtnthtnlg"_rtf: return solid(3);
        case "\\brdrdot"_rtf:
        case "\\brdrdash"_rtf:
        case "\\brdrdashsm"_rtf:
        case "\\brdrdashd"_rtf:
        case "\\brdrdashdd"_rtf:
        case "\\brdrdashdotstr"_rtf:
            // All the dotted and dashed styles share this one pattern; the width and colour stay
            // as they are.
            border.type = kOutlineDotDash;
            border.dashes.count = 2;
            border.dashes.lengths = {3, 3};
            defined = true;
            return true;
        case "\\brdrhair"_rtf:
            border.type = kOutlineSolid;
            border.width = 0;
            defined = true;
            return true;
        case "\\brdrw"_rtf:
            border.width = std::max(TwipsToUnitsCut(token.parameter == kNoParameter ? 0 : token.parameter), 0);
            defined = true;
            return true;
        case "\\brdrcf"_rtf:
            border.color = ColorFill(token.parameter)->GetUniform().color;
            defined = true;
            return true;
        // Only the flag is cleared here, so the border counts as not given. \brdrtbl differs: the
        // border is given, and its type is none.
        case "\\brdrnil"_rtf: defined = false; return true;
        case "\\brdrtbl"_rtf:
            border.type = kOutlineNone;
            defined = true;
            return true;
        default: return false;
    }
}

// True does not promise that `m_table` is set, as a nested destination may hold the table instead.
// Callers have to test the pointer before using it.
bool CRTF_Reader::TableReady() {
    return m_table || EnsureTable() || NestedHoldsTable();
}

// The table object is made before BeginTable, which works on the writer inside it. When that
// fails, the writer is reset while it still exists, with the reader's port passed by reference,
// and the table is then dropped so that `m_table` is never left half begun.
bool CRTF_Reader::EnsureTable() {
    if (m_table)
        return true;
    if (!PreparePage(false))
        return false;
    m_table = std::make_unique<CRTF_Table>();
    if (!BeginTable()) {
        m_table->writer.Reset(m_port);
        m_table.reset();
        Current().tableLevel = 1;
        return false;
    }
    return true;
}

bool CRTF_Reader::BeginTable() {
    if (!m_port)
        return false;
    if (!m_pageBegun && !BeginPage())
        return false;
    // The running text stream is ended before `m_port` is switched, so that its end goes to the
    // port on which it was begun.
    if (!EndTextStream())
        return false;
    CRTF_TableWriter& writer = m_table->writer;
    writer.Reset(m_port);
    // The writer keeps the real port, because the reader's own is about to be replaced. The
    // table's origin is the left of the text area and the bottom of what has been placed so far.
    writer.port = m_port;
    writer.originX = m_frameInfo.textArea.left;
    writer.originY = m_frameInfo.pictureRect.bottom;
    if (!CRTF_TableWriter::OpenRecording(writer.tableCache))
        return false;
    // The switch is the last step, once a recorder exists. From here on, what the reader sends
    // goes into the recording.
    m_port = writer.Recorder();
    return true;
}

// This may be called for every cell and every piece of text, since it does nothing while a row is
// open. `rowOpen` is set only after the recorder has accepted the begin message.
bool CRTF_Reader::BeginRow() {
    CRTF_Table& table = *m_table;
    if (table.rowOpen)
        return true;
    if (!EndTextStream())
        return false;
    table.cellIndex = 0;
    CRTF_TableWriter& writer = table.writer;
    // A row whose cells are defined before their text is written directly; the others wait for their definition.
    writer.rowDefinition = table.row->cells.empty() ? nullptr : table.row;
    writer.cellIndex = 0;
    ++writer.rows;
    if (!writer.Recorder() || writer.Recorder()->ObjectConductor(UDIMSG_BEGINTABLEROW, nullptr) != UDIRC_OK)
        return false;
    table.rowOpen = true;
    return true;
}

// The two branches differ in where the text goes: into a page of the cell lists when the row has
// no definition yet, or straight into the table's recording when it has one.
bool CRTF_Reader::BeginCellText() {
    CRTF_Table& table = *m_table;
    if (table.cellTextOpen)
        return true;
    CRTF_TableWriter& writer = table.writer;
    int32_t alignment = 0;
    bool continuation = false;
    if (!writer.rowDefinition) {
        if (!writer.OpenCachedCell())
            return false;
        m_port = writer.CellRecorder();
    } else {
        // A row that has more cells than its definition gives the others a cell of the default width, as it gives
        // one to a row that defines none: their text is kept.
        auto& cells = writer.rowDefinition->cells;
        while (cells.size() <= writer.cellIndex)
            cells.push_back(std::make_shared<CRTF_CellDefinition>());
        if (!writer.BeginCell())
            return false;
        const CRTF_CellDefinition& cell = *writer.rowDefinition->cells[writer.cellIndex];
        continuation = cell.mergeContinue != 0;
        alignment = cell.verticalAlignment;
    }
    ++writer.rowCells;
    table.cellTextOpen = true;
    table.discardingText = continuation;
    table.cellAlignment = alignment;
    // A merged cell opens no stream, yet it is marked open and counted like the others, so that
    // EndCellText still steps past it and the later cells stay in their columns.
    if (continuation)
        return true;
    return OpenCellStream();
}

bool CRTF_Reader::OpenCellStream() {
    UDI_TEXTSTREAM stream{0, nullptr};
    if (!SendToPort(UDIMSG_BEGINTEXTSTREAM, &stream))
        return false;
    // The flag is set as soon as the stream has begun, so the stream is known to be open even if
    // the frame or the paragraph fails afterwards.
    m_textStreamOpen = true;
    UDI_TEXTFRAME frame;
    frame.columns.count = 1;
    frame.columns.equalWidths = 1;
    frame.columns.rightToLeft = 0;
    frame.columns.entries[0] = {kCellFrameExtent, 0};
    frame.height = -kCellFrameExtent;
    MATRIX identity = UTLGetIdentityMatrix();
    // The frame points to a local matrix and is valid only during this function.
    frame.matrix = &identity;
    frame.verticalJustify = static_cast<TXT_VJustify>(m_table->cellAlignment);
    if (!SendToPort(UDIMSG_TEXTFRAME, &frame))
        return false;
    return BeginParagraph(Current(), std::nullopt);
}

// Each step runs even when an earlier one failed, so the flags and the cell index still advance
// together and the next cell starts afresh.
bool CRTF_Reader::EndCellText() {
    CRTF_Table& table = *m_table;
    const bool ended = EndTextStream();
    table.cellTextOpen = false;
    table.discardingText = false;
    // This does not alter how the open row is written: BeginRow already made that choice and
    // stored it in the writer's `rowDefinition`.
    if (table.row->cells.empty())
        table.row->cells.push_back(std::make_shared<CRTF_CellDefinition>());
    const bool moved = table.writer.NextCell(m_port);
    ++table.cellIndex;
    return ended && moved;
}

bool CRTF_Reader::CloseRow() {
    CRTF_Table& table = *m_table;
    bool ok = !table.cellTextOpen || EndCellText();
    if (!table.rowOpen)
        return ok;
    // Cells written before their definitions keep their text when the row defines fewer of them: the others get a
    // cell of the default width, as in a row defined first. A row defines at least one cell.
    CRTF_TableWriter& writer = table.writer;
    // Only cells recorded ahead of their definition are counted; for a row defined first,
    // BeginCellText has already added the cells it lacked. With three recorded cells and two
    // defined, one default cell is added here.
    const size_t recorded = writer.rowDefinition ? 0 : writer.cellCaches.size();
    auto& cells = table.row->cells;
    while (cells.size() < std::max<size_t>(recorded, 1))
        cells.push_back(std::make_shared<CRTF_CellDefinition>());
    // EndRow stands before `ok` in the expression so that the row is ended even when its last cell
    // failed.
    ok = writer.EndRow(m_port, table.row) && ok;
    table.rowOpen = false;
    return ok;
}

bool CRTF_Reader::EndRowAtRow() {
    CRTF_Table& table = *m_table;
    const bool ok = CloseRow();
    table.cellIndex = 0;
    table.previousRight = 0;
    // A new definition is made rather than the old one emptied, because the writer may share the
    // old one. The border pointers are cleared with it, as they could point into cells that are
    // now freed.
    table.row = std::make_shared<CRTF_RowDefinition>();
    table.border = nullptr;
    table.borderDefined = nullptr;
    return ok;
}

// Closes the open row but writes nothing to the real port; FinishTable does that. A second call
// finds no open row and changes nothing more, which \itap relies on when it calls both.
bool CRTF_Reader::CloseTable() {
    if (!m_table)
        return true;
    CRTF_Table& table = *m_table;
    const bool ok = CloseRow();
    table.cellIndex = -1;
    table.border = nullptr;
    table.borderDefined = nullptr;
    return ok;
}

bool CRTF_Reader::FinishTable() {
    if (!m_table)
        return true;
    // An open row is closed first, so that a definition left after the last row loses nothing.
    bool ok = CloseTable();
    tagRECT placed{};
    // The table is written before it is destroyed, since the writer and its recordings belong to
    // it. `m_port` is passed by reference because it still refers to the recording.
    ok = m_table->writer.WriteTable(m_port, &placed) && ok;
    m_table.reset();
    // The rectangle stays all zero when nothing was placed, and the previous one is then kept.
    // Otherwise its bottom becomes the origin of a table that follows.
    if (placed.left != placed.right || placed.top != placed.bottom)
        m_frameInfo.pictureRect = placed;
    if (!ok)
        m_tableFailed = true;
    // A failed table is only noted; the result tells whether the text after the table has a stream
    // to go to.
    return BeginTextStream();
}

bool CRTF_Reader::NestedHoldsTable() const {
    return std::ranges::any_of(m_nested, [](const auto& object) { return object->IsTableHolder(); });
}

// Text outside a table first finishes the one that is open, unless a nested destination holds a
// table. Text inside one makes sure that the table, the row and the cell are open, in that order;
// those already open are left alone, so repeated calls do no harm.
bool CRTF_Reader::PrepareTableText() {
    if (m_table && !Current().IsSet(kInTable) && !NestedHoldsTable() && !FinishTable())
        return false;
    if (!Current().IsSet(kInTable) || Current().tableLevel < 1)
        return true;
    // Text with no table to go to fails the play.
    if (!TableReady())
        return false;
    if (!m_table)
        return true;
    if (!BeginRow() || !BeginCellText())
        m_tableFailed = true;
    return true;
}

}  // namespace vek::rtf
