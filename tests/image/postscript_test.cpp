// The colour comments of EPS files, and duotones as Ghostscript prints them.
#include <cstdlib>

#include "image/fixtures.h"
#include "support/platform/failing_stream.h"
#include "support/platform/paths.h"
#include "support/platform/temp_folder.h"
#include "vekplatform/color/device_n.h"
#include "vekplatform/color/palette_manager.h"
#include "vekplatform/host/scope_exit.h"
#include "vekplatform/host/settings.h"
#include "vekplatform/io/temp_file.h"
#include "vekplatform/text/encoding.h"
#include "vekplatform/text/hex.h"

using namespace support;
using TamUtils::MemStream;
using TamUtils::Stream;
using testing::HasSubstr;
using testing::Pair;

namespace {

// EPS text is fed to the colour comment parser, and duotones are written as EPS and rasterised by
// Ghostscript for comparison with pictures worked out here. Duotone makes the image, EpsOf turns
// it into text, and Print puts a job in front, runs gs through the shell and reads the page back.
// PrintedColors and PlateOf then supply the two kinds of picture to compare. Image, page and
// raster share kWidth and kHeight, and at 72 dots per inch one pixel is one point.
constexpr int kWidth = 70;
constexpr int kHeight = 4;

std::shared_ptr<EpsColorInfo> Parsed(std::string_view text) {
    std::shared_ptr<EpsColorInfo> info;
    const bool found = UDIIMGParseEpsColorInfo(MemStream::Create({text.begin(), text.end()}), info);
    // The returned flag and the pointer must agree: nothing found means null.
    EXPECT_EQ(found, info != nullptr);
    return info;
}

// The lines end in all three ways, and a continuation belongs to the last comment before it. The
// one after Pages therefore adds no ink, while the line of code does not break the list of custom
// colours.
constexpr std::string_view kComments =
    "%%DocumentCustomColors: (One) (Two (2))\n"
    "a line of code\r"
    "%%+ (Ink: 3) ()\r\n"
    "%%Pages: 1\n"
    "%%+ (Not an ink)\n"
    "%%DocumentProcessColors: Cyan Orange  Magenta\n"
    "%%CMYKCustomColor: 0.1 .2 0.3 0.4 (One)\n"
    "%%+ 1 1 1 1 (One)\n"
    "%%+ 1 1 1 (Two (2))\n"
    "%%RGBCustomColor: 1 0.5 0 (Orange)\n"
    "%%+ 0 0 1 (Ink: 3)";

TEST(EpsColors, CommentsAndTheirContinuationsAreRead) {
    const auto info = Parsed(kComments);
    ASSERT_TRUE(info);
    // The names come in sorted order, not file order, and the empty name is dropped. The nested
    // parentheses stay part of the name.
    EXPECT_THAT(info->customNames, ElementsAre(u"Ink: 3", u"One", u"Two (2)"));
    EXPECT_THAT(info->processNames, ElementsAre(u"Cyan", u"Magenta"));
    // Shares become percent, 0.1 to 10. The second line for One does not replace the first, and
    // Two (2) is left out because it has three numbers instead of four.
    EXPECT_THAT(info->cmykColors, ElementsAre(Pair(u"One", CLR_COLORSPEC::MakeCMYK(10, 20, 30, 40))));
    // 0.5 of 255 is 127.5, which becomes 128.
    EXPECT_THAT(info->rgbColors, ElementsAre(Pair(u"Ink: 3", CLR_COLORSPEC::MakeRGB(0, 0, 255)),
                                             Pair(u"Orange", CLR_COLORSPEC::MakeRGB(255, 128, 0))));
    EXPECT_FALSE(Parsed("%!PS\n%%DocumentProcessColors:\n"));
}

TEST(EpsColors, ThePreviewIsShownOnEachDeclaredInk) {
    const auto convert = [](std::string_view eps) {
        const ImagePtr preview = ImageOf(RasterFromBytes(kRasterBGR, 2, 1, {0, 0, 0, 255, 255, 255}));
        // The file has to last until the conversion below has read it. It is scoped to the lambda,
        // so the returned image must do without it.
        const vek::ScopedTempFile file(TMPCreateFileFromMem(eps.data(), eps.size()));
        UDIIMGSetEPSID(preview.get(), file.id());
        ImagePtr converted(UDIIMGConvertEpsPreviewToDeviceN(preview.get(), DefaultContext()));
        // Also holds for the calls that return no image: the comments were read and kept on the
        // preview, but offered no ink to show.
        EXPECT_TRUE(preview->epsColorInfo);
        return converted;
    };
    const ImagePtr image = convert(kComments);
    ASSERT_EQ(UDIIMGGetN(image.get()), 3);
    EXPECT_EQ(image->deviceN->GetProcessType(), DeviceN_Process_Type::Cmyk);
    EXPECT_EQ(WClrPaletteMgr::Instance()->GetColorName(image->deviceN->GetColorPlates()[2].color), u"One");
    // Black pixels take the full ink and white ones none.
    EXPECT_THAT(PlateBytes(image, 1), ElementsAre(255, 0));
    EXPECT_THAT(PlateBytes(image, 2), ElementsAre(255, 0));
    EXPECT_FALSE(convert("%%DocumentProcessColors: Cyan"));
    // A declared ink without a colour comment is not enough for a conversion.
    EXPECT_FALSE(convert("%%DocumentCustomColors: (No colour)"));
}

/// A ramp with a white top row, whose inks each have a bent curve of their own.
ImagePtr Duotone(std::initializer_list<CLR_COLORSPEC> inks) {
    ImagePtr image = DuotoneRamp(kWidth, kHeight, inks);
    // Rows count from the bottom, so the last one is the top. Grey takes one byte a pixel, hence
    // kWidth bytes.
    std::fill_n(RIPGetImageDataPtr(UDIIMGGetBaseImage(image.get()), 0, kHeight - 1), kWidth, 255);
    DUOTONEIUI duotone = *image->duotone;
    // Ink 0 bends through (128, 40) to 250 and ink 3 through (128, 130) to 190, so a plate printed
    // with the wrong curve shows. The handle at (0, 0) keeps white free of ink.
    for (int16_t ink = 0; ink < 4; ++ink)
        duotone.inks[ink].handles = {{0, 0}, {128, int16_t(40 + 30 * ink)}, {255, int16_t(250 - 20 * ink)}};
    UDIIMGSetDuotoneInfo(image.get(), &duotone, PlainCmykContext());
    return image;
}

bool WriteEps(const ImagePtr& image, const Stream& stream, bool withProlog = true) {
    // The title holds a line break on purpose: copied raw into the file, its second line would be
    // the operator quit, and the page would not be printed. The picture is written only if the
    // header succeeded.
    return DUOWriteDuotoneEPSHeader(image.get(), stream, u"Tests\nquit", PlainCmykContext(), withProlog) &&
           DUOWriteDuotoneImageToPostscript(image.get(), stream, PlainCmykContext(), true);
}

std::string EpsOf(const ImagePtr& image, bool withProlog = true) {
    Bytes bytes;
    EXPECT_TRUE(WriteEps(image, MemStream::CreateOnRef(bytes), withProlog));
    return {bytes.begin(), bytes.end()};
}

/// Runs `eps` after `job`, and fails unless it leaves the stacks as they were. `type` is grey or CMYK.
RasterPtr Print(const std::string& job, const std::string& eps, R_IMG_ENUM type) {
    // A balanced EPS leaves no operands and the three standing dictionaries. Otherwise the
    // undefined name unbalanced raises an error, and gs ends with a non-zero status. The page is
    // shown here, after the check.
    const std::string program = job + "\n" + eps + "count 0 ne countdictstack 3 ne or { unbalanced } if showpage\n";
    const TempFolder folder;
    folder.Add(u"job.ps", Bytes(program.begin(), program.end()));
    const std::string path = TamUtils::DataEncoding::Utf8Encode(folder.Path());
    // The shell changes into the folder first, so that the job and the page can be named without a
    // path.
    const std::string command = "cd '" + path + "' && gs -q -dSAFER -dBATCH -dNOPAUSE -dUseFastColor -r72 -g" +
                                std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                                " -sDEVICE=" + (type == kRasterGray ? "pgmraw" : "pamcmyk32") +
                                " -sOutputFile=page job.ps";
    EXPECT_EQ(std::system(command.c_str()), 0);

    const std::string page = ReadFile(path + "page");
    RasterPtr raster = BlankRaster(type, kWidth, kHeight);
    const size_t rowBytes = kWidth * vek::RasterTypeBits(type) / 8;
    // Rows are taken from the end of the file, so the length of its header does not matter, and
    // the last row on file becomes row 0. If the page is too short the raster stays blank.
    for (size_t y = 0; y < kHeight && page.size() > rowBytes * kHeight; ++y)
        std::copy_n(page.end() - (y + 1) * rowBytes, rowBytes, RIPGetImageDataPtr(raster.get(), 0, y));
    return raster;
}

/// Process inks by the plain formula, with which the duotones here get their palettes.
Picture PrintedColors(const RasterPtr& page) {
    return DrawPicture(kWidth, kHeight, [&](int x, int y) {
        const uint8_t* inks = RIPGetImageDataPtr(page.get(), x, y);
        // An ink and black each let through their share of the light: cyan 0 with black 55 leaves
        // 200, and full cyan leaves 0.
        const auto left = [&](int ink) { return uint8_t((255 - inks[ink]) * (255 - inks[3]) / 255); };
        return Rgba{left(0), left(1), left(2)};
    });
}

/// The plate of one ink in grey; paper for a negative `ink`.
Picture PlateOf(const ImagePtr& image, int ink) {
    return DrawPicture(kWidth, kHeight, [&](int x, int y) {
        const uint8_t gray = *RIPGetImageDataPtr(UDIIMGGetBaseImage(image.get()), x, y);
        // Curves are indexed by darkness, so grey 255 looks up entry 0. Where the curve holds 40,
        // the plate is 215.
        const auto level = uint8_t(ink < 0 ? 255 : 255 - image->duotone->inks[ink].curve[255 - gray]);
        return Rgba{level, level, level};
    });
}

/// A job that separates by redefining the colour operators, and prints the plate of a process ink or a custom one.
std::string SeparatingJob(int processIndex, const std::string& customName = "none") {
    // Black is on top of the stack, so index counts back from it: process ink 1 gives "3 index"
    // and fetches cyan, 3 gives "1 index" and fetches yellow. For 0 the constant leaves all
    // process colours white.
    const std::string amount = processIndex ? std::to_string(4 - processIndex) + " index" : "0";
    // The page is first filled with black, so places the picture fails to paint show up. The
    // custom colour operators pass the name along as the colour, and the job prints black for its
    // own ink and white for others.
    return "clippath fill /setcmykcolor { " + amount + " 1 exch sub setgray pop pop pop pop } def\n" +
           "/findcmykcustomcolor { 5 1 roll pop pop pop pop } def\n" + "/setcustomcolor { pop (" + customName +
           ") eq { 0 } { 1 } ifelse setgray } def";
}

const CLR_COLORSPEC kYellow = CLR_COLORSPEC::MakeCMYK(0, 0, 100, 0);

TEST(DuotonePostScript, TheCompositeShowsThePalette) {
    const ImagePtr images[] = {Duotone({RedInk()}), Duotone({BlackInk(), RedInk()}),
                               Duotone({BlueInk(), CLR_COLORSPEC::MakeRGB(0, 255, 0), kYellow}),
                               Duotone({BlueInk(), kYellow, RedInk(), BlackInk()})};
    for (const ImagePtr& image : images) {
        // The first image is written without the prolog and has to print all the same.
        const RasterPtr page = Print("", EpsOf(image, image != images[0]), kRasterCMYK);
        EXPECT_TRUE(PicturesMatch(PrintedColors(page), PictureOf(image), {.levels = 8}));
    }
}

TEST(DuotonePostScript, OlderPrintersGetTheCompositeThroughTransferFunctions) {
    const ImagePtr image = Duotone({BlackInk(), RedInk()});
    const std::string eps = EpsOf(image);
    // The definitions come before the EPS in the same program, so its code finds them when it
    // chooses a way to print.
    for (const char* job : {"/Level3 false def", "/Level3 false def /ProcessColors 3 def"})
        EXPECT_TRUE(PicturesMatch(PrintedColors(Print(job, eps, kRasterCMYK)), PictureOf(image), {.levels = 8})) << job;

    const ImagePtr black = Duotone({BlackInk()});
    const RasterPtr gray = Print("/Level3 false def", EpsOf(black), kRasterGray);
    EXPECT_TRUE(PicturesMatch(PictureOf(gray.get()), PlateOf(black, 0), {.levels = 4}));
}

TEST(DuotonePostScript, SeparationsFollowTheInkCurves) {
    const ImagePtr image = Duotone({BlueInk(), kYellow, RedInk(), BlackInk()});
    // Yellow is process ink 3 and comes from ink 1 of the duotone. The last job asks for the cyan
    // plate, which stays paper although the blue ink contains cyan, because blue is a custom
    // colour here.
    const std::pair<std::string, int> plates[] = {
        {SeparatingJob(3), 1}, {"/SepNum 4 def", 3}, {SeparatingJob(0, "Image Red"), 2}, {SeparatingJob(1), -1}};
    for (const auto& [job, ink] : plates) {
        const RasterPtr page = Print(job, EpsOf(image), kRasterGray);
        EXPECT_TRUE(PicturesMatch(PictureOf(page.get()), PlateOf(image, ink), {.levels = 4})) << ink;
    }
}

TEST(DuotonePostScript, InkNamesRunNoCode) {
    // Written raw, the first closing parenthesis would end the string and oops would run as an
    // undefined operator.
    const ImagePtr image = Duotone({NamedInk(u"a) oops (b\\\r\noops", CLR_COLORSPEC::MakeCMYK(100, 0, 0, 0))});
    // The job spells the same name with its escapes. Its comparison prints the plate only if both
    // strings are equal once PostScript has read them.
    const RasterPtr page = Print(SeparatingJob(0, "a\\) oops \\(b\\\\\\r\\noops"), EpsOf(image), kRasterGray);
    EXPECT_TRUE(PicturesMatch(PictureOf(page.get()), PlateOf(image, 0), {.levels = 4}));
}

TEST(DuotonePostScript, TheHeaderTellsInksSizeAndSettings) {
    const ImagePtr image = Duotone({BlackInk(), RedInk(), BlueInk()});
    RIPSetHRes(UDIIMGGetBaseImage(image.get()), 5'669'291);
    const std::string eps = EpsOf(image);
    EXPECT_THAT(eps, HasSubstr("\r\n%%BoundingBox: 0 0 35 4\r\n"));
    // Hex lines are 120 digits long. The white top row comes first with 70 bytes, or 140 digits:
    // 120 on one line and 20 on the next, where 00 begins the ramp below it.
    EXPECT_THAT(eps, HasSubstr("\r\n35 4 scale\r\n%BeginBinary: 288\r\n4 70 DuotoneBitmap \r\n" +
                               std::string(120, 'F') + "\r\n" + std::string(20, 'F') + "00"));

    // The header is read back by the parser tested above, so writer and reader must agree on the
    // comments.
    const auto info = Parsed(eps);
    ASSERT_TRUE(info);
    EXPECT_THAT(info->processNames, ElementsAre(u"Black"));
    EXPECT_THAT(info->cmykColors, ElementsAre(Pair(u"Image Blue", CLR_COLORSPEC::MakeCMYK(100, 100, 0, 0)),
                                              Pair(u"Image Red", CLR_COLORSPEC::MakeCMYK(0, 100, 100, 0))));

    // Skips the four digits of the length and the line end after them.
    const size_t start = eps.find("8440\r\n") + 6;
    const std::string lines = eps.substr(start, eps.find("%BrivoEnd") - start);
    EXPECT_EQ(std::ranges::count(lines, '%'), 144);
    const Bytes record = TamUtils::HexDecodeA(lines);
    ASSERT_EQ(record.size(), 8440u);
    // Bytes of the second ink: three handles, 40 + 30 = 70 for the middle one, and 250 - 20 = 230
    // at the end of its curve.
    EXPECT_THAT((Bytes{record[2064], record[2064 + 8], record[2064 + 1028 + 4 * 255], record[8432]}),
                ElementsAre(3, 70, 230, 3));
}

TEST(DuotonePostScript, FailuresAreReported) {
    const ImagePtr image = Duotone({RedInk()});
    const size_t size = EpsOf(image).size();
    // The last case loses a single byte, so the result of the final write counts too.
    for (const size_t at : {size_t{0}, size - 2000, size - 300, size - 1})
        EXPECT_FALSE(WriteEps(image, FailingStream(at))) << at;

    const Stream stream = MemStream::Create();
    const ImagePtr mono = ImageOf(BlankRaster(kRasterMono, 64, 1));
    EXPECT_FALSE(WriteEps(mono, stream));
    EXPECT_FALSE(DUOWriteDuotoneBodyToPostscript(mono.get(), stream, DefaultContext(), true));

    const TempFolder empty;
    // Declared after the folder and so destroyed before it: the old settings are back before the
    // folder goes.
    const vek::ScopeExit restore([settings = vek::GetHostSettings()] { vek::SetHostSettings(settings); });
    vek::SetHostSettings({.dataFolder = empty.Path()});
    EXPECT_FALSE(DUOWriteDuotoneHeaderToPostscript(image.get(), stream, DefaultContext()));
    // The refused calls above share this stream, and none may have left a byte in it. The check
    // must come before the successful write below.
    EXPECT_EQ(stream.GetSize(), 0u);
    EXPECT_TRUE(DUOWriteDuotoneEPSHeader(image.get(), stream, u"", DefaultContext(), true));
}

}  // namespace
