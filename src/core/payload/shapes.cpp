// The shape payloads and the registry that makes one from its serial id.
#include "vekgfx/core/payload/shapes.h"

#include "vekplatform/io/class_registry.h"
#include "vekplatform/math/rounding.h"

namespace {

// Derives a rectangle's or ellipse's centre and size from its edges, and keeps the registry of
// shape payloads by serial id. PlacedIn does the arithmetic for both constructors, and a null
// rectangle leaves the data as its default constructor made it. RegistryOf asks a default-made
// object of each listed shape for its SerialID, so the registry and the objects take their ids
// from the same place.
template <typename Data>
Data PlacedIn(const tagRECT* rect) {
    Data data;
    if (!rect)
        return data;
    // Widened before subtracting, because edges near opposite ends of the 32-bit range lie further
    // apart than an int32_t can hold.
    const int64_t width = int64_t{rect->right} - rect->left;
    const int64_t height = int64_t{rect->bottom} - rect->top;
    // The half is cut towards zero: edges 10 and 15 give width 5 and centre 12, and the same edges
    // swapped give width -5 and centre 13.
    data.centerX = static_cast<int32_t>(rect->left + width / 2);
    data.centerY = static_cast<int32_t>(rect->top + height / 2);
    data.width = vek::Saturate(width);
    data.height = vek::Saturate(height);
    return data;
}

template <typename... Shapes>
TamUtils::Serialization::ClassMgr<UDI_SHAPE> RegistryOf() {
    TamUtils::Serialization::ClassMgr<UDI_SHAPE> registry;
    (registry.Register<Shapes>(Shapes().SerialID()), ...);
    return registry;
}

}  // namespace

UDI_SHAPEATTRIB::~UDI_SHAPEATTRIB() = default;

TamUtils::Serialization::ClassMgr<UDI_SHAPE>& UDI_SHAPE::SerialMgr() {
    // Built on the first call and shared from then on. A new shape has to join this list to be
    // found by its id.
    static auto registry =
        RegistryOf<UDI_POLYCURVE, UDI_RECTANGLE, UDI_ELLIPSE, UDI_STAR, UDI_CURVYGON, UDI_MEGAGON, UDI_BSPLINE>();
    return registry;
}

UDI_RECTANGLE::UDI_RECTANGLE(DISPATTRIB* bundle, const tagRECT* rect, tagRECT* box, tagRECT* secondBox)
    : UDI_SHAPE(bundle, box, secondBox), UDI_RECTANGLEDATA(PlacedIn<UDI_RECTANGLEDATA>(rect)) {}

UDI_ELLIPSE::UDI_ELLIPSE(DISPATTRIB* bundle, const tagRECT* rect, tagRECT* box, tagRECT* secondBox)
    : UDI_SHAPE(bundle, box, secondBox), UDI_ELLIPSEDATA(PlacedIn<UDI_ELLIPSEDATA>(rect)) {}

UDIMSG_TYPE UDI_POLYCURVE::SerialID() const {
    return UDIMSG_POLYCURVE;
}

UDIMSG_TYPE UDI_RECTANGLE::SerialID() const {
    return UDIMSG_RECTANGLE;
}

UDIMSG_TYPE UDI_ELLIPSE::SerialID() const {
    return UDIMSG_ELLIPSE;
}

UDIMSG_TYPE UDI_STAR::SerialID() const {
    return UDIMSG_STAR;
}

UDIMSG_TYPE UDI_CURVYGON::SerialID() const {
    return UDIMSG_CURVYGON;
}

UDIMSG_TYPE UDI_MEGAGON::SerialID() const {
    return UDIMSG_MEGAGON;
}

UDIMSG_TYPE UDI_BSPLINE::SerialID() const {
    return UDIMSG_BSPLINE;
}
