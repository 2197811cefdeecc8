// Flattens chains of segments into strands.
#include "clip/overlay/strands.h"

#include "clip/exact.h"
#include "clip/segments.h"
#include "vekplatform/math/rect.h"

namespace VekGfx::clip {
namespace {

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

}  // namespace

void Strands::Add(std::span<const CLP6Segment> segments, uint32_t operand, Role role, const tagRECT& window) {
    if (CountOutside(segments, window) == segments.size())
        return;

    const auto first = static_cast<uint32_t>(vertices.size());
    // Leaves room for another operand of this size, and for the junctions.
    if (const size_t expected = first + segments.size() + 1; expected > vertices.capacity())
        vertices.reserve(3 * expected);
    tagRECT box = TamMath::kEmptyRect;
    const auto append = [&](tagPOINT p, size_t segment, float t) {
        const Vertex vertex{p, t, static_cast<uint32_t>(segment), false};
        if (vertices.size() == first || vertices.back().point != p)
            vertices.push_back(vertex);
        else if (t == 0)
            vertices.back() = vertex;
    };

    for (size_t index = 0; index < segments.size();) {
        const CLP6Segment& segment = segments[index];
        append(segment.start(), index, 0);
        box = Joined(box, segment.box);
        const size_t outside = CountOutside(segments.subspan(index), window);
        if (outside == 0 && segment.isCubic()) {
            const std::span<const tagPOINT> polyline = Polyline(segment, m_scratch);
            const float step = 1.0f / static_cast<float>(polyline.size() - 1);
            for (size_t i = 1; i + 1 < polyline.size(); ++i)
                append(polyline[i], index, static_cast<float>(i) * step);
        }
        index += std::max<size_t>(outside, 1);
    }
    append(segments.back().end(), segments.size(), 0);
    TamMath::IncludePoint(box, segments.back().end());

    const auto last = static_cast<uint32_t>(vertices.size() - 1);
    if (last == first) {
        vertices.pop_back();
        return;
    }
    list.push_back({segments, box, operand, first, last, role});
    operandCount = std::max(operandCount, operand + 1);
}

}  // namespace VekGfx::clip
