/*
 * Checks lenses in their current form, in the archive and in two older record layouts. MakeLens
 * fills in every part whatever the kind is, so a test can see that only the part chosen by the
 * kind is walked, stored or converted. The Stored helpers spell out the expected archive bytes,
 * while LaidOut and Version5Of turn bytes into old records and back. Numbered grey levels tell
 * which colour ended up where.
 */
#include "vekgfx/core/lens.h"

#include <gtest/gtest.h>

#include "support/archive_bytes.h"
#include "support/platform/colors.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/legacy_lens.h"
#include "vekplatform/color/tint.h"

using namespace support;

namespace {

using u8 = uint8_t;
using u16 = uint16_t;

CLR_COLORSPEC Gray(uint8_t level) {
    return CLR_COLORSPEC::MakeGRAY(level);
}

/// Every part is filled in, with colours numbered by their grey levels.
TOV_LENS MakeLens(LensKind kind) {
    TOV_LENS lens{
        .kind = kind,
        .object = vek::HandleFromValue(77),
        .glass = {TintKind::Subtract, -300, Gray(1), Gray(2)},
        .magnify = {25},
        .fisheye = {-40},
        .wireframe = {WIREFRAME::Mode::Replace, Gray(3), WIREFRAME::Mode::Remove, Gray(4)},
        .bitmap = {nullptr, 1, {2, 3, 4, 5}, 6, 7, 8, {{{9, 10}, {11, 12}}}, 13.0, 14.0, 15, LensTarget::Outline},
        .hostFlags = 16,
        .viewpoint = {1, {17, -18}},
        .paintBackground = 1};
    // Copies of a lens share this fill through the pointer, which the test on shared fills relies
    // on.
    lens.bitmap.SetFill(std::make_shared<TOV_FILL>(Gray(5)));
    return lens;
}

// The leading flag tells whether a fill follows. An empty `fill` gives 0 and no fill bytes.
Bytes StoredBitmapPart(const Bytes& fill) {
    return Block(0,
                 {Fields(!fill.empty()), fill, Fields(1, 2, 3, 4, 5, 6, 7, u16{8}, 9, 10, 11, 12, 13.0, 14.0, 15, 1)});
}

// The object handle has no place in this form. A lens of kind None has no part at all, so `part`
// is then empty.
Bytes StoredLens(LensKind kind, const Bytes& part) {
    return Block(0, {Fields(kind), part, Fields(16), Block(0, {Fields(1, 17, -18)}), Fields(1)});
}

/// A grey in the 12-byte form.
Bytes OldGray(uint8_t level) {
    return Fields(u16{9}, kCustomPalette, 0, uint32_t{level});
}

// Bytes that the list leaves out are zero in the record.
template <class Legacy>
Legacy LaidOut(Bytes bytes) {
    bytes.resize(sizeof(Legacy));
    Legacy legacy;
    std::memcpy(static_cast<void*>(&legacy), bytes.data(), sizeof legacy);
    return legacy;
}

// The remapper is new on each call, so the handle 77 comes out as the number 1 every time in the
// tests below.
Bytes Version5Of(const TOV_LENS& lens) {
    udi::PersistentPtrRemapper remapper;
    TOV_LENS_5 legacy;
    CNVTOV_LensXXTo5(&lens, &legacy, remapper);
    return vek::ByteWriter().Bytes(&legacy, sizeof legacy).Take();
}

}  // namespace

TEST(Lens, ColorWalkFollowsTheKind) {
    // The index is the number of the kind: 1 is Glass, 4 is Wireframe and 5 is Bitmap.
    const std::vector<int> levelsByKind[] = {{}, {1, 2}, {}, {}, {3, 4}, {5}};
    for (uint8_t kind = 0; kind < std::size(levelsByKind); ++kind) {
        TOV_LENS lens = MakeLens(LensKind{kind});
        std::vector<int> levels;
        EXPECT_TRUE(std::as_const(lens).IterateColors([&](const CLR_COLORSPEC& color) {
            levels.push_back(color.GetGray());
            return true;
        }));
        EXPECT_EQ(levels, levelsByKind[kind]);
        // A callback that returns false ends the walk and makes it return false. Kinds without
        // colours never call it and return true.
        EXPECT_EQ(lens.IterateColors([](CLR_COLORSPEC&) { return false; }), levels.empty());
    }
    // A bitmap lens without a fill has no colour to visit, so this walk must neither reach for the
    // missing fill nor fail.
    EXPECT_TRUE(TOV_LENS{.kind = LensKind::Bitmap}.IterateColors([](CLR_COLORSPEC&) { return false; }));
}

TEST(LensArchive, EveryKindHasItsStatedFormAndLoadsBackFromIt) {
    const std::pair<LensKind, Bytes> parts[] = {
        {LensKind::None, {}},
        {LensKind::Glass, Block(0, {Fields(u8{7}, int16_t{-300}), SavedBytes(Gray(1)), SavedBytes(Gray(2))})},
        {LensKind::Magnify, Block(0, {Fields(u16{25})})},
        {LensKind::Fisheye, Block(0, {Fields(int16_t{-40})})},
        {LensKind::Wireframe, Block(0, {Fields(2), SavedBytes(Gray(3)), Fields(1), SavedBytes(Gray(4))})},
        {LensKind::Bitmap, StoredBitmapPart(SavedBytes(TOV_FILL(Gray(5))))},
    };
    for (const auto& [kind, part] : parts) {
        SCOPED_TRACE(static_cast<int>(kind));
        const Bytes stored = StoredLens(kind, part);
        EXPECT_EQ(SavedBytes(MakeLens(kind)), stored);

        // The handle is set first to show that loading clears it, since the stored form does not
        // carry one.
        TOV_LENS loaded{.object = vek::HandleFromValue(1)};
        // The block with tag 1 in front is unknown here and has to be skipped over.
        ASSERT_EQ(LoadBytes(loaded, Joined({Block(1, {Fields(0)}), stored})), LoadOutcome::Loaded);
        EXPECT_EQ(SavedBytes(loaded), stored);
        EXPECT_EQ(loaded.object, nullptr);
        // No shortened copy of the stored bytes may load.
        EXPECT_EQ(AcceptedCut<TOV_LENS>(stored), std::nullopt);
    }
}

TEST(LensArchive, LoadingNeverChangesAFillThatCopiesShare) {
    const TOV_LENS first = MakeLens(LensKind::Bitmap);
    TOV_LENS copy = first;
    ASSERT_EQ(LoadBytes(copy, StoredLens(LensKind::Bitmap, StoredBitmapPart({}))), LoadOutcome::Loaded);
    // A stored part without a fill leaves the present one in place; it does not remove it.
    EXPECT_EQ(copy.bitmap.fill, first.bitmap.fill);

    // Loading has to give the copy a fill of its own. Writing into the shared one would turn the
    // grey of `first` from 5 into 9 as well.
    ASSERT_EQ(LoadBytes(copy.bitmap, StoredBitmapPart(SavedBytes(TOV_FILL(Gray(9))))), LoadOutcome::Loaded);
    EXPECT_EQ(copy.bitmap.fill->GetUniform().color, Gray(9));
    EXPECT_EQ(first.bitmap.fill->GetUniform().color, Gray(5));

    copy.bitmap.SetFill(nullptr);
    EXPECT_EQ(SavedBytes(copy.bitmap), StoredBitmapPart({}));
}

TEST(LegacyLens, Version5Widens) {
    TOV_LENS lens = MakeLens(LensKind::Bitmap);
    // Cleared so that the 1 expected further down can only come from the conversion.
    lens.paintBackground = 0;
    const auto glass = LaidOut<TOV_LENS_5>(Fields(u8{1}, 42, u8{4}, u16{250}, u16{8}, u16{5}, 0, u16{0}, u16{0xABCD}));
    CNVTOV_Lens5ToXX(&glass, &lens);
    EXPECT_EQ(lens.kind, LensKind::Glass);
    EXPECT_EQ(lens.object, vek::HandleFromValue(42));
    EXPECT_EQ(lens.glass.mode, TintKind::Brighten);
    EXPECT_EQ(lens.glass.rate, 250);
    EXPECT_EQ(lens.glass.color, CLR_COLORSPEC::MakeBW(0)) << "only 16 bits of the value count";
    // Version 5 has none of these fields, so they are reset to fixed values and nothing of the old
    // lens shines through.
    EXPECT_EQ(Fields(lens.hostFlags, lens.viewpoint, lens.paintBackground), Fields(0, 0, 0, 0, 1));

    const auto magnify = LaidOut<TOV_LENS_5>(Fields(u8{2}, 42, u16{35}));
    CNVTOV_Lens5ToXX(&magnify, &lens);
    EXPECT_EQ(lens.magnify.magnification, 35);
}

TEST(LegacyLens, Version6Widens) {
    // Each part is filled up to 32 bytes, for example 1 + 1 + 2 + 12 + 12 + 4 for Glass, so that
    // the fields after it start at the same offset for every kind.
    const std::pair<LensKind, Bytes> parts[] = {
        {LensKind::Glass, Joined({Fields(u8{7}, u8{0}, int16_t{-300}), OldGray(1), OldGray(2), Bytes(4)})},
        {LensKind::Magnify, Joined({Fields(u16{25}), Bytes(30)})},
        {LensKind::Fisheye, Joined({Fields(int16_t{-40}), Bytes(30)})},
        {LensKind::Wireframe, Joined({Fields(2), OldGray(3), Fields(1), OldGray(4)})},
    };
    for (const auto& [kind, part] : parts) {
        const auto legacy =
            LaidOut<TOV_LENS_6>(Joined({Fields(kind), Bytes(3), Fields(77), part, Fields(16, 1, 17, -18)}));
        TOV_LENS lens;
        CNVTOV_Lens6ToXX(&legacy, &lens);
        EXPECT_EQ(SavedBytes(lens), SavedBytes(MakeLens(kind))) << static_cast<int>(kind);
        // Checked on its own because the saved bytes compared above do not contain the handle.
        EXPECT_EQ(lens.object, vek::HandleFromValue(77));
    }
}

TEST(LegacyLens, ANamedInkKeepsItsLookInVersion5) {
    // The ink goes into the version 5 record and back. It returns as a user ink with its green of
    // 90 and its density of 40; the name is not checked.
    TOV_LENS lens = MakeLens(LensKind::Glass);
    lens.glass.color = NamedInk(u"Moss", CLR_COLORSPEC::MakeRGB(10, 90, 20), 40);
    const auto stored = LaidOut<TOV_LENS_5>(Version5Of(lens));
    CNVTOV_Lens5ToXX(&stored, &lens);
    EXPECT_EQ(lens.glass.color.GetType(), ClrColorType::UserInk);
    EXPECT_EQ(lens.glass.color.GetGreen(), 90);
    EXPECT_EQ(lens.glass.color.GetDensity(), 40);
}

TEST(LegacyLens, WhatVersion5CannotHoldBecomesHalfBlackGlass) {
    TOV_LENS lens = MakeLens(LensKind::Glass);
    // The record has room for one glass colour, so Gray(2) is dropped.
    EXPECT_EQ(Version5Of(lens), Joined({Fields(u8{1}, 1, u8{7}, int16_t{-300}), OldGray(1)}));
    EXPECT_EQ(Version5Of(MakeLens(LensKind::None)), Joined({Fields(u8{0}, 1), Bytes(15)}));

    const Bytes halfBlack = Fields(u8{1}, 1, u8{0}, u16{500}, u16{2}, kCustomPalette, 0, u16{0}, u8{0}, u8{100});
    for (const TintKind mode : {TintKind::Grayscale, TintKind::Ramp}) {
        lens.glass.mode = mode;
        EXPECT_EQ(Version5Of(lens), halfBlack);
    }
    for (const LensKind kind : {LensKind::Fisheye, LensKind::Wireframe, LensKind::Bitmap})
        EXPECT_EQ(Version5Of(MakeLens(kind)), halfBlack);

    // A magnification of 5 is written as 10.
    lens.kind = LensKind::Magnify;
    lens.magnify.magnification = 5;
    EXPECT_EQ(Version5Of(lens), Joined({Fields(u8{2}, 1, u16{10}), Bytes(13)}));
}
