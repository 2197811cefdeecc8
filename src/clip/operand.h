// The operands of the boolean engine: a poly-curve as rings of lines and cubics.
//
// The records are values: they copy deeply and free themselves. No function here throws; those that answer 0 or 1
// answer 0 for want of memory too.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "clip/reused_memory.h"
#include "vekgfx/clip/weld.h"
#include "vekgfx/core/value_ptr.h"

/// One line or cubic.
struct CLP6Segment {
    /// A point at which the segment is going to be cut, and its parameter.
    struct Cut {
        double t;
        tagPOINT point;
    };

    /// Few segments have these, and a large operand is faster for not carrying room for them.
    struct Notes {
        std::vector<tagPOINT> flatPoints;  ///< The polyline of a cubic, once `CLP6FlattenSegment` has stored it.
        std::vector<Cut> cuts;             ///< From `CLP6IntersectSegments`, until `CLP6FreeSegmentReplacements`.
    };

    Notes& EnsureNotes() {
        if (!notes)
            notes = std::make_unique<Notes>();
        return *notes;
    }
    std::span<const tagPOINT> flatPoints() const { return notes ? notes->flatPoints : std::span<const tagPOINT>(); }
    std::span<const Cut> cuts() const { return notes ? notes->cuts : std::span<const Cut>(); }

    bool isCubic() const { return pointCount == 4; }
    tagPOINT start() const { return points[0]; }
    tagPOINT end() const { return points[pointCount - 1]; }
    std::span<const tagPOINT> polygon() const { return {points.data(), pointCount}; }

    std::array<tagPOINT, 4> points{};
    std::array<NODETYPE, 4> nodeTypes{};
    uint8_t pointCount = 2;   ///< 2 for a line, 4 for a cubic.
    bool artificial = false;  ///< Part of the detour that closes an open subpath, and so of no result.
    uint16_t flatCount = 2;   ///< Points of the polyline on which crossings are sought: a power of two, plus 1.
    tagRECT box{};            ///< Upward, around `points`.
    VekGfx::ValuePtr<Notes> notes;
};

/// A ring: each segment starts where the one before ends, and the first where the last ends. An open subpath is made
/// a ring by two artificial lines at its end.
struct CLP6Subpath {
    using Segments = std::vector<CLP6Segment, VekGfx::clip::ReusingAllocator<CLP6Segment>>;

    Segments segments;
    tagRECT box{};          ///< Upward, around all segments.
    bool closed = false;    ///< An area. Otherwise the segments are a line.
    bool consumed = false;  ///< Used up by a combination; further ones pass it over.
};

struct CLP6Path {
    std::vector<CLP6Subpath> subpaths;
};

/// Makes `path` of object `k`, counted from 1: the nodes from `starts[k - 1]` up to `starts[k]`. `settings` may be
/// null. Left out are lines of no length, lone start nodes, nodes before the first start node, and those that follow
/// a closing node in its subpath. A closed subpath that does not end at its start gets a closing line.
/// Answers 1, also for an object without subpaths; 0, with an empty path, when a subpath ends within a cubic.
int CLP6LoadOperand(const tagPOINT* points, const NODETYPE* nodeTypes, const int* starts, int k, CLP6Path* path,
                    const CLP6FlattenSettings* settings);

/// The same for subpath `j`, counted from 1, of the arrays; 0 when there is none. One that has only lines of no
/// length gets no segments, and takes no part in a combination.
int CLP6BuildSubpath(const tagPOINT* points, const NODETYPE* nodeTypes, int count, int j, CLP6Subpath* subpath,
                     const CLP6FlattenSettings* settings);

/// These empty a record before its time. Null is allowed.
void CLP6FreeSubpath(CLP6Subpath* subpath);
void CLP6FreePath(CLP6Path* path);

/// Stores the polyline of a cubic, which saves time when the segment is used often; nothing requires it.
/// Answers 0 for a line and for a cubic that has its polyline.
int CLP6FlattenSegment(CLP6Segment* segment);

/// 1 when the two have the same points in either order, or are a line and a straight cubic between the same ends.
int CLP6SegmentsCoincide(const CLP6Segment* a, const CLP6Segment* b);

/// Answers 0 for a point on the boundary. Otherwise answers 1 and sets `inside` to 1 or 0 by the even-odd rule.
/// Open subpaths count, closed by their detours, only with `includeOpen`.
int CLP6PointInPath(const CLP6Path* path, double x, double y, int* inside, int includeOpen);

/// Cuts the segments of both operands wherever one meets the other, and answers how often two segments met.
/// Consumed subpaths take part only when `keepA` or `keepB` is set. `status` gets 1, or 0 after a failure.
int CLP6IntersectOperands(CLP6Path* a, CLP6Path* b, int keepA, int keepB, int* status);

/// The same for two segments, but the cuts are only noted. `tolerance` is the squared reach of the fuzzy mode.
/// `recordCrossings` changes nothing, since pieces that meet can always be told by their common end point.
int CLP6IntersectSegments(CLP6Segment* a, CLP6Segment* b, double tolerance, int recordCrossings, int* status);

/// Replaces every segment that has cuts noted by its pieces.
int CLP6FreeSegmentReplacements(CLP6Path* path);
