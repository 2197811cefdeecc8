// The payloads of the shape messages.
//
// Like every payload they are plain carriers. The sender owns the arrays, boxes, matrices and bundles that they point
// at, for the length of the call; a copy of a record shares them. Lengths are document units, angles millionths of a
// degree.
#pragma once

#include <cstdint>

#include "vekgfx/export.h"
#include "vekgfx/port/message_id.h"
#include "vekplatform/curve/path_view.h"
#include "vekplatform/math/geometry.h"

struct DISPATTRIB;
struct MATRIX;

namespace TamUtils::Serialization {
template <typename Base>
class ClassMgr;
}

/// The head of every drawable payload. Any of its pointers may be null.
struct VEKGFX_API UDI_SHAPEATTRIB {
    UDI_SHAPEATTRIB() = default;
    /// A null `secondBox` becomes `box`.
    UDI_SHAPEATTRIB(DISPATTRIB* bundle, tagRECT* box, tagRECT* secondBox = nullptr)
        : attrib(bundle), bbox(box), bbox2(secondBox ? secondBox : box) {}
    UDI_SHAPEATTRIB(const UDI_SHAPEATTRIB&) = default;
    UDI_SHAPEATTRIB& operator=(const UDI_SHAPEATTRIB&) = default;
    virtual ~UDI_SHAPEATTRIB();

    DISPATTRIB* attrib = nullptr;
    tagRECT* bbox = nullptr;   ///< The box of the geometry, in which fills are laid out.
    tagRECT* bbox2 = nullptr;  ///< The box of all that is drawn, outline included. Measuring ports write it.
};

/// A shape that display lists store by its serial id.
struct VEKGFX_API UDI_SHAPE : UDI_SHAPEATTRIB {
    using UDI_SHAPEATTRIB::UDI_SHAPEATTRIB;

    /// The id of the message that carries the shape.
    virtual UDIMSG_TYPE SerialID() const = 0;

    /// Makes an empty shape of any class from its serial id.
    static TamUtils::Serialization::ClassMgr<UDI_SHAPE>& SerialMgr();
};

/// A borrowed path.
struct UDI_POLYCURVEDATA {
    uint32_t count = 0;
    const tagPOINT* points = nullptr;
    const NODETYPE* nodeTypes = nullptr;

    static UDI_POLYCURVEDATA Over(vek::PathView path) {
        return {static_cast<uint32_t>(path.size()), path.points.data(), path.types.data()};
    }

    /// Empty when either array is missing.
    vek::PathView Path() const { return {points, nodeTypes, count}; }
};

struct VEKGFX_API UDI_POLYCURVE : UDI_SHAPE, UDI_POLYCURVEDATA {
    UDI_POLYCURVE() = default;
    UDI_POLYCURVE(DISPATTRIB* bundle, uint32_t nodeCount, const tagPOINT* nodePoints, const NODETYPE* types,
                  tagRECT* box, tagRECT* secondBox = nullptr)
        : UDI_SHAPE(bundle, box, secondBox), UDI_POLYCURVEDATA{nodeCount, nodePoints, types} {}
    UDI_POLYCURVE(DISPATTRIB* bundle, vek::PathView path, tagRECT* box, tagRECT* secondBox = nullptr)
        : UDI_SHAPE(bundle, box, secondBox), UDI_POLYCURVEDATA(Over(path)) {}

    UDIMSG_TYPE SerialID() const override;
};

struct UDI_RECTANGLEDATA {
    int32_t centerX = 0;
    int32_t centerY = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t cornerRadius = 0;  ///< 0 for square corners.
    int32_t rotation = 0;      ///< About the centre.
};

struct VEKGFX_API UDI_RECTANGLE : UDI_SHAPE, UDI_RECTANGLEDATA {
    UDI_RECTANGLE() = default;
    UDI_RECTANGLE(DISPATTRIB* bundle, int32_t cx, int32_t cy, int32_t w, int32_t h, int32_t radius, int32_t angle,
                  tagRECT* box, tagRECT* secondBox = nullptr)
        : UDI_SHAPE(bundle, box, secondBox), UDI_RECTANGLEDATA{cx, cy, w, h, radius, angle} {}
    /// Fills `rect`. The height is bottom - top, so it is negative for an upright rectangle.
    UDI_RECTANGLE(DISPATTRIB* bundle, const tagRECT* rect, tagRECT* box, tagRECT* secondBox = nullptr);

    UDIMSG_TYPE SerialID() const override;
};

struct UDI_ELLIPSEDATA {
    int32_t centerX = 0;
    int32_t centerY = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t startAngle = 0;  ///< Equal angles give the whole ellipse.
    int32_t endAngle = 0;
    int32_t pie = 0;  ///< Non-zero joins the ends of the arc to the centre.
    int32_t rotation = 0;
};

struct VEKGFX_API UDI_ELLIPSE : UDI_SHAPE, UDI_ELLIPSEDATA {
    UDI_ELLIPSE() = default;
    UDI_ELLIPSE(DISPATTRIB* bundle, int32_t cx, int32_t cy, int32_t w, int32_t h, int32_t start, int32_t end,
                int32_t arcKind, int32_t angle, tagRECT* box, tagRECT* secondBox = nullptr)
        : UDI_SHAPE(bundle, box, secondBox), UDI_ELLIPSEDATA{cx, cy, w, h, start, end, arcKind, angle} {}
    /// The whole ellipse inside `rect`, with centre and size as for a rectangle.
    UDI_ELLIPSE(DISPATTRIB* bundle, const tagRECT* rect, tagRECT* box, tagRECT* secondBox = nullptr);

    UDIMSG_TYPE SerialID() const override;
};

struct VEKGFX_API UDI_STAR : UDI_SHAPE {
    UDI_STAR() = default;
    UDI_STAR(DISPATTRIB* bundle, uint32_t tips, tagPOINT middle, tagPOINT outer, tagPOINT inner, MATRIX* transform,
             tagRECT* box, tagRECT* secondBox = nullptr)
        : UDI_SHAPE(bundle, box, secondBox),
          tipCount(tips),
          center(middle),
          outerPoint(outer),
          innerPoint(inner),
          matrix(transform) {}

    UDIMSG_TYPE SerialID() const override;

    uint32_t tipCount = 0;
    tagPOINT center{};
    tagPOINT outerPoint{};
    tagPOINT innerPoint{};
    MATRIX* matrix = nullptr;
};

/// A figure made by repeating one side round a centre.
struct UDI_CURVYGON_DATA {
    uint32_t sideCount = 0;
    uint32_t pointCount = 0;
    const tagPOINT* points = nullptr;
    tagPOINT center{};
    MATRIX* matrix = nullptr;
};

struct VEKGFX_API UDI_CURVYGON : UDI_SHAPE, UDI_CURVYGON_DATA {
    UDI_CURVYGON() = default;
    UDI_CURVYGON(DISPATTRIB* bundle, uint32_t sides, uint32_t count, const tagPOINT* sidePoints, tagPOINT middle,
                 MATRIX* transform, tagRECT* box, tagRECT* secondBox = nullptr)
        : UDI_SHAPE(bundle, box, secondBox), UDI_CURVYGON_DATA{sides, count, sidePoints, middle, transform} {}

    UDIMSG_TYPE SerialID() const override;
};

struct VEKGFX_API UDI_MEGAGON : UDI_SHAPE, UDI_CURVYGON_DATA {
    UDI_MEGAGON() = default;
    UDI_MEGAGON(DISPATTRIB* bundle, uint32_t sides, uint32_t count, const tagPOINT* sidePoints, tagPOINT middle,
                MATRIX* transform, tagRECT* box, tagRECT* secondBox = nullptr)
        : UDI_SHAPE(bundle, box, secondBox), UDI_CURVYGON_DATA{sides, count, sidePoints, middle, transform} {}

    UDIMSG_TYPE SerialID() const override;
};

struct UDI_BSPLINEDATA {
    uint32_t count = 0;
    const tagPOINT* controlPoints = nullptr;
    int32_t closed = 0;
    int32_t* knots = nullptr;  ///< One for each control point.
};

struct VEKGFX_API UDI_BSPLINE : UDI_SHAPE, UDI_BSPLINEDATA {
    UDI_BSPLINE() = default;
    UDI_BSPLINE(DISPATTRIB* bundle, uint32_t pointCount, const tagPOINT* points, int32_t isClosed, int32_t* pointKnots,
                tagRECT* box, tagRECT* secondBox = nullptr)
        : UDI_SHAPE(bundle, box, secondBox), UDI_BSPLINEDATA{pointCount, points, isClosed, pointKnots} {}

    UDIMSG_TYPE SerialID() const override;
};
