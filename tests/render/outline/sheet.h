// A sheet of strokes to compare and to look at: a column for each outline and a row for each shape.
#pragma once

#include <span>

#include "render/outline/port_device.h"
#include "support/skia_port.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/outline.h"
#include "vekplatform/curve/polycurve.h"

namespace support {

using StrokeRoute = void (*)(IUDI& port, const VekCrv::Polycurve& shape, const TOV_OUTLINE& outline);

inline void StrokeAsPortShapes(IUDI& port, const VekCrv::Polycurve& shape, const TOV_OUTLINE& outline) {
    COUTL_OutlineShape(&port, shape.GetNodeTypes(), shape.GetPoints(), shape.size(), &outline, 1);
}

inline void StrokeOnDevice(IUDI& port, const VekCrv::Polycurve& shape, const TOV_OUTLINE& outline) {
    VekGfx::PortDevice device(port, outline);
    TOVRenderOutline(&device, shape.GetNodeTypes(), shape.GetPoints(), shape.size(), &outline, 1, 1, 0, 1, 0, 0, 0);
}

/// Each shape is moved into a cell of 110 by 110 pixels.
inline Picture DrawStrokeGrid(std::span<const TOV_OUTLINE> outlines, std::span<const VekCrv::Polycurve> shapes,
                              StrokeRoute stroke) {
    constexpr int kCell = 110;
    SkiaPort port(kCell * outlines.size(), kCell * shapes.size());
    for (size_t column = 0; column < outlines.size(); ++column) {
        for (size_t row = 0; row < shapes.size(); ++row) {
            VekCrv::Polycurve shape = shapes[row];
            shape.TransformPoints(
                TamMath::ConstructTranslationMatrix(SkiaPort::Length(kCell * column), SkiaPort::Length(kCell * row)));
            stroke(port.BackEnd(), shape, outlines[column]);
        }
    }
    return port.Pixels().Flattened();
}

}  // namespace support
