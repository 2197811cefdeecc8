// Node types, sixteen bytes to an element. Define NODE_TYPES_BINDING first.

layout(std430, binding = NODE_TYPES_BINDING) readonly buffer NodeTypes { uvec4 nodeTypes[]; };
layout(push_constant) uniform Constants { uint pointCount; };

const uint kStart = 0;
const uint kCurveEnd = 2;
const uint kControl = 3;

uint KindOf(uint node) {
    return bitfieldExtract(nodeTypes[node / 16][node / 4 % 4], int(node % 4 * 8 + 6), 2);
}
