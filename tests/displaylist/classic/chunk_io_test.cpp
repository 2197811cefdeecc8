// The chunk stream against a walker written here, which knows RIFF and nothing of the writer.
#include "displaylist/classic/chunk_io.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "displaylist/classic/format.h"
#include "support/platform/failing_stream.h"

namespace {

using TamUtils::MemStream;

// Writes small chunk streams into a byte vector through CBUDISYSIO, then checks the bytes at fixed
// offsets or reads them back through CBUDIMMIO. Chunks nest: the outer one is created first, and
// each chunk is handed back to Ascend, inner before outer. The sizes and offsets expected here are
// worked out by hand from the RIFF layout, so they do not lean on the writer's own constants.
// Streams that fail, chunk numbers and platform names have tests of their own.
uint32_t ReadU32(const std::vector<uint8_t>& bytes, size_t at, bool bigEndian = false) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const int shift = bigEndian ? 8 * (3 - i) : 8 * i;
        value |= uint32_t{bytes.at(at + i)} << shift;
    }
    return value;
}

// Takes the four bytes as they stand, so a code reads the same whatever the byte order of the
// file; at + 4 must not pass the end.
std::string Code(const std::vector<uint8_t>& bytes, size_t at) {
    return {bytes.begin() + static_cast<ptrdiff_t>(at), bytes.begin() + static_cast<ptrdiff_t>(at) + 4};
}

// Returns void because ASSERT_EQ needs such a function; a failure leaves this helper but not the
// test that called it.
void WriteBytes(CBUDISYSIO& io, size_t count) {
    const std::vector<uint8_t> data(count, 0xAB);
    ASSERT_EQ(io.Write(data.data(), data.size()), count);
}

TEST(ChunkStream, OddChunksArePaddedAndSizedWithoutThePad) {
    std::vector<uint8_t> bytes;
    CBUDISYSIO io(MemStream::CreateOnRef(bytes), budi::kByteOrderNative);
    auto riff = io.CreateRiff(budi::kChunkFile);
    ASSERT_TRUE(riff);
    auto odd = io.CreatePlainChunk(budi::kChunkPage);
    WriteBytes(io, 5);
    ASSERT_EQ(io.Ascend(std::move(odd)), UDIRC_OK);
    auto empty = io.CreatePlainChunk(budi::kChunkProcedure);
    ASSERT_EQ(io.Ascend(std::move(empty)), UDIRC_OK);
    auto list = io.CreateList(budi::kChunkIndex);
    ASSERT_EQ(io.Ascend(std::move(list)), UDIRC_OK);
    ASSERT_EQ(io.Ascend(std::move(riff)), UDIRC_OK);

    // The outer header with its form takes 12 bytes, the page 8 + 5 + 1 pad = 14, the empty chunk
    // 8 and the list 12, 46 in all; the outer size is then 38.
    ASSERT_EQ(bytes.size(), 12u + 14 + 8 + 12);
    EXPECT_EQ(Code(bytes, 0), "RIFF");
    EXPECT_EQ(ReadU32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(Code(bytes, 8), "ZUL1");
    EXPECT_EQ(Code(bytes, 12), "page");
    EXPECT_EQ(ReadU32(bytes, 16), 5u);
    // The page's data starts at 12 + 8 = 20, so its five bytes end at 24 and the pad stands at 25.
    EXPECT_EQ(bytes[25], 0) << "pad byte";
    EXPECT_EQ(Code(bytes, 26), "proc");
    EXPECT_EQ(ReadU32(bytes, 30), 0u);
    EXPECT_EQ(Code(bytes, 34), "LIST");
    EXPECT_EQ(ReadU32(bytes, 38), 4u) << "a list's size counts its form type";
    EXPECT_EQ(Code(bytes, 42), "indx");
    // Closing the outer chunk must leave the position at the end of the file, wherever the sizes
    // were written.
    EXPECT_EQ(io.GetPosition(), bytes.size());
}

TEST(ChunkStream, BigEndianFilesReverseSizesButNotCodes) {
    std::vector<uint8_t> bytes;
    CBUDISYSIO io(MemStream::CreateOnRef(bytes), budi::kByteOrderBigEndian);
    BUDISwapBuffer swap(io);
    // In place before the first chunk is created, because the outer header already holds a size
    // that must come out reversed.
    io.SetByteOrderCallback(BUDISwapBuffer::WriteCallback, &swap);
    auto riff = io.CreateRiff(budi::kChunkFile);
    auto page = io.CreatePlainChunk(budi::kChunkPage);
    const uint16_t values[] = {0x0102, 0x0304};
    ASSERT_EQ(swap.WriteSwapped(values, 2, sizeof(uint16_t)), UDIRC_OK);
    ASSERT_EQ(io.Ascend(std::move(page)), UDIRC_OK);
    ASSERT_EQ(io.Ascend(std::move(riff)), UDIRC_OK);

    EXPECT_EQ(Code(bytes, 0), "RIFX");
    // Form type 4 + page header 8 + data 4 = 16.
    EXPECT_EQ(ReadU32(bytes, 4, true), 16u);
    EXPECT_EQ(Code(bytes, 8), "ZUL1");
    EXPECT_EQ(Code(bytes, 12), "page");
    EXPECT_EQ(ReadU32(bytes, 16, true), 4u);
    // 0x0102 is stored as 1, 2 in big-endian order; left unswapped on a little-endian machine it
    // would be 2, 1.
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 20, bytes.end())), (std::vector<uint8_t>{1, 2, 3, 4}));

    // The reader's callback takes the sizes back.
    CBUDIMMIO reader(MemStream::OpenOnRef(bytes), budi::kByteOrderBigEndian);
    reader.SetByteOrderCallback(BUDIReadCallback, &reader);
    auto outer = reader.FindRiff(nullptr, budi::kChunkFile);
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->size, 16u);
    auto inner = reader.FindChunk(outer.get(), budi::kChunkPage);
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->size, 4u);
}

TEST(ChunkStream, ReadingChecksTheChunkWhereItStands) {
    std::vector<uint8_t> bytes;
    {
        // The writer has a scope of its own, so it is gone before the reader opens the same bytes.
        CBUDISYSIO io(MemStream::CreateOnRef(bytes), budi::kByteOrderNative);
        auto riff = io.CreateRiff(budi::kChunkFile);
        auto proc = io.CreatePlainChunk(budi::kChunkProcedure);
        WriteBytes(io, 3);
        ASSERT_EQ(io.Ascend(std::move(proc)), UDIRC_OK);
        auto page = io.CreatePlainChunk(budi::kChunkPage);
        ASSERT_EQ(io.Ascend(std::move(page)), UDIRC_OK);
        ASSERT_EQ(io.Ascend(std::move(riff)), UDIRC_OK);
    }
    CBUDIMMIO reader(MemStream::OpenOnRef(bytes), budi::kByteOrderNative);
    // An outer chunk or a list is known by its form alone: the outer chunk answers for a list of its form.
    auto asList = reader.FindList(nullptr, budi::kChunkFile);
    ASSERT_TRUE(asList);
    EXPECT_TRUE(reader.IsChunk(*asList, budi::kChunkFile));
    // A find starts where the stream stands and may move it, so the test goes back before the next
    // one.
    ASSERT_EQ(reader.Seek(0, TamUtils::SeekOrigin::Begin), 0u);
    EXPECT_FALSE(reader.FindList(nullptr, budi::kChunkPage)) << "a list of another form";
    ASSERT_EQ(reader.Seek(0, TamUtils::SeekOrigin::Begin), 0u);
    auto riff = reader.FindRiff(nullptr, budi::kChunkFile);
    ASSERT_TRUE(riff);
    EXPECT_TRUE(reader.IsChunk(*riff, budi::kChunkFileAlias));
    // Behind the outer header and its form type, at 12, where the first inner chunk starts.
    const uint64_t procStart = reader.GetPosition();
    // The file does have a page chunk, but the procedure chunk stands here; the same call succeeds
    // below once Ascend has passed it.
    EXPECT_FALSE(reader.FindChunk(riff.get(), budi::kChunkPage)) << "nothing is searched for";
    ASSERT_EQ(reader.Seek(static_cast<int64_t>(procStart), TamUtils::SeekOrigin::Begin), procStart);
    auto proc = reader.FindChunk(riff.get(), budi::kChunkProcedure);
    ASSERT_TRUE(proc);
    EXPECT_EQ(CBUDISYSIO::GetChunkStart(*proc), procStart);
    EXPECT_TRUE(reader.IsChunk(*proc, budi::kChunkProcedure));
    ASSERT_EQ(reader.Ascend(std::move(proc)), UDIRC_OK);
    // Header 8 + data 3 + pad 1 = 12.
    EXPECT_EQ(reader.GetPosition(), procStart + 12) << "behind the pad byte";
    EXPECT_TRUE(reader.FindChunk(riff.get(), budi::kChunkPage));
}

TEST(ChunkStream, ChunkCodes) {
    // Numbers 10 and 11 share one code, so a code does not lead back to a single number.
    EXPECT_EQ(budi::ChunkNumberToFourCC(10), budi::FourCC("ZUL1"));
    EXPECT_EQ(budi::ChunkNumberToFourCC(11), budi::FourCC("ZUL1"));
    EXPECT_EQ(budi::ChunkNumberToFourCC(614), budi::FourCC("rlst"));
    EXPECT_EQ(budi::ChunkNumberToFourCC(800), budi::FourCC("ixtl"));
    EXPECT_EQ(budi::ChunkNumberToFourCC(601), budi::FourCC("err "));
}

TEST(ChunkStream, FailedWritesAreReported) {
    // The outer header fits, the page header does not.
    CBUDISYSIO broken(support::FailingStream(16), budi::kByteOrderNative);
    // This takes 12 of the 16 bytes and leaves 4, where the page header needs 8.
    auto riff = broken.CreateRiff(budi::kChunkFile);
    ASSERT_TRUE(riff);
    EXPECT_FALSE(broken.CreatePlainChunk(budi::kChunkPage));

    // Data that runs into the failure leaves a chunk that cannot be closed.
    CBUDISYSIO late(support::FailingStream(13), budi::kByteOrderNative);
    auto page = late.CreatePlainChunk(budi::kChunkPage);
    ASSERT_TRUE(page);
    const uint8_t data[6] = {};
    // The header took 8 of the 13 bytes, so six more would end at 14; the answer is 0 and not the
    // part that would fit.
    EXPECT_EQ(late.Write(data, sizeof(data)), 0u);
    EXPECT_EQ(late.Ascend(std::move(page)), UDIRC_WRITEFAILED);
}

TEST(ChunkStream, PlatformNames) {
    const size_t all = budi::kPlatforms.size();
    EXPECT_EQ(BUDIByteOrderFromOSName(all, "Windows 3.1"), budi::kByteOrderLittleEndian);
    EXPECT_EQ(BUDIByteOrderFromOSName(all, "Macintosh"), budi::kByteOrderBigEndian);
    EXPECT_EQ(BUDIByteOrderFromOSName(all, "Amiga"), budi::kByteOrderUnknown);
    // The first argument limits which names are known: with 1 this name is found, with 0 even this
    // one is unknown.
    EXPECT_EQ(BUDIByteOrderFromOSName(1, "Windows 3.1"), budi::kByteOrderNative);
    EXPECT_EQ(BUDIByteOrderFromOSName(0, "Windows 3.1"), budi::kByteOrderUnknown);
    EXPECT_EQ(budi::PlatformNameOf(budi::kByteOrderNative), "Windows 3.1");
    EXPECT_EQ(budi::PlatformNameOf(budi::kByteOrderBigEndian), "Macintosh");
}

}  // namespace
