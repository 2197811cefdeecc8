// The two decompressors. The inflating one decodes ahead into a buffer, a little at first and more as reading goes
// on: a player that jumps about reads only a few bytes at many places, and one that does not wants few calls.
#include <algorithm>
#include <array>
#include <utility>

#include "io/zlib_settings.h"

namespace VekCpr {
namespace {

using TamUtils::Stream;

// Reads back stored or deflated bytes from an input stream, from Start to Finish. The inflating
// kind moves data from the stream into m_encoded and through zlib into m_decoded, while m_ready
// marks the decoded part that nobody has taken yet. Read and Skip use up m_ready and decode more
// only when it is empty. m_state tells the proper end of the data from damage.
class StoredDecompressor final : public Decompressor {
public:
    bool Start(Stream input, const TamUtils::Any&) override {
        m_input = std::move(input);
        return m_input.IsValid();
    }

    bool Read(void* data, size_t size, size_t& done) override {
        done = m_input.Read(data, size);
        return done == size || !m_input.HasFailed();
    }

    bool Skip(uint64_t count) override { return m_input.Skip(count); }
    void Finish() override { m_input.Release(); }

private:
    Stream m_input;
};

class InflateDecompressor final : public Decompressor {
public:
    ~InflateDecompressor() override { Finish(); }

    bool Start(Stream input, const TamUtils::Any& parameters) override {
        Finish();
        // Clears input left over from an earlier stream, which DecodeAhead() would otherwise
        // decode first.
        m_zlib = {};
        if (!input || inflateInit2(&m_zlib, ZlibWindowBits(DeflateParamsIn(parameters))) != Z_OK)
            return false;
        m_input = std::move(input);
        m_state = State::Running;
        m_step = kFirstStep;
        return true;
    }

    bool Read(void* data, size_t size, size_t& done) override {
        auto* target = static_cast<uint8_t*>(data);
        done = 0;
        while (done < size && (!m_ready.empty() || DecodeAhead())) {
            const std::span<const uint8_t> piece = Take(size - done);
            std::ranges::copy(piece, target + done);
            done += piece.size();
        }
        // With 10 bytes left and 16 asked for, `done` is 10 either way; the result is true at the
        // proper end and false after damage or a cut.
        return done == size || m_state == State::Ended;
    }

    bool Skip(uint64_t count) override {
        while (count > 0 && (!m_ready.empty() || DecodeAhead()))
            count -= Take(count).size();
        // Unlike a read, a skip beyond the end fails.
        return count == 0;
    }

    // The bytes stay in m_decoded, so the view holds only until a later Read or Skip decodes
    // again.
    std::span<const uint8_t> TakeBuffered() override { return std::exchange(m_ready, {}); }

    void Finish() override {
        if (m_input)
            inflateEnd(&m_zlib);
        m_input.Release();
        m_ready = {};
        m_state = State::Failed;
    }

private:
    enum class State { Running, Ended, Failed };

    static constexpr size_t kFirstStep = 1024;
    static constexpr size_t kLargestStep = 64 * 1024;

    // The minimum is taken in 64 bits, as a skip may be longer than size_t can express.
    std::span<const uint8_t> Take(uint64_t most) {
        const std::span<const uint8_t> piece = m_ready.first(std::min<uint64_t>(most, m_ready.size()));
        m_ready = m_ready.subspan(piece.size());
        return piece;
    }

    /// False when no byte is left. What precedes damage is still delivered.
    bool DecodeAhead() {
        // This overwrites the bytes that m_ready views, so m_ready must be empty by now.
        m_zlib.next_out = m_decoded.data();
        m_zlib.avail_out = m_step;
        // Stops at the first output instead of filling the whole step. Some calls only consume
        // input, such as headers, and need another round.
        while (m_state == State::Running && m_zlib.avail_out == m_step) {
            if (m_zlib.avail_in == 0) {
                m_zlib.next_in = m_encoded.data();
                m_zlib.avail_in = m_input.Read(m_encoded.data(), std::min(m_step, m_encoded.size()));
            }
            const int result = inflate(&m_zlib, Z_NO_FLUSH);
            // When the input stops too soon, inflate gets no bytes, makes no progress and returns
            // Z_BUF_ERROR, so cut data counts as failed.
            if (result != Z_OK)
                m_state = result == Z_STREAM_END ? State::Ended : State::Failed;
        }
        m_ready = {m_decoded.data(), m_step - m_zlib.avail_out};
        // Doubled only after the line above has used the old size. Six doublings lead from 1024 to
        // the limit of 65536.
        m_step = std::min(2 * m_step, kLargestStep);
        return !m_ready.empty();
    }

    Stream m_input;  ///< Valid exactly while `m_zlib` is in use.
    z_stream m_zlib{};
    // Also the state before Start and after Finish, so a read of one byte or more fails then.
    State m_state = State::Failed;
    size_t m_step = kFirstStep;
    std::span<const uint8_t> m_ready;
    std::array<uint8_t, 16 * 1024> m_encoded;
    std::array<uint8_t, kLargestStep> m_decoded;
};

}  // namespace

Decompressor::~Decompressor() = default;

std::unique_ptr<Decompressor> Decompressor::Create(Compression compression) {
    switch (compression) {
        case Compression::None: return std::make_unique<StoredDecompressor>();
        case Compression::Deflate: return std::make_unique_for_overwrite<InflateDecompressor>();
    }
    // Reached only by a value outside the enumeration, so a caller with an unchecked value must
    // test for null.
    return nullptr;
}

}  // namespace VekCpr
