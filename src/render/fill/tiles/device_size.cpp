// Lengths of the document in pixels of a port's back end.
//
// Three sources, best first: the back end's mapping, when it agrees with the sizes that the back end reports; the size
// that it reports for the rectangle; a device of 120 pixels an inch.
#include <cmath>

#include "port/queries.h"
#include "render/fill/tiles/tiles.h"
#include "vekgfx/port/udi.h"
#include "vekplatform/math/rounding.h"

namespace VekGfx::tiles {
namespace {

constexpr double kFallbackPixelsPerUnit = 120.0 / 254'000;

// Pixels for each unit along x and y, when the mapping may stand for the back end.
std::optional<TamMath::Vector2d> ProbedScale(IUDI* port) {
    UDX_MAP_MODE mapping{};
    if (!ProbeDeviceResolution(&mapping, port) || mapping.logicalExtent.cx == 0 || mapping.logicalExtent.cy == 0)
        return std::nullopt;
    return TamMath::Vector2d{std::abs(double(mapping.deviceExtent.cx) / mapping.logicalExtent.cx),
                             std::abs(double(mapping.deviceExtent.cy) / mapping.logicalExtent.cy)};
}

std::optional<tagSIZE> ReportedSize(IUDI* port, const tagRECT& rect) {
    IUDI* backEnd = port ? port->GetBottomPort() : nullptr;
    if (!backEnd)
        return std::nullopt;
    const tagSIZE size = AskDeviceSize(*backEnd, rect);
    if (size.cx == 0 && size.cy == 0)
        return std::nullopt;
    return size;
}

}  // namespace

TamMath::Vector2d GetRectDeviceExtent(IUDI* port, const tagRECT& rect) {
    const TamMath::Vector2d span{std::abs(double(int64_t{rect.right} - rect.left)),
                                 std::abs(double(int64_t{rect.top} - rect.bottom))};
    if (const auto scale = ProbedScale(port))
        return {span.x * scale->x, span.y * scale->y};
    if (const auto size = ReportedSize(port, rect))
        return {std::abs(double(size->cx)), std::abs(double(size->cy))};
    return span * kFallbackPixelsPerUnit;
}

TamMath::Vector2d GetDeviceExtent(IUDI* port, TamMath::Vector2d lengths) {
    if (const auto scale = ProbedScale(port))
        return {std::abs(lengths.x * scale->x), std::abs(lengths.y * scale->y)};
    const tagRECT rect{0, vek::Round<int32_t>(lengths.y), vek::Round<int32_t>(lengths.x), 0};
    if (const auto size = ReportedSize(port, rect))
        return {double(size->cx), double(size->cy)};
    return lengths * kFallbackPixelsPerUnit;
}

}  // namespace VekGfx::tiles

tagSIZE GetTileDeviceSize(IUDI* port, const tagRECT& rect, bool forceRequest) {
    using namespace VekGfx::tiles;
    const double dx = std::abs(double(int64_t{rect.right} - rect.left));
    const double dy = std::abs(double(int64_t{rect.top} - rect.bottom));
    tagSIZE size{};
    if (const auto scale = forceRequest ? std::nullopt : ProbedScale(port))
        size = {vek::Saturate<int32_t>(std::floor(dx * scale->x + 0.5)),
                vek::Saturate<int32_t>(std::floor(dy * scale->y + 0.5))};
    else if (const auto reported = ReportedSize(port, rect))
        size = *reported;
    else
        size = {vek::Saturate<int32_t>(dx * kFallbackPixelsPerUnit),
                vek::Saturate<int32_t>(dy * kFallbackPixelsPerUnit)};
    return {std::max(size.cx, 1), std::max(size.cy, 1)};
}
