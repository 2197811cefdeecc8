// The tint filter: images. Tints in RGB travel with a copy of the handle; others are applied to its pixels here.
#include "core/preferences.h"
#include "filter/tint/tint_filter.h"
#include "image/engine_use.h"
#include "port/image_box.h"
#include "port/queries.h"
#include "port/send.h"
#include "vekgfx/fill/image_geometry.h"
#include "vekgfx/image.h"
#include "vekgfx/port/drawing_calls.h"
#include "vekplatform/math/rect.h"
#include "vekplatform/raster/image.h"

using namespace TamMath;
using namespace VekGfx;

namespace {

/// Cropping pays when the image is this much larger than what shows of it.
constexpr double kCropRatio = 1.5;

/// The width in pixels at which `port` will draw the image, if a copy of about that size will do; else 0.
int32_t ReducedWidth(IUDI& port, const UDI_IMAGEDATA& image) {
    if (!image.imageRect || !AskFlag(port, kReqConvertsImageColors) || AskFlag(port, kReqWantsFullSizeImages) ||
        GetPreferences().applyBitmapTintFullScale.GetValue())
        return 0;
    tagRECT placed{};
    TOVIMGTransformRect(&placed, image.matrix ? image.matrix : &IdentityMatrix, image.imageRect, true);
    return std::max(AskDeviceSize(port, placed).cx, 0);
}

UDIIMAGEKIND KindOf(const UDIIMG& image) {
    switch (RIPGetImageType(UDIIMGGetBaseImage(&image))) {
        case kRasterCMYK: return kImageKindColorBitmap;
        case kRasterMono: return kImageKindOneBit;
        default: return kImageKindOrdinary;
    }
}

}  // namespace

/// The copy's list holds the image's own tints and then the filter's. Null when there is no picture or no room.
udi::ImagePtr CTintFilter::CopyWithTints(const UDI_IMAGEDATA& source) {
    if (!source.image || !UDIIMGGetBaseImage(source.image))
        return nullptr;
    const int32_t width = ReducedWidth(*GetChildPort(), source);
    udi::ImagePtr copy(UDIIMGDuplicateImpl(source.image, false, width));
    if (!copy)
        return nullptr;
    if (width > 0)
        copy->flags |= kImageFixedResolution;
    copy->engineTintList = std::make_shared<TINT_LIST>();
    copy->tintList = copy->engineTintList.get();
    TNTAppendListToList(copy->tintList, source.image->tintList);
    TNTAppendListToList(copy->tintList, m_pTints.get());
    return copy;
}

/// Cuts away most of what lies outside the bounds, and says where the rest lies. False when nothing shows. An image
/// without an image rectangle is shown or not, and never cut.
bool CTintFilter::CropToBounds(udi::ImagePtr& image, const UDI_IMAGEDATA& source, tagRECT& imageRect) {
    if (!m_pBounds || AskFlag(*GetChildPort(), kReqIsPatternTile))
        return true;
    tagRECT shown = Upward(source.cropRect ? *source.cropRect : imageRect);
    if (!IntersectRect(shown, GetUntransformedBBox(*m_pBounds, PlacementMatrix(source))))
        return false;
    if (!source.imageRect || GetRectArea(imageRect) <= kCropRatio * GetRectArea(shown))
        return true;

    if (udi::ImagePtr crop = OwnDerivedImage(UDIIMGCrop(image.get(), &imageRect, &shown, Context()), image.get())) {
        if (crop->tintList == image->tintList)
            crop->engineTintList = image->engineTintList;
        image = std::move(crop);
        imageRect = shown;
    }
    return true;
}

/// Applies the list of `image`, which nobody else holds, and says how to draw the result. Null on failure.
udi::ImagePtr CTintFilter::TintPixels(udi::ImagePtr image, uint32_t& kind) {
    const TINT_LIST* tints = std::exchange(image->tintList, nullptr);
    udi::ImagePtr tinted(UDIIMGApplyTintList(image.get(), tints, Context()));
    if (tinted)
        kind = KindOf(*tinted);
    return tinted;
}

UDI_RC CTintFilter::OnImage(const UDI_IMAGE& source) {
    udi::ImagePtr image = CopyWithTints(source);
    if (!image)
        return UDIRC_FAILED;
    uint32_t kind = source.kind;
    tagRECT imageRect = source.imageRect ? *source.imageRect : tagRECT{};
    if (!TNTTintListIsRGB(image->tintList)) {
        if ((source.imageRect || source.cropRect) && !CropToBounds(image, source, imageRect))
            return UDIRC_OK;
        image = TintPixels(std::move(image), kind);
        if (!image)
            return UDIRC_FAILED;
    }

    TintedAttributes tinted(source.attrib);
    TintFillAndOutline(source.attrib, tinted);
    // The matrix must go on acting about the same corner, also when the image has been cropped.
    tagRECT* cropRect = source.cropRect ? source.cropRect : source.imageRect;
    return UDIDrawImage(GetChildPort(), &tinted.bundle, image.get(), kind, source.imageRect ? &imageRect : nullptr,
                        source.matrix, cropRect, source.bbox, source.fileId, nullptr);
}

UDI_RC CTintFilter::OnPolyCurveImage(const UDI_POLYCURVEIMAGE& source) {
    UDI_POLYCURVEIMAGE changed = source;
    udi::ImagePtr image = CopyWithTints(source);
    if (image && !TNTTintListIsRGB(image->tintList))
        image = TintPixels(std::move(image), changed.kind);
    if (!image)
        return UDIRC_FAILED;

    TintedAttributes tinted(source.attrib);
    TintFillAndOutline(source.attrib, tinted);
    changed.attrib = &tinted.bundle;
    changed.bbox2 = changed.bbox;
    changed.image = image.get();
    changed.name = nullptr;
    return SendDown(*this, changed);
}
