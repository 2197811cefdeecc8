// How nodes become the vertices of closed polygons. Counting and writing must agree, so both use this.

#define NODE_TYPES_BINDING 1
#include "nodes.glsl"

layout(std430, binding = 0) readonly buffer Points { vec2 points[]; };

const float kFlatness = 0.1;  // The distance in pixels that a chord may keep from its curve.
const float kMostSteps = 128;

// A curve end without its control points counts as the end of a line.
bool EndsCubic(uint node) {
    return node >= 3 && KindOf(node) == kCurveEnd && KindOf(node - 1) == kControl && KindOf(node - 2) == kControl;
}

bool EndsSubpath(uint node) {
    return node + 1 == pointCount || KindOf(node + 1) == kStart;
}

// The vertices that `node` adds, apart from the one that closes a subpath. For cubics this is Wang's bound.
uint StepsTo(uint node) {
    if (!EndsCubic(node))
        return KindOf(node) == kControl ? 0 : 1;
    float bend = max(length(points[node - 3] - 2 * points[node - 2] + points[node - 1]),
                     length(points[node - 2] - 2 * points[node - 1] + points[node]));
    return uint(clamp(ceil(sqrt(0.75 * bend / kFlatness)), 1, kMostSteps));
}
