// What travels with an image: how it is merged, where it is linked to, and the inks of a duotone.
// A null handle reads as a new one without a picture, and setting it changes nothing.
#pragma once

#include "vekgfx/image/handle.h"

// The setters that answer something answer the previous value.

VEKGFX_API TINT_LIST* UDIIMGSetTintList(UDIIMG* image, TINT_LIST* list);
VEKGFX_API TINT_LIST* UDIIMGGetTintList(const UDIIMG* image);
VEKGFX_API RIPROP UDIIMGSetMaskROP(UDIIMG* image, RIPROP rop);
VEKGFX_API RIPROP UDIIMGGetMaskROP(const UDIIMG* image);
VEKGFX_API uint8_t UDIIMGSetOpacity(UDIIMG* image, uint8_t opacity);
VEKGFX_API uint8_t UDIIMGGetOpacity(const UDIIMG* image);
/// Replaces the whole word.
VEKGFX_API void UDIIMGSetFlags(UDIIMG* image, uint32_t flags);
VEKGFX_API uint32_t UDIIMGGetFlags(const UDIIMG* image);
VEKGFX_API void UDIIMGSetOverprint(UDIIMG* image, bool overprint);
VEKGFX_API bool UDIIMGGetOverprint(const UDIIMG* image);

// Type and plates.

/// kImageTypeDeviceN for a spot-ink handle, else the type of the base image.
VEKGFX_API R_IMG_ENUM UDIIMGGetImageType(const UDIIMG* image);
VEKGFX_API bool UDIIMGIsDeviceN(const UDIIMG* image);
/// The number of plates: 1 for an ordinary handle, 0 for null.
VEKGFX_API int32_t UDIIMGGetN(const UDIIMG* image);
/// The space stays the handle's.
VEKGFX_API void UDIIMGGetDeviceNColorSpace(const UDIIMG* image, WClrColorSpaceDeviceN** space);
/// The raster type of the process part of a spot-ink image; kRasterNone unless that is RGB or CMYK.
VEKGFX_API R_IMG_ENUM UDIIMGGetBaseDeviceNColorSpace(const UDIIMG* image);

// Links. A `length` counts characters without the terminator; with a path or buffer, a negative one fails the call.

/// Whether the handle has a link of that kind, with a path.
VEKGFX_API bool UDIIMGIsOPI(const UDIIMG* image);
VEKGFX_API bool UDIIMGIsExternallyLinked(const UDIIMG* image);
/// Whether the handle has EPS data.
VEKGFX_API bool UDIIMGIsEPS(const UDIIMG* image);

/// Replace the link, of whatever kind, keeping at most UDIIMG::kMaxPathLength characters. A null path removes it.
VEKGFX_API bool UDIIMGSetOPIPath(UDIIMG* image, const char16_t* path, int32_t length);
VEKGFX_API bool UDIIMGSetExternalPath(UDIIMG* image, const char16_t* path, int32_t length);
VEKGFX_API bool UDIIMGSetEPSPath(UDIIMG* image, const char16_t* path, int32_t length);

/// Write at most `length` characters and a terminator. False, with the buffer untouched, for another kind of link.
VEKGFX_API bool UDIIMGGetOPIPath(const UDIIMG* image, char16_t* buffer, int32_t length);
VEKGFX_API bool UDIIMGGetExternalPath(const UDIIMG* image, char16_t* buffer, int32_t length);

/// Names the temporary file with the EPS data, which the handle does not own, and makes the link an EPS link; 0 makes
/// it none. The path stays.
VEKGFX_API bool UDIIMGSetEPSID(UDIIMG* image, uint32_t id);
/// The same, first storing `path` when that is given and not empty.
VEKGFX_API bool UDIIMGSetEPSData(UDIIMG* image, uint32_t id, const char16_t* path, int32_t length);
/// Writes the file's id, or 0, to `*id` when that is given. True when there is a file and its path was written too.
VEKGFX_API bool UDIIMGGetEPSData(const UDIIMG* image, uint32_t* id, char16_t* buffer, int32_t length);

// A duotone is a paletted image whose pixels are grey levels, and whose palette shows how the inks print them.

VEKGFX_API bool UDIIMGIsDuotone(const UDIIMG* image);

/// Makes an 8-bit grey or paletted image a duotone with a copy of `duotone`, which may be the handle's own. False for
/// other images, which have then lost their reduced levels and any earlier duotone.
VEKGFX_API bool UDIIMGSetDuotoneInfo(UDIIMG* image, const DUOTONEIUI* duotone,
                                     const ColorSystem::ColorContext& context);

/// The handle's own record, or null. Whether there is one or not, `*gray` receives the grey levels of an 8-bit base as
/// a new raster and `*mask` a copy of the mask, for the caller to destroy; null when there are none. Either pointer
/// may be null.
VEKGFX_API DUOTONEIUI* UDIIMGGetDuotoneInfo(const UDIIMG* image, _RIMAGE** gray);
VEKGFX_API DUOTONEIUI* UDIIMGGetDuotoneInfoEx(const UDIIMG* image, _RIMAGE** gray, _RIMAGE** mask);
