// A reader of little-endian RIFF files.
#pragma once

#include <memory>
#include <vector>

#include "vekplatform/export.h"
#include "vekplatform/io/stream.h"
#include "vekplatform/io/wire.h"

namespace VekFileIO {

/// Walks the chunks of one list at a time, at first those of the form. It moves the stream as it goes. Codes are
/// made with `vek::FourCC`.
class VEKPLATFORM_API RiffReader {
public:
    /// A reader of the chunks between two stream positions.
    RiffReader(TamUtils::Stream stream, uint64_t begin, uint64_t end);

    /// Steps to the next chunk of the list; false at its end.
    bool NextChunk();
    /// Steps to the list's first chunk with this id; false when it has none.
    bool FindChunk(uint32_t id);
    /// Steps to the list's first "LIST" chunk of this type; false when it has none.
    bool FindList(uint32_t type);

    /// Enters the current chunk, before its first member; false when it is no list.
    bool EnterList();
    /// Returns to the enclosing list, behind the list that was entered; false at the top level.
    bool LeaveList();

    /// The current chunk's id and stated size; 0 when there is none.
    uint32_t GetChunkId() const { return m_chunkId; }
    uint32_t GetChunkSize() const { return m_chunkSize; }

    /// Reads the next `size` bytes of the current chunk. False when the chunk, its list or the stream ends first.
    bool Read(void* data, size_t size);
    /// Replaces `body` by all of the current chunk that is unread, once it is known to be there.
    bool ReadBody(std::vector<uint8_t>& body);

private:
    struct List {
        uint64_t begin;
        uint64_t end;
        uint64_t next;  ///< Where the header of the following chunk lies.
    };

    void ForgetChunk();
    bool SeekToUnread(uint64_t count);

    TamUtils::Stream m_stream;
    std::vector<List> m_lists;
    uint32_t m_chunkId = 0;
    uint32_t m_chunkSize = 0;
    uint64_t m_bodyBegin = 0;
    uint64_t m_bodyRead = 0;
};

/// Opens the RIFF form at the stream's position and reports its type; null when there is none.
VEKPLATFORM_API std::unique_ptr<RiffReader> OpenRIFF(TamUtils::Stream stream, uint32_t& formType);

}  // namespace VekFileIO
