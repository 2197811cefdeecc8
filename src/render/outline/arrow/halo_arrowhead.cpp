// Growing an arrowhead for a halo. The shape is scaled to how it would have to be stored for the wider pen, so that
// the offset is the same on every side, and scaled back afterwards.
#include "core/visual/halo_arrowhead.h"

#include <algorithm>

#include "render/outline/arrow/placement.h"
#include "vekgfx/clip/contour_weld.h"
#include "vekgfx/fill/shape_curves.h"
#include "vekplatform/curve/offset.h"
#include "vekplatform/math/rect.h"

using namespace VekGfx::stroke;
using VekCrv::CornerModel;
using VekCrv::Polycurve;

namespace {

constexpr int32_t kReferenceWidth = TOV_ARROWATTRIB::kReferenceWidth;

struct Growth {
    double distance;  ///< In the units of a shape under the halo's pen.
    double ratio;     ///< The width for which the object's arrowhead is sized, over that of the halo's.
};

Growth GrowthOf(const TOV_ARROWATTRIB& placement, int32_t objectWidth, int32_t haloWidth) {
    const int64_t margin = (int64_t{haloWidth} - objectWidth) / 2;
    if (placement.IsDefault()) {
        objectWidth = std::clamp(objectWidth, kLeastDefaultArrowWidth, kReferenceWidth);
        haloWidth = std::max(haloWidth, kLeastDefaultArrowWidth);
    }
    if (objectWidth <= 0)
        return {};
    const int64_t distance = margin * kReferenceWidth / haloWidth;
    return {static_cast<double>(distance), static_cast<double>(objectWidth) / haloWidth};
}

/// A shape without extent along an axis is as large there as the stroke that draws it.
TamMath::Vector2d SizeOf(vek::PathView shape) {
    const tagRECT box = VekCrv::GetTightBBox(shape);
    const auto extent = [](int64_t own) { return static_cast<double>(own != 0 ? own : kReferenceWidth); };
    return {extent(TamMath::GetRectWidth(box)), extent(TamMath::GetRectHeight(box))};
}

/// The contours of all that the arrowhead paints, its stroked open subpaths included.
Polycurve Silhouette(vek::PathView shape) {
    Polycurve rings;
    for (const vek::Subpath& subpath : vek::Subpaths(shape)) {
        if (subpath.closed())
            rings.PushBack(subpath);
        else if (subpath.hasSegments())
            rings.PushBack(VekCrv::CreateOffsetCurve(subpath, CornerModel::OffsetBevel, CornerModel::Bevel,
                                                     kReferenceWidth / 2.0, false));
    }
    std::vector<tagPOINT> points;
    std::vector<NODETYPE> types;
    CLPContourWeld(rings.GetPoints(), rings.GetNodeTypes(), rings.GetNumPoints(), &points, &types, /*dropTwists=*/0,
                   /*keepWinding=*/0, nullptr, nullptr);
    return Polycurve(points.data(), types.data(), points.size());
}

vek::OwnedBlock Locked(HMEM handle) {
    MEMMANLock(handle);
    return vek::OwnedBlock(handle);
}

vek::OwnedBlock BlockOf(vek::PathView shape, int32_t shortenLength) {
    vek::OwnedBlock block = Locked(UUTL_AllocCurveBlock(static_cast<uint32_t>(shape.size())));
    const vek::LockedBlock bytes(block.get());
    if (auto* record = bytes.as<TOV_ARROWHEAD>()) {
        record->shortenLength = shortenLength;
        std::ranges::copy(shape.types, record->NodeTypes().begin());
        for (size_t i = 0; i < shape.size(); ++i)
            record->SetPoint(i, shape.points[i]);
    }
    return block;
}

}  // namespace

vek::OwnedBlock TOVBuildHaloArrowhead(HMEM source, TOV_ARROWATTRIB& placement, int32_t objectWidth, int32_t haloWidth) {
    const std::optional<ArrowShape> shape = ReadArrowShape(source);
    if (!shape || haloWidth < objectWidth)
        return {};
    if (haloWidth == objectWidth)
        return Locked(MEMMANDuplicate(source));
    const Growth growth = GrowthOf(placement, objectWidth, haloWidth);
    if (growth.ratio == 0)
        return {};

    const TamMath::Vector2d size = SizeOf(shape->path);
    const auto scale = [&](int32_t wanted, double own) { return (wanted != 0 ? wanted / own : 1.0) * growth.ratio; };
    const double scaleX = scale(placement.GetLength(), size.x);
    const double scaleY = scale(placement.GetWidth(), size.y);
    Polycurve contours = Silhouette(shape->path);
    contours.TransformPoints(TamMath::ConstructScaleMatrix(scaleX, scaleY));
    Polycurve grown = VekCrv::CreateOffsetCurve(contours, CornerModel::Ray, CornerModel::Ray, growth.distance, false);
    if (grown.empty())
        return {};

    const TamMath::Vector2d grownSize = SizeOf(grown);
    grown.TransformPoints(TamMath::ConstructScaleMatrix(1 / scaleX, 1 / scaleY));
    vek::OwnedBlock block = BlockOf(grown, vek::Saturate(shape->shortenLength * growth.ratio));
    if (block) {
        placement.SetLength(vek::Saturate(grownSize.x));
        placement.SetWidth(vek::Saturate(grownSize.y));
        placement.SetXOffset(placement.GetXOffset() * scaleX * size.x / grownSize.x * growth.ratio);
        placement.SetYOffset(placement.GetYOffset() * scaleY * size.y / grownSize.y * growth.ratio);
    }
    return block;
}
