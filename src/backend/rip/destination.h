// The pixel formats of the colour ports: the one in which they compose, and the one in which they deliver.
#pragma once

#include <optional>

#include "vekgfx/rip/params.h"

namespace VekGfx::rip {

struct DestinationFormat {
    /// Nothing for a number that has no format.
    static std::optional<DestinationFormat> Of(RIPType type);
    /// Nothing for an image that no port draws into.
    static std::optional<DestinationFormat> Of(const _RIMAGE* image);

    R_IMG_ENUM type = kRasterNone;
    ClrColorType model = ClrColorType::Invalid;
};

/// The type of image in which colours of `model` are composed; kRasterNone when there is none.
R_IMG_ENUM CompositingImageType(ClrColorType model);

/// The format that a sub-port needs in order to keep colours of `model`.
RIPType RipTypeForModel(ClrColorType model);

/// The settings for bringing a finished picture into its delivered format.
_RS DeliveryState(const ColorSystem::ColorContext& context, int32_t ditheringType);

/// `image` as a new one of `type`; kRasterPaletted gets a palette that suits it. Null on failure.
vek::RasterPtr Converted(const _RIMAGE* image, R_IMG_ENUM type, const _RS& state, R_MEM_ENUM memoryKind = kRasterTiled);

/// Attaches `alpha`, which may be null, for good.
void GiveAlpha(_RIMAGE* image, vek::RasterPtr alpha);

}  // namespace VekGfx::rip
