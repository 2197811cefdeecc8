#version 450
#extension GL_GOOGLE_include_directive : require
// Works out where the segments cross the scanlines. The work is shared out by crossing, as segments differ in height.
#include "search.glsl"
#include "crossings.glsl"
#include "grid.glsl"

layout(std430, binding = 0) writeonly buffer XKeys { uint xKeys[]; };
layout(std430, binding = 1) writeonly buffer YKeys { uint yKeys[]; };
layout(std430, binding = 2) readonly buffer Vertices { vec2 vertices[]; };
layout(std430, binding = 3) readonly buffer Heights { uint heights[]; };
layout(std430, binding = 4) readonly buffer Ends { uint ends[]; };
layout(push_constant) uniform Constants { uint segmentCount; };

void main() {
    FOR_EACH(crossing, ends[segmentCount - 1]) {
        UPPER_BOUND(segment, ends, 0, segmentCount, crossing)
        bool rising = vertices[segment].y < vertices[segment + 1].y;

        // Always from the lower end, so that an edge that two shapes share falls on the same places in both.
        vec2 low = vertices[rising ? segment : segment + 1];
        vec2 high = vertices[rising ? segment + 1 : segment];
        uint scanline = ScanlineAt(low.y) + crossing - (ends[segment] - heights[segment]);
        float t = (ScanlineY(scanline) - low.y) / (high.y - low.y);

        xKeys[crossing] = CrossingKey(low.x + t * (high.x - low.x), rising);
        yKeys[crossing] = ScanlineKey(scanline);
    }
}
