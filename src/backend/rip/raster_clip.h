// The clip of a raster port: a rectangle of pixels, within which a soft or a hard-edged shape may limit drawing
// further.
#pragma once

#include "vekplatform/raster/clip.h"
#include "vekplatform/raster/rect.h"

namespace VekGfx::rip {

/// A new one clips everything.
struct RasterClip {
    bool IsEmpty() const { return RIPIsRRectEmpty(rect); }

    /// Makes `image` honour the clip. It borrows alpha and mask until another clip is attached.
    void AttachTo(_RIMAGE* image) const {
        RIPSetClipRect(image, &rect);
        RIPSetAlpha(image, alpha.get(), &shapeRect);
        RIPSetMask(image, mask.get(), &shapeRect);
    }

    tagRECT rect = vek::kEmptyRRect;
    vek::RasterPtr alpha;
    vek::RasterMaskPtr mask;
    tagRECT shapeRect = vek::kEmptyRRect;  ///< Where the alpha or mask lies. It holds `rect`.
};

}  // namespace VekGfx::rip
