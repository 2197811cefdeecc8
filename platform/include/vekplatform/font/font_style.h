// The plain values that select a font's look, for records that name fonts without using them.
#pragma once

#include <cstdint>
#include <vector>

#include "vekplatform/text/string.h"

/// Weight, slant, decorations and case of a font, as groups of bits.
using FONTSTYLE = uint32_t;

namespace vek {

/// An OpenType feature and its setting.
struct FontFeature {
    uint32_t tag = 0;
    uint32_t value = 0;

    friend bool operator==(const FontFeature&, const FontFeature&) = default;
};

/// One axis of a variable font and the position chosen on it.
struct FontVariationAxis {
    uint32_t tag = 0;
    uint32_t flags = 0;
    double value = 0;
    double defaultValue = 0;
    double minimum = 0;
    double maximum = 0;
    TamPlatform::TamStringT<char16_t> name;
    std::vector<uint32_t> nameIds;
};

}  // namespace vek
