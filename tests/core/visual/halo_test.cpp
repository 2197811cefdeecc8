// The halo: the band that it sends, its arrowheads, its box and its stored form.
#include <gmock/gmock.h>

#include "support/archive_bytes.h"
#include "support/recording_port.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/visual/halo_visual.h"
#include "vekgfx/core/visual/outline_visual.h"
#include "vekgfx/fill/shape_curves.h"
#include "vekplatform/curve/polycurve.h"
#include "vekplatform/io/class_registry.h"
#include "vekplatform/math/rect.h"

using namespace support;
using VekCrv::Polycurve;

namespace {

Polycurve Rectangle(const tagRECT& rect) {
    Polycurve path;
    path.CreateRectangleSubpath(rect);
    return path;
}

Polycurve Polyline(std::initializer_list<tagPOINT> points) {
    Polycurve path;
    path.AppendPolyline(points);
    return path;
}

// The block is sized by the number of points, and node types and points are then copied in pairs.
// The caller owns the result and must keep it alive while an outline refers to its handle.
vek::OwnedBlock Arrowhead(const Polycurve& shape) {
    vek::OwnedBlock block(UUTL_AllocCurveBlock(shape.GetNumPoints()));
    const vek::LockedBlock bytes(block.get());
    for (size_t i = 0; i < shape.size(); ++i) {
        bytes.as<TOV_ARROWHEAD>()->NodeTypes()[i] = shape.types()[i];
        bytes.as<TOV_ARROWHEAD>()->SetPoint(i, shape.points()[i]);
    }
    return block;
}

void ExpectNear(const tagRECT& box, const tagRECT& expected, int tolerance) {
    EXPECT_NEAR(box.left, expected.left, tolerance);
    EXPECT_NEAR(box.top, expected.top, tolerance);
    EXPECT_NEAR(box.right, expected.right, tolerance);
    EXPECT_NEAR(box.bottom, expected.bottom, tolerance);
}

class Halo : public testing::Test {
protected:
    // The render cache is brought up to date before each rendering, as it takes in the bundle and
    // the page colour. The message is returned by value because the log grows with the next call;
    // with nothing sent, at() throws, since the index wraps.
    RecordedMessage Sent(TOV_VISUAL_HALO& visual) {
        tagRECT box = VekCrv::GetTightBBox(path);
        visual.UpdateRenderCache(&port, &bundle, &box, nullptr);
        EXPECT_EQ(visual.Render(&port, &bundle, path, &box, nullptr), UDIRC_OK);
        return port.log->messages.at(port.log->messages.size() - 1);
    }

    // This overload accepts temporaries. Inside it the parameter has a name and is an lvalue, so
    // the call goes to the overload below and not back to itself.
    tagRECT BoxOf(TOV_VISUAL&& visual) { return BoxOf(visual); }
    tagRECT BoxOf(TOV_VISUAL& visual) {
        tagRECT box{};
        visual.UpdateAttributeCache(&bundle);
        EXPECT_EQ(visual.GetBBox(path, box), UDIRC_OK);
        return box;
    }

    RecordingBackEnd port;
    Polycurve path = Polyline({{0, 0}, {2'000'000, 0}});
    // The shape is 381000 long and 508000 across. Sizes refer to a line of 127000, so it shows 3
    // line widths long and 4 across.
    const vek::OwnedBlock arrowhead = Arrowhead(Rectangle({0, 254'000, 381'000, -254'000}));
    TOV_OUTLINE outline{CLR_COLORSPEC::MakeRGB(0, 9, 0), 2000};
    // The bundle holds the address of the outline, so a test that edits the outline changes what
    // the next update sees.
    DISPATTRIB bundle{nullptr, &outline};
    TOV_VISUAL_HALO halo;
};

}  // namespace

TEST_F(Halo, BandIsASolidCentredStrokeInItsOwnColourOrThePages) {
    const CLR_COLORSPEC page = CLR_COLORSPEC::MakeRGB(1, 2, 3);
    port.script.AnswerWith(UDIREQ_GETPAGECOLOR, page);
    outline.type = kOutlineDotDash | kOutlineBehindFill;
    outline.join = LineJoin::Bevel;
    outline.strokePosition = StrokePosition::Inside;
    // The band is 2000 + 2 * 762 wide, 762 being the default halo width on either side. Dashes and
    // the inside position are dropped, while the join and the place behind the fill carry over.
    TOV_OUTLINE expected(page, 3524);
    expected.SetBehindFill(true);
    expected.join = LineJoin::Bevel;
    EXPECT_EQ(Sent(halo).outline, expected);
    EXPECT_FALSE(Sent(halo).lens);

    expected.color = CLR_COLORSPEC::MakeRGB(200, 0, 0);
    halo.SetColor(expected.color);
    halo.SetOpacity(0.25);
    // Without an outline in the bundle the halo keeps the one it took before, so width and join
    // stay as expected.
    bundle.Outlines() = {nullptr};
    const RecordedMessage sent = Sent(halo);
    EXPECT_EQ(sent.outline, expected);
    ASSERT_TRUE(sent.lens && sent.lens->IsTransparency());
    // The lens holds transparency, the complement of opacity: 0.25 becomes 75 percent.
    EXPECT_EQ(sent.lens->bitmap.startPercent, 75);
    EXPECT_EQ(sent.lens->bitmap.target, LensTarget::FillAndOutline);
}

TEST_F(Halo, BoxIsTheStrokesGrownByTheHaloWidth) {
    outline.cap = LineCap::Round;
    // Half the line, 1000, surrounds the path, and the round cap carries it past the ends. The
    // halo adds its own width to that: 1762 by default, 6000 for a width of 5000.
    ExpectNear(BoxOf(TOV_VISUAL_OUTLINE()), {-1000, 1000, 2'001'000, -1000}, 10);
    ExpectNear(BoxOf(halo), {-1762, 1762, 2'001'762, -1762}, 10);
    halo.SetHaloWidth(5000);
    ExpectNear(BoxOf(halo), {-6000, 6000, 2'006'000, -6000}, 30);
}

TEST_F(Halo, ArrowheadGrowsByTheHaloWidthOnEverySide) {
    constexpr int32_t kHaloWidth = 3000;
    halo.SetHaloWidth(kHaloWidth);
    outline.endArrowhead = arrowhead.get();
    for (const int32_t width : {3556, 20'000, 127'000}) {
        outline.width = width;
        const TOV_OUTLINE band = Sent(halo).outline.value();
        // The displayed size depends on the band's own, larger width, so the placement has to be
        // recomputed. For width 3556 the length must come to 3 * 3556 + 2 * 3000 = 16668 on a band
        // 9556 wide.
        EXPECT_NEAR(band.endArrowPlacement.GetDisplayLength(band.width), 3 * width + 2 * kHaloWidth, 10);
        EXPECT_NEAR(band.endArrowPlacement.GetDisplayWidth(band.width), 4 * width + 2 * kHaloWidth, 10);
    }

    // A stroked shape, stretched and moved sideways.
    const vek::OwnedBlock bar = Arrowhead(Polyline({{0, 0}, {254'000, 0}, {254'000, 254'000}, {0, 254'000}}));
    outline.width = 20'000;
    outline.endArrowhead = bar.get();
    // This is twice the natural 254000, so the shape is stretched across the line but not along
    // it. The margin must still be the halo width and not a scaled one.
    outline.endArrowPlacement.SetWidth(508'000);
    outline.endArrowPlacement.SetYOffset(50);
    const tagRECT object = BoxOf(TOV_VISUAL_OUTLINE());
    EXPECT_NEAR(BoxOf(halo).right, object.right + kHaloWidth, 20);
}

TEST_F(Halo, OwnsItsArrowheadsAndRebuildsThemOnlyOnChange) {
    outline.startArrowhead = outline.endArrowhead = arrowhead.get();
    // The count is taken before the first rendering, so it leaves out the two arrowheads that the
    // halo builds for itself.
    const size_t before = vek::LiveHandleCount();
    const HMEM first = Sent(halo).outline->startArrowhead;
    // Nothing has changed between the two renderings, so the same handle must come back.
    EXPECT_EQ(Sent(halo).outline->startArrowhead, first);
    {
        TOV_VISUAL_HALO copy(halo);
        EXPECT_NE(Sent(copy).outline->startArrowhead, first);
        // Two arrowheads belong to the halo and two to its copy.
        EXPECT_EQ(vek::LiveHandleCount(), before + 4);
        // Assignment must free the halo's own pair and not take over the copy's handles, which end
        // with the block. The halo then holds none until it is rendered again.
        halo = copy;
    }
    EXPECT_EQ(vek::LiveHandleCount(), before);

    // On a hairline an arrowhead with a size of its own shrinks to nothing.
    outline.width = 0;
    outline.endArrowPlacement.SetLength(1000);
    const TOV_OUTLINE band = Sent(halo).outline.value();
    EXPECT_TRUE(band.startArrowhead);
    EXPECT_FALSE(band.endArrowhead);
    // With no arrowhead left to grow, the placement goes through as the outline has it.
    EXPECT_EQ(band.endArrowPlacement, outline.endArrowPlacement);
}

TEST_F(Halo, HitsLieWithinHalfTheBandOfACurveOrTheLineAfterIt) {
    path = Polycurve();
    path.MoveTo({0, 0});
    path.CubicTo({0, 40'000}, {40'000, 40'000}, {40'000, 0});
    path.LineTo({80'000, -40'000});
    // No rendering takes place here, so the outline width needed for the hit test has to be
    // fetched first.
    halo.UpdateAttributeCache(&bundle);
    const auto hits = [&](tagPOINT point) {
        return halo.IsPointInVisualArea(point, path.GetPoints(), path.GetNodeTypes(), path.GetNumPoints(), 1);
    };
    // Half the band is 1762. The curve peaks at (20000, 30000), so a point 1500 above it hits and
    // one 2000 above it misses.
    EXPECT_TRUE(hits({20'000, 31'500}));
    EXPECT_FALSE(hits({20'000, 32'000}));
    // The line passes through (60000, -20000). An offset of 1700 along each axis hits and one of
    // 1800 misses, so the reach on this diagonal is 1762 per axis, not along the perpendicular.
    EXPECT_TRUE(hits({61'700, -18'300}));
    EXPECT_FALSE(hits({61'800, -18'200}));
    // This point lies on the line's extension, 10000 past its end on either axis.
    EXPECT_FALSE(hits({90'000, -50'000}));
}

TEST_F(Halo, SurvivesArchivesAndDerivesAnAbsentWidth) {
    const Bytes appearance = Block(1, {SavedBytes(CLR_COLORSPEC::MakeRGB(4, 5, 6)), Fields(5000, 50.0)});
    const Bytes stored = Joined({Block(3, {Fields(900)}), Block(2, {Fields(7)}), appearance, EndBlock()});
    // The identifier is written out because stored files refer to the class by it.
    const auto visual = TOV_VISUAL::SerialMgr().Create(TamUtils::Guid("609317e5-366a-adaa-45e4-5e1ce7ff6a94"));
    ASSERT_TRUE(visual);
    ASSERT_EQ(LoadBytes(*visual, stored), LoadOutcome::Loaded);
    EXPECT_EQ(SavedBytes(*std::unique_ptr<TOV_VISUAL>(visual->Clone())), stored);
    EXPECT_EQ(AcceptedCut<TOV_VISUAL_HALO>(stored), std::nullopt);

    // Here the blocks numbered 3 and 2 are left out, so the width has to be worked out from the
    // outline. The result, 2000, agrees with (5000 - 1000) / 2, the reverse of widening a line by
    // the halo on both sides.
    ASSERT_EQ(LoadBytes(halo, Joined({appearance, EndBlock()})), LoadOutcome::Loaded);
    outline.width = 1000;
    halo.UpdateAttributeCache(&bundle);
    EXPECT_EQ(halo.GetHaloWidth(), 2000);
    EXPECT_EQ(halo.GetOpacity(), 0.5);
}
