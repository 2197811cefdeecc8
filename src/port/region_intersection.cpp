// Intersecting regions: ranges and rectangles by their bounds, paths through the clipping engine.
#include <algorithm>

#include "clip/fuzzy_mode.h"
#include "port/owned_region.h"
#include "port/region_boundary.h"
#include "vekgfx/port/region.h"

using namespace VekGfx;
using Kind = UDIRGN::Kind;

namespace {

bool IsRangeOrRectangle(Kind kind) {
    return kind == Kind::XRange || kind == Kind::YRange || kind == Kind::Rectangle;
}

/// A range as a rectangle that has no end along it.
UDIRGN::Edges EdgesOf(const UDIRGN& region) {
    const auto [low, high] = region.range;
    switch (region.kind) {
        // The extreme values give way to the other region's bounds in the `min` and `max` of
        // `Overlap`. The y axis points up here, so `top` is the larger number.
        case Kind::XRange: return {.top = INT32_MAX, .left = low, .bottom = INT32_MIN, .right = high};
        case Kind::YRange: return {.top = high, .left = INT32_MIN, .bottom = low, .right = INT32_MAX};
        default: return region.rect;
    }
}

UDIRGN Overlap(const UDIRGN& first, const UDIRGN& second) {
    const UDIRGN::Edges a = EdgesOf(first);
    const UDIRGN::Edges b = EdgesOf(second);
    // An `XRange` of 10 to 50 and a rectangle from x 0 to 30 and y 20 to 100 give left 10, top
    // 100, right 30, bottom 20. Regions that do not meet give inverted bounds.
    const tagRECT both{std::max(a.left, b.left), std::min(a.top, b.top), std::min(a.right, b.right),
                       std::max(a.bottom, b.bottom)};
    // Two ranges of one kind stay a range, as a rectangle would carry the extreme values as real
    // edges. For `XRange`, merely touching is not enough: 0 to 10 with 10 to 20 gives kind `None`.
    if (first.kind == Kind::XRange && second.kind == Kind::XRange)
        return both.left < both.right ? UDIRGN::OfXRange(both.left, both.right) : UDIRGN();
    if (first.kind == Kind::YRange && second.kind == Kind::YRange)
        return UDIRGN::OfYRange(both.bottom, both.top);
    return UDIRGN::OfRect(both);
}

/// The engine calls this at most once, with the whole result.
int KeepClippedPath(tagPOINT* points, NODETYPE* types, int count, void* region, void*) {
    // An empty result counts as success and leaves `region` untouched.
    return count < 1 || UDIRGNCreate(static_cast<UDIRGN*>(region), points, types, static_cast<uint32_t>(count));
}

}  // namespace

int UDIRGNClipByRegion(const UDIRGN* object, const UDIRGN* clip, UDIRGN* result, const ColorSystem::ColorContext*) {
    const ScopedFuzzyMode exact(kFuzzyIntersectionOff);
    // Only a path can be clipped; another kind of object is passed as no nodes at all.
    const vek::PathView path = object->kind == Kind::Path ? object->path.View() : vek::PathView();
    const CLPClipShape shape = RegionClipShape(*clip);
    OwnedRegion inside;
    const int succeeded = CLPClipObject(path.points.data(), path.types.data(), static_cast<int>(path.size()), &shape,
                                        KeepClippedPath, inside.get(), nullptr);

    // Only now, since `result` may be one of the operands.
    UDIRGNRelease(result);
    *result = inside->kind == Kind::Path ? inside.release() : UDIRGN::OverPath({});
    // `result` has been replaced even when this reports failure.
    return succeeded;
}

void UDIRGNCombine(UDIRGN* target, const UDIRGN* source, const ColorSystem::ColorContext* context) {
    // The engine needs a path as its object, so whichever operand is one takes that part. When
    // either region is of kind `None` and the source is no path, no branch applies and `target`
    // stays as it is.
    if (source->kind == Kind::Path)
        UDIRGNClipByRegion(source, OwnedRegion(*target).get(), target, context);
    else if (IsRangeOrRectangle(source->kind) && target->kind == Kind::Path)
        UDIRGNClipByRegion(OwnedRegion(*target).get(), source, target, context);
    else if (IsRangeOrRectangle(source->kind) && IsRangeOrRectangle(target->kind))
        *target = Overlap(*target, *source);
}
