#version 450
#extension GL_GOOGLE_include_directive : require
// Finds for each block the first segment that starts in it or after it.

layout(local_size_x = 128) in;
layout(std430, binding = 0) readonly buffer Starts { uint starts[]; };
layout(std430, binding = 1) writeonly buffer Blocks { uint storedSegmentCount; uint firstSegments[]; };
layout(push_constant) uniform Constants { uint segmentCount; uint blockSize; };

void main() {
    // One invocation for each segment, and one for the blocks behind the last start.
    uint segment = gl_GlobalInvocationID.x;
    if (segment > segmentCount)
        return;
    if (segment == 0)
        storedSegmentCount = segmentCount;

    uint blockCount = firstSegments.length();
    uint begin = segment > 0 ? starts[segment - 1] / blockSize + 1 : 0;
    uint end = segment < segmentCount ? min(starts[segment] / blockSize + 1, blockCount) : blockCount;
    for (uint block = begin; block < end; ++block)
        firstSegments[block] = segment;
}
