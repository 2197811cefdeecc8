// A stream that breaks at a chosen byte, for showing that every failed read and write is noticed.
#pragma once

#include <cstdint>
#include <vector>

#include "vekplatform/io/stream.h"

namespace support {

/// A memory stream, at first holding `bytes`, in which everything from offset `firstBadByte` on can be neither read
/// nor written. An operation that reaches that far moves the bytes before it and fails the stream.
TamUtils::Stream FailingStream(uint64_t firstBadByte, std::vector<uint8_t> bytes = {});

/// All the bytes of a stream, whose position stays where it is.
std::vector<uint8_t> BytesOf(const TamUtils::Stream& stream);

}  // namespace support
