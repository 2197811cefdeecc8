// The example programs, run as a user runs them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "import/metafile/recorded_play.h"
#include "support/platform/paths.h"
#include "support/platform/picture.h"

namespace {

using support::Picture;
using testing::HasSubstr;

// Runs the built example programs through the shell, each test in an empty folder named after it,
// and checks exit codes, complaints and the files they write. Run changes into that folder, so the
// arguments can use bare file names; Path gives the same files to the test. The shell splits the
// arguments at blanks. The complaint holds the standard error of the latest run only, so it has to
// be examined before the next one.
class Examples : public testing::Test {
protected:
    Examples() {
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }

    /// The exit code. What the program complains of goes to `complaint`.
    int Run(const std::string& arguments, const std::string& program = "vekgfx-play") {
        // The log lies beside the folder, not in it, so that a test which counts the folder's
        // entries sees only what the program and the test made.
        const std::string log = m_folder + ".log";
        const int status = std::system(("cd '" + m_folder + "' && '" + support::BuildPath("bin/" + program) + "' " +
                                        arguments + " 2>'" + log + "'")
                                           .c_str());
        complaint = support::ReadFile(log);
        // std::system gives a wait status, from which the exit code has to be extracted.
        return WEXITSTATUS(status);
    }

    std::string Path(const std::string& name) const { return m_folder + "/" + name; }

    Picture ReadPng(const std::string& name) const {
        png_image png{.version = PNG_IMAGE_VERSION};
        // An unreadable file gives an empty picture, so a size check fails before pixels are
        // looked at.
        if (!png_image_begin_read_from_file(&png, Path(name).c_str()))
            return {};
        png.format = PNG_FORMAT_RGBA;
        Picture picture(png.width, png.height);
        // The negative stride stores the rows from the bottom up: row 0 of the picture is the
        // lowest row of the image. The format set above gives four bytes a pixel, which is why the
        // stride is four times the width.
        png_image_finish_read(&png, nullptr, picture.pixels.data(), -4 * picture.width, nullptr);
        return picture;
    }

    std::string complaint;

private:
    const std::string m_folder =
        support::OutputPath(std::string("examples.") + testing::UnitTest::GetInstance()->current_test_info()->name());
};

TEST_F(Examples, FirstDrawingIsAnOutlinedEllipse) {
    ASSERT_EQ(Run("out.png", "first-drawing"), 0) << complaint;
    const Picture picture = ReadPng("out.png");
    EXPECT_EQ(picture.At(100, 300), (support::Rgba{30, 50, 90}));
    EXPECT_GT(picture.At(400, 300).red, picture.At(400, 300).blue + 100);
    EXPECT_EQ(picture.At(110, 110).alpha, 0);
}

// The capitals in the extension check that the output format is chosen without regard to case. The
// size applies to the longer side. As rows count from the bottom, height - 2 is near the top edge
// and 1 near the lower one.
TEST_F(Examples, PlayDrawsTheSampleUprightAtTheSizeAsked) {
    ASSERT_EQ(Run("--size 200 sample out.PNG"), 0) << complaint;
    const Picture picture = ReadPng("out.PNG");
    ASSERT_EQ(std::max(picture.width, picture.height), 200);
    EXPECT_LT(picture.At(1, picture.height - 2).red, 80) << "the night sky";
    EXPECT_GT(picture.At(1, 1).red, 200) << "the paper";
}

TEST_F(Examples, PlayListsMessagesWithTheirText) {
    ASSERT_EQ(Run("sample out.txt"), 0) << complaint;
    const std::string listing = support::ReadFile(Path("out.txt"));
    EXPECT_THAT(listing, testing::StartsWith("BEGINDOCUMENT\nBEGINPAGE\n"));
    EXPECT_THAT(listing, HasSubstr("\nSIMPLETEXT \"Bézier curves\"\n"));
    EXPECT_THAT(listing, testing::EndsWith("\nENDPAGE\n"));
}

TEST_F(Examples, PlayRecordsClassicDisplayLists) {
    for (const char* form : {"16", "32"}) {
        ASSERT_EQ(Run(std::string("--form ") + form + " sample out.zul"), 0) << complaint;
        const std::string file = support::ReadFile(Path("out.zul"));
        // A RIFF file starts with 12 bytes, the tag, the size and the form type, and a chunk
        // starts with 8 bytes of tag and size. The last term is the 180 bytes expected of the
        // header chunk at least.
        ASSERT_GT(file.size(), 12u + 8 + 180);
        EXPECT_EQ(file.substr(0, 4), "RIFF");
        EXPECT_EQ(file.substr(8, 8), "ZUL1cont");
        // The payload of the first chunk starts at 12 + 8 = 20, and the byte read is at offset 52
        // in it. The second character of the form tells the cases apart: "16" expects the
        // character '2', "32" expects '4'.
        EXPECT_EQ(file[20 + 52], form[1] == '6' ? '2' : '4') << "the coordinate size of the header";
        EXPECT_THAT(file, HasSubstr("page"));
        // The document's layout opens the page of a classic list, and the file plays back.
        EXPECT_EQ(Run("out.zul back.png"), 0) << complaint;
    }
}

TEST_F(Examples, PlayDrawsTheSampleAsAWireframe) {
    ASSERT_EQ(Run("--port wireframe --size 200 sample out.png"), 0) << complaint;
    const Picture picture = ReadPng("out.png");
    ASSERT_EQ(std::max(picture.width, picture.height), 200);
    EXPECT_EQ(picture.At(1, picture.height - 2), (support::Rgba{255, 255, 255})) << "the night sky is not filled";
    const auto drawn = std::ranges::count_if(picture.pixels, [](support::Rgba pixel) {
        return support::ColorDistance(pixel, {255, 255, 255}) > 64;
    });
    // The two bounds keep out both a blank page and a filled one: more than one pixel in a hundred
    // has to differ clearly from white, but fewer than one in three.
    EXPECT_GT(drawn, picture.pixels.size() / 100) << "the outlines";
    EXPECT_LT(drawn, picture.pixels.size() / 3);
}

TEST_F(Examples, PlayFailsInOneLineAndKeepsTheOldOutput) {
    // The temporary stream is closed at the end of the statement, so the text is on disk before a
    // program runs.
    std::ofstream(Path("old.png")) << "old";
    std::filesystem::create_directory(Path("folder.txt"));
    // The cases are an input that does not exist, one that is no drawing, a page that the sample
    // lacks, an output folder that does not exist, and an output name taken by a folder. The first
    // three name the old file as output, which has to survive them.
    for (const char* arguments : {"missing old.png", "old.png old.png", "--page 2 sample old.png",
                                  "sample none/new.png", "sample folder.txt"}) {
        EXPECT_EQ(Run(arguments), 1) << arguments;
        EXPECT_EQ(std::ranges::count(complaint, '\n'), 1) << complaint;
    }
    EXPECT_EQ(support::ReadFile(Path("old.png")), "old");
    // The two entries are old.png and folder.txt, both made above.
    EXPECT_EQ(std::ranges::distance(std::filesystem::directory_iterator(Path(""))), 2) << "no draft is left behind";
}

// Code 2 stands for arguments that cannot be understood, as against 1 for work that failed. The
// cases cover a lacking output, an unknown extension, a zero size, a number with a letter behind
// it, unknown values and options, and an option without its value.
TEST_F(Examples, PlayAnswersBadArgumentsWithItsUsage) {
    for (const char* arguments :
         {"sample", "sample out.doc", "--size 0 sample a.png", "--size 9x sample a.png", "--form 8 sample a.png",
          "--port pen sample a.png", "--loud 1 sample a.png", "sample a.png --page"}) {
        EXPECT_EQ(Run(arguments), 2) << arguments;
        EXPECT_THAT(complaint, testing::StartsWith("usage: vekgfx-play"));
    }
}

}  // namespace

namespace {

// A classic metafile with neither a placeable header nor a window is as large as what it draws at 96 dots to the
// inch; one that draws nothing takes a page of Letter paper.
TEST_F(Examples, AClassicMetafileWithoutASizeIsSizedByItsDrawing) {
    constexpr uint16_t kSelectObject = 0x012D, kCreatePen = 0x02FA, kCreateBrush = 0x02FC, kRectangle = 0x041B;
    support::WmfBuilder wmf;
    // Objects are numbered in the order of their creation, so the brush is selected as 0 and the
    // pen as 1. The low byte of a colour is red.
    wmf.Record(kCreateBrush, {0, 0x00FF, 0, 0}).Record(kSelectObject, {0});
    // Style 5 is the null pen, so no outline widens the drawing beyond the rectangle.
    wmf.Record(kCreatePen, {5, 0, 0, 0, 0}).Record(kSelectObject, {1});
    // The parameters run bottom, right, top, left. The rectangle is thus 96 wide and 48 high, an
    // inch by half an inch, and at a width of 200 it comes out 100 high.
    wmf.Record(kRectangle, {48, 96, 0, 0});
    const std::vector<uint8_t> bytes = wmf.Finish();
    std::ofstream(Path("drawn.wmf"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_EQ(Run("--size 200 drawn.wmf drawn.png"), 0) << complaint;
    const Picture drawn = ReadPng("drawn.png");
    EXPECT_EQ(drawn.width, 200);
    EXPECT_NEAR(drawn.height, 100, 2);
    EXPECT_EQ(drawn.At(100, drawn.height / 2), (support::Rgba{255, 0, 0}));

    const std::vector<uint8_t> empty = support::WmfBuilder().Finish();
    std::ofstream(Path("empty.wmf"), std::ios::binary)
        .write(reinterpret_cast<const char*>(empty.data()), static_cast<std::streamsize>(empty.size()));
    ASSERT_EQ(Run("--size 1100 empty.wmf empty.png"), 0) << complaint;
    const Picture page = ReadPng("empty.png");
    EXPECT_EQ(page.height, 1100);
    // Letter paper is 8.5 by 11 inches, so a height of 1100 gives a width of 850.
    EXPECT_NEAR(page.width, 850, 1);
}

// Text in a window whose y axis runs up stands on its baseline whole: the box that the port cuts it by holds it.
TEST_F(Examples, TextInAWindowWithYUpIsDrawnWhole) {
    constexpr uint16_t kSetMapMode = 0x0103, kSetTextAlign = 0x012E, kSelectObject = 0x012D, kSetWindowExt = 0x020C;
    constexpr uint16_t kCreateFont = 0x02FB, kExtTextOut = 0x0A32;
    constexpr int32_t kAnisotropic = 8, kBaseline = 24;
    support::WmfBuilder wmf;
    // The window extent also goes y first: 200 wide and -100 high. At a size of 200 one unit is
    // therefore one pixel, and the y values fall from 0 at the top to -100 at the bottom.
    wmf.Record(kSetMapMode, {kAnisotropic}).Record(kSetWindowExt, {-100, 200});
    std::vector<int32_t> font = {-60, 0, 0, 0, 400, 0, 0, 0, 0};
    // The length is given so that the closing null belongs to the name. It also makes the count
    // even, which the loop needs, as it packs two characters into each word, the first in the low
    // byte.
    const std::string_view face("DejaVu Sans\0", 12);
    for (size_t i = 0; i < face.size(); i += 2)
        font.push_back(static_cast<uint8_t>(face[i]) | static_cast<uint8_t>(face[i + 1]) << 8);
    wmf.Record(kCreateFont, font, {}).Record(kSelectObject, {0}).Record(kSetTextAlign, {kBaseline});
    // "HH" on a baseline a fifth of the way up; parameters go y first.
    wmf.Record(kExtTextOut, {-80, 20, 2, 0, 'H' | 'H' << 8}, {});
    const std::vector<uint8_t> bytes = wmf.Finish();
    std::ofstream(Path("up.wmf"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_EQ(Run("--size 200 up.wmf up.png"), 0) << complaint;
    const Picture picture = ReadPng("up.png");
    ASSERT_EQ(picture.width, 200);
    // The letters rise some 40 pixels from row 20, counted from the bottom; their upper half is inked.
    int inked = 0;
    for (int y = 40; y < 55 && y < picture.height; ++y) {
        for (int x = 20; x < 80; ++x)
            inked += support::ColorDistance(picture.At(x, y), support::Rgba{255, 255, 255}) > 60;
    }
    EXPECT_GT(inked, 40);
}

TEST_F(Examples, TextMetafilesAreWrittenAndPlayed) {
    ASSERT_EQ(Run("sample sample.orb"), 0) << complaint;
    ASSERT_EQ(Run("sample.orb sample.txt"), 0) << complaint;
    const std::string listing = support::ReadFile(Path("sample.txt"));
    EXPECT_GT(std::count(listing.begin(), listing.end(), '\n'), 500);
    ASSERT_EQ(Run("--size 300 sample.orb sample.png"), 0) << complaint;
    EXPECT_EQ(ReadPng("sample.png").width, 300);
    // A damaged file ends in a complaint.
    std::string text = support::ReadFile(Path("sample.orb"));
    // Forty characters from offset 12 lack both the start of the file and nearly all that follows.
    std::ofstream(Path("damaged.orb")) << text.substr(12, 40);
    EXPECT_NE(Run("damaged.orb damaged.png"), 0);
    EXPECT_FALSE(complaint.empty());
}

}  // namespace

namespace {

// Pictures are set at one height in rows as wide as the columns asked, each with its label beneath.
TEST_F(Examples, SheetSetsLabelledPicturesInRows) {
    const auto write = [&](const Picture& picture, const std::string& name) {
        png_image png{.version = PNG_IMAGE_VERSION,
                      .width = static_cast<png_uint_32>(picture.width),
                      .height = static_cast<png_uint_32>(picture.height),
                      .format = PNG_FORMAT_RGBA};
        // The negative stride matches the bottom-up rows of a picture, as in ReadPng. The
        // assertion leaves only this lambda when it fails.
        ASSERT_TRUE(
            png_image_write_to_file(&png, Path(name).c_str(), 0, picture.pixels.data(), -4 * picture.width, nullptr));
    };
    // At 360 high the 40 by 20 picture becomes 720 wide, which sets the width of a row. The 100 by
    // 20 picture at 720 wide is 720 / 5 = 144 high.
    write(Picture(40, 20, {200, 0, 0}), "red.png");
    write(Picture(100, 20, {0, 0, 200}), "blue.png");
    ASSERT_EQ(Run("sheet.png 1 Red red.png Blue blue.png", "vekgfx-sheet"), 0) << complaint;

    // A row is as wide as one red picture at the height of 360; the blue one is five times as wide as high, so it
    // takes the next row and is made as wide as a row. Margins and gaps are 16, labels 32 high.
    const Picture sheet = ReadPng("sheet.png");
    ASSERT_EQ(sheet.width, 16 + 720 + 16);
    ASSERT_EQ(sheet.height, 16 + 360 + 32 + 16 + 144 + 32 + 16);
    // Turns a row counted from the top into the picture's own count from the bottom, so that the
    // numbers below read like the layout.
    const auto top = [&](int x, int y) { return sheet.At(x, sheet.height - 1 - y); };
    EXPECT_EQ(top(16 + 360, 16 + 180), (support::Rgba{200, 0, 0}));
    // This is the last pixel of the red picture at its right and lower edge, so it has to be
    // filled to the very corner.
    EXPECT_EQ(top(16 + 719, 16 + 359), (support::Rgba{200, 0, 0}));
    // The blue picture starts at 16 + 360 + 32 + 16 = 424, and 72 is half its height.
    EXPECT_EQ(top(16 + 360, 424 + 72), (support::Rgba{0, 0, 200}));
    EXPECT_NE(top(16 + 360, 424 - 8), (support::Rgba{0, 0, 200})) << "no picture in the gap";
    bool lettered = false;
    for (int x = 16; x < 16 + 60; ++x) {
        // The label strip starts below the red picture at 16 + 360 = 376 and ends at 408. Only
        // dark letters fall below 100 there, as the red of the picture is 200.
        for (int y = 376; y < 408; ++y)
            lettered = lettered || top(x, y).red < 100;
    }
    EXPECT_TRUE(lettered) << "the label beneath the red picture";
}

TEST_F(Examples, SheetAnswersBadArgumentsWithItsUsage) {
    for (const char* arguments : {"", "sheet.png 2", "sheet.png 0 A a.png", "sheet.png 2x A a.png", "sheet.png 2 A"}) {
        EXPECT_EQ(Run(arguments, "vekgfx-sheet"), 2) << arguments;
        EXPECT_THAT(complaint, testing::StartsWith("usage: vekgfx-sheet"));
    }
    // Good arguments with an unreadable picture give 1 instead of 2, and the complaint names the
    // file.
    EXPECT_EQ(Run("sheet.png 2 A missing.png", "vekgfx-sheet"), 1);
    EXPECT_THAT(complaint, HasSubstr("missing.png"));
}

}  // namespace
