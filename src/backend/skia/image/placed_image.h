// An image on its way to the canvas, and the steps that the plain and the wireframe port both take with one.
#pragma once

#include "vekgfx/core/payload/images.h"
#include "vekgfx/image/handle.h"

class IUDI;

namespace VekGfx::skia {

struct PlacedImage {
    const UDI_IMAGE& payload;
    UDIIMG* image;        ///< That of the payload, or the part of it that can be seen. May be null.
    tagRECT destination;  ///< Where `image` lies.
    uint8_t opacity;
    RIPROP mergeMode;
};

/// Whether the image takes its colours from the outline and the fill.
inline bool IsMonochrome(const UDI_IMAGE& payload) {
    return payload.kind <= kImageKindOneBit;
}

/// `image` with its spot inks printed over each other in pixels of `type`, at the size that `payload` has on `port`.
/// An ordinary image is answered itself. Null on failure.
udi::ImagePtr PrepareDeviceNImage(UDIIMG* image, const ColorSystem::ColorContext& context, R_IMG_ENUM type, IUDI& port,
                                  const UDI_IMAGEDATA& payload);

}  // namespace VekGfx::skia
