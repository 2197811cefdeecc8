// Images in streams and archives.
#include <filesystem>
#include <numeric>

#include "image/fixtures.h"
#include "support/archive_bytes.h"
#include "support/platform/failing_stream.h"
#include "support/platform/heap.h"
#include "support/platform/paths.h"
#include "support/platform/temp_folder.h"
#include "vekplatform/color/color_archive.h"
#include "vekplatform/color/device_n.h"
#include "vekplatform/color/palette_manager.h"
#include "vekplatform/io/byte_reader.h"
#include "vekplatform/io/temp_file.h"
#include "vekplatform/text/encoding.h"
#include "vekplatform/text/string.h"

using namespace support;
using TamUtils::MemStream;
using TamUtils::Stream;
using TamUtils::Serialization::StreamIO;

namespace {

/// Stands for the archive form where a stream mode is asked.
constexpr int kArchive = 9;
// Four bytes are enough: the tests compare this data as plain bytes and do not run it.
const Bytes kEpsData{'%', '!', 'P', 'S'};

// Forms 0 to 8 are handed on as the mode of the stream writer, and kArchive takes the archive
// path, so one loop over the forms can cover both.
bool Write(const Stream& stream, const ImagePtr& image, int form) {
    StreamIO io(stream);
    TamClr::OutputArchive archive(io);
    return form == kArchive ? UDIIMGWriteToArchive(image.get(), archive)
                            : UDII_WriteImage(stream, image.get(), form, DefaultContext());
}

Bytes Written(const ImagePtr& image, int form) {
    Bytes bytes;
    EXPECT_TRUE(Write(MemStream::CreateOnRef(bytes), image, form));
    return bytes;
}

// A stream is read without being told its mode, so the reader has to work out from the bytes what
// was written. For archives a failed read counts as a short one. After a successful archive read
// the flag is not touched, so callers must start it at false.
ImagePtr Read(const Stream& stream, int form, bool* shortRead = nullptr) {
    if (form != kArchive)
        return ImagePtr(UDII_ReadImage(stream, nullptr, DefaultContext(), nullptr, shortRead));
    StreamIO io(stream);
    TamClr::InputArchive archive(io);
    // Starts as null and goes into an ImagePtr whatever the outcome, so an image left by a failed
    // read is released too.
    UDIIMG* image = nullptr;
    if (!UDIIMGReadFromArchive(image, archive) && shortRead)
        *shortRead = true;
    return ImagePtr(image);
}

ImagePtr Read(const Bytes& bytes, int form = kImageStreamComplete, bool* shortRead = nullptr) {
    return Read(MemStream::OpenOnRef(bytes), form, shortRead);
}

// Besides copying the image, this checks two rules for each caller: the reader takes the stream to
// its last byte, and the size estimate is not below what was written.
ImagePtr RoundTrip(const ImagePtr& image, int form) {
    const Stream stream = MemStream::Create(Written(image, form));
    bool shortRead = false;
    ImagePtr copy = Read(stream, form, &shortRead);
    EXPECT_TRUE(copy && !shortRead && stream.GetRemaining() == 0);
    EXPECT_LE(stream.GetSize(), UDIIMGApproximateStreamSize(image.get()));
    // After a failure callers get a picture of one pixel, so the checks that follow fail instead
    // of following a null pointer.
    return copy ? std::move(copy) : ImageOf(Picture(1, 1));
}

UDII_ImageHdr HeaderOf(const Bytes& bytes) {
    return vek::ByteReader(bytes).Read<UDII_ImageHdr>();
}

// The type of the value decides how many bytes are replaced: an int changes four, a uint8_t one.
// The bytes come in by value, so the caller's copy stays whole. The value has to fit before the
// end.
template <typename T>
Bytes Patched(Bytes bytes, size_t offset, T value) {
    std::ranges::copy(Fields(value), bytes.begin() + offset);
    return bytes;
}

Bytes Text(std::string_view text) {
    return {text.begin(), text.end()};
}

/// A record of one row, without a palette.
Bytes Record(int type, int width, int bits, const Bytes& row) {
    // The pixels start at 78: 2 bytes of tag, 3 fields, then 11, then 5, all of four bytes. The
    // type is thus at 14, the width at 22, the height at 26, the bits at 34, the stride at 38 and
    // the palette offset at 58, the places that tests patch.
    const int size = static_cast<int>(row.size());
    return Joined({Text("RI"), Fields(78 + size, 0, 78), Fields(type, 1, width, 1, 1, bits, size, size, 0, 0, 0),
                   Fields(0, 64, 0, 0, 0), row});
}

/// A record without a palette whose header claims `packedSize` packed bytes, when it is packed; `held` follow.
Bytes RecordOf(int type, uint32_t compression, int bits, int width, int height, uint32_t packedSize,
               const Bytes& held) {
    // Dividing first keeps huge widths within range, but the width must be a multiple of 8: 1 <<
    // 20 pixels of one bit give 131072 bytes, while a width of 4 would give 0.
    const auto stride = static_cast<uint32_t>(width / 8 * bits);
    return Joined({Text("RI"), Fields(78 + static_cast<int>(held.size()), 0, 78),
                   Fields(type, compression, width, height, 1, bits, stride, stride * static_cast<uint32_t>(height),
                          packedSize, 0, 0),
                   Fields(0, 64, 0, 0, 0), held});
}

Bytes PackedRecord(int type, int bits, int width, int height, uint32_t packedSize, const Bytes& held) {
    return RecordOf(type, kRasterRunLength, bits, width, height, packedSize, held);
}

/// A bitmap file of one row.
Bytes Bitmap(int width, uint16_t bits, int colorsUsed, const Bytes& table, const Bytes& row) {
    // 14 bytes of file header and 40 of bitmap header come before the colour table. Planes and
    // bits must be passed as 16-bit values, or the fields after them would shift.
    const int offset = 54 + static_cast<int>(table.size());
    const int size = static_cast<int>(row.size());
    return Joined({Text("BM"), Fields(offset + size, 0, offset),
                   Fields(40, width, 1, uint16_t{1}, bits, 0, size, 0, 0, colorsUsed, 0), table, row});
}

// The array reference accepts exactly four characters and their terminator, so a tag of the wrong
// length does not compile. The length is a 64-bit count of the content, without the 12 bytes in
// front of it.
Bytes Chunk(const char (&tag)[5], std::initializer_list<Bytes> parts) {
    const Bytes content = Joined(parts);
    return Joined({Text(tag), Fields(uint64_t{content.size()}), content});
}

RasterPtr FourBitRaster(R_IMG_ENUM type) {
    RasterPtr raster(type == kRasterPaletted ? RIPCreatePalettedImageEx(nullptr, 3, 1, 4, 1, 0, 0, kRasterTiled)
                                             : RIPCreateImageEx(type, 3, 1, 0, 0, kRasterTiled));
    // At four bits a pixel with the high half first, these are the indices 1, 12 and 9; the last
    // half byte is unused.
    std::ranges::copy(Bytes{0x1C, 0x90}, RIPGetImageDataPtr(raster.get()));
    return raster;
}

RasterPtr WithPalette(RasterPtr raster, RIPPaletteType type) {
    __RPALETTE* palette = RIPCreatePalette(type, 16);
    // All 16 entries differ, so a shifted or lost entry is noticed. Entry 9, which the tests
    // compare, is 54, 36, 10, 0.
    for (uint8_t i = 0; i < 16; ++i)
        RIPSetPaletteEntry(palette, i, CLR_COLORSPEC::MakeCMYK(i * 6, 90 - i * 6, 10, 0));
    RIPSetPalette(raster.get(), palette);
    // The raster now has to free the palette; this function keeps no pointer by which anyone else
    // could.
    RIPSetPaletteOwnership(raster.get(), true);
    return raster;
}

ImagePtr Duotone() {
    ImagePtr image = DuotoneRamp(5, 2, {BlackInk(), RedInk()});
    DUOTONEIUI duotone = *image->duotone;
    duotone.showAllCurves = true;
    duotone.overprintColors[0][3] = duotone.overprintColors[10][15] = 7;
    // The curve starts above zero and falls again after its peak, so it cannot be mistaken for a
    // default line.
    duotone.inks[1].handles = {{0, 20}, {100, 200}, {255, 90}};
    // The handles were changed by hand, so the points of each curve are worked out again before
    // the duotone is set.
    for (LINEINFODUO& ink : duotone.inks)
        DUOCreateLinePoints(ink);
    UDIIMGSetDuotoneInfo(image.get(), &duotone, DefaultContext());
    return image;
}

TEST(StoredImage, EveryTypeComesBackAsTheFormCarriesIt) {
    // From firstForm on a type comes back unchanged; in earlier forms it is read as the type in
    // before. Lab, for example, is BGR in forms 0 to 2. Rows that start at 0 have no earlier form,
    // so their empty value is not looked at.
    const struct {
        R_IMG_ENUM type;
        int firstForm;
        R_IMG_ENUM before;
    } cases[] = {
        {kRasterBGR, 0, {}},
        {kRasterMono, 0, {}},
        {kRasterPaletted, 0, {}},
        {kRasterGray, 1, kRasterPaletted},
        {kRasterCMYK, 1, kRasterBGR},
        {kRasterLab, 3, kRasterBGR},
        {kRasterGrayAlias, 4, kRasterGray},
        {kRasterCoverage, 7, kRasterBGR},
        {kRasterRGBA, kArchive, kRasterBGR},
    };
    for (const auto& [type, firstForm, before] : cases) {
        const ImagePtr image = ImageOf(LetterPicture(13, 9), type);
        RIPSetHRes(UDIIMGGetBaseImage(image.get()), 11'811'000);
        for (int form = 0; form <= kArchive; ++form) {
            SCOPED_TRACE(testing::Message() << "type " << type << ", form " << form);
            const ImagePtr copy = RoundTrip(image, form);
            const R_IMG_ENUM stored = form >= firstForm ? type : before;
            // A bitmap has no grey type, so form 0 turns into a paletted image whatever would be
            // grey. That includes kRasterGrayAlias, whose earlier forms are grey.
            EXPECT_EQ(UDIIMGGetImageType(copy.get()), form == 0 && stored == kRasterGray ? kRasterPaletted : stored);
            EXPECT_EQ(RIPGetHRes(UDIIMGGetBaseImage(copy.get())), 11'811'000u);
            EXPECT_TRUE(PicturesMatch(PictureOf(copy), PictureOf(image)));
        }
    }
    // One past kArchive is not a mode of the stream writer, and must be refused.
    EXPECT_FALSE(Write(MemStream::Create(), ImageOf(Picture(1, 1)), 10));
    EXPECT_FALSE(Write(MemStream::Create(), nullptr, kArchive));
}

TEST(StoredImage, ShallowPixelsKeepTheirIndicesAndArchivesTheirPalettes) {
    for (const RIPPaletteType paletteType : {kPaletteRGB, kPaletteCMYK, kPaletteColorSpecs}) {
        const ImagePtr image = ImageOf(WithPalette(FourBitRaster(kRasterPaletted), paletteType));
        // Indices have to survive, not just colours: a rebuilt palette could look the same with
        // other numbers.
        for (const int form : {kImageStreamBitmap, kImageStreamRaster, kArchive})
            EXPECT_THAT(PlateBytes(RoundTrip(image, form)), ElementsAre(1, 12, 9));
        CLR_COLORSPEC entry, copied;
        RIPGetPaletteEntry(image->palette.get(), 9, entry);
        RIPGetPaletteEntry(RoundTrip(image, kArchive)->palette.get(), 9, copied);
        // The entry is compared as a colour value in its own space, so a CMYK entry converted to
        // RGB on the way would fail.
        EXPECT_EQ(copied, entry);
    }
    // This raster has no palette and shows the standard sixteen colours, which the bitmap must
    // carry as its table.
    const ImagePtr standardColors = ImageOf(FourBitRaster(kRasterPaletted4));
    EXPECT_TRUE(PicturesMatch(PictureOf(RoundTrip(standardColors, 0)), PictureOf(standardColors)));
}

TEST(StoredImage, EveryPalettedTypeReadsBackItsOwnPalette) {
    // Not only the general paletted type: the others would fall back to their standard colours.
    for (const R_IMG_ENUM type : {kRasterPaletted8, kRasterPaletted4, kRasterPaletted}) {
        const ImagePtr image = ImageOf(WithPalette(FourBitRaster(type), kPaletteColorSpecs));
        const ImagePtr copy = RoundTrip(image, kArchive);
        ASSERT_TRUE(copy && RIPGetPalette(UDIIMGGetBaseImage(copy.get()))) << type;
        EXPECT_EQ(UDIIMGGetImageType(copy.get()), type);
        CLR_COLORSPEC entry, copied;
        RIPGetPaletteEntry(RIPGetPalette(UDIIMGGetBaseImage(image.get())), 9, entry);
        RIPGetPaletteEntry(RIPGetPalette(UDIIMGGetBaseImage(copy.get())), 9, copied);
        EXPECT_EQ(copied, entry) << type;
        EXPECT_TRUE(PicturesMatch(PictureOf(copy), PictureOf(image))) << type;
    }
}

TEST(StoredImage, TheSizeEstimateCountsAPaletteBlockForEveryRaster) {
    // A palette block is estimated as 4 bytes and 3 for each entry. A raster without a palette
    // still counts as one entry, so 7 bytes.
    constexpr uint64_t kBlocks = 4096, kRecord = 64, kPaletteOfNone = 4 + 3;
    const auto dataSize = [](const _RIMAGE* raster) { return uint64_t{RIPGetDataSize(raster)}; };
    const ImagePtr plain = ImageOf(LetterPicture(8, 2));
    const ImagePtr masked = WithRampMask(ImageOf(LetterPicture(8, 2)));
    const ImagePtr paletted = ImageOf(WithPalette(FourBitRaster(kRasterPaletted), kPaletteRGB));
    const _RIMAGE* indices = UDIIMGGetBaseImage(paletted.get());
    const uint64_t paletteBlock = 4 + 3 * static_cast<uint64_t>(RIPGetPaletteEntryCount(RIPGetPalette(indices)));

    // Without an image the fixed part is left: the blocks and one record.
    EXPECT_EQ(UDIIMGApproximateStreamSize(nullptr), kBlocks + kRecord);
    EXPECT_EQ(UDIIMGApproximateStreamSize(plain.get()),
              kBlocks + kRecord + dataSize(UDIIMGGetBaseImage(plain.get())) + kPaletteOfNone);
    // The mask is a raster of its own, so record and palette block count twice.
    EXPECT_EQ(UDIIMGApproximateStreamSize(masked.get()), kBlocks + 2 * (kRecord + kPaletteOfNone) +
                                                             dataSize(UDIIMGGetBaseImage(masked.get())) +
                                                             dataSize(UDIIMGGetMask(masked.get())));
    EXPECT_EQ(UDIIMGApproximateStreamSize(paletted.get()), kBlocks + kRecord + dataSize(indices) + paletteBlock);
}

TEST(StoredImage, MaskAndMergeSettingsArriveFromTheirModeOn) {
    const ImagePtr image = WithRampMask(ImageOf(LetterPicture(8, 2)));
    image->opacity = 77;
    // The value needs more than 16 bits, which shows the forms that keep only the low half:
    // 0x10003 comes back as 3 from streams and whole from archives.
    image->maskRop = 0x10003;
    UDIIMGSetOverprint(image.get(), true);
    for (int form = kImageStreamMasked; form <= kArchive; ++form) {
        const ImagePtr copy = RoundTrip(image, form);
        const bool merged = form >= kImageStreamMerged;
        // Before the merged mode a mask is stored with one bit a pixel. The ramp is cut at its
        // middle, so the right four of the eight pixels are set in both rows, 0x0F.
        EXPECT_EQ(StoredBytes(UDIIMGGetMask(copy.get())),
                  merged ? StoredBytes(UDIIMGGetMask(image.get())) : Bytes({0x0F, 0x0F}));
        EXPECT_EQ(copy->opacity, merged ? 77 : 255);
        EXPECT_EQ(copy->maskRop, form == kArchive ? 0x10003u : merged ? 3u : 0u);
        EXPECT_TRUE(UDIIMGGetOverprint(copy.get()));
    }
}

TEST(StoredImage, OneBitMasksAndPackedRastersTravelPacked) {
    const RasterPtr bits = RasterOf(LetterPicture(1000, 60), kRasterMono);
    const ImagePtr masked = ImageOf(BlankRaster(kRasterMono, 1000, 60));
    UDIIMGSetMaskFromHPEXIMG(masked.get(), bits.get());
    const Bytes bytes = Written(masked, kImageStreamMerged);
    // The mask is the last part of the stream, so its length is the total less its offset: a
    // record header and one packed block. Plain, its 60 rows of 128 bytes would take 7680.
    EXPECT_EQ(bytes.size() - HeaderOf(bytes).maskOffset, 78u + 4096);
    EXPECT_EQ(HeaderOf(bytes).totalSize, bytes.size());
    EXPECT_EQ(StoredBytes(UDIIMGGetMask(Read(bytes).get())), StoredBytes(bits.get()));

    const ImagePtr packed = ImageOf(RasterPtr(UDIIMGUTLCompressBWRIMAGE(bits.get())));
    EXPECT_EQ(Written(packed, kImageStreamRaster).size(), 78u + 4096);
    for (const int form : {kImageStreamBitmap, kImageStreamRaster, kArchive})
        EXPECT_EQ(PlateBytes(RoundTrip(packed, form)), StoredBytes(bits.get()));
    // Byte 78 begins the size of the first packed row. A size of 1 is less than the four bytes of
    // the field itself, so the record must be refused.
    EXPECT_FALSE(Read(Patched(Written(packed, kImageStreamRaster), 78, 1)));
}

TEST(StoredImage, DuotonesKeepMoreWithEachMode) {
    const ImagePtr image = Duotone();
    EXPECT_TRUE(PicturesMatch(PictureOf(RoundTrip(image, 3)), PictureOf(image)));
    EXPECT_EQ(UDIIMGGetImageType(RoundTrip(image, 4).get()), kRasterGray);
    for (int form = kImageStreamDuotone; form <= kArchive; ++form) {
        const ImagePtr copy = RoundTrip(image, form);
        ASSERT_TRUE(UDIIMGIsDuotone(copy.get()));
        // The curve is right from the first duotone mode on, but the full settings, such as the
        // overprint colours and handles, are equal only from the complete mode on.
        EXPECT_EQ(*copy->duotone == *image->duotone, form >= kImageStreamComplete);
        EXPECT_EQ(copy->duotone->inks[1].curve, image->duotone->inks[1].curve);
        EXPECT_TRUE(PicturesMatch(PictureOf(copy), PictureOf(image)));
    }

    const Bytes fixed = Written(image, kImageStreamDuotone);
    EXPECT_EQ(HeaderOf(fixed).flags, 0x01);
    // The pixels follow the 32-byte header, a fixed block of 244 bytes and nine more values of
    // four bytes.
    EXPECT_EQ(HeaderOf(fixed).mainOffset, 32u + 244 + 4 * 9);
    // These bytes are the number of inks, the overprint colour set to 7 above, and the three
    // handles of the second ink.
    EXPECT_THAT((Bytes{fixed[32 + 1], fixed[32 + 4 + 3], fixed[32 + 192 + 16]}), ElementsAre(2, 7, 3));
    const Bytes archived = Written(image, kImageStreamComplete);
    EXPECT_EQ(HeaderOf(archived).flags, 0x10);
    EXPECT_THAT(std::span(archived).subspan(36, 4), ElementsAre(0, 1, 2, 0));

    // Pixels that have taken the place of the greys are stored as they are.
    const ImagePtr replaced = Duotone();
    // The call returns the grey raster it replaces, which is destroyed at once; the new one passes
    // to the handle.
    RIPDestroyImage(
        UDIIMGSetBaseImageWithMask(replaced.get(), RasterOf(LetterPicture(5, 2)).release(), nullptr, nullptr));
    for (const int form : {kImageStreamGrayDuotone, kImageStreamComplete, kArchive}) {
        const ImagePtr copy = RoundTrip(replaced, form);
        EXPECT_EQ(UDIIMGGetImageType(copy.get()), kRasterBGR);
        EXPECT_FALSE(copy->duotone);
    }

    // A duotone has room for four inks. With five, a stream drops the duotone and still gives its
    // greys, whereas an archive is refused as a whole.
    constexpr uint8_t kTooManyInks = 5;
    EXPECT_EQ(UDIIMGGetImageType(Read(Patched(fixed, 33, kTooManyInks)).get()), kRasterGray);
    EXPECT_EQ(UDIIMGGetImageType(Read(Patched(archived, 38, kTooManyInks)).get()), kRasterGray);
    EXPECT_FALSE(Read(Patched(Written(image, kArchive), 24, kTooManyInks), kArchive));
}

TEST(StoredImage, FewerThanTwoStoredHandlesKeepTheEndsOfTheCurve) {
    const ImagePtr image = DuotoneRamp(5, 2, {BlackInk(), RedInk()});
    DUOTONEIUI duotone = *image->duotone;
    // The first ink has no handles and the second has one. Reading must give both a curve with two
    // ends: the first becomes the straight line, and the second gets (255, 255) after its own
    // handle.
    duotone.inks[0].handles = {};
    duotone.inks[1].handles = {{100, 50}};
    ASSERT_TRUE(UDIIMGSetDuotoneInfo(image.get(), &duotone, DefaultContext()));
    for (const int form : {kImageStreamDuotone, kImageStreamComplete, kArchive}) {
        const ImagePtr copy = RoundTrip(image, form);
        ASSERT_TRUE(UDIIMGIsDuotone(copy.get())) << form;
        EXPECT_EQ(copy->duotone->inks[0].handles, (std::vector<HANDLEPOINT>{{0, 0}, {255, 255}})) << form;
        EXPECT_EQ(copy->duotone->inks[1].handles, (std::vector<HANDLEPOINT>{{100, 50}, {255, 255}})) << form;
    }
}

TEST(StoredImage, PlatesAreKeptFromModeSixAndFlattenedBefore) {
    // A second ink with a name and colour definition of its own, so the test can tell by name
    // whether plate 1 is still the first ink.
    const CLR_COLORSPEC lookalike = NamedInk(u"Another Red", CLR_COLORSPEC::MakeRGB(255, 0, 0));
    const ImagePtr image = WithRampMask(SpotImageOf(LetterPicture(6, 4), {RedInk(), lookalike}, kRasterCMYK));
    EXPECT_EQ(UDIIMGGetImageType(RoundTrip(image, 0).get()), kRasterBGR);
    EXPECT_EQ(UDIIMGGetImageType(RoundTrip(image, 5).get()), kRasterCMYK);
    for (int form = kImageStreamPlates; form <= kArchive; ++form) {
        const ImagePtr copy = RoundTrip(image, form);
        ASSERT_EQ(UDIIMGGetN(copy.get()), 3);
        for (size_t plate = 0; plate < 3; ++plate)
            EXPECT_EQ(PlateBytes(copy, plate), PlateBytes(image, plate));
        EXPECT_TRUE(PicturesMatch(PictureOf(copy), PictureOf(image)));
        // Form 6 does not bring the name back, and the ink is called after its RGB value; later
        // forms return the real one.
        EXPECT_EQ(WClrPaletteMgr::Instance()->GetColorName(copy->deviceN->GetColorPlates()[1].color),
                  form == kImageStreamPlates ? u"User Ink R:255 G:0 B:0 " : u"Image Red");
    }
    const Bytes bytes = Written(image, kImageStreamPlateSpace);
    EXPECT_EQ(HeaderOf(bytes).flags, 0x0A);
    // A length field of four bytes stands at 32, followed by that many bytes and 16 more for each
    // of the three plates.
    EXPECT_EQ(HeaderOf(bytes).mainOffset, 32 + vek::ByteReader(bytes).Slice(32, 4).U32() + 4 + 16 * 3);
}

TEST(StoredImage, SeparateProcessPlatesStayWithTheirInks) {
    auto* space = new WClrColorSpaceDeviceN(DeviceN_Process_Layout::Separate, DeviceN_Process_Type::Cmyk);
    space->AddColorPlate(DeviceN_Plate_Type::Process);
    std::vector<_RIMAGE*> plates;
    // Each plate has an amount of its own, so plates that changed places can be told apart.
    // release() is needed because the new image takes the rasters over.
    for (const uint8_t amount : {10, 20, 30, 40})
        plates.push_back(RasterFromBytes(kRasterInk, 1, 1, {amount}).release());
    const ImagePtr copy = RoundTrip(ImagePtr(UDIIMGCreateDeviceNFromPEXIMG(space, plates.data(), nullptr)), 6);
    ASSERT_TRUE(copy->deviceN);
    // The plate is found by its ink and not by its place: wherever reading puts cyan, it must hold
    // 10, and yellow 30.
    EXPECT_THAT(PlateBytes(copy, copy->deviceN->GetColorPlateIndex(DeviceN_Plate_Type::SixInkCyan)), ElementsAre(10));
    EXPECT_THAT(PlateBytes(copy, copy->deviceN->GetColorPlateIndex(DeviceN_Plate_Type::SixInkYellow)), ElementsAre(30));
}

// A space that a failed read kept would be reported as a leak.
TEST(StoredImage, TheCallersSpaceIsTakenWhetherOrNotAnImageIsRead) {
    const ImagePtr image = SpotImageOf(LetterPicture(6, 4), {RedInk()});
    const Bytes bytes = Written(image, kImageStreamPlates);
    // Each call gets a space made for it, because the reader takes it over. The span cuts the data
    // without copying, so bytes has to outlive the stream.
    const auto read = [&](size_t size, uint16_t magic, WClrColorSpaceDeviceN* space) {
        const Stream stream = MemStream::OpenOnRef(std::span(bytes).first(size));
        return ImagePtr(UDII_ReadImage(stream, &magic, DefaultContext(), space, nullptr));
    };
    EXPECT_FALSE(read(100, kImageStreamMagic, new WClrColorSpaceDeviceN(*image->deviceN)));
    EXPECT_FALSE(read(bytes.size(), kRasterRecordMagic, new WClrColorSpaceDeviceN(*image->deviceN)));
    auto* space = new WClrColorSpaceDeviceN(*image->deviceN);
    // The image must hold the very object passed in, not an equal copy.
    EXPECT_EQ(read(bytes.size(), kImageStreamMagic, space)->deviceN.get(), space);
}

TEST(StoredImage, LinksAndEpsDataComeBack) {
    const ImagePtr image = ImageOf(Picture(2, 2));
    // 259 characters, one of them outside ASCII: too long for a length kept in one byte.
    const std::u16string path = u"caf\u00E9" + std::u16string(255, u'x');
    for (const int form : {kImageStreamMasked, kArchive}) {
        for (const auto setPath : {UDIIMGSetExternalPath, UDIIMGSetOPIPath}) {
            setPath(image.get(), path.data(), path.size());
            const ImagePtr copy = RoundTrip(image, form);
            EXPECT_EQ(copy->linkKind, image->linkKind);
            EXPECT_EQ(vek::TextIn(copy->linkPath), path);
        }
        vek::ScopedTempFile file(TMPCreateFileFromMem(kEpsData.data(), kEpsData.size()));
        UDIIMGSetEPSData(image.get(), file.id(), u"a.eps", 5);
        // Reading made a temporary file of its own, which nobody else removes here, so this object
        // takes it over.
        const vek::ScopedTempFile copied(RoundTrip(image, form)->epsId);
        EXPECT_NE(copied.id(), file.id());
        EXPECT_EQ(BytesOf(TMPOpenTmpFile(copied.id())), kEpsData);
        EXPECT_EQ(RoundTrip(image, kImageStreamMerged | kImageStreamNoEpsData)->epsId, 0u);

        // Assigning an empty object deletes the file while the image keeps its id. Writing still
        // succeeds, without the data but with the link kind.
        file = vek::ScopedTempFile();
        const ImagePtr withoutData = RoundTrip(image, form);
        EXPECT_TRUE(withoutData->epsId == 0 && withoutData->linkKind == ImageLink::Eps);
        // With the link kind changed to OPI, the missing data file makes the write fail instead.
        image->linkKind = ImageLink::Opi;
        EXPECT_FALSE(Write(MemStream::Create(), image, kImageStreamMerged));
        // Clears the id of the deleted file, so the next form starts with paths alone.
        UDIIMGSetEPSID(image.get(), 0);
    }
}

TEST(StoredImage, TheBytesAreThoseWrittenByHand) {
    const ImagePtr image =
        ImageOf(RasterFromBytes(kRasterBGR, 1, 1, {1, 2, 3}), RasterFromBytes(kRasterCoverage, 1, 1, {9}));
    UDIIMGSetExternalPath(image.get(), u"ab", 2);
    UDIIMGSetOverprint(image.get(), true);
    image->opacity = 200;
    image->maskRop = 3;

    // The total of 200 is 32 for the header, 4 for the path and its zero bytes, and two records of
    // 78 + 4. The first record therefore starts at 36 and the second at 118.
    const Bytes stream = Joined({Text("UI"),
                                 {0, 0},
                                 Fields(200, 4, 36, 118, 0),
                                 {2, 0, 3, 0, 200, 1, 4, 0},
                                 {0, 'a', 'b', 0},
                                 Record(1, 1, 24, {1, 2, 3, 0}),
                                 Record(99, 1, 8, {9, 0, 0, 0})});
    // Four zero bytes for the tag and eight for the length: an empty chunk that closes a list.
    const Bytes end(12);
    const auto raster = [&](int type, int bits, const Bytes& row) {
        return Chunk("RIMG",
                     {Chunk("INF1", {Fields(type, 1, 1, 1, 1, bits, 4, 4, 0, 0, 0)}), Chunk("DATA", {row}), end});
    };
    const Bytes picture = raster(1, 24, {1, 2, 3, 0});
    const Bytes children =
        Joined({Chunk("EXTL", {Fields(2, u'a', u'b')}), Chunk("INF1", {Fields(1, 3, 200)}),
                Chunk("DATA", {Fields(1), picture}), Chunk("MASK", {raster(99, 8, {9, 0, 0, 0})}), end});
    const Bytes archive = Chunk("UIMG", {children});

    EXPECT_EQ(Written(image, kImageStreamComplete), stream);
    EXPECT_EQ(Written(image, kArchive), archive);
    EXPECT_EQ(Written(image, kImageStreamBitmap), Bitmap(1, 24, 0, {}, {1, 2, 3, 0}));
    // Both forms carry all that this image has, so going from the stream to the archive gives the
    // same bytes as writing the archive directly.
    EXPECT_EQ(Written(Read(stream), kArchive), archive);
    // A chunk with an unknown tag is passed over by its length, and the rest reads as before.
    EXPECT_EQ(Written(Read(Chunk("UIMG", {Chunk("NEWS", {{1, 2, 3}}), children}), kArchive), 8), stream);

    // Two rasters need a colour space that says which inks they are, and there is none here.
    EXPECT_FALSE(Read(Chunk("UIMG", {Chunk("DATA", {Fields(2), picture, picture}), end}), kArchive));
    // The pixels come without the description that would give their size and type.
    EXPECT_FALSE(
        Read(Chunk("UIMG", {Chunk("DATA", {Fields(1), Chunk("RIMG", {Chunk("DATA", {end}), end})}), end}), kArchive));
    // The six bytes hold two entries of three. A larger count has to be refused, at the latest
    // when the entries run out.
    const auto paletted = [&](int32_t count) {
        const Bytes raster =
            Chunk("RIMG", {Chunk("INF1", {Fields(10, 1, 1, 1, 1, 8, 4, 4, 0, 0, 0)}),
                           Chunk("PALE", {Fields(4, count), Bytes(6)}), Chunk("DATA", {{1, 0, 0, 0}}), end});
        return Read(Chunk("UIMG", {Chunk("DATA", {Fields(1), raster}), end}), kArchive);
    };
    EXPECT_TRUE(paletted(2));
    EXPECT_FALSE(paletted(INT32_MAX));
}

/// Empty when the file is refused, or has another size.
Picture OpenedByNetpbm(const Bytes& bitmap, int width, int height) {
    const TempFolder folder;
    folder.Add(u"in.bmp", bitmap);
    const std::string path = TamUtils::DataEncoding::Utf8Encode(folder.Path());
    // A pipeline ends with the status of its last command, so a file that bmptopnm refuses may
    // still give 0 here. The check of the pixmap header below catches that.
    EXPECT_EQ(std::system(("cd '" + path + "' && bmptopnm -quiet in.bmp | ppmtoppm >out.ppm").c_str()), 0);
    const std::string pixmap = ReadFile(path + "out.ppm");
    const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    if (!pixmap.starts_with(header))
        return {};
    return DrawPicture(width, height, [&](int x, int y) {
        // A pixmap stores its top row first, while pictures here count from the bottom, so the row
        // is turned round. For a height of 9, y = 0 reads row 8.
        const size_t at = header.size() + 3 * ((height - 1 - y) * width + x);
        return Rgba{uint8_t(pixmap.at(at)), uint8_t(pixmap.at(at + 1)), uint8_t(pixmap.at(at + 2))};
    });
}

TEST(StoredImage, BitmapFilesOpenElsewhere) {
    for (const R_IMG_ENUM type : {kRasterMono, kRasterGray, kRasterPaletted, kRasterBGR}) {
        const ImagePtr image = ImageOf(LetterPicture(13, 9), type);
        const Bytes file = Written(image, kImageStreamBitmap);
        EXPECT_TRUE(PicturesMatch(OpenedByNetpbm(file, 13, 9), PictureOf(image))) << type;
    }
}

TEST(StoredImage, RecordsAndBitmapsOfOtherWriters) {
    // Two pixels, padded to four bytes. Its copies below each have one or two fields changed, so a
    // refusal can be traced to that field.
    const Bytes gray = Record(5, 2, 8, {7, 8, 0, 0});
    constexpr size_t kType = 14, kWidth = 22, kHeight = 26, kBits = 34, kStride = 38, kPaletteOffset = 58;
    // The offset points far past the end of the 82 bytes. Type 5 with such a palette is refused;
    // type 8 still loads as grey.
    const Bytes lostPalette = Patched(gray, kPaletteOffset, 1000);
    // Rows without a type are expected to be refused. Some need care with ranges: a stride and
    // height of 1 << 20 multiply to 2^40, and 257 colours are too many for 8 bits. A two-colour
    // table of white and black gives a one-bit raster with its bits turned over, 0xF0 to 0x0F; red
    // and green stay a palette.
    const struct {
        Bytes bytes;
        R_IMG_ENUM type = kRasterNone;
        Bytes pixels = {};
    } cases[] = {
        {Record(5, 2, 8, {7, 8}), kRasterGray, {7, 8}},
        {Record(5, 2, 8, Patched(Bytes(70'000), 1, uint8_t{8})), kRasterGray, {0, 8}},
        {Patched(lostPalette, kType, 8), kRasterGray, {7, 8}},
        {lostPalette},
        {Patched(gray, kBits, 32)},
        {Patched(gray, kWidth, 0)},
        {Patched(gray, kHeight, -1)},
        {Patched(gray, kStride, 1)},
        {Patched(Patched(gray, kStride, 1 << 20), kHeight, 1 << 20)},
        {Bitmap(8, 1, 0, {255, 255, 255, 0, 0, 0, 0, 0}, {0xF0, 0, 0, 0}), kRasterMono, {0x0F}},
        {Bitmap(2, 1, 0, {0, 0, 255, 0, 255, 0, 0, 0}, {0x80, 0, 0, 0}), kRasterPaletted, {1, 0}},
        {Bitmap(1, 32, 0, {}, {1, 2, 3, 4}), kRasterCMYK, {1, 2, 3, 4}},
        {Bitmap(1, 16, 1, Bytes(4), Bytes(4))},
        {Bitmap(1, 8, 257, Bytes(257 * 4), Bytes(4))},
        {Bitmap(-1, 24, 0, {}, Bytes(4))},
        {Bitmap(2, 24, 0, {}, Bytes(4))},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(&test - cases);
        const ImagePtr image = Read(test.bytes);
        // Also the check for refused data: a null image has the type kRasterNone. The next line
        // must not ask such an image for its pixels.
        ASSERT_EQ(UDIIMGGetImageType(image.get()), test.type);
        EXPECT_EQ(image ? PlateBytes(image) : Bytes(), test.pixels);
    }
}

TEST(StoredImage, CutPixelsLoadAsZerosAndAreReported) {
    Bytes bytes = Record(5, 4, 8, {1, 2, 3, 4});
    // Two of the four pixels are lost, though the header still claims them. The image loads with
    // zeros in their place, and the flag is the one sign of it.
    bytes.resize(bytes.size() - 2);
    bool shortRead = false;
    EXPECT_THAT(PlateBytes(Read(bytes, kImageStreamRaster, &shortRead)), ElementsAre(1, 2, 0, 0));
    EXPECT_TRUE(shortRead);
}

/// A memory stream that notes how far the heap has grown at its reads, over what it held when the stream was made.
/// A clone reads the same bytes unmeasured.
class MeasuredStream final : public TamUtils::IStream {
public:
    // Members are set up in the order of their declaration, so the inner stream already exists
    // when the heap is measured and does not count as growth.
    explicit MeasuredStream(const Bytes& bytes) : m_inner(MemStream::OpenOnRef(bytes)), m_start(HeapInUse()) {}

    size_t Read(void* data, size_t size) override {
        const size_t now = HeapInUse();
        // The smaller of the two is subtracted, so a heap that has shrunk counts as no growth; the
        // unsigned difference would otherwise wrap to a huge number. The heap is measured before
        // each read, so memory taken after the last one goes unseen.
        m_mostGrown = std::max(m_mostGrown, now - std::min(now, m_start));
        return m_inner.Read(data, size);
    }
    bool Write(const void*, size_t) override { return false; }
    bool SetPosition(uint64_t position) override { return m_inner.SetPosition(position); }
    uint64_t GetPosition() const override { return m_inner.GetPosition(); }
    uint64_t GetSize() const override { return m_inner.GetSize(); }
    std::shared_ptr<IStream> Clone() override { return m_inner.Get()->Clone(); }

    size_t MostGrown() const { return m_mostGrown; }

private:
    Stream m_inner;
    size_t m_start;
    size_t m_mostGrown = 0;
};

/// Growth that no picture of these tests may cause before its data have come.
constexpr size_t kSmallGrowth = size_t{1} << 26;

TEST(StoredImage, RecordsThatClaimMoreThanTheirDataCanFillFailBeforeTheirRasterIsMade) {
    constexpr size_t kStride = 38;
    const auto plain = [](int width, int height, size_t pixelBytes) {
        return RecordOf(kRasterGray, kRasterUncompressed, 8, width, height, 0, Bytes(pixelBytes, 0x40));
    };
    // A packed row with nothing but its own size of 4: it has no runs and describes a blank row.
    const Bytes rowRecord = Fields(uint32_t{4});
    const Bytes twoRows = Joined({rowRecord, rowRecord});
    Bytes blankRows;
    for (int row = 0; row < 64; ++row)
        blankRows = Joined({blankRows, rowRecord});
    // Each but the last two claims a raster of 2 GiB in a few bytes; those claim 128 MiB, and the data that a raster
    // of that size needs first is 64 KiB.
    const struct {
        Bytes bytes;
        bool isShort;
        bool loads = false;
    } cases[] = {
        {PackedRecord(kRasterGray, 8, 1 << 16, 1 << 15, 1 << 20, Bytes(16))},
        {PackedRecord(kRasterMono, 1, 1 << 20, 1 << 14, 1 << 20, twoRows), true},
        {PackedRecord(kRasterMono, 1, 1 << 20, 1 << 14, 8, twoRows)},
        // Rows that do not fit their stride: refused before any pixel is read, so nothing is reported short.
        {Patched(PackedRecord(kRasterMono, 1, 1 << 20, 1 << 14, 1 << 20, twoRows), kStride, 1)},
        {PackedRecord(kRasterMono, 1, 1 << 28, 64, 256, blankRows)},
        {plain(1 << 16, 1 << 15, 16), true},
        {plain(1 << 14, 1 << 13, 65535), true},
        {plain(1 << 14, 1 << 13, 65536), true, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(&test - cases);
        const auto stream = std::make_shared<MeasuredStream>(test.bytes);
        UDIIMG_IOState io{.handle = stream.get(), .read = UDII_StreamRead, .seek = UDII_StreamSeek};
        bool shortRead = false;
        const RasterPtr raster(static_cast<_RIMAGE*>(UDII_ReadUDIImageComponents(&io, true, nullptr, &shortRead)));
        EXPECT_EQ(shortRead, test.isShort);
        if (test.loads) {
            ASSERT_TRUE(raster);
            // A row has 16384 bytes, so the 65536 that came fill rows 0 to 3, and row 4 is the
            // first of zeros.
            EXPECT_EQ(*RIPGetImageDataPtr(raster.get(), 0, 3), 0x40);
            EXPECT_EQ(*RIPGetImageDataPtr(raster.get(), 0, 4), 0);
        } else {
            EXPECT_FALSE(raster);
            EXPECT_LT(stream->MostGrown(), kSmallGrowth);
        }
    }
}

TEST(StoredImage, ArchivedRowsThatEndEarlyFailBeforeTheirRasterIsMade) {
    // A raster of one pixel, then the same with a description and a data chunk that claim 2.36 GB.
    const RasterPtr pixel(RIPCreateImageEx(kRasterBGR, 1, 1, 0, 0, kRasterTiled));
    // The scope ends the archive and its stream before the bytes are searched and patched.
    Bytes bytes;
    {
        StreamIO io(MemStream::CreateOnRef(bytes));
        TamClr::OutputArchive archive(io);
        ASSERT_TRUE(UDIIMGWriteRasterChunk(pixel.get(), archive));
    }
    const auto offsetOf = [&](std::string_view tag) {
        return static_cast<size_t>(std::ranges::search(bytes, Text(tag)).begin() - bytes.begin());
    };
    // The product is 2,359,296,000, which still fits 32 unsigned bits, so the size field can state
    // it honestly.
    constexpr uint32_t kWidth = 1 << 16, kHeight = 12'000, kStride = 3 * kWidth;
    // The fields begin after the tag and the 64-bit length, 4 + 8 bytes. Width and height are the
    // third and fourth, at 8 and 12, and stride and size are at 24 and 28.
    const size_t description = offsetOf("INF1") + 12;
    Bytes huge = Patched(Patched(bytes, description + 8, kWidth), description + 12, kHeight);
    huge = Patched(Patched(huge, description + 24, kStride), description + 28, kStride * kHeight);
    // The length of the data chunk follows its tag and has 64 bits. It must agree with the
    // description, so that the missing data and not a contradiction makes the read fail.
    huge = Patched(huge, offsetOf("DATA") + 4, uint64_t{kStride} * kHeight);

    // The untouched bytes go through the same path first, which shows that the chunk itself is
    // readable.
    for (const Bytes* stored : {&bytes, &huge}) {
        const auto stream = std::make_shared<MeasuredStream>(*stored);
        StreamIO io{Stream(stream)};
        TamClr::InputArchive archive(io);
        _RIMAGE* raster = nullptr;
        EXPECT_EQ(UDIIMGReadRasterChunk(&raster, archive), stored == &bytes);
        const RasterPtr owned(raster);
        EXPECT_LT(stream->MostGrown(), kSmallGrowth);
    }
}

TEST(StoredImage, PackedRecordsLoadWhenOnlyTheLastRowSizeIsCut) {
    // The expansion reads past the packed bytes into zeros, so only the last row's size may be cut short.
    constexpr int kWidth = 1 << 16;
    // One run of 100 pixels in a row of 65536 is allowed; the rest of the row stays blank.
    const Bytes blankRow = Fields(uint32_t{6}, uint16_t{100});
    // In the first case the size field has lost its last byte, which reads as zero, so {8, 0, 0}
    // is still 8. In the last two the second row has no bytes at all; its size reads as 0, less
    // than the field itself, and the record fails. The flag depends on the claimed size alone: 3
    // of 3 bytes is complete, 2 of 4096 is not.
    const struct {
        int height;
        uint32_t packedSize;
        Bytes held;
        bool loads;
        bool isShort;
    } cases[] = {
        {1, 3, {8, 0, 0}, true, false},
        {1, 4096, {8, 0}, true, true},
        {2, 4096, Joined({blankRow, {8}}), true, true},
        {2, 4, Fields(uint32_t{4}), false, false},
        {2, 4096, Fields(uint32_t{4}), false, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(&test - cases);
        bool shortRead = false;
        const ImagePtr image = Read(PackedRecord(kRasterMono, 1, kWidth, test.height, test.packedSize, test.held),
                                    kImageStreamRaster, &shortRead);
        ASSERT_EQ(image != nullptr, test.loads);
        if (image) {
            EXPECT_EQ(PlateBytes(image), Bytes(kWidth / 8 * test.height));
        }
        EXPECT_EQ(shortRead, test.isShort);
    }
}

TEST(StoredImage, BitmapRowsAreReadWholeOrNotAtAll) {
    // Sixteen rows of one four-byte pixel, and the same file cut inside its first and its last rows.
    constexpr size_t kHeightAt = 22, kWidthAt = 18, kRowsAt = 54;
    Bytes rows(64);
    std::iota(rows.begin(), rows.end(), uint8_t{1});
    // Bitmap writes a height of 1, so the 64 bytes are turned into 16 rows of 4 by patching the
    // height.
    const Bytes file = Patched(Bitmap(1, 32, 0, {}, rows), kHeightAt, 16);
    const ImagePtr whole = Read(file);
    ASSERT_TRUE(whole);
    EXPECT_EQ(PlateBytes(whole), rows);
    // The cuts leave 3 bytes of the first row and 3 of the last. Unlike the records above, a
    // bitmap that lacks even one byte gives no image.
    for (const size_t cut : {kRowsAt + 3, file.size() - 1})
        EXPECT_FALSE(Read(Bytes(file.begin(), file.begin() + static_cast<ptrdiff_t>(cut)))) << cut;
    // A few bytes that claim a raster of nearly 4 GB.
    const Bytes huge = Patched(
        Patched(Bitmap(1, 1, 0, {0, 0, 255, 0, 255, 0, 0, 0}, Bytes(64, 0x5A)), kWidthAt, 1 << 16), kHeightAt, 60'000);
    EXPECT_FALSE(Read(huge));
}

TEST(StoredImage, RowsPastTheEndOfTheDataAreZerosAlsoWhenConverted) {
    // Four-bit rows into an eight-bit raster, in bands of 16384 rows: the first band is cut, the others are missing.
    constexpr int kWidth = 8;
    // Bands of 16384 rows split this into two full ones and a third of 7232, so there are whole
    // bands without any data.
    constexpr int kHeight = 40'000;
    const RasterPtr raster = WithPalette(
        RasterPtr(RIPCreatePalettedImageEx(nullptr, kWidth, kHeight, 8, 1, 0, 0, kRasterTiled)), kPaletteRGB);
    // A row of 8 four-bit pixels takes 4 bytes, so these are two full rows and half of a third.
    const Bytes rows{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x11, 0x11};
    const Stream stream = MemStream::OpenOnRef(rows);
    UDIIMG_IOState io{.handle = stream.Get(), .read = UDII_StreamRead, .seek = UDII_StreamSeek};
    // The call reports the missing rows with false, but must still leave the whole raster written.
    EXPECT_FALSE(UDII_ReadImageBuffer(&io, raster.get(), 4, 4));

    Bytes expected(size_t{kWidth} * kHeight);
    // The ten bytes unpack to twenty indices, high half first: 0x12 gives 1 and 2. All 319,980
    // bytes after them stay zero, also in the bands that got nothing.
    std::ranges::copy(Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 1, 1, 1}, expected.begin());
    EXPECT_EQ(StoredBytes(raster.get()), expected);
}

/// Odd contents may make these fail; the sanitizers judge how they do it.
void Exercise(UDIIMG* image) {
    // The array owns both results, whichever of them are null, and frees them at the end.
    const ImagePtr results[] = {ImagePtr(UDIIMGConvert(image, kRasterCMYK, DefaultContext())),
                                ImagePtr(UDIIMGCropToRect(image, 1, 0, 5, 5, DefaultContext(), nullptr))};
    UDIIMGBuildLevel(image, 1, 1, true);
    CLR_COLORSPEC color;
    UDIIMGGetPixelAt(image, &color, 0, 0, nullptr);
}

class DamagedImage : public testing::TestWithParam<int> {};

TEST_P(DamagedImage, FailsOrIsUsableAndLeavesNoFile) {
    const int form = GetParam();
    const vek::ScopedTempFile file(TMPCreateFileFromMem(kEpsData.data(), kEpsData.size()));
    // Temporary files share a folder, so the folder of this one is where files left over by a
    // failed read would appear.
    const auto folder = std::filesystem::path(TMPGetTmpFileName(file.id())).parent_path();
    const auto countFiles = [&] { return std::distance(std::filesystem::directory_iterator(folder), {}); };
    const auto filesBefore = countFiles();
    const auto use = [](const ImagePtr& image) {
        if (image) {
            // An image that was read with EPS data has a temporary file of its own. It is deleted
            // here, or the count at the end would be off.
            TMPDeleteTmpFile(image->epsId);
            ASSERT_TRUE(UDIIMGGetBaseImage(image.get()));
            // A flipped bit in a size field can give a valid but large raster, and running all
            // operations on each of those would take too long.
            if (RIPGetDataSize(UDIIMGGetBaseImage(image.get())) < 1000)
                Exercise(image.get());
        }
    };

    for (const ImagePtr& image : {Duotone(), WithRampMask(SpotImageOf(Picture(2, 2), {RedInk()}))}) {
        UDIIMGSetEPSData(image.get(), file.id(), u"a", 1);
        const Bytes bytes = Written(image, form);
        // Each of the first 800 bytes is tried, where the headers lie, and after that one in 97,
        // which keeps the run short.
        for (size_t at = 0; at < bytes.size(); at += at < 800 ? 1 : 97) {
            // The stream gives out before the last byte, since at is below the full size, so the
            // writer must notice at any position.
            EXPECT_FALSE(Write(FailingStream(at), image, form)) << at;
            bool shortRead = false;
            const ImagePtr cut = Read(FailingStream(at, bytes), form, &shortRead);
            // A cut image may load, but then it has to say so.
            EXPECT_TRUE(!cut || shortRead) << at;
            use(cut);
            // The lowest bit of one byte is turned over. Whether the result loads is left open; it
            // is only put to use if it does.
            use(Read(Patched(bytes, at, uint8_t(bytes[at] ^ 1)), form));
        }
    }
    // Failed reads must have removed the files they made, and successful ones were cleared by use
    // above.
    EXPECT_EQ(countFiles(), filesBefore);
}

// The set covers the plain bitmap and record, the first mode that keeps plates, the last stream
// mode tried elsewhere, and the archive.
INSTANTIATE_TEST_SUITE_P(Forms, DamagedImage, testing::Values(0, 1, 6, 8, kArchive));

}  // namespace
