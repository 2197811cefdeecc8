/*
 * Checks the JPEG and PNG decoders on tiny images built in memory. The JPEG decoder pulls its
 * input and hands out rows through callbacks, and JpegJob is the context they share. The PNG
 * decoder takes a whole file and returns a whole bitmap, so those tests assemble the file chunk by
 * chunk and compare the result in one go. Both halves also feed in cut data and headers with
 * inflated sizes, which have to be refused.
 */
#include "vekplatform/io/image_decoders.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include "support/platform/jpeg.h"
#include "vekplatform/io/byte_reader.h"
#include "vekplatform/io/byte_writer.h"
#include "vekplatform/io/stream.h"

namespace {

using Bytes = std::vector<uint8_t>;
using support::MakeJpeg;

struct JpegJob {
    explicit JpegJob(Bytes bytes) : input(TamUtils::MemStream::Create(std::move(bytes))) {}

    static JpegJob& Of(void* context) { return *static_cast<JpegJob*>(context); }
    static int32_t Read(void* job, void* buffer, int32_t count) { return Of(job).input.Read(buffer, count); }
    static int32_t Seek(void* job, int32_t offset, int32_t origin) {
        return Of(job).input.Seek(offset, TamUtils::SeekOrigin{origin}) != TamUtils::kBadPosition;
    }
    // Keeps the first pixel of the row, then lets the decoder go on only if rows arrive counted
    // from 1 without a gap and the limit is not passed. The pixel is stored before the check, so a
    // limit of 3 leaves four pixels.
    static int32_t Row(void* context, uint8_t* row, int32_t number) {
        JpegJob& job = Of(context);
        job.firstPixels.emplace_back(row, row + job.info.bitsPerPixel / 8);
        return number == std::ssize(job.firstPixels) && number <= job.rowsWanted;
    }

    bool GetInfo() { return CPRGetInfoJPEG(Read, Seek, &info, this); }
    // GetInfo has to come first, because it fills the info that the decompressor takes and that
    // Row reads the pixel size from.
    bool Decode() { return GetInfo() && CPRDecompressJPEG(Read, Row, Seek, &info, this); }

    TamUtils::Stream input;
    CPR_JPEGINFO info;
    std::vector<Bytes> firstPixels;
    int32_t rowsWanted = 32;
};

void ExpectNear(const Bytes& actual, const Bytes& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 2);
}

TEST(Jpeg, DeliversRowsTopFirstInChannelOrder) {
    // The CMYK samples come out inverted: 205 given to MakeJpeg arrives as 255 - 205 = 50.
    const struct {
        Bytes jpeg, upper, lower;
    } cases[] = {
        {MakeJpeg(JCS_GRAYSCALE, {10}, {200}), {10}, {200}},
        {MakeJpeg(JCS_RGB, {250, 90, 5}, {0, 0, 255}), {250, 90, 5}, {0, 0, 255}},
        {MakeJpeg(JCS_RGB, {250, 90, 5}, {0, 0, 255}, true), {250, 90, 5}, {0, 0, 255}},
        {MakeJpeg(JCS_CMYK, {0, 255, 205, 255}, {255, 255, 255, 0}), {255, 0, 50, 0}, {0, 0, 0, 255}},
    };
    for (const auto& [jpeg, upper, lower] : cases) {
        JpegJob job(jpeg);
        ASSERT_TRUE(job.Decode());
        EXPECT_EQ(job.info.width, 8);
        ASSERT_EQ(job.firstPixels.size(), 32u);
        ExpectNear(job.firstPixels.front(), upper);
        ExpectNear(job.firstPixels.back(), lower);
        if (upper.size() < 4) {
            // Equal to 300 and 150 pixels per inch counted per kilometre: 300 * 39370.0787 rounds
            // to 11'811'024.
            EXPECT_EQ(job.info.xResolution, 11'811'024);
            EXPECT_EQ(job.info.yResolution, 5'905'512);
        }
    }
}

TEST(Jpeg, CutDataARefusedRowAndAnInflatedSizeFail) {
    Bytes jpeg = MakeJpeg(JCS_RGB, {1, 2, 3}, {200, 100, 0}, true);
    for (size_t size = 0; size < jpeg.size(); ++size)
        EXPECT_FALSE(JpegJob(Bytes(jpeg.begin(), jpeg.begin() + size)).Decode()) << size;

    JpegJob refusing(jpeg);
    refusing.rowsWanted = 3;
    EXPECT_FALSE(refusing.Decode());
    EXPECT_EQ(refusing.firstPixels.size(), 4u);

    const auto frameHeader = std::ranges::search(jpeg, Bytes{0xFF, 0xC2}).begin();
    // In a JPEG frame header the marker, the length and the precision take five bytes. Height and
    // width follow with two bytes each, so both become 0xF0F0 = 61680.
    std::fill_n(frameHeader + 5, 4, 0xF0);
    EXPECT_FALSE(JpegJob(jpeg).GetInfo());
}

struct PngSource {
    uint8_t depth;
    uint8_t colorType;
    Bytes rows;  ///< Each with its filter byte.
    std::vector<std::pair<std::string, Bytes>> chunks = {};
    bool interlaced = false;
    uint32_t side = 2;
};

Bytes MakePng(PngSource source) {
    vek::ByteWriter header;
    header.WriteBigEndian(source.side).WriteBigEndian(source.side);
    header.U8(source.depth).U8(source.colorType).U16(0).U8(source.interlaced);
    Bytes packed(200);
    uLongf packedSize = packed.size();
    compress(packed.data(), &packedSize, source.rows.data(), source.rows.size());
    packed.resize(packedSize);
    source.chunks.insert(source.chunks.begin(), {"IHDR", header.Take()});
    source.chunks.insert(source.chunks.end(), {{"IDAT", packed}, {"IEND", {}}});

    vek::ByteWriter png;
    png.Text("\x89PNG\r\n\x1A\n");
    for (const auto& [name, body] : source.chunks) {
        png.WriteBigEndian<uint32_t>(body.size()).Text(name).Bytes(body);
        // A PNG checksum covers the chunk's name and body but not its length, hence the last
        // body.size() + 4 bytes written.
        png.WriteBigEndian<uint32_t>(crc32(0, png.bytes().last(body.size() + 4).data(), body.size() + 4));
    }
    return png.Take();
}

const PngSource kRgb = {8, PNG_COLOR_TYPE_RGB, {0, 1, 2, 3, 4, 5, 6, 0, 7, 8, 9, 10, 11, 12}};

// Two pixels of three bytes are padded to rows of eight, and the lower row comes first.
// Transparency is mixed with black: the palette's 200 at alpha 128 gives 200 * 128 / 255 = 100.
TEST(Png, EveryKindBecomesBottomUpBgrOnBlack) {
    const std::pair<PngSource, Bytes> cases[] = {
        {kRgb, {9, 8, 7, 12, 11, 10, 0, 0, 3, 2, 1, 6, 5, 4, 0, 0}},
        {{1, PNG_COLOR_TYPE_GRAY, {0, 0x80, 0, 0x40}}, {0, 0, 0, 255, 255, 255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0}},
        {{8, PNG_COLOR_TYPE_PALETTE, {0, 0, 1, 0, 1, 1}, {{"PLTE", {200, 100, 50, 1, 2, 3}}, {"tRNS", {128}}}},
         {3, 2, 1, 3, 2, 1, 0, 0, 25, 50, 100, 3, 2, 1, 0, 0}},
        {{16, PNG_COLOR_TYPE_GA, {0, 9, 9, 255, 255, 9, 9, 0, 0, 0, 255, 255, 51, 51, 0, 0, 255, 255}},
         {51, 51, 51, 0, 0, 0, 0, 0, 9, 9, 9, 0, 0, 0, 0, 0}},
        {{8, PNG_COLOR_TYPE_GRAY, {0, 1, 0, 2, 0, 3, 4}, {}, true}, {3, 3, 3, 4, 4, 4, 0, 0, 1, 1, 1, 2, 2, 2, 0, 0}},
    };
    for (auto [source, pixels] : cases) {
        source.chunks.push_back({"pHYs", {0, 0, 0, 7, 0, 0, 0, 9, 1}});
        vek::ByteWriter expected;
        expected.U32(40).I32(2).I32(2).U16(1).U16(24).U32(0).U32(16).I32(7).I32(9).Zeros(8).Bytes(pixels);
        EXPECT_EQ(vek::DecodePngToDib(MakePng(source)), expected.Take());
    }
}

TEST(Png, CutDataAndAnInflatedSizeFail) {
    const Bytes png = MakePng(kRgb);
    // The zlib checksum and the IDAT chunk's take four bytes each and the IEND chunk twelve. A cut
    // within these loses no pixel, so the loop stops before them.
    constexpr size_t kChecksumsAndEnd = 20;
    for (size_t size = 0; size < png.size() - kChecksumsAndEnd; ++size)
        EXPECT_TRUE(vek::DecodePngToDib(std::span(png).first(size)).empty()) << size;

    PngSource inflated = kRgb;
    // The header now promises 20'000 * 20'000 * 3 = 1.2 billion bytes of pixels, while the data
    // still holds two rows of two.
    inflated.side = 20'000;
    EXPECT_TRUE(vek::DecodePngToDib(MakePng(inflated)).empty());
}

}  // namespace
