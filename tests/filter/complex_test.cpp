// The complex-object filter: what it sends in place of an object, and that this looks like the object.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numbers>

#include "filter/complex/complex_filter.h"
#include "port/send.h"
#include "support/fills.h"
#include "support/images.h"
#include "support/meshes.h"
#include "support/platform/rasters.h"
#include "support/platform/recorded_metafiles.h"
#include "support/platform/temp_folder.h"
#include "support/recording_port.h"
#include "support/skia_port.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/payload/paragraph.h"
#include "vekgfx/core/payload/text.h"
#include "vekgfx/image/create.h"
#include "vekplatform/color/device_n.h"
#include "vekplatform/font/text_coverage.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/merge_mode.h"

namespace {

using namespace support;
using testing::ElementsAre;
using VekGfx::Send;

const CLR_COLORSPEC kInk = CLR_COLORSPEC::MakeRGB(0, 120, 40);
const TOV_FILL kOrange(CLR_COLORSPEC::MakeRGB(250, 120, 20));

// The fixture builds a port over a scripted back end. A test tells the back end which effects to
// refuse or accept, draws through the port, and compares what the log holds with what it drew. A
// refused effect is how a test makes the filter send something in place of the object, so each
// expectation here rests on the script that stands when the drawing call is made.
class ComplexFilter : public testing::Test {
protected:
    void SetUp() override {
        // The refusal is scripted before the port is created, so the answer already stands while
        // the chain is put together. The assertion after it stops a test at once when the filter
        // is not in the chain, as the id lists below would then say nothing about it.
        backEnd->script.Refuse({kEffectMetafile});
        port.reset(UDICreatePort(backEnd, {}));
        ASSERT_TRUE(port->IsThisFilterInChain(UDIPORT_COMPLEXOBJ));
        // Messages sent while the port was being created are dropped, since the tests compare
        // whole lists of ids and would fail on anything left over from the set-up.
        backEnd->log->Clear();
    }

    // A plain pointer beside the port that is built over it. The fixture never deletes it. The
    // tests use it to change the script between calls and to read the log.
    RecordingBackEnd* backEnd = new RecordingBackEnd;
    udi::PortPtr port;
    // The square is 32 pixels on a side, from 8 to 40. The percentages in the tile test rest on
    // that size: 50 per cent of it is 16 pixels and 25 per cent is 8.
    const VekCrv::RectanglePath square = PixelGrid::Box(8, 8, 40, 40);
};

// Refusing the outline makes the filter take the shape apart into a group with a fill part and an
// outline part. The fill part then fails below, and the test asks that the error comes back to the
// caller and that both open brackets are still closed.
TEST_F(ComplexFilter, BracketsCloseWhenAPartFails) {
    const TOV_FILL fill(kInk);
    const TOV_OUTLINE outline(kInk, 800);
    backEnd->script.Refuse({UDIEFFECT_OUTLINE}).Fail(UDIMSG_POLYCURVE);
    EXPECT_EQ(DrawShape(port.get(), square, &fill, &outline), UDIRC_FAILED);
    // There is a single poly-curve in the list although the shape has two parts: after the fill
    // part has failed, the outline part is not tried. The ends come in the reverse order of the
    // beginnings.
    EXPECT_THAT(backEnd->log->Ids(),
                ElementsAre(UDIMSG_BEGINGROUP, UDIMSG_BEGINFILL, UDIMSG_POLYCURVE, UDIMSG_ENDFILL, UDIMSG_ENDGROUP));
}

// A fill of one process colour and two spot inks has to arrive as three shapes, each with a fill
// that is no longer DeviceN. The first is not overprinted. The two that follow are, because a spot
// shape laid on top without overprinting would knock out the ink that is already there.
TEST_F(ComplexFilter, InksArriveOncePerSpotAndOnceForProcess) {
    WClrColorSpaceDeviceN space(DeviceN_Process_Layout::Separate);
    for (const auto& ink : {CLR_COLORSPEC::MakeCMYK(10, 20, 30, 0), CLR_COLORSPEC::MakePANTONE(1, 100),
                            CLR_COLORSPEC::MakePANTONE(2, 100)})
        space.AddColorPlate(ink, DefaultContext());
    const TOV_FILL fill(CLR_COLORSPEC::MakeDEVICEN(WClrColorDeviceN(space)));
    // Here the effect is accepted, not refused: a back end that says yes to
    // kEffectNeedsDeviceNExpanded is one that wants the inks one by one.
    backEnd->script.Accept({kEffectNeedsDeviceNExpanded});
    ASSERT_EQ(DrawShape(port.get(), square, &fill), UDIRC_OK);

    std::vector<int> overprints;
    for (const RecordedMessage& shape : backEnd->log->Only(UDIMSG_POLYCURVE)) {
        EXPECT_FALSE(shape.fill->IsDeviceN());
        overprints.push_back(shape.fill->IsOverprinted());
    }
    // The flags are gathered in order of arrival, so this checks the number of shapes and their
    // order together: process first with 0, then the two spots with 1.
    EXPECT_THAT(overprints, ElementsAre(0, 1, 1));
    // The split works on fills of its own. The caller's fill has to be DeviceN afterwards, or a
    // second drawing with it would lose its inks.
    EXPECT_TRUE(fill.IsDeviceN());
}

// Tiles given as percentages are turned into lengths by the filter when the back end cannot size
// them. On a box of 32 pixels a width of 50 per cent becomes 16 pixels and a height of 25 per cent
// becomes 8. Both ways of drawing the square must lead to the same numbers.
TEST_F(ComplexFilter, PercentTilesBecomeLengths) {
    const tagRECT rect = PixelGrid::Rect(8, 8, 40, 40);
    // A rectangle without a box has its tiles sized on its geometry.
    const struct {
        const char* shape;
        std::function<UDI_RC(DISPATTRIB&)> draw;
    } cases[] = {
        {"poly-curve", [&](DISPATTRIB& bundle) { return DrawShape(port.get(), square, bundle); }},
        {"rectangle", [&](DISPATTRIB& bundle) { return Send(*port, UDI_RECTANGLE(&bundle, &rect, nullptr)); }},
    };
    for (const auto& c : cases) {
        // The fill is made anew in each round, so that a change made to the caller's fill by one
        // way of drawing cannot carry over into the next.
        TOV_FILL fill = MakeFill(TovFillType::Vector);
        fill.GetVector().tiling = {.width = 50, .height = 25};
        DISPATTRIB bundle(&fill, nullptr);
        backEnd->script.Refuse({kEffectRelativeTiles});
        backEnd->log->Clear();
        ASSERT_EQ(c.draw(bundle), UDIRC_OK) << c.shape;
        // Taking the first shape with at() makes a missing shape a test failure by exception,
        // where an index would read past the end of an empty list.
        EXPECT_EQ(*backEnd->log->Only(UDIMSG_POLYCURVE).at(0).fill->GetTOVTiling(),
                  (TOV_TILING{.width = PixelGrid::Length(16), .height = PixelGrid::Length(8)}))
            << c.shape;
    }

    // A back end that sizes tiles itself finds them marked in the caller's fill, with or without a box.
    TOV_FILL fill = MakeFill(TovFillType::Vector);
    fill.GetVector().tiling = {.width = 50, .height = 25};
    DISPATTRIB bundle(&fill, nullptr);
    // With relative tiles accepted the rectangle has no reason to be rewritten: it must reach the
    // back end as a rectangle, and not as the poly-curve that the cases above ended in.
    backEnd->script.Accept({kEffectRelativeTiles});
    backEnd->log->Clear();
    ASSERT_EQ(Send(*port, UDI_RECTANGLE(&bundle, &rect, nullptr)), UDIRC_OK);
    EXPECT_THAT(backEnd->log->Ids(), ElementsAre(UDIMSG_RECTANGLE));
    EXPECT_TRUE(fill.GetVector().tiling.HasRelativeSize());
}

// Gives the bitmap a diagonal pattern with one white pixel in three: (0, 0), (1, 2) and (2, 1) are
// white, (1, 0) and (2, 0) are not.
bool White(int x, int y) {
    return (x + y) % 3 == 0;
}

// A tiled picture and a tiled bitmap are refused in turn, and both must take the same route: the
// shape becomes a clip, the tiles become one image drawn through it, and the clip is taken away
// again before the fill bracket closes.
TEST_F(ComplexFilter, RefusedTilesArriveAsImagesInsideTheShape) {
    // The answer depends on the fill that is asked about. No fill at all, or a fill without tiles,
    // is accepted, and only tiles are refused. The plain orange fill used inside a tile is
    // therefore still drawn directly, and the filter has something that it can fall back on.
    backEnd->script.effects[UDIEFFECT_FILL] = [](const void* fill) {
        return !fill || !static_cast<const TOV_FILL*>(fill)->GetTOVTiling();
    };
    TOV_FILL picture = MakeFill(TovFillType::Vector);
    picture.GetVector().tiling = {PixelGrid::Length(10), PixelGrid::Length(10)};
    // Rectangles run left, top, right, bottom with y pointing up, so this is a square of 100 units
    // with its origin at the lower left. The callback below paints the lower left quarter of it,
    // from 0 to 50 on both axes.
    picture.GetVector().mappingRect = {0, 100, 100, 0};
    // The callback has to answer 1 for a tile that was drawn and 0 for one that was not. The
    // lambda captures nothing, as kOrange lives at namespace scope.
    picture.GetVector().draw = [](IUDI* tile, HMEM) {
        return DrawShape(tile, VekCrv::BuildRectangle({0, 50, 50, 0}), &kOrange) == UDIRC_OK ? 1 : 0;
    };
    TOV_FILL bitmap = MakeFill(TovFillType::MonoBitmap);
    bitmap.GetMonoBitmap().bitmap = MonoBitmap(8, 8, White);
    // The test does not release the bitmap itself, and so the fill is marked as its owner.
    bitmap.GetMonoBitmap().ownsBitmap = true;
    bitmap.GetMonoBitmap().tiling = {PixelGrid::Length(10), PixelGrid::Length(10)};
    for (const TOV_FILL* fill : {&picture, &bitmap}) {
        backEnd->log->Clear();
        ASSERT_EQ(DrawShape(port.get(), square, fill), UDIRC_OK);
        std::vector<UDIMSG_TYPE> ids = backEnd->log->Ids();
        // The message that offers a tile's port to the filters is left out of the comparison. What
        // is pinned down here is the order of brackets, clip and image.
        std::erase(ids, UDIMSG_ADDFILTERINGTOTILEPORT);
        EXPECT_THAT(ids, ElementsAre(UDIMSG_BEGINGROUP, UDIMSG_BEGINFILL, UDIMSG_ADDCLIPPINGREGION, UDIMSG_IMAGE,
                                     UDIMSG_REMOVELASTCLIPPINGREGION, UDIMSG_ENDFILL, UDIMSG_ENDGROUP))
            << int(fill->GetType());
    }
}

// The tile is found to be unusable after the brackets have been opened. The drawing has to report
// the failure and still send both ends, with nothing between the beginnings and the ends.
TEST_F(ComplexFilter, ADamagedTileFailsWithinClosedBrackets) {
    backEnd->script.Refuse({UDIEFFECT_FILL});
    TOV_FILL bitmap = MakeFill(TovFillType::MonoBitmap);
    // Too short for the header of a bitmap.
    bitmap.GetMonoBitmap().bitmap = MEMMANAlloc(4);
    bitmap.GetMonoBitmap().ownsBitmap = true;
    bitmap.GetMonoBitmap().tiling = {PixelGrid::Length(10), PixelGrid::Length(10)};
    EXPECT_EQ(DrawShape(port.get(), square, &bitmap), UDIRC_FAILED);
    EXPECT_THAT(backEnd->log->Ids(), ElementsAre(UDIMSG_BEGINGROUP, UDIMSG_BEGINFILL, UDIMSG_ENDFILL, UDIMSG_ENDGROUP));
}

// The pieces of an outline are shapes with fills of their own. A lens aimed at the outline would
// no longer meet anything in such a piece, so the lens sent with each piece has to be aimed at
// fill and outline both.
TEST_F(ComplexFilter, PiecesOfAnOutlineKeepItsTransparency) {
    TOV_FILL gray(CLR_COLORSPEC::MakeGRAY(128));
    TOV_LENS lens;
    lens.kind = LensKind::Bitmap;
    lens.bitmap.fill = &gray;
    lens.bitmap.target = LensTarget::Outline;
    const TOV_OUTLINE outline(kInk, 4000);
    backEnd->script.Refuse({UDIEFFECT_OUTLINE});
    ASSERT_EQ(DrawShape(port.get(), square, nullptr, &outline, &lens), UDIRC_OK);
    const auto pieces = backEnd->log->Only(UDIMSG_POLYCURVE);
    // Without this the loop below would run zero times and the test would pass on an outline that
    // was never drawn.
    ASSERT_FALSE(pieces.empty());
    for (const RecordedMessage& piece : pieces)
        EXPECT_TRUE(piece.lens && piece.lens->bitmap.target == LensTarget::FillAndOutline);
    // The new target is set on a copy. The caller's lens must read Outline as before, since it may
    // be used for the next object.
    EXPECT_EQ(lens.bitmap.target, LensTarget::Outline);
}

// A glyph shape is boxed by the text's box, or by the glyphs themselves when the text has none: an empty box would
// leave the fills that span their shape's box with nothing to span.
TEST_F(ComplexFilter, RefusedTextArrivesAsShapes) {
    const TOV_FILL fill(kInk);
    DISPATTRIB bundle(&fill, nullptr);
    const CGlbChar letter(u'H');
    const tagPOINT position{};
    tagRECT box = PixelGrid::Rect(0, 0, 100, 100);
    // Besides refusing both kinds of text, the back end answers that rectangles are visible, so
    // that the text is not taken for hidden and left out before it is turned into shapes.
    backEnd->script.Refuse({kEffectFilledText, kEffectStyledText}).Answer(UDIREQ_RECTVISIBLE, 1);
    // The cast gives the null pointer the same type as the address of the box, which the braced
    // list needs in order to have one element type. The two rounds are text with a box and text
    // without one.
    for (tagRECT* textBox : {&box, static_cast<tagRECT*>(nullptr)}) {
        backEnd->log->Clear();
        ASSERT_EQ(
            Send(*port, UDI_SIMPLETEXT(&bundle, 1, 0, 400'000, 0, &letter, 1, nullptr, &position, textBox, false)),
            UDIRC_OK);
        std::vector<UDIMSG_TYPE> ids = backEnd->log->Ids();
        std::erase(ids, UDIMSG_SETFILLMODE);
        EXPECT_THAT(ids, ElementsAre(UDIMSG_BEGINTEXTOBJECT, kMsgBeginTextAsShapes, UDIMSG_POLYCURVE,
                                     kMsgEndTextAsShapes, UDIMSG_ENDTEXTOBJECT));
        const RecordedMessage glyph = backEnd->log->Only(UDIMSG_POLYCURVE).at(0);
        // Both parts must hold before the lines below dereference the box and walk over the
        // points. A shape without points would otherwise pass the loop without a single check.
        ASSERT_TRUE(glyph.box && !glyph.points.empty());
        if (textBox) {
            EXPECT_EQ(*glyph.box, box);
        } else {
            const tagRECT& drawn = *glyph.box;
            EXPECT_FALSE(TamMath::IsEmpty(drawn));
            // Without a text box the exact numbers depend on the font, so the test asks for less:
            // the box has an extent, and each point of the glyph lies within it, edges included.
            // With y pointing up that means bottom <= y <= top.
            for (const tagPOINT& point : glyph.points) {
                EXPECT_TRUE(point.x >= drawn.left && point.x <= drawn.right && point.y >= drawn.bottom &&
                            point.y <= drawn.top)
                    << point.x << "," << point.y;
            }
        }
    }
}

// A text group leaves its tile fill behind for the styles that follow it. The test sends the same
// group and the same style twice, once directly after one another and once with a simple text
// between them, and looks at the fill with which the style reaches the back end.
TEST(ComplexText, SimpleTextSentDownTakesTheTileFillFromTheGroupBeforeIt) {
    // A host port that lays tiled text itself, with tiles sized in lengths.
    auto* backEnd = new RecordingBackEnd(kPortTypeHostUnscreened);
    // Relative tiles are refused, so the 50 and 25 per cent given below have to be turned into
    // lengths on the group's box, while the positive answer to kReqMasksTextFills says that the
    // port lays the tiles in the text itself.
    backEnd->script.Refuse({kEffectRelativeTiles, kEffectMetafile}).Answer(kReqMasksTextFills, 1);
    const udi::PortPtr port(UDICreatePort(backEnd, {}));
    ASSERT_TRUE(port->IsThisFilterInChain(UDIPORT_COMPLEXOBJ));
    TOV_FILL tiles = MakeFill(TovFillType::Vector);
    tiles.GetVector().tiling = {.width = 50, .height = 25};
    DISPATTRIB tiled(&tiles, nullptr);
    const TOV_FILL plain(kInk);
    DISPATTRIB inked(&plain, nullptr);
    tagRECT box = PixelGrid::Rect(8, 8, 40, 40);
    const CGlbChar letter(u'H');
    const tagPOINT position = PixelGrid::At(10, 10);
    UDI_TEXTSTYLE style;
    // The style itself carries the plain ink. Where a vector fill arrives nevertheless, it can
    // only have come from the group that was opened before.
    style.attrib = &inked;
    style.fontId = 1;
    style.size = PixelGrid::Length(20);
    // Both rounds use one port. The group of the first round is ended before the second begins, so
    // the second also starts from whatever state that end has left.
    for (const bool simpleTextBetween : {false, true}) {
        SCOPED_TRACE(simpleTextBetween);
        backEnd->log->Clear();
        ASSERT_EQ(Send<UDIMSG_BEGINTEXTGROUP>(*port, UDI_TEXTGROUP(&tiled, nullptr, &box)), UDIRC_OK);
        if (simpleTextBetween) {
            ASSERT_EQ(Send(*port, UDI_SIMPLETEXT(&inked, 1, 0, PixelGrid::Length(20), 0, &letter, 1, nullptr, &position,
                                                 &box, false)),
                      UDIRC_OK);
        }
        ASSERT_EQ(Send(*port, style), UDIRC_OK);
        Send<UDIMSG_ENDTEXTGROUP>(*port);
        // The group's tiles, sized on its box, until a simple text with a fill of no tiles puts them away.
        const RecordedMessage arrived = backEnd->log->Only(UDIMSG_SETTEXTSTYLE).at(0);
        EXPECT_EQ(arrived.fill->GetType(), simpleTextBetween ? TovFillType::Uniform : TovFillType::Vector);
    }
}

// Text with a fill of tiles that the port cannot lay gets them through its glyphs in one image when it has no
// outline. With one, each glyph is a shape of its own, whose fill and outline are drawn as any other's.
TEST_F(ComplexFilter, RefusedTiledTextShowsTheTilesThroughItsGlyphs) {
    backEnd->script.effects[UDIEFFECT_FILL] = [](const void* fill) {
        return !fill || !static_cast<const TOV_FILL*>(fill)->GetTOVTiling();
    };
    TOV_FILL fill = MakeFill(TovFillType::Vector);
    fill.GetVector().tiling = {PixelGrid::Length(10), PixelGrid::Length(10)};
    fill.GetVector().mappingRect = {0, 100, 100, 0};
    fill.GetVector().draw = [](IUDI* tile, HMEM) {
        return DrawShape(tile, VekCrv::BuildRectangle({0, 50, 50, 0}), &kOrange) == UDIRC_OK ? 1 : 0;
    };
    const TOV_OUTLINE outline(kInk, 100);
    // A copy of the outline that differs in nothing but its place, so that the second and third
    // cases differ in the order of messages and not in their number.
    TOV_OUTLINE behind = outline;
    behind.SetBehindFill(true);
    const std::vector<CGlbChar> letters = CGlbChar::WStrToGlbStr(u"Ho");
    const tagPOINT positions[] = {PixelGrid::At(2, 4), PixelGrid::At(30, 4)};
    tagRECT box = PixelGrid::Rect(0, 0, 64, 64);
    backEnd->script.Refuse({kEffectFilledText, kEffectStyledText, kEffectPatternedText}).Answer(UDIREQ_RECTVISIBLE, 1);

    using Ids = std::vector<UDIMSG_TYPE>;
    const Ids tiles{UDIMSG_ADDCLIPPINGREGION, UDIMSG_IMAGE, UDIMSG_REMOVELASTCLIPPINGREGION};
    // Builds what one glyph sends: the group, the fill bracket with clip, image and end of clip
    // inside it, and one poly-curve for the outline, before the fill bracket when the outline lies
    // behind and after it otherwise. That makes eight messages for a glyph in either order.
    const auto glyph = [&](bool outlineFirst) {
        Ids ids{UDIMSG_BEGINGROUP};
        if (outlineFirst)
            ids.push_back(UDIMSG_POLYCURVE);
        ids.push_back(UDIMSG_BEGINFILL);
        ids.insert(ids.end(), tiles.begin(), tiles.end());
        ids.push_back(UDIMSG_ENDFILL);
        if (!outlineFirst)
            ids.push_back(UDIMSG_POLYCURVE);
        ids.push_back(UDIMSG_ENDGROUP);
        return ids;
    };
    const struct {
        const char* name;
        const TOV_OUTLINE* outline;
        Ids body;
    } cases[] = {
        {"no outline", nullptr, tiles},
        {"outline", &outline,
         [&] {
             Ids ids = glyph(false);
             // The second glyph is a list of its own, because a vector must not be given a range
             // of its own elements to insert.
             const Ids second = glyph(false);
             ids.insert(ids.end(), second.begin(), second.end());
             return ids;
         }()},
        {"outline behind", &behind,
         [&] {
             Ids ids = glyph(true);
             const Ids second = glyph(true);
             ids.insert(ids.end(), second.begin(), second.end());
             return ids;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        backEnd->log->Clear();
        DISPATTRIB bundle(&fill, c.outline);
        ASSERT_EQ(Send(*port, UDI_SIMPLETEXT(&bundle, 1, 0, PixelGrid::Length(40), 0, letters.data(), 2, nullptr,
                                             positions, &box, false)),
                  UDIRC_OK);
        Ids ids = backEnd->log->Ids();
        std::erase(ids, UDIMSG_SETFILLMODE);
        std::erase(ids, UDIMSG_ADDFILTERINGTOTILEPORT);
        // The frame round the body is the same in all three cases. Without an outline the whole
        // list has 4 + 3 = 7 entries, and with one it has 4 + 2 * 8 = 20.
        Ids expected{UDIMSG_BEGINTEXTOBJECT, kMsgBeginTextAsShapes};
        expected.insert(expected.end(), c.body.begin(), c.body.end());
        expected.insert(expected.end(), {kMsgEndTextAsShapes, UDIMSG_ENDTEXTOBJECT});
        EXPECT_EQ(ids, expected);
        // The poly-curves that do arrive are the outlines of the glyphs. None may still carry the
        // tiles that the port refused, or the fill would be asked for twice.
        for (const RecordedMessage& shape : backEnd->log->Only(UDIMSG_POLYCURVE))
            EXPECT_FALSE(shape.fill && shape.fill->GetTOVTiling());
    }
}

// A display port merges the tile image in by exclusive or before and after the text, which it draws black between,
// without smoothing the glyphs; the caller's smoothing comes back at the group's end, also when it was off.
TEST(ComplexText, TilesShowThroughTheGlyphsOfADisplayPort) {
    TOV_FILL fill = MakeFill(TovFillType::Vector);
    fill.GetVector().tiling = {PixelGrid::Length(10), PixelGrid::Length(10)};
    fill.GetVector().mappingRect = {0, 100, 100, 0};
    fill.GetVector().draw = [](IUDI* tile, HMEM) {
        return DrawShape(tile, VekCrv::BuildRectangle({0, 50, 50, 0}), &kOrange) == UDIRC_OK ? 1 : 0;
    };
    DISPATTRIB bundle(&fill, nullptr);
    const std::vector<CGlbChar> letters = CGlbChar::WStrToGlbStr(u"Ho");
    const tagPOINT positions[] = {PixelGrid::At(2, 4), PixelGrid::At(30, 4)};
    tagRECT box = PixelGrid::Rect(0, 0, 64, 64);
    const UDI_SIMPLETEXT text(&bundle, 1, 0, PixelGrid::Length(40), 0, letters.data(), 2, nullptr, positions, &box,
                              false);

    // The third type of port lays the tiles itself. It gets no images, and the smoothing must stay
    // as the caller had it. The two display cases differ in the smoothing that is set beforehand.
    const struct {
        UDIPORT_TYPE type;
        bool imageMode;
        bool smooth;
    } cases[] = {{UDIPORT_DISPLAY, true, true}, {UDIPORT_DISPLAY, true, false}, {UDIPORT_TYPE{20}, false, true}};
    for (const auto& c : cases) {
        auto* backEnd = new RecordingBackEnd(c.type);
        backEnd->script.Refuse({kEffectMetafile}).Answer(kReqMasksTextFills, 1).Answer(UDIREQ_RECTVISIBLE, 1);
        // Both lists are declared before the port of this round, so they outlive it. The callback
        // stored in the back end refers to them for as long as the port can send messages.
        std::vector<RIPROP> imageRops;
        std::vector<bool> smoothRuns;
        backEnd->script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
            if (id == UDIMSG_IMAGE)
                imageRops.push_back(static_cast<const UDI_IMAGE*>(payload)->image->maskRop);
            if (id == UDIMSG_DRAWCHARS) {
                // The function returns the setting that it replaces. Reading the setting therefore
                // takes two calls: one that switches it off and tells what it was, and one that
                // puts it back.
                const bool smooth = CFMEnableAntiAliasing(false);
                CFMEnableAntiAliasing(smooth);
                smoothRuns.push_back(smooth);
            }
        };
        const udi::PortPtr port(UDICreatePort(backEnd, {}));
        ASSERT_TRUE(port->IsThisFilterInChain(UDIPORT_COMPLEXOBJ));
        backEnd->log->Clear();
        const bool smoothBefore = CFMEnableAntiAliasing(c.smooth);

        UDI_TEXTGROUP group(&bundle, nullptr, &box);
        EXPECT_EQ(Send<UDIMSG_BEGINTEXTGROUP>(*port, group), UDIRC_OK);
        // One simple text serves as both messages, since its record contains a text style and a
        // run of characters as bases. Sending the two parts separately shows the smoothing at the
        // moment when the glyphs are drawn.
        EXPECT_EQ(Send(*port, static_cast<const UDI_TEXTSTYLE&>(text)), UDIRC_OK);
        EXPECT_EQ(Send(*port, static_cast<const UDI_DRAWCHARS&>(text)), UDIRC_OK);
        EXPECT_EQ(Send<UDIMSG_ENDTEXTGROUP>(*port), UDIRC_OK);

        std::vector<UDIMSG_TYPE> ids = backEnd->log->Ids();
        std::erase(ids, UDIMSG_ADDFILTERINGTOTILEPORT);
        const RecordedMessage sentGroup = backEnd->log->Only(UDIMSG_BEGINTEXTGROUP).at(0);
        ASSERT_TRUE(sentGroup.fill) << c.type;
        if (c.imageMode) {
            EXPECT_THAT(ids, ElementsAre(UDIMSG_IMAGE, UDIMSG_BEGINTEXTGROUP, UDIMSG_SETTEXTSTYLE, UDIMSG_DRAWCHARS,
                                         UDIMSG_IMAGE, UDIMSG_ENDTEXTGROUP));
            EXPECT_THAT(imageRops, ElementsAre(kRopXor, kRopXor));
            EXPECT_EQ(sentGroup.fill->GetType(), TovFillType::Uniform);
            // The text between the two merges must be exactly black. Any other colour C would
            // leave C xor T inside the glyphs after the second merge.
            EXPECT_EQ(sentGroup.fill->GetUniform().color.CompareTo(CLR_COLORSPEC::MakeGRAY(0)), 0);
            EXPECT_THAT(smoothRuns, ElementsAre(false));
        } else {
            EXPECT_THAT(ids,
                        ElementsAre(UDIMSG_BEGINTEXTGROUP, UDIMSG_SETTEXTSTYLE, UDIMSG_DRAWCHARS, UDIMSG_ENDTEXTGROUP));
            EXPECT_TRUE(sentGroup.fill->GetTOVTiling());
            EXPECT_THAT(smoothRuns, ElementsAre(true));
        }
        // Puts back the setting that stood before this round and checks in the same call that the
        // end of the group had restored the round's own value.
        EXPECT_EQ(CFMEnableAntiAliasing(smoothBefore), c.smooth) << c.type;
        EXPECT_TRUE(fill.GetTOVTiling()) << c.type;
    }
}

// A tiled group goes down to a port that lays its tiles with its colours as they are; any other has them flattened.
TEST(ComplexText, OnlyATiledGroupKeepsItsSpotColours) {
    WClrColorSpaceDeviceN space(DeviceN_Process_Layout::Separate);
    space.AddColorPlate(CLR_COLORSPEC::MakePANTONE(1, 100), DefaultContext());
    const TOV_OUTLINE spot(CLR_COLORSPEC::MakeDEVICEN(WClrColorDeviceN(space)), 100);
    TOV_FILL tiles = MakeFill(TovFillType::Vector);
    tiles.GetVector().tiling = {PixelGrid::Length(10), PixelGrid::Length(10)};
    const struct {
        const TOV_FILL* fill;
        bool keepsSpot;
    } cases[] = {{&tiles, true}, {&kOrange, false}};
    for (const auto& [fill, keepsSpot] : cases) {
        auto* backEnd = new RecordingBackEnd(UDIPORT_TYPE{20});
        backEnd->script.Refuse({kEffectMetafile}).Answer(kReqMasksTextFills, 1);
        const udi::PortPtr port(UDICreatePort(backEnd, {}));
        backEnd->log->Clear();
        DISPATTRIB bundle(fill, &spot);
        tagRECT box = PixelGrid::Rect(0, 0, 64, 64);
        EXPECT_EQ(Send<UDIMSG_BEGINTEXTGROUP>(*port, UDI_TEXTGROUP(&bundle, nullptr, &box)), UDIRC_OK);
        const RecordedMessage sent = backEnd->log->Only(UDIMSG_BEGINTEXTGROUP).at(0);
        ASSERT_TRUE(sent.outline);
        EXPECT_EQ(sent.outline->color.IsDeviceN(), keepsSpot) << int(fill->GetType());
        EXPECT_EQ(Send<UDIMSG_ENDTEXTGROUP>(*port), UDIRC_OK);
    }
}

// A filter with no child below it still has to accept paragraph and character formats, as they
// draw nothing. A shape is different: it is reported as not handled, here without a payload to
// look at.
TEST(ComplexText, FormatsWithNobodyToTakeThemAreDone) {
    CComplexObjFilter alone(nullptr);
    TOV_TXT_Attributes paragraph;
    TOV_TXT_CharInfo info;
    EXPECT_EQ(alone.ObjectConductor(UDIMSG_BEGINPARAGRAPH, &paragraph), UDIRC_OK);
    EXPECT_EQ(alone.ObjectConductor(UDIMSG_CHARINFO, &info), UDIRC_OK);
    EXPECT_EQ(alone.ObjectConductor(UDIMSG_POLYCURVE, nullptr), UDIRC_NOTHANDLED);
}

// The image has a mask that is 255 throughout and an opacity of 100. When the child wants the
// opacity in the mask, the mask it receives must hold 255 * 100 / 255 = 100, and the opacity
// beside it must be full, or the image would be faded twice.
TEST_F(ComplexFilter, OpacityIsFoldedIntoTheMaskOfACopy) {
    const udi::ImagePtr image = ImageOf(Picture(4, 4));
    const CLR_COLORSPEC full = CLR_COLORSPEC::MakeGRAY(255);
    const vek::RasterPtr mask(RIPCreateImageEx(kRasterCoverage, 4, 4, 0, 0, kRasterTiled, &full));
    ASSERT_TRUE(UDIIMGSetMaskFromHPEXIMG(image.get(), mask.get()));
    image->opacity = 100;
    int coverage = 0;
    // The callback takes the payload for an image without looking at the message id, which fits
    // this test because the image is the one thing that is drawn while it is set.
    backEnd->script.Accept({kEffectOpacityInMask}).onMessage = [&](UDIMSG_TYPE, void* payload) {
        const UDIIMG* sent = static_cast<UDI_IMAGE*>(payload)->image;
        EXPECT_EQ(sent->opacity, UDIIMG::kOpaque);
        coverage = PictureOf(UDIIMGGetBaseImage(sent), UDIIMGGetMask(sent)).At(1, 1).alpha;
    };
    tagRECT box = PixelGrid::Rect(0, 0, 4, 4);
    EXPECT_EQ(Send(*port, UDI_IMAGE(nullptr, {image.get(), kImageKindOrdinary, &box}, &box)), UDIRC_OK);
    // The callback refers to a local variable, and the port outlives this function, so it is taken
    // off before anything else can be sent.
    backEnd->script.onMessage = nullptr;
    EXPECT_NEAR(coverage, 100, 1);
    EXPECT_EQ(image->opacity, 100);
}

// The fill of a one-bit image is its ink. A uniform one becomes a hairline of its colour when the image has no
// outline; another that the child cannot draw is drawn beneath the image's shown part, which then goes without it.
TEST_F(ComplexFilter, AOneBitImageHandsItsFillOnAsTheChildCanTakeIt) {
    const udi::ImagePtr image = ImageOf(RasterFromBytes(kRasterMono, 8, 8, std::vector<uint8_t>(8, 0xF0)));
    tagRECT whole = PixelGrid::Rect(0, 0, 8, 8);
    tagRECT shown = PixelGrid::Rect(2, 2, 6, 8);
    // The lambda below refers to this matrix and does not copy it. Assigning a rotation later on
    // therefore changes what the following calls send.
    MATRIX matrix;
    const auto send = [&](const TOV_FILL& fill, const TOV_OUTLINE* outline) {
        backEnd->log->Clear();
        DISPATTRIB bundle(&fill, outline);
        return Send(*port, UDI_IMAGE(&bundle, {image.get(), kImageKindOneBit, &whole, &matrix, &shown}, &whole));
    };

    ASSERT_EQ(send(kOrange, nullptr), UDIRC_OK);
    std::vector<RecordedMessage> sent = backEnd->log->Only(UDIMSG_IMAGE);
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_TRUE(sent[0].outline);
    EXPECT_EQ(sent[0].outline->type, kOutlineSolid);
    EXPECT_EQ(sent[0].outline->width, 0);
    EXPECT_EQ(sent[0].outline->color, kOrange.GetUniform().color);
    // With an outline of its own the image must arrive with exactly that outline: the hairline in
    // the fill's colour is a stand-by for images that have none.
    const TOV_OUTLINE drawn(kInk, PixelGrid::Length(1));
    ASSERT_EQ(send(kOrange, &drawn), UDIRC_OK);
    EXPECT_EQ(backEnd->log->Only(UDIMSG_IMAGE).at(0).outline, drawn);

    // Turned a quarter about the corner of the shown part, as the image itself is placed.
    matrix = TamMath::ConstructRotationMatrix(std::numbers::pi / 2);
    const TOV_FILL fountain = MakeFill(MakeFountain(ClrFountainFillType::Linear));
    backEnd->script.effects[UDIEFFECT_FILL] = [](const void* fill) {
        return !fill || static_cast<const TOV_FILL*>(fill)->GetType() != TovFillType::Fountain;
    };
    ASSERT_EQ(send(fountain, &drawn), UDIRC_OK);
    const std::vector<UDIMSG_TYPE> ids = backEnd->log->Ids();
    ASSERT_FALSE(ids.empty());
    // Order matters here. The fill is drawn beneath, so its shapes have to come first and the
    // image last, or the fill would cover the ink.
    EXPECT_EQ(ids.back(), UDIMSG_IMAGE);
    sent = backEnd->log->Only(UDIMSG_IMAGE);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0].fill && !sent[0].fill->IsNone());
    EXPECT_EQ(sent[0].outline, drawn);
    // The box starts inside out, with the largest value at the left and bottom and the smallest at
    // the right and top, so that the first point sets all four sides.
    tagRECT beneath{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};
    for (const RecordedMessage& shape : backEnd->log->Only(UDIMSG_POLYCURVE)) {
        EXPECT_FALSE(shape.outline && TOVOutlineDraws(&*shape.outline));
        for (const tagPOINT& point : shape.points) {
            beneath = {std::min(beneath.left, point.x), std::max(beneath.top, point.y),
                       std::max(beneath.right, point.x), std::min(beneath.bottom, point.y)};
        }
    }
    // The shown part runs from 2 to 6 across and from 2 to 8 up, in pixels. A quarter turn about
    // its lower left corner swaps width and height and swings it to the left: left 2 - 6 = -4, top
    // 2 + 4 = 6, right 2, bottom 2.
    EXPECT_EQ(beneath, (tagRECT{shown.left - (shown.top - shown.bottom), shown.bottom + (shown.right - shown.left),
                                shown.left, shown.bottom}));

    // A child that cannot mask images gets the fill with the image.
    backEnd->script.Refuse({kEffectMaskedImage});
    ASSERT_EQ(send(fountain, &drawn), UDIRC_OK);
    EXPECT_THAT(backEnd->log->Ids(), ElementsAre(UDIMSG_IMAGE));
}

// A spline that the child cannot fill as an open path comes down as a poly-curve whose last point
// equals its first. A spline with a single control point has no curve at all and fails.
TEST_F(ComplexFilter, RefusedSplineArrivesAsAClosedFill) {
    const TOV_FILL fill(kInk);
    DISPATTRIB bundle(&fill, nullptr);
    backEnd->script.Refuse({kEffectOpenPathFill});
    ASSERT_EQ(Send(*port, UDI_BSPLINE(&bundle, 4, square.points.data(), 0, nullptr, nullptr)), UDIRC_OK);
    const std::vector<tagPOINT> points = backEnd->log->Only(UDIMSG_POLYCURVE).at(0).points;
    EXPECT_EQ(points.front(), points.back());

    EXPECT_EQ(Send(*port, UDI_BSPLINE(&bundle, 1, square.points.data(), 0, nullptr, nullptr)), UDIRC_FAILED);
}

// The outline goes on the side of the body where it lies, all in one group, whose end the child may still refuse.
TEST_F(ComplexFilter, AMeshGoesInAGroupWithItsOutlineBehindOrInFront) {
    tagRECT box = PixelGrid::Rect(8, 8, 40, 40);
    const VekCrv::RectanglePath contour = VekCrv::BuildRectangle(box);
    WCoonsPatchMesh model = MeshOver(contour, {});
    const std::unique_ptr<WCoonsMesh> patches = RenderFormOf(model);
    TOV_OUTLINE outline(kInk, 100);
    DISPATTRIB bundle(nullptr, &outline);
    // The bundle holds a pointer to the outline, so a later SetBehindFill changes what the next
    // call of this lambda draws.
    const auto send = [&] { return Send(*port, CMeshDrawing(&bundle, patches.get(), &model, contour, &box)); };

    EXPECT_EQ(send(), UDIRC_OK);
    EXPECT_THAT(backEnd->log->Ids(), ElementsAre(UDIMSG_MESHOBJECT));

    backEnd->script.Refuse({kEffectMesh});
    for (const bool behind : {true, false}) {
        SCOPED_TRACE(behind);
        outline.SetBehindFill(behind);
        backEnd->log->Clear();
        EXPECT_EQ(send(), UDIRC_OK);
        if (behind)
            EXPECT_THAT(backEnd->log->Ids(),
                        ElementsAre(UDIMSG_BEGINGROUP, UDIMSG_POLYCURVE, UDIMSG_MESHOBJECT, UDIMSG_ENDGROUP));
        else
            EXPECT_THAT(backEnd->log->Ids(),
                        ElementsAre(UDIMSG_BEGINGROUP, UDIMSG_MESHOBJECT, UDIMSG_POLYCURVE, UDIMSG_ENDGROUP));
    }
    // An error at the closing message counts for the object as a whole, even though everything
    // inside the group was drawn.
    backEnd->script.Fail(UDIMSG_ENDGROUP);
    EXPECT_EQ(send(), UDIRC_FAILED);

    // A body that fails still closes the group, which the stream would otherwise keep open below.
    backEnd->script.results.erase(UDIMSG_ENDGROUP);
    // The loop above left the outline in front, so the body comes first here. When it fails, the
    // outline is skipped and the end of the group is sent at once.
    backEnd->script.Fail(UDIMSG_MESHOBJECT);
    backEnd->log->Clear();
    EXPECT_EQ(send(), UDIRC_FAILED);
    EXPECT_THAT(backEnd->log->Ids(), ElementsAre(UDIMSG_BEGINGROUP, UDIMSG_MESHOBJECT, UDIMSG_ENDGROUP));
}

/// A fountain with a wide outline, and a mesh, on a Skia port from which the `refused` effects are masked off.
Picture DrawMasked(std::initializer_list<uint32_t> refused) {
    const SkiaPort port(96, 48);
    // The recording filter is put into the chain of a real port. It passes on drawing to the
    // canvas but answers no to the refused effects, which makes the filters above emulate them.
    auto* mask = new RecordingFilter(kPortTypeNone);
    mask->script.Refuse(refused);
    UDIInsertFilter(port.get(), mask);

    const TOV_FILL fountain = MakeFill(MakeFountain(ClrFountainFillType::Linear));
    const TOV_OUTLINE outline(kInk, SkiaPort::Length(6));
    EXPECT_EQ(DrawShape(port, SkiaPort::Box(8, 8, 40, 40), &fountain, &outline), UDIRC_OK);

    tagRECT box = SkiaPort::Rect(52, 8, 88, 40);
    const VekCrv::RectanglePath contour = VekCrv::BuildRectangle(box);
    WCoonsPatchMesh model = MeshOver(contour, {});
    PaintMotley(model);
    DISPATTRIB bundle;
    // The render form is a temporary that lives until the end of this full expression, which is
    // long enough for the drawing that points to it.
    EXPECT_EQ(Send(*port, CMeshDrawing(&bundle, RenderFormOf(model).get(), &model, contour, &box)), UDIRC_OK);

    // Matching pictures alone would not show that any emulation took place. When outlines are
    // refused, this makes sure that no shape went through the mask with an outline still on it.
    if (std::ranges::count(refused, UDIEFFECT_OUTLINE)) {
        for (const RecordedMessage& shape : mask->log->Only(UDIMSG_POLYCURVE))
            EXPECT_TRUE(!shape.outline || shape.outline->IsNone());
    }
    return port.Pixels().Flattened();
}

// One picture drawn with nothing refused serves as the measure for three pictures that each have
// one ability taken away. The comparison returns an empty text when they agree and tolerates small
// differences of level and of one pixel in position.
TEST(ComplexEmulation, AgreesWithNativeDrawing) {
    const Picture native = DrawMasked({});
    const Tolerance tolerance{.levels = 12, .radius = 1};
    EXPECT_EQ(ComparePictures(DrawMasked({UDIEFFECT_OUTLINE}), native, tolerance, "complex_outline"), "");
    EXPECT_EQ(ComparePictures(DrawMasked({UDIEFFECT_FILL}), native, tolerance, "complex_fill"), "");
    EXPECT_EQ(ComparePictures(DrawMasked({kEffectMesh, kEffectSimpleMesh}), native, tolerance, "complex_mesh"), "");
}

}  // namespace

namespace {

// A metafile that the child cannot play arrives as the primitives of its records; one it can play passes unchanged.
TEST_F(ComplexFilter, PlaysMetafilesTheChildCannotPlay) {
    const TempFolder folder;
    const std::u16string classic = folder.Add(u"square.wmf", RecordedWmf(0x0000FF));
    const std::u16string enhanced = folder.Add(u"square.emf", RecordedEmf(0x00FF00));
    tagRECT target{0, 100000, 100000, 0};
    const struct {
        UDIMSG_TYPE id;
        const std::u16string& path;
        CLR_COLORSPEC color;
    } cases[] = {{UDIMSG_PLAYMETAFILE, classic, CLR_COLORSPEC::MakeRGB(255, 0, 0)},
                 {UDIMSG_PLAYENHMETAFILE, enhanced, CLR_COLORSPEC::MakeRGB(0, 255, 0)}};
    for (const auto& test : cases) {
        backEnd->log->Clear();
        backEnd->script.Refuse({kEffectEnhancedMetafile});
        UDI_METAFILE metafile{.path = test.path.c_str(), .target = &target};
        EXPECT_EQ(port->ObjectConductor(test.id, &metafile), UDIRC_OK) << test.id;
        const auto shapes = backEnd->log->Only(UDIMSG_POLYCURVE);
        ASSERT_EQ(shapes.size(), 1u) << test.id;
        EXPECT_EQ(shapes[0].fill->GetUniform().color, test.color) << test.id;
        EXPECT_TRUE(backEnd->log->Only(test.id).empty()) << test.id;
    }

    // A child that plays classic metafiles itself gets them unchanged; a file that is not there fails.
    auto* player = new RecordingBackEnd;
    player->script.Refuse({kEffectEnhancedMetafile});
    const udi::PortPtr playing(UDICreatePort(player, {}));
    UDI_METAFILE passed{.path = classic.c_str(), .target = &target};
    playing->ObjectConductor(UDIMSG_PLAYMETAFILE, &passed);
    EXPECT_EQ(player->log->Only(UDIMSG_PLAYMETAFILE).size(), 1u);
    EXPECT_TRUE(player->log->Only(UDIMSG_POLYCURVE).empty());
    // The name is formed with Path and not with Add, so no recorded data is given for it, and
    // playing it has to end in a failure.
    const std::u16string missing = folder.Path(u"missing.emf");
    UDI_METAFILE absent{.path = missing.c_str(), .target = &target};
    EXPECT_EQ(port->ObjectConductor(UDIMSG_PLAYENHMETAFILE, &absent), UDIRC_FAILED);
}

}  // namespace
