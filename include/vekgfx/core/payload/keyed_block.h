// The payload of the bracket round the content of a temporary file.
#pragma once

#include <cstdint>

#include "vekplatform/io/stream.h"

/// `kMsgBeginKeyedBlock` and `kMsgEndKeyedBlock` get the same record.
struct BUDITempFileRef {
    uint32_t tempFileId = 0;  ///< The key of the block; 0 is never taken for a repeat.
    TamUtils::Stream stream;
    uint64_t reference = 0;  ///< Set by a port that opened a block, which then must be ended.
};
