// Images placed by classic display lists of both widths.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "displaylist/play/classic_file.h"
#include "displaylist/play/play_support.h"
#include "displaylist/play/player.h"
#include "support/meshes.h"
#include "support/path_oracle.h"
#include "support/recording_port.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/image/create.h"
#include "vekgfx/image/raster_record.h"
#include "vekgfx/mesh/mesh_drawing.h"
#include "vekgfx/mesh/patch_mesh.h"
#include "vekplatform/color/color_archive.h"
#include "vekplatform/io/stream.h"
#include "vekplatform/io/temp_file.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/text/encoding.h"

namespace {

using classic_test::Bytes;
using classic_test::ClassicFile;
using classic_test::Commands;

/// A colour image without a resolution, 3 by 2 unless said otherwise, as the raster record of the image library.
std::vector<uint8_t> RasterRecord(int32_t width = 3, int32_t height = 2) {
    // Both dimensions go to the image library as they stand, and the two zeros after them leave
    // the resolution unset; several tests below depend on the player filling it in.
    const udi::ImagePtr image(UDIIMGCreate(kRasterBGR, nullptr, width, height, 0, 0));
    // An EXPECT rather than an ASSERT, because a failing ASSERT returns without a value and so
    // compiles only in functions that return void.
    EXPECT_TRUE(image);
    _RIMAGE* raster = image->baseLevel()->image();
    const std::span<uint8_t> pixels{RIPGetImageDataPtr(raster), RIPGetDataSize(raster)};
    // Multiplying by 17, an odd number, gives 256 different byte values before they repeat, so all
    // bytes of the small default raster differ. Padding bytes at the row ends are filled too. Byte
    // 5 becomes 85; byte 16 becomes 272, cut to 16.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(17 * i);
    std::vector<uint8_t> bytes;
    TamUtils::Stream stream = TamUtils::MemStream::CreateOnRef(bytes);
    UDIIMG_IOState io;
    io.handle = stream.Get();
    io.write = &UDII_StreamWrite;
    EXPECT_TRUE(UDII_WriteImageRecord(raster, &io));
    return bytes;
}

/// An "imag" list whose "info" chunk states `kind` and `size` and whose "data" chunk holds `data` as it stands; with
/// `emptyMask` it ends with the "info" chunk of a mask of no bytes, which fails the image.
std::vector<uint8_t> ImageList(bool wide, uint16_t kind, uint32_t size, const std::vector<uint8_t>& data,
                               bool emptyMask = false) {
    // The list is always least significant byte first, the default of `Bytes`, so it belongs in
    // files of that order. Its first four bytes name the list type; the "LIST" id and size around
    // it come later from `ClassicFile`.
    Bytes list;
    list.Text("imag");
    Bytes info;
    if (wide) {
        // The same four values stand bare in the 16-bit form and inside tag 1 in the 32-bit form.
        // Their 12 bytes make a tag of 15 with its header, and the end mark brings the chunk to
        // 16.
        Commands::Tag(info, 1, [&](Bytes& t) { t.StoredU16(kind).StoredU16(0).StoredU32(size).StoredU32(0); });
        Commands::EndTags(info);
    } else {
        info.U16(kind).U16(0).U32(size).U32(0);
    }
    // "info" has to come before "data". The size written for a chunk leaves out the pad byte: a
    // body of 9 bytes states 9 and takes up 10. `size` in the "info" chunk is the caller's claim
    // and is not checked against `data` here, which lets tests state a wrong one.
    for (const auto& [name, body] : {std::pair{"info", info.data}, std::pair{"data", data}}) {
        list.Text(name).U32(static_cast<uint32_t>(body.size())).Append(body);
        if (body.size() % 2 == 1)
            list.U8(0);
    }
    if (emptyMask) {
        Bytes mask;
        Commands::Tag(mask, 1, [&](Bytes& t) { t.StoredU16(kind).StoredU16(0).StoredU32(0).StoredU32(0); });
        Commands::EndTags(mask);
        list.Text("info").U32(static_cast<uint32_t>(mask.size())).Append(mask.data).U8(0);
    }
    return list.data;
}

/// What an image file holds beyond its one image.
struct ImageFileExtras {
    bool emptyMask = false;                       ///< the image's list ends with an empty mask
    std::vector<uint8_t> tagsBeforeImage;         ///< 32-bit tags written before the image's stream
    std::vector<std::vector<uint8_t>> moreLists;  ///< further lists after the image's own
};

/// A file with one image list holding `record`, then the `extras`' lists, and a page whose commands `draw` writes.
std::vector<uint8_t> ImageFile(bool wide, const std::vector<uint8_t>& record, uint16_t infoKind,
                               const std::function<void(Commands&)>& draw, const ImageFileExtras& extras = {}) {
    ClassicFile file(wide ? ClassicFile::kWide : ClassicFile::kNarrow);
    Bytes data;
    // In the 32-bit form the raster is itself a tagged stream: id 2, a 32-bit size that counts its
    // own 5 header bytes, the record, then the end mark 255. `Commands::Tag` cannot write it,
    // since its size field has 16 bits and an image may be larger than 65535 bytes. Extra tags go
    // in front of the stream.
    if (wide)
        data.Append(extras.tagsBeforeImage)
            .U8(2)
            .StoredU32(static_cast<uint32_t>(5 + record.size()))
            .Append(record)
            .U8(255);
    else
        data.Append(record);
    // The stated size is that of the record alone, without the tag bytes that the 32-bit form puts
    // around it.
    file.ReferenceList(0, "LIST",
                       ImageList(wide, infoKind, static_cast<uint32_t>(record.size()), data.data, extras.emptyMask));
    for (const std::vector<uint8_t>& list : extras.moreLists)
        file.ReferenceList(0, "LIST", list);
    const size_t lists = 1 + extras.moreLists.size();
    // The index of image files needs the offsets of the lists, which are unknown until the file
    // has been laid out. An empty body holds its place for now. It must be added after the image
    // lists: then filling it in later moves none of them, and its own position among the lists is
    // `lists`.
    file.ReferenceList(8, "ixef", {});
    file.Page([&](Commands& page) {
        page.BeginPage({0, 100, 100, 0});
        draw(page);
        page.EndPage();
    });
    // A first layout whose bytes are thrown away; it is run so that `ListBody` knows its offsets.
    // The second call to `Bytes` builds the same layout again with the finished index.
    file.Bytes();
    Bytes index;
    index.U16(static_cast<uint16_t>(lists));
    // `ListBody` points past the 8 bytes of chunk id and size, so taking 8 off gives the start of
    // the "LIST" chunk. The leading 6 of a 32-bit entry counts the offset and the use count after
    // it (4 + 2), not itself. The use count starts at 1.
    for (size_t i = 0; i < lists; ++i) {
        if (wide)
            index.U16(6).StoredU32(file.ListBody(i) - 8).StoredU16(1);
        else
            index.U32(file.ListBody(i) - 8).U16(1);
    }
    file.SetListBody(lists, index.data);
    return file.Bytes();
}

/// An image record of image `number` with the image file `file`, placed in a box 300 by 200 document units wide; in
/// the 32-bit form with an overprint byte when `overprint` is 0 or above.
void DrawImage(Commands& page, bool wide, uint16_t number, uint16_t file = 0, int overprint = -1) {
    // `number` and `file` count the file's image lists from 1, and 0 names none. With one entry in
    // `moreLists`, 1 is the image, 2 is the extra list and 3 lies beyond the table.
    page.Command(69, [&](Bytes& b) {
        const auto coords = [&](Bytes& t, std::initializer_list<int32_t> values) {
            for (int32_t v : values)
                wide ? (void)t.I32(v) : (void)t.I16(static_cast<int16_t>(v));
        };
        // Coordinates are in the file's own unit, which differs between the forms, so the box is
        // written as 3 by 2 here and as 300 by 200 below. The two rectangles are the same, and the
        // 1 after them stands without matrix numbers, unlike the 2 in `PlacedResolutions`, which
        // six numbers follow.
        if (!wide) {
            b.U8(0);
            coords(b, {0, 2, 3, 0, 0, 2, 3, 0});
            b.U16(1).U16(kImageKindOrdinary).U16(number).U16(file);
            return;
        }
        Commands::Tag(b, 1, [](Bytes& t) { t.U8(0); });
        Commands::Tag(b, 2, [&](Bytes& t) {
            coords(t, {0, 200, 300, 0, 0, 200, 300, 0});
            t.U16(1);
            // These three are least significant byte first whatever the order of the file, while
            // the coordinates before them follow the file's order. Both must stay in one tag.
            t.StoredU16(kImageKindOrdinary).StoredU16(number).StoredU16(file);
        });
        Commands::Tag(b, 3, [](Bytes& t) { t.U16(9); });
        // A missing tag and a tag holding 0 are different records, which is why the parameter has
        // -1 for "not stated" beside 0 and 1.
        if (overprint >= 0)
            Commands::Tag(b, 5, [&](Bytes& t) { t.U8(static_cast<uint8_t>(overprint)); });
        Commands::EndTags(b);
    });
}

TEST(ClassicImages, ImagesAreReadOnceAndDrawnWithTheirPixels) {
    const std::vector<uint8_t> record = RasterRecord();
    for (const bool wide : {false, true}) {
        const std::vector<uint8_t> bytes = ImageFile(wide, record, 16, [&](Commands& page) {
            DrawImage(page, wide, 1);
            DrawImage(page, wide, 1);
            DrawImage(page, wide, 0);  // no image: fails
        });
        // The player is held here instead of going through `PlayWhole`, because the checks after
        // playing look into its tables and at image handles that were collected without taking a
        // reference. It has to stay alive until they are done.
        auto player = std::make_unique<CBUDIPlayer>(TamUtils::MemStream::Create(bytes), nullptr, BUDIMapFontsMode{});
        ASSERT_TRUE(player->IsOpen()) << wide;
        classic_test::ViewerPort port;
        std::vector<UDIIMG*> images;
        std::vector<std::vector<uint8_t>> pixels;
        std::vector<uint32_t> resolutions;
        std::vector<uint32_t> kinds;
        port.script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
            if (id != UDIMSG_IMAGE)
                return;
            // The cast is valid only after the check of `id`, since the type behind `payload`
            // depends on the message.
            const auto* drawn = static_cast<UDI_IMAGE*>(payload);
            images.push_back(drawn->image);
            kinds.push_back(drawn->kind);
            _RIMAGE* raster = drawn->image->baseLevel()->image();
            // The pixels are copied while the message is being handled, so the later comparison
            // shows what was drawn and not what the raster holds afterwards.
            pixels.emplace_back(RIPGetImageDataPtr(raster), RIPGetImageDataPtr(raster) + RIPGetDataSize(raster));
            resolutions.push_back(RIPGetHRes(raster));
        };
        ASSERT_EQ(player->PlayFile(&port), UDIRC_OK);
        ASSERT_EQ(images.size(), 2u) << wide;
        EXPECT_EQ(images[0], images[1]) << "one handle, read once";
        EXPECT_EQ(UDIIMGGetRefCount(images[0]), 1) << "the records gave their references back";
        EXPECT_EQ(kinds[0], uint32_t{kImageKindOrdinary});
        ASSERT_EQ(pixels[0].size(), 24u) << "two rows of three pixels, padded to 32 bits";
        // One byte from each row: byte 5 ends the second pixel of the first row, and byte 13 is
        // the second byte of the second row, which starts at 12. The expected values 85 and 221
        // fit in a byte, so they need no cutting.
        EXPECT_EQ(pixels[0][5], 5 * 17);
        EXPECT_EQ(pixels[0][13], 13 * 17);
        // An image without a resolution gets the one of its placement.
        EXPECT_NE(resolutions[0], 0u);
        // The count is 1 from the index plus 2 for the records that were drawn. The third record,
        // with image number 0, adds nothing.
        EXPECT_EQ(player->GetTables().files.GetEntry(0)->useCount, 3) << "the index's count, and one for each record";
    }
}

TEST(ClassicImages, NarrowPlacementsAtTheEndsOfTheRangeAreMovedWithoutOverflow) {
    std::vector<uint8_t> bytes = ImageFile(false, RasterRecord(), 16, [](Commands& page) {
        // The record is written by hand because `DrawImage` has a fixed box. The first four values
        // put the whole first rectangle at 32767, the largest 16-bit coordinate; the second
        // rectangle also reaches the smallest.
        page.Command(69, [](Bytes& b) {
            b.U8(0);
            for (int16_t v : {32767, 32767, 32767, 32767, -32768, 2, 3, -32768})
                b.I16(v);
            b.U16(1).U16(kImageKindOrdinary).U16(1).U16(0);
        });
    });
    // A unit of a thousand inches takes the coordinates to the ends of their range.
    const double thousandth = 0.001;
    const double thousand = 1000.0;
    // The unit is found by its eight bytes. The header comes before the pages, so the first match
    // is the header's. The new value has the same length, so no offset or chunk size changes. Both
    // numbers are taken as they lie in memory, which matches the file on a machine that stores the
    // least significant byte first.
    const auto unit = std::search(bytes.begin(), bytes.end(), reinterpret_cast<const uint8_t*>(&thousandth),
                                  reinterpret_cast<const uint8_t*>(&thousandth) + sizeof(thousandth));
    ASSERT_NE(unit, bytes.end());
    std::memcpy(&*unit, &thousand, sizeof(thousand));
    classic_test::ViewerPort port;
    std::vector<tagRECT> placed;
    port.script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        if (id == UDIMSG_IMAGE)
            placed.push_back(*static_cast<UDI_IMAGE*>(payload)->imageRect);
    };
    ASSERT_EQ(classic_test::PlayWhole(bytes, port), UDIRC_OK);
    // A thousandth of an inch is 254 document units, so a unit of a thousand inches is
    // 254,000,000. Nine such units already pass the 2,147,483,647 of an `int32_t`, and the left
    // edge lies at 32767 of them. The record must still be drawn, with its edge at the limit.
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].left, std::numeric_limits<int32_t>::max()) << "held to the range";
}

/// The horizontal and vertical resolutions that an image without one is drawn with, placed by `placement` from a
/// rectangle of 300 by 200 units in a 32-bit file.
std::vector<std::pair<uint32_t, uint32_t>> PlacedResolutions(const MATRIX& placement) {
    // The raster stays at 3 by 2 pixels and the rectangle at 300 by 200, so the matrix alone
    // decides the result. One pair is returned for each image message, which lets callers also see
    // that exactly one image was drawn.
    const std::vector<uint8_t> bytes = ImageFile(true, RasterRecord(), 16, [&](Commands& page) {
        page.Command(69, [&](Bytes& b) {
            Commands::Tag(b, 1, [](Bytes& t) { t.U8(0); });
            Commands::Tag(b, 2, [&](Bytes& t) {
                for (int32_t v : {0, 200, 300, 0, 0, 200, 300, 0})
                    t.I32(v);
                const MATRIX& m = placement;
                // The file has the matrix as m11, m21, m12, m22, dx, dy. This is not the order in
                // which the tests brace a `MATRIX`, where the second scale is the fifth value, so
                // the members are written by name.
                t.U16(2).F64(m.m11).F64(m.m21).F64(m.m12).F64(m.m22).F64(m.dx).F64(m.dy);
                t.StoredU16(kImageKindOrdinary).StoredU16(1).StoredU16(0);
            });
            Commands::EndTags(b);
        });
    });
    classic_test::ViewerPort port;
    std::vector<std::pair<uint32_t, uint32_t>> resolutions;
    port.script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        if (id == UDIMSG_IMAGE) {
            const _RIMAGE* raster = static_cast<UDI_IMAGE*>(payload)->image->baseLevel()->image();
            resolutions.emplace_back(RIPGetHRes(raster), RIPGetVRes(raster));
        }
    };
    EXPECT_EQ(classic_test::PlayWhole(bytes, port), UDIRC_OK);
    return resolutions;
}

TEST(ClassicImages, AnImageOfAnUnboundedTransformKeepsItsResolution) {
    // The value stands in m11, so the placed width is not a finite number and the horizontal
    // resolution must stay at 0. The vertical scale is an ordinary 1, and its result is left
    // unchecked.
    for (const double value : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        const auto resolutions = PlacedResolutions({value, 0, 0, 0, 1, 0});
        ASSERT_EQ(resolutions.size(), 1u) << value;
        EXPECT_EQ(resolutions[0].first, 0u) << value;
    }
}

// The placed size is taken between the rectangle's left-top and right-bottom corners, so a sheared placement counts
// the shear against the width or the height.
TEST(ClassicImages, AnImageWithoutResolutionTakesItFromItsPlacedCorners) {
    struct Case {
        const char* name;
        MATRIX placement;  ///< 10000 times larger, sheared or not
        uint32_t horizontal, vertical;
    };
    // The corners are (0, 200) and (300, 0). Scaled by 10000 they lie 3,000,000 by 2,000,000
    // apart, and 3 by 2 pixels over that give 1,000,000 both ways. A shear along x makes the width
    // (300 - 200) * 10000 = 1,000,000, a third, so the horizontal resolution triples. A shear
    // along y halves the height and doubles the vertical one. In the same proportion an unscaled
    // box would ask for 10,000,000,000, more than a `uint32_t` holds.
    const Case cases[] = {
        {"scaled", {1e4, 0, 0, 0, 1e4, 0}, 1'000'000, 1'000'000},
        {"sheared along x", {1e4, 1e4, 0, 0, 1e4, 0}, 3'000'000, 1'000'000},
        {"sheared along y", {1e4, 0, 0, 1e4, 1e4, 0}, 1'000'000, 2'000'000},
    };
    for (const Case& c : cases)
        EXPECT_THAT(PlacedResolutions(c.placement), ::testing::ElementsAre(std::pair(c.horizontal, c.vertical)))
            << c.name;
}

TEST(ClassicImages, AnOverprintHoldsForItsOwnRecordOnly) {
    // Every record draws the one handle of the image table.
    const std::vector<uint8_t> bytes = ImageFile(true, RasterRecord(), 16, [&](Commands& page) {
        // The order matters: both records without an overprint follow one that sets it, once with
        // the tag missing and once with the tag holding 0. A flag left on the shared handle would
        // show in the second or the fourth message.
        DrawImage(page, true, 1, 0, 1);
        DrawImage(page, true, 1);
        DrawImage(page, true, 1, 0, 1);
        DrawImage(page, true, 1, 0, 0);
    });
    classic_test::ViewerPort port;
    std::vector<bool> overprints;
    port.script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        // The flag must be read during the message. All four records share one handle, so after
        // playing it could show one state at most.
        if (id == UDIMSG_IMAGE)
            overprints.push_back((static_cast<UDI_IMAGE*>(payload)->image->flags & kImageOverprint) != 0);
    };
    ASSERT_EQ(classic_test::PlayWhole(bytes, port), UDIRC_OK);
    EXPECT_THAT(overprints, ::testing::ElementsAre(true, false, true, false));
}

TEST(ClassicImages, AnImageWhosePlatesDoNotLoadFails) {
    // Tag 7 goes in front of the image's stream, so the image itself is whole and the tag is what
    // makes it fail.
    Bytes plates;
    Commands::Tag(plates, 7, [](Bytes& t) { t.U32(0xFFFFFFFF).U32(0xFFFFFFFF); });
    const std::vector<uint8_t> bytes = ImageFile(
        true, RasterRecord(), 16, [&](Commands& page) { DrawImage(page, true, 1); }, {.tagsBeforeImage = plates.data});
    classic_test::ViewerPort port;
    // A record that fails does not end the playing: the result is still OK, and the failure shows
    // as a missing image message.
    ASSERT_EQ(classic_test::PlayWhole(bytes, port), UDIRC_OK);
    EXPECT_TRUE(port.log->Only(UDIMSG_IMAGE).empty());
}

TEST(ClassicImages, AnImageThatCannotBeReadIsNotReadAgain) {
    constexpr int kRecords = 20;
    // The raster is 200 by 200 so that reading it weighs in the count: 600 bytes a row, 120,000
    // pixel bytes in all. With the small default raster, repeated reads would be hard to tell from
    // the reading of the rest of the file.
    const std::vector<uint8_t> bytes = ImageFile(true, RasterRecord(200, 200), 16,
                                                 [&](Commands& page) {
                                                     for (int i = 0; i < kRecords; ++i)
                                                         DrawImage(page, true, 1);
                                                 },
                                                 {.emptyMask = true});
    classic_test::ViewerPort port;
    const uint64_t read = classic_test::BytesReadPlaying(bytes, port);
    EXPECT_TRUE(port.log->Only(UDIMSG_IMAGE).empty());
    // Twice the file's size leaves room for one full reading of the image on top of the other
    // reading, but not for twenty.
    EXPECT_LT(read, 2 * bytes.size()) << "the image is read once, not for each of the " << kRecords << " records";
}

TEST(ClassicImages, ImageListsOfKindsThatTheFormDoesNotHoldFail) {
    const std::vector<uint8_t> record = RasterRecord();
    struct Case {
        bool wide;
        uint16_t kind;
    };
    // The first three cases have a sound record under a kind that its form does not take. In the
    // last the kind is the one the other tests draw with, so the failure has to come from the
    // record.
    for (const Case& c : {Case{false, 64}, Case{true, 8}, Case{true, 32}, Case{false, 16}}) {
        std::vector<uint8_t> damaged = record;
        // `ImageFile` takes the stated size from the record it is given, so the list says 10 and
        // holds 10. The sizes agree, and the cut shows only when the record is read.
        if (c.kind == 16 && !c.wide)
            damaged.resize(10);  // a record cut inside its header
        const std::vector<uint8_t> bytes =
            ImageFile(c.wide, damaged, c.kind, [&](Commands& page) { DrawImage(page, c.wide, 1); });
        classic_test::ViewerPort port;
        ASSERT_EQ(classic_test::PlayWhole(bytes, port), UDIRC_OK);
        EXPECT_TRUE(port.log->Only(UDIMSG_IMAGE).empty()) << c.wide << " " << c.kind;
    }
}

}  // namespace

namespace {

/// A 32-bit mesh record of `mesh`, with the mark of its stand-ins when `standIns`.
void MeshObject(Commands& page, const std::vector<uint8_t>& mesh, bool standIns) {
    // The outline in tag 2 is a count of points, the points, and then one byte for each point,
    // three of each here.
    page.Command(96, [&](Bytes& b) {
        Commands::Tag(b, 1, [](Bytes& t) { t.U8(0); });
        Commands::Tag(b, 2, [](Bytes& t) {
            t.U16(3);
            for (int32_t v : {0, 0, 100, 0, 100, 100})
                t.I32(v);
            t.U8(0).U8(1).U8(9);
        });
        // The mesh carries its own 32-bit length in front. It must stay small all the same: the
        // tag's size has 16 bits, and the size of the whole command is a signed 16-bit number, so
        // everything together has to stay within 32767 bytes.
        Commands::Tag(b, 3, [&](Bytes& t) { t.U32(static_cast<uint32_t>(mesh.size())).Append(mesh); });
        // The mark is the presence of the tag; it has no content and takes up just its three
        // header bytes.
        if (standIns)
            Commands::Tag(b, 4, [](Bytes&) {});
        Commands::Tag(b, 5, [](Bytes& t) { t.I32(0).I32(100).I32(100).I32(0); });
        Commands::EndTags(b);
    });
}

void PolyCurve(Commands& page) {
    page.Command(67, [](Bytes& b) {
        Commands::Tag(b, 1, [](Bytes& t) { t.U8(0); });
        Commands::Tag(b, 2, [](Bytes& t) { t.U16(2).I32(0).I32(0).I32(10).I32(10).U8(0).U8(1); });
        Commands::Tag(b, 3, [](Bytes& t) { t.I32(0).I32(10).I32(10).I32(0); });
        Commands::EndTags(b);
    });
}

TEST(ClassicImages, MeshesAreDrawnOnceAndTheirStandInsPassedOver) {
    const WCoonsPatchMesh model = support::MeshOver(support::BoxPath(0, 0, 100000, 100000), {2, 2});
    unsigned char* buffer = nullptr;
    // `WriteMesh` sets `buffer` to memory that the caller has to release with `std::free`, which
    // is done as soon as the bytes are copied into a vector.
    const int length = WriteMesh(&model, buffer, WMesh::kCurrentVersion, {});
    ASSERT_GT(length, 4);
    const std::vector<uint8_t> mesh(buffer, buffer + length);
    std::free(buffer);
    std::vector<uint8_t> overlong = mesh;
    overlong[0] = static_cast<uint8_t>(overlong[0] + 1);  // a length beyond its bytes

    // Two runs of mesh, image and curve. In the first the mesh is whole and marked: it is drawn,
    // the image is passed over and the curve is drawn. In the second the mesh fails and has no
    // mark, so the image and the curve both appear. That gives the four drawing messages between
    // the start and the end of the page.
    const std::vector<uint8_t> bytes = ImageFile(true, RasterRecord(), 16, [&](Commands& page) {
        MeshObject(page, mesh, true);
        DrawImage(page, true, 1);
        PolyCurve(page);
        MeshObject(page, overlong, false);
        DrawImage(page, true, 1);
        PolyCurve(page);
    });
    classic_test::ViewerPort port;
    std::vector<size_t> patches;
    port.script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        if (id != UDIMSG_MESHOBJECT)
            return;
        // The `void*` must go back to `UDI_MESHOBJECTDATA` first; `dynamic_cast` cannot start from
        // `void*`, and from there it finds out whether the object is a `CMeshDrawing`. Any other
        // object gives null and is counted as 0.
        const auto* drawing = dynamic_cast<const CMeshDrawing*>(static_cast<UDI_MESHOBJECTDATA*>(payload));
        patches.push_back(drawing && drawing->renderMesh ? 1 : 0);
    };
    ASSERT_EQ(classic_test::PlayWhole(bytes, port), UDIRC_OK);
    EXPECT_THAT(port.log->Ids(),
                ::testing::ElementsAre(UDIMSG_BEGINPAGE, UDIMSG_SETSOURCECOLORCONTEXT, UDIMSG_MESHOBJECT,
                                       UDIMSG_POLYCURVE, UDIMSG_IMAGE, UDIMSG_POLYCURVE, UDIMSG_ENDPAGE))
        << "the image of the drawn mesh is left out, and its poly-curve drawn, since the mesh has no outline; the "
           "damaged mesh is not drawn, and its stand-ins are";
    EXPECT_THAT(patches, ::testing::ElementsAre(1u)) << "with its render form";

    // A stand-in that cannot be read still takes the mark with it, so the next image is drawn.
    const std::vector<uint8_t> damaged = ImageFile(true, RasterRecord(), 16, [&](Commands& page) {
        MeshObject(page, mesh, true);
        DrawImage(page, true, 7);  // an image the table lacks
        DrawImage(page, true, 1);
    });
    classic_test::ViewerPort second;
    ASSERT_EQ(classic_test::PlayWhole(damaged, second), UDIRC_OK);
    EXPECT_EQ(second.log->Only(UDIMSG_IMAGE).size(), 1u);
}

}  // namespace

namespace {

TEST(ClassicImages, DamagedImagesAndMeshesEndInAResult) {
    const WCoonsPatchMesh model = support::MeshOver(support::BoxPath(0, 0, 100000, 100000), {2, 2});
    unsigned char* buffer = nullptr;
    const int length = WriteMesh(&model, buffer, WMesh::kCurrentVersion, {});
    ASSERT_GT(length, 4);
    const std::vector<uint8_t> mesh(buffer, buffer + length);
    std::free(buffer);
    const std::vector<uint8_t> stored(300, 0x3C);
    for (const bool wide : {false, true}) {
        // The undamaged file touches the image, the mesh and the image-file paths, so that damage
        // can land in any of them. Meshes are left out of the 16-bit file because `MeshObject`
        // writes the 32-bit form. The last record names file 2, the extra list, whose bytes stand
        // in its "data" chunk without tags in both forms.
        const std::vector<uint8_t> good =
            ImageFile(wide, RasterRecord(), 16,
                      [&](Commands& page) {
                          DrawImage(page, wide, 1);
                          if (wide)
                              MeshObject(page, mesh, true);
                          DrawImage(page, wide, 1, 2);
                      },
                      {.moreLists = {ImageList(wide, 0, static_cast<uint32_t>(stored.size()), stored)}});
        classic_test::PlayDamagedCopies(good, wide ? 69 : 96, 1500, 5);
    }
}

}  // namespace

namespace {

/// How many temporary files there are, seen from the folder of a file kept for the purpose.
size_t TemporaryFileCount(TMPFILEID probe) {
    // The count takes in everything in the folder, the probe's own file included, so only the
    // difference between two counts has a meaning.
    const std::filesystem::path folder =
        std::filesystem::path(TamUtils::DataEncoding::Utf8Encode(TMPGetTmpFileName(probe))).parent_path();
    return static_cast<size_t>(std::ranges::distance(std::filesystem::directory_iterator(folder)));
}

/// What an image message showed of the image file beside the image.
struct ShownFile {
    ImageLink link = ImageLink::None;
    // 0 means that the image was shown without a file.
    TMPFILEID id = 0;
    std::vector<uint8_t> bytes;
    uint32_t tag = 0;
};

TEST(ClassicImages, ImageFilesAreTakenOutIntoATemporaryFileOnceAndRemovedWithThePlayer) {
    // Three blocks of the copy: 8192, 8192 and 3616 bytes.
    std::vector<uint8_t> stored(20000);
    // Adding `i / 251` keeps the blocks apart. With `i * 7` alone the pattern repeats after 256
    // bytes and all blocks would start alike; with it, bytes 0, 8192 and 16384 are 0, 32 and 65. A
    // block that is repeated, lost or out of place therefore shows in the comparison.
    for (size_t i = 0; i < stored.size(); ++i)
        stored[i] = static_cast<uint8_t>(i * 7 + i / 251);
    // The probe has to outlive every count, since its path leads to the folder. It is created
    // before the first count, so it is part of `before` and cancels out.
    const vek::ScopedTempFile probe(TMPCreateFileFromMem("p", 1));
    ASSERT_NE(probe.id(), 0u);
    const size_t before = TemporaryFileCount(probe.id());
    for (const bool wide : {false, true}) {
        const std::vector<uint8_t> bytes =
            ImageFile(wide, RasterRecord(), 16,
                      [&](Commands& page) {
                          DrawImage(page, wide, 1, 2);
                          DrawImage(page, wide, 1, 2);
                          DrawImage(page, wide, 1, 0);
                      },
                      {.moreLists = {ImageList(wide, 0, static_cast<uint32_t>(stored.size()), stored)}});
        auto player = std::make_unique<CBUDIPlayer>(TamUtils::MemStream::Create(bytes), nullptr, BUDIMapFontsMode{});
        ASSERT_TRUE(player->IsOpen()) << wide;
        classic_test::ViewerPort port;
        std::vector<ShownFile> shown;
        port.script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
            if (id != UDIMSG_IMAGE)
                return;
            const UDIIMG* image = static_cast<UDI_IMAGE*>(payload)->image;
            ShownFile file{image->linkKind, image->epsId, {}, 0};
            // The file is read during the message, while the player still holds it. Failing to
            // open is accepted for id 0 alone, which the last 16-bit record shows.
            EXPECT_TRUE(TMPOpenTmpFile(file.id).ReadToEnd(file.bytes) || file.id == 0);
            TMPGetTmpFileTag(file.id, file.tag);
            shown.push_back(std::move(file));
        };
        ASSERT_EQ(player->PlayFile(&port), UDIRC_OK);
        ASSERT_EQ(shown.size(), 3u) << wide;
        EXPECT_EQ(shown[0].link, ImageLink::Eps) << wide;
        EXPECT_NE(shown[0].id, 0u);
        EXPECT_EQ(shown[0].bytes, stored) << "the file's bytes, whole";
        EXPECT_EQ(shown[0].tag & 0x40, 0x40u) << "marked as taken out of a display list";
        EXPECT_EQ(shown[1].id, shown[0].id) << "taken out once";
        // All three records draw the same image handle, so the third finds the link that the
        // earlier ones set. The two forms treat that link differently.
        if (wide) {
            EXPECT_EQ(shown[2].id, shown[0].id) << "a 32-bit record without a file leaves the image's link alone";
        } else {
            EXPECT_EQ(shown[2].link, ImageLink::None) << "a 16-bit record without a file takes the link away";
            EXPECT_EQ(shown[2].id, 0u);
        }
        // Two records named the file, yet one temporary file was added. This must be counted
        // before the player is destroyed.
        EXPECT_EQ(TemporaryFileCount(probe.id()), before + 1) << wide;
        // Destroying the player is the step under test. The count has to return to `before` here,
        // also because the next form starts from the same number.
        player.reset();
        EXPECT_FALSE(TMPOpenTmpFile(shown[0].id)) << "the file goes with the player";
        EXPECT_EQ(TemporaryFileCount(probe.id()), before) << wide;
    }
}

TEST(ClassicImages, ImageFilesThatDoNotHoldTheirStatedSizeFailTheirRecord) {
    const std::vector<uint8_t> stored(100, 0x5A);
    const vek::ScopedTempFile probe(TMPCreateFileFromMem("p", 1));
    ASSERT_NE(probe.id(), 0u);
    const size_t before = TemporaryFileCount(probe.id());
    struct Case {
        const char* what;
        uint32_t statedSize;
        uint16_t file;
    };
    for (const bool wide : {false, true}) {
        // The chunk holds 100 bytes in all four cases. The first three state another size in the
        // "info" chunk: one too many, far too many, none. The last states the true size but names
        // file 3, while the table has two entries.
        for (const Case& c : {Case{"one byte more than the chunk", 101, 2}, Case{"a hostile size", 0xFFFFFFF0, 2},
                              Case{"no bytes", 0, 2}, Case{"a file number beyond the table", 100, 3}}) {
            const std::vector<uint8_t> bytes = ImageFile(wide, RasterRecord(), 16,
                                                         [&](Commands& page) {
                                                             // The same image is drawn again without a file. The
                                                             // second record must succeed, which shows that the
                                                             // failure stays with the record and does not spoil
                                                             // the image.
                                                             DrawImage(page, wide, 1, c.file);
                                                             DrawImage(page, wide, 1, 0);
                                                         },
                                                         {.moreLists = {ImageList(wide, 0, c.statedSize, stored)}});
            classic_test::ViewerPort port;
            std::vector<TMPFILEID> ids;
            port.script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
                if (id == UDIMSG_IMAGE)
                    ids.push_back(static_cast<UDI_IMAGE*>(payload)->image->epsId);
            };
            ASSERT_EQ(classic_test::PlayWhole(bytes, port), UDIRC_OK) << c.what;
            EXPECT_THAT(ids, ::testing::ElementsAre(0u)) << wide << " " << c.what << ": only the record without a file";
            // Nothing may stay behind in the folder, not even a file that was started before the
            // bytes ran out.
            EXPECT_EQ(TemporaryFileCount(probe.id()), before) << wide << " " << c.what;
        }
    }
}

}  // namespace
