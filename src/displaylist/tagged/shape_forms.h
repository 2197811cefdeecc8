// The archive forms of the shapes and of the page payload, for both directions.
#pragma once

#include "displaylist/tagged/field_forms.h"
#include "vekgfx/core/payload/document.h"
#include "vekgfx/core/payload/shapes.h"

namespace udi::tagged {

template <class Io>
void ShapeAttribForm(Io& io, UDI_SHAPEATTRIB& shape) {
    io.Tag(0, [&] {
        io.OptionalBundle(shape.attrib);
        io.Optional(shape.bbox);
        io.Optional(shape.bbox2);
    });
}

/// Every shape opens its own tag, then this one, then the head's.
template <class Io>
void ShapeBaseForm(Io& io, UDI_SHAPE& shape) {
    io.Tag(0, [&] { ShapeAttribForm(io, shape); });
}

template <class Io>
void DataForm(Io& io, UDI_POLYCURVEDATA& data) {
    io.Tag(0, [&] {
        io.Value(data.count);
        io.Array(data.count, data.points);
        io.Array(data.count, data.nodeTypes);
    });
}

template <class Io>
void DataForm(Io& io, UDI_RECTANGLEDATA& data) {
    io.Tag(0, [&] {
        io.Value(data.centerX), io.Value(data.centerY), io.Value(data.width), io.Value(data.height);
        io.Value(data.cornerRadius), io.Value(data.rotation);
    });
}

template <class Io>
void DataForm(Io& io, UDI_ELLIPSEDATA& data) {
    io.Tag(0, [&] {
        io.Value(data.centerX), io.Value(data.centerY), io.Value(data.width), io.Value(data.height);
        io.Value(data.startAngle), io.Value(data.endAngle), io.Value(data.pie), io.Value(data.rotation);
    });
}

template <class Io>
void DataForm(Io& io, UDI_CURVYGON_DATA& data) {
    io.Tag(0, [&] {
        io.Value(data.sideCount);
        io.Value(data.pointCount);
        io.Array(data.pointCount, data.points);
        io.Value(data.center);
        io.Optional(data.matrix);
    });
}

template <class Io>
void DataForm(Io& io, UDI_BSPLINEDATA& data) {
    io.Tag(0, [&] {
        io.Value(data.count);
        io.Array(data.count, data.controlPoints);
        io.Value(data.closed);
        const int32_t* knots = data.knots;
        io.Array(data.count, knots);
        data.knots = const_cast<int32_t*>(knots);
    });
}

/// The star alone keeps its fields beside the head, without a data tag of their own.
template <class Io>
void StarForm(Io& io, UDI_STAR& star) {
    io.Tag(0, [&] {
        ShapeBaseForm(io, star);
        io.Value(star.tipCount);
        io.Value(star.center), io.Value(star.outerPoint), io.Value(star.innerPoint);
        io.Optional(star.matrix);
    });
}

// The data record of each shape class.
inline UDI_POLYCURVEDATA& DataOf(UDI_POLYCURVE& shape) {
    return shape;
}
inline UDI_RECTANGLEDATA& DataOf(UDI_RECTANGLE& shape) {
    return shape;
}
inline UDI_ELLIPSEDATA& DataOf(UDI_ELLIPSE& shape) {
    return shape;
}
inline UDI_CURVYGON_DATA& DataOf(UDI_CURVYGON& shape) {
    return shape;
}
inline UDI_CURVYGON_DATA& DataOf(UDI_MEGAGON& shape) {
    return shape;
}
inline UDI_BSPLINEDATA& DataOf(UDI_BSPLINE& shape) {
    return shape;
}

template <class Io, class Shape>
void ShapeWithData(Io& io, Shape& shape) {
    io.Tag(0, [&] {
        ShapeBaseForm(io, shape);
        DataForm(io, DataOf(shape));
    });
}

/// The form of any shape, chosen by its serial id. False for a class that has none.
template <class Io>
bool ShapeForm(Io& io, UDI_SHAPE& shape) {
    switch (shape.SerialID()) {
        case UDIMSG_POLYCURVE: ShapeWithData(io, static_cast<UDI_POLYCURVE&>(shape)); return true;
        case UDIMSG_RECTANGLE: ShapeWithData(io, static_cast<UDI_RECTANGLE&>(shape)); return true;
        case UDIMSG_ELLIPSE: ShapeWithData(io, static_cast<UDI_ELLIPSE&>(shape)); return true;
        case UDIMSG_CURVYGON: ShapeWithData(io, static_cast<UDI_CURVYGON&>(shape)); return true;
        case UDIMSG_MEGAGON: ShapeWithData(io, static_cast<UDI_MEGAGON&>(shape)); return true;
        case UDIMSG_BSPLINE: ShapeWithData(io, static_cast<UDI_BSPLINE&>(shape)); return true;
        case UDIMSG_STAR: StarForm(io, static_cast<UDI_STAR&>(shape)); return true;
        default: return false;
    }
}

template <class Io>
void PageForm(Io& io, UDIBeginPageStruct& page) {
    io.Tag(0, [&] {
        io.WideString(page.name);
        io.Value(page.width), io.Value(page.height), io.Value(page.hostValue);
        io.OptionalFill(page.fill);
        io.Value(page.margins);
    });
}

}  // namespace udi::tagged
