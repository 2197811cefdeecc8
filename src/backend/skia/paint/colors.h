// Colour specifications as pixels, and the small steps that give a paint its colour.
#pragma once

#include "include/core/SkColor.h"
#include "include/core/SkRefCnt.h"
#include "vekgfx/skia/params.h"
#include "vekplatform/raster/types.h"

class CLR_COLORSPEC;
class SkColorFilter;
class SkPaint;

namespace VekGfx::skia {

/// The raster image type with the same bytes; `kRasterNone` for an unknown colour type.
R_IMG_ENUM RasterTypeOf(UDI_SKIA_PARAM::ColorType colorType);

/// `color` as a pixel of `colorType`, not premultiplied; that of `Bgra` is an `SkColor`. For a transparency it is the
/// grey level as alpha, without colour. An invalid colour is black.
uint32_t ColourSpecToSkColor(const CLR_COLORSPEC& color, uint8_t alpha, UDI_SKIA_PARAM::ColorType colorType,
                             bool transparency, const ColorSystem::ColorContext& context);

/// `inner`, then `outer`. Either may be null.
sk_sp<SkColorFilter> ComposeColorFilters(const sk_sp<SkColorFilter>& outer, sk_sp<SkColorFilter> inner);

/// Gives the opaque `color` to a paint that so far holds only coverage: its alpha, and its shader if it has one.
void ColorCoverage(SkPaint& paint, SkColor color);

}  // namespace VekGfx::skia
