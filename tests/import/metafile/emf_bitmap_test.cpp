// Bitmaps of enhanced metafiles, drawn by the Skia port and looked at pixel by pixel.
#include <gtest/gtest.h>

#include "import/metafile/emf_builder.h"
#include "import/metafile/recorded_play.h"
#include "support/skia_port.h"
#include "vekgfx/import/metafile.h"

namespace {

using support::EmfBuilder;
using support::Rgba;
using support::SkiaPort;

constexpr uint32_t kStretchDiBits = 81;
constexpr uint32_t kSourceCopy = 0xCC0020;
using support::kBlue;
using support::kGreen;
using support::kRed;
using support::kWhite;

constexpr int32_t kSide = support::kQuadrantSide;

/// The bitmap stretched over 40 x 20 logical units, which are the port's pixels.
std::vector<uint8_t> MetafileOf(int32_t xSrc, int32_t ySrc, int32_t cxSrc, int32_t cySrc) {
    EmfBuilder emf({0, 0, 40, 20}, {0, 0, 1000, 500});
    const auto bits = support::QuadrantRows();
    emf.Begin(kStretchDiBits).I32(0).I32(0).I32(39).I32(19);
    emf.I32(0).I32(0).I32(xSrc).I32(ySrc).I32(cxSrc).I32(cySrc);
    emf.U32(80).U32(40).U32(120).U32(static_cast<uint32_t>(bits.size())).U32(0).U32(kSourceCopy).I32(40).I32(20);
    emf.U32(40).I32(kSide).I32(kSide).U16(1).U16(24).U32(0).U32(0).I32(0).I32(0).U32(0).U32(0);
    emf.Bytes(bits.data(), bits.size());
    emf.End();
    return emf.Finish();
}

TEST(EmfBitmap, DrawsUprightWholeAndCropped) {
    struct Case {
        const char* name;
        int32_t xSrc, ySrc, cxSrc, cySrc;
        Rgba topLeft, topRight, bottomLeft, bottomRight;
    };
    // The source's rows count from the bottom.
    const Case cases[] = {
        {"whole", 0, 0, kSide, kSide, kRed, kGreen, kBlue, kWhite},
        {"top left square", 0, kSide / 2, kSide / 2, kSide / 2, kRed, kRed, kRed, kRed},
        {"bottom right square", kSide / 2, 0, kSide / 2, kSide / 2, kWhite, kWhite, kWhite, kWhite},
        {"right half", kSide / 2, 0, kSide / 2, kSide, kGreen, kGreen, kWhite, kWhite},
    };
    for (const Case& test : cases) {
        SkiaPort port(40, 20);
        const tagRECT destination = SkiaPort::Rect(0, 0, 40, 20);
        HENHMETAFILE metafile = SetEnhMetaFileBits(MetafileOf(test.xSrc, test.ySrc, test.cxSrc, test.cySrc));
        EXPECT_EQ(EMF2UDI_PlayEMFFromEnhMetaFileHandle(port, metafile, &destination, 0), 0u) << test.name;
        DeleteEnhMetaFile(metafile);
        const support::Picture pixels = port.Pixels();
        EXPECT_EQ(pixels.At(8, 15), test.topLeft) << test.name;
        EXPECT_EQ(pixels.At(32, 15), test.topRight) << test.name;
        EXPECT_EQ(pixels.At(8, 4), test.bottomLeft) << test.name;
        EXPECT_EQ(pixels.At(32, 4), test.bottomRight) << test.name;
    }
}

}  // namespace
