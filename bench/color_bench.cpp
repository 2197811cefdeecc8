// Colour conversion beside lcms2 called directly.
#include <algorithm>
#include <random>
#include <vector>

#include "harness.h"
#include "support/platform/colors.h"
#include "vekplatform/color/color_converter.h"
#include "vekplatform/color/convert.h"

namespace {

using ColorSystem::ColorModel;

/// Noise, so that neither side gains by remembering the previous pixel.
std::vector<uint8_t> RandomBgr(size_t count) {
    // The fixed seed repeats the same noise in each process, and the shift drops the generator's
    // lowest byte.
    std::minstd_rand random(1);
    std::vector<uint8_t> pixels(3 * count);
    std::ranges::generate(pixels, [&] { return static_cast<uint8_t>(random() >> 8); });
    return pixels;
}

support::ReferenceTransform RgbToCmyk() {
    // Both ends use the default context that the converter under test gets as well. The
    // byte-for-byte checks below depend on this.
    return {support::DefaultContext(), ColorModel::Rgb, support::DefaultContext(), ColorModel::Cmyk};
}

const bench::Registration kImage("color/image", [] {
    constexpr size_t kSide = 4096;
    // Rows lie without padding, 3 * 4096 = 12288 bytes apart, so the peer can take the whole image
    // as one run of pixels while our converter goes by line strides.
    const std::vector<uint8_t> pixels = RandomBgr(kSide * kSide);
    std::vector<uint8_t> ours(4 * kSide * kSide);
    std::vector<uint8_t> theirs(ours.size());
    const ColorSystem::ColorConverter converter(support::DefaultContext());
    const support::ReferenceTransform lcms = RgbToCmyk();

    const bench::Times times = bench::Compare(
        [&] {
            converter.ConvertRasterLines(pixels.data(), ClrColorType::Rgb, 3 * kSide, ours.data(),
                                         ClrColorType::Cmyk255, 4 * kSide, kSide, kSide);
        },
        [&] { lcms.Apply(pixels.data(), theirs.data(), kSide * kSide); });
    // No tolerance is allowed: one differing byte in any separation fails the run.
    bench::Require(ours == theirs, "the separations differ");
    return times;
});

const bench::Registration kSingle("color/single", [] {
    constexpr size_t kCount = 200'000;
    const std::vector<uint8_t> pixels = RandomBgr(kCount);
    // The specifications are built before timing. The noise is stored blue first, so red comes
    // from byte 3 * i + 2 and blue from byte 3 * i.
    std::vector<CLR_COLORSPEC> colors;
    for (size_t i = 0; i < kCount; ++i)
        colors.push_back(CLR_COLORSPEC::MakeRGB(pixels[3 * i + 2], pixels[3 * i + 1], pixels[3 * i]));
    std::vector<uint8_t> ours(4 * kCount);
    std::vector<uint8_t> theirs(ours.size());
    const ColorSystem::ColorContext& context = support::DefaultContext();
    const support::ReferenceTransform lcms = RgbToCmyk();

    const bench::Times times = bench::Compare(
        [&] {
            // One result object is reused for the whole loop, and its first four components are
            // copied out so that the outputs can be compared afterwards.
            CLR_COLORSPEC result;
            for (size_t i = 0; i < kCount; ++i) {
                WClrConvert::ConvertColorSpec(result, ClrColorType::Cmyk255, colors[i], context);
                std::copy_n(result.GetValue().begin(), 4, &ours[4 * i]);
            }
        },
        [&] {
            // The peer too is called for one pixel at a time, so both sides pay the cost of a call
            // per colour.
            for (size_t i = 0; i < kCount; ++i)
                lcms.Apply(&pixels[3 * i], &theirs[4 * i], 1);
        },
        15);
    bench::Require(ours == theirs, "the colours differ");
    return times;
});

}  // namespace
