// The chain of ports: links, forwarding, the answers at its end, and the helpers that send into it.
#include <gmock/gmock.h>

#include "port/brackets.h"
#include "port/queries.h"
#include "support/recording_port.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/core/payload/text.h"

using namespace VekGfx;
using namespace support;
using testing::ElementsAre;

namespace {

// A port destroys the ports beneath it, so only the top is held by a smart pointer here. The raw
// pointers serve to look at the chain and stay valid only while the port is linked or the caller
// has taken it back.
TEST(Chain, InsertsRemovesAndOwnsItsPorts) {
    auto top = std::make_unique<RecordingFilter>(UDIPORT_TINT);
    auto* bottom = new RecordingFilter(UDIPORT_SKIA);
    auto* middle = new RecordingFilter(UDIPORT_ZOOM);
    top->InsertChildPort(bottom);
    // Insertion puts the new port directly under the one it is called on and moves the former
    // child down. Inserting SKIA and then ZOOM under TINT therefore gives TINT, ZOOM, SKIA.
    top->InsertChildPort(middle);
    EXPECT_THAT(ChainOf(*top), ElementsAre(UDIPORT_TINT, UDIPORT_ZOOM, UDIPORT_SKIA));
    EXPECT_EQ(bottom->GetTopPort(), top.get());
    EXPECT_EQ(top->GetPortType(), UDIPORT_SKIA);
    EXPECT_EQ(middle->GetFilter(UDIPORT_ZOOM), middle);
    EXPECT_FALSE(middle->IsThisFilterInChain(UDIPORT_TINT));
    // A copy has to start without links, or the temporary would take bottom along when it is
    // destroyed, while middle still points to it.
    EXPECT_EQ(RecordingFilter(*middle).GetChildPort(), nullptr);

    // Held apart from the port, because the flag is read after bottom itself is gone.
    const auto bottomLog = bottom->log;
    // Removal joins the two neighbours and hands the port back to the caller. Its child link has
    // to be cleared by then, so that deleting middle spares bottom.
    middle->RemovePort();
    EXPECT_FALSE(middle->GetParentPort() || middle->GetChildPort());
    delete middle;
    EXPECT_EQ(bottom->GetParentPort(), top.get());
    EXPECT_FALSE(bottomLog->deleted);
    top.reset();
    EXPECT_TRUE(bottomLog->deleted);
}

TEST(Chain, ItsEndGivesTheDefaultAnswers) {
    RecordingFilter top(UDIPORT_TINT);
    auto* bottom = new RecordingFilter(UDIPORT_SKIA);
    top.InsertChildPort(bottom);

    EXPECT_EQ(top.ObjectConductor(UDIMSG_ID150, -5), UDIRC_NOTHANDLED);
    EXPECT_EQ(bottom->log->messages.at(0).value, -5);
    EXPECT_EQ(top.PolyFill(nullptr, 0, nullptr), UDIRC_NOTHANDLED);
    EXPECT_EQ(top.CanDoEffect(999, nullptr), 0);

    // Without arguments, by number: the numbers are part of the protocol.
    std::map<int, int64_t> answers{{1, 50}, {2, 2}, {3, 6}, {7, 1}, {30, 200}, {39, 1}, {40, 2}, {41, 1}, {42, 1}};
    // The map adds a zero for an id that it does not hold, so the unlisted ids, -1 among them, are
    // expected to answer 0.
    for (int id = -1; id < 70; ++id)
        EXPECT_EQ(top.Request(static_cast<UDI_REQUEST_TYPE>(id), nullptr, nullptr), answers[id]) << id;
    EXPECT_EQ(AskColorContext(top), &ColorSystem::ColorContext::GetActiveColorContext());
}

TEST(Chain, OnlyTheDeviceSizeOverridesAChildsZero) {
    RecordingFilter top(UDIPORT_TINT);
    auto* bottom = new RecordingFilter(UDIPORT_SKIA);
    top.InsertChildPort(bottom);
    bottom->script.Answer(UDIREQ_BITMAPDEVSIZE, 0).Answer(UDIREQ_RECTVISIBLE, 0);

    // This box has its left beyond its right and its bottom above its top, yet the size comes out
    // positive. The scripted 0 for the size gives way to a computed answer, while the 0 for
    // visibility stands.
    EXPECT_EQ(AskDeviceSize(top, {254'000, 0, 0, 1270}), (tagSIZE{301, 3}));
    EXPECT_FALSE(AskRectVisible(top, {}));
}

TEST(Chain, DefaultVectorCallbackComesBackAsAMessage) {
    RecordingFilter port(UDIPORT_DISPLAY);
    UDIDRAWVECTORCALLBACK seen;
    port.script.onMessage = [&](UDIMSG_TYPE, void* payload) { seen = *PayloadOf<UDIMSG_DRAWVECTORCALLBACK>(payload); };
    const auto item = [](IUDI*, HMEM__*, void*) { return 1; };
    TOV_CALLBACK_DATA callbacks{.drawItem = item, .drawContainerFill = item};
    int target = 0, pattern = 0;

    // The request supplies drawVector and the userData to call it with. It also clears drawItem
    // but leaves drawContainerFill as it was.
    ASSERT_EQ(port.Request(UDIREQ_GETDRAWVECTORCALLBACK, &callbacks, nullptr), 1);
    EXPECT_EQ(callbacks.drawVector(&target, &pattern, callbacks.userData), 0) << "an unhandled message drew nothing";
    EXPECT_EQ(seen.target, &target);
    EXPECT_EQ(seen.patternData, &pattern);
    EXPECT_TRUE(!callbacks.drawItem && callbacks.drawContainerFill);

    port.script.results[UDIMSG_DRAWVECTORCALLBACK] = [](void*) { return UDIRC_OK; };
    EXPECT_NE(callbacks.drawVector(&target, &pattern, callbacks.userData), 0) << "a drawn picture is a success";
}

TEST(Chain, BoxesAreMappedThroughAllFourCorners) {
    struct Shearing : RecordingFilter {
        using RecordingFilter::RecordingFilter;
        void LogToDev(int count, const tagPOINT* from, tagPOINT* to) const override {
            std::transform(from, from + count, to, [](tagPOINT p) { return tagPOINT{p.x + p.y, -p.y}; });
        }
        void DevToLog(size_t count, const TamMath::Vector2d* from, TamMath::Vector2d* to) override {
            std::transform(from, from + count, to, [](auto p) { return TamMath::Vector2d{p.x + p.y, -p.y}; });
        }
    };
    RecordingFilter top(UDIPORT_TINT);
    top.InsertChildPort(new Shearing(UDIPORT_SKIA));

    // The corners (0,10), (5,10), (0,0) and (5,0) go to (10,-10), (15,-10), (0,0) and (5,0), so x
    // spans 0 to 15. Mapping just the top left and bottom right would give 5 to 10.
    EXPECT_EQ(top.LogToDev(tagRECT{0, 10, 5, 0}), (tagRECT{0, 0, 15, -10}));
    EXPECT_EQ(top.DevToLog(TamMath::Bounds{0, 10, 5, 0}), (TamMath::Bounds{0, 0, 15, -10}));
    // Shearing overrides DevToLog for floating-point vectors only, so the integer box comes back
    // unchanged.
    EXPECT_EQ(top.DevToLog(tagRECT{0, 10, 5, 0}), (tagRECT{0, 10, 5, 0}));
}

TEST(Send, PointsAtTheBaseThatTheMessageNames) {
    RecordingBackEnd port;
    const UDI_SIMPLETEXT text;
    const UDI_POLYCURVEIMAGE image;
    Send<UDIMSG_DRAWCHARS>(port, text);
    Send(port, text);
    Send(port, image);

    EXPECT_THAT(port.log->Ids(), ElementsAre(UDIMSG_DRAWCHARS, UDIMSG_SIMPLETEXT, UDIMSG_POLYCURVEIMAGE));
    // The text converts to its UDI_DRAWCHARS base, which lies at another address than the whole
    // object. A handler casts the bare pointer back by message id, so Send has to convert before
    // it drops the type.
    EXPECT_EQ(port.log->messages[0].value, reinterpret_cast<intptr_t>(static_cast<const UDI_DRAWCHARS*>(&text)));
    EXPECT_NE(port.log->messages[0].value, port.log->messages[1].value);
}

TEST(Brackets, CloseInReverseWithTheirOwnPayloads) {
    RecordingBackEnd port;
    TOV_OUTLINE outline;
    port.script.onMessage = [](UDIMSG_TYPE id, void* payload) {
        // The port writes into the opening payload, and the closing message must bring the same
        // value back. The bracket therefore keeps its payload between the two.
        if (id == UDIMSG_BEGINEXPANDED)
            PayloadOf<UDIMSG_BEGINEXPANDED>(payload)->markOffset = 77;
        if (id == UDIMSG_ENDEXPANDED) {
            EXPECT_EQ(PayloadOf<UDIMSG_ENDEXPANDED>(payload)->markOffset, 77u);
        }
    };
    {
        // Locals are destroyed in reverse order of declaration, which closes the innermost bracket
        // first. Reordering these lines changes the expected list below.
        const ScopedExpansion expansion(port, {UDIMSG_BEGINTABLE});
        const ScopedGroup group(port);
        const ScopedClip clip(port, UDIRGN::OfXRange(1, 2));
        const ScopedTransform transform(port, MATRIX{});
        const ScopedMapping mapping(port, {0, 1, 1, 0}, {0, 2, 2, 0});
        const ScopedOutline stroke(port, {&outline});
        const ScopedClipShape shape(port, {});
        const ScopedOverprint overprint(port, 1);
        const ScopedFillMode winding(port, kFillModeWinding);
        EXPECT_EQ(AskFillMode(port), kFillModeWinding);
    }
    // The list mirrors around its middle. The three innermost brackets open and close with the
    // same id (98, 50, 135), so there only the payload tells the two ends apart.
    EXPECT_THAT(port.log->Ids(),
                ElementsAre(60, 69, 105, 127, 108, 111, 98, 50, 135, 135, 50, 98, 112, 109, 128, 106, 70, 61));
    EXPECT_EQ(AskFillMode(port), kFillModeAlternate);
    EXPECT_EQ(port.log->Only(kMsgSetOverprint)[1].value, 0);
    EXPECT_NE(port.log->Only(UDIMSG_CLIPSHAPE)[1].value, 0);
}

TEST(Brackets, CloseOnceAndOnlyWhatWasOpened) {
    const struct {
        UDI_RC answer;
        CloseIf closeIf;
        size_t closings;
    } cases[] = {
        {UDIRC_OK, CloseIf::Accepted, 1},          {UDIRC_NOTHANDLED, CloseIf::Accepted, 0},
        {UDIRC_NOTHANDLED, CloseIf::NotFailed, 1}, {UDIRC_FAILED, CloseIf::NotFailed, 0},
        {UDIRC_FAILED, CloseIf::Always, 1},
    };
    for (const auto& [answer, closeIf, closings] : cases) {
        RecordingBackEnd port;
        // Fail sets whatever answer it is given, so the first case scripts UDIRC_OK through it
        // too.
        port.script.Fail(UDIMSG_BEGINGROUP, answer).Fail(UDIMSG_ENDGROUP, UDIRC_WRITEFAILED);
        {
            ScopedGroup group(port, closeIf);
            EXPECT_EQ(group.result(), answer);
            // Close reports the answer to the closing message, or UDIRC_OK if there was nothing to
            // close. The destructor that follows must not send it again, which the count after the
            // block confirms.
            EXPECT_EQ(group.Close(), closings ? UDIRC_WRITEFAILED : UDIRC_OK);
        }
        EXPECT_EQ(port.log->Only(UDIMSG_ENDGROUP).size(), closings);
    }
}

}  // namespace
