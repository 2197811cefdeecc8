// The value readers of both coordinate widths: angles, coordinates, integers, matrices and table references.
#include <gtest/gtest.h>

#include <memory>

#include "displaylist/classic/xref_tables.h"
#include "displaylist/play/classic_file.h"
#include "displaylist/play/play_support.h"

namespace {

using classic_test::Bytes;

// The reader is built over `input` and `tables`, which it keeps using: a test can fill a table
// after construction and see how far a read moved the input. Both are declared before `reader`, so
// they exist when it is built and outlive it.
struct Reading {
    explicit Reading(const Bytes& bytes, bool wide, double scale) : input(TamUtils::MemStream::Create(bytes.data)) {
        if (wide)
            reader = std::make_unique<CBUDI32Reader>(input, tables, scale);
        else
            reader = std::make_unique<CBUDI16Reader>(input, tables, scale);
    }
    CBUDIInput input;
    CBUDIXRefTables tables;
    std::unique_ptr<CBUDIReader> reader;
};

// A narrow coordinate is two bytes and a wide one four, and both are multiplied by the scale. The
// product is cut toward zero, not rounded down: -3 at 0.5 gives -1.5 and is read as -1, just as 3
// gives 1.
TEST(ClassicValues, CoordinatesAndAnglesScaleAndTruncate) {
    struct Case {
        bool wide;
        double scale;
        int32_t stored;
        int32_t coordinate;
    };
    for (const Case& c : {Case{false, 254.0, -3, -762}, Case{false, 0.5, -3, -1}, Case{false, 0.5, 3, 1},
                          Case{true, 1.0, 123456789, 123456789}, Case{true, 2.0, 5, 10}, Case{true, 0.5, -3, -1}}) {
        Bytes bytes;
        c.wide ? (void)bytes.I32(c.stored) : (void)bytes.I16(static_cast<int16_t>(c.stored));
        Reading reading(bytes, c.wide, c.scale);
        int32_t value = 0;
        ASSERT_EQ(reading.reader->ReadCoord(value), UDIRC_OK);
        EXPECT_EQ(value, c.coordinate) << c.wide << " " << c.scale << " " << c.stored;
    }
    // An angle takes four bytes in both widths and ignores the scale of 3.0. The narrow reader
    // multiplies it by 100000, so 900 becomes 90000000 and -7 becomes -700000, while the wide one
    // takes it as stored.
    for (const bool wide : {false, true}) {
        Bytes bytes;
        bytes.I32(wide ? 90000000 : 900).I32(wide ? -5 : -7);
        Reading reading(bytes, wide, 3.0);
        int32_t angles[2] = {};
        ASSERT_EQ(reading.reader->ReadAngles(angles, 2), UDIRC_OK);
        EXPECT_EQ(angles[0], 90000000) << wide;
        EXPECT_EQ(angles[1], wide ? -5 : -700000) << wide;
        int32_t more = 0;
        EXPECT_EQ(reading.reader->ReadAngles(&more, 1), UDIRC_IOERROR);
    }
    // Plain integers of the narrow reader are signed 16-bit values; the scale of 254 must not
    // touch them, so -2 stays -2.
    Bytes ints;
    ints.I16(-2).I16(7);
    Reading reading(ints, false, 254.0);
    int32_t values[2] = {};
    ASSERT_EQ(reading.reader->ReadInts(values, 2), UDIRC_OK);
    EXPECT_EQ(values[0], -2);
    EXPECT_EQ(values[1], 7);
}

TEST(ClassicValues, MatricesComeInTheirStoredOrder) {
    // Kind 1 is the identity and is just its two bytes, which leaves the position at 2. Kind 2
    // adds six doubles and ends at 2 + 2 + 48 = 52. Kinds 0 and 3 are refused.
    for (const bool wide : {false, true}) {
        Bytes bytes;
        bytes.U16(1);
        bytes.U16(2);
        for (double v : {1.5, 2.5, 3.5, 4.5, 1000.0, -2.0})
            bytes.F64(v);
        bytes.U16(0).U16(3);
        Reading reading(bytes, wide, 2.0);
        MATRIX matrix{2, 2, 2, 2, 2, 2};
        uint16_t kind = 0;
        ASSERT_EQ(reading.reader->ReadMatrix(matrix, &kind), UDIRC_OK);
        EXPECT_EQ(kind, 1);
        EXPECT_EQ(matrix, MATRIX{});
        EXPECT_EQ(reading.input.GetPosition(), 2);
        ASSERT_EQ(reading.reader->ReadMatrix(matrix, &kind), UDIRC_OK);
        EXPECT_EQ(kind, 2);
        EXPECT_EQ(reading.input.GetPosition(), 52);
        // The doubles are stored column by column, so the second stored value, 2.5, lands in the
        // fourth place. Just the two shifts are lengths: the narrow reader multiplies them by 254,
        // whatever its scale, and 1000 becomes 254000.
        const double shift = wide ? 1.0 : 254.0;
        EXPECT_EQ(matrix, (MATRIX{1.5, 3.5, 1000.0 * shift, 2.5, 4.5, -2.0 * shift})) << wide;
        for (int bad = 0; bad < 2; ++bad) {
            kind = 9;
            EXPECT_EQ(reading.reader->ReadMatrix(matrix, &kind), UDIRC_IOERROR);
            EXPECT_EQ(kind, 9);
        }
    }
}

TEST(ClassicValues, ReferencesAreOneBased) {
    Bytes bytes;
    // Colour reference 2 means entry 1 of the table. 0 names no entry and 3 names entry 2, which
    // was never created, so both fail. The screens follow the same rule: 1 is entry 0.
    bytes.U16(2).U16(0).U16(3).U16(1).U16(0);
    Reading reading(bytes, false, 1.0);
    *reading.tables.colors.GetOrCreate(1) = CLR_COLORSPEC::MakeRGB(1, 2, 3);
    CLR_SCREENSPEC* screen = reading.tables.screens.GetOrCreate(0);
    screen->frequency = 77;
    CLR_COLORSPEC color;
    ASSERT_EQ(reading.reader->ReadColorRef(color), UDIRC_OK);
    EXPECT_EQ(color, CLR_COLORSPEC::MakeRGB(1, 2, 3));
    EXPECT_EQ(reading.reader->ReadColorRef(color), UDIRC_IOERROR);
    EXPECT_EQ(reading.reader->ReadColorRef(color), UDIRC_IOERROR);
    CLR_SCREENSPEC read;
    ASSERT_EQ(reading.reader->ReadScreenRef(read), UDIRC_OK);
    EXPECT_EQ(read.frequency, 77);
    EXPECT_EQ(reading.reader->ReadScreenRef(read), UDIRC_IOERROR);
}

// The input layer reads units in the file's byte order, leaves raw bytes alone and refuses what a file cannot hold.
TEST(ClassicInput, UnitsFollowTheByteOrderAndRawBytesDoNot) {
    // Orders 2 and 0 both read the low byte first, and 4 reads the high byte first.
    const struct {
        uint32_t byteOrder;
        uint16_t expected;
    } orders[] = {{2, 0x0201}, {0, 0x0201}, {4, 0x0102}};
    for (const auto& c : orders) {
        Bytes bytes;
        bytes.U8(1).U8(2).U8(1).U8(2).U8(1).U8(2).U8(3).U8(4).U8(5).U8(6).U8(7).U8(8);
        CBUDIInput input(TamUtils::MemStream::Create(bytes.data));
        ASSERT_EQ(input.SetByteOrder(c.byteOrder), UDIRC_OK);
        uint16_t unit = 0;
        ASSERT_EQ(input.ReadU16(unit), UDIRC_OK);
        EXPECT_EQ(unit, c.expected) << c.byteOrder;
        uint8_t raw[2] = {};
        ASSERT_TRUE(input.Read(raw, 2));
        EXPECT_EQ(raw[0], 1) << "raw bytes are never swapped";
        // A count of zero succeeds with a null target and consumes nothing, so the position stays
        // behind the unit and the two raw bytes.
        EXPECT_EQ(input.ReadShorts(nullptr, 0), UDIRC_OK);
        EXPECT_EQ(input.GetPosition(), 4);
        uint64_t wide = 0;
        ASSERT_EQ(input.ReadDoubles(&wide, 1), UDIRC_OK);
        EXPECT_EQ(wide, c.byteOrder == 4 ? 0x0102030405060708u : 0x0807060504030201u) << c.byteOrder;
        EXPECT_EQ(input.ReadU16(unit), UDIRC_IOERROR) << "past the end";
    }
}

TEST(ClassicInput, SeeksStringsAndChunksAtTheirEdges) {
    Bytes bytes;
    // The count of a string includes its terminator. The second string counts two characters but
    // ends in B, so it fails; its characters are consumed all the same, and the next read starts
    // at the third count.
    bytes.U32(0).U32(2).U16('A').U16('B').U32(2).U16('C').U16(0);
    CBUDIInput input(TamUtils::MemStream::Create(bytes.data));
    std::u16string text = u"old";
    ASSERT_EQ(input.ReadCountedWideString(text), UDIRC_OK);
    EXPECT_EQ(text, u"");
    EXPECT_EQ(input.ReadCountedWideString(text), UDIRC_IOERROR) << "the last character must end the string";
    ASSERT_EQ(input.ReadCountedWideString(text), UDIRC_OK);
    EXPECT_EQ(text, u"C");
    ASSERT_EQ(input.Seek(4, 0), 4);
    EXPECT_EQ(input.Seek(6, 2), 4) << "an origin other than the start or the position does not move";
    EXPECT_EQ(input.Seek(2, 1), 6);
    EXPECT_EQ(input.LeaveChunk(budi::kChunkPage), UDIRC_IOERROR) << "no chunk is open";
    EXPECT_EQ(input.GetPosition(), 6);
}

}  // namespace
