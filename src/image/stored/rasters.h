// One raster in its stored forms: what the stream form and the archive form have in common.
#pragma once

#include "image/assembly.h"
#include "image/stored/channel.h"

namespace VekGfx::image {

/// The eleven words that describe a raster, in a record and in an archive alike.
struct RasterDescription {
    R_IMG_ENUM type;
    uint32_t compression;
    int32_t width;
    int32_t height;
    int32_t planes;
    int32_t bitsPerPlane;
    int32_t bytesPerLine;
    uint32_t dataSize;
    uint32_t compressedSize;
    uint32_t hRes;
    uint32_t vRes;
};

RasterDescription Describe(const _RIMAGE* raster);

/// Whether the described rows fit a raster of `type`, and the raster's memory can be counted in 32 bits.
bool CanMakeRasterFor(const RasterDescription& description, R_IMG_ENUM type);

/// A blank raster of `type` that can take the described rows. It owns `palette` when the type has a use for one.
/// Null when the description makes no sense, or the memory cannot be had.
vek::RasterPtr MakeRasterFor(const RasterDescription& description, R_IMG_ENUM type, vek::PalettePtr palette,
                             R_MEM_ENUM memoryKind);

/// A second raster over the same pixels or, when those are run-length packed, a plain copy.
vek::RasterPtr Unpacked(const _RIMAGE* raster);

/// The handle for plates that came from a file. Null unless they are one for each plate of `space`, and of one size.
ImagePtr MakeStoredSpotImage(const WClrColorSpaceDeviceN& space, Plates plates);

// Bare rows, a band at a time. A depth or stride of 0 stands for the raster's own.

bool WriteRows(const Channel& channel, const _RIMAGE* raster, int32_t bytesPerLine = 0);
/// Bytes that do not arrive count as zeros, and make the result false.
bool ReadRows(const Channel& channel, _RIMAGE* target, int32_t bitsPerPlane, int32_t bytesPerLine);

// Raster records and bitmap files, as raster_record.h describes them.

inline constexpr uint32_t kRecordPrefixBytes = 14;
inline constexpr uint32_t kRecordHeaderBytes = 64;
inline constexpr int32_t kDeepestPalettedBits = 8;

constexpr uint32_t PaletteBlockBytes(uint32_t entries) {
    return 2 * sizeof(uint16_t) + 3 * entries;
}

bool WriteRecord(const Channel& channel, const _RIMAGE* raster);
vek::RasterPtr ReadRecord(const Channel& channel, const UDII_ImageHdr* imageHeader, bool* shortRead);

bool WriteBitmapFile(const Channel& channel, const _RIMAGE* raster);
ImagePtr ReadBitmapFile(const Channel& channel);

}  // namespace VekGfx::image
