// Display lists written again with 16-bit coordinates.
#include <gtest/gtest.h>

#include "displaylist/classic/format.h"
#include "displaylist/riff_walker.h"
#include "support/fills.h"
#include "support/platform/picture_match.h"
#include "support/raster_port.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/legacy/converters.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/displaylist/interface.h"
#include "vekgfx/displaylist/params.h"
#include "vekgfx/port/drawing_calls.h"
#include "vekgfx/port/factory.h"

namespace {

using namespace support;

// Records a scene as a display list with 32-bit coordinates, has it written again with 16-bit ones
// and compares the two by their headers and their played pictures. Files travel as byte vectors: a
// recorder port fills one, Narrowed turns it into another, and Played draws either on a raster
// port of the same size. The other tests show that a list of two pages keeps its first page alone,
// whichever form it was recorded in, and that noise or a file cut short gives null.
void DrawScene(IUDI* port) {
    const TOV_FILL red(CLR_COLORSPEC::MakeRGB(220, 30, 30));
    const TOV_FILL blue(CLR_COLORSPEC::MakeRGB(30, 30, 220));
    const TOV_FILL fountain = MakeFill(MakeFountain(ClrFountainFillType::Linear));
    const TOV_OUTLINE outline(CLR_COLORSPEC::MakeRGB(0, 0, 0), 3 * PixelGrid::kPixel);
    EXPECT_EQ(DrawShape(port, PixelGrid::Box(6, 6, 40, 30), &red, &outline), UDIRC_OK);
    EXPECT_EQ(DrawShape(port, PixelGrid::Box(10, 38, 58, 58), &fountain), UDIRC_OK);
    DISPATTRIB bundle(&blue, nullptr);
    // Drawn last, over the right end of the red box from 30 to 40; the points probed later, (20,
    // 20) and (50, 20), lie clear of that overlap.
    tagRECT ellipse = PixelGrid::Rect(30, 12, 60, 34);
    EXPECT_EQ(UDISimpleEllipseA(port, &bundle, &ellipse, nullptr, nullptr), UDIRC_OK);
}

std::vector<uint8_t> RecordedScene() {
    std::vector<uint8_t> bytes;
    UDI_BUDI_PORT_PARAM params;
    params.stream = TamUtils::MemStream::CreateOnRef(bytes);
    params.coordinateForm = UDI_BUDI_PORT_PARAM::kCoordinates32;
    udi::PortPtr recorder(UDICreatePort(UDIPORT_RECORDER, &params, udi::PortColorContext(ColorSystem::ColorContext())));
    EXPECT_TRUE(recorder);
    DrawScene(recorder.get());
    // The recorder is destroyed before the bytes are returned, and its answer tells whether the
    // file was finished. release() gives up ownership first, so that the smart pointer does not
    // destroy the port a second time.
    EXPECT_EQ(UDIDestroyPort(recorder.release()), UDIRC_OK);
    return bytes;
}

Picture Played(const std::vector<uint8_t>& file) {
    RasterPort port(64, 64);
    EXPECT_EQ(UDIPlayBUDIFile(port, TamUtils::MemStream::Create(file), nullptr, nullptr, nullptr, nullptr, nullptr),
              UDIRC_OK);
    return port.Result();
}

/// The width of the coordinates that the header states, "2" or "4".
std::string CoordinateSize(const std::vector<uint8_t>& file) {
    std::string error;
    const std::optional<test_riff::Chunk> riff = test_riff::WalkFile(file, 0, error);
    const test_riff::Chunk* header = riff ? riff->Find("cont") : nullptr;
    // A missing header, or one too short to hold the field, gives the walker's error text, which
    // may be empty; either way the comparison with "2" or "4" fails.
    if (!header || header->size < budi::kHeaderCoordinateSizeOffset + budi::kHeaderCoordinateSizeWidth)
        return error;
    const auto* at = file.data() + header->dataStart + budi::kHeaderCoordinateSizeOffset;
    // The field has a fixed width. Copying it into a string first gives it an end, and c_str()
    // then cuts it at its first zero byte, so a "4" followed by zeros comes out as "4".
    return std::string(at, at + budi::kHeaderCoordinateSizeWidth).c_str();
}

/// The file written again with 16-bit coordinates; empty when that fails.
std::vector<uint8_t> Narrowed(const std::vector<uint8_t>& file) {
    HGLOBAL block = GFXBUDI16FromBUDIStream(TamUtils::MemStream::Create(file), ColorSystem::ColorContext());
    if (!block)
        return {};
    const auto* bytes = static_cast<const uint8_t*>(GlobalLock(block));
    // The copy is made while the block is locked, as the pointer is good only until GlobalUnlock.
    // GlobalSize may round up, so a few bytes can follow the file.
    std::vector<uint8_t> narrowed(bytes, bytes + GlobalSize(block));
    GlobalUnlock(block);
    // The caller owns the block that the conversion returns.
    GlobalFree(block);
    return narrowed;
}

TEST(Form16Copy, DrawsTheSamePictureWithinTheShortCoordinatesRounding) {
    const std::vector<uint8_t> original = RecordedScene();
    const std::vector<uint8_t> narrowed = Narrowed(original);
    ASSERT_FALSE(narrowed.empty());

    EXPECT_EQ(CoordinateSize(original), "4");
    EXPECT_EQ(CoordinateSize(narrowed), "2");
    const Picture expected = Played(original);
    // Two blank pictures would match each other, so the colours of the box and the ellipse are
    // checked first.
    EXPECT_EQ(expected.At(20, 20), (Rgba{220, 30, 30}));
    EXPECT_EQ(expected.At(50, 20), (Rgba{30, 30, 220}));
    // A unit of the short form is 254 document units, not quite two thirds of a pixel here, so edges move by up to a
    // pixel, and where two edges meet their blend may change more.
    EXPECT_TRUE(PicturesMatch(Played(narrowed), expected, {.levels = 4, .radius = 1, .outliers = 0.01}));
}

TEST(Form16Copy, KeepsOnlyTheFirstPageOfEitherForm) {
    for (const uint32_t form : {UDI_BUDI_PORT_PARAM::kCoordinates32, UDI_BUDI_PORT_PARAM::kTagged64}) {
        SCOPED_TRACE(form == UDI_BUDI_PORT_PARAM::kTagged64 ? "tagged" : "classic");
        std::vector<uint8_t> original;
        UDI_BUDI_PORT_PARAM params;
        params.stream = TamUtils::MemStream::CreateOnRef(original);
        params.coordinateForm = form;
        udi::PortPtr recorder(
            UDICreatePort(UDIPORT_RECORDER, &params, udi::PortColorContext(ColorSystem::ColorContext())));
        ASSERT_TRUE(recorder);
        // One page for each colour, with boxes from 6 to 30 and from 34 to 58 that do not overlap,
        // so the picture tells which pages were played. The first element spells out its pair
        // type, which lets the second be a plain braced list.
        for (const auto& [left, color] :
             {std::pair(6, CLR_COLORSPEC::MakeRGB(220, 30, 30)), {34, CLR_COLORSPEC::MakeRGB(30, 30, 220)}}) {
            const TOV_FILL fill(color);
            EXPECT_EQ(UDIBeginPage(recorder.get()), UDIRC_OK);
            EXPECT_EQ(DrawShape(recorder.get(), PixelGrid::Box(left, 6, left + 24, 58), &fill), UDIRC_OK);
            EXPECT_EQ(UDIEndPage(recorder.get()), UDIRC_OK);
        }
        ASSERT_EQ(UDIDestroyPort(recorder.release()), UDIRC_OK);

        const std::vector<uint8_t> narrowed = Narrowed(original);
        ASSERT_FALSE(narrowed.empty());
        EXPECT_EQ(CoordinateSize(narrowed), "2");
        BUDIINTERFACE* player = BUDI_StartPlayer(TamUtils::MemStream::Create(narrowed), nullptr, nullptr, nullptr);
        // The page count and the picture are checked separately: the count alone would not tell
        // which page was kept.
        EXPECT_EQ(BUDI_GetPageCount(player), 1);
        BUDI_TermPlayer(player);
        const Picture played = Played(narrowed);
        // The middle of the first page's box, 6 + 12; the next point is the middle of the second
        // page's, 34 + 12, and must stay white.
        EXPECT_EQ(played.At(18, 30), (Rgba{220, 30, 30}));
        EXPECT_EQ(played.At(46, 30), (Rgba{255, 255, 255}));
    }
}

TEST(Form16Copy, GivesNothingForWhatIsNoDisplayList) {
    const std::vector<uint8_t> noise(400, 0x5A);
    EXPECT_EQ(GFXBUDI16FromBUDIStream(TamUtils::MemStream::Create(noise), ColorSystem::ColorContext()), nullptr);
    // Half a real file begins as a display list should, so it gets further than the noise does; it
    // must still give null and not a block with part of the scene.
    std::vector<uint8_t> cut = RecordedScene();
    cut.resize(cut.size() / 2);
    EXPECT_EQ(GFXBUDI16FromBUDIStream(TamUtils::MemStream::Create(cut), ColorSystem::ColorContext()), nullptr);
}

}  // namespace
