// A PostScript fill through a raster port, beside Ghostscript rendering the same page to a raster of the same size.
// Both run as whole processes: ours starts the interpreter and draws what it reports.
#include <cstdlib>
#include <string>

#include "harness.h"
#include "render/fill/postscript/fill_page.h"
#include "support/platform/host.h"
#include "support/platform/temp_folder.h"
#include "support/raster_port.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/fill/postscript_fill.h"
#include "vekgfx/fill/user_functions.h"
#include "vekplatform/text/encoding.h"
#include "vekplatform/text/numbers.h"

using namespace bench;

namespace {

// Eight by ten inches at 300 dots an inch, as near as whole document units a pixel come.
constexpr int kDotsPerInch = 300;
constexpr int kWidth = 8 * kDotsPerInch;
constexpr int kHeight = 10 * kDotsPerInch;
constexpr int kUnitsPerPixel = (254000 + kDotsPerInch / 2) / kDotsPerInch;

// A 1000 x 1000 RGB image, an axial and a radial shading, and 1,000 glyphs, over the unit square of the box.
constexpr std::string_view kProcedure =
    "%@Fill\r\n/Bench%Bench,0\r\n{"
    "Bbllx Bblly translate Bburx Bbllx sub Bbury Bblly sub scale"
    " /row 3000 string def 0 1 2999 {row exch dup 7 mul 256 mod put} for"
    " gsave 0.05 0.4 translate 0.5 0.5 scale 1000 1000 8 [1000 0 0 1000 0 0] {row} false 3 colorimage grestore"
    " gsave 0.05 0.05 0.4 0.3 rectclip << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0.05 0 0.45 0]"
    " /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> /Extend [true true] >> shfill"
    " grestore"
    " gsave 0.55 0.05 0.4 0.3 rectclip << /ShadingType 3 /ColorSpace /DeviceRGB /Coords [0.75 0.2 0 0.75 0.2 0.2]"
    " /Function << /FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0 0.5 0] /N 1 >> /Extend [false true] >> shfill"
    " grestore"
    " /Helvetica findfont 0.012 scalefont setfont"
    " 0 1 39 {0.009 mul 0.4 add 0.6 exch moveto (ABCDEFGHIJKLMNOPQRSTUVWXY) show} for"
    "} def\r\n";

const Registration kPostScript("fill/postscript", [] {
    const support::TempFolder folder;
    folder.Add(u"userproc.ps", std::span(reinterpret_cast<const uint8_t*>(kProcedure.data()), kProcedure.size()));
    const support::ScopedHostSettings settings({.languageCustomFolder = folder.Path()});
    UFNStartupPSUserFnMan();
    const TOV_PSFILL fill{.functionId = UFNGetIDFromString(u"F/Bench")};
    const tagRECT box{0, kHeight * kUnitsPerPixel - 1, kWidth * kUnitsPerPixel - 1, 0};

    // The fill's own page, placed on the raster as the port places the box.
    const vek::ScopedTempFile pageFile = VekGfx::WritePostScriptFillFile(fill, box);
    const std::string page = TamUtils::DataEncoding::Utf8Encode(TMPGetTmpFileName(pageFile.id()));
    const std::string command = vek::Printf(
        "gs -q -dSAFER -dBATCH -dNOPAUSE -dGraphicsAlphaBits=4 -dTextAlphaBits=4 -r%d -g%dx%d -sDEVICE=ppmraw "
        "-o /dev/null -c '-306 -396 translate' -f '%s' -c showpage",
        kDotsPerInch, kWidth, kHeight, page.c_str());

    int filled = 0;
    const auto throughPort = [&] {
        support::RasterPort port(kWidth, kHeight, [&](UDI_LAYER_RIP& params) {
            params.SetHorizontalResolution(kDotsPerInch);
            params.SetVerticalResolution(kDotsPerInch);
            params.SetMappingRect(box);
        });
        filled = LoadPostScriptFillInterpreter(port, &fill, &box);
        port.Finish();
    };
    int status = 0;
    const Times times = Compare(
        throughPort, [&] { status = std::system(command.c_str()); }, 3);
    UFNShutdownPSUserFnMan();
    Require(filled == 1, "the fill painted nothing");
    Require(status == 0, "Ghostscript rendered no page");
    return times;
});

}  // namespace
