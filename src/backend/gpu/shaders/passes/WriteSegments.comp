#version 450
#extension GL_GOOGLE_include_directive : require
// Flattens the paths. Every subpath ends on a copy of its first vertex, which closes the open ones.
#include "flatten.glsl"
#include "grid.glsl"

layout(std430, binding = 2) writeonly buffer Vertices { vec2 vertices[]; };
layout(std430, binding = 3) readonly buffer Ends { uint ends[]; };

// Whether one of the 64 nodes from `first` on is a start, which has neither of the two kind bits.
bool AnyStartFrom(uint first) {
    uvec4 everyNode = uvec4(0x80808080u);
    uint at = first / 16;
    uvec4 a = nodeTypes[at], b = nodeTypes[at + 1], c = nodeTypes[at + 2], d = nodeTypes[at + 3];
    return ((a | a << 1) & (b | b << 1) & (c | c << 1) & (d | d << 1) & everyNode) != everyNode;
}

uint StartOfSubpath(uint node) {
    while (node > 0 && KindOf(node) != kStart)
        node -= node > 63 && node % 64 == 63 && !AnyStartFrom(node - 63) ? 64 : 1;
    return node;
}

vec2 PointOfCubic(uint end, float t) {
    vec2 middle = mix(points[end - 2], points[end - 1], t);
    return mix(mix(mix(points[end - 3], points[end - 2], t), middle, t),
               mix(middle, mix(points[end - 1], points[end], t), t), t);
}

void main() {
    FOR_EACH(node, pointCount) {
        uint first = node > 0 ? ends[node - 1] : 0;
        uint end = ends[node];
        if (EndsSubpath(node))
            vertices[--end] = points[StartOfSubpath(node)];

        uint steps = end - first;
        for (uint step = 1; step < steps; ++step)
            vertices[first + step - 1] = PointOfCubic(node, float(step) / float(steps));
        if (steps > 0)
            vertices[end - 1] = points[node];
    }
}
