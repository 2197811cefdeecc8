#version 450
#extension GL_GOOGLE_include_directive : require
// Counts the vertices that each node adds to the flattened paths. A segment runs from a vertex to the next one.
#include "flatten.glsl"
#include "grid.glsl"

layout(std430, binding = 2) writeonly buffer Counts { uint counts[]; };

void main() {
    FOR_EACH(node, pointCount)
        counts[node] = StepsTo(node) + uint(EndsSubpath(node));
}
