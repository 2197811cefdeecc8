/*
 * Checks the block format of the archives from both sides against one fixed byte sequence.
 * WriteSample has to produce kSample and ReadsSample has to accept it, and both report success as
 * a single bool, so the same pair can run over streams that break or end at each possible byte.
 * The remaining archive tests build their bytes by hand with ByteWriter and read them through
 * Input, to show how the reader moves past blocks it does not want and lengths that are not true.
 * The registry of classes is tested separately at the end.
 */
#include "vekplatform/io/archive.h"

#include <gtest/gtest.h>

#include "support/platform/failing_stream.h"
#include "vekplatform/io/byte_writer.h"
#include "vekplatform/io/class_registry.h"

namespace {

using namespace TamUtils::Serialization;
using TamUtils::MemStream;
using vek::ByteWriter;

// A length counts the body without the header. The 15 is made of 2 bytes for the number, 1 for the
// bool, 4 for the length of the null tag, which has no tag of its own in the bytes, and 8 for the
// text with its count.
const std::vector<uint8_t> kSample = {
    0x60, 9,    0,   0,   15, 0, 0, 0,                     // block 2400
    0x34, 0x12, 1,                                         //   u16, bool
    8,    0,    0,   0,   2,  0, 0, 0, 'h', 0, 'i', 0,     //   null tag with a text
    'W',  'I',  'D', 'E', 1,  0, 0, 0, 0,   0, 0,   0, 7,  // block with a 64-bit length
    0,    0,    0,   0,   0,  0, 0, 0,                     // end
};

bool WriteSample(const TamUtils::Stream& stream) {
    StreamIO io(stream);
    OutputArchive archive(io);
    archive.WriteBlock(2400, [&] {
        archive.Write(uint16_t{0x1234}, true);
        archive.BeginNullTag();
        // The count of 7 covers the whole literal, but the text ends at its first null, so two
        // characters are written.
        archive.WriteUTF16(u"hi\0junk", 7);
        archive.EndTag();
    });
    archive.BeginTag64(vek::FourCC("WIDE"));
    archive.Write<uint8_t>(7);
    archive.EndTag64();
    // No earlier result is looked at: a write that failed before must still show in this last one.
    return archive.WriteEndTag();
}

bool ReadsSample(const TamUtils::Stream& stream) {
    StreamIO io(stream);
    InputArchive archive(io);
    uint16_t number = 0;
    bool flag = false;
    std::u16string text;
    archive.BeginTag(2400);
    archive.Read(number, flag);
    archive.BeginNullTag();
    archive.ReadUTF16(text);
    // Takes the tag WIDE as a plain number; the 64-bit length after it then tells SkipTag64 how
    // far to go.
    archive.ReadValue<uint32_t>();
    archive.SkipTag64(archive.ReadValue<uint64_t>());
    return archive.BeginTag(kEndTag) && number == 0x1234 && flag && text == u"hi";
}

// The archive is built on io, so io has to be declared first. The writer is used only during
// construction and may be the temporary at the end of a chain of calls.
struct Input {
    explicit Input(ByteWriter& bytes) : io(MemStream::Create(bytes.Take())) {}
    StreamIO io;
    InputArchive archive{io};
};

TEST(Archive, WritesAndReadsNestedBlocks) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(WriteSample(MemStream::CreateOnRef(bytes)));
    EXPECT_EQ(bytes, kSample);
    EXPECT_TRUE(ReadsSample(MemStream::OpenOnRef(kSample)));
}

TEST(Archive, NoticesAFaultAtEveryByte) {
    for (size_t size = 0; size < kSample.size(); ++size) {
        EXPECT_FALSE(WriteSample(support::FailingStream(size))) << size;
        EXPECT_FALSE(ReadsSample(support::FailingStream(size, kSample))) << size;
        // This stream does not break but merely ends early, which has to be noticed just the same.
        EXPECT_FALSE(ReadsSample(MemStream::OpenOnRef(std::span(kSample).first(size)))) << size;
    }
}

TEST(Archive, SkipsNewerBlocksAndLeavesOlderOnes) {
    Input input(ByteWriter().U32(2600).U32(3).Text("new").U32(2400).U32(1).U8(9).I32(-1).U32(5).U8(6));
    InputArchive& archive = input.archive;
    // Skips block 2600, which is newer than the wanted one, and stops at 2400, which is older.
    // That header stays unread, so the next two calls meet it again.
    EXPECT_FALSE(archive.BeginTag(2500));
    EXPECT_FALSE(archive.BeginTag(2450));
    ASSERT_TRUE(archive.BeginTag(2400));
    EXPECT_EQ(archive.ReadValue<uint8_t>(), 9);

    // Tags are signed, and a header that was left can be read in any pieces.
    EXPECT_FALSE(archive.BeginTag(0));
    EXPECT_EQ(archive.ReadValue<int16_t>(), -1);
    // Of the header FF FF FF FF 05 00 00 00 two bytes are read. Five more leave its last 00 and
    // the 06 behind it, which together read as 0x0600.
    archive.SkipTag(5);
    EXPECT_EQ(archive.ReadValue<uint16_t>(), 0x0600);
    EXPECT_TRUE(archive.IsOK());
}

TEST(Archive, WalksBlocksUpToTheEndBlock) {
    Input input(ByteWriter().U32(1).U32(1).U8(10).U32(9).U32(2).U16(0).U32(2).U32(1).U8(20).U64(0).U8(33));
    int sum = 0;
    // The callback refuses tag 9 without reading its two bytes, and the walk has to pass over them
    // itself to reach tag 2: 10 + 20 = 30. The eight zero bytes of the end block are consumed too,
    // so 33 comes next.
    EXPECT_TRUE(input.archive.ForEachBlock([&](uint32_t tag, uint32_t) {
        sum += tag < 3 ? input.archive.ReadValue<uint8_t>() : 0;
        return tag < 3;
    }));
    EXPECT_EQ(sum, 30);
    EXPECT_EQ(input.archive.ReadValue<uint8_t>(), 33);
}

TEST(Archive, CutsATextToItsField) {
    Input input(ByteWriter().U32(5).Utf16(u"hello").U8(1));
    char16_t field[4];
    // Three characters and the null fill the field. The remaining two are still consumed, or the
    // next read would not find the 1.
    EXPECT_TRUE(input.archive.ReadUTF16(field, 4));
    EXPECT_EQ(std::u16string(field), u"hel");
    EXPECT_EQ(input.archive.ReadValue<uint8_t>(), 1);
}

TEST(Archive, AllocatesOnlyForBytesThatArrive) {
    Input input(ByteWriter().Zeros(100'000));
    std::vector<double> values;
    EXPECT_TRUE(input.archive.ReadArray(values, 10'000));
    EXPECT_EQ(values.size(), 10'000u);
    // The first array took 80,000 of the 100,000 bytes. The count asked for now is far beyond the
    // rest, and the capacity shows that no memory was set aside on the strength of the count
    // alone.
    EXPECT_FALSE(input.archive.ReadArray(values, 0xFFFFFFFF));
    EXPECT_TRUE(values.empty());
    EXPECT_LT(values.capacity(), 20'000u);

    Input overlong(ByteWriter().U32(7).U32(0xFFFFFFFF).Zeros(1000));
    // Block 7 is newer than tag 0 and would be skipped, but its length runs past the end, so the
    // archive itself fails.
    EXPECT_FALSE(overlong.archive.BeginTag(0) || overlong.archive.IsOK());
}

struct Animal {
    virtual ~Animal() = default;
    virtual int SerialID() const = 0;
};

template <int id>
struct Kind : Animal {
    int SerialID() const override { return id; }
};

TEST(ClassMgr, TheLastFactoryOfAnIdHolds) {
    ClassMgr<Animal> classes;
    classes.Register<Kind<1>>(2);
    classes.Register<Kind<2>>(2);
    // The registry goes by the number given to Register and not by SerialID, so id 1 stays unknown
    // although Kind<1> was registered.
    EXPECT_EQ(classes.Create(2)->SerialID(), 2);
    EXPECT_EQ(classes.Create(1), nullptr);
}

}  // namespace
