// The separation port, through its whole chain, beside Ghostscript's separating device on the same page in PostScript.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cairo_peer.h"
#include "support/platform/temp_folder.h"
#include "support/raster_port.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/text/encoding.h"

using namespace bench;

namespace {

// A4 at 300 dots an inch.
constexpr int kWidth = 2480;
constexpr int kHeight = 3508;
// With 20,000 shapes this gives 4,000 in the spot colour and 16,000 in process colours, so both
// kinds of plate get work.
constexpr int kSpotEvery = 5;

struct Shape {
    Blob blob;
    CLR_COLORSPEC color;
};

std::vector<Shape> Page() {
    std::vector<Shape> shapes;
    int count = 0;
    // The blobs are scattered over a square of kWidth, so their heights are stretched below to
    // fill the taller page.
    for (Blob& blob : RandomBlobs(20'000, kWidth)) {
        // The product is formed in 64 bits, because a coordinate times 3508 could overflow 32 bits
        // before the division brings it down. A y of 2480 becomes 3508.
        for (tagPOINT& point : blob.path.points)
            point.y = static_cast<int32_t>(int64_t{point.y} * kHeight / kWidth);
        // The count rises before the test, so the first spot shape is the fifth, not the first.
        const bool isSpot = ++count % kSpotEvery == 0;
        // The process colour is the plain complement with no black: a red of 255 gives a cyan of
        // 0.
        const CLR_COLORSPEC color =
            isSpot ? CLR_COLORSPEC::MakePANTONE(101, 100)
                   : CLR_COLORSPEC::MakeCMYK255(255 - blob.color.red, 255 - blob.color.green, 255 - blob.color.blue, 0);
        shapes.push_back({std::move(blob), color});
    }
    return shapes;
}

std::string PostScriptOf(const std::vector<Shape>& shapes) {
    std::ostringstream text;
    // The page comes to 595.2 by 841.92 points, and the scale takes shape units to pixels and then
    // to points, so the coordinates can be written unchanged. The tint procedure leaves 0.3t, 0, t
    // and 0 on the stack, so a full tint falls back to 0.3 cyan and 1 yellow.
    text << "%!PS\n<< /PageSize [" << kWidth * 72.0 / 300 << " " << kHeight * 72.0 / 300 << "] >> setpagedevice\n"
         << "72 300 div " << kUnitsInPixel << " div dup scale\n"
         << "/spot [/Separation (Spot1) /DeviceCMYK {dup 0.3 mul exch 0 exch 0}] def\n";
    for (const Shape& shape : shapes) {
        if (shape.color.IsSpot())
            text << "spot setcolorspace 1 setcolor\n";
        else
            text << shape.color.GetCyan() / 255.0 << " " << shape.color.GetMagenta() / 255.0 << " "
                 << shape.color.GetYellow() / 255.0 << " 0 setcmykcolor\n";
        const auto& p = shape.blob.path.points;
        text << p[0].x << " " << p[0].y << " moveto";
        // After the starting point come groups of two controls and an end: 13 points make four
        // curves, at i = 1, 4, 7 and 10.
        for (size_t i = 1; i + 2 < p.size(); i += 3)
            text << " " << p[i].x << " " << p[i].y << " " << p[i + 1].x << " " << p[i + 1].y << " " << p[i + 2].x << " "
                 << p[i + 2].y << " curveto";
        text << " fill\n";
    }
    text << "showpage\n";
    return text.str();
}

const Registration kSeparation("rip/separation", [] {
    const std::vector<Shape> shapes = Page();
    // The folder must outlive both the timed runs and the check for the spot plate at the end.
    const support::TempFolder folder;
    const std::string program = PostScriptOf(shapes);
    folder.Add(u"page.ps", std::span(reinterpret_cast<const uint8_t*>(program.data()), program.size()));
    const std::string path = TamUtils::DataEncoding::Utf8Encode(folder.Path());
    // Changing into the folder first lets the page and its output go by bare names. The tiffsep
    // device writes a file for each separation and puts the spot's name in brackets in the file
    // name.
    const std::string command = "cd '" + path +
                                "' && gs -q -dSAFER -dBATCH -dNOPAUSE -r300 -dGraphicsAlphaBits=4 -sDEVICE=tiffsep "
                                "-sCompression=none -sOutputFile=page.tif page.ps";

    size_t plates = 0;
    // Each run builds a new port, so its set-up and finishing are part of the measured time.
    const auto throughPort = [&] {
        support::RasterPort port(
            kWidth, kHeight,
            [](UDI_LAYER_RIP& params) {
                params.SetPortDestinationType(kRipDestinationHandle, kOverprintPlates);
                params.SetRIPPortType(kRipTypeCmyk);
                params.SetColorCompositingSpace(ClrColorType::Cmyk255);
                params.SetHorizontalResolution(300);
                params.SetVerticalResolution(300);
                // The edges are inclusive, hence the 1 taken off, and the top comes before the
                // bottom because y points up.
                params.SetMappingRect({0, kHeight * kUnitsInPixel - 1, kWidth * kUnitsInPixel - 1, 0});
            },
            UDIPORT_RIPSEPARATION);
        TOV_FILL fill(CLR_COLORSPEC::MakeGRAY(0));
        DISPATTRIB bundle(&fill, nullptr);
        for (const Shape& shape : shapes) {
            // The bundle refers to this one fill, so changing the colour in place is enough for
            // the next shape.
            fill.GetUniform().color = shape.color;
            tagRECT box = VekCrv::GetLooseBBox(shape.blob.path.points);
            UDI_POLYCURVE payload(&bundle, shape.blob.path, &box);
            port->ObjectConductor(UDIMSG_POLYCURVE, &payload);
        }
        // The working images are counted only after the port has finished the page.
        port.Finish();
        std::vector<_RIMAGE*> images;
        port.Params().GetWorkingImages(images);
        plates = images.size();
    };
    int status = 0;
    const Times times = Compare(
        throughPort, [&] { status = std::system(command.c_str()); }, 3);
    // Both results are looked at after the timing, and they hold what the last run of each side
    // left.
    Require(plates == 2, "the port made no process and spot plates");
    Require(status == 0 && std::filesystem::exists(path + "page(Spot1).tif"), "Ghostscript made no spot plate");
    return times;
});

}  // namespace
