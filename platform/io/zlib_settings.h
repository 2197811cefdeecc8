// What the compressor and the decompressor share about zlib.
#pragma once

#define ZLIB_CONST
#include <zlib.h>

#include "vekplatform/io/compression.h"

namespace VekCpr {

inline UDeflateParams DeflateParamsIn(const TamUtils::Any& parameters) {
    const auto* given = std::any_cast<UDeflateParams>(&parameters);
    return given ? *given : UDeflateParams{};
}

/// zlib is asked for a raw stream by a negative window size.
inline int ZlibWindowBits(const UDeflateParams& params) {
    return params.raw ? -params.windowBits : params.windowBits;
}

}  // namespace VekCpr
