// Clipping regions and the operations on them. Coordinates are document units, y up.
#pragma once

#include <cstdint>

#include "vekgfx/export.h"
#include "vekplatform/curve/path_view.h"

struct HMEM__;
struct MATRIX;

namespace ColorSystem {
class ColorContext;
}

/// A plain record. A path made by the functions below owns two memory blocks, which `UDIRGNRelease` frees; one built
/// by a caller may point at the caller's arrays. Whoever receives a region copies it.
struct UDIRGN {
    enum class Kind : uint32_t {
        None = 0,    ///< No region, which clips nothing. A path without nodes clips everything.
        XRange = 1,  ///< The strip `range.low` <= x <= `range.high`.
        YRange = 2,
        Rectangle = 3,
        Path = 4,
    };

    struct Range {
        int32_t low = 0;
        int32_t high = 0;

        friend bool operator==(const Range&, const Range&) = default;
    };

    /// Not in the order of `tagRECT`.
    struct Edges {
        int32_t top = 0;
        int32_t left = 0;
        int32_t bottom = 0;
        int32_t right = 0;

        constexpr tagRECT ToRect() const { return {left, top, right, bottom}; }
        friend bool operator==(const Edges&, const Edges&) = default;
    };

    struct Curve {
        uint32_t count = 0;
        tagPOINT* points = nullptr;
        NODETYPE* nodeTypes = nullptr;
        HMEM__* pointBlock = nullptr;  ///< Null for borrowed arrays, like `nodeTypeBlock`.
        HMEM__* nodeTypeBlock = nullptr;

        vek::PathView View() const { return {points, nodeTypes, count}; }
    };

    static constexpr UDIRGN OfXRange(int32_t low, int32_t high) { return {Kind::XRange, {low, high}}; }
    static constexpr UDIRGN OfYRange(int32_t low, int32_t high) { return {Kind::YRange, {low, high}}; }
    static constexpr UDIRGN OfRect(const tagRECT& r) {
        return {Kind::Rectangle, {}, {r.top, r.left, r.bottom, r.right}};
    }

    /// Borrows the arrays of `view`, which nothing writes to.
    static UDIRGN OverPath(vek::PathView view) {
        const Curve curve{static_cast<uint32_t>(view.size()), const_cast<tagPOINT*>(view.points.data()),
                          const_cast<NODETYPE*>(view.types.data())};
        return {Kind::Path, {}, {}, curve};
    }

    Kind kind = Kind::None;
    Range range;
    Edges rect;
    Curve path;
};

// The functions that make a region overwrite their target without releasing it, unless they say otherwise.
// They answer 1, or 0 with a target of kind `None` when there is no room.

/// A path with its own copies of the arrays.
VEKGFX_API int UDIRGNCreate(UDIRGN* region, const tagPOINT* points, const NODETYPE* types, uint32_t count);

/// Frees the blocks that the region owns and makes it of kind `None`.
VEKGFX_API void UDIRGNRelease(UDIRGN* region);

/// A copy whose arrays have room for at least `minCount` nodes. Open subpaths are treated as by `UDIRGNCopyClosed`.
VEKGFX_API int UDIRGNCopy(const UDIRGN* source, UDIRGN* target, uint32_t minCount);

/// A copy in which the open subpaths that are marked for it are closed.
VEKGFX_API int UDIRGNCopyClosed(const UDIRGN* source, UDIRGN* target);

/// A transformed copy; a null matrix is the identity. A range or rectangle that stays parallel to the axes keeps its
/// kind, with its bounds as they fall, and otherwise becomes a path.
VEKGFX_API int UDIRGNTransform(const UDIRGN* source, UDIRGN* target, const MATRIX* matrix);

/// 1 when kind and data are the same. Two regions of kind `None` are not equal.
VEKGFX_API int UDIRGNEqual(const UDIRGN* a, const UDIRGN* b);

/// Cuts `target`, whose old blocks are released, down to its overlap with `source`. A source of kind `None` changes
/// nothing. Disjoint x-ranges give kind `None`, other disjoint ranges and rectangles give inverted bounds.
VEKGFX_API void UDIRGNCombine(UDIRGN* target, const UDIRGN* source, const ColorSystem::ColorContext* context);

/// Releases `result` and makes it the part of the path `object` inside `clip`. On failure it is a path without nodes.
VEKGFX_API int UDIRGNClipByRegion(const UDIRGN* object, const UDIRGN* clip, UDIRGN* result,
                                  const ColorSystem::ColorContext* context);
