#version 450
#extension GL_GOOGLE_include_directive : require
// Flags the nodes that start a subpath.
#define NODE_TYPES_BINDING 0
#include "grid.glsl"
#include "nodes.glsl"

layout(std430, binding = 1) writeonly buffer Flags { uint flags[]; };

void main() {
    FOR_EACH(node, pointCount)
        flags[node] = uint(KindOf(node) == kStart);
}
