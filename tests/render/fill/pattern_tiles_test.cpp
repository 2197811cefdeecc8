// Pictures laid as tiles over shapes, whole and piece by piece.
#include "vekgfx/fill/pattern_tiles.h"

#include <gmock/gmock.h>

#include <cmath>

#include "render/fill/tiles/tiles.h"
#include "support/fills.h"
#include "support/images.h"
#include "support/platform/picture_match.h"
#include "support/raster_port.h"
#include "support/recording_port.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/fill/mirrored_tiles.h"
#include "vekgfx/fill/mono_tile.h"
#include "vekgfx/image/handle.h"
#include "vekgfx/port/drawing_calls.h"
#include "vekplatform/color/color_context.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/io/temp_file.h"
#include "vekplatform/math/rect.h"

namespace {

using namespace support;
using namespace testing;

constexpr int kTilePixels = 40;
constexpr int32_t kTile = kTilePixels * PixelGrid::kPixel;
// The area in the picture's own coordinates that is fitted to one tile, whatever the tile's size.
constexpr tagRECT kPictureArea{0, 1000, 1000, 0};
const Rgba kRed{255, 0, 0};
const Rgba kBlue{0, 0, 255};
const Rgba kWhite{255, 255, 255};

int RefuseTile(IUDI*, HMEM) {
    return 0;
}

// The colour at (u, v) of one tile, or nothing near a colour's edge.
std::optional<Rgba> TileColorAt(double u, double v, double margin) {
    // `margin` is a part of the tile's side. The edge at 0.25 matters only to v in the right half,
    // but one list for both directions just leaves a few more points out.
    for (const double edge : {0.0, 0.25, 0.5, 1.0}) {
        if (std::abs(u - edge) < margin || std::abs(v - edge) < margin)
            return std::nullopt;
    }
    // Red fills the lower left quarter and blue half as much at the lower right, so no turn or
    // mirror of the tile looks like another.
    if (u < 0.5 && v < 0.5)
        return kRed;
    if (u >= 0.5 && v < 0.25)
        return kBlue;
    return kWhite;
}

// One way to lay the tiles. The offsets are hundredths of a tile; `rowOffset` moves each row
// against the one below, or with kOffsetColumns each column against the one to its left.
struct Layout {
    const char* name;
    MATRIX matrix;
    int16_t rowOffset = 0;
    uint16_t flags = 0;
    int16_t xOffset = 0;
    int16_t yOffset = 0;
};

// Draws one fill by two routes, whole tiles and pieces, and holds both to the same picture, which
// Expected() works out point by point from the layout without the renderer.
class PatternTiles : public TestWithParam<Layout> {
protected:
    // Five tiles wide and four and a half high, so that rows and columns of both parities and a
    // cut tile show.
    static constexpr tagRECT kBox{20 * PixelGrid::kPixel, 190 * PixelGrid::kPixel, 220 * PixelGrid::kPixel,
                                  10 * PixelGrid::kPixel};

    PatternTiles() {
        TOV_VECTORFILL& picture = fill.GetVector();
        picture.tiling = {kTile, kTile, GetParam().xOffset, GetParam().yOffset, GetParam().rowOffset, GetParam().flags};
        picture.mappingRect = kPictureArea;
        picture.draw = DrawQuartersTile;
    }

    // Where in its tile a device pixel's centre lies, with the tile's row and column.
    std::optional<Rgba> Expected(int x, int y, double margin) const {
        const Layout& layout = GetParam();
        // Goes back from the page to the tile. The offsets are added behind the matrix, so they
        // move the pattern along the page and are not turned or scaled with it: 25 of a 40-pixel
        // tile is 10 pixels.
        MATRIX toTile = layout.matrix;
        toTile.dx += double(kTile) * layout.xOffset / 100;
        toTile.dy += double(kTile) * layout.yOffset / 100;
        EXPECT_TRUE(toTile.Invert());
        // The pattern starts at the lower left corner of the box, and 0.5 takes the centre of the
        // pixel.
        const TamMath::Vector2d p = toTile.TransformPoint(
            TamMath::Vector2d{(x + 0.5) * PixelGrid::kPixel - kBox.left, (y + 0.5) * PixelGrid::kPixel - kBox.bottom});
        double tx = p.x / kTile;
        double ty = p.y / kTile;
        const double shift = layout.rowOffset / 100.0;
        double row = 0;
        double column = 0;
        // The direction that is not shifted has to be settled first, because its index gives the
        // shift of the other. With offset columns of 50, (1.2, 0.3) lies in column 1, which lowers
        // ty to -0.2: row -1, and v is 0.8.
        if (layout.flags & TOV_TILING::kOffsetColumns) {
            column = std::floor(tx);
            ty -= column * shift;
            row = std::floor(ty);
        } else {
            row = std::floor(ty);
            tx -= row * shift;
            column = std::floor(tx);
        }
        double u = tx - column;
        double v = ty - row;
        // Odd tiles are mirrored. Taking the absolute value first matters left of the origin,
        // where fmod of -1 would be -1 and not 1.
        if ((layout.flags & TOV_TILING::kMirrorX) && std::fmod(std::abs(column), 2) == 1)
            u = 1 - u;
        if ((layout.flags & TOV_TILING::kMirrorY) && std::fmod(std::abs(row), 2) == 1)
            v = 1 - v;
        // Turns a margin in pixels into a part of the tile. At a scale of 1.5 the determinant is
        // 2.25, and 2 pixels of a 60-pixel tile are 0.033.
        const double scale = std::sqrt(std::abs(layout.matrix.Determinant()));
        return TileColorAt(u, v, margin / (kTilePixels * scale));
    }

    // Counts the pixels that differ from the tile's picture, inside the shape and (as white) outside it, away from
    // edges by `margin` pixels.
    void ExpectPicture(const Picture& picture, double margin) const {
        int checked = 0;
        int wrong = 0;
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                // The box reaches from pixel 20 to 219 across and 10 to 189 upwards. The outermost
                // pixel inside and the next one outside are left open, since the edge may blend
                // there.
                const bool inside = x >= 21 && x < 219 && y >= 11 && y < 189;
                const bool outside = x < 19 || x >= 221 || y < 9 || y >= 191;
                std::optional<Rgba> expected = inside    ? Expected(x, y, margin)
                                               : outside ? std::optional(kWhite)
                                                         : std::nullopt;
                if (!expected)
                    continue;
                ++checked;
                // Each difference above 40 is counted, but just the first five are written out.
                if (ColorDistance(picture.At(x, y), *expected) > 40 && ++wrong <= 5)
                    ADD_FAILURE() << "pixel " << x << ", " << y << ": " << picture.At(x, y) << " for " << *expected;
            }
        }
        // Without this a margin that leaves out nearly every point would let the test pass.
        EXPECT_GT(checked, 5000);
        EXPECT_EQ(wrong, 0);
    }

    UDI_RC FillWhole(RasterPort& port) {
        const VekCrv::RectanglePath path = VekCrv::BuildRectangle(kBox);
        MATRIX matrix = GetParam().matrix;
        const DISPATTRIB bundle(&fill, nullptr);
        return RenderPatternFillViaRasterPort(port, port, path.size(), path.points.data(), path.types.data(), &bundle,
                                              &kBox, &matrix, 0);
    }

    UDI_RC FillInPieces(RasterPort& port) {
        const VekCrv::RectanglePath path = VekCrv::BuildRectangle(kBox);
        const DISPATTRIB bundle(&fill, nullptr);
        const ColorSystem::ColorContext context;
        // Calls the renderer for large tiles directly, so that tiles of 40 pixels are cut into
        // pieces too.
        return VekGfx::tiles::RenderLargePatternTiles(bundle, *port, path, kBox, GetParam().matrix, false, &context);
    }

    // Made before the constructor's body runs, which then sets the tiling and the drawing.
    TOV_FILL fill = MakeFill(TovFillType::Vector);
};

TEST_P(PatternTiles, RepeatWithTheirPhaseOffsetsAndMirrors) {
    RasterPort whole(240, 200);
    ASSERT_EQ(FillWhole(whole), UDIRC_OK);
    ExpectPicture(whole.Result(), 2);
}

// The margin of 3.5 is the 2 pixels of the whole tiles and the 1.5 by which a piece grows.
TEST_P(PatternTiles, LargeTilesInPiecesShowTheSamePicture) {
    RasterPort pieces(240, 200);
    ASSERT_EQ(FillInPieces(pieces), UDIRC_OK);
    // Pieces are grown by a pixel and a half against seams, so their edges may move by as much, times the scale.
    ExpectPicture(pieces.Result(), 3.5);
}

// After the matrix the values are row offset, flags, x offset and y offset. The names become part
// of the test names, so they have to be unique and without spaces or dashes.
INSTANTIATE_TEST_SUITE_P(
    Layouts, PatternTiles,
    Values(Layout{"Upright", {}}, Layout{"HalfRowOffset", {}, 50},
           Layout{"HalfColumnOffset", {}, 50, TOV_TILING::kOffsetColumns},
           Layout{"Mirrored", {}, 0, TOV_TILING::kMirrorBoth}, Layout{"OriginOffset", {}, 0, 0, 25, 75},
           Layout{"TurnedAndMoved", TamMath::ConstructScaledRotationMatrix(1.5, 1.5, 0.5) *
                                        TamMath::ConstructTranslationMatrix(3000, -7000)},
           Layout{"TurnedWithOffsets", TamMath::ConstructRotationMatrix(-0.3), 50, TOV_TILING::kMirrorX, 10}),
    [](const TestParamInfo<Layout>& info) { return std::string(info.param.name); });

// A fill without a matrix of its own hangs its first row of tiles from the top of what shows, where one with a matrix
// starts its rows at the bottom of the box. The box here is four and a half tiles high. A tile is measured by its
// last unit, which can cost a pixel.
TEST(PatternTilesPlacement, WithoutAMatrixTheRowsHangFromTheTop) {
    constexpr tagRECT kBox{20 * PixelGrid::kPixel, 190 * PixelGrid::kPixel, 220 * PixelGrid::kPixel,
                           10 * PixelGrid::kPixel};
    // The box is 180 pixels high, four tiles of 40 and 20 over. Rows counted from the top
    // therefore lie 20 pixels higher than rows counted from the bottom.
    constexpr int kShift = 180 % kTilePixels;
    TOV_FILL fill = MakeFill(TovFillType::Vector);
    fill.GetVector().tiling = {kTile, kTile};
    fill.GetVector().mappingRect = kPictureArea;
    fill.GetVector().draw = DrawQuartersTile;
    const auto draw = [&](uint32_t defaultPlacement) {
        RasterPort port(240, 200);
        const VekCrv::RectanglePath path = VekCrv::BuildRectangle(kBox);
        const DISPATTRIB bundle(&fill, nullptr);
        MATRIX identity;
        EXPECT_EQ(RenderPatternFillViaRasterPort(port, port, path.size(), path.points.data(), path.types.data(),
                                                 &bundle, &kBox, &identity, defaultPlacement),
                  UDIRC_OK);
        return port.Result();
    };
    const Picture fromBottom = draw(0);
    const Picture fromTop = draw(1);
    const auto differences = [&](int shift) {
        int count = 0;
        // The first row is 33, so that with the larger shift of 21 the other picture is read from
        // row 12, still inside the box that begins at 10.
        for (int y = 12 + kShift + 1; y < 188; ++y) {
            for (int x = 22; x < 218; ++x)
                count += ColorDistance(fromTop.At(x, y), fromBottom.At(x, y - shift)) > 40;
        }
        return count;
    };
    EXPECT_EQ(std::min(differences(kShift), differences(kShift + 1)), 0);
    // Two blank pictures would match at any shift, so an unshifted comparison has to fail.
    EXPECT_GT(differences(0), 2000);
}

}  // namespace

namespace {

using namespace support;
using namespace testing;

struct PieceCase {
    const char* name;
    MATRIX matrix;
    int16_t rowOffset;
    uint16_t flags;
};

class TilePieces : public TestWithParam<PieceCase> {};

// The pieces of every row (or column) together cover the visible part of the box once, without holes.
TEST_P(TilePieces, CoverTheVisibleAreaOnce) {
    const PieceCase& layout = GetParam();
    RecordingBackEnd port;
    // Box and clip overlap from (1000, 2000) to (70000, 40000), and neither holds the other: the
    // pieces have to be cut at sides of both.
    constexpr tagRECT kBox{1000, 61000, 91000, -3000};
    constexpr tagRECT kClip{-5000, 40000, 70000, 2000};
    port.script.AnswerWith(UDIREQ_GETCLIPBOX, kClip);
    const TOV_TILING tiling{20000, 15000, 0, 0, layout.rowOffset, layout.flags};
    const std::optional<VekGfx::tiles::TileGrid> grid =
        VekGfx::tiles::BuildTilePieces(tiling, port, kBox, layout.matrix);
    ASSERT_TRUE(grid);
    double area = 0;
    for (const VekGfx::tiles::TILE_PIECE& piece : grid->pieces) {
        EXPECT_EQ(piece.points.front(), piece.points.back());
        // The sign of an area depends on the sense in which the outline runs. A hole lowers the
        // sum and an overlap raises it, so the total has to meet the visible area of 69000 by
        // 38000.
        area += std::abs(VekCrv::GetArea(piece.path()));
    }
    tagRECT visible = kBox;
    ASSERT_TRUE(TamMath::IntersectRect(visible, kClip));
    EXPECT_NEAR(area, TamMath::GetRectArea(visible), TamMath::GetRectArea(visible) * 1e-4);
    // Rows from the bottom up, and the columns of each row from the left.
    EXPECT_TRUE(std::ranges::is_sorted(grid->pieces, {}, [](const VekGfx::tiles::TILE_PIECE& piece) {
        return std::pair{piece.row, piece.column};
    }));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, TilePieces,
    Values(PieceCase{"Upright", {}, 0, 0}, PieceCase{"HalfRowOffset", {}, 50, 0},
           PieceCase{"HalfColumnOffset", {}, 50, TOV_TILING::kOffsetColumns},
           PieceCase{"TurnedRowOffset", TamMath::ConstructScaledRotationMatrix(0.7, 1.3, 0.6), 50, 0},
           PieceCase{"TurnedColumnOffset", TamMath::ConstructRotationMatrix(-1.1), 33, TOV_TILING::kOffsetColumns}),
    [](const TestParamInfo<PieceCase>& info) { return std::string(info.param.name); });

TEST(TilePieces, RefuseGridsThatCannotBeLaid) {
    RecordingBackEnd port;
    constexpr tagRECT kBox{0, 50000, 50000, 0};
    // A tile without width or height gives no grid at all, which is told apart from a grid without
    // pieces.
    EXPECT_FALSE(VekGfx::tiles::BuildTilePieces({0, 1000}, port, kBox, {}));
    EXPECT_FALSE(VekGfx::tiles::BuildTilePieces({1000, 0}, port, kBox, {}));
    // A tile of negative size is laid, but shows nothing.
    for (const TOV_TILING tiling : {TOV_TILING{-1000, 1000}, TOV_TILING{1000, -1000}}) {
        const std::optional<VekGfx::tiles::TileGrid> grid = VekGfx::tiles::BuildTilePieces(tiling, port, kBox, {});
        ASSERT_TRUE(grid);
        EXPECT_TRUE(grid->pieces.empty());
    }
    // Flattened to a line, the box cannot be taken back to tiles, as the matrix has no inverse. At
    // 1e-4 in the next call a tile is 0.1 units wide, 500000 of them along each side of the box.
    EXPECT_FALSE(VekGfx::tiles::BuildTilePieces({1000, 1000}, port, kBox, TamMath::ConstructScaleMatrix(0, 1)));
    // Billions of tiles under a matrix that shrinks them to nothing.
    EXPECT_FALSE(VekGfx::tiles::BuildTilePieces({1000, 1000}, port, kBox, TamMath::ConstructScaleMatrix(1e-4, 1e-4)));
}

// A piece wider than a thousand pixels is cut into parts that stay below that.
TEST(TilePieces, CutLargePiecesIntoParts) {
    RasterPort port(2500, 800);
    const tagRECT box = PixelGrid::Rect(0, 0, 2500, 800);
    // One tile is larger than the whole box, so there is a single piece of 2500 by 800 pixels to
    // cut. Two parts would be 1250 wide, so it takes three of about 833; the height needs no cut.
    const std::optional<VekGfx::tiles::TileGrid> grid =
        VekGfx::tiles::BuildTilePieces({PixelGrid::Length(3000), PixelGrid::Length(900)}, *port, box, {});
    ASSERT_TRUE(grid);
    ASSERT_THAT(grid->pieces, SizeIs(3));
    for (const VekGfx::tiles::TILE_PIECE& piece : grid->pieces)
        EXPECT_NEAR(TamMath::GetRectWidth(VekCrv::GetLooseBBox(piece.points)), PixelGrid::Length(2500) / 3.0, 2);
}

}  // namespace

namespace {

using namespace support;
using namespace testing;

// Watches what a fill sends to the port, by the order of its messages and not by pixels. Render()
// empties the log first, so Drawn() tells of the latest fill alone.
class TiledFillMessages : public Test {
protected:
    TiledFillMessages() {
        TOV_VECTORFILL& picture = fill.GetColorBitmap();
        picture.tiling = {20000, 20000};
        picture.mappingRect = kPictureArea;
        picture.draw = DrawQuartersTile;
        // Forty pixels an inch.
        port.script.requests[UDIREQ_BITMAPDEVSIZE] = [](void* a, void* b) {
            const auto* rect = static_cast<const tagRECT*>(b);
            // Works in 64 bits, since the difference of two coordinates may not fit in 32. At
            // 254000 units an inch a tile of 20000 comes to 3 pixels.
            const auto pixels = [](int64_t from, int64_t to) {
                return static_cast<int32_t>(std::abs(to - from) * 40 / 254000);
            };
            *static_cast<tagSIZE*>(a) = {pixels(rect->left, rect->right), pixels(rect->bottom, rect->top)};
            return int64_t{1};
        };
    }

    UDI_RC Render(bool large) {
        port.log->Clear();
        const VekCrv::RectanglePath path = VekCrv::BuildRectangle(kBox);
        MATRIX matrix;
        const DISPATTRIB bundle(&fill, nullptr);
        if (large) {
            const ColorSystem::ColorContext context;
            return VekGfx::tiles::RenderLargePatternTiles(bundle, port, path, kBox, matrix, false, &context);
        }
        return RenderPatternFillViaRasterPort(&port, &port, path.size(), path.points.data(), path.types.data(), &bundle,
                                              &kBox, &matrix, 0);
    }

    // What reached the port, without the offers of tile ports to its filters.
    std::vector<UDIMSG_TYPE> Drawn() const {
        std::vector<UDIMSG_TYPE> ids = port.log->Ids();
        std::erase(ids, UDIMSG_ADDFILTERINGTOTILEPORT);
        return ids;
    }

    // Six and a half by four and a half tiles of 20000, so that some tiles cross the edge and need
    // the clip.
    static constexpr tagRECT kBox{0, 90000, 130000, 0};
    RecordingBackEnd port;
    TOV_FILL fill = MakeFill(TovFillType::ColorBitmap);
};

TEST_F(TiledFillMessages, ImagesArriveInsideTheShapesClip) {
    for (const bool large : {false, true}) {
        ASSERT_EQ(Render(large), UDIRC_OK) << large;
        const std::vector<UDIMSG_TYPE> ids = Drawn();
        ASSERT_THAT(ids, Contains(UDIMSG_IMAGE)) << large;
        EXPECT_EQ(ids.front(), UDIMSG_ADDCLIPPINGREGION) << large;
        EXPECT_EQ(ids.back(), UDIMSG_REMOVELASTCLIPPINGREGION) << large;
        // One pair of clip messages encloses the images, however many tiles there are.
        EXPECT_EQ(std::ranges::count(ids, UDIMSG_ADDCLIPPINGREGION), 1) << large;
        EXPECT_EQ(std::ranges::count(ids, UDIMSG_REMOVELASTCLIPPINGREGION), 1) << large;
        // An image may pass the box by 1000 units, about a sixth of a pixel at forty an inch, but
        // not by a whole tile of 20000.
        for (const RecordedMessage& image : port.log->Only(UDIMSG_IMAGE))
            EXPECT_TRUE(TamMath::ContainsRect(tagRECT{-1000, 91000, 131000, -1000}, *image.box)) << large;
    }
}

// The pieces of a picture with transparency are composed into one image, whose mask is what they covered.
TEST_F(TiledFillMessages, TransparentPiecesArriveAsOneImage) {
    TOV_VECTORFILL& picture = fill.GetVector();
    // The payload moves over before the type changes, so the vector fill starts with the tiling,
    // the picture area and the drawing set up for the colour bitmap.
    picture = fill.GetColorBitmap();
    fill.SetType(TovFillType::Vector);
    bool masked = false;
    port.script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        if (id == UDIMSG_IMAGE)
            masked = UDIIMGGetMask(static_cast<const UDI_IMAGE*>(payload)->image) != nullptr;
    };
    ASSERT_EQ(Render(true), UDIRC_OK);
    EXPECT_THAT(Drawn(), ElementsAre(UDIMSG_ADDCLIPPINGREGION, UDIMSG_IMAGE, UDIMSG_REMOVELASTCLIPPINGREGION));
    EXPECT_TRUE(masked);
}

// Only what the clip shows is composed: a shape that lies outside it has no pixels, while an opaque one just draws
// no piece.
TEST_F(TiledFillMessages, ATransparentPictureOutsideTheClipHasNoPixels) {
    // The clip begins at 200000 in both directions, beyond the right side of the box at 130000 and
    // its top at 90000.
    port.script.requests[UDIREQ_GETCLIPBOX] = [](void* answer, void*) {
        *static_cast<tagRECT*>(answer) = {200000, 300000, 300000, 200000};
        return int64_t{1};
    };
    for (const TovFillType type : {TovFillType::ColorBitmap, TovFillType::Vector}) {
        if (type == TovFillType::Vector) {
            TOV_VECTORFILL& picture = fill.GetVector();
            picture = fill.GetColorBitmap();
            fill.SetType(type);
        }
        EXPECT_EQ(Render(true), type == TovFillType::Vector ? UDIRC_FAILED : UDIRC_OK);
        EXPECT_THAT(Drawn(), ElementsAre(UDIMSG_ADDCLIPPINGREGION, UDIMSG_REMOVELASTCLIPPINGREGION));
    }
}

// Tiles can be turned over, and the lowest size has no edge one unit in; either way the clip comes off again.
TEST_F(TiledFillMessages, TilesOfAnySizeKeepTheClipBalanced) {
    for (const int32_t height : {-20000, INT32_MIN}) {
        fill.GetColorBitmap().tiling = {20000, height};
        // The result is not looked at, because the point is the balance of the clip messages
        // alone.
        Render(false);
        const std::vector<UDIMSG_TYPE> ids = Drawn();
        EXPECT_EQ(std::ranges::count(ids, UDIMSG_ADDCLIPPINGREGION),
                  std::ranges::count(ids, UDIMSG_REMOVELASTCLIPPINGREGION))
            << height;
    }
}

TEST_F(TiledFillMessages, ALargeTileOfNegativeSizeDrawsNothingAndSucceeds) {
    // A negative size gives a grid without pieces, which succeeds with the clip set and taken off
    // again. A size of zero gives no grid, and the fill fails before it has sent a message.
    const struct {
        int32_t width, height;
        UDI_RC result;
        std::vector<UDIMSG_TYPE> drawn;
    } cases[] = {
        {20000, -20000, UDIRC_OK, {UDIMSG_ADDCLIPPINGREGION, UDIMSG_REMOVELASTCLIPPINGREGION}},
        {-20000, 20000, UDIRC_OK, {UDIMSG_ADDCLIPPINGREGION, UDIMSG_REMOVELASTCLIPPINGREGION}},
        {20000, 0, UDIRC_NOMEMORY, {}},
    };
    for (const auto& c : cases) {
        fill.GetColorBitmap().tiling = {c.width, c.height};
        EXPECT_EQ(Render(true), c.result) << c.width << " x " << c.height;
        EXPECT_EQ(Drawn(), c.drawn) << c.width << " x " << c.height;
    }
}

TEST_F(TiledFillMessages, FailuresComeBackWithTheClipRemoved) {
    for (const bool large : {false, true}) {
        port.script.FailAt(UDIMSG_IMAGE, UDIRC_WRITEFAILED, 0);
        // Whole tiles hand on the port's own error, while pieces turn it into UDIRC_NOMEMORY.
        // Either way the fill stops at the first image and still takes the clip off.
        EXPECT_EQ(Render(large), large ? UDIRC_NOMEMORY : UDIRC_WRITEFAILED) << large;
        EXPECT_THAT(Drawn(), ElementsAre(UDIMSG_ADDCLIPPINGREGION, UDIMSG_IMAGE, UDIMSG_REMOVELASTCLIPPINGREGION))
            << large;
    }
    // A tile that the host does not draw draws nothing, and is no error.
    fill.GetColorBitmap().draw = RefuseTile;
    EXPECT_EQ(Render(false), UDIRC_OK);
    // Whole tiles do not get as far as the clip, while pieces set it before they find that there
    // is no picture.
    EXPECT_THAT(Drawn(), IsEmpty());
    EXPECT_EQ(Render(true), UDIRC_NOMEMORY);
    EXPECT_THAT(Drawn(), ElementsAre(UDIMSG_ADDCLIPPINGREGION, UDIMSG_REMOVELASTCLIPPINGREGION));

    // A uniform fill has no tiles to lay and is refused as a bad parameter.
    TOV_FILL uniform(CLR_COLORSPEC::MakeRGB(1, 2, 3));
    const VekCrv::RectanglePath path = VekCrv::BuildRectangle(kBox);
    const DISPATTRIB bundle(&uniform, nullptr);
    MATRIX matrix;
    EXPECT_EQ(RenderPatternFillViaRasterPort(&port, &port, path.size(), path.points.data(), path.types.data(), &bundle,
                                             &kBox, &matrix, 0),
              UDIRC_BADPARAM);
}

}  // namespace

namespace {

using namespace support;
using namespace testing;

// Columns 0 to 11, rising from 6 pixels at the left to 11 at the right. The slope makes a mirrored
// or misplaced tile show.
bool Stair(int x, int y) {
    return x < 12 && y < 6 + x / 2;
}

// A two-colour tile too large to render whole lands where the repeated tile does, in the fill's two colours.
TEST(TwoColorTiles, InPiecesShowTheRepeatedTile) {
    TOV_FILL fill =
        MakeMonoBitmapFill(TovFillType::MonoBitmap, 20, 20, Stair,
                           {PixelGrid::Length(50), PixelGrid::Length(50), 0, 0, 50, TOV_TILING::kOffsetColumns});
    TOV_MONOBMPFILL& bitmap = fill.GetMonoBitmap();
    bitmap.foreground = CLR_COLORSPEC::MakeRGB(200, 0, 0);
    bitmap.background = CLR_COLORSPEC::MakeRGB(0, 0, 200);
    const DISPATTRIB bundle(&fill, nullptr);
    const tagRECT box = PixelGrid::Rect(10, 10, 230, 190);
    const VekCrv::RectanglePath path = VekCrv::BuildRectangle(box);
    // Turned, the one-bit pieces show seams of the background colour along their edges on a raster port.
    const MATRIX matrix = TamMath::ConstructTranslationMatrix(PixelGrid::Length(7), PixelGrid::Length(-3));

    RasterPort whole(240, 200), pieces(240, 200);
    const vek::RasterPtr tile(CBMP_CopyMonoTilingBitmapToRImage(bitmap.bitmap, kRasterMono, kRasterTiled));
    ASSERT_EQ(RenderBitmapFillChunks(&bundle, whole, tile.get(), path.size(), path.points.data(), path.types.data(),
                                     &box, &matrix, 0),
              UDIRC_OK);
    RenderBitmapPatternFill(&bundle, pieces, path.size(), path.points.data(), path.types.data(), &box, &matrix);

    const Picture expected = whole.Result(), drawn = pieces.Result();
    int differ = 0, red = 0, blue = 0;
    for (int y = 12; y < 188; ++y) {
        for (int x = 12; x < 228; ++x) {
            differ += ColorDistance(expected.At(x, y), drawn.At(x, y)) > 60;
            red += drawn.At(x, y) == Rgba{200, 0, 0};
            blue += drawn.At(x, y) == Rgba{0, 0, 200};
        }
    }
    // Only pixels along the edges of the bitmap's pixels may differ, where the two resample it differently.
    EXPECT_LT(differ, 216 * 176 / 20);
    // The stair covers 102 of the bitmap's 400 pixels, about a quarter of the 38016 compared here,
    // so over 9000 could show each colour. The lower limit allows for the mixed colours along
    // edges.
    EXPECT_GT(red, 3000);
    EXPECT_GT(blue, 3000);
    EXPECT_EQ(drawn.At(5, 5), (Rgba{255, 255, 255}));
}

}  // namespace

namespace {

using namespace support;

// A colour bitmap that no host draws shows the image of its temporary file.
TEST(PatternTileImages, ComeFromTheTemporaryFileWithoutAHostDrawing) {
    TOV_FILL fill = MakeFill(TovFillType::ColorBitmap);
    TOV_VECTORFILL& picture = fill.GetColorBitmap();
    picture.tiling = {PixelGrid::Length(20), PixelGrid::Length(20)};
    picture.tempFile = TMPRegisterPrivateData(ImageOf(Picture(4, 4, {200, 30, 60})).release());
    const DISPATTRIB bundle(&fill, nullptr);
    const tagRECT box = PixelGrid::Rect(4, 4, 60, 60);
    const VekCrv::RectanglePath path = VekCrv::BuildRectangle(box);
    MATRIX identity;
    RasterPort port(64, 64);
    EXPECT_EQ(RenderPatternFillViaRasterPort(port, port, path.size(), path.points.data(), path.types.data(), &bundle,
                                             &box, &identity, 0),
              UDIRC_OK);
    const Picture drawn = port.Result();
    EXPECT_LE(ColorDistance(drawn.At(30, 30), {200, 30, 60}), 2);
    EXPECT_EQ(drawn.At(1, 1), (Rgba{255, 255, 255}));
    fill.FreeMemoryAndClear();
}

}  // namespace

namespace {

using namespace support;

TEST(TileDeviceSize, ComesFromTheMappingTheReportedSizeOrAHundredAndTwentyDpi) {
    RasterPort raster(64, 64);
    EXPECT_EQ(GetTileDeviceSize(raster, PixelGrid::Rect(0, 0, 20, 10)), (tagSIZE{20, 10}));
    // An empty rectangle still gets one pixel in each direction, so no tile has a size of zero.
    EXPECT_EQ(GetTileDeviceSize(raster, {0, 0, 0, 0}), (tagSIZE{1, 1}));
    EXPECT_NEAR(VekGfx::tiles::GetDeviceExtent(raster, {double(PixelGrid::Length(7.5)), 0.0}).x, 7.5, 1e-9);

    RecordingBackEnd reported;
    // The port's answer is taken as it is, whatever the rectangle.
    reported.script.AnswerWith(UDIREQ_BITMAPDEVSIZE, tagSIZE{33, 44});
    EXPECT_EQ(GetTileDeviceSize(&reported, {0, 100, 100, 0}), (tagSIZE{33, 44}));

    RecordingBackEnd silent;
    // Answering 0 refuses the request, which leaves 120 pixels an inch: 508000 units are two
    // inches and so 240 pixels. A port that is null goes the same way, and 2540 units, or 1.2
    // pixels, become 1.
    silent.script.Answer(UDIREQ_BITMAPDEVSIZE, 0);
    EXPECT_EQ(GetTileDeviceSize(&silent, {0, 254'000, 508'000, 0}), (tagSIZE{240, 120}));
    EXPECT_EQ(GetTileDeviceSize(nullptr, {0, 2540, 2540, 0}), (tagSIZE{1, 1}));
}

// A renderer that cannot mirror tiles gets a fill of doubled tiles in their place, which looks the same.
TEST(MirroredTileFill, SimulatedLooksLikeTheMirroredOriginal) {
    constexpr tagRECT kArea{10 * PixelGrid::kPixel, 110 * PixelGrid::kPixel, 150 * PixelGrid::kPixel,
                            5 * PixelGrid::kPixel};
    // Lopsided in both directions, so that every mirror shows.
    const Picture tile = DrawPicture(8, 6, [](int x, int y) {
        // At x = 7 the green of 280 wraps to 24, which still differs from the 240 beside it.
        return x < 2 && y < 3 ? kRed : x >= 5 && y == 5 ? kBlue : Rgba{0, uint8_t(40 * x), uint8_t(30 * y)};
    });
    const auto draw = [&](const TOV_FILL& fill) {
        RasterPort port(160, 120);
        const VekCrv::RectanglePath path = VekCrv::BuildRectangle(kArea);
        const DISPATTRIB bundle(&fill, nullptr);
        MATRIX matrix = TamMath::ConstructRotationMatrix(0.2);
        EXPECT_EQ(RenderPatternFillViaRasterPort(port, port, path.size(), path.points.data(), path.types.data(),
                                                 &bundle, &kArea, &matrix, 0),
                  UDIRC_OK);
        return port.Result();
    };
    for (const uint16_t mirror : {TOV_TILING::kMirrorX, TOV_TILING::kMirrorY, TOV_TILING::kMirrorBoth}) {
        SCOPED_TRACE(mirror);
        TOV_FILL original = MakeFill(TovFillType::ColorBitmap);
        TOV_VECTORFILL& picture = *original.GetPicture();
        picture.tempFile = TMPRegisterPrivateData(ImageOf(tile).release());
        picture.tiling = {PixelGrid::Length(32), PixelGrid::Length(24), 0, 0, 0, mirror};
        picture.mappingRect = kPictureArea;
        TOV_FILL simulated;
        ASSERT_EQ(GFXSimulateMirroredPattern(&simulated, &original, 0), 1);
        // The doubled tile carries no mirror flag, or the renderer would mirror it a second time.
        EXPECT_EQ(GFXIsMirroredPattern(&simulated, false), 0);
        EXPECT_TRUE(PicturesMatch(draw(simulated), draw(original), {.levels = 8, .radius = 1, .outliers = 0.01}));
        simulated.FreeMemoryAndClear();
        original.FreeMemoryAndClear();
    }
}

// A clip box whose sides run backwards is taken with both of them negated, even the lowest coordinate.
TEST(FillChunkGeometry, NegatesAClipBoxThatRunsBackwards) {
    constexpr tagRECT kBox{-50000, 40000, 0, 0};
    // A left side greater than the right marks a box that runs backwards. From 30000 and 10000
    // come -30000 and -10000. The negative of INT32_MIN does not fit in 32 bits, but the fill's
    // box ends at 0 and so cuts it off. The last clip lands at 10000 to 20000, right of the fill,
    // and leaves nothing visible.
    const struct {
        tagRECT clip;
        bool empty;
        tagRECT visible;
    } cases[] = {
        {{30000, 30000, 10000, 10000}, false, {-30000, 30000, -10000, 10000}},
        {{40000, 20000, INT32_MIN, 0}, false, {-40000, 20000, 0, 0}},
        {{-10000, 30000, -20000, 10000}, true, {}},
    };
    for (const auto& c : cases) {
        RecordingBackEnd port;
        port.script.AnswerWith(UDIREQ_GETCLIPBOX, c.clip);
        port.script.Answer(UDIREQ_BITMAPDEVSIZE, 0);
        const VekGfx::tiles::ChunkGeometry geometry =
            VekGfx::tiles::ComputeFillChunkGeometry({1000, 1000}, port, kBox, {}, false);
        EXPECT_EQ(geometry.empty, c.empty) << c.clip.left;
        if (!c.empty) {
            EXPECT_EQ(geometry.visible.left, c.visible.left) << c.clip.left;
            EXPECT_EQ(geometry.visible.bottom, c.visible.bottom) << c.clip.left;
        }
    }
}

}  // namespace
