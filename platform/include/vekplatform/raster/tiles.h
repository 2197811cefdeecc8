// Walking a region of an image tile by tile. Tiles are nominal: squares of kRasterTileSide from pixel (0, 0).
//
//     for (bool more = RIPInitTileRegion(parser, region); more; more = RIPGetNextTileGroup(parser))
//         Work(RIPGetTileGroupBBox(parser));
#pragma once

#include <cstdint>
#include <memory>

#include "vekplatform/math/geometry.h"
#include "vekplatform/raster/types.h"

inline constexpr int32_t kRasterTileSide = 128;

struct RIPTileParser;

/// One tile of a region, for a thread of its own. It keeps the pixels alive until it is unlocked or goes away.
struct RIPTileGroup {
    tagRECT box{0, -1, -1, 0};
    std::shared_ptr<_RIMAGE> image;
};

/// Rows in one tile: all of them in a single-tile image.
VEKPLATFORM_API int32_t RIPGetRIMAGETileHeight(const _RIMAGE* image);

/// The rectangle that is cheapest to work on in place of `rect`. With all pixels in one block, that is `rect`.
constexpr tagRECT RIPExpandRectToTileBoundaries(const _RIMAGE*, const tagRECT& rect) {
    return rect;
}

/// Null on failure.
VEKPLATFORM_API RIPTileParser* RIPCreateTileParser(_RIMAGE* image);
VEKPLATFORM_API void RIPDestroyTileParser(RIPTileParser* parser);

/// Starts on the first tile of `region`; false when that holds no pixel of the image.
VEKPLATFORM_API bool RIPInitTileRegion(RIPTileParser* parser, const tagRECT& region);
/// Moves on; false after the last tile.
VEKPLATFORM_API bool RIPGetNextTileGroup(RIPTileParser* parser);
/// The part of the current tile that lies in the region; empty when there is none.
VEKPLATFORM_API tagRECT RIPGetTileGroupBBox(const RIPTileParser* parser);
/// The byte in which pixel (x, y) of the image starts; null outside that part.
VEKPLATFORM_API uint8_t* RIPGetTileDataPtr(const RIPTileParser* parser, int32_t x, int32_t y);

// The same by number. Once the region is set, several threads may take tiles from one parser.

inline bool RIPInitTileRegionOmp(RIPTileParser* parser, const tagRECT& region) {
    return RIPInitTileRegion(parser, region);
}
VEKPLATFORM_API int32_t RIPGetNumTilesInRegion(const RIPTileParser* parser);
/// A group with an empty box when there is no such tile.
VEKPLATFORM_API RIPTileGroup RIPGetTileGroupOmp(const RIPTileParser* parser, int32_t index);
inline tagRECT RIPGetTileGroupBBoxOmp(const RIPTileGroup& group) {
    return group.box;
}
VEKPLATFORM_API uint8_t* RIPGetTileDataPtr(const RIPTileGroup& group, int32_t x, int32_t y);
inline void RIPUnlockTile(RIPTileGroup& group) {
    group = {};
}

namespace vek {

struct TileParserDeleter {
    void operator()(RIPTileParser* parser) const { RIPDestroyTileParser(parser); }
};
using TileParserPtr = std::unique_ptr<RIPTileParser, TileParserDeleter>;

}  // namespace vek
