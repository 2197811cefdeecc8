#version 450
#extension GL_GOOGLE_include_directive : require
// Paints the objects of one tile, in order. For each object an invocation first follows one scanline and notes where
// the coverage of its row steps up and down; then it sums those steps along a strip of the row and blends the colour
// into the strip's pixels, which it holds until the last object is done.
#include "search.glsl"
#include "crossings.glsl"

struct Object {
    uint color;
    uint fillRule;
    uvec2 hostValues;
};

layout(local_size_x = 256) in;
layout(std430, binding = 0) buffer Image { uint image[]; };
layout(std430, binding = 1) readonly buffer XKeys { uint xKeys[]; };
layout(std430, binding = 2) readonly buffer YKeys { uint yKeys[]; };
layout(std430, binding = 3) readonly buffer TileStarts { uint tileStarts[]; };
layout(std430, binding = 4) readonly buffer TileObjects { uint tileObjects[]; };
layout(std430, binding = 5) readonly buffer ObjectStarts { uint objectStarts[]; };
layout(std430, binding = 6) readonly buffer Objects { Object objects[]; };
layout(push_constant) uniform Constants { uint width; uint height; uint tilesAcross; uint objectCount; };

const uint kNonZero = 2;
const uint kUnset = ~0u;
const uint kStripsPerRow = kScanlinesPerRow;
const uint kStripWidth = kTileSize / kStripsPerRow;
const float kFullCoverage = kUnitsPerPixel * kScanlinesPerRow;

// Software devices allow an invocation about 65535 rounds of all its loops together. With the test at the end of the
// round a convex object needs only one, so that a tile can hold all the objects of a frame.
const uint kCrossingsPerRound = 2;

shared int coverageSteps[kTileSize][kTileSize];
shared int stripSteps[kTileSize][kStripsPerRow];  // The sum of each strip's steps.

uvec2 corner = gl_WorkGroupID.xy * kTileSize;
uint row = gl_LocalInvocationIndex / kStripsPerRow;
uint strip = gl_LocalInvocationIndex % kStripsPerRow;
vec4 pixels[kStripWidth];

void AddStep(uint column, int amount) {
    if (column < kTileSize) {
        atomicAdd(coverageSteps[row][column], amount);
        atomicAdd(stripSteps[row][column / kStripWidth], amount);
    }
}

// The scanline enters (1) or leaves (-1) the object `offset` units into the tile.
void AddEdge(uint offset, int change) {
    int uncovered = int(offset % kUnitsPerPixel);
    AddStep(offset / kUnitsPerPixel, change * (int(kUnitsPerPixel) - uncovered));
    AddStep(offset / kUnitsPerPixel + 1, change * uncovered);
}

void FollowScanline(uint object) {
    uint scanlineKey = ScanlineKey(corner.y * kScanlinesPerRow + gl_LocalInvocationIndex);
    uint end = objectStarts[object + 1];
    UPPER_BOUND(crossing, yKeys, objectStarts[object], end, scanlineKey - 1)

    uint left = corner.x * kUnitsPerPixel;
    uint right = left + kTileSize * kUnitsPerPixel;
    int insideMask = objects[object].fillRule == kNonZero ? ~0 : 1;
    int winding = 0;
    bool more = crossing < end && yKeys[crossing] == scanlineKey;
    do {
        [[unroll]] for (uint i = 0; i < kCrossingsPerRound; ++i) {
            uint key = more ? xKeys[crossing] : 0;
            more = more && PositionOf(key) < right;
            if (more) {
                bool wasInside = (winding & insideMask) != 0;
                winding += WindingOf(key);
                if (wasInside != ((winding & insideMask) != 0))
                    AddEdge(max(PositionOf(key), left) - left, wasInside ? -1 : 1);
                more = ++crossing < end && yKeys[crossing] == scanlineKey;
            }
        }
    } while (more);
}

// Leaves the strip's own steps cleared for the next object.
void PaintStrip(vec4 color) {
    int coverage = 0;
    [[unroll]] for (uint earlier = 0; earlier + 1 < kStripsPerRow; ++earlier)
        coverage += earlier < strip ? stripSteps[row][earlier] : 0;

    [[unroll]] for (uint i = 0; i < kStripWidth; ++i) {
        coverage += coverageSteps[row][strip * kStripWidth + i];
        coverageSteps[row][strip * kStripWidth + i] = 0;
        pixels[i].rgb = mix(pixels[i].rgb, color.rgb, color.a * float(coverage) / kFullCoverage);
    }
}

void main() {
    uint tile = gl_WorkGroupID.y * tilesAcross + gl_WorkGroupID.x;
    uint begin = tileStarts[tile];
    uint end = tileStarts[tile + 1];
    if (begin >= end || end == kUnset)
        return;

    uvec2 first = corner + uvec2(strip * kStripWidth, row);
    uint visible = first.x < width && first.y < height ? min(kStripWidth, width - first.x) : 0;
    uint address = first.y * width + first.x;
    [[unroll]] for (uint i = 0; i < kStripWidth; ++i) {
        pixels[i] = i < visible ? unpackUnorm4x8(image[address + i]) : vec4(0);
        coverageSteps[row][strip * kStripWidth + i] = 0;
    }

    for (uint entry = begin; entry < end; ++entry) {
        uint object = tileObjects[entry];
        stripSteps[row][strip] = 0;
        barrier();
        FollowScanline(object);
        barrier();
        PaintStrip(unpackUnorm4x8(objects[object].color));
        barrier();
    }

    [[unroll]] for (uint i = 0; i < kStripWidth; ++i) {
        if (i < visible)
            image[address + i] = packUnorm4x8(pixels[i]);
    }
}
