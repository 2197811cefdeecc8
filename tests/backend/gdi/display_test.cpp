// The display port against Skia, and what it leaves on the context and in the graphic state.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "backend/gdi/gdi_screen.h"
#include "support/images.h"
#include "support/platform/picture_match.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/clipping_region.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/drawing_state.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/core/url.h"
#include "vekgfx/port/callback_data.h"
#include "vekgfx/port/drawing_calls.h"
#include "vekgfx/port/message_id.h"
#include "vekgfx/port/region.h"
#include "vekgfx/port/state_calls.h"
#include "vekplatform/curve/polycurve.h"
#include "vekplatform/dc/context.h"
#include "vekplatform/dc/objects.h"
#include "vekplatform/dc/region.h"
#include "vekplatform/math/matrix.h"

namespace {

using namespace support;

constexpr int kSide = 64;

const TOV_FILL kRed(CLR_COLORSPEC::MakeRGB(220, 30, 30));
const TOV_FILL kGreen(CLR_COLORSPEC::MakeRGB(30, 160, 60));
const TOV_FILL kYellow(CLR_COLORSPEC::MakeRGB(240, 220, 20));

// The second box is drawn in by `wall` on all sides: Ring(4, 26, 24, 6) runs from 4 to 28 across,
// with its inner box from 10 to 22.
VekCrv::Polycurve Ring(double left, double bottom, double side, double wall) {
    VekCrv::Polycurve ring;
    ring.PushBack(PixelGrid::Box(left, bottom, left + side, bottom + side));
    ring.PushBack(PixelGrid::Box(left + wall, bottom + wall, left + side - wall, bottom + side - wall));
    return ring;
}

// The width is given in pixels and converted to document units, so that callers can reason in the
// pixels they later read.
TOV_OUTLINE Pen(double pixels, const CLR_COLORSPEC& color, bool behind = false) {
    TOV_OUTLINE outline(color, PixelGrid::Length(pixels));
    outline.SetBehindFill(behind);
    return outline;
}

/// Fills, a ring in both fill modes, outlines in front of and behind the fill, and a fill under two nested clips.
void DrawScene(IUDI* port) {
    const TOV_OUTLINE front = Pen(2, CLR_COLORSPEC::MakeRGB(20, 20, 200));
    const TOV_OUTLINE behind = Pen(4, CLR_COLORSPEC::MakeRGB(0, 0, 0), true);
    DrawShape(port, PixelGrid::Box(4, 4, 28, 20), &kRed, &front);
    DrawShape(port, PixelGrid::Box(36, 4, 60, 20), &kGreen, &behind);
    DrawShape(port, Ring(4, 26, 24, 6), &kYellow);
    // Both boxes of the ring run the same way round, so under the winding rule the inner one is
    // filled as well. The mode is put back afterwards for the shapes that follow.
    UDISetFillMode(port, kFillModeWinding);
    DrawShape(port, Ring(36, 26, 24, 6), &kYellow);
    UDISetFillMode(port, kFillModeAlternate);

    UDIRGN outer = UDIRGN::OfRect(PixelGrid::Rect(6, 52, 40, 62));
    UDIRGN inner = UDIRGN::OfRect(PixelGrid::Rect(20, 50, 58, 60));
    // The clips combine to their common part, 20 to 40 across and 52 to 60 up. The fill below is
    // larger on all sides, so its visible extent is set by the clips alone.
    EXPECT_EQ(UDIAddClippingRegion(port, &outer, kClipModeIntersect, 0, kClipAliasingOff), UDIRC_OK);
    EXPECT_EQ(UDIAddClippingRegion(port, &inner, kClipModeIntersect, 0, kClipAliasingOff), UDIRC_OK);
    DrawShape(port, PixelGrid::Box(0, 48, 64, 64), &kGreen);
    // One removal for each region added, so that the port ends without a clip.
    UDIRemoveLastClippingRegion(port);
    UDIRemoveLastClippingRegion(port);
}

TEST(DisplayPort, SceneMatchesSkiaWithoutAntiAliasing) {
    GdiScreen screen(kSide, kSide);
    {
        const PortHandle port(screen.CreatePort());
        ASSERT_TRUE(port.get());
        DrawScene(port);
    }
    // Smoothing is switched off, because the display port's drawing has hard edges to compare
    // with.
    SkiaPort skia(kSide, kSide, [](UDI_SKIA_PARAM& params) { params.antiAliasing = false; });
    ASSERT_TRUE(skia.get());
    DrawScene(skia);
    const Picture drawn = screen.Pixels();
    // Rows are counted from the bottom, as in PixelGrid: (16, 12) lies in the red box, which spans
    // 4 to 28 by 4 to 20.
    EXPECT_EQ(drawn.At(16, 12), (Rgba{220, 30, 30}));
    EXPECT_EQ(drawn.At(16, 38), (Rgba{255, 255, 255}));  // the hole of the even-odd ring
    // This is the middle of the second ring, whose inner box spans 42 to 54 by 32 to 44: filled,
    // since that ring was drawn in winding mode.
    EXPECT_EQ(drawn.At(48, 38), (Rgba{240, 220, 20}));
    EXPECT_EQ(drawn.At(30, 55), (Rgba{30, 160, 60}));  // inside both clips
    // Inside the outer clip, which starts at 6, but left of the inner one, which starts at 20.
    EXPECT_EQ(drawn.At(10, 55), (Rgba{255, 255, 255}));
    EXPECT_TRUE(PicturesMatch(screen.Pixels(), skia.Pixels().Flattened(), {.levels = 2, .radius = 2}));
}

/// What a message could have changed on the context.
struct ContextState {
    explicit ContextState(HDC dc) {
        const HPEN probePen = GetStockPen(WHITE_PEN);
        // SelectObject returns the object it replaces, so selecting a stock pen tells which pen
        // was there. It is put back at once, and taking the state therefore does not change it.
        pen = SelectObject(dc, probePen);
        SelectObject(dc, pen);
        const HBRUSH probeBrush = GetStockBrush(GRAY_BRUSH);
        brush = SelectObject(dc, probeBrush);
        SelectObject(dc, brush);
        text = GetTextColor(dc);
        background = GetBkColor(dc);
        const vek::OwnedGdi<HRGN> region(CreateRectRgn(0, 0, 0, 0));
        clipKind = GetClipRgn(dc, region.get());
        // GetClipRgn returns 1 when a clip region is set and 0 when there is none. In the second
        // case the box stays empty, so two contexts without a clip compare equal.
        if (clipKind == 1)
            GetRgnBox(region.get(), clipBox);
    }
    friend bool operator==(const ContextState&, const ContextState&) = default;

    HPEN pen = nullptr;
    HBRUSH brush = nullptr;
    COLORREF text = 0;
    COLORREF background = 0;
    int clipKind = 0;
    tagRECT clipBox{};
};

TEST(DisplayPort, EveryShapeLeavesPenBrushColoursAndClipAsTheyWere) {
    GdiScreen screen(kSide, kSide);
    // Pen, brush, text colour and clip are given unusual values. With the defaults, a port that
    // reset the context to them would go unnoticed.
    const vek::OwnedGdi<HPEN> pen(CreatePen(PS_SOLID, 0, RGB(1, 2, 3)));
    const vek::OwnedGdi<HBRUSH> brush(CreateSolidBrush(RGB(4, 5, 6)));
    SelectObject(screen.handle(), pen.get());
    SelectObject(screen.handle(), brush.get());
    const vek::OwnedGdi<HRGN> clip(CreateRectRgn(2, 2, 60, 60));
    SelectClipRgn(screen.handle(), clip.get());
    SetTextColor(screen.handle(), RGB(7, 8, 9));
    const PortHandle port(screen.CreatePort());
    ASSERT_TRUE(port.get());
    // Taken after the port exists, so the test is about what the drawings change and not about
    // creating the port.
    const ContextState before(screen.handle());

    TOV_FILL fountain;
    fountain.SetType(TovFillType::Fountain);
    fountain.GetFountain().SetNumColors(2);
    fountain.GetFountain().SetColor(0, CLR_COLORSPEC::MakeRGB(255, 0, 0), 0);
    fountain.GetFountain().SetColor(1, CLR_COLORSPEC::MakeRGB(0, 0, 255), 100);
    TOV_FILL hatch;
    hatch.SetType(TovFillType::Hatch);
    const TOV_OUTLINE dashed = [] {
        TOV_OUTLINE outline = Pen(1, CLR_COLORSPEC::MakeRGB(0, 0, 0));
        outline.type = kOutlineDotDash;
        return outline;
    }();
    const TOV_OUTLINE thin = Pen(1, CLR_COLORSPEC::MakeRGB(0, 0, 0));
    // One start node with nothing after it cannot make a shape; it serves the failing case at the
    // end of the list.
    const NODETYPE lone = vek::kOpenStartNode;
    const tagPOINT point{0, 0};
    const udi::ImagePtr image = ImageOf(vek::RasterPtr(RampRaster(kRasterBGR, 8, 8)));
    tagRECT placement = PixelGrid::Rect(8, 8, 40, 40);
    // `rect` goes into the image data alone, while the payload keeps the real placement. Passing
    // null thus breaks one value and leaves the rest of the message whole.
    const auto sendImage = [&](UDIMSG_TYPE id, tagRECT* rect, vek::PathView clip) {
        const UDI_IMAGEDATA data{.image = image.get(), .kind = kImageKindOrdinary, .imageRect = rect};
        DISPATTRIB bundle(&kGreen, &thin);
        UDI_POLYCURVEIMAGE payload(UDI_IMAGE(&bundle, data, &placement), clip);
        // The payload is passed as an untyped pointer, so it must first be turned into the type
        // that the message expects: the address of the base part.
        if (id == UDIMSG_IMAGE)
            return port->GetBottomPort()->ObjectConductor(id, static_cast<UDI_IMAGE*>(&payload));
        return port->GetBottomPort()->ObjectConductor(id, &payload);
    };
    struct Case {
        const char* name;
        std::function<void()> draw;
    };
    const std::vector<Case> cases{
        {"uniform with outline", [&] { DrawShape(port, PixelGrid::Box(4, 4, 30, 30), &kRed, &thin); }},
        {"fountain in a ring", [&] { DrawShape(port, Ring(4, 4, 40, 8), &fountain); }},
        {"fountain in one subpath", [&] { DrawShape(port, PixelGrid::Box(4, 4, 40, 40), &fountain); }},
        {"hatch, not drawn", [&] { DrawShape(port, PixelGrid::Box(4, 4, 40, 40), &hatch, &dashed); }},
        {"rectangle",
         [&] {
             DISPATTRIB bundle(&kGreen, &thin);
             UDIRectangle(port, &bundle, 8000, 8000, 4000, 4000, 0, 0, nullptr, nullptr);
         }},
        {"ellipse",
         [&] {
             DISPATTRIB bundle(&kGreen, &thin);
             UDIEllipse(port, &bundle, 8000, 8000, 4000, 6000, 0, 360'000'000, 0, 0, nullptr, nullptr);
         }},
        {"image", [&] { EXPECT_EQ(sendImage(UDIMSG_IMAGE, &placement, {}), UDIRC_OK); }},
        {"image in a ring",
         [&] { EXPECT_EQ(sendImage(UDIMSG_POLYCURVEIMAGE, &placement, Ring(8, 8, 32, 8)), UDIRC_OK); }},
        {"failing image", [&] { EXPECT_EQ(sendImage(UDIMSG_IMAGE, nullptr, {}), UDIRC_BADPARAM); }},
        {"failing shape",
         [&] {
             DISPATTRIB bundle(&kGreen, nullptr);
             tagRECT box{};
             // The answer is not looked at. What matters is that the context is restored on this
             // way out too.
             UDIPolyCurve(port, &bundle, 1, &point, &lone, &box, nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.draw();
        // The cases share one port and one context, and are compared with the same first state, so
        // a change that lasts would also fail the cases after it. The trace names where it began.
        EXPECT_EQ(ContextState(screen.handle()), before);
    }
}

int CallerDraws(void*, void*, void* calls) {
    // The third argument is the caller's own data, here the address of a counter, so the test can
    // tell how often it was reached.
    ++*static_cast<int*>(calls);
    return 1;
}

TEST(DisplayPort, DestroyingGivesBackCallbacksAndEveryObject) {
    GdiScreen screen(kSide, kSide);
    int calls = 0;
    screen.state.callbacks = {.drawVector = CallerDraws, .userData = &calls};
    // Counted before the port is created, so that what the port makes for itself must be gone as
    // well when it is destroyed.
    const size_t objects = vek::LiveGdiObjectCount();
    IUDI* port = screen.CreatePort();
    ASSERT_TRUE(port);
    // Creating the port puts another function in the place of the caller's.
    EXPECT_NE(screen.state.callbacks.drawVector, &CallerDraws);

    // A renderer that calls the graphic state's function reaches the caller's through the port.
    const TOV_CALLBACK_DATA trampoline = screen.state.callbacks;
    EXPECT_NE(trampoline.drawVector(screen.dc(), nullptr, trampoline.userData), 0) << "drawn, so a success";
    EXPECT_EQ(calls, 1);

    TOV_FILL postScript;
    postScript.SetType(TovFillType::PostScript);
    // The two fills give the port a chance to create objects of its own, which the count after its
    // destruction would show if any stayed behind.
    DrawShape(port, PixelGrid::Box(4, 4, 30, 30), &postScript);
    DrawShape(port, PixelGrid::Box(4, 4, 30, 30), &kRed);
    // An outline begun and never ended gives back the caller's pen too.
    const HPEN callerPen = SelectObject(screen.handle(), GetStockPen(BLACK_PEN));
    SelectObject(screen.handle(), callerPen);
    TOV_OUTLINE thin = Pen(1, CLR_COLORSPEC::MakeRGB(0, 0, 0));
    UDI_OUTLINE begin{.outline = &thin, .thin = 1};
    EXPECT_EQ(port->GetBottomPort()->ObjectConductor(UDIMSG_BEGINOUTLINE, &begin), UDIRC_OK);
    // Destroyed by hand and not by a PortHandle, because the checks that follow are about the
    // state left behind.
    UDIDestroyPort(port);
    EXPECT_EQ(vek::LiveGdiObjectCount(), objects);
    EXPECT_EQ(SelectObject(screen.handle(), GetStockPen(BLACK_PEN)), callerPen);
    EXPECT_EQ(screen.state.callbacks.drawVector, &CallerDraws);
    EXPECT_EQ(screen.state.callbacks.userData, &calls);

    // A second port on the same state finds the caller's functions, not a dead trampoline.
    const PortHandle second(screen.CreatePort());
    screen.state.callbacks.drawVector(screen.dc(), nullptr, screen.state.callbacks.userData);
    // One call came through the first port and one through the second. A higher count would mean
    // that the caller is reached more than once for a call.
    EXPECT_EQ(calls, 2);
}

TEST(DisplayPort, RefusesMissingStateOrContextAndAnswersCallbackWithoutFunction) {
    EXPECT_EQ(UDICreatePort(UDIPORT_DISPLAY, nullptr, {}), nullptr);
    // There are two ways to be without a context: no graphic state at all, and a state set up with
    // a null context.
    TOV_GRAPHICSTATE empty;
    TOVInitGraphicState(&empty, nullptr);
    EXPECT_EQ(UDICreatePort(UDIPORT_DISPLAY, &empty, {}), nullptr);

    GdiScreen screen(8, 8);
    const PortHandle port(screen.CreatePort());
    ASSERT_TRUE(port.get());
    UDIDRAWVECTORCALLBACK call{screen.dc(), nullptr};
    // No function was put into this state, and the message must say that it failed rather than
    // report a vector as drawn.
    EXPECT_EQ(port->GetBottomPort()->ObjectConductor(UDIMSG_DRAWVECTORCALLBACK, &call), UDIRC_FAILED);
}

TEST(DisplayPort, ClipPushReplacesAndPopRestores) {
    GdiScreen screen(kSide, kSide);
    const PortHandle port(screen.CreatePort());
    IUDI& display = *port->GetBottomPort();
    // The region is taken by value, so its address stays good until the message has been answered.
    const auto push = [&](UDIRGN region) {
        UDI_CLIPPINGREGION clip;
        clip.region = &region;
        return display.ObjectConductor(UDIMSG_ADDCLIPPINGREGION, &clip);
    };
    const auto clipBox = [&] {
        tagRECT box{};
        // An empty clip is turned into a zero rectangle whatever box the call returns, so that the
        // checks can compare with one value.
        return GetClipBox(screen.handle(), box) == NULLREGION ? tagRECT{} : box;
    };
    const tagRECT whole = clipBox();
    // Removing a clip when none was added is answered with success and must leave no trace.
    EXPECT_EQ(display.ObjectConductor(UDIMSG_REMOVELASTCLIPPINGREGION, nullptr), UDIRC_OK);
    EXPECT_EQ(push(UDIRGN::OfRect(PixelGrid::Rect(0, 0, 10, 10))), UDIRC_OK);
    EXPECT_EQ(push(UDIRGN::OfRect(PixelGrid::Rect(20, 20, 30, 30))), UDIRC_OK);
    // The two rectangles do not overlap, so an intersection would be empty; the second has
    // replaced the first. The context counts rows from the top, so 20 to 30 from the bottom
    // becomes 64 - 30 = 34 to 64 - 20 = 44.
    EXPECT_EQ(clipBox(), (tagRECT{20, 34, 30, 44}));
    // A refused clip leaves the one in force and keeps no copy of it.
    const size_t objects = vek::LiveGdiObjectCount();
    EXPECT_EQ(push(UDIRGN::OfXRange(0, 100)), UDIRC_CLIPFAILED);
    EXPECT_EQ(vek::LiveGdiObjectCount(), objects);
    EXPECT_EQ(clipBox(), (tagRECT{20, 34, 30, 44}));
    const VekCrv::Polycurve nothing;
    // A path without points encloses nothing, so everything is clipped away. That is a clip in its
    // own right and has to be removed like the others.
    EXPECT_EQ(push(UDIRGN::OverPath(nothing.view())), UDIRC_OK);
    EXPECT_EQ(clipBox(), tagRECT{});
    // Three pushes were accepted, two rectangles and the empty path. The refused one does not
    // count.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(display.ObjectConductor(UDIMSG_REMOVELASTCLIPPINGREGION, nullptr), UDIRC_OK);
    EXPECT_EQ(clipBox(), whole);
    const vek::OwnedGdi<HRGN> region(CreateRectRgn(0, 0, 0, 0));
    // Stronger than the box above: 0 means that no clip region is set, where one as large as the
    // surface would give the same box.
    EXPECT_EQ(GetClipRgn(screen.handle(), region.get()), 0);

    // More pushes than a fixed stack would hold come back in order.
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(push(UDIRGN::OfRect(PixelGrid::Rect(i, i, 40, 40))), UDIRC_OK);
    // Push number i starts at column i, so the left edge tells which clip is in force. It is read
    // before the removal, from 13 down to 0.
    for (int i = 13; i >= 0; --i) {
        EXPECT_EQ(clipBox().left, i);
        display.ObjectConductor(UDIMSG_REMOVELASTCLIPPINGREGION, nullptr);
    }
}

// A line needs a colour of its own unless an outline has selected its pen; without one the line is refused, and
// a curve whose pieces are refused says so rather than answering success.
TEST(DisplayPort, LinesWithoutAColourAreRefusedUnlessAnOutlineHoldsThePen) {
    GdiScreen screen(kSide, kSide);
    const PortHandle port(screen.CreatePort());
    IUDI& display = *port->GetBottomPort();
    const VekCrv::RectanglePath box = PixelGrid::Box(8, 8, 56, 56);
    const Picture blank = screen.Pixels();
    struct Case {
        const char* name;
        std::function<UDI_RC()> draw;
    };
    const Case cases[] = {
        {"line", [&] { return display.PolyLine(box.points.data(), 5, nullptr); }},
        {"curve", [&] { return display.PolyCurveLine(box.points.data(), box.types.data(), 5, nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.draw(), UDIRC_BADPARAM);
        EXPECT_TRUE(PicturesMatch(screen.Pixels(), blank));
    }
    TOV_OUTLINE pen = Pen(1, CLR_COLORSPEC::MakeRGB(0, 0, 0));
    // The outline keeps the address of the pen, so the pen has to live until the outline is ended.
    UDI_OUTLINE outline{&pen, 1};
    EXPECT_EQ(display.ObjectConductor(UDIMSG_BEGINOUTLINE, &outline), UDIRC_OK);
    // The same call as in the loop, now with a pen selected. It still brings no colour, and the
    // different answer comes from the outline alone.
    EXPECT_EQ(cases[1].draw(), UDIRC_OK);
    EXPECT_EQ(display.ObjectConductor(UDIMSG_ENDOUTLINE, &outline), UDIRC_OK);
    // Column 8 is the left side of the box and must be black; the middle stays white, since a line
    // does not fill.
    EXPECT_EQ(screen.Pixels().At(8, 32), (Rgba{0, 0, 0}));
    EXPECT_EQ(screen.Pixels().At(32, 32), (Rgba{255, 255, 255}));
}

}  // namespace

// The marks that stand in for an image, or lie over it, go where its matrix puts the image: about the left-bottom
// corner of the drawn part, which here halves the image towards that corner.
TEST(DisplayPort, OverrideMarksCoverAScaledImageWhereItIsDrawn) {
    // Plain blue, with a green fill in the bundle and red for the marks, so the colour of a pixel
    // tells where it came from.
    const udi::ImagePtr image = ImageOf(DrawPicture(8, 8, [](int, int) { return Rgba{0, 0, 255}; }));
    tagRECT placement = PixelGrid::Rect(8, 8, 40, 40);
    // Halving 8 to 40 about the corner at 8 leaves 8 to 24 in both directions.
    MATRIX halved = TamMath::ConstructScaleMatrix(0.5, 0.5);
    CLR_COLORSPEC red = CLR_COLORSPEC::MakeRGB(255, 0, 0);
    TOV_URL plain;
    // The URL holds the address of the colour, which is declared above it and outlives the
    // drawings.
    TOV_URL replaced{.fillColor = &red};
    TOV_URL replacedAlongShape{.fillColor = &red, .followShape = 1};
    for (TOV_URL* url : {&plain, &replaced, &replacedAlongShape}) {
        SCOPED_TRACE(url == &plain ? "image" : url == &replaced ? "box" : "shape");
        GdiScreen screen(kSide, kSide);
        const PortHandle port(screen.CreatePort());
        ASSERT_TRUE(port.get());
        DISPATTRIB bundle(&kGreen, nullptr);
        bundle.url = url;
        const UDI_IMAGEDATA data{
            .image = image.get(), .kind = kImageKindOrdinary, .imageRect = &placement, .matrix = &halved};
        UDI_IMAGE payload(&bundle, data, &placement);
        EXPECT_EQ(port->GetBottomPort()->ObjectConductor(UDIMSG_IMAGE, &payload), UDIRC_OK);
        const Picture drawn = screen.Pixels();
        // One point near each of two opposite corners of the 8 to 24 square, so a mark that is too
        // small or shifted misses at least one of them.
        for (const tagPOINT inside : {tagPOINT{10, 10}, tagPOINT{22, 22}}) {
            if (url == &plain) {
                EXPECT_EQ(drawn.At(inside.x, inside.y), (Rgba{0, 0, 255}));
            } else {
                EXPECT_EQ(drawn.At(inside.x, inside.y), (Rgba{255, 0, 0}));
            }
        }
        EXPECT_EQ(drawn.At(5, 5), (Rgba{255, 255, 255}));
        // This point lies in the full placement but beyond the halved one: a mark laid over the
        // unscaled rectangle would colour it.
        EXPECT_EQ(drawn.At(30, 30), (Rgba{255, 255, 255}));
    }
}
