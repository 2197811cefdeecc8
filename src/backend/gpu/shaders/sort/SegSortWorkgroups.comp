#version 450
#extension GL_GOOGLE_include_directive : require
// Sorts each block in shared memory, keeping equal keys in order and every element in its segment. Runs are merged in
// pairs: an element's new place is its place in its own run plus its rank in the other one.
#include "block_scan.glsl"
#include "borders.glsl"

layout(std430, binding = 0) readonly buffer Keys { uint keys[]; };
layout(std430, binding = 1) readonly buffer Values { uint values[]; };
layout(std430, binding = 2) writeonly buffer SortedKeys { uint sortedKeys[]; };
layout(std430, binding = 3) writeonly buffer SortedValues { uint sortedValues[]; };
layout(std430, binding = 4) readonly buffer Starts { uint starts[]; };
// A block's entry comes as its first segment and leaves as its borders.
layout(std430, binding = 5) buffer Blocks { uint segmentCount; uint blocks[]; };
layout(push_constant) uniform Constants { uint count; uint segmented; };

shared uint blockKeys[kBlockSize];
shared uint blockValues[kBlockSize];
shared uint segmentAt[kBlockSize];  // Elements never leave their segment, so this needs no sorting.
shared uint firstBorder;
shared uint lastBorder;

uint base = gl_WorkGroupID.x * kBlockSize;
uint size = min(kBlockSize, count - base);
uint own = gl_LocalInvocationIndex * kPerInvocation;

void MarkBorders() {
    for (uint i = blocks[gl_WorkGroupID.x] + gl_LocalInvocationIndex; i < segmentCount; i += gl_WorkGroupSize.x) {
        uint at = starts[i] - base;
        if (at >= size)
            return;
        segmentAt[at] = 1;
        atomicMin(firstBorder, at);
        atomicMax(lastBorder, at);
    }
}

void NumberSegments() {
    uint segment = SumBefore(segmentAt[own] + segmentAt[own + 1] + segmentAt[own + 2] + segmentAt[own + 3]);
    for (uint at = own; at < own + kPerInvocation; ++at) {
        segment += segmentAt[at];
        segmentAt[at] = segment;
    }
}

uint MergedPlace(uint at, uint runLength) {
    uint key = blockKeys[at];
    uint segment = segmentAt[at];
    bool inRight = (at & runLength) != 0;
    uint other = (at & ~(runLength - 1)) ^ runLength;

    uint rank = 0;
    for (uint step = runLength; step > 0; step /= 2) {
        uint probe = other + rank + step - 1;
        if (rank + step > runLength || probe >= size)
            continue;
        bool before = segmentAt[probe] != segment ? inRight : inRight ? blockKeys[probe] <= key : blockKeys[probe] < key;
        if (before)
            rank += step;
    }
    return (at & ~runLength) + rank;
}

void MergeRuns(uint runLength) {
    uvec4 places, ownKeys, ownValues;
    barrier();
    for (uint k = 0; k < kPerInvocation; ++k) {
        places[k] = own + k < size ? MergedPlace(own + k, runLength) : own + k;
        ownKeys[k] = blockKeys[own + k];
        ownValues[k] = blockValues[own + k];
    }
    barrier();
    for (uint k = 0; k < kPerInvocation; ++k) {
        blockKeys[places[k]] = ownKeys[k];
        blockValues[places[k]] = ownValues[k];
    }
}

void main() {
    for (uint at = own; at < own + kPerInvocation; ++at) {
        blockKeys[at] = at < size ? keys[base + at] : 0;
        blockValues[at] = at < size ? values[base + at] : 0;
        segmentAt[at] = 0;
    }
    if (gl_LocalInvocationIndex == 0) {
        firstBorder = kNoBorder;
        lastBorder = 0;
    }
    barrier();
    if (segmented != 0)
        MarkBorders();
    barrier();
    NumberSegments();

    for (uint runLength = 1; runLength < size; runLength *= 2)
        MergeRuns(runLength);
    barrier();

    for (uint at = own; at < min(own + kPerInvocation, size); ++at) {
        sortedKeys[base + at] = blockKeys[at];
        sortedValues[base + at] = blockValues[at];
    }
    if (gl_LocalInvocationIndex == 0)
        blocks[gl_WorkGroupID.x] = PackBorders(firstBorder, lastBorder);
}
