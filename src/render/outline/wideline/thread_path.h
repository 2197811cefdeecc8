// The centre line of a thread, with y pointing down: moved sideways, or swung across its band.
#pragma once

#include <vector>

#include "vekplatform/curve/polycurve.h"

struct TOV_VARO_CYCLICAL_LINE;

namespace VekGfx::wideline {

/// A closed one ends with its first point again.
struct ThreadPath {
    std::vector<tagPOINT> points;
    bool closed = false;
};

/// The most dashes or steps that one thread is given.
inline constexpr double kMostThreadParts = 1'000'000;

void RemoveRepeatedPoints(std::vector<tagPOINT>& points);
double LengthOf(std::span<const tagPOINT> points);

/// Nothing for fewer than two points.
void AppendThread(VekCrv::Polycurve& out, std::span<const tagPOINT> points, bool closed);

/// Moves the thread to its left, or for a negative distance to its right.
void OffsetThreadPolyline(ThreadPath& path, int32_t distance);

/// Adds the thread that swings about `path` in a band of `width`. False for a line without values or without a period,
/// or one that would need too many steps.
bool BuildCyclicalThread(const ThreadPath& path, const TOV_VARO_CYCLICAL_LINE& line, int32_t width,
                         VekCrv::Polycurve& out);

}  // namespace VekGfx::wideline
