// The clip rectangle, mask and alpha of an image.
#include <utility>

#include "raster/image/image.h"

using vek::kEmptyRRect;

namespace {

// A given rect counts only together with a layer. With no layer, or no rect, the layer's own
// rectangle is used, so a rect passed along with a null layer is ignored.
tagRECT PlacementOf(const _RIMAGE* layer, const tagRECT* rect) {
    return layer && rect ? *rect : vek::RasterRect(layer);
}

// The old value is written out last, and PlacementOf has already returned a copy of the caller's
// rect, so a caller may pass one variable as both the new and the previous rectangle.
void ReplaceRect(tagRECT& kept, const tagRECT& rect, tagRECT* previous) {
    const tagRECT replaced = std::exchange(kept, rect);
    if (previous)
        *previous = replaced;
}

}  // namespace

tagRECT RIPGetClipRect(const _RIMAGE* image) {
    return image ? image->attached.clip.value_or(image->rect()) : kEmptyRRect;
}

tagRECT RIPSetClipRect(_RIMAGE* image, const tagRECT* rect) {
    const tagRECT previous = RIPGetClipRect(image);
    // A null rect removes the clip instead of storing an empty one; RIPGetClipRect then answers
    // with the whole image again.
    if (image)
        image->attached.clip = rect ? std::optional(*rect) : std::nullopt;
    return previous;
}

_RIMAGE* RIPSetAlpha(_RIMAGE* image, _RIMAGE* alpha, const tagRECT* rect, tagRECT* previousRect) {
    if (!image)
        return nullptr;
    ReplaceRect(image->attached.alphaRect, PlacementOf(alpha, rect), previousRect);
    // The flag described the layer being replaced. A caller that wants RIPDestroyImage to free the
    // new one must call RIPSetAlphaOwnership after this, not before. The old layer is handed back,
    // not freed.
    image->attached.ownsAlpha = false;
    return std::exchange(image->attached.alpha, alpha);
}

_RIMAGE* RIPGetAlpha(const _RIMAGE* image) {
    return image ? image->attached.alpha : nullptr;
}

tagRECT RIPGetAlphaRect(const _RIMAGE* image) {
    return image ? image->attached.alphaRect : kEmptyRRect;
}

void RIPSetAlphaOwnership(_RIMAGE* image, bool owned) {
    if (image)
        image->attached.ownsAlpha = owned;
}

_RMASK* RIPSetMask(_RIMAGE* image, _RMASK* mask, const tagRECT* rect, tagRECT* previousRect) {
    if (!image)
        return nullptr;
    // Set before the rectangle, because PlacementOf falls back on the size of these bits.
    image->attached.maskBits = mask ? mask->bits.get() : nullptr;
    ReplaceRect(image->attached.maskRect, PlacementOf(image->attached.maskBits, rect), previousRect);
    return std::exchange(image->attached.mask, mask);
}

_RMASK* RIPGetMask(const _RIMAGE* image) {
    return image ? image->attached.mask : nullptr;
}

tagRECT RIPGetMaskRect(const _RIMAGE* image) {
    return image ? image->attached.maskRect : kEmptyRRect;
}

void RIPSetMaskRect(_RIMAGE* image, const tagRECT& rect) {
    if (RIPGetMask(image))
        image->attached.maskRect = rect;
}

namespace vek {

struct ScopedRasterTransparency::Saved {
    _RIMAGE* image;
    _RIMAGE::Attachments attached;
    RasterPtr alphaHeader;
};

ScopedRasterTransparency::ScopedRasterTransparency(_RIMAGE* image, const _RIMAGE* transparency) {
    if (!image)
        return;
    m_saved = std::make_unique<Saved>(Saved{image, image->attached});
    const bool isMask = RIPGetBitsPerPlane(transparency) == 1;
    if (!isMask)
        m_saved->alphaHeader.reset(RIPDuplicateImageHeader(transparency));
    // The previous alpha returned here can be dropped, since the saved attachments still hold it
    // along with its ownership flag.
    RIPSetAlpha(image, m_saved->alphaHeader.get());
    RIPSetMask(image, nullptr);
    if (isMask) {
        // Written directly, as there is no _RMASK to pass, and only after RIPSetMask, which sets
        // maskBits to null.
        image->attached.maskBits = transparency;
        image->attached.maskRect = transparency->rect();
    }
}

ScopedRasterTransparency::~ScopedRasterTransparency() {
    if (!m_saved)
        return;
    // A clip changed during the scope outlives it; everything else attached goes back as it was.
    // This happens before m_saved frees alphaHeader, so the image is not left pointing at a freed
    // header.
    m_saved->attached.clip = m_saved->image->attached.clip;
    m_saved->image->attached = m_saved->attached;
}

}  // namespace vek
