#version 450
#extension GL_GOOGLE_include_directive : require
// Writes the prefix sums of each block, starting from the sum of the blocks before it.
// Any of the buffers may be one and the same: an invocation reads its own elements before it writes them.
#include "block_scan.glsl"

layout(std430, binding = 0) readonly buffer Values { uint values[]; };
layout(std430, binding = 1) writeonly buffer Sums { uint sums[]; };
layout(std430, binding = 2) readonly buffer BlockOffsets { uint blockOffsets[]; };
layout(std430, binding = 3) writeonly buffer Total { uint total; };
layout(push_constant) uniform Constants { uint count; uint inclusive; uint wantsTotal; };

void main() {
    uint first = gl_GlobalInvocationID.x * kPerInvocation;
    uvec4 own;
    for (uint k = 0; k < kPerInvocation; ++k)
        own[k] = first + k < count ? values[first + k] : 0;

    uint sum = SumBefore(Add(Add(own.x, own.y), Add(own.z, own.w)));
    if (gl_WorkGroupID.x > 0)
        sum = Add(sum, blockOffsets[gl_WorkGroupID.x]);

    for (uint k = 0; k < kPerInvocation && first + k < count; ++k) {
        uint next = Add(sum, own[k]);
        sums[first + k] = inclusive != 0 ? next : sum;
        sum = next;
        if (wantsTotal != 0 && first + k == count - 1)
            total = sum;
    }
}
