// The plates of the separation port against those that Ghostscript separates from the same scene in PostScript.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "rip_test.h"
#include "support/platform/temp_folder.h"
#include "vekplatform/color/device_n.h"
#include "vekplatform/curve/node.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/text/encoding.h"

namespace rip_test {
namespace {

// The side in pixels for the port and in points for PostScript, which are the same at 72 dots per
// inch.
constexpr int kSide = 64;

using Plate = DeviceN_Plate_Type;

/// An 8-bit plate of an uncompressed TIFF file in one strip, as amounts of ink, bottom row first.
std::vector<int> ReadPlate(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    // Only little-endian files are read. A missing or short file gives an empty plate, which the
    // test then reports by its size.
    if (bytes.size() < 8 || bytes.compare(0, 2, "II") != 0)
        return {};
    // The bytes pass through uint8_t first, because a signed char of 128 or more would otherwise
    // fill the upper bits with ones.
    const auto u16 = [&](size_t at) { return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8; };
    const auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    const size_t directory = u32(4);
    size_t strip = 0;
    // The directory starts with a two-byte count, followed by entries of 12 bytes: tag, type,
    // count and value.
    for (uint32_t entry = 0; entry < u16(directory); ++entry) {
        const size_t at = directory + 2 + 12 * entry;
        // Tag 273 holds the offset of the strip. Type 3 is a 16-bit value, which takes up only the
        // first two of the four value bytes.
        if (u16(at) == 273)
            strip = u16(at + 2) == 3 ? u16(at + 8) : u32(at + 8);
    }
    // Zero means that no strip was found, since the header lies at that offset.
    if (strip == 0 || bytes.size() < strip + kSide * kSide)
        return {};
    std::vector<int> inks(kSide * kSide);
    for (int y = 0; y < kSide; ++y) {
        // The file stores light, where 0 is full ink, and its top row first. So y = 0 reads row 63
        // of the strip, and a byte of 55 becomes an ink of 200.
        for (int x = 0; x < kSide; ++x)
            inks[y * kSide + x] = 255 - uint8_t(bytes[strip + (kSide - 1 - y) * kSide + x]);
    }
    return inks;
}

/// The plates of Ghostscript's separating device, by name.
std::map<std::string, std::vector<int>> PrintWithGhostscript(const std::string& program) {
    const support::TempFolder folder;
    // The page measures 64 points, which the resolution of 72 below turns into 64 pixels.
    const std::string job = "%!PS\n<< /PageSize [" + std::to_string(kSide) + " " + std::to_string(kSide) +
                            "] >> setpagedevice\n" + program + "showpage\n";
    folder.Add(u"job.ps", std::span(reinterpret_cast<const uint8_t*>(job.data()), job.size()));
    const std::string path = TamUtils::DataEncoding::Utf8Encode(folder.Path());
    // The command changes into the folder first, so the relative names of the job and the plates
    // all lie there and vanish with it.
    const std::string command = "cd '" + path +
                                "' && gs -q -dSAFER -dBATCH -dNOPAUSE -r72 -sDEVICE=tiffsep -sCompression=none "
                                "-sOutputFile=page.tif job.ps";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::map<std::string, std::vector<int>> plates;
    // The device writes a file for each ink with the ink's name in brackets. The same names serve
    // as keys in PlatesOf.
    for (const char* name : {"Cyan", "Magenta", "Yellow", "Black", "Spot1"})
        plates[name] = ReadPlate(path + "page(" + name + ").tif");
    return plates;
}

/// The same plates of the port's result, from its process plate of CMYK and its one spot plate.
std::map<std::string, std::vector<int>> PlatesOf(const UDIIMG& handle) {
    std::map<std::string, std::vector<int>> plates;
    const WClrColorSpaceDeviceN* space = handle.deviceN.get();
    EXPECT_TRUE(space);
    // The expectation above only records a failure, so the null pointer must still be kept from
    // the lines below.
    if (!space)
        return plates;
    // A plate that is absent must not pass as an index: a negative one turns into a huge size_t,
    // at which at() throws.
    const int process = space->GetColorPlateIndex(Plate::Process);
    const int spot = space->GetColorPlateIndex(Plate::Spot);
    EXPECT_GE(process, 0);
    EXPECT_GE(spot, 0);
    // Rows run from the bottom and pixels from the left, so a value lands at y * kSide + x, just
    // as in ReadPlate.
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            CLR_COLORSPEC cmyk;
            CLR_COLORSPEC ink;
            RIPGetPixelAt(cmyk, handle.baseLevel()->plates.at(size_t(process)).get(), x, y);
            RIPGetPixelAt(ink, handle.baseLevel()->plates.at(size_t(spot)).get(), x, y);
            plates["Cyan"].push_back(cmyk.GetCyan());
            plates["Magenta"].push_back(cmyk.GetMagenta());
            plates["Yellow"].push_back(cmyk.GetYellow());
            plates["Black"].push_back(cmyk.GetBlack());
            // The gray level of the spot plate is taken as the amount of ink without inverting it,
            // unlike the bytes of the TIFF files.
            plates["Spot1"].push_back(ink.GetGray());
        }
    }
    return plates;
}

VekCrv::RectanglePath Box(int left, int bottom, int right, int top) {
    return VekCrv::BuildRectangle(Inside(left, bottom, right, top));
}

/// One solid area of the scene, given to both sides.
struct Area {
    // Whole pixels, which PostScript reads as points.
    int left, bottom, right, top;
    CLR_COLORSPEC color;  ///< CMYK in percent, a spot, or registration.
    // An overprinting area leaves the plates that it does not ink as they are, while others clear
    // them beneath it.
    bool overprints = false;
    bool stroked = false;  ///< A line across the middle, as wide as the area is high, in place of a fill.
};

std::string PostScriptOf(const Area& area) {
    std::ostringstream text;
    // Written for every area, because the graphics state would otherwise carry the setting over
    // from the area before.
    text << (area.overprints ? "true" : "false") << " setoverprint ";
    if (area.color.IsSpot()) {
        // The procedure only gives a CMYK substitute for the ink. It turns a tint t into 0.3t, 0,
        // t, 0, so the full tint of 1 would be cyan 0.3 and yellow 1.
        text << "[/Separation (Spot1) /DeviceCMYK {dup 0.3 mul exch 0 exch 0}] setcolorspace 1 setcolor ";
    } else if (area.color.IsRegistration()) {
        // The name All stands for every plate, and the procedure copies the one tint into four.
        text << "[/Separation /All /DeviceCMYK {dup dup dup}] setcolorspace 1 setcolor ";
    } else {
        // Percent become fractions, so a magenta of 60 with a black of 20 is written as 0 0.6 0
        // 0.2.
        text << area.color.GetCyan() / 100.0 << " " << area.color.GetMagenta() / 100.0 << " "
             << area.color.GetYellow() / 100.0 << " " << area.color.GetBlack() / 100.0 << " setcmykcolor ";
    }
    // A line with the default flat ends covers just the rectangle: from 46 to 52 it is 6 wide
    // around y = 49.
    if (area.stroked) {
        const double middle = (area.bottom + area.top) / 2.0;
        text << area.top - area.bottom << " setlinewidth " << area.left << " " << middle << " moveto " << area.right
             << " " << middle << " lineto stroke\n";
    } else {
        // The operator takes a width and a height, so the area from 24 to 64 is written as 24 24
        // 40 40.
        text << area.left << " " << area.bottom << " " << area.right - area.left << " " << area.top - area.bottom
             << " rectfill\n";
    }
    return text.str();
}

TEST(SeparationPrint, SolidAreasAgreeWithGhostscript) {
    const CLR_COLORSPEC spot = CLR_COLORSPEC::MakePANTONE(101, 100);
    // Process colours knock out, a spot knocks out and overprints, and a mark in registration colour inks every plate.
    const std::vector<Area> scene = {
        {0, 0, 40, 40, CLR_COLORSPEC::MakeCMYK(100, 0, 0, 0)},
        {24, 24, 64, 64, spot},
        {8, 8, 20, 56, CLR_COLORSPEC::MakeCMYK(0, 60, 0, 20)},
        {30, 4, 60, 20, spot, true},
        {44, 44, 56, 56, CLR_COLORSPEC::MakeCMYK(0, 0, 100, 0), true},
        {50, 28, 60, 36, CLR_COLORSPEC::MakeCMYK(40, 0, 0, 0)},
        {2, 58, 8, 63, CLR_COLORSPEC::MakeREGCOLOR()},
        {4, 46, 40, 52, CLR_COLORSPEC::MakeCMYK(0, 100, 0, 0), false, true},
        {36, 30, 62, 36, spot, true, true},
    };

    std::string program;
    // The order has to be the same for both sides, since later areas knock out earlier ones.
    for (const Area& area : scene)
        program += PostScriptOf(area);
    const auto expected = PrintWithGhostscript(program);

    RasterPort port(
        kSide, kSide,
        [](UDI_LAYER_RIP& params) {
            // The result is asked for as a handle with separate plates, which PlatesOf can read
            // one by one.
            params.SetPortDestinationType(kRipDestinationHandle, kOverprintPlates);
            params.SetRIPPortType(kRipTypeCmyk);
            params.SetColorCompositingSpace(ClrColorType::Cmyk255);
            // With hard edges both sides keep flat levels inside the areas.
            params.antiAliasing = false;
        },
        UDIPORT_RIPSEPARATION);
    for (const Area& area : scene) {
        const CLR_SCREENSPEC screen{.overprint = area.overprints ? 1u : 0u};
        if (area.stroked) {
            // The outline goes through the chain, which strokes it.
            TOV_OUTLINE outline(area.color, Grid::Length(area.top - area.bottom));
            outline.screen = screen;
            // Halved after the conversion to grid units, because halving whole pixels first would
            // turn the middle of 46 and 53 from 49.5 into 49.
            const int32_t middle = Grid::Length(area.bottom + area.top) / 2;
            const tagPOINT points[] = {{Grid::Length(area.left), middle}, {Grid::Length(area.right), middle}};
            const NODETYPE types[] = {vek::kNodeStart, vek::kNodeLineEnd};
            DISPATTRIB bundle(nullptr, &outline);
            EXPECT_EQ(Send(*port, UDI_POLYCURVE(&bundle, vek::PathView(points, types, 2), nullptr)), UDIRC_OK);
        } else {
            Fill(*port, Box(area.left, area.bottom, area.right, area.top), TOV_FILL(area.color, screen));
        }
    }
    // The plates are read from the port's parameters, and only after the port has finished.
    port.Finish();
    ASSERT_TRUE(port.Params().workingHandle);
    const auto actual = PlatesOf(*port.Params().workingHandle);

    // The insides of the areas, a pixel away from every edge.
    for (const auto& [name, plate] : expected) {
        // A plate that could not be read has no pixels and stops the test here, before it is
        // indexed.
        ASSERT_EQ(plate.size(), size_t(kSide * kSide)) << name;
        ASSERT_EQ(actual.at(name).size(), plate.size()) << name;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                // For an area from x = 8 to 20 this skips columns 7 to 9 and 18 to 20. Each
                // coordinate is tested by itself, so a skipped column or row runs across the whole
                // page.
                const bool nearEdge = std::ranges::any_of(scene, [&](const Area& area) {
                    return std::abs(x - area.left) <= 1 || std::abs(x + 1 - area.right) <= 1 ||
                           std::abs(y - area.bottom) <= 1 || std::abs(y + 1 - area.top) <= 1;
                });
                if (nearEdge)
                    continue;
                const size_t at = size_t(y * kSide + x);
                // A level of 3 in 255 leaves room for rounding percentages to bytes. The first
                // mismatch ends the test, so a wrong plate does not print thousands of messages.
                ASSERT_NEAR(actual.at(name)[at], plate[at], 3) << name << " at " << x << ", " << y;
            }
        }
    }
}

}  // namespace
}  // namespace rip_test
