// Brings spans down to the few colours of a one-bit or indexed format, by the nearest colour or by dithering.
#pragma once

#include <optional>

#include "raster/image/palette.h"
#include "raster/span/pixel_format.h"
#include "vekplatform/raster/render_state.h"

namespace vek::raster {

class Quantizer {
public:
    Quantizer(const PixelFormat& format, RIPRenderType renderType);

    /// What Quantize takes: grey values for one bit, B, G, R for a palette.
    static PixelFormat InputFormat(const PixelFormat& format) {
        return format.model == PixelModel::Mono ? kCoverageFormat : kBgrFormat;
    }

    /// The span at (x, y) in the format, valid until the next call. Errors are handed on from one call to the next
    /// while the spans lie row upon row.
    const uint8_t* Quantize(const uint8_t* colors, int32_t x, int32_t y, int32_t count);

private:
    // Wanted values may lie outside 0..255. Choose leaves in them what its answer fails to show.
    using Wanted = std::array<int, 3>;
    struct Kernel;

    static const Kernel* KernelOf(RIPRenderType renderType);
    uint8_t Choose(Wanted& wanted);
    void Dither(const uint8_t* colors, int32_t x, int32_t y, int32_t count, uint8_t* result);
    void Diffuse(const Kernel& kernel, const uint8_t* colors, int32_t count, uint8_t* result);
    void AdvanceErrors(int32_t x, int32_t y, int32_t count);

    const __RPALETTE* m_palette;
    int m_channels;
    RIPRenderType m_renderType;
    std::optional<NearestEntry> m_nearest;
    int m_ditherAmplitude = 0;
    SpanBuffer m_result;

    std::array<std::vector<Wanted>, 3> m_errors;  // for this row and the next two, times the kernel's total
    tagPOINT m_nextSpan{0, 0};
};

}  // namespace vek::raster
