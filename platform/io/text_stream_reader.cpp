// Splitting a stream into lines.
#include "vekplatform/io/text_stream_reader.h"

#include <algorithm>

namespace TamUtils {

bool TextStreamReader::ReadLine(std::string& line) {
    line.clear();
    if (!HasText())
        return false;
    while (HasText()) {
        const size_t end = std::min(m_buffer.find_first_of("\r\n", m_next), m_buffer.size());
        line.append(m_buffer, m_next, end - m_next);
        m_next = end;
        if (end == m_buffer.size())
            continue;
        // A carriage return and a line feed may lie in different pieces of the stream.
        const char ending = m_buffer[m_next++];
        if (ending == '\r' && HasText() && m_buffer[m_next] == '\n')
            ++m_next;
        break;
    }
    return true;
}

bool TextStreamReader::HasText() {
    constexpr size_t kPieceSize = 4096;
    if (m_next == m_buffer.size()) {
        m_buffer.resize(kPieceSize);
        m_buffer.resize(m_stream.Read(m_buffer.data(), kPieceSize));
        m_next = 0;
    }
    return !m_buffer.empty();
}

}  // namespace TamUtils
