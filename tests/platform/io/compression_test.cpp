/*
 * Sends data through the compressors and decompressors and checks that a stream can be picked up
 * at each flush, that the framed form is readable by zlib, and that broken or cut streams are
 * reported. Noise supplies the plain bytes, and Compress and Decompress each run one whole pass
 * and reduce it to a bool. Decompress also hands back what it got before a failure, which the last
 * test compares with the original.
 */
#include "vekplatform/io/compression.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "support/platform/failing_stream.h"

namespace {

using namespace VekCpr;
using TamUtils::MemStream;
using TamUtils::Stream;
using Bytes = std::vector<uint8_t>;

// The size is also the seed, so equal sizes give equal bytes. Sixteen different values leave
// something to compress.
Bytes Noise(size_t size) {
    std::minstd_rand random(size);
    Bytes bytes(size);
    for (uint8_t& byte : bytes)
        byte = random() % 16;
    return bytes;
}

bool Compress(const Stream& output, const Bytes& bytes, const TamUtils::Any& parameters = {}) {
    const auto compressor = Compressor::Create(Compression::Deflate);
    return compressor->Start(output, parameters) && compressor->Write(bytes.data(), bytes.size()) &&
           compressor->Finish();
}

/// Reads up to `most` bytes, and says whether that went without a failure.
bool Decompress(Compression kind, const Stream& input, size_t most, Bytes& bytes) {
    const auto decompressor = Decompressor::Create(kind);
    size_t done = 0;
    bytes.resize(most);
    const bool read = decompressor->Start(input, {}) && decompressor->Read(bytes.data(), most, done);
    // Cuts the buffer to what arrived, after a failure as well; if Start fails, done is still 0
    // and nothing is left.
    bytes.resize(done);
    return read;
}

TEST(Compression, EveryFlushLeavesARestartPoint) {
    for (const Compression kind : {Compression::None, Compression::Deflate}) {
        const Stream stream = MemStream::Create();
        const auto compressor = Compressor::Create(kind);
        ASSERT_TRUE(compressor->Start(stream, UDeflateParams{}));
        Bytes all;
        std::vector<std::pair<uint64_t, size_t>> restartPoints;
        // The zeros make flushes follow each other with no data between them, the first before any
        // write. The two pieces of 20'000 are equal and lie within the 32 KB that Deflate can
        // refer back to, so a flush that kept its history would let the second piece point across
        // the restart point, and reading from there would fail.
        for (const size_t size : {0, 5, 0, 20'000, 20'000, 100'000, 1}) {
            ASSERT_TRUE(compressor->Flush());
            // Pairs a place in the compressed stream with the count of plain bytes before it.
            restartPoints.emplace_back(stream.GetPosition(), all.size());
            const Bytes piece = Noise(size);
            for (int repeat = 0; repeat < 2; ++repeat) {
                ASSERT_TRUE(compressor->Write(piece.data(), size));
                all.insert(all.end(), piece.begin(), piece.end());
            }
        }
        ASSERT_TRUE(compressor->Finish());
        EXPECT_FALSE(compressor->Write("x", 1));

        for (const auto& [position, offset] : restartPoints) {
            stream.Seek(position);
            Bytes rest;
            // One byte more than exists is asked for, so the read has to find the end by itself
            // and still count as a success.
            EXPECT_TRUE(Decompress(kind, stream, all.size() + 1, rest));
            EXPECT_TRUE(std::ranges::equal(rest, std::span(all).subspan(offset))) << offset;
        }
    }
}

TEST(Compression, TheFramedFormIsZlibs) {
    const Bytes plain = Noise(3000);
    Bytes packed;
    ASSERT_TRUE(Compress(MemStream::CreateOnRef(packed), plain, UDeflateParams{.raw = false}));
    Bytes unpacked(plain.size());
    // On entry the size of the buffer, on return the count of bytes unpacked.
    uLongf size = unpacked.size();
    EXPECT_EQ(uncompress(unpacked.data(), &size, packed.data(), packed.size()), Z_OK);
    EXPECT_EQ(unpacked, plain);
}

TEST(Compression, FaultsAreReportedAndWhatPrecedesThemIsDelivered) {
    const Bytes plain = Noise(300);
    Bytes packed;
    ASSERT_TRUE(Compress(MemStream::CreateOnRef(packed), plain));
    Bytes read;
    for (size_t size = 0; size < packed.size(); ++size) {
        EXPECT_FALSE(Compress(support::FailingStream(size), plain));
        // Asking for 301 of 300 bytes forces the read on to the end of the data. With 300 it could
        // be satisfied before it met the missing part.
        EXPECT_FALSE(Decompress(Compression::Deflate, support::FailingStream(size, packed), 301, read));
        EXPECT_TRUE(std::ranges::equal(read, std::span(plain).first(read.size())));
    }
    // This is what the last round delivered, with a single packed byte missing.
    EXPECT_GT(read.size(), 290u);
    // In 0xFF the two bits for the block type are both set, a type that Deflate reserves, so the
    // very first block is refused.
    EXPECT_FALSE(Decompress(Compression::Deflate, MemStream::Create(Bytes(50, 0xFF)), 1, read));
}

}  // namespace
