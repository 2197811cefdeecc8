// Files that the classic recorder writes, opened through the exported calls and played back whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "displaylist/play/play_support.h"
#include "displaylist/record/recorder.h"
#include "support/platform/paths.h"
#include "support/platform/temp_folder.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/clipping_region.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/fill/hatch.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/outline/wideline.h"
#include "vekgfx/core/payload/color_context.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/displaylist/interface.h"
#include "vekgfx/fill/user_functions.h"
#include "vekgfx/port/effect_id.h"
#include "vekgfx/port/message_id.h"
#include "vekgfx/port/region.h"
#include "vekgfx/port/request_id.h"
#include "vekplatform/curve/node.h"

namespace {

// Each test runs for both coordinate forms of the file. Lengths are in units of which 254 make a
// thousandth of an inch, so 254000 is one inch; many sizes are multiples of 254 because the short
// form keeps whole thousandths.
class ClassicRoundTrip : public ::testing::TestWithParam<uint32_t> {};

TEST_P(ClassicRoundTrip, TheRecordersFileOpensAndPlaysItsShapesBack) {
    std::vector<uint8_t> bytes;
    UDI_BUDI_PORT_PARAM params = classic_test::ParamsFor(bytes, GetParam());
    auto recorder = std::make_unique<CBUDIRecorder>(params);

    // One pen with a plain nib and one whose nib is turned and moved, so that both kinds of stored transform occur.
    TOV_FILL fill(CLR_COLORSPEC::MakeRGB(200, 40, 40));
    TOV_OUTLINE plain(CLR_COLORSPEC::MakeRGB(0, 0, 0), 2540);
    TOV_OUTLINE turned(CLR_COLORSPEC::MakeRGB(0, 0, 255), 5080);
    turned.stretch = 50;
    // A quarter turn with an offset of its own in each direction, so that neither swapped axes nor
    // exchanged offsets can pass unseen.
    turned.penMatrix = {0.0, -1.0, 2540.0, 1.0, 0.0, -5080.0};
    tagRECT box{0, 254000, 254000, 0};
    // Fill and box stay the same for both shapes, so the pen is the only thing that differs
    // between the two records.
    for (TOV_OUTLINE* outline : {&plain, &turned}) {
        DISPATTRIB bundle(&fill, outline);
        UDI_RECTANGLE shape(&bundle, 127000, 127000, 254000, 254000, 0, 0, &box);
        ASSERT_EQ(recorder->ObjectConductor(UDIMSG_RECTANGLE, &shape), UDIRC_OK);
    }
    ASSERT_EQ(recorder->Destroy(), UDIRC_OK);
    recorder.reset();

    BUDIINTERFACE* player = BUDI_StartPlayer(TamUtils::MemStream::Create(bytes), nullptr, nullptr, nullptr);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(BUDI_GetPageCount(player), 1);
    classic_test::ViewerPort port;
    EXPECT_EQ(BUDI_PlayFile(player, &port), UDIRC_OK);
    // The player must have known every tag in the file; a skipped one would not show in the result
    // of the play.
    EXPECT_EQ(BUDI_GetSkippedTagCount(player), 0);
    BUDI_TermPlayer(player);

    std::vector<TOV_OUTLINE> played;
    for (const support::RecordedMessage& message : port.log->messages) {
        if (message.id == UDIMSG_RECTANGLE && message.outline)
            played.push_back(*message.outline);
    }
    ASSERT_EQ(played.size(), 2u);
    // The tolerance is one thousandth of an inch, the step of the short form.
    EXPECT_NEAR(played[0].width, plain.width, 254);
    // A pen that was sent without a matrix has to come back with the identity and not with one
    // left over from another pen.
    EXPECT_TRUE(played[0].penMatrix.IsIdentity());
    EXPECT_NEAR(played[1].width, turned.width, 254);
    EXPECT_EQ(played[1].stretch, turned.stretch);
    const MATRIX& nib = played[1].penMatrix;
    const MATRIX& sent = turned.penMatrix;
    // All six coefficients are compared by name, so the check does not depend on how the file
    // orders them. The first pair gives the list its element type, which lets the others be
    // written as plain braces.
    for (const auto& [got, want] : {std::pair{nib.m11, sent.m11},
                                    {nib.m12, sent.m12},
                                    {nib.dx, sent.dx},
                                    {nib.m21, sent.m21},
                                    {nib.m22, sent.m22},
                                    {nib.dy, sent.dy}})
        EXPECT_NEAR(got, want, 1e-6);
}

TEST_P(ClassicRoundTrip, LongCurvesAndClipPathsPlayBackWholeAndTooLongOnesFailAlone) {
    // The form changes nothing in what is expected here; it only labels a failure.
    const bool form16 = GetParam() == UDI_BUDI_PORT_PARAM::kCoordinates16;
    std::vector<uint8_t> bytes;
    UDI_BUDI_PORT_PARAM params = classic_test::ParamsFor(bytes, GetParam());
    auto recorder = std::make_unique<CBUDIRecorder>(params);
    // Points on whole thousandths of an inch, which both forms keep exactly.
    const auto pathOf = [](uint32_t count, std::vector<tagPOINT>& points, std::vector<NODETYPE>& types) {
        // Both vectors are rebuilt from the count alone, so the check after the play can make the
        // expected path again without having kept it.
        points.resize(count);
        types.assign(count, 0x01);
        types[0] = 0x00;
        // The points run in rows of 1000, a thousandth of an inch apart. Point 2345 lies at (345 *
        // 254, 2 * 254) = (87630, 508), so a lost or repeated point shifts all that follow and
        // cannot go unnoticed.
        for (uint32_t i = 0; i < count; ++i)
            points[i] = {static_cast<int32_t>(i % 1000) * 254, static_cast<int32_t>(i / 1000) * 254};
    };
    std::vector<tagPOINT> clipPoints;
    std::vector<NODETYPE> clipTypes;
    pathOf(5000, clipPoints, clipTypes);
    clipTypes.back() |= 0x08;
    // The region is given pointers into the two vectors, which are therefore left unchanged from
    // here on.
    UDIRGN region = UDIRGN::OverPath({clipPoints.data(), clipTypes.data(), static_cast<uint32_t>(clipPoints.size())});
    UDI_CLIPPINGREGION clip;
    clip.region = &region;
    ASSERT_EQ(recorder->ObjectConductor(UDIMSG_ADDCLIPPINGREGION, &clip), UDIRC_OK);
    // The largest count that is accepted is 65535, the most that 16 bits can hold. The refused
    // 65536 stands before it so that a long curve is also recorded after a failure.
    const uint32_t counts[] = {3358, 3359, 6045, 40000, 65536, 65535};
    // The box fits the longest path: columns up to 999 and, for point 65535, row 65.
    tagRECT box{0, 65 * 254, 999 * 254, 0};
    for (const uint32_t count : counts) {
        std::vector<tagPOINT> points;
        std::vector<NODETYPE> types;
        pathOf(count, points, types);
        UDI_POLYCURVE curve(nullptr, count, points.data(), types.data(), &box);
        // Only the curve that is too long is refused; the test goes on recording with the same
        // recorder after it.
        EXPECT_EQ(recorder->ObjectConductor(UDIMSG_POLYCURVE, &curve), count > 65535 ? UDIRC_WRITEFAILED : UDIRC_OK)
            << count;
    }
    UDI_RECTANGLE after(nullptr, 127000, 127000, 254000, 254000, 0, 0, &box);
    ASSERT_EQ(recorder->ObjectConductor(UDIMSG_RECTANGLE, &after), UDIRC_OK);
    // The refusal of one curve is remembered, so the end answers a failure although each record
    // after it succeeded. The file is played nevertheless.
    EXPECT_EQ(recorder->Destroy(), UDIRC_WRITEFAILED) << "the first failure";
    recorder.reset();

    classic_test::ViewerPort port;
    classic_test::PlayBack(bytes, port);
    const std::vector<support::RecordedMessage> clips = port.log->Only(UDIMSG_ADDCLIPPINGREGION);
    ASSERT_EQ(clips.size(), 1u);
    // The clip path has 5000 points, and each must come back exactly.
    EXPECT_EQ(clips[0].points, clipPoints) << form16;
    const std::vector<support::RecordedMessage> curves = port.log->Only(UDIMSG_POLYCURVE);
    ASSERT_EQ(curves.size(), std::size(counts) - 1);
    for (size_t i = 0; i < curves.size(); ++i) {
        // The refused count at index 4 left no record, so the indices step over it: the played
        // curve 4 answers to counts[5], which is 65535.
        const uint32_t count = counts[i < 4 ? i : i + 1];
        std::vector<tagPOINT> points;
        std::vector<NODETYPE> types;
        pathOf(count, points, types);
        EXPECT_EQ(curves[i].points, points) << count;
        EXPECT_EQ(curves[i].nodeTypes, types) << count;
    }
    EXPECT_EQ(port.log->Only(UDIMSG_RECTANGLE).size(), 1u) << "the records after a refused curve still play";
}

// Bands and rectangles come back as the kind and with the edges that were recorded. The file names the two band kinds
// the other way round and stores a rectangle from its left edge on; a reader that took the codes as kinds and the
// first value for the top would turn every such clip about the diagonal.
TEST_P(ClassicRoundTrip, ClipBandsAndRectanglesComeBackAsTheyWereRecorded) {
    std::vector<uint8_t> bytes;
    UDI_BUDI_PORT_PARAM params = classic_test::ParamsFor(bytes, GetParam());
    auto recorder = std::make_unique<CBUDIRecorder>(params);
    // Each edge is a multiple of 254, so both forms must return it exactly, and the edges of a
    // region all differ, so an exchange of any two shows.
    const UDIRGN regions[] = {
        UDIRGN::OfXRange(-254, 2540),
        UDIRGN::OfYRange(508, 5080),
        UDIRGN::OfRect({254, 7620, 2540, 1270}),
    };
    for (const UDIRGN& sent : regions) {
        // The payload takes a pointer to a region that may be changed, so it gets a copy and the
        // constant original stays for the comparison.
        UDIRGN region = sent;
        UDI_CLIPPINGREGION clip;
        clip.region = &region;
        clip.mode = kClipModeIntersect;
        ASSERT_EQ(recorder->ObjectConductor(UDIMSG_ADDCLIPPINGREGION, &clip), UDIRC_OK);
        // Each clip is removed before the next is added, so the three are separate records and do
        // not build on one another.
        ASSERT_EQ(recorder->ObjectConductor(UDIMSG_REMOVELASTCLIPPINGREGION, nullptr), UDIRC_OK);
    }
    ASSERT_EQ(recorder->Destroy(), UDIRC_OK);
    recorder.reset();

    classic_test::ViewerPort port;
    classic_test::PlayBack(bytes, port);
    const std::vector<support::RecordedMessage> clips = port.log->Only(UDIMSG_ADDCLIPPINGREGION);
    ASSERT_EQ(clips.size(), std::size(regions));
    for (size_t i = 0; i < clips.size(); ++i) {
        ASSERT_TRUE(clips[i].region) << i;
        // Kind, range and rectangle are compared for each region, also the one that its kind does
        // not use, so leftovers from another clip would be found.
        EXPECT_EQ(clips[i].region->kind, regions[i].kind) << i;
        EXPECT_EQ(clips[i].region->range, regions[i].range) << i;
        EXPECT_EQ(clips[i].region->rect, regions[i].rect) << i;
        EXPECT_EQ(clips[i].clipMode, kClipModeIntersect) << i;
    }
}

/// The picture of a pattern: a square of the colour that its data names, counting how often it is drawn.
struct Pictures {
    // The signature is that of the drawVector callback: `target` is the port to draw to, `data`
    // the pattern's handle and `user` the Pictures object that was set as user data.
    static int Draw(void* target, void* data, void* user) {
        auto& pictures = *static_cast<Pictures*>(user);
        ++pictures.drawn;
        // The handle is no address but a number from 0 to 255 that becomes the red of the square.
        // A handle of 200 gives RGB (200, 0, 0), which lets the test tell from the colour which
        // picture was played.
        const auto shade = static_cast<uint8_t>(reinterpret_cast<uintptr_t>(data));
        TOV_FILL fill(CLR_COLORSPEC::MakeRGB(shade, 0, 0));
        DISPATTRIB bundle(&fill, nullptr);
        tagRECT box{0, 2540, 2540, 0};
        UDI_RECTANGLE square(&bundle, 1270, 1270, 2540, 2540, 0, 0, &box);
        return static_cast<IUDI*>(target)->ObjectConductor(UDIMSG_RECTANGLE, &square) == UDIRC_OK;
    }
    int drawn = 0;
};

/// Draws the picture of each pattern fill that it gets through the callbacks that the player installs.
class PatternViewer : public classic_test::ViewerPort {
public:
    // A picture is drawn to this same port, so its square comes back through this method while
    // drawVector is still running. That square has a uniform fill and adds no matrix, and the log
    // gets it right after the shape that it belongs to.
    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override {
        const UDI_RC result = ViewerPort::ObjectConductor(id, payload);
        if (id != UDIMSG_RECTANGLE)
            return result;
        const DISPATTRIB* bundle = static_cast<UDI_RECTANGLE*>(payload)->attrib;
        const TOV_FILL* fill = bundle->GetPrimaryFill();
        // An entry is added for each patterned shape, an empty one when there is no matrix, so
        // that the index here is the index of the fill.
        if (fill && fill->GetType() != TovFillType::Uniform)
            fillMatrices.push_back(bundle->fillMatrix ? std::optional<MATRIX>(*bundle->fillMatrix) : std::nullopt);
        if (fill && fill->GetPicture() && m_callbacks.drawVector)
            pictures += m_callbacks.drawVector(this, fill->GetPicture()->data, m_callbacks.userData);
        return result;
    }
    int pictures = 0;
    std::vector<std::optional<MATRIX>> fillMatrices;
};

TEST_P(ClassicRoundTrip, PatternAndPostScriptFillsComeBackWithTheirPictures) {
    const bool form16 = GetParam() == UDI_BUDI_PORT_PARAM::kCoordinates16;
    std::vector<uint8_t> bytes;
    UDI_BUDI_PORT_PARAM params = classic_test::ParamsFor(bytes, GetParam());
    Pictures pictures;
    // The recorder gets the callbacks with its parameters, since it has to draw each picture into
    // the file itself.
    params.callbacks.drawVector = &Pictures::Draw;
    params.callbacks.userData = &pictures;
    auto recorder = std::make_unique<CBUDIRecorder>(params);

    // Two calls with the same type and shade give fills that are equal in all that is set here,
    // handle included; that is what lets the recorder store their picture once.
    const auto pattern = [](TovFillType type, uintptr_t shade) {
        TOV_FILL fill;
        fill.SetType(type);
        TOV_VECTORFILL& picture = *fill.GetPicture();
        picture.data = reinterpret_cast<HMEM>(shade);
        picture.tiling = {50800, 25400, 10, 20, 30, TOV_TILING::kOffsetColumns | TOV_TILING::kMirrorBoth};
        picture.mappingRect = {0, 2540, 2540, 0};
        // This is larger than the mapping rectangle by 254 on each side, so the two cannot be
        // confused when they come back.
        picture.contentRect = {-254, 2794, 2794, -254};
        return fill;
    };
    TOV_FILL texture = pattern(TovFillType::Texture, 90);
    TOV_TXRINFO& info = texture.GetTexture().info;
    info.id = 1;
    info.hostValues = {7, 9};
    // The first and third names are set and the second is left out, so a reader that closed the
    // gap would be found out.
    std::ranges::copy(std::u16string_view(u"Stone"), info.names[0].begin());
    std::ranges::copy(std::u16string_view(u"Light"), info.names[2].begin());
    info.parameterCount = 2;
    info.parameters[0] = {1, 2, 3, 4};
    info.parameters[1] = {5, 6, 7, 8};
    support::TempFolder folder;
    const std::string functions = support::ReadFile(support::SourcePath("data/userproc.ps"));
    folder.Add(u"userproc.ps", {reinterpret_cast<const uint8_t*>(functions.data()), functions.size()});
    ASSERT_EQ(UFNStartupPSUserFnMan(), 1);
    // The guard ends the function manager on each way out, including an ASSERT that returns early.
    // It is declared after the folder and so runs before the folder goes.
    struct Shutdown {
        ~Shutdown() { UFNShutdownPSUserFnMan(); }
    } shutdown;
    TOV_FILL postScript;
    postScript.SetType(TovFillType::PostScript);
    postScript.GetPostScript() = {UFNGetIDFromString(u"F/Bricks"), 3, {150, 3, 25}};
    // The id comes from a lookup by name; were it 0 here, the comparison after the play could pass
    // without a function behind it.
    ASSERT_NE(postScript.GetPostScript().functionId, 0);
    // The first picture twice: it is stored once.
    const std::vector<TOV_FILL> fills = {pattern(TovFillType::Vector, 200), pattern(TovFillType::Vector, 200),
                                         pattern(TovFillType::ColorBitmap, 120), texture, postScript};
    tagRECT box{0, 254000, 254000, 0};
    // The colour bitmap lies on the slant.
    MATRIX slant{0.5, -0.5, 2540.0, 0.5, 0.5, 0.0};
    for (const TOV_FILL& fill : fills) {
        DISPATTRIB bundle(&fill, nullptr);
        // The loop variable is a reference, so comparing addresses finds the one element that gets
        // the matrix.
        if (&fill == &fills[2])
            bundle.fillMatrix = &slant;
        UDI_RECTANGLE shape(&bundle, 127000, 127000, 254000, 254000, 0, 0, &box);
        ASSERT_EQ(recorder->ObjectConductor(UDIMSG_RECTANGLE, &shape), UDIRC_OK);
    }
    // Four of the five fills have a picture, and two of those share the shade 200, so three are
    // drawn: 200, 120 and 90.
    EXPECT_EQ(pictures.drawn, 3);
    ASSERT_EQ(recorder->Destroy(), UDIRC_OK);
    recorder.reset();

    PatternViewer port;
    classic_test::PlayBack(bytes, port);

    // Each shape with its fill, and after each picture the square that the picture drew, in its colour.
    std::vector<TOV_FILL> played;
    std::vector<uint8_t> squares;
    for (const support::RecordedMessage& message : port.log->messages) {
        if (message.id != UDIMSG_RECTANGLE || !message.fill)
            continue;
        // Uniform rectangles can only be the squares of pictures, because none of the recorded
        // fills is uniform.
        if (message.fill->GetType() == TovFillType::Uniform)
            squares.push_back(static_cast<uint8_t>(message.fill->GetUniform().color.GetRed()));
        else
            played.push_back(*message.fill);
    }
    // Playing asks once for each shape with a picture, so the shared one counts twice here
    // although it was recorded once.
    EXPECT_EQ(port.pictures, 4);
    EXPECT_EQ(squares, (std::vector<uint8_t>{200, 200, 120, 90}));
    ASSERT_EQ(played.size(), fills.size());
    // The short form keeps colour bitmaps as vector patterns, and coordinates in thousandths of an inch.
    const std::vector<TovFillType> types = {TovFillType::Vector, TovFillType::Vector,
                                            form16 ? TovFillType::Vector : TovFillType::ColorBitmap,
                                            TovFillType::Texture, TovFillType::PostScript};
    for (size_t i = 0; i < played.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(played[i].GetType(), types[i]);
        // The PostScript fill has no picture, and only its type is checked in this loop.
        const TOV_VECTORFILL* picture = played[i].GetPicture();
        if (!picture)
            continue;
        const TOV_VECTORFILL& sent = *fills[i].GetPicture();
        EXPECT_EQ(picture->tiling, sent.tiling);
        EXPECT_EQ(picture->mappingRect, sent.mappingRect);
        // The short form has no place for this rectangle, so it comes back empty.
        EXPECT_EQ(picture->contentRect, form16 ? tagRECT{} : sent.contentRect);
    }
    // Both uses of the first picture name one procedure.
    EXPECT_EQ(played[0].GetPicture()->data, played[1].GetPicture()->data);
    // The handles that come back need not be the shades that were sent; what counts is that equal
    // pictures share one and different pictures do not.
    EXPECT_NE(played[0].GetPicture()->data, played[2].GetPicture()->data);
    // The long form keeps the matrix that places a fill.
    ASSERT_EQ(port.fillMatrices.size(), fills.size());
    // Only the colour bitmap was sent with a matrix, and only the long form returns it; the other
    // fills must not inherit it.
    for (size_t i = 0; i < fills.size(); ++i)
        EXPECT_EQ(port.fillMatrices[i].has_value(), !form16 && i == 2) << i;
    if (!form16 && port.fillMatrices[2]) {
        EXPECT_NEAR(port.fillMatrices[2]->m12, slant.m12, 1e-9);
        EXPECT_NEAR(port.fillMatrices[2]->dx, slant.dx, 1e-9);
    }
    const TOV_TXRINFO& read = played[3].GetTexture().info;
    EXPECT_EQ(read.hostValues, info.hostValues);
    EXPECT_EQ(read.names, info.names);
    EXPECT_EQ(read.parameterCount, 2);
    EXPECT_EQ(read.parameters[1], info.parameters[1]);
    const TOV_PSFILL& bricks = played[4].GetPostScript();
    EXPECT_EQ(bricks.functionId, postScript.GetPostScript().functionId);
    EXPECT_EQ(bricks.parameterCount, 3);
    EXPECT_EQ(bricks.parameters, postScript.GetPostScript().parameters);
}

/// Draws the stored procedure `item` whenever a hatch comes, as a port that cannot draw hatches would.
class HatchViewer : public classic_test::ViewerPort {
public:
    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override {
        const UDI_RC result = ViewerPort::ObjectConductor(id, payload);
        // The curves that the procedure draws come through here too. They have no hatch fill, so
        // the test fails for them and the procedure does not ask for itself again.
        if (id == UDIMSG_POLYCURVE && static_cast<UDI_POLYCURVE*>(payload)->attrib->GetPrimaryFill() &&
            static_cast<UDI_POLYCURVE*>(payload)->attrib->GetPrimaryFill()->GetType() == TovFillType::Hatch &&
            m_callbacks.drawVector) {
            const DISPATTRIB* bundle = static_cast<UDI_POLYCURVE*>(payload)->attrib;
            // The matrix is copied before the draw, because it belongs to a payload that lasts
            // only for this call.
            if (bundle->fillMatrix)
                fillMatrix = *bundle->fillMatrix;
            // The file of the test has one hatch, whose procedure is asked for by the number 1 in
            // place of a handle.
            drawn += m_callbacks.drawVector(this, reinterpret_cast<void*>(uintptr_t{1}), m_callbacks.userData);
        }
        return result;
    }
    int drawn = 0;
    std::optional<MATRIX> fillMatrix;
};

TEST_P(ClassicRoundTrip, HatchesComeBackWithTheirLinesAndAProcedureThatDrawsThem) {
    const bool form16 = GetParam() == UDI_BUDI_PORT_PARAM::kCoordinates16;
    std::vector<uint8_t> bytes;
    UDI_BUDI_PORT_PARAM params = classic_test::ParamsFor(bytes, GetParam());
    auto recorder = std::make_unique<CBUDIRecorder>(params);

    TOV_FILL fill;
    // The type comes first, as it makes the fill a hatch before GetHatch is asked for its values.
    fill.SetType(TovFillType::Hatch);
    TOV_HATCHFILL& hatch = fill.GetHatch();
    hatch.background = CLR_COLORSPEC::MakeRGB(250, 240, 200);
    hatch.flags = TOV_HATCHFILL::kKeepMatrixAnchor;
    hatch.lengthScale = 2.0;
    hatch.penWidthScale = 0.5;
    std::ranges::copy(std::u16string_view(u"Brick"), hatch.names[0].begin());
    // The lines must be given their number before they can be assigned by index.
    hatch.SetHatchArraySize(2);
    hatch.lines[0] = {{0, 0}, 0, 12700, 45000000, TOV_OUTLINE(CLR_COLORSPEC::MakeRGB(0, 0, 128), 1270)};
    // This line differs from the first in origin, stagger, spacing, angle and pen, so lines that
    // come back exchanged or doubled are noticed.
    hatch.lines[1] = {{6350, 0}, 3175, 25400, 135000000, TOV_OUTLINE(CLR_COLORSPEC::MakeRGB(128, 0, 0), 2540)};
    // The short form keeps no hatches: the stages before the recorder draw them as shapes.
    EXPECT_EQ(recorder->CanDoEffect(UDIEFFECT_FILL, &fill), form16 ? 0 : 1);
    // For the short form the answer above is the whole test, since no hatch may be sent to such a
    // recorder.
    if (form16)
        return;

    DISPATTRIB bundle(&fill, nullptr);
    // The last point repeats the first, which closes the rectangle and makes five nodes of four
    // corners.
    const tagPOINT points[] = {{25400, 25400}, {127000, 25400}, {127000, 101600}, {25400, 101600}, {25400, 25400}};
    const NODETYPE types[] = {vek::kClosedStartNode, vek::kLineNode, vek::kLineNode, vek::kLineNode,
                              vek::kClosingLineNode};
    tagRECT box{25400, 101600, 127000, 25400};
    UDI_POLYCURVE curve(&bundle, 5, const_cast<tagPOINT*>(points), const_cast<NODETYPE*>(types), &box);
    ASSERT_EQ(recorder->ObjectConductor(UDIMSG_POLYCURVE, &curve), UDIRC_OK);
    ASSERT_EQ(recorder->Destroy(), UDIRC_OK);
    recorder.reset();

    HatchViewer port;
    classic_test::PlayBack(bytes, port);

    // This holds the hatched shape and also the curves that its procedure drew during the play.
    // The shape is first, because HatchViewer logs it before it asks for the procedure.
    std::vector<support::RecordedMessage> curves = port.log->Only(UDIMSG_POLYCURVE);
    ASSERT_FALSE(curves.empty());
    ASSERT_TRUE(curves[0].fill);
    const TOV_HATCHFILL& played = curves[0].fill->GetHatch();
    ASSERT_EQ(curves[0].fill->GetType(), TovFillType::Hatch);
    EXPECT_EQ(played.background.GetRed(), 250);
    EXPECT_EQ(played.flags, hatch.flags);
    EXPECT_EQ(played.lengthScale, 2.0);
    EXPECT_EQ(played.penWidthScale, 0.5);
    EXPECT_EQ(played.names, hatch.names);
    ASSERT_EQ(played.lines.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(played.lines[i].origin, hatch.lines[i].origin);
        EXPECT_EQ(played.lines[i].stagger, hatch.lines[i].stagger);
        EXPECT_EQ(played.lines[i].spacing, hatch.lines[i].spacing);
        EXPECT_EQ(played.lines[i].angle, hatch.lines[i].angle);
        EXPECT_EQ(played.lines[i].outline.width, hatch.lines[i].outline.width);
    }
    // The hatch is placed from the corner of the box.
    ASSERT_TRUE(port.fillMatrix);
    // The offset of the matrix is the lower left corner of the box, here (25400, 25400).
    EXPECT_EQ(port.fillMatrix->dx, box.left);
    EXPECT_EQ(port.fillMatrix->dy, box.bottom);
    // Its procedure holds the lines as outlined curves, drawn through the player's callback.
    EXPECT_EQ(port.drawn, 1);
    // A line of the hatch is a curve with an outline and no visible fill, which leaves out the
    // hatched shape itself. How many there are depends on how the lines cross the area, so the
    // check asks only for at least one for each of the two.
    const auto lines = std::ranges::count_if(curves, [](const support::RecordedMessage& message) {
        return message.outline && message.outline->type != kOutlineNone && (!message.fill || message.fill->IsNone());
    });
    EXPECT_GE(lines, 2);
}

/// Keeps each colour context that it is sent.
class ContextViewer : public classic_test::ViewerPort {
public:
    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override {
        // A message without a payload is passed on but not kept. The context is copied, as the
        // payload belongs to the sender.
        if (id == UDIMSG_SETSOURCECOLORCONTEXT && payload)
            contexts.push_back(*static_cast<const UDI_COLORCONTEXT*>(payload));
        return ViewerPort::ObjectConductor(id, payload);
    }
    std::vector<UDI_COLORCONTEXT> contexts;
};

TEST_P(ClassicRoundTrip, TheColourContextOfTheFirstPageComesBack) {
    const bool form16 = GetParam() == UDI_BUDI_PORT_PARAM::kCoordinates16;
    std::vector<uint8_t> bytes;
    UDI_BUDI_PORT_PARAM params = classic_test::ParamsFor(bytes, GetParam());
    auto recorder = std::make_unique<CBUDIRecorder>(params);

    UDI_COLORCONTEXT sent;
    // The context starts from the application's default and is then changed in its blending model,
    // and the profile flag is cleared as well, so a default that came back in its place would fail
    // the checks.
    sent.context = ColorSystem::ColorContext::GetApplicationDefaultColorContext();
    sent.context.SetBlendingColorModel(ColorSystem::ColorModel::Cmyk);
    sent.hasCmykProfile = false;
    // The context is sent ahead of the first page.
    ASSERT_EQ(recorder->ObjectConductor(UDIMSG_SETSOURCECOLORCONTEXT, &sent), UDIRC_OK);
    const ColorSystem::ColorContext* asked = nullptr;
    // The answer is a pointer written into `asked`, so it is read while the recorder still exists.
    EXPECT_EQ(recorder->Request(UDIREQ_GETCOLORCONTEXT, &asked, nullptr), 1);
    ASSERT_NE(asked, nullptr);
    EXPECT_TRUE(asked->BlendsInCmyk());
    ASSERT_EQ(recorder->ObjectConductor(UDIMSG_BEGINPAGE, nullptr), UDIRC_OK);
    TOV_FILL fill(CLR_COLORSPEC::MakeRGB(10, 20, 30));
    DISPATTRIB bundle(&fill, nullptr);
    tagRECT box{0, 2540, 2540, 0};
    UDI_RECTANGLE shape(&bundle, 1270, 1270, 2540, 2540, 0, 0, &box);
    ASSERT_EQ(recorder->ObjectConductor(UDIMSG_RECTANGLE, &shape), UDIRC_OK);
    ASSERT_EQ(recorder->ObjectConductor(UDIMSG_ENDPAGE, nullptr), UDIRC_OK);
    ASSERT_EQ(recorder->Destroy(), UDIRC_OK);
    recorder.reset();

    ContextViewer port;
    classic_test::PlayBack(bytes, port);
    // The short form keeps no colour context, so the port gets the player's default.
    ASSERT_FALSE(port.contexts.empty());
    EXPECT_EQ(port.contexts[0].context.BlendsInCmyk(), !form16);
    // The long form returns the cleared flag. In the short form the player's default comes
    // instead, which has a CMYK profile and does not blend in CMYK.
    EXPECT_EQ(port.contexts[0].hasCmykProfile, form16);
    EXPECT_TRUE(port.contexts[0].hasRgbProfile);
}

TEST(ClassicColourContexts, ListsPlayedInTurnEachBringTheirOwn) {
    // Writer and reader keep the last context they saw: lists of other contexts in between must not take it.
    const auto record = [](ColorSystem::ColorModel model) {
        // Each call makes a new recorder and an otherwise empty page, so two files can differ only
        // through their context. The long form is used because the short one keeps none.
        std::vector<uint8_t> bytes;
        UDI_BUDI_PORT_PARAM params = classic_test::ParamsFor(bytes, UDI_BUDI_PORT_PARAM::kCoordinates32);
        auto recorder = std::make_unique<CBUDIRecorder>(params);
        UDI_COLORCONTEXT sent;
        sent.context = ColorSystem::ColorContext::GetApplicationDefaultColorContext();
        sent.context.SetBlendingColorModel(model);
        EXPECT_EQ(recorder->ObjectConductor(UDIMSG_SETSOURCECOLORCONTEXT, &sent), UDIRC_OK);
        EXPECT_EQ(recorder->ObjectConductor(UDIMSG_BEGINPAGE, nullptr), UDIRC_OK);
        EXPECT_EQ(recorder->ObjectConductor(UDIMSG_ENDPAGE, nullptr), UDIRC_OK);
        EXPECT_EQ(recorder->Destroy(), UDIRC_OK);
        return bytes;
    };
    using ColorSystem::ColorModel;
    const std::vector<uint8_t> cmyk = record(ColorModel::Cmyk);
    const std::vector<uint8_t> rgb = record(ColorModel::Rgb);
    // The same context recorded again after another one must give the same bytes; a writer that
    // went by what it saw last could leave something out.
    EXPECT_EQ(record(ColorModel::Cmyk), cmyk);
    // The files alternate, so each play follows one with the other context, and the address tells
    // which of the two is being played.
    for (const auto* bytes : {&cmyk, &rgb, &cmyk, &rgb}) {
        ContextViewer port;
        // The name is found without its namespace because `port` derives from a class of
        // classic_test.
        PlayBack(*bytes, port);
        ASSERT_FALSE(port.contexts.empty());
        EXPECT_EQ(port.contexts[0].context.BlendsInCmyk(), bytes == &cmyk);
    }
}

TEST_P(ClassicRoundTrip, WideLinesPlayNativelyAndTheirFallbackIsPassedOver) {
    const bool form16 = GetParam() == UDI_BUDI_PORT_PARAM::kCoordinates16;
    std::vector<uint8_t> bytes;
    UDI_BUDI_PORT_PARAM params = classic_test::ParamsFor(bytes, GetParam());
    auto recorder = std::make_unique<CBUDIRecorder>(params);

    TOV_OUTLINE outline(CLR_COLORSPEC::MakeRGB(0, 0, 0), 25400);
    outline.ModifyType(kOutlineWideline, true);
    // The outline takes ownership in the next line. `line` stays usable beside it for as long as
    // the outline lives, and the last checks still compare against it.
    auto* line = new TOV_VARO_WIDELINE;
    outline.wideline.reset(line);
    line->threadWidth = 10;
    line->gridPositions = 100;
    // The entries must exist before they are filled in by index.
    line->SetNumberOfWidelineEntry(2);
    line->entries[0] = {};
    line->entries[0].position = 20;
    line->entries[0].span = 30;
    line->entries[0].widthDivisor = 1;
    // The cyclical part is created by this call and can be written only after it; the same holds
    // for SetStyle and the style part of the second entry. With one entry of each sort, both are
    // taken through the file.
    line->entries[0].SetCyclical(true);
    line->entries[0].cyclical->profile = {0, 50, 100};
    line->entries[0].cyclical->periodFactor = 4;
    line->entries[1].position = 70;
    line->entries[1].span = 10;
    line->entries[1].widthDivisor = 1;
    line->entries[1].SetStyle(true);
    line->entries[1].style->lengths = {3, 1};
    line->entries[1].style->bar = 1;
    TOV_FILL fill(CLR_COLORSPEC::MakeRGB(200, 200, 0));
    // The short form keeps no wide lines: the stages before the recorder draw them as shapes.
    EXPECT_EQ(recorder->CanDoEffect(UDIEFFECT_OUTLINE, &outline), form16 ? 0 : 1);
    // A short recorder has declined the outline, so there is nothing to record and the test ends
    // here.
    if (form16)
        return;
    DISPATTRIB bundle(&fill, &outline);
    tagRECT box{0, 254000, 254000, 0};
    UDI_RECTANGLE shape(&bundle, 127000, 127000, 254000, 254000, 0, 0, &box);
    ASSERT_EQ(recorder->ObjectConductor(UDIMSG_RECTANGLE, &shape), UDIRC_OK);
    ASSERT_EQ(recorder->Destroy(), UDIRC_OK);
    recorder.reset();

    classic_test::ViewerPort port;
    classic_test::PlayBack(bytes, port);
    // Only the native record plays: the filled curves before it are for readers without wide lines.
    EXPECT_TRUE(port.log->Only(UDIMSG_POLYCURVE).empty());
    const std::vector<support::RecordedMessage> rectangles = port.log->Only(UDIMSG_RECTANGLE);
    // One shape was sent and one must come back; a fallback that played as well would draw the
    // line twice.
    ASSERT_EQ(rectangles.size(), 1u);
    ASSERT_TRUE(rectangles[0].outline);
    const TOV_VARO_WIDELINE* played = rectangles[0].outline->GetVaroWideline();
    ASSERT_NE(played, nullptr);
    EXPECT_EQ(played->threadWidth, 10u);
    EXPECT_EQ(played->gridPositions, 100u);
    ASSERT_EQ(played->entries.size(), 2u);
    // Whole entries are compared, including the cyclical part of the first and the style part of
    // the second.
    EXPECT_TRUE(played->entries[0] == line->entries[0]);
    EXPECT_TRUE(played->entries[1] == line->entries[1]);
}

INSTANTIATE_TEST_SUITE_P(Classic, ClassicRoundTrip,
                         ::testing::Values(UDI_BUDI_PORT_PARAM::kCoordinates16, UDI_BUDI_PORT_PARAM::kCoordinates32),
                         [](const auto& info) {
                             // The name replaces the index that the test library would append, so
                             // a failing test shows which form it ran with.
                             return std::string(info.param == UDI_BUDI_PORT_PARAM::kCoordinates16 ? "Short" : "Long");
                         });

}  // namespace
