// The display port's images, and the metafiles that it plays into a rectangle.
#include <algorithm>
#include <vector>

#include "backend/gdi/display_glue.h"
#include "backend/gdi/metafile_play.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/fill/image_dc.h"
#include "vekgfx/image/handle.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/curve/shapes.h"
#include "vekplatform/dc/cgi.h"
#include "vekplatform/dc/metafile.h"
#include "vekplatform/io/stream.h"
#include "vekplatform/math/matrix.h"

namespace {

constexpr RIPROP kXorMask = 3;

// The pointers borrow from the image's attributes, while the frame is held by value. The struct
// must therefore stay alive until the renderer, which receives the frame's address, has returned.
struct ImageFills {
    TOV_FILL frame;  ///< The outline's colour, for one-bit images.
    bool hasFrame = false;
    const TOV_FILL* behind = nullptr;  ///< Drawn by the port before the image.
    TOV_FILL* handed = nullptr;        ///< Given to the renderer.
};

bool HasMask(const UDIIMG* image) {
    // An image without a base level counts as having no mask, just like a null image.
    return image && image->baseLevel() && image->baseLevel()->mask;
}

/// What is drawn around a one-bit image. `behindAlways` draws a fill other than none or uniform behind in any case.
ImageFills ChooseFills(const UDI_IMAGE& image, bool pathClipped) {
    // Images with more than one bit leave here with no frame and no fills, so the renderer gets
    // null for both.
    ImageFills fills;
    if (image.kind > kImageKindOneBit)
        return fills;
    const TOV_OUTLINE* outline = SimpleOutlineOrNull(image.attrib);
    if (outline && outline->GetType() != kOutlineNone) {
        fills.frame = TOV_FILL(outline->color);
        fills.hasFrame = true;
    }
    const TOV_FILL* fill = SimpleFillOrNull(image.attrib);
    if (!fill)
        return fills;
    const bool plain = fill->IsNone() || fill->GetType() == TovFillType::Uniform;
    // Uniform and empty fills are the plain ones. Under a path, a plain fill goes to the renderer.
    // Without a path, it does so if the image has no mask and there is a frame colour. A uniform
    // fill with an outline and no mask is thus handed over, but without the outline it is drawn
    // behind.
    const bool behind = pathClipped ? !plain : !plain || HasMask(image.image) || !fills.hasFrame;
    // An empty fill has nothing to draw behind, so it is handed to the renderer even where the
    // rule above chose "behind".
    if (behind && !fill->IsNone())
        fills.behind = fill;
    else
        fills.handed = const_cast<TOV_FILL*>(fill);
    return fills;
}

/// The drawn rectangle of an image as a closed path, where the image lies: the matrix acts about the rectangle's
/// left-bottom corner, as it does for the image itself.
VekCrv::RectanglePath PlacedRectangle(const UDI_IMAGE& image) {
    // The image rectangle is dereferenced when there is no crop, so OnImage rejects a null one
    // before it calls this.
    const tagRECT& drawn = image.cropRect ? *image.cropRect : *image.imageRect;
    VekCrv::RectanglePath path = VekCrv::BuildRectangle(drawn);
    if (image.matrix) {
        // The corner stays put while the rest moves about it. With a plain scale by 2, a rectangle
        // from left 10 to right 30 keeps its left edge at 10 and its right edge goes to 10 + 2 *
        // 20 = 50.
        const MATRIX placement = TamMath::ConstructTransformAroundMatrix(
            *image.matrix, TamMath::Vector2d{double(drawn.left), double(drawn.bottom)});
        for (tagPOINT& point : path.points)
            point = placement.TransformPoint(point);
    }
    return path;
}

}  // namespace

UDI_RC CDisplayGlue::OnImage(const UDI_IMAGE& image) {
    if (!image.imageRect)
        return UDIRC_BADPARAM;
    const TOV_URL* url = image.attrib ? image.attrib->FillOverride() : nullptr;
    const TOV_OVERLAYHATCH* overlay = image.attrib ? image.attrib->OutlineOverride() : nullptr;
    const bool overlayValid = overlay && !overlay->color.IsInvalid();
    const VekCrv::RectanglePath placed = PlacedRectangle(image);
    tagRECT clipped = VekCrv::GetLooseBBox(placed.points);
    tagRECT clip{};
    OnReqClipBox(&clip);
    // Top lies above bottom, hence the smaller top and the larger bottom. The result bounds the
    // override fill and the hatch; the image itself is drawn from its own rectangles.
    clipped = {std::max(clipped.left, clip.left), std::min(clipped.top, clip.top), std::min(clipped.right, clip.right),
               std::max(clipped.bottom, clip.bottom)};

    // An override colour replaces the picture, which is then not drawn at all. For a rotated image
    // followShape matters: the placed outline is filled, or else its upright bounding box within
    // the clip.
    if (url && url->fillColor) {
        if (url->followShape)
            PolyCurveFill(placed.points.data(), placed.types.data(), 5, url->fillColor);
        else
            RectFill(clipped, *url->fillColor);
    } else {
        ImageFills fills = ChooseFills(image, false);
        if (fills.behind) {
            DISPATTRIB bundle(*image.attrib);
            // The outline is taken off a copy of the bundle, so that OnPolyCurve draws just the
            // fill and the caller's attributes stay as they are.
            bundle.SetPrimaryOutline(nullptr);
            tagRECT box = VekCrv::GetLooseBBox(placed.points);
            OnPolyCurve(UDI_POLYCURVE(&bundle, placed, &box));
        }
        // The quality sits in the shared graphic state, where Request also reads it. It is lowered
        // for this one draft drawing and must be put back, or later images would stay coarse.
        const int quality = m_state->imageQuality;
        if (quality == kImageQualityDevice && IsDraft())
            m_state->imageQuality = kImageQualityQuarter;
        TOVIMGDrawImageGeneral(m_state, image.image, image.imageRect, image.matrix, image.cropRect, nullptr,
                               fills.handed, fills.hasFrame ? &fills.frame : nullptr, nullptr, nullptr, nullptr, 0, 0,
                               &GetColorContext());
        m_state->imageQuality = quality;
    }

    // A valid overlay colour wins over the override's hatch colour. A hatch without a valid
    // overlay can only have come from url, so url is not null where followShape is read below.
    const CLR_COLORSPEC* hatch = overlayValid ? &overlay->color : url ? url->hatchColor : nullptr;
    // The hatch comes last so that it lies over either the picture or the override colour.
    if (hatch) {
        const bool followShape = overlayValid ? overlay->followShape != 0 : url->followShape != 0;
        PolyCurveHatchFill(placed.points.data(), placed.types.data(), 5, *hatch, followShape, &clipped, nullptr, false);
    }
    return UDIRC_OK;
}

UDI_RC CDisplayGlue::OnPolyCurveImage(const UDI_POLYCURVEIMAGE& image) {
    const vek::PathView clipPath = image.Path();
    const TOV_URL* url = image.attrib ? image.attrib->FillOverride() : nullptr;
    if (url && url->fillColor) {
        if (url->followShape)
            PolyCurveFill(image.points, image.nodeTypes, image.count, url->fillColor);
        else
            RectFill(VekCrv::GetLooseBBox(clipPath.points), *url->fillColor);
    } else {
        ImageFills fills = ChooseFills(image, true);
        // With an empty path there is no shape to fill, so nothing goes behind the image, and the
        // drawing below takes the branch without exclusive-or.
        if (fills.behind && !clipPath.empty()) {
            DISPATTRIB bundle(*image.attrib);
            bundle.SetPrimaryOutline(nullptr);
            tagRECT box = VekCrv::GetLooseBBox(clipPath.points);
            OnPolyCurve(UDI_POLYCURVE(&bundle, clipPath, &box));
        }
        const int quality = m_state->imageQuality;
        if (quality == kImageQualityDevice && IsDraft())
            m_state->imageQuality = kImageQualityQuarter;
        TOV_FILL* frame = fills.hasFrame ? &fills.frame : nullptr;
        const bool opaque = !image.image || image.image->opacity == UDIIMG::kOpaque;
        // The two passes cancel out only if both write the same full pixels, so masked or partly
        // transparent images are left to the renderer with the path. The last test sends a null
        // image there too, since it counts as opaque above.
        if (!clipPath.empty() && !HasMask(image.image) && opaque && image.image) {
            // Exclusive-or twice around a black shape leaves the picture inside it and the background outside.
            const RIPROP rop = image.image->maskRop;
            // The operation is changed on the caller's image object, not on a copy, so the old
            // value has to be restored after the second pass.
            image.image->maskRop = kXorMask;
            TOVIMGDrawImageGeneral(m_state, image.image, image.bbox, image.matrix, image.cropRect, nullptr,
                                   fills.handed, frame, nullptr, nullptr, nullptr, 0, 1, &GetColorContext());
            // Take a background of 0x55 and a picture of 0x0F. The first pass gives 0x5A, and this
            // fill sets the inside to 0. The second pass gives 0x0F inside, the picture, and 0x5A
            // ^ 0x0F = 0x55 outside, the background.
            PolyCurveFill(image.points, image.nodeTypes, image.count, &m_portFill.GetUniform().color);
            TOVIMGDrawImageGeneral(m_state, image.image, image.bbox, image.matrix, image.cropRect, nullptr,
                                   fills.handed, frame, nullptr, nullptr, nullptr, 0, 1, &GetColorContext());
            image.image->maskRop = rop;
        } else {
            TOVIMGDrawImageGeneral(m_state, image.image, image.bbox, image.matrix, image.cropRect, nullptr,
                                   fills.handed, frame, nullptr, image.points, image.nodeTypes,
                                   static_cast<int>(image.count), 1, &GetColorContext());
        }
        m_state->imageQuality = quality;
    }

    const TOV_OVERLAYHATCH* overlay = image.attrib ? image.attrib->OutlineOverride() : nullptr;
    const bool overlayValid = overlay && !overlay->color.IsInvalid();
    const CLR_COLORSPEC* hatch = overlayValid ? &overlay->color : url ? url->hatchColor : nullptr;
    if (hatch) {
        const bool followShape = overlayValid ? overlay->followShape != 0 : url->followShape != 0;
        // No box is passed here, unlike in OnImage, so the hatch has just the path to go by.
        PolyCurveHatchFill(image.points, image.nodeTypes, image.count, *hatch, followShape, nullptr, nullptr, false);
    }
    return UDIRC_OK;
}

// Metafiles.

UDI_RC CDisplayGlue::OnPlayMetaFile(const UDI_METAFILE& metafile) {
    // A metafile that cannot be played is reported as not handled, so ObjectConductor offers the
    // message to the base instead of ending with an error. The enhanced kind below does the same.
    return VekGfx::gdi::PlayMetaFileIntoDC(m_dc, metafile.path, static_cast<HMETAFILE>(metafile.handle),
                                           metafile.target)
               ? UDIRC_OK
               : UDIRC_NOTHANDLED;
}

UDI_RC CDisplayGlue::OnPlayEnhMetaFile(const UDI_METAFILE& metafile) {
    return VekGfx::gdi::PlayEnhMetaFileIntoDC(m_dc, metafile.path, static_cast<HENHMETAFILE>(metafile.handle),
                                              metafile.target)
               ? UDIRC_OK
               : UDIRC_NOTHANDLED;
}
