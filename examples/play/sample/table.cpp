// A table, described by its cells alone. The engine draws the backgrounds and settles which border wins.
#include "vekgfx/core/payload/table.h"

#include "sample/panels.h"
#include "vekgfx/port.h"

namespace play::sample {

void DrawTable(const Sheet& sheet) {
    constexpr int kColumns = 3, kRows = 4;
    constexpr Point kTopLeft{16, 122}, kCell{56, 26};
    constexpr std::u16string_view kTexts[kRows][kColumns] = {{u"Ink", u"Angle", u"Lines"},
                                                             {u"Cyan", u"15°", u"150"},
                                                             {u"Black", u"45°", u"175"},
                                                             {u"Yellow", u"0°", u"150"}};

    const auto send = [&](UDIMSG_TYPE id, void* payload) { Check(sheet.port()->ObjectConductor(id, payload)); };
    // The box keeps pointers to the fill and the pen, so both must live until the table has ended.
    // All four sides share one pen.
    const auto boxOf = [&](Point leftBottom, Point size, TOV_FILL* background, TOV_OUTLINE* border) {
        const tagRECT frame = sheet.Box(leftBottom, leftBottom + size);
        return udi::TableBox{nullptr, background, border, border, border, border, frame, frame};
    };
    TOV_FILL heading = Solid(kOcean), stripe = Solid(kPaper);
    TOV_OUTLINE frame = Pen(kInk, 1.6), rule = Pen(kSky, 0.8), highlight = Pen(kCoral, 2.4);
    // Round caps would stick out past the ends of the borders.
    frame.cap = rule.cap = highlight.cap = LineCap::Butt;

    // Four rows of 26 put the lower edge at 122 - 104 = 18.
    UDI_TABLE table{
        boxOf(kTopLeft - Point{0, kRows * kCell.y}, {kColumns * kCell.x, kRows * kCell.y}, nullptr, &frame)};
    table.collapsedBorders = 1;
    // Messages nest as table, row, cell, and each begin needs its end in that order.
    send(UDIMSG_BEGINTABLE, &table);
    for (int row = 0; row < kRows; ++row) {
        send(UDIMSG_BEGINTABLEROW, nullptr);
        for (int column = 0; column < kColumns; ++column) {
            // Rows count down from the top while y runs up, hence the minus. Row 0 has its lower
            // edge at 96, row 3 at 18, the edge of the table.
            const Point corner = kTopLeft + Point{column * kCell.x, -(row + 1) * kCell.y};
            TOV_FILL* background = row == 0 ? &heading : row == 2 ? &stripe : nullptr;
            // The neighbors of the highlighted cell still ask for `rule` on the edges they share
            // with it.
            UDI_TABLECELL cell{boxOf(corner, kCell, background, row == 2 && column == 1 ? &highlight : &rule)};
            send(UDIMSG_BEGINTABLECELL, &cell);
            // Written between the cell's begin and end, so the text belongs to that cell.
            sheet.Write(kTexts[row][column], corner + Point{8, 9}, {.size = 12}, {Solid(row == 0 ? kWhite : kInk)});
            send(UDIMSG_ENDTABLECELL, nullptr);
        }
        send(UDIMSG_ENDTABLEROW, nullptr);
    }
    UDI_ENDTABLE end;
    send(UDIMSG_ENDTABLE, &end);
}

}  // namespace play::sample
