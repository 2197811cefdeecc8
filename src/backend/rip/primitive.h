// One figure in one colour: what every shape, outline and mark comes down to on a raster port.
#pragma once

#include "vekplatform/curve/path_view.h"

namespace VekGfx::rip {

/// Borrows its arrays.
struct Primitive {
    enum class Kind {
        Polygon,
        Polyline,
        CurveFill,
        CurveLine,
        MarkFill,   ///< An editor's mark, which has hard edges and ignores the rasterizer's settings.
        MarkHatch,  ///< The same as a cross hatch.
    };

    static Primitive Over(Kind kind, vek::PathView path) { return {kind, path.points, path.types}; }

    vek::PathView Path() const { return {points, types}; }

    /// Whether it is one of an editor's marks.
    bool IsMark() const { return kind == Kind::MarkFill || kind == Kind::MarkHatch; }

    /// Whether it counts as a piece of an outline that has been begun.
    bool JoinsOutline() const { return kind == Kind::Polyline || kind == Kind::CurveFill || kind == Kind::CurveLine; }

    Kind kind;
    std::span<const tagPOINT> points;
    std::span<const NODETYPE> types;  ///< Empty for a polygon or polyline.
};

}  // namespace VekGfx::rip
