// The shared handle of a raster image.
#include "port/counted_raster.h"

#include "vekplatform/raster/image.h"

namespace udi {

// Creates raster images for a shared handle and hands them out again without destroying one that
// is still in use.
bool CRimage::Create(R_IMG_ENUM type, int32_t width, int32_t height, uint32_t hRes, uint32_t vRes,
                     const ColorSystem::ColorContext* context, __RPALETTE* palette, R_MEM_ENUM memoryKind) {
    constexpr int32_t kIndexBits = 8;
    constexpr int32_t kPlanes = 1;
    vek::RasterPtr image(
        type == kRasterPaletted
            ? RIPCreatePalettedImageEx2(palette, width, height, kIndexBits, kPlanes, hRes, vRes, memoryKind, nullptr,
                                        context)
            : RIPCreateImageEx2(type, width, height, hRes, vRes, memoryKind, nullptr, nullptr, context));
    // Released only after `Attach` succeeds; until then `image` destroys the raster on failure.
    return image && Attach(image.get()) && image.release();
}

_RIMAGE* CRimage::Detach() {
    if (!get() || Disown())
        return get();
    // Duplicated first, since letting go may destroy the original.
    _RIMAGE* duplicate = RIPDuplicateImage(get());
    Attach(nullptr);
    return duplicate;
}

}  // namespace udi
