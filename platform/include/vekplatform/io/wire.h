// What may be copied between memory and a file as it stands, and four-character codes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

struct MATRIX;

namespace vek {

static_assert(std::endian::native == std::endian::little, "Stored numbers are copied without swapping.");

/// A number, character or enumeration. It is stored with its own width; a bool is one byte.
template <class T>
concept WireScalar = std::is_arithmetic_v<T> || std::is_enum_v<T>;

/// A scalar, or a record whose memory is exactly its stored form: integer fields in order, without padding
/// (tagPOINT, tagRECT, tagSIZE, Guid), or the six doubles of a MATRIX. Any other record is stored field by field.
template <class T>
concept WireField = WireScalar<T> || std::is_same_v<T, MATRIX> ||
    (std::is_class_v<T>&& std::is_standard_layout_v<T>&& std::has_unique_object_representations_v<T> &&
     !requires(T view) { view.data(); });

/// The value stored at `bytes`. Any byte other than 0 is a true bool.
template <WireField T>
T LoadField(const void* bytes) {
    if constexpr (std::is_same_v<T, bool>) {
        return *static_cast<const uint8_t*>(bytes) != 0;
    } else {
        T value;
        std::memcpy(static_cast<void*>(&value), bytes, sizeof(T));
        return value;
    }
}

/// The code whose four bytes, in file order, are the characters of `text`.
constexpr uint32_t FourCC(const char (&text)[5]) {
    uint32_t code = 0;
    for (int i = 3; i >= 0; --i)
        code = code << 8 | static_cast<uint8_t>(text[i]);
    return code;
}

}  // namespace vek
