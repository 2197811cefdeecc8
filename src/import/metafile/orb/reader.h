// The tokens and arguments of the text metafile, read from a stream through a buffer of its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "vekplatform/io/stream.h"

namespace vek::orb {

/// The keywords, by token.
enum OrbToken : int32_t {
    kTokHeader = 0,
    kTokOverFill = 1,
    kTokResolution = 2,
    kTokNoFill = 3,
    kTokUniformFill = 4,
    kTokMonoBitmap = 5,
    kTokNoOutline = 6,
    kTokUniformOutline = 7,
    kTokDashes = 8,
    kTokMiterLimit = 9,
    kTokJoin = 10,
    kTokCap = 11,
    kTokWidth = 12,
    kTokClip = 13,
    kTokRectangle = 14,
    kTokEllipse = 15,
    kTokCurve = 16,
    kTokCuspCurve = 17,
    kTokLine = 18,
    kTokCuspLine = 19,
    kTokMove = 20,
    kTokClose = 21,
    kTokPathEnd = 22,
    kTokImage1 = 23,
    kTokImage8 = 24,
    kTokImage24 = 25,
    kTokFont = 26,
    kTokText = 27,
    kTokTextBox = 28,
    kTokChar = 29,
    kTokGroup = 30,
    kTokEndGroup = 31,
    kTokClipRegion = 32,
    kTokEvenOdd = 33,
    kTokFountain = 34,
    kTokLayer = 35,
    kTokPenShape = 36,
    kTokTextWithWidths = 37,
    kTokVectorFill = 38,
    kTokTextGroup = 39,
    kTokEndTextGroup = 40,
    kTokCloseBrace = 41,
    kTokOpenBrace = 42,
    kTokUnknown = 10000,
    kTokEnd = -1,
};

/// Reads one byte at a time from a buffer, and can step back by one. Positions are those of the stream.
class OrbReader {
public:
    explicit OrbReader(TamUtils::Stream stream);

    bool IsValid() const { return m_stream.IsValid(); }
    /// The next byte, or -1 at the end or after a failed read.
    int Get() {
        if (m_next == m_end && !Fill())
            return -1;
        return m_buffer[m_next++];
    }
    /// Puts the byte just read back.
    void Unget() {
        if (m_next > 0)
            --m_next;
    }
    uint64_t Position() const { return m_base + m_next; }
    bool Seek(uint64_t position);
    uint64_t Size() const { return m_stream.GetSize(); }
    uint64_t Remaining() const {
        const uint64_t size = Size();
        return size > Position() ? size - Position() : 0;
    }
    /// Steps over bytes, as the stream allows.
    void Skip(uint64_t count);

    int32_t ReadToken();
    bool ReadNumber(int32_t& value);
    /// Stores at most size - 1 bytes and a terminator; `length`, when given, receives the length before the cut.
    bool ReadString(char* buffer, size_t size, size_t* length = nullptr);
    /// Flags: 1 skips blanks and wants the '<', 2 steps past the '>' afterwards.
    bool ReadHexData(uint8_t* buffer, size_t size, int flags, bool packed, bool triples);
    bool ReadHexByte(uint8_t& value);
    /// Flags: 1 skips blanks, wants the '[' and reads the length; 2 steps past the ']' afterwards.
    bool ReadArray(uint8_t* buffer, size_t size, int flags);
    /// Skips blanks and answers the next byte without taking it; -1 at the end.
    int PeekAfterBlanks();
    /// Takes the next byte after blanks when it is `c`.
    bool TakeAfterBlanks(int c);

private:
    bool Fill();

    TamUtils::Stream m_stream;
    std::array<uint8_t, 1 << 16> m_buffer{};
    size_t m_next = 0;
    size_t m_end = 0;
    uint64_t m_base = 0;  ///< The stream position of the buffer's first byte.
    uint64_t m_arrayLeft = 0;
};

}  // namespace vek::orb
