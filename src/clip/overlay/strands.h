// The subpaths of an operation as polylines, whose vertices remember where on the true segments they lie.
#pragma once

#include <climits>
#include <optional>
#include <utility>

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

    /// Leads each cubic that lies on a cubic of another operand, as a part of it that was written out, through the
    /// vertices of that cubic. Else the two polylines, both inscribed in about the same curve, would cross at about
    /// every vertex. Call it once all strands are in.
    void FollowSharedCurves();

    tagPOINT point(uint32_t vertex) const { return vertices[vertex].point; }

    std::vector<Strand> list;
    std::vector<Vertex, ReusingAllocator<Vertex>> vertices;
    uint32_t operandCount = 0;

private:
    /// A cubic that was flattened, by where it lies.
    struct Curve {
        uint32_t strand;
        uint32_t segment;
        uint32_t start;  ///< Its first vertex.
        uint32_t operand;
    };

    /// Where the polyline of a cubic comes from instead of its own: the stretch of `guided` from `first` on.
    struct Guide {
        uint32_t first;
        uint32_t count;
    };

    /// Appends the vertices of strand `index`, and notes its cubics. Those that `guides` holds, in the order of the
    /// cubics, are led through the points given there. Answers false when the strand comes to a point.
    bool Flatten(uint32_t index, Strand& strand, const tagRECT& window,
                 std::span<const std::optional<Guide>> guides = {});

    /// The polyline of a noted cubic, from its start to the vertex at its end; nothing when it has come to a point.
    std::span<const Vertex> CurveVertices(uint32_t curve) const;

    /// The parameters on cubic `on` at the ends of cubic `piece`, when `piece` is a part of it. Their boxes must allow
    /// it.
    std::optional<std::pair<float, float>> FindPartOn(uint32_t piece, uint32_t on) const;

    std::vector<tagPOINT> m_scratch;
    std::vector<tagRECT> m_windows;  ///< One for each strand.
    std::vector<Curve> m_curves;
    std::vector<Vertex> m_guided;  ///< Vertices whose parameters are on the cubics that they guide.
};

}  // namespace VekGfx::clip
