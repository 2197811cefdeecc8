// A list of named texts, as form objects carry them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vekgfx/export.h"

namespace udi {
class InputArchive;
}

/// The packed form is an i32 count and then, for each name and value in turn, an i32 length and that many UTF-16
/// units. The length counts the terminator, and is 0 for a text that is absent.
class VEKGFX_API WMetaProp {
public:
    struct Pair {
        std::optional<std::u16string> name;
        std::optional<std::u16string> value;

        bool operator==(const Pair&) const = default;
    };

    std::vector<Pair> pairs;

    /// Drops pairs from the end, or adds pairs without name and value.
    void Resize(int count);

    /// The packed form in a block that the caller releases with `free`, and its size; null when there is no room.
    void* Pack(uint32_t* size) const;
    /// The same bytes as a vector.
    std::vector<uint8_t> Packed() const;

    /// Takes the pairs of a packed block and returns their number. A malformed block gives -1 and changes nothing.
    int Unpack(std::span<const uint8_t> block);

    /// Reads a block of tag 0 that holds the packed form. On failure the pairs are unchanged.
    bool LoadFrom(udi::InputArchive& archive);
};
