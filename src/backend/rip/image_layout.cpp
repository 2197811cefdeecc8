// Where the picture of an image payload lies on a raster, and which colours it takes.
#include <cmath>

#include "backend/rip/raster_image.h"
#include "image/device_raster.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/images.h"
#include "vekplatform/raster/rect.h"
#include "vekplatform/raster/render_state.h"

namespace VekGfx::rip {

// Works out the geometry and the colours with which an image payload is drawn. DrawnPlacement
// gives the normalized placement, PixelsUnder the whole pixels beneath a rectangle of it, and
// WidenedFrame an outline slightly larger than the crop. The frame is meant to be filled under a
// clip to those pixels. The functions keep no state.
RIPImagePlacement DrawnPlacement(const UDI_IMAGEDATA& image) {
    RIPImagePlacement placement = RIPImagePlacement::Of(image);
    const bool upsideDown = placement.imageRect.top < placement.imageRect.bottom;
    if (upsideDown) {
        placement.imageRect = TamMath::SwapTopAndBottom(placement.imageRect);
        placement.cropRect = TamMath::SwapTopAndBottom(placement.cropRect);
    }
    RIPNormalizePlacement(placement);
    if (upsideDown) {
        const TamMath::Bounds whole = CoveredBounds(placement.imageRect);
        // Mirrors the picture about the middle of its rectangle to make up for the swapped edges.
        // With edges at 100 and 300, y becomes 400 - y: the edges trade places and 200 stays. It
        // needs the rectangle as normalization left it.
        placement.matrix = placement.matrix * MATRIX{1, 0, 0, 0, -1, whole.top + whole.bottom};
    }
    return placement;
}

tagRECT PixelsUnder(const tagRECT& rect, const MATRIX& toPixels, bool snaps) {
    // Keeps rounding noise from deciding about an edge that lies in the middle of a pixel.
    constexpr double kNudge = 0.002;
    const TamMath::Bounds box = TamMath::GetTransformedBBox(CoveredBounds(rect), toPixels);
    const int32_t height = vek::Round(box.Height());
    // Height is rounded by itself and hung from the top edge, so equal heights cover equal numbers
    // of pixels wherever they lie.
    const int64_t top = vek::Round(box.top - kNudge);
    // A left edge at 10.5 goes to pixel 10 when snapping and to 11 otherwise.
    return vek::RRectAt(vek::Round(box.left + (snaps ? -kNudge : kNudge)), vek::Saturate(top - height),
                        vek::Round(box.Width()), height);
}

VekCrv::RectanglePath WidenedFrame(const RIPImagePlacement& placement, const _RS& state) {
    const MATRIX toDocument = placement.ToDocument();
    const MATRIX toPixels = RIPGetLogToDevMatrix(&state) * toDocument;
    const auto pixel = [](TamMath::Vector2d unit) {
        const double pixelsInUnit = std::hypot(unit.x, unit.y);
        // Document units that make up at least one pixel: at 0.3 pixels a unit, 1 / 0.3 is rounded
        // up to 4. A collapsed axis gives 0 and is not widened.
        return pixelsInUnit > 0 ? vek::Saturate(std::ceil(1 / pixelsInUnit)) : 0;
    };
    VekCrv::RectanglePath frame =
        VekCrv::BuildRectangle(TamMath::Inflated(placement.cropRect, pixel(toPixels.XAxis()), pixel(toPixels.YAxis())));
    toDocument.TransformPoints(std::span<tagPOINT>(frame.points));
    return frame;
}

bool TakesBundleColors(const UDI_IMAGEDATA& image) {
    // Relies on the numeric order of the image kinds.
    return image.kind <= kImageKindOneBit;
}

const CLR_COLORSPEC* StencilColor(const DISPATTRIB* bundle) {
    const TOV_OUTLINE* outline = SimpleOutlineOrNull(bundle);
    return TOVOutlineDraws(outline) ? &outline->color : nullptr;
}

}  // namespace VekGfx::rip
