// Shapes and old drawing objects. Of these only the text box is kept: a table of one cell whose border runs round
// all four sides, sized from the shape and inset by its text margins.
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string_view>

#include "reader.h"

namespace vek::rtf {
namespace {

// Turns the text box of a shape into a one-cell table in the reader. Edges and margins are
// gathered from the tokens of the instruction or result part, and the word that starts the text
// makes StartTextBox open table, row and cell. From then on the text flows through the reader's
// own handling, while sizes and borders go in as table words through HandleTable. FinishTextBox
// ends the table, but only if this shape opened it.
constexpr uint32_t kHashOpen = "{"_rtf;

/// A margin of the text, given in English Metric Units, in document units.
int32_t InsetUnits(int64_t emu) {
    // 36000 EMU are one millimetre, which is 10000 document units: a margin of 91440 EMU, a tenth
    // of an inch, gives 25400. The fraction is cut off.
    return static_cast<int32_t>(static_cast<double>(emu) / 36000.0 * 10000.0);
}

// Subtracts in 64 bits and clamps, because edges read from the file can lie further apart than an
// int32_t holds.
int32_t Difference(int32_t high, int32_t low) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{high} - low, INT32_MIN, INT32_MAX));
}

}  // namespace

CRTF_Shape::CRTF_Shape() : CRTF_InstrResultObj("\\shpinst"_rtf, "\\shprslt"_rtf) {}

bool CRTF_Shape::OnInstructionToken(CRTF_Reader& reader, const CRTF_Token& token) {
    if (token.starred) {
        // `\*\shppict` is left to the reader; the group of any other starred word is skipped
        // whole.
        if (token.hash == "\\shppict"_rtf)
            return false;
        reader.SkipGroup();
        return true;
    }
    switch (token.hash) {
        case "\\shplid"_rtf: m_id = token.parameter; return true;
        // Edges stay in the file's own units, since they are only handed on as parameters of table
        // words.
        case "\\shpleft"_rtf: m_left = token.parameter; return true;
        case "\\shptop"_rtf: m_top = token.parameter; return true;
        case "\\shpright"_rtf: m_right = token.parameter; return true;
        case "\\shpbottom"_rtf: m_bottom = token.parameter; return true;
        case "\\sp"_rtf: ReadProperty(reader); return true;
        case "\\itap"_rtf: return m_textBoxActive;
        case "\\shptxt"_rtf:
            if (!m_shapeText) {
                // Must be set before StartTextBox, which uses it to tell edges from sizes. A
                // second `\shptxt` is consumed without effect.
                m_shapeText = true;
                m_textBoxActive = true;
                StartTextBox(reader);
            }
            return true;
        default: return false;
    }
}

// Reads one `\sp` group, a name in `\sn` and a value in `\sv`, and keeps it only if it is a text
// margin. On every path skipRest reads on until the depth falls below that of the `\sp` group, so
// the reader's group stack stays balanced.
bool CRTF_Shape::ReadProperty(CRTF_Reader& reader) {
    const int32_t start = reader.Depth();
    const auto skipRest = [&] {
        while (reader.Depth() >= start) {
            const CRTF_Token token = reader.NextToken();
            if (token.hash == kHashEnd)
                return false;
            if (token.hash == kHashOpen)
                reader.PushGroup();
            else if (token.hash == "}"_rtf)
                reader.PopGroup();
        }
        return true;
    };
    const auto open = [&](uint32_t word) {
        const CRTF_Token brace = reader.NextToken();
        // This brace closes the `\sp` group itself, so it must be popped here; skipRest then finds
        // the depth already below `start` and reads nothing more.
        if (brace.hash == "}"_rtf)
            reader.PopGroup();
        if (brace.hash != kHashOpen)
            return false;
        reader.PushGroup();
        return reader.NextToken().hash == word;
    };
    if (!open("\\sn"_rtf))
        return skipRest();
    const CRTF_Token name = reader.NextToken();
    if (!name.IsText() || !reader.SkipGroup())
        return skipRest();
    // The order matters: a name's position is the index into both m_insets and the cell's
    // paddings.
    constexpr std::u16string_view kNames[] = {u"dxTextLeft", u"dyTextTop", u"dxTextRight", u"dyTextBottom"};
    for (size_t side = 0; side < std::size(kNames); ++side) {
        if (name.text != kNames[side])
            continue;
        if (!open("\\sv"_rtf))
            break;
        const CRTF_Token value = reader.NextToken();
        if (!value.IsText())
            break;
        const std::string digits(value.text.begin(), value.text.end());
        char* end = nullptr;
        const long long emu = std::strtoll(digits.c_str(), &end, 10);
        if (end == digits.c_str())
            break;
        m_insets[side] = InsetUnits(emu);
        // A margin can follow the start of the text, when StartTextBox has already copied the
        // others, so it goes straight into the open cell.
        if (m_ownsTable && reader.m_table) {
            if (CRTF_CellDefinition* cell = reader.m_table->CurrentDefinition())
                cell->paddings[side] = m_insets[side];
        }
        break;
    }
    return skipRest();
}

bool CRTF_Shape::OnResultToken(CRTF_Reader& reader, const CRTF_Token& token) {
    if (m_shapeText) {
        // The result repeats what the instruction part gave.
        if (token.hash == kHashOpen)
            return false;
        reader.SkipGroup();
        return true;
    }
    if (token.starred) {
        if (token.hash == "\\do"_rtf)
            m_drawingObject = true;
        else
            reader.SkipGroup();
        return true;
    }
    switch (token.hash) {
        case "\\dpx"_rtf: m_left = token.parameter; return true;
        case "\\dpy"_rtf: m_top = token.parameter; return true;
        // For a drawing object m_right and m_bottom hold a width and a height, not edges as they
        // do for a shape.
        case "\\dpxsize"_rtf: m_right = token.parameter; return true;
        case "\\dpysize"_rtf:
            m_bottom = token.parameter;
            SendTableWord(reader, "\\trrh"_rtf, token.parameter);
            return true;
        case "\\dptxbx"_rtf:
            if (!m_shapeText) {
                m_textBoxActive = true;
                StartTextBox(reader);
            }
            return true;
        default: return false;
    }
}

// Hands a table word to the reader as if it stood in the file. Until this shape owns an open table
// the word is queued, and StartTextBox sends it later.
bool CRTF_Shape::SendTableWord(CRTF_Reader& reader, uint32_t hash, int32_t value) {
    if (!m_ownsTable || !reader.m_table) {
        m_pending.emplace_back(hash, value);
        return true;
    }
    CRTF_Token token;
    token.hash = hash;
    token.parameter = value;
    bool ok = true;
    return reader.HandleTable(token, ok) && ok;
}

bool CRTF_Shape::StartTextBox(CRTF_Reader& reader) {
    // With a table already open, the text goes into that one; m_ownsTable stays false, so
    // FinishTextBox will leave it open.
    if (reader.m_table)
        return true;
    if (reader.m_paragraphOpen && !reader.EndParagraph(false, true))
        return false;
    if (!reader.EndTextStream())
        return false;
    reader.m_table = std::make_unique<CRTF_Table>();
    m_ownsTable = true;
    if (!reader.BeginTable()) {
        // Resetting the writer gives the reader back the port that the writer held, so it has to
        // happen before the table is destroyed.
        reader.m_table->writer.Reset(reader.m_port);
        reader.m_table.reset();
        m_ownsTable = false;
        return false;
    }
    if (!reader.BeginRow() || !reader.BeginCellText()) {
        reader.m_tableFailed = true;
        return false;
    }
    // Each side word selects the border that the `\brdrs` after it sets, so the two must be sent
    // as a pair.
    for (const uint32_t side : {"\\clbrdrt"_rtf, "\\clbrdrl"_rtf, "\\clbrdrb"_rtf, "\\clbrdrr"_rtf}) {
        if (!SendTableWord(reader, side, 0) || !SendTableWord(reader, "\\brdrs"_rtf, 0))
            break;
    }
    while (!m_pending.empty()) {
        const auto [hash, value] = m_pending.front();
        m_pending.pop_front();
        SendTableWord(reader, hash, value);
    }
    if (CRTF_CellDefinition* cell = reader.m_table->CurrentDefinition()) {
        for (size_t side = 0; side < m_insets.size(); ++side) {
            if (m_insets[side] != kUnset)
                cell->paddings[side] = m_insets[side];
        }
    }
    // A shape gives edges, so both of a pair are needed: left 1000 and right 4000 send `\cellx`
    // 3000. A drawing object's sizes are sent as they are.
    if (m_shapeText) {
        if (m_top != kUnset && m_bottom != kUnset)
            SendTableWord(reader, "\\trrh"_rtf, Difference(m_bottom, m_top));
        if (m_left != kUnset && m_right != kUnset)
            SendTableWord(reader, "\\cellx"_rtf, Difference(m_right, m_left));
    } else {
        if (m_bottom != kUnset)
            SendTableWord(reader, "\\trrh"_rtf, m_bottom);
        if (m_right != kUnset)
            SendTableWord(reader, "\\cellx"_rtf, m_right);
    }
    return true;
}

// Can be reached from the end of either part and from the end of the object. The flags are cleared
// before the table is finished, so a later call does nothing and succeeds.
bool CRTF_Shape::FinishTextBox(CRTF_Reader& reader) {
    if (!m_textBoxActive)
        return true;
    m_textBoxActive = false;
    if (!m_ownsTable)
        return true;
    m_ownsTable = false;
    return !reader.m_table || reader.FinishTable();
}

}  // namespace vek::rtf
