// JPEG and PNG decoding. Damaged or cut data ends in a failure, and so does a picture that claims more pixels than
// its bytes could describe.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "vekplatform/export.h"

/// What the header of a JPEG picture says.
struct CPR_JPEGINFO {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;  ///< 8 for grey, 24 for RGB, 32 for CMYK.
    int32_t xResolution = 0;   ///< Pixels per kilometre; 72 dpi when the file gives none.
    int32_t yResolution = 0;
};

/// Copies up to `count` bytes of the picture's data to `buffer` and returns how many; 0 at the end.
using CPRReadProc = int32_t (*)(void* context, void* buffer, int32_t count);
/// Moves in the data, from its start (origin 0), the position (1) or its end (2); non-zero on success.
using CPRSeekProc = int32_t (*)(void* context, int32_t offset, int32_t origin);
/// Takes one row, which it may change. Rows count from 1, top first. A pixel is grey, or R, G, B, or C, M, Y, K
/// with 255 for full ink. Returning 0 fails the decoding.
using CPRRowProc = int32_t (*)(void* context, uint8_t* row, int32_t rowNumber);

/// Reads the header from the start of the data. Returns 1, or 0 with `info` untouched.
VEKPLATFORM_API int32_t CPRGetInfoJPEG(CPRReadProc read, CPRSeekProc seek, CPR_JPEGINFO* info, void* context);

/// Decodes the picture from the start of the data. Returns 1 when every row was delivered; 0 otherwise, and when
/// the picture is not of the size and depth in `info`.
VEKPLATFORM_API int32_t CPRDecompressJPEG(CPRReadProc read, CPRRowProc row, CPRSeekProc seek, const CPR_JPEGINFO* info,
                                          void* context);

namespace vek {

/// Decodes a PNG picture of any kind into a packed device-independent bitmap: the 40-byte header, then rows of
/// B, G, R pixels, bottom row first, padded to 4 bytes. Transparency is flattened onto black. Empty on failure.
VEKPLATFORM_API std::vector<uint8_t> DecodePngToDib(std::span<const uint8_t> png);

}  // namespace vek
