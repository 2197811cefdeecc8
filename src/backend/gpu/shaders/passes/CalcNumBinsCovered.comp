#version 450
#extension GL_GOOGLE_include_directive : require
// Counts the tiles that each object's box touches.
#include "crossings.glsl"
#include "grid.glsl"

layout(std430, binding = 0) readonly buffer XExtents { uvec2 xExtents[]; };
layout(std430, binding = 1) readonly buffer YExtents { uvec2 yExtents[]; };
layout(std430, binding = 2) writeonly buffer Counts { uint counts[]; };
layout(push_constant) uniform Constants { uint objectCount; };

void main() {
    FOR_EACH(object, objectCount)
        counts[object] = TilesOf(xExtents[object]).y * TilesOf(yExtents[object]).y;
}
