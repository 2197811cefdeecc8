// Reading a stream as lines of 8-bit text.
#pragma once

#include <string>

#include "vekplatform/export.h"
#include "vekplatform/io/stream.h"

namespace TamUtils {

/// Reads lines from the stream's position on. It reads ahead, so the stream's position says nothing meanwhile.
class VEKPLATFORM_API TextStreamReader {
public:
    explicit TextStreamReader(Stream stream) : m_stream(std::move(stream)) {}

    /// Gives the next line without its end, which is CR, LF or CR LF; the last line needs none. False when no
    /// text is left.
    bool ReadLine(std::string& line);

private:
    bool HasText();

    Stream m_stream;
    std::string m_buffer;
    size_t m_next = 0;
};

}  // namespace TamUtils
