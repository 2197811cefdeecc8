// One raster in a stream of bytes: as a raster record ("RI"), as a Windows bitmap ("BM"), or as bare rows.
// Numbers are little-endian. A failed call leaves what it has read or written behind it.
#pragma once

#include <cstdint>

#include "vekgfx/image/handle.h"
#include "vekplatform/io/seek.h"

/// Where the bytes go to or come from. A writer needs `write`; a reader needs `read` and `seek`.
struct UDIIMG_IOState {
    static constexpr int32_t kSeekFailed = -1;

    void* handle = nullptr;  ///< The first argument of every callback.
    /// These two answer the number of bytes moved. Fewer than `count` is a failure.
    uint32_t (*read)(void* handle, void* buffer, uint32_t count) = nullptr;
    uint32_t (*write)(void* handle, const void* buffer, uint32_t count) = nullptr;
    /// Answers the low 32 bits of the new position, or kSeekFailed.
    int32_t (*seek)(void* handle, int32_t offset, TamUtils::SeekOrigin origin) = nullptr;
};

// Callbacks whose handle is a TamUtils::IStream. An unknown origin moves nothing and answers 0.

VEKGFX_API uint32_t UDII_StreamRead(void* handle, void* buffer, uint32_t count);
VEKGFX_API uint32_t UDII_StreamWrite(void* handle, const void* buffer, uint32_t count);
VEKGFX_API int32_t UDII_StreamSeek(void* handle, int32_t offset, TamUtils::SeekOrigin origin);

// The same for a TamUtils::Serialization::InputArchive and, in the case of writing, OutputArchive.

VEKGFX_API uint32_t UDII_ArchiveRead(void* handle, void* buffer, uint32_t count);
VEKGFX_API uint32_t UDII_ArchiveWrite(void* handle, const void* buffer, uint32_t count);
VEKGFX_API int32_t UDII_ArchiveSeek(void* handle, int32_t offset, TamUtils::SeekOrigin origin);

// The first two bytes of the three stored forms.
inline constexpr uint16_t kImageStreamMagic = 0x4955;   ///< "UI"
inline constexpr uint16_t kRasterRecordMagic = 0x4952;  ///< "RI"
inline constexpr uint16_t kBitmapFileMagic = 0x4D42;    ///< "BM"

/// The 32 bytes that open a whole image in a stream. Its offsets count from its own start, but leave out the length
/// of the colour space and every plate after the first: they tell what is there, not where.
struct UDII_ImageHdr {
    uint16_t magic = 0;
    uint16_t reserved = 0;
    uint32_t totalSize = 0;
    uint16_t nameLength = 0;
    uint16_t padding = 0;
    uint32_t mainOffset = 0;
    uint32_t maskOffset = 0;        ///< 0 without a mask.
    uint32_t linkedDataOffset = 0;  ///< 0 without EPS data.
    uint16_t version = 0;           ///< 0 when the next two fields say nothing.
    int16_t maskRop = 0;
    uint8_t opacity = 0;
    uint8_t linkKind = 0;
    uint16_t flags = 0;
};

/// The size of a raster record without its 14-byte prefix; with `compressed`, counting a packed form as it is held.
VEKGFX_API uint64_t UDII_GetImageRecordSize(const _RIMAGE* raster, bool compressed);

/// Writes the pixels as they are held, packed or not, with the palette in RGB.
VEKGFX_API bool UDII_WriteImageRecord(const _RIMAGE* raster, UDIIMG_IOState* io);

/// Reads a raster record into a new UDIIMG or, with `asRaster`, a new _RIMAGE that owns its palette; null on failure.
/// A record with a palette becomes an 8-bit kRasterPaletted. Missing pixels fail nothing, but set `*shortRead`, which
/// is never cleared. `header` is that of the image around the record. Both may be null.
VEKGFX_API void* UDII_ReadUDIImageComponents(UDIIMG_IOState* io, bool asRaster, const UDII_ImageHdr* header,
                                             bool* shortRead);

/// Writes an uncompressed bitmap file. Up to 8 bits it has a colour table, also when the raster has no palette.
VEKGFX_API bool UDII_WriteImageAsDIB(const _RIMAGE* raster, UDIIMG_IOState* io);

/// Reads an uncompressed bitmap file of 1, 2, 4, 8, 24 or 32 bits, the last as CMYK. Null on any failure.
VEKGFX_API UDIIMG* UDII_ReadImageFromDIB(UDIIMG_IOState* io);

/// Write the bare rows, bottom first and at the raster's own stride, a band at a time.
VEKGFX_API bool UDII_WriteImageBufferFromRIMAGE(UDIIMG_IOState* io, const _RIMAGE* raster);
/// The same.
VEKGFX_API bool UDII_WriteImageBuffer(UDIIMG_IOState* io, const _RIMAGE* raster);

/// Fills `target` from bare rows of that depth and stride; 0 stands for the target's own. Bytes that do not arrive
/// count as zeros, and make the result false.
VEKGFX_API bool UDII_ReadImageBuffer(UDIIMG_IOState* io, _RIMAGE* target, int32_t bitsPerPlane, int32_t bytesPerLine);

/// A new raster with the picture as `type`, converted in the default colour context. Null on failure.
VEKGFX_API _RIMAGE* UDII_ConvertImageType(const _RIMAGE* source, R_IMG_ENUM type, R_MEM_ENUM memoryKind);
