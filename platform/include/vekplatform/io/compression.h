// Compressors and decompressors over streams. They are made for many small reads and writes.
#pragma once

#include <memory>
#include <span>

#include "vekplatform/export.h"
#include "vekplatform/host/any.h"
#include "vekplatform/io/stream.h"

namespace VekCpr {

enum class Compression : int32_t {
    None = 0,     ///< Bytes pass unchanged, and nothing is buffered or read ahead.
    Deflate = 1,  ///< One deflate stream from `Start` to `Finish`.
};

/// The parameter value of `Compression::Deflate`. Any other value stands for these defaults.
struct UDeflateParams {
    int32_t level = -1;  ///< 0 to 9, or -1 for the usual balance of size and speed.
    int32_t memoryLevel = 9;
    int32_t windowBits = 15;
    bool raw = true;  ///< No header and no checksum. Only a raw stream can be entered at a restart point.
};

/// After a failure, and outside `Start` and `Finish`, every operation fails.
class VEKPLATFORM_API Compressor {
public:
    /// Null for an unknown kind.
    static std::unique_ptr<Compressor> Create(Compression compression);
    virtual ~Compressor();

    /// Begins to write at the stream's position.
    virtual bool Start(TamUtils::Stream output, const TamUtils::Any& parameters) = 0;
    virtual bool Write(const void* data, size_t size) = 0;
    /// Puts everything written so far into the stream. The stream's position is then a restart point: a fresh
    /// decompressor started there reads what is written next.
    virtual bool Flush() = 0;
    /// Ends the compressed data and lets go of the stream. Without it the end of the data is lost.
    virtual bool Finish() = 0;
};

/// Touches its stream only while it is asked for bytes, and keeps what it has read ahead to itself. Several can
/// therefore take turns on one stream, if its position is put back for each.
class VEKPLATFORM_API Decompressor {
public:
    /// Null for an unknown kind.
    static std::unique_ptr<Decompressor> Create(Compression compression);
    virtual ~Decompressor();

    /// Begins afresh, at the position that the stream has when the first bytes are asked for.
    virtual bool Start(TamUtils::Stream input, const TamUtils::Any& parameters) = 0;
    /// Reads up to `size` bytes; fewer come at the end of the data. False when damaged or cut data, or a failed
    /// stream, kept some back. `done` counts the bytes delivered either way.
    virtual bool Read(void* data, size_t size, size_t& done) = 0;
    /// Steps over `count` bytes; false when there are fewer.
    virtual bool Skip(uint64_t count) = 0;
    /// Delivers the bytes that are already decoded, without a copy. They stay valid until the next call.
    virtual std::span<const uint8_t> TakeBuffered() { return {}; }
    /// Lets go of the stream.
    virtual void Finish() = 0;
};

}  // namespace VekCpr
