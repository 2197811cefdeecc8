// Spot-ink images keep a raster for each plate: at most one of process colour, and an 8-bit one for every ink.
// These calls make them, and print their plates over each other for output that cannot keep them apart.
// The source's pixels are never changed, and a failure answers null or false.
#pragma once

#include "vekgfx/image/handle.h"
#include "vekplatform/math/geometry.h"

enum class DeviceN_Process_Type : uint32_t;
struct MATRIX;

/// The composite of a spot-ink image as a new raster in `result`. `type` is kRasterBGR, kRasterCMYK, kRasterRGBA or
/// kRasterBGRA; kRasterNone asks for CMYK in a context that blends in it, else for the RGB type that suits the image
/// and the port. When `port` converts image colours itself, and `rect` and `matrix` say where the image goes, a
/// reduced level of that size is flattened in place of the base.
VEKGFX_API bool UDIIMGOverprintDeviceNRImage(UDIIMG* image, _RIMAGE*& result, const ColorSystem::ColorContext& context,
                                             R_IMG_ENUM type, void* port = nullptr, const tagRECT* rect = nullptr,
                                             const MATRIX* matrix = nullptr);

/// The same as an ordinary handle with the source's mask, flags and merge settings. One that was made for the size on
/// the port has a fixed resolution.
VEKGFX_API UDIIMG* UDIIMGOverprintDeviceN(UDIIMG* image, const ColorSystem::ColorContext& context, R_IMG_ENUM type,
                                          void* port = nullptr, const tagRECT* rect = nullptr,
                                          const MATRIX* matrix = nullptr);

/// The image with plates: those of a duotone's inks, or else one process plate, RGB for RGB and paletted pixels and
/// CMYK for others. The tint list is applied; mask, merge settings and link come along. A spot-ink handle is answered
/// itself.
VEKGFX_API UDIIMG* UDIIMGCreateDeviceNFromImage(UDIIMG* image, const ColorSystem::ColorContext& context);

/// A copy of a spot-ink image whose process plate is of `family`, RGB or CMYK. It has the source's mask, flags and
/// merge settings, and a copy of its tint list.
VEKGFX_API UDIIMG* UDIIMGConvertDeviceNBaseType(const UDIIMG* image, DeviceN_Process_Type family,
                                                const ColorSystem::ColorContext& context);

/// A copy of a spot-ink image with blank plates for what `color` prints on. It has the source's mask and merge
/// settings.
VEKGFX_API UDIIMG* UDIIMGAddTintPlate(const UDIIMG* image, const CLR_COLORSPEC& color,
                                      const ColorSystem::ColorContext& context);
