// The layers under an archive: what a layer gets for free when it only reads and writes, and the layer over a stream.
#include "vekplatform/io/base_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "support/platform/failing_stream.h"
#include "vekplatform/io/stream.h"

namespace {

using namespace TamUtils::Serialization;
using Bytes = std::vector<uint8_t>;
using TamUtils::SeekOrigin;

Bytes Counting(size_t count) {
    Bytes bytes(count);
    std::iota(bytes.begin(), bytes.end(), uint8_t{0});
    return bytes;
}

/// Hands out at most `piece` bytes a call, as a decompressor does, and takes at most as many.
class Trickle final : public IBaseIO {
public:
    Trickle(Bytes bytes, size_t piece) : m_bytes(std::move(bytes)), m_piece(piece) {}

    bool Read(void* data, size_t size, size_t& done) override {
        done = std::min({size, m_piece, m_bytes.size() - m_position});
        std::copy_n(m_bytes.begin() + m_position, done, static_cast<uint8_t*>(data));
        m_position += done;
        ++reads;
        return true;
    }
    bool Write(const void* data, size_t size, size_t& done) override {
        done = std::min(size, m_piece);
        const auto* bytes = static_cast<const uint8_t*>(data);
        written.insert(written.end(), bytes, bytes + done);
        return true;
    }
    uint64_t GetPosition() override { return m_position; }
    uint64_t Seek(int64_t offset, SeekOrigin) override { return m_position = offset; }

    /// Makes the next `bytes` come from a window, as a buffered layer would.
    void Expose(std::span<const uint8_t> bytes) { m_readWindow = bytes; }
    void OfferRoom(std::span<uint8_t> room) { m_writeWindow = room; }

    int reads = 0;
    Bytes written;

private:
    Bytes m_bytes;
    size_t m_piece;
    size_t m_position = 0;
};

TEST(BaseIO, ExactReadsAndWritesNeedEveryByteInOneGo) {
    Trickle layer(Counting(10), 4);
    uint8_t data[6]{};
    EXPECT_TRUE(layer.ReadExact(data, 4));
    EXPECT_EQ(data[3], 3);
    EXPECT_FALSE(layer.ReadExact(data, 5));
    EXPECT_TRUE(layer.WriteExact(data, 4));
    EXPECT_FALSE(layer.WriteExact(data, 6));
    EXPECT_EQ(layer.written.size(), 8u);
}

TEST(BaseIO, SkippingReadsAndDropsTheBytes) {
    const struct {
        size_t size, piece;
        uint64_t skip;
        bool skipped;
    } cases[] = {
        {10003, 10003, 10000, true},  // in pieces of 4096
        {10003, 10003, 4096, true},  {10003, 10003, 10003, true}, {10003, 10003, 10004, false},
        {100, 100, 0, true},         {100, 10, 20, false},  // a layer that gives less than asked cannot be skipped by
                                                            // reading
    };
    for (const auto& c : cases) {
        Trickle layer(Counting(c.size), c.piece);
        EXPECT_EQ(layer.Skip(c.skip), c.skipped) << c.skip << " of " << c.size;
        if (!c.skipped)
            continue;
        EXPECT_EQ(layer.GetPosition(), c.skip);
        EXPECT_EQ(layer.reads, static_cast<int>((c.skip + 4095) / 4096));
        uint8_t next = 0;
        if (c.skip < c.size) {
            EXPECT_TRUE(layer.ReadExact(&next, 1));
            EXPECT_EQ(next, static_cast<uint8_t>(c.skip));
        }
    }
}

TEST(BaseIO, ABufferedLayerServesWhatItsWindowHolds) {
    Trickle layer(Counting(8), 8);
    const Bytes window{100, 101, 102};
    layer.Expose(window);
    uint8_t data[4]{};
    EXPECT_TRUE(layer.Get(data, 2));
    EXPECT_EQ(data[1], 101);
    EXPECT_EQ(layer.reads, 0);
    // More than is left in the window comes from the layer itself.
    EXPECT_TRUE(layer.Get(data, 4));
    EXPECT_EQ(data[3], 3);
    EXPECT_EQ(layer.reads, 1);
    EXPECT_TRUE(layer.Get(data, 0));

    Bytes room(3);
    layer.OfferRoom(room);
    const uint8_t out[4]{7, 8, 9, 10};
    EXPECT_TRUE(layer.Put(out, 3));
    EXPECT_EQ(room, (Bytes{7, 8, 9}));
    EXPECT_TRUE(layer.written.empty());
    EXPECT_TRUE(layer.Put(out, 1));
    EXPECT_EQ(layer.written, (Bytes{7}));
}

TEST(StreamIO, ReadsWhatIsLeftAndFailsOnlyWithItsStream) {
    StreamIO io(TamUtils::MemStream::Create(Counting(10)));
    uint8_t data[8]{};
    size_t done = 0;
    EXPECT_TRUE(io.Read(data, 8, done));
    EXPECT_EQ(done, 8u);
    // The end of the stream is no failure, but an exact read needs every byte.
    EXPECT_TRUE(io.Read(data, 8, done));
    EXPECT_EQ(done, 2u);
    EXPECT_EQ(data[1], 9);
    EXPECT_EQ(io.Seek(3, SeekOrigin::Begin), 3u);
    EXPECT_FALSE(io.ReadExact(data, 8));
    EXPECT_EQ(io.Seek(3, SeekOrigin::Begin), 3u);
    EXPECT_TRUE(io.Skip(4));
    EXPECT_EQ(io.GetPosition(), 7u);
    EXPECT_TRUE(io.ReadExact(data, 3));
    EXPECT_EQ(data[0], 7);
    EXPECT_FALSE(io.Skip(1));

    // A stream that breaks at its fifth byte.
    StreamIO broken(support::FailingStream(4, Counting(10)));
    EXPECT_FALSE(broken.Read(data, 8, done));
    EXPECT_LT(done, 8u);
    StreamIO full(support::FailingStream(4));
    const uint8_t out[4]{1, 2, 3, 4};
    EXPECT_TRUE(full.WriteExact(out, 4));
    EXPECT_FALSE(full.Write(out, 2, done));
    EXPECT_EQ(done, 0u);
    EXPECT_FALSE(full.WriteExact(out, 1));
    EXPECT_EQ(support::BytesOf(full.GetStream()), (Bytes{1, 2, 3, 4}));
}

}  // namespace
