// The name/value list and the array on handle memory.
#include <gtest/gtest.h>

#include "core/memman_array.h"
#include "vekgfx/core/archive.h"
#include "vekgfx/core/meta_prop.h"
#include "vekplatform/io/byte_writer.h"

namespace {

using vek::ByteWriter;
using Bytes = std::vector<uint8_t>;

const Bytes kPacked = {2, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 'v', 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// The same list as kPacked, in memory. The tests go both ways between the two, so a change to one
// needs the other changed with it.
const std::vector<WMetaProp::Pair> kPairs = {{std::nullopt, u"v"}, {u"", std::nullopt}};

Bytes InBlock(std::span<const uint8_t> content, uint32_t tag = 0) {
    return ByteWriter().U32(tag).U32(content.size()).Bytes(content).Take();
}

bool Load(WMetaProp& properties, const Bytes& bytes) {
    udi::NoPtrRemapper remapper;
    TamUtils::Serialization::StreamIO io(TamUtils::MemStream::OpenOnRef(bytes));
    udi::InputArchive archive(remapper, io, {});
    return properties.LoadFrom(archive);
}

TEST(MetaProp, KeepsAbsentAndEmptyTextsApart) {
    WMetaProp properties;
    // Five pairs stand there before the load, which must replace them and not append.
    properties.Resize(5);
    ASSERT_TRUE(Load(properties, InBlock(kPacked)));
    EXPECT_TRUE(properties.pairs == kPairs);

    uint32_t size = 0;
    auto* block = static_cast<uint8_t*>(properties.Pack(&size));
    EXPECT_EQ(Bytes(block, block + size), kPacked);
    // Pack hands over a block that the caller has to release with free.
    std::free(block);
    properties.Resize(0);
    EXPECT_EQ(properties.Packed(), Bytes(4));
}

TEST(MetaProp, AMalformedBlockChangesNothing) {
    std::vector<Bytes> malformed = {
        InBlock(kPacked, 1),
        ByteWriter().U32(0).U32(0xFFFFFFFF).Bytes(kPacked).Take(),
        InBlock(ByteWriter().I32(-1).Zeros(16).bytes()),
        InBlock(ByteWriter().I32(INT32_MAX).Zeros(16).bytes()),
        InBlock(ByteWriter().I32(1).I32(-1).Zeros(16).bytes()),
        InBlock(ByteWriter().I32(1).I32(2).Utf16(u"ab").I32(0).bytes()),
    };
    for (size_t size = 0; size < kPacked.size(); ++size)
        malformed.push_back(InBlock(std::span(kPacked).first(size)));
    for (const Bytes& bytes : malformed) {
        WMetaProp properties{{{u"kept", u"too"}}};
        EXPECT_FALSE(Load(properties, bytes));
        EXPECT_TRUE(properties.pairs == (std::vector<WMetaProp::Pair>{{u"kept", u"too"}}));
    }
}

TEST(MemmanArray, GrowsByItsStepAndFreesItsBlock) {
    // Counted outside the inner scope, so that the array's destructor has run before the second
    // count.
    const size_t handles = vek::LiveHandleCount();
    {
        MEMMANArray array(sizeof(int32_t), 4, 8);
        for (int32_t value = 1; value <= 13; ++value) {
            ASSERT_EQ(*static_cast<int32_t*>(array.Append(&value)), value);
            // Room for 4 at first, then 8 more whenever it is full: the 5th value brings 12, the
            // 13th brings 20.
            EXPECT_EQ(array.GetCapacity(), value <= 4 ? 4 : value <= 12 ? 12 : 20);
        }
        // Counted from zero at the end, so 12 is the first of 13 values and 13 is already outside.
        EXPECT_EQ(*static_cast<int32_t*>(array.GetFromEnd(12)), 1);
        EXPECT_FALSE(array.GetFromEnd(13) || array.GetFromEnd(-1));
        // RemoveLast returns false on an empty array, which ends the loop.
        for (int32_t expected = 13, value = 0; array.RemoveLast(&value); --expected)
            EXPECT_EQ(value, expected);
        EXPECT_EQ(array.GetCount(), 0);
    }
    EXPECT_EQ(vek::LiveHandleCount(), handles);
}

}  // namespace
