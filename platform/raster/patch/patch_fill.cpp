// Patches drawn into an image. Their triangles overlap, so they are shaded into a band first, and each pixel of the
// band is composited once.
#include <algorithm>
#include <cstring>

#include "raster/draw/figure.h"
#include "raster/image/image.h"
#include "raster/patch/colored_patches.h"
#include "raster/patch/tessellator.h"
#include "raster/span/compositor.h"
#include "raster/span/converter.h"
#include "raster/support.h"
#include "vekplatform/color/device_n.h"

using namespace vek;
using namespace vek::raster;
using TamMath::Vector2d;

namespace {

// Bounds the memory of a band, whatever the height of the drawing.
constexpr int32_t kBandPixels = 1 << 20;

// The first pixel whose middle is not below `position`, limited to 0 to `end`.
int32_t FirstPixelFrom(double position, int32_t end) {
    // Position 2.5 gives pixel 2, whose middle it is, and 2.6 gives pixel 3. Limiting comes before
    // the cast, which would be undefined for a value outside the range of the integer.
    const double limited = std::min<double>(end, std::max(0.0, position - 0.5));
    const auto whole = static_cast<int32_t>(limited);
    return whole + (whole < limited);
}

// Two triangles compute the edge that they share alike, so each pixel along it goes to just one of them.
struct Edge {
    Vector2d start;
    double slope;

    // A level edge gets slope 0 to avoid a division by zero.
    Edge(Vector2d lower, Vector2d upper)
        : start(lower), slope(upper.y > lower.y ? (upper.x - lower.x) / (upper.y - lower.y) : 0) {}

    double At(double y) const { return start.x + (y - start.y) * slope; }
};

// Buffers for the shaded pixels of one strip, made once and reused. Each strip goes through
// Start(), then Draw() for its triangles, then CompositeInto(). Its rectangle must be as wide as
// the band and have no more than maxRows rows.
class Band {
public:
    Band(int32_t width, int32_t maxRows)
        : m_width(width), m_pixels(static_cast<size_t>(width) * maxRows), m_coverage(m_pixels.size()) {}

    void Start(const tagRECT& rect) {
        m_rect = rect;
        // Clearing the coverage is enough: old pixels stay in the buffer, but with coverage 0 they
        // count as not drawn.
        std::ranges::fill(m_coverage, 0);
    }

    void Draw(const Triangles& triangles) {
        const Vector2d corner = TamMath::ToVector({m_rect.left, m_rect.bottom});
        const auto local = [&](size_t i) {
            const Vertex& vertex = triangles.vertices[triangles.corners[i]];
            // Counting from the corner of the band makes rows and columns direct indices into the
            // buffers.
            return Vertex{vertex.position - corner, vertex.color};
        };
        for (size_t i = 0; i < triangles.corners.size(); i += 3)
            DrawTriangle(local(i), local(i + 1), local(i + 2));
    }

    void CompositeInto(Compositor& compositor) {
        const int channels = compositor.sourceFormat().channels();
        uint8_t* span = m_span.Get(m_width, channels);
        for (int32_t row = 0; row < RRectHeight(m_rect); ++row) {
            const size_t first = static_cast<size_t>(row) * m_width;
            WithChannels(channels, [pixels = &m_pixels[first], span, width = m_width](auto n) {
                for (int32_t x = 0; x < width; ++x)
                    std::memcpy(span + x * n, pixels + x, sizeof(Pixel));
            });
            compositor.DrawSpan(m_rect.left, m_rect.bottom + row, m_width, span, &m_coverage[first]);
        }
    }

private:
    void DrawTriangle(Vertex low, Vertex middle, Vertex high) {
        const auto order = [](Vertex& a, Vertex& b) {
            if (b.position.y < a.position.y)
                std::swap(a, b);
        };
        // Three compare-and-swap steps sort the corners by y, which the edges and the row loop
        // rely on.
        order(low, middle);
        order(middle, high);
        order(low, middle);

        const int32_t firstRow = FirstPixelFrom(low.position.y, RRectHeight(m_rect));
        const int32_t endRow = FirstPixelFrom(high.position.y, RRectHeight(m_rect));
        const Vertex toMiddle = middle - low;
        const Vertex toHigh = high - low;
        // Twice the signed area. Its sign depends on the winding, but it cancels out in the slopes
        // below, so triangles of either winding are drawn.
        const double area = TamMath::Cross(toMiddle.position, toHigh.position);
        // Leaves out triangles that hold no middle of a row, and flat ones, for which share()
        // would divide by zero.
        if (firstRow == endRow || area == 0)
            return;

        const auto share = [area](double length) { return static_cast<float>(length / area); };
        // The change of each channel per pixel to the right, and below it per row. With low at (0,
        // 0), middle at (4, 0) and 8 more in a channel, and high at (0, 2) with no change, the
        // area is 8 and perX is 8 * 2 / 8 = 2, while perY is 0.
        const Channels perX = toMiddle.color * share(toHigh.position.y) - toHigh.color * share(toMiddle.position.y);
        const Channels perY = toHigh.color * share(toMiddle.position.x) - toMiddle.color * share(toHigh.position.x);
        const Edge longEdge(low.position, high.position);
        const Edge lowerEdge(low.position, middle.position);
        const Edge upperEdge(middle.position, high.position);

        for (int32_t row = firstRow; row < endRow; ++row) {
            const double y = row + 0.5;
            // The long edge may lie on either side, so the two crossings are sorted. The short
            // edge changes at the height of the middle corner.
            const auto [left, right] =
                std::minmax({longEdge.At(y), (y < middle.position.y ? lowerEdge : upperEdge).At(y)});
            // The colour is computed afresh at the middle of the first pixel of each row, so
            // rounding errors from stepping do not build up from row to row.
            const int32_t first = FirstPixelFrom(left, m_width);
            const Channels color = low.color + perX * static_cast<float>(first + 0.5 - low.position.x) +
                                   perY * static_cast<float>(y - low.position.y);
            // Both ends are rounded alike: for an edge at 3.2, the triangle on its left stops
            // before pixel 3 and the one on its right starts there, with no gap and no overlap.
            Shade(static_cast<size_t>(row) * m_width + first, FirstPixelFrom(right, m_width) - first, color, perX);
        }
    }

    // Overwrites what an earlier triangle left, so the last one drawn wins. Coverage is full or
    // nothing; edges are not smoothed.
    void Shade(size_t first, int32_t count, Channels color, Channels step) {
        Pixel* const pixels = m_pixels.data() + first;
        uint8_t* const coverage = m_coverage.data() + first;
        for (int32_t i = 0; i < count; ++i, color += step) {
            pixels[i] = ToPixel(color);
            coverage[i] = kFull;
        }
    }

    int32_t m_width;
    tagRECT m_rect = kEmptyRRect;
    std::vector<Pixel> m_pixels;
    std::vector<uint8_t> m_coverage;
    SpanBuffer m_span;
};

void DrawSurfaces(std::span<const Surface> surfaces, const tagRECT& limit, Compositor& compositor) {
    tagRECT area = kEmptyRRect;
    // Only the pixels near some surface and inside the limit get a band.
    for (const Surface& surface : surfaces)
        RIPUnionRRect(area, area, RRectOverlap(PixelsNear(surface.Hull()), limit));
    if (RIPIsRRectEmpty(area))
        return;

    const int32_t width = RRectWidth(area);
    // A width of 4096 gives 256 rows. An area wider than kBandPixels divides to 0 and still gets
    // one row; the check for an empty area keeps the upper limit at 1 or more.
    const int32_t rows = std::clamp(kBandPixels / width, 1, RRectHeight(area));
    Band band(width, rows);
    for (int32_t y = area.bottom; y <= area.top; y += rows) {
        // The last band may be lower than the others.
        const tagRECT rect = RRectOverlap(area, RRectAt(area.left, y, width, rows));
        band.Start(rect);
        // The right and top pixels belong to the rectangle, so its bounds end one further.
        // Surfaces are tessellated again for each band, limited to its window.
        Tessellate(surfaces, TamMath::ToBounds({rect.left, rect.top + 1, rect.right + 1, rect.bottom}),
                   [&](const Triangles& triangles) { band.Draw(triangles); });
        band.CompositeInto(compositor);
    }
}

// What a colour puts on one plate.
class PlateSeparator {
public:
    PlateSeparator(int publicIndex, DeviceN_Plate_Type type, const WClrColorSpaceDeviceN* space)
        : m_index(publicIndex), m_type(type), m_space(space) {
        const int registration = space ? space->GetColorPlateIndex(DeviceN_Plate_Type::Registration) : -1;
        // The public index does not count the registration plate. If that is plate 1 of 4, public
        // 0 stays 0, 1 becomes 2 and 2 becomes 3; public 3 becomes 4, which IsValid() refuses.
        if (registration >= 0 && registration <= m_index && m_index < space->GetNumPlates())
            ++m_index;
    }

    bool IsValid() const {
        // Without a DeviceN space there are no plates to choose from, so only Process is accepted,
        // and Paint() then passes colours through unchanged.
        if (!m_space)
            return m_type == DeviceN_Plate_Type::Process;
        return m_index >= 0 && m_index < m_space->GetNumPlates() && m_space->GetColorPlates()[m_index].type == m_type;
    }

    // Invalid when the colour cannot be separated.
    CLR_COLORSPEC Paint(const CLR_COLORSPEC& color, const ColorSystem::ColorContext& context) const {
        if (!m_space)
            return color;
        // A soft mask is painted as a grey made from the opacity of the colour.
        if (m_type == DeviceN_Plate_Type::SoftMask)
            return CLR_COLORSPEC::MakeGRAY(OpacityOf(color));
        CLR_COLORSPEC paint;
        bool hasInk = false;
        return m_space->GetPaintColor(paint, color, m_index, hasInk, context) ? paint : CLR_COLORSPEC();
    }

private:
    int m_index;
    DeviceN_Plate_Type m_type;
    const WClrColorSpaceDeviceN* m_space;
};

}  // namespace

bool RIPDrawCoonsPatchFill(const _RS* state, _RIMAGE* image, const tagRECT* clip, std::span<const tagPOINT> points,
                           std::span<const PatchProperties> patches, std::span<const CLR_COLORSPEC> colors,
                           int plateIndex, DeviceN_Plate_Type plateType, const WClrColorSpaceDeviceN* space) {
    const PlateSeparator plate(plateIndex, plateType, space);
    // IsValid() must hold before Paint() is called, since Paint() hands the index on unchecked.
    if (!image || !image->format().isContinuous() || !plate.IsValid())
        return false;
    const _RS& settings = StateOrDefault(state);
    return UnlessOutOfMemory([&] {
        Compositor compositor(*image, {.rop = settings.rop, .opacity = settings.opacity});
        const auto pixelOf = [&](const CLR_COLORSPEC& color) {
            const ColorSystem::ColorContext& context = settings.colorContext;
            // Colours become pixels of the compositor's source format, because CompositeInto()
            // passes them to it as they are.
            return ColorToPixel(plate.Paint(color, context), compositor.sourceFormat(), context);
        };
        const auto surfaces = ColoredSurfaces(points, patches, colors, RIPGetLogToDevMatrix(&settings), pixelOf);
        // All colours are converted before the first band is drawn, so a malformed list or a
        // colour that cannot be separated leaves the image untouched.
        if (!surfaces || !compositor.isValid())
            return false;
        DrawSurfaces(*surfaces, clip ? RRectOverlap(*clip, compositor.bounds()) : compositor.bounds(), compositor);
        return true;
    });
}
