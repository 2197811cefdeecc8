#version 450
#extension GL_GOOGLE_include_directive : require
// Lists the first node of each subpath.
#define NODE_TYPES_BINDING 0
#include "grid.glsl"
#include "nodes.glsl"

layout(std430, binding = 1) readonly buffer StartsSoFar { uint startsSoFar[]; };
layout(std430, binding = 2) writeonly buffer Subpaths { uint subpaths[]; };

void main() {
    FOR_EACH(node, pointCount) {
        if (KindOf(node) == kStart)
            subpaths[startsSoFar[node] - 1] = node;
    }
}
