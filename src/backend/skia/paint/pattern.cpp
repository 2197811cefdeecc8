// The fills that repeat a tile. Each becomes one image, which a shader repeats from the left-bottom corner of the box.
#include <algorithm>
#include <cmath>
#include <vector>

#include "backend/skia/effects/color_filters.h"
#include "backend/skia/effects/shaders.h"
#include "backend/skia/image/bitmaps.h"
#include "backend/skia/paint/colors.h"
#include "backend/skia/skia_glue.h"
#include "include/core/SkCanvas.h"
#include "include/core/SkColorFilter.h"
#include "include/core/SkImage.h"
#include "include/core/SkSurface.h"
#include "port/send.h"
#include "render/fill/tiles/picture_tile.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/drawing_utilities.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/fill/mono_tile.h"
#include "vekgfx/image/handle.h"
#include "vekgfx/port/factory.h"
#include "vekplatform/dc/skia_utility.h"
#include "vekplatform/host/scope_exit.h"
#include "vekplatform/io/temp_file.h"
#include "vekplatform/raster/image.h"

using namespace VekGfx;

namespace {

// Measured in device pixels. CreatePatternShader multiplies it by pixelLength to reach the units
// of the tiling, so at 10 units a pixel the seam is 20 units wide.
constexpr double kSeamPixels = 2;

// With this many tiles open on the thread, the next one is refused and its fill gets no image,
// which ends recursion that the comparison in MayOpenTile does not recognise.
constexpr size_t kMaxTileNesting = 8;

/// The pictures that this thread is drawing, one within the other.
thread_local std::vector<const TOV_VECTORFILL*> openTiles;

/// A pattern from a file may be filled with itself.
bool MayOpenTile(const TOV_VECTORFILL& picture) {
    // Pictures are compared by content and not by address, since a nested fill may hold its own
    // copy of the same record. A picture without data matches nothing, so only the depth limit
    // stops it.
    return openTiles.size() < kMaxTileNesting && std::ranges::none_of(openTiles, [&](const TOV_VECTORFILL* open) {
               return picture.data && open->data == picture.data && open->draw == picture.draw &&
                      open->tempFile == picture.tempFile && open->mappingRect == picture.mappingRect;
           });
}

SkTileMode TileMode(bool mirrored) {
    return mirrored ? SkTileMode::kMirror : SkTileMode::kRepeat;
}

// The image may have any pixel size, because the local matrix stretches it over one tile of the
// tiling. An image 100 pixels wide for a tile of 300 units gets a scale of 3, and one that
// LimitArea reduced to 50 pixels gets 6 and covers the same area.
sk_sp<SkShader> RepeatTile(const SkImage& tile, const TOV_TILING& tiling, const SkSamplingOptions& sampling) {
    const SkMatrix toTile = SkMatrix::Scale(static_cast<float>(tiling.width) / static_cast<float>(tile.width()),
                                            static_cast<float>(tiling.height) / static_cast<float>(tile.height()));
    return tile.makeShader(TileMode(tiling.MirrorsX()), TileMode(tiling.MirrorsY()), sampling, toTile);
}

/// `size`, reduced in proportion to at most `maxPixels`.
tagSIZE LimitArea(tagSIZE size, int64_t maxPixels) {
    // The root spreads the reduction over both sides. For 4000 by 1000 and a limit of 1,000,000
    // the quotient is 0.25 and the scale 0.5, which gives 2000 by 500. A side of zero makes the
    // quotient infinite, and the scale stays 1.
    const double scale = std::min(1.0, std::sqrt(static_cast<double>(maxPixels) / size.cx / size.cy));
    const auto side = [&](int32_t pixels) {
        // The lower bound keeps a thin tile from vanishing. The upper one matters when the other
        // side was raised to 1: with a limit of 1,000,000, a size of 1 by 4,000,000 scales to 0.5
        // by 2,000,000 and ends as 1 by 1,000,000.
        return static_cast<int32_t>(std::clamp(pixels * scale, 1.0, static_cast<double>(maxPixels)));
    };
    return {side(size.cx), side(size.cy)};
}

}  // namespace

// Works in stages: MakeTileImage supplies one tile, RepeatTile spreads it in the units of the
// tiling, an optional transparency turns it into coverage, and the placement brings it to the
// caller's space. Null means that there is no tile, and ApplyTransparency then leaves its shader
// as it was.
sk_sp<SkShader> CSkiaGlue::CreatePatternShader(const TOV_FILL& fill, const MATRIX* patternMatrix, const tagRECT& box,
                                               const SkMatrix& callerMatrix, const BITMAP_LENS* transparency) {
    // Request reports this flag through kReqIsPatternTile, so it has to be set before the tile is
    // drawn.
    const vek::ScopedValue inTile(m_inPatternTile, true);
    const sk_sp<SkImage> tile = MakeTileImage(fill, transparency != nullptr);
    if (!tile)
        return nullptr;

    const TOV_TILING& tiling = *fill.GetTOVTiling();
    const bool smooth = fill.GetType() == TovFillType::Vector && m_params->antiAliasing;
    // Default options sample the nearest pixel, so bitmap tiles, and vector tiles without
    // anti-aliasing, keep hard pixel edges. Smooth vector tiles are filtered, linearly as coverage
    // and with a cubic as colour.
    const SkSamplingOptions sampling = !smooth        ? SkSamplingOptions()
                                       : transparency ? SkSamplingOptions(SkFilterMode::kLinear)
                                                      : SkSamplingOptions(SkCubicResampler::Mitchell());
    sk_sp<SkShader> tiles = RepeatTile(*tile, tiling, sampling);
    // An alpha-only tile, such as the one that MakeTwoColourBitmapImage makes for a transparency,
    // already holds its coverage in alpha. Other tiles hold it as brightness, which must be
    // converted first.
    if (transparency)
        tiles = skia::MakeTransparencyShader(std::move(tiles), *transparency, !tile->isAlphaOnly());

    const MATRIX pattern = patternMatrix ? *patternMatrix : MATRIX();
    // An SkMatrix product applies its right factor first, so the tiles are placed at the corner of
    // the box and by the pattern matrix before callerMatrix acts on them.
    const SkMatrix placement = callerMatrix * SkiaUtility::MATRIXToSkMatrix(
                                                  TamMath::ConstructTranslationMatrix(box.left, box.bottom) * pattern);
    if (tiling.rowOffset == 0)
        return skia::MakePatternWrapShader(std::move(tiles), placement);

    // Stays empty for upright tiles and for those with hard edges. Only smooth tiles that are
    // skewed or rotated ask for a seam.
    std::optional<float> seamWidth;
    if (smooth && pattern.IsSkewedOrRotated(0))
        seamWidth = static_cast<float>(kSeamPixels * m_mapping.pixelLength);
    return skia::MakeOffsetTileShader(std::move(tiles), static_cast<float>(tiling.width),
                                      static_cast<float>(tiling.height), tiling.rowOffset, tiling.OffsetsColumns(),
                                      seamWidth, placement);
}

// Chooses the route by kind of fill. Two-colour bitmaps are converted directly, other bitmaps go
// through MakeBitmapFillImage, and vector pictures are drawn by a port of their own. A fill that
// is neither a two-colour bitmap nor has a picture gives null.
sk_sp<SkImage> CSkiaGlue::MakeTileImage(const TOV_FILL& fill, bool transparency) {
    if (fill.IsMonoBitmap())
        return MakeTwoColourBitmapImage(fill.GetMonoBitmap(), transparency);
    const TOV_VECTORFILL* picture = fill.GetPicture();
    if (!picture)
        return nullptr;
    if (fill.GetType() != TovFillType::Vector)
        return MakeBitmapFillImage(*picture, transparency);
    // A vector tile is drawn at the size that it has on the device, so that it is as sharp as the
    // output, unless that exceeds kMaxTilePixels.
    const tagSIZE size = m_mapping.DeviceSize(picture->tiling.width, picture->tiling.height);
    return RenderTileThroughPort(*picture, LimitArea(size, kMaxTilePixels), TileContent::Vector, transparency);
}

sk_sp<SkImage> CSkiaGlue::MakeTwoColourBitmapImage(const TOV_MONOBMPFILL& pattern, bool transparency) const {
    const vek::RasterPtr gray(CBMP_CopyMonoTilingBitmapToRImage(pattern.bitmap, kRasterGray, kRasterSingleTile));
    const sk_sp<SkImage> levels =
        gray ? skia::RasterToBitmap({gray.get()}, {m_params->colorType, GetColorContext(), true, /*grayAsAlpha=*/true})
             : nullptr;
    if (!levels)
        return nullptr;
    // For a transparency just the alpha of the two colours is kept. The A8 format is also what
    // tells CreatePatternShader not to derive coverage from brightness again.
    const sk_sp<SkSurface> tile = SkSurfaces::Raster(
        transparency ? SkImageInfo::MakeA8(levels->dimensions())
                     : SkImageInfo::Make(levels->dimensions(), static_cast<SkColorType>(m_params->colorType),
                                         kOpaque_SkAlphaType));
    if (!tile)
        return nullptr;

    // The channel order is fixed and not the port's, since Skia itself converts an SkColor to the
    // order of the surface.
    const auto tileColor = [&](const CLR_COLORSPEC& color) {
        return skia::ColourSpecToSkColor(color, SK_AlphaOPAQUE, UDI_SKIA_PARAM::ColorType::Bgra, transparency,
                                         GetColorContext());
    };
    SkPaint paint;
    // Stores what the filter yields, alpha included, without blending it with the surface.
    paint.setBlendMode(SkBlendMode::kSrc);
    paint.setShader(levels->makeShader(SkSamplingOptions()));
    paint.setColorFilter(skia::MakeTwoColourFilter(tileColor(pattern.foreground), tileColor(pattern.background)));
    tile->getCanvas()->drawPaint(paint);
    return tile->makeImageSnapshot();
}

sk_sp<SkImage> CSkiaGlue::MakeBitmapFillImage(const TOV_VECTORFILL& picture, bool transparency) {
    // The duplicate is owned here and lasts until the tile is made, as `level` refers to the
    // image.
    const udi::ImagePtr image(UDIIMGDuplicateHandle(AnyGetImageHandle(TMPGetPrivateData(picture.tempFile))));
    const tagSIZE tileSize = m_mapping.DeviceSize(picture.tiling.width, picture.tiling.height);
    const skia::MaskedRaster level = skia::LevelFor(image.get(), tileSize.cx);
    const bool hostDraws = picture.draw || m_callbacks.drawVector;
    // A fill played from a file names its picture by an item that the host draws, and has no image of its own.
    if (!level.image)
        return hostDraws && picture.data ? RenderTileThroughPort(picture, LimitArea(tileSize, kMaxTilePixels),
                                                                 TileContent::Picture, transparency)
                                         : nullptr;

    IUDI& top = *GetTopPort();
    // Tint and wireframe filters act on what is drawn through a port, so a direct copy of the
    // pixels would miss them. A tile for a transparency ignores them.
    const bool recolored = !transparency && (top.GetFilter(UDIPORT_TINT) || top.GetFilter(UDIPORT_WIREFRAMEFILTER));
    if (!recolored && (!hostDraws || skia::HasDevicePixels(level.image)))
        return skia::RasterToBitmap(level, {m_params->colorType, GetColorContext(), true, transparency});
    // Takes the pixel size of the chosen level, not the device size, and leaves it to RepeatTile
    // to fit the result to the tiling.
    const tagSIZE size{RIPGetWidth(level.image), RIPGetHeight(level.image)};
    // A mask leaves holes in the tile, as a vector pattern does.
    return RenderTileThroughPort(hostDraws ? picture : DrawnByEngine(picture, image.get()), size,
                                 level.mask ? TileContent::MaskedPicture : TileContent::Picture, transparency);
}

sk_sp<SkImage> CSkiaGlue::RenderTileThroughPort(const TOV_VECTORFILL& picture, tagSIZE size, TileContent content,
                                                bool transparency) {
    using AlphaType = UDI_SKIA_PARAM::AlphaType;
    // Must come before the picture is entered in the list, or it would find itself there and be
    // refused.
    if (!MayOpenTile(picture))
        return nullptr;
    openTiles.push_back(&picture);
    // Removes the entry on every way out, including the early returns below. One left behind would
    // block this picture for the rest of the thread's life.
    const vek::ScopeExit close([] { openTiles.pop_back(); });

    const bool opaque = content == TileContent::Picture && !transparency;
    UDI_SKIA_PARAM params = *m_params;
    params.alphaType = opaque ? AlphaType::Opaque : AlphaType::Premultiplied;
    const sk_sp<SkSurface> surface = SkSurfaces::Raster(SkImageInfo::Make(
        size.cx, size.cy, static_cast<SkColorType>(params.colorType), static_cast<SkAlphaType>(params.alphaType)));
    if (!surface)
        return nullptr;
    // In a transparency, white is full coverage, so parts that the picture leaves bare get the
    // start percentage. A colour tile with holes starts transparent to let the background through,
    // and an opaque one, which cannot store alpha, starts black.
    surface->getCanvas()->clear(transparency ? SK_ColorWHITE : opaque ? SK_ColorBLACK : SK_ColorTRANSPARENT);

    // The copied parameters still describe the outer port. Source rectangle, size, canvas and
    // surface are replaced so that mappingRect fills the tile, and the raster is cleared because
    // the surface takes its place.
    params.sourceRect = picture.mappingRect;
    params.noFlip = false;
    params.callbacks = m_callbacks;
    params.raster = nullptr;
    params.width = size.cx;
    params.height = size.cy;
    params.canvas = surface->getCanvas();
    params.surface = surface;
    udi::PortPtr port(UDICreatePort(UDIPORT_SKIA, &params, udi::PortColorContext(GetColorContext())));
    if (!port)
        return nullptr;
    Send<UDIMSG_ADDFILTERINGTOTILEPORT>(*GetTopPort(), *port);

    // Soft edges along the border of a drawn tile would show as a grid; a picture's pixels are already whole.
    const bool snapped = content == TileContent::Vector && params.antiAliasing;
    if (snapped)
        Send<UDIMSG_PUSHSNAPMODE>(*port, 1);
    DrawPatternContent(*port, picture, m_callbacks);
    if (snapped)
        Send<UDIMSG_POPSNAPMODE>(*port);
    // The port is closed before the snapshot, so that whatever it finishes on closing is part of
    // the image.
    port.reset();
    return surface->makeImageSnapshot();
}
