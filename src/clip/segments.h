// Making, flattening and cutting segments and operands. Unlike the calls of operand.h, these throw for want of memory.
#pragma once

#include <optional>

#include "clip/operand.h"
#include "vekplatform/curve/path_view.h"

namespace VekGfx::clip {

/// All subpaths of `path`, as `CLP6LoadOperand` reads them; nothing when it is malformed.
std::optional<CLP6Path> LoadPath(vek::PathView path, const CLP6FlattenSettings* settings = nullptr);

/// The segment of two or four nodes, with its box and the size of its polyline.
CLP6Segment MakeSegment(vek::PathView nodes, const CLP6FlattenSettings* settings = nullptr);

/// The polyline of `segment`, which is its own or is computed into `scratch`.
std::span<const tagPOINT> Polyline(const CLP6Segment& segment, std::vector<tagPOINT>& scratch);

/// The part of `segment` between two cuts, ending exactly at their points. The new ends are plain joints, and a part
/// of a cubic that is flat becomes a line.
CLP6Segment SubSegment(const CLP6Segment& segment, CLP6Segment::Cut from, CLP6Segment::Cut to);

/// How far the polyline of a cubic can stray from it, at most, but for rounding.
double FlatteningError(const CLP6Segment& cubic);

/// Whether the cubic `piece` lies within `reach` units, along its whole length, of the part of `cubic` between two
/// cuts as `SubSegment` writes it. The cuts must be at the piece's ends; it runs backwards when `from` is the later
/// one.
bool IsPartOf(const CLP6Segment& piece, const CLP6Segment& cubic, CLP6Segment::Cut from, CLP6Segment::Cut to,
              double reach);

/// The segments of a ring without its detour.
std::span<const CLP6Segment> RealSegments(const CLP6Subpath& subpath);

/// Whether a subpath takes part in combinations, and as what.
inline bool IsLive(const CLP6Subpath& subpath) {
    return !subpath.consumed && !subpath.segments.empty();
}
inline bool IsArea(const CLP6Subpath& subpath) {
    return IsLive(subpath) && subpath.closed;
}
inline bool IsLine(const CLP6Subpath& subpath) {
    return IsLive(subpath) && !subpath.closed;
}

}  // namespace VekGfx::clip
