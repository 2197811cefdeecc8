// Shapes in the fill mode and foreground of a render state.
#include "vekplatform/raster/shapes.h"

#include <algorithm>
#include <cstring>

#include "raster/draw/brush.h"
#include "raster/image/image.h"
#include "raster/span/arithmetic.h"
#include "raster/span/converter.h"
#include "raster/support.h"
#include "vekplatform/raster/paint.h"
#include "vekplatform/raster/rasterizer.h"

using namespace vek;
using namespace vek::raster;

namespace {

// Repeats an image from pixel (0, 0).
class PatternBrush final : public Brush {
public:
    // Null when there is no pattern or its colours cannot be converted.
    static std::shared_ptr<Brush> Make(const _RS& state, _RIMAGE& image) {
        const _RIMAGE* pattern = state.fillMode.pattern.get();
        // Made only to learn which format spans must have under this raster operation, and nothing
        // is drawn with it. The compositor that later paints must use the same operation, or the
        // stored bytes would not fit it.
        const Compositor compositor(image, {.rop = state.rop});
        if (!pattern || !compositor.isValid())
            return nullptr;
        auto brush = std::make_shared<PatternBrush>();
        return brush->Load(*pattern, compositor.sourceFormat(), state) ? brush : nullptr;
    }

    // Neither x nor y may be negative, since % keeps the sign and the offset would fall before the
    // first pixel. The span is put together in full first, so that the compositor is called once
    // however often the pattern repeats.
    void Paint(Compositor& compositor, int32_t x, int32_t y, int32_t count, const uint8_t* coverage) override {
        const size_t rowBytes = m_size.cx * m_channels;
        const uint8_t* row = m_pixels.data() + y % m_size.cy * rowBytes;
        uint8_t* span = m_span.Get(count, static_cast<int>(m_channels));
        // Each turn copies up to the pattern's right edge. With a pattern 8 wide, x = 6 and count
        // = 12, the runs are 2 pixels from column 6, then 8 and 2 from column 0.
        for (int32_t done = 0; done < count;) {
            const int32_t column = (x + done) % m_size.cx;
            const int32_t length = std::min(count - done, m_size.cx - column);
            std::memcpy(span + done * m_channels, row + column * m_channels, length * m_channels);
            done += length;
        }
        compositor.DrawSpan(x, y, count, span, coverage);
    }

private:
    // Converts the whole pattern once, so that Paint only has to copy bytes. m_span serves as
    // scratch space here and holds the finished span in Paint.
    bool Load(const _RIMAGE& pattern, const PixelFormat& format, const _RS& state) {
        m_size = {pattern.width, pattern.height};
        m_channels = format.channels();
        SpanConverter converter(pattern.format(), format, state.colorContext);
        for (int32_t y = 0; y < m_size.cy; ++y) {
            const uint8_t* stored = ViewSpan(pattern.format(), pattern.Row(y), 0, m_size.cx, m_span);
            const uint8_t* row = converter.Convert(stored, 0, y, m_size.cx);
            // The rows stored so far stay behind, but Make drops the brush, so a half-loaded one
            // is never painted with.
            if (!row)
                return false;
            m_pixels.insert(m_pixels.end(), row, row + m_size.cx * m_channels);
        }
        // The white of a one-bit pattern is paper, which a plate stores as 0.
        if (pattern.type == kRasterMono && format.model == PixelModel::Ink)
            InvertBytes(m_pixels.data(), m_pixels.data(), m_pixels.size());
        return true;
    }

    tagSIZE m_size{};
    size_t m_channels = 0;
    // Rows follow each other from row 0 without padding, each m_size.cx * m_channels bytes long,
    // which Paint relies on to find a row.
    std::vector<uint8_t> m_pixels;
    SpanBuffer m_span;
};

// Calls `fill` with a rasterizer that paints in the state's fill mode.
template <typename Fill>
bool WithFillMode(const _RS& state, _RIMAGE* image, const Fill& fill) {
    // The image is tested first because the lambda dereferences it.
    return image && UnlessOutOfMemory([&] {
               const bool patterned = state.fillMode.kind == kRipFillPattern;
               const std::shared_ptr<Brush> brush = patterned ? PatternBrush::Make(state, *image) : nullptr;
               // A pattern that cannot be used fails the call instead of falling back to the fill
               // colour.
               if (patterned && !brush)
                   return false;
               CRasterizerContext rasterizer(*image, state, brush);
               if (!patterned)
                   rasterizer.SetColor(state.fillMode.color);
               return fill(rasterizer);
           });
}

// The kind bits are moved to where a node type keeps them, while the closed bit is tested and set
// on its own.
NODETYPE ToNodeType(RIPCurveFlags flags) {
    const auto kind = static_cast<NODETYPE>((flags & kRipCurveKindBits) << kNodeKindShift);
    return WithNodeFlags(kind, kNodeClosed, (flags & kRipCurveClosed) != 0);
}

}  // namespace

bool RIPCurve(const _RS* state, _RIMAGE* image, std::span<const tagPOINT> points,
              std::span<const RIPCurveFlags> flags) {
    // Each point takes the flag at the same index, so the counts must agree.
    if (points.size() != flags.size())
        return false;
    return WithFillMode(StateOrDefault(state), image, [&](CRasterizerContext& rasterizer) {
        std::vector<NODETYPE> types(flags.size());
        std::ranges::transform(flags, types.begin(), ToNodeType);
        return rasterizer.PolyFill({points, types});
    });
}

bool RIPPolygon(const _RS* state, _RIMAGE* image, std::span<const tagPOINT> points) {
    return WithFillMode(StateOrDefault(state), image,
                        [&](CRasterizerContext& rasterizer) { return rasterizer.Polygon(points); });
}

bool RIPRectangle(const _RS* state, _RIMAGE* image, const tagRECT& rect) {
    if (!image)
        return false;
    const _RS& settings = StateOrDefault(state);
    const tagRECT pixels = RIPLogRectToLargestDevRect(&settings, rect);
    // A rectangle wholly outside the image counts as success with nothing drawn.
    if (settings.fillMode.kind != kRipFillPattern)
        return !TamMath::RectsMeet(pixels, image->rect()) ||
               RIPSolidRectangle(state, image, pixels, settings.fillMode.color);

    return UnlessOutOfMemory([&] {
        const std::shared_ptr<Brush> brush = PatternBrush::Make(settings, *image);
        if (!brush)
            return false;
        // Opacity matters only here, as Make needs just the operation to choose the format.
        Compositor compositor(*image, {.rop = settings.rop, .opacity = settings.opacity});
        brush->PaintRect(compositor, pixels);
        return true;
    });
}

bool RIPPolyLine(const _RS* state, _RIMAGE* image, std::span<const tagPOINT> points) {
    if (!image)
        return false;
    const _RS& settings = StateOrDefault(state);
    return UnlessOutOfMemory([&] {
        CRasterizerContext rasterizer(*image, settings);
        // Lines take the foreground colour even when the fill mode is a pattern, so no brush is
        // made.
        rasterizer.SetColor(settings.foreground);
        return rasterizer.PolyLine(points);
    });
}
