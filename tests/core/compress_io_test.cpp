#include "core/compress_io.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "support/platform/failing_stream.h"
#include "vekgfx/port/result.h"
#include "vekplatform/io/archive.h"
#include "vekplatform/io/byte_writer.h"

namespace {

using TamUtils::MemStream;
using TamUtils::SeekOrigin;
using TamUtils::Serialization::InputArchive;
using TamUtils::Serialization::OutputArchive;
using Bytes = std::vector<uint8_t>;

Bytes InflateWithZlib(std::span<uint8_t> packed, size_t most) {
    Bytes plain(most);
    z_stream zlib{.next_in = packed.data(), .avail_in = uInt(packed.size())};
    zlib.next_out = plain.data();
    zlib.avail_out = most;
    inflateInit2(&zlib, -15);
    EXPECT_EQ(inflate(&zlib, Z_FINISH), Z_STREAM_END);
    plain.resize(zlib.total_out);
    inflateEnd(&zlib);
    return plain;
}

std::string Next(udi::DecompressIO& io, size_t size) {
    std::string text(size, '\0');
    return io.Get(text.data(), size) ? text : "failed";
}

TEST(CompressIO, AnInnerBlockGoesOutFirstAndReadsBackWithSkips) {
    constexpr uint32_t kRows = 2000;
    const Bytes filler(1001, 'x');
    vek::ByteWriter rows;
    for (uint32_t row = 0; row < kRows; ++row)
        rows.U32(row).Bytes(filler);

    Bytes file;
    {
        udi::CompressIO io(MemStream::CreateOnRef(file));
        OutputArchive archive(io);
        const auto writeRows = [&] {
            for (uint32_t row = 0; row < kRows; ++row)
                EXPECT_TRUE(archive.Write(row) && archive.WriteArray(filler));
        };
        io.SetCompression(true);
        io.BeginBlock();
        archive.BeginTag(1);
        io.BeginBlock();
        archive.WriteBlock(2, writeRows);
        io.EndBlock();
        writeRows();
        EXPECT_TRUE(archive.EndTag());
        EXPECT_EQ(io.GetBlockSize(), rows.size() + 8);
        io.EndBlock();
    }
    vek::ByteWriter expected;
    expected.U32(2).U32(rows.size()).Bytes(rows.bytes()).U32(1).U32(rows.size()).Bytes(rows.bytes());
    EXPECT_LT(file.size(), expected.size() / 50);
    EXPECT_TRUE(std::ranges::equal(InflateWithZlib(file, expected.size() + 1), expected.bytes()));

    udi::DecompressIO io(MemStream::OpenOnRef(file));
    io.SetCompression(true);
    InputArchive archive(io);
    ASSERT_TRUE(archive.BeginTag(1));
    for (uint32_t row = 0; row < kRows; ++row) {
        ASSERT_EQ(archive.ReadValue<uint32_t>(), row);
        ASSERT_EQ(io.Seek(filler.size(), SeekOrigin::Current), 0u);
    }
    EXPECT_EQ(io.GetByteCount(), expected.size());
    EXPECT_FALSE(io.Skip(1));
    // A step forward past the end is a failure, not the 0 of a step that was taken.
    EXPECT_EQ(io.Seek(1, SeekOrigin::Current), TamUtils::kBadPosition);
}

TEST(CompressIO, AReaderVisitsRestartPointsAndComesBack) {
    for (const bool compressed : {false, true}) {
        Bytes file;
        udi::CompressIO output(MemStream::CreateOnRef(file));
        output.Put("head", 4);
        EXPECT_EQ(output.GetPosition(), 4u);
        output.SetCompression(compressed);
        EXPECT_EQ(output.Flush(), 4u);
        EXPECT_EQ(output.GetPosition(), compressed ? 0u : 4u);
        output.Put("first", 5);
        const uint64_t second = output.Flush();
        output.BeginBlock();
        output.Put("dropped", 7);
        EXPECT_TRUE(output.CopyThrough(MemStream::Create({'2', 'n', 'd'})));
        output.DiscardBlock();
        output.EndBlock();
        const uint64_t third = output.Flush();
        output.Put("third", 5);
        EXPECT_TRUE(output.SetCompression(false));
        output.Put("tail", 4);
        EXPECT_EQ(std::string(file.end() - 4, file.end()), "tail");

        udi::DecompressIO input(MemStream::OpenOnRef(file));
        EXPECT_EQ(Next(input, 4), "head");
        input.SetCompression(compressed);
        EXPECT_EQ(Next(input, 2), "fi");
        EXPECT_EQ(input.BeginBlock(second), second);
        EXPECT_EQ(Next(input, 1), "2");
        EXPECT_EQ(input.BeginBlock(third), third);
        EXPECT_EQ(Next(input, 5), "third");
        EXPECT_EQ(input.GetByteCount(), 12u);
        input.EndBlock();
        EXPECT_EQ(Next(input, 2), "nd");
        input.EndBlock();
        EXPECT_EQ(Next(input, 7), "rst2ndt");
        EXPECT_EQ(input.Seek(second, SeekOrigin::Begin), second);
        EXPECT_EQ(Next(input, 3), "2nd");
        EXPECT_EQ(input.GetByteCount(), 16u);
    }
}

TEST(CompressIO, BytesPutBackAreReadAgainWhereverTheyCameFrom) {
    for (const bool compressed : {false, true}) {
        Bytes file;
        {
            udi::CompressIO output(MemStream::CreateOnRef(file));
            output.SetCompression(compressed);
            output.Put("abcdefgh", 8);
        }
        udi::DecompressIO input(MemStream::OpenOnRef(file));
        input.SetCompression(compressed);
        EXPECT_EQ(Next(input, 3), "abc");
        input.PutBack(std::span(reinterpret_cast<const uint8_t*>("bc"), 2));
        EXPECT_EQ(input.GetByteCount(), 1u);
        EXPECT_EQ(Next(input, 4), "bcde");
        // Bytes that were never read here come first all the same.
        input.PutBack(std::span(reinterpret_cast<const uint8_t*>("xy"), 2));
        EXPECT_EQ(Next(input, 5), "xyfgh");
        EXPECT_EQ(input.GetByteCount(), 8u);
        EXPECT_EQ(Next(input, 1), "failed");
    }
}

// Reading again what was just read, record by record, over the edges of the read-ahead and of what the decompressor
// hands out at once: a record that lies wholly in the buffer is read again from there, and one that does not is
// put back, as is what was never read from the buffer at all. Plain bytes that a stream over memory lends in place
// are one buffer, however many times they are lent.
TEST(CompressIO, RecordsReadAgainComeOutAsTheyCameTheFirstTime) {
    constexpr size_t kRecord = 250;
    vek::ByteWriter content;
    for (uint32_t word = 0; word < 100000; ++word)
        content.U32(word * 2654435761u);
    for (const auto& [compressed, lent] : {std::pair{false, false}, {false, true}, {true, false}, {true, true}}) {
        Bytes file;
        {
            udi::CompressIO output(MemStream::CreateOnRef(file));
            output.SetCompression(compressed);
            output.Put(content.bytes().data(), content.size());
        }
        udi::DecompressIO input(lent ? MemStream::OpenOnRef(file) : MemStream::Create(file));
        input.SetCompression(compressed);
        EXPECT_FALSE(input.Unread(1));
        size_t fromBuffer = 0;
        size_t putBack = 0;
        for (size_t at = 0; at + kRecord <= content.size(); at += kRecord) {
            Bytes record(kRecord);
            ASSERT_TRUE(input.Get(record.data(), kRecord));
            ASSERT_TRUE(std::ranges::equal(record, content.bytes().subspan(at, kRecord))) << at;
            if (input.Unread(kRecord)) {
                ++fromBuffer;
            } else {
                input.PutBack(record);
                ++putBack;
            }
            ASSERT_EQ(input.GetByteCount(), at);
            Bytes again(kRecord);
            ASSERT_TRUE(input.Get(again.data(), kRecord));
            ASSERT_EQ(again, record) << at;
        }
        EXPECT_GT(fromBuffer, 10 * putBack) << compressed << lent;
        EXPECT_EQ(putBack == 0, !compressed && lent) << compressed << lent;
        // Bytes put back from elsewhere are no part of the buffer that was read before them.
        input.PutBack(std::span(reinterpret_cast<const uint8_t*>("xy"), 2));
        EXPECT_EQ(Next(input, 2), "xy");
        EXPECT_FALSE(input.Unread(3));
        EXPECT_TRUE(input.Unread(2));
        EXPECT_EQ(Next(input, 2), "xy");
    }
}

TEST(CompressIO, BytesAreWrittenOverOnlyWhereABlockHasThem) {
    Bytes file;
    udi::CompressIO io(MemStream::CreateOnRef(file));
    EXPECT_TRUE(io.Put("ab", 2));
    io.BeginBlock();
    EXPECT_TRUE(io.Put("cdefg", 5));
    EXPECT_TRUE(io.Seek(1, SeekOrigin::Begin) == 1 && io.Put("D", 1));
    EXPECT_TRUE(io.Overwrite(3, "FG", 2));
    EXPECT_FALSE(io.Overwrite(4, "GH", 2));
    EXPECT_FALSE(io.Overwrite(6, "", 0));
    EXPECT_TRUE(io.Put("E", 1));
    io.EndBlock();
    // Outside a block it is the output that is written over.
    EXPECT_TRUE(io.Overwrite(0, "A", 1));
    EXPECT_EQ(io.GetPosition(), 7u);
    EXPECT_TRUE(io.Put("h", 1));
    EXPECT_EQ(std::string(file.begin(), file.end()), "AbcDEFGh");
}

TEST(CompressIO, TheWindowKnowsItsPositionAndWritesOverInPlace) {
    Bytes file;
    udi::CompressIO io(MemStream::CreateOnRef(file));
    EXPECT_TRUE(io.Put("ab", 2));
    // Outside a block the output's own position answers.
    EXPECT_EQ(io.Tell(), 2u);
    io.BeginBlock();
    io.BeginBlock();
    // More than a nested block's first room, so that its bytes move while it is written.
    const std::string text(5000, 'x');
    EXPECT_TRUE(io.Put(text.data(), text.size()));
    EXPECT_EQ(io.Tell(), io.GetPosition());
    EXPECT_EQ(io.Tell(), 5000u);
    EXPECT_TRUE(io.PutOver(4990, "yz", 2));
    EXPECT_TRUE(io.PutOver(0, "w", 1));
    EXPECT_FALSE(io.PutOver(4999, "yz", 2));
    // After a seek back, bytes beyond the position are still the block's own.
    EXPECT_EQ(io.Seek(10, SeekOrigin::Begin), 10u);
    EXPECT_EQ(io.Tell(), 10u);
    EXPECT_TRUE(io.PutOver(20, "v", 1));
    EXPECT_EQ(io.Seek(0, SeekOrigin::End), 5000u);
    // An inner block goes out ahead of the one around it, which is still empty.
    io.EndBlock();
    EXPECT_EQ(io.Tell(), 0u);
    io.EndBlock();
    EXPECT_EQ(io.Tell(), 5002u);

    std::string expected = "ab" + text;
    expected[2] = 'w';
    expected[22] = 'v';
    expected.replace(4992, 2, "yz");
    EXPECT_EQ(std::string(file.begin(), file.end()), expected);
}

TEST(CompressIO, AFailedOutputIsReported) {
    udi::CompressIO plain(support::FailingStream(2));
    plain.BeginBlock();
    EXPECT_TRUE(plain.Put("abc", 3));
    EXPECT_THROW(plain.EndBlock(), UDI_RC);
    EXPECT_EQ(plain.GetBlockSize(), 0u);

    udi::CompressIO compressed(support::FailingStream(2));
    compressed.SetCompression(true);
    EXPECT_FALSE(compressed.CopyThrough(support::FailingStream(3, Bytes(9))));
    EXPECT_THROW(compressed.Flush(), UDI_RC);
    EXPECT_FALSE(compressed.Put("abc", 3));
    EXPECT_FALSE(compressed.SetCompression(false));
}

}  // namespace
