// The rasters of an image on their way to a device: fetched at its resolution, worked on, and wrapped in a new handle.
#pragma once

#include <cstdint>
#include <vector>

#include "image/placement.h"
#include "vekplatform/raster/types.h"

class IUDI;
class WClrColorSpaceDeviceN;
struct UDIIMG;

/// One raster for each plate of an image. They are either all borrowed or all the list's own. There is always at least
/// one entry, which may be null.
class RIPPlateImages {
public:
    /// Borrows `image`.
    explicit RIPPlateImages(_RIMAGE* image = nullptr) : m_images{image} {}
    RIPPlateImages(const RIPPlateImages&) = delete;
    RIPPlateImages& operator=(const RIPPlateImages&) = delete;
    ~RIPPlateImages() { Reset(); }

    const std::vector<_RIMAGE*>& Images() const { return m_images; }
    _RIMAGE* First() const { return m_images.front(); }
    bool OwnsImages() const { return m_owned; }

    /// Whether there are several plates, or one of ink.
    bool IsMultiPlate() const;

    // All of these replace what the list holds.

    /// Leaves one null entry.
    void Reset();
    void Borrow(std::vector<_RIMAGE*> plates);
    void Adopt(vek::RasterPtr image);
    void Adopt(std::vector<vek::RasterPtr> plates);

    /// One new raster; kRasterPaletted has eight bits and shares `palette`. False leaves a null entry.
    bool CreateImage(R_IMG_ENUM type, int32_t width, int32_t height, uint32_t hRes, uint32_t vRes, __RPALETTE* palette,
                     R_MEM_ENUM memoryKind);
    bool CreateMonoImage(int32_t width, int32_t height, uint32_t hRes, uint32_t vRes, const CLR_COLORSPEC& fill);

    /// Copies of its own. False, with nothing changed, when they cannot be made.
    bool DuplicateImages();

    /// Gives up the ownership, once a handle has taken the rasters. They stay in the list, borrowed.
    void Release() { m_owned = false; }

private:
    std::vector<_RIMAGE*> m_images;
    bool m_owned = false;
};

/// The raster of `image`, or its first plate, at the resolution at which `port` will show it; the full resolution
/// without a port or a placement. `*mask` receives its mask, and `*plates` all plates of a spot-ink image; either
/// pointer may be null. The rasters stay the handle's. Null for a handle without levels.
_RIMAGE* GetImageRasterForDevice(UDIIMG* image, _RIMAGE** mask, IUDI* port, const RIPImagePlacement* placement,
                                 std::vector<_RIMAGE*>* plates = nullptr);

/// A new handle that takes `mask` and `raster`, or, when `plates` is given, those in a copy of `space`. It has the tint
/// list, merge settings, overprint flag, EPS or OPI link and duotone of `model`, which may be null.
/// Null, with the rasters still the caller's, on failure.
UDIIMG* CreateImageHandleLike(const UDIIMG* model, _RIMAGE* raster, _RIMAGE* mask, const std::vector<_RIMAGE*>* plates,
                              const WClrColorSpaceDeviceN* space, const ColorSystem::ColorContext& context);

/// Replaces the list by its first image as it shows, on black, in a raster of `width` x `height` pixels in which
/// `documentRect` lies on `pixelRect`. `placement` has been normalised. False, with the list unchanged, on failure.
bool ResampleImageToRaster(RIPPlateImages& images, const RIPImagePlacement& placement, const tagRECT& documentRect,
                           const tagRECT& pixelRect, int32_t width, int32_t height,
                           const ColorSystem::ColorContext& context);

namespace VekGfx {

/// The area that a rectangle of pixels or units covers: it reaches one beyond its right and top edges.
inline TamMath::Bounds CoveredBounds(const tagRECT& rect) {
    const TamMath::Bounds bounds = TamMath::ToBounds(rect);
    return {bounds.left, bounds.top + 1, bounds.right + 1, bounds.bottom};
}

}  // namespace VekGfx
