// Sixteen-byte identifiers of classes and objects.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "vekplatform/export.h"

namespace TamUtils {

struct VEKPLATFORM_API Guid {
    static constexpr size_t kSize = 16;

    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    std::array<uint8_t, 8> data4{};

    /// The null identifier.
    constexpr Guid() = default;
    constexpr Guid(uint32_t first, uint16_t second, uint16_t third, const std::array<uint8_t, 8>& rest)
        : data1(first), data2(second), data3(third), data4(rest) {}

    /// From hyphen-separated groups of 8, 4, 4, 4 and 12 hexadecimal digits, with or without braces around them.
    /// Throws std::runtime_error for any other text.
    explicit Guid(std::string_view text);
    explicit Guid(std::u16string_view text);

    /// A new random identifier.
    static Guid Generate();

    /// The stored form: the fields in order, little-endian.
    static Guid FromBytes(std::span<const uint8_t, kSize> bytes);
    std::array<uint8_t, kSize> ToBytes() const;

    /// The five groups in lower case, without braces.
    std::string ToString() const;

    bool IsNull() const { return *this == Guid(); }

    friend constexpr bool operator==(const Guid&, const Guid&) = default;

    /// Identifiers sort by their stored bytes.
    std::strong_ordering operator<=>(const Guid& other) const;
};

}  // namespace TamUtils
