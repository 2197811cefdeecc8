// Mirrored tiles made from plain ones: the tile beside its mirror images, in one tile twice as large.
#include "vekgfx/fill/mirrored_tiles.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "port/brackets.h"
#include "port/guarded.h"
#include "render/fill/tiles/tiles.h"
#include "vekgfx/core/drawing_utilities.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/displaylist/params.h"
#include "vekgfx/fill/mono_tile.h"
#include "vekgfx/image/create.h"
#include "vekgfx/image/drawing.h"
#include "vekgfx/image/handle.h"
#include "vekgfx/image/levels.h"
#include "vekgfx/port/factory.h"
#include "vekgfx/port/playback.h"
#include "vekplatform/io/byte_writer.h"
#include "vekplatform/io/temp_file.h"
#include "vekplatform/memory/block.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/dib.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/render_state.h"
#include "vekplatform/raster/transform.h"

namespace VekGfx::tiles {
namespace {

// The record that a simulated picture names: zeros, then what it holds and where.
struct MirroredTile {
    // The fields fill the end of the record exactly: 560 bytes of zeros, 4 for the kind, 4 for the
    // file and 16 for the rectangle make 584.
    static constexpr size_t kSize = 584;
    static constexpr size_t kKindOffset = 560;
    // The two kinds tell `DrawMirroredTile` whether the temporary file holds an image or a
    // recording.
    static constexpr uint32_t kImage = 9;
    static constexpr uint32_t kRecording = 10;

    uint32_t kind = 0;
    // Only names the file. The fill that carries the record holds the file through its own
    // `tempFile`.
    uint32_t tempFile = 0;
    tagRECT mapping{};
};

// The caller owns the returned memory; null means that it could not be allocated or locked.
HMEM NewMirroredTileRecord(const MirroredTile& tile) {
    vek::ByteWriter writer;
    writer.Zeros(MirroredTile::kKindOffset);
    writer.U32(tile.kind).U32(tile.tempFile);
    // `ReadMirroredTileRecord` copies these 16 bytes straight into a tagRECT, so the order must
    // stay left, top, right, bottom.
    writer.I32(tile.mapping.left).I32(tile.mapping.top).I32(tile.mapping.right).I32(tile.mapping.bottom);
    HMEM handle = MEMMANAlloc(MirroredTile::kSize);
    const vek::LockedBlock block(handle);
    if (!block || block.bytes().size() < writer.size()) {
        MEMMANFree(handle);
        return nullptr;
    }
    std::ranges::copy(writer.bytes(), block.bytes().begin());
    return handle;
}

std::optional<MirroredTile> ReadMirroredTileRecord(HMEM handle) {
    const vek::LockedBlock block(handle);
    // The full size is required before anything is read, because the last field ends at byte 584.
    // The kind is not judged here; that is left to `DrawMirroredTile`.
    if (!block || block.bytes().size() < MirroredTile::kSize)
        return std::nullopt;
    MirroredTile tile;
    const uint8_t* at = block.bytes().data() + MirroredTile::kKindOffset;
    std::memcpy(&tile.kind, at, 4);
    std::memcpy(&tile.tempFile, at + 4, 4);
    std::memcpy(&tile.mapping, at + 8, sizeof(tagRECT));
    return tile;
}

// The tiling of the simulation: twice the size where the source mirrors, without mirrors or offset.
TOV_TILING DoubledTiling(TOV_TILING tiling) {
    // The doubled side is computed in 64 bits and clamped, so a very large tile ends at the
    // int32_t limit instead of wrapping to a negative size.
    if (tiling.MirrorsX())
        tiling.width = vek::Saturate<int32_t>(int64_t{tiling.width} * 2);
    if (tiling.MirrorsY())
        tiling.height = vek::Saturate<int32_t>(int64_t{tiling.height} * 2);
    tiling.rowOffset = 0;
    // The mirror images are now part of the tile itself. Flags left set would mirror the doubled
    // tile once more.
    tiling.flags &= ~TOV_TILING::kMirrorBoth;
    return tiling;
}

// Needs the tiling of the source, as `DoubledTiling` clears the flags that are tested here. The
// left and bottom edges stay fixed: a rectangle from 100 to 300 across becomes 2 * 300 - 100 = 500
// on the right, twice as wide.
tagRECT DoubledRect(tagRECT rect, const TOV_TILING& tiling) {
    if (tiling.MirrorsX())
        rect.right = vek::Saturate<int32_t>(2 * int64_t{rect.right} - rect.left);
    if (tiling.MirrorsY())
        rect.top = vek::Saturate<int32_t>(2 * int64_t{rect.top} - rect.bottom);
    return rect;
}

// `result` must be a different object from `source`, because it is cleared before the source's
// tiling and rectangles are read for the last time. It is not touched until every step that can
// fail has succeeded.
bool MakeMirroredBitmapArea(TOV_VECTORFILL& result, const TOV_VECTORFILL& source) {
    const UDIIMG* image = AnyGetImageHandle(TMPGetPrivateData(source.tempFile));
    const _RIMAGE* tile = image ? UDIIMGGetBaseImage(image) : nullptr;
    if (!tile)
        return false;
    vek::RasterPtr mirrored(BuildMirroredTileImage(tile, source.tiling.MirrorsX(), source.tiling.MirrorsY()));
    if (!mirrored)
        return false;
    udi::ImagePtr handle(UDIIMGCreateFromPEXIMG(mirrored.get(), nullptr));
    if (!handle)
        return false;
    // The image handle owns the raster now.
    static_cast<void>(mirrored.release());
    vek::ScopedTempFile file(TMPRegisterPrivateData(handle.get()));
    if (!file.id())
        return false;
    const MirroredTile record{MirroredTile::kImage, file.id(), DoubledRect(source.mappingRect, source.tiling)};
    HMEM data = NewMirroredTileRecord(record);
    if (!data)
        return false;
    // The image stays reachable through the registered file, which passes to `result` below, so
    // the local pointer gives it up.
    static_cast<void>(handle.release());
    result.Clear();
    result.tiling = DoubledTiling(source.tiling);
    result.mappingRect = record.mapping;
    result.contentRect = DoubledRect(source.contentRect, source.tiling);
    // The fill draws itself through this callback, which finds the file and the mapping rectangle
    // in the record stored as `data`.
    result.draw = DrawMirroredTile;
    result.data = data;
    result.tempFile = file.Release();
    return true;
}

bool MakeMirroredVectorArea(TOV_VECTORFILL& result, const TOV_VECTORFILL& source, int classicRecording) {
    const TOV_TILING& tiling = source.tiling;
    // The scoped file removes the recording again if the record cannot be made; `Release` at the
    // end hands it to `result`.
    vek::ScopedTempFile file(RecordMirroredVectorTile(source.tempFile, source.mappingRect, tiling.MirrorsX(),
                                                      tiling.MirrorsY(), classicRecording));
    if (!file.id())
        return false;
    const MirroredTile record{MirroredTile::kRecording, file.id(), DoubledRect(source.mappingRect, tiling)};
    HMEM data = NewMirroredTileRecord(record);
    if (!data)
        return false;
    result.Clear();
    result.tiling = DoubledTiling(tiling);
    result.mappingRect = record.mapping;
    result.contentRect = DoubledRect(source.contentRect, tiling);
    result.draw = DrawMirroredTile;
    result.data = data;
    result.tempFile = file.Release();
    return true;
}

bool MakeMirroredMonoBitmap(TOV_MONOBMPFILL& result, const TOV_MONOBMPFILL& source) {
    // The steps are chained through null, so a failed copy or a failed mirroring ends in a null
    // `packed` and one common exit.
    const vek::RasterPtr tile(CBMP_CopyMonoTilingBitmapToRImage(source.bitmap, kRasterMono, kRasterTiled));
    const vek::RasterPtr mirrored(
        tile ? BuildMirroredTileImage(tile.get(), source.tiling.MirrorsX(), source.tiling.MirrorsY()) : nullptr);
    HMEM packed = mirrored ? PackTileAsDIB(mirrored.get()) : nullptr;
    if (!packed)
        return false;
    result.Clear();
    // The bitmap holds just one bit per pixel, so both colours and the screen must be carried over
    // separately.
    result.foreground = source.foreground;
    result.background = source.background;
    result.screen = source.screen;
    result.tiling = DoubledTiling(source.tiling);
    result.bitmap = packed;
    // The packed bitmap was allocated for this fill, which therefore has to free it.
    result.ownsBitmap = true;
    return true;
}

}  // namespace

// Returns a new image that the caller owns, or null. It is twice as large along each mirrored axis
// and a plain copy if neither axis is mirrored.
_RIMAGE* BuildMirroredTileImage(const _RIMAGE* tile, bool mirrorX, bool mirrorY) {
    const int32_t width = RIPGetWidth(tile);
    const int32_t height = RIPGetHeight(tile);
    if (width < 1 || height < 1)
        return nullptr;
    const bool single = !mirrorX && !mirrorY;
    vek::RasterPtr image(RIPCreateCompatibleImageEx(tile, mirrorX ? 2 * width : width, mirrorY ? 2 * height : height,
                                                    single ? kRasterSingleTile : kRasterTiled));
    if (!image)
        return nullptr;
    const auto place = [&](int32_t x, int32_t y, bool mirror, bool flip) {
        // Edges are inclusive. For an 8 by 8 tile the copy at x = 8 covers {8, 7, 15, 0}. After
        // mirroring, its column 8 + i shows source column 7 - i, so columns 7 and 8 are equal and
        // the picture continues across the join.
        const tagRECT quadrant{x, y + height - 1, x + width - 1, y};
        // The tile is copied first and then turned over in place, within its quadrant only, so the
        // quadrants finished earlier are not disturbed.
        return RIPConvertImageToImage(nullptr, image.get(), x, y, width, height, tile, 0, 0) &&
               (!mirror || RIPMirrorImage(image.get(), &quadrant)) && (!flip || RIPFlipImage(image.get(), &quadrant));
    };
    // The corner quadrant is needed only when both axes are mirrored, and it is turned over both
    // ways.
    if (!place(0, 0, false, false) || (mirrorX && !place(width, 0, true, false)) ||
        (mirrorY && !place(0, height, false, true)) || (mirrorX && mirrorY && !place(width, height, true, true)))
        return nullptr;
    return image.release();
}

HMEM PackTileAsDIB(const _RIMAGE* tile) {
    static constexpr int32_t kLargestPackedSide = 256;
    static constexpr int32_t kPackedSideStep = 32;
    const auto packedSide = [](int32_t side) {
        // Caps the side at 256 and rounds it up to a multiple of 32: 20 becomes 32, 100 becomes
        // 128 and 300 becomes 256. A side of 0 stays 0 and is rejected below.
        return (std::min(side, kLargestPackedSide) + kPackedSideStep - 1) / kPackedSideStep * kPackedSideStep;
    };
    const int32_t width = packedSide(RIPGetWidth(tile));
    const int32_t height = packedSide(RIPGetHeight(tile));
    if (width < 1 || height < 1)
        return nullptr;
    vek::RasterPtr image(RIPCreateCompatibleImageEx(tile, width, height, kRasterSingleTile));
    const vek::RenderStatePtr state(RIPCreateRS());
    if (!image || !state)
        return nullptr;
    // The tile is stretched to the packed size rather than padded, so it still repeats without a
    // gap. Nearest-pixel sampling picks existing pixels and does not blend the two colours.
    RIPSetStretchMode(state.get(), kStretchNearest);
    if (!RIPStretchBlitInContext(state.get(), image.get(), tile) || !RIPFlipImage(image.get()))
        return nullptr;

    // Rows of a DIB are padded to 4 bytes. A width of 128 gives 4 * 4 = 16 bytes, and 128 such
    // rows give 2048.
    const uint32_t stride = (static_cast<uint32_t>(width) + 31) / 32 * 4;
    BITMAPINFOHEADER header;
    header.biWidth = width;
    header.biHeight = height;
    header.biBitCount = 1;
    header.biSizeImage = stride * static_cast<uint32_t>(height);
    vek::ByteWriter writer;
    vek::WriteDibHeader(writer, header);
    // The palette of a one-bit DIB has two entries, here black for 0 and white for 1.
    writer.U32(0).U32(0xFFFFFFFF);
    // Reserves the space for the pixels, so that the buffer already has its final size when the
    // image is copied into it.
    writer.Zeros(header.biSizeImage);
    std::vector<uint8_t> packed = writer.Take();
    if (!RIPCopyImagetoDIB(state.get(), image.get(), packed))
        return nullptr;
    HMEM handle = MEMMANAlloc(packed.size());
    const vek::LockedBlock block(handle);
    if (!block || block.bytes().size() < packed.size()) {
        MEMMANFree(handle);
        return nullptr;
    }
    std::ranges::copy(packed, block.bytes().begin());
    return handle;
}

TMPFILEID RecordMirroredVectorTile(TMPFILEID source, const tagRECT& mapping, bool mirrorX, bool mirrorY,
                                   int classicRecording) {
    TMPFILEID id = 0;
    UDI_BUDI_PORT_PARAM params;
    params.stream = TMPCreateTmpFile(id);
    // Takes charge of the new file before the first test, so each early return also disposes of
    // it.
    vek::ScopedTempFile file(id);
    if (!params.stream)
        return 0;
    params.coordinateForm = classicRecording ? UDI_BUDI_PORT_PARAM::kCoordinates32 : UDI_BUDI_PORT_PARAM::kTagged64;
    udi::PortPtr recorder(UDICreatePort(UDIPORT_RECORDER, &params, udi::PortColorContext(ColorSystem::ColorContext())));
    if (!recorder)
        return 0;

    // Opens the source recording afresh on every call, since it is played up to four times.
    const auto play = [&] {
        return UDIPlayBUDIFile(recorder.get(), TMPOpenTmpFile(source), nullptr, nullptr, nullptr, nullptr, nullptr) ==
               UDIRC_OK;
    };
    // Each copy is the tile reflected about the far edge of the area that it covers.
    const auto playReflected = [&](bool acrossX, bool acrossY) {
        MATRIX reflection;
        if (acrossX) {
            // Maps x to 2 * right - x. With a right edge of 1000, x = 250 lands on 1750, so a tile
            // from 0 to 1000 fills 1000 to 2000, the area that `DoubledRect` adds. The product is
            // formed in double and cannot overflow.
            reflection.m11 = -1;
            reflection.dx = 2.0 * mapping.right;
        }
        if (acrossY) {
            reflection.m22 = -1;
            reflection.dy = 2.0 * mapping.top;
        }
        ScopedTransform transform(*recorder, reflection, CloseIf::Accepted);
        // The transform is closed explicitly so that a failure to restore it counts as a failed
        // copy.
        return transform.pushed() && play() && transform.Close() == UDIRC_OK;
    };
    const bool recorded = play() && (!mirrorX || playReflected(true, false)) &&
                          (!mirrorY || playReflected(false, true)) &&
                          (!mirrorX || !mirrorY || playReflected(true, true));
    // The recorder is destroyed first in this test, so it is closed even after a failed play. Its
    // result counts as well, because the file is handed on only if closing it succeeded.
    if (UDIDestroyPort(recorder.release()) != UDIRC_OK || !recorded)
        return 0;
    return file.Release();
}

}  // namespace VekGfx::tiles

using namespace VekGfx::tiles;

int GFXIsMirroredPattern(const TOV_FILL* fill, bool exclusive) {
    const TOV_TILING* tiling = fill ? fill->GetTOVTiling() : nullptr;
    if (!tiling)
        return 0;
    // With `exclusive` the answer is yes for exactly one mirrored axis; a pattern mirrored both
    // ways then gives 0.
    return exclusive ? tiling->MirrorsX() != tiling->MirrorsY() : tiling->MirrorsX() || tiling->MirrorsY();
}

int GFXSimulateMirroredPattern(TOV_FILL* result, const TOV_FILL* source, int classicRecording) {
    if (!result || !source || !source->GetTOVTiling())
        return 0;
    return VekGfx::GuardedOr(0, [&] {
        const bool mirrored = GFXIsMirroredPattern(source, false) != 0;
        if (!mirrored) {
            if (result != source)
                *result = *source;
            // Like a mirrored one, an unmirrored two-colour tile comes back as one that scales with the fill.
            if (result->GetType() == TovFillType::MonoBitmapFixed)
                result->SetType(TovFillType::MonoBitmap);
            return 1;
        }
        // The simulation is made apart and moved in, so that `result` may be `source`.
        TOV_FILL simulated;
        // All cases below fill `simulated`, so a return of 0 from them leaves `result` as it was.
        simulated.SetIdentifier(source->GetIdentifier());
        switch (source->GetType()) {
            case TovFillType::MonoBitmap:
            case TovFillType::MonoBitmapFixed:
                simulated.SetType(TovFillType::MonoBitmap);
                if (!MakeMirroredMonoBitmap(simulated.GetMonoBitmap(), source->GetMonoBitmap()))
                    return 0;
                break;
            case TovFillType::ColorBitmap:
            case TovFillType::Texture:
                // A texture comes back as a colour bitmap too, as its simulation is an image built
                // from the tile's pixels.
                simulated.SetType(TovFillType::ColorBitmap);
                if (!MakeMirroredBitmapArea(simulated.GetColorBitmap(), *source->GetPicture()))
                    return 0;
                break;
            case TovFillType::Vector:
                simulated.SetType(TovFillType::Vector);
                // Only vector tiles are recorded anew, so `classicRecording` has no effect on the
                // other types.
                if (!MakeMirroredVectorArea(simulated.GetVector(), source->GetVector(), classicRecording))
                    return 0;
                break;
            default: return 0;
        }
        *result = simulated;
        // `result` has taken over the content, so the local fill lets go of its type before it is
        // destroyed.
        simulated.SetType(TovFillType::None);
        return 1;
    });
}

// Receives the record stored as the fill's `data` and returns 1 if the tile was drawn. A null
// port, an unreadable record, an unknown kind or a failed drawing gives 0.
int DrawMirroredTile(IUDI* port, HMEM tile) {
    const std::optional<MirroredTile> record = port ? ReadMirroredTileRecord(tile) : std::nullopt;
    if (!record)
        return 0;
    // A recording is played in its own coordinates, which already span the doubled area. Only an
    // image needs the record's rectangle to be placed.
    if (record->kind == MirroredTile::kRecording) {
        const TamUtils::Stream recording = TMPOpenTmpFile(record->tempFile);
        return recording && UDIPlayBUDIFile(port, recording, nullptr, nullptr, nullptr, nullptr, nullptr) == UDIRC_OK
                   ? 1
                   : 0;
    }
    if (record->kind != MirroredTile::kImage)
        return 0;
    UDIIMG* image = AnyGetImageHandle(TMPGetPrivateData(record->tempFile));
    return image && UDIUTLDrawImageFromUDIIMG(port, image, &record->mapping, nullptr) == UDIRC_OK ? 1 : 0;
}
