#version 450
#extension GL_GOOGLE_include_directive : require
// Lays the image out in the host's rows, with all bits set in their padding.
#include "grid.glsl"

layout(std430, binding = 0) readonly buffer Image { uint image[]; };
layout(std430, binding = 1) writeonly buffer HostImage { uint hostImage[]; };
layout(push_constant) uniform Constants { uint width; uint height; uint rowWords; };

void main() {
    FOR_EACH(word, rowWords * height) {
        uint x = word % rowWords;
        hostImage[word] = x < width ? image[word / rowWords * width + x] : ~0u;
    }
}
