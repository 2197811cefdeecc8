/*
 * Places the clip manager over a recording back end and checks which messages get through, and in
 * what shape. The effects that the back end accepts decide how a clip is carried out: handed down
 * as a region, or applied by cutting shapes, images and text before they are sent. Regions are
 * pushed and popped through Chain, shapes are drawn, and the log is then read and emptied so that
 * the next step starts afresh. Areas are compared as polygons, because one visible result can
 * arrive as different pieces.
 */
#include "port/clip_manager/clip_manager.h"

#include <gmock/gmock.h>

#include <cmath>

#include "port/brackets.h"
#include "port/queries.h"
#include "port/region_boundary.h"
#include "support/path_oracle.h"
#include "support/recording_port.h"
#include "vekgfx/core/clipping_region.h"
#include "vekplatform/font/font_manager.h"
#include "vekplatform/font/font_mapping.h"

namespace {

using namespace support;
using namespace VekGfx;
using ClipperLib::Paths;
using testing::ElementsAre;
using VekCrv::Polycurve;

const TOV_FILL kFill{CLR_COLORSPEC()};
// Left, top, right, bottom, with y running upward, so the top is the larger number.
constexpr tagRECT kWindow{0, 100000, 100000, 0};

/// A clip manager over a back end that has only the given clipping effects.
struct Chain {
    explicit Chain(std::initializer_list<uint32_t> effects = {}) {
        // Refusing all three before accepting leaves just the listed ones in force. An effect
        // outside the three, such as UDIEFFECT_TINT, therefore stands for a back end that cannot
        // clip at all.
        backEnd->script.Refuse({kEffectClipRegion, kEffectClipStack, kEffectReplayedClip}).Accept(effects);
        manager.InsertChildPort(backEnd);
    }

    UDI_RC Push(const UDIRGN& region, UDICLIPMODE mode = kClipModeIntersect) { return PushClip(manager, region, mode); }
    UDI_RC Pop() { return Send<UDIMSG_REMOVELASTCLIPPINGREGION>(manager); }

    UDI_RC Draw(const Polycurve& path, const TOV_FILL* fill, const TOV_OUTLINE* outline = nullptr) {
        // The bundle lives only for this call, so whatever has to last beyond the message must be
        // copied by its receiver.
        DISPATTRIB bundle(fill, outline);
        return Send(manager, UDI_POLYCURVE(&bundle, path, nullptr));
    }

    /// The paths of the poly-curves that have arrived, which are then forgotten.
    Polycurve TakeDrawn() {
        Polycurve drawn;
        for (const RecordedMessage& message : log().Only(UDIMSG_POLYCURVE))
            drawn.PushBack(message.Path());
        log().Clear();
        return drawn;
    }

    PortLog& log() { return *backEnd->log; }

    CClipMgr manager;
    // Belongs to the manager once the constructor has inserted it, and must not be deleted here.
    RecordingBackEnd* backEnd = new RecordingBackEnd;
};

Paths AreaOf(const UDIRGN& region) {
    // Only a path region carries its own outline. For the other kinds one is built from their
    // limits.
    return ToPolygons(region.kind == UDIRGN::Kind::Path ? region.path.View() : RegionBoundary(region));
}

Paths Overlap(const Paths& a, const Paths& b) {
    return OracleOp(a, b, ClipperLib::ctIntersection);
}

OwnedRegion RandomRegion(std::mt19937& random) {
    // Gives value up to value + 59999. The bases lie far enough apart that the limits never cross:
    // an x range starts at -40001 at the latest and ends at -30000 at the earliest.
    const auto near = [&](int value) { return value + static_cast<int>(random() % 60000); };
    switch (random() % 4) {
        case 0: return OwnedRegion(UDIRGN::OfXRange(near(-100000), near(-30000)));
        case 1: return OwnedRegion(UDIRGN::OfYRange(near(-30000), near(40000)));
        case 2: return OwnedRegion(UDIRGN::OfRect({near(-90000), near(30000), near(0), near(-90000)}));
        default: return OwnedRegion(UDIRGN::OverPath(BlobPath(random, {near(-30000), 0}, 90000, 6, random() % 2)));
    }
}

/// Follows the clip messages as a back end would that holds one region, or a stack of them.
struct HeldClip {
    void Follow(UDIMSG_TYPE id, void* payload) {
        if (id == UDIMSG_ADDCLIPPINGREGION) {
            const UDI_CLIPPINGREGION& clip = *PayloadOf<UDIMSG_ADDCLIPPINGREGION>(payload);
            const Paths area = AreaOf(*clip.region);
            // The overlap is taken with the region in force, so each entry is already the
            // effective clip and the last one is enough for drawing.
            const Paths effective = clip.mode == kClipModeReplace || areas.empty() ? area : Overlap(areas.back(), area);
            // Without a stack the new area replaces the old one, and a later removal leaves no
            // clip at all. The manager then has to bring the outer region back by other means for
            // the result to agree.
            if (!stacks)
                areas.clear();
            areas.push_back(effective);
        } else if (id == UDIMSG_REMOVELASTCLIPPINGREGION && !areas.empty()) {
            areas.pop_back();
        } else if (id == UDIMSG_CLEARCLIPPING) {
            areas.clear();
        }
    }

    // No entry means no clip, so all of the drawing shows. An entry without polygons is a clip
    // that lets nothing through.
    Paths Apply(const Paths& drawn) const { return areas.empty() ? drawn : Overlap(drawn, areas.back()); }

    bool stacks;
    std::vector<Paths> areas;
};

TEST(ClipManager, WhatShowsIsTheShapeInsideTheEffectiveRegion) {
    const Polycurve shape = CirclePath({0, 0}, 110000);
    for (const UDIEFFECT effect : {UDIEFFECT_TINT, kEffectClipRegion, kEffectReplayedClip, kEffectClipStack}) {
        // Seeded with the effect, so a failing step comes back when the test is run again.
        std::mt19937 random(effect);
        // The child follows only what the manager passes on, whereas expected follows every
        // message sent to the manager and always keeps a stack.
        HeldClip child{effect == kEffectClipStack};
        HeldClip expected{true};
        Chain chain({effect});
        chain.backEnd->script.onMessage = [&](UDIMSG_TYPE id, void* payload) { child.Follow(id, payload); };

        for (int step = 0; step < 60; ++step) {
            OwnedRegion region = RandomRegion(random);
            UDI_CLIPPINGREGION clip{region.get(), random() % 4 ? kClipModeIntersect : kClipModeReplace, 1};
            // Clears at steps 19, 39 and 59. Otherwise three in five are additions and two in five
            // removals, so the stack tends to grow, and a removal with nothing left must also be
            // answered with UDIRC_OK.
            const UDIMSG_TYPE id = step % 20 == 19    ? UDIMSG_CLEARCLIPPING
                                   : random() % 5 < 3 ? UDIMSG_ADDCLIPPINGREGION
                                                      : UDIMSG_REMOVELASTCLIPPINGREGION;
            void* payload = id == UDIMSG_ADDCLIPPINGREGION ? &clip : nullptr;
            ASSERT_EQ(chain.manager.ObjectConductor(id, payload), UDIRC_OK);
            expected.Follow(id, payload);

            ASSERT_EQ(chain.Draw(shape, &kFill), UDIRC_OK);
            // What arrived, cut by whatever the child holds, must match the whole shape cut by the
            // expected region. Curves become polygons with integer corners on the way, hence the
            // tolerance of a thousandth of the area.
            EXPECT_LT(AreaBetween(child.Apply(ToPolygons(chain.TakeDrawn())), expected.Apply(ToPolygons(shape))),
                      0.001 * shape.GetArea())
                << "effect " << effect << ", step " << step;
        }
    }
}

TEST(ClipManager, AnswersForTheClipInForce) {
    Chain chain;
    UDIRGN band = UDIRGN::OfYRange(-500, 500);
    // This back end has no clipping of its own and the bare payload does not permit a substitute,
    // so the region is refused and must leave no clip behind, as the next check shows.
    EXPECT_EQ(Send<UDIMSG_ADDCLIPPINGREGION>(chain.manager, UDI_CLIPPINGREGION{&band}), UDIRC_CLIPFAILED)
        << "Emulation is not allowed.";
    EXPECT_FALSE(CanDraw(chain.manager, kEffectNeedsTransformedShapes));

    chain.Push(band);
    EXPECT_TRUE(CanDraw(chain.manager, kEffectNeedsTransformedShapes));
    EXPECT_TRUE(AskFlag(chain.manager, kReqClipsInSoftware));
    // A band has no limits in x, so the box reports the two band constants there.
    EXPECT_EQ(AskClipBox(chain.manager), (tagRECT{kClipBandMin, 500, kClipBandMax, -500}));
    // Spans 400 to 600 in y and so overlaps the band, which ends at 500. The next box begins at
    // 600 and misses it.
    EXPECT_TRUE(AskRectVisible(chain.manager, {9000, 600, 9900, 400}));
    EXPECT_FALSE(AskRectVisible(chain.manager, {0, 900, 10, 600}));

    Chain holding({kEffectClipRegion});
    holding.Push(band);
    EXPECT_TRUE(AskFlag(holding.manager, kReqChildHoldsClip));
    // The child still holds the region, and nobody has popped it. Destroying the manager has to
    // take it back.
    holding.manager.Destroy();
    EXPECT_THAT(holding.log().Ids(), ElementsAre(UDIMSG_ADDCLIPPINGREGION, UDIMSG_REMOVELASTCLIPPINGREGION));
}

TEST(ClipManager, OutlinesAreCutAsLinesOrAsStrokedAreas) {
    Chain chain;
    chain.Push(UDIRGN::OfRect(kWindow));
    TOV_OUTLINE outline(CLR_COLORSPEC::MakeGRAY(0), 2000);
    chain.Draw(BoxPath(10, 10, 900, 900), &kFill, &outline);
    ASSERT_EQ(chain.log().messages.size(), 1u) << "A shape inside the clip stays whole.";
    chain.log().Clear();

    // The right-hand half lies beyond the window's edge at 100000.
    const Polycurve halfOutside = BoxPath(80000, 20000, 120000, 60000);
    outline.SetBehindFill(true);
    ASSERT_EQ(chain.Draw(halfOutside, &kFill, &outline), UDIRC_OK);
    const auto pieces = chain.log().messages;
    ASSERT_EQ(pieces.size(), 2u);
    // With the outline behind the fill, the outline has to arrive first, or it would be painted
    // over the fill.
    EXPECT_TRUE(pieces[0].outline && !pieces[0].fill && pieces[1].fill && !pieces[1].outline);
    EXPECT_FALSE(Polycurve(pieces[0].Path()).ContainsClosedSubpaths());
    // Inside remain 20000 of the bottom, 40000 of the left side and 20000 of the top. The cut at x
    // = 100000 is no part of the outline, so the piece must stay open, or a line would be drawn
    // along the clip.
    EXPECT_EQ(VekCrv::GetLength(pieces[0].Path()), 80000);
    chain.log().Clear();

    chain.backEnd->script.Refuse({UDIEFFECT_OUTLINE});
    ASSERT_EQ(chain.Draw(halfOutside, nullptr, &outline), UDIRC_OK);
    // A back end without outlines gets the stroke as a filled area instead: the visible length of
    // 80000 times the pen width of 2000.
    EXPECT_NEAR(CoveredArea(chain.TakeDrawn(), ClipperLib::pftNonZero), 80000 * 2000, 1e6);

    chain.backEnd->script.Fail(UDIMSG_POLYCURVE);
    EXPECT_EQ(chain.Draw(halfOutside, &kFill), UDIRC_CLIPFAILED);
}

TEST(ClipManager, APolylineFailsWithAnyOfItsPieces) {
    Chain chain;
    chain.Push(UDIRGN::OfRect(kWindow));
    const tagPOINT inAndOut[] = {{100, 100}, {200000, 100}, {200000, 900}, {100, 900}};
    const CLR_COLORSPEC color;
    EXPECT_EQ(chain.manager.PolyLine(inAndOut, 4, &color), UDIRC_OK);
    // Each of the two horizontal runs is visible from 100 to 100000, and the connection at x =
    // 200000 is lost.
    EXPECT_EQ(chain.TakeDrawn().GetLength(), 2 * 99900);
    EXPECT_EQ(chain.manager.PolyFill(inAndOut, 4, &color), UDIRC_OK);
    EXPECT_EQ(CoveredArea(chain.TakeDrawn()), 99900 * 800);

    // One of the two pieces is refused, and that has to decide the answer for the whole line even
    // if the other is drawn.
    chain.backEnd->script.FailAt(UDIMSG_POLYCURVE, UDIRC_FAILED, 0);
    EXPECT_EQ(chain.manager.PolyLine(inAndOut, 4, &color), UDIRC_FAILED);
    // A single point encloses no area.
    EXPECT_EQ(chain.manager.PolyFill(inAndOut + 1, 1, &color), UDIRC_CLIPFAILED);
}

TEST(ClipManager, TheEndOfAClipShapeFollowsItsBeginning) {
    Chain chain;
    chain.Push(UDIRGN::OverPath(CirclePath({0, 0}, 5000)));
    // The box at 0 overlaps the circle, so its beginning and end both arrive. The one at 20000
    // lies outside; with its beginning dropped, the end must be dropped too, or the child would
    // close a shape that it never opened.
    for (const auto& [left, messages] : {std::pair(0, 2u), std::pair(20000, 0u)}) {
        const Polycurve path = BoxPath(left, 0, left + 9000, 9000);
        { const ScopedClipShape shape(chain.manager, {UDI_POLYCURVEDATA::Over(path)}); }
        EXPECT_EQ(chain.log().messages.size(), messages);
        chain.log().Clear();
    }
}

TEST(ClipManager, AClipShapeIsCutIntoOpenPiecesThatKeepItsOperation) {
    Chain chain;
    chain.Push(UDIRGN::OfRect({0, 1000, 1000, 0}));
    std::vector<std::pair<uint16_t, uint32_t>> settings;
    chain.backEnd->script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        // The settings are read while the message runs, since the payload belongs to the sender.
        if (id == UDIMSG_CLIPSHAPE)
            settings.emplace_back(PayloadOf<UDIMSG_CLIPSHAPE>(payload)->strokePosition,
                                  PayloadOf<UDIMSG_CLIPSHAPE>(payload)->winding);
    };
    const Polycurve path = BoxPath(500, 500, 5000, 5000);
    ASSERT_EQ(Send(chain.manager, UDI_CLIP_SHAPE{UDI_POLYCURVEDATA::Over(path), 2, 7}), UDIRC_OK);
    EXPECT_THAT(settings, ElementsAre(std::pair(uint16_t{2}, 7u)));
    const RecordedMessage piece = chain.log().Only(UDIMSG_CLIPSHAPE).at(0);
    EXPECT_FALSE(Polycurve(piece.Path()).ContainsClosedSubpaths());
    // From the corner at (500,500), 500 of the left side and 500 of the bottom lie inside the
    // clip.
    EXPECT_EQ(VekCrv::GetLength(piece.Path()), 1000);
}

TEST(ClipManager, ImagesThatCrossTheClipGetItsPath) {
    tagRECT place{60000, 90000, 90000, 60000};
    MATRIX matrix;
    // The image refers to the matrix instead of copying it, so assigning to the matrix below
    // changes what the same image draws.
    const UDI_IMAGE image(nullptr, {.imageRect = &place, .matrix = &matrix, .cropRect = &place}, nullptr);

    Chain chain;
    chain.Push(UDIRGN::OfXRange(0, 100000));
    Send(chain.manager, image);
    // About the origin this would stay inside; about its own corner it does not.
    matrix = {0.5, 0, 30000, 0, 1, 0};
    // Taken about the left side at 60000, x now runs from 60000 + 30000 = 90000 to 90000 + 0.5 *
    // 30000 = 105000. That passes the limit of 100000, so the image is sent with the clip as its
    // path.
    Send(chain.manager, image);
    ASSERT_THAT(chain.log().Ids(), ElementsAre(UDIMSG_IMAGE, UDIMSG_POLYCURVEIMAGE));
    EXPECT_EQ(VekCrv::GetLooseBBox(chain.log().messages[1].points), (tagRECT{0, kClipBandMax, 100000, kClipBandMin}));

    // Under a rectangle the path runs down its left side first.
    Chain boxed;
    boxed.Push(UDIRGN::OfRect({0, 80000, 70000, 10000}));
    Send(boxed.manager, image);
    const RecordedMessage seen = boxed.log().Only(UDIMSG_POLYCURVEIMAGE).at(0);
    EXPECT_THAT(seen.points, ElementsAre(tagPOINT{0, 80000}, tagPOINT{0, 10000}, tagPOINT{70000, 10000},
                                         tagPOINT{70000, 80000}, tagPOINT{0, 80000}));
    EXPECT_THAT(seen.nodeTypes, ElementsAre(0x0C, 0x44, 0x44, 0x44, 0x48));

    const Polycurve path = BoxPath(70000, 0, 170000, 1000);
    for (const UDIEFFECT effect : {UDIEFFECT_TINT, kEffectReplayedClip}) {
        Chain unable({effect});
        unable.Push(UDIRGN::OfRect(kWindow));
        Send(unable.manager, UDI_POLYCURVEIMAGE(image, path));
        // The path runs from x = 70000 to 170000 and the window ends at 100000, which leaves 30000
        // by 1000. A back end that only replays clips gets the path cut as well.
        EXPECT_EQ(CoveredArea(unable.log().Only(UDIMSG_POLYCURVEIMAGE).at(0).Path()), 30000 * 1000);
    }
    // Nothing is pushed here: the image's own path becomes a region around a plain image, and is
    // removed again afterwards.
    Chain able({kEffectClipRegion});
    Send(able.manager, UDI_POLYCURVEIMAGE(image, path));
    EXPECT_THAT(able.log().Ids(), ElementsAre(UDIMSG_ADDCLIPPINGREGION, UDIMSG_IMAGE, UDIMSG_REMOVELASTCLIPPINGREGION));
}

TEST(ClipManager, TextThatCrossesTheClipBecomesCutGlyphs) {
    const CGlbChar letters[] = {{u'H'}, {u' '}, {u'H'}};
    const tagPOINT positions[] = {{0, 0}, {80000, 0}, {300000, 0}};
    tagRECT box{0, 100000, 400000, 0};
    DISPATTRIB bundle(&kFill, nullptr);
    const UDI_SIMPLETEXT text(&bundle, 1, 0, 100000, 0, letters, 3, nullptr, positions, &box, false);

    Chain chain;
    chain.Push(UDIRGN::OfRect({-9000, 200000, 500000, -9000}));
    // The clip contains the whole box of the text, so the text stays text.
    Send(chain.manager, text);
    EXPECT_THAT(chain.log().Ids(), ElementsAre(UDIMSG_SIMPLETEXT));

    // The two clips combine to a top of 20000 and a right side of 200000. The first H is cut below
    // its bar and leaves two stems, the space draws nothing, and the second H at 300000 lies
    // outside.
    chain.Push(UDIRGN::OfRect({-9000, 20000, 200000, -9000}));
    ASSERT_EQ(Send(chain.manager, text), UDIRC_OK);
    const Polycurve stems = chain.TakeDrawn();
    EXPECT_EQ(stems.GetSubPaths().size(), 2u);
    EXPECT_EQ(VekCrv::GetLooseBBox(stems.points()).top, 20000);

    // The attributes are on the heap so that they can be freed while the group is still open.
    auto fill = std::make_unique<TOV_FILL>(kFill);
    DISPATTRIB shortLived(fill.get(), nullptr);
    auto fillMatrix = std::make_unique<MATRIX>(TamMath::ConstructTranslationMatrix(7, 0));
    auto link = std::make_unique<TOV_URL>(TOV_URL{.followShape = 1});
    shortLived.fillMatrix = fillMatrix.get();
    shortLived.url = link.get();
    chain.backEnd->script.onMessage = [](UDIMSG_TYPE id, void* payload) {
        if (id != UDIMSG_POLYCURVE)
            return;
        const UDI_POLYCURVE& piece = *PayloadOf<UDIMSG_POLYCURVE>(payload);
        EXPECT_EQ(piece.attrib->fillMatrix->dx, 7);
        EXPECT_TRUE(piece.attrib->url->followShape);
        // Without a box of the text the fill is laid out in the glyph's own, not in a box of zeros.
        EXPECT_TRUE(TamMath::ContainsRect(*piece.bbox, VekCrv::GetLooseBBox(piece.Path().points)));
    };
    // The group has no box, and the origin lies inside the clip.
    const ScopedTextGroup group(chain.manager, UDI_TEXTGROUP(&shortLived, nullptr, nullptr));
    // From here on the bundle's pointers are dead. The glyphs drawn next can only get their fill,
    // matrix and link from copies that the manager made when the group began.
    fill.reset();
    fillMatrix.reset();
    link.reset();
    Send(chain.manager, UDI_TEXTSTYLE(nullptr, text));
    Send(chain.manager, static_cast<const UDI_DRAWCHARS&>(text));
    EXPECT_EQ(chain.TakeDrawn(), stems);
}

}  // namespace

TEST(ClipManager, NoMessageWithoutAPayloadCrashesIt) {
    // In each state that decides where a message goes: no clip, software clip, a clip held by the child.
    for (const UDIEFFECT effect : {UDIEFFECT_TINT, kEffectClipRegion}) {
        for (const bool clipped : {false, true}) {
            Chain chain({effect});
            if (clipped)
                chain.Push(UDIRGN::OverPath(CirclePath({0, 0}, 5000)));
            for (int id = 0; id <= kMsgLast; ++id) {
                chain.manager.ObjectConductor(static_cast<UDIMSG_TYPE>(id), nullptr);
                chain.manager.Request(static_cast<UDI_REQUEST_TYPE>(id), nullptr, nullptr);
            }
            // These four cannot be carried out without a payload, so they have to report it rather
            // than pass as done.
            for (const UDIMSG_TYPE id : {UDIMSG_POLYCURVE, UDIMSG_IMAGE, UDIMSG_ADDCLIPPINGREGION, UDIMSG_SIMPLETEXT})
                EXPECT_EQ(chain.manager.ObjectConductor(id, nullptr), UDIRC_BADPARAM) << id;
        }
    }
}

TEST(ClipManager, DisjointRegionsShowNothingWithoutFailing) {
    Chain chain;
    chain.Push(UDIRGN::OfRect({0, 1000, 1000, 0}));
    // The two regions do not meet, so the clip in force is empty. That differs from having no
    // clip: drawing succeeds and sends nothing.
    chain.Push(UDIRGN::OfRect({2000, 3000, 3000, 2000}));
    const CLR_COLORSPEC color;
    const tagPOINT line[] = {{-5000, 500}, {5000, 500}};
    EXPECT_EQ(chain.Draw(BoxPath(-5000, -5000, 5000, 5000), &kFill), UDIRC_OK);
    EXPECT_EQ(chain.manager.PolyLine(line, 2, &color), UDIRC_OK);
    EXPECT_TRUE(chain.log().messages.empty());
    EXPECT_FALSE(AskRectVisible(chain.manager, {-5000, 5000, 5000, -5000}));
    EXPECT_EQ(AskClipBox(chain.manager), tagRECT{});

    // Popping brings back the first region in full, so 1000 by 1000 of the shape shows again.
    ASSERT_EQ(chain.Pop(), UDIRC_OK);
    EXPECT_TRUE(AskRectVisible(chain.manager, {-5000, 5000, 5000, -5000}));
    EXPECT_EQ(chain.Draw(BoxPath(-5000, -5000, 5000, 5000), &kFill), UDIRC_OK);
    EXPECT_EQ(CoveredArea(chain.TakeDrawn()), 1000 * 1000);
}
