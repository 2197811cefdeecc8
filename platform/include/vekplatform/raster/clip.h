// What can be attached to an image: a clip rectangle, a mask and an alpha.
//
// On a destination all three limit drawing. On a source, mask and alpha are its transparency when the operation word
// asks for them, and the clip rectangle plays no part. Pixel (0, 0) of a mask or alpha lies at the left-bottom corner
// of its rectangle, and outside that rectangle its coverage is 0.
#pragma once

#include "vekplatform/math/geometry.h"
#include "vekplatform/raster/types.h"

/// The whole image when none is set.
VEKPLATFORM_API tagRECT RIPGetClipRect(const _RIMAGE* image);

/// Null removes the clip rectangle, and an empty one clips everything. Answers what RIPGetClipRect did before.
VEKPLATFORM_API tagRECT RIPSetClipRect(_RIMAGE* image, const tagRECT* rect);

/// Attaches `alpha`, or nothing, over `rect`; without one, over its own pixels. Answers the alpha that was there, whose
/// rectangle goes to `previousRect`. Nothing is copied or freed: the alpha must outlast its attachment, and several
/// images may share it. It is an 8-bit or one-bit image; of a deeper one the second byte is read.
VEKPLATFORM_API _RIMAGE* RIPSetAlpha(_RIMAGE* image, _RIMAGE* alpha, const tagRECT* rect = nullptr,
                                     tagRECT* previousRect = nullptr);
VEKPLATFORM_API _RIMAGE* RIPGetAlpha(const _RIMAGE* image);
/// Empty without an alpha.
VEKPLATFORM_API tagRECT RIPGetAlphaRect(const _RIMAGE* image);

/// An image that owns its alpha destroys it along with itself. The next RIPSetAlpha hands it back to the caller.
VEKPLATFORM_API void RIPSetAlphaOwnership(_RIMAGE* image, bool owned);

/// As RIPSetAlpha, for a mask.
VEKPLATFORM_API _RMASK* RIPSetMask(_RIMAGE* image, _RMASK* mask, const tagRECT* rect = nullptr,
                                   tagRECT* previousRect = nullptr);
VEKPLATFORM_API _RMASK* RIPGetMask(const _RIMAGE* image);
/// Empty without a mask.
VEKPLATFORM_API tagRECT RIPGetMaskRect(const _RIMAGE* image);
VEKPLATFORM_API void RIPSetMaskRect(_RIMAGE* image, const tagRECT& rect);

namespace vek {

/// Attaches a source's transparency for the length of a scope: a one-bit image as its mask, a deeper one as its
/// alpha, null as nothing. What was attached comes back afterwards. The image itself is changed, so give it a header
/// duplicate of one that other threads read.
class VEKPLATFORM_API ScopedRasterTransparency {
public:
    ScopedRasterTransparency(_RIMAGE* image, const _RIMAGE* transparency);
    ~ScopedRasterTransparency();
    ScopedRasterTransparency(const ScopedRasterTransparency&) = delete;
    ScopedRasterTransparency& operator=(const ScopedRasterTransparency&) = delete;

private:
    struct Saved;
    std::unique_ptr<Saved> m_saved;
};

}  // namespace vek
