// Device-independent bitmaps, from bytes written by hand.
#include "vekplatform/raster/dib.h"

#include "platform/raster/raster_test.h"
#include "vekplatform/io/byte_writer.h"

namespace raster_test {
namespace {

constexpr Rgba kRed{255, 0, 0};
constexpr Rgba kBlue{0, 0, 255};

// `words` are the bit fields or the colour table.
Bytes Packed(int32_t height, uint16_t bits, uint32_t compression, const std::vector<uint32_t>& words, const Bytes& data,
             int32_t width = 3) {
    vek::ByteWriter writer;
    // Up to 8 bits the words are a colour table and are counted in the header. For deeper bitmaps
    // they are bit fields or pixels, and the count is 0.
    vek::WriteDibHeader(writer, {.biWidth = width,
                                 .biHeight = height,
                                 .biBitCount = bits,
                                 .biCompression = compression,
                                 .biXPelsPerMeter = 2835,
                                 .biClrUsed = bits <= 8 ? static_cast<uint32_t>(words.size()) : 0});
    for (const uint32_t word : words)
        writer.Write(word);
    writer.Bytes(data.data(), data.size());
    return writer.Take();
}

// Blue, with red in the left-bottom corner and the top row's middle.
Picture Sample() {
    Picture picture(3, 2, kBlue);
    picture.At(0, 0) = picture.At(1, 1) = kRed;
    return picture;
}

std::vector<Bytes> SampleInEveryForm() {
    // An entry is stored as blue, green, red and a spare byte, so index 0 is blue and index 1 red.
    const std::vector<uint32_t> table{0x0000FF, 0xFF0000};
    // Rows come bottom first and are padded to four bytes: 0x80 is the bits 100, red then two
    // blue, and 0x40 is 010. A negative height puts the top row first. With 16 bits a word holds
    // two pixels, the low half first, so 0x001F7C00 is red then blue. In the first run-length form
    // the 200 pixels are cut to the two that fit, and the pixels skipped by the move or never
    // reached count as index 0.
    return {
        Packed(2, 1, BI_RGB, table, {0x80, 0, 0, 0, 0x40, 0, 0, 0}),
        Packed(2, 4, BI_RGB, table, {0x10, 0, 0, 0, 0x01, 0, 0, 0}),
        Packed(2, 8, BI_RGB, table, {1, 0, 0, 0, 0, 1, 0, 0}),
        Packed(-2, 8, BI_RGB, table, {0, 1, 0, 0, 1, 0, 0, 0}),
        Packed(2, 24, BI_RGB, {}, {0, 0, 255, 255, 0, 0, 255, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 255, 0, 0, 0, 0, 0}),
        Packed(2, 32, BI_RGB, {0xFF0000, 0xFF, 0xFF, 0xFF, 0xFF0000, 0xFF}, {}),
        Packed(2, 16, BI_RGB, {0x001F7C00, 0x1F, 0x7C00001F, 0x1F}, {}),
        Packed(2, 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F, 0x001FF800, 0x1F, 0xF800001F, 0x1F}, {}),
        Packed(-2, 32, BI_BITFIELDS,
               {0x3FF, 0, 0xFFC00000, 0xFFC00000, 0x3FF, 0xFFC00000, 0x3FF, 0xFFC00000, 0xFFC00000}, {}),
        // A run, a run that overshoots, the end of the line, a move and a run.
        Packed(2, 8, BI_RLE8, table, {1, 1, 200, 0, 0, 0, 0, 2, 1, 0, 1, 1, 0, 1}),
        // Literal pixels, then a run of two alternating ones.
        Packed(2, 4, BI_RLE4, table, {0, 3, 0x10, 0x00, 0, 0, 3, 0x01}),
        // The short header of old files, with three bytes a colour.
        {12, 0, 0, 0, 3, 0, 2, 0, 1, 0, 1, 0, 255, 0, 0, 0, 0, 255, 0x80, 0, 0, 0, 0x40, 0, 0, 0},
    };
}

TEST(Dib, EveryFormGivesTheSamePicture) {
    int form = 0;
    for (Bytes& dib : SampleInEveryForm()) {
        SCOPED_TRACE(form++);
        const RasterPtr converted = BlankRaster(kRasterRGBA, 3, 2);
        // The first route converts into an image of another type; the second reads the bitmap
        // through an image made from its own bytes.
        EXPECT_TRUE(RIPCopyDIBtoImage(nullptr, converted.get(), dib));
        EXPECT_TRUE(PicturesMatch(PictureOf(converted.get()), Sample()));
        EXPECT_TRUE(PicturesMatch(PictureOf(RasterPtr(RIPCreateImagePtrToDIB(dib)).get()), Sample()));
    }
}

TEST(Dib, WrapsBitsInPlaceAndKnowsBlackAndWhite) {
    Bytes dib = Packed(1, 1, BI_RGB, {0, 0xFFFFFF}, {0xA0, 0, 0, 0});
    const RasterPtr image(RIPCreateImagePtrToDIB(dib));
    // The bits begin after 40 bytes of header and two colours of four bytes. The equal address
    // shows that nothing was copied, so `dib` must outlive the image.
    EXPECT_EQ(RIPGetImageDataPtr(image.get()), &dib[48]);
    EXPECT_EQ(RIPGetImageType(image.get()), kRasterMono);
    // The resolution is held per 1000 metres: 2835 * 1000.
    EXPECT_EQ(RIPGetHRes(image.get()), 2835000u);

    // Two dark colours still come apart, and the lighter one is the set bit.
    const RasterPtr mono = BlankRaster(kRasterMono, 3, 1);
    // The bits 101 select black, dark gray, black. Only the middle pixel is the lighter one, so
    // the result is 010, or 0x40.
    ASSERT_TRUE(RIPCopyDIBtoImage(nullptr, mono.get(), Packed(1, 1, BI_RGB, {0x404040, 0}, {0xA0, 0, 0, 0})));
    EXPECT_EQ(StoredBytes(mono.get()), Bytes{0x40});
}

TEST(Dib, ExportFillsTheBitsThatTheInfoDescribes) {
    const std::vector<Bytes> forms = SampleInEveryForm();
    const RasterPtr image = RasterOf(Sample());
    // Only the first five forms, uncompressed with 1 to 24 bits, are used as export targets.
    for (const Bytes& expected : std::span(forms).first(5)) {
        Bytes dib = expected;
        // Header and colour table stay, since they tell the export what to write; only the bits
        // are cleared.
        std::fill(dib.begin() + static_cast<ptrdiff_t>(vek::ReadDibLayout(dib)->bitsOffset), dib.end(), 0);
        EXPECT_TRUE(RIPCopyImagetoDIB(nullptr, image.get(), dib));
        EXPECT_EQ(dib, expected);
        // One byte less than the header calls for must be refused, not filled in part.
        dib.pop_back();
        EXPECT_FALSE(RIPCopyImagetoDIB(nullptr, image.get(), dib));
    }
}

TEST(Dib, ShortAndOversizedBitmapsAreRefused) {
    for (const Bytes& dib : SampleInEveryForm()) {
        // Each shorter length is tried, from no bytes at all to one byte missing, so cuts fall in
        // the header, the table and the bits.
        for (size_t length = 0; length < dib.size(); ++length) {
            Bytes cut(dib.begin(), dib.begin() + static_cast<ptrdiff_t>(length));
            EXPECT_FALSE(RasterPtr(RIPCreateImageFromDIB_New(cut))) << length << " of " << dib.size();
            EXPECT_FALSE(RasterPtr(RIPCreateImagePtrToDIB(cut))) << length << " of " << dib.size();
        }
    }
    // This height has no positive counterpart in 32 bits, so it cannot simply be negated as a
    // top-down height.
    EXPECT_FALSE(RIPCreateImageFromDIB_New(Packed(INT32_MIN, 24, BI_RGB, {}, Bytes(64))));
    // Two bytes of run-length data would claim 60000 * 60000 pixels, 3.6 billion bytes at 8 bits
    // each.
    EXPECT_FALSE(RIPCreateImageFromDIB_New(Packed(60000, 8, BI_RLE8, {0}, {0, 1}, 60000)));
}

TEST(Dib, DamagedBytesFailOrGiveAnImageThatCanBeRead) {
    // The fixed seed repeats the same damage in each run, so a failure can be reproduced.
    std::mt19937 random(7);
    int accepted = 0;
    for (const Bytes& sound : SampleInEveryForm()) {
        for (int round = 0; round < 200; ++round) {
            Bytes dib = sound;
            // Two bytes are hit, about half of them with values from 0 to 4, which act as small
            // sizes, counts and run-length escapes.
            for (int hit = 0; hit < 2; ++hit)
                dib[random() % dib.size()] = static_cast<uint8_t>(random() % 2 ? random() : random() % 5);
            const RasterPtr image(RIPCreateImagePtrToDIB(dib));
            if (!image)
                continue;
            ++accepted;
            // The blit makes the library read the pixels, so an image accepted with wrong sizes
            // shows up here. `dib` is still alive at this point, as the image may point into it.
            EXPECT_TRUE(RIPStretchBlitInContext(nullptr, BlankRaster(kRasterBGR, 2, 2).get(), image.get()));
        }
    }
    // Of 2400 damaged bitmaps more than 200 must be accepted, or the blit above would hardly be
    // tested.
    EXPECT_GT(accepted, 200);
}

}  // namespace
}  // namespace raster_test
