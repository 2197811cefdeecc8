// The exported calls on files of every form: the readers that keep no player, page extents, a preview into a
// rectangle, a drawing laid along strokes, and files of one form re-recorded in the other.
#include <gtest/gtest.h>

#include "displaylist/play/classic_file.h"
#include "tagged_files.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/core/payload/document.h"

namespace {

using namespace tagged_test;

struct Form {
    const char* name;
    uint32_t coordinateForm;
};

constexpr Form kForms[] = {{"64-bit", UDI_BUDI_PORT_PARAM::kTagged64},
                           {"32-bit", UDI_BUDI_PORT_PARAM::kCoordinates32},
                           {"16-bit", UDI_BUDI_PORT_PARAM::kCoordinates16}};

// Every coordinate is a whole number of the 16-bit form's units, so all forms keep it exactly.
constexpr tagRECT kFirstBox{2540, 7620, 5080, 2540};
constexpr tagRECT kSecondBox{-2540, 2540, 0, -5080};
constexpr tagRECT kDrawnBox{-2540, 7620, 5080, -5080};

void SendRectangle(IUDI& port, const tagRECT& box, const CLR_COLORSPEC& color) {
    TOV_FILL fill(color);
    DISPATTRIB bundle(&fill, nullptr);
    tagRECT shape = box;
    UDI_RECTANGLE rectangle(&bundle, &shape, &shape);
    rectangle.width = box.right - box.left;
    rectangle.height = box.top - box.bottom;
    port.ObjectConductor(UDIMSG_RECTANGLE, &rectangle);
}

/// A thumbnail before two pages, each with one filled rectangle.
void SendTwoPages(IUDI& port) {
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

        std::u16string keywords = u"old";
        std::u16string notes = u"old";
        EXPECT_TRUE(BUDI_GetKeywordsAndNotes(stream, keywords, notes));
        // The classic form keeps 8-bit text, with commas and line ends as semicolons.
        EXPECT_EQ(keywords, tagged ? u"Rot, grün" : u"Rot; grün");
        EXPECT_EQ(notes, u"Zwei Seiten");
        EXPECT_EQ(stream.GetPosition(), kLead);

        // The 64-bit form answers the preview extent, the classic one the box of what was drawn.
        tagRECT box{1, 1, 1, 1};
        EXPECT_TRUE(BUDI_GetBBox(stream, box));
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
        const std::pair<int, tagRECT> extents[] = {
            {1, kFirstBox}, {2, kSecondBox}, {0, kDrawnBox}};
        for (const auto& [page, expected] : extents) {
            tagRECT extent{};
            EXPECT_EQ(BUDI_GetExtents(handle, page, &extent), UDIRC_OK) << page;
            EXPECT_EQ(extent, expected) << page;
        }
        BUDI_TermPlayer(handle);
    }
}

/// A classic file of the given chunks, each an id and its body.
std::vector<uint8_t> ClassicFile(const std::vector<std::pair<std::string, classic_test::Bytes>>& chunks) {
    classic_test::Bytes body;
    body.Text("ZUL1");
    for (const auto& [id, data] : chunks) {
        body.Text(id).U32(static_cast<uint32_t>(data.size())).Append(data.data);
        if (data.size() % 2)
            body.U8(0);
    }
    classic_test::Bytes file;
    file.Text("RIFF").U32(static_cast<uint32_t>(body.size())).Append(body.data);
    return file.data;
}

classic_test::Bytes List(std::string_view type, const classic_test::Bytes& members) {
    classic_test::Bytes list;
    list.Text(type).Append(members.data);
    return list;
}

TEST(DisplayListReaders, ClassicChunksThatDoNotSayEnough) {
    classic_test::Bytes keywords;
    keywords.Text("IKEY").U32(6).Text("ab").U8(0).Text("cd").U8(0);
    const auto readText = [](const std::vector<uint8_t>& bytes, std::u16string& text) {
        std::u16string notes;
        return BUDI_GetKeywordsAndNotes(TamUtils::MemStream::OpenOnRef(bytes), text, notes);
    };
    std::u16string text = u"old";
    EXPECT_FALSE(readText(ClassicFile({}), text)) << "no information list";
    EXPECT_EQ(text, u"");
    EXPECT_TRUE(readText(ClassicFile({{"LIST", List("INFO", classic_test::Bytes())}}), text)) << "an empty one";
    EXPECT_TRUE(readText(ClassicFile({{"LIST", List("INFO", keywords)}}), text));
    EXPECT_EQ(text, u"ab") << "up to the first zero";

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

    // Inches at a thousandth: each coordinate times 254, truncated toward zero.
    classic_test::Bytes header;
    header.data.resize(62, 0);
    header.U16(64).F64(0.001);
    header.data.resize(96, 0);
    header.I32(-3).I32(7).I32(1000).I32(-1);
    header.data.resize(116, 0);
    tagRECT box{};
    EXPECT_TRUE(BUDI_GetBBox(TamUtils::MemStream::OpenOnRef(ClassicFile({{"cont", header}})), box));
    EXPECT_EQ(box, (tagRECT{-762, 1778, 254000, -254}));
    header.data.resize(100);
    EXPECT_FALSE(BUDI_GetBBox(TamUtils::MemStream::OpenOnRef(ClassicFile({{"cont", header}})), box)) << "short";
}

}  // namespace
