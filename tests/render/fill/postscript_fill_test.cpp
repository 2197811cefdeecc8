// User functions, and PostScript fills through the real interpreter.
#include "vekgfx/fill/postscript_fill.h"

#include <gmock/gmock.h>

#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <latch>
#include <mutex>
#include <ranges>
#include <thread>

#include "render/fill/postscript/fill_page.h"
#include "support/platform/colors.h"
#include "support/platform/host.h"
#include "support/platform/paths.h"
#include "support/platform/picture_match.h"
#include "support/platform/temp_folder.h"
#include "support/raster_port.h"
#include "support/recording_port.h"
#include "support/skia_port.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/fill/user_functions.h"
#include "vekgfx/image/create.h"
#include "vekgfx/image/handle.h"
#include "vekgfx/port/drawing_calls.h"
#include "vekplatform/color/device_n.h"
#include "vekplatform/color/palette_manager.h"
#include "vekplatform/host/scope_exit.h"
#include "vekplatform/math/matrix.h"
#include "vekplatform/memory/block.h"
#include "vekplatform/postscript/interpreter.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/palette.h"
#include "vekplatform/text/encoding.h"
#include "vekplatform/text/numbers.h"

namespace {

using namespace support;
using namespace testing;
using TamUtils::DataEncoding::Utf8Decode;
using TamUtils::DataEncoding::Utf8Encode;

constexpr tagRECT kInchBox{0, 254000, 254000, 0};

namespace ps = vek::postscript;

// What a page paints, kept.
struct CollectedPage : ps::PageSink {
    struct Picture {
        ps::Image image;
        std::vector<uint8_t> pixels;
        std::vector<uint8_t> mask;
    };

    bool Draw(const ps::Mark& mark, std::span<const ps::Clip> seen) override {
        clips.assign(seen.begin(), seen.end());
        marks.push_back(mark);
        return true;
    }
    bool BeginImage(const ps::Image& image, std::span<const ps::Clip>) override {
        images.push_back({image, {}, {}});
        return true;
    }
    bool AddRows(int32_t, int32_t, std::span<const uint8_t> pixels, std::span<const uint8_t> mask) override {
        images.back().pixels.insert(images.back().pixels.end(), pixels.begin(), pixels.end());
        images.back().mask.insert(images.back().mask.end(), mask.begin(), mask.end());
        return true;
    }
    bool EndImage() override { return true; }
    bool DrawBlend(const ps::Blend& blend, std::span<const ps::Clip>) override {
        blends.push_back(blend);
        return true;
    }

    std::vector<ps::Clip> clips;
    std::vector<ps::Mark> marks;
    std::vector<Picture> images;
    std::vector<ps::Blend> blends;
};

std::span<const uint8_t> BytesOf(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Keys keep their ids for the life of the process, so a test's own procedures come after the shipped ones.
class PostScriptFill : public Test {
protected:
    void Start(const std::string& more = "") {
        folder.Add(u"userproc.ps", BytesOf(ReadFile(SourcePath("data/userproc.ps")) + more));
        ASSERT_EQ(UFNStartupPSUserFnMan(), 1);
    }
    void TearDown() override { UFNShutdownPSUserFnMan(); }

    static TOV_PSFILL WithDefaults(const char16_t* key) {
        TOV_PSFILL fill{.functionId = UFNGetIDFromString(key)};
        uint16_t defaults[kUserFunctionMaxParameters];
        fill.parameterCount = static_cast<int16_t>(UFNGetParms(fill.functionId, defaults, nullptr));
        std::ranges::copy(defaults, fill.parameters.begin());
        return fill;
    }

    // Ghostscript's own picture of the fill's page over the square of `side` pixels at the origin of a test port. Drawn
    // `finer` times as finely, each pixel is the mean of those that it covers.
    Picture GhostscriptDraws(const TOV_PSFILL& fill, int side, int finer = 1) const {
        const tagRECT box = SkiaPort::Rect(0, 0, side, side);
        const std::string page = Utf8Encode(folder.Add(u"page.ps", BytesOf(PageOf(fill, box) + "showpage\r")));
        const std::string output = Utf8Encode(folder.Path(u"page.ppm"));
        const int across = side * finer;
        const std::string command = vek::Printf(
            "gs -q -dBATCH -sDEVICE=ppmraw -dGraphicsAlphaBits=4 -dTextAlphaBits=4 -dNOCACHE -r%d -g%dx%d -o '%s' -c "
            "'-306 -396 "
            "translate' -f '%s'",
            finer * 254000 / SkiaPort::kPixel, across, across, output.c_str(), page.c_str());
        if (std::system(command.c_str()) != 0)
            return {};
        const std::string ppm = ReadFile(output);
        const auto pixels = BytesOf(ppm).last(size_t{3} * across * across);
        const int count = finer * finer;
        return DrawPicture(side, side, [&](int x, int y) {
            std::array<int, 3> sum{};
            for (int row = y * finer; row < (y + 1) * finer; ++row) {
                for (int column = x * finer; column < (x + 1) * finer; ++column) {
                    const uint8_t* rgb = &pixels[3 * (static_cast<size_t>(across - 1 - row) * across + column)];
                    for (int channel = 0; channel < 3; ++channel)
                        sum[channel] += rgb[channel];
                }
            }
            const auto mean = [&](int channel) { return static_cast<uint8_t>((sum[channel] + count / 2) / count); };
            return Rgba{mean(0), mean(1), mean(2)};
        });
    }

    // Ghostscript draws the page of the fill over a square of the given side onto a device of its own, into output.
    bool RunGhostscript(const TOV_PSFILL& fill, int side, const std::u16string& name, const char* device,
                        const std::string& output) const {
        const tagRECT box = SkiaPort::Rect(0, 0, side, side);
        const std::string page = Utf8Encode(folder.Add(name, BytesOf(PageOf(fill, box) + "showpage\r")));
        const std::string command =
            vek::Printf("gs -q -dBATCH %s -r%d -g%dx%d -o '%s' -c '-306 -396 translate' -f '%s'", device,
                        254000 / SkiaPort::kPixel, side, side, output.c_str(), page.c_str());
        return std::system(command.c_str()) == 0;
    }

    // Ghostscript's inks of the same page, four bytes a pixel from the top row.
    std::vector<uint8_t> GhostscriptInks(const TOV_PSFILL& fill, int side) const {
        const std::string output = Utf8Encode(folder.Path(u"inks.raw"));
        if (!RunGhostscript(fill, side, u"inks.ps", "-sDEVICE=bitcmyk -dGrayValues=256", output))
            return {};
        const std::string inks = ReadFile(output);
        return {inks.begin(), inks.end()};
    }

    // Ghostscript's plate of each spot ink of the same page: the amount of ink of each pixel from the top row.
    std::vector<std::vector<uint8_t>> GhostscriptSpots(const TOV_PSFILL& fill, int side,
                                                       std::span<const ps::SpotInk> inks) const {
        if (!RunGhostscript(fill, side, u"spots.ps", "-sDEVICE=tiffsep -sCompression=none",
                            Utf8Encode(folder.Path(u"spots.tif"))))
            return {};
        std::vector<std::vector<uint8_t>> plates;
        for (const ps::SpotInk& ink : inks) {
            const std::string file = ReadFile(Utf8Encode(folder.Path(u"spots(" + Utf8Decode(ink.name) + u").tif")));
            plates.push_back(PlateOfTiff(file));
            // The plate's grey is the light that the ink leaves.
            for (uint8_t& level : plates.back())
                level = static_cast<uint8_t>(255 - level);
        }
        return plates;
    }

    // The bytes of a little-endian TIFF file's strips, one after the other.
    static std::vector<uint8_t> PlateOfTiff(std::string_view file) {
        const auto at = [&](size_t offset, size_t bytes) {
            uint32_t value = 0;
            for (size_t i = 0; i < bytes && offset + i < file.size(); ++i)
                value |= uint32_t{static_cast<uint8_t>(file[offset + i])} << (8 * i);
            return value;
        };
        if (!file.starts_with("II"))
            return {};
        const uint32_t directory = at(4, 4);
        std::vector<uint32_t> offsets;
        std::vector<uint32_t> counts;
        for (uint32_t entry = 0; entry < at(directory, 2); ++entry) {
            const size_t field = directory + 2 + size_t{12} * entry;
            const uint32_t tag = at(field, 2);
            const uint32_t width = at(field + 2, 2) == 3 ? 2 : 4;
            const uint32_t count = at(field + 4, 4);
            const size_t values = count * width <= 4 ? field + 8 : at(field + 8, 4);
            for (uint32_t i = 0; (tag == 273 || tag == 279) && i < count; ++i)
                (tag == 273 ? offsets : counts).push_back(at(values + size_t{i} * width, width));
        }
        std::vector<uint8_t> bytes;
        for (size_t strip = 0; strip < std::min(offsets.size(), counts.size()); ++strip) {
            const std::string_view data = file.substr(std::min<size_t>(offsets[strip], file.size()), counts[strip]);
            bytes.insert(bytes.end(), data.begin(), data.end());
        }
        return bytes;
    }

    // Plates of spot inks shown on `port` as a spot-ink image of its own.
    static Picture SpotsShownOn(auto& port, const std::vector<std::vector<uint8_t>>& plates,
                                std::span<const ps::SpotInk> inks, int side) {
        auto* space = new WClrColorSpaceDeviceN();
        for (const ps::SpotInk& ink : inks) {
            const auto [cyan, magenta, yellow, black] = ink.cmyk;
            space->AddColorPlate(*WClrPaletteMgr::Instance()->FindOrAddSpotColor(
                                     Utf8Decode(ink.name), CLR_COLORSPEC::MakeCMYK255(cyan, magenta, yellow, black)),
                                 DefaultContext());
        }
        const std::vector<R_IMG_ENUM> types(inks.size(), kRasterGray);
        const udi::ImagePtr image(UDIIMGCreateDeviceN(space, types.data(), side, side, 0, 0));
        std::vector<_RIMAGE*> rasters(inks.size());
        EXPECT_TRUE(UDIIMGGetBaseDeviceNImage(image.get(), rasters.data()));
        image->flags &= ~kImageSmooth;
        for (size_t ink = 0; ink < inks.size(); ++ink) {
            for (int row = 0; row < side; ++row) {
                EXPECT_TRUE(RIPSetImageData(rasters[ink], 0, side - 1 - row, side, 1, side,
                                            std::span(plates[ink]).subspan(static_cast<size_t>(side) * row)));
            }
        }
        tagRECT box = SkiaPort::Rect(0, 0, side, side);
        MATRIX identity;
        EXPECT_EQ(UDIDrawImage(port, nullptr, image.get(), kImageKindOrdinary, &box, &identity, &box, &box, 0, nullptr),
                  UDIRC_OK);
        return port.Pixels().Flattened();
    }

    // The inks shown on `port` through its own conversion of inks.
    static Picture InksShownOn(auto& port, std::span<const uint8_t> inks, int side) {
        const udi::ImagePtr image(UDIIMGCreate(kRasterCMYK, nullptr, side, side, 0, 0));
        _RIMAGE* raster = UDIIMGGetBaseImage(image.get());
        // The raster's first row is the bottom of the picture.
        for (int row = 0; row < side; ++row)
            EXPECT_TRUE(RIPSetImageData(raster, 0, side - 1 - row, side, 1, 4 * side, inks.subspan(4 * side * row)));
        tagRECT box = SkiaPort::Rect(0, 0, side, side);
        MATRIX identity;
        EXPECT_EQ(UDIDrawImage(port, nullptr, image.get(), kImageKindOrdinary, &box, &identity, &box, &box, 0, nullptr),
                  UDIRC_OK);
        return port.Pixels().Flattened();
    }

    static std::string PageOf(const TOV_PSFILL& fill, const tagRECT& box) {
        const vek::ScopedTempFile file = VekGfx::WritePostScriptFillFile(fill, box);
        return ReadFile(Utf8Encode(TMPGetTmpFileName(file.id())));
    }

    bool Runs(const std::string& program, const vek::postscript::Limits& limits = {}) const {
        CollectedPage page;
        return vek::postscript::Interpret(folder.Add(u"page.ps", BytesOf(program)), page, {}, limits);
    }

    TempFolder folder;
    ScopedHostSettings settings{{.languageCustomFolder = folder.Path()}};
};

TEST_F(PostScriptFill, ListsProceduresAndGivesTheirCode) {
    Start(
        "%@Fill\r\n/Seven%\xC9"
        "clat, 7, a=1, b=40000, c=-3, d=4, e e=5, f=6, g=7\r\n{} def\r\n"
        "%@s\n/Minus %A very long name that is cut, -2\n{}");
    EXPECT_EQ(UFNStartupPSUserFnMan(), 0);
    UFNShutdownPSUserFnMan();

    std::vector<std::u16string> listed;
    const auto collect = [](uint16_t, const char16_t* name, void* list) {
        static_cast<std::vector<std::u16string>*>(list)->push_back(name);
        return 1;
    };
    EXPECT_EQ(UFNEnumUserFunctions(kUserFunctionFill, collect, &listed), 1);
    EXPECT_THAT(listed, ElementsAre(u"Bricks", u"Dots", u"\u00C9clat", u"Scales", u"Waves"));

    const uint16_t seven = UFNGetIDFromString(u"F/Seven");
    const uint16_t minus = UFNGetIDFromString(u"S/Minus");
    EXPECT_EQ(UFNGetIDFromPositionInList(kUserFunctionSpot, 0), minus);
    EXPECT_EQ(UFNGetPositionInListFromID(kUserFunctionFill | kUserFunctionSpot, seven), 3);
    uint16_t defaults[kUserFunctionMaxParameters];
    char16_t names[kUserFunctionMaxParameters][kUserFunctionNameSize];
    EXPECT_EQ(UFNGetParms(seven, defaults, names), 5);
    // Too large a default becomes 0; a negative one is kept as fills hold it, in 16 bits.
    EXPECT_THAT(defaults, ElementsAre(1, 0, uint16_t(-3), 4, 5));
    EXPECT_EQ(std::u16string(names[4]), u"ee");
    EXPECT_EQ(UFNGetParms(minus, defaults, names), 0);
    EXPECT_EQ(UFNGetDisplayName(minus, names[0]), 20);

    const vek::OwnedBlock block(UFNGetPostScriptCode(seven));
    const vek::LockedBlock locked(block.get());
    ASSERT_TRUE(locked);
    const std::string code = reinterpret_cast<const char*>(&locked.bytes()[2]);
    EXPECT_THAT(code, AllOf(StartsWith("/Seven%"), EndsWith("g=7\r\n{} def\r\n%@")));
    EXPECT_EQ(locked.bytes()[0], code.size() - 2);
    EXPECT_EQ(UFNGetPostScriptCode(99), nullptr);
}

// A header with another letter lists a fill, but only the letters of the two kinds lead to code.
TEST_F(PostScriptFill, CodeIsFoundOnlyBehindHeadersOfAKind) {
    Start("%@Fill\n/Plain %Plain,0\n{} def\n%@Xtra\n/Other %Other,0\n{} def\n%@\n/Bare %Bare,0\n{}\n");
    const uint16_t plain = UFNGetIDFromString(u"F/Plain");
    const uint16_t other = UFNGetIDFromString(u"F/Other");
    const uint16_t bare = UFNGetIDFromString(u"F/Bare");
    ASSERT_TRUE(plain && other && bare);
    EXPECT_EQ(UFNGetPositionInListFromID(kUserFunctionFill, other), 3) << "behind Bare, Bricks and Dots";
    EXPECT_EQ(UFNGetPostScriptCode(other), nullptr);
    EXPECT_EQ(UFNGetPostScriptCode(bare), nullptr);

    const vek::OwnedBlock block(UFNGetPostScriptCode(plain));
    const vek::LockedBlock locked(block.get());
    ASSERT_TRUE(locked);
    EXPECT_STREQ(reinterpret_cast<const char*>(&locked.bytes()[2]), "/Plain%Plain,0\r\n{} def\r\n%@");
}

TEST_F(PostScriptFill, CodeTooShortForItsMarkHasLengthZero) {
    Start("%@Fill\n\n");
    const vek::OwnedBlock block(UFNGetPostScriptCode(UFNGetIDFromString(u"F")));
    const vek::LockedBlock locked(block.get());
    ASSERT_TRUE(locked);
    EXPECT_THAT(locked.bytes().first(3), ElementsAre(0, 0, 0));
}

TEST_F(PostScriptFill, PageNamesBoxParametersAndProcedure) {
    Start();
    const TOV_PSFILL fill{UFNGetIDFromString(u"F/Bricks"), 900, {150, 3, 25, 100, -7}};
    EXPECT_THAT(PageOf(fill, {-1079500, 1397000, 1079500, -1397000}),
                AllOf(HasSubstr("\r%%BoundingBox: -1 -1 613 793\r"), HasSubstr("\n150 11 25 100 -7 5 /Bricks @P\r")));
    // The widening is the page's, not the fill's, and a width of 1 keeps its value.
    EXPECT_THAT(PageOf(fill, kInchBox), HasSubstr("\n150 11 25 100 -7 5 /Bricks @P\r"));
    const TOV_PSFILL thin{fill.functionId, 2, {150, 1}};
    EXPECT_THAT(PageOf(thin, kInchBox), HasSubstr("\n150 1 2 /Bricks @P\r"));
    EXPECT_FALSE(VekGfx::WritePostScriptFillProgram(fill, kInchBox, {}));

    // The program runs from the box to the box's path, and stops after the box for an unknown procedure; the page
    // round it ends either way.
    for (const uint16_t id : {fill.functionId, uint16_t{99}}) {
        std::vector<uint8_t> written;
        const TOV_PSFILL some{.functionId = id};
        const bool known = id != 99;
        EXPECT_EQ(VekGfx::WritePostScriptFillProgram(some, kInchBox, TamUtils::MemStream::CreateOnRef(written)), known);
        const std::string program(written.begin(), written.end());
        if (known) {
            EXPECT_THAT(program, AllOf(StartsWith("305 395 379 469 @E\r"), EndsWith("305 469 lineto\rclosepath\r")));
        } else {
            EXPECT_EQ(program, "305 395 379 469 @E\r");
        }
        EXPECT_THAT(PageOf(some, kInchBox),
                    AllOf(StartsWith("%!PS-Adobe-3.0\r"), HasSubstr("\r\n" + program + "DoPSFill\r"),
                          EndsWith(program + "DoPSFill\rrestore\rend\r%%EndPage\r%%Trailer\r")))
            << id;
    }
}

class ShippedProcedure : public PostScriptFill, public WithParamInterface<const char16_t*> {};

TEST_P(ShippedProcedure, LooksAsGhostscriptDrawsIt) {
    constexpr int kSide = 320;
    Start();
    const TOV_PSFILL fill = WithDefaults(GetParam());
    const tagRECT box = SkiaPort::Rect(0, 0, kSide, kSide);
    SkiaPort port(kSide, kSide);
    ASSERT_EQ(LoadPostScriptFillInterpreter(port, &fill, &box), 1);
    const Picture expected = GhostscriptDraws(fill, kSide);
    EXPECT_TRUE(PicturesMatch(port.Pixels().Flattened(), expected, {.levels = 8, .radius = 1, .outliers = 0.005}));
}

INSTANTIATE_TEST_SUITE_P(, ShippedProcedure, Values(u"F/Dots", u"F/Bricks", u"F/Waves", u"F/Scales"));

// Procedures that paint with each family of operators, over the unit square that `U` makes of the box.
struct Painting {
    const char* name;
    const char* body;
    /// Hard edges, which the two rasterizers may place this many pixels apart, are matched within that distance;
    /// smooth content by the noise that it differs by. Tiles may lie two apart, as their steps are rounded to pixels.
    int edges = 0;
    /// Ghostscript fits the glyphs that it shows to its pixels, which moves their edges by up to a third of a pixel,
    /// while their outlines, which is what a fill gets, are not fitted: text is judged by its grey levels against a
    /// picture drawn ten times as finely, where fitting moves nothing that shows.
    bool text = false;
};

constexpr const char* kUnitSquare = "Bbllx Bblly translate Bburx Bbllx sub Bbury Bblly sub scale ";

const Painting kPaintings[] = {
    {"GrayImage",
     "8 8 8 [8 0 0 8 0 0] {<00142850647c90a4 0c20344c607488a0 1c30445870849cb0 2c40546880a0b4c8"
     " 3c5064788ca0b4d8 4c6074889cb0c8e0 5c7084a0b4c8dcf0 6c8094b0c4d8ecff>} image"},
    {"ColorImage", "4 2 8 [4 0 0 2 0 0] <ff0000 00ff00 0000ff ffff00 00ffff ff00ff 808080 000000> false 3 colorimage",
     1},
    {"SeparateSources", "4 2 4 [4 0 0 2 0 0] <f0a5 0f3c> <0f5a f0c3> <ff00 00ff> true 3 colorimage", 1},
    {"IndexedImage",
     "[/Indexed /DeviceRGB 3 <ff0000 00ff00 0000ff ffff00>] setcolorspace << /ImageType 1 /Width 4 /Height 4"
     " /BitsPerComponent 2 /Decode [0 3] /ImageMatrix [4 0 0 4 0 0] /DataSource <1b6cb1c6> >> image",
     1},
    {"KeyedImage",
     "0.5 setgray 0 0 1 0.8 rectfill /DeviceRGB setcolorspace << /ImageType 4 /Width 4 /Height 2 /BitsPerComponent 8"
     " /Decode [0 1 0 1 0 1] /ImageMatrix [4 0 0 2 0 0] /MaskColor [0 0 0]"
     " /DataSource <ff0000 00ff00 000000 101010 ffff00 000000 00ffff 808080> >> image",
     1},
    {"KeyedGrayImage",
     "0.5 0 0 setrgbcolor 0 0 1 0.8 rectfill /DeviceGray setcolorspace << /ImageType 4 /Width 4 /Height 2"
     " /BitsPerComponent 4 /Decode [0 1] /ImageMatrix [4 0 0 2 0 0] /MaskColor [3 5] /DataSource <0f47a3c5> >> image",
     1},
    {"ImageMask", "0 0.5 1 setrgbcolor 8 8 true [8 0 0 8 0 0] <ff818181f1010101> imagemask", 1},
    // Turned and slanted, from the top row down: a matrix read across its diagonal moves every sample.
    {"TurnedImage",
     "0.5 0.5 translate 30 rotate [1 0 0.3 1 0 0] concat 0.6 0.4 scale -0.5 -0.5 translate"
     " 4 3 8 [4 0 0 -3 0 3] <00408000 ff20c0e0 60a0ff10> image",
     1},
    // A spot ink whose tints do not print as that much of its solid tint, which comes as RGB.
    {"CurvedTint",
     "[/Separation /VekSquare /DeviceCMYK {dup mul 0 exch 0 0}] setcolorspace << /ImageType 1 /Width 2 /Height 2"
     " /BitsPerComponent 8 /Decode [0 1] /ImageMatrix [2 0 0 2 0 0] /DataSource <ff004080> >> image",
     1},
    // Masks of their own: from a source of their own at a finer grid and at the image's own, sample by sample, and
    // row by row between the image's rows.
    {"MaskedImage",
     "0.5 setgray 0 0 1 0.8 rectfill /DeviceRGB setcolorspace << /ImageType 3 /InterleaveType 3 /DataDict"
     " << /ImageType 1 /Width 4 /Height 2 /BitsPerComponent 8 /Decode [0 1 0 1 0 1] /ImageMatrix [4 0 0 2 0 0]"
     " /DataSource <ff0000 00ff00 0000ff ffff00 00ffff ff00ff 808080 000000> >> /MaskDict << /ImageType 1 /Width 8"
     " /Height 8 /BitsPerComponent 1 /Decode [0 1] /ImageMatrix [8 0 0 8 0 0] /DataSource <ff818181f1010101> >> >>"
     " image",
     1},
    {"OwnGridMask",
     "0.5 setgray 0 0 1 0.8 rectfill /DeviceRGB setcolorspace << /ImageType 3 /InterleaveType 3 /DataDict"
     " << /ImageType 1 /Width 4 /Height 2 /BitsPerComponent 8 /Decode [0 1 0 1 0 1] /ImageMatrix [4 0 0 2 0 0]"
     " /DataSource <ff0000 00ff00 0000ff ffff00 00ffff ff00ff 808080 000000> >> /MaskDict << /ImageType 1 /Width 4"
     " /Height 2 /BitsPerComponent 1 /Decode [0 1] /ImageMatrix [4 0 0 2 0 0] /DataSource <a050> >> >> image",
     1},
    {"InterleavedMask",
     "0.5 setgray 0 0 1 0.8 rectfill /DeviceRGB setcolorspace << /ImageType 3 /InterleaveType 1 /DataDict"
     " << /ImageType 1 /Width 4 /Height 2 /BitsPerComponent 8 /Decode [0 1 0 1 0 1] /ImageMatrix [4 0 0 2 0 0]"
     " /DataSource <00ff0000 ff00ff00 000000ff 00ffff00 ff00ffff 00ff00ff 00808080 ff000000> >> /MaskDict"
     " << /ImageType 1 /Width 4 /Height 2 /BitsPerComponent 8 /Decode [0 1] /ImageMatrix [4 0 0 2 0 0] >> >> image",
     1},
    {"MaskRows",
     "0.5 setgray 0 0 1 0.8 rectfill /DeviceRGB setcolorspace << /ImageType 3 /InterleaveType 2 /DataDict"
     " << /ImageType 1 /Width 4 /Height 2 /BitsPerComponent 8 /Decode [0 1 0 1 0 1] /ImageMatrix [4 0 0 2 0 0]"
     " /DataSource <50a0 ff000000ff000000ffffff00 f030 00ffffff00ff808080000000> >> /MaskDict << /ImageType 1"
     " /Width 4 /Height 4 /BitsPerComponent 1 /Decode [0 1] /ImageMatrix [4 0 0 4 0 0] >> >> image",
     1},
    {"OwnGridMaskRows",
     "0.5 setgray 0 0 1 0.8 rectfill /DeviceRGB setcolorspace << /ImageType 3 /InterleaveType 2 /DataDict"
     " << /ImageType 1 /Width 4 /Height 2 /BitsPerComponent 8 /Decode [0 1 0 1 0 1] /ImageMatrix [4 0 0 2 0 0]"
     " /DataSource <a0 ff000000ff000000ffffff00 50 00ffffff00ff808080000000> >> /MaskDict << /ImageType 1"
     " /Width 4 /Height 2 /BitsPerComponent 1 /Decode [0 1] /ImageMatrix [4 0 0 2 0 0] >> >> image",
     1},
    // Stripes whole pixels wide, their edges away from the picture's, as the interpreter draws the pattern's cell
    // without smoothing when it makes pixels of it.
    {"PatternedMask",
     "gsave 1 Bburx Bbllx sub div 1 Bbury Bblly sub div scale Bbllx neg Bblly neg translate 4250 5500 translate"
     " 1000 635 div dup scale 5.01 0.01 translate << /PatternType 1 /PaintType 1"
     " /TilingType 1 /BBox [0 0 30 30] /XStep 30 /YStep 30 /PaintProc {pop 1 0 0 setrgbcolor 0 0 10 30 rectfill"
     " 0 0 1 setrgbcolor 10 0 10 30 rectfill} >> matrix makepattern grestore setpattern 8 8 true [8 0 0 8 0 0]"
     " <ff818181f1010101> imagemask",
     2},
    {"AxialShading",
     "0.1 0.05 0.7 0.6 rectclip << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0.1 0.2 0.9 0.7] /Extend [true true] "
     "/Function"
     " << /FunctionType 2 /Domain [0 1] /C0 [1 0.2 0] /C1 [0 0.2 1] /N 1 >> >> shfill",
     1},
    {"RadialShading",
     "<< /ShadingType 3 /ColorSpace /DeviceGray /Coords [0.3 0.3 0 0.6 0.7 0.6] /Extend [false true] /Function"
     " << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 2 >> >> shfill"},
    {"RadialCone",
     "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [0.2 0.3 0.1 0.7 0.6 0.25] /Function"
     " << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> shfill",
     1},
    {"ConcentricShading",
     "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [0.35 0.6 0.1 0.35 0.6 0.4] /Extend [true true] /Function"
     " << /FunctionType 2 /Domain [0 1] /C0 [1 0.8 0] /C1 [0 0.3 0.6] /N 1 >> >> shfill"},
    {"StitchedBlend",
     "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0.1 0.9 0.8 0.1] /Extend [true true] /Function"
     " << /FunctionType 3 /Domain [0 1] /Bounds [0.3] /Encode [0 1 1 0] /Functions"
     " [<< /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [1 0 0] /N 1 >>"
     " << /FunctionType 2 /Domain [0 1] /C0 [0 0 1] /C1 [1 0 0] /N 1 >>] >> >> shfill"},
    {"ShadingPattern",
     "<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0.3] /Function"
     " << /FunctionType 2 /Domain [0 1] /C0 [0 1 0] /C1 [1 0 1] /N 1 >> >> >> matrix makepattern setpattern"
     " 0.1 0.1 0.8 0.6 rectfill"},
    {"ColoredTiles",
     "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 0.3 0.3] /XStep 0.3 /YStep 0.3 /PaintProc {pop"
     " 1 0 0 setrgbcolor 0 0 0.2 0.1 rectfill 0 0 1 setrgbcolor 0.05 0.15 0.1 0.1 rectfill} >> matrix makepattern"
     " setpattern 0 0 0.9 0.7 rectfill",
     2},
    {"UncoloredTiles",
     "[/Pattern /DeviceRGB] setcolorspace 0 0.6 0 << /PatternType 1 /PaintType 2 /TilingType 2 /BBox [0 0 0.25 0.2]"
     " /XStep 0.25 /YStep 0.2 /PaintProc {pop 0 0 moveto 0.2 0 lineto 0 0.15 lineto fill} >> matrix makepattern"
     " setcolor 0.05 0.1 0.8 0.85 rectfill",
     2},
    {"TiledStroke",
     "<< /PatternType 1 /PaintType 1 /TilingType 3 /BBox [0 0 0.1 0.1] /XStep 0.1 /YStep 0.1 /PaintProc {pop"
     " 0 0.6 0 setrgbcolor 0 0 0.05 0.1 rectfill} >> 30 matrix rotate makepattern setpattern 0.08 setlinewidth"
     " 0.1 0.2 moveto 0.9 0.5 lineto 0.3 0.9 lineto stroke",
     2},
    // A cell strokes with the pen and in the colour of the pattern's making.
    {"PatternState",
     "0.6 0 0 setrgbcolor 0.03 setlinewidth 1 setlinecap << /PatternType 1 /PaintType 1 /TilingType 1"
     " /BBox [0 0 0.25 0.25] /XStep 0.25 /YStep 0.25 /PaintProc {pop 0.05 0.05 moveto 0.2 0.15 lineto stroke} >>"
     " matrix makepattern 0 0 1 setrgbcolor 0.005 setlinewidth 0 setlinecap setpattern 0.05 0.05 0.9 0.9 rectfill",
     2},
    {"Kerning", "/Helvetica findfont 0.3 scalefont setfont 0.05 0.4 moveto {pop pop -0.05 0.02 rmoveto} (AVW) kshow", 1,
     true},
    {"Advances",
     "/Times-Roman findfont 0.25 scalefont setfont 0.05 0.6 moveto (Pq) [0.35 0] xshow 0.1 0.5 moveto (bd)"
     " [0 -0.2 0 0] yshow 0.5 0.5 moveto (Xy) [0.1 -0.3 0 0] xyshow"
     " 0.1 0.15 moveto (Ab) <95100004 0000199A FFFFF333 00002666 00000000> xyshow",
     1, true},
    {"WidthsAndNames",
     "/Times-Bold findfont 0.2 scalefont setfont 0.05 0.7 moveto 0.03 0 (LT) ashow 0.05 0.4 moveto 0.02 0 32 0.1 0"
     " (F g) awidthshow 0.05 0.1 moveto /ampersand glyphshow /R glyphshow"
     " 0.6 0.1 moveto {pop pop 1 string dup 0 4 -1 roll put show 0.02 0.05 rmoveto} (Zk) cshow",
     1, true},
    // A CID-keyed font of three glyphs: nothing, a square and a triangle, 0.8, 0.6 and 0.8 of the size wide.
    {"CidGlyphs",
     "/CIDInit /ProcSet findresource begin 20 dict begin /CIDFontName /VekTestCID def /CIDFontType 0 def"
     " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> def /FontMatrix [1 0 0 1 0 0] def"
     " /FontBBox [0 0 100 100] def /CIDCount 3 def /FDBytes 1 def /GDBytes 1 def /CIDMapOffset 0 def /FDArray"
     " [<< /FontType 1 /FontName /VekTestCIDPart /FontMatrix [0.01 0 0 0.01 0 0] /PaintType 0 /Private"
     " << /lenIV -1 /Subrs [] /BlueValues [] >> >>] def /GlyphDirectory << 0 <008BDB0D0E>"
     " 1 <008BDB0D958B15C78B058BD1054F8B05090E> 2 <008BC70D959515BD8B057FD10509 0E> >> def"
     " CIDFontName currentdict end /CIDFont defineresource pop end"
     " /VekTestCID /CIDFont findresource 0.2 scalefont setfont 0.05 0.6 moveto 1 glyphshow 2 glyphshow 1 glyphshow"
     " 0.1 0.1 moveto 2 glyphshow 0 glyphshow 1 glyphshow",
     1, true},
    {"UserPaths",
     "{0 0 1 1 setbbox 0.1 0.1 moveto 0.9 0.2 lineto 0.5 0.9 lineto closepath} ufill"
     " 0 0 1 setrgbcolor {0 0 1 1 setbbox 0.2 0.6 moveto 0.4 0.6 lineto 0.4 0.95 lineto 0.2 0.95 lineto closepath"
     " 0.25 0.65 moveto 0.35 0.65 lineto 0.35 0.9 lineto 0.25 0.9 lineto closepath} ueofill"
     " 0.03 setlinewidth 1 0 0 setrgbcolor {ucache 0 0 1 1 setbbox 0.6 0.3 moveto 0.95 0.7 lineto} [2 0 0 0.5 0 0]"
     " ustroke 0.01 0.01 scale 0 0.5 0 setrgbcolor"
     " [<9520000c 0000 0000 0064 0064 0046 000a 005f 000a 005f 0032 0046 0032> <000123030a>] ufill"},
};

// Images in CMYK, or in spaces of process inks, which reach the port in their inks. The raster port blends inks where
// it enlarges an image, and a blend of two inks need not look like something between them, so in the last image each
// sample lies beside one without ink.
const Painting kInkPaintings[] = {
    {"CmykImage",
     "/DeviceCMYK setcolorspace << /ImageType 1 /Width 2 /Height 2 /BitsPerComponent 12 /Decode [0 1 0 1 0 1 0 1]"
     " /ImageMatrix [2 0 0 2 0 0] /DataSource <fff000000000 000fff000000 000000fff000 800800000000> >> image",
     1},
    {"CmykSources", "2 2 8 [2 0 0 2 0 0] <ff000080> <00ff0080> <0000ff00> <00000040> true 4 colorimage", 1},
    {"ProcessSeparation",
     "[/Separation /Magenta /DeviceCMYK {0 exch 0 0}] setcolorspace << /ImageType 1 /Width 2 /Height 2"
     " /BitsPerComponent 8 /Decode [0 1] /ImageMatrix [2 0 0 2 0 0] /DataSource <ff004080> >> image",
     1},
    {"ProcessDeviceN",
     "[/DeviceN [/Black /Cyan] /DeviceCMYK {exch 0 0 4 -1 roll}] setcolorspace << /ImageType 1 /Width 2 /Height 2"
     " /BitsPerComponent 8 /Decode [0 1 0 1] /ImageMatrix [2 0 0 2 0 0] /DataSource <ff000000 00008040> >> image",
     1},
};

// Images of spot inks whose tint transforms print as the port prints spot inks, which reach it as plates of those inks.
const struct SpotPainting {
    Painting painting;
    std::vector<ps::SpotInk> inks;  ///< As they should arrive.
} kSpotPaintings[] = {
    {{"SpotSeparation",
      "[/Separation /VekOrange /DeviceCMYK {0 exch dup 0.6 mul exch 0}] setcolorspace << /ImageType 1 /Width 2"
      " /Height 2 /BitsPerComponent 8 /Decode [0 1] /ImageMatrix [2 0 0 2 0 0] /DataSource <ff004080> >> image",
      1},
     {{"VekOrange", {0, 153, 255, 0}}}},
    // Where both inks print on yellow, what they leave of it multiplies.
    {{"SpotDeviceN",
      "[/DeviceN [/VekTeal /VekRose] /DeviceCMYK {2 copy 0.2 mul 1 exch sub exch 0.3 mul 1 exch sub mul 1 exch sub"
      " 3 1 roll 0.7 mul exch 0.8 mul exch 3 -1 roll 0}] setcolorspace << /ImageType 1 /Width 2 /Height 2"
      " /BitsPerComponent 8 /Decode [0 1 0 1] /ImageMatrix [2 0 0 2 0 0] /DataSource <ff00 00ff 8040 ffff> >> image",
      1},
     {{"VekTeal", {204, 0, 77, 0}}, {"VekRose", {0, 179, 51, 0}}}},
};

// Procedures that fail, each in its own way.
const struct {
    const char* name;
    const char* body;
} kFailures[] = {
    {"Undefined", "0 0 1 1 rectfill nonsense"},
    {"Greedy", "/hoard [1 1 100 {pop 10000000 string} for] def"},
    {"FailingImage", "8 8 8 [8 0 0 8 0 0] {()} image"},
    {"Runner", "(/etc/passwd) (r) file 1000 string readstring"},
    {"Commander", "(%pipe%touch /tmp/escaped) (w) file"},
    {"TextAsAdvances", "/Times-Roman findfont 9 scalefont setfont 9 9 moveto (ab) (1 2 3 4) xyshow"},
};

// Ids stay bound to the keys first read at their positions for the life of the process, so these tests read them
// all, after as many places as the other tests' own procedures take.
std::string TestProcedures() {
    constexpr int kPlacesOfOtherTests = 8;
    std::string file;
    for (int place = 0; place < kPlacesOfOtherTests; ++place)
        file += vek::Printf("%%@Fill\r\n/Place%d%%Place%d,0\r\n{} def\r\n", place, place);
    for (const Painting& painting : kInkPaintings)
        file += vek::Printf("%%@Fill\r\n/%s%%%s,0\r\n{%s%s} def\r\n", painting.name, painting.name, kUnitSquare,
                            painting.body);
    for (const auto& [painting, inks] : kSpotPaintings)
        file += vek::Printf("%%@Fill\r\n/%s%%%s,0\r\n{%s%s} def\r\n", painting.name, painting.name, kUnitSquare,
                            painting.body);
    for (const Painting& painting : kPaintings)
        file += vek::Printf("%%@Fill\r\n/%s%%%s,0\r\n{%s%s} def\r\n", painting.name, painting.name, kUnitSquare,
                            painting.body);
    for (const auto& [name, body] : kFailures)
        file += vek::Printf("%%@Fill\r\n/%s%%%s,0\r\n{%s} def\r\n", name, name, body);
    return file;
}

class PaintingFamily : public PostScriptFill, public WithParamInterface<Painting> {};

Picture Mirrored(const Picture& picture, bool acrossX) {
    return DrawPicture(picture.width, picture.height, [&](int x, int y) {
        return acrossX ? picture.At(picture.width - 1 - x, y) : picture.At(x, picture.height - 1 - y);
    });
}

// Moved a pixel to the right or up, the first column or row white.
Picture MovedByAPixel(const Picture& picture, bool acrossX) {
    return DrawPicture(picture.width, picture.height, [&](int x, int y) {
        const int fromX = acrossX ? x - 1 : x;
        const int fromY = acrossX ? y : y - 1;
        return fromX < 0 || fromY < 0 ? Rgba{255, 255, 255} : picture.At(fromX, fromY);
    });
}

Picture WithRedAndBlueExchanged(const Picture& picture) {
    return DrawPicture(picture.width, picture.height, [&](int x, int y) {
        const Rgba color = picture.At(x, y);
        return Rgba{color.blue, color.green, color.red, color.alpha};
    });
}

// Ghostscript running the same page is the judge, on the canvas port and on the raster port.
TEST_P(PaintingFamily, LooksAsGhostscriptDrawsIt) {
    constexpr int kSide = 160;
    constexpr double kAlike = 30;
    const Painting& painting = GetParam();
    Start(TestProcedures());
    const TOV_PSFILL fill = WithDefaults(Utf8Decode(std::string("F/") + painting.name).c_str());
    ASSERT_NE(fill.functionId, 0);
    const tagRECT box = SkiaPort::Rect(0, 0, kSide, kSide);
    constexpr int kFiner = 10;
    const Picture expected = GhostscriptDraws(fill, kSide, painting.text ? kFiner : 1);
    ASSERT_EQ(expected.width, kSide);

    const auto judge = [&](const Picture& actual) {
        if (painting.edges > 0) {
            EXPECT_TRUE(PicturesMatch(actual, expected, {.levels = 12, .radius = painting.edges, .outliers = 0.002}));
        }
        if (painting.edges == 0 || painting.text) {
            EXPECT_GT(GrayPsnr(actual, expected), kAlike) << PicturesMatch(actual, expected).message();
        }
    };
    SkiaPort canvas(kSide, kSide);
    ASSERT_EQ(LoadPostScriptFillInterpreter(canvas, &fill, &box), 1);
    const Picture onCanvas = canvas.Pixels().Flattened();
    judge(onCanvas);
    RasterPort raster(kSide, kSide);
    ASSERT_EQ(LoadPostScriptFillInterpreter(raster, &fill, &box), 1);
    judge(raster.Pixels().Flattened());

    // Either comparison sees a picture turned over.
    for (const bool acrossX : {true, false}) {
        EXPECT_LT(GrayPsnr(onCanvas, Mirrored(expected, acrossX)), kAlike);
        EXPECT_FALSE(
            PicturesMatch(onCanvas, Mirrored(expected, acrossX), {.levels = 12, .radius = 1, .outliers = 0.002}));
        // And the grey levels of text see it a pixel off.
        if (painting.text) {
            EXPECT_LT(GrayPsnr(MovedByAPixel(onCanvas, acrossX), expected), kAlike);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, PaintingFamily, ValuesIn(kPaintings),
                         [](const TestParamInfo<Painting>& info) { return std::string(info.param.name); });

TEST_F(PostScriptFill, ColorsKeepTheirChannels) {
    constexpr int kSide = 64;
    Start(TestProcedures());
    const TOV_PSFILL fill = WithDefaults(u"F/ColorImage");
    const tagRECT box = SkiaPort::Rect(0, 0, kSide, kSide);
    const Picture expected = GhostscriptDraws(fill, kSide);
    SkiaPort canvas(kSide, kSide);
    ASSERT_EQ(LoadPostScriptFillInterpreter(canvas, &fill, &box), 1);
    EXPECT_GT(GrayPsnr(canvas.Pixels().Flattened(), expected), 30);
    EXPECT_LT(GrayPsnr(WithRedAndBlueExchanged(canvas.Pixels().Flattened()), expected), 30);
}

// The one image that a fill sends to a recording port: its type and size, the bytes of its corners (left and right of
// the first row, then of the last), its palette, where its matrix puts the image rectangle (the box it covers, and its
// left-bottom, right-bottom and left-top corners), and how many poly-curves came with it. `inspect` sees the image as
// it arrives, for what only the handle holds then.
struct ArrivedImage {
    R_IMG_ENUM type = kRasterNone;
    tagSIZE size{};
    std::vector<std::vector<uint8_t>> corners;
    std::vector<RGBDATA> palette;
    tagRECT covered{};
    std::vector<tagPOINT> placed;
    size_t polyCurves = 0;
};

ArrivedImage ImageThatArrives(const TOV_PSFILL& fill, const std::function<void(const UDI_IMAGE&)>& inspect = {}) {
    RecordingBackEnd port;
    ArrivedImage arrived;
    port.script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        if (id != UDIMSG_IMAGE)
            return;
        const auto& image = *static_cast<const UDI_IMAGE*>(payload);
        const _RIMAGE* raster = UDIIMGGetBaseImage(image.image);
        arrived.type = RIPGetImageType(raster);
        arrived.size = {RIPGetWidth(raster), RIPGetHeight(raster)};
        const int32_t right = arrived.size.cx - 1;
        const int32_t bottom = arrived.size.cy - 1;
        const auto bytes = static_cast<size_t>(std::max(RIPGetPlanes(raster) * RIPGetBitsPerPlane(raster) / 8, 1));
        // The data run left to right from row 0: the corners show whether a picture is turned over.
        for (const auto& [x, y] :
             {std::pair{0, 0}, std::pair{right, 0}, std::pair{0, bottom}, std::pair{right, bottom}}) {
            const uint8_t* pixel = RIPGetImageDataPtr(raster, x, y);
            arrived.corners.emplace_back(pixel, pixel + bytes);
        }
        const __RPALETTE* palette = RIPGetPalette(raster);
        for (int32_t i = 0; palette && i < RIPGetPaletteEntryCount(palette); ++i)
            RIPGetPaletteEntry(palette, i, arrived.palette.emplace_back());
        const tagRECT& whole = *image.imageRect;
        arrived.covered = TamMath::GetTransformedBBox(whole, *image.matrix);
        for (const tagPOINT corner :
             {tagPOINT{whole.left, whole.bottom}, tagPOINT{whole.right, whole.bottom}, tagPOINT{whole.left, whole.top}})
            arrived.placed.push_back(image.matrix->TransformPoint(corner));
        if (inspect)
            inspect(image);
    };
    EXPECT_EQ(LoadPostScriptFillInterpreter(&port, &fill, &kInchBox), 1);
    EXPECT_THAT(port.log->Only(UDIMSG_IMAGE), SizeIs(1));
    arrived.polyCurves = port.log->Only(UDIMSG_POLYCURVE).size();
    return arrived;
}

TEST_F(PostScriptFill, ImagesArriveAsImages) {
    Start(TestProcedures());
    const ArrivedImage arrived = ImageThatArrives(WithDefaults(u"F/GrayImage"));
    EXPECT_EQ(arrived.polyCurves, 0u);
    // Each sample stays whole, repeated to the port's pixels.
    EXPECT_EQ(arrived.size.cx % 8, 0);
    EXPECT_EQ(arrived.size.cy, arrived.size.cx);
    ASSERT_THAT(arrived.corners, SizeIs(4));
    EXPECT_THAT((std::array{arrived.corners[0][0], arrived.corners[1][0], arrived.corners[2][0]}),
                ElementsAre(0x00, 0xA4, 0x6C));
    // The procedure's unit square is the page's box: the box with a point more on each side, in thousandths of an
    // inch.
    constexpr int32_t kRounding = 3556 + 254;
    EXPECT_NEAR(arrived.covered.left, kInchBox.left, kRounding);
    EXPECT_NEAR(arrived.covered.right, kInchBox.right, kRounding);
    EXPECT_NEAR(arrived.covered.bottom, kInchBox.bottom, kRounding);
    EXPECT_NEAR(arrived.covered.top, kInchBox.top, kRounding);
}

// An image that leaves some samples unpainted arrives as its samples on their own grid, each repeated alike, with a
// mask of the same grid, placed by the image's matrix: the unit square, sample row 0 at its foot.
TEST_F(PostScriptFill, MaskedImagesArriveWithTheirMask) {
    Start(TestProcedures());
    const struct {
        const char16_t* name;
        R_IMG_ENUM type;
        std::vector<std::vector<uint8_t>> corners;  ///< As the raster holds them, BGR; those unpainted white.
        const char* painted;                        ///< Of each sample, row 0 first.
    } cases[] = {
        {u"F/KeyedImage", kRasterBGR, {{0, 0, 255}, {16, 16, 16}, {0, 255, 255}, {128, 128, 128}}, "11011011"},
        {u"F/KeyedGrayImage", kRasterGray, {{0}, {119}, {170}, {255}}, "11011010"},
        {u"F/OwnGridMask", kRasterBGR, {{255, 255, 255}, {0, 255, 255}, {255, 255, 0}, {255, 255, 255}}, "01011010"},
        {u"F/OwnGridMaskRows",
         kRasterBGR,
         {{255, 255, 255}, {0, 255, 255}, {255, 255, 0}, {255, 255, 255}},
         "01011010"},
        {u"F/InterleavedMask", kRasterBGR, {{0, 0, 255}, {0, 255, 255}, {255, 255, 255}, {255, 255, 255}}, "10110110"},
    };
    for (const auto& [name, type, corners, painted] : cases) {
        tagSIZE maskSize{};
        std::string maskBits;
        const ArrivedImage arrived = ImageThatArrives(WithDefaults(name), [&](const UDI_IMAGE& image) {
            const _RIMAGE* mask = UDIIMGGetMask(image.image);
            if (!mask)
                return;
            maskSize = {RIPGetWidth(mask), RIPGetHeight(mask)};
            const tagSIZE size = {RIPGetWidth(UDIIMGGetBaseImage(image.image)),
                                  RIPGetHeight(UDIIMGGetBaseImage(image.image))};
            // The middle of each sample.
            for (int32_t row = 0; row < 2; ++row) {
                for (int32_t column = 0; column < 4; ++column) {
                    std::array<uint8_t, 1> bit{};
                    const int32_t x = (2 * column + 1) * size.cx / 8;
                    const int32_t y = (2 * row + 1) * size.cy / 4;
                    EXPECT_TRUE(RIPGetImageDataEx(mask, x, y, 1, 1, 1, bit));
                    maskBits += (bit[0] & 0x80) ? '1' : '0';
                }
            }
        });
        EXPECT_EQ(arrived.polyCurves, 1u);  // The grey square under the image.
        EXPECT_EQ(arrived.type, type) << Utf8Encode(name);
        // Each sample stays whole, repeated to the port's pixels, and its mask bits with it.
        EXPECT_EQ(arrived.size.cx % 4, 0);
        EXPECT_EQ(arrived.size.cy % 2, 0);
        EXPECT_GT(arrived.size.cx, 4);
        EXPECT_EQ(maskSize.cx, arrived.size.cx);
        EXPECT_EQ(maskSize.cy, arrived.size.cy);
        EXPECT_EQ(arrived.corners, corners);
        EXPECT_EQ(maskBits, painted);
        constexpr int32_t kRounding = 3556 + 254;
        const auto near = [&](tagPOINT expected) {
            return AllOf(Field(&tagPOINT::x, AllOf(Ge(expected.x - kRounding), Le(expected.x + kRounding))),
                         Field(&tagPOINT::y, AllOf(Ge(expected.y - kRounding), Le(expected.y + kRounding))));
        };
        EXPECT_THAT(arrived.placed,
                    ElementsAre(near({kInchBox.left, kInchBox.bottom}), near({kInchBox.right, kInchBox.bottom}),
                                near({kInchBox.left, kInchBox.top})));
    }
}

// An indexed image keeps its indices, and its palette holds the colours of its base.
TEST_F(PostScriptFill, IndexedImagesArriveWithTheirPalette) {
    Start(TestProcedures());
    const ArrivedImage arrived = ImageThatArrives(WithDefaults(u"F/IndexedImage"));
    EXPECT_EQ(arrived.type, kRasterPaletted8);
    // Rows 1b and c6 of two-bit indices.
    EXPECT_THAT(arrived.corners, ElementsAre(ElementsAre(0), ElementsAre(3), ElementsAre(3), ElementsAre(2)));
    EXPECT_THAT(arrived.palette,
                ElementsAre(RGBDATA{0, 0, 255}, RGBDATA{0, 255, 0}, RGBDATA{255, 0, 0}, RGBDATA{0, 255, 255}));
}

// CMYK images arrive in their inks. The judge is Ghostscript's inks of the same page shown through the port's own
// conversion of inks, which is not Ghostscript's.
TEST_F(PostScriptFill, CmykImagesKeepTheirInks) {
    constexpr int kSide = 160;
    Start(TestProcedures());
    const tagRECT box = SkiaPort::Rect(0, 0, kSide, kSide);
    // The inks of the corners, from the first row.
    using Corners = std::vector<std::vector<uint8_t>>;
    const std::array<Corners, std::size(kInkPaintings)> cornersOf{{
        {{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}, {128, 128, 0, 0}},
        {{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}, {128, 128, 0, 64}},
        {{0, 255, 0, 0}, {0, 0, 0, 0}, {0, 64, 0, 0}, {0, 128, 0, 0}},
        {{0, 0, 0, 255}, {0, 0, 0, 0}, {0, 0, 0, 0}, {64, 0, 0, 128}},
    }};
    for (size_t index = 0; index < std::size(kInkPaintings); ++index) {
        const Painting& painting = kInkPaintings[index];
        SCOPED_TRACE(painting.name);
        const TOV_PSFILL fill = WithDefaults(Utf8Decode(std::string("F/") + painting.name).c_str());
        std::vector<uint8_t> inks = GhostscriptInks(fill, kSide);
        ASSERT_EQ(inks.size(), size_t{4} * kSide * kSide);
        const Tolerance alike{.levels = 12, .radius = painting.edges, .outliers = 0.002};
        SkiaPort canvas(kSide, kSide);
        SkiaPort canvasInks(kSide, kSide);
        ASSERT_EQ(LoadPostScriptFillInterpreter(canvas, &fill, &box), 1);
        const Picture onCanvas = canvas.Pixels().Flattened();
        EXPECT_TRUE(PicturesMatch(onCanvas, InksShownOn(canvasInks, inks, kSide), alike));
        RasterPort raster(kSide, kSide);
        RasterPort rasterInks(kSide, kSide);
        ASSERT_EQ(LoadPostScriptFillInterpreter(raster, &fill, &box), 1);
        EXPECT_TRUE(PicturesMatch(raster.Pixels().Flattened(), InksShownOn(rasterInks, inks, kSide), alike));

        // Cyan and magenta exchanged, the judge sees it.
        for (size_t at = 0; at < inks.size(); at += 4)
            std::swap(inks[at], inks[at + 1]);
        SkiaPort swapped(kSide, kSide);
        EXPECT_FALSE(PicturesMatch(onCanvas, InksShownOn(swapped, inks, kSide), alike));

        const ArrivedImage arrived = ImageThatArrives(fill);
        EXPECT_EQ(arrived.type, kRasterCMYK);
        EXPECT_THAT(arrived.corners, ElementsAreArray(cornersOf[index]));
    }
}

// Images of spot inks arrive as plates of those inks, named as the page names them. The judge is Ghostscript's plates
// of the same page shown through the port's own printing of inks.
TEST_F(PostScriptFill, SpotImagesKeepTheirInks) {
    constexpr int kSide = 160;
    Start(TestProcedures());
    const tagRECT box = SkiaPort::Rect(0, 0, kSide, kSide);
    // The amounts of each ink at the corners, from the first row.
    const std::vector<std::vector<uint8_t>> cornersOf[] = {
        {{255, 0, 64, 128}},
        {{255, 0, 128, 255}, {0, 255, 64, 255}},
    };
    for (size_t index = 0; index < std::size(kSpotPaintings); ++index) {
        const auto& [painting, inks] = kSpotPaintings[index];
        SCOPED_TRACE(painting.name);
        const TOV_PSFILL fill = WithDefaults(Utf8Decode(std::string("F/") + painting.name).c_str());
        std::vector<std::vector<uint8_t>> plates = GhostscriptSpots(fill, kSide, inks);
        ASSERT_THAT(plates, Each(SizeIs(kSide * kSide)));
        const Tolerance alike{.levels = 12, .radius = painting.edges, .outliers = 0.002};
        SkiaPort canvas(kSide, kSide);
        SkiaPort canvasInks(kSide, kSide);
        ASSERT_EQ(LoadPostScriptFillInterpreter(canvas, &fill, &box), 1);
        const Picture onCanvas = canvas.Pixels().Flattened();
        EXPECT_TRUE(PicturesMatch(onCanvas, SpotsShownOn(canvasInks, plates, inks, kSide), alike));
        RasterPort raster(kSide, kSide);
        RasterPort rasterInks(kSide, kSide);
        ASSERT_EQ(LoadPostScriptFillInterpreter(raster, &fill, &box), 1);
        EXPECT_TRUE(PicturesMatch(raster.Pixels().Flattened(), SpotsShownOn(rasterInks, plates, inks, kSide), alike));

        // The plate turned over, the judge sees it.
        std::ranges::reverse(plates.front());
        SkiaPort turned(kSide, kSide);
        EXPECT_FALSE(PicturesMatch(onCanvas, SpotsShownOn(turned, plates, inks, kSide), alike));

        RecordingBackEnd port;
        std::vector<std::string> names;
        std::vector<CLR_COLORSPEC> bases;
        std::vector<std::vector<uint8_t>> corners;
        port.script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
            if (id != UDIMSG_IMAGE)
                return;
            const UDIIMG* image = static_cast<const UDI_IMAGE*>(payload)->image;
            ASSERT_NE(image->deviceN, nullptr);
            const WClrColorSpaceDeviceN& space = *image->deviceN;
            std::vector<_RIMAGE*> rasters(static_cast<size_t>(space.GetNumPlates()));
            ASSERT_TRUE(UDIIMGGetBaseDeviceNImage(image, rasters.data()));
            for (int plate = 0; plate < space.GetNumPlates(); ++plate) {
                DeviceN_Plate_Type type{};
                CLR_COLORSPEC color;
                ASSERT_TRUE(space.GetPlate(plate, type, color));
                names.push_back(Utf8Encode(WClrPaletteMgr::Instance()->GetColorName(color)));
                bases.push_back(WClrPaletteMgr::Instance()->FindEntry(color)->baseColor);
                const _RIMAGE* raster = rasters[static_cast<size_t>(plate)];
                const int32_t right = RIPGetWidth(raster) - 1;
                const int32_t bottom = RIPGetHeight(raster) - 1;
                corners.push_back({*RIPGetImageDataPtr(raster, 0, 0), *RIPGetImageDataPtr(raster, right, 0),
                                   *RIPGetImageDataPtr(raster, 0, bottom), *RIPGetImageDataPtr(raster, right, bottom)});
            }
        };
        ASSERT_EQ(LoadPostScriptFillInterpreter(&port, &fill, &kInchBox), 1);
        EXPECT_THAT(port.log->Only(UDIMSG_IMAGE), SizeIs(1));
        std::vector<std::string> namesOf;
        std::vector<CLR_COLORSPEC> basesOf;
        for (const ps::SpotInk& ink : inks) {
            namesOf.push_back(ink.name);
            const auto [cyan, magenta, yellow, black] = ink.cmyk;
            basesOf.push_back(CLR_COLORSPEC::MakeCMYK255(cyan, magenta, yellow, black));
        }
        EXPECT_EQ(names, namesOf);
        EXPECT_EQ(bases, basesOf);
        EXPECT_EQ(corners, cornersOf[index]);
    }

    // A tint transform that the port cannot print as it is leaves the image RGB.
    EXPECT_EQ(ImageThatArrives(WithDefaults(u"F/CurvedTint")).type, kRasterBGR);
}

// A blend that a fountain holds arrives as that fountain, with its stops; another shading comes as pixels.
TEST_F(PostScriptFill, ExactShadingsArriveAsFountains) {
    using Stop = std::pair<uint16_t, CLR_COLORSPEC>;
    const auto rgb = CLR_COLORSPEC::MakeRGB;
    const struct {
        const char16_t* key;
        ClrFountainFillType type;
        std::vector<Stop> stops;  ///< None for pixels.
    } cases[] = {
        {u"F/AxialShading", ClrFountainFillType::Linear, {{0, rgb(255, 51, 0)}, {100, rgb(0, 51, 255)}}},
        {u"F/StitchedBlend",
         ClrFountainFillType::Linear,
         {{0, rgb(255, 255, 255)}, {30, rgb(255, 0, 0)}, {100, rgb(0, 0, 255)}}},
        // The first stop of a radial fountain is its outer edge.
        {u"F/ConcentricShading",
         ClrFountainFillType::Radial,
         {{0, rgb(0, 77, 153)}, {75, rgb(255, 204, 0)}, {100, rgb(255, 204, 0)}}},
        {u"F/RadialShading", ClrFountainFillType::Linear, {}},
        {u"F/RadialCone", ClrFountainFillType::Linear, {}},
    };
    Start(TestProcedures());
    for (const auto& [key, type, stops] : cases) {
        SCOPED_TRACE(Utf8Encode(key));
        const TOV_PSFILL fill = WithDefaults(key);
        RecordingBackEnd port;
        ASSERT_EQ(LoadPostScriptFillInterpreter(&port, &fill, &kInchBox), 1);
        const std::vector<RecordedMessage> shapes = port.log->Only(UDIMSG_POLYCURVE);
        EXPECT_THAT(shapes, SizeIs(stops.empty() ? 0 : 1));
        EXPECT_THAT(port.log->Only(UDIMSG_IMAGE), SizeIs(stops.empty() ? 1 : 0));
        if (shapes.empty())
            continue;
        ASSERT_TRUE(shapes[0].fill);
        EXPECT_EQ(shapes[0].fill->GetType(), TovFillType::Fountain);
        const TOV_FOUNTAINFILL& fountain = shapes[0].fill->GetFountain();
        EXPECT_EQ(fountain.GetType(), type);
        std::vector<Stop> seen;
        for (int i = 0; i < fountain.GetNumColors(); ++i)
            seen.emplace_back(fountain.GetColor(i).position, fountain.GetColor(i).color);
        EXPECT_EQ(seen, stops);
    }
}

// The cells of a tiling pattern arrive as the marks that they paint, as fills and as outlines, under the clip of the
// cell's box; a pattern of more cells than it is worth drawing one by one comes as pixels.
TEST_F(PostScriptFill, TilesArriveAsMarks) {
    const struct {
        const char16_t* key;
        size_t fewestShapes;  ///< Of the cells that lie wholly inside the area.
        CLR_COLORSPEC color;  ///< Of the last shape.
    } cases[] = {
        {u"F/ColoredTiles", 2 * 3 * 2, CLR_COLORSPEC::MakeRGB(0, 0, 255)},
        {u"F/UncoloredTiles", 3 * 4, CLR_COLORSPEC::MakeRGB(0, 153, 0)},
        {u"F/TiledStroke", 20, CLR_COLORSPEC::MakeRGB(0, 153, 0)},
    };
    Start(TestProcedures());
    for (const auto& [key, fewestShapes, color] : cases) {
        SCOPED_TRACE(Utf8Encode(key));
        const TOV_PSFILL fill = WithDefaults(key);
        RecordingBackEnd port;
        ASSERT_EQ(LoadPostScriptFillInterpreter(&port, &fill, &kInchBox), 1);
        EXPECT_THAT(port.log->Only(UDIMSG_IMAGE), IsEmpty());
        const std::vector<RecordedMessage> shapes = port.log->Only(UDIMSG_POLYCURVE);
        ASSERT_THAT(shapes, SizeIs(Ge(fewestShapes)));
        ASSERT_TRUE(shapes.back().fill);
        EXPECT_EQ(shapes.back().fill->GetUniform().color, color);
        // The clip of the area, then one for each cell.
        EXPECT_THAT(port.log->Only(UDIMSG_ADDCLIPPINGREGION), SizeIs(Gt(fewestShapes / 2)));
    }

    CollectedPage fine;
    ASSERT_TRUE(
        ps::Interpret(folder.Add(u"fine.ps", BytesOf("<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 0.2 0.2]"
                                                     " /XStep 0.2 /YStep 0.2 /PaintProc {pop 0 0 0.1 0.1 rectfill}"
                                                     " >> matrix makepattern setpattern 0 0 72 72 rectfill")),
                      fine, {.dotsPerInch = 72, .area = {0, 254000, 254000, 0}}));
    EXPECT_THAT(fine.marks, IsEmpty());
    EXPECT_THAT(fine.images, SizeIs(1));
}

// Children of this process that are still there, ended or not.
int ChildProcesses() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string stat = ReadFile((entry.path() / "stat").string());
        const size_t end = stat.rfind(')');
        int parent = 0;
        if (end != std::string::npos && std::sscanf(stat.c_str() + end + 1, " %*c %d", &parent) == 1 &&
            parent == getpid())
            ++count;
    }
    return count;
}

// A large image travels a band of rows at a time, and a claim that its data cannot meet is refused.
TEST_F(PostScriptFill, ImagesComeInBandsAndTheirClaimsAreChecked) {
    struct Bands : CollectedPage {
        bool AddRows(int32_t, int32_t rows, std::span<const uint8_t> pixels, std::span<const uint8_t>) override {
            ++bands;
            largest = std::max(largest, pixels.size());
            total += static_cast<size_t>(rows);
            return true;
        }
        int bands = 0;
        size_t largest = 0;
        size_t total = 0;
    };
    Bands large;
    const std::u16string page = folder.Add(u"large.ps", BytesOf("/row 4000 string def 72 72 scale "
                                                                "4000 4000 8 [4000 0 0 4000 0 0] {row} image"));
    ASSERT_TRUE(ps::Interpret(page, large, {}));
    ASSERT_THAT(large.images, SizeIs(1));
    EXPECT_EQ(large.total, 4000u);
    EXPECT_GT(large.bands, 10);
    EXPECT_LE(large.largest, size_t{2} << 20);
    // So do those of a keyed image, with its mask.
    Bands keyed;
    const std::u16string keyedPage =
        folder.Add(u"keyed.ps", BytesOf("/DeviceRGB setcolorspace 72 72 scale << /ImageType 4 /Width 1000 /Height 1000"
                                        " /BitsPerComponent 8 /Decode [0 1 0 1 0 1] /ImageMatrix [1000 0 0 1000 0 0]"
                                        " /MaskColor [0 0 0] /DataSource 3000000 string >> image"));
    ASSERT_TRUE(ps::Interpret(keyedPage, keyed, {}));
    ASSERT_THAT(keyed.images, SizeIs(1));
    EXPECT_TRUE(keyed.images[0].image.masked);
    EXPECT_EQ(keyed.images[0].image.width, 1000);
    EXPECT_EQ(keyed.total, 1000u);
    EXPECT_GT(keyed.bands, 2);
    EXPECT_LE(keyed.largest, size_t{2} << 20);

    const struct {
        const char* name;
        const char* program;
    } refused[] = {
        {"2^31 samples from a string", "65536 32768 8 [1 0 0 1 0 0] <00112233445566778899> image"},
        {"a colour-keyed image of 2^31 samples",
         "<< /ImageType 4 /Width 65536 /Height 32768 /BitsPerComponent 8 /Decode [0 1] /ImageMatrix [1 0 0 1 0 0]"
         " /MaskColor [0] /DataSource <00112233445566778899> >> image"},
        {"a colour-keyed image that runs dry",
         "<< /ImageType 4 /Width 10 /Height 10 /BitsPerComponent 8 /Decode [0 1] /ImageMatrix [1 0 0 1 0 0]"
         " /MaskColor [0] /DataSource currentfile >> image\n0123456789"},
        {"more rows than the file has", "100 100 8 [1 0 0 1 0 0] currentfile image\n0123456789"},
        {"a procedure that runs dry",
         "/n 0 def 100 100 8 [1 0 0 1 0 0] {/n n 1 add def n 3 lt {(0123)} {()} ifelse}"
         " image"},
        {"2^24 samples from two bytes",
         "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 100 0] /Function << /FunctionType 0 /Domain [0 1]"
         " /Range [0 1] /Size [16777216] /BitsPerSample 8 /DataSource <00ff> >> >> shfill"},
        {"a mask of 2^31 samples drawn through a pattern",
         "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 4 4] /XStep 4 /YStep 4 /PaintProc {pop 0 0 2 2"
         " rectfill} >> matrix makepattern setpattern 65536 32768 true [1 0 0 1 0 0] <ff00ff00> imagemask"},
        {"an image whose own mask claims 2^31 samples",
         "<< /ImageType 3 /InterleaveType 3 /DataDict << /ImageType 1 /Width 2 /Height 2 /BitsPerComponent 8"
         " /Decode [0 1] /ImageMatrix [2 0 0 2 0 0] /DataSource <00112233> >> /MaskDict << /ImageType 1 /Width 65536"
         " /Height 32768 /BitsPerComponent 1 /Decode [0 1] /ImageMatrix [65536 0 0 32768 0 0] /DataSource <ff> >> >>"
         " image"},
        {"an image whose mask runs dry",
         "<< /ImageType 3 /InterleaveType 3 /DataDict << /ImageType 1 /Width 2 /Height 2 /BitsPerComponent 8"
         " /Decode [0 1] /ImageMatrix [2 0 0 2 0 0] /DataSource <00112233> >> /MaskDict << /ImageType 1 /Width 64"
         " /Height 64 /BitsPerComponent 1 /Decode [0 1] /ImageMatrix [64 0 0 64 0 0] /DataSource currentfile >> >>"
         " image\n0123456789"},
        {"a user's file as its data", nullptr},
    };
    const std::string secret = Utf8Encode(folder.Add(u"secret", BytesOf(std::string(10000, 'x'))));
    for (const auto& [name, program] : refused) {
        CollectedPage collected;
        const std::string text = program ? program : "100 100 8 [1 0 0 1 0 0] (" + secret + ") (r) file image";
        EXPECT_FALSE(
            ps::Interpret(folder.Add(u"refused.ps", BytesOf(text)), collected, {.area = {0, 2794000, 2159000, 0}}))
            << name;
        for (const auto& picture : collected.images)
            EXPECT_LT(picture.pixels.size(), size_t{2} << 20) << name;
        EXPECT_EQ(ChildProcesses(), 0) << name;
    }
}

// However a page fails, the fill answers 0 within the limits, and leaves neither child nor file behind.
TEST_F(PostScriptFill, FailuresLeaveNothingBehind) {
    ASSERT_TRUE(TMPStartupTmpFileMgr());
    const vek::ScopeExit shutdown([] { TMPShutdownTmpFileMgr(); });
    const std::filesystem::path temporaries = [] {
        const vek::ScopedTempFile probe(VekGfx::WritePostScriptFillFile({}, kInchBox));
        return std::filesystem::path(Utf8Encode(TMPGetTmpFileName(probe.id()))).parent_path();
    }();
    Start(TestProcedures());
    for (const auto& [name, body] : kFailures) {
        const TOV_PSFILL fill = WithDefaults(Utf8Decode(std::string("F/") + name).c_str());
        ASSERT_NE(fill.functionId, 0) << name;
        RecordingBackEnd port;
        EXPECT_EQ(LoadPostScriptFillInterpreter(&port, &fill, &kInchBox), 0) << name;
        EXPECT_TRUE(std::filesystem::is_empty(temporaries)) << name;
        EXPECT_EQ(ChildProcesses(), 0) << name;
    }
    EXPECT_FALSE(std::filesystem::exists("/tmp/escaped"));

    for (const char* endless : {"{} loop", "{(endless) print} loop", "{0 0 9 9 rectfill} loop"}) {
        EXPECT_FALSE(Runs(endless, {.milliseconds = 300, .outputBytes = 1 << 20})) << endless;
        EXPECT_EQ(ChildProcesses(), 0) << endless;
    }
}

TEST_F(PostScriptFill, ClipsAreBalancedAlsoWhenThePortRefuses) {
    Start();
    const TOV_PSFILL fill = WithDefaults(u"F/Scales");
    RecordingBackEnd port;
    port.script.FailAt(UDIMSG_POLYCURVE, UDIRC_FAILED, 2);
    EXPECT_EQ(LoadPostScriptFillInterpreter(&port, &fill, &kInchBox), 0);
    EXPECT_THAT(port.log->Only(UDIMSG_POLYCURVE), SizeIs(3));
    EXPECT_THAT(port.log->Only(UDIMSG_ADDCLIPPINGREGION), SizeIs(1));
    EXPECT_THAT(port.log->Only(UDIMSG_REMOVELASTCLIPPINGREGION), SizeIs(1));
}

TEST_F(PostScriptFill, UnknownProcedureOrMissingInterpreterSendsNothing) {
    Start();
    // The folder of temporary files stays while the manager is up, so what is left in it shows.
    ASSERT_TRUE(TMPStartupTmpFileMgr());
    const vek::ScopeExit shutdown([] { TMPShutdownTmpFileMgr(); });
    const std::filesystem::path temporaries = [] {
        const vek::ScopedTempFile probe(VekGfx::WritePostScriptFillFile({}, kInchBox));
        return std::filesystem::path(Utf8Encode(TMPGetTmpFileName(probe.id()))).parent_path();
    }();
    ASSERT_TRUE(std::filesystem::is_empty(temporaries));

    RecordingBackEnd port;
    const TOV_PSFILL unknown{.functionId = 99};
    EXPECT_EQ(LoadPostScriptFillInterpreter(&port, &unknown, &kInchBox), 0);
    EXPECT_TRUE(std::filesystem::is_empty(temporaries));

    const vek::ScopeExit restore([path = std::string(std::getenv("PATH"))] { setenv("PATH", path.c_str(), 1); });
    setenv("PATH", Utf8Encode(folder.Path()).c_str(), 1);
    const TOV_PSFILL dots = WithDefaults(u"F/Dots");
    EXPECT_EQ(LoadPostScriptFillInterpreter(&port, &dots, &kInchBox), 0);
    EXPECT_TRUE(std::filesystem::is_empty(temporaries));
    EXPECT_THAT(port.log->messages, IsEmpty());
}

// A page that could not be written whole is not kept, so it is not run.
TEST_F(PostScriptFill, AShortWriteLeavesNoPage) {
    Start();
    ASSERT_TRUE(TMPStartupTmpFileMgr());
    const vek::ScopeExit shutdown([] { TMPShutdownTmpFileMgr(); });
    const std::filesystem::path temporaries = [] {
        const vek::ScopedTempFile probe(VekGfx::WritePostScriptFillFile({}, kInchBox));
        return std::filesystem::path(Utf8Encode(TMPGetTmpFileName(probe.id()))).parent_path();
    }();

    RecordingBackEnd port;
    const TOV_PSFILL dots = WithDefaults(u"F/Dots");
    // Cut just before the call that paints, the rest of the page would run, and draw nothing.
    const std::string page = PageOf(dots, kInchBox);
    const size_t painting = page.rfind("DoPSFill\r");
    ASSERT_NE(painting, std::string::npos);
    ASSERT_TRUE(Runs(page.substr(0, painting)));
    {
        rlimit limit{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
        const rlimit small{painting, limit.rlim_max};
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const vek::ScopeExit restore([&] {
            setrlimit(RLIMIT_FSIZE, &limit);
            std::signal(SIGXFSZ, previous);
        });
        EXPECT_EQ(VekGfx::WritePostScriptFillFile(dots, kInchBox).id(), 0u);
        EXPECT_TRUE(std::filesystem::is_empty(temporaries));
        EXPECT_EQ(LoadPostScriptFillInterpreter(&port, &dots, &kInchBox), 0);
    }
    EXPECT_THAT(port.log->messages, IsEmpty());
    EXPECT_TRUE(std::filesystem::is_empty(temporaries));
    EXPECT_EQ(LoadPostScriptFillInterpreter(&port, &dots, &kInchBox), 1);
}

TEST_F(PostScriptFill, ParametersChangeThePicture) {
    constexpr int kSide = 96;
    Start();
    const tagRECT box = SkiaPort::Rect(0, 0, kSide, kSide);
    const auto draw = [&](int16_t spacing, int16_t size) {
        TOV_PSFILL fill = WithDefaults(u"F/Dots");
        fill.parameters[0] = spacing;
        fill.parameters[1] = size;
        SkiaPort port(kSide, kSide);
        EXPECT_EQ(LoadPostScriptFillInterpreter(port, &fill, &box), 1);
        return port.Pixels().Flattened();
    };
    const Picture defaults = draw(120, 70);
    EXPECT_TRUE(PicturesMatch(draw(120, 70), defaults));
    EXPECT_FALSE(PicturesMatch(draw(300, 70), defaults, {.levels = 8, .radius = 1, .outliers = 0.05}));
    EXPECT_FALSE(PicturesMatch(draw(120, 20), defaults, {.levels = 8, .radius = 1, .outliers = 0.05}));
}

// Ports on different threads may fill at the same time; the calls into the interpreter take turns.
TEST_F(PostScriptFill, ThreadsFillAtTheSameTime) {
    constexpr int kSide = 64;
    Start();
    const tagRECT box = SkiaPort::Rect(0, 0, kSide, kSide);
    const std::array<const char16_t*, 4> procedures{u"F/Dots", u"F/Bricks", u"F/Waves", u"F/Scales"};
    const auto draw = [&](const char16_t* key) {
        const TOV_PSFILL fill = WithDefaults(key);
        SkiaPort port(kSide, kSide);
        EXPECT_EQ(LoadPostScriptFillInterpreter(port, &fill, &box), 1);
        return port.Pixels().Flattened();
    };
    std::array<Picture, procedures.size()> results;
    {
        std::vector<std::jthread> threads;
        for (size_t i = 0; i < procedures.size(); ++i)
            threads.emplace_back([&, i] { results[i] = draw(procedures[i]); });
    }
    for (size_t i = 0; i < procedures.size(); ++i)
        EXPECT_TRUE(PicturesMatch(results[i], draw(procedures[i]))) << i;
}

// Each fill has the port to itself until its last clip is off: two fills' messages never mix.
TEST_F(PostScriptFill, FillsTakeTurnsToTheirEnd) {
    Start();
    const TOV_PSFILL fill = WithDefaults(u"F/Scales");
    std::mutex guard;
    std::vector<int> senders;
    std::array<RecordingBackEnd, 2> ports;
    for (int i = 0; i < 2; ++i) {
        ports[i].script.onMessage = [&, i](UDIMSG_TYPE id, void*) {
            {
                const std::scoped_lock hold(guard);
                senders.push_back(i);
            }
            // Long enough for the other fill's picture to come, were it drawing.
            if (id == UDIMSG_REMOVELASTCLIPPINGREGION)
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
        };
    }
    {
        std::latch ready(2);
        std::vector<std::jthread> threads;
        for (int i = 0; i < 2; ++i) {
            threads.emplace_back([&, i] {
                ready.arrive_and_wait();
                EXPECT_EQ(LoadPostScriptFillInterpreter(&ports[i], &fill, &kInchBox), 1);
            });
        }
    }
    ASSERT_THAT(ports[0].log->Only(UDIMSG_REMOVELASTCLIPPINGREGION), SizeIs(1));
    EXPECT_THAT(senders, SizeIs(Gt(4)));
    const auto turns = std::ranges::count_if(std::views::iota(size_t{1}, senders.size()),
                                             [&](size_t k) { return senders[k] != senders[k - 1]; });
    EXPECT_EQ(turns, 1);
}

TEST_F(PostScriptFill, ProceduresAreConfined) {
    const std::string secret = Utf8Encode(folder.Add(u"secret", BytesOf("text")));
    EXPECT_TRUE(Runs("0 0 9 9 rectfill"));
    EXPECT_FALSE(Runs("(" + secret + ") (r) file"));
    EXPECT_FALSE(Runs("(%pipe%true) (r) file"));
    // Nor change the user's files, nor make any, nor send its pages anywhere.
    EXPECT_FALSE(Runs("(" + secret + ") deletefile"));
    EXPECT_FALSE(Runs("(" + secret + ") (" + secret + ".moved) renamefile"));
    EXPECT_FALSE(Runs("(" + secret + ") (w) file"));
    EXPECT_FALSE(Runs("null (w) .tempfile"));
    EXPECT_EQ(ReadFile(secret), "text");
    const std::string printed = Utf8Encode(folder.Path(u"printed"));
    for (const std::string& output : {printed, "%pipe%touch " + printed}) {
        Runs("<< /OutputFile (" + output + ") >> setpagedevice 0 0 9 9 rectfill showpage");
        Runs("/pdfwrite finddevice setdevice << /OutputFile (" + output + ") >> setpagedevice showpage");
    }
    EXPECT_FALSE(std::filesystem::exists(printed));
    EXPECT_FALSE(std::filesystem::exists(secret + ".moved"));
    EXPECT_FALSE(Runs("{} loop", {.milliseconds = 200}));
    EXPECT_FALSE(Runs("{0 0 9 9 rectfill} loop", {.outputBytes = 10000}));
}

// Also after a long line of the page's own printing.
TEST_F(PostScriptFill, ClipsFollowTheGraphicsState) {
    CollectedPage collected;
    ASSERT_TRUE(vek::postscript::Interpret(folder.Add(u"page.ps", BytesOf(R"(
        0 1 20000 {pop (a line that the page prints ) print} for (\n) print
        /square {0 0 72 72 rectfill} def
        0 0 50 50 rectclip square
        save gsave 10 10 50 50 rectclip square restore square
        initclip 0 1 0 0 setcmykcolor [2] 0 setdash 0 0 moveto 7 0 lineto stroke)")),
                                           collected, {}));
    const CollectedPage* page = &collected;
    ASSERT_THAT(page->marks, SizeIs(4));
    using vek::postscript::Mark;
    EXPECT_THAT(page->marks, ElementsAre(Field(&Mark::clip, 0), Field(&Mark::clip, 1), Field(&Mark::clip, 0),
                                         Field(&Mark::clip, vek::postscript::kUnclipped)));
    EXPECT_EQ(page->clips[1].outer, 0);
    EXPECT_EQ(VekCrv::GetTightBBox(page->marks[0].path), kInchBox);
    EXPECT_EQ(page->marks[3].color, CLR_COLORSPEC::MakeCMYK(0, 100, 0, 0));
    EXPECT_THAT(page->marks[3].path.GetSubPaths(), SizeIs(2));
}

}  // namespace
