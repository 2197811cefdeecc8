// The stroker on any path with any pen: on a device that keeps what it fills, through the raster port, and with a
// device context's pen on pixels, drawn directly, stroked as a path and widened.
#include <vector>

#include "harness/paths.h"
#include "harness/ports.h"
#include "harness/target.h"
#include "support/platform/device.h"
#include "support/strokes.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/port/udi.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/curve/offset.h"
#include "vekplatform/dc/context.h"
#include "vekplatform/dc/drawing.h"
#include "vekplatform/dc/objects.h"

namespace {

/// Sends the path's pieces to the context as moves, lines, curves and closed figures; control points that do not
/// come in a curve's pair before its end are passed over.
void SendPath(HDC dc, vek::PathView path) {
    for (size_t i = 0; i < path.points.size(); ++i) {
        const NODETYPE type = path.types[i];
        const tagPOINT point = path.points[i];
        if (vek::IsStart(type)) {
            MoveToEx(dc, point.x, point.y);
            continue;
        }
        if (vek::IsLineEnd(type)) {
            LineTo(dc, point.x, point.y);
        } else if (i + 2 < path.points.size() && vek::IsControl(path.types[i + 1]) &&
                   vek::IsCurveEnd(path.types[i + 2])) {
            PolyBezierTo(dc, path.points.subspan(i, 3));
            i += 2;
        } else {
            continue;
        }
        if (vek::IsClosed(path.types[i]))
            CloseFigure(dc);
    }
}

/// Strokes the path on pixels with a geometric pen of the outline's cap, join and a dash style, directly, as a
/// path, and widened into a fill.
void StrokeOnPixels(vek::PathView path, uint8_t style, uint32_t width, uint32_t miter, int dashes) {
    static constexpr uint32_t kCaps[] = {PS_ENDCAP_FLAT, PS_ENDCAP_ROUND, PS_ENDCAP_SQUARE};
    static constexpr uint32_t kJoins[] = {PS_JOIN_MITER, PS_JOIN_ROUND, PS_JOIN_BEVEL};
    support::PixelDevice device(48, 48);
    const HDC dc = device.handle();
    LOGBRUSH brush;
    brush.lbColor = RGB(0, 0, 0);
    const uint32_t penStyle = PS_GEOMETRIC | kCaps[style % 3] | kJoins[style / 3 % 3] |
                              (dashes ? PS_DASH + static_cast<uint32_t>(dashes) % 4 : PS_SOLID);
    // Up to several times the device, so that most of a wide pen's outline falls outside it.
    const HPEN pen = ExtCreatePen(penStyle, static_cast<int32_t>(width >> 10), brush);
    if (!pen)
        return;
    device.Use(pen);
    SetMiterLimit(dc, static_cast<float>(miter) / 1e6f);
    SendPath(dc, path);
    BeginPath(dc);
    SendPath(dc, path);
    EndPath(dc);
    if (style & 0x40) {
        WidenPath(dc);
        FillPath(dc);
    } else {
        StrokePath(dc);
    }
}

}  // namespace

VEKGFX_FUZZ_TARGET(stroke) {
    fuzz::ByteSource source(bytes);
    const uint8_t style = source.U8();
    TOV_OUTLINE outline = support::PlainPen(static_cast<int32_t>(source.U32() % 0x01000000),
                                            static_cast<LineCap>(style % 3), static_cast<LineJoin>(style / 3 % 3));
    outline.strokePosition = static_cast<StrokePosition>(style / 9 % 3);
    outline.stretch = static_cast<int16_t>(source.U16() % 1000);
    outline.nibAngle = static_cast<int32_t>(source.U32());
    const uint32_t miter = source.U32() % 180'000'000;
    outline.SetMiterLimit(static_cast<int32_t>(miter));
    const int dashCount = source.U8() % 12;
    if (dashCount) {
        std::vector<uint32_t> lengths;
        for (int i = 0; i < dashCount; ++i)
            lengths.push_back(source.U16());
        outline = support::Dashed(outline, lengths, static_cast<TOV_DASH_ADJUST>(style / 27 % 3));
    }
    const uint32_t width = static_cast<uint32_t>(outline.width);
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

    StrokeOnPixels(path.view(), style, width, miter, dashCount);

    // The outline at half the pen's width, as halos and arrowheads make it, its corners chosen by the style.
    VekCrv::CreateOffsetCurve(path.view(), static_cast<VekCrv::CornerModel>(style % 3),
                              static_cast<VekCrv::CornerModel>(style / 3 % 3), width / 2.0, style & 0x40);
}
