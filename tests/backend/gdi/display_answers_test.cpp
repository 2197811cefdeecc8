// What the device-context ports answer about themselves: requests, capabilities and the fill mode.
#include <gtest/gtest.h>

#include "backend/gdi/gdi_screen.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/port/effect_id.h"
#include "vekgfx/port/message_id.h"
#include "vekgfx/port/modes.h"
#include "vekgfx/port/request_id.h"
#include "vekgfx/port/state_calls.h"
#include "vekplatform/dc/cgi.h"
#include "vekplatform/math/rect.h"

namespace {

using namespace support;

TEST(DisplayPortAnswers, RequestsAndFillKindsFollowTheContextAndTheDrawMode) {
    GdiScreen screen(16, 16);
    // The state is filled in before the port is created, and the answers below are expected to
    // reflect it: 40 steps, and PostScript left to the host.
    screen.state.fountainSteps = 40;
    screen.state.interpretsPostScript = 1;
    const PortHandle port(screen.CreatePort());
    ASSERT_TRUE(port.get());
    IUDI& display = *port->GetBottomPort();

    EXPECT_EQ(display.Request(kReqFountainSteps, nullptr, nullptr), 40);
    EXPECT_EQ(display.Request(UDIREQ_HAIRLINEWIDTH, nullptr, nullptr), 2);
    int32_t space = 0;
    EXPECT_EQ(display.Request(kReqCompositingSpace, &space, nullptr), 1);
    EXPECT_EQ(space, 5);
    EXPECT_EQ(display.Request(UDIREQ_GETCOLORCONTEXT, nullptr, nullptr), 0);

    // A clip box that misses the port rectangle leaves nothing visible, and the rectangle untouched.
    tagRECT visible{1, 2, 3, 4};
    ASSERT_EQ(display.Request(UDIREQ_VISIBLECLIPRECT, &visible, nullptr), 1);
    EXPECT_EQ(visible, TamMath::Upward(screen.state.portRect));
    // The screen is 16 pixels wide and high, so a rectangle that starts at 40 has no pixel in
    // common with it.
    screen.state.portRect = PixelGrid::Rect(40, 40, 50, 50);
    visible = {1, 2, 3, 4};
    EXPECT_EQ(display.Request(UDIREQ_VISIBLECLIPRECT, &visible, nullptr), 0);
    EXPECT_EQ(visible, (tagRECT{1, 2, 3, 4}));

    // A device size counts the pixels that a rectangle touches.
    const tagRECT logical = PixelGrid::Rect(0, 0, 4, 3);
    tagSIZE size{};
    EXPECT_EQ(display.Request(UDIREQ_BITMAPDEVSIZE, &size, const_cast<tagRECT*>(&logical)), 1);
    // A width of 4 pixels from 0 touches columns 0 to 4, which makes 5; a height of 3 makes 4 in
    // the same way.
    EXPECT_EQ(size.cx, 5);
    EXPECT_EQ(size.cy, 4);

    TOV_FILL hatch;
    hatch.SetType(TovFillType::Hatch);
    TOV_FILL postScript;
    postScript.SetType(TovFillType::PostScript);
    const TOV_FILL fountain = [] {
        TOV_FILL fill;
        fill.SetType(TovFillType::Fountain);
        return fill;
    }();
    // Without a fill to look at, the answer is no.
    EXPECT_EQ(display.CanDoEffect(UDIEFFECT_FILL, nullptr), 0);
    EXPECT_EQ(display.CanDoEffect(UDIEFFECT_FILL, const_cast<TOV_FILL*>(&fountain)), 1);
    EXPECT_EQ(display.CanDoEffect(UDIEFFECT_FILL, &postScript), 0) << "the host interprets PostScript";
    EXPECT_EQ(display.CanDoEffect(UDIEFFECT_FILL, &hatch), 0);
    EXPECT_EQ(display.CanDoEffect(27, nullptr), 0);
    // Draft mode turns the answers for the hatch and for effect 27 from 0 to 1. Effect 74 is still
    // refused, which shows that the mode does not simply grant whatever is asked.
    UDISetDrawMode(port, kDrawModeDraft);
    EXPECT_EQ(display.CanDoEffect(UDIEFFECT_FILL, &hatch), 1);
    EXPECT_EQ(display.CanDoEffect(27, nullptr), 1);
    EXPECT_EQ(display.CanDoEffect(74, nullptr), 0);
}

TEST(DisplayPortAnswers, FillModeReachesTheContextAndTheBase) {
    GdiScreen screen(8, 8);
    const PortHandle port(screen.CreatePort());
    ASSERT_TRUE(port.get());
    IUDI& display = *port->GetBottomPort();
    // The call returns the mode that was in force and sets the new one, so it serves here to read
    // the context as well as to prepare it.
    EXPECT_EQ(CgiSetPolyFillMode(screen.dc(), ALTERNATE), ALTERNATE);

    // The mode travels in the pointer's own value, not in memory behind it, hence the widening to
    // pointer size before the cast.
    display.ObjectConductor(UDIMSG_SETFILLMODE, reinterpret_cast<void*>(intptr_t{kFillModeWinding}));
    EXPECT_EQ(display.Request(UDIREQ_GETFILLMODE, nullptr, nullptr), kFillModeWinding);
    // Reading the context directly shows that the message reached it, and the request above that
    // the port remembers the mode too.
    EXPECT_EQ(CgiSetPolyFillMode(screen.dc(), ALTERNATE), WINDING);
}

}  // namespace
