// Lenses and containers that the classic recorder writes, played back: their values, and what the player draws when
// a lens asks for what lies below it or a container for its content.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "displaylist/play/play_support.h"
#include "displaylist/record/recorder.h"
#include "displaylist/riff_walker.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/core/payload/document.h"
#include "vekgfx/core/payload/keyed_block.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/displaylist/interface.h"
#include "vekgfx/port/callback_data.h"
#include "vekgfx/port/effect_id.h"
#include "vekgfx/port/message_id.h"
#include "vekplatform/color/tint.h"

namespace {

/// The number of "plns" chunks of a file that the plain walker tiles exactly, or -1 when it does not.
int StoredBlocksOf(const std::vector<uint8_t>& bytes) {
    // A file that cannot be walked is reported here through ADD_FAILURE, which does not leave the
    // caller. The -1 then fails the caller's own comparison too, since no file holds fewer than
    // zero chunks.
    std::string error;
    const std::optional<test_riff::Chunk> file = test_riff::WalkFile(bytes, 0, error);
    if (!file) {
        ADD_FAILURE() << error;
        return -1;
    }
    // The pointers lead into the tree that `file` owns, so only their number may leave this
    // function.
    std::vector<const test_riff::Chunk*> blocks;
    file->CollectAll("plns", blocks);
    return static_cast<int>(blocks.size());
}

/// A square of `side` units at `x`, filled with one colour, with the lens and container given.
UDI_RC SendSquare(IUDI& port, int32_t x, int32_t side, const CLR_COLORSPEC& color, const TOV_LENS* lens = nullptr,
                  TOV_CONTAINER* container = nullptr) {
    // Fill, bundle, box and payload live on this stack frame, so whatever the port wants to keep
    // after the call has to be its own copy.
    TOV_FILL fill(color);
    DISPATTRIB bundle(&fill, nullptr);
    // A null lens leaves the bundle as it was built, while the container is assigned either way
    // because null there means none.
    if (lens)
        bundle.SetPrimaryLens(lens);
    bundle.container = container;
    // The edges run left, top, right, bottom with y growing upwards. For x = 2540 and side = 2540
    // the box is {2540, 2540, 5080, 0} and the centre passed below is (3810, 1270).
    tagRECT box{x, side, x + side, 0};
    UDI_RECTANGLE square(&bundle, x + side / 2, side / 2, side, side, 0, 0, &box);
    return port.ObjectConductor(UDIMSG_RECTANGLE, &square);
}

/// Asks for what lies below each shape with a lens and for the content of each container, as a lens or container
/// filter would, and keeps what comes back apart from the shapes themselves.
class AskingViewer : public classic_test::ViewerPort {
public:
    // A message takes one of two paths. Normally it goes to the base port's log, and a rectangle
    // then raises the questions; while a question is open, messages are the answer to it and are
    // only noted by id.
    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override {
        // The player answers through this same port. Returning here keeps the answer out of the
        // log, so the tests can tell page shapes from answers, and keeps a lensed shape inside an
        // answer from raising a question of its own.
        if (m_asking > 0) {
            below.back().push_back(id);
            return UDIRC_OK;
        }
        // The base port takes the shape before any question is asked, so the log holds the page's
        // shapes in page order however much the answers send.
        const UDI_RC result = ViewerPort::ObjectConductor(id, payload);
        if (id != UDIMSG_RECTANGLE)
            return result;
        // A rectangle may come without a bundle, so both questions test for one first.
        const DISPATTRIB* bundle = static_cast<UDI_RECTANGLE*>(payload)->attrib;
        const TOV_LENS* lens = bundle ? bundle->GetPrimaryLens() : nullptr;
        if (lens && !lens->IsNone() && m_callbacks.drawItem) {
            // As the application port asks: with the lens's own item, which names the stored block.
            Ask([&] { return m_callbacks.drawItem(this, lens->object, m_callbacks.userData); });
        }
        // The lens question comes first, so a shape with both a lens and a container would add two
        // entries, the lens's before the container's. The shapes in these tests have one or the
        // other.
        if (bundle && bundle->container && m_callbacks.drawBelowItem)
            Ask([&] { return m_callbacks.drawBelowItem(this, bundle->container->content, m_callbacks.userData); });
        return result;
    }

    /// For each question, the messages that answered it.
    std::vector<std::vector<UDIMSG_TYPE>> below;
    // What the callback returned for each question; answers[i] belongs to below[i].
    std::vector<int> answers;

private:
    template <class Draw>
    void Ask(Draw draw) {
        // The list must exist before the draw starts, because ObjectConductor appends to the last
        // one. A draw that sends nothing leaves an empty list, which keeps `below` and `answers`
        // the same length.
        below.emplace_back();
        // The count is above zero exactly while the draw runs. Without the matching decrement,
        // later page shapes would be taken for answers and never reach the log.
        ++m_asking;
        answers.push_back(draw());
        --m_asking;
    }

    int m_asking = 0;
};

// Red and blue are given to each glass, whatever its mode, so that a second colour that is dropped
// or replaced can be told from one that was kept.
TOV_LENS Glass(TintKind mode) {
    TOV_LENS lens;
    lens.kind = LensKind::Glass;
    lens.glass.mode = mode;
    lens.glass.rate = 600;
    lens.glass.color = CLR_COLORSPEC::MakeRGB(255, 0, 0);
    lens.glass.secondColor = CLR_COLORSPEC::MakeRGB(0, 0, 255);
    return lens;
}

TEST(ClassicLenses, EveryKindComesBackAndShowsWhatWasDrawnBeforeIt) {
    // The order of this list matters: the lenses are drawn in it, and the checks by index further
    // down rely on it, from 0 for the Multiply glass to 5 for the bitmap lens.
    std::vector<TOV_LENS> lenses;
    lenses.push_back(Glass(TintKind::Multiply));
    lenses.push_back(Glass(TintKind::Ramp));
    TOV_LENS magnify;
    magnify.kind = LensKind::Magnify;
    magnify.magnify.magnification = 25;
    // The viewpoint's two coordinates differ, so an exchange of x and y would show.
    magnify.viewpoint = {1, {1000, 2000}};
    magnify.hostFlags = 6;
    lenses.push_back(magnify);
    TOV_LENS fisheye;
    fisheye.kind = LensKind::Fisheye;
    fisheye.fisheye.rate = -40;
    fisheye.paintBackground = 0;
    lenses.push_back(fisheye);
    TOV_LENS wireframe;
    wireframe.kind = LensKind::Wireframe;
    wireframe.wireframe = {WIREFRAME::Mode{1}, CLR_COLORSPEC::MakeRGB(0, 255, 0), WIREFRAME::Mode{2},
                           CLR_COLORSPEC::MakeRGB(0, 0, 255)};
    lenses.push_back(wireframe);
    TOV_LENS transparency;
    transparency.kind = LensKind::Bitmap;
    // The bitmap lens takes its fill as a shared pointer, so the fill made here lives on after
    // this statement.
    transparency.bitmap.SetFill(std::make_shared<TOV_FILL>(CLR_COLORSPEC::MakeGRAY(128)));
    transparency.bitmap.startPercent = 30;
    transparency.bitmap.endPercent = 70;
    transparency.bitmap.mergeMode = 3;
    transparency.bitmap.target = LensTarget::FillAndOutline;
    lenses.push_back(transparency);

    std::vector<uint8_t> bytes;
    UDI_BUDI_PORT_PARAM params = classic_test::ParamsFor(bytes, UDI_BUDI_PORT_PARAM::kCoordinates32);
    auto recorder = std::make_unique<CBUDIRecorder>(params);
    // Each lens is offered before it is drawn, as a caller would. Bitmap lenses are asked about
    // under an effect id of their own, the other kinds under the general lens effect.
    for (const TOV_LENS& lens : lenses) {
        ASSERT_EQ(recorder->CanDoEffect(lens.kind == LensKind::Bitmap ? kEffectBitmapLens : UDIEFFECT_LENS,
                                        const_cast<TOV_LENS*>(&lens)),
                  1);
    }
    // Two plain squares, then one square a lens for each kind: each lens sees all that came before it.
    ASSERT_EQ(SendSquare(*recorder, 0, 2540, CLR_COLORSPEC::MakeRGB(10, 20, 30)), UDIRC_OK);
    ASSERT_EQ(SendSquare(*recorder, 2540, 2540, CLR_COLORSPEC::MakeRGB(40, 50, 60)), UDIRC_OK);
    // All six lensed squares share one place on the page. What a lens gets to see therefore has to
    // follow from the order of drawing and not from where the shapes lie.
    for (const TOV_LENS& lens : lenses)
        ASSERT_EQ(SendSquare(*recorder, 5080, 2540, CLR_COLORSPEC::MakeRGB(0, 0, 0), &lens), UDIRC_OK);
    // Destroy is called by hand so that its result can be checked, and the bytes are read only
    // after it and after the recorder is gone.
    ASSERT_EQ(recorder->Destroy(), UDIRC_OK);
    recorder.reset();
    // One stored block for each lens makes six; the two plain squares add none.
    EXPECT_EQ(StoredBlocksOf(bytes), static_cast<int>(lenses.size()));

    AskingViewer port;
    // The player is driven step by step here because the count of skipped tags has to be read
    // between the play and its end.
    BUDIINTERFACE* player = BUDI_StartPlayer(TamUtils::MemStream::Create(bytes), nullptr, nullptr, nullptr);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(BUDI_PlayFile(player, &port), UDIRC_OK);
    // A tag that the reader did not know would be counted here even though the play itself answers
    // success.
    EXPECT_EQ(BUDI_GetSkippedTagCount(player), 0);
    BUDI_TermPlayer(player);

    std::vector<TOV_LENS> played;
    // The plain squares have no lens and are passed over, so the two of them do not shift the
    // indices: played[i] answers to lenses[i].
    for (const support::RecordedMessage& message : port.log->Only(UDIMSG_RECTANGLE)) {
        if (message.lens)
            played.push_back(*message.lens);
    }
    // This has to stop the test on a mismatch, since the fixed indices below would otherwise read
    // past the end.
    ASSERT_EQ(played.size(), lenses.size());
    for (size_t i = 0; i < lenses.size(); ++i) {
        SCOPED_TRACE(i);
        const TOV_LENS& sent = lenses[i];
        const TOV_LENS& got = played[i];
        EXPECT_EQ(got.kind, sent.kind);
        EXPECT_EQ(got.hostFlags, sent.hostFlags);
        EXPECT_EQ(got.viewpoint.enabled, sent.viewpoint.enabled);
        EXPECT_EQ(got.viewpoint.point.x, sent.viewpoint.point.x);
        EXPECT_EQ(got.viewpoint.point.y, sent.viewpoint.point.y);
        EXPECT_EQ(got.paintBackground, sent.paintBackground);
    }
    EXPECT_EQ(played[0].glass.mode, TintKind::Multiply);
    EXPECT_EQ(played[0].glass.rate, 600);
    EXPECT_EQ(played[0].glass.color, lenses[0].glass.color);
    // The Multiply glass was sent with red and blue; red comes back in both places, so the second
    // colour equals the first one sent.
    EXPECT_EQ(played[0].glass.secondColor, lenses[0].glass.color) << "only a ramp keeps its second colour";
    EXPECT_EQ(played[1].glass.secondColor, lenses[1].glass.secondColor);
    EXPECT_EQ(played[2].magnify.magnification, 25);
    EXPECT_EQ(played[3].fisheye.rate, -40);
    EXPECT_EQ(played[4].wireframe.outlineMode, WIREFRAME::Mode{1});
    EXPECT_EQ(played[4].wireframe.fillMode, WIREFRAME::Mode{2});
    EXPECT_EQ(played[4].wireframe.outlineColor, wireframe.wireframe.outlineColor);
    EXPECT_EQ(played[4].wireframe.fillColor, wireframe.wireframe.fillColor);
    const BITMAP_LENS& bitmap = played[5].bitmap;
    ASSERT_TRUE(bitmap.fill);
    EXPECT_EQ(bitmap.fill->GetType(), TovFillType::Uniform);
    EXPECT_EQ(bitmap.startPercent, 30.0);
    EXPECT_EQ(bitmap.endPercent, 70.0);
    EXPECT_EQ(bitmap.mergeMode, 3u);
    EXPECT_EQ(bitmap.target, LensTarget::FillAndOutline);

    // Each lens names a stretch of its own, from the start of the page up to its shape.
    ASSERT_EQ(port.below.size(), lenses.size());
    for (size_t i = 0; i < lenses.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(port.answers[i], 1);
        size_t squares = 0;
        // A stretch may hold other messages besides shapes, so only the rectangles are counted.
        for (UDIMSG_TYPE id : port.below[i])
            squares += id == UDIMSG_RECTANGLE ? 1 : 0;
        // Lens 0 sees just the two plain squares. Lens 5 sees those and the five lensed squares
        // before its own, seven in all; its own shape is never part of what lies below it.
        EXPECT_EQ(squares, 2 + i);
    }
}

TEST(ClassicLenses, TheShortFormKeepsGlassAndMagnifiersAndStandsAGlassInForTheRest) {
    std::vector<uint8_t> bytes;
    UDI_BUDI_PORT_PARAM params = classic_test::ParamsFor(bytes, UDI_BUDI_PORT_PARAM::kCoordinates16);
    auto recorder = std::make_unique<CBUDIRecorder>(params);

    TOV_LENS glass = Glass(TintKind::Subtract);
    TOV_LENS magnify;
    magnify.kind = LensKind::Magnify;
    // This lies below MAGNIFY_LENS::kActualSize on purpose, to show the value being raised when it
    // comes back.
    magnify.magnify.magnification = 5;
    TOV_LENS fisheye;
    fisheye.kind = LensKind::Fisheye;
    TOV_LENS wireframe;
    wireframe.kind = LensKind::Wireframe;
    TOV_LENS transparency;
    transparency.kind = LensKind::Bitmap;
    transparency.bitmap.SetFill(std::make_shared<TOV_FILL>(CLR_COLORSPEC::MakeGRAY(128)));
    for (const TOV_LENS* lens : {&glass, &magnify, &fisheye, &wireframe})
        EXPECT_EQ(recorder->CanDoEffect(UDIEFFECT_LENS, const_cast<TOV_LENS*>(lens)), 1);
    // The recorder answers 1 also for the kinds that it will replace by a glass, so a caller
    // cannot learn of the replacement from this answer.
    EXPECT_EQ(recorder->CanDoEffect(kEffectBitmapLens, &transparency), 1);

    ASSERT_EQ(SendSquare(*recorder, 0, 2540, CLR_COLORSPEC::MakeRGB(10, 20, 30)), UDIRC_OK);
    // The squares lie side by side: the plain one starts at 0 and the lensed ones at 2540, 5080,
    // 7620, 10160 and 12700.
    int32_t left = 2540;
    for (const TOV_LENS* lens : {&glass, &magnify, &fisheye, &wireframe, &transparency}) {
        ASSERT_EQ(SendSquare(*recorder, left, 2540, CLR_COLORSPEC::MakeRGB(0, 0, 0), lens), UDIRC_OK);
        left += 2540;
    }
    ASSERT_EQ(recorder->Destroy(), UDIRC_OK);
    recorder.reset();
    // Lenses that are replaced still get a stored block each, so the count is five and not two.
    EXPECT_EQ(StoredBlocksOf(bytes), 5);

    AskingViewer port;
    ASSERT_EQ(classic_test::PlayWhole(bytes, port), UDIRC_OK);
    std::vector<TOV_LENS> played;
    for (const support::RecordedMessage& message : port.log->Only(UDIMSG_RECTANGLE)) {
        if (message.lens)
            played.push_back(*message.lens);
    }
    ASSERT_EQ(played.size(), 5u);
    EXPECT_EQ(played[0].kind, LensKind::Glass);
    EXPECT_EQ(played[0].glass.mode, TintKind::Subtract);
    EXPECT_EQ(played[0].glass.rate, 600);
    EXPECT_EQ(played[0].glass.color, glass.glass.color);
    EXPECT_EQ(played[1].kind, LensKind::Magnify);
    EXPECT_EQ(played[1].magnify.magnification, MAGNIFY_LENS::kActualSize) << "raised to actual size";
    // The fish-eye, the wireframe and the transparency come back as the glass of the first merge mode, half way,
    // in black.
    CLR_COLORSPEC black;
    black.SetCMYKBlack();
    for (size_t i = 2; i < played.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(played[i].kind, LensKind::Glass);
        EXPECT_EQ(static_cast<int>(played[i].glass.mode), 0);
        EXPECT_EQ(played[i].glass.rate, 500);
        EXPECT_EQ(played[i].glass.color, black);
    }
    ASSERT_EQ(port.below.size(), 5u);
    // The glass has the one plain square below it, and the magnifier has that square and the
    // glass's own.
    EXPECT_EQ(std::count(port.below[0].begin(), port.below[0].end(), UDIMSG_RECTANGLE), 1);
    EXPECT_EQ(std::count(port.below[1].begin(), port.below[1].end(), UDIMSG_RECTANGLE), 2);
}

/// Draws a container's content: as many ellipses as the item's number says.
int DrawContent(IUDI* top, HMEM__* item, void* user) {
    // `user` points to the test's call counter. It counts requests for content and not ellipses,
    // which is how the tests see whether a procedure is shared.
    ++*static_cast<int*>(user);
    TOV_FILL fill(CLR_COLORSPEC::MakeRGB(0, 128, 0));
    DISPATTRIB bundle(&fill, nullptr);
    tagRECT box{0, 1000, 1000, 0};
    UDI_ELLIPSE ellipse(&bundle, 500, 500, 1000, 1000, 0, 0, 0, 0, &box);
    // The item is a number carried in a handle and is never dereferenced: the handle 2 draws two
    // ellipses and 0 would draw none.
    for (intptr_t i = 0; i < reinterpret_cast<intptr_t>(item); ++i) {
        // The first refusal ends the drawing, and the 0 tells the asker that the content is
        // incomplete.
        if (top->ObjectConductor(UDIMSG_ELLIPSE, &ellipse) != UDIRC_OK)
            return 0;
    }
    return 1;
}

// The parameter is the coordinate form of the file, so each test below runs once for the 16-bit
// form and once for the 32-bit form.
class ClassicContainers : public ::testing::TestWithParam<uint32_t> {};

TEST_P(ClassicContainers, TheContentIsAProcedureThatTheCallbacksPlay) {
    std::vector<uint8_t> bytes;
    UDI_BUDI_PORT_PARAM params = classic_test::ParamsFor(bytes, GetParam());
    auto recorder = std::make_unique<CBUDIRecorder>(params);
    // Container support depends on the callbacks: the same question is answered 0 before they are
    // sent and 1 after.
    EXPECT_EQ(recorder->CanDoEffect(UDIEFFECT_CONTAINER, nullptr), 0) << "nothing could draw the content";
    int calls = 0;
    TOV_CALLBACK_DATA callbacks;
    callbacks.drawBelowItem = &DrawContent;
    callbacks.userData = &calls;
    // The callbacks must reach the recorder before the first shape with a container, because the
    // content is drawn while recording.
    ASSERT_EQ(recorder->ObjectConductor(UDIMSG_SETCALLBACKDATA, &callbacks), UDIRC_OK);
    EXPECT_EQ(recorder->CanDoEffect(UDIEFFECT_CONTAINER, nullptr), 1);

    // Two shapes of one content share its procedure; the third has content of its own.
    TOV_CONTAINER two{reinterpret_cast<HMEM>(intptr_t{2}), 1};
    // The handle's number is both the identity of the content and the count of ellipses that
    // DrawContent makes of it.
    TOV_CONTAINER three{reinterpret_cast<HMEM>(intptr_t{3}), 0};
    ASSERT_EQ(SendSquare(*recorder, 0, 2540, CLR_COLORSPEC::MakeRGB(1, 2, 3), nullptr, &two), UDIRC_OK);
    ASSERT_EQ(SendSquare(*recorder, 2540, 2540, CLR_COLORSPEC::MakeRGB(1, 2, 3), nullptr, &two), UDIRC_OK);
    ASSERT_EQ(SendSquare(*recorder, 5080, 2540, CLR_COLORSPEC::MakeRGB(1, 2, 3), nullptr, &three), UDIRC_OK);
    ASSERT_EQ(recorder->Destroy(), UDIRC_OK);
    recorder.reset();
    // Three shapes but two calls: the second square finds the procedure made for the handle 2, and
    // only the handle 3 needs a new one.
    EXPECT_EQ(calls, 2);
    // Contents of containers are kept without the "plns" blocks that lenses use.
    EXPECT_EQ(StoredBlocksOf(bytes), 0);

    AskingViewer port;
    ASSERT_EQ(classic_test::PlayWhole(bytes, port), UDIRC_OK);
    EXPECT_TRUE(port.log->Only(UDIMSG_ELLIPSE).empty()) << "the content is no page content";
    ASSERT_EQ(port.below.size(), 3u);
    // The answers follow the shapes and not the procedures, so the shared content is played twice:
    // 2, 2 and then 3 ellipses.
    const size_t counts[] = {2, 2, 3};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(port.answers[i], 1);
        EXPECT_EQ(static_cast<size_t>(std::count(port.below[i].begin(), port.below[i].end(), UDIMSG_ELLIPSE)),
                  counts[i]);
    }
    const auto squares = port.log->Only(UDIMSG_RECTANGLE);
    ASSERT_EQ(squares.size(), 3u);
}

TEST_P(ClassicContainers, OneContentInTwoKeyedBlocksIsAProcedureOfEach) {
    std::vector<uint8_t> bytes;
    UDI_BUDI_PORT_PARAM params = classic_test::ParamsFor(bytes, GetParam());
    auto recorder = std::make_unique<CBUDIRecorder>(params);
    int calls = 0;
    TOV_CALLBACK_DATA callbacks;
    callbacks.drawBelowItem = &DrawContent;
    callbacks.userData = &calls;
    ASSERT_EQ(recorder->ObjectConductor(UDIMSG_SETCALLBACKDATA, &callbacks), UDIRC_OK);
    TOV_CONTAINER two{reinterpret_cast<HMEM>(intptr_t{2}), 1};
    // The page is begun by hand so that both keyed blocks lie on it.
    ASSERT_EQ(recorder->ObjectConductor(UDIMSG_BEGINPAGE, nullptr), UDIRC_OK);
    // Twice in the first block, which shares the procedure, and once in the second, which has one of its own.
    BUDITempFileRef first{.tempFileId = 5};
    BUDITempFileRef second{.tempFileId = 6};
    // Each block is begun and ended with the same reference, and the first is closed before the
    // second opens, so they never nest.
    ASSERT_EQ(recorder->ObjectConductor(kMsgBeginKeyedBlock, &first), UDIRC_OK);
    ASSERT_EQ(SendSquare(*recorder, 0, 2540, CLR_COLORSPEC::MakeRGB(1, 2, 3), nullptr, &two), UDIRC_OK);
    ASSERT_EQ(SendSquare(*recorder, 2540, 2540, CLR_COLORSPEC::MakeRGB(1, 2, 3), nullptr, &two), UDIRC_OK);
    ASSERT_EQ(recorder->ObjectConductor(kMsgEndKeyedBlock, &first), UDIRC_OK);
    ASSERT_EQ(recorder->ObjectConductor(kMsgBeginKeyedBlock, &second), UDIRC_OK);
    ASSERT_EQ(SendSquare(*recorder, 5080, 2540, CLR_COLORSPEC::MakeRGB(1, 2, 3), nullptr, &two), UDIRC_OK);
    ASSERT_EQ(recorder->ObjectConductor(kMsgEndKeyedBlock, &second), UDIRC_OK);
    ASSERT_EQ(recorder->ObjectConductor(UDIMSG_ENDPAGE, nullptr), UDIRC_OK);
    ASSERT_EQ(recorder->Destroy(), UDIRC_OK);
    recorder.reset();
    // The handle is the same for all three shapes, yet content is drawn twice: sharing stops at
    // the end of a keyed block.
    EXPECT_EQ(calls, 2) << "a procedure for each block";

    AskingViewer port;
    ASSERT_EQ(classic_test::PlayWhole(bytes, port), UDIRC_OK);
    ASSERT_EQ(port.below.size(), 3u);
    // The shape in the second block must find its content as well, so each of the three answers is
    // checked for the two ellipses.
    for (const auto& below : port.below)
        EXPECT_EQ(std::count(below.begin(), below.end(), UDIMSG_ELLIPSE), 2);
}

TEST_P(ClassicContainers, ContentThatCannotBeDrawnFailsTheFile) {
    std::vector<uint8_t> bytes;
    UDI_BUDI_PORT_PARAM params = classic_test::ParamsFor(bytes, GetParam());
    auto recorder = std::make_unique<CBUDIRecorder>(params);
    TOV_CALLBACK_DATA callbacks;
    // This callback draws nothing and answers 0, which stands for content that failed.
    callbacks.drawBelowItem = [](IUDI*, HMEM__*, void*) { return 0; };
    ASSERT_EQ(recorder->ObjectConductor(UDIMSG_SETCALLBACKDATA, &callbacks), UDIRC_OK);
    TOV_CONTAINER content{reinterpret_cast<HMEM>(intptr_t{1}), 0};
    // The failure shows at once in the answer to the shape that owns the content.
    EXPECT_EQ(SendSquare(*recorder, 0, 2540, CLR_COLORSPEC::MakeRGB(1, 2, 3), nullptr, &content), UDIRC_WRITEFAILED);
    // The failure is also kept until the end, so a caller that looks only at the last result still
    // learns of it.
    EXPECT_EQ(recorder->Destroy(), UDIRC_WRITEFAILED);
}

TEST_P(ClassicContainers, PagesAndLayersThatTheContentEndsAndBeginsAreNotTheDocuments) {
    std::vector<uint8_t> bytes;
    UDI_BUDI_PORT_PARAM params = classic_test::ParamsFor(bytes, GetParam());
    auto recorder = std::make_unique<CBUDIRecorder>(params);
    TOV_CALLBACK_DATA callbacks;
    // The content first ends a layer and a page that it did not begin, then begins a page. Taken
    // as the document's own, these messages would close the layer "Outside" and split the page in
    // two.
    callbacks.drawBelowItem = [](IUDI* top, HMEM__* item, void* user) -> int {
        UDIBeginLayerStruct layer{u"Inside"};
        for (const UDIMSG_TYPE id : {UDIMSG_ENDLAYER, UDIMSG_ENDPAGE, UDIMSG_BEGINPAGE}) {
            if (top->ObjectConductor(id, nullptr) != UDIRC_OK)
                return 0;
        }
        // The drawing itself is left to DrawContent, which also counts the call and, for the
        // handle 1, sends a single ellipse.
        if (top->ObjectConductor(UDIMSG_BEGINLAYER, &layer) != UDIRC_OK || DrawContent(top, item, user) == 0)
            return 0;
        return top->ObjectConductor(UDIMSG_ENDLAYER, nullptr) == UDIRC_OK &&
               top->ObjectConductor(UDIMSG_ENDPAGE, nullptr) == UDIRC_OK;
    };
    int calls = 0;
    callbacks.userData = &calls;
    ASSERT_EQ(recorder->ObjectConductor(UDIMSG_SETCALLBACKDATA, &callbacks), UDIRC_OK);
    UDIBeginLayerStruct layer{u"Outside"};
    ASSERT_EQ(recorder->ObjectConductor(UDIMSG_BEGINLAYER, &layer), UDIRC_OK);
    TOV_CONTAINER content{reinterpret_cast<HMEM>(intptr_t{1}), 0};
    ASSERT_EQ(SendSquare(*recorder, 0, 2540, CLR_COLORSPEC::MakeRGB(1, 2, 3), nullptr, &content), UDIRC_OK);
    // A plain square after the container shows that the document's page and layer are still open
    // once the content has been recorded.
    ASSERT_EQ(SendSquare(*recorder, 2540, 2540, CLR_COLORSPEC::MakeRGB(4, 5, 6)), UDIRC_OK);
    ASSERT_EQ(recorder->ObjectConductor(UDIMSG_ENDLAYER, nullptr), UDIRC_OK);
    ASSERT_EQ(recorder->ObjectConductor(UDIMSG_ENDPAGE, nullptr), UDIRC_OK);
    ASSERT_EQ(recorder->Destroy(), UDIRC_OK);
    recorder.reset();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(StoredBlocksOf(bytes), 0);

    BUDIINTERFACE* player = BUDI_StartPlayer(TamUtils::MemStream::Create(bytes), nullptr, nullptr, nullptr);
    ASSERT_NE(player, nullptr);
    // The page that the content ended and the one that it began must not be counted, so one page
    // remains.
    EXPECT_EQ(BUDI_GetPageCount(player), 1);
    AskingViewer port;
    EXPECT_EQ(BUDI_PlayFile(player, &port), UDIRC_OK);
    BUDI_TermPlayer(player);
    // Only "Outside" may reach the page; "Inside" belongs to the content.
    EXPECT_EQ(port.log->Only(UDIMSG_BEGINLAYER).size(), 1u);
    EXPECT_EQ(port.log->Only(UDIMSG_RECTANGLE).size(), 2u) << "both squares lie on the one page";
    ASSERT_EQ(port.below.size(), 1u);
    EXPECT_EQ(std::count(port.below[0].begin(), port.below[0].end(), UDIMSG_ELLIPSE), 1);
    // Playing the content must not begin a page either, though its callback sent that message
    // while recording.
    EXPECT_EQ(std::count(port.below[0].begin(), port.below[0].end(), UDIMSG_BEGINPAGE), 0);
}

INSTANTIATE_TEST_SUITE_P(Classic, ClassicContainers,
                         ::testing::Values(UDI_BUDI_PORT_PARAM::kCoordinates16, UDI_BUDI_PORT_PARAM::kCoordinates32));

}  // namespace
