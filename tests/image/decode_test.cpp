/*
 * Encodes tiny JPEG and PNG files in memory, runs them through the two converters and checks the
 * pixels, or the refusal, that comes back. The files hold their upper row first and the rasters
 * their lower row first, so expected bytes appear in the opposite order, with colours as BGR. The
 * last test damages each byte of several such files in turn, and for PNG it recomputes the chunk
 * checksums so that the damage gets past them.
 */
#include <png.h>
#include <zlib.h>

#include "image/fixtures.h"
#include "support/platform/jpeg.h"

using namespace support;

namespace {

// Takes ownership of whatever the converter returns, so a refused file simply gives an empty
// pointer.
ImagePtr Decode(UDIIMG* (*decode)(const uint8_t*, int32_t), const Bytes& bytes) {
    return ImagePtr(decode(bytes.data(), static_cast<int32_t>(bytes.size())));
}

/// One column of two pixels, the upper one first.
Bytes MakePng(uint32_t format, const Bytes& pixels, const Bytes& palette = {}) {
    // The fields not named here are zeroed, and libpng checks the version before anything else. A
    // palette holds three bytes per colour, so six bytes make two entries and an empty palette
    // makes none.
    png_image png{.version = PNG_IMAGE_VERSION, .width = 1, .height = 2, .format = format};
    png.colormap_entries = palette.size() / 3;
    Bytes bytes(1000);
    // The size goes in as the buffer's capacity and comes back as the number of bytes written, to
    // which the buffer is then cut.
    size_t size = bytes.size();
    EXPECT_TRUE(png_image_write_to_memory(&png, bytes.data(), &size, 0, pixels.data(), 0, palette.data()));
    bytes.resize(size);
    return bytes;
}

TEST(ImageDecoding, JpegComesOutUprightInItsOwnType) {
    const struct {
        Bytes jpeg;
        R_IMG_ENUM type;
        Bytes top, bottom;
    } cases[] = {
        {MakeJpeg(JCS_GRAYSCALE, {10}, {200}), kRasterGray, {10}, {200}},
        {MakeJpeg(JCS_RGB, {250, 90, 5}, {0, 0, 255}), kRasterBGR, {5, 90, 250}, {255, 0, 0}},
        {MakeJpeg(JCS_CMYK, {0, 255, 205, 255}, {255, 255, 255, 0}), kRasterCMYK, {255, 0, 50, 0}, {0, 0, 0, 255}},
    };
    for (const auto& [jpeg, type, top, bottom] : cases) {
        const ImagePtr image = Decode(ConvertJPGToImage, jpeg);
        ASSERT_EQ(UDIIMGGetImageType(image.get()), type);
        const _RIMAGE* base = UDIIMGGetBaseImage(image.get());
        for (size_t channel = 0; channel < top.size(); ++channel) {
            // Row 31 is the top row and row 0 the bottom one. JPEG is lossy, hence the tolerance
            // of two levels. The CMYK samples are stored inverted in the file: 205 comes out as
            // 255 - 205 = 50.
            EXPECT_NEAR(RIPGetImageDataPtr(base, 7, 31)[channel], top[channel], 2);
            EXPECT_NEAR(RIPGetImageDataPtr(base, 0, 0)[channel], bottom[channel], 2);
        }
        EXPECT_TRUE(type == kRasterCMYK || RIPGetVRes(base) == 5'905'512);
    }
}

TEST(ImageDecoding, PngComesOutUprightOnBlack) {
    // In the last case an alpha of 128 scales 200, 100, 50 to 100, 50, 25 against black, stored as
    // 25, 50, 100. The lower pixel has alpha 0 and becomes black whatever its colour.
    const std::pair<Bytes, Bytes> cases[] = {
        {MakePng(PNG_FORMAT_RGB, {1, 2, 3, 4, 5, 6}), {6, 5, 4, 3, 2, 1}},
        {MakePng(PNG_FORMAT_RGB_COLORMAP, {1, 0}, {1, 2, 3, 4, 5, 6}), {3, 2, 1, 6, 5, 4}},
        {MakePng(PNG_FORMAT_RGBA, {200, 100, 50, 128, 9, 9, 9, 0}), {0, 0, 0, 25, 50, 100}},
    };
    for (const auto& [png, pixels] : cases) {
        const ImagePtr image = Decode(ConvertPNGToImage, png);
        ASSERT_TRUE(image);
        EXPECT_EQ(PlateBytes(image), pixels);
    }
}

TEST(ImageDecoding, MissingAndCutDataGiveNothing) {
    for (const auto& [decode, bytes] : {std::pair(&ConvertJPGToImage, MakeJpeg(JCS_RGB, {1, 2, 3}, {4, 5, 6})),
                                        std::pair(&ConvertPNGToImage, MakePng(PNG_FORMAT_GRAY, {1, 2}))}) {
        EXPECT_FALSE(decode(nullptr, 10));
        // The last size cuts 25 bytes off the end. For the PNG that is more than its closing chunk
        // of 12 bytes, so the pixel data are incomplete as well.
        for (const int size : {-1, 0, 20, static_cast<int>(bytes.size()) - 25})
            EXPECT_FALSE(decode(bytes.data(), size)) << size;
    }
}

/// libpng would refuse any change for its checksum alone.
void MendChecksums(Bytes& png) {
    constexpr size_t kSignatureBytes = 8;
    // Each chunk has four bytes of length, four of type and four of checksum around its data.
    constexpr size_t kFrameBytes = 12;
    for (size_t at = kSignatureBytes; at + kFrameBytes <= png.size();) {
        const size_t length = png_get_uint_32(&png[at]);
        // A damaged length may point far past the end. Subtracting from the size cannot wrap,
        // because the loop condition guarantees room for the frame, whereas adding up the length
        // might.
        if (length > png.size() - at - kFrameBytes)
            return;
        // The checksum covers the type and the data but not the length, so it starts at offset 4
        // and runs for length + 4 bytes.
        png_save_uint_32(&png[at + 8 + length], crc32(0, &png[at + 4], length + 4));
        at += kFrameBytes + length;
    }
}

TEST(ImageDecoding, MutatedDataFailOrGiveAWholeImage) {
    const std::pair<decltype(&ConvertJPGToImage), Bytes> files[] = {
        {ConvertJPGToImage, MakeJpeg(JCS_GRAYSCALE, {10}, {200})},
        {ConvertJPGToImage, MakeJpeg(JCS_RGB, {1, 2, 3}, {200, 5, 6}, true)},
        {ConvertJPGToImage, MakeJpeg(JCS_CMYK, {1, 2, 3, 4}, {200, 5, 6, 7})},
        {ConvertPNGToImage, MakePng(PNG_FORMAT_RGB_COLORMAP, {1, 0}, {1, 2, 3, 4, 5, 6})},
        {ConvertPNGToImage, MakePng(PNG_FORMAT_RGBA, {200, 100, 50, 128, 9, 9, 9, 0})},
    };
    for (const auto& [decode, bytes] : files) {
        size_t refused = 0;
        size_t decoded = 0;
        for (size_t at = 0; at < bytes.size(); ++at) {
            for (const uint8_t flipped : {0x01, 0x12, 0xFF}) {
                Bytes mutated = bytes;
                mutated[at] ^= flipped;
                if (decode == ConvertPNGToImage)
                    MendChecksums(mutated);
                const ImagePtr image = Decode(decode, mutated);
                ++(image ? decoded : refused);
                if (!image)
                    continue;
                const UDIIMG_LEVEL& base = *image->baseLevel();
                CLR_COLORSPEC corner;
                // Damage to the header may change the declared size, so the far corner is read at
                // the size that the image itself reports.
                EXPECT_TRUE(UDIIMGGetPixelAt(image.get(), &corner, base.width - 1, base.height - 1, nullptr)) << at;
            }
        }
        // Both outcomes have to occur for each file. Otherwise the loop would have exercised just
        // one side of the decoder.
        EXPECT_GT(refused, 0u);
        EXPECT_GT(decoded, 0u);
    }
}

}  // namespace
