// Large areas are rendered piece by piece, so that the buffers between a fill or image and the page stay small.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "vekplatform/raster/fountain.h"
#include "vekplatform/raster/rect.h"
#include "vekplatform/raster/render_state.h"

struct MATRIX;
struct TOV_FOUNTAINFILL;

namespace VekGfx::rip {

/// Bands start at multiples of this many pixels from the corner of their area, so a pattern runs on across them.
inline constexpr int32_t kBandAlignment = 8;

/// The size of `area`, with the longer side halved until it has at most `maxPixels` or is as small as bands get.
tagSIZE BandSize(const tagRECT& area, int64_t maxPixels);

/// Calls `draw` with each band of `area` until it answers false, and says whether all were drawn.
template <typename Draw>
bool ForEachBand(const tagRECT& area, tagSIZE size, const Draw& draw) {
    for (int32_t y = area.bottom; y <= area.top; y += size.cy) {
        for (int32_t x = area.left; x <= area.right; x += size.cx) {
            if (!draw(vek::RRectOverlap(vek::RRectAt(x, y, size.cx, size.cy), area)))
                return false;
        }
    }
    return true;
}

/// A band as it lies in its buffers.
constexpr tagRECT AtOrigin(const tagRECT& band) {
    return vek::RRectAt(0, 0, vek::RRectWidth(band), vek::RRectHeight(band));
}

/// The buffers of fountain and PostScript fills, which a port keeps from one fill to the next.
class FillBands {
public:
    /// No buffer is larger.
    static constexpr int64_t kBudgetBytes = 512 * 1024;

    /// Sees to a buffer of each type for the bands of `area`, and answers their size: smaller ones when memory is
    /// short, and 0 x 0 when it has run out. The buffers may be larger than a band, and hold anything.
    tagSIZE Reserve(const tagRECT& area, std::span<const R_IMG_ENUM> types);

    /// The buffer of `types[index]`.
    _RIMAGE* operator[](size_t index) const { return m_buffers[index].get(); }

private:
    bool Provide(tagSIZE size, std::span<const R_IMG_ENUM> types);

    std::vector<vek::RasterPtr> m_buffers;
};

/// The state that paints the stand-in for PostScript fills; nothing when memory runs out. The pattern starts anew in
/// every band, so the corner of `area` moves back onto its grid over the whole image.
std::optional<_RS> PostScriptPlaceholderState(const ColorSystem::ColorContext& context, tagRECT& area);

/// Where a fountain that is laid out in the logical `box` lies in pixels.
RIPFountainVector FountainVector(const TOV_FOUNTAINFILL& fountain, const tagRECT& box, const MATRIX& toPixels);

}  // namespace VekGfx::rip
