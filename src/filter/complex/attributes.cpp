// Tile sizes and the colour context, for the complex-object filter.
#include "filter/complex/attributes.h"

#include <algorithm>
#include <cmath>

#include "vekplatform/math/rect.h"

namespace VekGfx::complex {
namespace {

constexpr int32_t kLargestTilePercent = 500;

int32_t PercentOf(int64_t length, int32_t percent) {
    return static_cast<int32_t>(std::min<double>(std::abs(static_cast<double>(length) * (percent / 100.0)), INT32_MAX));
}

}  // namespace

const ColorSystem::ColorContext& ContextOf(IUDI& port) {
    const ColorSystem::ColorContext* context = AskColorContext(port);
    return context ? *context : ColorSystem::ColorContext::GetActiveColorContext();
}

std::optional<TOV_FILL> MakeAbsoluteTileFill(const TOV_FILL* fill, const tagRECT* box) {
    const TOV_TILING* tiling = fill ? fill->GetTOVTiling() : nullptr;
    if (!tiling)
        return std::nullopt;
    const bool inPercent = tiling->width <= kLargestTilePercent && tiling->height <= kLargestTilePercent;
    // The mark does not depend on the box: the ports below size marked tiles on the shape themselves.
    if (!tiling->HasRelativeSize() && inPercent)
        const_cast<TOV_TILING*>(tiling)->flags |= TOV_TILING::kRelativeSize;
    if (!tiling->HasRelativeSize() || !box)
        return std::nullopt;

    std::optional<TOV_FILL> absolute(*fill);
    TOV_TILING& result = *absolute->GetTOVTiling();
    if (inPercent) {
        result.width = PercentOf(TamMath::GetRectWidth(*box), tiling->width);
        result.height = PercentOf(TamMath::GetRectHeight(*box), tiling->height);
    }
    result.flags &= ~TOV_TILING::kRelativeSize;
    return absolute;
}

}  // namespace VekGfx::complex
