// A node with what lies on either side of it, across the seam of a closed subpath too.
#pragma once

#include <optional>
#include <span>

#include "vekplatform/curve/subpaths.h"

namespace VekCrv {

struct Joint {
    size_t arrival;                ///< The entry at which the incoming segment ends.
    size_t departure;              ///< The entry from which the outgoing one starts; another only at a seam.
    std::optional<size_t> before;  ///< The control point or node just before; nothing at an open start.
    std::optional<size_t> after;   ///< The same just after.

    /// `node` is an on-curve node of the path.
    Joint(std::span<const NODETYPE> types, size_t node) : arrival(node), departure(node) {
        const auto starts = [&](size_t i) { return i == 0 || i == types.size() || vek::IsStart(types[i]); };
        const int index = static_cast<int>(node);
        if ((starts(node) || starts(node + 1)) && CRV_IsThisSubpathClosed(types, index)) {
            arrival = CRV_LastNodeOfThisSubpath(types, index);
            departure = CRV_FirstNodeOfThisSubpath(types, index);
        }
        if (!starts(arrival))
            before = arrival - 1;
        if (!starts(departure + 1))
            after = departure + 1;
    }

    bool IsEnabled(std::span<const NODETYPE> types) const {
        return vek::IsEnabled(types[arrival]) || vek::IsEnabled(types[departure]);
    }
};

/// Whether there is an `entry` and it is a control point.
inline bool IsHandle(std::span<const NODETYPE> types, std::optional<size_t> entry) {
    return entry && vek::IsControl(types[*entry]);
}

/// Calls `visit` once for each node of the path; the two ends of a closed subpath are one.
template <typename Visit>
void ForEachJoint(std::span<const NODETYPE> types, Visit visit) {
    for (size_t node = 0; node < types.size(); ++node) {
        if (vek::IsControl(types[node]))
            continue;
        if (const Joint joint(types, node); joint.departure == node)
            visit(joint);
    }
}

}  // namespace VekCrv
