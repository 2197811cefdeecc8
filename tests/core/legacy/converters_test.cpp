// Legacy records laid out by hand as bytes, and what they must become.
#include "vekgfx/core/legacy/converters.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/archive_bytes.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekplatform/memory/block.h"

using namespace support;

namespace {

using i16 = int16_t;

// Fills targets before a conversion and the unstated rest of sources, so a byte that was skipped
// or wrongly read shows up in the comparison.
constexpr uint8_t kUntouched = 0xEE;

Bytes Words(std::initializer_list<int> values) {
    vek::ByteWriter writer;
    for (const int value : values)
        writer.I16(static_cast<i16>(value));
    return writer.Take();
}

/// A record that starts with `bytes`.
template <class Record>
Record RecordOf(Bytes bytes, uint8_t filler = kUntouched) {
    // A list longer than the record would be cut by the resize below, so it is reported here
    // first.
    EXPECT_LE(bytes.size(), sizeof(Record));
    bytes.resize(sizeof(Record), filler);
    Record record;
    std::memcpy(static_cast<void*>(&record), bytes.data(), sizeof record);
    return record;
}

/// What `convert` makes of a record that starts with `source` must start with `expected` and go on with `rest`.
template <class Result, class From, class To>
void ExpectConverts(Result (*convert)(const From*, To*), const Bytes& source, Bytes expected, uint8_t rest = 0) {
    const From from = RecordOf<From>(source);
    Bytes actual(sizeof(To), kUntouched);
    // A null source or a null target must be harmless. The real call comes last and decides the
    // bytes that are compared.
    convert(nullptr, reinterpret_cast<To*>(actual.data()));
    convert(&from, nullptr);
    convert(&from, reinterpret_cast<To*>(actual.data()));
    EXPECT_LE(expected.size(), sizeof(To));
    // With `rest` at 0 the converter has to clear whatever follows the expected bytes; with
    // kUntouched it has to leave those bytes alone.
    expected.resize(sizeof(To), rest);
    EXPECT_EQ(actual, expected);
}

// Swaps source and expectation for the second call, so the values must survive both directions
// without loss. Lists in braces have to stay inside parentheses, as in Words({1, 2}), or the
// preprocessor splits them at their commas.
#define EXPECT_BOTH_WAYS(name, narrow, wide)             \
    {                                                    \
        SCOPED_TRACE(#name);                             \
        ExpectConverts(CNV##name##16To32, narrow, wide); \
        ExpectConverts(CNV##name##32To16, wide, narrow); \
    }

const Bytes kColor = Words({5, 1, 2, 3, 0xFFFE, 4});
// The wide form adds a zero word after the first value, widens the second to 32 bits and
// multiplies the third by 100,000: -450 becomes -45'000'000.
const Bytes kScreen16 = Words({2, -1, -450, 133, 9});
const Bytes kScreen32 = Joined({Words({2, 0}), Fields(-1, -45'000'000), Words({133, 9})});

}  // namespace

TEST(LegacyConverters, SixteenBitRecordsComeBackFromTheirWideForm) {
    // One narrow unit is 254 wide ones, so 32767 becomes 32767 * 254 = 8'322'818.
    EXPECT_BOTH_WAYS(Point, Words({-1, 32767}), Fields(-254, 8'322'818));
    EXPECT_BOTH_WAYS(Size, Words({1, 2}), Fields(254, 508));
    EXPECT_BOTH_WAYS(Rect, Words({1, 2, 3, -4}), Fields(254, 508, 762, -1016));
    // Narrow factors are 16.16 fixed-point numbers: 0x18000 / 65536 = 1.5. The third and sixth
    // values are offsets and are scaled by 254 instead, so 2 becomes 508.0.
    EXPECT_BOTH_WAYS(Matrix, Fields(0x18000, -0x4000, 2, 0x100, 0x20000, -3),
                     Fields(1.5, -0.25, 508.0, 1 / 256.0, 2.0, -762.0));
    EXPECT_BOTH_WAYS(MatrixUnit, Fields(1.0, 2.0, 0.5, 3.0, 4.0, -2.0), Fields(1.0, 2.0, 127.0, 3.0, 4.0, -508.0));
    // The low 18 bits go into the first narrow field and the bits above them into the second:
    // 0x10060001 splits into 0x20001 and 0x401.
    EXPECT_BOTH_WAYS(FontStyle, Fields(0x20001, i16{0x401}), Fields(0x10060001));
    EXPECT_BOTH_WAYS(ColorSpec, kColor, kColor);
    EXPECT_BOTH_WAYS(ScreenSpec, kScreen16, kScreen32);
    EXPECT_BOTH_WAYS(TOV_UniformFill, Joined({kColor, kScreen16}), Joined({kColor, kScreen32}));
    // The 50 in the wide form has no place in the narrow one: widening has to supply it and
    // narrowing drops it.
    EXPECT_BOTH_WAYS(
        TOV_FountainFill,
        Joined({Words({2}), kScreen16, Words({10, 450, -20, 30, 64, 3, 2}), kColor, Words({0}), kColor, Words({100})}),
        Joined({Words({2, 0}), kScreen32, Fields(10, 45'000'000, -20, 30), Words({64, 3, 0, 50, 2, 0}), kColor,
                Fields(0), kColor, Fields(100)}));
    const Bytes matrix = Fields(1.0, 2.0, 3.0, 4.0, 5.0, 6.0);
    // Both forms have room for ten dash lengths. After 5 and -6 come eight zeros, 16 bytes in the
    // narrow form and 32 in the wide one, where two more bytes align the next field.
    EXPECT_BOTH_WAYS(
        TOV_Outline,
        Joined({Words({4, 1, 2, 3, 70, -15}), matrix, kColor, kScreen16, Words({2, 5, -6}), Bytes(16), Fields(77, 78)}),
        Joined({Words({4, 1, 2, 0}), Fields(762, 70, -1'500'000, 0), matrix, kColor, kScreen32, Fields(i16{2}, 5, -6),
                Bytes(34), Fields(77, 78)}));

    const Bytes tiling16 = Words({1, 2, -3, 4, 5, 6});
    const Bytes tiling32 = Joined({Fields(254, 508), Words({-3, 4, 5, 6})});
    ExpectConverts(CNVTOV_Tiling16ToCurrent, tiling16, tiling32);
    ExpectConverts(CNVTOV_Tiling32To16, tiling32, tiling16);
}

TEST(LegacyConverters, NarrowingTruncatesAndWraps) {
    // Division drops the fraction towards zero, so -253 gives 0 and 507 gives 1. The last value is
    // 32768 narrow units, one more than 16 bits can hold, and wraps to -32768.
    ExpectConverts(CNVRect32To16, Fields(-253, -254, 507, 32768 * 254), Words({0, -1, 1, -32768}));
    ExpectConverts(CNVScreenSpec32To16, Fields(0, 0x10001, -450'000, 0), Words({0, 1, -4}));
    // Factors are cut and limited: -0.1 * 65536 = -6553.6 becomes -6553, and 1e30 stops at
    // INT32_MAX. Offsets are rounded instead, so 127 / 254 = 0.5 becomes 1 and -0.5 becomes -1.
    ExpectConverts(CNVMatrix32To16, Fields(-0.1, 1e30, 127.0, 0.0, 0.0, -127.0), Fields(-6553, INT32_MAX, 1, 0, 0, -1));
    ExpectConverts(CNVFontStyle32To16, Fields(-1), Fields(0x3FFFF, i16{0x7FF}));
    // For type 8 the fifth word is widened with its sign to 32 bits and takes the place of the
    // sixth, while type 5 in kColor keeps both words.
    ExpectConverts(CNVColorSpec16To32, Words({8, 1, 2, 3, -2, 4}), Joined({Words({8, 1, 2, 3}), Fields(-2)}));
}

TEST(LegacyConverters, LongDashesAreScaledToFit) {
    // The longest dash is brought down to 32767 and the others shrink with it: 20000 * 32767 /
    // 40000 = 16383.5, cut to 16383. The count is only read, so its place in the target keeps the
    // filler.
    ExpectConverts(CNVTOV_DotDash32To16, Fields(i16{2}, 40000, 20000), Words({0xEEEE, 32767, 16383}), kUntouched);
    ExpectConverts(CNVTOV_DotDash16To32, Words({1, -5}), Joined({Words({0xEEEE}), Fields(-5)}), kUntouched);

    const TOV_DOTDASHSPEC pattern{14, 0, {40000, 20000}};
    auto narrow = RecordOf<TOV_DOTDASHSPEC16>({});
    uint32_t dashUnit = 1000;
    // The returned factor is what the lengths were divided by. The unit grows by the same factor,
    // 1000 * 1.2207 cut to 1220, so length times unit stays about the same.
    EXPECT_EQ(CNVVEK_DotDash32To16(&pattern, &narrow, &dashUnit), 40000 / 32767.0);
    EXPECT_EQ(dashUnit, 1220u);
    // The count of 14 is limited to the ten lengths that the record holds.
    EXPECT_EQ(Fields(narrow), Joined({Words({10, 32767, 16383}), Bytes(16)}));
    ExpectConverts(CNVVEK_DotDash16To32, Joined({Words({14, -5}), Bytes(18)}), Fields(10, -5));
}

TEST(LegacyConverters, CountsAreLimitedToTheRoom) {
    // A claimed count may be too large or negative. It is brought into 0 to 101 before it is used
    // for a size or a copy, in both directions.
    for (const auto& [claimed, taken] : {std::pair<i16, i16>{3, 3}, {30000, 101}, {-1, 0}}) {
        TOV_FILL16 fill{TovFillType::Fountain};
        fill.fountain = {.stopCount = claimed};
        EXPECT_EQ(CNVTOV_GetFillSize16(&fill), (taken + 2) * 14u);
        TOV_FOUNTAINFILL32 wide;
        CNVTOV_FountainFill16To32(&fill.fountain, &wide);
        EXPECT_EQ(wide.stopCount, taken);
        wide.stopCount = claimed;
        CNVTOV_FountainFill32To16(&wide, &fill.fountain);
        EXPECT_EQ(fill.fountain.stopCount, taken);
    }
    ExpectConverts(CNVTOV_PostScript16ToCurrent, Words({7, 600, 1, 2, 3, 4, 5}), Words({7, 5, 1, 2, 3, 4, 5}));
}

TEST(LegacyConverters, FillSizesGoByType) {
    for (const auto& [type, size] :
         {std::pair{0, 2u}, {1, 24}, {6, 16}, {7, 52}, {8, 52}, {9, 52}, {10, 32}, {11, 232}, {12, 2}}) {
        const auto fill = RecordOf<TOV_FILL16>(Words({type}));
        EXPECT_EQ(CNVTOV_GetFillSize16(&fill), size) << type;
    }
    // Without a fill the answer is the size of the largest fountain fill, (101 + 2) * 14 = 1442.
    EXPECT_EQ(CNVTOV_GetFillSize16(nullptr), 1442u);
}

TEST(LegacyConverters, TexturesBitmapsAndContainersBecomeCurrentRecords) {
    // The first name fills its 32 bytes and keeps 31 characters, to leave room for a terminator.
    // The second ends at its zero byte, so the 'x' is dropped. The count of 99 is limited to 12,
    // and the filler of 0 makes the remaining parameters match the empty ones expected.
    const auto recipe = RecordOf<TOV_TXRINFO16>(
        Joined({Words({-1, 2, 3}), Bytes(32, 'a'), {0x80, 0, 'x'}, Bytes(29 + 32), Words({99, 4, 5, 6, 7})}), 0);
    TOV_TXRINFO texture{.hostOptions = 9};
    CNVTOV_TxrInfo16ToCurrent(&recipe, &texture);
    TOV_TXRINFO expected{.id = -1, .hostValues = {2, 3}, .names = {{{}, {u'\u20AC'}}}, .parameterCount = 12};
    std::fill_n(expected.names[0].begin(), 31, u'a');
    expected.parameters[0] = {4, 5, 6, 7};
    EXPECT_TRUE(texture == expected);

    const auto red = CLR_COLORSPEC::MakeRGB(255, 0, 0);
    const auto blue = CLR_COLORSPEC::MakeRGB(0, 0, 255);
    const auto bitmap = RecordOf<TOV_MONOBMPFILL16>(
        Joined({Fields(77), Words({1, 2, 3, 4, 5, 6}), Fields(red.GetFirst12(), blue.GetFirst12()), kScreen16}));
    TOV_MONOBMPFILL mono;
    // Set beforehand because the conversion must leave this flag as it finds it.
    mono.ownsBitmap = true;
    CNVTOV_MonoBmpFill16ToCurrent(&bitmap, &mono);
    EXPECT_EQ(mono.bitmap, vek::HandleFromValue(77));
    EXPECT_EQ(mono.tiling, (TOV_TILING{254, 508, 3, 4, 5, 6}));
    EXPECT_TRUE(mono.foreground == red && mono.background == blue && mono.ownsBitmap);
    EXPECT_EQ(Fields(mono.screen), kScreen32);

    const auto old = RecordOf<TOV_CONTAINER_5>(Fields(77, i16{5}, i16{6}));
    TOV_CONTAINER container;
    CNVTOV_Container5ToXX(&old, &container);
    EXPECT_EQ(
        Fields(vek::HandleToValue(container.content), container.hostFlag, container.pending, container.drawsShape),
        Fields(77, 1, 6, 1));
}

TEST(LegacyConverters, ArrowheadsAreRepackedIntoALockedBlock) {
    const Bytes wide =
        Joined({Fields(2540), Words({3, 10, 0}), {0x0C, 0x44, 0x48, 0}, Fields(254, -508, 762, 0, 0, 300)});
    TOV_ARROWHEAD16* narrow = nullptr;
    int size = 0;
    // `narrow` points into the returned block, so the owner has to live until the bytes have been
    // compared.
    const vek::OwnedBlock block(
        CNVTOV_ArrowHead32To16(reinterpret_cast<const TOV_ARROWHEAD32*>(wide.data()), &narrow, &size));
    ASSERT_TRUE(block);
    ASSERT_EQ(MEMMANSize(block.get()), static_cast<size_t>(size));
    const auto* bytes = reinterpret_cast<const uint8_t*>(narrow);
    EXPECT_EQ(Bytes(bytes, bytes + size),
              Joined({Words({10, 3, 10, 0}), {0x0C, 0x44, 0x48, 0}, Words({1, -2, 3, 0, 0, 1})}));
}

TEST(LegacyConverters, BitmapPlacementsMoveTheirAnchorIntoTheMatrix) {
    tagRECT first{10, 80, 50, 20};
    tagRECT second{15, 70, 45, 30};
    MATRIX matrix{2, 0, 100, 0, 3, 200};
    CNVBitmapParamsOldtoNew(&first, &second, &matrix);
    // The anchor is the left and bottom of `second`, (15, 30). It is subtracted from both
    // rectangles, and the matrix takes it over: 2 * 15 + 100 = 130 and 3 * 30 + 200 = 290.
    EXPECT_EQ(Fields(first, second), Fields(-5, 50, 35, -10, 0, 40, 30, 0));
    EXPECT_EQ(matrix.TransformPoint(tagPOINT{0, 0}), (tagPOINT{130, 290}));
    CNVBitmapParamsNewtoOld(&first, &second, &matrix);
    // The way back anchors at the left and top of `first`, (-5, 50), so the first rectangles do
    // not return. The placement does: the corner of `second`, now (5, -50), still lands on (130,
    // 290).
    EXPECT_EQ(Fields(first, second), Fields(0, 0, 40, -60, 5, -10, 35, -50));
    EXPECT_EQ(matrix.TransformPoint(tagPOINT{5, -50}), (tagPOINT{130, 290}));
}
