// Images and two-colour tiles that the classic recorder writes, played back and compared with what was sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "displaylist/play/play_support.h"
#include "displaylist/record/recorder.h"
#include "displaylist/riff_walker.h"
#include "support/images.h"
#include "support/meshes.h"
#include "support/path_oracle.h"
#include "support/platform/colors.h"
#include "support/platform/picture_match.h"
#include "support/skia_port.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/clipping_region.h"
#include "vekgfx/core/engine.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/displaylist.h"
#include "vekgfx/fill/mirrored_tiles.h"
#include "vekgfx/image/create.h"
#include "vekgfx/image/handle.h"
#include "vekgfx/mesh/mesh_drawing.h"
#include "vekgfx/mesh/patch_mesh.h"
#include "vekgfx/port.h"
#include "vekgfx/port/effect_id.h"
#include "vekgfx/port/message_id.h"
#include "vekgfx/port/region.h"
#include "vekgfx/port/request_id.h"
#include "vekplatform/color/color_archive.h"
#include "vekplatform/color/device_n.h"
#include "vekplatform/curve/node.h"
#include "vekplatform/curve/shapes.h"
#include "vekplatform/io/temp_file.h"
#include "vekplatform/memory/block.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/palette.h"

namespace {

/// What arrives of one image.
struct PlayedImage {
    R_IMG_ENUM type = kRasterNone;
    int32_t width = 0;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> mask;
    uint32_t kind = 0;
    tagRECT imageRect{};
    // Stays all zeros when the message carries no crop rectangle, so a missing crop and a zero
    // crop look the same here.
    tagRECT cropRect{};
    MATRIX matrix;
    uint32_t flags = 0;
    // Zero when the image does not name what lies below it. The viewer asks for the records below
    // only when this is nonzero.
    uint32_t fileId = 0;
    ImageLink linkKind = ImageLink::None;
    std::u16string linkPath;
    int platesInSpace = 0;
    std::vector<std::vector<uint8_t>> plates;
    /// The records that answered for what lies below the image, when it named that.
    std::vector<UDIMSG_TYPE> below;
};

// A playing port that copies the parts of each image message into `images`, so that a test can
// compare them once playback is over and the payloads are gone. While it asks for what lies below
// an image it also keeps the ids of the records that answer.
class ImageViewer : public classic_test::ViewerPort {
public:
    // Takes one of three paths. An image is copied into `images` and then passed on. Another
    // message that arrives while `m_below` is set belongs to the answer for an image: its id is
    // noted and it stops here, so it stays out of the base class's log. Other messages go straight
    // to the base class.
    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override {
        if (id == UDIMSG_IMAGE) {
            const auto& image = *static_cast<UDI_IMAGE*>(payload);
            PlayedImage& played = images.emplace_back();
            // The base image is read rather than the handle, since type, width and bytes belong to
            // the raster while flags, link and plates hang on the handle.
            const _RIMAGE* raster = UDIIMGGetBaseImage(image.image);
            played.type = RIPGetImageType(raster);
            played.width = RIPGetWidth(raster);
            const auto bytes = vek::RasterBytes(raster);
            played.pixels.assign(bytes.begin(), bytes.end());
            if (const _RIMAGE* mask = UDIIMGGetMask(image.image)) {
                const auto bits = vek::RasterBytes(mask);
                played.mask.assign(bits.begin(), bits.end());
            }
            played.kind = image.kind;
            played.imageRect = *image.imageRect;
            played.cropRect = image.cropRect ? *image.cropRect : tagRECT{};
            played.matrix = image.matrix ? *image.matrix : MATRIX{};
            played.flags = image.image->flags;
            played.fileId = image.fileId;
            played.linkKind = image.image->linkKind;
            played.linkPath = image.image->linkPath.data();
            played.platesInSpace = image.image->deviceN ? image.image->deviceN->GetNumPlates() : 0;
            // Images without plates leave the list empty. The plates keep their order, because the
            // spot ink test compares the whole list with the one it sent.
            for (const vek::RasterPtr& plate : image.image->baseLevel()->plates) {
                const auto bytes = vek::RasterBytes(plate.get());
                played.plates.emplace_back(bytes.begin(), bytes.end());
            }
            if (played.fileId != 0 && m_callbacks.drawItem) {
                // The item's number in a block of its own, which the handle names.
                const auto number = static_cast<int16_t>(played.fileId);
                const vek::OwnedBlock item =
                    vek::OwnedBlock::CopyOf(std::span(reinterpret_cast<const uint8_t*>(&number), sizeof(number)));
                // `drawItem` plays the named item into this same port, so its records re-enter
                // `ObjectConductor` before the call returns. The pointer must be set first for
                // them to be collected, and cleared straight afterwards, or the records of the
                // page that follow would be swallowed as well.
                m_below = &played.below;
                m_callbacks.drawItem(this, item.get(), m_callbacks.userData);
                m_below = nullptr;
            }
        } else if (m_below) {
            m_below->push_back(id);
            return UDIRC_OK;
        }
        // Images reach the base class too, so the log shows them in their place among the other
        // messages, which the clip test relies on.
        return ViewerPort::ObjectConductor(id, payload);
    }
    std::vector<PlayedImage> images;

private:
    // Null except during the `drawItem` call, when it points at the `below` list of the image
    // being asked about.
    std::vector<UDIMSG_TYPE>* m_below = nullptr;
};

/// The number of image lists in a file, wherever they lie: in a page they stand between its records.
size_t ImageLists(const std::vector<uint8_t>& bytes) {
    size_t count = 0;
    // Tries each byte offset instead of walking chunks, because the lists may begin in the middle
    // of a page's data. Twelve bytes must be left for a match: four of "LIST", four of size and
    // four of "imag". A buffer shorter than that gives zero.
    for (size_t at = 0; at + 12 <= bytes.size(); ++at) {
        if (std::memcmp(&bytes[at], "LIST", 4) == 0 && std::memcmp(&bytes[at + 8], "imag", 4) == 0)
            ++count;
    }
    return count;
}

/// An image whose bytes count up from `seed`, so that every pixel differs from its neighbours.
udi::ImagePtr CountingImage(R_IMG_ENUM type, int32_t width, int32_t height, uint8_t seed,
                            const __RPALETTE* palette = nullptr) {
    udi::ImagePtr image(UDIIMGCreate(type, palette, width, height, 0, 0));
    EXPECT_TRUE(image);
    // The fatal assertions of GoogleTest need a function that returns void, so a failed creation
    // is reported as an ordinary failure and the null image is handed on. Callers that go on to
    // use the image check it or count on creation working.
    if (!image)
        return image;
    const auto bytes = vek::RasterBytes(image->baseLevel()->image());
    // The values wrap at 256. With seed 1 they run 1, 8, 15 and so on, and byte 37 is 1 + 259 =
    // 260, stored as 4. As 7 shares no factor with 256, a value returns only after 256 bytes, so
    // shifted or swapped rows show up in a comparison.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(seed + 7 * i);
    return image;
}

// One row of the tables in the two tests that compare pixels and placement. The name appears in
// failure messages, and the order of the rows must match the order of the images sent.
struct ImageCase {
    const char* name;
    R_IMG_ENUM type;
    int32_t width;
    int32_t height;
    bool masked;
};

/// A counting image of the case, with a counting one-bit mask when the case asks for one.
udi::ImagePtr CaseImage(const ImageCase& c, uint8_t seed, const __RPALETTE* palette) {
    udi::ImagePtr image = CountingImage(c.type, c.width, c.height, seed, palette);
    // A null image is passed through untouched so that the caller's own assertion reports it by
    // the name of the case.
    if (image && c.masked) {
        const udi::ImagePtr mask = CountingImage(kRasterMono, c.width, c.height, 3);
        EXPECT_TRUE(UDIIMGSetMaskFromHPEXIMG(image.get(), mask->baseLevel()->image()));
    }
    return image;
}

/// Plays `bytes` and expects the images of `cases` as `sent` holds them: their pixels, their masks (none in the
/// 16-bit form) and their placement, in the 16-bit form within the rounding of the matrix's unit.
void ExpectImagesAsSent(const std::vector<uint8_t>& bytes, std::span<const ImageCase> cases,
                        const std::vector<PlayedImage>& sent, bool form16) {
    ImageViewer port;
    ASSERT_EQ(classic_test::PlayWhole(bytes, port), UDIRC_OK);
    // The counts must agree before the loop indexes both lists side by side. An assertion here
    // leaves this helper and not the test that called it.
    ASSERT_EQ(port.images.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        const PlayedImage& got = port.images[i];
        const PlayedImage& want = sent[i];
        // `cases` and `sent` run in parallel, so a caller must add one expectation for each case
        // and in the same order.
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(got.type, want.type);
        EXPECT_EQ(got.pixels, want.pixels);
        EXPECT_EQ(got.mask, form16 ? std::vector<uint8_t>{} : want.mask);
        EXPECT_EQ(got.kind, kImageKindOrdinary);
        EXPECT_EQ(got.imageRect, want.imageRect);
        EXPECT_EQ(got.cropRect, want.cropRect);
        // A tolerance of zero turns the near comparison into an exact one, so the long form has to
        // return the matrix bit for bit in value. The short form stores the placement in coarser
        // units and is allowed a tiny rounding error.
        const double tolerance = form16 ? 1e-6 : 0.0;
        for (const auto& [a, b] : {std::pair{got.matrix.m11, want.matrix.m11},
                                   {got.matrix.m12, want.matrix.m12},
                                   {got.matrix.m21, want.matrix.m21},
                                   {got.matrix.m22, want.matrix.m22},
                                   {got.matrix.dx, want.matrix.dx},
                                   {got.matrix.dy, want.matrix.dy}})
            EXPECT_NEAR(a, b, tolerance);
        // The test of the long form sets overprint on its images and the test of the short form
        // leaves it clear, so the expected flag follows from the form. A new caller has to keep to
        // the same pairing.
        EXPECT_EQ((got.flags & kImageOverprint) != 0, !form16);
    }
}

// Each pass builds an image, notes what it looks like, records it and drops it. Only after the
// recorder is destroyed is the list played and compared, so the comparison also covers whatever
// the recorder writes late.
TEST(ClassicImageRoundTrip, ImagesComeBackWithTheirPixelsMasksAndPlacement) {
    using Case = ImageCase;
    const vek::PalettePtr palette(RIPCreatePalette(kPaletteRGB, 16));
    // Small odd sizes leave rows that do not end on a round boundary: 37 one-bit pixels need five
    // bytes with three bits to spare. The large mask needs at least 100 bytes for each of its 700
    // rows, which is 70000 bytes and more than a 16-bit length can state.
    const Case cases[] = {
        {"one bit", kRasterMono, 37, 5, false},
        {"grey", kRasterGray, 9, 4, false},
        {"paletted", kRasterPaletted, 6, 3, false},
        {"rgb", kRasterBGR, 5, 7, true},
        {"cmyk", kRasterCMYK, 4, 4, false},
        // A mask of more than 64 KB, whose field outgrows a short length.
        {"large mask", kRasterBGR, 800, 700, true},
    };
    std::vector<uint8_t> bytes;
    UDI_BUDI_PORT_PARAM params = classic_test::ParamsFor(bytes, UDI_BUDI_PORT_PARAM::kCoordinates32);
    auto recorder = std::make_unique<CBUDIRecorder>(params);
    std::vector<PlayedImage> sent;
    uint8_t seed = 1;
    for (const Case& c : cases) {
        // The seed rises with each case, so two images never share their bytes, and the frame
        // below takes its right edge from the raised seed: the first image has seed 1 and right
        // edge 5002. An image played with its neighbour's frame or pixels therefore fails.
        udi::ImagePtr image = CaseImage(c, seed++, palette.get());
        ASSERT_TRUE(image) << c.name;
        image->flags |= kImageOverprint;
        TOV_FILL fill(CLR_COLORSPEC::MakeRGB(0, 0, 0));
        DISPATTRIB bundle(&fill, nullptr);
        // Given upside down: the recorder keeps both rectangles with their top above their bottom.
        tagRECT frame{1000, 0, 5000 + seed, 4000};
        // Top 500 and bottom 3000, so this rectangle is upside down as well and must come back
        // from the recorder with 3000 as its top.
        tagRECT crop{1500, 500, 4000, 3000};
        MATRIX matrix{1.0, 0.25, 2540.0, 0.0, 2.0, -1270.0};
        UDI_IMAGE payload(&bundle, {image.get(), kImageKindOrdinary, &frame, &matrix, &crop, 0, nullptr}, &frame);
        PlayedImage& expected = sent.emplace_back();
        expected.type = c.type;
        // The expected bytes are copied out before recording, since the image itself is let go at
        // the end of the pass.
        const auto pixels = vek::RasterBytes(image->baseLevel()->image());
        expected.pixels.assign(pixels.begin(), pixels.end());
        if (const _RIMAGE* mask = UDIIMGGetMask(image.get())) {
            const auto bits = vek::RasterBytes(mask);
            expected.mask.assign(bits.begin(), bits.end());
        }
        ASSERT_EQ(recorder->ObjectConductor(UDIMSG_IMAGE, &payload), UDIRC_OK) << c.name;
        EXPECT_GT(frame.top, frame.bottom) << c.name;
        // Taken after the call on purpose. The recorder turns the caller's rectangles the right
        // way up in place, so the frame that went in with top 0 and bottom 4000 is now top 4000
        // and bottom 0, which is what playback delivers.
        expected.imageRect = frame;
        expected.cropRect = crop;
        expected.matrix = matrix;
        // The caller lets go of its image at once; the recording holds its own reference.
        image.reset();
    }
    // Destroying the recorder completes the list and reports whether the recording succeeded.
    // `bytes` must not be played before this.
    ASSERT_EQ(recorder->Destroy(), UDIRC_OK);
    recorder.reset();

    ExpectImagesAsSent(bytes, cases, sent, false);
}

TEST(ClassicImageRoundTrip, CoverageImagesNameWhatLiesBelowThemAndImagesKeepTheirNames) {
    std::vector<uint8_t> bytes;
    UDI_BUDI_PORT_PARAM params = classic_test::ParamsFor(bytes, UDI_BUDI_PORT_PARAM::kCoordinates32);
    auto recorder = std::make_unique<CBUDIRecorder>(params);
    TOV_FILL fill(CLR_COLORSPEC::MakeRGB(0, 0, 0));
    DISPATTRIB bundle(&fill, nullptr);
    tagRECT frame{0, 2000, 2000, 0};
    // Drawn first, so that there is something beneath the images for a coverage image to name.
    // Playback looks for exactly this rectangle.
    UDI_RECTANGLE square(&bundle, 1000, 1000, 2000, 2000, 0, 0, &frame);
    ASSERT_EQ(recorder->ObjectConductor(UDIMSG_RECTANGLE, &square), UDIRC_OK);

    const udi::ImagePtr coverage = CountingImage(kRasterCoverage, 8, 8, 1);
    const udi::ImagePtr grey = CountingImage(kRasterGray, 8, 8, 2);
    const udi::ImagePtr linked = CountingImage(kRasterBGR, 8, 8, 3);
    linked->linkKind = ImageLink::Opi;
    const std::u16string path = u"pictures/\u00e9t\u00e9 high.tif";
    // The copy writes no terminating zero, and the viewer reads the path back through a bare
    // pointer, so the rest of `linkPath` has to be zero already.
    std::copy(path.begin(), path.end(), linked->linkPath.begin());
    TOV_LENS lens;
    lens.kind = LensKind::Magnify;
    lens.magnify.magnification = 20;
    // Shares the fill of the other bundle and differs by its lens. The same coverage image is sent
    // with both, so a difference in the result comes from the lens and not from the pixels.
    DISPATTRIB withLens(&fill, nullptr);
    withLens.SetPrimaryLens(&lens);
    // The order fixes the indices checked after playback: 0 is coverage, 1 is grey, 2 is coverage
    // with a lens and 3 is the linked image.
    for (auto [image, attributes] : {std::pair{coverage.get(), &bundle}, std::pair{grey.get(), &bundle},
                                     std::pair{coverage.get(), &withLens}, std::pair{linked.get(), &bundle}}) {
        UDI_IMAGE payload(attributes, {image, kImageKindOrdinary, &frame, nullptr, nullptr, 0, nullptr}, &frame);
        ASSERT_EQ(recorder->ObjectConductor(UDIMSG_IMAGE, &payload), UDIRC_OK);
    }
    ASSERT_EQ(recorder->Destroy(), UDIRC_OK);
    recorder.reset();

    ImageViewer port;
    ASSERT_EQ(classic_test::PlayWhole(bytes, port), UDIRC_OK);
    ASSERT_EQ(port.images.size(), 4u);
    // Fatal, because without a number the viewer does not ask for anything and the count of
    // rectangles below would fail with a less useful message.
    ASSERT_NE(port.images[0].fileId, 0u) << "a coverage image names what lies below it";
    // One and not two: the rectangle must appear once in the answer for what lies below, although
    // it is also played as a record of the page.
    EXPECT_EQ(std::count(port.images[0].below.begin(), port.images[0].below.end(), UDIMSG_RECTANGLE), 1);
    EXPECT_EQ(port.images[1].fileId, 0u) << "a grey image does not";
    EXPECT_EQ(port.images[2].fileId, 0u) << "nor does one with a lens, which names that itself";
    EXPECT_EQ(port.images[3].linkKind, ImageLink::Opi);
    EXPECT_EQ(port.images[3].linkPath, path);
    EXPECT_EQ(port.images[0].linkKind, ImageLink::None);
}

// Sends one image with spot inks and checks both sides: the file holds two lists for it, yet
// playback delivers a single image that carries its plates.
TEST(ClassicImageRoundTrip, SpotInkImagesComeBackWithTheirPlates) {
    std::vector<uint8_t> bytes;
    UDI_BUDI_PORT_PARAM params = classic_test::ParamsFor(bytes, UDI_BUDI_PORT_PARAM::kCoordinates32);
    auto recorder = std::make_unique<CBUDIRecorder>(params);
    EXPECT_EQ(recorder->CanDoEffect(kEffectSpotInks, nullptr), 1);
    // The largest values are 30 * 6 = 180 and 40 * 4 = 160, so neither channel wraps and
    // neighbouring pixels stay distinct.
    const support::Picture picture = support::DrawPicture(7, 5, [](int x, int y) {
        return support::Rgba{static_cast<uint8_t>(30 * x), static_cast<uint8_t>(40 * y), 90};
    });
    const udi::ImagePtr image = support::SpotImageOf(picture,
                                                     {support::NamedInk(u"Gold", CLR_COLORSPEC::MakeRGB(240, 180, 0)),
                                                      support::NamedInk(u"Teal", CLR_COLORSPEC::MakeRGB(0, 130, 140))},
                                                     kRasterCMYK);
    ASSERT_TRUE(image && image->deviceN);
    std::vector<std::vector<uint8_t>> sent;
    for (const vek::RasterPtr& plate : image->baseLevel()->plates) {
        const auto plateBytes = vek::RasterBytes(plate.get());
        sent.emplace_back(plateBytes.begin(), plateBytes.end());
    }
    // Guards the comparison at the end, where two empty lists of plates would count as equal.
    ASSERT_EQ(sent.size(), 3u);
    DISPATTRIB bundle(nullptr, nullptr);
    tagRECT frame{0, 5000, 7000, 0};
    UDI_IMAGE payload(&bundle, {image.get(), kImageKindOrdinary, &frame, nullptr, nullptr, 0, nullptr}, &frame);
    ASSERT_EQ(recorder->ObjectConductor(UDIMSG_IMAGE, &payload), UDIRC_OK);
    ASSERT_EQ(recorder->Destroy(), UDIRC_OK);
    recorder.reset();
    EXPECT_EQ(ImageLists(bytes), 2u) << "the picture, and the picture with its plates";

    ImageViewer port;
    ASSERT_EQ(classic_test::PlayWhole(bytes, port), UDIRC_OK);
    ASSERT_EQ(port.images.size(), 1u);
    EXPECT_EQ(port.images[0].platesInSpace, image->deviceN->GetNumPlates());
    EXPECT_EQ(port.images[0].plates, sent);
}

// A mask made of long runs must shrink to less than half in the file and still come back byte for
// byte. The counting masks of the other tests have no such runs.
TEST(ClassicImageRoundTrip, AOneBitMaskIsStoredInItsShorterFormAndComesBackWhole) {
    std::vector<uint8_t> bytes;
    UDI_BUDI_PORT_PARAM params = classic_test::ParamsFor(bytes, UDI_BUDI_PORT_PARAM::kCoordinates32);
    auto recorder = std::make_unique<CBUDIRecorder>(params);
    const udi::ImagePtr image = CountingImage(kRasterBGR, 400, 300, 9);
    // Long runs: clear on the left, set on the right.
    const udi::ImagePtr mask = CountingImage(kRasterMono, 400, 300, 0);
    _RIMAGE* bits = mask->baseLevel()->image();
    // A row of 400 one-bit pixels takes 50 bytes, so filling 25 with zeros and 25 with ones splits
    // it exactly in the middle, at pixel 200. This overwrites the counting pattern, which serves
    // here only to create a raster of the right size.
    for (int32_t y = 0; y < 300; ++y) {
        uint8_t* row = RIPGetImageDataPtr(bits, 0, y);
        for (int32_t x = 0; x < 50; ++x)
            row[x] = x < 25 ? 0x00 : 0xFF;
    }
    ASSERT_TRUE(UDIIMGSetMaskFromHPEXIMG(image.get(), bits));
    // Read back from the image and not from `mask`, so the expectation is the mask as the image
    // holds it after it has been set.
    const auto plain = vek::RasterBytes(UDIIMGGetMask(image.get()));
    const std::vector<uint8_t> sent(plain.begin(), plain.end());
    DISPATTRIB bundle(nullptr, nullptr);
    tagRECT frame{0, 30000, 40000, 0};
    UDI_IMAGE payload(&bundle, {image.get(), kImageKindOrdinary, &frame, nullptr, nullptr, 0, nullptr}, &frame);
    ASSERT_EQ(recorder->ObjectConductor(UDIMSG_IMAGE, &payload), UDIRC_OK);
    ASSERT_EQ(recorder->Destroy(), UDIRC_OK);
    recorder.reset();

    // The image lists lie between the records of the page, where only their codes find them.
    const auto found = std::search(bytes.begin(), bytes.end(), std::begin("mask"), std::end("mask") - 1);
    ASSERT_NE(found, bytes.end());
    // The chunk's size field follows its four-letter code, hence the offset of 4. The plain mask
    // has at least 50 * 300 = 15000 bytes, and the stored chunk must be below half of the plain
    // length.
    EXPECT_LT(test_riff::U32(bytes, static_cast<size_t>(found - bytes.begin()) + 4), sent.size() / 2);
    ImageViewer port;
    ASSERT_EQ(classic_test::PlayWhole(bytes, port), UDIRC_OK);
    ASSERT_EQ(port.images.size(), 1u);
    EXPECT_EQ(port.images[0].mask, sent);
}

/// A recorder of the 32-bit form into `bytes`, and an image of 6 by 6 pixels that previews the EPS data which the
/// temporary file `epsId` holds.
struct EpsRecording {
    // `bytes` is handed on to the recorder's parameters and is filled as the recording proceeds,
    // so it must outlive this object. The image only refers to the EPS data by the id of the
    // temporary file, which must still exist when the image is recorded.
    EpsRecording(std::vector<uint8_t>& bytes, TMPFILEID epsId, uint32_t form = UDI_BUDI_PORT_PARAM::kCoordinates32)
        : params(classic_test::ParamsFor(bytes, form)),
          recorder(std::make_unique<CBUDIRecorder>(params)),
          image(CountingImage(kRasterBGR, 6, 6, 4)) {
        image->epsId = epsId;
        image->linkKind = ImageLink::Eps;
    }

    /// Records the image over `frame` and answers what the recorder answered.
    UDI_RC RecordImage(tagRECT& frame) {
        // The bundle and payload live for this call alone. `frame` is taken by reference without
        // const because recording may turn it the right way up.
        DISPATTRIB bundle(nullptr, nullptr);
        UDI_IMAGE payload(&bundle, {image.get(), kImageKindEps, &frame, nullptr, nullptr, 0, nullptr}, &frame);
        return recorder->ObjectConductor(UDIMSG_IMAGE, &payload);
    }

    // Members are initialised in the order of their declaration, and the recorder is built from
    // the parameters, so this one has to stay ahead of `recorder`.
    UDI_BUDI_PORT_PARAM params;
    std::unique_ptr<CBUDIRecorder> recorder;
    udi::ImagePtr image;
};

// Runs the same image through both forms, since the EPS data is expected to be stored the same way
// in each. It finds the data by its content and then checks the chunk header just before it.
TEST(ClassicImageRoundTrip, TheEpsDataOfAnImageIsStoredBesideItAsItIs) {
    std::vector<uint8_t> eps(20000);
    // The second term shifts the pattern by one in each block of 256: byte 0 is 0 while byte 256
    // is 3328 + 1, stored as 1. Without it the data would repeat every 256 bytes, and blocks
    // written in the wrong order could pass the search.
    for (size_t i = 0; i < eps.size(); ++i)
        eps[i] = static_cast<uint8_t>(i * 13 + i / 256);
    const vek::ScopedTempFile file(TMPCreateFileFromMem(eps.data(), eps.size()));
    ASSERT_NE(file.id(), 0u);
    for (const uint32_t form : {UDI_BUDI_PORT_PARAM::kCoordinates32, UDI_BUDI_PORT_PARAM::kCoordinates16}) {
        SCOPED_TRACE(form);
        std::vector<uint8_t> bytes;
        EpsRecording recording(bytes, file.id(), form);
        // 6096 is 24 * 254, a whole number of the short form's units, so the frame suits both
        // forms.
        tagRECT frame{0, 6096, 6096, 0};
        ASSERT_EQ(recording.RecordImage(frame), UDIRC_OK);
        ASSERT_EQ(recording.recorder->Destroy(), UDIRC_OK);
        recording.recorder.reset();
        EXPECT_EQ(ImageLists(bytes), 2u) << "the preview and the EPS data";

        // The data chunk holds the file's bytes and nothing more.
        const auto found = std::search(bytes.begin(), bytes.end(), eps.begin(), eps.end());
        ASSERT_NE(found, bytes.end());
        const auto at = static_cast<size_t>(found - bytes.begin());
        // The eight bytes before the data are read next as code and size, so a match nearer the
        // start than that would read outside the buffer.
        ASSERT_GE(at, 8u);
        // A chunk is four letters of code, four bytes of size and then its data, so counted back
        // from the data the code begins at 8 and the size at 4. The size must equal the file's
        // length exactly, which rules out a length prefix or padding counted as data.
        EXPECT_EQ(std::string(bytes.begin() + at - 8, bytes.begin() + at - 4), "data");
        EXPECT_EQ(test_riff::U32(bytes, at - 4), eps.size());
        ImageViewer port;
        ASSERT_EQ(classic_test::PlayWhole(bytes, port), UDIRC_OK);
        ASSERT_EQ(port.images.size(), 1u);
        EXPECT_EQ(port.images[0].kind, kImageKindEps);
    }
}

// Swaps the temporary file for a link to a file that yields fewer bytes than it states, so the
// copy fails halfway through. The recorder must report that, close what it had opened, go on
// recording pages and still answer the failure when it is destroyed.
TEST(ClassicImageRoundTrip, EpsDataThatCannotBeCopiedAnswers301AndLeavesNoChunkOpen) {
    // A file of the system's own that states a size of a page and holds a few bytes: its copy proves short.
    std::optional<std::filesystem::path> shortFile;
    // Both are files of the Linux kernel's own file system, where the stated size need not match
    // what a read returns. They may be missing or unreadable, so each is tried and passed over if
    // it cannot be opened.
    for (const char* candidate : {"/sys/kernel/profiling", "/sys/kernel/mm/transparent_hugepage/enabled"}) {
        std::error_code error;
        const uintmax_t stated = std::filesystem::file_size(candidate, error);
        FILE* opened = error ? nullptr : std::fopen(candidate, "rb");
        if (!opened)
            continue;
        // One byte more than the stated size leaves room to notice a file that holds more than it
        // states, which would be no use here.
        std::vector<char> held(static_cast<size_t>(stated) + 1);
        const size_t read = std::fread(held.data(), 1, held.size(), opened);
        std::fclose(opened);
        // The file must yield something, so that the copy starts, and less than it states, so that
        // the copy falls short. An empty or a full read moves on to the next candidate.
        if (read > 0 && read < stated) {
            shortFile = candidate;
            break;
        }
    }
    if (!shortFile)
        GTEST_SKIP() << "no file here is shorter than its stated size";
    std::vector<uint8_t> eps(3000, 'x');
    // A real file is created first to obtain a valid id. Its content is thrown away below, when
    // the link takes over its name.
    const vek::ScopedTempFile file(TMPCreateFileFromMem(eps.data(), eps.size()));
    ASSERT_NE(file.id(), 0u);
    const std::filesystem::path path(TMPGetTmpFileName(file.id()));
    // The name has to be free before the link is made, because creating a link fails when
    // something already exists there.
    ASSERT_TRUE(std::filesystem::remove(path));
    std::filesystem::create_symlink(*shortFile, path);
    // Confirms that the id now leads through the link to the stated length. With a length of zero
    // there would be no shortfall to run into.
    ASSERT_GT(TMPGetTmpFileLength(file.id()), 0u);

    std::vector<uint8_t> bytes;
    EpsRecording recording(bytes, file.id());
    CBUDIRecorder& recorder = *recording.recorder;
    tagRECT frame{0, 6000, 6000, 0};
    EXPECT_EQ(recording.RecordImage(frame), UDIRC_WRITEFAILED);
    // The page goes on: its records and its end reach the page's chunk, not the image's.
    TOV_FILL fill(CLR_COLORSPEC::MakeRGB(1, 2, 3));
    DISPATTRIB filled(&fill, nullptr);
    UDI_RECTANGLE square(&filled, 3000, 3000, 6000, 6000, 0, 0, &frame);
    // Two whole pages follow the failed image. If the image's chunk were still open, these records
    // would land inside it and the pages would not close properly. The end of a page carries no
    // payload.
    for (const UDIMSG_TYPE id : {UDIMSG_RECTANGLE, UDIMSG_ENDPAGE, UDIMSG_RECTANGLE, UDIMSG_ENDPAGE})
        EXPECT_EQ(recorder.ObjectConductor(id, id == UDIMSG_ENDPAGE ? nullptr : &square), UDIRC_OK) << id;
    // The file cannot name an image that it does not hold, so it stays without its index.
    EXPECT_EQ(recorder.Destroy(), UDIRC_WRITEFAILED);
    recording.recorder.reset();
    // Removes the link itself and leaves the file it points to alone.
    std::filesystem::remove(path);
    size_t closedPages = 0;
    // Looks for "page" followed by a nonzero size. A chunk whose size is still zero is not counted
    // as closed, so the count of two shows that both pages were finished in spite of the failure.
    for (size_t at = 0; at + 8 <= bytes.size(); ++at) {
        if (std::string(bytes.begin() + static_cast<ptrdiff_t>(at), bytes.begin() + static_cast<ptrdiff_t>(at) + 4) ==
                "page" &&
            test_riff::U32(bytes, at + 4) > 0)
            ++closedPages;
    }
    EXPECT_EQ(closedPages, 2u);
}

// Sends the same handle twice at different places. The file must hold a single list, while
// playback must still deliver two images with equal pixels.
TEST(ClassicImageRoundTrip, AnImageDrawnTwiceIsStoredOnce) {
    std::vector<uint8_t> bytes;
    UDI_BUDI_PORT_PARAM params = classic_test::ParamsFor(bytes, UDI_BUDI_PORT_PARAM::kCoordinates32);
    auto recorder = std::make_unique<CBUDIRecorder>(params);
    const udi::ImagePtr image = CountingImage(kRasterBGR, 20, 20, 5);
    DISPATTRIB bundle(nullptr, nullptr);
    // The shift moves the second copy clear of the first, so the two messages differ in placement
    // alone.
    for (int32_t shift : {0, 10000}) {
        tagRECT frame{shift, 2000, shift + 2000, 0};
        UDI_IMAGE payload(&bundle, {image.get(), kImageKindOrdinary, &frame, nullptr, nullptr, 0, nullptr}, &frame);
        ASSERT_EQ(recorder->ObjectConductor(UDIMSG_IMAGE, &payload), UDIRC_OK);
    }
    ASSERT_EQ(recorder->Destroy(), UDIRC_OK);
    recorder.reset();
    EXPECT_EQ(ImageLists(bytes), 1u);
    ImageViewer port;
    ASSERT_EQ(classic_test::PlayWhole(bytes, port), UDIRC_OK);
    ASSERT_EQ(port.images.size(), 2u);
    EXPECT_EQ(port.images[0].pixels, port.images[1].pixels);
}

// An image inside a curve is recorded as three steps: add a clip made from the curve, draw the
// image, remove the clip. Both forms are checked for that order and for a clip path whose points
// are those that were sent.
TEST(ClassicImageRoundTrip, AnImageInsideACurveComesBackInsideItsClip) {
    const udi::ImagePtr image = CountingImage(kRasterBGR, 20, 20, 5);
    DISPATTRIB bundle(nullptr, nullptr);
    // Whole thousandths of an inch, which both forms hold exactly.
    tagRECT frame{0, 2540, 2540, 0};
    const UDI_IMAGE picture(&bundle, {image.get(), kImageKindOrdinary, &frame, nullptr, nullptr, 0, nullptr}, &frame);
    // A triangle over the frame. Its coordinates 1270 and 2540 are 5 and 10 times 254, so the
    // short form gives them back without rounding and the points can be compared exactly.
    const std::vector<tagPOINT> points{{0, 0}, {2540, 0}, {1270, 2540}, {0, 0}};
    // One type for each point. Just the number of points is passed along with the two pointers, so
    // the vectors must stay equally long.
    const std::vector<NODETYPE> types{0x00, 0x01, 0x01, 0x09};
    for (const uint32_t form : {UDI_BUDI_PORT_PARAM::kCoordinates16, UDI_BUDI_PORT_PARAM::kCoordinates32}) {
        std::vector<uint8_t> bytes;
        UDI_BUDI_PORT_PARAM params = classic_test::ParamsFor(bytes, form);
        auto recorder = std::make_unique<CBUDIRecorder>(params);
        UDI_POLYCURVEIMAGE inside(picture, {points.data(), types.data(), points.size()});
        // The answer is kept and checked after the recorder has been destroyed, so a refusal does
        // not leave the test with an unfinished recording.
        const UDI_RC answer = recorder->ObjectConductor(UDIMSG_POLYCURVEIMAGE, &inside);
        ASSERT_EQ(recorder->Destroy(), UDIRC_OK);
        recorder.reset();
        ASSERT_EQ(answer, UDIRC_OK);
        ImageViewer port;
        ASSERT_EQ(classic_test::PlayWhole(bytes, port), UDIRC_OK);
        std::vector<UDIMSG_TYPE> drawing;
        // Points into the port's log, which no longer grows once playback has returned, so it
        // stays valid for the checks below.
        const support::RecordedMessage* clip = nullptr;
        for (const auto& message : port.log->messages) {
            if (message.id == UDIMSG_ADDCLIPPINGREGION || message.id == UDIMSG_IMAGE ||
                message.id == UDIMSG_REMOVELASTCLIPPINGREGION)
                drawing.push_back(message.id);
            if (message.id == UDIMSG_ADDCLIPPINGREGION)
                clip = &message;
        }
        // The removal must come after the image. Without it the clip would still hold for whatever
        // follows on the page.
        EXPECT_EQ(drawing,
                  (std::vector<UDIMSG_TYPE>{UDIMSG_ADDCLIPPINGREGION, UDIMSG_IMAGE, UDIMSG_REMOVELASTCLIPPINGREGION}));
        ASSERT_TRUE(clip && clip->region);
        EXPECT_EQ(clip->region->kind, UDIRGN::Kind::Path);
        EXPECT_EQ(clip->clipMode, kClipModeIntersect);
        // The comparison below takes no end for its second range and would read past a shorter
        // list, so equal lengths are required first.
        ASSERT_EQ(clip->points.size(), points.size());
        EXPECT_TRUE(std::equal(points.begin(), points.end(), clip->points.begin(),
                               [](const tagPOINT& a, const tagPOINT& b) { return a.x == b.x && a.y == b.y; }));
        ASSERT_EQ(port.images.size(), 1u);
        EXPECT_EQ(port.images[0].imageRect.right, 2540);
    }
}

/// The codes of the chunks of the first image list, and the kind that each "info" chunk names.
std::vector<std::string> FirstImageList(const std::vector<uint8_t>& bytes) {
    // Puts four bytes together with the lowest first. Each is widened to an unsigned 32-bit value
    // before shifting, so a high top byte cannot run into a sign bit.
    const auto u32 = [&](size_t at) {
        return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
               uint32_t{bytes[at + 3]} << 24;
    };
    for (size_t at = 0; at + 12 <= bytes.size(); ++at) {
        if (std::memcmp(&bytes[at], "LIST", 4) != 0 || std::memcmp(&bytes[at + 8], "imag", 4) != 0)
            continue;
        std::vector<std::string> codes;
        // The size of a list counts from just after the size field, so it includes the four
        // letters "imag". The list ends at `at` + 8 + size and its first chunk begins at `at` +
        // 12.
        const size_t end = at + 8 + u32(at + 4);
        for (size_t chunk = at + 12; chunk + 8 <= end;) {
            std::string code(reinterpret_cast<const char*>(&bytes[chunk]), 4);
            const uint32_t size = u32(chunk + 4);
            // A 32-bit "info" chunk opens with tag 1, its size, and the kind.
            if (code == "info")
                code += std::to_string(bytes[chunk + 8] == 1 ? bytes[chunk + 11] | bytes[chunk + 12] << 8 : -1);
            // After the chunk's eight header bytes come the tag, two bytes of size and then the
            // kind with its low byte first. Bytes 0x10 and 0x00 there give "info16". An "info"
            // chunk that opens with another tag is listed as "info-1", so it cannot pass for a
            // known kind.
            codes.push_back(code);
            // Chunks are padded to an even length, and the pad byte is not part of the stated
            // size. A chunk of 5 bytes takes 8 + 5 + 1 = 14, one of 6 bytes also takes 14.
            chunk += 8 + size + (size & 1);
        }
        return codes;
    }
    return {};
}

// Fixes the order inside the list of a masked image: the picture's description and data, then the
// mask's own description and data. Both descriptions name kind 16.
TEST(ClassicImageRoundTrip, AMaskedImageListHoldsItsPictureAndThenItsMask) {
    std::vector<uint8_t> bytes;
    UDI_BUDI_PORT_PARAM params = classic_test::ParamsFor(bytes, UDI_BUDI_PORT_PARAM::kCoordinates32);
    auto recorder = std::make_unique<CBUDIRecorder>(params);
    const udi::ImagePtr image = CountingImage(kRasterBGR, 6, 6, 5);
    const udi::ImagePtr mask = CountingImage(kRasterMono, 6, 6, 3);
    ASSERT_TRUE(UDIIMGSetMaskFromHPEXIMG(image.get(), mask->baseLevel()->image()));
    DISPATTRIB bundle(nullptr, nullptr);
    tagRECT frame{0, 2000, 2000, 0};
    UDI_IMAGE payload(&bundle, {image.get(), kImageKindOrdinary, &frame, nullptr, nullptr, 0, nullptr}, &frame);
    ASSERT_EQ(recorder->ObjectConductor(UDIMSG_IMAGE, &payload), UDIRC_OK);
    ASSERT_EQ(recorder->Destroy(), UDIRC_OK);
    EXPECT_EQ(FirstImageList(bytes), (std::vector<std::string>{"info16", "data", "info16", "mask"}));
}

/// The codes of the chunks of every image list, in order.
std::vector<std::vector<std::string>> ImageListChunks(const std::vector<uint8_t>& bytes) {
    std::vector<std::vector<std::string>> lists;
    for (size_t at = 0; at + 12 <= bytes.size(); ++at) {
        if (std::memcmp(&bytes[at], "LIST", 4) != 0 || std::memcmp(&bytes[at + 8], "imag", 4) != 0)
            continue;
        // The reference holds until the next list is appended, and it is used only within this
        // turn of the loop.
        std::vector<std::string>& codes = lists.emplace_back();
        const size_t end = at + 8 + test_riff::U32(bytes, at + 4);
        for (size_t chunk = at + 12; chunk + 8 <= end;) {
            codes.emplace_back(reinterpret_cast<const char*>(&bytes[chunk]), 4);
            const uint32_t size = test_riff::U32(bytes, chunk + 4);
            chunk += 8 + size + (size & 1);
        }
    }
    return lists;
}

/// A placement with the drawn part's left-bottom corner at the origin and the matrix taking it along, as players
/// deliver the short form's images.
void MoveCropToOrigin(tagRECT& frame, tagRECT& crop, MATRIX& matrix) {
    // The corner is copied out first because the loop below moves `crop` itself. Reading it from
    // the rectangle during the loop would shift by values that have already changed.
    const int32_t x = crop.left;
    const int32_t y = crop.bottom;
    for (tagRECT* rect : {&frame, &crop})
        *rect = {rect->left - x, rect->top - y, rect->right - x, rect->bottom - y};
    // The shift has to apply before the old matrix so that the image lands where it did. With the
    // crop used below, x is 5080 and y is 2540, and the new origin goes to 5080 + 0.25 * 2540 +
    // 2540 = 8255 across and 2 * 2540 - 1270 = 3810 up, just as the old corner did.
    matrix = matrix * MATRIX{1.0, 0.0, double(x), 0.0, 1.0, double(y)};
}

// The counterpart of the test of the long form. The recorder accepts the masked image but stores
// just its picture, and the placement comes back expressed from the crop's corner, so the
// expectations are moved the same way before they are compared.
TEST(ClassicImageRoundTrip, TheShortFormKeepsEachImagesPixelsAndPlacementButNoMask) {
    using Case = ImageCase;
    const vek::PalettePtr palette(RIPCreatePalette(kPaletteRGB, 16));
    const Case cases[] = {
        {"one bit", kRasterMono, 37, 5, false},     {"grey", kRasterGray, 9, 4, false},
        {"paletted", kRasterPaletted, 6, 3, false}, {"rgb", kRasterBGR, 5, 7, false},
        {"cmyk", kRasterCMYK, 4, 4, false},         {"masked", kRasterBGR, 6, 6, true},
    };
    std::vector<uint8_t> bytes;
    UDI_BUDI_PORT_PARAM params = classic_test::ParamsFor(bytes, UDI_BUDI_PORT_PARAM::kCoordinates16);
    auto recorder = std::make_unique<CBUDIRecorder>(params);
    // These answers are what the stages before the recorder go by: plain and clipped images may
    // arrive as they are, masked ones and soft masks have to be broken up beforehand.
    EXPECT_EQ(recorder->CanDoEffect(kEffectImage, nullptr), 1);
    EXPECT_EQ(recorder->CanDoEffect(kEffectClippedImage, nullptr), 1);
    // The form holds no mask: the stages above compose masked images before they arrive.
    EXPECT_EQ(recorder->CanDoEffect(kEffectMaskedImage, nullptr), 0);
    EXPECT_EQ(recorder->CanDoEffect(kEffectSoftMask, nullptr), 0);
    std::vector<PlayedImage> sent;
    uint8_t seed = 1;
    for (const Case& c : cases) {
        udi::ImagePtr image = CaseImage(c, seed++, palette.get());
        ASSERT_TRUE(image) << c.name;
        TOV_FILL fill(CLR_COLORSPEC::MakeRGB(0, 0, 0));
        DISPATTRIB bundle(&fill, nullptr);
        // Whole thousandths of an inch, which the form holds exactly; given upside down.
        const int32_t right = 254 * (50 + seed);
        tagRECT frame{2540, 0, right, 10160};
        tagRECT crop{5080, 2540, 10160, 7620};
        MATRIX matrix{1.0, 0.25, 2540.0, 0.0, 2.0, -1270.0};
        UDI_IMAGE payload(&bundle, {image.get(), kImageKindOrdinary, &frame, &matrix, &crop, 0, nullptr}, &frame);
        ASSERT_EQ(recorder->ObjectConductor(UDIMSG_IMAGE, &payload), UDIRC_OK) << c.name;
        // Filled in after recording, when the frame and crop have been turned the right way up.
        // The move to the origin needs that, since it takes the crop's bottom as the lower edge.
        // The mask is left out because it is not expected back.
        PlayedImage& expected = sent.emplace_back();
        const auto pixels = vek::RasterBytes(image->baseLevel()->image());
        expected.pixels.assign(pixels.begin(), pixels.end());
        expected.type = c.type;
        expected.imageRect = frame;
        expected.cropRect = crop;
        expected.matrix = matrix;
        MoveCropToOrigin(expected.imageRect, expected.cropRect, expected.matrix);
    }
    ASSERT_EQ(recorder->Destroy(), UDIRC_OK);
    recorder.reset();
    const auto lists = ImageListChunks(bytes);
    ASSERT_EQ(lists.size(), sent.size());
    // Each list holds one description and one data chunk. The masked case must look like the
    // others, with no "mask" chunk left behind.
    for (const auto& list : lists)
        EXPECT_EQ(list, (std::vector<std::string>{"info", "data"}));

    ExpectImagesAsSent(bytes, cases, sent, true);
}

// Two ways to exceed the range are refused, and after each a placement that only looks too far
// must still be accepted. The failure is remembered all the same and answered when the recorder is
// destroyed.
TEST(ClassicImageRoundTrip, TheShortFormRefusesAPlacementBeyondItsCoordinates) {
    struct Case {
        const char* name;
        tagRECT frame;
        MATRIX matrix;
    };
    // The short form counts in steps of 254 units and holds signed 16-bit numbers, whose largest
    // value is 32767. This is the first distance beyond them, 8323072 units.
    constexpr int32_t kFar = 32768 * 254;
    // The first case is too wide in itself. In the second the frame is small, and the matrix
    // carries it out of range, so checking the frame alone would not be enough.
    const Case cases[] = {
        {"frame too wide", {0, 2540, kFar, 0}, {}},
        {"placed too far", {0, 2540, 2540, 0}, {1.0, 0.0, double(kFar), 0.0, 1.0, 0.0}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        UDI_BUDI_PORT_PARAM params = classic_test::ParamsFor(bytes, UDI_BUDI_PORT_PARAM::kCoordinates16);
        auto recorder = std::make_unique<CBUDIRecorder>(params);
        const udi::ImagePtr image = CountingImage(kRasterBGR, 4, 4, 5);
        DISPATTRIB bundle(nullptr, nullptr);
        tagRECT frame = c.frame;
        MATRIX matrix = c.matrix;
        UDI_IMAGE payload(&bundle, {image.get(), kImageKindOrdinary, &frame, &matrix, nullptr, 0, nullptr}, &frame);
        EXPECT_EQ(recorder->ObjectConductor(UDIMSG_IMAGE, &payload), UDIRC_WRITEFAILED) << c.name;
        // A frame the form holds, far from the origin, is moved to it.
        tagRECT near{kFar, 2540, kFar + 2540, 0};
        UDI_IMAGE held(&bundle, {image.get(), kImageKindOrdinary, &near, nullptr, nullptr, 0, nullptr}, &near);
        // Undoes the distance of the frame. Once the frame has been moved to the origin by kFar
        // and the matrix has taken that up, the two shifts cancel to 0, which the form can hold.
        MATRIX back{1.0, 0.0, -double(kFar), 0.0, 1.0, 0.0};
        held.matrix = &back;
        EXPECT_EQ(recorder->ObjectConductor(UDIMSG_IMAGE, &held), UDIRC_OK) << c.name;
        // The accepted image in between does not clear the earlier failure, so a caller that
        // checks only this last answer still learns that something is lacking.
        EXPECT_EQ(recorder->Destroy(), UDIRC_WRITEFAILED) << "the first failure";
        recorder.reset();
        // The refused image leaves no list behind; the one that is counted belongs to the image
        // accepted after it.
        EXPECT_EQ(ImageLists(bytes), 1u) << c.name;
    }
}

// The two refusals differ. An image without a rectangle is a failure to write, while a message
// without an image is answered as not handled.
TEST(ClassicImageRoundTrip, AnImageWithoutPlaceOrPixelsIsRefused) {
    std::vector<uint8_t> bytes;
    UDI_BUDI_PORT_PARAM params = classic_test::ParamsFor(bytes, UDI_BUDI_PORT_PARAM::kCoordinates32);
    auto recorder = std::make_unique<CBUDIRecorder>(params);
    const udi::ImagePtr image = CountingImage(kRasterBGR, 4, 4, 5);
    DISPATTRIB bundle(nullptr, nullptr);
    UDI_IMAGE unplaced(&bundle, {image.get(), kImageKindOrdinary, nullptr, nullptr, nullptr, 0, nullptr}, nullptr);
    EXPECT_EQ(recorder->ObjectConductor(UDIMSG_IMAGE, &unplaced), UDIRC_WRITEFAILED);
    tagRECT frame{0, 2000, 2000, 0};
    UDI_IMAGE empty(&bundle, {nullptr, kImageKindOrdinary, &frame, nullptr, nullptr, 0, nullptr}, &frame);
    EXPECT_EQ(recorder->ObjectConductor(UDIMSG_IMAGE, &empty), UDIRC_NOTHANDLED);
    recorder->Destroy();
}

/// A one-bit tile `width` pixels wide and 3 high as a fill holds it: rows padded to 16 bits, bits counting up.
std::vector<uint8_t> Tile(int32_t width) {
    std::vector<uint8_t> tile;
    // Appends a value with its lowest byte first, so the tile has the same bytes whatever the byte
    // order of the machine.
    const auto u32 = [&](uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            tile.push_back(static_cast<uint8_t>(value >> shift));
    };
    constexpr int32_t kRows = 3;
    u32(40);
    u32(static_cast<uint32_t>(width));
    u32(kRows);
    tile.insert(tile.end(), {1, 0, 1, 0});  // one plane, one bit
    for (int i = 0; i < 5; ++i)
        u32(0);
    u32(2);
    u32(0);
    u32(0x00000000);
    u32(0x00FFFFFF);
    // Rows are rounded up to whole 16-bit words. A width of 8 gives 23 / 16 = 1 word or 2 bytes,
    // 16 also gives 2 bytes, and 40 gives 55 / 16 = 3 words or 6 bytes, one of them padding.
    const size_t rowBytes = static_cast<size_t>((width + 15) / 16 * 2);
    // The padding bytes are filled with the pattern too, so a comparison of the whole tile also
    // notices if they are dropped or cleared.
    for (size_t i = 0; i < rowBytes * kRows; ++i)
        tile.push_back(static_cast<uint8_t>(0x35 + 11 * i));
    return tile;
}

/// A two-colour fill of `tile`, in tiles a hundredth of an inch square, with the tiling flags `flags`.
TOV_FILL TileFill(const std::vector<uint8_t>& tile, uint16_t flags = 0) {
    TOV_FILL fill;
    fill.SetType(TovFillType::MonoBitmap);
    TOV_MONOBMPFILL& bitmap = fill.GetMonoBitmap();
    // The block is released into the fill, and the flag on the next line makes the fill its owner.
    // Both go together: without the flag nobody would free the copy.
    bitmap.bitmap = vek::OwnedBlock::CopyOf(tile).release();
    bitmap.ownsBitmap = true;
    bitmap.tiling.width = 2540;
    bitmap.tiling.height = 2540;
    bitmap.tiling.flags = flags;
    return fill;
}

// Draws three tiles twice in each form and expects three stored lists, six rectangles and tiles
// that match byte for byte, with both colours intact.
TEST(ClassicImageRoundTrip, TwoColourTilesComeBackWithTheirBits) {
    for (const uint32_t form : {UDI_BUDI_PORT_PARAM::kCoordinates16, UDI_BUDI_PORT_PARAM::kCoordinates32}) {
        std::vector<uint8_t> bytes;
        UDI_BUDI_PORT_PARAM params = classic_test::ParamsFor(bytes, form);
        auto recorder = std::make_unique<CBUDIRecorder>(params);
        std::vector<std::vector<uint8_t>> tiles;
        // The widths cover a row with padding in its only word, a row that fills its word and a
        // row of several words.
        for (const int32_t width : {8, 16, 40}) {
            tiles.push_back(Tile(width));
            TOV_FILL fill = TileFill(tiles.back());
            TOV_MONOBMPFILL& bitmap = fill.GetMonoBitmap();
            bitmap.foreground = CLR_COLORSPEC::MakeRGB(200, 0, 0);
            bitmap.background = CLR_COLORSPEC::MakeRGB(0, 0, 90);
            ASSERT_EQ(recorder->CanDoEffect(UDIEFFECT_FILL, &fill), 1);
            DISPATTRIB bundle(&fill, nullptr);
            tagRECT box{0, 25400, 25400, 0};
            // Each tile twice: it is stored once.
            for (int i = 0; i < 2; ++i) {
                UDI_RECTANGLE shape(&bundle, 12700, 12700, 25400, 25400, 0, 0, &box);
                ASSERT_EQ(recorder->ObjectConductor(UDIMSG_RECTANGLE, &shape), UDIRC_OK) << width;
            }
        }
        ASSERT_EQ(recorder->Destroy(), UDIRC_OK);
        recorder.reset();
        EXPECT_EQ(ImageLists(bytes), 3u);

        classic_test::ViewerPort port;
        std::vector<std::vector<uint8_t>> played;
        // Copies the tile while the message is being delivered, so nothing here depends on how
        // long the player keeps its fill. An assertion that fails inside the lambda ends just that
        // call, and the count of six afterwards catches the gap.
        port.script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
            if (id != UDIMSG_RECTANGLE)
                return;
            const TOV_FILL* fill = static_cast<UDI_RECTANGLE*>(payload)->attrib->GetPrimaryFill();
            ASSERT_EQ(fill->GetType(), TovFillType::MonoBitmap);
            const vek::LockedBlock block(fill->GetMonoBitmap().bitmap);
            played.emplace_back(block.bytes().begin(), block.bytes().end());
        };
        ASSERT_EQ(classic_test::PlayWhole(bytes, port), UDIRC_OK);
        ASSERT_EQ(played.size(), 6u);
        // Each tile was drawn twice in a row, so i / 2 leads back to it: plays 0 and 1 belong to
        // the first tile, 4 and 5 to the third.
        for (size_t i = 0; i < played.size(); ++i)
            EXPECT_EQ(played[i], tiles[i / 2]) << form << " " << i;
        const auto rectangles = port.log->Only(UDIMSG_RECTANGLE);
        EXPECT_EQ(rectangles[0].fill->GetMonoBitmap().foreground, CLR_COLORSPEC::MakeRGB(200, 0, 0));
        EXPECT_EQ(rectangles[0].fill->GetMonoBitmap().background, CLR_COLORSPEC::MakeRGB(0, 0, 90));
    }
}

// The shape is answered with a write failure, and no image data may reach the file for it.
TEST(ClassicImageRoundTrip, ATileThatIsNoBitmapOfItsHeaderIsNotStored) {
    for (const uint32_t form : {UDI_BUDI_PORT_PARAM::kCoordinates16, UDI_BUDI_PORT_PARAM::kCoordinates32}) {
        std::vector<uint8_t> bytes;
        UDI_BUDI_PORT_PARAM params = classic_test::ParamsFor(bytes, form);
        auto recorder = std::make_unique<CBUDIRecorder>(params);
        // Forty bytes and more, but a header of another size.
        std::vector<uint8_t> block = Tile(16);
        // The header's size comes first with its low byte leading, so this single byte turns 40
        // into 12 and leaves the rest of the block as it was.
        block[0] = 12;
        TOV_FILL fill = TileFill(block);
        DISPATTRIB bundle(&fill, nullptr);
        tagRECT box{0, 25400, 25400, 0};
        UDI_RECTANGLE shape(&bundle, 12700, 12700, 25400, 25400, 0, 0, &box);
        EXPECT_EQ(recorder->ObjectConductor(UDIMSG_RECTANGLE, &shape), UDIRC_WRITEFAILED) << form;
        recorder->Destroy();
        recorder.reset();
        const auto lists = ImageListChunks(bytes);
        // Whether an empty list remains is left open. What matters is that none of the lists holds
        // a data chunk.
        for (const auto& list : lists)
            EXPECT_EQ(std::ranges::count(list, "data"), 0) << form;
    }
}

// The two forms deal with mirroring differently. The short form stores one doubled tile that
// already contains the mirror image and no longer asks for mirroring. The long form plays back the
// given tile with its flag, though it stores a second tile beside it.
TEST(ClassicImageRoundTrip, ATwoColourTileMirroredOneWayIsStoredWithItsMirrorImage) {
    for (const uint32_t form : {UDI_BUDI_PORT_PARAM::kCoordinates16, UDI_BUDI_PORT_PARAM::kCoordinates32}) {
        SCOPED_TRACE(form);
        const bool form16 = form == UDI_BUDI_PORT_PARAM::kCoordinates16;
        std::vector<uint8_t> bytes;
        UDI_BUDI_PORT_PARAM params = classic_test::ParamsFor(bytes, form);
        auto recorder = std::make_unique<CBUDIRecorder>(params);
        const std::vector<uint8_t> tile = Tile(8);
        TOV_FILL fill = TileFill(tile, TOV_TILING::kMirrorX);
        DISPATTRIB bundle(&fill, nullptr);
        tagRECT box{0, 25400, 25400, 0};
        UDI_RECTANGLE shape(&bundle, 12700, 12700, 25400, 25400, 0, 0, &box);
        ASSERT_EQ(recorder->ObjectConductor(UDIMSG_RECTANGLE, &shape), UDIRC_OK);
        ASSERT_EQ(recorder->Destroy(), UDIRC_OK);
        recorder.reset();
        // The long form keeps the tile as it was given beside the one that holds its mirror image.
        EXPECT_EQ(ImageLists(bytes), form16 ? 1u : 2u);

        classic_test::ViewerPort port;
        std::vector<std::vector<uint8_t>> played;
        port.script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
            if (id != UDIMSG_RECTANGLE)
                return;
            const TOV_FILL* playedFill = static_cast<UDI_RECTANGLE*>(payload)->attrib->GetPrimaryFill();
            ASSERT_EQ(playedFill->GetType(), TovFillType::MonoBitmap);
            const vek::LockedBlock block(playedFill->GetMonoBitmap().bitmap);
            played.emplace_back(block.bytes().begin(), block.bytes().end());
        };
        ASSERT_EQ(classic_test::PlayWhole(bytes, port), UDIRC_OK);
        ASSERT_EQ(played.size(), 1u);
        const auto rectangles = port.log->Only(UDIMSG_RECTANGLE);
        ASSERT_EQ(rectangles.size(), 1u);
        const TOV_TILING& tiling = rectangles[0].fill->GetMonoBitmap().tiling;
        if (form16) {
            // A tile twice as wide, with the mirror image in its right half, that mirrors no more.
            EXPECT_EQ(GFXIsMirroredPattern(&*rectangles[0].fill, false), 0);
            EXPECT_EQ(tiling.width, 2 * 2540);
            // The doubled tile has other dimensions and more bits, so it cannot equal the one that
            // was sent.
            EXPECT_NE(played[0], tile);
        } else {
            // Masking with both directions shows that the one along x is kept and that none along
            // y has been added.
            EXPECT_EQ(tiling.flags & TOV_TILING::kMirrorBoth, TOV_TILING::kMirrorX);
            EXPECT_EQ(played[0], tile);
        }
    }
}

// Sends tiles sized as a share of the shape's box and checks the size after playback: the long
// form returns the percentages unchanged, the short form a share that has been worked out to a
// length and back.
TEST(ClassicImageRoundTrip, TheShortFormSizesARelativeTwoColourTileFromTheShapesBox) {
    // For a box 25400 wide and 50800 high, 50 and 25 percent both give 12700 units, which the
    // player turns back into 50 and 25. With a width of 0 percent both sides fall back to an inch
    // of 254000 units: 254000 / 25400 is 1000 percent and 254000 / 50800 is 500. One missing
    // percentage therefore sets aside the other as well.
    struct Case {
        tagRECT box;
        int32_t widthPercent;
        int32_t heightPercent;
        int32_t width;  ///< as played back from the short form
        int32_t height;
    };
    // The short form stores the tile's size worked out from the shape's box, and the player turns it back into a
    // share of the box. Without a percentage the tile is an inch, ten and five times this box; a box without area
    // keeps the inch as it is.
    const Case cases[] = {
        {{0, 50800, 25400, 0}, 50, 25, 50, 25},
        {{-25400, 0, 0, -50800}, 100, 10, 100, 10},
        {{0, 50800, 25400, 0}, 0, 25, 1000, 500},
        {{0, 0, 25400, 0}, 50, 25, 254000, 254000},
    };
    const std::vector<uint8_t> tile = Tile(8);
    for (const uint32_t form : {UDI_BUDI_PORT_PARAM::kCoordinates16, UDI_BUDI_PORT_PARAM::kCoordinates32}) {
        std::vector<uint8_t> bytes;
        UDI_BUDI_PORT_PARAM params = classic_test::ParamsFor(bytes, form);
        auto recorder = std::make_unique<CBUDIRecorder>(params);
        for (const Case& c : cases) {
            TOV_FILL fill;
            fill.SetType(TovFillType::MonoBitmap);
            TOV_MONOBMPFILL& bitmap = fill.GetMonoBitmap();
            bitmap.bitmap = vek::OwnedBlock::CopyOf(tile).release();
            bitmap.ownsBitmap = true;
            // With the relative flag set below, these two fields hold percentages and not document
            // units.
            bitmap.tiling.width = c.widthPercent;
            bitmap.tiling.height = c.heightPercent;
            bitmap.tiling.flags = TOV_TILING::kRelativeSize;
            DISPATTRIB bundle(&fill, nullptr);
            // A copy, because the message takes a pointer to a box that can be changed, while the
            // table is constant and is read again for the second form.
            tagRECT box = c.box;
            const VekCrv::RectanglePath path = VekCrv::BuildRectangle(c.box);
            UDI_POLYCURVE shape(&bundle, path, &box);
            ASSERT_EQ(recorder->ObjectConductor(UDIMSG_POLYCURVE, &shape), UDIRC_OK);
        }
        ASSERT_EQ(recorder->Destroy(), UDIRC_OK);
        recorder.reset();

        classic_test::ViewerPort port;
        ASSERT_EQ(classic_test::PlayWhole(bytes, port), UDIRC_OK);
        const auto shapes = port.log->Only(UDIMSG_POLYCURVE);
        ASSERT_EQ(shapes.size(), std::size(cases));
        for (size_t i = 0; i < shapes.size(); ++i) {
            SCOPED_TRACE(testing::Message() << form << " " << i);
            ASSERT_TRUE(shapes[i].fill);
            const TOV_TILING& tiling = shapes[i].fill->GetMonoBitmap().tiling;
            // The long form keeps the percentages as they were sent.
            EXPECT_EQ(tiling.width,
                      form == UDI_BUDI_PORT_PARAM::kCoordinates16 ? cases[i].width : cases[i].widthPercent);
            EXPECT_EQ(tiling.height,
                      form == UDI_BUDI_PORT_PARAM::kCoordinates16 ? cases[i].height : cases[i].heightPercent);
        }
    }
}

// Follows the answer to the clip box request while two clips are added and taken away again: none,
// inner, outer, none. Each removal has to bring back the box that held before.
TEST(ClassicImageRoundTrip, TheClipBoxIsThatOfTheInnermostClipInForce) {
    // Stages before the recorder leave out images that lie outside the clip box, so a removed clip must not keep
    // its box.
    std::vector<uint8_t> bytes;
    UDI_BUDI_PORT_PARAM params = classic_test::ParamsFor(bytes, UDI_BUDI_PORT_PARAM::kCoordinates32);
    auto recorder = std::make_unique<CBUDIRecorder>(params);
    tagRECT box{};
    // A return of 0 means that no clip is in force, and the box is then not looked at. A return of
    // 1 means that the box has been filled in.
    EXPECT_EQ(recorder->Request(UDIREQ_GETCLIPBOX, &box, nullptr), 0);
    // The clip messages hold pointers to these regions, so the regions are declared first and
    // outlive them. The inner one lies wholly within the outer, so the expected box is also the
    // overlap of the two.
    UDIRGN outer = UDIRGN::OfRect({0, 2540, 2540, 0});
    UDIRGN inner = UDIRGN::OfRect({100, 200, 300, 0});
    UDI_CLIPPINGREGION outerClip;
    outerClip.region = &outer;
    UDI_CLIPPINGREGION innerClip;
    innerClip.region = &inner;
    ASSERT_EQ(recorder->ObjectConductor(UDIMSG_ADDCLIPPINGREGION, &outerClip), UDIRC_OK);
    ASSERT_EQ(recorder->ObjectConductor(UDIMSG_ADDCLIPPINGREGION, &innerClip), UDIRC_OK);
    EXPECT_EQ(recorder->Request(UDIREQ_GETCLIPBOX, &box, nullptr), 1);
    EXPECT_EQ(box, (tagRECT{100, 200, 300, 0}));
    ASSERT_EQ(recorder->ObjectConductor(UDIMSG_REMOVELASTCLIPPINGREGION, nullptr), UDIRC_OK);
    EXPECT_EQ(recorder->Request(UDIREQ_GETCLIPBOX, &box, nullptr), 1);
    // The outer box must return here. If the inner one stayed, images between the two boxes would
    // be left out although nothing clips them any more.
    EXPECT_EQ(box, (tagRECT{0, 2540, 2540, 0}));
    ASSERT_EQ(recorder->ObjectConductor(UDIMSG_REMOVELASTCLIPPINGREGION, nullptr), UDIRC_OK);
    EXPECT_EQ(recorder->Request(UDIREQ_GETCLIPBOX, &box, nullptr), 0);
    EXPECT_EQ(recorder->Destroy(), UDIRC_OK);
}

/// The stream form of a mesh, which compares two meshes whole.
std::vector<uint8_t> StoredForm(const WCoonsPatchMesh& mesh) {
    // `WriteMesh` allocates the buffer and sets this pointer, which leaves freeing it to the
    // caller.
    unsigned char* buffer = nullptr;
    const int length = WriteMesh(&mesh, buffer, WMesh::kCurrentVersion, {});
    // A length below zero is treated as no bytes at all, so the vector is never built from a range
    // that runs backwards.
    std::vector<uint8_t> bytes(buffer, buffer + std::max(length, 0));
    std::free(buffer);
    return bytes;
}

// The long form stores a mesh with its contour, box and outline. The short form answers that it
// does not handle meshes, which leaves them to the stages before it, and its list then plays
// without one.
TEST(ClassicImageRoundTrip, MeshesComeBackWholeInTheLongFormAndAreLeftToTheStagesBeforeTheShortOne) {
    const WCoonsPatchMesh model = support::MeshOver(support::BoxPath(0, 0, 100000, 50000), {3, 2});
    const tagPOINT contour[] = {{0, 0}, {0, 50000}, {100000, 50000}, {100000, 0}, {0, 0}};
    const NODETYPE types[] = {vek::kClosedStartNode, vek::kLineNode, vek::kLineNode, vek::kLineNode,
                              vek::kClosingLineNode};
    for (const uint32_t form : {UDI_BUDI_PORT_PARAM::kCoordinates16, UDI_BUDI_PORT_PARAM::kCoordinates32}) {
        const bool form16 = form == UDI_BUDI_PORT_PARAM::kCoordinates16;
        std::vector<uint8_t> bytes;
        UDI_BUDI_PORT_PARAM params = classic_test::ParamsFor(bytes, form);
        auto recorder = std::make_unique<CBUDIRecorder>(params);
        EXPECT_EQ(recorder->CanDoEffect(kEffectMesh, nullptr), form16 ? 0 : 1);
        TOV_OUTLINE outline(CLR_COLORSPEC::MakeRGB(0, 0, 0), 254);
        DISPATTRIB bundle(nullptr, &outline);
        tagRECT box{0, 50000, 100000, 0};
        // The patches to draw are derived from the editable model and have their own function to
        // delete them, so the pointer carries that function in place of the usual delete.
        const std::unique_ptr<WCoonsMesh, void (*)(WCoonsMesh*)> render(model.CreateCoonsMesh(false),
                                                                        &WCoonsPatchMesh::DeleteCoonsMesh);
        UDI_MESHOBJECTDATA mesh(&bundle, render.get(), &model, 5, contour, types, &box);
        EXPECT_EQ(recorder->ObjectConductor(UDIMSG_MESHOBJECT, &mesh), form16 ? UDIRC_NOTHANDLED : UDIRC_OK);
        // Without its editable form a mesh cannot be stored.
        UDI_MESHOBJECTDATA patchesOnly(&bundle, render.get(), nullptr, 5, contour, types, &box);
        EXPECT_EQ(recorder->ObjectConductor(UDIMSG_MESHOBJECT, &patchesOnly), UDIRC_NOTHANDLED);
        // Succeeds although messages were answered as not handled. Unlike a write failure, such an
        // answer leaves the recording sound.
        ASSERT_EQ(recorder->Destroy(), UDIRC_OK);
        recorder.reset();

        classic_test::ViewerPort port;
        std::vector<std::vector<uint8_t>> played;
        port.script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
            // The payload arrives as an untyped pointer to the message's base type, so it is cast
            // to that first. Only then can the dynamic cast find out whether the player sent the
            // richer type that carries the model.
            const auto* drawing = id == UDIMSG_MESHOBJECT
                                      ? dynamic_cast<const CMeshDrawing*>(static_cast<UDI_MESHOBJECTDATA*>(payload))
                                      : nullptr;
            if (drawing && drawing->model)
                played.push_back(StoredForm(*drawing->model));
        };
        ASSERT_EQ(classic_test::PlayWhole(bytes, port), UDIRC_OK);
        const auto meshes = port.log->Only(UDIMSG_MESHOBJECT);
        ASSERT_EQ(meshes.size(), form16 ? 0u : 1u);
        // The short form has no mesh to compare, and the checks below would index an empty list.
        if (form16)
            continue;
        ASSERT_EQ(played.size(), 1u);
        EXPECT_EQ(played[0], StoredForm(model));
        EXPECT_EQ(meshes[0].points, std::vector<tagPOINT>(std::begin(contour), std::end(contour)));
        EXPECT_EQ(meshes[0].box, box);
        ASSERT_TRUE(meshes[0].outline);
        EXPECT_EQ(meshes[0].outline->width, 254);
    }
}

/// Document units near `pixels` that the short form holds exactly: whole thousandths of an inch.
int32_t Held(double pixels) {
    constexpr double kUnit = budi::kUnitsPerCoordinate16;
    // Rounds to the nearest whole unit and scales back. With a unit of 254, a length of 1000 is
    // 3.94 units, which becomes 4 and so 1016.
    return static_cast<int32_t>(std::lround(support::PixelGrid::Length(pixels) / kUnit) * kUnit);
}

// The parameters come as left, bottom, right, top, whereas the rectangle stores its top before its
// right and bottom, so the order changes here.
tagRECT HeldRect(double left, double bottom, double right, double top) {
    return {Held(left), Held(top), Held(right), Held(bottom)};
}

/// Images of every kind, cropped, turned and inside a curve, sent through the whole chain of `port`; with `masked`
/// a masked image instead.
void DrawImages(IUDI& port, bool masked = false) {
    const vek::PalettePtr palette(RIPCreatePalette(kPaletteRGB, 16));
    // Positions are in pixels and mark the lower left corner of a frame 16 pixels square.
    struct Placed {
        R_IMG_ENUM type;
        double left;
        double bottom;
        bool turned;
        bool cropped;
        bool inCurve;
    };
    // The six images stand in a grid of three by two. Columns begin at 2, 22 and 42 and rows at 2
    // and 26, so with 16 pixels each there is a gap between frames and the last column ends at 58,
    // inside a picture 64 wide. Each image has at most one special feature, which makes a mismatch
    // easy to place.
    const std::vector<Placed> images =
        masked ? std::vector<Placed>{{kRasterBGR, 22, 16, false, false, false}}
               : std::vector<Placed>{
                     {kRasterGray, 2, 2, false, false, false},   {kRasterPaletted, 22, 2, false, false, true},
                     {kRasterBGR, 42, 2, false, true, false},    {kRasterCMYK, 2, 26, true, false, false},
                     {kRasterMono, 22, 26, false, false, false}, {kRasterBGR, 42, 26, false, false, false}};
    uint8_t seed = 11;
    for (const Placed& placed : images) {
        const udi::ImagePtr image = CountingImage(placed.type, 4, 4, seed++, palette.get());
        if (masked) {
            const udi::ImagePtr mask = CountingImage(kRasterMono, 4, 4, 0x5A);
            ASSERT_TRUE(UDIIMGSetMaskFromHPEXIMG(image.get(), mask->baseLevel()->image()));
        }
        TOV_FILL fill(CLR_COLORSPEC::MakeRGB(200, 30, 30));
        DISPATTRIB bundle(&fill, nullptr);
        const double left = placed.left;
        const double bottom = placed.bottom;
        tagRECT frame = HeldRect(left, bottom, left + 16, bottom + 16);
        // The cropped image shows the middle half of its width and the upper three quarters of its
        // height. The others use the whole frame as their crop.
        tagRECT crop = placed.cropped ? HeldRect(left + 4, bottom + 4, left + 12, bottom + 16) : frame;
        MATRIX matrix;
        if (placed.turned) {
            // A tenth of a turn about the image's centre.
            const double c = std::cos(0.2 * M_PI);
            const double s = std::sin(0.2 * M_PI);
            const double x = Held(left + 8);
            const double y = Held(bottom + 8);
            // The shifts are chosen so that the centre stays put: c * x - s * y plus the first
            // shift gives x again, and s * x + c * y plus the second gives y.
            matrix = MATRIX{c, -s, x - c * x + s * y, s, c, y - s * x - c * y};
        }
        UDI_IMAGE payload(&bundle, {image.get(), kImageKindOrdinary, &frame, &matrix, &crop, 0, nullptr}, &frame);
        if (!placed.inCurve) {
            ASSERT_EQ(port.ObjectConductor(UDIMSG_IMAGE, &payload), UDIRC_OK);
            continue;
        }
        // A triangle on the lower edge of the frame with its tip in the middle of the upper edge.
        // The points are rounded like the frame, so the two still fit together in the short form.
        const std::vector<tagPOINT> points{{Held(left), Held(bottom)},
                                           {Held(left + 16), Held(bottom)},
                                           {Held(left + 8), Held(bottom + 16)},
                                           {Held(left), Held(bottom)}};
        const std::vector<NODETYPE> types{0x00, 0x01, 0x01, 0x09};
        UDI_POLYCURVEIMAGE inside(payload, {points.data(), types.data(), points.size()});
        ASSERT_EQ(port.ObjectConductor(UDIMSG_POLYCURVEIMAGE, &inside), UDIRC_OK);
    }
}

/// What a classic list of `form` that `DrawImages` was recorded into shows when played into the Skia port;
/// `bytes` receives the list.
support::Picture ImagesPlayedBack(uint32_t form, bool masked, std::vector<uint8_t>& bytes) {
    // `bytes` is passed into the parameters and written during the recording, so the caller's
    // vector is complete once the port has been destroyed.
    UDI_BUDI_PORT_PARAM params = classic_test::ParamsFor(bytes, form);
    // Created through the library's own entry point and not as a bare recorder, so the stages that
    // prepare unsupported effects take part. The masked image depends on them.
    IUDI* recorder = UDICreatePort(UDIPORT_RECORDER, &params, {});
    // The function returns a picture, so it cannot use a fatal assertion. It notes the failure and
    // returns an empty picture instead.
    EXPECT_NE(recorder, nullptr);
    if (!recorder)
        return {};
    DrawImages(*recorder, masked);
    // Destroying the port finishes the list, so this has to come before playback.
    EXPECT_EQ(UDIDestroyPort(recorder), UDIRC_OK);
    support::SkiaPort played(64, 48);
    classic_test::PlayBack(bytes, *played.get());
    return played.Pixels();
}

// Compares in two steps: the long form with drawing directly, then the short form with the long
// one. A failure in the second step alone points to the short form.
TEST(ClassicImageRoundTrip, ImagesThroughTheShortFormShowWhereTheyShowThroughTheLongForm) {
    // The engine has to be running before any port is created. The two calls at the end of the
    // test take it down again.
    ASSERT_EQ(UDIInitialize(1), 1);
    support::SkiaPort direct(64, 48);
    DrawImages(*direct.get());
    // Makes sure that something is on the picture, since blank pictures would match one another
    // and the comparisons below would prove nothing.
    ASSERT_GT(support::CoveredArea(direct.Pixels()), 700) << "the images are drawn";
    std::vector<uint8_t> bytes32;
    std::vector<uint8_t> bytes16;
    const support::Picture long32 = ImagesPlayedBack(UDI_BUDI_PORT_PARAM::kCoordinates32, false, bytes32);
    const support::Picture short16 = ImagesPlayedBack(UDI_BUDI_PORT_PARAM::kCoordinates16, false, bytes16);
    EXPECT_TRUE(support::PicturesMatch(long32, direct.Pixels(), {.levels = 2, .radius = 0, .outliers = 0}));
    EXPECT_TRUE(support::PicturesMatch(short16, long32, {.levels = 2, .radius = 0, .outliers = 0}));
    // One list for each of the six images, so cropping, turning and clipping are recorded without
    // splitting an image or storing it twice.
    EXPECT_EQ(ImageLists(bytes16), 6u);

    // The form holds no mask: the stages above break a masked image into what it can hold, images without masks.
    std::vector<uint8_t> masked;
    const support::Picture maskedPicture = ImagesPlayedBack(UDI_BUDI_PORT_PARAM::kCoordinates16, true, masked);
    EXPECT_GT(support::CoveredArea(maskedPicture), 40);
    // The frame covers 16 * 16 = 256 pixels. Reaching that number would mean that the mask had
    // been dropped and the whole picture drawn.
    EXPECT_LT(support::CoveredArea(maskedPicture), 256) << "the mask leaves parts out";
    const auto lists = ImageListChunks(masked);
    // The loop below would pass without checking anything if there were no lists.
    EXPECT_FALSE(lists.empty());
    for (const auto& list : lists)
        EXPECT_EQ(list, (std::vector<std::string>{"info", "data"}));
    UDIShutdown();
    TOVShutDownGraphicsEngine();
}

}  // namespace
