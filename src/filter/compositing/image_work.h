// What the image path of the bitmap-compositing filter works on while it adapts one image for the port below.
#pragma once

#include <memory>
#include <optional>

#include "filter/compositing/bitmap_filter.h"
#include "image/device_raster.h"
#include "port/brackets.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/port/udi.h"
#include "vekplatform/color/device_n.h"

struct CBitmapFilter::ImageWork {
    /// The payload as it goes on. Its curve is dropped once the clip has gone into the mask.
    UDI_POLYCURVEIMAGE image;
    RIPImagePlacement placement;  ///< With the crop rectangle's corner at the origin.
    /// The placement before the crop was narrowed to what shows, which a canvas port takes as it is.
    RIPImagePlacement wholePlacement;
    tagRECT visibleBox{};  ///< What shows, in the document.
    RIPPlateImages images;
    RIPPlateImages masks;
    const WClrColorSpaceDeviceN* space = nullptr;  ///< Of a spot-ink image; the handle's.
    std::unique_ptr<WClrColorSpaceDeviceN> ownSpace;
    uint32_t kind = CBitmapFilter::kKindPlain;
    uint32_t mergeMode = 0;
    bool placementFixed = false;
    /// The attributes that the image goes on with once the accumulated pixels stand in for it.
    std::optional<DISPATTRIB> bundle;
    bool buildsOnPayload = true;  ///< The payload's handle is the model of the new one.
    /// The frame of a turned image that was resampled upright, for as long as the work lasts, whatever ends it.
    std::optional<VekGfx::ScopedClip> frameClip;

    UDIIMG* Handle() const { return image.image; }
    bool IsSpotInk() const { return space != nullptr; }
};
