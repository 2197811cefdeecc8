// Rasters for stored descriptions, and the transfer of their rows.
#include "image/stored/rasters.h"

#include <algorithm>

#include "vekgfx/image/create.h"
#include "vekgfx/image/run_length.h"
#include "vekplatform/color/color_context.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/palette.h"
#include "vekplatform/raster/tiles.h"

using vek::RasterPtr;

namespace VekGfx::image {
namespace {

constexpr int32_t kBandBytes = 65536;

int64_t RowBytes(int32_t width, int32_t bits) {
    // Rounds up to whole bytes, so 10 one-bit pixels take 2. The 64-bit product cannot overflow
    // for a very wide row.
    return (int64_t{width} * bits + 7) / 8;
}

/// Only paletted rows can be stored at another depth than that of their type.
int32_t StoredBits(R_IMG_ENUM type, int32_t bitsPerPlane) {
    return type == kRasterPaletted ? bitsPerPlane : vek::RasterTypeBits(type);
}

bool CanHoldRow(R_IMG_ENUM type, int32_t width, int32_t bitsPerPlane, int32_t bytesPerLine) {
    const int32_t bits = StoredBits(type, bitsPerPlane);
    // With a positive width this also guarantees a stride of at least 1, which ReadAndConvertRows
    // divides by.
    return bits >= 1 && bits <= vek::RasterTypeBits(type) && bytesPerLine >= RowBytes(width, bits);
}

int32_t BandHeight(const _RIMAGE* raster, int32_t bytesPerLine) {
    // In a single-tile raster, rows of 3000 bytes go 21 to a band. A row longer than kBandBytes
    // divides to 0, which the clamp raises to 1, so that the loops over the bands advance.
    const int32_t rows = RIPIsSingleTileImage(raster) ? kBandBytes / bytesPerLine : RIPGetRIMAGETileHeight(raster);
    return std::clamp(rows, 1, RIPGetHeight(raster));
}

/// The number of bytes that came; the rest are zeros.
size_t ReadOrZero(const Channel& channel, std::span<uint8_t> bytes) {
    const size_t arrived = channel.ReadSome(bytes);
    // Clears what the buffer still holds from an earlier band, which would otherwise show up as
    // pixels.
    std::ranges::fill(bytes.subspan(arrived), 0);
    return arrived;
}

bool ReadRowsInPlace(const Channel& channel, _RIMAGE* target) {
    const int32_t stride = RIPGetBytesPerLine(target);
    const size_t bandBytes = static_cast<size_t>(stride) * BandHeight(target, stride);
    const std::span<uint8_t> pixels = vek::RasterBytes(target);
    bool complete = true;
    // The loop goes on after a short read, so that the later bands are zeroed as well.
    for (size_t offset = 0; offset < pixels.size(); offset += bandBytes) {
        const std::span<uint8_t> band = pixels.subspan(offset, std::min(bandBytes, pixels.size() - offset));
        complete &= ReadOrZero(channel, band) == band.size();
    }
    return complete;
}

bool PlaceBand(_RIMAGE* target, int32_t y, int32_t rows, int32_t bits, int32_t stride, std::span<uint8_t> band) {
    const int32_t width = RIPGetWidth(target);
    // At equal depth the rows go in as they are. StoredBits lets only paletted rows differ in
    // depth, so the temporary raster below can use the target's palette.
    if (bits == RIPGetBitsPerPlane(target))
        return RIPSetImageData(target, 0, y, width, rows, stride, band);
    const RasterPtr stored(
        RIPCreatePalettedImageHeader(RIPGetPalette(target), width, rows, bits, 1, 0, 0, band, stride));
    return RIPConvertImageToImage(nullptr, target, 0, y, width, rows, stored.get(), 0, 0);
}

/// The rows of a band of zeros, once it has been converted. A file that claims far more rows than it holds is mostly
/// such bands, and converting each of them would take long for nothing.
class ConvertedZeros {
public:
    explicit ConvertedZeros(const _RIMAGE* target) : m_stride(RIPGetBytesPerLine(target)) {}

    /// Places them over `rows` rows from `y`, when they are known and as many.
    bool Place(_RIMAGE* target, int32_t y, int32_t rows) const {
        // The last band may be shorter: with 21 rows learned, 5 are placed from the first of them.
        // Until rows are learned m_rows is 0, so the first band of zeros has to be converted.
        return rows <= m_rows && RIPSetImageData(target, 0, y, RIPGetWidth(target), rows, m_stride, m_bytes);
    }

    void Learn(const _RIMAGE* target, int32_t y, int32_t rows) {
        m_bytes.resize(static_cast<size_t>(rows) * m_stride);
        // The rows are read back in the target's own depth and stride, so placing them needs no
        // conversion. If that fails, m_rows is 0 and the next band of zeros is converted as usual.
        m_rows = RIPGetImageDataEx(target, 0, y, RIPGetWidth(target), rows, m_stride, m_bytes) ? rows : 0;
    }

private:
    int32_t m_stride;
    int32_t m_rows = 0;
    std::vector<uint8_t> m_bytes;
};

bool ReadAndConvertRows(const Channel& channel, _RIMAGE* target, int32_t bits, int32_t stride) {
    // The stride comes from the file, so the padding of a very long row gets no room in the buffer.
    const int32_t height = RIPGetHeight(target);
    const int32_t bandHeight = std::clamp(kBandBytes / stride, 1, height);
    // A one-bit row 800 pixels wide with a stride of 100000 keeps 100 bytes, and the other 99900
    // are discarded after it. With several rows to a band the padding is read along, and Discard
    // gets 0.
    const int32_t kept = bandHeight > 1 ? stride : static_cast<int32_t>(RowBytes(RIPGetWidth(target), bits));
    std::vector<uint8_t> band;
    ConvertedZeros zeros(target);
    bool complete = true;
    for (int32_t y = 0; y < height; y += bandHeight) {
        const int32_t rows = std::min(bandHeight, height - y);
        band.resize(static_cast<size_t>(rows) * kept);
        const size_t arrived = ReadOrZero(channel, band);
        complete &= arrived == band.size() && channel.Discard(stride - kept);
        // A band of which even one byte came still has to be converted itself.
        const bool isMissing = arrived == 0;
        if (isMissing && zeros.Place(target, y, rows))
            continue;
        complete &= PlaceBand(target, y, rows, bits, kept, band);
        // Has to follow PlaceBand, since it reads the converted rows back from the target.
        if (isMissing)
            zeros.Learn(target, y, rows);
    }
    return complete;
}

}  // namespace

RasterDescription Describe(const _RIMAGE* raster) {
    return {RIPGetImageType(raster),    RIPGetComprType(raster),    RIPGetWidth(raster),        RIPGetHeight(raster),
            RIPGetPlanes(raster),       RIPGetBitsPerPlane(raster), RIPGetBytesPerLine(raster), RIPGetDataSize(raster),
            RIPGetComprBufSize(raster), RIPGetHRes(raster),         RIPGetVRes(raster)};
}

bool CanMakeRasterFor(const RasterDescription& description, R_IMG_ENUM type) {
    // The size is formed in 64 bits: 100000 bytes by 50000 rows makes 5000000000, which does not
    // fit 32 bits and is refused.
    return CanHoldRow(type, description.width, description.bitsPerPlane, description.bytesPerLine) &&
           int64_t{description.bytesPerLine} * description.height <= UINT32_MAX;
}

RasterPtr MakeRasterFor(const RasterDescription& description, R_IMG_ENUM type, vek::PalettePtr palette,
                        R_MEM_ENUM memoryKind) {
    if (!CanMakeRasterFor(description, type))
        return nullptr;
    RasterPtr raster(UDIIMGCreateRIMAGEEx(type, palette.get(), description.width, description.height, description.hRes,
                                          description.vRes, memoryKind));
    // Once the raster has the palette, it is made the owner and the smart pointer lets go, so that
    // the palette is not freed twice. Otherwise `palette` still owns it and frees it on return.
    if (RIPGetPalette(raster.get())) {
        RIPSetPaletteOwnership(raster.get(), true);
        static_cast<void>(palette.release());
    }
    return raster;
}

RasterPtr Unpacked(const _RIMAGE* raster) {
    const bool isPlain = RIPGetComprType(raster) == kRasterUncompressed;
    return RasterPtr(isPlain ? RIPDuplicateImageHeader(raster) : UDIIMGUTLUncompressBWRIMAGE(raster));
}

ImagePtr MakeStoredSpotImage(const WClrColorSpaceDeviceN& space, Plates plates) {
    for (const RasterPtr& plate : plates) {
        // The null test comes first, so the first plate is known to exist before its rectangle
        // serves as the measure for the others.
        if (!plate || vek::RasterRect(plate.get()) != vek::RasterRect(plates.front().get()))
            return nullptr;
    }
    return MakeSpotImage(space, std::move(plates), LoneProcessPlate::BecomesOrdinary);
}

bool WriteRows(const Channel& channel, const _RIMAGE* raster, int32_t bytesPerLine) {
    if (!raster)
        return false;
    // A `bytesPerLine` of 0 stands for the raster's own stride.
    const int32_t stride = bytesPerLine ? bytesPerLine : RIPGetBytesPerLine(raster);
    const int32_t height = RIPGetHeight(raster);
    const int32_t bandHeight = BandHeight(raster, stride);
    std::vector<uint8_t> band;
    for (int32_t y = 0; y < height; y += bandHeight) {
        const int32_t rows = std::min(bandHeight, height - y);
        band.resize(static_cast<size_t>(rows) * stride);
        if (!RIPGetImageDataEx(raster, 0, y, RIPGetWidth(raster), rows, stride, band) || !channel.Write(band))
            return false;
    }
    return true;
}

bool ReadRows(const Channel& channel, _RIMAGE* target, int32_t bitsPerPlane, int32_t bytesPerLine) {
    const R_IMG_ENUM type = RIPGetImageType(target);
    const int32_t bits = StoredBits(type, bitsPerPlane ? bitsPerPlane : RIPGetBitsPerPlane(target));
    const int32_t stride = bytesPerLine ? bytesPerLine : RIPGetBytesPerLine(target);
    // Checked before anything is read, so a refused layout leaves the channel where it was.
    if (!CanHoldRow(type, RIPGetWidth(target), bits, stride))
        return false;
    // Reading straight into the raster's memory needs both depth and stride to match; a difference
    // in padding alone already takes the slower way.
    if (bits == RIPGetBitsPerPlane(target) && stride == RIPGetBytesPerLine(target))
        return ReadRowsInPlace(channel, target);
    return ReadAndConvertRows(channel, target, bits, stride);
}

}  // namespace VekGfx::image

using namespace VekGfx::image;

bool UDII_WriteImageBufferFromRIMAGE(UDIIMG_IOState* io, const _RIMAGE* raster) {
    return VekGfx::GuardedOr(false, [&] { return WriteRows(Channel(io), raster); });
}

bool UDII_WriteImageBuffer(UDIIMG_IOState* io, const _RIMAGE* raster) {
    return UDII_WriteImageBufferFromRIMAGE(io, raster);
}

bool UDII_ReadImageBuffer(UDIIMG_IOState* io, _RIMAGE* target, int32_t bitsPerPlane, int32_t bytesPerLine) {
    // A null `io` brings no bytes, so the rows of an accepted layout become zeros and the result
    // is false.
    return VekGfx::GuardedOr(false, [&] { return ReadRows(Channel(io), target, bitsPerPlane, bytesPerLine); });
}

_RIMAGE* UDII_ConvertImageType(const _RIMAGE* source, R_IMG_ENUM type, R_MEM_ENUM memoryKind) {
    return HandOut([&] { return ConvertRaster(source, type, ColorSystem::ColorContext(), memoryKind); });
}
