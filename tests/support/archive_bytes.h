// Records as bytes: saving and loading through the engine's archives, and building and walking blocks without them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

#include "vekgfx/core/archive.h"
#include "vekplatform/io/byte_reader.h"
#include "vekplatform/io/byte_writer.h"

namespace support {

using Bytes = std::vector<uint8_t>;

/// What `record` writes, with pointers as their low 32 bits; nothing when it fails.
template <class Record>
Bytes SavedBytes(const Record& record, std::optional<uint16_t> fileVersion = {}) {
    Bytes bytes;
    udi::NoPtrRemapper remapper;
    TamUtils::Serialization::StreamIO io(TamUtils::MemStream::CreateOnRef(bytes));
    udi::OutputArchive plain(remapper, io, {});
    udi::OutputArchiveVersioned versioned(remapper, io, {}, fileVersion.value_or(0));
    return record.SaveIn(fileVersion ? versioned : plain) ? bytes : Bytes();
}

enum class LoadOutcome { Loaded, LeftBytesUnread, Failed, Threw };

/// `Threw` stands for the integer that a missing main block throws.
template <class Record>
LoadOutcome LoadBytes(Record& record, std::span<const uint8_t> bytes, std::optional<uint16_t> fileVersion = {}) {
    udi::NoPtrRemapper remapper;
    TamUtils::Serialization::StreamIO io(TamUtils::MemStream::Create(Bytes(bytes.begin(), bytes.end())));
    udi::InputArchive plain(remapper, io, {});
    udi::InputArchiveVersioned versioned(remapper, io, {}, fileVersion.value_or(0));
    try {
        if (!record.LoadFrom(fileVersion ? versioned : plain))
            return LoadOutcome::Failed;
    } catch (int) {
        return LoadOutcome::Threw;
    }
    return io.GetPosition() == bytes.size() ? LoadOutcome::Loaded : LoadOutcome::LeftBytesUnread;
}

/// The first length at which a cut copy of `bytes` does not fail to load, if there is one.
template <class Record>
std::optional<size_t> AcceptedCut(std::span<const uint8_t> bytes) {
    for (size_t length = 0; length < bytes.size(); ++length) {
        Record record;
        const LoadOutcome outcome = LoadBytes(record, bytes.first(length));
        if (outcome != LoadOutcome::Failed && outcome != LoadOutcome::Threw)
            return length;
    }
    return std::nullopt;
}

/// The fields in order, each with its own width.
template <vek::WireField... T>
Bytes Fields(T... fields) {
    return vek::ByteWriter().Write(fields...).Take();
}

inline Bytes Joined(std::initializer_list<Bytes> parts) {
    vek::ByteWriter writer;
    for (const Bytes& part : parts)
        writer.Bytes(part);
    return writer.Take();
}

/// A tag, a length and the parts.
inline Bytes Block(uint32_t tag, std::initializer_list<Bytes> parts) {
    const Bytes content = Joined(parts);
    return Joined({Fields(tag, static_cast<uint32_t>(content.size())), content});
}

inline Bytes EndBlock() {
    return Block(0, {});
}

}  // namespace support
