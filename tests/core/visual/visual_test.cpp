// Visual effects: what they take from a bundle, what they send to a port, and how they are stored.
#include <gmock/gmock.h>

#include "support/archive_bytes.h"
#include "support/fills.h"
#include "support/recording_port.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/object_properties.h"
#include "vekgfx/core/payload/group_lens.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/core/visual/fill_visual.h"
#include "vekgfx/core/visual/lens_visual.h"
#include "vekgfx/core/visual/outline_visual.h"
#include "vekplatform/curve/polycurve.h"
#include "vekplatform/io/class_registry.h"

using namespace support;
using testing::ElementsAre;

namespace {

constexpr UDIMSG_TYPE kShape = UDIMSG_POLYCURVE;
constexpr UDIMSG_TYPE kBegin = UDIMSG_BEGINGROUP;
constexpr UDIMSG_TYPE kLens = UDIMSG_BEGINGROUPLENS;
constexpr UDIMSG_TYPE kEnd = UDIMSG_ENDGROUP;

class Visuals : public testing::Test {
protected:
    Visuals() {
        // The filter records what passes through it, the child what arrives at the end. Comparing
        // the two logs shows which messages went straight to the child. The fixture hands the
        // child over and does not delete it.
        port.InsertChildPort(backEnd);
        path.CreateRectangleSubpath(box);
        outline.join = LineJoin::Round;
        // The bundle stores addresses of the fixture's matrices, so they must live as long as it
        // does.
        bundle.fillMatrix = &fillMatrix;
        bundle.lensMatrix = &lensMatrix;
    }

    UDI_RC Render(const TOV_VISUAL& visual) {
        // Both logs are emptied first, so each check sees the messages of one rendering only.
        port.log->Clear();
        backEnd->log->Clear();
        visual.UpdateRenderCache(&port, &bundle, &box, nullptr);
        // Bundles hand out their visuals as const while Render is not a const method, hence the
        // cast.
        return const_cast<TOV_VISUAL&>(visual).Render(&port, &bundle, path, &box, nullptr);
    }

    // The children replace those of the previous call and are referred to by pointer. The same
    // visual may stand in the list twice.
    UDI_RC RenderLensOver(TOV_VISUAL::List children) {
        *lensVisual.GetChildrenWrite() = std::move(children);
        return Render(lensVisual);
    }

    // An empty log in the filter means that the shape bypassed it. The reference points into the
    // child's log and is gone after the next rendering.
    const RecordedMessage& OnlyShape() const {
        EXPECT_THAT(backEnd->log->Ids(), ElementsAre(kShape));
        EXPECT_TRUE(port.log->messages.empty());
        return backEnd->log->messages.at(0);
    }

    RecordingFilter port{UDIPORT_VISUAL};
    RecordingBackEnd* backEnd = new RecordingBackEnd;
    tagRECT box{0, 1000, 2000, 0};
    VekCrv::Polycurve path;
    MATRIX fillMatrix = TamMath::ConstructScaleMatrix(2, 3);
    MATRIX lensMatrix = TamMath::ConstructScaleMatrix(4, 5);
    TOV_FILL fill = MakeFadingFill(64);
    TOV_OUTLINE outline{CLR_COLORSPEC::MakeRGB(0, 9, 0), 200};
    TOV_LENS lens{.kind = LensKind::Bitmap};
    DISPATTRIB bundle{&fill, &outline, &lens};
    TOV_VISUAL_FILL fillVisual;
    TOV_VISUAL_OUTLINE outlineVisual;
    TOV_VISUAL_LENS lensVisual;
    // Unlike lensVisual, this one lives off the fill: on update it takes the fill's matrix and not
    // the lens matrix.
    TOV_VISUAL_LENS transparencyVisual{true, false, true};
};

// Blocks are written from the highest number down: the origin flag in 3, the settings with the
// index in 2, the record itself in 1, then the end mark.
Bytes StoredVisual(bool generated, const Bytes& settings, const Bytes& record) {
    return Joined({Block(3, {Fields(generated)}), Block(2, {settings}), Block(1, {record}), EndBlock()});
}

}  // namespace

TEST_F(Visuals, TreesAreWalkedChildrenFirst) {
    *lensVisual.GetChildrenWrite() = {nullptr, &transparencyVisual};
    *transparencyVisual.GetChildrenWrite() = {&fillVisual};
    // The null entries, here and among the children, must be skipped. Each visual comes after its
    // own children, so the innermost fill is visited first.
    const TOV_VISUAL::List roots{&lensVisual, nullptr, &outlineVisual};
    TOV_VISUAL::List visited;
    TOV_VISUAL::ForEachVisualInTree(&roots, [&](const TOV_VISUAL* visual) { visited.push_back(visual); });
    EXPECT_THAT(visited, ElementsAre(&fillVisual, &transparencyVisual, &lensVisual, &outlineVisual));
    EXPECT_TRUE(lensVisual.BlockSimpleRendering());

    // One call at the root must reach the whole tree, since the two inner visuals are not updated
    // directly.
    lensVisual.UpdateAttributeCache(&bundle);
    EXPECT_EQ(fillVisual.GetFillMatrix(), fillMatrix);
    EXPECT_EQ(transparencyVisual.GetLensMatrix(), fillMatrix);
    EXPECT_EQ(lensVisual.GetLensMatrix(), lensMatrix);

    // Without their entries all keep their records, but only the transparency keeps its matrix.
    const DISPATTRIB empty;
    lensVisual.UpdateAttributeCache(&empty);
    EXPECT_TRUE(fillVisual.GetFill().IsTransparentFountain());
    EXPECT_EQ(lensVisual.GetLens().kind, LensKind::Bitmap);
    EXPECT_EQ(fillVisual.GetFillMatrix(), MATRIX());
    EXPECT_EQ(lensVisual.GetLensMatrix(), MATRIX());
    EXPECT_EQ(transparencyVisual.GetLensMatrix(), fillMatrix);
}

TEST_F(Visuals, FillAndOutlineEachSendTheirOwnRecordToTheChildPort) {
    const TOV_OUTLINE second({}, 777);
    bundle.Outlines().push_back(&second);
    // The index picks the second outline of the bundle, which the width 777 tells apart from the
    // first.
    outlineVisual.TovOutline().index = 1;
    EXPECT_EQ(Render(outlineVisual), UDIRC_OK);
    EXPECT_EQ(OnlyShape().outline.value().width, 777);
    // Each visual sends its own record and leaves the others out, though the bundle has a fill,
    // outlines and a lens.
    EXPECT_FALSE(OnlyShape().fill || OnlyShape().lens);
    EXPECT_EQ(VekCrv::Polycurve(OnlyShape().Path()), path);
    EXPECT_EQ(OnlyShape().box2, box);

    // The code that the port answers with has to come back unchanged.
    backEnd->script.Fail(kShape, UDIRC_NOMEMORY);
    EXPECT_EQ(Render(fillVisual), UDIRC_NOMEMORY);
    EXPECT_TRUE(OnlyShape().fill.value().IsTransparentFountain());
    EXPECT_FALSE(OnlyShape().outline || OnlyShape().lens);
}

TEST_F(Visuals, AFillGoesDownWithTheMatrixThatPlacesIt) {
    const DISPATTRIB unplaced{&fill, nullptr, nullptr};
    const struct {
        const DISPATTRIB* from;
        MATRIX expected;
    } cases[] = {{&bundle, fillMatrix}, {&unplaced, MATRIX()}};
    for (const auto& c : cases) {
        std::optional<MATRIX> sent;
        backEnd->script.onMessage = [&](UDIMSG_TYPE, void* payload) {
            // The matrix is copied while the message is being handled, because the payload is only
            // certain to exist during the call. A null pointer is kept apart from a default
            // matrix, which is what the unplaced fill must send.
            const MATRIX* matrix = static_cast<UDI_POLYCURVE*>(payload)->attrib->fillMatrix;
            sent = matrix ? std::optional(*matrix) : std::nullopt;
        };
        // The matrix can come only from this update, as Render is given no bundle.
        fillVisual.UpdateAttributeCache(c.from);
        // The bundle handed to the render call is not the one the fill was taken from.
        ASSERT_EQ(const_cast<TOV_VISUAL_FILL&>(fillVisual).Render(&port, nullptr, path, &box, nullptr), UDIRC_OK);
        ASSERT_TRUE(sent.has_value());
        EXPECT_EQ(*sent, c.expected);
    }
}

TEST_F(Visuals, AFillAndAnOutlineCollapseIntoOneShapeInTheirOrder) {
    backEnd->script.onMessage = [&](UDIMSG_TYPE, void* payload) {
        const DISPATTRIB& sent = *static_cast<UDI_POLYCURVE*>(payload)->attrib;
        EXPECT_EQ(*sent.fillMatrix, fillMatrix);
        EXPECT_EQ(*sent.lensMatrix, lensMatrix);
    };
    for (const bool behind : {false, true}) {
        // An outline alone under the lens keeps its own flag. Together with a fill the order of
        // the children decides: drawn before the fill it goes behind, drawn after it, it does not,
        // whatever the flag says.
        outline.SetBehindFill(behind);
        RenderLensOver({&outlineVisual});
        EXPECT_EQ(OnlyShape().outline.value().IsBehindFill(), behind);
        RenderLensOver({&outlineVisual, &fillVisual});
        EXPECT_TRUE(OnlyShape().outline.value().IsBehindFill());
        RenderLensOver({&fillVisual, &outlineVisual});
        EXPECT_FALSE(OnlyShape().outline.value().IsBehindFill());
        // The fill under the lens goes out without its transparency, and the outline may go out
        // with another flag. Both changes belong to the sent records; the last two checks show
        // that the visuals keep theirs.
        EXPECT_FALSE(OnlyShape().fill.value().IsTransparentFountain());
        EXPECT_EQ(OnlyShape().lens.value().kind, LensKind::Bitmap);
        EXPECT_EQ(outlineVisual.GetOutline().IsBehindFill(), behind);
        EXPECT_TRUE(fillVisual.GetFill().IsTransparentFountain());
    }
}

TEST_F(Visuals, OtherChildrenFormALensGroupOrAreDrawnWithoutTheLens) {
    TOV_VISUAL_FILL unplacedFill;
    // The bundle has no fill at index 5, but the visual still draws with the record it holds and
    // counts as one shape.
    unplacedFill.TovFill().index = 5;
    const std::pair<TOV_VISUAL::List, size_t> cases[] = {
        {{}, 0},
        {{&unplacedFill}, 1},
        {{&fillVisual, nullptr}, 1},
        {{&fillVisual, &fillVisual}, 2},
        {{&outlineVisual, &outlineVisual}, 2},
        {{&fillVisual, &outlineVisual, &fillVisual}, 3},
    };
    for (const auto& [children, shapes] : cases) {
        std::vector<UDIMSG_TYPE> expected(shapes, kShape);
        // A glass lens opens no group here: the children are drawn one after another as if there
        // were no lens.
        lens.kind = LensKind::Glass;
        EXPECT_EQ(RenderLensOver(children), UDIRC_OK);
        EXPECT_EQ(backEnd->log->Ids(), expected);

        // The same shapes must now stand between the opening of the group with its lens and its
        // end.
        expected.insert(expected.begin(), {kBegin, kLens});
        expected.push_back(kEnd);
        lens.kind = LensKind::Bitmap;
        EXPECT_EQ(RenderLensOver(children), UDIRC_OK);
        EXPECT_EQ(backEnd->log->Ids(), expected);
        // Group messages pass through the filter, while the shapes go directly to the child and do
        // not appear in its log.
        EXPECT_THAT(port.log->Ids(), ElementsAre(kBegin, kLens, kEnd));
    }

    tagRECT groupBox{};
    MATRIX groupMatrix;
    backEnd->script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        if (id == kBegin)
            groupBox = *static_cast<OBJECT_PROP*>(payload)->bbox;
        if (id == kLens)
            groupMatrix = *static_cast<UDIGROUPLENS*>(payload)->matrix;
    };
    // The lens still has the children of the last case, a fill, an outline and a fill.
    Render(lensVisual);
    // The group box is the path's box grown by half the outline width, 200 / 2: {-100, 1100, 2100,
    // -100}. The sums shift each edge to about 0, with 2 units allowed for rounding.
    EXPECT_THAT((std::array{groupBox.left + 100, groupBox.top - 1100, groupBox.right - 2100, groupBox.bottom + 100}),
                testing::Each(testing::AllOf(testing::Ge(-2), testing::Le(2))));
    EXPECT_EQ(groupMatrix, lensMatrix);
}

TEST_F(Visuals, AFailureComesBackAndTheGroupIsStillClosed) {
    // If the group cannot be opened, nothing follows and there is nothing to close. If the lens
    // fails, the shapes are left out but the group is closed. After a failed shape the next one is
    // still drawn, and the first error is what comes back.
    const std::vector<UDIMSG_TYPE> whole{kBegin, kLens, kShape, kShape, kEnd};
    const std::pair<UDIMSG_TYPE, std::vector<UDIMSG_TYPE>> cases[] = {
        {kBegin, {kBegin}}, {kLens, {kBegin, kLens, kEnd}}, {kShape, whole}, {kEnd, whole}};
    for (const auto& [failing, expected] : cases) {
        backEnd->script.FailAt(failing, UDIRC_WRITEFAILED, 0);
        EXPECT_EQ(RenderLensOver({&fillVisual, &fillVisual}), UDIRC_WRITEFAILED);
        EXPECT_EQ(backEnd->log->Ids(), expected);
    }
    lens.kind = LensKind::Glass;
    // Without a group a failed shape is reported too, whereas an unhandled one counts as success.
    for (const auto& [answer, result] : {std::pair{UDIRC_FAILED, UDIRC_FAILED}, {UDIRC_NOTHANDLED, UDIRC_OK}}) {
        backEnd->script.Fail(kShape, answer);
        EXPECT_EQ(Render(lensVisual), result);
    }
}

TEST_F(Visuals, ACopiedBundleDrawsItsTransparencyAfterTheSourceIsGone) {
    {
        const DISPATTRIB source(&fill, nullptr);
        // The elements are asked for while the source still exists, so the copy is made from a
        // bundle that already has them. They must not point back into the source, which ends with
        // the block.
        source.VisualElements();
        bundle = source;
    }
    const TOV_VISUAL& transparency = *bundle.VisualElements().at(0);
    EXPECT_EQ(Render(transparency), UDIRC_OK);
    // The fill goes out opaque and its transparency travels in the lens instead, whose fill begins
    // with the grey 64 of the fixture's fill.
    EXPECT_FALSE(OnlyShape().fill.value().IsTransparentFountain());
    const BITMAP_LENS& sent = OnlyShape().lens.value().bitmap;
    EXPECT_EQ(sent.fill->GetFountain().GetFirstColor().color.GetGray(), 64);
    EXPECT_EQ(std::tuple(sent.startPercent, sent.endPercent, sent.editKind, sent.target),
              std::tuple(0.0, 100.0, 1, LensTarget::Fill));

    // The port accepts only when asked about this very fill, so the answer 1 proves that the
    // bundle's fill is what the visual passes on. Without a bundle the answer is 0.
    backEnd->script.effects[kEffectLensFill] = [&](const void* argument) { return argument == &fill; };
    EXPECT_EQ(transparency.JustSendChildren(&port, &bundle), 1);
    EXPECT_EQ(transparency.JustSendChildren(&port, nullptr), 0);
    backEnd->script.Accept({kEffectLensFill});
    // An ordinary lens does not give way to its children even when the port accepts the effect.
    EXPECT_EQ(lensVisual.JustSendChildren(&port, &bundle), 0);
}

TEST_F(Visuals, RewritingTheFillOfALensLeavesItsCopiesAlone) {
    // The update gives the lens its fill, which the clone then starts out with.
    transparencyVisual.UpdateAttributeCache(&bundle);
    const std::unique_ptr<TOV_VISUAL> clone(transparencyVisual.Clone());
    int fills = 0;
    clone->ForEachFillResource([&](TOV_FILL* owned) {
        owned->Clear();
        ++fills;
    });
    EXPECT_EQ(fills, 1);
    // The clone's fill has been cleared by now. The source must still have its own, so a fill
    // shared between the two has to be separated before it is changed.
    EXPECT_FALSE(transparencyVisual.GetLens().bitmap.fill->IsNone());
}

TEST_F(Visuals, AssignmentKeepsTheTargetsOrigin) {
    // The right-hand sides are built with a different origin. Assignment must not carry it over,
    // so the targets still count as generated and, for fill and outline, as simple to render.
    fillVisual = TOV_VISUAL_FILL(false, false);
    outlineVisual = TOV_VISUAL_OUTLINE(false, false);
    lensVisual = TOV_VISUAL_LENS(false, false, false);
    EXPECT_TRUE(fillVisual.IsGeneratedBySimple() && fillVisual.IsSimpleRenderable());
    EXPECT_TRUE(outlineVisual.IsGeneratedBySimple() && outlineVisual.IsSimpleRenderable());
    EXPECT_TRUE(lensVisual.IsGeneratedBySimple() && !lensVisual.IsSimpleRenderable() && lensVisual.IsFillKind());
}

TEST_F(Visuals, EachClassIsMadeFromItsIdentifierAndLoadsItsStatedForm) {
    // The lens identifier appears twice because one class covers an ordinary lens and an opacity
    // lens, told apart by the flags in the settings.
    const struct {
        const char* id;
        Bytes stored;
    } cases[] = {
        {"9437b4e8-46bf-6cb0-4bbd-7317e1cc5a5f", StoredVisual(false, Fields(true, 3), SavedBytes(fill))},
        {"835a9b91-b041-eea2-497f-944d0fbce25d", StoredVisual(true, Fields(false, 4), SavedBytes(outline))},
        {"f5da81e7-652e-f7b3-4bfc-5f8bb6c946da", StoredVisual(false, Fields(true, false, 5), SavedBytes(lens))},
        {"f5da81e7-652e-f7b3-4bfc-5f8bb6c946da",
         StoredVisual(true, Fields(false, true, 6), SavedBytes(TOVMakeOpacityLens(fill)))},
    };
    for (const auto& [id, stored] : cases) {
        const std::unique_ptr<TOV_VISUAL> visual = TOV_VISUAL::SerialMgr().Create(TamUtils::Guid(id));
        ASSERT_TRUE(visual);
        EXPECT_EQ(visual->SerialID().ToString(), id);
        // The leading block has number 4, which the visuals do not write themselves; loading must
        // step over its three bytes and read the rest.
        ASSERT_EQ(LoadBytes(*visual, Joined({Block(4, {Bytes(3)}), stored})), LoadOutcome::Loaded);
        EXPECT_NE(visual->IsGeneratedBySimple(), visual->IsSimpleRenderable());
        // Loading a form with no blocks must leave the visual as it was, because the clone saved
        // next has to give the first bytes again.
        ASSERT_EQ(LoadBytes(*visual, EndBlock()), LoadOutcome::Loaded);
        EXPECT_EQ(SavedBytes(*std::unique_ptr<TOV_VISUAL>(visual->Clone())), stored);
    }
    // The expected empty result means that no shortened form of the stored bytes is accepted as
    // complete.
    EXPECT_EQ(AcceptedCut<TOV_VISUAL_FILL>(cases[0].stored), std::nullopt);
    EXPECT_EQ(AcceptedCut<TOV_VISUAL_OUTLINE>(cases[1].stored), std::nullopt);
    EXPECT_EQ(AcceptedCut<TOV_VISUAL_LENS>(cases[3].stored), std::nullopt);

    // In this form the stored index 6 belongs to the fill that the lens follows, and the index of
    // the lens itself stays 0.
    ASSERT_EQ(LoadBytes(lensVisual, cases[3].stored), LoadOutcome::Loaded);
    EXPECT_EQ(std::pair(lensVisual.TovFill().index, lensVisual.TovLens().index), std::pair(6u, 0u));
}
