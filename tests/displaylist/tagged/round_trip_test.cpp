// Shapes and pages sent to the recorder come back from the player in order and equal, stored and compressed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "support/fills.h"
#include "support/meshes.h"
#include "support/skia_port.h"
#include "support/strokes.h"
#include "tagged_files.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/color_context.h"
#include "vekgfx/core/payload/document.h"
#include "vekgfx/core/payload/drawing_state.h"
#include "vekgfx/core/payload/group_lens.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/core/payload/rich_text.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/core/url.h"
#include "vekgfx/core/visual/fill_visual.h"
#include "vekgfx/core/visual/halo_visual.h"
#include "vekgfx/core/visual/lens_visual.h"
#include "vekgfx/mesh/mesh_drawing.h"
#include "vekplatform/color/color_style_sheet.h"
#include "vekplatform/memory/block.h"
#include "vekplatform/raster/dib.h"
#include "vekplatform/text/encoding.h"

namespace {

using namespace tagged_test;
using ::testing::ElementsAre;

/// A scene in which every field differs from the others, so that a field read into the wrong place shows.
struct Scene {
    // Send passes the addresses of these members to the port, and the test compares what is played
    // with the same members afterwards. The Scene therefore has to stay alive and unchanged from
    // the recording to the last comparison.
    TOV_FILL fill{CLR_COLORSPEC::MakeRGB(10, 200, 30)};
    TOV_OUTLINE outline{CLR_COLORSPEC::MakeRGB(250, 5, 60), 4100};
    // The bundle gets the addresses of the two members above, not values of its own, so changing
    // fill or outline changes what every shape of Send is sent with.
    DISPATTRIB bundle{&fill, &outline};
    // The order is left, top, right, bottom with y pointing up: the points below span x from -1000
    // to 3000 and y from -4000 to 2000, which is exactly this box.
    tagRECT box{-1000, 2000, 3000, -4000};
    // This is the first box grown by 100 on each side, so a player that swapped the two boxes of a
    // shape would fail the comparison.
    tagRECT box2{-1100, 2100, 3100, -4100};
    std::vector<tagPOINT> points{{-1000, -4000}, {3000, -4000}, {3000, 2000}, {-1000, -4000}};
    // There is one node type for each point. Send passes just points.size() as the count for both
    // arrays, so a point added above needs a type added here, or the port would read past the end.
    std::vector<NODETYPE> types{0x0C, 0x44, 0x44, 0x48};
    MATRIX matrix{1.5, 0.25, -0.5, 2.0, 700.0, -900.0};

    // Sends one page with four shapes on it. The test lists the expected message ids in this same
    // order, so a message added, removed or moved here must be changed there too. The answers of
    // the port are not looked at; a refused message shows up as an id missing from the play.
    void Send(IUDI& port) {
        UDIBeginPageStruct page;
        page.name = u"First";
        // Width and height are odd and differ from each other, and the page is given no fill: the
        // test expects a null fill back, not a default one.
        page.width = 1001;
        page.height = 501;
        page.hostValue = 7;
        page.margins = {11, 12, 13, 14};
        port.ObjectConductor(UDIMSG_BEGINPAGE, &page);

        UDI_POLYCURVE curve(&bundle, static_cast<uint32_t>(points.size()), points.data(), types.data(), &box, &box2);
        port.ObjectConductor(UDIMSG_POLYCURVE, &curve);
        // The payload is built empty and filled field by field, because the numbers are what the
        // test compares. The comma operators just keep related fields on one line; each assignment
        // is still carried out in order.
        UDI_RECTANGLE rectangle;
        rectangle.attrib = &bundle, rectangle.bbox = &box, rectangle.bbox2 = &box2;
        rectangle.centerX = 100, rectangle.centerY = 200, rectangle.width = 3000, rectangle.height = 1500;
        rectangle.cornerRadius = 50, rectangle.rotation = 45'000'000;
        port.ObjectConductor(UDIMSG_RECTANGLE, &rectangle);
        // Unlike the curve and the rectangle, the ellipse is given no second box, so the recording
        // also covers a shape that has just one.
        UDI_ELLIPSE ellipse;
        ellipse.attrib = &bundle, ellipse.bbox = &box;
        ellipse.centerX = -300, ellipse.centerY = 400, ellipse.width = 2000, ellipse.height = 1000;
        ellipse.startAngle = 10'000'000, ellipse.endAngle = 80'000'000, ellipse.pie = 1, ellipse.rotation = 5;
        port.ObjectConductor(UDIMSG_ELLIPSE, &ellipse);
        // The matrix is passed by address, as the box is. The test therefore has to copy what the
        // pointer of the played star leads to, not only the star.
        UDI_STAR star(&bundle, 5, {1, 2}, {30, 40}, {5, 6}, &matrix, &box);
        port.ObjectConductor(UDIMSG_STAR, &star);
        port.ObjectConductor(UDIMSG_ENDPAGE, nullptr);
    }
};

// The parameter says whether the file is written compressed. Each TEST_P of this suite passes it
// on to WriteFile and otherwise does the same for both values, so both forms of the file have to
// give the same play.
class RoundTrip : public ::testing::TestWithParam<bool> {};

// The test records the scene, plays the file into a port that logs, and checks three things in
// turn: the order of the message ids, the curve as the log kept it, and the plain fields of the
// other payloads as the callback copied them.
TEST_P(RoundTrip, ShapesComeBackInOrderAndEqual) {
    Scene scene;
    std::vector<UDI_RECTANGLE> rectangles;
    std::vector<UDI_ELLIPSE> ellipses;
    std::vector<UDI_STAR> stars;
    std::vector<MATRIX> starMatrices;
    std::vector<UDIBeginPageStruct> pages;
    std::vector<std::u16string> pageNames;
    const WrittenFile file = WriteFile({.compressed = GetParam()}, [&](IUDI& port) { scene.Send(port); });
    ASSERT_EQ(file.destroyResult, UDIRC_OK);

    // Page number 0 asks for the whole file. The payloads are copied inside the callback because
    // they belong to the player and need not outlive the call. The copies are shallow, so after
    // the play their attribute and box pointers must not be followed; the checks below read plain
    // fields.
    const Playback played = PlayFile(file.bytes, 0, [&](UDIMSG_TYPE id, void* payload) {
        if (id == UDIMSG_RECTANGLE)
            rectangles.push_back(*static_cast<UDI_RECTANGLE*>(payload));
        if (id == UDIMSG_ELLIPSE)
            ellipses.push_back(*static_cast<UDI_ELLIPSE*>(payload));
        if (id == UDIMSG_STAR) {
            stars.push_back(*static_cast<UDI_STAR*>(payload));
            // The star's matrix is reached through a pointer into the player's data, so its value
            // is copied while the message is being delivered. The text of the page name is put
            // into a string of its own for the same reason.
            starMatrices.push_back(*stars.back().matrix);
        }
        if (id == UDIMSG_BEGINPAGE) {
            pages.push_back(*static_cast<UDIBeginPageStruct*>(payload));
            pageNames.emplace_back(pages.back().name);
        }
    });
    ASSERT_EQ(played.result, UDIRC_OK);
    EXPECT_EQ(played.skipped, 0);
    const auto ids = played.log->Ids();
    // The callbacks are installed and put back around the play.
    EXPECT_THAT(ids, ElementsAre(UDIMSG_SETCALLBACKDATA, UDIMSG_BEGINPAGE, UDIMSG_POLYCURVE, UDIMSG_RECTANGLE,
                                 UDIMSG_ELLIPSE, UDIMSG_STAR, UDIMSG_ENDPAGE, UDIMSG_SETCALLBACKDATA));

    // The curve is checked through the log, which holds its points and node types as vectors that
    // can still be read after the play, whereas the payload itself would just hold pointers to
    // them.
    const auto curves = played.log->Only(UDIMSG_POLYCURVE);
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_EQ(curves[0].points, scene.points);
    EXPECT_EQ(curves[0].nodeTypes, scene.types);
    EXPECT_EQ(curves[0].box, scene.box);
    EXPECT_EQ(curves[0].box2, scene.box2);
    // A missing fill or outline has to end the test here, since the next lines dereference both.
    ASSERT_TRUE(curves[0].fill && curves[0].outline);
    EXPECT_EQ(curves[0].fill->GetType(), TovFillType::Uniform);
    EXPECT_EQ(curves[0].fill->GetUniform().color, scene.fill.GetUniform().color);
    EXPECT_EQ(*curves[0].outline, scene.outline);

    ASSERT_EQ(rectangles.size(), 1u);
    const UDI_RECTANGLEDATA& rectangle = rectangles[0];
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into several macro arguments. Comparing whole arrays prints all fields at once, which makes
    // two swapped fields easy to spot.
    EXPECT_EQ((std::array{rectangle.centerX, rectangle.centerY, rectangle.width, rectangle.height,
                          rectangle.cornerRadius, rectangle.rotation}),
              (std::array{100, 200, 3000, 1500, 50, 45'000'000}));
    ASSERT_EQ(ellipses.size(), 1u);
    const UDI_ELLIPSEDATA& ellipse = ellipses[0];
    EXPECT_EQ((std::array{ellipse.centerX, ellipse.centerY, ellipse.width, ellipse.height, ellipse.startAngle,
                          ellipse.endAngle, ellipse.pie, ellipse.rotation}),
              (std::array{-300, 400, 2000, 1000, 10'000'000, 80'000'000, 1, 5}));
    ASSERT_EQ(stars.size(), 1u);
    EXPECT_EQ(stars[0].tipCount, 5u);
    EXPECT_EQ(stars[0].center, (tagPOINT{1, 2}));
    EXPECT_EQ(stars[0].outerPoint, (tagPOINT{30, 40}));
    EXPECT_EQ(stars[0].innerPoint, (tagPOINT{5, 6}));
    EXPECT_EQ(starMatrices[0], scene.matrix);

    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pageNames[0], u"First");
    EXPECT_EQ(pages[0].width, 1001);
    EXPECT_EQ(pages[0].height, 501);
    EXPECT_EQ(pages[0].hostValue, 7u);
    EXPECT_EQ(pages[0].margins, (tagRECT{11, 12, 13, 14}));
    // The copied page's pointer is compared with null and not followed, so it does not matter that
    // the player is gone by now.
    EXPECT_EQ(pages[0].fill, nullptr);
}

// The player loads a fill record once for all its copies; each shape must still get its own fill, also when there
// are more different fills than the player keeps loaded at a time, some of them more than once.
TEST_P(RoundTrip, RepeatedFillsComeBackWithEachShape) {
    // The first five shapes cover the short patterns: a colour that returns after another one, the
    // same colour twice in a row, and a new one after that. The loop below covers the long
    // distance, where each colour comes back 1500 shapes later, after 1499 others.
    std::vector<CLR_COLORSPEC> colours{CLR_COLORSPEC::MakeRGB(1, 2, 3), CLR_COLORSPEC::MakeRGB(200, 0, 0),
                                       CLR_COLORSPEC::MakeRGB(1, 2, 3), CLR_COLORSPEC::MakeRGB(1, 2, 3),
                                       CLR_COLORSPEC::MakeRGB(0, 0, 90)};
    for (int shape = 0; shape < 3000; ++shape) {
        const int colour = shape % 1500;
        // The low byte goes to red and the high byte to green, so all 1500 colours differ: number
        // 1499 is 5 * 256 + 219 and becomes (219, 5, 7). The blue of 7 keeps them apart from the
        // first five colours, whose blues are 3, 0 and 90.
        colours.push_back(CLR_COLORSPEC::MakeRGB(static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8), 7));
    }
    std::vector<tagPOINT> points{{0, 0}, {100, 0}, {100, 100}, {0, 0}};
    std::vector<NODETYPE> types{0x0C, 0x44, 0x44, 0x48};
    const WrittenFile file = WriteFile({.compressed = GetParam()}, [&](IUDI& port) {
        for (const CLR_COLORSPEC& colour : colours) {
            // Fill and bundle live for one pass of the loop, often at the same address each time.
            // The recorder has to take the contents during the call and may not tell fills apart
            // by their address.
            TOV_FILL fill(colour);
            DISPATTRIB bundle(&fill, nullptr);
            UDI_POLYCURVE curve(&bundle, static_cast<uint32_t>(points.size()), points.data(), types.data(), nullptr,
                                nullptr);
            port.ObjectConductor(UDIMSG_POLYCURVE, &curve);
        }
    });
    ASSERT_EQ(file.destroyResult, UDIRC_OK);

    const Playback played = PlayFile(file.bytes);
    ASSERT_EQ(played.result, UDIRC_OK);
    const auto curves = played.log->Only(UDIMSG_POLYCURVE);
    // With the 5 shapes above and 3000 from the loop, 3005 curves are due. This has to be an
    // assertion that stops the test, because the loop below uses the indices of colours to read
    // curves.
    ASSERT_EQ(curves.size(), colours.size());
    for (size_t shape = 0; shape < colours.size(); ++shape) {
        ASSERT_TRUE(curves[shape].fill) << shape;
        EXPECT_EQ(curves[shape].fill->GetUniform().color, colours[shape]) << shape;
        EXPECT_EQ(curves[shape].points, points) << shape;
    }
}

/// The bytes of a memory-manager block; empty for a handle that is not live.
std::vector<uint8_t> BlockBytes(HMEM handle) {
    // The returned vector is built before the local lock is destroyed, so the bytes are copied
    // while the block is still locked.
    const vek::LockedBlock block(handle);
    return {block.bytes().begin(), block.bytes().end()};
}

// Arrowheads go in records of their own, which the outlines of shapes, of fill messages and of hatch lines name.
TEST_P(RoundTrip, ArrowheadsComeBackWhereverAnOutlineHasThem) {
    // The three blocks own the arrowheads, and the outlines below just hold their handles. They
    // have to live until the end of the test, where their bytes are read again as the expected
    // values.
    const vek::OwnedBlock start = support::LopsidedArrowhead();
    const vek::OwnedBlock end = support::MakeArrowhead(support::PolygonPath({{0, 0}, {-900, 400}, {-700, 0}}), 250);
    const vek::OwnedBlock tip = support::MakeArrowhead(support::PolygonPath({{0, 0}, {-300, 300}, {-300, -300}}), 0);
    TOV_OUTLINE outline(CLR_COLORSPEC::MakeRGB(0, 0, 200), 254);
    outline.startArrowhead = start.get();
    outline.endArrowhead = end.get();
    TOV_FILL hatch;
    hatch.SetType(TovFillType::Hatch);
    // The array gets its size before its lines are indexed. The first line has an outline with an
    // arrowhead and the second has none, so the file must also bring back a missing arrowhead as a
    // null handle beside one that is there.
    hatch.GetHatch().SetHatchArraySize(2);
    hatch.GetHatch().lines[0].spacing = 700;
    hatch.GetHatch().lines[0].outline = TOV_OUTLINE(CLR_COLORSPEC::MakeRGB(9, 9, 9), 100);
    hatch.GetHatch().lines[0].outline.endArrowhead = tip.get();
    hatch.GetHatch().lines[1].spacing = 900;
    DISPATTRIB bundle(&hatch, &outline);
    tagRECT box{0, 10000, 20000, 0};
    const std::vector<tagPOINT> points{{0, 0}, {20000, 0}, {20000, 10000}};
    const std::vector<NODETYPE> types{0x0C, 0x44, 0x44};
    const WrittenFile file = WriteFile({.compressed = GetParam()}, [&](IUDI& port) {
        UDI_POLYCURVE curve(&bundle, 3, points.data(), types.data(), &box);
        EXPECT_EQ(port.ObjectConductor(UDIMSG_POLYCURVE, &curve), UDIRC_OK);
        // The fill message uses the same fill and outline as the curve, so the same three
        // arrowheads are due a second time, now reached through another kind of payload.
        UDI_FILL message{&hatch, &outline, &box};
        EXPECT_EQ(port.ObjectConductor(UDIMSG_BEGINFILL, &message), UDIRC_OK);
    });
    ASSERT_EQ(file.destroyResult, UDIRC_OK);

    // Start and end of each outline, then the end of the first hatch line, as the port gets them.
    std::vector<std::vector<uint8_t>> arrowheads;
    // An assertion that fails in here leaves just this lambda, not the test. The list then stays
    // shorter than six entries, so the comparison at the end fails as well and a bad message
    // cannot pass unnoticed.
    const auto keep = [&](const TOV_FILL* fill, const TOV_OUTLINE* played) {
        ASSERT_TRUE(fill && played);
        ASSERT_EQ(fill->GetType(), TovFillType::Hatch);
        ASSERT_EQ(fill->GetHatch().lines.size(), 2u);
        EXPECT_EQ(fill->GetHatch().lines[1].spacing, 900);
        EXPECT_EQ(fill->GetHatch().lines[1].outline.endArrowhead, nullptr);
        // The handles belong to the player, so the bytes behind them are copied during the
        // message. Handles cannot be compared with the originals in any case, as the player makes
        // blocks of its own; equal bytes are what counts.
        for (const HMEM arrowhead :
             {played->startArrowhead, played->endArrowhead, fill->GetHatch().lines[0].outline.endArrowhead})
            arrowheads.push_back(BlockBytes(arrowhead));
    };
    const Playback played = PlayFile(file.bytes, 0, [&](UDIMSG_TYPE id, void* payload) {
        if (id == UDIMSG_POLYCURVE) {
            const DISPATTRIB* attributes = static_cast<UDI_POLYCURVE*>(payload)->attrib;
            keep(attributes->GetPrimaryFill(), attributes->GetPrimaryOutline());
        }
        if (id == UDIMSG_BEGINFILL)
            keep(static_cast<UDI_FILL*>(payload)->fill, static_cast<UDI_FILL*>(payload)->outline);
    });
    ASSERT_EQ(played.result, UDIRC_OK);
    const std::vector<uint8_t> startBytes = BlockBytes(start.get());
    const std::vector<uint8_t> endBytes = BlockBytes(end.get());
    const std::vector<uint8_t> tipBytes = BlockBytes(tip.get());
    // Each of the two messages adds start, end and tip in that order, so the three originals are
    // expected twice over. An arrowhead handed to the wrong end of a line would change the
    // sequence.
    EXPECT_EQ(arrowheads, (std::vector{startBytes, endBytes, tipBytes, startBytes, endBytes, tipBytes}));
}

// The bundle's context travels with the shape, and its attribute set is applied beside it.
TEST(TaggedPlayer, AShapeKeepsTheContextOfItsBundleUnderItsAttributeSet) {
    TOV_FILL fill(CLR_COLORSPEC::MakeRGB(10, 200, 30));
    MATRIX slant{1.0, 0.5, 0.0, 1.0, 0.0, 0.0};
    CLR_COLORSPEC replacement = CLR_COLORSPEC::MakeRGB(1, 2, 3);
    // The url refers to the replacement colour by address, and the bundle refers to the url and
    // the matrix in the same way. All of them are declared outside the recording lambda, so they
    // are alive while the message is recorded and can be compared with afterwards.
    TOV_URL url{.address = u"https://example.com/", .fillColor = &replacement};
    std::vector<tagPOINT> points{{0, 0}, {100, 0}, {100, 100}, {0, 0}};
    std::vector<NODETYPE> types{0x0C, 0x44, 0x44, 0x48};
    const WrittenFile file = WriteFile({}, [&](IUDI& port) {
        DISPATTRIB bundle(&fill, nullptr);
        bundle.fillMatrix = &slant;
        bundle.url = &url;
        // This copies the five letters without a terminator into the bundle's own array, and the
        // check below reads back exactly five characters.
        std::ranges::copy(std::u16string_view(u"named"), bundle.name.begin());
        UDI_POLYCURVE curve(&bundle, static_cast<uint32_t>(points.size()), points.data(), types.data(), nullptr,
                            nullptr);
        port.ObjectConductor(UDIMSG_POLYCURVE, &curve);
    });
    ASSERT_EQ(file.destroyResult, UDIRC_OK);
    std::vector<std::string> seen;
    const Playback played = PlayFile(file.bytes, 0, [&](UDIMSG_TYPE id, void* payload) {
        if (id != UDIMSG_POLYCURVE || !payload)
            return;
        const DISPATTRIB* bundle = static_cast<const UDI_SHAPE*>(payload)->attrib;
        ASSERT_NE(bundle, nullptr);
        ASSERT_NE(bundle->GetPrimaryFill(), nullptr);
        EXPECT_EQ(bundle->GetPrimaryFill()->GetUniform().color, fill.GetUniform().color);
        // The text has one part for each piece of context, so a failure names what was lost:
        // without its matrix the shape gives "-,url,named", without the url's colour
        // "matrix,-,named". The matrix and the colour are compared by value, because the player
        // has its own copies of them.
        seen.push_back(
            std::string(bundle->fillMatrix && *bundle->fillMatrix == slant ? "matrix" : "-") +
            (bundle->url && bundle->url->fillColor && *bundle->url->fillColor == replacement ? ",url" : ",-") + "," +
            std::string(bundle->name.begin(), bundle->name.begin() + 5));
    });
    EXPECT_EQ(played.result, UDIRC_OK);
    EXPECT_THAT(seen, ElementsAre("matrix,url,named"));
}

// A lens's children apply in their order, those of a lens nested in it among them: the last fill is the bundle's.
TEST(TaggedPlayer, ALensAppliesTheFillsOfItsNestedLensesInTheirPlace) {
    const CLR_COLORSPEC first = CLR_COLORSPEC::MakeRGB(200, 0, 0);
    const CLR_COLORSPEC last = CLR_COLORSPEC::MakeRGB(0, 0, 200);
    for (const bool nestedFirst : {true, false}) {
        // In both passes the colour called last belongs to the fill that comes last in the order
        // of the tree. First the nested lens precedes the outer fill, then it follows it. A player
        // that applied all nested children before or after the direct ones would get one of the
        // passes wrong.
        TOV_VISUAL_FILL inner(false, false);
        inner.GetFill() = TOV_FILL(nestedFirst ? first : last);
        TOV_VISUAL_LENS nested(false, true, false);
        // Children are added by address and are objects on the stack. Each is declared before the
        // lens that lists it, so it is destroyed after that lens.
        nested.GetChildrenWrite()->push_back(&inner);
        TOV_VISUAL_FILL outer(false, false);
        outer.GetFill() = TOV_FILL(nestedFirst ? last : first);
        TOV_VISUAL_LENS lens(false, true, false);
        if (nestedFirst)
            lens.GetChildrenWrite()->assign({&nested, &outer});
        else
            lens.GetChildrenWrite()->assign({&outer, &nested});
        std::vector<tagPOINT> points{{0, 0}, {100, 0}, {100, 100}, {0, 0}};
        std::vector<NODETYPE> types{0x0C, 0x44, 0x44, 0x48};
        const WrittenFile file = WriteFile({}, [&](IUDI& port) {
            // The bundle gets no fill of its own, so a primary fill found on the played curve can
            // only come from the fills inside the lens.
            DISPATTRIB bundle;
            bundle.LeaveSimpleForm();
            bundle.CurrentVisuals().push_back(&lens);
            UDI_POLYCURVE curve(&bundle, static_cast<uint32_t>(points.size()), points.data(), types.data(), nullptr,
                                nullptr);
            port.ObjectConductor(UDIMSG_POLYCURVE, &curve);
        });
        ASSERT_EQ(file.destroyResult, UDIRC_OK);
        const Playback played = PlayFile(file.bytes);
        ASSERT_EQ(played.result, UDIRC_OK);
        const auto curves = played.log->Only(UDIMSG_POLYCURVE);
        ASSERT_EQ(curves.size(), 1u);
        ASSERT_TRUE(curves[0].fill) << nestedFirst;
        EXPECT_EQ(curves[0].fill->GetUniform().color, last) << nestedFirst;
    }
}

// Through the visual filter, a host that takes halos but not other visuals gets the halo as a shape of its own, then
// the shape that a fill visual of the holder's, which it refuses, draws of itself, and last the plain shape with its
// simple fill and outline. Played back, each of these is drawn once.
TEST(TaggedRecorder, EachLayerThatTheVisualFilterSendsIsStoredOnce) {
    // The callback gets the answer that would otherwise hold and may replace it. Questions about
    // anything but visuals keep their answer; for visuals it says 1 for a halo and 0 for every
    // other kind, which a dynamic_cast to the halo type decides.
    const auto takesHalos = [](void*, uint32_t effect, void* argument, uint32_t answer) -> uint32_t {
        if (effect != UDIEFFECT_VISUAL)
            return answer;
        return dynamic_cast<const TOV_VISUAL_HALO*>(static_cast<const TOV_VISUAL*>(argument)) ? 1 : 0;
    };
    const CLR_COLORSPEC red = CLR_COLORSPEC::MakeRGB(200, 0, 0);
    const TOV_FILL fill(red);
    const TOV_OUTLINE outline(CLR_COLORSPEC::MakeRGB(0, 0, 200), 400);
    TOV_VISUAL_HALO halo;
    // No colour is set on this visual, yet its layer is expected to read as "fill " and not "other
    // fill ", which means that it has to come back in the red of the bundle.
    TOV_VISUAL_FILL own(false, false);
    std::vector<tagPOINT> points{{0, 0}, {4000, 0}, {4000, 4000}, {0, 0}};
    std::vector<NODETYPE> types{0x0C, 0x44, 0x44, 0x48};
    const WrittenFile file = WriteFile({.capabilityCallback = takesHalos}, [&](IUDI& port) {
        DISPATTRIB bundle(&fill, &outline);
        bundle.CurrentVisuals() = {&halo, &own};
        UDI_POLYCURVE curve(&bundle, static_cast<uint32_t>(points.size()), points.data(), types.data(), nullptr,
                            nullptr);
        EXPECT_EQ(port.ObjectConductor(UDIMSG_POLYCURVE, &curve), UDIRC_OK);
        // This is asked while the port still exists, after the curve was sent. It makes sure that
        // the layers were really split by the visual filter and not by some other way through the
        // port.
        EXPECT_TRUE(port.IsThisFilterInChain(UDIPORT_VISUAL));
    });
    ASSERT_EQ(file.destroyResult, UDIRC_OK);
    std::vector<std::string> drawn;
    const Playback played = PlayFile(file.bytes, 0, [&](UDIMSG_TYPE id, void* payload) {
        if (id != UDIMSG_POLYCURVE || !payload)
            return;
        const DISPATTRIB* bundle = static_cast<const UDI_SHAPE*>(payload)->attrib;
        ASSERT_NE(bundle, nullptr);
        // Each played curve is described by what it would draw, in a fixed order: halo, fill,
        // outline. A layer stored twice would add an entry to the list, and one merged into its
        // neighbour would give a combined text such as "halo fill ".
        std::string layers;
        for (const TOV_VISUAL* visual : bundle->CurrentVisuals())
            if (dynamic_cast<const TOV_VISUAL_HALO*>(visual))
                layers += "halo ";
        if (const TOV_FILL* played = bundle->GetPrimaryFill(); played && !played->IsNone())
            layers += played->GetUniform().color == red ? "fill " : "other fill ";
        if (TOVOutlineDraws(bundle->GetPrimaryOutline()))
            layers += "outline ";
        drawn.push_back(layers);
    });
    ASSERT_EQ(played.result, UDIRC_OK);
    EXPECT_THAT(drawn, ElementsAre("halo ", "fill ", "fill outline "));
}

// Bool() yields false and true, so each test of the suite runs twice. The function supplies the
// end of the test's name; gtest requires these to be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Tagged, RoundTrip, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Compressed" : "Stored"; });

/// The rows of a packed bitmap, without header and colour table.
std::vector<uint8_t> BitmapRows(HMEM bitmap) {
    // Only the rows are compared, so a header or colour table that is laid out differently after
    // the trip through an image record does not matter. The offset is checked against the size of
    // the block first, as a larger one would put the start of the range behind its end.
    const vek::LockedBlock block(bitmap);
    const std::optional<vek::DibLayout> layout = vek::ReadDibLayout(block.bytes());
    if (!layout || layout->bitsOffset > block.bytes().size())
        return {};
    return {block.bytes().begin() + static_cast<ptrdiff_t>(layout->bitsOffset), block.bytes().end()};
}

// Row y has its dots at x = y and x = 2 * y: row 3 at 3 and 6, row 8 at 8 and 16. No two rows are
// alike and the pattern is not symmetric, so rows that come back upside down or mirrored are
// noticed. The tiles below are 21 dots wide, which also leaves unused bits at the end of each row.
bool Diagonal(int x, int y) {
    return x == y || x == 2 * y;
}

// The fill of a group's transparency lens gets its resources as any fill: its two-colour tile travels as an image.
TEST(TaggedPlayer, AGroupLensFillKeepsItsTile) {
    const TOV_FILL tiles =
        support::MakeMonoBitmapFill(TovFillType::MonoBitmap, 21, 9, Diagonal, {300, 200, 0, 0, 0, 0});
    for (const bool compressed : {false, true}) {
        const WrittenFile file = WriteFile({.compressed = compressed}, [&](IUDI& port) {
            UDIGROUPLENS group;
            group.lens.kind = LensKind::Bitmap;
            // The lens shares ownership of its fill, so it is given a new copy of the tile fill in
            // each pass, and the original stays untouched for the comparison.
            group.lens.bitmap.SetFill(std::make_shared<TOV_FILL>(tiles));
            EXPECT_EQ(port.ObjectConductor(UDIMSG_BEGINGROUPLENS, &group), UDIRC_OK);
        });
        ASSERT_EQ(file.destroyResult, UDIRC_OK);
        std::vector<uint8_t> rows;
        const Playback played = PlayFile(file.bytes, 0, [&](UDIMSG_TYPE id, void* payload) {
            // The cast alone reads nothing, so it may stand before the test of the id; the payload
            // is followed only after the id has matched. The fill is looked at only once the lens
            // is known to be a transparency. If any of the conditions fails, rows stays empty and
            // the comparison below reports it.
            const auto* group = static_cast<UDIGROUPLENS*>(payload);
            if (id == UDIMSG_BEGINGROUPLENS && group && group->lens.IsTransparency() &&
                group->lens.bitmap.fill->IsMonoBitmap())
                rows = BitmapRows(group->lens.bitmap.fill->GetMonoBitmap().bitmap);
        });
        EXPECT_EQ(played.result, UDIRC_OK);
        EXPECT_EQ(rows, BitmapRows(tiles.GetMonoBitmap().bitmap)) << compressed;
    }
}

// A lens visual's transparency fill gets its resources once, as any fill: its two-colour tile comes back.
TEST(TaggedPlayer, ALensVisualFillKeepsItsTile) {
    const TOV_FILL tiles =
        support::MakeMonoBitmapFill(TovFillType::MonoBitmap, 21, 9, Diagonal, {300, 200, 0, 0, 0, 0});
    const TOV_FILL paint{CLR_COLORSPEC::MakeRGB(10, 200, 30)};
    TOV_LENS lens;
    lens.kind = LensKind::Bitmap;
    lens.bitmap.SetFill(std::make_shared<TOV_FILL>(tiles));
    std::vector<tagPOINT> points{{0, 0}, {100, 0}, {100, 100}, {0, 0}};
    std::vector<NODETYPE> types{0x0C, 0x44, 0x44, 0x48};
    for (const bool compressed : {false, true}) {
        const WrittenFile file = WriteFile({.compressed = compressed}, [&](IUDI& port) {
            // The painted fill is a plain colour and the tile sits in the lens, the third
            // argument. A tile found after the play must therefore have come by way of the lens.
            DISPATTRIB bundle(&paint, nullptr, &lens);
            UDI_POLYCURVE curve(&bundle, static_cast<uint32_t>(points.size()), points.data(), types.data(), nullptr,
                                nullptr);
            EXPECT_EQ(port.ObjectConductor(UDIMSG_POLYCURVE, &curve), UDIRC_OK);
        });
        ASSERT_EQ(file.destroyResult, UDIRC_OK);
        std::vector<uint8_t> rows;
        const Playback played = PlayFile(file.bytes, 0, [&](UDIMSG_TYPE id, void* payload) {
            const auto* curve = static_cast<UDI_POLYCURVE*>(payload);
            // The ternary keeps the attributes of other messages from being read as those of a
            // curve. A curve without a simple lens gives null as well, and then rows stays empty
            // and the comparison fails.
            const TOV_LENS* kept = id == UDIMSG_POLYCURVE && curve ? SimpleLensOrNull(curve->attrib) : nullptr;
            if (kept && kept->IsTransparency() && kept->bitmap.fill->IsMonoBitmap())
                rows = BitmapRows(kept->bitmap.fill->GetMonoBitmap().bitmap);
        });
        EXPECT_EQ(played.result, UDIRC_OK) << compressed;
        EXPECT_EQ(rows, BitmapRows(tiles.GetMonoBitmap().bitmap)) << compressed;
    }
}

// Two pages are recorded, then read in two ways: a player handle answers the page count and sizes
// without playing, and PlayFile plays each page alone. Page numbers start at 1, and a number past
// the last page is answered with UDIRC_NOPAYLOAD both times.
TEST(TaggedPlayer, PagesPlayAloneAndAnswerTheirSizes) {
    // The second page's background is a two-colour tile, whose image record comes before the page.
    const TOV_FILL tiles =
        support::MakeMonoBitmapFill(TovFillType::MonoBitmap, 21, 9, Diagonal, {300, 200, 0, 0, 0, 0});
    const WrittenFile file = WriteFile({}, [&](IUDI& port) {
        for (const int32_t width : {1001, 2000}) {
            UDIBeginPageStruct page;
            page.width = width;
            page.height = 501;
            // The page takes a pointer to a fill that is not const, while tiles is const, hence
            // the cast. The port may read through it but must not write, since changing a const
            // object is undefined.
            if (width == 2000)
                page.fill = const_cast<TOV_FILL*>(&tiles);
            port.ObjectConductor(UDIMSG_BEGINPAGE, &page);
            port.ObjectConductor(UDIMSG_ENDPAGE, nullptr);
        }
    });
    BUDIINTERFACE* handle = BUDI_StartPlayer(TamUtils::MemStream::OpenOnRef(file.bytes), nullptr, nullptr, nullptr);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(BUDI_GetPageCount(handle), 2);
    tagRECT size{};
    EXPECT_EQ(BUDI_GetTruePageSize(handle, 1, &size), UDIRC_OK);
    // The box is centred on the origin and made of halves rounded down: 1001 / 2 is 500 and 501 /
    // 2 is 250. An odd page therefore comes out one unit smaller, 1000 by 500, while the page of
    // width 2000 keeps its full width.
    EXPECT_EQ(size, (tagRECT{-500, 250, 500, -250}));
    EXPECT_EQ(BUDI_GetTruePageSize(handle, 2, &size), UDIRC_OK);
    EXPECT_EQ(size, (tagRECT{-1000, 250, 1000, -250}));
    EXPECT_EQ(BUDI_GetTruePageSize(handle, 3, &size), UDIRC_NOPAYLOAD);
    BUDI_TermPlayer(handle);

    // The second page is played first, by a PlayFile of its own, so its image record must be found
    // without the first page having been played before.
    for (const int page : {2, 1}) {
        int32_t width = 0;
        std::vector<uint8_t> rows;
        const Playback played = PlayFile(file.bytes, page, [&](UDIMSG_TYPE id, void* payload) {
            if (id != UDIMSG_BEGINPAGE)
                return;
            const auto* begun = static_cast<UDIBeginPageStruct*>(payload);
            width = begun->width;
            if (begun->fill && begun->fill->IsMonoBitmap())
                rows = BitmapRows(begun->fill->GetMonoBitmap().bitmap);
        });
        EXPECT_EQ(played.result, UDIRC_OK);
        EXPECT_EQ(width, page == 1 ? 1001 : 2000);
        // The tile comes back row for row, in the order in which the bitmap stores them.
        if (page == 2) {
            EXPECT_EQ(rows, BitmapRows(tiles.GetMonoBitmap().bitmap));
        }
        // Exactly one begin-page shows that the other page was left out, not merely played before
        // or after the one asked for.
        EXPECT_EQ(played.log->Only(UDIMSG_BEGINPAGE).size(), 1u);
    }
    EXPECT_EQ(PlayFile(file.bytes, 3).result, UDIRC_NOPAYLOAD);
}

// The player installs its callbacks in the port before a play and puts the old ones back after it.
// This test makes the port answer the putting back in three ways and checks what the play answers:
// only a real failure is passed on, while UDIRC_NOTHANDLED counts as success.
TEST(TaggedPlayer, APlayAnswersWhatThePortSaysToItsCallbacksComingBack) {
    const WrittenFile file = WriteFile({}, [](IUDI& port) {
        UDIBeginPageStruct page;
        port.ObjectConductor(UDIMSG_BEGINPAGE, &page);
        port.ObjectConductor(UDIMSG_ENDPAGE, nullptr);
    });
    // A port that leaves the callbacks to a child it does not have has still played the whole file.
    const struct {
        // The first value is what the port answers when its callbacks are put back, the second
        // what the play is then expected to return.
        UDI_RC restoring;
        UDI_RC played;
    } cases[] = {{UDIRC_OK, UDIRC_OK}, {UDIRC_NOTHANDLED, UDIRC_OK}, {UDIRC_FAILED, UDIRC_FAILED}};
    for (const auto& [restoring, played] : cases) {
        for (const int page : {0, 1}) {
            auto* backEnd = new support::RecordingBackEnd;
            // The last argument picks which of the callback messages gets the answer, and it
            // depends on the kind of play: 1 for the whole file, 3 for a single page. If the
            // player comes to send this message more or less often, these numbers have to follow.
            backEnd->script.FailAt(UDIMSG_SETCALLBACKDATA, restoring, page == 0 ? 1 : 3);
            const udi::PortPtr port(UDICreatePort(backEnd, {}));
            BUDIINTERFACE* handle =
                BUDI_StartPlayer(TamUtils::MemStream::OpenOnRef(file.bytes), nullptr, nullptr, nullptr);
            ASSERT_NE(handle, nullptr);
            EXPECT_EQ(page == 0 ? BUDI_PlayFile(handle, port.get()) : BUDI_PlayPage(handle, page, port.get()), played)
                << restoring << " " << page;
            // The page is expected once in every case, also when the play reports a failure,
            // because the answer in question comes after the content has been played.
            EXPECT_EQ(backEnd->log->Only(UDIMSG_BEGINPAGE).size(), 1u);
            BUDI_TermPlayer(handle);
        }
    }
}

// Each file has too many or too few page ends and then one rectangle. The rectangle serves as a
// probe: it is reached only if the player gets past the unbalanced pages, and it is counted to
// show that nested pages do not play it more than once.
TEST(TaggedPlayer, UnbalancedPagesPlayWhole) {
    // The second begin-page opens a page inside the first, and neither is ended; then a stray end-page; then pages
    // nested far deeper than calls may be.
    const auto sendPages = [](int begins, int ends) {
        // The inner lambda takes the two counts by value. All begin-pages are sent before the
        // first end-page, so a count of 500 gives 500 pages opened one inside another.
        return WriteFile({}, [=](IUDI& port) {
            UDIBeginPageStruct page;
            for (int i = 0; i < begins; ++i)
                port.ObjectConductor(UDIMSG_BEGINPAGE, &page);
            for (int i = 0; i < ends; ++i)
                port.ObjectConductor(UDIMSG_ENDPAGE, nullptr);
            TOV_FILL fill(CLR_COLORSPEC::MakeRGB(1, 2, 3));
            DISPATTRIB bundle(&fill, nullptr);
            tagRECT box{0, 10, 10, 0};
            UDI_RECTANGLE rectangle(&bundle, &box, &box);
            port.ObjectConductor(UDIMSG_RECTANGLE, &rectangle);
        });
    };
    for (const auto& [begins, ends] : {std::pair{2, 0}, std::pair{1, 2}, std::pair{0, 1}, std::pair{500, 0}}) {
        // The file is a temporary, which lives until the end of this full expression, so its bytes
        // are there for the whole play.
        const Playback played = PlayFile(sendPages(begins, ends).bytes);
        EXPECT_EQ(played.result, UDIRC_OK) << begins << " " << ends;
        EXPECT_EQ(played.log->Only(UDIMSG_RECTANGLE).size(), 1u) << begins << " " << ends;
    }
}

// These functions read from the stream directly, without a player. The same stream goes through
// all of them in a row, and after each of the first three the position has to be 0 again, so
// callers can use them in any order and still start a player afterwards.
TEST(TaggedPlayer, KeywordsNotesBoxAndThumbnailAreReadWithoutMovingTheStream) {
    const auto sendThumbnails = [](IUDI& port) {
        uint8_t first[] = {1, 2, 3};
        uint8_t last[] = {9, 8, 7, 6, 5};
        udi::Thumbnail thumbnail{first, 3};
        port.ObjectConductor(UDIMSG_THUMBNAIL, &thumbnail);
        // The same struct is sent again with other data. The later thumbnail is the one that has
        // to be read back, and its different length would show a mix of the two.
        thumbnail = {last, 5};
        port.ObjectConductor(UDIMSG_THUMBNAIL, &thumbnail);
    };
    // These values are given to the recorder as options and not as messages; the callback sends
    // nothing but the thumbnails.
    const WrittenFile file =
        WriteFile({.keywords = u"grün, blau", .notes = u"Notiz", .previewExtent = {1, 9, 8, 2}}, sendThumbnails);
    TamUtils::Stream stream = TamUtils::MemStream::OpenOnRef(file.bytes);
    std::u16string keywords;
    std::u16string notes;
    EXPECT_TRUE(BUDI_GetKeywordsAndNotes(stream, keywords, notes));
    EXPECT_EQ(keywords, u"grün, blau");
    EXPECT_EQ(notes, u"Notiz");
    EXPECT_EQ(stream.GetPosition(), 0u);
    tagRECT box{};
    EXPECT_TRUE(BUDI_GetBBox(stream, box));
    EXPECT_EQ(box, (tagRECT{1, 9, 8, 2}));
    EXPECT_EQ(stream.GetPosition(), 0u);
    std::vector<unsigned char> image;
    EXPECT_TRUE(BUDI_GetThumbnail(stream, image));
    EXPECT_EQ(image, (std::vector<unsigned char>{9, 8, 7, 6, 5}));
    EXPECT_EQ(stream.GetPosition(), 0u);
    EXPECT_TRUE(BUDI_IsBUDI(stream));
    EXPECT_TRUE(BUDI_IsBUDI64(stream));

    // A file without a thumbnail, and a stream that is no display list.
    const WrittenFile bare = WriteFile({}, [](IUDI&) {});
    EXPECT_FALSE(BUDI_GetThumbnail(TamUtils::MemStream::OpenOnRef(bare.bytes), image));
    // This is the smallest RIFF header: the tag, the length 4 with its lowest byte first, and the
    // four letters of the form that this length counts. It passes as a display list but not as one
    // of the tagged 64-bit kind.
    const std::vector<uint8_t> riff{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'Z', 'U', 'L', '1'};
    EXPECT_TRUE(BUDI_IsBUDI(TamUtils::MemStream::OpenOnRef(riff)));
    EXPECT_FALSE(BUDI_IsBUDI64(TamUtils::MemStream::OpenOnRef(riff)));
    // Only the fourth letter differs from the header above. That is enough for the stream to be
    // refused, and starting a player on it gives a null handle.
    const std::vector<uint8_t> other{'R', 'I', 'F', 'X', 4, 0, 0, 0, 'Z', 'U', 'L', '1'};
    EXPECT_FALSE(BUDI_IsBUDI(TamUtils::MemStream::OpenOnRef(other)));
    EXPECT_EQ(BUDI_StartPlayer(TamUtils::MemStream::OpenOnRef(other), nullptr, nullptr, nullptr), nullptr);
}

// The sheet is read back in two ways, by a function that needs only the stream and by the message
// that a play sends. The colour context is never sent as a message here: it is a parameter of the
// recorder, and the player has to announce it to the port by itself.
TEST(TaggedPlayer, ColourContextAndStyleSheetComeBack) {
    ColorSystem::ColorContext context;
    Json::Value styles;
    ASSERT_TRUE(Json::Parse(R"({"Accent":{"rgb":[10,20,30]},"Base":"paper"})", styles));
    TamClr::ColorStyleSheet sheet;
    ASSERT_TRUE(sheet.ImportJson(styles));
    std::vector<uint8_t> bytes;
    UDI_BUDI_PORT_PARAM params;
    params.stream = TamUtils::MemStream::CreateOnRef(bytes);
    params.coordinateForm = UDI_BUDI_PORT_PARAM::kTagged64;
    params.colorContext = &context;
    IUDI* port = UDICreatePort(UDIPORT_RECORDER, &params, {});
    ASSERT_NE(port, nullptr);
    UDI_COLORSTYLESHEET record{&sheet};
    EXPECT_EQ(port->ObjectConductor(UDIMSG_COLORSTYLESHEET, &record), UDIRC_OK);
    // The bytes are used only after the port has been destroyed, and the test stops if that fails,
    // since a recorder may report a failed write as late as here.
    ASSERT_EQ(UDIDestroyPort(port), UDIRC_OK);

    // The caller owns the sheet that is returned, so it goes straight into a unique_ptr.
    const std::unique_ptr<const TamClr::ColorStyleSheet> read(
        BUDI_GetColorStyleSheet(TamUtils::MemStream::OpenOnRef(bytes)));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(*read, sheet);

    std::optional<TamClr::ColorStyleSheet> installed;
    bool sawContext = false;
    const Playback played = PlayFile(bytes, 0, [&](UDIMSG_TYPE id, void* payload) {
        if (id == UDIMSG_COLORSTYLESHEET && payload && static_cast<UDI_COLORSTYLESHEET*>(payload)->sheet)
            installed = *static_cast<UDI_COLORSTYLESHEET*>(payload)->sheet;
        if (id == UDIMSG_SETSOURCECOLORCONTEXT && payload) {
            // All three profiles have to be there at once. The flag is set anew by each such
            // message with a payload, so it tells about the last one.
            const auto& colors = *static_cast<UDI_COLORCONTEXT*>(payload);
            sawContext = colors.hasRgbProfile && colors.hasCmykProfile && colors.hasGrayProfile;
        }
    });
    EXPECT_EQ(played.result, UDIRC_OK);
    EXPECT_TRUE(sawContext);
    ASSERT_TRUE(installed);
    EXPECT_EQ(*installed, sheet);
}

// A style sheet message without a sheet is recorded too, with an empty text; played back it takes the sheet away
// again, and a caller's sheet stands for it as for any other. A port that answers for the sheet decides, also for
// none.
TEST(TaggedPlayer, AStyleSheetRecordWithoutSheetInstallsNoneOrTheCallers) {
    Json::Value styles;
    ASSERT_TRUE(Json::Parse(R"({"Accent":{"rgb":[10,20,30]}})", styles));
    TamClr::ColorStyleSheet sheet;
    ASSERT_TRUE(sheet.ImportJson(styles));
    const WrittenFile file = WriteFile({}, [&](IUDI& port) {
        // The cast gives both elements of the list the same type; a bare nullptr beside the
        // pointer would leave the loop's list without a type that can be deduced.
        for (TamClr::ColorStyleSheet* sent : {&sheet, static_cast<TamClr::ColorStyleSheet*>(nullptr)}) {
            UDI_COLORSTYLESHEET record{sent};
            EXPECT_EQ(port.ObjectConductor(UDIMSG_COLORSTYLESHEET, &record), UDIRC_OK);
        }
    });
    ASSERT_EQ(file.destroyResult, UDIRC_OK);

    TamClr::ColorStyleSheet caller;
    struct Case {
        const char* name;
        const TamClr::ColorStyleSheet* given;
        // When this is set, the port answers the request for the style sheet itself, and its
        // answer goes before the caller's sheet.
        bool portAnswers;  ///< With no sheet.
    };
    const Case cases[] = {
        {"the file's sheets", nullptr, false},
        {"the caller's sheet", &caller, false},
        {"a port that answers with none", &caller, true},
    };
    for (const auto& [name, given, portAnswers] : cases) {
        SCOPED_TRACE(name);
        // Each sheet as it was installed: its address and a copy, which outlive the player.
        std::vector<std::pair<const TamClr::ColorStyleSheet*, std::optional<TamClr::ColorStyleSheet>>> installed;
        auto* backEnd = new support::RecordingBackEnd;
        backEnd->script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
            if (id != UDIMSG_COLORSTYLESHEET || !payload)
                return;
            const TamClr::ColorStyleSheet* sent = static_cast<UDI_COLORSTYLESHEET*>(payload)->sheet;
            // A message without a sheet is kept too, as a null address with an empty copy, so that
            // the number of messages can be checked as well as their content.
            installed.emplace_back(sent, sent ? std::optional(*sent) : std::nullopt);
        };
        // The handler returns 1 to say that it has answered, and writes a null sheet as that
        // answer. The player has to tell this apart from a port that does not answer at all, for
        // which the caller's sheet would be used.
        if (portAnswers)
            backEnd->script.requests[UDIREQ_COLORSTYLESHEET] = [](void* a, void*) {
                *static_cast<TamClr::ColorStyleSheet**>(a) = nullptr;
                return int64_t{1};
            };
        const udi::PortPtr port(UDICreatePort(backEnd, {}));
        BUDIINTERFACE* handle = BUDI_StartPlayer(TamUtils::MemStream::OpenOnRef(file.bytes), nullptr, given, nullptr);
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(BUDI_PlayFile(handle, port.get()), UDIRC_OK);
        BUDI_TermPlayer(handle);
        // Every case gives two messages, one for each record, whichever sheet is chosen. The
        // player is closed by now, so the addresses kept from it are compared but never followed.
        ASSERT_EQ(installed.size(), 2u);
        if (portAnswers) {
            EXPECT_EQ(installed[0].first, nullptr);
            EXPECT_EQ(installed[1].first, nullptr);
        } else if (given) {
            // The caller's sheet is recognised by its address, since the player has to pass on
            // that very object. It also takes the place of the second record, which has no sheet.
            EXPECT_EQ(installed[0].first, given);
            EXPECT_EQ(installed[1].first, given);
        } else {
            // The address of a sheet that the player read from the file is not known to the test,
            // so here the copy is compared by value. The second record must then install none.
            EXPECT_EQ(installed[0].second, sheet);
            EXPECT_EQ(installed[1].first, nullptr);
        }
    }
}

// Our writer keeps a style sheet in a record of its own; a message record of it, here made of a document property
// whose name is the sheet's text, plays as well.
TEST(TaggedPlayer, AStyleSheetMessageRecordPlays) {
    Json::Value styles;
    ASSERT_TRUE(Json::Parse(R"({"Accent":{"rgb":[10,20,30]}})", styles));
    TamClr::ColorStyleSheet sheet;
    ASSERT_TRUE(sheet.ImportJson(styles));
    // The text is written in its compact form and turned from UTF-8 into UTF-16, because the
    // property payload that carries it takes UTF-16 strings.
    const std::u16string text = TamUtils::DataEncoding::Utf8Decode(Json::ValueToString(styles, false));
    WrittenFile file = WriteFile({}, [&](IUDI& port) {
        UDI_DOC_PROPERTY property{text.c_str(), u""};
        // The property payload is sent under message number 56, which serves only to make the
        // record easy to find in the file and change.
        port.ObjectConductor(static_cast<UDIMSG_TYPE>(56), &property);
    });
    ASSERT_EQ(file.destroyResult, UDIRC_OK);
    // The first four bytes are the number 56 with its lowest byte first. The search needs the
    // record to lie in the file as plain bytes, so the file is written without asking for
    // compression.
    const std::vector<uint8_t> body{56, 0, 0, 0, 1, 0, 0, 0, 0};
    const auto found = std::ranges::search(file.bytes, body);
    ASSERT_FALSE(found.empty());
    // Overwriting one byte turns the record into a style sheet message. This works as long as the
    // id fits into that byte, as the other three stay 0. The search result has been checked
    // before, because front() of an empty range is undefined.
    found.front() = UDIMSG_COLORSTYLESHEET;

    std::optional<TamClr::ColorStyleSheet> installed;
    const Playback played = PlayFile(file.bytes, 0, [&](UDIMSG_TYPE id, void* payload) {
        if (id == UDIMSG_COLORSTYLESHEET && payload && static_cast<UDI_COLORSTYLESHEET*>(payload)->sheet)
            installed = *static_cast<UDI_COLORSTYLESHEET*>(payload)->sheet;
    });
    EXPECT_EQ(played.result, UDIRC_OK);
    // A record that the player does not understand might be passed over without an error, so the
    // count of skipped ones is checked beside the result.
    EXPECT_EQ(played.skipped, 0);
    ASSERT_TRUE(installed);
    EXPECT_EQ(*installed, sheet);
}

// Messages that are recorded by reading their payload must refuse a null one with an answer of
// their own. The refusal is not an error of the file: it still closes with success and plays, and
// the refused mesh leaves nothing in it.
TEST(TaggedRecorder, MessagesMadeFromTheirPayloadsRefuseNone) {
    const WrittenFile file = WriteFile({}, [](IUDI& port) {
        for (const uint32_t id : {101, 113, 115, 122, 143})
            EXPECT_EQ(port.ObjectConductor(static_cast<UDIMSG_TYPE>(id), nullptr), UDIRC_NOPAYLOAD) << id;
        // A mesh is stored through its model.
        CMeshDrawing withoutModel;
        EXPECT_EQ(port.ObjectConductor(UDIMSG_MESHOBJECT, &withoutModel), UDIRC_NOPAYLOAD);
    });
    EXPECT_EQ(file.destroyResult, UDIRC_OK);
    const Playback played = PlayFile(file.bytes);
    EXPECT_EQ(played.result, UDIRC_OK);
    EXPECT_TRUE(played.log->Only(UDIMSG_MESHOBJECT).empty());
}

// A mesh drawing is recorded from its model and its contour. Each played mesh is turned into one
// line of text, so a single comparison covers the number of messages, their order and what each
// one carries.
TEST(TaggedPlayer, MeshesComeBackWithTheirModelAndARenderForm) {
    WCoonsPatchMesh mesh = support::MeshOver(support::PixelGrid::Box(0, 0, 50, 40), {3, 2});
    support::PaintMotley(mesh);
    const std::vector<tagPOINT> contour{{0, 0}, {5000, 0}, {5000, 4000}, {0, 0}};
    const std::vector<NODETYPE> types{0x0C, 0x44, 0x44, 0x48};
    tagRECT box{0, 4000, 5000, 0};
    const WrittenFile file = WriteFile({}, [&](IUDI& port) {
        CMeshDrawing drawing(nullptr, nullptr, &mesh, {contour.data(), types.data(), contour.size()}, &box);
        EXPECT_EQ(port.ObjectConductor(UDIMSG_MESHOBJECT, &drawing), UDIRC_OK);
        // Another kind of mesh payload carries no mesh.
        UDI_MESHOBJECTDATA plain;
        EXPECT_EQ(port.ObjectConductor(UDIMSG_MESHOBJECT, &plain), UDIRC_OK);
    });
    ASSERT_EQ(file.destroyResult, UDIRC_OK);
    std::vector<std::string> seen;
    const Playback played = PlayFile(file.bytes, 0, [&](UDIMSG_TYPE id, void* payload) {
        if (id != UDIMSG_MESHOBJECT)
            return;
        const auto* read = static_cast<UDI_MESHOBJECTDATA*>(payload);
        if (!read) {
            seen.push_back("none");
            return;
        }
        // For the drawing above this begins with "4+render": 4 is the number of contour points,
        // and the rest says that the player supplied a mesh for rendering beside the model.
        std::string text = std::to_string(read->count) + (read->renderMesh ? "+render" : "");
        if (read->model) {
            text += ";" + std::to_string(read->model->GetHorizontalGridSize()) + "x" +
                    std::to_string(read->model->GetVerticalGridSize());
            CLR_COLORSPEC color;
            CLR_COLORSPEC original;
            // Both models have to answer for the patch at {1, 1} before the colours are compared.
            // If either does not, the text says "other colour", so two colours that were never
            // filled in cannot pass as equal.
            const bool both = read->model->GetColor({1, 1}, &color) && mesh.GetColor({1, 1}, &original);
            text += both && color == original ? ";same colour" : ";other colour";
        }
        seen.push_back(text);
    });
    EXPECT_EQ(played.result, UDIRC_OK);
    // The grid size is asked of the original mesh and not written out, so the expected text
    // follows the mesh that was recorded. The plain payload comes back as a message with a null
    // payload, hence "none".
    EXPECT_THAT(seen, ElementsAre("4+render;" + std::to_string(mesh.GetHorizontalGridSize()) + "x" +
                                      std::to_string(mesh.GetVerticalGridSize()) + ";same colour",
                                  "none"));
}

// The struct on the stack was never returned by BUDI_StartPlayer, so it stands for a handle that
// is not a player's. Such a handle and a null one are answered with fixed values, UDIRC_FAILED or
// -1 for counts, and the null ports beside them are not reached.
TEST(TaggedPlayer, InvalidHandlesGetFixedAnswers) {
    BUDIINTERFACE fake{};
    tagRECT rect{};
    // The value starts at 5 so that the 0 expected below can only have been written by the call:
    // the result is cleared even when the call fails. The call before it passes null there, which
    // must be accepted too.
    int text = 5;
    EXPECT_EQ(BUDI_PlayFile(&fake, nullptr), UDIRC_FAILED);
    EXPECT_EQ(BUDI_PlayPage(nullptr, 1, nullptr), UDIRC_FAILED);
    EXPECT_EQ(BUDI_GetPageCount(&fake), -1);
    EXPECT_EQ(BUDI_GetSkippedTagCount(nullptr), -1);
    EXPECT_EQ(BUDI_GetExtents(&fake, 0, &rect), UDIRC_FAILED);
    EXPECT_EQ(BUDI_CheckTextInZUL(&fake, nullptr, nullptr), UDIRC_FAILED);
    EXPECT_EQ(BUDI_CheckTextInZUL(&fake, &text, nullptr), UDIRC_FAILED);
    EXPECT_EQ(text, 0);
    // Closing a handle that is no player's has to leave it alone. This one is a local variable, so
    // an attempt to free it would break the test.
    BUDI_TermPlayer(&fake);
}

}  // namespace

namespace {

// The id that is sent needs 33 bits. Of 0x1'2345'6789 the upper half is 1 and the lower half
// 0x2345'6789, and only the lower one is expected back, so ids that differ just above bit 31
// become equal in a file.
TEST(TaggedPlayer, TextOnAPathKeepsOnlyTheLowHalfOfItsPathId) {
    const WrittenFile file = WriteFile({}, [](IUDI& port) {
        UDIBEGINTEXTONAPATH path;
        path.pathId = 0x1'2345'6789;
        port.ObjectConductor(UDIMSG_BEGINTEXTONAPATH, &path);
    });
    // The value starts at 0, so a message that does not come back, or comes back without a
    // payload, fails the last check.
    uint64_t read = 0;
    const Playback played = PlayFile(file.bytes, 0, [&](UDIMSG_TYPE id, void* payload) {
        if (id == UDIMSG_BEGINTEXTONAPATH && payload)
            read = static_cast<UDIBEGINTEXTONAPATH*>(payload)->pathId;
    });
    EXPECT_EQ(played.result, UDIRC_OK);
    EXPECT_EQ(read, 0x2345'6789u);
}

}  // namespace
