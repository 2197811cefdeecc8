// The wireframe port on a device context: bare paths, their colours and intersecting clips.
#include <gtest/gtest.h>

#include <cstdlib>

#include "backend/gdi/gdi_screen.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/clipping_region.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/core/payload/table.h"
#include "vekgfx/gdi.h"
#include "vekgfx/port/region.h"
#include "vekgfx/port/state_calls.h"
#include "vekplatform/curve/polycurve.h"
#include "vekplatform/curve/shapes.h"
#include "vekplatform/dc/region.h"

namespace {

using namespace support;

// Side of the square test screen in pixels. Document y grows upwards, so a document y maps to
// device row 48 - y in the clip boxes below.
constexpr int kSide = 48;
const Rgba kWhite{255, 255, 255};

// The port draws on the screen's own device context, so the screen has to outlive it. The tests
// declare the screen first and give the returned pointer to a PortHandle.
IUDI* CreateWireframe(GdiScreen& screen, bool colorOutlines) {
    UDI_WIREFRAME_PORT_PARAM params{.dc = screen.dc(), .colorOutlines = colorOutlines ? 1 : 0};
    return UDICreatePort(UDIPORT_WIREFRAME, &params, {});
}

TEST(WireframePort, WideOutlineBecomesOnePixelLinesInItsColour) {
    for (const bool colorOutlines : {true, false}) {
        SCOPED_TRACE(colorOutlines ? "own colours" : "the caller's pen");
        GdiScreen screen(kSide, kSide);
        // With colorOutlines off the port has to draw with whatever pen is selected in the
        // context, so a green that neither shape uses is put there.
        const vek::OwnedGdi<HPEN> callerPen(CreatePen(PS_SOLID, 0, RGB(0, 200, 0)));
        SelectObject(screen.handle(), callerPen.get());
        {
            // The port's scope ends before the pixels are read.
            const PortHandle port(CreateWireframe(screen, colorOutlines));
            ASSERT_TRUE(port.get());
            const TOV_FILL fill(CLR_COLORSPEC::MakeRGB(255, 0, 0));
            // Eight pixels wide, the outline would reach four to either side of the edge at 10,
            // that is from 6 to 14. The white pixel checked at (8, 20) lies in that band.
            const TOV_OUTLINE outline(CLR_COLORSPEC::MakeRGB(0, 0, 255), PixelGrid::Length(8));
            EXPECT_EQ(DrawShape(port, PixelGrid::Box(10, 10, 36, 36), &fill, &outline), UDIRC_OK);
            // The circle has a fill and no outline, so it brings no line colour. Red from its fill
            // would fail the pixel loop, which accepts the one expected line colour.
            EXPECT_EQ(DrawShape(port, VekCrv::BuildCircle(PixelGrid::At(24, 24), PixelGrid::Length(6)), &fill),
                      UDIRC_OK);
        }
        const Rgba line = colorOutlines ? Rgba{0, 0, 255} : Rgba{0, 200, 0};
        const Picture drawn = screen.Pixels();
        int inked = 0;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                const Rgba pixel = drawn.At(x, y);
                if (pixel == kWhite)
                    continue;
                ++inked;
                EXPECT_EQ(pixel, line) << x << ", " << y;
                // Picture rows count from the bottom pixel, whose top edge is document y 1.
                const auto near = [](int a, int b) { return std::abs(a - b) <= 1; };
                // One pixel of tolerance on either side of the edges, since a line may be rounded
                // to the neighbouring pixel. The document edges at y 10 and 36 become picture rows
                // 9 and 35.
                const bool onSquare = near(x, 10) || near(x, 36) || near(y, 9) || near(y, 35);
                const int dx = x - 24;
                const int dy = y - 23;
                // The radius is 6, so squared distances from 16 to 49 accept pixels between 4 and
                // 7 from the centre.
                const bool onCircle = dx * dx + dy * dy >= 16 && dx * dx + dy * dy <= 49;
                EXPECT_TRUE(onSquare || onCircle) << x << ", " << y;
            }
        }
        // The loop above would pass on a blank picture, so a minimum of ink is asked for: 96
        // pixels, where the square's outline of four sides of 26 has about 104.
        EXPECT_GT(inked, 4 * 24);
        // From the centre this is 4 across and 7 up, a squared distance of 65, so the point is
        // clear of the circle and tests the square's fill.
        EXPECT_EQ(drawn.At(20, 30), kWhite);  // inside: no fill
        EXPECT_EQ(drawn.At(8, 20), kWhite);   // where the wide outline would be
    }
}

/// Whether the picture has ink within a pixel of each of the points, and none at the others.
void ExpectInk(const Picture& drawn, std::initializer_list<std::pair<int, int>> inked,
               std::initializer_list<std::pair<int, int>> blank) {
    // Looks at the three by three pixels around a point, so points given as inked should keep at
    // least one pixel away from the picture's border.
    const auto inkNear = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (drawn.At(x + dx, y + dy) != kWhite)
                    return true;
            }
        }
        return false;
    };
    for (const auto& [x, y] : inked)
        EXPECT_TRUE(inkNear(x, y)) << "no ink at " << x << ", " << y;
    // No tolerance here: a blank point is checked as exactly one pixel, and should therefore not
    // be placed right beside a line.
    for (const auto& [x, y] : blank)
        EXPECT_EQ(drawn.At(x, y), kWhite) << x << ", " << y;
}

TEST(WireframePort, AMeshShowsItsContourInItsOutlineColour) {
    GdiScreen screen(kSide, kSide);
    {
        const PortHandle port(CreateWireframe(screen, true));
        const TOV_FILL fill(CLR_COLORSPEC::MakeRGB(0, 255, 0));
        TOV_OUTLINE outline(CLR_COLORSPEC::MakeRGB(255, 0, 0), PixelGrid::Length(4));
        DISPATTRIB bundle(&fill, &outline);
        // The path below is a view of this object and the mesh gets pointers taken from that view,
        // so the contour has to live until the call returns.
        const VekCrv::RectanglePath contour = PixelGrid::Box(10, 10, 36, 36);
        const vek::PathView path = contour;
        UDI_MESHOBJECTDATA mesh(&bundle, nullptr, nullptr, static_cast<uint32_t>(path.size()), path.points.data(),
                                path.types.data(), nullptr);
        // Sent straight to the last port of the chain, so no filter above can turn the mesh into
        // something simpler first.
        EXPECT_EQ(port->GetBottomPort()->ObjectConductor(UDIMSG_MESHOBJECT, &mesh), UDIRC_OK);
    }
    const Picture drawn = screen.Pixels();
    ExpectInk(drawn, {{10, 20}, {36, 20}, {20, 9}, {20, 35}}, {{20, 20}, {4, 4}});
    EXPECT_EQ(drawn.At(10, 20), (Rgba{255, 0, 0}));
}

TEST(WireframePort, TablesAreDrawnWithTheirCellLines) {
    GdiScreen screen(kSide, kSide);
    {
        const PortHandle port(CreateWireframe(screen, false));
        TOV_OUTLINE border(CLR_COLORSPEC::MakeRGB(0, 0, 0), PixelGrid::Length(1));
        // Edges at 8 and 40 show up as picture columns 8 and 40, and as rows 7 and 39, because
        // rows are one lower than document y.
        const tagRECT frame = PixelGrid::Rect(8, 8, 40, 40);
        UDI_TABLE table;
        table.frame = table.bounds = frame;
        // Cells belong between the begin and end of a table, so the test stops here if the table
        // is not opened.
        ASSERT_EQ(port->ObjectConductor(UDIMSG_BEGINTABLE, &table), UDIRC_OK);
        // The two cells meet at x 24, where the right border of the first and the left border of
        // the second fall on one line.
        for (const tagRECT& cell : {PixelGrid::Rect(8, 8, 24, 40), PixelGrid::Rect(24, 8, 40, 40)}) {
            UDI_TABLECELL payload;
            payload.frame = payload.bounds = cell;
            payload.leftBorder = payload.topBorder = payload.rightBorder = payload.bottomBorder = &border;
            EXPECT_EQ(port->ObjectConductor(UDIMSG_BEGINTABLECELL, &payload), UDIRC_OK);
            EXPECT_EQ(port->ObjectConductor(UDIMSG_ENDTABLECELL, nullptr), UDIRC_OK);
        }
        UDI_ENDTABLE end;
        EXPECT_EQ(port->ObjectConductor(UDIMSG_ENDTABLE, &end), UDIRC_OK);
    }
    // The middle line is the border between the two cells.
    ExpectInk(screen.Pixels(), {{8, 24}, {24, 24}, {40, 24}, {16, 7}, {32, 39}}, {{16, 24}, {32, 24}});
}

TEST(WireframePort, NestedClipsIntersect) {
    GdiScreen screen(kSide, kSide);
    {
        const PortHandle port(CreateWireframe(screen, true));
        IUDI& wireframe = *port->GetBottomPort();
        // The clip payload points at these regions, so both are kept in locals that last until the
        // clips are removed.
        UDIRGN first = UDIRGN::OfRect(PixelGrid::Rect(0, 0, 30, 30));
        UDIRGN second = UDIRGN::OfRect(PixelGrid::Rect(20, 20, 48, 48));
        UDI_CLIPPINGREGION clip;
        clip.region = &first;
        EXPECT_EQ(wireframe.ObjectConductor(UDIMSG_ADDCLIPPINGREGION, &clip), UDIRC_OK);
        clip.region = &second;
        EXPECT_EQ(wireframe.ObjectConductor(UDIMSG_ADDCLIPPINGREGION, &clip), UDIRC_OK);
        tagRECT box{};
        GetClipBox(screen.handle(), box);
        // The regions overlap from 20 to 30 on both axes. Flipped in the 48 rows, the y range
        // becomes 48 - 30 = 18 to 48 - 20 = 28.
        EXPECT_EQ(box, (tagRECT{20, 18, 30, 28}));
        // Removing a clip has to bring back the one before it, not clear everything: the box
        // returns to the first region, 0 to 30 across and rows 18 to 48.
        wireframe.ObjectConductor(UDIMSG_REMOVELASTCLIPPINGREGION, nullptr);
        GetClipBox(screen.handle(), box);
        EXPECT_EQ(box, (tagRECT{0, 18, 30, 48}));
        wireframe.ObjectConductor(UDIMSG_REMOVELASTCLIPPINGREGION, nullptr);
    }
    const vek::OwnedGdi<HRGN> region(CreateRectRgn(0, 0, 0, 0));
    // GetClipRgn needs an existing region to copy into and returns 0 when the context has no clip
    // region, so the second removal must leave none at all, not a large one.
    EXPECT_EQ(GetClipRgn(screen.handle(), region.get()), 0);
}

TEST(WireframePort, RectangleInAHoleOfTheClipCountsAsVisible) {
    GdiScreen screen(kSide, kSide);
    const PortHandle port(CreateWireframe(screen, false));
    IUDI& wireframe = *port->GetBottomPort();
    VekCrv::Polycurve ring;
    ring.PushBack(PixelGrid::Box(4, 4, 44, 44));
    ring.PushBack(PixelGrid::Box(14, 14, 34, 34));
    // The inner box makes a hole from 14 to 34. The rectangle from 20 to 28 lies wholly inside it
    // and is still expected to be visible, as it would be against the ring's bounding box of 4 to
    // 44. The last two cases miss that box by one pixel.
    UDIRGN region = UDIRGN::OverPath(ring.view());
    UDI_CLIPPINGREGION clip;
    clip.region = &region;
    ASSERT_EQ(wireframe.ObjectConductor(UDIMSG_ADDCLIPPINGREGION, &clip), UDIRC_OK);
    struct Case {
        const char* name;
        tagRECT rect;
        int64_t visible;
    };
    for (const Case& c : {Case{"on the ring", PixelGrid::Rect(6, 6, 10, 10), 1},
                          Case{"in the hole", PixelGrid::Rect(20, 20, 28, 28), 1},
                          Case{"beside the clip", PixelGrid::Rect(45, 2, 47, 46), 0},
                          Case{"below the clip", PixelGrid::Rect(2, 0, 46, 3), 0}}) {
        SCOPED_TRACE(c.name);
        tagRECT rect = c.rect;
        EXPECT_EQ(wireframe.Request(UDIREQ_RECTVISIBLE, &rect, nullptr), c.visible);
    }
    // The region is destroyed before the port, being declared later, so its clip is taken off
    // while it still exists.
    wireframe.ObjectConductor(UDIMSG_REMOVELASTCLIPPINGREGION, nullptr);
}

TEST(WireframePort, NeedsAContext) {
    EXPECT_EQ(UDICreatePort(UDIPORT_WIREFRAME, nullptr, {}), nullptr);
    // A parameter block whose dc was never set is refused like a missing block.
    UDI_WIREFRAME_PORT_PARAM params;
    EXPECT_EQ(UDICreatePort(UDIPORT_WIREFRAME, &params, {}), nullptr);
}

}  // namespace
