// The 64-bit display list against Skia's own recording: filled shapes written and serialised, then read and played
// into a port, or a canvas, that draws nothing.
#include <random>
#include <vector>

#include "harness.h"
#include "include/core/SkCanvas.h"
#include "include/core/SkData.h"
#include "include/core/SkPath.h"
#include "include/core/SkPathBuilder.h"
#include "include/core/SkPicture.h"
#include "include/core/SkPictureRecorder.h"
#include "include/core/SkStream.h"
#include "include/core/SkSurface.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/displaylist.h"
#include "vekgfx/port/factory.h"
#include "vekgfx/port/glue.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/curve/shapes.h"

namespace {

constexpr int kShapes = 100000;

// Only red varies from shape to shape; both recorders add the same fixed green of 80 and blue of
// 160. The box is measured beforehand, so the recording is not charged for it.
struct Shape {
    VekCrv::CirclePath curve;
    tagRECT box;
    uint8_t red;
};

std::vector<Shape> RandomShapes(int count) {
    // The fixed seed makes a shorter list the exact beginning of a longer one, which the growth
    // benchmark relies on for comparable files.
    std::mt19937 random(1);
    std::vector<Shape> shapes;
    for (int i = 0; i < count; ++i) {
        // Centres fall from 0 to 799,999 and radii from 2,000 to 9,999, so circles near an edge
        // reach beyond the area, and some coordinates are negative.
        const tagPOINT centre{static_cast<int32_t>(random() % 800000), static_cast<int32_t>(random() % 800000)};
        const VekCrv::CirclePath curve = VekCrv::BuildCircle(centre, 2000 + static_cast<int32_t>(random() % 8000));
        shapes.push_back({curve, VekCrv::GetTightBBox(curve), static_cast<uint8_t>(random())});
    }
    return shapes;
}

// The recorder writes into `bytes` through the stream, so the vector must outlive the port and is
// complete only once the port has been destroyed.
std::vector<uint8_t> Record(const std::vector<Shape>& shapes, bool compressed) {
    std::vector<uint8_t> bytes;
    UDI_BUDI_PORT_PARAM params;
    params.stream = TamUtils::MemStream::CreateOnRef(bytes);
    params.coordinateForm = UDI_BUDI_PORT_PARAM::kTagged64;
    // The setting is a switch for turning compression off, so the flag is inverted.
    params.compressionOff = compressed ? 0 : 1;
    IUDI* port = UDICreatePort(UDIPORT_RECORDER, &params, {});
    bench::Require(port != nullptr, "no recorder");
    for (const Shape& shape : shapes) {
        TOV_FILL fill(CLR_COLORSPEC::MakeRGB(shape.red, 80, 160));
        DISPATTRIB bundle(&fill, nullptr);
        // The payload takes a pointer to a box that may be changed, while the shapes are const, so
        // it gets a copy.
        tagRECT box = shape.box;
        UDI_POLYCURVE curve(&bundle, vek::PathView(shape.curve), &box);
        port->ObjectConductor(UDIMSG_POLYCURVE, &curve);
    }
    // Destroying the port is what finishes the file, so its result is checked here, before the
    // bytes are returned.
    bench::Require(UDIDestroyPort(port) == UDIRC_OK, "the file was not finished");
    return bytes;
}

/// Claims every effect, so that the chain hands shapes on as they come, and draws nothing, but counts the shapes.
class CountingPort final : public CUDIGlue {
public:
    int CanDoEffect(uint32_t, void*) override { return 1; }
    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override {
        // Shapes stop here and go no further down the chain; other messages take the base class's
        // usual path.
        if (id == UDIMSG_POLYCURVE) {
            ++shapes;
            return UDIRC_OK;
        }
        return CUDIGlue::ObjectConductor(id, payload);
    }
    UDIPORT_TYPE GetFilterType() const override { return UDIPORT_GENERIC; }

    int shapes = 0;
};

// The raw pointer is kept only to read the count. That happens in the return expression, while
// `port` is still alive, since locals are destroyed after the returned value has been worked out.
int Play(const std::vector<uint8_t>& bytes) {
    auto* backEnd = new CountingPort;
    const udi::PortPtr port(UDICreatePort(backEnd, {}));
    // The player reads straight from the caller's bytes, so they must stay unchanged until the
    // player is terminated.
    BUDIINTERFACE* handle = BUDI_StartPlayer(TamUtils::MemStream::OpenOnRef(bytes), nullptr, nullptr, nullptr);
    bench::Require(handle != nullptr, "the file does not open");
    bench::Require(BUDI_PlayFile(handle, port.get()) == UDIRC_OK, "the file does not play");
    BUDI_TermPlayer(handle);
    return backEnd->shapes;
}

// Serialising is part of this function, so that Skia, like the recorder, ends with a block of
// bytes and not just a picture in memory.
sk_sp<SkData> PeerRecord(const std::vector<Shape>& shapes) {
    SkPictureRecorder recorder;
    SkCanvas* canvas = recorder.beginRecording(SkRect::MakeWH(800000, 800000));
    for (const Shape& shape : shapes) {
        SkPathBuilder builder;
        const auto& points = shape.curve.points;
        const auto& types = shape.curve.types;
        for (size_t i = 0; i < points.size();) {
            // The first point is the start. After it, a type with 0x10 in the two bits under 0x30
            // takes one point as a line, and other values take three as a curve. A curve also
            // needs all three points to be there, so the indices stay in range. With 13 points and
            // no lines, that is one move and four curves.
            if (i == 0) {
                builder.moveTo(points[0].x, points[0].y);
                ++i;
            } else if (i + 2 < points.size() && (types[i] & 0x30) != 0x10) {
                builder.cubicTo(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, points[i + 2].x,
                                points[i + 2].y);
                i += 3;
            } else {
                builder.lineTo(points[i].x, points[i].y);
                ++i;
            }
        }
        builder.close();
        SkPaint paint;
        paint.setColor(SkColorSetRGB(shape.red, 80, 160));
        canvas->drawPath(builder.detach(), paint);
    }
    return recorder.finishRecordingAsPicture()->serialize();
}

const bench::Registration kRecord("tagged/record", [] {
    // The shapes are made before the timing, and the recorded bytes are thrown away, so only
    // writing and serialising count.
    const std::vector<Shape> shapes = RandomShapes(kShapes);
    return bench::Compare([&] { Record(shapes, false); }, [&] { PeerRecord(shapes); }, 3);
});

const bench::Registration kPlay("tagged/play", [] {
    const std::vector<Shape> shapes = RandomShapes(kShapes);
    const std::vector<uint8_t> file = Record(shapes, false);
    const sk_sp<SkData> picture = PeerRecord(shapes);
    // The count is checked in each run, because a player that skipped shapes would look fast.
    return bench::Compare([&] { bench::Require(Play(file) == kShapes, "shapes were lost"); },
                          [&] {
                              // The picture is parsed anew in each run, just as Play opens its
                              // file each time. The null surface takes the calls without drawing.
                              const sk_sp<SkPicture> read = SkPicture::MakeFromData(picture.get());
                              bench::Require(read != nullptr, "the picture does not read");
                              const sk_sp<SkSurface> nothing = SkSurfaces::Null(800000, 800000);
                              read->playback(nothing->getCanvas());
                          },
                          3);
});

// Both sides run the same player, on compressed files of 100,000 and 10,000 shapes. If the time
// grows in step with the number of shapes, the first side takes about ten times as long; much more
// than that means that playing slows down as files grow.
const bench::Registration kGrowth("tagged/growth", [] {
    const std::vector<Shape> large = RandomShapes(kShapes);
    const std::vector<Shape> small = RandomShapes(kShapes / 10);
    const std::vector<uint8_t> largeFile = Record(large, true);
    const std::vector<uint8_t> smallFile = Record(small, true);
    return bench::Compare([&] { bench::Require(Play(largeFile) == kShapes, "shapes were lost"); },
                          [&] { bench::Require(Play(smallFile) == kShapes / 10, "shapes were lost"); }, 3);
});

}  // namespace
