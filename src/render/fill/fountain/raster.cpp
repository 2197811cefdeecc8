// Fountain fills on raster images. The raster library draws them; here they are placed and given their opacity.
#include <algorithm>
#include <cmath>

#include "port/guarded.h"
#include "vekgfx/core/fill/fountain.h"
#include "vekgfx/core/fill/fountain_geometry.h"
#include "vekgfx/fill/fountain_raster.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/clip.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/mask.h"
#include "vekplatform/raster/rasterizer.h"
#include "vekplatform/raster/rect.h"
#include "vekplatform/raster/render_state.h"

namespace {

using TamMath::kEpsilon;

// The result matches the model pixel for pixel and differs only in type, so one rectangle can
// address both. It may be null.
vek::RasterPtr ImageLike(const _RIMAGE* model, R_IMG_ENUM type) {
    return vek::RasterPtr(RIPCreateImageEx(type, RIPGetWidth(model), RIPGetHeight(model), RIPGetHRes(model),
                                           RIPGetVRes(model), RIPGetMemType(model)));
}

// Writes how opaque the fountain is at each pixel.
bool DrawOpacity(const _RS& state, const TOV_FOUNTAINFILL& fountain, double opacity, _RIMAGE* coverage,
                 const tagRECT& rect, const tagRECT& imageRect, uint32_t flags) {
    // With no transparent stops the opacity is the same everywhere, and one value fills the mask
    // without drawing a fountain.
    if (!fountain.IsTransparent())
        return RIPSetValueToSoftMask(coverage, vek::Round<uint8_t>(opacity * CLR_FOUNTCOLOR::kOpaque));
    TOV_FOUNTAINFILL grays = fountain.CreateFountainFillFromOpacity();
    // Works on a copy, so the caller's fountain keeps its colours. A stop with gray 200 at an
    // opacity of 0.5 becomes 100. The opacity must lie within 0 and 1 for the product to fit a
    // byte; the caller clamps it.
    for (CLR_FOUNTCOLOR& stop : grays.GetColors())
        stop.color = CLR_COLORSPEC::MakeGRAY(vek::Round<uint8_t>(stop.color.GetGray() * opacity));
    // The same rectangles and flags as for the colours, or the opacity would not line up with
    // them.
    return TOVFastFountainFill(&state, &grays, coverage, &rect, &imageRect, flags);
}

}  // namespace

// Turns the fill's geometry within `rect` into the three points that the raster library takes. The
// spread method is added to `flags`, whose other bits stay, so the caller must pass on the changed
// value.
void GetFountainFillRasterVector(const TOV_FOUNTAINFILL& fountain, const tagRECT* rect, uint32_t& flags,
                                 RIPFountainVector& vector) {
    flags |= static_cast<uint32_t>(fountain.GetSpreadMethod());
    const TamMath::Bounds box = TamMath::ToBounds(*rect);
    // A linear fill has no use for a third point and repeats its middle. When neither kind of
    // geometry can be had, the vector is left empty.
    if (LinearFillParams line; GetLinearFillParams(fountain, line, box, {}))
        vector = {line.middle, line.projectedEnd, line.middle};
    else if (PlanarFillParams plane; GetPlanarFillParams(fountain, plane, box, {}))
        vector = {plane.center, plane.edgePoint, plane.anglePoint};
    else
        vector = {};
}

// `rect` places the geometry, and `imageRect` goes to the library as the area of the image.
// `flags` is a copy, so the spread method added to it does not reach the caller.
bool TOVFastFountainFill(const _RS* state, const TOV_FOUNTAINFILL* fountain, _RIMAGE* image, const tagRECT* rect,
                         const tagRECT* imageRect, uint32_t flags) {
    if (!fountain || !rect || !imageRect)
        return false;
    RIPFountainVector vector;
    GetFountainFillRasterVector(*fountain, rect, flags, vector);
    return RIPVectorFountainFill(state, fountain->GetType(), fountain->GetColors(), fountain->GetNumSteps(), image,
                                 *imageRect, vector, flags);
}

// The same preparation as in TOVFastFountainFill, but the caller receives a rasterizer to own
// instead of a painted image. A change to the geometry or flags of one belongs in both.
std::unique_ptr<CRasterizerContext> GetFFRasterizer(const _RS* state, const TOV_FOUNTAINFILL* fountain, _RIMAGE* image,
                                                    const tagRECT* rect, const tagRECT* imageRect, uint32_t flags) {
    if (!fountain || !rect || !imageRect)
        return nullptr;
    RIPFountainVector vector;
    GetFountainFillRasterVector(*fountain, rect, flags, vector);
    return RIPGetFFRasterizer(state, fountain->GetType(), fountain->GetColors(), fountain->GetNumSteps(), image,
                              *imageRect, vector, flags);
}

// Types outside this list, such as paletted images, are painted as BGR first and reach the image
// through a blit.
bool IsFastFountainImageType(const _RIMAGE* image) {
    static constexpr R_IMG_ENUM kFastTypes[] = {kRasterBGR,      kRasterCMYK,      kRasterGray, kRasterLab,
                                                kRasterBGRAlias, kRasterGrayAlias, kRasterRGBA, kRasterInk,
                                                kRasterBGRA,     kRasterCoverage};
    return std::ranges::find(kFastTypes, RIPGetImageType(image)) != std::end(kFastTypes);
}

// Paints straight on the image when its type allows and no opacity, mask or alpha is involved.
// Otherwise the colours go to a layer of the same size, which is then blitted. The image is not
// touched before that blit, so a failure while making the layer leaves it as it was.
bool FillImageWithFountain(const _RS* state, _RIMAGE* image, const _RIMAGE* opacity, const TOV_FOUNTAINFILL& fountain,
                           const tagRECT& rect, const tagRECT& imageRect, uint32_t flags) {
    const bool fastType = IsFastFountainImageType(image);
    if (fastType && !opacity && !RIPGetMask(image) && !RIPGetAlpha(image))
        return TOVFastFountainFill(state, &fountain, image, &rect, &imageRect, flags);

    const vek::RasterPtr colors = ImageLike(image, fastType ? RIPGetImageType(image) : kRasterBGR);
    if (!colors || !TOVFastFountainFill(state, &fountain, colors.get(), &rect, &imageRect, flags))
        return false;
    // The blit itself applies the mask and alpha of its destination, so they are not folded into the opacity.
    RIPSetAlpha(colors.get(), const_cast<_RIMAGE*>(opacity));
    // Layer and image share their coordinates, so one rectangle is both source and destination. An
    // `imageRect` over columns -10 to 49 of an image with columns 0 to 99 is cut to 0 to 49.
    const tagRECT drawn = vek::RRectOverlap(imageRect, vek::RasterRect(image));
    return RIPStretchBlitInContext(state, image, drawn, colors.get(), drawn,
                                   fountain.GetColors().GetROP() | kRopUseSourceAlpha);
}

bool VekGfx::RenderFountainFill(const _RS* state, const TOV_FOUNTAINFILL& fountain, _RIMAGE* image, const tagRECT& rect,
                                const tagRECT& imageRect, uint32_t flags, bool withOpacity, double opacity) {
    if (!image)
        return false;
    return GuardedOr(false, [&] {
        // A copy, so the caller's state stays unchanged, and a null state gets the defaults. Its
        // opacity and raster operation are neutralised because the opacity goes into the coverage
        // and the operation comes from the fountain's colours at the blit.
        _RS plain = state ? *state : _RS{};
        plain.opacity = CLR_FOUNTCOLOR::kOpaque;
        plain.rop = 0;

        vek::RasterPtr coverage;
        // Coverage is made only if it would change something, since having one rules out the
        // direct path. An opacity of 1 with opaque stops needs none; 0.5, or one transparent stop,
        // does. Without `withOpacity` both are ignored.
        if (withOpacity && (std::abs(opacity - 1) > kEpsilon || fountain.IsTransparent())) {
            coverage = ImageLike(image, kRasterCoverage);
            if (!DrawOpacity(plain, fountain, std::clamp(opacity, 0.0, 1.0), coverage.get(), rect, imageRect, flags))
                return false;
        }
        // The colour layer refers to `coverage` as its alpha without owning it, so `coverage` has
        // to live until this call returns.
        return FillImageWithFountain(&plain, image, coverage.get(), fountain, rect, imageRect, flags);
    });
}
