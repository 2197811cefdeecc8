// Metafiles: recording contexts, the handles of finished metafiles, and their enumeration, playback and conversion.
//
// A recording context is a device context whose drawing becomes records in its device units (pixels of a 96-dpi
// screen). Closing it gives a handle to the finished metafile; the bytes are the file's.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "vekplatform/dc/metafile_format.h"
#include "vekplatform/math/vector.h"

struct HENHMETAFILE__ : HGDIOBJ__ {};
struct HMETAFILE__ : HGDIOBJ__ {};
using HENHMETAFILE = HENHMETAFILE__*;
using HMETAFILE = HMETAFILE__*;

/// The objects of a playback, by the metafile's object index.
struct HANDLETABLE {
    std::span<HGDIOBJ> objectHandle;
};

/// Answers 0 to stop the enumeration. The record lies wholly inside the metafile.
using ENHMFENUMPROC = int (*)(HDC dc, HANDLETABLE& table, const vek::metafile::Record& record, int objects, void* data);
using MFENUMPROC = int (*)(HDC dc, HANDLETABLE& table, const vek::metafile::Record& record, int objects, void* data);

/// An enhanced-metafile recorder with the traits of `reference`, or of the screen for null. `frame` is the picture in
/// hundredths of a millimetre; without one it is the box of what was drawn. `description` is the creator's, usually
/// an application name, a 0 and a title, and is stored with a second 0 after it.
VEKPLATFORM_API HDC CreateEnhMetaFileW(HDC reference, const tagRECT* frame, std::u16string_view description);
/// Ends the context, which becomes the metafile.
VEKPLATFORM_API HENHMETAFILE CloseEnhMetaFile(HDC dc);

/// A classic-metafile recorder. Its coordinates are 16 bits wide, so what lies beyond is clamped, and a polygon or a
/// poly-polygon of more than 32767 points fails and writes nothing.
VEKPLATFORM_API HDC CreateMetaFileW();
VEKPLATFORM_API HMETAFILE CloseMetaFile(HDC dc);

/// Null for a file that cannot be read or whose header is not one of the format. A classic file must not have a
/// placeable header.
VEKPLATFORM_API HENHMETAFILE GetEnhMetaFileW(const char16_t* path);
VEKPLATFORM_API HMETAFILE GetMetaFileW(const char16_t* path);

/// Metafiles of copies of the bytes.
VEKPLATFORM_API HENHMETAFILE SetEnhMetaFileBits(std::span<const uint8_t> bytes);
VEKPLATFORM_API HMETAFILE SetMetaFileBitsEx(std::span<const uint8_t> bytes);

/// The size of the bytes; with room enough, also copies them. 0 for a handle that is no metafile's.
VEKPLATFORM_API uint32_t GetEnhMetaFileBits(HENHMETAFILE metafile, std::span<uint8_t> bytes);
VEKPLATFORM_API uint32_t GetMetaFileBitsEx(HMETAFILE metafile, std::span<uint8_t> bytes);

/// Writes the bytes to `path`, or copies them in memory for null, and answers the new handle.
VEKPLATFORM_API HENHMETAFILE CopyEnhMetaFileW(HENHMETAFILE metafile, const char16_t* path);
VEKPLATFORM_API HMETAFILE CopyMetaFileW(HMETAFILE metafile, const char16_t* path);

VEKPLATFORM_API bool DeleteEnhMetaFile(HENHMETAFILE metafile);
VEKPLATFORM_API bool DeleteMetaFile(HMETAFILE metafile);

/// The header's size; with a header to fill, also fills it. 0 on failure.
VEKPLATFORM_API uint32_t GetEnhMetaFileHeader(HENHMETAFILE metafile, ENHMETAHEADER* header);
/// The description's length in units; with room, also copies as many units as fit. GDI_ERROR on failure.
VEKPLATFORM_API uint32_t GetEnhMetaFileDescriptionW(HENHMETAFILE metafile, std::span<char16_t> description);
/// The number of entries of the metafile's palette; with room, also copies as many as fit. GDI_ERROR on failure.
VEKPLATFORM_API uint32_t GetEnhMetaFilePaletteEntries(HENHMETAFILE metafile, std::span<PALETTEENTRY> entries);

/// Calls `callback` for each record in turn, with `dc` and an object table of the header's size whose entry 0 is the
/// metafile. False when the metafile is
/// malformed, or the callback stopped it.
VEKPLATFORM_API bool EnumEnhMetaFile(HDC dc, HENHMETAFILE metafile, ENHMFENUMPROC callback, void* data);
VEKPLATFORM_API bool EnumMetaFile(HDC dc, HMETAFILE metafile, MFENUMPROC callback, void* data);

namespace vek::dc {
/// How many of the reference device's pixels a hundredth of a millimetre is, across and down; a screen's of 96 dots
/// to the inch where the header gives no size.
VEKPLATFORM_API TamMath::Vector2d PixelsPerFrameUnit(const ENHMETAHEADER& header);
}  // namespace vek::dc

/// Plays the metafile with its frame on `rect`, in the context's units. The context's state is as before afterwards.
/// Records that the layer does not draw are skipped; false when the metafile is malformed, or when a path that it
/// widens makes too large an outline to widen (the rest is played all the same).
VEKPLATFORM_API bool PlayEnhMetaFile(HDC dc, HENHMETAFILE metafile, const tagRECT& rect);
/// Plays the records in the context's units, starting from its mapping.
VEKPLATFORM_API bool PlayMetaFile(HDC dc, HMETAFILE metafile);

/// The classic metafile that playing the enhanced one gives, in pixels of the reference screen: its size, and with
/// room its bytes. Curves and paths become polygons. 0 on failure. Only MM_TEXT is made.
VEKPLATFORM_API uint32_t GetWinMetaFileBits(HENHMETAFILE metafile, std::span<uint8_t> bytes, int mapMode);
/// The enhanced metafile that playing the classic one gives, on a recorder with the traits of `reference`.
VEKPLATFORM_API HENHMETAFILE SetWinMetaFileBits(std::span<const uint8_t> bytes, HDC reference);
