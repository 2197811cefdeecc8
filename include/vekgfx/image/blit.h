// Merging one image into another, plate by plate where spot inks must stay apart.
#pragma once

#include <span>
#include <tuple>
#include <vector>

#include "vekgfx/image/handle.h"
#include "vekplatform/color/device_n.h"
#include "vekplatform/math/geometry.h"

/// Merges `size` pixels of the base level of `source` into that of `destination` with `rop`, and answers whether that
/// succeeded together with the destination. A spot-ink source replaces an ordinary destination by its spot-ink form,
/// and adds the plates that are missing; reduced levels are built anew only then. A source that cannot be brought to
/// the process family of a spot-ink destination fails.
///
/// With `passMasks` the masks are the two images' transparencies, and `updateMask` adds what was drawn to that of the
/// destination. Without, each is attached to its image as an alpha.
VEKGFX_API std::tuple<bool, udi::ImagePtr> UDIIMGBlit(const _RS* state, RIPROP rop, udi::ImagePtr destination,
                                                      tagPOINT destinationOrigin, tagSIZE size, UDIIMG* source,
                                                      tagPOINT sourceOrigin, const ColorSystem::ColorContext& context,
                                                      bool updateMask, bool passMasks);

namespace udi {

/// A plate with its raster, which stays its handle's.
struct PlateEntry : DeviceN_Plate {
    _RIMAGE* raster = nullptr;
};

/// A side that lacks the plate has no raster.
struct PlatePair {
    PlateEntry source;
    PlateEntry destination;
};

}  // namespace udi

// The steps of a blit. They work on base levels, and pointers for masks may be null.

/// The rasters of all plates; none without a base image.
VEKGFX_API std::vector<_RIMAGE*> UDIIMGGetRImgs(const UDIIMG* image, _RIMAGE** mask);
/// Empty for an ordinary handle.
VEKGFX_API std::vector<udi::PlateEntry> UDIIMGGetPlateEntries(const UDIIMG* image, _RIMAGE** mask);

/// The plates of the destination with their partners, then those that only the source has. Empty unless both are
/// spot-ink images of one process family.
VEKGFX_API std::vector<udi::PlatePair> UDIIMGPairPlates(const UDIIMG* destination, const UDIIMG* source,
                                                        _RIMAGE** destinationMask, _RIMAGE** sourceMask);

/// Adds a blank plate to a spot-ink image. False, changing nothing, when it has that plate or cannot get it.
VEKGFX_API bool UDIIMGAddPlate(UDIIMG* image, DeviceN_Plate_Type type, const CLR_COLORSPEC& color,
                               const ColorSystem::ColorContext& context);

/// Draws every pair as UDIIMGBlit describes. False when one of them failed.
VEKGFX_API bool UDIIMGBlitPlatePairs(const _RS* state, RIPROP rop, std::span<const udi::PlatePair> pairs,
                                     _RIMAGE* destinationMask, _RIMAGE* sourceMask, tagPOINT destinationOrigin,
                                     tagSIZE size, tagPOINT sourceOrigin, bool updateMask, bool passMasks);
