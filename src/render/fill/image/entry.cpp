// The entry for images on device contexts: where the image lands in device pixels, which raster goes there, and
// which of the three paths draws it.
#include <cmath>

#include "core/preferences.h"
#include "render/fill/image/device_mapping.h"
#include "render/fill/image/draw_context.h"
#include "render/fill/image/placement.h"
#include "render/fill/image/quality.h"
#include "vekgfx/clip/clip_object.h"
#include "vekgfx/clip/result_arrays.h"
#include "vekgfx/clip/weld.h"
#include "vekgfx/core/graphic_state.h"
#include "vekgfx/fill/image_dc.h"
#include "vekgfx/fill/image_geometry.h"
#include "vekgfx/image/handle.h"
#include "vekplatform/curve/node.h"
#include "vekplatform/dc/cgi.h"
#include "vekplatform/dc/context.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/mask.h"
#include "vekplatform/raster/rect.h"
#include "vekplatform/raster/render_state.h"
#include "vekplatform/raster/shapes.h"

namespace VekGfx::image_dc {

tagRECT MapRect(const MATRIX& m, const tagRECT& in, bool inclusive) {
    tagRECT out{};
    TOVIMGTransformRect(&out, &m, &in, inclusive);
    return out;
}

MATRIX Preceded(const MATRIX& m, double dx, double dy) {
    return m * TamMath::ConstructTranslationMatrix(dx, dy);
}

MATRIX Followed(const MATRIX& m, double dx, double dy) {
    return TamMath::ConstructTranslationMatrix(dx, dy) * m;
}

namespace {

// A metafile has no clip box of its own.
constexpr int32_t kMetafileExtent = 352321536;
constexpr uint8_t kHalfCovered = 128;

enum class FrameCut { Failed, Empty, Cut };

constexpr std::array<NODETYPE, 5> kFrameTypes{
    vek::kNodeStart | vek::kNodeClosed | vek::kNodeJoint, vek::kNodeLineEnd | vek::kNodeJoint,
    vek::kNodeLineEnd | vek::kNodeJoint, vek::kNodeLineEnd | vek::kNodeJoint, vek::kNodeLineEnd | vek::kNodeClosed};

/// Makes the clip outline of the context from points in document units.
void SetClipOutline(ImageDrawContext& context, std::span<const tagPOINT> points, std::span<const NODETYPE> types,
                    const MATRIX& toPixels) {
    context.clipPoints.assign(points.begin(), points.end());
    Followed(toPixels, -1.0 * context.outlineCorner.x, -1.0 * context.outlineCorner.y)
        .TransformPoints(context.clipPoints);
    context.clipFlags.clear();
    for (const NODETYPE type : types)
        context.clipFlags.push_back(vek::ToRipCurveFlags(type));
}

/// Whether the clipping engine can read the outline. The weld answers alike for an outline that it cannot read and
/// for one that misses the frame; cutting the outline to the frame tells the two apart.
bool OutlineLoads(std::span<const NODETYPE> types, std::span<const tagPOINT> points,
                  const std::array<tagPOINT, 5>& frame) {
    const CLPClipShape shape = CLPClipShape::OfPath({frame, kFrameTypes});
    const auto ignore = [](tagPOINT*, NODETYPE*, int, void*, void*) { return 1; };
    return CLPClipObject(points.data(), types.data(), static_cast<int>(points.size()), &shape, ignore, nullptr,
                         nullptr) != 0;
}

/// The part of the outline inside the frame, one object however many subpaths it has.
FrameCut ClipPathToImageFrame(std::span<const NODETYPE> types, std::span<const tagPOINT> points,
                              const std::array<tagPOINT, 5>& frame, std::vector<tagPOINT>& resultPoints,
                              std::vector<NODETYPE>& resultTypes) {
    std::vector<tagPOINT> both(points.begin(), points.end());
    std::vector<NODETYPE> bothTypes(types.begin(), types.end());
    both.insert(both.end(), frame.begin(), frame.end());
    bothTypes.insert(bothTypes.end(), kFrameTypes.begin(), kFrameTypes.end());
    const int count = static_cast<int>(points.size());
    std::array<int, 3> starts{0, count, count + static_cast<int>(frame.size())};
    tagPOINT* cutPoints = nullptr;
    NODETYPE* cutTypes = nullptr;
    if (CLPCreateResultPointsAndNodeTypes(&cutPoints, &cutTypes, count + 100) == 0)
        return FrameCut::Failed;
    int cutCount = 0;
    int capacity = count + 100;
    uint32_t status = 0;
    const int done = CLPWeld2(both.data(), bothTypes.data(), static_cast<int>(both.size()), starts.data(),
                              kClipIntersection, &cutPoints, &cutTypes, &cutCount, &status, &capacity, nullptr);
    FrameCut result = FrameCut::Failed;
    if (done != 0 && cutCount > 0) {
        resultPoints.assign(cutPoints, cutPoints + cutCount);
        resultTypes.assign(cutTypes, cutTypes + cutCount);
        result = FrameCut::Cut;
    } else if (cutCount == 0 && status == 0 && OutlineLoads(types, points, frame)) {
        result = FrameCut::Empty;
    }
    CLPFreeResultPointsAndNodeTypes(&cutPoints, &cutTypes);
    return result;
}

/// Every pixel that the rectangle touches, which has its edges where they are mapped to.
tagRECT PixelsTouched(const MATRIX& m, const tagRECT& rect) {
    std::array<TamMath::Vector2d, 2> edges{{{1.0 * rect.left, 1.0 * rect.bottom}, {1.0 * rect.right, 1.0 * rect.top}}};
    m.TransformPoints(edges);
    const auto low = [](double a, double b) { return vek::Saturate(std::floor(std::min(a, b))); };
    const auto high = [&](double a, double b) {
        return std::max(vek::Saturate(std::ceil(std::max(a, b)) - 1), low(a, b));
    };
    return {low(edges[0].x, edges[1].x), high(edges[0].y, edges[1].y), high(edges[0].x, edges[1].x),
            low(edges[0].y, edges[1].y)};
}

double SignedSide(int64_t difference) {
    return static_cast<double>(difference >= 0 ? difference + 1 : difference - 1);
}

/// Where the pixels of the image lie in document units, the edges of `dest` on their outer edges.
MATRIX PixelsToDocument(const tagRECT& dest, int32_t width, int32_t height) {
    MATRIX m = TamMath::ConstructScaleMatrix(SignedSide(int64_t{dest.right} - dest.left) / width,
                                             SignedSide(int64_t{dest.top} - dest.bottom) / height);
    UTLTranslateMatrix(m, dest.left, dest.bottom);
    return m;
}

/// An upright image fills its device rectangle exactly, starting from the far edge where it is mirrored or flipped.
MATRIX UprightPixelsToDevice(const MATRIX& full, const tagRECT& devDest, int32_t width, int32_t height) {
    double x0 = devDest.left;
    double y0 = devDest.bottom;
    double wd = vek::RRectWidth(devDest);
    double hd = vek::RRectHeight(devDest);
    if (full.m11 < 0) {
        x0 = devDest.right + 1.0;
        wd = -wd;
    }
    if (full.m22 < 0) {
        y0 = devDest.top + 1.0;
        hd = -hd;
    }
    MATRIX m = TamMath::ConstructScaleMatrix(wd / width, hd / height);
    UTLTranslateMatrix(m, x0, y0);
    return m;
}

struct ClipOutline {
    const tagPOINT* points;
    const NODETYPE* types;
    int count;
};

/// Cuts the caller's outline to the frame of the image as it is drawn, and gives a turned image its frame as the
/// outline when it has none. False when the outline misses the image.
bool PrepareClipOutline(ImageDrawContext& context, const ClipOutline& outline, const tagRECT& drawn,
                        const MATRIX& placement, bool upright, const MATRIX& toPixels) {
    std::array<tagPOINT, 5> frame{{{drawn.left, drawn.bottom},
                                   {drawn.left, drawn.top},
                                   {drawn.right, drawn.top},
                                   {drawn.right, drawn.bottom},
                                   {drawn.left, drawn.bottom}}};
    placement.TransformPoints(frame);
    if (outline.points && outline.types && outline.count >= 1) {
        std::vector<tagPOINT> points;
        std::vector<NODETYPE> types;
        const auto count = static_cast<size_t>(outline.count);
        const FrameCut cut =
            ClipPathToImageFrame({outline.types, count}, {outline.points, count}, frame, points, types);
        if (cut == FrameCut::Empty)
            return false;
        // Only a failure of the engine draws the image without its outline.
        if (cut == FrameCut::Cut)
            SetClipOutline(context, points, types, toPixels);
    }
    // Pixels that a turned part cuts through are drawn only as far as the part reaches.
    if (!upright && context.clipPoints.empty()) {
        SetClipOutline(context, frame, kFrameTypes, toPixels);
        context.outlineIsFrame = true;
    }
    return true;
}

bool DrawsWhole(const __CGIDC& dc, const TOV_GRAPHICSTATE& gs, const _RIMAGE* raster, bool printer) {
    const uint32_t kilobytes = RIPGetDataSize(raster) >> 10;
    const bool small = kilobytes <= static_cast<uint32_t>(std::max(gs.wholeImageLimitKb, 0));
    if (printer)
        return (CgiGetDeviceCaps(&dc, RASTERCAPS) & RC_BITMAP64) != 0 &&
               (gs.printImagesWhole != 0 || (gs.sendSmallImagesWhole != 0 && small));
    if (IsMetafile(dc.handle, true))
        return gs.sendSmallImagesWhole != 0 || small;
    return !GetPreferences().alwaysDisplayBitmapInChunks.GetValue();
}

}  // namespace

}  // namespace VekGfx::image_dc

using namespace VekGfx::image_dc;

int TOVIMGDrawImageGeneral(TOV_GRAPHICSTATE* gs, UDIIMG* image, const tagRECT* dest, const MATRIX* transform,
                           const tagRECT* part, void* /*reserved1*/, TOV_FILL* backgroundFill, TOV_FILL* foregroundFill,
                           _RIMAGE* clipImage, const tagPOINT* clipPoints, const NODETYPE* clipTypes, int clipCount,
                           int /*reserved2*/, const ColorSystem::ColorContext* colorContext) {
    if (!gs || !gs->dc || !image || !dest)
        return 0;
    const __CGIDC& dc = *gs->dc;
    const HDC hdc = dc.handle;
    const MATRIX placementOnly = transform ? *transform : MATRIX();
    const bool upright = !transform || !placementOnly.IsSkewedOrRotated(kUprightTolerance);
    const tagRECT drawn = part ? *part : *dest;
    const bool printer = IsPrinter(&dc);

    tagRECT clipBox{-kMetafileExtent, kMetafileExtent, kMetafileExtent, -kMetafileExtent};
    if (!IsMetafile(hdc, true)) {
        if (CgiGetClipBox(&dc, clipBox) == NULLREGION)
            return 1;
        clipBox = TamMath::Upward(clipBox);
    }
    // A metafile has no pixels of its own to end the image: what the port shows does, where the caller says.
    const tagRECT portRect = TamMath::Upward(gs->portRect);
    if (IsMetafile(hdc, false) && !RIPIsRRectEmpty(portRect) && portRect != tagRECT{} &&
        !RIPIntersectRRect(clipBox, clipBox, portRect))
        return 0;

    const ScopedPixelMapping mapping(dc);
    const MATRIX& toPixels = mapping.toPixels();
    const MATRIX placement = VekGfx::ImagePlacement(transform, drawn);
    const MATRIX full = toPixels * placement;
    const tagRECT devDest = MapRect(full, *dest, upright);
    tagRECT devPart = MapRect(full, drawn, upright);
    tagRECT visible{};
    if (!RIPIntersectRRect(visible, devPart, MapRect(toPixels, clipBox, upright)))
        return 0;
    if (const HWND window = WindowFromDC(hdc)) {
        tagRECT client{};
        if (GetClientRect(window, client) && !RIPIntersectRRect(devPart, devPart, TamMath::Upward(client)))
            return 0;
    }

    // A grey copy is this call's own; the levels stay the handle's.
    VekGfx::ScaledImage scaled = VekGfx::ImageAtQuality(*image, devDest, DeviceQuality(&dc, gs->imageQuality));
    if (!scaled.raster)
        return 0;
    const int32_t width = RIPGetWidth(scaled.raster);
    const int32_t height = RIPGetHeight(scaled.raster);

    // Pixels that the part cuts through belong to it: what lies outside the part is clipped on the device.
    MATRIX toSource = PixelsToDocument(*dest, width, height);
    toSource.Invert(kInvertTolerance);
    tagRECT srcPix = PixelsTouched(toSource, drawn);

    MATRIX toDevice = full * PixelsToDocument(*dest, width, height);
    bool whole = false;
    if (upright) {
        toDevice = UprightPixelsToDevice(full, devDest, width, height);
        if (drawn == *dest)
            srcPix = vek::RasterRect(scaled.raster);
        whole = DrawsWhole(dc, *gs, scaled.raster, printer);
    }
    MATRIX fromDevice = toDevice;
    if (!fromDevice.Invert(kInvertTolerance))
        return 0;

    ImageDrawContext context;
    context.outlineCorner = {visible.left, visible.bottom};
    context.partCorner = {devPart.left, devPart.bottom};
    if (!PrepareClipOutline(context, {clipPoints, clipTypes, clipCount}, drawn, placement, upright, toPixels))
        return 0;

    context.gs = gs;
    context.rs.reset(RIPCreateRS(colorContext));
    if (!context.rs)
        return 0;
    context.hdc = hdc;
    context.image = image;
    context.raster = scaled.raster;
    context.mask = scaled.mask;
    context.clipImage = clipImage;
    context.backgroundFill = backgroundFill;
    context.foregroundFill = foregroundFill;
    context.isPrinter = printer;
    context.imageRect = vek::RasterRect(scaled.raster);
    context.deviceImageRect = MapRect(toDevice, context.imageRect, upright);

    const bool softMask = context.mask && RIPGetImageType(context.mask) == kRasterCoverage;
    if ((softMask || image->opacity != UDIIMG::kOpaque) &&
        DrawImageComposited(context, srcPix, devPart, visible, toDevice))
        return 0;
    // A device whose pixels cannot be read back, a metafile above all, takes the image opaque and its mask hard, cut
    // where it covers half: better so than not at all.
    vek::RasterPtr hardMask;
    if (softMask) {
        const int32_t w = RIPGetWidth(context.mask);
        const int32_t h = RIPGetHeight(context.mask);
        hardMask.reset(
            RIPCreateImageEx(kRasterMono, w, h, RIPGetHRes(context.mask), RIPGetVRes(context.mask), kRasterSingleTile));
        if (!hardMask || !RIPSetBWImgFromGrayImg(hardMask.get(), 0, 0, context.mask, 0, 0, w, h, kHalfCovered))
            return 0;
        context.mask = hardMask.get();
    }
    if (!whole || !DrawImageStretched(context, full, toDevice, fromDevice, devDest, srcPix, devPart, visible))
        DrawImageInBands(context, toDevice, fromDevice, srcPix, visible);
    return 0;
}

int TOVIMGDrawImageWithMask(TOV_GRAPHICSTATE* gs, UDIIMG* image, const tagRECT* dest, const MATRIX* transform,
                            const tagRECT* part, void* reserved1, TOV_FILL* backgroundFill, TOV_FILL* foregroundFill,
                            _RIMAGE* clipImage, void* /*reserved2*/, void* /*reserved3*/,
                            const ColorSystem::ColorContext* colorContext) {
    return TOVIMGDrawImageGeneral(gs, image, dest, transform, part, reserved1, backgroundFill, foregroundFill,
                                  clipImage, nullptr, nullptr, 0, 0, colorContext);
}
