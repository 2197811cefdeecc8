// The older face of a stream, used by the mesh records, the label templates and the importers.
#pragma once

#include "vekplatform/export.h"
#include "vekplatform/io/stream.h"

/// A stream with a state, which stays good until a read comes short or a write or seek fails. Operations go on
/// working after that, so a caller may read up to the end and seek back.
class VEKPLATFORM_API AbstractFileStream {
public:
    explicit AbstractFileStream(TamUtils::Stream stream) : m_stream(std::move(stream)) {}

    const TamUtils::Stream& GetStream() const { return m_stream; }
    bool IsGood() const { return m_good && !m_stream.HasFailed(); }

    /// Both return the number of bytes moved.
    size_t Read(void* data, size_t size);
    size_t Write(const void* data, size_t size);
    /// Returns the new position, or `TamUtils::kBadPosition`.
    uint64_t Seek(int64_t offset, TamUtils::SeekOrigin origin = TamUtils::SeekOrigin::Begin);
    uint64_t GetPosition() const { return m_stream.GetPosition(); }
    uint64_t GetLength() const { return m_stream.GetSize(); }

    /// Closes the stream and returns its whole content in a block that the caller releases with `free`; null on
    /// failure.
    unsigned char* DetachBuffer();
    void Close() { m_stream.Release(); }

private:
    TamUtils::Stream m_stream;
    bool m_good = true;
};

/// Opens an `AbstractFileStream` and owns it.
class VEKPLATFORM_API ArchiveCreator {
public:
    enum class Preset : int32_t { ReadFile = 2, ReadSharedFile = 3, WriteMemory = 8 };

    /// A file, with one of the two reading presets.
    ArchiveCreator(std::u16string_view path, Preset preset);
    /// New memory, with `Preset::WriteMemory`.
    explicit ArchiveCreator(Preset preset);
    /// Reads `size` bytes that must outlive the creator.
    ArchiveCreator(const void* data, size_t size);

    bool IsArchiveValid() const { return m_stream.GetStream().IsValid(); }
    /// Null when nothing is open.
    AbstractFileStream* GetStreamObject() { return IsArchiveValid() ? &m_stream : nullptr; }
    void Close() { m_stream.Close(); }

private:
    AbstractFileStream m_stream;
};
