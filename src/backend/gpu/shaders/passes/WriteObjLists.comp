#version 450
#extension GL_GOOGLE_include_directive : require
// Marks where each tile's entries begin in the sorted list, and in the next tile's slot where they end.
// A tile without entries is left with an unset slot, or with an empty range.
#include "grid.glsl"

layout(std430, binding = 0) writeonly buffer TileStarts { uint tileStarts[]; };
layout(std430, binding = 1) readonly buffer Tiles { uint tiles[]; };
layout(push_constant) uniform Constants { uint entryCount; };

void main() {
    FOR_EACH(entry, entryCount) {
        uint tile = tiles[entry];
        if (entry == 0 || tiles[entry - 1] != tile)
            tileStarts[tile] = entry;
        if (entry + 1 == entryCount || tiles[entry + 1] != tile)
            tileStarts[tile + 1] = entry + 1;
    }
}
