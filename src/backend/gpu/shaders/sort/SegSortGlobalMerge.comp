#version 450
#extension GL_GOOGLE_include_directive : require
// Carries out one merge pass: moves each element of a block to its place in the merged run.
#include "borders.glsl"
#include "search.glsl"

layout(local_size_x = 256) in;
layout(std430, binding = 0) readonly buffer Keys { uint keys[]; };
layout(std430, binding = 1) writeonly buffer MergedKeys { uint mergedKeys[]; };
layout(std430, binding = 2) readonly buffer Values { uint values[]; };
layout(std430, binding = 3) writeonly buffer MergedValues { uint mergedValues[]; };
layout(std430, binding = 4) readonly buffer Blocks { uint blocks[]; };
layout(std430, binding = 5) readonly buffer Merges { Merge merges[]; };
layout(push_constant) uniform Constants { uint count; uint pass; };

const uint kBlockSize = 1024;

// Of equal keys, those of the left run come first.
uint MergedPlace(uint at, Merge merge) {
    bool inRight = at >= merge.middle;
    if (at < merge.begin || at >= merge.end || (!inRight && keys[at] == 0))
        return at;
    uint begin = inRight ? merge.begin : merge.middle;
    uint end = inRight ? merge.middle : merge.end;
    uint largestBefore = inRight ? keys[at] : keys[at] - 1;
    UPPER_BOUND(firstAfter, keys, begin, end, largestBefore)
    return at + firstAfter - merge.middle;
}

void main() {
    Merge merge = merges[gl_WorkGroupID.x];
    uint base = gl_WorkGroupID.x * kBlockSize;
    for (uint at = base + gl_LocalInvocationIndex; at < min(base + kBlockSize, count); at += gl_WorkGroupSize.x) {
        uint place = MergedPlace(at, merge);
        mergedKeys[place] = keys[at];
        mergedValues[place] = values[at];
    }
}
