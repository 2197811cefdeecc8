// Painting one colour over a rectangle, through coverage or without.
#include "vekplatform/raster/paint.h"

#include "raster/image/image.h"
#include "raster/span/compositor.h"
#include "raster/span/converter.h"
#include "raster/support.h"

using namespace vek;
using namespace vek::raster;

namespace {

// Shared by all the calls below, which differ in their coverage and options. A rectangle wholly
// outside the image gives false.
bool Paint(const _RS& state, _RIMAGE* image, const tagRECT& rect, CoverageLayer coverage, const CLR_COLORSPEC& color,
           const CompositeOptions& options) {
    if (!TamMath::RectsMeet(rect, RasterRect(image)))
        return false;
    return UnlessOutOfMemory([&] {
        Compositor compositor(*image, options);
        // Converted once into the format the compositor takes, then used for every row.
        const std::optional<Pixel> pixel = ColorToPixel(color, compositor.sourceFormat(), state.colorContext);
        if (!pixel || !compositor.isValid())
            return false;
        // Coverage can narrow the area further, so it is read only within its own limits.
        const tagRECT area = coverage.Limit(RRectOverlap(rect, compositor.bounds()));
        const int32_t width = RRectWidth(area);
        // Both edges belong to the area: bottom 2 and top 4 paint three rows.
        for (int32_t y = area.bottom; y <= area.top; ++y)
            compositor.FillSpan(area.left, y, width, *pixel, coverage.Read(area.left, y, width));
        return true;
    });
}

}  // namespace

// Takes only the colour context from the state; its rop and opacity are ignored, unlike in
// RIPSolidRectangle.
bool RIPFastSolidRect(const _RS* state, _RIMAGE* image, const tagRECT& rect, const CLR_COLORSPEC& color) {
    return Paint(StateOrDefault(state), image, rect, {}, color, {});
}

bool RIPClearImage(const _RS* state, _RIMAGE* image, const CLR_COLORSPEC& color) {
    return RIPFastSolidRect(state, image, RasterRect(image), color);
}

bool RIPSolidRectangle(const _RS* state, _RIMAGE* image, const tagRECT& rect, const CLR_COLORSPEC& color) {
    const _RS& settings = StateOrDefault(state);
    return Paint(settings, image, rect, {}, color, {.rop = settings.rop, .opacity = settings.opacity});
}

// Null coverage gives false rather than a solid fill. The coverage goes in without a rectangle,
// whereas RIPScanTrans hands rect over with its mask.
bool RIPDrawSoftMaskTrans(const _RS* state, _RIMAGE* image, _RIMAGE* transparency, const tagRECT& rect,
                          const _RIMAGE* coverage, const CLR_COLORSPEC& color, bool updateTransparency) {
    const _RS& settings = StateOrDefault(state);
    return coverage && Paint(settings, image, rect, CoverageLayer(coverage), color,
                             {settings.rop, settings.opacity, transparency, nullptr, updateTransparency});
}

// The rop comes from the caller and replaces the one in the state, but opacity is still the
// state's.
bool RIPScanTrans(const _RS* state, _RIMAGE* image, _RIMAGE* transparency, const tagRECT& rect, const _RIMAGE* mask,
                  const CLR_COLORSPEC& color, RIPROP rop, bool updateTransparency) {
    const _RS& settings = StateOrDefault(state);
    return mask && Paint(settings, image, rect, CoverageLayer(mask, &rect), color,
                         {rop, settings.opacity, transparency, nullptr, updateTransparency});
}

// Unwraps the mask and calls the overload above, which also returns false if the mask holds no
// bits.
bool RIPScanTrans(const _RS* state, _RIMAGE* image, _RIMAGE* transparency, const tagRECT& rect, const _RMASK* mask,
                  const CLR_COLORSPEC& color, RIPROP rop, bool updateTransparency) {
    return mask && RIPScanTrans(state, image, transparency, rect, mask->bits.get(), color, rop, updateTransparency);
}
