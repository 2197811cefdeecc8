// The bytes that the port writes.
#include "backend/gdi/orb/orb_test.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/orb.h"

namespace orb_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

DISPATTRIB RedSquareBundle(TOV_FILL& fill, TOV_OUTLINE& outline) {
    fill = TOV_FILL(CLR_COLORSPEC::MakeCMYK(0, 100, 100, 0));
    outline = TOV_OUTLINE(CLR_COLORSPEC::MakeCMYK(0, 0, 0, 100), 254);
    return DISPATTRIB(&fill, &outline);
}

void SendRedSquare(IUDI* port) {
    TOV_FILL fill;
    TOV_OUTLINE outline;
    DISPATTRIB bundle = RedSquareBundle(fill, outline);
    EXPECT_EQ(SendPath(port, &bundle, {{0, 0}, {127000, 0}, {127000, 127000}, {0, 127000}},
                       {vek::kClosedStartNode, vek::kLineNode, vek::kLineNode, vek::kLineNode | vek::kNodeClosed}),
              UDIRC_OK);
}

TEST(OrbWriter, WritesTheSquareOfTheFormat) {
    const Written file = Write(CurveSettings(), SendRedSquare);
    EXPECT_EQ(file.text,
              "@PexorMF 401 0 0 500 500\r\n{\r\n@FO 1\r\n@uO 0 0 0 255\r\n@lj 0\r\n@lc 0\r\n@wd 1\r\n@dt 0\r\n"
              "@ps 100 0\r\n@uF 0 255 255 0\r\n@m 0 0\r\n@L 500 0\r\n@L 500 500\r\n@L 0 500\r\n@L 0 0\r\n@cl\r\n"
              "@p\r\n}\r\n");
    EXPECT_EQ(file.status, 0);
    EXPECT_EQ(file.closed, UDIRC_OK);
}

}  // namespace
}  // namespace orb_test
