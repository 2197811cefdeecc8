// What the Skia port draws by itself. Filters above it break down or rasterise the rest.
#include "backend/skia/fountain/builder.h"
#include "backend/skia/paint/blending.h"
#include "backend/skia/skia_glue.h"
#include "port/app_port.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/port/effect_id.h"
#include "vekplatform/raster/types.h"

using namespace VekGfx;

namespace {

// The range test relies on the order of the enumerators. `MakeFountainShader` returns null for a
// type it has no builder for, so such a fountain must be refused here.
bool HasKnownGeometry(const TOV_FOUNTAINFILL& fountain) {
    return fountain.GetType() >= ClrFountainFillType::Linear && fountain.GetType() <= ClrFountainFillType::Rectangular;
}

}  // namespace

// What `argument` points to depends on `effect`. The casts up front read nothing; each case uses
// only the pointer that fits its effect.
int CSkiaGlue::CanDoEffect(uint32_t effect, void* argument) {
    const auto* fill = static_cast<const TOV_FILL*>(argument);
    const auto* lens = static_cast<const TOV_LENS*>(argument);
    const auto* number = static_cast<const uint32_t*>(argument);
    switch (effect) {
        case kEffectClipRegion:
        case kEffectClipStack:
        case kEffectFilledText:
        case kEffectPatternedText:
        case kEffectImage:
        case kEffectClippedImage:
        case UDIEFFECT_OUTLINE:
        case kEffectMaskedImage:
        case kEffectSkewedImage:
        case kEffectSoftMask:
        case kEffectReplayedClip:
        case kEffectOpenPathFill:
        case kEffectSpecialFonts:
        case kEffectCanvasDrawing: return 1;

        case UDIEFFECT_FILL: return CanDrawFill(fill);
        case kEffectLensFill: return !m_limitEffectResolution && CanDrawFill(fill);
        case kEffectBitmapLens: return CanDrawTransparency(lens);
        // Without a lens the answer for text is yes, while `kEffectBitmapLens` gets a no, since
        // `CanDrawTransparency` refuses null.
        case kEffectTextLens: return !lens || CanDrawTransparency(lens);
        case kEffectNeedsMergeComposited:
            // The question is turned round: 1 means that the port cannot blend this mode by
            // itself. An unknown mode, passed as null, counts as such.
            return !number || m_limitEffectResolution || !skia::IsMergeModeSupported(*number);
        case kEffectImageType: return number && (*number == kRasterCMYK || *number == kRasterPaletted);

        // The lens tracker must see shapes where they end up.
        case UDIEFFECT_GLOBALTRANSFO:
        case UDIEFFECT_MAPPINGMODE: return !IsTrackingLenses(*this);

        case kEffectMesh:
        case kEffectUnconvertedMesh: return m_params->extendedRendering;
        case kEffectSimpleMesh: return m_params->extendedRendering && !m_limitEffectResolution;
        default: return 0;
    }
}

bool CSkiaGlue::CanDrawFill(const TOV_FILL* fill) {
    // A shader cannot follow the warp of a fisheye.
    const auto unwarped = [this] { return !GetTopPort()->GetFilter(UDIPORT_FISHEYE); };
    // A missing fill is treated as no fill, which needs no shader and can be drawn.
    switch (fill ? fill->GetType() : TovFillType::None) {
        case TovFillType::None:
        case TovFillType::Uniform: return true;
        case TovFillType::Fountain:
            return HasKnownGeometry(fill->GetFountain()) && CanDrawFountain(fill->GetFountain());
        case TovFillType::ColorBitmap:
        case TovFillType::Texture: return unwarped();
        case TovFillType::MonoBitmap:
        case TovFillType::MonoBitmapFixed:
        case TovFillType::Vector: return CanDrawTile(*fill) && unwarped();
        default: return false;
    }
}

bool CSkiaGlue::CanDrawTransparency(const TOV_LENS* lens) const {
    // The order matters: the bitmap part of the lens is read only once the lens is known to be a
    // transparency.
    if (!lens || !lens->IsTransparency() || !skia::IsMergeModeSupported(lens->bitmap.mergeMode))
        return false;
    const TOV_FILL& fill = *lens->bitmap.fill;
    switch (fill.GetType()) {
        case TovFillType::Uniform: return true;
        case TovFillType::Fountain: return !m_limitEffectResolution && CanDrawFountain(fill.GetFountain());
        // The fill must have a tiling before `CanDrawTile` is asked, because that reads the tiling
        // of a vector fill without a test.
        default: return fill.GetTOVTiling() && CanDrawTile(fill);
    }
}

bool CSkiaGlue::CanDrawFountain(const TOV_FOUNTAINFILL& fountain) const {
    // With extended rendering the ramp shaders take whatever a Skia gradient cannot express.
    // Without it the gradient must do, and passing false also rules out moved midpoints.
    return m_params->extendedRendering || SkFountainFill::SkBaseFountainFill::CanUseGradientShader(fountain, false);
}

bool CSkiaGlue::CanDrawTile(const TOV_FILL& fill) const {
    if (!m_params->extendedRendering)
        return false;
    if (fill.GetType() != TovFillType::Vector)
        return true;
    const TOV_TILING& tiling = *fill.GetTOVTiling();
    const tagSIZE pixels = m_mapping.DeviceSize(tiling.width, tiling.height);
    // `DeviceSize` lifts an empty side to one pixel, so empty tiles are refused by their logical
    // size. The product is 64-bit: 50000 x 50000 pixels is 2.5 billion, more than an int holds.
    return tiling.width >= 1 && tiling.height >= 1 && int64_t{pixels.cx} * pixels.cy < kMaxTilePixels;
}
