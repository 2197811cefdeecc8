// The reference to a watermark, and its one-line form "url#status".
#pragma once

#include <cstdint>

#include "vekgfx/export.h"
#include "vekplatform/text/string.h"

/// The host's verdict on a watermark, which the engine only carries.
enum class UDI_WATERMARKSTATUS : int32_t {
    Unknown = -1,
    Off = 0,
    On = 1,
};

struct VEKGFX_API UDI_WATERMARKENTITY {
    /// False when `text` has no valid URL, or nothing after its "#". Sets the two results only when that is a status,
    /// but is true for any other number too.
    static bool ParseContentDefinition(const char16_t* text, TamPlatform::TamStringT<char16_t>& url,
                                       UDI_WATERMARKSTATUS& status);

    /// Empty when the URL is not valid.
    TamPlatform::TamStringT<char16_t> BuildContentDefinition() const;

    TamPlatform::TamStringT<char16_t> url;
    UDI_WATERMARKSTATUS status = UDI_WATERMARKSTATUS::Off;
};
