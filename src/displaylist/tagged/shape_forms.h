// The archive forms of the shapes and of the page payload, for both directions.
#pragma once

#include <algorithm>
#include <initializer_list>

#include "displaylist/tagged/field_forms.h"
#include "vekgfx/core/payload/document.h"
#include "vekgfx/core/payload/images.h"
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

/// Receivers read as many points as a count says, so a loaded count without its arrays fails the load.
template <class Io>
void RequireArrays(Io& io, uint32_t count, std::initializer_list<const void*> arrays) {
    if constexpr (Io::kLoading) {
        if (count > 0 && std::ranges::find(arrays, nullptr) != arrays.end())
            io.Archive().Fail();
    }
}

template <class Io>
void DataForm(Io& io, UDI_POLYCURVEDATA& data) {
    io.Tag(0, [&] {
        io.Value(data.count);
        io.Array(data.count, data.points);
        io.Array(data.count, data.nodeTypes);
        RequireArrays(io, data.count, {data.points, data.nodeTypes});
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
        RequireArrays(io, data.pointCount, {data.points});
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
        RequireArrays(io, data.count, {data.controlPoints, data.knots});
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

/// A shape of class `Shape`, whose fields after the head are the record `Data`.
template <class Shape, class Data, class Io>
void ShapeWithData(Io& io, UDI_SHAPE& shape) {
    auto& whole = static_cast<Shape&>(shape);
    io.Tag(0, [&] {
        ShapeBaseForm(io, whole);
        DataForm(io, static_cast<Data&>(whole));
    });
}

/// The form of any shape, chosen by its serial id. False for a class that has none.
template <class Io>
bool ShapeForm(Io& io, UDI_SHAPE& shape) {
    switch (shape.SerialID()) {
        case UDIMSG_POLYCURVE: ShapeWithData<UDI_POLYCURVE, UDI_POLYCURVEDATA>(io, shape); return true;
        case UDIMSG_RECTANGLE: ShapeWithData<UDI_RECTANGLE, UDI_RECTANGLEDATA>(io, shape); return true;
        case UDIMSG_ELLIPSE: ShapeWithData<UDI_ELLIPSE, UDI_ELLIPSEDATA>(io, shape); return true;
        case UDIMSG_CURVYGON: ShapeWithData<UDI_CURVYGON, UDI_CURVYGON_DATA>(io, shape); return true;
        case UDIMSG_MEGAGON: ShapeWithData<UDI_MEGAGON, UDI_CURVYGON_DATA>(io, shape); return true;
        case UDIMSG_BSPLINE: ShapeWithData<UDI_BSPLINE, UDI_BSPLINEDATA>(io, shape); return true;
        case UDIMSG_STAR: StarForm(io, static_cast<UDI_STAR&>(shape)); return true;
        default: return false;
    }
}

/// The file keeps no temporary-file id; it reads back as 0.
template <class Io>
void DataForm(Io& io, UDI_IMAGEDATA& data) {
    io.Tag(0, [&] {
        io.ImageReference(data.image);
        io.Value(data.kind);
        io.Optional(data.imageRect);
        io.Optional(data.matrix);
        io.Optional(data.cropRect);
        io.WideString(data.name);
    });
}

/// A one-bit image is followed by two 8-byte values that carry nothing: zeros are written, and they are skipped.
template <class Io>
void PayloadForm(Io& io, UDI_IMAGE& image) {
    io.Tag(0, [&] {
        ShapeAttribForm(io, image);
        DataForm(io, static_cast<UDI_IMAGEDATA&>(image));
        if (image.kind == kImageKindOneBit) {
            uint64_t unused[2]{};
            io.Value(unused[0]), io.Value(unused[1]);
        }
    });
}

template <class Io>
void PayloadForm(Io& io, UDI_POLYCURVEIMAGE& image) {
    io.Tag(0, [&] {
        PayloadForm(io, static_cast<UDI_IMAGE&>(image));
        DataForm(io, static_cast<UDI_POLYCURVEDATA&>(image));
    });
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
