// The exported calls on files of every form: the readers that keep no player, page extents, a preview into a
// rectangle, a drawing laid along strokes, and files of one form re-recorded in the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <limits>
#include <new>

#include "displaylist/play/classic_file.h"
#include "support/platform/picture_match.h"
#include "support/raster_port.h"
#include "tagged_files.h"
#include "vekgfx/core/payload/document.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/port/generic_callbacks.h"
#include "vekplatform/curve/stroke_map.h"
#include "vekplatform/io/temp_file.h"
#include "vekplatform/memory/block.h"

namespace {

using namespace tagged_test;

// One coordinate form that the loops below record in. The name only labels failures through
// SCOPED_TRACE; coordinateForm is what goes to WriteFile.
struct Form {
    const char* name;
    uint32_t coordinateForm;
};

// The tests treat kTagged64 as the 64-bit tagged form and the other two as classic files, so an
// expectation that depends on the form compares against kTagged64 and not against the number of
// bits.
constexpr Form kForms[] = {{"64-bit", UDI_BUDI_PORT_PARAM::kTagged64},
                           {"32-bit", UDI_BUDI_PORT_PARAM::kCoordinates32},
                           {"16-bit", UDI_BUDI_PORT_PARAM::kCoordinates16}};

// Every coordinate is a whole number of the 16-bit form's units, so all forms keep it exactly.
constexpr tagRECT kFirstBox{2540, 7620, 5080, 2540};
// Sides run left, top, right, bottom with y growing upward, so top is the larger number: this box
// is 2540 wide and 7620 high.
constexpr tagRECT kSecondBox{-2540, 2540, 0, -5080};
// The union of the two boxes above: the smaller left (-2540), the larger top (7620), the larger
// right (5080) and the smaller bottom (-5080). Change it whenever one of them changes.
constexpr tagRECT kDrawnBox{-2540, 7620, 5080, -5080};

// The fill, bundle and shape are locals that the message refers to by address, so they have to
// stay in place until ObjectConductor returns. The box is copied because the message wants a
// pointer to a box that is not const.
void SendRectangle(IUDI& port, const tagRECT& box, const CLR_COLORSPEC& color) {
    TOV_FILL fill(color);
    DISPATTRIB bundle(&fill, nullptr);
    tagRECT shape = box;
    UDI_RECTANGLE rectangle(&bundle, &shape, &shape);
    rectangle.width = box.right - box.left;
    // Top minus bottom, since y grows upward; the other way round would give a negative height.
    // kFirstBox gives 7620 - 2540 = 5080.
    rectangle.height = box.top - box.bottom;
    port.ObjectConductor(UDIMSG_RECTANGLE, &rectangle);
}

/// A thumbnail before two pages, each with one filled rectangle.
void SendTwoPages(IUDI& port) {
    // The readers test expects exactly these five bytes back from BUDI_GetThumbnail, so the two
    // places have to change together.
    uint8_t picture[] = {4, 5, 6, 7, 8};
    udi::Thumbnail thumbnail{picture, 5};
    port.ObjectConductor(UDIMSG_THUMBNAIL, &thumbnail);
    for (const tagRECT& box : {kFirstBox, kSecondBox}) {
        UDIBeginPageStruct page;
        page.width = 20000;
        page.height = 20000;
        port.ObjectConductor(UDIMSG_BEGINPAGE, &page);
        SendRectangle(port, box, CLR_COLORSPEC::MakeRGB(0, 0, 200));
        port.ObjectConductor(UDIMSG_ENDPAGE, nullptr);
    }
}

TEST(DisplayListReaders, GiveWhatWasRecordedAndLeaveTheStreamWhereItWas) {
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        const bool tagged = form.coordinateForm == UDI_BUDI_PORT_PARAM::kTagged64;
        // Bytes in front of the display list. With a start other than 0, a reader that goes back
        // to the beginning of the stream instead of to where it was found gets caught.
        constexpr size_t kLead = 6;
        const WrittenFile file = WriteFile({.keywords = u"Rot, grün",
                                            .notes = u"Zwei Seiten",
                                            .previewExtent = {254, 2540, 1270, 0},
                                            .coordinateForm = form.coordinateForm,
                                            .lead = kLead},
                                           SendTwoPages);
        ASSERT_EQ(file.destroyResult, UDIRC_OK);
        TamUtils::Stream stream = TamUtils::MemStream::OpenOnRef(file.bytes);
        ASSERT_TRUE(stream.SetPosition(kLead));

        // Both strings start with text that is not in the file, so a call that reports success
        // without writing them fails the comparisons.
        std::u16string keywords = u"old";
        std::u16string notes = u"old";
        EXPECT_TRUE(BUDI_GetKeywordsAndNotes(stream, keywords, notes));
        // The classic form keeps 8-bit text, with commas and line ends as semicolons.
        EXPECT_EQ(keywords, tagged ? u"Rot, grün" : u"Rot; grün");
        // The notes hold no comma or line end, so one expectation serves both kinds of file.
        EXPECT_EQ(notes, u"Zwei Seiten");
        EXPECT_EQ(stream.GetPosition(), kLead);

        // The 64-bit form answers the preview extent, the classic one the box of what was drawn.
        tagRECT box{1, 1, 1, 1};
        EXPECT_TRUE(BUDI_GetBBox(stream, box));
        // The recorded preview extent differs from the box of the drawing on purpose: it shows
        // which of the two a form answers with.
        const tagRECT expectedBox = tagged ? tagRECT{254, 2540, 1270, 0} : kDrawnBox;
        EXPECT_EQ(box, expectedBox);
        EXPECT_EQ(stream.GetPosition(), kLead);

        std::vector<unsigned char> image;
        EXPECT_TRUE(BUDI_GetThumbnail(stream, image));
        EXPECT_EQ(image, (std::vector<unsigned char>{4, 5, 6, 7, 8}));
        EXPECT_EQ(stream.GetPosition(), kLead);

        // Only the 64-bit form carries a style sheet, and this one has none.
        EXPECT_EQ(BUDI_GetColorStyleSheet(stream), nullptr);
        EXPECT_EQ(stream.GetPosition(), kLead);

        // The extent of each page, and of the whole file.
        BUDIINTERFACE* handle = BUDI_StartPlayer(stream, nullptr, nullptr, nullptr);
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(BUDI_GetPageCount(handle), 2);
        // Pages count from 1, and 0 asks for the whole file, whose extent is the union of the page
        // boxes.
        const std::pair<int, tagRECT> extents[] = {{1, kFirstBox}, {2, kSecondBox}, {0, kDrawnBox}};
        for (const auto& [page, expected] : extents) {
            // Cleared for each page, so that a call that writes nothing cannot pass with the
            // extent of the page before.
            tagRECT extent{};
            EXPECT_EQ(BUDI_GetExtents(handle, page, &extent), UDIRC_OK) << page;
            EXPECT_EQ(extent, expected) << page;
        }
        BUDI_TermPlayer(handle);
    }
}

/// A classic file of the given chunks, each an id and its body.
std::vector<uint8_t> ClassicFile(const std::vector<std::pair<std::string, classic_test::Bytes>>& chunks) {
    // The outer size counts the "ZUL1" type and the chunks, but not the eight bytes of "RIFF" and
    // the size itself. With no chunks the body is 4 bytes and the file 12.
    classic_test::Bytes body;
    body.Text("ZUL1");
    for (const auto& [id, data] : chunks) {
        body.Text(id).U32(static_cast<uint32_t>(data.size())).Append(data.data);
        // RIFF chunks start at even offsets, so a body of odd length is followed by a zero byte.
        // The size written before it leaves that byte out, while the outer size includes it.
        if (data.size() % 2)
            body.U8(0);
    }
    classic_test::Bytes file;
    file.Text("RIFF").U32(static_cast<uint32_t>(body.size())).Append(body.data);
    return file.data;
}

// Builds only the body of a list: its type, then its members. ClassicFile adds the "LIST" id, the
// size and the padding, so the result is passed there as the data of a chunk. An empty "INFO" list
// is 4 bytes long.
classic_test::Bytes List(std::string_view type, const classic_test::Bytes& members) {
    classic_test::Bytes list;
    list.Text(type).Append(members.data);
    return list;
}

TEST(DisplayListPreview, DrawsThePageInsideTheRectangle) {
    using support::RasterPort;
    // The preview extent is a square, like the destination rectangle, so the scale is the same in
    // both directions.
    constexpr tagRECT kPreview{0, 10000, 10000, 0};
    const CLR_COLORSPEC kBlue = CLR_COLORSPEC::MakeRGB(0, 0, 200);
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        const WrittenFile file =
            WriteFile({.previewExtent = kPreview, .coordinateForm = form.coordinateForm}, [&](IUDI& port) {
                UDIBeginPageStruct page;
                port.ObjectConductor(UDIMSG_BEGINPAGE, &page);
                SendRectangle(port, {2000, 8000, 8000, 2000}, kBlue);
                port.ObjectConductor(UDIMSG_ENDPAGE, nullptr);
            });
        const vek::ScopedTempFile temp(TMPCreateFileFromMem(file.bytes.data(), file.bytes.size()));
        RasterPort port(64, 64);
        // A square of 32 pixels a side that starts at (16, 8). The left edge of the rectangle
        // lands at 16 + 2000 * 32 / 10000 = 22.4, and its lower edge at 8 + 6.4 = 14.4.
        tagRECT dest = RasterPort::Rect(16, 8, 48, 40);
        EXPECT_EQ(BUDI_PreviewTempFileToPort(temp.id(), 1, &dest, port.get()), UDIRC_OK);
        const support::Picture pixels = port.Pixels();
        const support::Rgba blue{0, 0, 200};
        const support::Rgba white{255, 255, 255};
        // The preview's 10000 units become 32 pixels: the rectangle covers pixels 22.4 to 41.6 across and 14.4 to
        // 33.6 up.
        for (const auto& [x, y] : {std::pair{23, 15}, {40, 32}, {30, 24}})
            EXPECT_EQ(pixels.At(x, y), blue) << x << ", " << y;
        for (const auto& [x, y] : {std::pair{21, 24}, {42, 24}, {30, 13}, {30, 34}, {8, 8}, {60, 60}})
            EXPECT_EQ(pixels.At(x, y), white) << x << ", " << y;
    }
}

TEST(DisplayListPreview, SendsNothingWithoutAPreviewExtentOrWhatItNeeds) {
    // Written with default options, so the file holds two pages that could be drawn but no preview
    // extent. That alone has to make the first call below fail.
    const WrittenFile file = WriteFile({}, SendTwoPages);
    const vek::ScopedTempFile temp(TMPCreateFileFromMem(file.bytes.data(), file.bytes.size()));
    const vek::ScopedTempFile other(TMPCreateFileFromMem("text", 4));
    // The plain pointer is kept so that the log can be read after the calls, while the port still
    // exists.
    auto* backEnd = new support::RecordingBackEnd;
    const udi::PortPtr port(UDICreatePort(backEnd, {}));
    tagRECT dest{0, 100, 100, 0};
    EXPECT_EQ(BUDI_PreviewTempFileToPort(temp.id(), 1, &dest, port.get()), UDIRC_FAILED) << "no preview extent";
    EXPECT_EQ(BUDI_PreviewTempFileToPort(other.id(), 1, &dest, port.get()), UDIRC_FAILED) << "no display list";
    EXPECT_EQ(BUDI_PreviewTempFileToPort(0, 1, &dest, port.get()), UDIRC_FAILED);
    EXPECT_EQ(BUDI_PreviewTempFileToPort(temp.id(), 1, nullptr, port.get()), UDIRC_FAILED);
    // Checked once after all four calls: none of them may have sent even a first message before it
    // failed.
    EXPECT_TRUE(backEnd->log->Ids().empty());
}

/// What a generic port gets while a drawing is laid along strokes.
struct StrokeLog {
    // One entry for each filled curve, in the order in which they arrive.
    std::vector<std::vector<tagPOINT>> curves;
    // Address of the variable that the caller passes as its port output. The callback looks
    // through it while drawing goes on, so the variable has to live at least as long as the call.
    void** portOut = nullptr;
    // Counts the curves that arrived while the port output was null or its address had not been
    // set.
    int withoutPort = 0;
};

// Fills in only the callback for filled curves and the user data. The lambda captures nothing and
// finds the log through userData, so the log has to outlive the table.
UDX_GENERIC_CALLBACKS StrokeCallbacks(StrokeLog& log) {
    return {
        .polyCurveFill = [](void* user, const tagPOINT* points, const NODETYPE*, uint32_t count,
                            const CLR_COLORSPEC*) -> UDI_RC {
            auto& log = *static_cast<StrokeLog*>(user);
            // Copies the points, so the log does not depend on the caller's array after the
            // callback returns.
            log.curves.emplace_back(points, points + count);
            if (!log.portOut || !*log.portOut)
                ++log.withoutPort;
            return UDIRC_OK;
        },
        .userData = &log,
    };
}

/// The corners of a figure, in an order of their own.
std::vector<tagPOINT> Corners(std::vector<tagPOINT> points) {
    // Orders by x and then by y. Which order it is does not matter, as long as both figures being
    // compared get the same one.
    const auto before = [](tagPOINT a, tagPOINT b) { return std::pair{a.x, a.y} < std::pair{b.x, b.y}; };
    std::ranges::sort(points, before);
    // std::unique drops only neighbours that are equal, so the sort has to come first. A closed
    // figure of five points names its start twice and leaves four corners.
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}

TEST(MapToStroke, AStraightStrokeGivesThePointsWorkedOutByHand) {
    // A closed figure over the picture box (0, 1000) to (6000, -1000).
    const std::vector<tagPOINT> figure{{0, 1000}, {6000, 1000}, {6000, -1000}, {0, -1000}, {0, 1000}};
    const std::vector<NODETYPE> types{0x0C, 0x44, 0x44, 0x44, 0x48};
    // The lead of 6 bytes matches the SetPosition(6) below, where the mapping has to begin
    // reading.
    const WrittenFile file = WriteFile({.lead = 6}, [&](IUDI& port) {
        TOV_FILL fill(CLR_COLORSPEC::MakeRGB(200, 0, 0));
        DISPATTRIB bundle(&fill, nullptr);
        tagRECT box{0, 1000, 6000, -1000};
        UDI_POLYCURVE curve(&bundle, 5, figure.data(), types.data(), &box);
        port.ObjectConductor(UDIMSG_POLYCURVE, &curve);
    });
    // Up the y axis 60000 units, then to the right from (10000, 0) 30000 units: the picture runs along each with its
    // top on the left and its height doubled, so that (x, y) goes to (-2y, 10x) and to (10000 + 5x, 2y).
    const tagPOINT up[] = {{0, 0}, {0, 20000}, {0, 40000}, {0, 60000}};
    // The four points of each stroke are evenly spaced on a line, so distance along it grows
    // evenly and the result can be computed. Corner (6000, 1000) goes to (-2000, 60000) on the
    // first stroke, and to (10000 + 30000, 2000) = (40000, 2000) on this one.
    const tagPOINT right[] = {{10000, 0}, {20000, 0}, {30000, 0}, {40000, 0}};
    CCrvStroke spines[] = {{1, up}, {1, right}};
    CRV_STROKE strokes{2, spines};
    const std::vector<std::vector<tagPOINT>> expected{
        {{-2000, 0}, {-2000, 60000}, {2000, 60000}, {2000, 0}, {-2000, 0}},
        {{10000, 2000}, {40000, 2000}, {40000, -2000}, {10000, -2000}, {10000, 2000}},
    };
    // An empty range, and an end beyond the stroke, stand for the whole stroke.
    for (const auto& [start, end] : {std::pair{0.0, 1.0}, {0.7, 0.5}, {0.0, 1.5}}) {
        // A new log for each range, as the count of two curves below is for a single call.
        StrokeLog log;
        UDX_GENERIC_CALLBACKS table = StrokeCallbacks(log);
        // Starts as something other than null, so that the null found after the call shows that
        // the call itself cleared it.
        void* portOut = &log;
        log.portOut = &portOut;
        TamUtils::Stream stream = TamUtils::MemStream::OpenOnRef(file.bytes);
        ASSERT_TRUE(stream.SetPosition(6));
        // The argument 2.0 is the widening across the stroke. It turns the picture's 1000 units
        // above the middle into 2000 beside the stroke, while the length is fitted to the stroke
        // on its own.
        EXPECT_EQ(GFXMapToStroke(stream, {0, 1000, 6000, -1000}, &table, &strokes, 2.0, &portOut, start, end),
                  UDIRC_OK);
        EXPECT_EQ(stream.GetPosition(), 6u);
        EXPECT_EQ(portOut, nullptr);
        EXPECT_EQ(log.withoutPort, 0);
        // One figure for each stroke. This is an ASSERT because the loop below indexes both
        // entries.
        ASSERT_EQ(log.curves.size(), 2u) << start << " " << end;
        // The filled figure reaches the back end with its four corners mapped, and straight lines between them.
        for (size_t i = 0; i < 2; ++i) {
            // The closing point has to be counted here, since Corners removes the repeated one and
            // would hide its loss.
            EXPECT_EQ(log.curves[i].size(), 5u) << i;
            EXPECT_EQ(Corners(log.curves[i]), Corners(expected[i])) << i;
        }
    }

    // A stream that holds no display list fails every stroke; no strokes at all is a failure of its own.
    StrokeLog log;
    UDX_GENERIC_CALLBACKS table = StrokeCallbacks(log);
    const std::vector<uint8_t> text{'t', 'e', 'x', 't'};
    void* portOut = &log;
    EXPECT_EQ(GFXMapToStroke(TamUtils::MemStream::OpenOnRef(text), {0, 1000, 6000, -1000}, &table, &strokes, 1,
                             &portOut, 0, 1),
              UDIRC_FAILED);
    EXPECT_EQ(portOut, nullptr);
    // Zeroed, so it holds no strokes. The display list passed with it is a good one, which leaves
    // the missing strokes as the reason for the failure, and the port output may be null here.
    CRV_STROKE none{};
    EXPECT_EQ(GFXMapToStroke(TamUtils::MemStream::OpenOnRef(file.bytes), {0, 1000, 6000, -1000}, &table, &none, 1,
                             nullptr, 0, 1),
              UDIRC_IOERROR);
    EXPECT_TRUE(log.curves.empty());
}

/// A page of plain shapes: filled and outlined rectangles, an ellipse, a turned ellipse and a closed curve.
void SendPlainShapes(IUDI& port) {
    using support::SkiaPort;
    UDIBeginPageStruct page;
    // The page is 64 pixels a side, the size of the ports that SendPlainShapes and the recorded
    // files are drawn into.
    page.width = page.height = SkiaPort::Length(64);
    port.ObjectConductor(UDIMSG_BEGINPAGE, &page);
    TOV_FILL red(CLR_COLORSPEC::MakeRGB(220, 30, 30));
    TOV_FILL green(CLR_COLORSPEC::MakeRGB(20, 160, 60));
    TOV_OUTLINE blue(CLR_COLORSPEC::MakeRGB(30, 30, 200), SkiaPort::Length(2));
    DISPATTRIB filled(&red, nullptr);
    DISPATTRIB outlined(&green, &blue);
    DISPATTRIB lineOnly(nullptr, &blue);
    tagRECT box = SkiaPort::Rect(4, 4, 28, 20);
    UDI_RECTANGLE rectangle(&filled, &box, &box);
    port.ObjectConductor(UDIMSG_RECTANGLE, &rectangle);
    // The box is handed over by address and used again here. That works only because the first
    // rectangle has already been sent; moving this line above that call would change its shape.
    box = SkiaPort::Rect(34, 6, 60, 26);
    UDI_RECTANGLE framed(&outlined, &box, &box);
    port.ObjectConductor(UDIMSG_RECTANGLE, &framed);
    UDI_ELLIPSE ellipse(&outlined, SkiaPort::Length(16), SkiaPort::Length(40), SkiaPort::Length(20),
                        SkiaPort::Length(12), 0, 0, 0, 30'000'000, nullptr);
    port.ObjectConductor(UDIMSG_ELLIPSE, &ellipse);
    // The last point repeats the first, which closes the curve.
    const std::vector<tagPOINT> points{SkiaPort::At(36, 34), SkiaPort::At(60, 34), SkiaPort::At(56, 60),
                                       SkiaPort::At(44, 44), SkiaPort::At(40, 60), SkiaPort::At(36, 34)};
    const std::vector<NODETYPE> types{0x0C, 0x44, 0x46, 0x46, 0x46, 0x48};
    tagRECT curveBox = SkiaPort::Rect(36, 34, 60, 60);
    UDI_POLYCURVE curve(&lineOnly, 6, points.data(), types.data(), &curveBox);
    port.ObjectConductor(UDIMSG_POLYCURVE, &curve);
    port.ObjectConductor(UDIMSG_ENDPAGE, nullptr);
}

/// The pixels of a file played into a Skia port.
support::Picture Played(const std::vector<uint8_t>& bytes) {
    support::SkiaPort port(64, 64);
    BUDIINTERFACE* handle = BUDI_StartPlayer(TamUtils::MemStream::OpenOnRef(bytes), nullptr, nullptr, nullptr);
    EXPECT_NE(handle, nullptr);
    EXPECT_EQ(BUDI_PlayFile(handle, port.get()), UDIRC_OK);
    // A picture alone might not show a record that the player passed over, so the count has to be
    // zero as well. It is read before BUDI_TermPlayer, which ends the use of the handle.
    EXPECT_EQ(BUDI_GetSkippedTagCount(handle), 0);
    BUDI_TermPlayer(handle);
    return port.Pixels();
}

TEST(DisplayListForms, PlainShapesDrawTheSameAfterPassingThroughTheOtherForm) {
    support::SkiaPort direct(64, 64);
    // The shapes drawn straight into a port, with no file between, give the reference picture.
    SendPlainShapes(*direct);
    const support::Picture expected = direct.Pixels();
    // Makes sure that the reference shows something; otherwise blank pictures would agree with
    // each other and the test would pass.
    EXPECT_GT(support::CoveredArea(expected), 1200);
    const std::pair<uint32_t, uint32_t> roads[] = {
        {UDI_BUDI_PORT_PARAM::kCoordinates32, UDI_BUDI_PORT_PARAM::kTagged64},
        {UDI_BUDI_PORT_PARAM::kTagged64, UDI_BUDI_PORT_PARAM::kCoordinates32},
    };
    for (const auto& [first, second] : roads) {
        SCOPED_TRACE(first == UDI_BUDI_PORT_PARAM::kTagged64 ? "64-bit, then 32-bit" : "32-bit, then 64-bit");
        const WrittenFile original = WriteFile({.coordinateForm = first}, SendPlainShapes);
        ASSERT_EQ(original.destroyResult, UDIRC_OK);
        // The first file played into a recorder of the other form.
        const WrittenFile copy = WriteFile({.coordinateForm = second}, [&](IUDI& port) {
            BUDIINTERFACE* handle =
                BUDI_StartPlayer(TamUtils::MemStream::OpenOnRef(original.bytes), nullptr, nullptr, nullptr);
            // Inside this lambda a failed ASSERT leaves only the lambda. WriteFile still finishes,
            // and the test goes on to the check of destroyResult.
            ASSERT_NE(handle, nullptr);
            EXPECT_EQ(BUDI_PlayFile(handle, &port), UDIRC_OK);
            BUDI_TermPlayer(handle);
        });
        ASSERT_EQ(copy.destroyResult, UDIRC_OK);
        const support::Picture once = Played(original.bytes);
        EXPECT_TRUE(support::PicturesMatch(once, expected, {.levels = 1}));
        // The copy is compared with the first file's picture and not with the reference, so a
        // difference here comes from the second recording.
        EXPECT_TRUE(support::PicturesMatch(Played(copy.bytes), once, {.levels = 1}));
    }
}

TEST(DisplayListReaders, ClassicChunksThatDoNotSayEnough) {
    classic_test::Bytes keywords;
    // The size 6 covers both strings and their zeros: 2 + 1 + 2 + 1. The second string is there to
    // show that reading stops at the first zero and not at the end of the chunk.
    keywords.Text("IKEY").U32(6).Text("ab").U8(0).Text("cd").U8(0);
    const auto readText = [](const std::vector<uint8_t>& bytes, std::u16string& text) {
        std::u16string notes;
        return BUDI_GetKeywordsAndNotes(TamUtils::MemStream::OpenOnRef(bytes), text, notes);
    };
    std::u16string text = u"old";
    EXPECT_FALSE(readText(ClassicFile({}), text)) << "no information list";
    // The call fails and yet the old text is gone, so a caller cannot count on its string
    // surviving a failure.
    EXPECT_EQ(text, u"");
    EXPECT_TRUE(readText(ClassicFile({{"LIST", List("INFO", classic_test::Bytes())}}), text)) << "an empty one";
    EXPECT_TRUE(readText(ClassicFile({{"LIST", List("INFO", keywords)}}), text));
    EXPECT_EQ(text, u"ab") << "up to the first zero";
    classic_test::Bytes cutShort = keywords;
    // The chunk claims 100 bytes, but the list ends after one. The intact keywords in front of it
    // do not save the call: the whole read fails.
    cutShort.Text("ICOP").U32(100).Text("c");
    EXPECT_FALSE(readText(ClassicFile({{"LIST", List("INFO", cutShort)}}), text)) << "a chunk that the list cuts short";

    const struct {
        const char* what;
        classic_test::Bytes body;
        bool found;
    } thumbnails[] = {
        {"a bitmap", classic_test::Bytes().U32(8).U8(1), true},
        {"another kind", classic_test::Bytes().U32(7).U8(1), false},
        {"only the kind", classic_test::Bytes().U32(8), false},
    };
    for (const auto& thumbnail : thumbnails) {
        std::vector<unsigned char> image;
        EXPECT_EQ(BUDI_GetThumbnail(TamUtils::MemStream::OpenOnRef(ClassicFile({{"DISP", thumbnail.body}})), image),
                  thumbnail.found)
            << thumbnail.what;
    }

    // Inches at a thousandth: each coordinate times 254, truncated toward zero. Beyond the range of a coordinate a
    // side keeps the nearest end, and a scale that is not a number gives 0.
    const auto headerOf = [](uint16_t units, double scale, const tagRECT& sides) {
        classic_test::Bytes header;
        header.data.resize(62, 0);
        header.U16(units).F64(scale);
        header.data.resize(96, 0);
        header.I32(sides.left).I32(sides.top).I32(sides.right).I32(sides.bottom);
        header.data.resize(116, 0);
        return header;
    };
    const struct {
        uint16_t units;
        double scale;
        tagRECT sides;
        tagRECT box;
    } boxes[] = {
        {64, 0.001, {-3, 7, 1000, -1}, {-762, 1778, 254000, -254}},
        {0, 1000.0, {-1, 1, 2, 0}, {INT32_MIN, INT32_MAX, INT32_MAX, 0}},
        {0, std::numeric_limits<double>::quiet_NaN(), {-1, 1, 2, 0}, {}},
    };
    // Shared by all rows, so each call starts with the box of the row before. The zeros of the
    // last row therefore show that the call wrote them.
    tagRECT box{};
    for (const auto& entry : boxes) {
        EXPECT_TRUE(BUDI_GetBBox(
            TamUtils::MemStream::OpenOnRef(ClassicFile({{"cont", headerOf(entry.units, entry.scale, entry.sides)}})),
            box));
        EXPECT_EQ(box, entry.box) << entry.scale;
    }
    classic_test::Bytes header = headerOf(64, 0.001, {-3, 7, 1000, -1});
    // Cuts the header off after the first of its four sides, which end at byte 112.
    header.data.resize(100);
    EXPECT_FALSE(BUDI_GetBBox(TamUtils::MemStream::OpenOnRef(ClassicFile({{"cont", header}})), box)) << "short";
}

// A big-endian classic file names its outer chunk "RIFX". It is not recognised as a display list, yet it opens and
// plays, since only the tagged form is told apart before the classic player is tried.
TEST(DisplayListPlayers, ABigEndianClassicFileOpensThoughItIsNotRecognised) {
    // The flag sets big-endian order for the content. The outer name is patched further down, in a
    // copy of the bytes.
    classic_test::ClassicFile file(classic_test::ClassicFile::kNarrow, true);
    file.Page([](classic_test::Commands& page) {
        page.BeginPage({0, 10, 10, 0});
        page.EndPage();
    });
    std::vector<uint8_t> bytes = file.Bytes();
    // Replaces just the four letters of the outer name and keeps the length, so the sizes and the
    // content stay as they were built.
    std::memcpy(bytes.data(), "RIFX", 4);
    const TamUtils::Stream stream = TamUtils::MemStream::OpenOnRef(bytes);
    EXPECT_FALSE(BUDI_IsBUDI(stream));
    BUDIINTERFACE* handle = BUDI_StartPlayer(stream, nullptr, nullptr, nullptr);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(BUDI_GetPageCount(handle), 1);
    auto* backEnd = new support::RecordingBackEnd;
    const udi::PortPtr port(UDICreatePort(backEnd, {}));
    EXPECT_EQ(BUDI_PlayFile(handle, port.get()), UDIRC_OK);
    const std::vector<UDIMSG_TYPE> ids = backEnd->log->Ids();
    // The end of the page arriving at the back end shows that playing got through the page and did
    // not merely return success.
    EXPECT_NE(std::ranges::find(ids, UDIMSG_ENDPAGE), ids.end());
    BUDI_TermPlayer(handle);

    // The outer name and the big-endian size 4 are well formed, but the type is "ZUL2" and not
    // "ZUL1", so no player takes the file.
    const std::vector<uint8_t> neither = {'R', 'I', 'F', 'X', 0, 0, 0, 4, 'Z', 'U', 'L', '2'};
    EXPECT_EQ(BUDI_StartPlayer(TamUtils::MemStream::OpenOnRef(neither), nullptr, nullptr, nullptr), nullptr);
}

/// A player that remembers what it was asked, answers `answer`, or throws when `throws` is set.
struct FakePlayer final : IBUDIPlayer {
    UDI_RC answer = UDIRC_OK;
    bool throws = false;
    // Holds the last mode set, so a test can see whether a call put the mode back to idle.
    int32_t mode = kModeIdle;
    // One entry for each stored item asked for: the item number, the second number and the kind.
    std::vector<std::array<int32_t, 3>> items;

    // Every override that can fail goes through here, so the one switch makes all of them throw.
    // IsOpen and SetMode stay out of it, which lets the mode be restored after a play that threw.
    UDI_RC Answer() {
        if (throws)
            throw std::bad_alloc();
        return answer;
    }
    bool IsOpen() override { return true; }
    void SetMode(int32_t value, uint32_t) override { mode = value; }
    UDI_RC PlayFile(void*) override { return Answer(); }
    UDI_RC PlayPage(int32_t, void*) override { return Answer(); }
    UDI_RC PlayStoredItem(int16_t item, uint16_t second, uint32_t kind, void*) override {
        // Noted before Answer is called, so a request that fails or throws is still in the list.
        items.push_back({item, second, static_cast<int32_t>(kind)});
        return Answer();
    }
    int32_t GetPageCount() override { return static_cast<int32_t>(Answer()); }
    int32_t GetSkippedTagCount() override { return static_cast<int32_t>(Answer()); }
    UDI_RC GetExtents(int32_t, tagRECT*) override { return Answer(); }
    UDI_RC GetTruePageSize(int32_t, tagRECT*) override { return Answer(); }
    UDI_RC GetPreviewExtent(tagRECT*) override { return Answer(); }
    UDI_RC CheckTextInZUL(int*, int*) override { return Answer(); }
    UDI_RC GetColorContext(ColorSystem::ColorContext&) override { return Answer(); }
};

TEST(DisplayListCallbacks, PassTheirItemsToThePlayerAndAnswerWhetherItDrew) {
    // The first two bytes, low byte first, are the number 9. The third lies beyond the number and
    // must not change it.
    const vek::OwnedBlock numbered = vek::OwnedBlock::CopyOf(std::vector<uint8_t>{9, 0, 0xAA});
    const vek::OwnedBlock tooSmall = vek::OwnedBlock::CopyOf(std::vector<uint8_t>{9});
    // Dresses a plain number up as a memory handle, which is how some callers pass the item
    // number.
    const auto value = [](uintptr_t number) { return reinterpret_cast<HMEM>(number); };
    const struct {
        const char* what;
        std::function<int(void*)> call;
        // What the player should have been asked. Only the low 16 bits count, read as a signed
        // number: 0x10007 gives 7, 0xFFFE gives -2 and 0x20009 gives 9. The kind depends on the
        // callback: 11 for below, 12 for vector, 13 for item. An empty list means that the player
        // is not asked at all.
        std::vector<std::array<int32_t, 3>> items;
    } cases[] = {
        {"below: the handle's own value",
         [&](void* p) { return BUDI_DrawBelowItemCallback(nullptr, value(0x10007), p); },
         {{7, 0, 11}}},
        {"vector", [&](void* p) { return BUDI_DrawVectorCallback(nullptr, value(0xFFFE), p); }, {{-2, 0, 12}}},
        {"item: the number in the block",
         [&](void* p) { return BUDI_DrawItemCallback(nullptr, numbered.get(), p); },
         {{9, 0, 13}}},
        // A value that names no block is the number itself; a block that cannot hold a number names no item.
        {"item without block",
         [&](void* p) { return BUDI_DrawItemCallback(nullptr, value(0x20009), p); },
         {{9, 0, 13}}},
        {"item in a short block", [&](void* p) { return BUDI_DrawItemCallback(nullptr, tooSmall.get(), p); }, {}},
    };
    for (const auto& test : cases) {
        for (const UDI_RC answer : {UDIRC_OK, UDIRC_IOERROR}) {
            // A new player for each answer, so the list of items holds the requests of one call
            // only.
            FakePlayer player;
            player.answer = answer;
            const int drawn = test.call(&player);
            EXPECT_EQ(player.items, test.items) << test.what;
            // The callbacks answer 1 only when the player was asked and succeeded. The short block
            // gives 0 even when the player would have answered UDIRC_OK.
            EXPECT_EQ(drawn, answer == UDIRC_OK && !test.items.empty() ? 1 : 0) << test.what << " " << answer;
        }
        EXPECT_EQ(test.call(nullptr), 0) << test.what << " without player";
    }
}

TEST(DisplayListCalls, WhatAPlayerThrowsBecomesTheirFailureAnswer) {
    FakePlayer player;
    player.throws = true;
    // Put together by hand from the address of BUDI_TermPlayer as a number and a player on the
    // stack. As the player is a local, this handle is not given to BUDI_TermPlayer.
    BUDIINTERFACE handle{reinterpret_cast<uintptr_t>(&BUDI_TermPlayer), &player};
    tagRECT rect{};
    // Starts at 1, so the 0 expected below shows that the failing call cleared it.
    int hasText = 1;
    EXPECT_EQ(BUDI_PlayFile(&handle, nullptr), UDIRC_IOERROR);
    EXPECT_EQ(player.mode, IBUDIPlayer::kModeIdle) << "the mode goes back after a play that throws";
    EXPECT_EQ(BUDI_PlayPage(&handle, 1, nullptr), UDIRC_IOERROR);
    EXPECT_EQ(player.mode, IBUDIPlayer::kModeIdle);
    // The two counts have no result code to return, so -1 stands for the failure.
    EXPECT_EQ(BUDI_GetPageCount(&handle), -1);
    EXPECT_EQ(BUDI_GetSkippedTagCount(&handle), -1);
    EXPECT_EQ(BUDI_GetExtents(&handle, 1, &rect), UDIRC_IOERROR);
    EXPECT_EQ(BUDI_GetTruePageSize(&handle, 1, &rect), UDIRC_IOERROR);
    EXPECT_EQ(BUDI_GetPreviewExtent(&handle, &rect), UDIRC_IOERROR);
    ColorSystem::ColorContext context;
    EXPECT_EQ(BUDI_GetColorContext(&handle, context), UDIRC_IOERROR);
    // This call turns an exception into UDIRC_FAILED, unlike the UDIRC_IOERROR of the calls above.
    // The second output may be null.
    EXPECT_EQ(BUDI_CheckTextInZUL(&handle, &hasText, nullptr), UDIRC_FAILED);
    EXPECT_EQ(hasText, 0);
    // A callback can only say whether something was drawn, so an exception becomes 0, the same
    // answer as for a player that failed.
    EXPECT_EQ(BUDI_DrawVectorCallback(nullptr, nullptr, &player), 0);
}

}  // namespace
