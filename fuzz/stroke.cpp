// The stroker on any path with any pen: on a device that keeps what it fills, and through the raster port.
#include <vector>

#include "harness/paths.h"
#include "harness/ports.h"
#include "harness/target.h"
#include "support/strokes.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/port/udi.h"
#include "vekplatform/curve/measure.h"

VEKGFX_FUZZ_TARGET(stroke) {
    fuzz::ByteSource source(bytes);
    const uint8_t style = source.U8();
    TOV_OUTLINE outline = support::PlainPen(static_cast<int32_t>(source.U32() % 0x01000000),
                                            static_cast<LineCap>(style % 3), static_cast<LineJoin>(style / 3 % 3));
    outline.strokePosition = static_cast<StrokePosition>(style / 9 % 3);
    outline.stretch = static_cast<int16_t>(source.U16() % 1000);
    outline.nibAngle = static_cast<int32_t>(source.U32());
    outline.SetMiterLimit(static_cast<int32_t>(source.U32() % 180'000'000));
    if (const int dashCount = source.U8() % 12) {
        std::vector<uint32_t> lengths;
        for (int i = 0; i < dashCount; ++i)
            lengths.push_back(source.U16());
        outline = support::Dashed(outline, lengths, static_cast<TOV_DASH_ADJUST>(style / 27 % 3));
    }
    const fuzz::Path path = fuzz::ReadPath(source, 300);
    if (path.points.empty())
        return;

    support::StrokeDevice device(style & 0x80, 0);
    device.Render(path.view(), outline, style & 0x40);

    fuzz::PlayIntoPorts([&](IUDI& port) {
        TOV_FILL noFill;
        DISPATTRIB bundle(&noFill, &outline);
        tagRECT box = VekCrv::GetLooseBBox(path.points);
        UDI_POLYCURVE curve(&bundle, path.view(), &box);
        port.ObjectConductor(UDIMSG_POLYCURVE, &curve);
    });
}
