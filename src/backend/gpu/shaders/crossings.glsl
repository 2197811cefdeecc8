// Each row of pixels is sampled along four scanlines. A crossing is where an edge meets one of them, kept as two keys
// that sort by position: x and y in 1/256 pixel, shifted up by a bit. In x that bit is set when the edge runs to
// greater y.

layout(constant_id = 0) const uint kImageHeight = 1;

const uint kScanlinesPerRow = 4;
const uint kUnitsPerPixel = 256;
const uint kTileSize = 64;

// The first scanline of the image at or beyond `y`.
uint ScanlineAt(float y) {
    return uint(clamp(ceil(y * kScanlinesPerRow - 0.5), 0, float(kImageHeight * kScanlinesPerRow)));
}

float ScanlineY(uint scanline) {
    return (float(scanline) + 0.5) / kScanlinesPerRow;
}

uint ScanlineKey(uint scanline) {
    return (2 * scanline + 1) * (kUnitsPerPixel / kScanlinesPerRow);
}

// What lies left of the image moves to its border, where it still counts for the winding.
uint CrossingKey(float x, bool rising) {
    const float kFarRight = 4194304;
    return uint(clamp(x, 0, kFarRight) * kUnitsPerPixel + 0.5) << 1 | uint(rising);
}

uint PositionOf(uint key) {
    return key >> 1;
}

int WindingOf(uint key) {
    return (key & 1) != 0 ? 1 : -1;
}

// The tiles that a range of pixels touches: the first and their number.
uvec2 TilesOf(uvec2 extent) {
    uint first = extent.x / kTileSize;
    return uvec2(first, extent.x < extent.y ? (extent.y - 1) / kTileSize + 1 - first : 0);
}
