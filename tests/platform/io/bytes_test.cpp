/*
 * Holds ByteWriter and ByteReader to the same fixed record, kRecord: one test writes it field by
 * field, the next reads it back in the same order. The other tests run the reader past its end,
 * where the failure has to stick to that reader but must not spread from a part to the reader it
 * was taken from.
 */
#include <gtest/gtest.h>

#include "vekplatform/io/byte_reader.h"
#include "vekplatform/io/byte_writer.h"
#include "vekplatform/math/geometry.h"

namespace {

using vek::ByteReader;
using vek::ByteWriter;

// The fields take 1 + 2 + 2 + 8 + 8 + 3 + 6 = 30 bytes, and aligning to 8 adds the last two zeros.
const std::vector<uint8_t> kRecord = {0x02, 0xFE, 0xFF, 0x12, 0x34, 0,   0,   0, 0,    0,    0, 0xF0, 0x3F, 1, 0, 0,
                                      0,    2,    0,    0,    0,    'a', 'b', 0, 0xAC, 0x20, 0, 0,    0,    0, 0, 0};

TEST(ByteWriter, LaysFieldsOutWithoutPadding) {
    ByteWriter writer;
    // The first byte is a placeholder that Patch later sets to 2.
    writer.U8(0).I16(-2).WriteBigEndian<uint16_t>(0x1234).F64(1.0).Write(tagPOINT{1, 2});
    writer.FixedText("abcdef", 3).FixedUtf16(u"€", 3).Align(8);
    EXPECT_TRUE(writer.Patch<uint8_t>(0, 2));
    // Four bytes do not fit into the last three. The patch is refused as a whole, as the
    // comparison below shows.
    EXPECT_FALSE(writer.Patch<uint32_t>(writer.size() - 3, 7));
    EXPECT_EQ(writer.Take(), kRecord);
}

TEST(ByteReader, ReadsFieldsInOrder) {
    ByteReader reader(kRecord);
    EXPECT_TRUE(reader.Read<bool>());
    EXPECT_EQ(reader.I16(), -2);
    EXPECT_EQ(reader.ReadBigEndian<uint16_t>(), 0x1234);
    EXPECT_EQ(reader.F64(), 1.0);
    EXPECT_EQ(reader.ReadArray<tagPOINT>(1), (std::vector<tagPOINT>{{1, 2}}));
    EXPECT_EQ(reader.FixedText(3), "ab");
    EXPECT_EQ(reader.FixedUtf16(3), u"€");
    EXPECT_EQ(reader.Rest().size(), 2u);
    EXPECT_TRUE(reader.ok() && reader.atEnd());
}

TEST(ByteReader, OverrunsFailForGood) {
    // 2^61 elements of 8 bytes come to 2^64, which wraps to 0 in 64 bits, so a check of the
    // product alone would let the array through.
    const std::function<void(ByteReader&)> overruns[] = {
        [](ByteReader& r) { r.Skip(kRecord.size() + 1); },
        [](ByteReader& r) { r.Seek(kRecord.size() + 1); },
        [](ByteReader& r) { r.Bytes(UINT64_MAX); },
        [](ByteReader& r) { r.FixedUtf16(-1); },
        [](ByteReader& r) { EXPECT_TRUE(r.ReadArray<uint64_t>(uint64_t{1} << 61).empty()); },
        [](ByteReader& r) { EXPECT_FALSE(r.Sub(100).ok()); },
    };
    for (const auto& overrun : overruns) {
        ByteReader reader(kRecord);
        overrun(reader);
        // Offset 0 is a valid target and holds a 2, yet a failed reader neither goes back nor
        // gives the byte.
        EXPECT_FALSE(reader.Seek(0));
        EXPECT_EQ(reader.U8(), 0);
        EXPECT_TRUE(!reader.ok() && reader.atEnd());
    }
}

TEST(ByteReader, PartsAreBoundedAndFailAlone) {
    ByteReader reader(kRecord);
    ByteReader part = reader.Sub(3);
    EXPECT_EQ(part.U32(), 0u);
    EXPECT_FALSE(part.ok());
    // Slice counts from the start of the data and leaves the position alone, whereas Sub has moved
    // the reader on by its 3 bytes, so the last check finds 0x12.
    EXPECT_EQ(reader.Slice(1, 2).I16(), -2);
    EXPECT_FALSE(reader.Slice(kRecord.size() - 1, 2).ok());
    EXPECT_EQ(reader.U8(), 0x12);
}

}  // namespace
