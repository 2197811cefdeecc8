// The tiles of a large pattern that the port shows, cut to what it shows and into pieces of a bounded size.
//
// Tiles are laid in the pattern's own space, anchored at the left-bottom corner of the shape's box; the fill matrix
// maps that space to the document about the same corner. Each tile is cut by the visible part of the box as that lies
// in tile space.
#include <array>
#include <cmath>

#include "port/polygon_set.h"
#include "render/fill/tiles/tiles.h"
#include "vekgfx/clip/weld.h"
#include "vekgfx/core/drawing_utilities.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/math/rect.h"
#include "vekplatform/math/rounding.h"

namespace VekGfx::tiles {
namespace {

// Far more tiles than a device can show; a hostile matrix could otherwise ask for billions.
constexpr int64_t kMaxTiles = 1 << 20;
constexpr double kPieceSide = 1000;

// Rounds down, and one further for an exact negative multiple: such a tile may still touch the area.
int64_t TileIndex(int64_t offset, int64_t size) {
    return offset >= 0 ? offset / size : offset / size - 1;
}

std::array<tagPOINT, 4> Corners(const tagRECT& r) {
    return {{{r.left, r.bottom}, {r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}}};
}

// The intersection of two polygons, or nothing when they do not meet.
std::optional<VekCrv::Polycurve> Intersect(std::span<const tagPOINT> first, std::span<const tagPOINT> second) {
    CPolygonSet set(10, 2);
    set.AddPolygon(static_cast<uint32_t>(first.size()), first.data());
    set.AddPolygon(static_cast<uint32_t>(second.size()), second.data());
    if (!set.Weld(kClipIntersection))
        return std::nullopt;
    return set.polycurve();
}

// The range of tiles in each row.
struct RowRange {
    int64_t row;
    int64_t firstColumn;
    int64_t lastColumn;
};

class PieceBuilder {
public:
    PieceBuilder(const TOV_TILING& tiling, IUDI& port, const tagRECT& box, TileGrid& grid)
        : m_tiling(tiling), m_port(port), m_box(box), m_grid(grid) {}

    std::optional<std::vector<RowRange>> Ranges(const tagRECT& area) const;
    void AddTile(std::span<const tagPOINT> visible, int64_t row, int64_t column);

private:
    void AddPieces(const VekCrv::Polycurve& area, int64_t row, int64_t column);

    const TOV_TILING& m_tiling;
    IUDI& m_port;
    tagRECT m_box;
    TileGrid& m_grid;
};

// Every row is worked out on its own, so that shifted rows (or columns) keep all their tiles.
std::optional<std::vector<RowRange>> PieceBuilder::Ranges(const tagRECT& area) const {
    const int64_t width = m_tiling.width;
    const int64_t height = m_tiling.height;
    std::vector<RowRange> rows;
    int64_t tiles = 0;
    const auto add = [&](RowRange range) {
        tiles += range.lastColumn - range.firstColumn + 1;
        rows.push_back(range);
        return tiles <= kMaxTiles;
    };
    if (m_grid.columnShift == 0) {
        const int64_t firstRow = TileIndex(int64_t{area.bottom} - m_box.bottom, height);
        const int64_t lastRow = TileIndex(int64_t{area.top} - m_box.bottom, height);
        if (lastRow - firstRow >= kMaxTiles)
            return std::nullopt;
        for (int64_t row = firstRow; row <= lastRow; ++row) {
            const int64_t shift = row * m_grid.rowShift;
            if (!add({row, TileIndex(area.left - shift - m_box.left, width),
                      TileIndex(area.right - shift - m_box.left, width)}))
                return std::nullopt;
        }
        return rows;
    }

    const int64_t firstColumn = TileIndex(int64_t{area.left} - m_box.left, width);
    const int64_t lastColumn = TileIndex(int64_t{area.right} - m_box.left, width);
    if (lastColumn - firstColumn >= kMaxTiles)
        return std::nullopt;
    const auto rowsOf = [&](int64_t column) {
        const int64_t shift = column * m_grid.columnShift;
        return std::pair{TileIndex(area.bottom - shift - m_box.bottom, height),
                         TileIndex(area.top - shift - m_box.bottom, height)};
    };
    int64_t firstRow = INT64_MAX;
    int64_t lastRow = INT64_MIN;
    for (int64_t column = firstColumn; column <= lastColumn; ++column) {
        const auto [bottom, top] = rowsOf(column);
        firstRow = std::min(firstRow, bottom);
        lastRow = std::max(lastRow, top);
    }
    if ((lastRow - firstRow + 1) > kMaxTiles / (lastColumn - firstColumn + 1))
        return std::nullopt;
    // Row by row, each with the columns that reach it, so that the pieces come in the same order as without a shift.
    for (int64_t row = firstRow; row <= lastRow; ++row) {
        for (int64_t column = firstColumn; column <= lastColumn; ++column) {
            const auto [bottom, top] = rowsOf(column);
            if (row >= bottom && row <= top && !add({row, column, column}))
                return std::nullopt;
        }
    }
    return rows;
}

void PieceBuilder::AddTile(std::span<const tagPOINT> visible, int64_t row, int64_t column) {
    const int64_t left = m_box.left + column * m_tiling.width + row * m_grid.rowShift;
    const int64_t bottom = m_box.bottom + row * m_tiling.height + column * m_grid.columnShift;
    const tagRECT tile{vek::Saturate<int32_t>(left), vek::Saturate<int32_t>(bottom + m_tiling.height),
                       vek::Saturate<int32_t>(left + m_tiling.width), vek::Saturate<int32_t>(bottom)};
    const std::array corners = Corners(tile);
    const std::optional<VekCrv::Polycurve> part = Intersect(visible, corners);
    if (!part)
        return;

    const tagRECT bounds = VekCrv::GetLooseBBox(part->points());
    const TamMath::Vector2d extent = GetRectDeviceExtent(&m_port, bounds);
    const int64_t across = 1 + static_cast<int64_t>(extent.x / kPieceSide);
    const int64_t up = 1 + static_cast<int64_t>(extent.y / kPieceSide);
    if (across == 1 && up == 1) {
        AddPieces(*part, row, column);
        return;
    }
    const int64_t width = TamMath::GetRectWidth(bounds) / across;
    const int64_t height = TamMath::GetRectHeight(bounds) / up;
    for (int64_t j = 0; j < up; ++j) {
        for (int64_t i = 0; i < across; ++i) {
            const tagRECT cut{static_cast<int32_t>(bounds.left + i * width),
                              j == up - 1 ? bounds.top : static_cast<int32_t>(bounds.bottom + (j + 1) * height),
                              i == across - 1 ? bounds.right : static_cast<int32_t>(bounds.left + (i + 1) * width),
                              static_cast<int32_t>(bounds.bottom + j * height)};
            const std::array cutCorners = Corners(cut);
            if (const std::optional<VekCrv::Polycurve> piece = Intersect(part->points(), cutCorners))
                AddPieces(*piece, row, column);
        }
    }
}

// Each closed subpath of `area` becomes a piece of lines in document units.
void PieceBuilder::AddPieces(const VekCrv::Polycurve& area, int64_t row, int64_t column) {
    for (const vek::Subpath& subpath : area.GetSubPaths()) {
        if (subpath.size() < 3)
            continue;
        TILE_PIECE& piece = m_grid.pieces.emplace_back();
        piece.points.assign(subpath.points.begin(), subpath.points.end());
        piece.points.back() = piece.points.front();
        m_grid.toDocument.TransformPoints(piece.points);
        piece.types.assign(piece.points.size(), vek::kLineNode);
        piece.types.front() = vek::kClosedStartNode;
        piece.types.back() = vek::kClosingLineNode;
        piece.row = static_cast<int32_t>(row);
        piece.column = static_cast<int32_t>(column);
    }
}

}  // namespace

std::optional<TileGrid> BuildTilePieces(const TOV_TILING& tiling, IUDI& port, const tagRECT& box,
                                        const MATRIX& matrix) {
    if (tiling.width == 0 || tiling.height == 0)
        return std::nullopt;
    TileGrid grid;
    const std::optional<tagRECT> visible = VisiblePart(port, box);
    grid.toDocument = TamMath::ConstructTranslationMatrix(-box.left, -box.bottom);
    PreMultiplyMatrix(grid.toDocument, matrix);
    UTLTranslateMatrix(grid.toDocument, box.left, box.bottom);
    grid.toTile = grid.toDocument;
    if (!grid.toTile.Invert())
        return std::nullopt;
    if (tiling.rowOffset != 0) {
        if (tiling.OffsetsColumns())
            grid.columnShift = static_cast<int32_t>(int64_t{tiling.rowOffset} * tiling.height / 100);
        else
            grid.rowShift = static_cast<int32_t>(int64_t{tiling.rowOffset} * tiling.width / 100);
    }
    // A tile of negative size covers nothing, so no piece of it shows.
    if (!visible || tiling.width < 0 || tiling.height < 0)
        return grid;

    std::array quad = Corners(*visible);
    grid.toTile.TransformPoints(quad);
    PieceBuilder builder(tiling, port, box, grid);
    const std::optional<std::vector<RowRange>> rows = builder.Ranges(VekCrv::GetLooseBBox(quad));
    if (!rows)
        return std::nullopt;
    for (const RowRange& range : *rows)
        for (int64_t column = range.firstColumn; column <= range.lastColumn; ++column)
            builder.AddTile(quad, range.row, column);
    return grid;
}

}  // namespace VekGfx::tiles
