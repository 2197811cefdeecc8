// A duotone image as PostScript. An EPS file is the EPS header and then the image; a print job takes the image alone.
// The procedures that the text calls come from prolog.ps and duotone.ps in the data folder.
// Every call is false when a write fails, and leaves what it has written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vekgfx/image/handle.h"
#include "vekplatform/io/stream.h"

/// The comments, with the inks and a copy of the duotone's settings, and an empty set-up. `withProlog` includes
/// prolog.ps if that is there. False, writing nothing, for an image without a duotone.
VEKGFX_API bool DUOWriteDuotoneEPSHeader(const UDIIMG* image, TamUtils::Stream stream, std::u16string_view creator,
                                         const ColorSystem::ColorContext& context, bool withProlog);

/// duotone.ps, and the transfer functions and colour space of the inks. False, writing nothing, without a duotone or
/// without that file.
VEKGFX_API bool DUOWriteDuotoneHeaderToPostscript(const UDIIMG* image, TamUtils::Stream stream,
                                                  const ColorSystem::ColorContext& context);

/// The grey levels, which fill the unit square or, with `isEPS`, the bounding box; then closes what the header opened.
/// False, writing nothing, unless the image has 8 bits.
VEKGFX_API bool DUOWriteDuotoneBodyToPostscript(const UDIIMG* image, TamUtils::Stream stream,
                                                const ColorSystem::ColorContext& context, bool isEPS);

/// The header and the body.
VEKGFX_API bool DUOWriteDuotoneImageToPostscript(const UDIIMG* image, TamUtils::Stream stream,
                                                 const ColorSystem::ColorContext& context, bool isEPS);

/// Upper-case hexadecimal, with a line end after every 60 bytes and none after a shorter rest.
VEKGFX_API bool DUOWriteHexLines(TamUtils::Stream stream, const uint8_t* data, size_t count);
