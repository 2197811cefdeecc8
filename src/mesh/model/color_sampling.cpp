// Taking the colours of a mesh from an image.
#include "port/guarded.h"
#include "vekgfx/image/handle.h"
#include "vekgfx/mesh/mesh_colors.h"
#include "vekplatform/color/convert.h"
#include "vekplatform/math/rounding.h"
#include "vekplatform/raster/image.h"

using ColorSystem::ColorContext;

namespace {

// Compares after conversion, so a colour of another model counts as black when its RGB form is 0,
// 0, 0.
bool IsBlack(const CLR_COLORSPEC& color, const ColorContext& context) {
    return WClrConvert::ConvertColorSpecToCOLORREF(color, context) == 0;
}

/// A node on the contour can fall just outside the mask, where the pixels mean nothing.
tagPOINT NearestVisible(const _RIMAGE* mask, tagPOINT at, const ColorContext& context) {
    // The point itself comes first, then its eight neighbours in a ring from the one at y - 1. The
    // first that is not black in the mask wins.
    constexpr tagPOINT kSteps[] = {{0, 0}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
    for (const tagPOINT step : kSteps) {
        // Widened to 64 bits, so that a step from the largest or smallest coordinate cannot
        // overflow.
        const tagPOINT near{vek::Saturate(int64_t{at.x} + step.x), vek::Saturate(int64_t{at.y} + step.y)};
        if (CLR_COLORSPEC level; RIPGetPixelAt(level, mask, near.x, near.y) && !IsBlack(level, context))
            return near;
    }
    // With nothing visible within one pixel, the point stays where it was.
    return at;
}

// CMYK and spot samples are empty when white, which is no ink; samples of other kinds are empty
// when black.
bool IsEmptySample(const CLR_COLORSPEC& sample, const ColorContext& context) {
    return sample.IsCMYK() || sample.IsSpot() ? IsColorWhite(sample) : IsBlack(sample, context);
}

CLR_COLORSPEC CombinePlateSamples(std::vector<CLR_COLORSPEC> samples, DeviceN_Process_Type processType,
                                  const ColorContext& context) {
    // Empty samples go first, so a DeviceN colour is built only from two or more that are left.
    // None gives CMYK without ink, and a single one is returned as it is.
    std::erase_if(samples, [&](const CLR_COLORSPEC& sample) { return IsEmptySample(sample, context); });
    if (samples.size() <= 1)
        return samples.empty() ? CLR_COLORSPEC::MakeCMYK255(0, 0, 0, 0) : samples.front();

    WClrColorSpaceDeviceN space(DeviceN_Process_Layout::Separate, processType);
    for (const CLR_COLORSPEC& sample : samples)
        space.AddColorPlate(sample, context);
    // The space is moved into the colour, so every plate must have been added by now; the
    // components are set in a second pass.
    WClrColorDeviceN combined(std::move(space));
    for (const CLR_COLORSPEC& sample : samples)
        combined.SetColorComponent(sample, context);
    return CLR_COLORSPEC::MakeDEVICEN(std::move(combined));
}

CLR_COLORSPEC Sample(const UDIIMG& image, tagPOINT at, const CLR_COLORSPEC& outside, const ColorContext& context) {
    const UDIIMG_LEVEL& level = *image.baseLevel();
    if (level.mask)
        at = NearestVisible(level.mask.get(), at, context);

    // Each plate starts from `outside`, the colour meant for places where no pixel can be read.
    std::vector<CLR_COLORSPEC> samples(level.plates.size(), outside);
    for (size_t plate = 0; plate < samples.size(); ++plate) {
        if (!RIPGetPixelAt(samples[plate], level.plates[plate].get(), at.x, at.y) || !image.deviceN)
            continue;
        DeviceN_Plate_Type type{};
        CLR_COLORSPEC ink;
        if (image.deviceN->GetPlate(static_cast<int>(plate), type, ink) && type == DeviceN_Plate_Type::Spot) {
            // A spot plate's grey level is a density: 0 to 255 becomes 0 to 100 percent of the
            // plate's ink, so 51 gives 20.
            WClrConvert::ApplyDensity(ink, vek::Round(samples[plate].GetGray() * 100.0 / 255));
            samples[plate] = ink;
        }
    }
    if (image.deviceN)
        return CombinePlateSamples(std::move(samples), image.deviceN->GetProcessType(), context);

    // Without DeviceN data only the first plate's sample counts, brought to CMYK or RGB after the
    // type of the image.
    const bool cmyk = RIPGetImageType(level.image()) == kRasterCMYK;
    WClrConvert::ConvertColorSpec(samples.front(), cmyk ? ClrColorType::Cmyk255 : ClrColorType::Rgb, context);
    return samples.front();
}

// Puts the first node on pixel 0 and the last on `pixels` - 1, rounding down between: 4 nodes over
// 11 pixels give 0, 3, 6, 10. A single node gets 0.
int32_t Spread(int node, int nodes, int32_t pixels) {
    return nodes > 1 ? static_cast<int32_t>(int64_t{pixels - 1} * node / (nodes - 1)) : 0;
}

}  // namespace

// Without `positions` the nodes are spread evenly over the image; otherwise there must be one
// position per node, in the order of `IndexOf`. Colours set before a failure midway stay set.
bool WMeshColors::SampleBitmap(UDIIMG* image, const tagPOINT* positions, const CLR_COLORSPEC& outside,
                               const ColorContext& context) {
    return VekGfx::GuardedOr(false, [&] {
        const UDIIMG_LEVEL* level = image ? image->baseLevel() : nullptr;
        if (!level || !level->image() || m_colors.empty())
            return false;
        for (int row = 0; row < m_size.cy; ++row) {
            for (int column = 0; column < m_size.cx; ++column) {
                const tagPOINT spread{Spread(column, m_size.cx, RIPGetWidth(level->image())),
                                      Spread(row, m_size.cy, RIPGetHeight(level->image()))};
                At({column, row}) =
                    Sample(*image, positions ? positions[IndexOf({column, row})] : spread, outside, context);
            }
        }
        return true;
    });
}
