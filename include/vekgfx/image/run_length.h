// The run-length form in which files hold one-bit images.
//
// Each row is a record: its size in bytes as a u32, then u16 run lengths that alternate between clear and set bits,
// starting with clear ones. A stretch of more than 65528 pixels goes on after an empty run. Zeros follow the last
// record up to the recorded size, which is a multiple of 4096 and at least 6 bytes a row.
#pragma once

#include "vekgfx/export.h"
#include "vekplatform/raster/types.h"

/// A copy of a one-bit image that holds the run-length form, if that is smaller than its pixels. Null for other types.
VEKGFX_API _RIMAGE* UDIIMGUTLCompressBWRIMAGE(const _RIMAGE* raster);

/// A single-tile copy of a one-bit image with plain pixels. Null for other types and for damaged records.
VEKGFX_API _RIMAGE* UDIIMGUTLUncompressBWRIMAGE(const _RIMAGE* raster);
