/*
 * Exercises fills that hold one data area per type side by side while a type value picks the live
 * one. FillWithAllAreas gives the areas different grey levels, overprint values and tile widths,
 * and kAreaCases states which of them must come back for a given type, so a query that reads a
 * wrong area fails with a telling number. Later tests follow memory handles and temporary files
 * through copying, assigning, clearing and freeing. The last ones pin down the order and equality
 * of texture recipes.
 */
#include "vekgfx/core/fill.h"

#include <gtest/gtest.h>

#include "support/fills.h"
#include "vekplatform/color/color_context.h"
#include "vekplatform/color/device_n.h"
#include "vekplatform/io/temp_file.h"
#include "vekplatform/memory/block.h"

using support::MakeFill;

namespace {

const TamUtils::Guid kIdentifier(1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11});

CLR_COLORSPEC Gray(uint8_t level) {
    return CLR_COLORSPEC::MakeGRAY(level);
}

/// Every area has colours, numbered by their grey levels, and its own overprint value and tile width.
TOV_FILL FillWithAllAreas() {
    TOV_FILL fill(Gray(1), {.overprint = 1});
    fill.GetFountain().InsertColor(0, Gray(2), 0);
    fill.GetFountain().InsertColor(1, Gray(3), 100);
    fill.GetFountain().GetScreenSpec().overprint = 2;
    fill.GetMonoBitmap().foreground = Gray(4);
    fill.GetMonoBitmap().background = Gray(5);
    fill.GetMonoBitmap().screen.overprint = 3;
    fill.GetMonoBitmap().tiling.width = 7;
    fill.GetColorBitmap().tiling.width = 9;
    fill.GetVector().tiling.width = 10;
    fill.GetTexture().tiling.width = 11;
    fill.GetHatch().background = Gray(6);
    fill.GetHatch().screen.overprint = 4;
    // The lines must exist before the two writes below can index them, so the array is sized
    // first.
    fill.GetHatch().SetHatchArraySize(2);
    fill.GetHatch().lines[0].outline.color = Gray(7);
    fill.GetHatch().lines[1].outline.color = Gray(8);
    return fill;
}

std::vector<int> GrayLevelsOf(const TOV_FILL& fill) {
    std::vector<int> levels;
    // The walk reports false when its visitor refuses a colour. This visitor accepts them all, so
    // true is due even for an area without colours.
    EXPECT_TRUE(fill.IterateColors([&](const CLR_COLORSPEC& color) {
        levels.push_back(color.GetGray());
        return true;
    }));
    return levels;
}

struct AreaCase {
    TovFillType type;
    std::vector<int> grayLevels;
    int overprint;
    int32_t tileWidth;  // 0: no tiling
};

// The types 4 and 13, cast from bare numbers, must answer as None does. Both mono bitmap types
// expect the same numbers because they read one shared area.
const AreaCase kAreaCases[] = {
    {TovFillType::None, {}, 0, 0},         {TovFillType::Uniform, {1}, 1, 0},
    {TovFillType::Fountain, {2, 3}, 2, 0}, {TovFillType{4}, {}, 0, 0},
    {TovFillType::PostScript, {}, 0, 0},   {TovFillType::MonoBitmap, {4, 5}, 3, 7},
    {TovFillType::ColorBitmap, {}, 0, 9},  {TovFillType::MonoBitmapFixed, {4, 5}, 3, 7},
    {TovFillType::Vector, {}, 0, 10},      {TovFillType::Texture, {}, 0, 11},
    {TovFillType::Hatch, {6, 7, 8}, 4, 0}, {TovFillType{13}, {}, 0, 0},
};

bool IsLiveFile(TMPFILEID id) {
    uint32_t tag = 0;
    return TMPGetTmpFileTag(id, tag);
}

}  // namespace

TEST(Fill, QueriesAndAssignmentFollowTheLiveArea) {
    TOV_FILL source = FillWithAllAreas();
    for (const AreaCase& expected : kAreaCases) {
        SCOPED_TRACE(static_cast<int>(expected.type));
        // Changing the type must leave the areas' contents alone: they were filled once before the
        // loop and still have to answer in the last row.
        source.SetType(expected.type);
        TOV_FILL assigned;
        TOVCopyFill(&assigned, &source);
        for (const TOV_FILL* fill : {&source, &assigned}) {
            EXPECT_EQ(GrayLevelsOf(*fill), expected.grayLevels);
            EXPECT_EQ(fill->IsOverprinted(), expected.overprint);
            // Types without tiling give a null pointer, shown here as 0. No area uses the width 0,
            // so the two cases can't be confused.
            EXPECT_EQ(fill->GetTOVTiling() ? fill->GetTOVTiling()->width : 0, expected.tileWidth);
        }
    }
}

TEST(Fill, ColorWalkStopsAtTheFirstRefusal) {
    TOV_FILL fill = FillWithAllAreas();
    for (const AreaCase& area : kAreaCases) {
        fill.SetType(area.type);
        // For the hatch greys 6, 7, 8 this refuses call 1, then 2, then 3. With refused at 2, the
        // visitor accepts 6, rejects 7, and must not see 8. Refusing the last colour still has to
        // make the walk return false.
        for (size_t refused = 1; refused <= area.grayLevels.size(); ++refused) {
            size_t calls = 0;
            EXPECT_FALSE(fill.IterateColors([&](CLR_COLORSPEC&) { return ++calls != refused; }));
            EXPECT_EQ(calls, refused);
        }
    }
}

TEST(Fill, OnlyTheCopyConstructorTouchesTheOtherAreas) {
    TOV_FILL fill = FillWithAllAreas();
    // The live area is not the hatch, yet the copy constructor brings its two lines along.
    EXPECT_EQ(TOV_FILL(fill).GetHatch().lines.size(), 2u);

    TOV_FILL uniform(Gray(99));
    uniform.SetIdentifier(kIdentifier);
    fill = uniform;
    EXPECT_EQ(fill.GetUniform().color, Gray(99));
    // Assignment replaced the uniform colour but left the target's own two hatch lines in place.
    EXPECT_EQ(fill.GetHatch().lines.size(), 2u);

    fill.Clear();
    EXPECT_TRUE(fill.IsNone());
    EXPECT_TRUE(fill.GetHatch().lines.empty());
    EXPECT_TRUE(fill.GetUniform().color.IsInvalid());
    // The identifier came over with the assignment, and Clear keeps it although it empties the
    // areas.
    EXPECT_EQ(fill.GetIdentifier(), kIdentifier);
}

TEST(Fill, FlatteningReplacesOnlyDeviceNColors) {
    const auto& context = ColorSystem::ColorContext::GetApplicationDefaultColorContext();
    WClrColorSpaceDeviceN space;
    space.AddColorPlate(CLR_COLORSPEC::MakeCMYK(10, 0, 0, 0), context);
    TOV_FILL fill = FillWithAllAreas();
    fill.GetHatch().lines[1].outline.color = CLR_COLORSPEC::MakeDEVICEN(WClrColorDeviceN(space));
    // The DeviceN colour sits in the hatch area, which is not live yet, so the query must not find
    // it.
    EXPECT_EQ(fill.IsDeviceN(), 0);

    fill.SetType(TovFillType::Hatch);
    // A spot colour beside the DeviceN one shows that flattening leaves other colour kinds as they
    // are.
    fill.GetHatch().background = CLR_COLORSPEC::MakePANTONE(3, 50);
    EXPECT_EQ(fill.IsDeviceN(), 1);
    fill.FlattenDeviceN(context);
    EXPECT_EQ(fill.IsDeviceN(), 0);
    EXPECT_FALSE(fill.GetHatch().lines[1].outline.color.IsInvalid());
    EXPECT_TRUE(fill.GetHatch().background.IsSpot());
}

TEST(Fill, HatchLinesAreAllocatedOnlyForHatches) {
    TOV_FILL fill = FillWithAllAreas();
    EXPECT_EQ(TOVAllocateHatchFillLines(nullptr, 3), nullptr);
    // A refused request must also leave the existing lines alone, hence the size check that
    // follows.
    EXPECT_EQ(TOVAllocateHatchFillLines(&fill, 3), nullptr);
    EXPECT_EQ(fill.GetHatch().lines.size(), 2u);

    fill.SetType(TovFillType::Hatch);
    const TOV_HATCHLINE* lines = TOVAllocateHatchFillLines(&fill, 3);
    // The result points into the fill's own array, so the caller must not free it, and resizing
    // the array can invalidate it.
    ASSERT_EQ(lines, fill.GetHatch().lines.data());
    EXPECT_EQ(fill.GetHatch().lines.size(), 3u);
    EXPECT_EQ(lines[0].outline.color, CLR_COLORSPEC::MakeRGB(0, 0, 0));
    EXPECT_EQ(TOVAllocateHatchFillLines(&fill, 0), nullptr);
}

TEST(MonoBitmapFill, OwnedBitmapsAreDuplicatedAndFreed) {
    const size_t before = vek::LiveHandleCount();
    {
        TOV_MONOBMPFILL owner;
        owner.bitmap = MEMMANAlloc(8);
        owner.ownsBitmap = true;
        TOV_MONOBMPFILL copy = owner;
        EXPECT_NE(copy.bitmap, owner.bitmap);
        // The target already owns a duplicate. Assignment has to release it before or after making
        // the new one, or the count below would be 3 above the start instead of 2.
        copy = owner;
        EXPECT_EQ(vek::LiveHandleCount(), before + 2);
        copy.Clear();
        EXPECT_FALSE(copy.ownsBitmap);
        EXPECT_EQ(vek::LiveHandleCount(), before + 1);

        // With ownsBitmap false, copy merely borrows the handle, and copies of a borrower share it
        // instead of duplicating it.
        copy.bitmap = owner.bitmap;
        EXPECT_EQ(TOV_MONOBMPFILL(copy).bitmap, owner.bitmap);
        // Source and target hold the same handle here. Releasing the target's bitmap first would
        // leave both with a dead one; the count after the block shows it is still freed in the
        // end.
        owner = copy;
        EXPECT_EQ(MEMMANSize(owner.bitmap), 8u) << "assigning a borrower back keeps the bitmap";
    }
    EXPECT_EQ(vek::LiveHandleCount(), before);
}

TEST(PictureFill, OnlyFreeMemoryAndClearReleasesTheSharedResources) {
    for (const TovFillType type : {TovFillType::ColorBitmap, TovFillType::Vector, TovFillType::Texture}) {
        const TMPFILEID ownFile = TMPRegisterPrivateData(42);
        const TMPFILEID imageFile = TMPRegisterPrivateData({});
        const HMEM data = MEMMANAlloc(516);
        // The picture data carries the id of a second temporary file at byte 512, which has to be
        // released together with the block.
        std::memcpy(&vek::LockedBlock(data).bytes()[512], &imageFile, sizeof imageFile);
        TOV_FILL fill = MakeFill(type);
        fill.GetPicture()->data = data;
        fill.GetPicture()->tempFile = ownFile;

        // The temporary shares the handle and file ids with fill, so plain Clear and the
        // destructor must leave them alive.
        TOV_FILL(fill).Clear();
        EXPECT_TRUE(IsLiveFile(ownFile) && IsLiveFile(imageFile) && MEMMANSize(data) != 0);
        fill.FreeMemoryAndClear();
        EXPECT_FALSE(IsLiveFile(ownFile) || IsLiveFile(imageFile) || MEMMANSize(data) != 0);
        EXPECT_TRUE(fill.IsNone());
    }
}

TEST(PictureFill, ShortBlocksAndForeignNumbersAreReleasedSafely) {
    // One block ends two bytes after offset 512, where the file id starts; the other handle is
    // made from a number instead of an allocation.
    for (HMEM data : {MEMMANAlloc(514), vek::HandleFromValue(7)}) {
        const HMEM given = data;
        TOV_VECTORFILL::DeleteVectorData(&data);
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(MEMMANSize(given), 0u);
    }
}

TEST(PictureFill, SameTempFileNeedsTheSamePictureType) {
    TOV_FILL bitmap = MakeFill(TovFillType::ColorBitmap);
    TOV_FILL texture = MakeFill(TovFillType::Texture);
    const TOV_FILL uniform(Gray(0));
    bitmap.GetPicture()->tempFile = texture.GetPicture()->tempFile = 5;
    TOV_FILL copy = bitmap;
    EXPECT_TRUE(HasSameTempFile(&bitmap, &copy));
    EXPECT_FALSE(HasSameTempFile(&bitmap, &texture));
    EXPECT_FALSE(HasSameTempFile(&bitmap, nullptr));
    // A uniform fill has no picture, so it doesn't match even itself.
    EXPECT_FALSE(HasSameTempFile(&uniform, &uniform));
    copy.GetPicture()->tempFile = 6;
    EXPECT_FALSE(HasSameTempFile(&bitmap, &copy));
}

TEST(TextureFill, RecipesAreOrderedByTheirFirstDifference) {
    // The order implies these keys, strongest first: id, hostValues, names, parameterCount,
    // hostOptions, parameters. Parameter 256 precedes 1, as it does when little-endian bytes are
    // compared from the first. A new entry has to go where its strongest differing key puts it.
    const TOV_TXRINFO ascending[] = {
        {.id = -1, .hostValues = {9, 9}},
        {.parameterCount = 1, .parameters = {{{256}}}},
        {.parameterCount = 1, .parameters = {{{1}}}},
        {.parameterCount = 1, .hostOptions = 1},
        {.parameterCount = 2},
        {.names = {{{}, {}, {u'z'}}}},
        {.names = {{{u'a'}}}},
        {.names = {{{u'\xFFFD'}}}},
        {.hostValues = {0, 1}},
        {.hostValues = {1, 0}},
        {.id = 1},
    };
    for (size_t a = 0; a < std::size(ascending); ++a) {
        for (size_t b = 0; b < std::size(ascending); ++b) {
            EXPECT_EQ(ascending[a] < ascending[b], a < b) << a << " " << b;
            EXPECT_EQ(ascending[a] == ascending[b], a == b) << a << " " << b;
        }
    }
}

TEST(TextureFill, TilingAndUnusedSlotsDoNotCountForEquality) {
    TOV_TEXTUREFILL other;
    other.tiling.width = 5;
    // parameterCount stays at its default, so this slot is unused. The name's character below
    // follows a zero first character and thus lies beyond the string's end.
    other.info.parameters[0] = {1, 2, 3, 4};
    other.info.names[0][1] = u'x';
    EXPECT_TRUE(other == TOV_TEXTUREFILL());
}
