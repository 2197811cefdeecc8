// Framing, fields, value encodings and the file-level chunks of the record writer, read back by hand.
#include "displaylist/record/writer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "displaylist/classic/format.h"
#include "displaylist/riff_walker.h"
#include "support/platform/failing_stream.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/image/create.h"
#include "vekgfx/image/handle.h"
#include "vekgfx/image/raster_record.h"
#include "vekgfx/image/stream.h"
#include "vekplatform/color/color_context.h"
#include "vekplatform/raster/image.h"

namespace {

using TamUtils::MemStream;

// Owns everything one test needs: the byte vector, the memory stream over it, the reference tables
// and the writer. The stream writes into this object's own bytes, and the tests read that vector
// directly once the writer has written. form16 picks the short form of the format, with 16-bit
// coordinates, over the long one.
struct Fixture {
    explicit Fixture(bool form16, uint32_t byteOrder = 0, size_t lead = 0) {
        stream = MemStream::CreateOnRef(bytes);
        const std::vector<uint8_t> leading(lead, 0xEE);
        stream.Write(leading.data(), leading.size());
        // The writer is built only after the leading bytes are in the stream, because it counts
        // its offsets from where the stream stands at that moment. With a lead of 6, offset 4 of
        // the writer is byte 10 of the vector.
        writer.emplace(stream, byteOrder, tables, form16);
    }
    std::vector<uint8_t> bytes;
    TamUtils::Stream stream;
    CBUDIXRefTables tables;
    // Optional so that construction can wait until the stream has been set up and the lead
    // written.
    std::optional<CBUDIWriter> writer;
};

// Copies count bytes starting at from. Nothing checks the range, so callers must know that from +
// count does not exceed the size.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t from, size_t count) {
    return {bytes.begin() + static_cast<ptrdiff_t>(from), bytes.begin() + static_cast<ptrdiff_t>(from + count)};
}

TEST(RecordWriter, EmptyRecordsCarryTheirCodeNegatedInTheShortForm) {
    for (const bool form16 : {true, false}) {
        Fixture file(form16);
        ASSERT_EQ(file.writer->WriteEmptyRecord(budi::BUDICMD_ENDPAGE), UDIRC_OK);
        // Both forms store a size of 4, which counts the header itself. The end-page code is 10,
        // and its 16-bit negative is 0xFFF6, hence F6 FF with the low byte first.
        const std::vector<uint8_t> expected =
            form16 ? std::vector<uint8_t>{4, 0, 0xF6, 0xFF} : std::vector<uint8_t>{4, 0, 10, 0};
        EXPECT_EQ(file.bytes, expected) << form16;
    }
}

TEST(RecordWriter, RecordsArePaddedAndLongOnesTakeTheLongForm) {
    struct Case {
        size_t operands;
        BUDIRecordForm form;
        bool isLong;
        uint32_t size;
    };
    // Sizes include the header, 4 bytes in the short form and 8 in the long one, and are rounded
    // up to even. Five operands give 9, stored as 10. 0x7FFA operands give 0x7FFE, which is still
    // short. One more gives 0x7FFF, padded to 0x8000, which moves the record to the long form: 8 +
    // 0x7FFB = 0x8003, padded to 0x8004. Asking for the long form gets it even for 3 operands: 11,
    // padded to 12.
    const Case cases[] = {
        {5, BUDIRecordForm::Fitting, false, 10},         {0x7FFA, BUDIRecordForm::Fitting, false, 0x7FFE},
        {0x7FFB, BUDIRecordForm::Fitting, true, 0x8004}, {3, BUDIRecordForm::Long, true, 12},
        {70000, BUDIRecordForm::Fitting, true, 70008},
    };
    for (const Case& c : cases) {
        Fixture file(false);
        ASSERT_EQ(file.writer->BeginRecord(budi::BUDICMD_POLYCURVE, c.form), UDIRC_OK);
        const std::vector<uint8_t> operands(c.operands, 0x11);
        ASSERT_EQ(file.writer->WriteBytes(operands), UDIRC_OK);
        ASSERT_EQ(file.writer->EndRecord(), UDIRC_OK);
        ASSERT_EQ(file.bytes.size(), c.size) << c.operands;
        if (c.isLong) {
            // A 16-bit size of 0xFFFF announces the long form. The real size follows in 32 bits,
            // and the code moves from byte 2 to byte 6.
            EXPECT_EQ(test_riff::U16(file.bytes, 0), 0xFFFF);
            EXPECT_EQ(test_riff::U32(file.bytes, 2), c.size);
            EXPECT_EQ(test_riff::U16(file.bytes, 6), budi::BUDICMD_POLYCURVE);
        } else {
            EXPECT_EQ(test_riff::U16(file.bytes, 0), c.size);
            EXPECT_EQ(test_riff::U16(file.bytes, 2), budi::BUDICMD_POLYCURVE);
        }
        // An odd operand count leaves a zero pad byte at the end, and an even one leaves the last
        // operand there. Both headers have an even length, so the operands alone decide this.
        EXPECT_EQ(file.bytes.back(), c.operands % 2 ? 0 : 0x11);
    }
    // A record begun as Short must keep its 4-byte header, or offsets already taken inside it
    // would be off by 4. Too many operands therefore make EndRecord fail instead of switching
    // forms. The body is held back until then, so the stream receives nothing, not even a header.
    Fixture fixed(false);
    ASSERT_EQ(fixed.writer->BeginRecord(budi::BUDICMD_BEGINLAYER, BUDIRecordForm::Short), UDIRC_OK);
    ASSERT_EQ(fixed.writer->WriteBytes(std::vector<uint8_t>(0x8000, 1)), UDIRC_OK);
    EXPECT_EQ(fixed.writer->EndRecord(), UDIRC_WRITEFAILED) << "a record patched at a fixed distance cannot grow";
    EXPECT_TRUE(fixed.bytes.empty());
}

TEST(RecordWriter, TaggedFieldsCountTheirHeaders) {
    Fixture file(false);
    ASSERT_EQ(file.writer->BeginRecord(budi::BUDICMD_RECTANGLE), UDIRC_OK);
    // An empty field is still 3 bytes long: its number and a 16-bit size that counts both.
    ASSERT_EQ(file.writer->BeginTag(1), UDIRC_OK);
    ASSERT_EQ(file.writer->EndTag(), UDIRC_OK);
    // The 32-bit variant has a 5-byte header, so with one short inside its size is 7.
    ASSERT_EQ(file.writer->BeginTag32(2), UDIRC_OK);
    ASSERT_EQ(file.writer->WriteShort(0x0201), UDIRC_OK);
    ASSERT_EQ(file.writer->EndTag32(), UDIRC_OK);
    // The refused call must leave the record usable: the steps after it succeed, and the expected
    // bytes show no trace of it.
    EXPECT_EQ(file.writer->EndTag(), UDIRC_WRITEFAILED) << "no field open";
    // Without an argument this writes 255, the byte that ends a list of fields.
    ASSERT_EQ(file.writer->WriteTagByte(), UDIRC_OK);
    ASSERT_EQ(file.writer->EndRecord(), UDIRC_OK);
    // The header takes 4 bytes, the fields 3 and 7, and the end byte 1. That makes 15, so a zero
    // pads the record to the 16 stored in front.
    const std::vector<uint8_t> expected{16, 0, 68, 0, 1, 3, 0, 2, 7, 0, 0, 0, 1, 2, 255, 0};
    EXPECT_EQ(file.bytes, expected);
}

// The long form keeps beside the outline's number what its list entry cannot hold: the dash unit, scaled as the
// dashes were narrowed, the miter limit and the stroke position. Neutral arrowhead placements take no tag.
TEST(RecordWriter, AnOutlineWithoutWideLineOrArrowheadsTakesFourTags) {
    TOV_OUTLINE outline(CLR_COLORSPEC::MakeGRAY(0), 500);
    outline.type = kOutlineDotDash;
    outline.dashes.count = 2;
    // The dash is brought down to 32767. The unit is doubled to make up for it, from 300 to 600,
    // which is stored as 88, 2 because 2 * 256 + 88 = 600.
    outline.dashes.lengths[0] = 65534;  // narrowed by half
    outline.dashes.lengths[1] = 100;
    outline.dashUnit = 300;
    outline.miterAngle = 12'000'000;
    outline.strokePosition = StrokePosition::Outside;
    // The rotation is not zero, yet the expected tags hold nothing for it: this placement still
    // counts as neutral.
    outline.startArrowPlacement.SetRotation(720'000'000);
    const DISPATTRIB bundle(nullptr, &outline);

    Fixture file(false);
    ASSERT_EQ(file.writer->BeginRecord(budi::BUDICMD_RECTANGLE), UDIRC_OK);
    ASSERT_EQ(file.writer->WriteAttributeRefs(&bundle, tagRECT{}), UDIRC_OK);
    ASSERT_EQ(file.writer->EndRecord(), UDIRC_OK);
    const auto miter = [](int shift) { return uint8_t(12'000'000 >> shift); };
    // Each tag is its number, a 16-bit size that includes the 3 header bytes, and the value. A
    // size of 5 thus means a 16-bit value and 7 a 32-bit one. The numbers skip 3, 5 and 6, since
    // parts with nothing to say are left out.
    const std::vector<std::vector<uint8_t>> tags{
        {1, 5, 0, 1, 0},                                      // the list entry
        {2, 7, 0, 88, 2, 0, 0},                               // the dash unit, 600
        {4, 7, 0, miter(0), miter(8), miter(16), miter(24)},  // the miter limit
        {7, 5, 0, uint8_t(StrokePosition::Outside), 0},       // the stroke position
    };
    // One byte of flags comes before the tags and says which attributes follow, here the outline
    // alone.
    std::vector<uint8_t> expected{budi::attribute_parts::kHasOutline};
    for (const std::vector<uint8_t>& tag : tags)
        expected.insert(expected.end(), tag.begin(), tag.end());
    expected.push_back(255);
    // Slice does not check its range, so a record that came out too short has to stop the test
    // here. The 4 is the short record header, which is skipped.
    ASSERT_GE(file.bytes.size(), 4 + expected.size());
    EXPECT_EQ(Slice(file.bytes, 4, expected.size()), expected);
}

TEST(RecordWriter, CoordinatesAndAnglesOfTheShortForm) {
    struct Case {
        int32_t value;
        int16_t stored;
    };
    // The division by 254 drops the remainder towards zero: 253 and -253 both become 0, and -300
    // becomes -1, where rounding down would give -2. A quotient beyond 16 bits wraps and is not
    // clamped, so 32768 is stored as -32768.
    const Case cases[] = {{253, 0}, {-253, 0}, {254, 1}, {-300, -1}, {32767 * 254, 32767}, {32768 * 254, -32768}};
    for (const Case& c : cases)
        EXPECT_EQ(CBUDIWriter::ToCoordinate16(c.value), c.stored) << c.value;
    // Angles are divided by 100'000 and also cut towards zero: -15'000 gives 0 and -150'000 gives
    // -1, returned as an unsigned 32-bit value with all bits set.
    EXPECT_EQ(CBUDIWriter::ToAngle16(90'000'000), 900u);
    EXPECT_EQ(CBUDIWriter::ToAngle16(-15'000), static_cast<uint32_t>(-0));
    EXPECT_EQ(CBUDIWriter::ToAngle16(-150'000), static_cast<uint32_t>(-1));

    Fixture form16(true);
    // The short form stores the four sides as 1, 2, -1 and 0 in 8 bytes. The long form keeps them
    // unscaled at 4 bytes each, which puts the right side at byte 8.
    const tagRECT rect{254, 508, -254, 0};
    ASSERT_EQ(form16.writer->WriteRects({&rect, 1}), UDIRC_OK);
    EXPECT_EQ(form16.bytes, (std::vector<uint8_t>{1, 0, 2, 0, 0xFF, 0xFF, 0, 0}));
    Fixture form32(false);
    ASSERT_EQ(form32.writer->WriteRects({&rect, 1}), UDIRC_OK);
    EXPECT_EQ(test_riff::U32(form32.bytes, 8), static_cast<uint32_t>(-254));
}

TEST(RecordWriter, StringsAreCounted) {
    Fixture file(false);
    // Counts include the terminator, so an empty narrow string is a 16-bit count of 1 and a zero
    // byte. A null wide string is only a 32-bit count of 0. The wide "ab" has a count of 3, in
    // characters and not in bytes, followed by 6 bytes.
    ASSERT_EQ(file.writer->WriteString(""), UDIRC_OK);
    ASSERT_EQ(file.writer->WriteWideString(nullptr), UDIRC_OK);
    const std::u16string wide = u"ab";
    ASSERT_EQ(file.writer->WriteWideString(&wide), UDIRC_OK);
    EXPECT_EQ(file.bytes, (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 'a', 0, 'b', 0, 0, 0}));
    // The length is checked before the count is written, so a refused string leaves the 17 bytes
    // from before as they were.
    EXPECT_EQ(file.writer->WriteCountedString(std::vector<uint8_t>(32768, 1)), UDIRC_WRITEFAILED);
    EXPECT_EQ(file.bytes.size(), 17u) << "nothing of a string that is too long";
}

TEST(RecordWriter, PatchesReachEarlierRecordsAndTheOpenOne) {
    Fixture file(false, 0, 6);
    ASSERT_EQ(file.writer->BeginRecord(budi::BUDICMD_NATIVEMARK, BUDIRecordForm::Short), UDIRC_OK);
    // Taken while the record is open: the offset already includes the header and whatever the open
    // record holds so far, though none of it has reached the stream.
    const uint32_t mark = file.writer->GetOffset();
    EXPECT_EQ(mark, 4u) << "offsets count from the writer's start";
    ASSERT_EQ(file.writer->WriteLong(0), UDIRC_OK);
    ASSERT_EQ(file.writer->EndRecord(), UDIRC_OK);
    ASSERT_EQ(file.writer->WriteEmptyRecord(budi::BUDICMD_POPTINT), UDIRC_OK);
    // Given only a position, PatchLong stores the current offset there: 8 bytes of the first
    // record and 4 of the empty one make 12. The test reads it back at 6 + 4, adding the lead.
    ASSERT_EQ(file.writer->PatchLong(mark), UDIRC_OK);
    EXPECT_EQ(test_riff::U32(file.bytes, 6 + 4), 12u);
    ASSERT_EQ(file.writer->BeginRecord(budi::BUDICMD_BEGINGROUP, BUDIRecordForm::Short), UDIRC_OK);
    const uint32_t field = file.writer->GetOffset();
    ASSERT_EQ(file.writer->WriteLong(0), UDIRC_OK);
    // The target is still in the open record here, so the patch has to reach the held body and not
    // the stream. Its offset is 12 + 4 = 16, and the value must survive EndRecord.
    ASSERT_EQ(file.writer->PatchLongAt(field, 0xA1B2C3D4), UDIRC_OK);
    ASSERT_EQ(file.writer->EndRecord(), UDIRC_OK);
    EXPECT_EQ(test_riff::U32(file.bytes, 6 + field), 0xA1B2C3D4);
    EXPECT_EQ(file.writer->PatchLongAt(400, 1), UDIRC_WRITEFAILED) << "beyond what was written";
}

TEST(RecordWriter, BigEndianValuesAndSizes) {
    Fixture file(false, budi::kByteOrderBigEndian);
    ASSERT_EQ(file.writer->OpenRiff(budi::kChunkFile), UDIRC_OK);
    ASSERT_EQ(file.writer->BeginRecord(budi::BUDICMD_PUSHTINT), UDIRC_OK);
    ASSERT_EQ(file.writer->WriteLong(0x01020304), UDIRC_OK);
    const double half = 0.5;
    ASSERT_EQ(file.writer->WriteDoubles({&half, 1}), UDIRC_OK);
    ASSERT_EQ(file.writer->EndRecord(), UDIRC_OK);
    // The RIFF size is known only once the chunk is closed, so it is filled in here. It counts the
    // 4 bytes of the form type and the 16 of the record, which are a 4-byte header, a long and a
    // double.
    ASSERT_EQ(file.writer->PopChunk(budi::kChunkFile), UDIRC_OK);
    // RIFX in place of RIFF tells readers that sizes and values are stored high byte first.
    EXPECT_EQ(Slice(file.bytes, 0, 4), (std::vector<uint8_t>{'R', 'I', 'F', 'X'}));
    EXPECT_EQ(test_riff::U32(file.bytes, 4, true), 4u + 16);
    EXPECT_EQ(test_riff::U16(file.bytes, 12, true), 16);
    EXPECT_EQ(test_riff::U16(file.bytes, 14, true), budi::BUDICMD_PUSHTINT);
    EXPECT_EQ(test_riff::U32(file.bytes, 16, true), 0x01020304u);
    // 0.5 as an IEEE double is 0x3FE0000000000000, so its high bytes come first.
    EXPECT_EQ(Slice(file.bytes, 20, 2), (std::vector<uint8_t>{0x3F, 0xE0}));
}

TEST(RecordWriter, HeaderAndItsCompletion) {
    for (const bool form16 : {true, false}) {
        Fixture file(form16, 0, 10);
        uint32_t field = 0;
        ASSERT_EQ(file.writer->OpenRiff(budi::kChunkFile), UDIRC_OK);
        ASSERT_EQ(file.writer->WriteFileHeader(&field), UDIRC_OK);
        // The header's content starts after the 10 leading bytes, the 12 of the RIFF header and
        // the 8 of the chunk header, at byte 30 of the vector.
        const size_t header = 10 + 12 + 8;
        // The position handed back counts from the writer's start, without the lead, and points at
        // the first field that is completed later, 84 bytes into the header.
        EXPECT_EQ(field, 12u + 8 + 84);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file.bytes[header])), "{Pexor Binary Meta File}");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file.bytes[header + 32])), "Windows 3.1");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file.bytes[header + 48])), "2");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file.bytes[header + 52])), form16 ? "2" : "4");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file.bytes[header + 54])), form16 ? "1" : "2");
        EXPECT_EQ(test_riff::U16(file.bytes, header + 62), form16 ? 64 : 35);
        double scale = 0;
        // Copied out because the field sits at byte 94 of the vector, which is not aligned for a
        // double.
        std::memcpy(&scale, &file.bytes[header + 64], sizeof(scale));
        EXPECT_EQ(scale, form16 ? 0.001 : 1e-7);
        // Until the header is completed, the first field holds 0 and the two after it hold the
        // mark for no offset.
        EXPECT_EQ(test_riff::U32(file.bytes, header + 84), 0u);
        EXPECT_EQ(test_riff::U32(file.bytes, header + 88), budi::kNoOffset);
        EXPECT_EQ(test_riff::U32(file.bytes, header + 92), budi::kNoOffset);

        const tagRECT box{-508, 0, 2540, 1000};
        // This goes back over fields already in the stream, from byte 84 of the header on: three
        // offsets, the four sides of the box and a last number. The sides take 32 bits in both
        // forms, but the short form still divides them by 254: -508 becomes -2 and 2540 becomes
        // 10.
        ASSERT_EQ(file.writer->CompleteFileHeader(300, 400, budi::kNoOffset, box, 7), UDIRC_OK);
        ASSERT_EQ(file.writer->PopChunk(budi::kChunkFile), UDIRC_OK);
        EXPECT_EQ(test_riff::U32(file.bytes, header + 84), 300u);
        EXPECT_EQ(test_riff::U32(file.bytes, header + 88), 400u);
        EXPECT_EQ(test_riff::U32(file.bytes, header + 96), form16 ? static_cast<uint32_t>(-2) : uint32_t(-508));
        EXPECT_EQ(test_riff::U32(file.bytes, header + 104), form16 ? 10u : 2540u);
        EXPECT_EQ(test_riff::U32(file.bytes, header + 112), 7u);
        std::string error;
        // The walk starts behind the lead and relies on the stored sizes, so it needs the RIFF
        // chunk to be closed first.
        const auto riff = test_riff::WalkFile(file.bytes, 10, error);
        ASSERT_TRUE(riff) << error;
        ASSERT_EQ(riff->children.size(), 1u);
        EXPECT_EQ(riff->children[0].id, "cont");
        EXPECT_EQ(riff->children[0].size, budi::kHeaderSize);
    }
}

TEST(RecordWriter, MasterIndexListsPresentEntries) {
    Fixture file(false);
    // Moves the index away from offset 0, so that the returned 4 can be told from an unset value.
    ASSERT_EQ(file.writer->WriteLong(0), UDIRC_OK);
    // Zero means that an entry is absent and leaves it out of the index. The mark for no offset is
    // a value like others and is listed.
    std::array<uint32_t, budi::kMasterIndexEntries> offsets{};
    offsets[budi::kMasterPages] = budi::kNoOffset;
    offsets[budi::kMasterLayerIndexes] = budi::kNoOffset;
    offsets[budi::kMasterColors] = 0x40;
    ASSERT_EQ(file.writer->WriteMasterIndex(offsets), 4u);
    const std::vector<uint8_t> index = Slice(file.bytes, 4, file.bytes.size() - 4);
    EXPECT_EQ(Slice(index, 0, 4), (std::vector<uint8_t>{'i', 'x', 'm', 'r'}));
    EXPECT_EQ(test_riff::U16(index, 8), 1);
    EXPECT_EQ(test_riff::U16(index, 10), 25);
    ASSERT_EQ(test_riff::U16(index, 12), 4);
    // Only three entries were set above. The writer adds the one with code 1 itself, and its value
    // 4 is the offset of the index.
    const uint16_t codes[] = {1, 2, 3, 21};
    const uint32_t values[] = {4, budi::kNoOffset, budi::kNoOffset, 0x40};
    for (size_t i = 0; i < 4; ++i) {
        // Entries are packed at 6 bytes each, a 16-bit code and a 32-bit value, from byte 14 on.
        EXPECT_EQ(test_riff::U16(index, 14 + 6 * i), codes[i]);
        EXPECT_EQ(test_riff::U32(index, 16 + 6 * i), values[i]);
    }
}

TEST(RecordWriter, InfoTextsFillWholeUnits) {
    struct Case {
        std::u16string text;
        size_t size;
    };
    // The text with its terminator, n bytes, fills the largest multiple of 32 not above n + 33.
    const Case cases[] = {{u"", 32},
                          {u"a,b", 32},
                          {std::u16string(29, u'x'), 32},
                          {std::u16string(30, u'x'), 64},
                          {std::u16string(31, u'x'), 64},
                          {std::u16string(62, u'x'), 96}};
    // The rule can spend a unit more than the text needs: 30 characters are n = 31 bytes, and 31 +
    // 33 = 64, so they take 64 bytes where 32 would hold them. With 29 characters the sum is 63
    // and the size stays at 32.
    for (const Case& c : cases) {
        Fixture file(false);
        ASSERT_EQ(file.writer->WriteNotes(c.text), UDIRC_OK);
        ASSERT_EQ(test_riff::U32(file.bytes, 4), c.size) << c.text.size();
        EXPECT_EQ(file.bytes.size(), 8 + c.size);
    }
    Fixture file(false);
    // Commas and line breaks in the keywords both come out as semicolons.
    ASSERT_EQ(file.writer->WriteKeywords(u"a,b\nc"), UDIRC_OK);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file.bytes[8])), "a;b;c");
}

TEST(RecordWriter, ReferenceListsGoToTheirEntries) {
    Fixture file(false);
    ASSERT_EQ(file.tables.pages.AddPage(0), 1);
    // References and items go to the scope that is current when they are added, so the page has to
    // be in the tables and pushed first.
    ASSERT_EQ(file.writer->PushScope(budi::kKindPage, 1), UDIRC_OK);
    ASSERT_EQ(file.writer->AddReferenceToScope(budi::kKindColor, 3), UDIRC_OK);
    ASSERT_EQ(file.writer->AddItemToScope(budi::kItemTransform, 0x12345678), UDIRC_OK);
    ASSERT_EQ(file.writer->WriteLong(0), UDIRC_OK);
    // Writing the list stores its offset, 4, as the value of the page's entry and removes the list
    // from the tables.
    ASSERT_EQ(file.writer->WriteReferenceList(budi::kKindPage, 0, 1), UDIRC_OK);
    EXPECT_EQ(file.tables.GetEntryValue(budi::kKindPage, 0, 1), 4u);
    EXPECT_FALSE(file.tables.GetItemList(budi::kKindPage, 0, 1));
    const std::vector<uint8_t> expected{'r', 'l', 's', 't', 16, 0, 0, 0, 2,    0,    2,    0,
                                        21,  0,   3,   0,   3,  0, 0, 0, 0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(Slice(file.bytes, 4, file.bytes.size() - 4), expected);
    // The list is gone after the first call, so this one succeeds without adding a byte. The 24
    // are the chunk's 8-byte header and its content of 16.
    ASSERT_EQ(file.writer->WriteReferenceList(budi::kKindPage, 0, 1), UDIRC_OK);
    EXPECT_EQ(file.bytes.size(), 4u + 24) << "an empty list writes nothing";
}

TEST(RecordWriter, ScopesPopDownToTheirKind) {
    Fixture file(false);
    ASSERT_EQ(file.writer->PushScope(budi::kKindPage, 1), UDIRC_OK);
    ASSERT_EQ(file.writer->PushScope(budi::kKindLayer, 2, 1), UDIRC_OK);
    // A scope that holds only a value counts in the stack, but GetCurrentScope looks past it to
    // the layer below.
    file.writer->PushScopeValue(0, 77);
    // No procedure scope is open. Popping to a kind that is not there leaves the whole stack
    // alone, where otherwise all three would be lost.
    file.writer->PopScopesTo(budi::kKindProcedure);
    EXPECT_EQ(file.writer->Scopes().size(), 3u);
    ASSERT_TRUE(file.writer->GetCurrentScope());
    EXPECT_EQ(file.writer->GetCurrentScope()->kind, budi::kKindLayer);
    EXPECT_EQ(file.writer->GetCurrentScope()->parent, 1u);
    // The scope of the named kind goes too, along with everything above it, which leaves the page.
    file.writer->PopScopesTo(budi::kKindLayer);
    ASSERT_EQ(file.writer->Scopes().size(), 1u);
    EXPECT_EQ(file.writer->GetCurrentScope()->kind, budi::kKindPage);
}

TEST(RecordWriter, FailingStreamsAnswerWriteFailures) {
    // Moves the failing point through the output in steps of 7, so that it falls into different
    // stages of the writing.
    for (uint64_t bad = 0; bad < 200; bad += 7) {
        CBUDIXRefTables tables;
        CBUDIWriter writer(support::FailingStream(bad), 0, tables, false);
        // Each step runs only if the one before succeeded, so result keeps the first failure
        // whichever call reports it.
        UDI_RC result = writer.OpenRiff(budi::kChunkFile);
        if (result == UDIRC_OK)
            result = writer.WriteFileHeader();
        if (result == UDIRC_OK)
            result = writer.BeginRecord(budi::BUDICMD_BEGINPAGE);
        if (result == UDIRC_OK)
            result = writer.WriteLong(1);
        if (result == UDIRC_OK)
            result = writer.EndRecord();
        if (result == UDIRC_OK)
            result = writer.PopChunk(budi::kChunkFile);
        // The sum is the output's length in bytes: 12 of the RIFF header, 188 of the file header
        // chunk and 8 of a record with one long.
        EXPECT_EQ(result, bad < 12 + 188 + 8 ? UDIRC_WRITEFAILED : UDIRC_OK) << bad;
    }
}

TEST(RecordWriter, AShortFormImageRecordMovesItsFrameToTheOrigin) {
    Fixture file(true);
    const udi::ImagePtr image(UDIIMGCreate(kRasterGray, nullptr, 3, 2, 0, 0));
    ASSERT_TRUE(image);
    DISPATTRIB bundle(nullptr, nullptr);
    // The top is above the bottom here, so heights come out negative. Moved to the origin, the
    // frame is 0, 0, 10160 / 254 = 40 and -5080 / 254 = -20.
    tagRECT frame{2540, 7620, 12700, 2540};
    // Measured from the frame's corner (2540, 7620), the crop starts at 2540 and -2540, stored as
    // 10 and -10, and ends at 5080 and -5080, stored as 20 and -20.
    tagRECT crop{5080, 5080, 7620, 2540};
    // In memory each row ends with its shift, so 254 and 508 are the third and sixth numbers. The
    // record puts the four factors first and both shifts last.
    MATRIX matrix{2.0, 0.0, 254.0, 0.0, 1.0, 508.0};
    // The payload is built from pointers to the bundle, frame, matrix and crop, all locals that
    // outlive the write.
    const UDI_IMAGE payload(&bundle, {image.get(), 3, &frame, &matrix, &crop, 0, nullptr}, &frame);
    const tagRECT box{5334, 5588, 10414, 3048};
    ASSERT_EQ(file.writer->WriteImage(payload, box), UDIRC_OK);

    // Header, then the attribute references (nothing set), the frame at the origin, the drawn part relative to the
    // frame's left-top corner, the matrix that takes that corner along, and the kind, image and EPS numbers.
    std::vector<uint8_t> expected{78, 0, static_cast<uint8_t>(-69), 0xFF, 0};
    const auto i16 = [&](int16_t value) {
        expected.push_back(static_cast<uint8_t>(value));
        expected.push_back(static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8));
    };
    for (const int16_t value : {0, 0, 40, -20, 10, -10, 20, -20})
        i16(value);
    i16(budi::kMatrixSixValues);
    // The corner (2540, 7620) through the matrix: (2 * 2540 + 254, 7620 + 508), in thousandths of an inch.
    for (const double value : {2.0, 0.0, 0.0, 1.0, 5334.0 / 254, 8128.0 / 254}) {
        uint8_t raw[8];
        std::memcpy(raw, &value, sizeof(raw));
        expected.insert(expected.end(), raw, raw + 8);
    }
    for (const int16_t value : {3, 1, 0})
        i16(value);
    // Header, flag byte, eight coordinates, matrix kind, six doubles and three numbers make 4 + 1
    // + 16 + 2 + 48 + 6 = 77 bytes. This zero pads them to the 78 in the header.
    expected.push_back(0);
    EXPECT_EQ(file.bytes, expected);
}

TEST(RecordWriter, AShortFormImageListHoldsItsInfoAndItsStreamAlone) {
    Fixture file(true);
    const udi::ImagePtr image(UDIIMGCreate(kRasterGray, nullptr, 3, 2, 0, 0));
    ASSERT_TRUE(image);
    // The same color context goes to the writer and to the library call below, so that both
    // streams can be compared byte for byte.
    const ColorSystem::ColorContext& context = ColorSystem::ColorContext::GetApplicationDefaultColorContext();
    ASSERT_EQ(file.writer->WriteFileImage(image.get(), BUDIFileEntry::kImage, context), UDIRC_OK);

    // The stream of the image as the image library writes it, in memory.
    TamUtils::Stream memory = MemStream::Create();
    UDIIMG_IOState io;
    io.handle = memory.Get();
    io.write = &UDII_StreamWrite;
    io.seek = &UDII_StreamSeek;
    // The expected stream comes from the library itself. The test therefore pins down how the
    // writer wraps the stream, not what the stream contains.
    ASSERT_TRUE(UDII_WriteImage(&io, image.get(), 1, context));
    const std::vector<uint8_t> stream = support::BytesOf(memory);
    ASSERT_FALSE(stream.empty());

    // "info": u16 kind 16, u16 compression, the size of a file of the image twice; "data": the stream, padded.
    std::vector<uint8_t> expected;
    const auto u32 = [&](uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            expected.push_back(static_cast<uint8_t>(value >> shift));
    };
    const auto fourcc = [&](const char* code) { expected.insert(expected.end(), code, code + 4); };
    // The size stored in the info chunk is 14 more than the stream's, while the data chunk counts
    // the stream alone.
    const auto size = static_cast<uint32_t>(stream.size() + 14);
    fourcc("info");
    u32(12);
    const auto compression = static_cast<uint8_t>(RIPGetComprType(UDIIMGGetBaseImage(image.get())));
    expected.insert(expected.end(), {16, 0, compression, 0});
    u32(size);
    u32(size);
    fourcc("data");
    u32(static_cast<uint32_t>(stream.size()));
    expected.insert(expected.end(), stream.begin(), stream.end());
    // The pad byte comes after an odd stream but is not part of the data chunk's size, as usual in
    // RIFF.
    if (stream.size() % 2 == 1)
        expected.push_back(0);
    EXPECT_EQ(file.bytes, expected);
}

}  // namespace
