// Colour specifications as Skia's pixels and paints.
#include "backend/skia/paint/colors.h"

#include "include/core/SkBlendMode.h"
#include "include/core/SkColorFilter.h"
#include "include/core/SkPaint.h"
#include "include/core/SkShader.h"
#include "vekplatform/color/color_spec.h"
#include "vekplatform/color/convert.h"

namespace VekGfx::skia {

using ColorType = UDI_SKIA_PARAM::ColorType;

R_IMG_ENUM RasterTypeOf(ColorType colorType) {
    return colorType == ColorType::Rgba ? kRasterRGBA : colorType == ColorType::Bgra ? kRasterBGRA : kRasterNone;
}

uint32_t ColourSpecToSkColor(const CLR_COLORSPEC& color, uint8_t alpha, ColorType colorType, bool transparency,
                             const ColorSystem::ColorContext& context) {
    CLR_COLORSPEC converted;
    WClrConvert::ConvertColorSpec(converted, transparency ? ClrColorType::Gray : ClrColorType::Rgb, color, context);
    // For a transparency, `alpha` and `colorType` play no part; a grey of 128 gives 0x80000000.
    if (transparency)
        return SkColorSetARGB(converted.GetGray(), 0, 0, 0);
    // `SkColorSetARGB` puts its second argument in bits 16 to 23, so red and blue trade places for
    // `Rgba`. Opaque red is 0xFF0000FF here and 0xFFFF0000 below.
    if (colorType == ColorType::Rgba)
        return SkColorSetARGB(alpha, converted.GetBlue(), converted.GetGreen(), converted.GetRed());
    return SkColorSetARGB(alpha, converted.GetRed(), converted.GetGreen(), converted.GetBlue());
}

sk_sp<SkColorFilter> ComposeColorFilters(const sk_sp<SkColorFilter>& outer, sk_sp<SkColorFilter> inner) {
    return SkColorFilters::Compose(outer, std::move(inner));
}

// Call it after the transparency has been applied. `kDstIn` keeps the colour and scales it by the
// alpha of the old shader, while the paint's own alpha still applies. Without a shader, `setColor`
// would overwrite that alpha, so it is put back: alpha 128 with opaque red gives 0x80FF0000.
void ColorCoverage(SkPaint& paint, SkColor color) {
    if (sk_sp<SkShader> coverage = paint.refShader())
        paint.setShader(SkShaders::Blend(SkBlendMode::kDstIn, SkShaders::Color(color), std::move(coverage)));
    else
        paint.setColor(SkColorSetA(color, paint.getAlpha()));
}

}  // namespace VekGfx::skia
