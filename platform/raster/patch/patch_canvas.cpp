// Patches drawn on a Skia canvas, as the triangles that an image would get.
#include <algorithm>

#include "include/core/SkCanvas.h"
#include "include/core/SkVertices.h"
#include "raster/patch/colored_patches.h"
#include "raster/patch/tessellator.h"
#include "raster/span/converter.h"
#include "raster/support.h"
#include "vekplatform/math/matrix.h"

using namespace vek;
using namespace vek::raster;

namespace {

// Opacity travels as the channel after blue, green and red, so it is interpolated across a patch
// just as they are.
constexpr int kOpacityChannel = 3;

// Positions go to Skia in pixels from the corner of what is visible, where floats are exact enough.
class CanvasPainter {
public:
    CanvasPainter(SkCanvas& canvas, const SkRect& visible, double pixelLength)
        : m_canvas(canvas), m_visible(visible), m_pixelLength(pixelLength) {}

    // Draw() sets the inverse on the canvas, so the two must change together. With a pixel length
    // of 0.5 and a left edge of 10, a point at 12 becomes 4, and the canvas takes it back to 10 +
    // 4 * 0.5 = 12.
    MATRIX ToPixels() const {
        return TamMath::ConstructScaleMatrix(1 / m_pixelLength, 1 / m_pixelLength) *
               TamMath::ConstructTranslationMatrix(-m_visible.left(), -m_visible.top());
    }

    void Draw(std::span<const Surface> surfaces, bool translucent) const {
        // Its destructor undoes the clip and the transform, and also closes the layer, which is
        // when a translucent drawing reaches the canvas.
        const SkAutoCanvasRestore restore(&m_canvas, true);
        m_canvas.clipRect(m_visible);
        // Triangles replace each other, which must not happen to what lies under translucent ones.
        if (translucent)
            m_canvas.saveLayer(&m_visible, nullptr);
        m_canvas.translate(m_visible.left(), m_visible.top());
        m_canvas.scale(static_cast<float>(m_pixelLength), static_cast<float>(m_pixelLength));

        SkPaint paint;
        // Inside the layer kSrc lets a later triangle replace an earlier one; kSrcOver would make
        // translucent overlaps denser.
        paint.setBlendMode(translucent ? SkBlendMode::kSrc : SkBlendMode::kSrcOver);
        // In the pixels of ToPixels(), like the surfaces, with the greater y as its top.
        const TamMath::Bounds window{0, m_visible.height() / m_pixelLength, m_visible.width() / m_pixelLength, 0};
        Tessellate(surfaces, window, [&](const Triangles& triangles) {
            // kDst makes Skia use the colours of the vertices instead of that of the paint.
            if (const sk_sp<SkVertices> vertices = ToVertices(triangles))
                m_canvas.drawVertices(vertices, SkBlendMode::kDst, paint);
        });
    }

private:
    static sk_sp<SkVertices> ToVertices(const Triangles& triangles) {
        std::vector<SkPoint> positions;
        std::vector<SkColor> colors;
        for (const Vertex& vertex : triangles.vertices) {
            const auto [blue, green, red, opacity] = ToPixel(vertex.color);
            positions.push_back({static_cast<float>(vertex.position.x), static_cast<float>(vertex.position.y)});
            colors.push_back(SkColorSetARGB(opacity, red, green, blue));
        }
        // Skia copies the arrays, so the local vectors may go. The corners index the vertices,
        // which lets triangles share them.
        return SkVertices::MakeCopy(SkVertices::kTriangles_VertexMode, static_cast<int>(positions.size()),
                                    positions.data(), nullptr, colors.data(),
                                    static_cast<int>(triangles.corners.size()), triangles.corners.data());
    }

    SkCanvas& m_canvas;
    SkRect m_visible;
    double m_pixelLength;
};

}  // namespace

bool RIPDrawVertices(SkCanvas* canvas, const tagRECT& box, double pixelLength, std::span<const tagPOINT> points,
                     std::span<const PatchProperties> patches, std::span<const CLR_COLORSPEC> colors,
                     const ColorSystem::ColorContext& context) {
    if (!canvas || !std::isfinite(pixelLength) || pixelLength <= 0)
        return false;
    // No device is larger; the limit keeps a length that is far too small from asking for endless triangles.
    constexpr double kMostPixelsAcross = 1 << 16;
    // Sorted because the top of the box may be greater than its bottom, which Skia would take for
    // an empty rectangle.
    SkRect visible = SkRect::Make(SkIRect::MakeLTRB(box.left, box.top, box.right, box.bottom)).makeSorted();
    visible.outset(static_cast<float>(pixelLength), static_cast<float>(pixelLength));
    // Without an overlap, intersect() returns false and leaves the rectangle as it was, so the
    // sizes below are still those of the box.
    const bool isVisible = visible.intersect(canvas->getLocalClipBounds());
    // A box 131072 units across with a pixel length of 1 is drawn with a length of 2.
    pixelLength = std::max(pixelLength, std::max(visible.width(), visible.height()) / kMostPixelsAcross);

    return UnlessOutOfMemory([&] {
        // Set by pixelOf while ColoredSurfaces() runs, so it is final only after that call. One
        // colour that is not opaque sends the whole drawing through a layer.
        bool translucent = false;
        const auto pixelOf = [&](const CLR_COLORSPEC& color) {
            std::optional<Pixel> pixel = ColorToPixel(color, kBgrFormat, context);
            if (pixel)
                (*pixel)[kOpacityChannel] = OpacityOf(color);
            translucent |= OpacityOf(color) != kFull;
            return pixel;
        };
        const CanvasPainter painter(*canvas, visible, pixelLength);
        const auto surfaces = ColoredSurfaces(points, patches, colors, painter.ToPixels(), pixelOf);
        // The list is read and its colours converted even if nothing is visible, so the result
        // tells whether the input was good, not whether anything was drawn.
        if (surfaces && isVisible)
            painter.Draw(*surfaces, translucent);
        return surfaces.has_value();
    });
}
