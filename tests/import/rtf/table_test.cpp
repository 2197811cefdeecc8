// RTF tables against a recording port: one table message with its counts, each cell's text inside its cell
// messages whether the row is defined before or after its cells, the cells' sizes and borders, and the port's chain
// as it was afterwards.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "import/rtf/table_cache.h"
#include "support/failing_allocation.h"
#include "support/platform/recorded_metafiles.h"
#include "support/recording_port.h"
#include "vekgfx/core/payload/paragraph.h"
#include "vekgfx/core/payload/rich_text.h"
#include "vekgfx/core/payload/table.h"
#include "vekgfx/port/callback_data.h"
#include "vekgfx/port/factory.h"
#include "vekgfx/port/message_id.h"
#include "vekgfx/port/request_id.h"
#include "vekgfx/port/state_calls.h"
#include "vekgfx/rtf.h"
#include "vekplatform/font/font_manager.h"
#include "vekplatform/io/archive_creator.h"

namespace {

using ::testing::Each;
using ::testing::ElementsAre;

// One cell as the port was told of it. Play adds an entry when the cell message arrives and fills
// the insets, text and fonts from later messages, so a value left at its default means that the
// message never came or carried nothing.
struct Cell {
    int32_t width = 0;
    int32_t height = 0;
    uint32_t columnSpan = 0;
    uint32_t heightMode = 0;
    // Empty when the cell message has no background or a background that is none, so a test can
    // tell an unfilled cell from a black one.
    std::optional<CLR_COLORSPEC> fill;
    std::array<std::optional<TOV_OUTLINE>, 4> borders;  ///< Left, top, right, bottom.
    UDI_TABLECELLTEXT insets;
    std::u16string text;
    std::vector<int32_t> paragraphFonts;  ///< The Latin font of each paragraph.
};

// What one play left behind. The log is shared with the back end, so it can still be read after
// Play has let go of its port.
struct PlayedTable {
    uint32_t result = 0;
    std::shared_ptr<support::PortLog> log;
    std::vector<UDI_TABLE> tables;
    std::vector<Cell> cells;
    std::u16string outside;  ///< The text outside every cell, in order.
    // Play itself compares this with the length before the play, so a test needs no check of its
    // own.
    size_t chainLength = 0;  ///< Of the port, counted after the play.

    std::vector<std::u16string> CellTexts() const {
        std::vector<std::u16string> texts;
        for (const Cell& cell : cells)
            texts.push_back(cell.text);
        return texts;
    }
    // Counts by message id over the whole log, so messages outside the table count as well.
    size_t Count(UDIMSG_TYPE id) const { return log->Only(id).size(); }
};

// Walks the child ports until there is none, counting the port it starts from; a null port gives
// 0.
size_t ChainLength(IUDI* port) {
    size_t length = 0;
    for (; port; port = port->GetChildPort())
        ++length;
    return length;
}

// Plays the document into a fresh port over a recording back end and sorts the messages into cells
// and outside text as they arrive. The script can make messages fail, but a message handler set in
// it is lost, since Play installs its own afterwards.
PlayedTable Play(const std::string& document, const std::function<void(support::PortScript&)>& script = {}) {
    PlayedTable played;
    auto* backEnd = new support::RecordingBackEnd;
    played.log = backEnd->log;
    if (script)
        script(backEnd->script);
    // The handler holds this and the result by reference. Both are declared before the port, so
    // they are still there when the port is destroyed.
    bool inCell = false;
    backEnd->script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        switch (id) {
            case UDIMSG_BEGINTABLE: played.tables.push_back(*static_cast<UDI_TABLE*>(payload)); break;
            case UDIMSG_BEGINTABLECELL: {
                // The payload is read during the message and its values are copied out, the
                // borders by dereferencing them, so nothing in the result points into the player's
                // memory.
                const auto& cell = *static_cast<UDI_TABLECELL*>(payload);
                Cell seen;
                // The right and bottom edges stand for the size, which takes the frame to start at
                // zero. The bottom is negative in the rows tested below, so the height is compared
                // with its sign.
                seen.width = cell.frame.right;
                seen.height = cell.frame.bottom;
                seen.columnSpan = cell.columnSpan;
                seen.heightMode = cell.heightMode;
                if (cell.background && !cell.background->IsNone())
                    seen.fill = cell.background->GetUniform().color;
                const std::array<TOV_OUTLINE*, 4> borders{cell.leftBorder, cell.topBorder, cell.rightBorder,
                                                          cell.bottomBorder};
                // A border without a pointer leaves its place empty, which the tests read as no
                // border on that side. The order has to match the one given at the field: left,
                // top, right, bottom.
                for (size_t i = 0; i < 4; ++i) {
                    if (borders[i])
                        seen.borders[i] = *borders[i];
                }
                played.cells.push_back(seen);
                break;
            }
            case UDIMSG_BEGINTABLECELLTEXT:
                // Belongs to the cell begun last; a cell text message without a cell message
                // before it would reach into an empty list.
                played.cells.back().insets = *static_cast<UDI_TABLECELLTEXT*>(payload);
                inCell = true;
                break;
            case UDIMSG_ENDTABLECELLTEXT: inCell = false; break;
            case UDIMSG_BEGINPARAGRAPH:
                // Paragraphs outside the cells are passed over, so the size of the font list is
                // also the number of paragraphs in the cell.
                if (inCell)
                    played.cells.back().paragraphFonts.push_back(
                        static_cast<TOV_TXT_Attributes*>(payload)->fonts.fontIds[udi::FontSet::kLatin]);
                break;
            case UDIMSG_CHARACTERS: {
                const auto& run = *static_cast<UDI_CHARACTERS*>(payload);
                // A run is added to what is already there: a cell's text may come in several runs,
                // and no mark is left between two paragraphs. That is why expected texts such as
                // outern1n2 run together.
                std::u16string text;
                for (int32_t i = 0; i < run.count; ++i)
                    text += static_cast<char16_t>(run.characters[i].code);
                (inCell ? played.cells.back().text : played.outside) += text;
                break;
            }
            default: break;
        }
    };
    // The port is built over the back end, and the chain is counted only now, so whatever creation
    // itself puts in the chain belongs to the starting length.
    const udi::PortPtr port(UDICreatePort(backEnd, {}));
    const size_t before = ChainLength(port.get());
    RTF_PLAYPARAMS params;
    params.port = port.get();
    // The stream comes from this archive, which therefore stays in scope until the play is over.
    ArchiveCreator archive(document.data(), document.size());
    params.stream = archive.GetStreamObject();
    played.result = RTF2UDI_PlayRTFFromFile(&params);
    played.chainLength = ChainLength(port.get());
    // Not fatal, so a chain left longer or shorter is reported in whichever test called Play and
    // the other checks still run.
    EXPECT_EQ(played.chainLength, before);
    return played;
}

// Converts twips, 1440 to the inch, to the port's units, 254000 to the inch, and cuts off the
// fraction: 1440 gives 254000 and 2000 gives 352777. Expected widths convert each term by itself
// before subtracting, because converting the difference could be one unit off.
int32_t Units(int32_t twips) {
    return static_cast<int32_t>(twips * 1000.0 / 1440.0 * 254.0);
}

// Three rows of three cells; the middle row merges its first two cells and fills its last one.
const std::string kColors = "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}";
// In RTF a cell's words stand before the \cellx that closes it, so the four borders belong to the
// first cell and the shading to the third. Only the top border names a width. The colour table
// opens with an empty entry, which makes red number 1 and blue number 2.
const std::string kRow =
    "\\trowd\\trgaph100\\clbrdrt\\brdrs\\brdrw20\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs"
    "\\cellx2000\\cellx4000\\clcbpat2\\cellx6000";
// \clmgf starts the merge and \clmrg continues it, so this row defines three cells but sends two.
// It has no border words, and its last cell is shaded with colour 1, red.
const std::string kMergedRow = "\\trowd\\trgaph100\\clmgf\\cellx2000\\clmrg\\cellx4000\\clcbpat1\\cellx6000";
std::string Cells(const std::string& a, const std::string& b, const std::string& c) {
    // One \intbl serves the three cells, as no \pard comes between them. The space after each
    // control word ends it, so the cell's text isn't read as part of the word. The caller adds the
    // definition and the \row.
    return "\\pard\\intbl " + a + "\\cell " + b + "\\cell " + c + "\\cell ";
}

// The same table is written with its definitions before the cells, after them, and before them
// with a further definition left dangling. All three have to give the same result.
TEST(RtfTable, ThreeByThreeTableSendsOneTableAndTheCellsInOrder) {
    const std::string early = kRow + Cells("a", "b", "c") + "\\row " + kMergedRow + Cells("d", "", "f") + "\\row " +
                              kRow + Cells("g", "h", "i") + "\\row ";
    // Here the cells arrive before anything is known of their row, and the definition stands just
    // before \row.
    const std::string late = Cells("a", "b", "c") + kRow + "\\row " + Cells("d", "", "f") + kMergedRow + "\\row " +
                             Cells("g", "h", "i") + kRow + "\\row ";
    // The definition of the last row is left open after it: the table must still be written whole.
    const std::string open = kRow + Cells("a", "b", "c") + "\\row " + kMergedRow + Cells("d", "", "f") + "\\row " +
                             kRow + Cells("g", "h", "i") + "\\row " + kRow;
    for (const std::string& rows : {early, late, open}) {
        SCOPED_TRACE(rows);
        const PlayedTable played = Play("{\\rtf1" + kColors + "before\\par " + rows + "\\pard after\\par}");
        ASSERT_EQ(played.result, 0u);
        ASSERT_EQ(played.tables.size(), 1u);
        EXPECT_EQ(played.tables[0].columnCount, 3u);
        EXPECT_EQ(played.tables[0].rowCount, 3u);
        // Eight texts for nine written cells: the empty one in the middle row is the continuation
        // of the merge and sends no cell, which is also why 3 + 2 + 3 = 8 cell ends are counted
        // below.
        EXPECT_THAT(played.CellTexts(), ElementsAre(u"a", u"b", u"c", u"d", u"f", u"g", u"h", u"i"));
        EXPECT_EQ(played.Count(UDIMSG_BEGINTABLEROW), 3u);
        EXPECT_EQ(played.Count(UDIMSG_ENDTABLEROW), 3u);
        EXPECT_EQ(played.Count(UDIMSG_ENDTABLECELL), 8u);
        EXPECT_EQ(played.Count(UDIMSG_ENDTABLECELLTEXT), 8u);
        EXPECT_EQ(played.Count(UDIMSG_ENDTABLE), 1u);
        // The recording's page and layer brackets stop at the filter; the text after the table reaches the port.
        EXPECT_EQ(played.Count(UDIMSG_BEGINPAGE), 1u);
        EXPECT_EQ(played.Count(UDIMSG_ENDPAGE), 0u);
        EXPECT_EQ(played.Count(UDIMSG_BEGINLAYER), 0u);
        EXPECT_EQ(played.Count(UDIMSG_ENDLAYER), 0u);
        EXPECT_EQ(played.outside, u"beforeafter");
        // The cells come from a played display list: its colour context arrives inside the table, and paragraphs
        // that name no font (the document has no font table) come back in the font that the list keeps for them.
        const std::vector<UDIMSG_TYPE> ids = played.log->Ids();
        // The search for the colour context stops at the table's end and gives back that end when
        // it finds nothing, so being unequal to it means that the message came inside the table.
        const auto begin = std::ranges::find(ids, UDIMSG_BEGINTABLE);
        ASSERT_NE(begin, ids.end());
        EXPECT_NE(std::find(begin, std::ranges::find(ids, UDIMSG_ENDTABLE), UDIMSG_SETSOURCECOLORCONTEXT),
                  std::ranges::find(ids, UDIMSG_ENDTABLE));
        for (const Cell& cell : played.cells)
            EXPECT_THAT(cell.paragraphFonts, Each(CFMGetDefaultFontNum()));

        const Cell& first = played.cells[0];
        // The first cell ends at 2000 twips and loses one gap of 100: 352777 - 17638 = 335139.
        EXPECT_EQ(first.width, Units(2000) - Units(100));
        // The second cell runs from 2000 to 4000 twips and loses the gap twice: 705555 - 35276 -
        // 352777 = 317502.
        EXPECT_EQ(played.cells[1].width, Units(4000) - 2 * Units(100) - Units(2000));
        // Fatal, because the next lines dereference the border.
        ASSERT_TRUE(first.borders[1]);
        EXPECT_EQ(first.borders[1]->width, Units(20));
        EXPECT_EQ(first.borders[1]->type, kOutlineSolid);
        EXPECT_TRUE(first.borders[0] && first.borders[2] && first.borders[3]);
        // The border words before the first \cellx do not carry over to the second cell.
        EXPECT_FALSE(played.cells[1].borders[0]);
        EXPECT_EQ(played.cells[2].fill, CLR_COLORSPEC::MakeRGB(0, 0, 255));

        // Index 3 is the first cell of the middle row, after the three of the first row, and index
        // 4 is the shaded cell that follows the merged pair.
        const Cell& merged = played.cells[3];
        EXPECT_EQ(merged.columnSpan, 2u);
        // The merged cell is as wide as the two cells above it together: 335139 + 317502 = 652641.
        EXPECT_EQ(merged.width, played.cells[0].width + played.cells[1].width);
        EXPECT_TRUE(merged.borders[2]);
        EXPECT_EQ(played.cells[4].columnSpan, 1u);
        EXPECT_EQ(played.cells[4].fill, CLR_COLORSPEC::MakeRGB(255, 0, 0));
    }
}

// Each case is a row of one cell, so its single \cellx closes the words under test.
TEST(RtfTable, RowHeightsInsetsAndBorderWidths) {
    struct Case {
        std::string row;
        int32_t height;
        uint32_t heightMode;
        int32_t inset;
        // -1 means that no bottom border is expected; 0 can't serve for that, as a hairline is a
        // border of width 0.
        int32_t borderWidth;
    };
    // A positive \trrh gives mode 0, a negative one or none gives mode 1, and the height comes out
    // negative either way: 300 twips give -52916. For borders the order of words counts: \brdrdb
    // after \brdrw10 doubles the width to 2 * 1763 = 3526, while a width after \brdrdb is taken as
    // it stands, 1763.
    const Case cases[] = {
        {"\\trowd\\cellx2000", -150000, 1, 0, -1},
        {"\\trowd\\trrh-300\\trgaph60\\cellx2000", -Units(300), 1, Units(60), -1},
        {"\\trowd\\trrh300\\cellx2000", -Units(300), 0, 0, -1},
        {"\\trowd\\clbrdrb\\brdrw10\\brdrdb\\cellx2000", -150000, 1, 0, 2 * Units(10)},
        {"\\trowd\\clbrdrb\\brdrdb\\brdrw10\\cellx2000", -150000, 1, 0, Units(10)},
        {"\\trowd\\clbrdrb\\brdrhair\\cellx2000", -150000, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const PlayedTable played = Play("{\\rtf1 " + c.row + "\\intbl x\\cell\\row}");
        ASSERT_EQ(played.result, 0u);
        ASSERT_EQ(played.cells.size(), 1u);
        const Cell& cell = played.cells[0];
        EXPECT_EQ(cell.height, c.height);
        EXPECT_EQ(cell.heightMode, c.heightMode);
        EXPECT_EQ(cell.insets.leftInset, c.inset);
        // \trgaph is the sole source of insets here, and the bottom one is expected to follow it
        // just as the left one does.
        EXPECT_EQ(cell.insets.bottomInset, cell.insets.leftInset);
        EXPECT_EQ(cell.borders[3].has_value(), c.borderWidth >= 0);
        // Keeps the case without a border from dereferencing an empty optional.
        if (c.borderWidth >= 0) {
            EXPECT_EQ(cell.borders[3]->width, c.borderWidth);
        }
        EXPECT_EQ(cell.text, u"x");
    }
}

TEST(RtfTable, RowWithoutCellDefinitionsGetsADefaultCell) {
    const PlayedTable played = Play("{\\rtf1\\pard\\intbl one\\cell\\row}");
    ASSERT_EQ(played.result, 0u);
    ASSERT_EQ(played.cells.size(), 1u);
    // The default width is one inch, the same as Units(1440).
    EXPECT_EQ(played.cells[0].width, 254000);
    EXPECT_EQ(played.cells[0].text, u"one");
}

TEST(RtfTable, CellsWrittenBeforeFewerDefinitionsKeepTheirText) {
    // The row defines fewer cells than came before its definition, or none, and ends at its row word or at the
    // document's end: the cells beyond get the default width.
    const std::string rows[] = {
        "\\pard\\intbl x\\cell y\\cell z\\cell\\trowd\\cellx2000\\row",
        "\\pard\\intbl x\\cell y\\cell z\\cell\\row",
        "\\pard\\intbl x\\cell y\\cell z\\cell",
    };
    for (const std::string& row : rows) {
        SCOPED_TRACE(row);
        const PlayedTable played = Play("{\\rtf1 " + row + "}");
        ASSERT_EQ(played.result, 0u);
        ASSERT_EQ(played.tables.size(), 1u);
        // The column count follows the cells that were written, three in each variant, and not the
        // definitions, of which there are one or none.
        EXPECT_EQ(played.tables[0].columnCount, 3u);
        EXPECT_THAT(played.CellTexts(), ElementsAre(u"x", u"y", u"z"));
        // The third cell is beyond the definitions in each variant, so the default width is due
        // for all of them; the first cell is left out because one variant does define it.
        EXPECT_EQ(played.cells[2].width, 254000);
    }
}

// The style word comes after \intbl and the style says nothing of tables, so applying it must not
// take the paragraph out of the table. After \pard the same style must not put one in either,
// which leaves the last word outside.
TEST(RtfTable, StyleNamedAfterTheTableWordKeepsTheParagraphInItsTable) {
    const PlayedTable played = Play(
        "{\\rtf1{\\stylesheet{\\s8\\b Cell;}}\\trowd\\cellx2000\\cellx4000\\pard\\intbl\\s8 one"
        "\\cell\\pard\\intbl\\s8 two\\cell\\row\\pard\\s8 three\\par}");
    ASSERT_EQ(played.result, 0u);
    ASSERT_EQ(played.tables.size(), 1u);
    EXPECT_THAT(played.CellTexts(), ElementsAre(u"one", u"two"));
    EXPECT_EQ(played.outside, u"three");
}

// The header has a table of its own, followed by text, and the body has a cell with a hyperlink
// field in the middle of its text.
TEST(RtfTable, TablesInsideHeadersAndFieldsInsideCellsStayInTheirPlace) {
    const PlayedTable played = Play(
        "{\\rtf1{\\header\\pard\\intbl h\\cell\\row\\pard more}\\trowd\\cellx2000\\pard\\intbl a"
        "{\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt L}}b\\cell\\row\\pard body}");
    ASSERT_EQ(played.result, 0u);
    std::vector<UDIMSG_TYPE> brackets;
    // Keeps just the header and table brackets, so their nesting can be compared in order whatever
    // else is sent between them. The header's table has to be closed before the header is, and the
    // body's table opens after that.
    for (const UDIMSG_TYPE id : played.log->Ids()) {
        if (id == UDIMSG_BEGINPAGEHEADER || id == UDIMSG_ENDPAGEHEADER || id == UDIMSG_BEGINTABLE ||
            id == UDIMSG_ENDTABLE)
            brackets.push_back(id);
    }
    EXPECT_THAT(brackets, ElementsAre(UDIMSG_BEGINPAGEHEADER, UDIMSG_BEGINTABLE, UDIMSG_ENDTABLE, UDIMSG_ENDPAGEHEADER,
                                      UDIMSG_BEGINTABLE, UDIMSG_ENDTABLE));
    // The field's result stands between the letters around it, and its instruction leaves no text
    // in the cell.
    EXPECT_THAT(played.CellTexts(), ElementsAre(u"h", u"aLb"));
    EXPECT_EQ(played.outside, u"morebody");
}

TEST(RtfTable, NestedTableTextGoesIntoTheOuterCellAParagraphForEachCell) {
    // The nested row's definition, in its own destination, as writers put it; the outer cell's end is in a
    // paragraph of its own, as `\pard` leaves the nesting.
    const PlayedTable played = Play(
        "{\\rtf1\\trowd\\cellx4000\\pard\\intbl outer\\par"
        "\\pard\\intbl\\itap2 n1\\nestcell n2\\nestcell\\nestcell"
        "{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\cellx3000\\nestrow}"
        "\\pard\\intbl after\\cell second\\cell\\row\\pard body}");
    ASSERT_EQ(played.result, 0u);
    // The nested row opens no table of its own: its cells become paragraphs of the outer cell, and
    // its three \cellx words do not add to the outer table's two columns.
    ASSERT_EQ(played.tables.size(), 1u);
    EXPECT_EQ(played.tables[0].columnCount, 2u);
    EXPECT_THAT(played.CellTexts(), ElementsAre(u"outern1n2\rafter", u"second"));
    // The five paragraphs are the outer text, one for each of the three \nestcell words, the last
    // of them empty, and the text after the nested row.
    EXPECT_EQ(played.cells[0].paragraphFonts.size(), 5u);
    EXPECT_EQ(played.outside, u"body");
}

// Writes two lower-case digits for each byte, the high half first, as the data of \pict expects:
// 0x7b becomes 7b. No bytes give an empty string.
std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string out;
    for (const uint8_t byte : bytes) {
        out += "0123456789abcdef"[byte / 16];
        out += "0123456789abcdef"[byte % 16];
    }
    return out;
}

/// A bitmap of two by two pixels.
std::string BitmapPicture() {
    std::vector<uint8_t> dib = {40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0};
    // Fills the header up with zeros to 40 bytes before the 16 bytes of pixels are appended, so
    // the picture is 56 bytes or 112 digits long.
    dib.resize(40, 0);
    dib.insert(dib.end(), {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0, 0, 0x70, 0x7b, 0x7d, 0x5c, 0xff, 0x00, 0, 0});
    // The space before the data ends the last control word; without it the first digits of the
    // data would be read as part of its number.
    return "{\\pict\\dibitmap0\\picwgoal1440\\pichgoal1440 " + Hex(dib) + "}";
}

/// A classic metafile that fills a shape.
std::string MetafilePicture() {
    return "{\\pict\\wmetafile8\\picwgoal1440\\pichgoal720 " + Hex(support::RecordedWmf(0x0000FF)) + "}";
}

// Turns the message log into a short list of tokens and compares it with the list expected, so a
// picture in the wrong cell, a missing bracket or a clip in the wrong place shows up as a
// difference in order.
TEST(RtfTable, PicturesInCellsAreDrawnInTheirCellBetweenTheirBrackets) {
    const std::string bitmap = BitmapPicture();
    const std::string metafile = MetafilePicture();
    // Rows defined before their cells are written straight into the table; the others wait for their definition.
    const std::string defined =
        "\\trowd\\cellx2000\\cellx4000\\pard\\intbl a" + bitmap + "b\\cell " + metafile + "\\cell\\row";
    const std::string late = "\\pard\\intbl c" + metafile + "\\cell d" + bitmap + bitmap +
                             "\\cell"
                             "\\trowd\\cellx2000\\cellx4000\\row";
    // The third document joins both kinds of row, and they still have to form a single table.
    for (const std::string& rows : {defined, late, defined + late}) {
        // The rows carry the pictures as long runs of digits, so the trace shows just their
        // beginning.
        SCOPED_TRACE(rows.substr(0, 40));
        const PlayedTable played = Play("{\\rtf1 " + rows + "\\pard after}");
        ASSERT_EQ(played.result, 0u);
        ASSERT_EQ(played.tables.size(), 1u);
        // Inside its cell each picture stands between its brackets, with the metafile's clip around them, and the
        // cell's text goes on in a stream of its own after it.
        std::vector<std::string> seen;
        bool inCell = false;
        for (const support::RecordedMessage& message : played.log->messages) {
            switch (message.id) {
                case UDIMSG_BEGINTABLECELLTEXT: inCell = true; break;
                case UDIMSG_ENDTABLECELLTEXT:
                    // Marks the end of a cell's text, which shows in the list which cell a picture
                    // belongs to.
                    seen.push_back("|");
                    inCell = false;
                    break;
                // A picture drawn outside the cells gets a token that the expected lists never
                // contain, so it can't pass for one in its place.
                case kMsgBeginInlinePicture: seen.push_back(inCell ? "[" : "outside ["); break;
                case kMsgEndInlinePicture: seen.push_back(inCell ? "]" : "outside ]"); break;
                case UDIMSG_IMAGE: seen.push_back("image"); break;
                case UDIMSG_POLYCURVE: seen.push_back("shape"); break;
                case UDIMSG_ADDCLIPPINGREGION: seen.push_back("clip"); break;
                case UDIMSG_REMOVELASTCLIPPINGREGION: seen.push_back("unclip"); break;
                case UDIMSG_BEGINTEXTSTREAM: seen.push_back("text"); break;
                default: break;
            }
        }
        // The first cell gives text, the bitmap in its brackets, and text again. The second opens
        // a text stream before its metafile and another after it, though it has no characters.
        const std::vector<std::string> first = {"text", "[", "image", "]", "text",   "|",    "text",
                                                "clip", "[", "shape", "]", "unclip", "text", "|"};
        // The same for the late rows, where two bitmaps side by side have a text stream between
        // them.
        const std::vector<std::string> second = {"text", "clip",  "[", "shape", "]", "unclip", "text", "|",    "text",
                                                 "[",    "image", "]", "text",  "[", "image",  "]",    "text", "|"};
        std::vector<std::string> expected = {"text"};  // the first page's
        // For the joined document both conditions hold and the lists follow each other as the rows
        // do.
        if (rows != late)
            expected.insert(expected.end(), first.begin(), first.end());
        if (rows != defined)
            expected.insert(expected.end(), second.begin(), second.end());
        expected.push_back("text");  // after the table
        EXPECT_EQ(seen, expected);
    }
}

/// What a test can compare of a message between two plays: no addresses.
std::string Describe(const support::RecordedMessage& message) {
    // Parts that the message doesn't have add nothing. Characters are written as numbers, so
    // control characters such as a line break show up in a failed comparison.
    std::string text = std::to_string(message.id);
    for (const char16_t c : message.text)
        text += " " + std::to_string(c);
    for (const tagPOINT& point : message.points)
        text += " (" + std::to_string(point.x) + "," + std::to_string(point.y) + ")";
    for (const auto& box : {message.box, message.box2}) {
        if (box)
            text += " [" + std::to_string(box->left) + "," + std::to_string(box->top) + "," +
                    std::to_string(box->right) + "," + std::to_string(box->bottom) + "]";
    }
    if (message.outline)
        text += " outline " + std::to_string(message.outline->width);
    return text;
}

// One string for each message, in the order received, so comparing two of these lists checks the
// number and order of messages as well as their content.
std::vector<std::string> Described(const PlayedTable& played) {
    std::vector<std::string> messages;
    for (const support::RecordedMessage& message : played.log->messages)
        messages.push_back(Describe(message));
    return messages;
}

// Compares what Describe leaves out, such as fills, spans, insets and paragraph fonts.
void ExpectSameCells(const PlayedTable& late, const PlayedTable& first) {
    // Keeps the loop from indexing past the shorter list. A fatal check in a helper leaves just
    // the helper, so the calling test goes on.
    ASSERT_EQ(late.cells.size(), first.cells.size());
    for (size_t i = 0; i < late.cells.size(); ++i) {
        SCOPED_TRACE(i);
        const Cell& a = late.cells[i];
        const Cell& b = first.cells[i];
        EXPECT_EQ(a.width, b.width);
        EXPECT_EQ(a.height, b.height);
        EXPECT_EQ(a.columnSpan, b.columnSpan);
        EXPECT_EQ(a.heightMode, b.heightMode);
        EXPECT_EQ(a.fill, b.fill);
        EXPECT_EQ(a.borders, b.borders);
        EXPECT_EQ(a.insets.leftInset, b.insets.leftInset);
        EXPECT_EQ(a.insets.topInset, b.insets.topInset);
        EXPECT_EQ(a.insets.rightInset, b.insets.rightInset);
        EXPECT_EQ(a.insets.bottomInset, b.insets.bottomInset);
        EXPECT_EQ(a.text, b.text);
        EXPECT_EQ(a.paragraphFonts, b.paragraphFonts);
    }
}

TEST(RtfTable, CellsWrittenBeforeTheirDefinitionsSendWhatTheRowDefinedFirstSends) {
    // Each row is written once with its definition before its cells and once after them (but for the rows that
    // keep their definition first in both): the port gets the same messages, in the same order, with the same text.
    struct Row {
        std::string definition;
        std::string cells;
        // Keeps the definition before the cells in the late document too, so that rows that wait
        // and rows that are written at once alternate in one table.
        bool alwaysFirst = false;
    };
    struct Case {
        std::string name;
        std::string before;  ///< The document's text before the table.
        std::vector<Row> rows;
        // What both plays have to give, without the texts of merged continuations.
        std::vector<std::u16string> texts;
    };
    // A text box inside a cell opens no further table there: its text joins that of the cell, as
    // in aboxedb.
    const std::string shape =
        "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright2000\\shpbottom1440{\\sp{\\sn shapeType}{\\sv 202}}"
        "{\\shptxt boxed\\par}}}";
    const std::string nested =
        "\\pard\\intbl outer\\par\\pard\\intbl\\itap2 n1\\nestcell n2\\nestcell\\nestcell"
        "{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\nestrow}\\pard\\intbl after\\cell second\\cell ";
    // Defines two cells, but some rows below put three or four in it, which makes the cells beyond
    // the definition part of the comparison.
    const std::string twoCells = "\\trowd\\trgaph100\\cellx3000\\clvertalb\\cellx6000";
    // Rows using the merged definition give one text fewer than they have cells: lost and k are
    // missing from the lists. Page and column breaks leave no character, whereas \line leaves a
    // carriage return.
    const std::vector<Case> cases = {
        {"a shape's text and a merged pair, whose continuation's text has no place in either form",
         "",
         {{kMergedRow, Cells("a" + shape + "b", "lost", "c")}, {kRow, Cells("d", "e", shape + "f")}},
         {u"aboxedb", u"c", u"d", u"e", u"boxedf"}},
        {"empty cells",
         "",
         {{kRow, Cells("", "b", "")}, {kRow, "\\pard\\intbl\\cell\\cell\\cell "}, {kMergedRow, Cells("", "", "")}},
         {u"", u"b", u"", u"", u"", u"", u"", u""}},
        {"pictures in cells",
         "",
         {{kRow, Cells("a" + BitmapPicture() + "b", MetafilePicture(), "c")},
          {kRow, Cells(MetafilePicture() + "d" + BitmapPicture(), "e", BitmapPicture())}},
         {u"ab", u"", u"c", u"d", u"e", u""}},
        {"page and column breaks inside the cells",
         "",
         {{kRow, Cells("a\\page b", "c\\column d", "e\\line f")}, {kRow, Cells("g", "h\\page", "i")}},
         {u"ab", u"cd", u"e\rf", u"g", u"h", u"i"}},
        {"a nested table in a cell",
         "",
         {{twoCells, nested}, {twoCells, Cells("x", "y", "") + "\\cell"}},
         {u"outern1n2\rafter", u"second", u"x", u"y", u"", u""}},
        {"a table after several paragraphs, its rows late and first in turn",
         "one\\par {\\b two}\\par\\fs32 three\\par\\pard\\qc four\\par ",
         {{kRow, Cells("a", "b", "c")},
          {kRow, Cells("d", "e", "f"), true},
          {twoCells, Cells("g", "h", "i")},
          {kMergedRow, Cells("j", "k", "l")},
          {twoCells, Cells("m", "n", "o"), true}},
         {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i", u"j", u"l", u"m", u"n", u"o"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string first;
        std::string late;
        // The two documents differ only in where the definitions stand; in the late one a
        // definition comes after its cells but still before the \row that ends them.
        for (const Row& row : c.rows) {
            first += row.definition + row.cells + "\\row ";
            late += (row.alwaysFirst ? row.definition + row.cells : row.cells + row.definition) + "\\row ";
        }
        const PlayedTable defined = Play("{\\rtf1" + kColors + c.before + first + "\\pard after\\par}");
        const PlayedTable after = Play("{\\rtf1" + kColors + c.before + late + "\\pard after\\par}");
        ASSERT_EQ(defined.result, 0u);
        ASSERT_EQ(after.result, 0u);
        EXPECT_EQ(after.tables.size(), 1u);
        // The texts are also checked against a fixed list, since two plays that went wrong in the
        // same way would still equal each other.
        EXPECT_EQ(after.CellTexts(), c.texts);
        EXPECT_EQ(Described(after), Described(defined));
        ExpectSameCells(after, defined);
    }
}

TEST(RtfTable, MoreCellsBeforeTheirDefinitionsThanOneListHoldsArePlayedInOrder) {
    // The cells go on in a second list, one of them a merged continuation whose text has no place.
    const uint32_t rows = vek::rtf::kCellListPages / 3 + 2;
    std::string first;
    std::string late;
    std::vector<std::u16string> texts;
    for (uint32_t row = 0; row < rows; ++row) {
        const std::string n = std::to_string(row);
        // Only the last row is merged, which puts the continuation in the second list.
        const std::string& definition = row == rows - 1 ? kMergedRow : kRow;
        const std::string cells = Cells("a" + n, "b" + n, "c" + n);
        first += definition + cells + "\\row ";
        late += cells + definition + "\\row ";
        for (const std::string& text : {"a" + n, "b" + n, "c" + n}) {
            // Leaves out the second text of the last row, the merged continuation, which is
            // expected to send no cell.
            if (row != rows - 1 || text[0] != 'b')
                texts.emplace_back(text.begin(), text.end());
        }
    }
    const PlayedTable defined = Play("{\\rtf1" + kColors + first + "\\pard after\\par}");
    const PlayedTable after = Play("{\\rtf1" + kColors + late + "\\pard after\\par}");
    ASSERT_EQ(after.result, 0u);
    EXPECT_EQ(after.CellTexts(), texts);
    EXPECT_EQ(Described(after), Described(defined));
}

// The same box is given as a shape and as a drawing object inside an otherwise empty shape; both
// have to become a table of one cell between the paragraphs around it.
TEST(RtfTable, ShapeTextBoxIsATableOfOneBorderedCell) {
    // The box reaches from 100 to 2980 twips, so it is 2880 wide. The shape also carries a
    // fallback with the same text, and finding the text once in the cell shows that the two aren't
    // both played.
    const std::string shape =
        "{\\shp{\\*\\shpinst\\shpleft100\\shptop0\\shpright2980\\shpbottom1440{\\sp{\\sn shapeType}{\\sv 202}}"
        "{\\sp{\\sn dxTextLeft}{\\sv 91440}}{\\sp{\\sn dyTextBottom}{\\sv 0}}{\\shptxt inside\\par}}"
        "{\\shprslt{\\*\\do\\dobxcolumn{\\dptxbx{\\pard inside\\par}}}}}";
    const std::string drawing = "{\\*\\do\\dpx0\\dpy0\\dpxsize2880\\dpysize1440\\dptxbx{\\pard inside\\par}}";
    for (const std::string& object : {shape, "{\\shp{\\*\\shpinst}{\\shprslt" + drawing + "}}"}) {
        SCOPED_TRACE(object);
        const PlayedTable played = Play("{\\rtf1 before\\par " + object + "after\\par}");
        ASSERT_EQ(played.result, 0u);
        ASSERT_EQ(played.tables.size(), 1u);
        EXPECT_EQ(played.tables[0].columnCount, 1u);
        ASSERT_EQ(played.cells.size(), 1u);
        const Cell& cell = played.cells[0];
        EXPECT_EQ(cell.text, u"inside");
        EXPECT_EQ(played.outside, u"beforeafter");
        EXPECT_EQ(cell.width, Units(2880));
        // The box is 1440 twips high, which gives -254000, negative like the row heights.
        EXPECT_EQ(cell.height, -Units(1440));
        for (const auto& border : cell.borders) {
            ASSERT_TRUE(border);
            EXPECT_EQ(border->type, kOutlineSolid);
        }
        // Only the shape names insets. They are in EMU, 914400 to the inch: 91440 is a tenth of an
        // inch, or 25400 units. The explicit 0 has to arrive as 0.
        if (object == shape) {
            EXPECT_EQ(cell.insets.leftInset, 25400);
            EXPECT_EQ(cell.insets.bottomInset, 0);
        }
    }
}

TEST(RtfTable, RefusedOrBrokenTablesFailThePlayAndLeaveTheChainAsItWas) {
    const PlayedTable refused = Play("{\\rtf1\\trowd\\cellx2000\\intbl x\\cell\\row\\pard after\\par}",
                                     [](support::PortScript& script) { script.Fail(UDIMSG_BEGINTABLE); });
    EXPECT_EQ(refused.result, 1u);
    // A table that was never begun must not be ended. The play answers 1 but goes on, so the text
    // after the table still reaches the port.
    EXPECT_EQ(refused.Count(UDIMSG_ENDTABLE), 0u);
    EXPECT_EQ(refused.outside, u"after");

    // More cells than the row defines: the others get the default width.
    const PlayedTable extra = Play("{\\rtf1\\trowd\\cellx2000\\intbl x\\cell y\\cell\\row}");
    ASSERT_EQ(extra.result, 0u);
    EXPECT_THAT(extra.CellTexts(), ElementsAre(u"x", u"y"));
    EXPECT_EQ(extra.cells[1].width, 254000);
    // The second cell widens the table beyond the one column that the row defines.
    EXPECT_EQ(extra.tables[0].columnCount, 2u);

    // Cell words before any row definition, and border words without a border, change nothing.
    const PlayedTable stray = Play("{\\rtf1\\clmrg\\clcbpat1\\brdrs\\brdrw40 text\\par}");
    EXPECT_EQ(stray.result, 0u);
    EXPECT_TRUE(stray.tables.empty());
    EXPECT_EQ(stray.outside, u"text");
}

// A table that cannot be begun fails the play, whichever word asks for it first: a row definition, a paragraph
// put in a table, or a style that puts it there. The port refuses to end the text stream before the table.
TEST(RtfTable, ATableThatCannotBeBegunFailsThePlay) {
    for (const std::string body : {"\\trowd\\cellx2000\\intbl x\\cell\\row", "\\intbl x\\cell\\row",
                                   "{\\stylesheet{\\s8\\intbl Cell;}}\\s8 x\\cell\\row"}) {
        SCOPED_TRACE(body);
        const std::string document = "{\\rtf1 before\\par " + body + "\\pard after\\par}";
        // Played once without interference, so that the failure below can come only from the
        // refused message.
        ASSERT_EQ(Play(document).result, 0u);
        // The page's own probe of the text area ends a stream first.
        const PlayedTable refused =
            Play(document, [](support::PortScript& script) { script.FailAt(UDIMSG_ENDTEXTSTREAM, UDIRC_FAILED, 1); });
        EXPECT_EQ(refused.result, 1u);
    }
}

// Sets up the port by hand, because Play would replace the throwing handler and would never get to
// count the chain once the exception passes through it.
TEST(RtfTable, APortThatThrowsAtTheTableGetsItsChainBack) {
    for (const UDIMSG_TYPE thrower : {UDIMSG_BEGINTABLE, UDIMSG_ENDTABLE}) {
        auto* backEnd = new support::RecordingBackEnd;
        backEnd->script.onMessage = [thrower](UDIMSG_TYPE id, void*) {
            if (id == thrower)
                throw std::bad_alloc();
        };
        const udi::PortPtr port(UDICreatePort(backEnd, {}));
        const size_t before = ChainLength(port.get());
        const std::string document = "{\\rtf1\\trowd\\cellx2000\\intbl x\\cell\\row}";
        ArchiveCreator archive(document.data(), document.size());
        RTF_PLAYPARAMS params;
        params.port = port.get();
        params.stream = archive.GetStreamObject();
        // The exception has to reach the caller; the chain is compared afterwards, while the port
        // is still alive.
        EXPECT_THROW(RTF2UDI_PlayRTFFromFile(&params), std::bad_alloc) << thrower;
        EXPECT_EQ(ChainLength(port.get()), before) << thrower;
    }
}

// Drives the writer without a reader or a document, first writing cells directly and then through
// the recorded list.
TEST(RtfTableWriter, CellsBeyondTheRowDefinitionAreRefused) {
    using vek::rtf::CRTF_TableWriter;
    CRTF_TableWriter writer;
    // Has to come first, as the cells below are written into this recording.
    ASSERT_TRUE(CRTF_TableWriter::OpenRecording(writer.tableCache));
    auto row = std::make_shared<vek::rtf::CRTF_RowDefinition>();
    row->cells.push_back(std::make_shared<vek::rtf::CRTF_CellDefinition>());
    writer.rowDefinition = row;
    EXPECT_TRUE(writer.BeginCell());
    EXPECT_TRUE(writer.EndCell());
    // The index now stands past the only cell.
    EXPECT_FALSE(writer.BeginCell());
    EXPECT_FALSE(writer.EndCell());

    // Two recorded cells for a row that defines one: the first is written, the second refused.
    writer.cellIndex = 0;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(writer.OpenCachedCell());
        ASSERT_TRUE(writer.CloseCachedCell());
    }
    // No recorded cell is open any more, so there is nothing to close.
    EXPECT_FALSE(writer.CloseCachedCell());
    ASSERT_EQ(writer.cellLists.size(), 1u);
    // Each recorded cell takes one page of the list.
    EXPECT_EQ(writer.cellLists[0]->pages, 2u);
    EXPECT_FALSE(writer.ReplayCachedCells());
    // The index has moved by one, which shows that the first cell was written before the second
    // was refused.
    EXPECT_EQ(writer.cellIndex, 1u);
    IUDI* port = nullptr;
    writer.Reset(port);
    // Reset is expected to leave the writer without a recorder.
    EXPECT_FALSE(writer.Recorder());
}

// Each allocation of a play with a table fails in turn: the table's display list is recorded and played into the
// caller's port, which comes back with its chain, its callbacks and no lens tracker, and a play that answers 0 sent
// everything. The reader's own shortage still comes out as an exception, which is the reader's to mend. The second
// table's rows are defined after their cells, which wait in a list of their own.
void ExpectAPlayThatRunsOutOfMemoryGivesThePortBack(const std::string& document) {
    // The messages of the undisturbed play, which later runs that answer success are compared
    // with.
    std::vector<UDIMSG_TYPE> whole;
    int failures = 0;
    // The first run, with -1, sets no limit and gives the reference. After it the number of
    // allocations allowed goes up by one each time, from 0, until a run gets through without a
    // failure.
    for (int allowed = -1;; ++allowed) {
        SCOPED_TRACE(allowed);
        auto* backEnd = new support::RecordingBackEnd;
        const std::shared_ptr<support::PortLog> log = backEnd->log;
        // Reserved before allocations begin to fail, so the log's list doesn't have to grow during
        // the play until it holds more than 512 messages.
        log->messages.reserve(512);
        const udi::PortPtr port(UDICreatePort(backEnd, {}));
        ASSERT_TRUE(port);
        // Compares the types of the ports and not just their number, so a port replaced by another
        // would be noticed.
        const std::vector<UDIPORT_TYPE> before = support::ChainOf(*port);
        ArchiveCreator archive(document.data(), document.size());
        RTF_PLAYPARAMS params;
        params.port = port.get();
        params.stream = archive.GetStreamObject();
        // Starts as a value other than success, so a play that throws can't look like one that
        // succeeded.
        uint32_t result = kRtfNotRtf;
        bool threw = false;
        bool failed = false;
        {
            // Limited to this block, so the checks that follow can allocate freely; whether a
            // failure took place has to be read before the block ends.
            const support::FailingAllocation failing(allowed);
            try {
                result = RTF2UDI_PlayRTFFromFile(&params);
            } catch (const std::bad_alloc&) {
                threw = true;
            }
            failed = failing.Failed();
        }
        TOV_CALLBACK_DATA callbacks{};
        port->Request(UDIREQ_GETCALLBACKDATA, &callbacks, nullptr);
        EXPECT_EQ(callbacks.userData, nullptr);
        EXPECT_FALSE(UDIIsPreprocessingLenses(port.get()));
        EXPECT_EQ(support::ChainOf(*port), before);
        // The reference run must succeed, and it is not counted among the failures.
        if (allowed < 0) {
            ASSERT_EQ(result, kRtfPlayed);
            whole = log->Ids();
            continue;
        }
        if (!failed) {
            EXPECT_EQ(result, kRtfPlayed);
            break;
        }
        ++failures;
        // A run may throw or answer an error, but when it answers success despite a failed
        // allocation, nothing may be missing from its messages.
        if (!threw && result == kRtfPlayed) {
            EXPECT_EQ(log->Ids(), whole) << "a play that broke off answered 0";
        }
    }
    // Guards against a loop that ends early because the failures never reached the play.
    EXPECT_GT(failures, 100);
}

}  // namespace

// The first document defines its row before the cells. The second defines it after them and adds a
// row of one cell without a definition in front of its \row, so the path through the waiting cells
// is run as well.
TEST(RtfTable, APlayThatRunsOutOfMemoryGivesThePortBack) {
    for (const char* cells :
         {"\\trowd\\trgaph100\\cellx2000\\cellx4000\\pard\\intbl a\\cell b\\cell\\row ",
          "\\pard\\intbl a\\cell b\\cell\\trowd\\trgaph100\\cellx2000\\cellx4000\\row \\pard\\intbl c\\cell\\row "}) {
        SCOPED_TRACE(cells);
        ExpectAPlayThatRunsOutOfMemoryGivesThePortBack("{\\rtf1 before\\par " + std::string(cells) +
                                                       "\\pard after\\par}");
    }
}
