// Making, copying, comparing and transforming regions.
#include "vekgfx/port/region.h"

#include <algorithm>
#include <cmath>

#include "port/owned_region.h"
#include "port/region_boundary.h"
#include "vekgfx/fill/shape_curves.h"
#include "vekgfx/outline/open_subpath.h"
#include "vekplatform/math/matrix.h"
#include "vekplatform/memory/handle.h"

using namespace VekGfx;
using Kind = UDIRGN::Kind;

namespace {

/// Matrix elements up to this size are the rounding of a quarter turn, and move no point by a unit.
constexpr double kAxisTolerance = 1e-10;

template <typename Entry>
bool Allocate(HMEM& block, Entry*& entries, size_t count) {
    void* address = nullptr;
    const bool allocated = MEMMANAllocLock(&block, &address, count * sizeof(Entry));
    entries = static_cast<Entry*>(address);
    return allocated;
}

/// Makes `target` a path with room for `room` nodes, of which `write` fills some and says how many.
template <typename Write>
int MakePath(UDIRGN* target, size_t room, Write write) {
    // The path is built aside and handed over at the end. `*target` is overwritten without being
    // released, so blocks that it still owns must be released by the caller beforehand.
    OwnedRegion made;
    UDIRGN::Curve& path = made.get()->path;
    // Set before the allocations, because `UDIRGNRelease` frees the blocks of a region only when
    // its kind is `Path`.
    made.get()->kind = Kind::Path;
    // Without room there is nothing to allocate and `write` is not called; the result is a valid
    // path with no nodes, and counts as success.
    if (room > 0) {
        if (!Allocate(path.pointBlock, path.points, room) || !Allocate(path.nodeTypeBlock, path.nodeTypes, room)) {
            *target = {};
            return 0;
        }
        path.count = write(path.points, path.nodeTypes);
    }
    *target = made.release();
    return 1;
}

// `minCount` only reserves space. A source of 4 nodes with a `minCount` of 10 gets room for 10,
// but its count stays 4.
int CopyPath(vek::PathView source, UDIRGN* target, size_t minCount) {
    return MakePath(target, std::max(source.size(), minCount), [&](tagPOINT* points, NODETYPE* types) {
        std::ranges::copy(source.points, points);
        std::ranges::copy(source.types, types);
        return static_cast<uint32_t>(source.size());
    });
}

int CopyPathClosed(vek::PathView source, UDIRGN* target, size_t minCount) {
    // Each start of an open user subpath may need one more node to close it, so 5 nodes with 2
    // such starts get room for 7. The count that is stored is the one the closing pass returns.
    const size_t closings = std::ranges::count_if(source.types, [](NODETYPE type) {
        return vek::IsStart(type) && vek::IsUserNode(type) && !vek::IsClosed(type);
    });
    return MakePath(target, std::max(source.size() + closings, minCount), [&](tagPOINT* points, NODETYPE* types) {
        const auto count = static_cast<uint32_t>(source.size());
        return CloseFlaggedOpenSubpaths(count, source.points.data(), source.types.data(), points, types);
    });
}

/// A range or rectangle, without whatever its path fields hold.
int CopyPlain(const UDIRGN& source, UDIRGN* target) {
    *target = {source.kind, source.range, source.rect};
    return 1;
}

// Paths can take any matrix. A rectangle survives scaling and quarter turns, but a range survives
// only without rotation or skew: a quarter turn would make an `XRange` limit y, which its kind
// cannot express.
bool KeepsItsKind(Kind kind, const MATRIX& m) {
    const bool swapsAxes = std::abs(m.m11) <= kAxisTolerance && std::abs(m.m22) <= kAxisTolerance;
    const bool isRange = kind == Kind::XRange || kind == Kind::YRange;
    return (!isRange && kind != Kind::Rectangle) || !m.IsSkewedOrRotated(kAxisTolerance) || (!isRange && swapsAxes);
}

void TransformInPlace(UDIRGN& region, const MATRIX& matrix) {
    const auto map = [&](int32_t x, int32_t y) { return matrix.TransformPoint(tagPOINT{x, y}); };
    UDIRGN::Range& range = region.range;
    switch (region.kind) {
        // Zero will do for the other coordinate, since `KeepsItsKind` has ruled out skew and
        // rotation for ranges. A mirroring matrix leaves the bounds reversed: 10 and 20 scaled by
        // -1 become -10 and -20.
        case Kind::XRange: range = {map(range.low, 0).x, map(range.high, 0).x}; break;
        case Kind::YRange: range = {map(0, range.low).y, map(0, range.high).y}; break;
        case Kind::Rectangle: {
            // Two opposite corners are enough because the sides stay parallel to the axes. Both
            // are mapped before `region` is overwritten.
            const tagPOINT leftTop = map(region.rect.left, region.rect.top);
            const tagPOINT rightBottom = map(region.rect.right, region.rect.bottom);
            region = UDIRGN::OfRect({leftTop.x, leftTop.y, rightBottom.x, rightBottom.y});
            break;
        }
        case Kind::Path: matrix.TransformPoints({region.path.points, region.path.count}); break;
        default: break;
    }
}

}  // namespace

int UDIRGNCreate(UDIRGN* region, const tagPOINT* points, const NODETYPE* types, uint32_t count) {
    return CopyPath({points, types, count}, region, 0);
}

void UDIRGNRelease(UDIRGN* region) {
    // Only paths own blocks. The reset below leaves kind `None`, so releasing the region again
    // frees nothing.
    if (region->kind == Kind::Path) {
        MEMMANUnlockFree(region->path.pointBlock);
        MEMMANUnlockFree(region->path.nodeTypeBlock);
    }
    *region = {};
}

int UDIRGNCopy(const UDIRGN* source, UDIRGN* target, uint32_t minCount) {
    if (source->kind != Kind::Path)
        return CopyPlain(*source, target);
    const vek::PathView path = source->path.View();
    // Open subpaths are closed on the way, so the copy of a path can have more nodes than its
    // source. `minCount` has no effect on ranges and rectangles.
    const bool open = HasOpenSubpath(path.types.data(), static_cast<int>(path.size()));
    return open ? CopyPathClosed(path, target, minCount) : CopyPath(path, target, minCount);
}

int UDIRGNCopyClosed(const UDIRGN* source, UDIRGN* target) {
    return source->kind == Kind::Path ? CopyPathClosed(source->path.View(), target, 0) : CopyPlain(*source, target);
}

int UDIRGNTransform(const UDIRGN* source, UDIRGN* target, const MATRIX* matrix) {
    const MATRIX& transform = matrix ? *matrix : TamMath::IdentityMatrix;
    // A range or rectangle that the matrix would turn out of its kind is first copied as its
    // boundary path. The temporary boundary lives until the end of this statement, by which time
    // `CopyPath` has taken its nodes.
    const int copied = KeepsItsKind(source->kind, transform) ? UDIRGNCopy(source, target, 0)
                                                             : CopyPath(RegionBoundary(*source), target, 0);
    // After a failed path copy `*target` has kind `None`, for which this does nothing, so the
    // result needs no check first.
    TransformInPlace(*target, transform);
    return copied;
}

// Paths are equal only node for node, so the same outline begun at another node differs. Regions
// of kind `None` are equal to nothing, not even to each other.
int UDIRGNEqual(const UDIRGN* a, const UDIRGN* b) {
    if (a->kind != b->kind)
        return 0;
    switch (a->kind) {
        case Kind::XRange:
        case Kind::YRange: return a->range == b->range;
        case Kind::Rectangle: return a->rect == b->rect;
        case Kind::Path:
            return std::ranges::equal(a->path.View().points, b->path.View().points) &&
                   std::ranges::equal(a->path.View().types, b->path.View().types);
        default: return 0;
    }
}

CLPClipShape VekGfx::RegionClipShape(const UDIRGN& region) {
    const auto [low, high] = region.range;
    switch (region.kind) {
        // An `XRange` limits x and runs on along y, which makes its band vertical; a `YRange` is
        // the reverse.
        case Kind::XRange: return CLPClipShape::OfBand(low, high, CLPClipShape::Axis::Vertical);
        case Kind::YRange: return CLPClipShape::OfBand(low, high, CLPClipShape::Axis::Horizontal);
        case Kind::Rectangle: return CLPClipShape::OfRect(region.rect.ToRect());
        case Kind::Path: return CLPClipShape::OfPath(region.path.View());
        default: return {};
    }
}

// Meant for ranges and rectangles only: for other kinds it would use the `rect` field, whatever
// that holds. `UDIRGNTransform` keeps to this, as `KeepsItsKind` is true of all other kinds.
VekCrv::RectanglePath VekGfx::RegionBoundary(const UDIRGN& region) {
    const CLPClipShape shape = RegionClipShape(region);
    const ClipFrame frame = shape.kind == CLPClipShape::Kind::Band
                                ? ClipFrame::OfBand(shape.band.low, shape.band.high, shape.band.axis)
                                : ClipFrame::OfRect(region.rect.ToRect());
    return {frame.points, ClipFrame::kTypes};
}
