#version 450
#extension GL_GOOGLE_include_directive : require
// Counts the scanlines that the segment from each vertex to the next one crosses.
#include "crossings.glsl"
#include "grid.glsl"

layout(std430, binding = 0) readonly buffer Vertices { vec2 vertices[]; };
layout(std430, binding = 1) writeonly buffer Heights { uint heights[]; };
layout(push_constant) uniform Constants { uint segmentCount; };

void main() {
    FOR_EACH(segment, segmentCount) {
        uint from = ScanlineAt(vertices[segment].y);
        uint to = ScanlineAt(vertices[min(segment + 1, segmentCount - 1)].y);
        heights[segment] = max(from, to) - min(from, to);
    }
}
