// The split filter: what each of its two branches gets, and in which order.
#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

#include "filter/split/split_filter.h"
#include "port/send.h"
#include "support/recording_port.h"

#include "vekgfx/core/attribute_bundle.h"
#include "vekplatform/curve/shapes.h"

namespace {

using namespace support;
using namespace VekGfx;
using testing::ElementsAre;

// Drives one split filter that feeds two recording back ends, and checks what each of them logs,
// in which order, and what the caller is answered. The constructor hooks both back ends so that
// their polycurves land as short strings in one shared list, which shows how the branches
// interleave; the separate logs show what a branch got by itself. SelectBranches decides which
// branch a later port or message goes to, so its place before an insert or a send matters. In the
// symbol tests a scripted host callback draws back through the same filter.
class Split : public testing::Test {
protected:
    Split() {
        m_split.SelectBranches(CSplitFilter::kSecondBranch);
        m_split.InsertChildPort(m_second);
        m_split.SelectBranches(CSplitFilter::kBothBranches);
        m_split.InsertChildPort(m_first);
        for (RecordingBackEnd* branch : {m_first, m_second}) {
            branch->script.onMessage = [this, branch](UDIMSG_TYPE id, void* payload) {
                // Other messages carry another payload, so they must be left before it is read as
                // a polycurve.
                if (id != UDIMSG_POLYCURVE)
                    return;
                const DISPATTRIB* bundle = PayloadOf<UDIMSG_POLYCURVE>(payload)->attrib;
                m_drawn.push_back(std::string(branch == m_first ? "first" : "second") +
                                  (bundle->GetPrimaryFill() ? " fill" : "") +
                                  (bundle->GetPrimaryOutline() ? " outline" : ""));
            };
        }
    }

    UDI_RC Draw(DISPATTRIB* bundle = nullptr) {
        DISPATTRIB simple(&m_fill, &m_outline);
        return Send(m_split, UDI_POLYCURVE(bundle ? bundle : &simple, VekCrv::BuildRectangle(100, 100), nullptr));
    }

    /// The second branch draws no symbol references; the host draws symbol 5 as one shape when asked.
    void KeepNoReferencesInTheSecondBranch() {
        // The lambda captures nothing, so that it converts to a plain function pointer, and
        // reaches the fixture through userData. It draws whatever the symbol is but reports 1 only
        // for symbol 5, so symbol 6 makes a replay that failed.
        const TOV_CALLBACK_DATA callbacks{.drawSymbol =
                                              [](IUDI*, uint32_t, uint32_t symbol, void* user) {
                                                  (*static_cast<const std::function<void()>*>(user))();
                                                  return symbol == 5 ? 1 : 0;
                                              },
                                          .userData = &m_drawSymbol};
        m_second->script.Refuse({kEffectSymbolReference}).AnswerWith(UDIREQ_GETCALLBACKDATA, callbacks);
    }

    // A member rather than a local, because the scripted callback data points at it after the
    // method that sets it up has returned.
    std::function<void()> m_drawSymbol = [this] { Draw(); };
    std::vector<std::string> m_drawn;
    RecordingBackEnd* m_first = new RecordingBackEnd;
    RecordingBackEnd* m_second = new RecordingBackEnd;
    CSplitFilter m_split;
    TOV_FILL m_fill{CLR_COLORSPEC::MakeGRAY(9)};
    TOV_OUTLINE m_outline{CLR_COLORSPEC::MakeGRAY(0), 10};
};

TEST_F(Split, TheSecondBranchGetsAnOutlineInFrontLast) {
    // With the outline in front, the second branch gets its fill, then the first branch the whole
    // shape, then the second its outline. An outline behind the fill needs no separation, so the
    // last Draw adds a single entry.
    EXPECT_EQ(Draw(), UDIRC_OK);
    m_outline.SetBehindFill(true);
    m_split.SelectBranches(CSplitFilter::kSecondBranch);
    Draw();
    EXPECT_THAT(m_drawn, ElementsAre("second fill", "first fill outline", "second outline", "second fill outline"));
}

TEST_F(Split, TheSecondBranchGetsASecondBoxWithTheShapeAndItsOutline) {
    tagRECT box{0, 100, 100, 0};
    DISPATTRIB bundle(&m_fill, &m_outline);
    const auto path = VekCrv::BuildRectangle(100, 100);
    UDI_POLYCURVE shape(&bundle, path, &box);
    // The shape itself now carries no second box, so one found in the second branch's log was put
    // there by the filter.
    shape.bbox2 = nullptr;
    Send(m_split, shape);
    for (const RecordedMessage& shape : m_second->log->Only(UDIMSG_POLYCURVE))
        EXPECT_EQ(shape.box2, box);
    EXPECT_EQ(m_second->log->Only(UDIMSG_POLYCURVE).size(), 2u);
    EXPECT_EQ(m_first->log->Only(UDIMSG_POLYCURVE).at(0).box2, std::nullopt);
}

// Only the first transparency of the list counts, wherever it stands, and only if it acts on the outline.
TEST_F(Split, AnOutlineUnderTheFirstTransparencyOfTheListIsNotSeparated) {
    const TOV_LENS glass{.kind = LensKind::Glass};
    for (const auto& [target, separated] :
         {std::pair{LensTarget::Outline, false}, {LensTarget::FillAndOutline, false}, {LensTarget::Fill, true}}) {
        SCOPED_TRACE(static_cast<int>(target));
        TOV_LENS fade{.kind = LensKind::Bitmap};
        fade.bitmap.target = target;
        TOV_LENS laterFade = fade;
        // The later transparency acts on the opposite part, so going by it instead of the first
        // would give the wrong result in each round. With Fill first and Outline later, the
        // outline is still separated.
        laterFade.bitmap.target = separated ? LensTarget::Outline : LensTarget::Fill;
        DISPATTRIB bundle(&m_fill, &m_outline);
        bundle.LeaveSimpleForm();
        bundle.Lenses() = {&glass, &fade, &laterFade};
        m_drawn.clear();
        Draw(&bundle);
        EXPECT_EQ(m_drawn.back(), separated ? "second outline" : "first fill outline");
    }
}

TEST_F(Split, AReferenceWithoutASymbolReachesTheSecondBranch) {
    m_second->script.Refuse({kEffectSymbolReference});
    // Without a payload there is no symbol id to ask the host for, so the message is passed on
    // although the branch refuses references.
    m_split.ObjectConductor(UDIMSG_BEGINREFSYMBOL, nullptr);
    EXPECT_THAT(m_second->log->Ids(), ElementsAre(UDIMSG_BEGINREFSYMBOL));
}

TEST_F(Split, OnlyTheBranchThatCannotTransformGetsAZoomFilter) {
    m_second->script.Refuse({UDIEFFECT_GLOBALTRANSFO});
    EXPECT_EQ(Send<UDIMSG_ADDGLOBALTRANSFO>(m_split, TamMath::ConstructScaleMatrix(3, 3)), UDIRC_OK);
    Draw();
    EXPECT_EQ(Send<UDIMSG_RESTORELASTGLOBALTRANSFO>(m_split), UDIRC_OK);
    Draw();
    // Each Draw logs a fill and an outline in the second branch, so the outlines stand at 1 and 3.
    // The width of 10 arrives as 30 under the scale of 3, and as 10 again once that is restored.
    EXPECT_EQ(m_second->log->messages.at(1).outline->width, 30);
    EXPECT_EQ(m_second->log->messages.at(3).outline->width, 10);
    EXPECT_THAT(m_first->log->Ids(), ElementsAre(UDIMSG_ADDGLOBALTRANSFO, UDIMSG_POLYCURVE,
                                                 UDIMSG_RESTORELASTGLOBALTRANSFO, UDIMSG_POLYCURVE));
}

TEST_F(Split, AGlobalTransformThatTheSecondBranchEmulatesIsAnsweredAndNotSentAgain) {
    // Addressed alone, the branch that cannot transform gets a zoom filter. The transform is then taken care of: it is
    // answered as done and does not travel on to the back end, which said that it cannot take one.
    m_second->script.Refuse({UDIEFFECT_GLOBALTRANSFO});
    m_split.SelectBranches(CSplitFilter::kSecondBranch);
    EXPECT_EQ(Send<UDIMSG_ADDGLOBALTRANSFO>(m_split, TamMath::ConstructScaleMatrix(3, 3)), UDIRC_OK);
    EXPECT_EQ(Send<UDIMSG_RESTORELASTGLOBALTRANSFO>(m_split), UDIRC_OK);
    EXPECT_EQ(Send<UDIMSG_RESTORELASTGLOBALTRANSFO>(m_split), UDIRC_BADPARAM);
    EXPECT_TRUE(m_second->log->Ids().empty());
    EXPECT_TRUE(m_first->log->Ids().empty());
}

TEST_F(Split, ASymbolThatTheHostCannotDrawInTheSecondBranchAloneIsAFailure) {
    // With the second branch addressed alone its answer to the end is the last; a replay that failed, or that had no
    // way to run, must not be hidden behind it.
    struct Case {
        bool withCallback;
        uint32_t symbol;
        UDI_RC expected;
    };
    // The callback draws symbol 5, reports 6 as not drawn, and is absent in the third case. The
    // begin succeeds in all three; the difference shows only in the answer to the end.
    for (const auto [withCallback, symbol, expected] :
         {Case{true, 5, UDIRC_OK}, Case{true, 6, UDIRC_FAILED}, Case{false, 5, UDIRC_BADPARAM}}) {
        SCOPED_TRACE(testing::Message() << withCallback << " " << symbol);
        if (withCallback)
            KeepNoReferencesInTheSecondBranch();
        else
            m_second->script.Refuse({kEffectSymbolReference});
        m_split.SelectBranches(CSplitFilter::kSecondBranch);
        EXPECT_EQ(Send<UDIMSG_BEGINREFSYMBOL>(m_split, UDIBEGINREFSYMBOL{.symbolId = symbol}), UDIRC_OK);
        EXPECT_EQ(Send<UDIMSG_ENDREFSYMBOL>(m_split), expected);
        m_split.SelectBranches(CSplitFilter::kBothBranches);
        // The third case must not find the callback answer that the first two have set.
        m_second->script.requests.clear();
    }
}

TEST_F(Split, TheHostDrawsASymbolOnceForABranchThatKeepsNoReferences) {
    KeepNoReferencesInTheSecondBranch();

    Send<UDIMSG_BEGINREFSYMBOL>(m_split, UDIBEGINREFSYMBOL{.symbolId = 5});
    Draw();
    Send<UDIMSG_ENDREFSYMBOL>(m_split);
    // The shape sent inside the reference goes to the first branch alone. The second gets its fill
    // and outline at the end, from the callback, and that replay must not reach the first branch
    // again.
    EXPECT_THAT(m_drawn, ElementsAre("first fill outline", "second fill", "second outline"));
}

TEST_F(Split, AReferenceInsideACollectedSymbolEndsWithinIt) {
    KeepNoReferencesInTheSecondBranch();

    Send<UDIMSG_BEGINREFSYMBOL>(m_split, UDIBEGINREFSYMBOL{.symbolId = 5});
    Send<UDIMSG_BEGINREFSYMBOL>(m_split, UDIBEGINREFSYMBOL{.symbolId = 6});
    Draw();
    Send<UDIMSG_ENDREFSYMBOL>(m_split);
    Draw();
    // The inner end must not close symbol 5, so the second branch has still been given nothing,
    // not even the shape after that end.
    EXPECT_THAT(m_drawn, ElementsAre("first fill outline", "first fill outline"));
    Send<UDIMSG_ENDREFSYMBOL>(m_split);
    // One replay of symbol 5 covers the nested reference; asking the host for 6 as well would add
    // another fill and outline.
    EXPECT_THAT(m_drawn, ElementsAre("first fill outline", "first fill outline", "second fill", "second outline"));
    EXPECT_THAT(m_second->log->Ids(), ElementsAre(UDIMSG_POLYCURVE, UDIMSG_POLYCURVE, UDIMSG_ENDREFSYMBOL));
}

TEST_F(Split, DestroyPopsTheOwnersClipAndReachesBothBranches) {
    m_split.NoteClipPushed();
    EXPECT_EQ(m_split.Destroy(), UDIRC_OK);
    EXPECT_THAT(m_second->log->Ids(), ElementsAre(UDIMSG_REMOVELASTCLIPPINGREGION));
    EXPECT_EQ(m_first->log->destroyCalls + m_second->log->destroyCalls, 2);
}

}  // namespace
