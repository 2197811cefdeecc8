// How the work of the table filter grows with the table.
#include "harness.h"
#include "port/send.h"
#include "support/platform/colors.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/port.h"

namespace {

using namespace VekGfx;

// Counts the outlines that a bordered table turns into, to time 10,000 cells against 1,000. The
// back end refuses the table effect, so the port has to break the table down and pass its borders
// on as polycurves, which are counted. The count is read while the port still lives.
struct CountingBackEnd final : CUDIGlue {
    int CanDoEffect(uint32_t effect, void*) override { return effect != UDIEFFECT_TABLE; }
    UDIPORT_TYPE GetFilterType() const override { return UDIPORT_GENERIC; }
    UDI_RC ObjectConductor(UDIMSG_TYPE id, void*) override {
        shapes += id == UDIMSG_POLYCURVE;
        return UDIRC_OK;
    }

    int shapes = 0;
};

void DrawTable(int rows, int columns) {
    auto* backEnd = new CountingBackEnd;
    const udi::PortPtr port(UDICreatePort(backEnd, udi::PortColorContext(support::DefaultContext())));
    Send<UDIMSG_BEGINTABLE>(*port, UDI_TABLE{{}, 1});
    for (int cell = 0; cell < rows * columns; ++cell) {
        // Widths step through 800 to 1400, and as 20 is no multiple of 7, neighbours in a row or a
        // column differ: cell 27 gets 1400, and cell 7 in the same column 800.
        TOV_OUTLINE border(CLR_COLORSPEC::MakeGRAY(0), 800 + cell % 7 * 100);
        const int x = cell % columns * 9000, y = cell / columns * 5000;
        const tagRECT frame{x, y + 5000, x + 9000, y};
        Send<UDIMSG_BEGINTABLECELL>(
            *port, UDI_TABLECELL{{nullptr, nullptr, &border, &border, &border, &border, frame, frame}});
        Send<UDIMSG_ENDTABLECELL>(*port);
    }
    Send<UDIMSG_ENDTABLE>(*port);
    bench::Require(backEnd->shapes > rows * columns, "borders are missing");
}

const bench::Registration kGrowth("filter/growth",
                                  [] { return bench::Compare([] { DrawTable(500, 20); }, [] { DrawTable(50, 20); }); });

}  // namespace
