#version 450
#extension GL_GOOGLE_include_directive : require
// After each element of a list has been expanded into several, turns indices into the old list into indices into the
// new one. Unless `total` has all bits set, it is stored behind the last index.
#include "grid.glsl"

layout(std430, binding = 0) buffer Indices { uint indices[]; };
layout(std430, binding = 1) readonly buffer Ends { uint ends[]; };
layout(push_constant) uniform Constants { uint count; uint total; };

void main() {
    FOR_EACH(i, count) {
        if (indices[i] > 0)
            indices[i] = ends[indices[i] - 1];
    }
    if (gl_GlobalInvocationID.x == 0 && total != ~0u)
        indices[count] = total;
}
