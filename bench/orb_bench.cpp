// Writing and playing text metafiles of many filled shapes; the peer of writing is Cairo's PostScript surface.
#include <cairo-ps.h>
#include <cairo.h>

#include <random>
#include <vector>

#include "harness.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/orb.h"
#include "vekgfx/port/factory.h"
#include "vekgfx/port/glue.h"

namespace {

// Times the writing and playing of one repeatable set of CMYK quadrilaterals. The set is built
// outside the timed part; WriteOrb sends it through a port into a byte vector, and WritePostScript
// draws the same corners with Cairo into another. The play benchmark writes the file once, plays
// it into a counting NullPort, and sets that against writing it again. Results leave the timed
// lambdas by reference and are checked after the timing.
constexpr int kShapes = 100'000;

struct Shape {
    std::array<tagPOINT, 4> points;
    // Percentages from 0 to 100. WriteOrb passes them on as they are, WritePostScript turns them
    // into RGB fractions.
    int cyan, magenta, yellow;
};

std::vector<Shape> Shapes() {
    // The fixed seed gives the same shapes on every call, so both benchmarks work on one set.
    std::mt19937 random(8);
    std::uniform_int_distribution<int32_t> at(0, 254000 * 8);
    std::uniform_int_distribution<int32_t> size(2540, 254000);
    std::uniform_int_distribution<int> ink(0, 100);
    std::vector<Shape> shapes(kShapes);
    for (Shape& s : shapes) {
        const int32_t x = at(random), y = at(random), w = size(random), h = size(random);
        // The corners go round the outline, the third pushed out by a third of the height: x 0, y
        // 0, w 30000, h 9000 gives (0, 0), (30000, 0), (33000, 9000), (0, 9000). The largest x
        // possible is 2032000 + 254000 + 84666 = 2370666, far from overflow.
        s.points = {{{x, y}, {x + w, y}, {x + w + h / 3, y + h}, {x, y + h}}};
        s.cyan = ink(random);
        s.magenta = ink(random);
        s.yellow = ink(random);
    }
    return shapes;
}

/// Takes every shape and draws nothing.
class NullPort final : public CUDIGlue {
public:
    using IUDI::ObjectConductor;
    int CanDoEffect(uint32_t, void*) override { return 1; }
    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override {
        if (id == UDIMSG_POLYCURVE) {
            ++shapes;
            return UDIRC_OK;
        }
        return CUDIGlue::ObjectConductor(id, payload);
    }
    UDIPORT_TYPE GetFilterType() const override { return UDIPORT_GENERIC; }
    int shapes = 0;
};

std::vector<uint8_t> WriteOrb(const std::vector<Shape>& shapes) {
    std::vector<uint8_t> bytes;
    bytes.reserve(32 << 20);
    ORBWriterSettings settings;
    settings.curves = 1;
    settings.compoundFills = 1;
    tagRECT bounds{0, 10000, 10000, 0};
    UDI_ORB_PORT_PARAM params;
    params.settings = &settings;
    params.bounds = &bounds;
    params.stream = TamUtils::MemStream::CreateOnRef(bytes);
    IUDI* port = UDICreatePort(UDIPORT_ORB, &params, {});
    static constexpr NODETYPE kTypes[4] = {vek::kClosedStartNode, vek::kLineNode, vek::kLineNode,
                                           vek::kClosingLineNode};
    for (const Shape& s : shapes) {
        const TOV_FILL fill(CLR_COLORSPEC::MakeCMYK(static_cast<uint8_t>(s.cyan), static_cast<uint8_t>(s.magenta),
                                                    static_cast<uint8_t>(s.yellow), 0));
        DISPATTRIB bundle(&fill, nullptr);
        tagRECT box{};
        UDI_POLYCURVE path(&bundle, 4, s.points.data(), kTypes, &box);
        port->ObjectConductor(UDIMSG_POLYCURVE, &path);
    }
    // The port is destroyed while its stream is still held, and the stream is released before the
    // vector it refers to is returned.
    UDIDestroyPort(port);
    params.stream.Release();
    return bytes;
}

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(closure);
    bytes->insert(bytes->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

size_t WritePostScript(const std::vector<Shape>& shapes) {
    std::vector<uint8_t> bytes;
    bytes.reserve(32 << 20);
    cairo_surface_t* surface = cairo_ps_surface_create_for_stream(Append, &bytes, 720, 720);
    cairo_t* cairo = cairo_create(surface);
    for (const Shape& s : shapes) {
        // Ink takes light away: cyan 30 becomes red 0.7.
        cairo_set_source_rgb(cairo, 1 - s.cyan / 100.0, 1 - s.magenta / 100.0, 1 - s.yellow / 100.0);
        // Divided by 3527, even the largest x of 2370666 comes to about 672, so every shape lies
        // on the 720 by 720 surface.
        cairo_move_to(cairo, s.points[0].x / 3527.0, s.points[0].y / 3527.0);
        for (int i = 1; i < 4; ++i)
            cairo_line_to(cairo, s.points[i].x / 3527.0, s.points[i].y / 3527.0);
        cairo_close_path(cairo);
        cairo_fill(cairo);
    }
    cairo_destroy(cairo);
    // Finishing sends what the surface still holds through Append, so it has to come before the
    // size is read.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return bytes.size();
}

const bench::Registration kWrite("orb/write", [] {
    const std::vector<Shape> shapes = Shapes();
    size_t ours = 0;
    size_t theirs = 0;
    const bench::Times times =
        bench::Compare([&] { ours = WriteOrb(shapes).size(); }, [&] { theirs = WritePostScript(shapes); }, 3);
    bench::Require(ours > kShapes * 40 && theirs > kShapes * 20, "a side wrote too little");
    return times;
});

const bench::Registration kPlay("orb/play", [] {
    const std::vector<Shape> shapes = Shapes();
    const std::vector<uint8_t> file = WriteOrb(shapes);
    int played = 0;
    const bench::Times times = bench::Compare(
        [&] {
            // A new sink for each run starts its count at zero, which lets the check below ask for
            // exactly kShapes. The count is read before the port goes at the end of the lambda.
            auto* sink = new NullPort;
            const udi::PortPtr port(UDICreatePort(sink, {}));
            ORB2UDI_PlayFromFile(port.get(), TamUtils::MemStream::OpenOnRef(file));
            played = sink->shapes;
        },
        [&] { WriteOrb(shapes); }, 3);
    bench::Require(played == kShapes, "the player lost shapes");
    return times;
});

}  // namespace
