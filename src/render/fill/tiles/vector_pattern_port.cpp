// What a vector pattern holds, learnt by playing it into a port that only looks.
#include "render/fill/tiles/vector_pattern_port.h"

#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/core/payload/text.h"
#include "vekgfx/image/handle.h"
#include "vekgfx/mesh/mesh_drawing.h"
#include "vekgfx/port/effect_id.h"
#include "vekgfx/port/factory.h"
#include "vekplatform/color/color_context.h"

namespace VekGfx {
namespace {

/// The one effect that the port leaves to others.
constexpr uint32_t kEffectLensTracking = 71;

bool HasBitmapLens(const DISPATTRIB* bundle) {
    const TOV_LENS* lens = SimpleLensOrNull(bundle);
    return lens && lens->kind == LensKind::Bitmap;
}

// Needs a tested pointer only on the fill, so a bundle with no primary fill counts as not tiled.
bool IsTiled(const TOV_FILL* fill) {
    return fill && fill->GetTOVTiling();
}

// Plays the pattern into a measuring port; nothing when the port cannot be made.
std::optional<VECTOR_PATTERN_INFO> Inspect(const TOV_FILL* fill, const TOV_CALLBACK_DATA* callbacks) {
    // Only a vector fill that has a picture is played. Everything else ends as nullopt, which the
    // two entry points below turn into 0 and false.
    const TOV_VECTORFILL* picture = fill && fill->GetType() == TovFillType::Vector ? fill->GetPicture() : nullptr;
    if (!picture)
        return std::nullopt;
    VECTOR_PATTERN_INFO info;
    // The port is given the address of the record, so `info` is declared first and outlives it.
    // The result is built before the port is destroyed.
    const udi::PortPtr port(
        UDICreatePort(UDIPORT_VECTORPATTERN, &info, udi::PortColorContext(ColorSystem::ColorContext())));
    if (!port)
        return std::nullopt;
    // The picture's own draw function goes before the caller's callback. With neither, nothing is
    // played and the record is returned as it was constructed.
    if (picture->draw)
        picture->draw(port.get(), picture->data);
    else if (callbacks && callbacks->drawVector)
        callbacks->drawVector(port.get(), picture->data, callbacks->userData);
    return info;
}

}  // namespace

int CVPAGlue::CanDoEffect(uint32_t effect, void*) {
    return effect != kEffectLensTracking;
}

// Flags are only ever raised here, so neither the order nor the number of messages matters. Only
// the primary fill is tested for tiling.
void CVPAGlue::NoteAttributes(const DISPATTRIB* bundle) {
    if (HasBitmapLens(bundle))
        m_info.usesTransparency = 1;
    if (!m_info.hasPatternFills && bundle && IsTiled(bundle->GetPrimaryFill()))
        m_info.hasPatternFills = 1;
}

// Every path answers UDIRC_OK, also for a null payload or an unlisted message. The id alone
// decides the cast, so a new case must name the type which that message carries.
UDI_RC CVPAGlue::ObjectConductor(UDIMSG_TYPE id, void* payload) {
    if (!payload)
        return UDIRC_OK;
    switch (id) {
        case UDIMSG_POLYCURVE:
        case UDIMSG_RECTANGLE:
        case UDIMSG_ELLIPSE:
        case UDIMSG_STAR:
        case UDIMSG_CURVYGON:
        case UDIMSG_MEGAGON:
        case UDIMSG_BSPLINE:
        case UDIMSG_BEGINTEXTGROUP: NoteAttributes(static_cast<const UDI_SHAPEATTRIB*>(payload)->attrib); break;
        case UDIMSG_MESHOBJECT: {
            const auto& mesh = *static_cast<const CMeshDrawing*>(payload);
            // A soft mask plate makes a mesh transparent even without a lens. A mesh does not
            // count as an image.
            if (HasBitmapLens(mesh.attrib) || mesh.GetPlateIndex(DeviceN_Plate_Type::SoftMask) >= 0)
                m_info.usesTransparency = 1;
            break;
        }
        case UDIMSG_IMAGE: {
            const auto& image = *static_cast<const UDI_IMAGE*>(payload);
            NoteAttributes(image.attrib);
            // A mask on the image counts as transparency, as a bitmap lens does.
            if (image.image && UDIIMGGetMask(image.image))
                m_info.usesTransparency = 1;
            m_info.hasImages = 1;
            break;
        }
        case UDIMSG_SIMPLETEXT:
            if (HasBitmapLens(static_cast<const UDI_SIMPLETEXT*>(payload)->attrib))
                m_info.usesTransparency = 1;
            break;
        default: break;
    }
    return UDIRC_OK;
}

}  // namespace VekGfx

// The answer is also 0 when the pattern could not be inspected, so 0 does not prove that it is
// opaque.
uint8_t GFXIsVectorPatternTransparent(const TOV_FILL* fill, const TOV_CALLBACK_DATA* callbacks) {
    const std::optional<VECTOR_PATTERN_INFO> info = VekGfx::Inspect(fill, callbacks);
    return info ? info->usesTransparency : 0;
}

// Here a pattern that could not be inspected answers false. Transparency plays no part in the
// result.
bool GFXIsVectorPatternAICompatible(const TOV_FILL* fill, const TOV_CALLBACK_DATA* callbacks) {
    const std::optional<VECTOR_PATTERN_INFO> info = VekGfx::Inspect(fill, callbacks);
    return info && !info->hasImages && !info->hasPatternFills;
}
