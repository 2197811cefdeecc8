#version 450
#extension GL_GOOGLE_include_directive : require
// Plans one merge pass: tells each block which stretch of its pair of runs is to be merged, and hands the borders of
// the merged runs on to the next pass.
#include "borders.glsl"

layout(local_size_x = 63) in;
layout(std430, binding = 0) readonly buffer Keys { uint keys[]; };
layout(std430, binding = 1) readonly buffer Blocks { uint segmentCount; uint blockBorders[]; };
layout(std430, binding = 2) writeonly buffer Merges { Merge merges[]; };
layout(std430, binding = 3) readonly buffer Runs { Borders runs[]; };
layout(std430, binding = 4) writeonly buffer MergedRuns { Borders mergedRuns[]; };
layout(push_constant) uniform Constants { uint count; uint runCount; uint pass; uint blocksPerPair; };

const uint kBlockSize = 1024;

uint StartOf(uint run) {
    return min(run * (kBlockSize << pass), count);
}

Borders BordersOf(uint run) {
    if (run < runCount && pass > 0)
        return runs[run];
    uint borders = run < runCount ? blockBorders[run] : kNoBorder;
    if ((borders & 0xFFFF) == kNoBorder)
        return Borders(StartOf(run + 1), StartOf(run), 0, 0);
    return Borders(StartOf(run) + (borders & 0xFFFF), StartOf(run) + (borders >> 16), 1, 0);
}

void main() {
    uint block = gl_GlobalInvocationID.x;
    if (block * kBlockSize >= count)
        return;

    uint pair = block / blocksPerPair;
    Borders left = BordersOf(2 * pair);
    Borders right = BordersOf(2 * pair + 1);
    uint middle = StartOf(2 * pair + 1);

    bool inOrder = right.first == middle || keys[middle - 1] <= keys[middle];
    merges[block] = inOrder ? Merge(0, 0, 0, 0) : Merge(left.last, middle, right.first, 0);

    if (block % blocksPerPair == 0) {
        mergedRuns[pair] = Borders(left.present != 0 ? left.first : right.first,
                                   right.present != 0 ? right.last : left.last, left.present | right.present, 0);
    }
}
