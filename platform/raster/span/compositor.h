// The one way in which pixels get drawn into an image. Whatever draws produces spans, of pixels or of one colour and
// with or without coverage; the compositor applies the operation, the opacity, the image's clip rectangle, mask and
// alpha, and the destination's own transparency.
//
//     Compositor compositor(image, {.rop = state.rop, .opacity = state.opacity});
//     const std::optional<Pixel> color = ColorToPixel(spec, compositor.sourceFormat(), state.colorContext);
//     compositor.FillSpan(x, y, count, *color, coverage);
#pragma once

#include "raster/span/coverage.h"
#include "raster/span/merger.h"

namespace vek::raster {

struct CompositeOptions {
    RIPROP rop = kRopCopy;  ///< The operation and the destination channel; the source's bits are the caller's to read.
    uint8_t opacity = kFull;
    /// The destination's own transparency, of one or eight bits. Nothing is drawn where it has no pixels.
    _RIMAGE* transparency = nullptr;
    const tagRECT* transparencyRect = nullptr;
    bool updateTransparency = true;
};

/// Cheap to make; its scratch memory grows with the longest span. Drawing throws std::bad_alloc when that runs out.
class Compositor {
public:
    explicit Compositor(_RIMAGE& image, const CompositeOptions& options = {});

    /// False for a channel that the image lacks and for a transparency that is too deep. Nothing is drawn then.
    bool isValid() const { return m_valid; }

    /// The pixels that can change; perhaps none.
    const tagRECT& bounds() const { return m_bounds; }

    /// The format in which spans and colours come: the image's, or grey values when one channel is drawn.
    PixelFormat sourceFormat() const { return m_channel ? kCoverageFormat : m_format; }

    /// Asks the processor to fetch the first rows of `area` into its caches, so that they come while the coverage of
    /// a figure there is worked out. Changes nothing.
    void Prefetch(const tagRECT& area) const;

    /// Whether a span of one colour goes into the image by its coverage alone, as MixColor mixes it: the operation
    /// copies into all channels of unpacked, continuous pixels, at full opacity, with no mask, alpha or transparency.
    bool MixesByCoverage() const { return m_mixesByCoverage; }

    /// Where such a span at (x, y), within the bounds, is mixed. Has the rows above fetched as FillSpan does.
    uint8_t* PixelsAt(int32_t x, int32_t y, int32_t count) const;

    // Both cut the span to the bounds. `coverage` has one byte a pixel, or is null for full.

    /// `pixels` may be the very pixels that are drawn on. Null stands for them too.
    void DrawSpan(int32_t x, int32_t y, int32_t count, const uint8_t* pixels, const uint8_t* coverage = nullptr);
    void FillSpan(int32_t x, int32_t y, int32_t count, const Pixel& color, const uint8_t* coverage = nullptr);

private:
    struct Span {
        int32_t x;
        int32_t y;
        int32_t count;
        const uint8_t* pixels;
        const uint8_t* coverage;
    };

    // How strongly each pixel of a span is drawn. Null is full throughout.
    struct Weights {
        const uint8_t* mix = nullptr;       // of the merged pixel against the destination
        const uint8_t* backdrop = nullptr;  // of the merged pixel against the bare source
        const uint8_t* shares = nullptr;    // see Merger::Merge
    };

    bool MixesInPlace() const;
    bool Cut(Span& span) const;
    /// Sets or clears `count` one-bit pixels of a row from `x` on.
    static void FillBits(uint8_t* row, int32_t x, int32_t count, bool set);
    /// The same for those of the pixels whose weight is full (all of them without weights), when every weight is
    /// full or nothing; false, with nothing changed, when one lies between.
    static bool FillBitsWhereFull(uint8_t* row, int32_t x, int32_t count, const uint8_t* weights, bool set);
    Weights Weigh(const Span& span);
    void WeighAgainstTransparency(const Span& span, Weights& weights);
    void Draw(const Span& span);
    void Compose(const uint8_t* source, uint8_t* target, const Weights& weights, int32_t count, int channels);
    void ComposeIndexed(const uint8_t* source, uint8_t* target, const Weights& weights, int32_t count);

    _RIMAGE& m_image;
    PixelFormat m_format;
    RIPROP m_operation;
    int m_channel;  // from 1; 0 for all
    uint8_t m_opacity;
    Merger m_merger;
    CoverageLayer m_mask;
    CoverageLayer m_alpha;
    CoverageLayer m_shares;
    CoverageLayer m_transparency;
    _RIMAGE* m_updatedTransparency = nullptr;
    bool m_valid;
    bool m_mixesByCoverage;
    tagRECT m_bounds;

    SpanBuffer m_faded, m_mixWeights, m_backdrop, m_newTransparency;
    SpanBuffer m_color, m_unpacked, m_oneChannel, m_blended, m_sourceColors, m_targetColors;
};

}  // namespace vek::raster
