// The record walk of both metafile formats, on small files made by hand and on the corpus.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "support/platform/paths.h"
#include "vekplatform/dc/metafile_format.h"

namespace {

using vek::metafile::Record;
using vek::metafile::WalkEmf;
using vek::metafile::WalkResult;
using vek::metafile::WalkWmf;
using Bytes = std::vector<uint8_t>;

// Little-endian output, lowest byte first: Put(bytes, 0x300, 2) appends 00 03. Size is 2 or 4
// here; above 4 the shift would leave the width of the value.
void Put(Bytes& bytes, uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> 8 * i));
}

/// A header of `headerSize` bytes, a pixel record and the end record.
Bytes SmallEmf(uint32_t headerSize = 108) {
    // Offsets below are those of ENHMETAHEADER. The tests patch 4 (record size), 40 (signature),
    // 48 (file size) and 60 (description) by number, so the layout must not move.
    Bytes bytes;
    Put(bytes, EMR_HEADER, 4);
    Put(bytes, headerSize, 4);
    // Fills the bounds and the frame, bytes 8 to 39, with zeros, so that the signature lands at
    // offset 40.
    bytes.resize(40);
    Put(bytes, ENHMETA_SIGNATURE, 4);
    Put(bytes, ENHMETA_VERSION, 4);
    // Size of the whole file: the header and two records of 20 bytes, 148 for the long header and
    // 128 for the short one.
    Put(bytes, headerSize + 20 + 20, 4);
    Put(bytes, 3, 4);
    Put(bytes, 1, 2);
    // Zeros the remaining header fields. With 88 bytes the header ends just before the pixel
    // format and micrometre fields.
    bytes.resize(headerSize);
    for (const uint32_t word : {EMR_SETPIXELV, 20u, 7u, 9u, 0xFFu})
        Put(bytes, word, 4);
    // The end record has no palette entries, and its last word repeats its own size of 20.
    for (const uint32_t word : {EMR_EOF, 20u, 0u, 16u, 20u})
        Put(bytes, word, 4);
    return bytes;
}

/// A header, a rectangle and the end record.
Bytes SmallWmf() {
    Bytes bytes;
    for (const uint16_t word : {1, 9, 0x300})
        Put(bytes, word, 2);
    // Sizes in this format count 16-bit words: 9 for the header, 7 for the rectangle (2 of size, 1
    // of type, 4 parameters) and 3 for the end, so 38 bytes in all.
    Put(bytes, 9 + 7 + 3, 4);
    Put(bytes, 0, 2);
    Put(bytes, 7, 4);
    Put(bytes, 0, 2);
    Put(bytes, 7, 4);
    Put(bytes, META_RECTANGLE, 2);
    // The format stores the parameters last to first: bottom, right, top, left. The negative ones
    // show whether the sign survives the way through unsigned bytes.
    for (const int16_t word : {40, 30, -20, -10})
        Put(bytes, static_cast<uint16_t>(word), 2);
    Put(bytes, 3, 4);
    Put(bytes, META_EOF, 2);
    return bytes;
}

std::vector<uint32_t> Types(WalkResult (*walk)(std::span<const uint8_t>, const vek::metafile::RecordVisitor&),
                            std::span<const uint8_t> bytes, WalkResult expected) {
    // The visitor never asks to stop, so the result depends on the data alone. A wrong result is
    // reported without leaving the function, and the caller still gets the types seen so far.
    std::vector<uint32_t> types;
    EXPECT_EQ(walk(bytes,
                   [&](const Record& record) {
                       types.push_back(record.type);
                       return true;
                   }),
              expected);
    return types;
}

TEST(MetafileWalk, ShowsEveryEnhancedRecordAndReadsShortHeaders) {
    for (const uint32_t headerSize : {108u, 88u}) {
        const Bytes bytes = SmallEmf(headerSize);
        EXPECT_EQ(Types(WalkEmf, bytes, WalkResult::Ended),
                  (std::vector<uint32_t>{EMR_HEADER, EMR_SETPIXELV, EMR_EOF}));
        ENHMETAHEADER header;
        ASSERT_TRUE(vek::metafile::ReadEmfHeader(bytes, header));
        EXPECT_EQ(header.nHandles, 1);
        // With the 88-byte header, offset 100 already lies in the pixel record. Copying a full
        // 108-byte structure would give its y, 9, instead of 0.
        EXPECT_EQ(header.szlMicrometers.cx, 0);
    }

    // An older header of 88 bytes whose description follows it: the later fields are read from no text.
    Bytes older = SmallEmf(88);
    const std::u16string_view description = u"A drawing of a house";
    Bytes text(reinterpret_cast<const uint8_t*>(description.data()),
               reinterpret_cast<const uint8_t*>(description.data() + description.size()));
    older.insert(older.begin() + 88, text.begin(), text.end());
    // The 20 characters take 40 bytes, so the header record grows to 128 and the file to 168. The
    // record is now longer than a full header, so its size alone no longer tells that the later
    // fields are absent; the description's offset of 88 does.
    const uint32_t fields[] = {static_cast<uint32_t>(88 + text.size()), static_cast<uint32_t>(older.size())};
    std::memcpy(older.data() + 4, &fields[0], 4);
    std::memcpy(older.data() + 48, &fields[1], 4);
    // The length in characters goes to offset 60 and the description's place to offset 64, in one
    // copy.
    const uint32_t where[] = {static_cast<uint32_t>(description.size()), 88};
    std::memcpy(older.data() + 60, where, sizeof where);
    ENHMETAHEADER header;
    ASSERT_TRUE(vek::metafile::ReadEmfHeader(older, header));
    EXPECT_EQ(header.offDescription, 88u);
    EXPECT_EQ(header.cbPixelFormat, 0u);
    EXPECT_EQ(header.szlMicrometers.cx, 0);
    EXPECT_EQ(header.szlMicrometers.cy, 0);

    const Bytes bytes = SmallEmf();
    WalkEmf(bytes, [](const Record& record) {
        EMRSETPIXELV pixel;
        if (record.type == EMR_SETPIXELV) {
            EXPECT_TRUE(record.Read(pixel));
            EXPECT_EQ(pixel.ptlPixel, (tagPOINT{7, 9}));
            EXPECT_EQ(pixel.crColor, 0xFFu);
            // The structure fills the record's 20 bytes, so reading it from offset 4 would need 24
            // and has to fail.
            EXPECT_FALSE(record.Read(pixel, 4));
        }
        return true;
    });
}

TEST(MetafileWalk, ReadsClassicRecordsAtAnyEvenAddress) {
    // Behind one spare byte, so that the records lie at odd addresses.
    Bytes shifted{0};
    const Bytes bytes = SmallWmf();
    shifted.insert(shifted.end(), bytes.begin(), bytes.end());
    const std::span<const uint8_t> data = std::span<const uint8_t>(shifted).subspan(1);

    std::vector<int16_t> params;
    EXPECT_EQ(WalkWmf(data,
                      [&](const Record& record) {
                          if (record.type == META_RECTANGLE) {
                              for (size_t i = 0; i < record.ParamCount(); ++i)
                                  params.push_back(record.Param(i));
                          }
                          return true;
                      }),
              WalkResult::Ended);
    EXPECT_EQ(params, (std::vector<int16_t>{40, 30, -20, -10}));
}

TEST(MetafileWalk, StopsWhenTheVisitorSaysSo) {
    int seen = 0;
    // The visitor accepts the header and declines the pixel record, so the end record must not be
    // shown. The temporary bytes live until the end of the statement, which covers the walk.
    EXPECT_EQ(WalkEmf(SmallEmf(), [&](const Record&) { return ++seen < 2; }), WalkResult::Stopped);
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(WalkWmf(SmallWmf(), [](const Record&) { return false; }), WalkResult::Stopped);
}

TEST(MetafileWalk, RefusesRecordsThatDoNotFit) {
    struct Case {
        const char* name;
        bool enhanced;
        // Offset 4 is the header's size and 108 + 4 that of the pixel record. In the classic file,
        // 2 is the header's size and 18 the size of the first record.
        size_t offset;  ///< Of a 32-bit value to change; SIZE_MAX to cut the data short instead.
        uint32_t value;
        // The enhanced header counts as a record, the classic one does not. A bad second record
        // therefore gives 1 in the enhanced file, while a bad first record gives 0 in the classic
        // one.
        size_t seen;  ///< Records shown before the walk gives up.
    };
    const Case cases[] = {
        {"signature", true, 40, 0, 0},
        {"header larger than the data", true, 4, 4096, 0},
        {"record of no size", true, 108 + 4, 0, 1},
        {"record beyond the end", true, 108 + 4, 64, 1},
        {"record size not a multiple of four", true, 108 + 4, 18, 1},
        {"no end record", true, SIZE_MAX, 128, 2},
        {"classic header size", false, 2, 0, 0},
        {"classic record of no size", false, 18, 0, 0},
        {"classic record beyond the end", false, 18, 0x8000, 0},
        {"no classic end record", false, SIZE_MAX, 32, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Bytes bytes = test.enhanced ? SmallEmf() : SmallWmf();
        if (test.offset == SIZE_MAX) {
            // Cuts exactly between records: 128 is 108 + 20, and 32 is 18 + 14. What remains is
            // well formed and lacks only its end record.
            bytes.resize(test.value);
        } else {
            // The classic header size has 16 bits; writing four bytes there would also change the
            // version behind it.
            for (int i = 0; i < (test.offset == 2 ? 2 : 4); ++i)
                bytes[test.offset + i] = static_cast<uint8_t>(test.value >> 8 * i);
        }
        const auto walk = test.enhanced ? WalkEmf : WalkWmf;
        EXPECT_EQ(Types(walk, bytes, WalkResult::Malformed).size(), test.seen);
    }
}

TEST(MetafileWalk, ArraysStayInsideTheirRecord) {
    const Bytes bytes = SmallEmf();
    // The last 20 bytes are the end record, with the words 0, 16 and 20 from offset 8 on.
    const Record record{EMR_EOF, std::span(bytes).last(20)};
    std::vector<uint32_t> words;
    EXPECT_TRUE(record.Array(8, 3, words));
    EXPECT_EQ(words, (std::vector<uint32_t>{0, 16, 20}));
    EXPECT_FALSE(record.Array(8, 4, words));
    // An offset behind the record fails even when no elements are asked for.
    EXPECT_FALSE(record.Array(24, 0, words));
    // A count that overflows: times four bytes and plus the offset of 4 it wraps round to exactly
    // 0, which a plain sum would take for a fit.
    EXPECT_FALSE(record.Array(4, SIZE_MAX / 2, words));
    // Part reports a range that does not fit, here 16 + 5 of 20 bytes, by an empty result.
    EXPECT_TRUE(record.Part(16, 5).empty());
}

TEST(MetafileWalk, WalksTheCorpusToItsEnd) {
    const auto emf = support::CorpusFiles("emf", ".emf");
    const auto wmf = support::CorpusFiles("wmf", ".wmf");
    // One kind of file is enough to run; the loop over the other is then empty.
    if (emf.empty() && wmf.empty())
        GTEST_SKIP() << "No corpus";
    for (const auto& [files, enhanced] : {std::pair{emf, true}, {wmf, false}}) {
        for (const std::string& path : files) {
            SCOPED_TRACE(path);
            const std::string text = support::ReadFile(path);
            std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(text.data()), text.size());
            // Placeable files carry 22 bytes in front of the classic header, known by their first
            // bytes. The walk has to start behind them.
            if (!enhanced && data.size() >= 22 && data[0] == 0xD7 && data[1] == 0xCD)
                data = data.subspan(22);
            size_t records = 0;
            const auto count = [&](const Record&) { return ++records > 0; };
            EXPECT_EQ(enhanced ? WalkEmf(data, count) : WalkWmf(data, count), WalkResult::Ended);
            EXPECT_GT(records, 1u);
        }
    }
}

// Only two things are asked of damaged input: that the walk returns, and that no record reaches
// past the data. Results are not compared, because both walkers get each file whatever its format.
// Cuts grow by one byte up to 8 and then by about an eighth, which keeps the number of walks small
// for large files.
TEST(MetafileWalk, EndsOnMalformedFiles) {
    const auto files = support::CorpusFiles("malformed");
    if (files.empty())
        GTEST_SKIP() << "No corpus";
    for (const std::string& path : files) {
        const std::string text = support::ReadFile(path);
        const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        // Every cut of the file must end too.
        for (size_t size = 0; size <= data.size(); size += 1 + size / 8) {
            const auto visit = [&](const Record& record) {
                // Measured against the cut, not the whole file, since the bytes behind the cut are
                // still in memory and reading them would go unnoticed.
                EXPECT_LE(record.bytes.data() + record.bytes.size(), data.data() + size);
                return true;
            };
            WalkEmf(data.first(size), visit);
            WalkWmf(data.first(size), visit);
        }
    }
}

}  // namespace
