#version 450
#extension GL_GOOGLE_include_directive : require
// Reads each object's range of pixels along one axis off its sorted keys, cut to the image. The end is exclusive.
#include "crossings.glsl"
#include "grid.glsl"

layout(std430, binding = 0) readonly buffer Keys { uint keys[]; };
layout(std430, binding = 1) readonly buffer ObjectStarts { uint objectStarts[]; };
layout(std430, binding = 2) writeonly buffer Extents { uvec2 extents[]; };
layout(push_constant) uniform Constants { uint objectCount; uint imageSize; };

void main() {
    FOR_EACH(object, objectCount) {
        uint begin = objectStarts[object];
        uint end = objectStarts[object + 1];
        uvec2 extent = uvec2(0);
        if (begin < end)
            extent = uvec2(PositionOf(keys[begin]), PositionOf(keys[end - 1]) + kUnitsPerPixel - 1) / kUnitsPerPixel;
        extents[object] = min(extent, imageSize);
    }
}
