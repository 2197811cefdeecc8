/*
 * Splits a shape that carries visuals between the port below and the visuals' own rendering.
 * OnShape flattens the visuals into a list of layers and passes the shape on whole if the child
 * can draw them all. Otherwise it takes the layers in order, sending each one down alone or
 * letting it render itself from a curve, and may finish with the plain shape. The CurveOf
 * overloads give the four kinds of shape that curve in a common form. Other messages go to the
 * base class.
 */
#include "filter/visual/visual_filter.h"

#include <algorithm>
#include <array>

#include "port/queries.h"
#include "port/send.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/core/visual.h"
#include "vekgfx/fill/shape_curves.h"
#include "vekplatform/curve/bspline.h"
#include "vekplatform/curve/polycurve.h"

using namespace VekGfx;
using VekCrv::Polycurve;

namespace {

Polycurve CurveOf(const UDI_POLYCURVE& shape) {
    return Polycurve(shape.Path());
}

// The writer fills arrays of kMaxPieNodes entries and returns how many it used, and only those
// become the curve. It must keep to that capacity, which is why the callers pass it on as a limit.
template <typename Write>
Polycurve WrittenCurve(Write write) {
    std::array<tagPOINT, kMaxPieNodes> points{};
    std::array<NODETYPE, kMaxPieNodes> types{};
    const auto count = static_cast<uint32_t>(write(points.data(), types.data()));
    return Polycurve(vek::PathView(points.data(), types.data(), count));
}

Polycurve CurveOf(const UDI_RECTANGLE& r) {
    return WrittenCurve([&](tagPOINT* points, NODETYPE* types) {
        return UUTL_CreateRectangle(r.centerX, r.centerY, r.width, r.height, r.cornerRadius, r.rotation, kMaxPieNodes,
                                    points, types);
    });
}

Polycurve CurveOf(const UDI_ELLIPSE& e) {
    return WrittenCurve([&](tagPOINT* points, NODETYPE* types) {
        return UUTL_CreateEllipse(e.centerX, e.centerY, e.width, e.height, 0, 0, e.startAngle, e.endAngle, 1, e.pie,
                                  e.rotation, kMaxPieNodes, points, types);
    });
}

Polycurve CurveOf(const UDI_BSPLINE& spline) {
    return VekCrv::ConvertBSplineToBezier(static_cast<int>(spline.count), spline.closed != 0, spline.controlPoints,
                                          spline.knots);
}

/// Appends the visuals in drawing order. One that only stands for its children on `port` is replaced by them.
void CollectLayers(const TOV_VISUAL::List* visuals, IUDI& port, const DISPATTRIB& bundle, TOV_VISUAL::List& layers) {
    if (!visuals)
        return;
    // Null entries are skipped. If A, G and B are listed and G only stands for C and D, the layers
    // become A, C, D, B.
    for (const TOV_VISUAL* visual : *visuals) {
        if (visual && visual->JustSendChildren(&port, &bundle))
            CollectLayers(visual->GetChildren(), port, bundle, layers);
        else if (visual)
            layers.push_back(visual);
    }
}

}  // namespace

int CVisualFilter::CanDoEffect(uint32_t effect, void* argument) {
    // The answer does not depend on the ports below, because OnShape makes up for what they cannot
    // draw.
    return effect == UDIEFFECT_VISUAL ? 1 : IUDI::CanDoEffect(effect, argument);
}

UDI_RC CVisualFilter::ObjectConductor(UDIMSG_TYPE id, void* payload) {
    switch (id) {
        case UDIMSG_POLYCURVE: return OnShape<UDIMSG_POLYCURVE>(payload);
        case UDIMSG_RECTANGLE: return OnShape<UDIMSG_RECTANGLE>(payload);
        case UDIMSG_ELLIPSE: return OnShape<UDIMSG_ELLIPSE>(payload);
        case UDIMSG_BSPLINE: return OnShape<UDIMSG_BSPLINE>(payload);
        default: return IUDI::ObjectConductor(id, payload);
    }
}

template <UDIMSG_TYPE Id>
UDI_RC CVisualFilter::OnShape(void* payload) {
    const PayloadType<Id>* shape = PayloadOf<Id>(payload);
    IUDI* child = GetChildPort();
    if (!child || !shape || !shape->attrib || shape->attrib->VisualElements().empty())
        return IUDI::ObjectConductor(Id, payload);

    TOV_VISUAL::List layers;
    CollectLayers(&shape->attrib->VisualElements(), *child, *shape->attrib, layers);
    // Unless something forbids it, the plain shape comes last and draws what the simple attributes describe.
    const bool drawsPlainShape =
        !AskFlag(*child, UDIREQ_CANDRAWVISUALS) && std::ranges::none_of(layers, &TOV_VISUAL::BlockSimpleRendering);
    // The plain shape will draw these, so keeping them would paint them twice. When no plain shape
    // is to follow, they stay in the list and are drawn in their turn.
    if (drawsPlainShape)
        std::erase_if(layers, [](const TOV_VISUAL* visual) { return visual->IsSimpleRenderable(); });
    const auto childDraws = [&](const TOV_VISUAL* visual) { return visual->CanDoEffect(child) != 0; };
    // This also holds for an empty list, so a shape whose layers were all dropped above goes on
    // unsplit, with its original attributes.
    if (std::ranges::all_of(layers, childDraws))
        return IUDI::ObjectConductor(Id, payload);

    // The layers still point at the visuals of the caller's shape, while the messages carry this
    // copy, which holds one visual at a time or none.
    DISPATTRIB bundle = *shape->attrib;
    bundle.CurrentVisuals().clear();
    PayloadType<Id> plain = *shape;
    plain.attrib = &bundle;
    const Polycurve curve = CurveOf(*shape);

    FirstFailure results;
    // A visual that renders itself gets this filter as its port, so the shapes it sends there are
    // examined like any others.
    for (const TOV_VISUAL* visual : layers) {
        if (childDraws(visual)) {
            bundle.CurrentVisuals() = {visual};
            results.Note(SendDown(*this, plain));
            // The same bundle serves the next Render and the final plain shape, neither of which
            // may carry this visual.
            bundle.CurrentVisuals().clear();
            if (IsFailure(results.result()))
                break;
        } else if (const UDI_RC result =
                       const_cast<TOV_VISUAL*>(visual)->Render(this, &bundle, curve, shape->bbox, shape->bbox2)) {
            // A result other than zero from Render ends the method at once, without the plain
            // shape.
            return result;
        }
    }
    // A failed send only ends the loop, so the plain shape is still sent after it.
    if (drawsPlainShape)
        results.Note(SendDown(*this, plain));
    return results.result();
}
