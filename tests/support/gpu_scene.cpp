/*
 * Draws one list of shapes through `VulkanRenderer` and through Skia, and turns both results into
 * a `Picture` with the same BGRA reader, so that they can be compared. The renderer is driven by
 * calls without an object, in a fixed order: initialise, begin each shape and write its points,
 * render, copy back. Skia gets the same shapes as paths, with the same transform, on a white
 * bitmap.
 */
#include "support/gpu_scene.h"

#include <algorithm>
#include <random>
#include <stdexcept>

#include "include/core/SkBitmap.h"
#include "include/core/SkCanvas.h"
#include "include/core/SkPathBuilder.h"
#include "support/platform/paths.h"

namespace support {
namespace {

// Any rule but `kNonZero` becomes even-odd. No contour is closed explicitly, because Skia closes
// contours itself when it fills them.
SkPath ToSkia(const GpuShape& shape) {
    const auto at = [](tagPOINT point) { return SkPoint::Make(point.x, point.y); };
    SkPathBuilder path(shape.fillRule == VulkanRenderer::kNonZero ? SkPathFillType::kWinding
                                                                  : SkPathFillType::kEvenOdd);
    for (const vek::Subpath& subpath : vek::Subpaths(shape.path)) {
        path.moveTo(at(subpath.points.front()));
        for (const vek::Segment& segment : subpath.segments()) {
            if (segment.isCubic())
                path.cubicTo(at(segment.points[1]), at(segment.points[2]), at(segment.end()));
            else
                path.lineTo(at(segment.end()));
        }
    }
    return path.detach();
}

// `rowBytes` may exceed four bytes per pixel; whatever follows the pixels in a row is skipped.
Picture PictureOfBgra(const uint8_t* bytes, tagSIZE size, size_t rowBytes) {
    return DrawPicture(size.cx, size.cy, [&](int x, int y) {
        const uint8_t* pixel = bytes + y * rowBytes + 4 * x;
        return Rgba{pixel[2], pixel[1], pixel[0], pixel[3]};
    });
}

}  // namespace

std::vector<GpuShape> RandomCircles(int count, tagSIZE area, int smallestRadius, int largestRadius) {
    // The count is the seed, so equal arguments give equal scenes, and another count changes every
    // circle, not just the number of them.
    std::mt19937 random(count);
    const auto below = [&](int limit) { return static_cast<int32_t>(random() % limit); };
    std::vector<GpuShape> shapes(count);
    for (GpuShape& shape : shapes) {
        const tagPOINT centre{below(area.cx), below(area.cy)};
        // The + 1 lets the largest radius occur: from 5 to 8, `below(4)` adds 0 to 3. The centre
        // is inside the area, but the circle may reach over its edge.
        shape.path.CreateCircleSubpath(centre, smallestRadius + below(largestRadius - smallestRadius + 1));
        // The default colour is opaque black, so the OR fills in random colour bits and leaves
        // alpha at 0xFF.
        shape.color |= static_cast<uint32_t>(random());
    }
    return shapes;
}

Picture RenderOnGpu(std::span<const GpuShape> shapes, tagSIZE size, const MATRIX& transform) {
    constexpr int kPadding = 8;
    const int rowBytes = 4 * size.cx + kPadding;
    VulkanRenderer::Init(BuildPath("").c_str(), size.cx, size.cy, rowBytes);
    for (const auto& [path, color, fillRule] : shapes) {
        if (!VulkanRenderer::BeginObject(path.GetNumPoints(), static_cast<int>(color), fillRule, 0, 0))
            throw std::runtime_error("The renderer refused a shape.");
        // The cast reads each `tagPOINT` as two consecutive 32-bit integers. The number of points
        // must be the one given to `BeginObject`.
        VulkanRenderer::WritePoints(reinterpret_cast<const int32_t*>(path.GetPoints()), path.GetNodeTypes(),
                                    path.GetNumPoints());
    }
    VulkanRenderer::Render(transform);

    std::vector<uint8_t> bytes(static_cast<size_t>(rowBytes) * size.cy);
    VulkanRenderer::CopyBack(bytes.data(), 0);
    // Goes from the last row to the first and looks at the 8 bytes that end each. The buffer
    // starts as zeros, so padding that was not written fails too.
    for (auto rowEnd = bytes.end(); rowEnd != bytes.begin(); rowEnd -= rowBytes) {
        if (std::count(rowEnd - kPadding, rowEnd, 0xFF) != kPadding)
            throw std::runtime_error("A row's padding is not 0xFF.");
    }
    return PictureOfBgra(bytes.data(), size, rowBytes);
}

Picture RenderWithSkia(std::span<const GpuShape> shapes, tagSIZE size, const MATRIX& transform) {
    SkBitmap bitmap;
    bitmap.allocPixels(SkImageInfo::Make(size.cx, size.cy, kBGRA_8888_SkColorType, kPremul_SkAlphaType));
    SkCanvas canvas(bitmap);
    canvas.clear(SK_ColorWHITE);
    // Skia takes the matrix row by row: x' = m11 * x + m12 * y + dx. Here m12 is what y adds to x,
    // unlike eM12 in the XFORM of Windows.
    canvas.concat(SkMatrix::MakeAll(transform.m11, transform.m12, transform.dx, transform.m21, transform.m22,
                                    transform.dy, 0, 0, 1));
    SkPaint paint;
    paint.setAntiAlias(true);
    for (const GpuShape& shape : shapes) {
        paint.setColor(shape.color);
        canvas.drawPath(ToSkia(shape), paint);
    }
    return PictureOfBgra(static_cast<const uint8_t*>(bitmap.getPixels()), size, bitmap.rowBytes());
}

}  // namespace support
