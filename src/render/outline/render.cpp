// The entry of the outline renderer: which route an outline takes.
#include "vekgfx/outline/render.h"

#include "port/guarded.h"
#include "render/outline/outline_variants.h"
#include "render/outline/stroke.h"
#include "render/outline/wideline/wideline.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/outline/variable.h"
#include "vekplatform/curve/subpaths.h"

using namespace VekGfx;

// Chooses the route for an outline drawn on a DEVICE without a port, trying wideline, variable
// width, a shape by letter and finally the plain nib stroke. `plainStroke` rules out the first and
// third, while `thinLine` rules out only variable width. A null device or outline gives 0.
// TOVIsOutlineDashed separately tells whether a pattern has any real gap.
int TOVRenderOutline(DEVICE* device, const NODETYPE* types, const tagPOINT* points, uint32_t count,
                     const TOV_OUTLINE* outline, int curveLevel, int fullPen, int thinLine, int drawArrowheads,
                     int solidThinDashes, int plainStroke, int asFilledShape) {
    if (!device || !outline)
        return 0;
    const vek::PathView path(points, types, count);
    const StrokeOptions options{
        .curveLevel = curveLevel, .drawArrowheads = drawArrowheads != 0, .fullPen = fullPen != 0};
    return GuardedOr(0, [&] {
        if (!plainStroke && outline->IsWideline() && outline->wideline)
            return TOVRenderWidelineOutline(nullptr, *device, *outline, nullptr, path, options, /*asPolygons=*/true);
        if (!thinLine && outline->HasVariableWidth()) {
            const DISPATTRIB bundle(nullptr, outline);
            return TOVRenderVariableOutline(nullptr, &bundle, device, types, points, count, curveLevel,
                                            options.drawArrowheads, VarRenderType::Welded);
        }
        // A side means something only for a closed subpath, so an inside outline on a lone open
        // line takes the nib route.
        const bool hasSide = stroke::IsOneSided(*outline) && CRV_ContainsClosedSubpath(path.types);
        if (!plainStroke && device->PolyCurveFill && (asFilledShape || hasSide))
            return TOVRenderOutlineByLetter(nullptr, *device, path, *outline, curveLevel, asFilledShape != 0);
        return TOVRenderStrokeWithNib(nullptr, *device, path, *outline, options, {thinLine != 0, solidThinDashes != 0});
    });
}

bool TOVIsOutlineDashed(const TOV_OUTLINE* outline) {
    if (!outline || !outline->IsDotDashLine() || outline->dashes.count > TOV_DOTDASHSPEC::kMaxLengths)
        return false;
    // Lengths alternate between dash and gap, with gaps at odd places. {4, 0, 2, 3} is dashed
    // because of the 3 at index 3; {4, 0, 2, 0} is not, nor is a single length. The check of the
    // count above keeps the index in range.
    for (size_t gap = 1; gap < outline->dashes.count; gap += 2) {
        if (outline->dashes.lengths[gap] != 0)
            return true;
    }
    return false;
}
