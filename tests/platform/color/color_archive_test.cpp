/*
 * Writes colours, ink spaces, tints and style sheets to their stored forms and reads them back.
 * Save and Load wrap an archive around a byte vector, and ExpectSurvives joins the two into a
 * round trip that also tries each shorter prefix. Other tests compare exact bytes, or feed
 * hand-made and mutated bytes to Load, to pin the format and what the reader refuses. Spots depend
 * on the installed test palette, so the tests that need its inks by number install it first.
 */
#include "vekplatform/color/color_archive.h"

#include "color_test_helpers.h"
#include "vekplatform/color/color_style_sheet.h"
#include "vekplatform/color/palette_manager.h"
#include "vekplatform/color/tint.h"

namespace support {
namespace {

using Bytes = std::vector<uint8_t>;
using TamUtils::MemStream;
using TamUtils::Serialization::StreamIO;

// The archive writes through the stream straight into the vector, so the bytes are complete once
// SaveIn returns.
template <class T>
Bytes Save(const T& object) {
    Bytes bytes;
    StreamIO io(MemStream::CreateOnRef(bytes));
    TamClr::OutputArchive archive(io);
    EXPECT_TRUE(object.SaveIn(archive));
    return bytes;
}

/// The number of bytes consumed, or nothing when the load failed.
template <class T>
std::optional<uint64_t> Load(std::span<const uint8_t> bytes, T& object) {
    StreamIO io(MemStream::OpenOnRef(bytes));
    TamClr::InputArchive archive(io);
    const bool loaded = object.LoadFrom(archive);
    // The returned result and the state of the archive must agree, since a caller may go by
    // either.
    EXPECT_EQ(loaded, archive.IsOK());
    return loaded ? std::optional(io.GetPosition()) : std::nullopt;
}

// The second object must differ from the first, or a load that does nothing would pass.
template <class T>
void ExpectSurvives(const T& object, const T& other) {
    Bytes bytes = Save(object);
    const size_t size = bytes.size();
    // Each proper prefix must fail and leave the target as it was, so a failed load cannot leave a
    // half-read object behind.
    for (size_t cut = 0; cut < size; ++cut) {
        T loaded = other;
        EXPECT_FALSE(Load(std::span(bytes).first(cut), loaded));
        EXPECT_EQ(loaded, other);
    }
    // A byte beyond the end shows that the load stops exactly at its own size and leaves what
    // follows for the next reader.
    bytes.push_back(0xAA);
    T loaded = other;
    EXPECT_EQ(Load(bytes, loaded), size);
    EXPECT_EQ(loaded, object);
}

TEST(ColorArchive, EveryColorSurvivesAndNoTruncationLoads) {
    InstallTestSpotPalette();
    for (uint16_t number = 0; number <= 30; ++number) {
        Color color(Type{number}, {});
        // A negative size marks a number with no plain value bytes. Such types, and named inks,
        // are skipped here and those that can be stored are built by other means below.
        const int size = GetColorValueSize(color.GetType());
        if (size < 0 || color.GetType() == Type::NamedInk)
            continue;
        for (int i = 0; i < size; ++i)
            color.GetValue()[i] = static_cast<uint8_t>(40 + i);
        color.SetPaletteType(number);
        color.SetPaletteGuid({number, 0, 0, {}});
        ExpectSurvives(color, Gray(1));
    }
    for (const Color& color : {Orange(30), Color::MakePANTONE(kSpotVioletId, 60), Inks({Teal(1)}),
                               Inks({Rgb(1, 2, 3), Orange(4), Color::MakeREGCOLOR()}, 5),
                               Inks({Cmyk255(1, 2, 3, 200), Teal(4)}, 255, Layout::Packed)})
        ExpectSurvives(color, Gray(1));

    ExpectSurvives(Inks({Color::MakeHEX(1, 2, 3, 4, 5, 6), Teal()}).GetDeviceN()->GetColorSpace(),
                   WClrColorSpaceDeviceN());
    ExpectSurvives(TINT{77, TintKind::Ramp, Orange(3), Rgb(1, 2, 3), -500, {8, 9}}, TINT());
}

TEST(ColorArchive, FormsAreFixed) {
    // Type 5 comes first with its low byte leading, and the three values end the form as blue,
    // green, red.
    EXPECT_EQ(Save(Rgb(1, 2, 3)), (Bytes{5, 0, 5, 0, 0, 3, 2, 1}));
    // The name is stored as a four-byte length and two-byte characters, followed by the base
    // colour as just its type, 9, and its value, 7.
    const Bytes ink{22, 0, 5, 0, 2, 0xFF, 0xFF, 100, 1, 0, 0, 0, 'A', 0, 9, 0, 7};
    EXPECT_EQ(Save(NamedInk(u"A", Gray(7))), ink);

    Bytes inks{26, 0, 5, 0, 0, 0, 1, 0, 2, 0, 1, 15};
    // The ink is embedded in exactly the form above, with density 100, although it was passed at
    // 40. The 40 stands among the component values that follow.
    inks.insert(inks.end(), ink.begin(), ink.end());
    inks.insert(inks.end(), {1, 2, 3, 0, 40, 0, 0, 0});
    EXPECT_EQ(Save(Inks({Rgb(1, 2, 3), NamedInk(u"A", Gray(7), 40)}, 255, Layout::Packed)), inks);
    EXPECT_EQ(Save(TINT{1, TintKind::Add, {}, {}, 3, {4, 5}}),
              (Bytes{1, 0, 0, 0, 2, 0, 0, 5, 0, 0, 0, 0, 5, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0}));
}

TEST(ColorArchive, SpotsTravelByName) {
    const Color known = Orange();
    const auto index = static_cast<uint8_t>(known.GetPantoneID());
    Color loaded;
    // A named ink whose stored index is that of another ink here, and a spot of a palette that is not installed.
    for (const Bytes& bytes : {Bytes{22, 0, 5, 0, 2, index, 0, 40, 1, 0, 0, 0, 'Z', 0, 9, 0, 7},
                               Bytes{25, 0, 39, 0, 2, 1, 0, 40, 0, 1, 0, 0, 0, 'Z', 0, 9, 0, 7}}) {
        ASSERT_TRUE(Load(bytes, loaded));
        // The name decides: the first ink becomes Z although its index belongs to Orange here.
        EXPECT_EQ(loaded, NamedInk(u"Z", Gray(7), 40));
    }
    // Without a name the index alone must not turn the colour into Orange.
    ASSERT_TRUE(Load(Bytes{22, 0, 5, 0, 0, index, 0, 40}, loaded));
    EXPECT_EQ(WClrPaletteMgr::Instance()->GetColorName(loaded), u"");
}

TEST(ColorArchive, RefusesDamagedColors) {
    // Plates must be known and strictly ascending, so 17, 17 and 17, 1 both fail. A spot's base
    // must be a process colour, a density may not exceed 100, and a name length must fit the bytes
    // that are left.
    const std::pair<const char*, Bytes> cases[] = {
        {"unknown type", {10, 0, 5, 0, 0, 0, 0, 0, 0}},
        {"unknown flag", {9, 0, 5, 0, 4, 0}},
        {"ink on a process colour", {9, 0, 5, 0, 2, 0, 0, 0, 0, 0, 9, 0, 7}},
        {"spot as base", {22, 0, 5, 0, 2, 0, 0, 40, 0, 0, 0, 0, 22, 0, 0, 0, 100}},
        {"endless name", {22, 0, 5, 0, 2, 0, 0, 40, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2}},
        {"unknown process type", {26, 0, 5, 0, 0, 0, 4, 0, 0, 0}},
        {"unknown plate", {26, 0, 5, 0, 0, 0, 1, 0, 1, 0, 18, 0, 0, 0, 0}},
        {"plate twice", {26, 0, 5, 0, 0, 0, 1, 0, 2, 0, 17, 17, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"plates out of order", {26, 0, 5, 0, 0, 0, 1, 0, 2, 0, 17, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"nested space", {26, 0, 5, 0, 0, 0, 1, 0, 1, 0, 15, 26, 0, 5, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"density out of range", {26, 0, 5, 0, 0, 0, 1, 0, 1, 0, 16, 101, 0, 0, 0}},
    };
    for (const auto& [fault, bytes] : cases) {
        Color color;
        EXPECT_FALSE(Load(bytes, color)) << fault;
    }
}

TEST(ColorArchive, WhateverLoadsFromMutatedBytesIsUsable) {
    const Bytes original = Save(Inks({Cmyk(1, 2, 3, 4), Orange(4), Color::MakeREGCOLOR()}, 5, Layout::Packed));
    for (size_t i = 0; i < original.size(); ++i) {
        for (const uint8_t value : {0, 1, 2, 3, 6, 9, 15, 26, 255}) {
            Bytes bytes = original;
            bytes[i] = value;
            Color color;
            // A load may succeed and still give an invalid colour, which is not expected to
            // convert.
            if (Load(bytes, color) && !color.IsInvalid()) {
                EXPECT_FALSE(As(Type::Rgb, color).IsInvalid());
                EXPECT_FALSE(Save(color).empty());
            }
        }
    }
}

TEST(ColorStyleSheet, CarriesObjectsOnly) {
    TamClr::ColorStyleSheet sheet;
    Json::Value json;
    ASSERT_TRUE(Json::Parse(R"({"styles":[1]})", json));
    EXPECT_TRUE(sheet.ImportJson(json));
    ASSERT_TRUE(Json::Parse("[2]", json));
    EXPECT_FALSE(sheet.ImportJson(json));
    // The refused array has left the sheet with its earlier object, and the export replaces the
    // [2] in json.
    sheet.ExportJson(json);
    EXPECT_EQ(Json::ValueToString(json, false), R"({"styles":[1]})");
}

}  // namespace
}  // namespace support
