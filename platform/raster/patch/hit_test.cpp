// The place in a patch that is nearest to a point is found by halving the patch again and again, the nearer half
// first, and dropping each part whose box is no nearer than the best place so far. That needs no derivatives, so it
// also works where a patch folds over or collapses.
#include <algorithm>

#include "raster/patch/surface.h"
#include "raster/support.h"

using namespace vek;
using namespace vek::raster;
using TamMath::Vector2d;

namespace {

// In logical units, a part this small is a place, and one this near is under the point.
constexpr double kPrecision = 0.01;
// A part must promise this share of the best distance, or a point beside a straight edge would visit all of it.
constexpr double kWorthwhile = 0.999;
// Parts visited in one patch. Only one that has collapsed to a line comes near it.
constexpr int kMaxVisits = 20000;

// Positions count from the point, in tolerances, so that the box that is accepted is a square.
class Search {
public:
    Search(tagPOINT point, tagSIZE tolerance)
        : m_point(TamMath::ToVector(point)),
          m_unit{std::abs(static_cast<double>(tolerance.cx)) + 0.5, std::abs(static_cast<double>(tolerance.cy)) + 0.5},
          m_precision(kPrecision / std::max(m_unit.x, m_unit.y)) {}

    struct Hit {
        int patch;
        Vector2d position;
    };

    const std::optional<Hit>& hit() const { return m_hit; }
    bool isUnderPoint() const { return m_distance <= m_precision; }

    void Try(int patch, const PatchIndices& indices, std::span<const tagPOINT> points) {
        const Surface surface = Surface::Of(indices, [&](size_t index) {
            const Vector2d offset = TamMath::ToVector(points[index]) - m_point;
            return Vertex{{offset.x / m_unit.x, offset.y / m_unit.y}, {}};
        });
        m_patch = patch;
        m_visitsLeft = kMaxVisits;
        Visit({surface, {0.5, 0.5}, {1, 1}});
    }

private:
    struct Part {
        Surface surface;
        Vector2d middle;  // in (s, t)
        Vector2d size;
        Vector2d gap = GapTo(surface.Hull());
    };

    static Vector2d GapTo(const TamMath::Bounds& box) {
        return {std::max({box.left, -box.right, 0.0}), std::max({box.bottom, -box.top, 0.0})};
    }

    void Visit(const Part& part) {
        const double distance = TamMath::Length(part.gap);
        const bool isAccepted = part.gap.x <= 1 && part.gap.y <= 1;
        if (!isAccepted || isUnderPoint() || distance >= m_distance * kWorthwhile || --m_visitsLeft < 0)
            return;

        const double alongS = part.surface.Length(Direction::S);
        const double alongT = part.surface.Length(Direction::T);
        if (std::max(alongS, alongT) <= m_precision) {
            m_distance = distance;
            m_hit = {m_patch, part.middle};
            return;
        }

        const bool halvesS = alongS >= alongT;
        const Vector2d cut = halvesS ? Vector2d{part.size.x / 2, 0} : Vector2d{0, part.size.y / 2};
        const auto [lower, upper] = part.surface.Halves(halvesS ? Direction::S : Direction::T);
        const Part first{lower, part.middle - cut / 2, part.size - cut};
        const Part second{upper, part.middle + cut / 2, part.size - cut};
        const bool firstIsNearer = TamMath::LengthSquared(first.gap) < TamMath::LengthSquared(second.gap);
        Visit(firstIsNearer ? first : second);
        Visit(firstIsNearer ? second : first);
    }

    Vector2d m_point;
    Vector2d m_unit;
    double m_precision;
    double m_distance = std::numeric_limits<double>::infinity();
    std::optional<Hit> m_hit;
    int m_patch = 0;
    int m_visitsLeft = 0;
};

}  // namespace

bool RIPCoonsPatchHitTest(Vector2d& position, int& patchIndex, tagPOINT point, tagSIZE tolerance,
                          std::span<const tagPOINT> points, std::span<const PatchProperties> patches) {
    const auto list = UnlessOutOfMemory([&] { return ReadPatchList(patches, points.size()); });
    if (!list)
        return false;
    Search search(point, tolerance);
    for (size_t i = list->size(); i-- > 0 && !search.isUnderPoint();)
        search.Try(static_cast<int>(i), (*list)[i], points);
    const auto& hit = search.hit();
    if (!hit)
        return false;
    position = hit->position;
    patchIndex = hit->patch;
    return true;
}
