#version 450
#extension GL_GOOGLE_include_directive : require
// Sets the first values of a buffer.
#include "grid.glsl"

layout(std430, binding = 0) writeonly buffer Values { uint values[]; };
layout(push_constant) uniform Constants { uint count; uint value; };

void main() {
    FOR_EACH(i, count)
        values[i] = value;
}
