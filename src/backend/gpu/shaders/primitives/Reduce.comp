#version 450
#extension GL_GOOGLE_include_directive : require
// Sums each block of the input.
#include "block_scan.glsl"

layout(std430, binding = 0) readonly buffer Values { uint values[]; };
layout(std430, binding = 1) writeonly buffer BlockSums { uint blockSums[]; };
layout(push_constant) uniform Constants { uint count; };

void main() {
    uint first = gl_GlobalInvocationID.x * kPerInvocation;
    uint sum = 0;
    for (uint i = first; i < min(first + kPerInvocation, count); ++i)
        sum = Add(sum, values[i]);

    uint before = SumBefore(sum);
    if (gl_LocalInvocationIndex == gl_WorkGroupSize.x - 1)
        blockSums[gl_WorkGroupID.x] = Add(before, sum);
}
