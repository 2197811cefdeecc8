/*
 * Tests streams over memory, files and borrowed bytes, along with a line reader and an archive
 * creator. At the core, the same random steps go to a stream and to a plain vector; position and
 * size have to agree after each step, and the bytes whenever they are read. The other tests fix
 * when a file's buffer is written out, which paths open, how copies differ from clones, and what a
 * refused request leaves behind.
 */
#include "vekplatform/io/stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <random>

#include "io/native_file.h"
#include "support/failing_allocation.h"
#include "support/platform/failing_stream.h"
#include "support/platform/paths.h"
#include "support/platform/temp_folder.h"
#include "vekplatform/io/archive_creator.h"
#include "vekplatform/io/temp_file.h"
#include "vekplatform/io/text_stream_reader.h"

namespace {

using namespace TamUtils;
using Bytes = std::vector<uint8_t>;

Stream StreamOf(std::string_view text) {
    return MemStream::Create({text.begin(), text.end()});
}

/// Reads, writes and seeks at random, in sizes on both sides of a file buffer's, beside a plain vector.
Bytes ExerciseBesideAVector(const Stream& stream) {
    // The fixed seed repeats the same steps on each run, and the loop ends at the first failure,
    // after which stream and model may no longer match.
    std::mt19937 random(7);
    Bytes model;
    size_t position = 0;
    for (int turn = 0; turn < 1500 && !testing::Test::HasFailure(); ++turn) {
        const size_t size = 1 + random() % (random() % 10 == 0 ? 50'000 : 300);
        Bytes bytes(size, static_cast<uint8_t>(turn));
        bytes.front() = random();
        if (const unsigned action = random() % 4; action == 0) {
            // Either jumps to a place up to 199 bytes beyond the end, or goes back by at most
            // size, stopping at zero.
            position = random() % 2 ? random() % (model.size() + 200) : position - std::min(position, size);
            EXPECT_EQ(stream.Seek(position), position);
        } else if (action == 1) {
            // The inner min keeps the subtraction from wrapping when the position lies beyond the
            // end; the read then has to give 0 bytes.
            const size_t there = std::min(size, model.size() - std::min(position, model.size()));
            EXPECT_EQ(stream.Read(bytes.data(), size), there);
            EXPECT_TRUE(there == 0 || std::equal(&bytes[0], &bytes[0] + there, &model[position]));
            position += there;
        } else {
            EXPECT_TRUE(stream.Write(bytes));
            // resize() fills a gap with zeros, so the stream has to as well: with 10 bytes and the
            // position at 15, writing 3 gives 18 bytes, of which 10 to 14 are zero.
            model.resize(std::max(model.size(), position + size));
            std::ranges::copy(bytes, &model[position]);
            position += size;
        }
        EXPECT_EQ(stream.GetPosition(), position);
        EXPECT_EQ(stream.GetSize(), model.size());
    }
    EXPECT_TRUE(support::BytesOf(stream) == model);
    return model;
}

TEST(Stream, EveryWritableKindActsLikeAVector) {
    ExerciseBesideAVector(MemStream::Create());
    ExerciseBesideAVector(FileStream::CreateTemporary());

    TMPFILEID id = 0;
    ExerciseBesideAVector(TMPCreateTmpFile(id));
    TMPDeleteTmpFile(id);

    Bytes borrowed = {1, 2, 3};
    // The model starts empty, so the stream has to drop the three bytes the vector already holds.
    const Bytes written = ExerciseBesideAVector(MemStream::CreateOnRef(borrowed));
    EXPECT_TRUE(written == borrowed);
}

TEST(Stream, ClosingAFileWritesItsBuffer) {
    const support::TempFolder folder;
    // The stream is a temporary and closes at the end of this statement. The 100 bytes from before
    // must be gone, or more than abc would be read back.
    FileStream::Create(folder.Add(u"größe", Bytes(100))).Write("abc");
    EXPECT_EQ(support::ReadFile(vek::NativePath(folder.Path(u"größe"))), "abc");
    EXPECT_FALSE(FileStream::OpenForRead(folder.Path(u"größe")).Write("x"));
}

TEST(Stream, OnlyRegularFilesOpen) {
    const support::TempFolder folder;
    // Opening a pipe for reading normally waits for a writer, so an open without a check
    // beforehand would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(vek::NativePath(folder.Path(u"pipe")).c_str(), 0600), 0);
    // A system call would end the path at the zero and open the existing file real.
    const std::u16string withZero = folder.Add(u"real") + u'\0' + u".tpl";
    for (const std::u16string& path : {folder.Path(), folder.Path(u"none"), folder.Path(u"pipe"), withZero})
        EXPECT_FALSE(FileStream::OpenForRead(path).IsValid());
}

TEST(Stream, CopiesShareAPositionAndClonesDoNot) {
    const Stream stream = StreamOf("abcdef");
    Stream(stream.Get()).Seek(2);
    const Stream clone = stream.Clone();
    EXPECT_EQ(clone.Seek(1, SeekOrigin::Current), 3u);
    EXPECT_EQ(stream.GetPosition(), 2u);
    EXPECT_EQ(stream.Seek(-1, SeekOrigin::End), 5u);
}

TEST(Stream, OnlyBorrowedBytesAreReadInPlace) {
    const Bytes bytes{1, 2, 3, 4, 5};
    const Stream view = MemStream::OpenOnRef(bytes);
    view.Seek(1);
    const std::span<const uint8_t> lent = view.ReadInPlace(3);
    EXPECT_EQ(lent.data(), bytes.data() + 1);
    EXPECT_EQ(lent.size(), 3u);
    EXPECT_EQ(view.ReadInPlace(10).size(), 1u);
    EXPECT_TRUE(view.ReadInPlace(10).empty());
    EXPECT_EQ(view.GetPosition(), 5u);
    // A vector may move as it grows, and a file has its bytes elsewhere: they lend nothing, and stay where they were.
    for (const Stream& other : {MemStream::Create(bytes), FileStream::CreateTemporary()}) {
        EXPECT_TRUE(other.ReadInPlace(2).empty());
        EXPECT_EQ(other.GetPosition(), 0u);
    }
}

TEST(Stream, ImpossibleRequestsFailWithoutHarm) {
    const Bytes bytes(1000);
    const Stream stream = MemStream::OpenOnRef(bytes);
    stream.Seek(4);
    EXPECT_EQ(stream.Seek(-5, SeekOrigin::Current), kBadPosition);
    EXPECT_EQ(stream.Seek(INT64_MAX, SeekOrigin::End), kBadPosition);
    EXPECT_EQ(stream.Seek(0, SeekOrigin{3}), kBadPosition);
    Bytes read;
    EXPECT_FALSE(stream.ReadBytes(read, uint64_t{1} << 60));
    EXPECT_EQ(stream.GetPosition(), 4u);
    EXPECT_FALSE(stream.CopyTo(support::FailingStream(10)));
    EXPECT_FALSE(stream.Skip(997));
    // Requests that cannot be met do not mark the stream as failed; the refused write does.
    EXPECT_FALSE(stream.HasFailed());
    EXPECT_FALSE(stream.Write("x"));
    EXPECT_TRUE(stream.HasFailed());
    // Each operand has to be false for the next one to run, so all four calls on an empty Stream
    // are checked.
    EXPECT_FALSE(Stream().Write("x") || Stream().Rewind() || Stream().ReadToEnd(read) || Stream().Clone());
}

// A large stream asks for much more room than it needs at once; a system that refuses it still gets the doubled room.
TEST(Stream, ALargeStreamThatIsRefusedItsLargerRoomStillGrows) {
    constexpr size_t kMebibyte = 0x100000;
    Bytes bytes;
    const Stream stream = MemStream::CreateOnRef(bytes);
    ASSERT_TRUE(stream.Write(Bytes(kMebibyte, 1)));
    // The vector must be exactly full, so that the single byte below cannot be written without new
    // room.
    ASSERT_EQ(bytes.capacity(), kMebibyte);
    {
        const support::FailingAllocation failing(0);
        EXPECT_TRUE(stream.Write("x"));
        EXPECT_TRUE(failing.Failed());
    }
    EXPECT_EQ(bytes.capacity(), 2 * kMebibyte);
    ASSERT_EQ(bytes.size(), kMebibyte + 1);
    EXPECT_EQ(bytes.back(), 'x');
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end() - 1, [](uint8_t byte) { return byte == 1; }));
}

TEST(TextStreamReader, TakesEveryLineEnd) {
    const std::string longLine(4095, 'x');  // Its CR LF straddles two reads.
    // CR LF is one end, while LF LF and CR CR are two each: the four ends after b close b and
    // three empty lines. The text after the last end still counts as a line.
    TextStreamReader reader(StreamOf(longLine + "\r\na\rb\n\n\r\rlast"));
    std::vector<std::string> lines;
    for (std::string line; reader.ReadLine(line);)
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{longLine, "a", "b", "", "", "", "last"}));
}

TEST(ArchiveCreator, HandsOverMemoryAndNoticesAShortRead) {
    ArchiveCreator writer(ArchiveCreator::Preset::WriteMemory);
    AbstractFileStream* output = writer.GetStreamObject();
    output->Write("....ef", 6);
    output->Seek(0);
    output->Write("abcd", 4);
    // The caller owns the detached buffer and releases it with free(). It is declared before the
    // reader that uses it, and so outlives it.
    const std::unique_ptr<unsigned char, void (*)(void*)> buffer(output->DetachBuffer(), std::free);
    EXPECT_FALSE(writer.IsArchiveValid());

    ArchiveCreator reader(buffer.get(), 6);
    char text[8] = {};
    EXPECT_EQ(reader.GetStreamObject()->Read(text, 5), 5u);
    EXPECT_TRUE(reader.GetStreamObject()->IsGood());
    EXPECT_EQ(reader.GetStreamObject()->Read(text + 5, 2), 1u);
    EXPECT_FALSE(reader.GetStreamObject()->IsGood());
    EXPECT_STREQ(text, "abcdef");
    EXPECT_EQ(ArchiveCreator(u"/no/such/file", ArchiveCreator::Preset::ReadFile).GetStreamObject(), nullptr);
}

}  // namespace
