// Flattens chains of segments into strands.
#include "clip/overlay/strands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ranges>

#include "clip/exact.h"
#include "clip/overlay/box_tree.h"
#include "clip/segments.h"
#include "vekplatform/math/rect.h"
#include "vekplatform/math/vector.h"

namespace VekGfx::clip {
namespace {

/// How far a cubic may lie from another, in units, and still be taken for a part of it: writing a part out rounds
/// its ends and its handles to whole units.
constexpr double kPartReach = 2;

/// Only a cubic at least this many units across is followed: within a smaller one, any cubic of its size would lie
/// within that reach, and its polyline is too short for another to cross often.
constexpr int64_t kLeastFollowedSize = 40;

/// One bit for each side of `window` beyond which all of `box` lies.
unsigned SidesBeyond(const tagRECT& window, const tagRECT& box) {
    return (box.right < window.left) | (box.left > window.right) << 1 | (box.top < window.bottom) << 2 |
           (box.bottom > window.top) << 3;
}

/// How many segments from the first on lie beyond one and the same side of `window`.
size_t CountOutside(std::span<const CLP6Segment> segments, const tagRECT& window) {
    unsigned sides = ~0u;
    size_t count = 0;
    while (count < segments.size() && (sides &= SidesBeyond(window, segments[count].box)) != 0)
        ++count;
    return count;
}

/// The parameter of a vertex of a cubic's polyline: its own, but 1 at the end, where the next segment begins.
float ParameterOf(std::span<const Vertex> polyline, size_t vertex) {
    return vertex + 1 == polyline.size() ? 1.0f : polyline[vertex].t;
}

/// The parameters at the feet of `p` on the edges of `polyline` that it lies within reach of. A point near a vertex
/// has one on each side; one where the polyline crosses itself, or at the joint of a loop, has more.
struct Feet {
    std::array<double, 8> t;
    size_t count = 0;
};

Feet FeetOf(std::span<const Vertex> polyline, tagPOINT p) {
    Feet feet;
    for (size_t edge = 0; edge + 1 < polyline.size() && feet.count < feet.t.size(); ++edge) {
        const tagPOINT a = polyline[edge].point;
        const tagPOINT b = polyline[edge + 1].point;
        if (!TamMath::IsPointInRect(TamMath::Inflated(BoxOf(a, b), 2, 2), p))
            continue;
        const TamMath::Vector2d along = TamMath::ToVector(b) - TamMath::ToVector(a);
        const TamMath::Vector2d offset = TamMath::ToVector(p) - TamMath::ToVector(a);
        const double share = std::clamp(TamMath::Dot(offset, along) / TamMath::LengthSquared(along), 0.0, 1.0);
        if (TamMath::LengthSquared(offset - along * share) <= kPartReach * kPartReach) {
            const float from = ParameterOf(polyline, edge);
            feet.t[feet.count++] = from + share * (ParameterOf(polyline, edge + 1) - from);
        }
    }
    return feet;
}

/// Appends a vertex to the strand that starts at `first`, unless it repeats the last one. The start of a segment
/// takes the place of such a repeat.
template <typename Vertices>
[[gnu::always_inline]] inline void AppendVertex(Vertices& vertices, size_t first, tagPOINT p, size_t segment, float t) {
    const Vertex vertex{p, t, static_cast<uint32_t>(segment), false};
    if (vertices.size() == first || vertices.back().point != p)
        vertices.push_back(vertex);
    else if (t == 0)
        vertices.back() = vertex;
}

bool SamePoints(const CLP6Segment& a, const CLP6Segment& b) {
    return std::ranges::equal(a.polygon(), b.polygon()) ||
           std::ranges::equal(a.polygon(), std::span(b.points.data(), b.pointCount) | std::views::reverse);
}

}  // namespace

void Strands::Add(std::span<const CLP6Segment> segments, uint32_t operand, Role role, const tagRECT& window) {
    if (CountOutside(segments, window) == segments.size())
        return;
    // Leaves room for another operand of this size, and for the junctions.
    if (const size_t expected = vertices.size() + segments.size() + 1; expected > vertices.capacity())
        vertices.reserve(3 * expected);
    Strand strand{segments, TamMath::kEmptyRect, operand, 0, 0, role};
    if (!Flatten(static_cast<uint32_t>(list.size()), strand, window))
        return;
    list.push_back(strand);
    m_windows.push_back(window);
    operandCount = std::max(operandCount, operand + 1);
}

bool Strands::Flatten(uint32_t index, Strand& strand, const tagRECT& window,
                      std::span<const std::optional<Guide>> guides) {
    const std::span<const CLP6Segment> segments = strand.segments;
    const auto first = static_cast<uint32_t>(vertices.size());
    const size_t firstCurve = m_curves.size();

    tagRECT box = TamMath::kEmptyRect;
    for (size_t at = 0; at < segments.size();) {
        const CLP6Segment& segment = segments[at];
        AppendVertex(vertices, first, segment.start(), at, 0);
        box = Joined(box, segment.box);
        const size_t outside = CountOutside(segments.subspan(at), window);
        if (outside == 0 && segment.isCubic()) {
            const size_t curve = m_curves.size();
            m_curves.push_back(
                {index, static_cast<uint32_t>(at), static_cast<uint32_t>(vertices.size() - 1), strand.operand});
            if (curve < guides.size() && guides[curve]) {
                for (const Vertex& vertex : std::span(m_guided).subspan(guides[curve]->first, guides[curve]->count))
                    AppendVertex(vertices, first, vertex.point, at, vertex.t);
            } else {
                const std::span<const tagPOINT> polyline = Polyline(segment, m_scratch);
                const float step = 1.0f / static_cast<float>(polyline.size() - 1);
                for (size_t i = 1; i + 1 < polyline.size(); ++i)
                    AppendVertex(vertices, first, polyline[i], at, static_cast<float>(i) * step);
            }
        }
        at += std::max<size_t>(outside, 1);
    }
    AppendVertex(vertices, first, segments.back().end(), segments.size(), 0);
    TamMath::IncludePoint(box, segments.back().end());

    const auto last = static_cast<uint32_t>(vertices.size() - 1);
    if (last == first) {
        vertices.pop_back();
        m_curves.resize(firstCurve);
        return false;
    }
    strand.box = box;
    strand.first = first;
    strand.last = last;
    return true;
}

std::span<const Vertex> Strands::CurveVertices(uint32_t curve) const {
    const Curve& noted = m_curves[curve];
    if (vertices[noted.start].segment != noted.segment)
        return {};
    uint32_t end = noted.start + 1;
    while (vertices[end].segment == noted.segment)
        ++end;
    return {vertices.data() + noted.start, end - noted.start + 1};
}

std::optional<std::pair<float, float>> Strands::FindPartOn(uint32_t piece, uint32_t on) const {
    const CLP6Segment& part = list[m_curves[piece].strand].segments[m_curves[piece].segment];
    const CLP6Segment& whole = list[m_curves[on].strand].segments[m_curves[on].segment];
    const std::span<const Vertex> polyline = CurveVertices(on);
    const Feet starts = FeetOf(polyline, part.start());
    const Feet ends = starts.count > 0 ? FeetOf(polyline, part.end()) : Feet{};
    const double error = ends.count > 0 ? FlatteningError(whole) : 0;
    for (const double from : std::span(starts.t).first(starts.count)) {
        for (const double to : std::span(ends.t).first(ends.count)) {
            // A part of a part was cut where the first part ran along this polyline, which the cubic lies off by up to
            // `error`; so it strays from the cubic by a share of that, which two polylines of the stretch could not
            // tell apart anyway.
            const double reach = kPartReach + error * std::abs(to - from);
            if (from != to && IsPartOf(part, whole, {from, part.start()}, {to, part.end()}, reach))
                return std::pair{static_cast<float>(from), static_cast<float>(to)};
        }
    }
    return std::nullopt;
}

void Strands::FollowSharedCurves() {
    const auto segmentOf = [&](uint32_t curve) -> const CLP6Segment& {
        return list[m_curves[curve].strand].segments[m_curves[curve].segment];
    };
    if (std::ranges::all_of(m_curves, [&](const Curve& c) { return c.operand == m_curves.front().operand; }))
        return;

    // A part lies within the box of the cubic that it was cut from, but for rounding.
    std::vector<BoxTree::Item> items;
    std::vector<tagRECT> grown(m_curves.size(), TamMath::kEmptyRect);
    for (uint32_t curve = 0; curve < m_curves.size(); ++curve) {
        const tagRECT& box = segmentOf(curve).box;
        if (std::max(TamMath::GetRectWidth(box), TamMath::GetRectHeight(box)) >= kLeastFollowedSize) {
            grown[curve] = TamMath::Inflated(box, 2, 2);
            items.push_back({grown[curve], curve});
        }
    }
    if (items.empty())
        return;
    const BoxTree tree(std::move(items));

    struct Part {
        uint32_t piece;
        uint32_t on;
        float from;
        float to;
        auto operator<=>(const Part&) const = default;
    };
    std::vector<Part> parts;
    for (uint32_t piece = 0; piece < m_curves.size(); ++piece) {
        const CLP6Segment& segment = segmentOf(piece);
        const auto holds = [&](const tagRECT& box) { return TamMath::ContainsRect(box, segment.box); };
        tree.Search(holds, [&](const BoxTree::Item& item) {
            const uint32_t on = item.id;
            if (m_curves[on].operand == m_curves[piece].operand || SamePoints(segment, segmentOf(on)))
                return;
            // Of two that lie on each other, the one of the later operand follows.
            if (m_curves[piece].operand < m_curves[on].operand &&
                TamMath::ContainsRect(grown[piece], segmentOf(on).box) && FindPartOn(on, piece))
                return;
            if (const auto found = FindPartOn(piece, on))
                parts.push_back({piece, on, found->first, found->second});
        });
    }
    if (parts.empty())
        return;

    // A cubic follows the first that it lies on, unless that one follows another itself.
    std::ranges::sort(parts);
    std::vector<bool> follows(m_curves.size());
    for (const Part& part : parts)
        follows[part.piece] = true;
    std::vector<std::optional<Guide>> guides(m_curves.size());
    m_guided.clear();
    for (const Part& part : parts) {
        if (guides[part.piece] || follows[part.on])
            continue;
        const std::span<const Vertex> along = CurveVertices(part.on);
        const float low = std::min(part.from, part.to);
        const float high = std::max(part.from, part.to);
        const auto first = static_cast<uint32_t>(m_guided.size());
        for (size_t k = 1; k + 1 < along.size(); ++k) {
            const Vertex& vertex = along[part.from < part.to ? k : along.size() - 1 - k];
            if (vertex.t > low && vertex.t < high)
                m_guided.push_back({vertex.point, (vertex.t - part.from) / (part.to - part.from), 0, false});
        }
        // A loop led through fewer points would come to one.
        if (const CLP6Segment& loop = segmentOf(part.piece); loop.start() == loop.end() && m_guided.size() < first + 2)
            m_guided.resize(first);
        else
            guides[part.piece] = Guide{first, static_cast<uint32_t>(m_guided.size() - first)};
    }

    // Flattens all strands again, in the same order, which keeps every other vertex as it was.
    vertices.clear();
    m_curves.clear();
    for (uint32_t index = 0; index < list.size(); ++index)
        Flatten(index, list[index], m_windows[index], guides);
    m_guided.clear();
}

}  // namespace VekGfx::clip
