// The application port: which filters it inserts, where and when. Recording filters stand in for the real ones.
#include "port/app_port.h"

#include <gmock/gmock.h>

#include "port/brackets.h"
#include "port/generic_port.h"
#include "port/queries.h"
#include "support/recording_port.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/payload/color_context.h"
#include "vekgfx/core/payload/document.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/core/visual/lens_visual.h"
#include "vekgfx/port/drawing_calls.h"
#include "vekplatform/color/tint.h"

using namespace VekGfx;
using namespace support;
using ColorSystem::ColorContext;
using testing::ElementsAre;

namespace {

// Drives a CFullAppPort over a recording back end and checks which filters stand between the two.
// A test names the effects the back end refuses, builds the port with MakeRecordingFilter as its
// source of filters, sends messages, and reads the chain from the application port down to the
// back end. lastZoom holds the matrix of the latest filter ordered with one; it is global because
// the factory is a plain function, and it is not reset between tests. The GenericPort tests
// instead exercise CUDXToGeneric, a back end made from a table of callbacks.
MATRIX lastZoom;

// The scripted answers matter to the port's later decisions. A table filter answers 0 to
// UDIREQ_TABLESUPPORT, so the next table does not bring in a second one.
std::unique_ptr<IUDI> MakeRecordingFilter(const FilterOrder& order) {
    auto filter = std::make_unique<RecordingFilter>(order.type);
    if (order.type == UDIPORT_COLORCORRECTION)
        filter->script.Accept({UDIEFFECT_COLORCONVERSION});
    if (order.type == UDIPORT_TABLE)
        filter->script.Accept({UDIEFFECT_TABLE}).Answer(UDIREQ_TABLESUPPORT, 0);
    if (order.matrix)
        lastZoom = *order.matrix;
    return filter;
}

ColorContext CmykContext() {
    ColorContext context;
    context.SetBlendingColorModel(ColorSystem::ColorModel::Cmyk);
    return context;
}

class AppPort : public testing::Test {
protected:
    // Build may be called again within a test. It replaces both the port and backEnd, so scripts
    // and pointers from the earlier chain no longer apply.
    void Build(std::initializer_list<uint32_t> refused, udi::PortColorContext context = {},
               UDIPORT_TYPE type = UDIPORT_GENERIC) {
        backEnd = new RecordingBackEnd(type);
        backEnd->script.Refuse(refused);
        port = udi::CFullAppPort::Over(std::unique_ptr<IUDI>(backEnd), std::move(context), MakeRecordingFilter);
    }

    std::vector<UDIPORT_TYPE> Chain() const { return ChainOf(*port); }

    // Borrowed: the port is given the ownership, so this is valid only as long as that port lives.
    RecordingBackEnd* backEnd = nullptr;
    std::unique_ptr<udi::CFullAppPort> port;
};

TEST(ChainSetUp, FollowsTheAnswersOfTheBackEnd) {
    using Numbers = std::vector<uint32_t>;
    // A row holds the effects to refuse, then the probes and the chain expected; asked is filled
    // in by the callback during the run.
    struct Case {
        Numbers refused;
        bool withContext;
        Numbers probes;
        Numbers chain;
        Numbers asked = {};
    };
    // A refusal ends a group of probes. In the last row refusing 19 skips 25, 10, 24 and 69,
    // refusing 2 skips 5, and refusing 7 skips everything from 8 to 31. Effect 60 is probed only
    // when there is a colour context, so refusing it in the third row adds no filter 118.
    Case cases[] = {
        {{}, false, {18, 19, 25, 10, 24, 69, 2, 5, 6, 7, 8, 11, 4, 22, 23, 30, 31}, {100, 13}},
        {{}, true, {18, 19, 25, 10, 24, 69, 2, 5, 6, 7, 8, 11, 4, 22, 23, 30, 31, 60}, {100, 13}},
        {{69, 60}, false, {18, 19, 25, 10, 24, 69, 2, 5, 6, 7, 8, 11, 4, 22, 23, 30, 31}, {100, 101, 13}},
        {{5, 4}, false, {18, 19, 25, 10, 24, 69, 2, 5, 6, 7, 8, 11, 4}, {100, 103, 102, 13}},
        {{19, 2, 7, 60}, true, {18, 19, 2, 6, 7, 60}, {100, 118, 103, 102, 101, 13}},
    };
    for (Case& c : cases) {
        // The callbacks are plain function pointers and cannot capture, so the row travels through
        // userData. That is also why the rows are not const.
        const UDX_GENERIC_CALLBACKS table{
            .canDoEffect = [](void* user, uint32_t effect, void*) -> int {
                static_cast<Case*>(user)->asked.push_back(effect);
                return std::ranges::count(static_cast<Case*>(user)->refused, effect) == 0;
            },
            .userData = &c,
        };
        const auto context = c.withContext ? udi::PortColorContext(CmykContext()) : udi::PortColorContext();
        const auto port =
            udi::CFullAppPort::Over(std::make_unique<CUDXToGeneric>(&table), context, MakeRecordingFilter);

        // The probes are made while Over builds the chain, so asked is already complete before any
        // message is sent.
        EXPECT_EQ(c.asked, c.probes);
        EXPECT_THAT(ChainOf(*port), testing::ElementsAreArray(c.chain));
        EXPECT_EQ(static_cast<CUDIGlue*>(port->GetBottomPort())->GetColorContext().BlendsInCmyk(), c.withContext);
    }
}

TEST_F(AppPort, BoundingBoxPortAlwaysGetsTheComplexFilter) {
    // Nothing is refused, yet filter 103 is inserted: here the type of the back end decides, not
    // its answers.
    Build({}, {}, UDIPORT_BBOX);
    EXPECT_THAT(Chain(), ElementsAre(100, 103, 18));
}

TEST_F(AppPort, TintsAndTransformsStackBelowColourCorrectionUntilPopped) {
    // Refusing these effects forces each of them to be emulated by a filter. New filters go
    // directly below 118, so the transform, pushed last, stands above the tint.
    Build({UDIEFFECT_TINT, UDIEFFECT_GLOBALTRANSFO, UDIEFFECT_COLORCONVERSION}, udi::PortColorContext(ColorContext()));
    {
        const ScopedTint tint(*port, TINT{});
        const ScopedTransform transform(*port, MATRIX{1, 2, 3, 4, 5, 6});
        EXPECT_THAT(Chain(), ElementsAre(100, 118, 111, 110, 13));
        EXPECT_EQ(lastZoom, (MATRIX{1, 2, 3, 4, 5, 6}));
    }
    EXPECT_THAT(Chain(), ElementsAre(100, 118, 13));
    // Pops with nothing pushed, and the other messages without their parameter, must be turned
    // down rather than followed.
    for (const auto id : {UDIMSG_POPTINT, UDIMSG_RESTORELASTGLOBALTRANSFO, UDIMSG_PUSHTINT, UDIMSG_ADDGLOBALTRANSFO,
                          UDIMSG_PUSHMAPPINGMODE, UDIMSG_IMAGE, UDIMSG_SETSOURCECOLORCONTEXT})
        EXPECT_EQ(port->ObjectConductor(id, nullptr), UDIRC_BADPARAM) << id;
    EXPECT_THAT(backEnd->log->Ids(), ElementsAre(88));
}

TEST_F(AppPort, EmulatedMappingLaysOneRectangleOnTheOther) {
    Build({UDIEFFECT_MAPPINGMODE});
    {
        // The rectangles are given as left, top, right, bottom. Width 20 becomes 400 and height 40
        // becomes 800, a scale of 20 both ways, so x' = 20x and y' = 20y - 300; the corner (30,
        // 60) lands on (600, 900).
        const ScopedMapping mapping(*port, {10, 60, 30, 20}, {200, 900, 600, 100});
        EXPECT_EQ(lastZoom.TransformPoint(tagPOINT{10, 20}), (tagPOINT{200, 100}));
        EXPECT_EQ(lastZoom.TransformPoint(tagPOINT{30, 60}), (tagPOINT{600, 900}));

        // These two mappings are temporaries that end with their statement, so only the outer
        // filter is left in the chain. The second has a source of no width, for which no scale
        // exists.
        EXPECT_TRUE(ScopedMapping(*port, {1, 2, 3, 4}, {1, 2, 3, 4}).pushed());
        EXPECT_EQ(ScopedMapping(*port, {5, 9, 5, 0}, {0, 1, 1, 0}).result(), UDIRC_BADPARAM);
        EXPECT_THAT(Chain(), ElementsAre(100, 111, 13));
    }
    EXPECT_THAT(Chain(), ElementsAre(100, 13));
    // A mapping pop too many is answered with OK, unlike the tint and transform pops. The empty
    // log shows that the back end saw none of these mappings.
    EXPECT_EQ(UDIPopMappingMode(port.get()), UDIRC_OK);
    EXPECT_TRUE(backEnd->log->messages.empty());
}

TEST_F(AppPort, MappingIsPoppedWhereItWasPushed) {
    Build({});
    {
        const ScopedMapping passedOn(*port, {0, 1, 1, 0}, {0, 2, 2, 0});
        // From here on the same back end gets its mappings emulated. The first mapping was passed
        // on before this answer, so its pop must still go to the back end, while the second only
        // removes its filter. A pop that asked the back end afresh would go to the wrong place.
        backEnd->script.Answer(kReqClipsInSoftware, 1);
        const ScopedMapping emulated(*port, {0, 1, 1, 0}, {0, 3, 3, 0});
        EXPECT_THAT(Chain(), ElementsAre(100, 111, 13));
    }
    EXPECT_THAT(Chain(), ElementsAre(100, 13));
    EXPECT_THAT(backEnd->log->Ids(), ElementsAre(UDIMSG_PUSHMAPPINGMODE, UDIMSG_POPMAPPINGMODE));
}

TEST_F(AppPort, TableFilterIsAddedOnceWhereNeeded) {
    Build({});
    Send<UDIMSG_BEGINTABLE>(*port);
    EXPECT_THAT(Chain(), ElementsAre(100, 13));

    // An answer of 1 brings in the filter. The second table then meets the filter's own answer of
    // 0, so no other is added, and all three messages still reach the back end.
    backEnd->script.Answer(UDIREQ_TABLESUPPORT, 1);
    Send<UDIMSG_BEGINTABLE>(*port);
    Send<UDIMSG_BEGINTABLE>(*port);
    EXPECT_THAT(Chain(), ElementsAre(100, 116, 13));
    EXPECT_EQ(backEnd->log->messages.size(), 3u);
}

TEST_F(AppPort, ContainerFilterLastsForOneShapeAndNotWhileTracking) {
    Build({UDIEFFECT_CONTAINER});
    port->InsertChildPort(new RecordingFilter(UDIPORT_VISUAL));
    std::vector<UDIPORT_TYPE> during;
    // The container filter is gone again when Send returns, so the chain has to be recorded while
    // the back end is handling the message.
    backEnd->script.onMessage = [&](UDIMSG_TYPE, void*) { during = Chain(); };
    TOV_CONTAINER container;
    DISPATTRIB bundle;
    bundle.container = &container;
    const UDI_POLYCURVE shape(&bundle, {}, nullptr);

    EXPECT_EQ(Send(*port, shape), UDIRC_OK);
    EXPECT_THAT(during, ElementsAre(100, 117, 112, 13));
    EXPECT_THAT(Chain(), ElementsAre(100, 117, 13));
    EXPECT_EQ(Send<UDIMSG_POLYCURVE>(*port), UDIRC_OK);

    // With this filter in the chain the same shape passes without a container filter, 112.
    port->InsertChildPort(new RecordingFilter(UDIPORT_LENSGUAGE));
    Send(*port, shape);
    EXPECT_THAT(during, ElementsAre(100, 108, 117, 13));
}

TEST_F(AppPort, CountsObjectsAndKeepsTheCallersValues) {
    Build({});
    UDIBeginObject(port.get(), nullptr);
    EXPECT_EQ(UDIGetPortLong(port.get(), kPortLongObjectCount), 2);
    EXPECT_FALSE(UDIIsPreprocessingLenses(port.get()));

    port->InsertChildPort(new RecordingFilter(UDIPORT_LENSGUAGE));
    // The flag is asked for only after another object has begun, and at the back end, below the
    // filter that causes it.
    UDIBeginObject(port.get(), nullptr);
    EXPECT_EQ(UDIGetPortLong(port.get(), kPortLongObjectCount), 3);
    EXPECT_TRUE(UDIIsPreprocessingLenses(backEnd));

    // Index 15 is the last that keeps a value; 16 and above are ignored on writing and read as 0.
    for (const uint32_t index : {15u, 16u, UINT32_MAX}) {
        UDISetPortLong(port.get(), static_cast<UDIGPL>(index), 7);
        EXPECT_EQ(UDIGetPortLong(port.get(), static_cast<UDIGPL>(index)), index == 15 ? 7 : 0);
    }
    // The count belongs to the application port and is not passed down the chain.
    EXPECT_EQ(UDIGetPortLong(backEnd, kPortLongObjectCount), 0);
}

TEST_F(AppPort, PageColourIsTheFillOrWhiteInTheBlendingModel) {
    // The lambda looks up port at each call, so it also serves the chain made by the second Build.
    const auto colorOfPage = [&](TOV_FILL* fill) {
        Send<UDIMSG_BEGINPAGE>(*port, UDIBeginPageStruct{.fill = fill});
        CLR_COLORSPEC color;
        EXPECT_EQ(port->Request(UDIREQ_GETPAGECOLOR, &color, nullptr), 1);
        return color;
    };
    TOV_FILL blue(CLR_COLORSPEC::MakeRGB(0, 0, 255));
    Build({});
    EXPECT_TRUE(colorOfPage(&blue) == blue.GetUniform().color);
    EXPECT_TRUE(colorOfPage(nullptr) == CLR_COLORSPEC::MakeRGB(255, 255, 255));

    Build({}, udi::PortColorContext(CmykContext()));
    // A fountain fill has no single colour, so the page falls back to white, which in the CMYK
    // blending model is no ink at all.
    blue.SetType(TovFillType::Fountain);
    EXPECT_TRUE(colorOfPage(&blue) == CLR_COLORSPEC::MakeCMYK(0, 0, 0, 0));
}

TEST_F(AppPort, CallersCheckDecidesOnANewColourContext) {
    bool allow = false;
    // The check receives the active colour context as its output, and its result decides whether
    // the message goes on. allow is captured by reference so the same port can be tried both ways.
    auto check = [&](UDI_COLORCONTEXT&, ColorContext& output) {
        EXPECT_EQ(output, ColorContext::GetActiveColorContext());
        return allow;
    };
    const UDI_COLORCONTEXT cmyk{CmykContext()};
    Build({}, udi::PortColorContext(ColorContext(), check));

    // A refusal must leave both sides as they were: nothing is sent, and the port keeps its old
    // context.
    EXPECT_EQ(Send<UDIMSG_SETSOURCECOLORCONTEXT>(*port, cmyk), UDIRC_STOPPED);
    EXPECT_TRUE(backEnd->log->messages.empty() && !port->GetPortColorContext()->BlendsInCmyk());

    allow = true;
    EXPECT_EQ(Send<UDIMSG_SETSOURCECOLORCONTEXT>(*port, cmyk), UDIRC_OK);
    EXPECT_TRUE(backEnd->GetColorContext().BlendsInCmyk() && port->GetPortColorContext()->BlendsInCmyk());

    // Without a check the back end still gets the new context, but the port's own one does not
    // change.
    Build({}, udi::PortColorContext(ColorContext()));
    Send<UDIMSG_SETSOURCECOLORCONTEXT>(*port, cmyk);
    EXPECT_TRUE(backEnd->GetColorContext().BlendsInCmyk() && !port->GetPortColorContext()->BlendsInCmyk());
}

TEST_F(AppPort, CallersCheckChangesTheOutputButNotTheContextThatTheProcessShares) {
    // Keeps the output context that the port hands down, so that the change made by the check can
    // be seen. Build cannot supply this type, so the port is put together by hand and backEnd
    // stays null in this test.
    struct Managed : RecordingBackEnd {
        void SetOutputColorContext(const ColorContext& context) override { output = context; }
        ColorContext output;
    };
    auto check = [](UDI_COLORCONTEXT&, ColorContext& output) {
        output.SetRenderingIntent(ColorSystem::RenderingIntent::Saturation);
        return true;
    };
    // This copy is taken before the message. The check edits the output it is given, and the
    // active context must still equal the copy afterwards.
    const ColorContext shared = ColorContext::GetActiveColorContext();
    auto* managed = new Managed;
    port = udi::CFullAppPort::Over(std::unique_ptr<IUDI>(managed), udi::PortColorContext(ColorContext(), check),
                                   MakeRecordingFilter);

    EXPECT_EQ(Send<UDIMSG_SETSOURCECOLORCONTEXT>(*port, UDI_COLORCONTEXT{CmykContext()}), UDIRC_OK);
    EXPECT_EQ(managed->output.GetRenderingIntent(), ColorSystem::RenderingIntent::Saturation);
    EXPECT_EQ(ColorContext::GetActiveColorContext(), shared);
    EXPECT_TRUE(port->GetPortColorContext()->BlendsInCmyk());
}

TEST_F(AppPort, ImagesForAScreenOrForMeasuringNeedNoScreening) {
    for (uint32_t type = 1; type <= UDIPORT_SKIA; ++type) {
        Build({}, {}, static_cast<UDIPORT_TYPE>(type));
        const bool exempt = type == 1 || type == 3 || type == 12 || type == 14 || (type >= 17 && type <= 19);
        EXPECT_EQ(NeedsImageScreening(*backEnd), !exempt) << type;
    }
    // This uses the chain left by the last turn of the loop. The question goes to the application
    // port, and the back end's answer settles it.
    backEnd->script.Answer(kReqConvertsImageColors, 1);
    EXPECT_FALSE(NeedsImageScreening(*port));

    Build({}, {}, UDIPORT_RIP);
    port->InsertChildPort(new RecordingFilter(UDIPORT_LENSGUAGE));
    EXPECT_FALSE(NeedsImageScreening(*port));
}

TEST(GenericPort, RefusesPostScriptFillsBelowAFilterThatMovesPoints) {
    // The callback accepts every effect, so a refusal can only come from the filter above. A tint
    // leaves points in place and lets the PostScript fill through; the plain fill passes all three
    // filters.
    const UDX_GENERIC_CALLBACKS table{.canDoEffect = [](void*, uint32_t, void*) { return 1; }};
    TOV_FILL postScript;
    postScript.SetType(TovFillType::PostScript);
    for (const UDIPORT_TYPE type : {UDIPORT_TINT, UDIPORT_ZOOM, UDIPORT_FISHEYE}) {
        RecordingFilter top(type);
        top.InsertChildPort(new CUDXToGeneric(&table));
        EXPECT_EQ(CanDraw(top, postScript), type == UDIPORT_TINT);
        EXPECT_TRUE(CanDraw(top, TOV_FILL()));
    }
}

TEST(GenericPort, MessagesWithoutACallbackOfTheirOwnGoToTheCatchAll) {
    // The callback cannot capture, so the list is static, and it is cleared because it outlives a
    // single run of the test.
    static std::vector<int> caught;
    caught.clear();
    const UDX_GENERIC_CALLBACKS table{.otherMessage = [](void*, UDIMSG_TYPE id, void*) {
        caught.push_back(id);
        return UDIRC_OK;
    }};
    CUDXToGeneric port(&table);
    tagRECT box{0, 10, 10, 0};
    MATRIX matrix;
    HMEM__* item = nullptr;
    Send(port, UDI_RECTANGLE(nullptr, &box, &box));
    port.ObjectConductor(UDIMSG_SETGLOBALTRANSFO, &matrix);
    port.ObjectConductor(UDIMSG_ADDGLOBALTRANSFO, &matrix);
    port.ObjectConductor(UDIMSG_RESTORELASTGLOBALTRANSFO, nullptr);
    for (const UDIMSG_TYPE id : {UDIMSG_SETFILLMODE, UDIMSG_DRAWFORMOBJECT, UDIMSG_DRAWBELOWITEMCALLBACK,
                                 UDIMSG_DRAWITEMCALLBACK, UDIMSG_BEGINDOCUMENT})
        EXPECT_EQ(port.ObjectConductor(id, &item), UDIRC_OK) << id;
    // Only the five messages of the loop are caught; the rectangle and the three transform
    // messages before it do not arrive here.
    EXPECT_THAT(caught, ElementsAre(135, 136, 137, 138, 100));
}

TEST(GenericPort, ItemCallbacksAnswerByTheirSuccessAndRequestsFallBackWhereTheGlueHasTheLastWord) {
    // The item callbacks count as successful when they return anything but 0, so 5 becomes
    // UDIRC_OK and 0 becomes UDIRC_FAILED. The answer of rectVisible is handed back unchanged.
    const UDX_GENERIC_CALLBACKS table{
        .rectVisible = [](void*, tagRECT*) { return -1; },
        .drawItem = [](void*, HMEM__*) { return 5; },
        .drawBelowItem = [](void*, HMEM__*) { return 0; },
        .request = [](void*, UDI_REQUEST_TYPE id, void*, void*) -> int64_t { return id == UDIREQ_GETDRAWMODE ? 7 : 0; },
        .setFillMode = [](void*, UDIFILLMODE) {}};
    CUDXToGeneric port(&table);
    const CUDXToGeneric plain(nullptr);
    HMEM__* item = nullptr;
    EXPECT_EQ(port.ObjectConductor(UDIMSG_DRAWITEMCALLBACK, &item), UDIRC_OK);
    EXPECT_EQ(port.ObjectConductor(UDIMSG_DRAWBELOWITEMCALLBACK, item), UDIRC_FAILED);
    // The fill mode travels as the pointer's own value, not as an address to read from.
    EXPECT_EQ(port.ObjectConductor(UDIMSG_SETFILLMODE, reinterpret_cast<void*>(uintptr_t{2})), UDIRC_OK);
    tagRECT box{0, 10, 10, 0};
    EXPECT_EQ(port.Request(UDIREQ_RECTVISIBLE, &box, nullptr), -1);
    // The caller's function decides about every rectangle, none included.
    EXPECT_EQ(port.Request(UDIREQ_RECTVISIBLE, nullptr, nullptr), -1);
    EXPECT_EQ(port.Request(UDIREQ_GETDRAWMODE, nullptr, nullptr), 7);
    // The callback answers 0 here, so the port must reply as one without any table does. The cast
    // is needed because Request is not a const method.
    EXPECT_EQ(port.Request(UDIREQ_GETFILLMODE, nullptr, nullptr),
              const_cast<CUDXToGeneric&>(plain).Request(UDIREQ_GETFILLMODE, nullptr, nullptr));
    EXPECT_EQ(port.Request(UDIREQ_ID44, nullptr, nullptr), 0);
}

TEST_F(AppPort, BuildsTheVisualsOfALensAndInsertsTheirFilterWhenNeeded) {
    Build({UDIEFFECT_VISUAL});
    const TOV_FILL fill(CLR_COLORSPEC::MakeRGB(1, 2, 3));
    const TOV_LENS lens{.kind = LensKind::Glass};
    DISPATTRIB bundle(&fill, nullptr);
    tagRECT box{0, 10, 10, 0};
    Send(*port, UDI_RECTANGLE(&bundle, &box, &box));
    EXPECT_THAT(Chain(), ElementsAre(UDIPORT_APPPORT, UDIPORT_GENERIC));

    // With a lens the shape's bundle is given one visual, and the filter that draws it is
    // inserted. The same rectangle without a lens left the chain alone, although the effect was
    // refused from the start. Unlike the container filter, this one is still there after the
    // shape.
    bundle.SetSimpleLens(&lens);
    Send(*port, UDI_RECTANGLE(&bundle, &box, &box));
    EXPECT_THAT(Chain(), ElementsAre(UDIPORT_APPPORT, UDIPORT_VISUAL, UDIPORT_GENERIC));
    // The size must be certain before the first visual is read below.
    ASSERT_EQ(bundle.CurrentVisuals().size(), 1u);
    EXPECT_EQ(dynamic_cast<const TOV_VISUAL_LENS&>(*bundle.CurrentVisuals()[0]).GetLens().kind, LensKind::Glass);
}

}  // namespace
