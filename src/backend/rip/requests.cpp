// What all raster ports answer to requests and capability probes.
#include "backend/rip/common_glue.h"
#include "port/queries.h"
#include "port/resolution.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/preferences.h"

using namespace VekGfx;

namespace {

// A PostScript fill counts as drawable only while the port paints a placeholder for it. No fill
// object at all is refused, but a fill of type None is accepted, and types not listed here, such
// as bitmap patterns, are refused.
bool CanDrawFill(const TOV_FILL* fill, const UDI_RIP_PORT_PARAM& params) {
    if (!fill)
        return false;
    const TovFillType type = fill->GetType();
    return type == TovFillType::None || type == TovFillType::Uniform || type == TovFillType::Fountain ||
           (type == TovFillType::PostScript && params.postScriptPlaceholder);
}

/// The last of `extent` units from `origin`, in either direction.
int32_t LastUnit(int32_t origin, int64_t extent) {
    // The sum is formed in 64 bits and then clamped to 32. From origin 10, an extent of 5 ends at
    // 14 and one of -5 ends at 6, because the origin itself is the first unit.
    return vek::Saturate(origin + (extent < 0 ? extent + 1 : extent - 1));
}

}  // namespace

// Only the fill query reads `argument`; the other effects are answered without it, so it may be
// null for them.
int CRIPCommonGlue::CanDoEffect(uint32_t effect, void* argument) {
    switch (effect) {
        case kEffectClipRegion:
        case kEffectClipStack:
        case kEffectFilledText:
        case kEffectPatternedText:
        case kEffectImage:
        case kEffectClippedImage:
        case kEffectPatternFill:
        case kEffectUniformPathFill:
        case UDIEFFECT_MAPPINGMODE:
        case kEffectImageType:
        case kEffectSkewedImage:
        case kEffectSpecialFonts: return 1;
        case UDIEFFECT_FILL: return CanDrawFill(static_cast<const TOV_FILL*>(argument), m_params);
        // Masks are refused while the effect resolution is limited, though plain and clipped
        // images are still accepted.
        case kEffectMaskedImage:
        case kEffectSoftMask: return !m_limitEffectResolution;
        default: return 0;
    }
}

// Simple settings come back as the return value, while larger answers are written through `a`. Ids
// not handled here fall through to the base class.
int64_t CRIPCommonGlue::Request(UDI_REQUEST_TYPE id, void* a, void* b) {
    switch (id) {
        case kReqTakesRasterImages:
        case kReqHasDeviceScale:
        case kReqTakesClipShapes: return 1;

        case kReqFountainSteps: return m_params.fountainSteps;
        case kReqBitmapQuality: return m_params.bitmapQuality;
        case kReqGreekingThreshold: return m_params.greekingThreshold;
        case kReqInterpretsPostScript: return !m_params.postScriptPlaceholder;
        case UDIREQ_RIPPORTTYPE: return m_params.ripPortType;
        case kReqConvertsImageColors: return m_params.forDisplay;
        case kReqOpaquePatternTiles: return m_params.opaquePatternTiles;
        case kReqWantsFullSizeImages: return m_params.fullSizeImages;
        case kReqHasTransparency: return m_params.rasterizeWithTransparency;
        case kReqIsAntiAliased: return AskDrawMode(*this) == kDrawModeAntiAliased;
        case kReqLimitsEffectResolution: return m_limitEffectResolution;

        case kReqCompositingSpace: return AnswerWith(a, static_cast<int32_t>(m_params.compositingSpace));
        case UDIREQ_GETCOLORCONTEXT: return AnswerWith(a, &GetColorContext());
        // Without a converter the answer is 0 and `a` is left untouched.
        case UDIREQ_GETCOLORCONVERTER: return m_params.colorConverter && AnswerWith(a, m_params.colorConverter);
        case UDIREQ_GETPROOFCOLORSETTINGS: return AnswerWith(a, m_params.proofSettings);

        case UDIREQ_BITMAPDEVSIZE:
            // Answered even when there is nothing to measure or nowhere to write the size.
            if (a && b)
                *static_cast<tagSIZE*>(a) = BitmapDeviceSize(*static_cast<const tagRECT*>(b));
            return 1;
        case kReqClipShape: return AnswerClipShape(a);
        case UDIREQ_GETCLIPBOX:
            // The clip is kept in pixels, so it is converted to logical units. Before the port is
            // valid and has a destination, the whole mapping rectangle is given instead.
            return AnswerWith(a, m_valid && HasDestination() ? DevRectToLogRect(m_clip.rect) : m_params.mappingRect);
        case UDIREQ_RECTVISIBLE: return a && IsRectVisible(TamMath::Upward(*static_cast<const tagRECT*>(a)));
        case UDIREQ_GETMAPPINGMODE:
            return AnswerWith(a,
                              UDX_MAP_MODE{m_state.logOrigin, m_state.logExtent, m_state.devOrigin, m_state.devExtent});
        default: return CUDIGlue::Request(id, a, b);
    }
}

// The first condition is asked as a request, which Request answers from `forDisplay`. A port set
// to want full-size images rules levels out.
bool CRIPCommonGlue::DrawsFromLevels() {
    return AskFlag(*this, kReqConvertsImageColors) && !m_params.fullSizeImages;
}

tagSIZE CRIPCommonGlue::BitmapDeviceSize(const tagRECT& logical) const {
    const tagRECT pixels = LogRectToDevRect(logical);
    const tagSIZE size{vek::RRectWidth(pixels), vek::RRectHeight(pixels)};
    return m_limitEffectResolution ? LimitedToResolution(size, logical, UDIGetRasterDPI()) : size;
}

// Expects `logical` to be upward already, as Request makes it.
bool CRIPCommonGlue::IsRectVisible(const tagRECT& logical) const {
    const tagPOINT origin = m_state.logOrigin;
    // The corners are the first and last mapped units. Origin (0, 0) with extents 100 and -50
    // covers x from 0 to 99 and y from -49 to 0, and Upward puts the vertical edges in order for
    // the overlap test.
    const tagRECT mapped = TamMath::Upward(
        {origin.x, LastUnit(origin.y, m_state.logExtent.cy), LastUnit(origin.x, m_state.logExtent.cx), origin.y});
    if (!TamMath::RectsMeet(mapped, logical))
        return false;
    // With a clip equal to the port's whole pixel area, meeting the mapped area is enough, and the
    // conversion to pixels is skipped.
    return m_clip.rect == m_pixels || TamMath::RectsMeet(RIPLogRectToLargestDevRect(&m_state, logical), m_clip.rect);
}

int64_t CRIPCommonGlue::AnswerClipShape(void* shape) const {
    const auto& [curve, strokePosition, winding] = m_clipShape;
    return !curve.empty() && AnswerWith(shape, UDI_CLIP_SHAPE{UDI_POLYCURVEDATA::Over(curve), strokePosition, winding});
}

// Without a `logical` rectangle the sub-port covers this port's whole area.
bool CRIPCommonGlue::DescribeSubPort(UDI_RIP_PORT_PARAM* subPort, const tagRECT* logical, ClrColorType model) {
    if (!subPort)
        return false;
    tagRECT pixels = m_pixels;
    tagRECT area = m_params.mappingRect;
    if (logical) {
        pixels = LogRectToDevRect(*logical);
        // One more pixel is taken at the right and the top, so a right edge of 19 becomes 20.
        // Adding in 64 bits keeps an edge at the largest 32-bit value from wrapping.
        pixels.right = vek::Saturate(int64_t{pixels.right} + 1);
        pixels.top = vek::Saturate(int64_t{pixels.top} + 1);
        // The area is worked back from the enlarged pixels, not taken from `logical`, so that the
        // mapping and the image dimensions describe the same rectangle.
        area = DevRectToLogRect(pixels);
    }

    // The reset and the bottom port's data come first, so that the assignments below have the last
    // word.
    subPort->Reset();
    subPort->SetFromPortData(GetBottomPort());
    subPort->SetImageDimensions(vek::RRectWidth(pixels), vek::RRectHeight(pixels));
    subPort->mappingRect = area;
    subPort->flatness = m_params.flatness;
    subPort->ditheringType = m_params.ditheringType;
    // This and the pixel alignment come from the port's present state, not from `m_params`.
    subPort->antiAliasing = SmoothsText();
    subPort->exactMapping = m_params.exactMapping;
    subPort->postScriptPlaceholder = m_params.postScriptPlaceholder;
    subPort->ripPortType = m_params.ripPortType;
    subPort->nearestImageStretch = m_params.nearestImageStretch;
    subPort->ownerPort = m_params.ownerPort;
    subPort->alignToPixel = IsSnapModeOn();
    subPort->matteColor = m_params.matteColor;
    // The caller's model serves for both working and compositing, in place of this port's own
    // compositing space.
    subPort->workingColorModel = model;
    subPort->compositingSpace = model;
    return true;
}
