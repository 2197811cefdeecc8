#version 450
#extension GL_GOOGLE_include_directive : require
// Takes the host's points to pixels. The results are finite whatever the matrix is, and small enough to square.
#include "grid.glsl"

layout(std430, binding = 0) readonly buffer Points { ivec2 points[]; };
layout(std430, binding = 1) writeonly buffer Transformed { vec2 transformed[]; };
layout(push_constant) uniform Constants { uint pointCount; float m11, m12, dx, m21, m22, dy; };

const float kFarAway = 1e12;

void main() {
    FOR_EACH(i, pointCount) {
        vec2 point = vec2(points[i]);
        vec2 pixel = vec2(m11 * point.x + m12 * point.y + dx, m21 * point.x + m22 * point.y + dy);
        transformed[i] = clamp(mix(pixel, vec2(0), isnan(pixel)), -kFarAway, kFarAway);
    }
}
