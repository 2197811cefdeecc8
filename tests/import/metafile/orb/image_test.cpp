// Images go out and come back pixel for pixel, upright, in every row code.
#include "import/metafile/orb/play_support.h"
#include "vekgfx/image/create.h"
#include "vekplatform/raster/palette.h"

namespace orb_test {
namespace {

// Images of one, eight and 24 bits are built with known bytes, written through the port in hex,
// packed or binary rows, and the text is then played into a back end that copies out each picture.
// MakeImage keeps its own copy of the rows in the order of Played::Picture, so the image can be
// destroyed before the play and the two lists still compare directly. The other tests look at the
// text of a grey image's colour table and at records whose sizes cannot become an image.
struct Source {
    UDIIMG* image = nullptr;
    int32_t bits = 0;
    std::vector<std::vector<uint8_t>> rows;  ///< As the player's pictures list them.
};

Source MakeImage(int32_t bits, int32_t width, int32_t height) {
    Source s;
    s.bits = bits;
    __RPALETTE* palette = nullptr;
    R_IMG_ENUM type = bits == 1 ? kRasterMono : bits == 24 ? kRasterBGR : kRasterPaletted;
    if (bits == 8) {
        palette = RIPCreatePalette(kPaletteRGB, 256);
        for (int i = 0; i < 256; ++i)
            RIPSetPaletteEntry(palette, i, RGBDATA{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)});
    }
    s.image = UDIIMGCreateEx(type, palette, width, height, 0, 0, kRasterTiled);
    if (palette)
        RIPDestroyPalette(palette);
    _RIMAGE* raster = UDIIMGGetBaseImage(s.image);
    // Bytes that hold pixels, rounded up and without row padding: 9 pixels of one bit give (9 + 7)
    // / 8 = 2, 3 pixels of 24 bits give 9. KeepingBackEnd cuts its rows by the same formula, so
    // the two must change together.
    const int64_t bytes = (int64_t{bits} * width + 7) / 8;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = RIPGetImageDataPtr(raster, 0, y);
        for (int64_t i = 0; i < bytes; ++i)
            row[i] = static_cast<uint8_t>((y * 37 + i * 11 + 1) * (bits == 1 ? 1 : 3));
        // Rows are compared as whole bytes, so the bits past the last pixel get a known value: for
        // width 3 the mask is 0xFF << 5, cut to 0xE0, which keeps the top three bits.
        if (bits == 1 && width % 8 != 0)
            row[bytes - 1] &= static_cast<uint8_t>(0xFF << (8 - width % 8));
    }
    // Raster row 0 is the bottom one, so counting down lists the top row first.
    for (int32_t y = height - 1; y >= 0; --y) {
        const uint8_t* row = RIPGetImageDataPtr(raster, 0, y);
        s.rows.emplace_back(row, row + bytes);
    }
    return s;
}

TEST(OrbImages, ComeBackExactlyInEveryRowCode) {
    for (int mode : {kOrbRowsHex, kOrbRowsPacked, kOrbRowsBinary}) {
        for (int32_t bits : {1, 8, 24}) {
            for (int32_t width = 1; width <= 9; ++width) {
                SCOPED_TRACE(testing::Message() << "mode " << mode << " bits " << bits << " width " << width);
                ORBWriterSettings settings = CurveSettings();
                settings.coloredImages = bits == 1;
                settings.images8 = 1;
                settings.images24 = 1;
                settings.packedRows = mode == kOrbRowsPacked;
                settings.binaryRows = mode == kOrbRowsBinary;
                const Source source = MakeImage(bits, width, 3);
                // Whole multiples of 254, the size of one file unit, so the place comes back
                // exactly: 2540 is written as 10.
                tagRECT place{2540, 50800, 25400, 5080};
                const Written file = WriteBare(settings, [&](IUDI* port) {
                    UDI_IMAGEDATA data;
                    data.image = source.image;
                    data.kind = bits == 1 ? kImageKindOneBit : kImageKindOrdinary;
                    data.imageRect = &place;
                    tagRECT box = place;
                    UDI_IMAGE image(nullptr, data, &box);
                    EXPECT_EQ(port->ObjectConductor(UDIMSG_IMAGE, &image), UDIRC_OK);
                    // A shape after the image shows that the reader finds the next record right
                    // behind the row data.
                    TOV_FILL fill(CLR_COLORSPEC::MakeCMYK(0, 0, 0, 100));
                    DISPATTRIB bundle(&fill, nullptr);
                    tagRECT rbox{};
                    UDI_RECTANGLE rect(&bundle, 0, 0, 2540, 2540, 0, 0, &rbox);
                    port->ObjectConductor(UDIMSG_RECTANGLE, &rect);
                });
                UDIIMGDestroy(source.image);
                const Played played = Play(file.text);
                ASSERT_EQ(played.images.size(), 1u) << file.text;
                EXPECT_EQ(played.Ids().back(), UDIMSG_POLYCURVE);
                const Played::Picture& picture = played.images[0];
                EXPECT_EQ(picture.width, width);
                EXPECT_EQ(picture.height, 3);
                EXPECT_EQ(picture.bits, bits);
                EXPECT_EQ(picture.rows, source.rows);
                EXPECT_EQ(picture.dest, place);
            }
        }
    }
}

TEST(OrbImages, GreyImagesCarryTheirGreyLevels) {
    // Without a colour table of their own they would come back black.
    UDIIMG* grey = UDIIMGCreateEx(kRasterGray, nullptr, 3, 2, 0, 0, kRasterTiled);
    ORBWriterSettings settings = CurveSettings();
    settings.images8 = 1;
    tagRECT place{0, 2540, 2540, 0};
    const Written file = WriteBare(settings, [&](IUDI* port) {
        UDI_IMAGEDATA data;
        data.image = grey;
        data.kind = kImageKindOrdinary;
        data.imageRect = &place;
        UDI_IMAGE image(nullptr, data, &place);
        EXPECT_EQ(port->ObjectConductor(UDIMSG_IMAGE, &image), UDIRC_OK);
    });
    UDIIMGDestroy(grey);
    // The place, with 2540 / 254 = 10, and the size 3 by 2 come before a table whose entry i is
    // the byte i three times.
    EXPECT_THAT(file.text, ::testing::HasSubstr("@b8 0 0 10 10 3 2 0\r\n <000000010101020202"));
    EXPECT_THAT(file.text, ::testing::HasSubstr("fefefeffffff >"));
}

TEST(OrbImages, DamagedImagesEndInACode) {
    const std::string header = "@PexorMF 401 0 0 10 10\r\n{\r\n";
    // Width 0, width -4, and a million by a million pixels, which at three bytes a pixel come to
    // 3,000,000,000,000 bytes, more than 32 bits can count.
    for (const char* record : {"@b24 0 10 10 0 0 3 0\r\n <000000 >", "@b24 0 10 10 0 -4 3 0\r\n <000000 >",
                               "@b24 0 10 10 0 1000000 1000000 1\r\n <00 >"}) {
        SCOPED_TRACE(record);
        const Played played = Play(header + record + "\r\n}\r\n");
        EXPECT_EQ(played.result, 0);
    }
}

}  // namespace
}  // namespace orb_test
