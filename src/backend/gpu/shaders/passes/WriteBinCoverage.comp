#version 450
#extension GL_GOOGLE_include_directive : require
// Lists a (tile, object) entry for every tile that an object's box touches, in the order of the objects.
#include "search.glsl"
#include "crossings.glsl"
#include "grid.glsl"

layout(std430, binding = 0) readonly buffer XExtents { uvec2 xExtents[]; };
layout(std430, binding = 1) readonly buffer YExtents { uvec2 yExtents[]; };
layout(std430, binding = 2) readonly buffer Ends { uint ends[]; };
layout(std430, binding = 3) writeonly buffer Tiles { uint tiles[]; };
layout(std430, binding = 4) writeonly buffer Objects { uint objects[]; };
layout(push_constant) uniform Constants { uint objectCount; uint tilesAcross; };

void main() {
    FOR_EACH(entry, ends[objectCount - 1]) {
        UPPER_BOUND(object, ends, 0, objectCount, entry)
        uvec2 columns = TilesOf(xExtents[object]);
        uvec2 rows = TilesOf(yExtents[object]);
        uint inBox = entry - (object > 0 ? ends[object - 1] : 0);

        tiles[entry] = (rows.x + inBox / columns.y) * tilesAcross + columns.x + inBox % columns.y;
        objects[entry] = object;
    }
}
