// Clipping is the intersection of an object with the operand of a clip shape.
#include "clip/clip_object.h"

#include <algorithm>
#include <memory>

#include "clip/combine.h"
#include "clip/segments.h"
#include "port/guarded.h"
#include "vekplatform/math/rect.h"

using namespace VekGfx;
using namespace VekGfx::clip;
using Kind = CLPClipShape::Kind;

namespace {

/// Nothing for a shape that is prepared, malformed or of no kind.
std::optional<CLP6Path> LoadShape(const CLPClipShape& shape) {
    using Axis = CLPClipShape::Axis;
    switch (shape.kind) {
        case Kind::Path: return LoadPath({shape.curve.points, shape.curve.nodeTypes, shape.curve.count});
        case Kind::Band:
            // The axis may hold a value outside its enum, so it is checked before a frame is built
            // from it.
            if (shape.band.axis != Axis::Horizontal && shape.band.axis != Axis::Vertical)
                return std::nullopt;
            return LoadPath(ClipFrame::OfBand(shape.band.low, shape.band.high, shape.band.axis).view());
        case Kind::Rectangle: return LoadPath(ClipFrame::OfRect(shape.rect).view());
        default: return std::nullopt;
    }
}

// Nothing means that the shape or the object could not be used; an empty path is a valid result,
// for an object wholly clipped away.
std::optional<VekCrv::Polycurve> Clip(vek::PathView path, const CLPClipShape& shape, bool asOutline) {
    const std::optional<CLP6Path> loaded = LoadShape(shape);
    // A prepared path is borrowed from the shape, while any other is owned by `loaded`, which has
    // to outlive the use of `clip`.
    const CLP6Path* clip = shape.kind == Kind::Prepared ? shape.path : loaded ? &*loaded : nullptr;
    // One open subpath makes the whole shape unusable. A clip without subpaths passes this test.
    if (!clip || !std::ranges::all_of(clip->subpaths, &CLP6Subpath::closed))
        return std::nullopt;

    std::optional<CLP6Path> object = LoadPath(path);
    if (!object)
        return std::nullopt;
    // Only the loaded copy is opened; the caller's nodes keep their flags.
    if (asOutline) {
        for (CLP6Subpath& subpath : object->subpaths)
            subpath.closed = false;
    }
    return Combine(*object, *clip, kClipIntersection, false).path;
}

bool IsUprightRectangle(std::span<const CLP6Segment> ring) {
    if (ring.size() != 4)
        return false;
    // The first side sets the direction and the others must alternate: after (0,0) to (10,0) the
    // second must keep x, the third y, the fourth x again.
    bool horizontal = ring[0].start().y == ring[0].end().y;
    for (const CLP6Segment& side : ring) {
        if (side.isCubic() || (horizontal ? side.start().y != side.end().y : side.start().x != side.end().x))
            return false;
        horizontal = !horizontal;
    }
    return true;
}

}  // namespace

int CLPClipObjectEx(const tagPOINT* points, const NODETYPE* nodeTypes, int count, const CLPClipShape* shape,
                    CLPResultCallback callback, void* user1, int outlineFlag, void* user2) {
    // Tested before the pointers, so an empty object succeeds even without a shape or callback.
    if (count < 1)
        return 1;
    if (!shape || !callback)
        return 0;
    // The callback stays outside the guard: what it throws is its own caller's business.
    std::optional<VekCrv::Polycurve> clipped;
    const bool done = GuardedOr(false, [&] {
        clipped = Clip({points, nodeTypes, count}, *shape, outlineFlag != 0);
        return clipped.has_value();
    });
    // An empty result answers 1 without calling back, a failure 0.
    if (!done || !clipped || clipped->empty())
        return done;
    return callback(clipped->GetPoints(), clipped->GetNodeTypes(), clipped->GetNumPoints(), user1, user2) != 0;
}

int CLPClipObject(const tagPOINT* points, const NODETYPE* nodeTypes, int count, const CLPClipShape* shape,
                  CLPResultCallback callback, void* user1, void* user2) {
    // Unlike in `CLPClipObjectEx`, the callback runs inside the guard here.
    return GuardedOr(0, [&] { return CLPClipObjectEx(points, nodeTypes, count, shape, callback, user1, 0, user2); });
}

int CLPPrepareClip(CLPClipShape* shape) {
    if (shape->kind == Kind::Prepared)
        return 1;
    // The shape is overwritten only once loading and flattening have succeeded. It then owns the
    // path until `CLPReleaseClip`.
    return GuardedOr(0, [&] {
        std::optional<CLP6Path> path = LoadShape(*shape);
        if (!path)
            return false;
        // Done while the path is still local, as clipping reaches it only through a const pointer.
        for (CLP6Subpath& subpath : path->subpaths) {
            for (CLP6Segment& segment : subpath.segments)
                CLP6FlattenSegment(&segment);
        }
        *shape = {Kind::Prepared, {.path = std::make_unique<CLP6Path>(std::move(*path)).release()}};
        return true;
    });
}

void CLPReleaseClip(CLPClipShape* shape) {
    // Other kinds own no path. The reset below makes a second release harmless.
    if (shape->kind == Kind::Prepared)
        delete shape->path;
    *shape = {};
}

int CLPClipContainsRect(const CLPClipShape* shape, const tagRECT* rect) {
    // Answers 0 for an unsuitable shape too, so 0 does not prove that the rectangle sticks out.
    if (shape->kind != Kind::Prepared || !shape->path || shape->path->subpaths.size() != 1)
        return 0;
    const CLP6Subpath& ring = shape->path->subpaths.front();
    // The box stands for the ring exactly only because the ring is an upright rectangle.
    return ring.closed && IsUprightRectangle(ring.segments) && TamMath::ContainsRect(ring.box, TamMath::Upward(*rect));
}
