// The run-length code of image rows in the text metafile.
#include <algorithm>
#include <cstring>

#include "vekgfx/orb.h"

namespace {

// A header byte covers at most 128 units here: 0 to 127 opens a literal of header + 1 units, and a
// negative header opens a repeat of 1 - header units.
constexpr ptrdiff_t kLongestPacket = 128;

struct Units {
    const uint8_t* bytes;
    ptrdiff_t count;  ///< Of units.
    ptrdiff_t size;   ///< Bytes in a unit.

    const uint8_t* At(ptrdiff_t i) const { return bytes + i * size; }
    bool Equal(ptrdiff_t a, ptrdiff_t b) const { return std::memcmp(At(a), At(b), size) == 0; }
    /// Whether the two units agree in any byte position.
    bool ShareAByte(ptrdiff_t a, ptrdiff_t b) const {
        for (ptrdiff_t k = 0; k < size; ++k)
            if (At(a)[k] == At(b)[k])
                return true;
        return false;
    }
};

uint8_t* Put(uint8_t* out, const Units& units, ptrdiff_t first, ptrdiff_t n) {
    std::memcpy(out, units.At(first), n * units.size);
    return out + n * units.size;
}

}  // namespace

// No capacity is passed, so the caller must provide enough room. A trailing part of a pixel is
// dropped by the division into units.
size_t PackBitsEncodeRow(int32_t bits, const uint8_t* row, ptrdiff_t count, uint8_t* output) {
    if (count <= 0 || !row || !output)
        return 0;
    const ptrdiff_t unitSize = bits == 24 ? 3 : 1;
    const Units units{row, count / unitSize, unitSize};
    uint8_t* out = output;
    ptrdiff_t i = 0;
    while (i < units.count) {
        ptrdiff_t j = i + 1;
        while (j < units.count && units.Equal(j, i))
            ++j;
        if (j - i >= 2) {
            ptrdiff_t left = j - i;
            // A run of 129 becomes 0x81 with the unit, then 1 - 1 = 0 with the unit again. That
            // reads back as a literal of one, so a remainder of one needs no case of its own.
            for (; left > kLongestPacket; left -= kLongestPacket) {
                *out++ = 0x81;
                out = Put(out, units, i, 1);
            }
            *out++ = static_cast<uint8_t>(1 - left);
            out = Put(out, units, i, 1);
            i = j;
            continue;
        }
        // A literal ends before the first unit of an equal pair (bytes), or where neighbouring pixels share a byte.
        ptrdiff_t end = units.count;
        // Bytes start at i + 2 because the run test has shown that i and i + 1 differ; pixels
        // start at i + 1 because unequal pixels may still share a byte. The cut falls at k, so the
        // bytes A B B B give the literal A B and then a run of two.
        for (ptrdiff_t k = unitSize == 1 ? i + 2 : i + 1; k < units.count; ++k) {
            if (unitSize == 1 ? units.Equal(k - 1, k) : units.ShareAByte(k - 1, k)) {
                end = k;
                break;
            }
        }
        ptrdiff_t first = i;
        ptrdiff_t left = end - i;
        for (; left > kLongestPacket; left -= kLongestPacket, first += kLongestPacket) {
            *out++ = 0x7F;
            out = Put(out, units, first, kLongestPacket);
        }
        *out++ = static_cast<uint8_t>(left - 1);
        out = Put(out, units, first, left);
        i = end;
    }
    return static_cast<size_t>(out - output);
}

size_t PackBitsDecodeRow(int32_t bits, const uint8_t* encoded, size_t count, uint8_t* output, size_t capacity) {
    if (!output)
        return 0;
    const size_t unitSize = bits == 24 ? 3 : 1;
    size_t read = 0;
    size_t written = 0;
    while (encoded && read < count) {
        const auto header = static_cast<signed char>(encoded[read++]);
        if (header < 0) {
            if (count - read < unitSize)
                break;
            const uint8_t* unit = encoded + read;
            read += unitSize;
            // Since written stays within capacity, the subtraction cannot wrap. Header 0xFF is -1
            // and asks for two copies; copies that do not fit as whole units are left out.
            const size_t copies = std::min<size_t>((capacity - written) / unitSize, 1 - header);
            for (size_t c = 0; c < copies; ++c, written += unitSize)
                std::memcpy(output + written, unit, unitSize);
        } else {
            const size_t n = std::min({capacity - written, (header + 1) * unitSize, count - read});
            std::memcpy(output + written, encoded + read, n);
            read += n;
            written += n;
        }
    }
    // Zeros fill the row up to a multiple of four bytes as far as the capacity allows, so 10 bytes
    // become 12.
    while (written % 4 != 0 && written < capacity)
        output[written++] = 0;
    return written;
}
