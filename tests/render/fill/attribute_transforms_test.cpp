// Tints and matrices on fills and outlines, and the copy of a two-colour tile.
#include "vekgfx/fill/attribute_transforms.h"

#include <gmock/gmock.h>

#include "support/fills.h"
#include "support/platform/colors.h"
#include "support/platform/rasters.h"
#include "vekgfx/core/fill/fountain_geometry.h"
#include "vekgfx/fill/mono_tile.h"
#include "vekplatform/color/tint.h"
#include "vekplatform/memory/block.h"

namespace {

using namespace support;

// Maps x to 2x + 50 and y to 3y - 70, so widths and heights grow by different factors.
constexpr MATRIX kStretch{2, 0, 50, 0, 3, -70};
constexpr TamMath::Bounds kBox{0, 100, 200, 0};

TINT_LIST Inverting() {
    TINT_LIST list;
    list.tints.push_back(std::make_unique<TINT>(TINT{.kind = TintKind::Invert, .amount = TINT::kFullAmount}));
    return list;
}

TEST(FillTint, ReachesEveryColor) {
    const TINT_LIST tints = Inverting();
    TOV_FILL hatch = MakeFill(TovFillType::Hatch);
    hatch.GetHatch().lines.resize(2);
    EXPECT_EQ(CFILL_ApplyTintList(&hatch, &tints, DefaultContext()), 1);
    // The background is still invalid afterwards: the tint must not make a colour out of none. The
    // second line is checked to show that the tint goes past the first.
    EXPECT_TRUE(hatch.GetHatch().background.IsInvalid());
    EXPECT_EQ(hatch.GetHatch().lines[1].outline.color, CLR_COLORSPEC::MakeRGB(255, 255, 255));

    TOV_OUTLINE outline(CLR_COLORSPEC::MakeRGB(255, 0, 0), 5);
    // Source and target are the same outline, so the tint has to work in place. Red inverts to
    // cyan.
    EXPECT_EQ(COUTL_ApplyTintList(&outline, &outline, &tints, DefaultContext()), 1);
    EXPECT_EQ(outline.color, CLR_COLORSPEC::MakeRGB(0, 255, 255));
}

TEST(FillTint, ResamplesHueBlendsWithTheirOpacity) {
    const TINT_LIST tints = Inverting();
    TOV_FILL fill = MakeFadingFill(0);
    TOV_FOUNTAINFILL& fountain = fill.GetFountain();
    fountain.SetBlendMode(ClrBlendMode::RisingHue);
    EXPECT_EQ(CFILL_ApplyTintList(&fill, &tints, DefaultContext()), 1);
    // Tinting just the two ends would not do, as a hue sweep between inverted colours passes
    // through other colours than the inverted sweep. The blend is therefore replaced by 20 plain
    // stops.
    ASSERT_EQ(fountain.GetNumColors(), 20);
    EXPECT_FALSE(fountain.GetColors().HasHSBBlends());
    // The stops are 5 apart, so number 18 stands at 90, and the last one is at 100 instead of 95.
    // The opacity rises in nineteenths all the same: stop 1 has about 255 / 19 = 13.
    EXPECT_EQ(fountain.GetColor(18).position, 90);
    EXPECT_EQ(fountain.GetLastColor().position, 100);
    EXPECT_EQ(fountain.GetFirstColor().color, CLR_COLORSPEC::MakeRGB(0, 255, 255));
    EXPECT_NEAR(fountain.GetColor(1).opacity, 255 / 19, 1);
}

TEST(FillMatrix, ResizesAbsoluteTiles) {
    // A tile of 100 by 100 grows to 200 by 300 under the stretch. It keeps its size if its type is
    // fixed, or if its flags make the size relative to the object.
    const struct {
        TovFillType type;
        uint16_t flags;
        tagSIZE size;
    } cases[] = {{TovFillType::MonoBitmap, 0, {200, 300}},
                 {TovFillType::Texture, 0, {200, 300}},
                 {TovFillType::MonoBitmapFixed, 0, {100, 100}},
                 {TovFillType::Vector, TOV_TILING::kRelativeSize, {100, 100}}};
    for (const auto& [type, flags, size] : cases) {
        TOV_FILL fill = MakeFill(type);
        *fill.GetTOVTiling() = {.width = 100, .height = 100, .flags = flags};
        TOV_FILL result;
        EXPECT_EQ(CFILL_ApplyMatrix(&fill, result, kStretch, kBox, kBox), 1);
        EXPECT_EQ((tagSIZE{result.GetTOVTiling()->width, result.GetTOVTiling()->height}), size);
    }
}

TEST(FillMatrix, MovesTheHandlesOfAFountain) {
    const MATRIX matrix{1.2, -0.7, 40, 0.4, 2.1, -15};
    // The matrix shears, so the new box is larger than the transformed shape. The handles are
    // relative to a box and must be worked out again for this one, not just copied.
    const TamMath::Bounds newBox = TamMath::GetTransformedBBox(kBox, matrix);
    for (uint16_t type = 1; type <= 4; ++type) {
        TOV_FILL fill = MakeFill(MakeFountain(ClrFountainFillType{type}));
        fill.GetFountain().SetAnisotropic(true);
        fill.GetFountain().SetOrigin({0.1, -0.2});
        TOV_FILL result;
        CFILL_ApplyMatrix(&fill, result, matrix, kBox, newBox);
        TamMath::Vector2d before[3], after[3];
        GetFillVectorPoints(fill.GetFountain(), before[0], before[1], before[2], kBox, {});
        GetFillVectorPoints(result.GetFountain(), after[0], after[1], after[2], newBox, {});
        // Handles found in the old box and then transformed must meet those found in the new box.
        // A linear fountain is compared by two points, the others by three.
        for (int i = 0; i < (fill.GetFountain().IsLinear() ? 2 : 3); ++i)
            EXPECT_LT(Distance(matrix.TransformPoint(before[i]), after[i]), 1e-6) << type;
    }
}

TEST(OutlineMatrix, ScalesAndTurnsThePen) {
    TOV_OUTLINE outline(CLR_COLORSPEC::MakeGRAY(0), 100);
    TOV_VARO_WIDELINE wideline;
    wideline.threadWidth = 7;
    outline.SetToWideline(wideline);
    outline.variableWidth.AddNode({}, 0.5, false, 10, 20);
    TOV_OUTLINE result;
    EXPECT_EQ(COUTL_ApplyMatrix(&outline, &result, &kStretch), 1);
    // The pen takes the larger factor, 3, for its width, and the thread and the variable widths
    // follow: 7 * 3 = 21 and 20 * 3 = 60. The stretch makes up for the smaller factor: 100 * 2 /
    // 3, cut to 66.
    EXPECT_EQ(result.width, 300);
    EXPECT_EQ(result.stretch, 66);
    EXPECT_EQ(result.GetVaroWideline()->threadWidth, 21u);
    EXPECT_EQ(result.variableWidth.GetSide2Width(0), 60);

    const MATRIX quarterTurn{0, -1, 0, 1, 0, 0};
    COUTL_ApplyMatrix(&outline, &result, &quarterTurn);
    // A pure turn goes into the nib angle, in millionths of a degree, and leaves the stretch at
    // 100. The result still held the values of the first call, so they must be overwritten.
    EXPECT_EQ(result.nibAngle, 90'000'000);
    EXPECT_EQ(result.stretch, 100);
}

TEST(MonoTile, SwapsRowsAndRefusesShortBlocks) {
    std::vector<uint8_t> packed(48);
    packed[0] = 40;  // header size
    packed[4] = 9;   // width
    packed[8] = 2;   // height
    packed[12] = packed[14] = 1;
    // Nine pixels of one bit need two bytes, so the two rows take four bytes with no padding
    // between them. The copy has the rows in reverse order.
    packed.insert(packed.end(), {0xF0, 0x80, 0x0F, 0x00});
    // The block is a temporary that is gone before the image is looked at, so the image needs
    // pixels of its own.
    const auto copy = [](std::span<const uint8_t> bytes) {
        return vek::RasterPtr(
            CBMP_CopyMonoTilingBitmapToRImage(vek::OwnedBlock::CopyOf(bytes).get(), kRasterMono, kRasterTiled));
    };
    EXPECT_THAT(StoredBytes(copy(packed).get()), testing::ElementsAre(0x0F, 0x00, 0xF0, 0x80));
    // Tries each length from nothing to one byte short, so the cut falls in the header, before the
    // pixels and within them. Each has to give null.
    for (size_t size = 0; size < packed.size(); ++size)
        EXPECT_EQ(copy(std::span(packed).first(size)), nullptr) << size;
}

}  // namespace
