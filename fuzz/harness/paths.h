// Paths made from fuzz input, so that geometry engines see shapes that are almost always well formed.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "vekplatform/curve/node.h"
#include "vekplatform/curve/path_view.h"

namespace fuzz {

/// Takes bytes from the front of a span, and zeros once it is used up.
class ByteSource {
public:
    explicit ByteSource(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    bool Empty() const { return m_bytes.empty(); }

private:
    std::span<const uint8_t> m_bytes;
};

struct Path {
    std::vector<tagPOINT> points;
    std::vector<NODETYPE> types;

    vek::PathView view() const { return {points, types}; }
};

/// Reads up to `maxNodes` nodes. A header byte sets the scale of coordinates, from one unit to the whole plane, and
/// whether node types are taken as they come. Otherwise each command byte moves, draws a line or a cubic, and may
/// close the subpath before it.
Path ReadPath(ByteSource& source, size_t maxNodes);

}  // namespace fuzz
