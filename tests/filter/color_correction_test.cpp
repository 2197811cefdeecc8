/*
 * Checks a chain that converts colours between a wide-gamut sender and a back end in the default
 * colour context, by looking at the records that reach the back end. The fixture scripts a
 * recording back end, builds the port chain over it and keeps one sample rectangle whose fill and
 * outline share a source colour. Tests change that shared bundle or the chain's state, send a
 * record, and inspect what arrives inside a callback. State messages such as the correction switch
 * and the source context hold for the sends after them, so their order within a test matters.
 */
#include <gtest/gtest.h>

#include "filter/color/color_filter.h"
#include "port/send.h"
#include "support/failing_allocation.h"
#include "support/meshes.h"
#include "support/platform/colors.h"
#include "support/platform/rasters.h"
#include "support/recording_port.h"
#include "vekgfx/core/payload/color_context.h"
#include "vekgfx/core/visual/fill_visual.h"
#include "vekgfx/core/visual/lens_visual.h"
#include "vekgfx/image/create.h"
#include "vekgfx/image/crop.h"
#include "vekgfx/port/factory.h"
#include "vekgfx/port/state_calls.h"
#include "vekplatform/color/color_converter.h"
#include "vekplatform/curve/shapes.h"
#include "vekplatform/raster/merge_mode.h"

namespace {

using namespace support;
using namespace VekGfx;
using ColorSystem::ColorModel;

// The byte triples 90, 140, 60 further down are this same colour with blue first, so converted
// pixels and converted records can be held against one expectation.
const CLR_COLORSPEC kSource = CLR_COLORSPEC::MakeRGB(60, 140, 90);

/// A chain from a wide-gamut document to an sRGB back end that converts nothing itself.
class ColorCorrection : public testing::Test {
protected:
    ColorCorrection() {
        // The refusal and the context are scripted before the chain is built, so that questions
        // asked during its creation already get these answers.
        m_backEnd->script.Refuse({UDIEFFECT_COLORCONVERSION}).AnswerWith(UDIREQ_GETCOLORCONTEXT, &DefaultContext());
        m_port.reset(UDICreatePort(m_backEnd, udi::PortColorContext(WideGamutContext())));
    }

    /// Sends the record, and lets `look` see what the back end gets.
    template <UDIMSG_TYPE Id, typename Look>
    void Arrives(const PayloadType<Id>& record, Look look) {
        // Counting guards against a check that passes because it never ran: `look` holds the
        // expectations, and without a matching message none of them would be tested. The increment
        // sits in the condition and is never zero there, so it doesn't block the call.
        int arrivals = 0;
        m_backEnd->script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
            if (id == Id && ++arrivals)
                look(*PayloadOf<Id>(payload));
        };
        EXPECT_EQ(Send<Id>(*m_port->GetChildPort(), record), UDIRC_OK);
        EXPECT_EQ(arrivals, 1) << Id;
        // The callback refers to `arrivals` and `look`, which end with this call; left in place, a
        // later message would reach dead variables.
        m_backEnd->script.onMessage = nullptr;
    }

    // Compares with an independently computed transform, allowing a difference of 2 per channel
    // for rounding. A colour still equal to the source fails outright, so a conversion that was
    // skipped can't pass by lying within the tolerance.
    static testing::AssertionResult IsConverted(const CLR_COLORSPEC& color) {
        static const std::vector<uint8_t> expected =
            ReferenceTransform(WideGamutContext(), ColorModel::Rgb, DefaultContext(), ColorModel::Rgb)
                .Apply(std::vector<uint8_t>{90, 140, 60});
        const uint32_t rgb = ColorSystem::ColorConverter(DefaultContext()).ConvertToCOLORREF(color);
        // The packed colour has red in its low byte, while the expected bytes run blue, green,
        // red. Channel 0 therefore takes `rgb & 0xFF` and compares it with `expected[2]`, both
        // red; channel 2 compares blue with `expected[0]`.
        for (int channel = 0; channel < 3; ++channel) {
            if (std::abs(static_cast<int>(rgb >> 8 * channel & 0xFF) - expected[2 - channel]) > 2 ||
                color.CompareTo(kSource) == 0)
                return testing::AssertionFailure() << testing::PrintToString(color);
        }
        return testing::AssertionSuccess();
    }
    static testing::AssertionResult IsConverted(const TOV_FILL* fill) { return IsConverted(fill->GetUniform().color); }

    RecordingBackEnd* m_backEnd = new RecordingBackEnd;
    udi::PortPtr m_port;
    // The bundle points at this fill and the outline, and the shape points at the bundle.
    // Assigning to `m_fill` or changing `m_bundle` in a test thus alters what `m_shape` sends,
    // without rebuilding it.
    TOV_FILL m_fill{kSource};
    TOV_OUTLINE m_outline{kSource, 100};
    DISPATTRIB m_bundle{&m_fill, &m_outline};
    UDI_RECTANGLE m_shape{&m_bundle, 0, 0, 10, 10, 0, 0, nullptr};
};

TEST_F(ColorCorrection, MakesTheRenderFormOfAMeshAnewFromAConvertedCopy) {
    const VekCrv::RectanglePath contour = VekCrv::BuildRectangle(1000, 1000);
    WCoonsPatchMesh model = MeshOver(contour, {2, 2});
    model.SetAllColors(kSource);
    const auto form = RenderFormOf(model);
    Arrives<UDIMSG_MESHOBJECT>(CMeshDrawing(&m_bundle, form.get(), &model, contour, nullptr), [](const auto& mesh) {
        EXPECT_TRUE(IsConverted(mesh.model->GetColors().Colors()[4]));
        EXPECT_TRUE(IsConverted(mesh.renderMesh->GetClrs()[7]));
        EXPECT_TRUE(IsConverted(mesh.attrib->GetPrimaryOutline()->color));
    });
    // The sender's model must keep its colours, since conversion works on a copy.
    EXPECT_EQ(model.GetColors().Colors()[4], kSource);

    // With no model there is nothing to build a new render form from, so the sender's own form has
    // to arrive, recognised by its address.
    Arrives<UDIMSG_MESHOBJECT>(CMeshDrawing(&m_bundle, form.get(), nullptr, contour, nullptr),
                               [&](const auto& mesh) { EXPECT_EQ(mesh.renderMesh, form.get()); });

    // Switched off, the mesh keeps its own colour space and patches.
    Send<UDIMSG_SETCOLORCORRECTION>(*m_port->GetChildPort(), 0);
    Arrives<UDIMSG_MESHOBJECT>(CMeshDrawing(&m_bundle, form.get(), &model, contour, nullptr), [&](const auto& mesh) {
        EXPECT_EQ(mesh.model, &model);
        EXPECT_EQ(mesh.renderMesh, form.get());
    });
}

TEST_F(ColorCorrection, ConvertsCopiesOfEveryKindOfMember) {
    CLR_COLORSPEC color = kSource;
    TOV_URL url{.fillColor = &color};
    m_bundle.url = &url;
    Arrives<UDIMSG_RECTANGLE>(m_shape, [&](const UDI_RECTANGLE& shape) {
        EXPECT_TRUE(IsConverted(shape.attrib->GetPrimaryFill()));
        EXPECT_TRUE(IsConverted(shape.attrib->GetPrimaryOutline()->color));
        EXPECT_TRUE(IsConverted(*shape.attrib->url->fillColor));
    });

    TOV_LENS glass{.kind = LensKind::Glass, .glass = {.color = kSource}};
    UDITWEEN step;
    step.lenses[2] = &glass;
    Arrives<UDIMSG_BEGINTWEEN>({1, &step}, [&](const UDIBEGINTWEEN& tween) {
        EXPECT_TRUE(IsConverted(tween.steps[0].lenses[2]->glass.color));
    });

    TOV_TXT_Attributes text;
    text.backgroundFill = &m_fill;
    UDIDIMENSIONOBJECT dimension;
    dimension.outlines[1] = &m_outline;
    dimension.textAttributes = &text;
    Arrives<UDIMSG_DIMENSIONOBJECT>(dimension, [&](const UDIDIMENSIONOBJECT& arrived) {
        EXPECT_TRUE(IsConverted(arrived.outlines[1]->color));
        EXPECT_TRUE(IsConverted(arrived.textAttributes->backgroundFill));
    });

    UDICALLOUTHALO halo;
    halo.color = kSource;
    UDIENDCALLOUT callout;
    callout.halo = &halo;
    Arrives<UDIMSG_ENDCALLOUT>(callout, [&](const auto& arrived) { EXPECT_TRUE(IsConverted(arrived.halo->color)); });

    TINT tint;
    tint.secondColor = kSource;
    Arrives<UDIMSG_PUSHTINT>(tint, [&](const TINT& arrived) { EXPECT_TRUE(IsConverted(arrived.secondColor)); });

    // Colours reached through pointers are the risk here: converting in place would change the
    // sender's data, and a second send would convert it again.
    for (const CLR_COLORSPEC& own : {color, m_fill.GetUniform().color, m_outline.color, glass.glass.color})
        EXPECT_EQ(own.CompareTo(kSource), 0) << "The sender's records stay as they were.";
    // The array slot must still hold the sender's lens too, so a converted lens may be hung only
    // into a copy of the step.
    EXPECT_EQ(step.lenses[2], &glass);
}

TEST_F(ColorCorrection, ALinkWithoutColoursGoesOnAsTheSendersOwn) {
    TOV_URL url{};
    m_bundle.url = &url;
    // The fill and outline still need conversion, but a link with no colour needs no copy, so the
    // same address is expected.
    Arrives<UDIMSG_RECTANGLE>(m_shape, [&](const UDI_RECTANGLE& shape) { EXPECT_EQ(shape.attrib->url, &url); });
}

TEST_F(ColorCorrection, VisualsAreConvertedOnceAndTransparenciesNever) {
    TOV_FILL grey(kSource);
    TOV_LENS transparency{.kind = LensKind::Bitmap, .bitmap = {.fill = &grey}};
    const TOV_VISUAL_FILL child(false, false);
    TOV_VISUAL_LENS parent(false, true, false);
    parent.GetChildrenWrite()->push_back(&child);
    m_bundle.SetSimpleLens(&transparency);
    m_bundle.LeaveSimpleForm();
    // The empty first entry makes the conversion cope with a null visual, and puts the lens at
    // index 1, where the check looks for it.
    m_bundle.CurrentVisuals() = {nullptr, &parent};
    parent.UpdateAttributeCache(&m_bundle);

    Arrives<UDIMSG_RECTANGLE>(m_shape, [&](const UDI_RECTANGLE& shape) {
        const TOV_VISUAL* lens = shape.attrib->VisualElements().at(1);
        // The arrived lens is refreshed from the arrived attributes before its child is read, so
        // the colour checked is the one a back end would get after its own refresh.
        lens->UpdateAttributeCache(shape.attrib);
        EXPECT_TRUE(IsConverted(&static_cast<const TOV_VISUAL_FILL*>(lens->GetChildren()->at(0))->GetFill()));
    });
    EXPECT_EQ(grey.GetUniform().color.CompareTo(kSource), 0);
    EXPECT_EQ(child.GetFill().GetUniform().color.CompareTo(kSource), 0);
}

TEST_F(ColorCorrection, StandsAsideWhenSwitchedOffOrNotNeeded) {
    Send<UDIMSG_SETCOLORCORRECTION>(*m_port->GetChildPort(), 0);
    Arrives<UDIMSG_RECTANGLE>(m_shape, [&](const UDI_RECTANGLE& shape) {
        EXPECT_EQ(shape.attrib->GetPrimaryFill()->GetUniform().color.CompareTo(kSource), 0);
    });

    Send<UDIMSG_SETCOLORCORRECTION>(*m_port->GetChildPort(), 1);
    Send<UDIMSG_SETSOURCECOLORCONTEXT>(*m_port, UDI_COLORCONTEXT{DefaultContext()});
    // With source and destination contexts equal there is nothing to convert, and the very record
    // that was sent arrives, not merely one of equal colour.
    Arrives<UDIMSG_RECTANGLE>(m_shape, [&](const UDI_RECTANGLE& shape) { EXPECT_EQ(&shape, &m_shape); });
}

TEST_F(ColorCorrection, ALensThatDarkensBlackGoesWhenTheBackEndAsks) {
    m_backEnd->script.Answer(UDIREQ_COLORFILTERACTIVE, 1);
    Send<UDIMSG_SETSOURCECOLORCONTEXT>(*m_port, UDI_COLORCONTEXT{WideGamutContext()});
    TOV_FILL opaque(kSource);
    TOV_LENS darken{.kind = LensKind::Bitmap, .bitmap = {.fill = &opaque, .mergeMode = kRopDarken}};
    m_bundle.SetSimpleLens(&darken);
    // Darkening keeps the smaller value of each channel, so black stays at 0 whatever it is
    // combined with. The outline keeps the source colour, which darkening can still change.
    m_fill = TOV_FILL(CLR_COLORSPEC::MakeRGB(0, 0, 0));

    // Aimed at the black fill alone, the lens has no effect and is dropped; aimed at the outline
    // as well, it must stay.
    for (const auto& [target, kept] :
         {std::pair(LensTarget::Fill, false), std::pair(LensTarget::FillAndOutline, true)}) {
        darken.bitmap.target = target;
        Arrives<UDIMSG_RECTANGLE>(
            m_shape, [&](const UDI_RECTANGLE& shape) { EXPECT_EQ(shape.attrib->GetPrimaryLens() != nullptr, kept); });
    }
}

TEST_F(ColorCorrection, ImagesAreConvertedHereOrByTheBackEnd) {
    const udi::ImagePtr image(UDIIMGCreateFromRIMAGE(RasterFromBytes(kRasterBGR, 1, 1, {90, 140, 60}).get()));
    const UDI_IMAGE picture(nullptr, {.image = image.get()}, nullptr);
    Arrives<UDIMSG_IMAGE>(picture, [&](const UDI_IMAGE& arrived) {
        CLR_COLORSPEC pixel;
        ASSERT_TRUE(UDIIMGGetPixelAt(arrived.image, &pixel, 0, 0, nullptr));
        EXPECT_TRUE(IsConverted(pixel));
    });

    // This converter starts from the default context, so finding the wide-gamut one on arrival
    // proves that it was exchanged for the send.
    const auto own = std::make_shared<ColorSystem::ColorConverter>(DefaultContext());
    image->colorConverter = own;
    m_backEnd->script.Answer(kReqConvertsImageColors, 1);
    Arrives<UDIMSG_IMAGE>(picture, [&](const UDI_IMAGE& arrived) {
        EXPECT_EQ(arrived.image, image.get());
        EXPECT_EQ(arrived.image->colorConverter->GetSourceColorContext(), WideGamutContext());
    });
    // The image that arrived was the sender's own object, not a copy, so its converter has to be
    // put back once the send is over.
    EXPECT_EQ(image->colorConverter, own);
}

// An image whose converted copy cannot be made is reported, and not sent on without its picture, which a back end
// would take as drawn.
TEST_F(ColorCorrection, AnImageThatCannotBeConvertedIsReportedNotSentBare) {
    const udi::ImagePtr image(UDIIMGCreateFromRIMAGE(RasterFromBytes(kRasterBGR, 1, 1, {90, 140, 60}).get()));
    const UDI_IMAGE picture(nullptr, {.image = image.get()}, nullptr);
    int pictures = 0;
    int bare = 0;
    m_backEnd->script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        // One image message raises one of two counters: `pictures` if it carries an image, `bare`
        // if its image pointer is null.
        if (id == UDIMSG_IMAGE)
            ++(PayloadOf<UDIMSG_IMAGE>(payload)->image ? pictures : bare);
    };
    const int failures = support::ForEachFailure(
        0,
        [&](int&) {
            // Reset for each attempt, because success is judged per attempt; `bare` keeps adding
            // up, so a single bare message in any attempt fails the test at the end.
            pictures = 0;
            try {
                return Send<UDIMSG_IMAGE>(*m_port->GetChildPort(), picture);
            } catch (const std::bad_alloc&) {
                // A thrown allocation failure counts as a report just like a returned error code.
                return UDIRC_NOMEMORY;
            }
        },
        [&](int&, UDI_RC answer) {
            // Success may be answered only if the picture arrived exactly once; after an error no
            // particular count is required.
            if (answer == UDIRC_OK) {
                EXPECT_EQ(pictures, 1);
            }
        });
    m_backEnd->script.onMessage = nullptr;
    // Without at least one failure, the check for bare messages would say nothing about failed
    // conversions.
    EXPECT_GT(failures, 0);
    EXPECT_EQ(bare, 0);
}

}  // namespace
