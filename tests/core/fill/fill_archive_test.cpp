// Each stored form is written out here field by field, and must be what the fill saves and what loads back into it.
#include <gtest/gtest.h>

#include "support/archive_bytes.h"
#include "support/fills.h"
#include "support/platform/failing_stream.h"
#include "vekplatform/math/angle.h"

using namespace support;

namespace {

using u8 = uint8_t;
using u16 = uint16_t;

const TamUtils::Guid kIdentifier(1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11});
constexpr CLR_SCREENSPEC kScreen{ClrScreenType::Line, 0, 1, 15'000'000, 133, 9};

CLR_COLORSPEC Red() {
    return CLR_COLORSPEC::MakeRGB(255, 0, 0);
}

CLR_COLORSPEC Blue() {
    return CLR_COLORSPEC::MakeRGB(0, 0, 255);
}

// kScreen as it is stored. The two have to change together.
Bytes ScreenBytes() {
    return Fields(u16{2}, u16{0}, 1, 15'000'000, u16{133}, u16{9});
}

// A list of blocks runs until an end block. The same pair is used at several depths: for the whole
// fill, for the area inside it, and for single hatch lines.
Bytes MainBlock(std::initializer_list<Bytes> parts) {
    return Joined({Block(1300, parts), EndBlock()});
}

struct Sample {
    TOV_FILL fill;
    // The nested block list that follows the type inside the main block. It stays empty for types
    // that store nothing more.
    Bytes area;

    Bytes Stored() const {
        return Joined({Block(2400, {Fields(fill.GetIdentifier())}), MainBlock({Fields(fill.GetType()), area})});
    }
};

Sample Uniform() {
    return {TOV_FILL(Red(), kScreen), MainBlock({SavedBytes(Red()), ScreenBytes()})};
}

// A fountain is stored twice over: the 1300 block has the old whole-number form and the 1700 block
// the exact values. The origin of 0.25, -0.5 appears as 25, -50 in the first, and the quarter turn
// in the matrix as 90'000'000.
Sample Fountain() {
    TOV_FOUNTAINFILL fountain = MakeFountain(ClrFountainFillType::Radial);
    fountain.SetNumSteps(12);
    fountain.SetScreenSpec(kScreen);
    fountain.SetOrigin({0.25, -0.5});
    fountain.SetMatrix({0, -1.6, 3, 1.6, 0, 4});
    fountain.SetFlags(0x105);
    fountain.SetROP(6);
    fountain.SetBlendRateAcceleration(-0.25);
    fountain.SetBlendRateMethod(ClrBlendRateMethod::Smooth);
    // Only the blend mode and midpoint of this first stop reach the old block, as 2 and 30. Its
    // opacity of 128 exists in the extension alone, where a stop takes 5 bytes: opacity, mode and
    // midpoint.
    fountain.SetColor(0, {Red(), 0, ClrBlendMode::FallingHue, 30, 128});
    // The diameter of 1.6 lies along y, where the extended box measures 2: a padding of 10 percent.
    const Bytes main = Block(1300, {Fields(u16{2}), ScreenBytes(), Fields(u16{10}, 90'000'000, 25, -50),
                                    Fields(u16{12}, u16{2}, u16{1}, u16{30}, u16{2}), SavedBytes(Red()), Fields(u16{0}),
                                    SavedBytes(Blue()), Fields(u16{100})});
    const Bytes extension =
        Block(1700, {Fields(0.25, -0.5, 0.0, -1.6, 3.0, 1.6, 0.0, 4.0, u16{0x105}, 6, -0.25, u16{1}),
                     Fields(u8{128}, u16{2}, u16{30}, u8{255}, u16{0}, u16{50})});
    return {MakeFill(fountain), Joined({main, extension, EndBlock()})};
}

Sample PostScript() {
    TOV_FILL fill = MakeFill(TovFillType::PostScript);
    // The count says 3, but all five parameters are written.
    fill.GetPostScript() = {7, 3, {1, -2, 3, 4, 5}};
    return {fill, MainBlock({Fields(u16{7}, u16{3}, u16{1}, int16_t{-2}, u16{3}, u16{4}, u16{5})})};
}

// The flags may differ between memory and file, so a sample states both: 0x31 is stored as 0x03
// for a plain bitmap, while the fixed kind keeps 0x10.
Sample MonoBitmap(TovFillType type, u16 flags, u16 storedFlags) {
    TOV_FILL fill = MakeFill(type);
    TOV_MONOBMPFILL& mono = fill.GetMonoBitmap();
    // What goes into the archive is the number of the handle, 77, and not the bitmap.
    mono.bitmap = vek::HandleFromValue(77);
    mono.tiling = {100, 200, -3, 4, 5, flags};
    mono.foreground = Red();
    mono.background = Blue();
    mono.screen = kScreen;
    return {fill, MainBlock({Fields(77, 100, 200, int16_t{-3}, u16{4}, u16{5}, storedFlags), SavedBytes(Red()),
                             SavedBytes(Blue()), ScreenBytes()})};
}

// The content rectangle has a block of its own ahead of the main one. The flags 0x34 are stored as
// 0x6.
Sample Picture(TovFillType type) {
    TOV_FILL fill = MakeFill(type);
    *fill.GetPicture() = {.data = vek::HandleFromValue(99),
                          .tiling = {100, 200, 3, 4, 5, 0x34},
                          .mappingRect = {1, 2, 3, 4},
                          .contentRect = {5, 6, 7, 8},
                          .tempFile = 9};
    return {fill, Joined({Block(1600, {Fields(5, 6, 7, 8)}),
                          MainBlock({Fields(100, 200, u16{3}, u16{4}, u16{5}, u16{0x6}, 1, 2, 3, 4, 9)})})};
}

// The picture's whole area is nested as the first part of the texture's main block. Names are
// stored as a length and their characters, so the empty one is just a 0. The 12 parameters take 8
// bytes each: 88 zero bytes for the first eleven, then the last one. The two arguments let tests
// insert bytes behind the parameters or store a false count.
Sample Texture(const Bytes& padding = {}, u16 storedCount = 12) {
    Sample sample = Picture(TovFillType::Texture);
    TOV_TXRINFO& info = sample.fill.GetTexture().info;
    info = {.id = -1, .hostValues = {2, 3}, .names = {{{u'a'}, {}, {u'b', u'c'}}}, .parameterCount = 12};
    info.parameters.back() = {4, 5, 6, 7};
    info.hostOptions = 8;
    sample.area = MainBlock({sample.area, Fields(-1, u16{2}, u16{3}, 1, u'a', 0, 2, u'b', u'c', storedCount), Bytes(88),
                             Fields(u16{4}, u16{5}, u16{6}, u16{7}), padding, Fields(8)});
    return sample;
}

// The two names take a fixed 64 bytes each, 2 for the letter and 62 zeros, with no length in
// front. Each line is a block list of its own. The count can be made to disagree with the two
// lines that follow.
Sample Hatch(uint32_t storedLineCount = 2) {
    TOV_FILL fill = MakeFill(TovFillType::Hatch);
    fill.GetHatch() = {Red(), kScreen, 3, 0.5, 2.0, {{{u'a'}, {u'b'}}}};
    const TOV_OUTLINE pen(Blue(), 11);
    fill.GetHatch().lines = {{{1, 2}, 3, 4, 5, pen}, {{6, 7}, 8, 9, 10, {}}};
    const Bytes lines = Joined({MainBlock({Fields(1, 2, 3, 4, 5), SavedBytes(pen)}),
                                MainBlock({Fields(6, 7, 8, 9, 10), SavedBytes(TOV_OUTLINE())})});
    return {fill, MainBlock({SavedBytes(Red()), ScreenBytes(), Fields(3, 0.5, 2.0, u'a'), Bytes(62), Fields(u'b'),
                             Bytes(62), Fields(storedLineCount), lines})};
}

std::vector<Sample> AllSamples() {
    std::vector<Sample> samples = {
        {TOV_FILL(), {}},
        {MakeFill(TovFillType{4}), {}},
        Uniform(),
        Fountain(),
        PostScript(),
        MonoBitmap(TovFillType::MonoBitmap, 0x31, 0x03),
        MonoBitmap(TovFillType::MonoBitmapFixed, 0x10, 0x10),
        Picture(TovFillType::ColorBitmap),
        Picture(TovFillType::Vector),
        Texture(),
        Hatch(),
    };
    // Set afterwards for all samples, because the builders leave the identifier alone. Stored()
    // reads it from the fill when called, so the expected bytes follow.
    for (Sample& sample : samples)
        sample.fill.SetIdentifier(kIdentifier);
    return samples;
}

/// A radial fountain as the oldest files hold it: padding 10, 45 degrees, centre (20, -30) and midpoint 70.
TOV_FOUNTAINFILL LoadOldFountain(u16 blendMode, u16 rateFlag, const Bytes& extension = {}) {
    const auto stop = [](u16 position) { return Joined({SavedBytes(Red()), Fields(position)}); };
    // Four stops, two of them at 40. With an extension passed in, its block stands between this
    // one and the end block.
    const Bytes main =
        Block(1300, {Fields(u16{2}), ScreenBytes(), Fields(u16{10}, 45'000'000, 20, -30, u16{0}),
                     Fields(blendMode, rateFlag, u16{70}, u16{4}), stop(0), stop(40), stop(40), stop(100)});
    TOV_FOUNTAINFILL fountain;
    EXPECT_EQ(LoadBytes(fountain, Joined({main, extension, EndBlock()})), LoadOutcome::Loaded);
    return fountain;
}

}  // namespace

TEST(FillArchive, EveryTypeHasItsStatedFormAndLoadsBackFromIt) {
    // One fill takes all the samples in turn, so whatever a load fails to clear from the type
    // before it shows in the checks below.
    TOV_FILL loaded;
    for (const Sample& sample : AllSamples()) {
        SCOPED_TRACE(static_cast<int>(sample.fill.GetType()));
        EXPECT_EQ(SavedBytes(sample.fill), sample.Stored());
        ASSERT_EQ(LoadBytes(loaded, sample.Stored()), LoadOutcome::Loaded);
        EXPECT_EQ(SavedBytes(loaded), sample.Stored());
        // The flags were stored in another form, so this shows that loading turns them back into
        // the ones in memory.
        if (const TOV_TILING* tiling = sample.fill.GetTOVTiling()) {
            EXPECT_EQ(*loaded.GetTOVTiling(), *tiling);
        }
        // The handle is only a number read from the archive. Owning it would mean releasing a
        // bitmap that the fill never created.
        EXPECT_FALSE(loaded.GetMonoBitmap().ownsBitmap);
        EXPECT_EQ(loaded.GetUniform().color.IsInvalid(), sample.fill.GetType() != TovFillType::Uniform);
    }
}

TEST(FillArchive, EveryCutFails) {
    for (const Sample& sample : AllSamples())
        EXPECT_EQ(AcceptedCut<TOV_FILL>(sample.Stored()), std::nullopt) << static_cast<int>(sample.fill.GetType());
}

TEST(FillArchive, EveryFailedWriteIsReported) {
    udi::NoPtrRemapper remapper;
    for (const Sample& sample : AllSamples()) {
        // Starts one byte short of the full size and goes down to no room at all, so the failure
        // falls once on each byte of the stored form.
        for (size_t room = sample.Stored().size(); room-- > 0;) {
            TamUtils::Serialization::StreamIO io(FailingStream(room));
            udi::OutputArchive archive(remapper, io, {});
            ASSERT_FALSE(sample.fill.SaveIn(archive)) << static_cast<int>(sample.fill.GetType()) << " in " << room;
        }
    }
}

TEST(FillArchive, UnknownBlocksAreSkippedWhereverTheyLie) {
    const Bytes unknown = Joined({Block(2500, {Bytes(5, 0xEE)}), Block(7, {})});
    for (const Sample& sample : AllSamples()) {
        // The unknown blocks also go in front of the area's own. A type without an area gets none,
        // since its empty area must stay empty.
        const Bytes area = sample.area.empty() ? Bytes() : Joined({unknown, sample.area});
        // The identifier comes after the main block here, the reverse of the order in which it is
        // saved. The loader must accept both, and saving again restores the usual order.
        const Bytes stored = Joined({unknown, Block(1300, {Fields(sample.fill.GetType()), area}), unknown,
                                     Block(2400, {Fields(kIdentifier)}), EndBlock()});
        TOV_FILL loaded;
        ASSERT_EQ(LoadBytes(loaded, stored), LoadOutcome::Loaded);
        EXPECT_EQ(SavedBytes(loaded), sample.Stored());
    }
}

TEST(FillArchive, AMissingMainBlockThrows) {
    TOV_FILL fill;
    EXPECT_EQ(LoadBytes(fill, Joined({Block(2400, {Bytes(16)}), EndBlock()})), LoadOutcome::Threw);
    for (const Sample& sample : AllSamples()) {
        if (!sample.area.empty()) {
            // The type is there, but the area holds only an end block. Types without an area are
            // left out, since for them nothing would be missing.
            EXPECT_EQ(LoadBytes(fill, Sample{sample.fill, EndBlock()}.Stored()), LoadOutcome::Threw);
        }
    }
}

TEST(FillArchive, StoredCountsAreNotTrusted) {
    TOV_FILL fill;
    // The count is brought down to the 12 parameters that there is room for, and the fields behind
    // them are still read from the right place.
    ASSERT_EQ(LoadBytes(fill, Texture({}, 0xFFFF).Stored()), LoadOutcome::Loaded);
    EXPECT_EQ(fill.GetTexture().info.parameterCount, 12);

    // A PostScript fill holds five parameters, so 600 becomes 5 and -1 becomes 0. All five are in
    // the stored bytes whatever the count says.
    for (const auto& [stored, loaded] : {std::pair<int16_t, int16_t>{600, 5}, {-1, 0}}) {
        ASSERT_EQ(LoadBytes(fill.GetPostScript(), MainBlock({Fields(u16{7}, stored), Bytes(10)})), LoadOutcome::Loaded);
        EXPECT_EQ(fill.GetPostScript().parameterCount, loaded);
    }

    EXPECT_EQ(LoadBytes(fill, Hatch(0xFFFFFFFF).Stored()), LoadOutcome::Threw);
    // Two lines are really there and the third cannot be read. The limit shows that lines are
    // added as they are read, and not four billion at once from the stored count.
    EXPECT_LE(fill.GetHatch().lines.size(), 3u);
}

TEST(FillArchive, TexturesOfOldVersionsHaveTwoMoreBytes) {
    // 1999 is the last version with the two extra bytes, which lie between the parameters and the
    // host options. Saving and loading must agree on that limit.
    for (const auto& [version, sample] : {std::pair{u16{1999}, Texture(Bytes(2))}, {u16{2000}, Texture()}}) {
        EXPECT_EQ(SavedBytes(sample.fill, version), sample.Stored());
        TOV_FILL loaded;
        ASSERT_EQ(LoadBytes(loaded, sample.Stored(), version), LoadOutcome::Loaded);
        EXPECT_TRUE(loaded.GetTexture() == sample.fill.GetTexture());
    }
}

TEST(FillArchive, FountainWithoutExtensionIsBuiltFromTheOldValues) {
    const TOV_FOUNTAINFILL custom = LoadOldFountain(3, 0);
    // A padding of 10 percent on both sides leaves 0.8 of the size, turned by the stored 45
    // degrees.
    EXPECT_TRUE(TamMath::IsEqual(custom.GetMatrix(), TamMath::ConstructScaledRotationMatrix(0.8, 0.8, TamMath::kPi / 4),
                                 1e-12));
    EXPECT_EQ(custom.GetOrigin(), (TamMath::Vector2d{0.2, -0.3}));
    // The two stops at 40 become one, so four stored stops give three colours.
    EXPECT_EQ(custom.GetNumColors(), 3);
    // With a rate flag of 0 the stored midpoint of 70 is passed over and 50 is used.
    EXPECT_EQ(custom.GetBlendRateValue(), 50);

    const TOV_FOUNTAINFILL rainbow = LoadOldFountain(2, 1);
    // Blend mode 2 keeps only the first and the last stop. The mode and the midpoint of 70 end up
    // on the last one.
    EXPECT_EQ(rainbow.GetNumColors(), 2);
    EXPECT_EQ(rainbow.GetLastColor(), (CLR_FOUNTCOLOR{Red(), 100, ClrBlendMode::FallingHue, 70}));
    EXPECT_EQ(rainbow.GetBlendRateMethod(), ClrBlendRateMethod::Linear);
    // A flag past 1 is the blend-rate method itself, kept as it stands, with the stored midpoint.
    for (const u16 flag : {u16{2}, u16{0xFFFF}}) {
        const TOV_FOUNTAINFILL other = LoadOldFountain(0, flag);
        EXPECT_EQ(static_cast<u16>(other.GetBlendRateMethod()), flag);
        EXPECT_EQ(other.GetBlendRateValue(), 70) << flag;
    }
}

TEST(FillArchive, FountainExtensionOverridesTheOldValuesAndDropsANaNMatrix) {
    // After the origin and the NaN, 76 bytes complete the block: five more matrix values (40),
    // flags, operation, acceleration and method (16), and four stops of 5 bytes (20).
    const TOV_FOUNTAINFILL fountain = LoadOldFountain(2, 1, Block(1700, {Fields(0.0, 0.0, std::nan("")), Bytes(76)}));
    EXPECT_EQ(fountain.GetMatrix(), MATRIX());
    EXPECT_EQ(fountain.GetOrigin(), TamMath::Vector2d());
    // Without the extension, blend mode 2 would have left two colours. With it the middle stop is
    // kept.
    EXPECT_EQ(fountain.GetNumColors(), 3);
}

TEST(FillArchive, AStoredBlendRateMethodIsKeptAsItStands) {
    for (const u16 stored : {u16{0}, u16{1}, u16{7}}) {
        const Bytes extension =
            Block(1700, {Fields(0.0, 0.0, 1.0, 0.0, 0.0, 1.0, 0.0, 0.0, u16{0}, 0u, 0.0, stored), Bytes(20)});
        const TOV_FOUNTAINFILL fountain = LoadOldFountain(0, 0, extension);
        EXPECT_EQ(static_cast<u16>(fountain.GetBlendRateMethod()), stored);
        // Stored again, the method goes out as it came in, before the blending of the three stops, 5 bytes each.
        const Bytes again = SavedBytes(fountain);
        const auto methodEnd = again.end() - static_cast<ptrdiff_t>(EndBlock().size()) - 3 * 5;
        // The method is the last field before the stops, so it is the two bytes that end where
        // they begin.
        EXPECT_EQ(Bytes(methodEnd - 2, methodEnd), Fields(stored)) << stored;
    }
}
