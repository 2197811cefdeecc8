/*
 * Converts the colours of a message stream on its way down a chain of ports. A source colour
 * context message makes `ChooseConverter` decide whether a converter is needed; until there is
 * one, `ObjectConductor` hands everything else but the on/off switch to the base port untouched.
 * With a converter, `FilterMessage` gives each message its payload type and sends a converted copy
 * down, with separate paths for pictures and meshes. `UDIRC_NOTHANDLED` is the signal between
 * these methods: it means that nothing was sent, so that `ObjectConductor` still has to pass on
 * the original.
 */
#include "filter/color/color_correction_filter.h"

#include "filter/color/color_filter.h"
#include "image/engine_use.h"
#include "port/app_port.h"
#include "port/queries.h"
#include "port/send.h"
#include "vekgfx/core/payload/color_context.h"
#include "vekgfx/image/colors.h"
#include "vekgfx/mesh.h"
#include "vekplatform/color/color_converter.h"
#include "vekplatform/host/scope_exit.h"

using namespace ColorSystem;
using namespace VekGfx;

namespace {

// Asks through the port's own `Request`. The pointer starts as null and stays so when nobody fills
// it in, so callers must test the result.
const ProofColorSettings* AskProofSettings(IUDI& port) {
    const ProofColorSettings* proof = nullptr;
    port.Request(UDIREQ_GETPROOFCOLORSETTINGS, static_cast<void*>(&proof), nullptr);
    return proof;
}

}  // namespace

int CColorCorrectionFilter::CanDoEffect(uint32_t effect, void* argument) {
    return effect == UDIEFFECT_COLORCONVERSION ? 1 : IUDI::CanDoEffect(effect, argument);
}

// Anything still `UDIRC_NOTHANDLED` at the end goes to the base port with the original payload.
// Any other result, a failure included, is final, because the message must not go down twice.
UDI_RC CColorCorrectionFilter::ObjectConductor(UDIMSG_TYPE id, void* payload) {
    UDI_RC result = UDIRC_NOTHANDLED;
    if (id == UDIMSG_SETCOLORCORRECTION) {
        // The switch stops here and is not sent on. It leaves the converter in place, so that
        // turning correction on again works from the next message without a new colour context.
        m_enabled = PayloadOf<UDIMSG_SETCOLORCORRECTION>(payload) != 0;
        result = UDIRC_OK;
    } else if (id == UDIMSG_SETSOURCECOLORCONTEXT) {
        result = Dispatch<UDIMSG_SETSOURCECOLORCONTEXT>(payload, this, &CColorCorrectionFilter::OnSetColorContexts);
    } else if (m_converter && payload) {
        result = FilterMessage(id, payload);
    }
    return result == UDIRC_NOTHANDLED ? IUDI::ObjectConductor(id, payload) : result;
}

// The ports below get the new source context first, and only then are questions asked about
// converters, contexts and lenses, so that their answers can take it into account.
UDI_RC CColorCorrectionFilter::OnSetColorContexts(const UDI_COLORCONTEXT& source) {
    const UDI_RC result = SendDown<UDIMSG_SETSOURCECOLORCONTEXT>(*this, source);
    ChooseConverter(source.context);
    m_dropsIdleLenses = AskFlag(*GetBottomPort(), UDIREQ_COLORFILTERACTIVE);
    return result;
}

// A converter supplied in answer to the request wins, and the contexts are then not compared at
// all. Otherwise one is made here from the source, the proof settings and the destination.
void CColorCorrectionFilter::ChooseConverter(const ColorContext& source) {
    if (Request(UDIREQ_GETCOLORCONVERTER, &m_converter, nullptr))
        return;

    const ProofColorSettings* proof = AskProofSettings(*this);
    const ColorContext* destination = AskColorContext(*this);
    if (!destination || !destination->IsValid() || !source.IsValid())
        return;

    // Proofing counts only when its context is valid and differs from the destination. So a source
    // equal to the destination still gets a converter if a different device is being proofed,
    // while with no such proof the converter becomes null and the filter falls idle.
    const bool proofs = proof && proof->GetColorContext().IsValid() && proof->GetColorContext() != *destination;
    m_converter = source != *destination || proofs ? ColorConverter::Create(source, proof, *destination) : nullptr;
}

template <UDIMSG_TYPE Id>
UDI_RC CColorCorrectionFilter::SendConverted(void* payload) {
    // The payload belongs to the sender and is never changed; the edits go into `copy`. That copy
    // points at attributes owned by `colors`, which therefore has to live until `SendDown`
    // returns.
    const PayloadType<Id>& record = *PayloadOf<Id>(payload);
    // With correction off the filter object gets no converter, so colours keep their values, but
    // idle lenses are still dropped.
    UDI::ColorFilter colors(m_enabled ? m_converter.get() : nullptr, m_dropsIdleLenses);
    PayloadType<Id> copy = record;
    colors.Convert(copy);
    // If no colours were found, the record goes down as it came and the copy is discarded.
    return SendDown<Id>(*this, colors.FoundColors() ? copy : record);
}

template <UDIMSG_TYPE Id, typename Owner>
UDI_RC CColorCorrectionFilter::SendWithImage(void* payload, UDIIMG* Owner::*member) {
    // A copy, so that the picture can be exchanged below without the sender's record changing.
    // `SendConverted` then takes this copy as its payload, and the exchanged picture goes down
    // even when the record holds no colours, as with a 3D model.
    PayloadType<Id> record = *PayloadOf<Id>(payload);
    UDIIMG* const image = record.*member;
    if (!m_enabled || !image)
        return SendConverted<Id>(&record);

    // Where the ports convert image colours themselves, the pixels are left alone and the
    // converter just travels with the image during the send.
    if (AskFlag(*this, kReqConvertsImageColors)) {
        // The guard notes the image's present converter before the next line replaces it, and puts
        // it back on every way out. The image is the sender's and may be used again after this
        // message.
        const vek::ScopeExit restore([image, before = image->colorConverter] { image->colorConverter = before; });
        UDIIMGAttachColorConverter(image, m_converter);
        return SendConverted<Id>(&record);
    }
    // Tracking draws nothing.
    if (IsTrackingLenses(*this))
        return SendConverted<Id>(&record);

    // An image that cannot be converted is reported: sent on without its picture, a back end would take it as drawn.
    const udi::ImagePtr converted = OwnDerivedImage(UDIIMGConvert(image, *m_converter), image);
    // `converted` owns the new picture and the record only borrows it, so it must outlive the
    // send. On failure the result is `UDIRC_FAILED` rather than `UDIRC_NOTHANDLED`, since the
    // latter would make `ObjectConductor` send the unconverted original.
    record.*member = converted.get();
    return converted ? SendConverted<Id>(&record) : UDIRC_FAILED;
}

UDI_RC CColorCorrectionFilter::SendMesh(const UDI_MESHOBJECTDATA& mesh) {
    const auto* drawing = dynamic_cast<const CMeshDrawing*>(&mesh);
    // The mesh goes on unconverted when correction is off, when it is not a `CMeshDrawing`, or
    // when the ports below convert image colours and no proof settings are in force. With proof
    // settings it is converted here even for such ports.
    if (!m_enabled || !drawing || (AskFlag(*this, kReqConvertsImageColors) && !AskProofSettings(*this)))
        return UDIRC_NOTHANDLED;

    CMeshDrawing copy(*drawing);
    UDI::ColorFilter colors(m_converter.get(), m_dropsIdleLenses);
    colors.Convert(copy);

    // The patches are made anew, because colours are to be mixed in the destination's space.
    std::unique_ptr<WCoonsMesh> renderForm;
    // The order matters: the interpolation model, the colours and the context are all set on the
    // editable copy before the render form is made from it, because the render form is built out
    // of them.
    if (WCoonsPatchMesh* model = copy.GetEditableMeshCopy()) {
        const ColorContext& destination = m_converter->GetDestinationColorContext();
        // Patches are mixed in CMYK only if the destination blends in CMYK; every other blending
        // model uses RGB.
        const bool blendsCmyk = destination.GetBlendingColorModel() == ColorModel::Cmyk;
        model->SetInterpolationColorModel(blendsCmyk ? ClrColorType::Cmyk255 : ClrColorType::Rgb);
        model->IterateColors(udi::ColorEditor([this](CLR_COLORSPEC& color) {
            m_converter->Convert(color, color);
            return true;
        }));
        model->SetColorContext(destination);
        // `renderForm` owns the new mesh and `copy` holds a bare pointer to it, so it is declared
        // outside this block to last through `SendDown`.
        renderForm.reset(model->CreateCoonsMesh(false));
        copy.model = model;
        copy.renderMesh = renderForm.get();
    }
    return SendDown<UDIMSG_MESHOBJECT>(*this, copy);
}

UDI_RC CColorCorrectionFilter::FilterMessage(UDIMSG_TYPE id, void* payload) {
    // A table filter sends the table's drawing through the whole chain, which converts it then.
    if ((id == UDIMSG_BEGINTABLE || id == UDIMSG_BEGINTABLECELL) && GetFilter(UDIPORT_TABLE))
        return UDIRC_NOTHANDLED;

    // Each case fixes the payload type at compile time, so a message must be paired with the
    // record that it really carries. A message that is not listed goes on unchanged, and a new
    // kind that holds colours needs a case here as well as a `Convert` overload.
    switch (id) {
        case UDIMSG_POLYCURVE: return SendConverted<UDIMSG_POLYCURVE>(payload);
        case UDIMSG_RECTANGLE: return SendConverted<UDIMSG_RECTANGLE>(payload);
        case UDIMSG_ELLIPSE: return SendConverted<UDIMSG_ELLIPSE>(payload);
        case UDIMSG_BSPLINE: return SendConverted<UDIMSG_BSPLINE>(payload);
        case UDIMSG_STAR: return SendConverted<UDIMSG_STAR>(payload);
        case UDIMSG_CURVYGON: return SendConverted<UDIMSG_CURVYGON>(payload);
        case UDIMSG_MEGAGON: return SendConverted<UDIMSG_MEGAGON>(payload);
        case UDIMSG_BEGINTEXTGROUP: return SendConverted<UDIMSG_BEGINTEXTGROUP>(payload);
        case UDIMSG_SETTEXTSTYLE: return SendConverted<UDIMSG_SETTEXTSTYLE>(payload);
        case UDIMSG_SIMPLETEXT: return SendConverted<UDIMSG_SIMPLETEXT>(payload);
        case UDIMSG_DISPATTRIB: return SendConverted<UDIMSG_DISPATTRIB>(payload);
        case UDIMSG_IMAGE: return SendWithImage<UDIMSG_IMAGE>(payload, &UDI_IMAGE::image);
        case UDIMSG_POLYCURVEIMAGE: return SendWithImage<UDIMSG_POLYCURVEIMAGE>(payload, &UDI_IMAGE::image);
        case UDIMSG_MODEL3D: return SendWithImage<UDIMSG_MODEL3D>(payload, &UDI_MODEL3D::preview);
        case UDIMSG_MESHOBJECT: return SendMesh(*PayloadOf<UDIMSG_MESHOBJECT>(payload));
        case UDIMSG_BEGINREFSYMBOL: return SendConverted<UDIMSG_BEGINREFSYMBOL>(payload);
        case UDIMSG_BEGINTWEEN: return SendConverted<UDIMSG_BEGINTWEEN>(payload);
        case UDIMSG_BEGINTWEEN2: return SendConverted<UDIMSG_BEGINTWEEN2>(payload);
        case UDIMSG_BEGINPAGE: return SendConverted<UDIMSG_BEGINPAGE>(payload);
        case UDIMSG_BEGINLAYER: return SendConverted<UDIMSG_BEGINLAYER>(payload);
        case UDIMSG_BEGINFILL: return SendConverted<UDIMSG_BEGINFILL>(payload);
        case UDIMSG_TEXTFRAME: return SendConverted<UDIMSG_TEXTFRAME>(payload);
        case UDIMSG_BEGINTABLE: return SendConverted<UDIMSG_BEGINTABLE>(payload);
        case UDIMSG_BEGINTABLECELL: return SendConverted<UDIMSG_BEGINTABLECELL>(payload);
        case UDIMSG_ENDCALLOUT: return SendConverted<UDIMSG_ENDCALLOUT>(payload);
        case UDIMSG_ENDDIMENSION: return SendConverted<UDIMSG_ENDDIMENSION>(payload);
        case UDIMSG_DIMENSIONOBJECT: return SendConverted<UDIMSG_DIMENSIONOBJECT>(payload);
        case UDIMSG_EXTRUDE: return SendConverted<UDIMSG_EXTRUDE>(payload);
        case UDIMSG_PUSHTINT: return SendConverted<UDIMSG_PUSHTINT>(payload);
        case UDIMSG_BEGINPARAGRAPH: return SendConverted<UDIMSG_BEGINPARAGRAPH>(payload);
        case UDIMSG_CHARINFO: return SendConverted<UDIMSG_CHARINFO>(payload);
        default: return UDIRC_NOTHANDLED;
    }
}
