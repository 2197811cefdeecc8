// How wide a variable-width outline is along each segment of its path.
//
// Between two width nodes each side eases along a cubic. A straight segment between sharp corners is the exception: it
// keeps straight edges, and takes only its two ends from that cubic.
#pragma once

#include <array>
#include <optional>

#include "render/outline/piece/width_context.h"
#include "render/outline/variable/prepared_path.h"

namespace VekGfx::stroke {

/// A node between two segments.
struct SegmentCorner {
    bool IsSharp() const;
    bool IsGentle() const;
    bool TurnsLeft() const;

    vek::Segment neighbour;
    double angle = 0;  ///< From the leg behind to the leg ahead; a half turn where the path goes straight on.
};

struct VariableSegmentInfo {
    vek::Segment segment;
    vek::Subpath subpath;
    std::optional<SegmentCorner> startCorner;
    std::optional<SegmentCorner> endCorner;
};

/// Of a segment of `subpath`. It borrows the points of the path.
VariableSegmentInfo GetVariableSegmentInfo(const vek::Subpath& subpath, size_t endNode);

/// Side 1 is x, and side 2 is y.
using SideWidths = TamMath::Vector2d;

struct VariableSegmentWidths {
    WidthNode prevNode;
    WidthNode nextNode;
    bool smooth = false;
    bool zeroWidth = false;
    std::array<SideWidths, 4> profile{};
    double segStart = 0;
    double segEnd = 0;
    /// The sharp corners of the segment as it was before width nodes divided it. Its band is cut back at these.
    std::optional<SegmentCorner> startCut;
    std::optional<SegmentCorner> endCut;
};

/// The widths of the segments of a prepared path, which it borrows.
class WidthProfile {
public:
    WidthProfile(const PreparedVariablePath& path, uint32_t penWidth);

    /// For the segment of the working path that ends at `endNode`.
    VariableSegmentWidths SetupVariableSegment(const vek::Subpath& subpath, size_t endNode) const;

private:
    std::optional<std::array<WidthNode, 2>> LoopEnds(const vek::Subpath& subpath) const;
    WidthNode FindPreviousWidthNode(const vek::Subpath& subpath, double distance) const;
    WidthNode FindNextWidthNode(const vek::Subpath& subpath, double distance) const;
    WidthNode PlainNode(double distance) const;
    VariableSegmentInfo UndividedInfo(const VariableSegmentInfo& info) const;

    const PreparedVariablePath& m_path;
    std::span<const WidthNode> m_nodes;
    std::vector<vek::Subpath> m_baseSubpaths;
    uint32_t m_penWidth;
};

SideWidths EvaluateSegmentWidths(const VariableSegmentWidths& widths, double distance);

/// The distance of `point` on the straight piece between two points whose distances are known.
double DistanceAlongChord(tagPOINT from, double fromDistance, tagPOINT to, double toDistance, tagPOINT point);

}  // namespace VekGfx::stroke
