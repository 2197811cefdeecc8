// The two compressors. A call into zlib costs as much as compressing dozens of bytes, so small writes are gathered.
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "io/zlib_settings.h"

namespace VekCpr {
namespace {

using TamUtils::Stream;

// Passes bytes on to an output stream, either as they are or deflated, behind one interface. Start
// takes the stream, Write and Flush feed it, and Finish completes the data and lets the stream go.
// The deflating kind gathers input in one buffer and sends zlib's output through a second. In both
// kinds a valid m_output means that work is under way: a failed write releases it, and calls then
// fail until the next Start.
class StoringCompressor final : public Compressor {
public:
    bool Start(Stream output, const TamUtils::Any&) override {
        m_output = std::move(output);
        return m_output.IsValid();
    }

    bool Write(const void* data, size_t size) override {
        if (!m_output.Write(data, size))
            m_output.Release();
        return m_output.IsValid();
    }

    bool Flush() override { return m_output.IsValid(); }
    // The exchange leaves an empty stream behind, so a second Finish returns false.
    bool Finish() override { return std::exchange(m_output, {}).IsValid(); }

private:
    Stream m_output;
};

class DeflateCompressor final : public Compressor {
public:
    ~DeflateCompressor() override { Stop(); }

    bool Start(Stream output, const TamUtils::Any& parameters) override {
        Stop();
        const UDeflateParams params = DeflateParamsIn(parameters);
        // The output is tested first, because Stop() would never end a zlib state that was set up
        // without one.
        if (!output || deflateInit2(&m_zlib, params.level, Z_DEFLATED, ZlibWindowBits(params), params.memoryLevel,
                                    Z_DEFAULT_STRATEGY) != Z_OK)
            return false;
        m_output = std::move(output);
        return true;
    }

    bool Write(const void* data, size_t size) override {
        if (!m_output || size == 0)
            return m_output.IsValid();
        m_atRestartPoint = false;
        // What was gathered goes first, to keep the order. With 30000 bytes gathered, 2768 are
        // free, so a write of 5000 deflates the 30000 and then starts the buffer anew. A write of
        // 40000 would not fit even then and goes to zlib directly.
        if (size > m_gathered.size() - m_gatheredSize) {
            if (!DeflateGathered(Z_NO_FLUSH))
                return false;
            if (size > m_gathered.size())
                return DeflateLarge({static_cast<const uint8_t*>(data), size});
        }
        std::memcpy(m_gathered.data() + m_gatheredSize, data, size);
        m_gatheredSize += size;
        return true;
    }

    bool Flush() override {
        // A full flush ends on a byte boundary and forgets the earlier data, so decoding can start
        // afresh there. With nothing written since the last one, or since Start, no further flush
        // is made.
        return m_output && (std::exchange(m_atRestartPoint, true) || DeflateGathered(Z_FULL_FLUSH));
    }

    bool Finish() override {
        const bool finished = m_output && DeflateGathered(Z_FINISH);
        Stop();
        return finished;
    }

private:
    void Stop() {
        // This must come before the release, which removes the only sign that zlib is in use.
        // Gathered bytes are dropped here, so only Finish() or Flush() gets them to the output.
        if (m_output)
            deflateEnd(&m_zlib);
        m_output.Release();
        m_gatheredSize = 0;
        m_atRestartPoint = true;
    }

    bool DeflateGathered(int flush) { return Deflate({m_gathered.data(), std::exchange(m_gatheredSize, 0)}, flush); }

    /// zlib counts in 32 bits.
    bool DeflateLarge(std::span<const uint8_t> bytes) {
        constexpr size_t kMostAtOnce = size_t{1} << 30;
        for (size_t at = 0; at < bytes.size(); at += kMostAtOnce) {
            if (!Deflate(bytes.subspan(at, std::min(kMostAtOnce, bytes.size() - at)), Z_NO_FLUSH))
                return false;
        }
        return true;
    }

    bool Deflate(std::span<const uint8_t> bytes, int flush) {
        m_zlib.next_in = bytes.data();
        m_zlib.avail_in = bytes.size();
        do {
            m_zlib.next_out = m_deflated.data();
            m_zlib.avail_out = m_deflated.size();
            // Z_BUF_ERROR is no failure here: it only says that zlib had nothing to do.
            if (deflate(&m_zlib, flush) == Z_STREAM_ERROR ||
                !m_output.Write(m_deflated.data(), m_deflated.size() - m_zlib.avail_out)) {
                Stop();
                return false;
            }
        } while (m_zlib.avail_out == 0);
        // Room left in the buffer shows that zlib holds back no output for want of space. An
        // output of 70000 bytes takes three rounds: 32768, 32768 and 4464.
        return true;
    }

    Stream m_output;  ///< Valid exactly while `m_zlib` is in use.
    z_stream m_zlib{};
    bool m_atRestartPoint = true;
    size_t m_gatheredSize = 0;
    std::array<uint8_t, 32 * 1024> m_gathered;
    std::array<uint8_t, 32 * 1024> m_deflated;
};

}  // namespace

Compressor::~Compressor() = default;

std::unique_ptr<Compressor> Compressor::Create(Compression compression) {
    switch (compression) {
        case Compression::None: return std::make_unique<StoringCompressor>();
        // Plain make_unique would first fill both large buffers with zeros.
        case Compression::Deflate: return std::make_unique_for_overwrite<DeflateCompressor>();
    }
    return nullptr;
}

}  // namespace VekCpr
