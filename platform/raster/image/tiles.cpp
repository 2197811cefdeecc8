// The tile parser. Tiles are numbered row by row from the left-bottom one of the region.
#include "vekplatform/raster/tiles.h"

#include "raster/image/image.h"
#include "raster/support.h"

using namespace vek;

struct RIPTileParser {
    std::shared_ptr<_RIMAGE> image;  // a header of its own
    tagRECT region = kEmptyRRect;
    tagRECT tiles = kEmptyRRect;  // the columns and rows of the tiles that the region touches
    int32_t current = 0;

    int32_t tileCount() const { return RRectWidth(tiles) * RRectHeight(tiles); }

    // With tiles 3 columns wide, index 4 is column left + 1 and row bottom + 1. Tiles at the rim
    // of the region are cut to it, so a box can be smaller than a full tile.
    tagRECT TileBox(int32_t index) const {
        if (index < 0 || index >= tileCount())
            return kEmptyRRect;
        const int32_t column = tiles.left + index % RRectWidth(tiles);
        const int32_t row = tiles.bottom + index / RRectWidth(tiles);
        return RRectOverlap(region,
                            RRectAt(column * kRasterTileSide, row * kRasterTileSide, kRasterTileSide, kRasterTileSide));
    }
};

int32_t RIPGetRIMAGETileHeight(const _RIMAGE* image) {
    if (!image)
        return 0;
    return RIPIsSingleTileImage(image) ? image->height : kRasterTileSide;
}

// The new parser has no region yet; RIPInitTileRegion() must set one before there are tiles to
// visit.
RIPTileParser* RIPCreateTileParser(_RIMAGE* image) {
    return raster::UnlessOutOfMemory([&]() -> RIPTileParser* {
        RasterPtr header(RIPDuplicateImageHeader(image));
        return header ? new RIPTileParser{std::move(header)} : nullptr;
    });
}

void RIPDestroyTileParser(RIPTileParser* parser) {
    delete parser;
}

bool RIPInitTileRegion(RIPTileParser* parser, const tagRECT& region) {
    if (!parser)
        return false;
    // Reset before the intersection, so a region outside the image leaves no tiles of an earlier
    // one behind.
    parser->current = 0;
    parser->tiles = kEmptyRRect;
    if (!RIPIntersectRRect(parser->region, region, parser->image->rect()))
        return false;
    const auto [left, top, right, bottom] = parser->region;
    // The right and top edges belong to the region, so dividing them gives the last column and
    // row, not the ones after.
    parser->tiles = {left / kRasterTileSide, top / kRasterTileSide, right / kRasterTileSide, bottom / kRasterTileSide};
    return true;
}

// The first tile is current right after RIPInitTileRegion(), so callers handle a tile before they
// ask for the next. With 3 tiles the answers are true, true, false.
bool RIPGetNextTileGroup(RIPTileParser* parser) {
    if (!parser || parser->current >= parser->tileCount())
        return false;
    ++parser->current;
    return parser->current < parser->tileCount();
}

tagRECT RIPGetTileGroupBBox(const RIPTileParser* parser) {
    return parser ? parser->TileBox(parser->current) : kEmptyRRect;
}

uint8_t* RIPGetTileDataPtr(const RIPTileParser* parser, int32_t x, int32_t y) {
    // A null parser yields the empty box, in which no point may lie, because the parser is
    // dereferenced next.
    const bool inTile = TamMath::IsPointInRect(RIPGetTileGroupBBox(parser), {x, y});
    return inTile ? RIPGetImageDataPtr(parser->image.get(), x, y) : nullptr;
}

int32_t RIPGetNumTilesInRegion(const RIPTileParser* parser) {
    return parser ? parser->tileCount() : 0;
}

// Leaves the current tile alone, so tiles can be fetched by index in any order. The group shares
// the image header and keeps it alive after the parser is gone.
RIPTileGroup RIPGetTileGroupOmp(const RIPTileParser* parser, int32_t index) {
    return parser ? RIPTileGroup{parser->TileBox(index), parser->image} : RIPTileGroup{};
}

uint8_t* RIPGetTileDataPtr(const RIPTileGroup& group, int32_t x, int32_t y) {
    return TamMath::IsPointInRect(group.box, {x, y}) ? RIPGetImageDataPtr(group.image.get(), x, y) : nullptr;
}
