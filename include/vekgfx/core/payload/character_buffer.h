// Wide text as the characters that the text payloads hold.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "vekgfx/export.h"
#include "vekplatform/text/character.h"

/// A short text is converted without an allocation.
class VEKGFX_API WideToGlbCharBuffer {
public:
    static constexpr size_t kInlineCapacity = 128;

    /// Converts `length` units. With `terminate` a zero character follows them. The conversion needs no `flags`.
    /// A null text or a negative length leaves no characters. Throws std::bad_alloc when there is no room.
    WideToGlbCharBuffer(const char16_t* text, int64_t length, uint32_t flags = 0, bool terminate = false);
    WideToGlbCharBuffer(const WideToGlbCharBuffer&) = delete;
    WideToGlbCharBuffer& operator=(const WideToGlbCharBuffer&) = delete;

    /// Null when there was no text.
    const CGlbChar* data() const { return m_characters; }
    /// Without the terminator.
    size_t size() const { return m_count; }

private:
    CGlbChar* m_characters = nullptr;
    size_t m_count = 0;
    std::array<CGlbChar, kInlineCapacity> m_inline{};
    std::vector<CGlbChar> m_heap;
};
