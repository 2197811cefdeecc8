#version 450
#extension GL_GOOGLE_include_directive : require
// Sets the last value of each stretch of a buffer.
#include "grid.glsl"

layout(std430, binding = 0) writeonly buffer Values { uint values[]; };
layout(std430, binding = 1) readonly buffer Starts { uint starts[]; };
layout(push_constant) uniform Constants { uint count; uint value; };

void main() {
    FOR_EACH(i, uint(starts.length())) {
        uint end = i + 1 < starts.length() ? starts[i + 1] : count;
        if (end > 0 && end <= count)
            values[end - 1] = value;
    }
}
