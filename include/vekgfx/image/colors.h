// Changing the colours of an image: another pixel type, colour management, and tints. A failure answers null.
#pragma once

#include "vekgfx/image/handle.h"

struct TINT;

// Conversion. Where there is nothing to do the source itself is answered. A converted ordinary image has the source's
// mask, flags and merge settings, and a copy of its tint list.

/// The image with pixels of `type`, which may be kImageTypeDeviceN. Spot inks go by way of CMYK, and so do the inks of
/// a duotone unless `type` is kRasterBGR.
VEKGFX_API UDIIMG* UDIIMGConvert(UDIIMG* image, R_IMG_ENUM type, const ColorSystem::ColorContext& context);

/// The image taken through `converter`; an OPI link comes along. Spot-ink, duotone, EPS and one-bit images are not
/// converted.
VEKGFX_API UDIIMG* UDIIMGConvert(UDIIMG* image, const ColorSystem::ColorConverter& converter);

/// The same into the base image of `target`, which has the size of `source` and may be `source`. True, with nothing
/// done, when either is a spot-ink or duotone image.
VEKGFX_API bool UDIIMGConvertColors(const UDIIMG* source, UDIIMG* target, const ColorSystem::ColorConverter& converter);

/// Leaves the conversion to whoever draws the image; an empty pointer takes that back. Images that UDIIMGConvert would
/// not convert ignore the call.
VEKGFX_API void UDIIMGAttachColorConverter(UDIIMG* image, std::shared_ptr<ColorSystem::ColorConverter> converter);

/// A new palette of colour specifications: the inks of a spot-ink or duotone image, else the image's colours, or
/// `maxColors` that stand for them when it has more.
VEKGFX_API __RPALETTE* UDIIMGGetColorsUsed(const UDIIMG* image, uint32_t maxColors,
                                           const ColorSystem::ColorContext& context);

// Tints.

/// A copy of the base image with the handle's own tint list applied. It has the source's mask, duotone and link.
VEKGFX_API UDIIMG* UDIIMGTintAndDuplicate(const UDIIMG* image, const ColorSystem::ColorContext& context);

/// A copy of the base level with the tints of `list` applied in turn, up to the first that fails. Spot inks stay apart
/// under overlays. The result's own tint list is none, the source's, or a copy of that.
VEKGFX_API UDIIMG* UDIIMGApplyTintList(const UDIIMG* image, const TINT_LIST* list,
                                       const ColorSystem::ColorContext& context);

/// The same for one tint, without the copy: an image that needs no conversion is changed in place and answered.
VEKGFX_API UDIIMG* UDIIMGApplyTint(UDIIMG* image, const TINT* tint, const ColorSystem::ColorContext& context);

/// An 8-bit grey image printed in `color`: black takes the colour and white stays. The mask comes along.
VEKGFX_API UDIIMG* UDIIMGColorizeGrayRGB(const UDIIMG* gray, const CLR_COLORSPEC& color,
                                         const ColorSystem::ColorContext& context);
VEKGFX_API UDIIMG* UDIIMGColorizeGrayCMYK(const UDIIMG* gray, const CLR_COLORSPEC& color,
                                          const ColorSystem::ColorContext& context);
