// The subpaths of an operation as polylines, whose vertices remember where on the true segments they lie.
#pragma once

#include <climits>

#include "clip/operand.h"
#include "clip/reused_memory.h"

namespace VekGfx::clip {

struct Vertex {
    tagPOINT point;
    float t;                ///< The parameter on `segment`. A joint is the start of the segment behind it.
    uint32_t segment : 31;  ///< Index into the strand's segments; their count at its last vertex.
    bool junction : 1;      ///< Another stretch of polyline may pass through this point.
};

enum class Role : uint8_t {
    Area,  ///< A ring that bounds its operand's area.
    Line,  ///< Is cut like the others, but has no inside.
};

/// The polyline of one subpath. Neighbouring vertices differ; edge `i` runs from vertex `i` to the next.
struct Strand {
    std::span<const CLP6Segment> segments;
    tagRECT box;
    uint32_t operand;
    uint32_t first;  ///< Index of its first vertex.
    uint32_t last;
    Role role;
};

inline constexpr tagRECT kWholePlane{INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN};

struct Strands {
    /// Adds a chain of segments, which must outlive this object, unless it has no length or misses `window`.
    /// Detours outside the window are cut short, which changes nothing within it.
    void Add(std::span<const CLP6Segment> segments, uint32_t operand, Role role, const tagRECT& window = kWholePlane);

    tagPOINT point(uint32_t vertex) const { return vertices[vertex].point; }

    std::vector<Strand> list;
    std::vector<Vertex, ReusingAllocator<Vertex>> vertices;
    uint32_t operandCount = 0;

private:
    std::vector<tagPOINT> m_scratch;
};

}  // namespace VekGfx::clip
