// Whether a path has loose ends.
#include "vekgfx/outline/open_subpath.h"

#include <algorithm>

#include "vekplatform/curve/path_view.h"

int HasOpenSubpath(const NODETYPE* types, int count) {
    // Null `types` or a negative count make an empty span, and the answer is 0.
    const std::span<const NODETYPE> nodes(types, types ? std::max(count, 0) : 0);
    for (size_t first = 0, end = 0; first < nodes.size(); first = end) {
        end = vek::SubpathEnd(nodes, first);
        // A start node alone does not count as open, since it has no segment.
        if (vek::IsStart(nodes[first]) && end - first > 1 && !vek::IsClosed(nodes[end - 1]))
            return 1;
    }
    return 0;
}
