// The pieces from which the operations of this folder put their results together. Nothing here leaks on a failure:
// what is passed by value is taken either way, and a part that is missing makes the whole null.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "port/guarded.h"
#include "vekgfx/image/handle.h"
#include "vekplatform/math/geometry.h"

class CLR_COLORSPEC;
struct DeviceN_Plate;
struct LINEINFODUO;

namespace VekGfx::image {

using udi::ImagePtr;
using LevelPtr = std::unique_ptr<UDIIMG_LEVEL>;
using Plates = std::vector<vek::RasterPtr>;

/// What `make` answers in a smart pointer, as the plain pointer of an exported call; null when it throws.
template <typename Make>
auto HandOut(Make&& make) noexcept {
    return GuardedOr<decltype(make().release())>(nullptr, [&] { return make().release(); });
}

/// The channel of a CMYK pixel, 0 to 3, that a process ink prints in: the first of cyan, magenta, yellow and black
/// that it has.
int32_t CmykChannelOf(const CLR_COLORSPEC& ink);

/// The handle with one more reference.
inline ImagePtr Share(UDIIMG* image) {
    return ImagePtr(UDIIMGDuplicateHandle(image));
}

// Rasters.

/// The exact pixels of `area`, which lies within `raster`, in a compatible raster.
vek::RasterPtr CopyArea(const _RIMAGE* raster, const tagRECT& area, R_MEM_ENUM memoryKind);

/// The picture as `type`, with the same size and resolutions.
vek::RasterPtr ConvertRaster(const _RIMAGE* raster, R_IMG_ENUM type, const ColorSystem::ColorContext& context,
                             R_MEM_ENUM memoryKind = kRasterTiled);

/// Duplicates `mask` into `copy`. True also when there is none.
bool CopyMask(const _RIMAGE* mask, vek::RasterPtr& copy);

std::vector<_RIMAGE*> RastersOf(const Plates& plates);

// Levels.

LevelPtr MakeLevel(Plates plates, vek::RasterPtr mask);

/// The index of the narrowest level that is at least `width` wide, or else of the widest. There is at least one.
size_t BestFit(std::span<const LevelPtr> levels, int32_t width);

/// Writes the plates and the mask of `level` through those pointers that are given; false for a null level.
bool ExposeLevel(const UDIIMG_LEVEL* level, _RIMAGE** plates, _RIMAGE** mask);

// Handles.

/// An ordinary handle. A paletted raster is moved onto the handle's palette, so that it depends on no other.
ImagePtr MakeImage(vek::RasterPtr raster, vek::RasterPtr mask = nullptr);

enum class LoneProcessPlate { Stays, BecomesOrdinary };

ImagePtr MakeSpotImage(const WClrColorSpaceDeviceN& space, Plates plates, LoneProcessPlate lonePlate,
                       vek::RasterPtr mask = nullptr);

/// `image` with a copy of `mask`, scaled to fit, when there is one.
ImagePtr WithMask(ImagePtr image, const _RIMAGE* mask);

/// Opacity and mask operation.
void CopyMergeSettings(UDIIMG& to, const UDIIMG& from);
/// Kind, path and EPS file.
void CopyLink(UDIIMG& to, const UDIIMG& from);
/// What a conversion or crop keeps: flags, merge settings and a copy of the tint list, which nothing owns yet.
void CopyAppearance(UDIIMG& to, const UDIIMG& from);

// Inks.

/// The inks in use, whatever count the record claims.
std::span<const LINEINFODUO> InksOf(const DUOTONEIUI& duotone);

/// The RGB type in which an image with this base raster keeps its pixels.
R_IMG_ENUM RgbTypeLike(const _RIMAGE* raster);

/// For each plate of `grown`, which is `original` with plates added, its index in `original`, or -1 for a new one.
std::vector<int> MatchPlates(const WClrColorSpaceDeviceN& grown, const WClrColorSpaceDeviceN& original);

/// A plate without ink of the size of `level`. `processType` is the type for a process plate.
vek::RasterPtr BlankPlate(const DeviceN_Plate& plate, R_IMG_ENUM processType, const UDIIMG_LEVEL& level,
                          R_MEM_ENUM memoryKind);

}  // namespace VekGfx::image
