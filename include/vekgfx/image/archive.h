// A whole image as nested chunks of an archive, as 64-bit display lists hold it.
// A chunk is a four-character tag, a u64 length and its content; readers skip the ones that they do not know.
#pragma once

#include <cstdint>

#include "vekgfx/image/handle.h"

namespace TamClr {
class InputArchive;
class OutputArchive;
}  // namespace TamClr

/// Writes the base level with mask, link, EPS data, duotone, plates and merge settings, and answers the archive's
/// status. A null handle, and an ordinary one without pixels, fail the archive.
VEKGFX_API bool UDIIMGWriteToArchive(const UDIIMG* image, TamClr::OutputArchive& archive);

/// Reads such an image into `image`, or puts null there and fails the archive. Answers the archive's status: when
/// the data breaks off between two chunks behind the pixels, that is false and the caller has a handle all the same.
/// EPS data goes into a new temporary file, which is the caller's to delete.
VEKGFX_API bool UDIIMGReadFromArchive(UDIIMG*& image, TamClr::InputArchive& archive);

/// One raster with its palette, as a chunk "RIMG". The pixels are never packed.
VEKGFX_API bool UDIIMGWriteRasterChunk(const _RIMAGE* raster, TamClr::OutputArchive& archive);
/// `*result` receives a new raster that owns its palette, or null.
VEKGFX_API bool UDIIMGReadRasterChunk(_RIMAGE** result, TamClr::InputArchive& archive);

/// Opens a chunk, which the archive's EndTag64 closes. `tag` is made by vek::FourCC.
VEKGFX_API bool UDIIMGBeginChunk(TamClr::OutputArchive& archive, uint32_t tag);
