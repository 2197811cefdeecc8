// Cutting one poly-curve down to a clip shape. Coordinates are document units; areas follow the even-odd rule.
#pragma once

#include <array>
#include <cstdint>

#include "vekgfx/export.h"
#include "vekplatform/curve/path_view.h"

struct CLP6Path;

/// How far a band reaches along its open direction.
inline constexpr int32_t kClipBandMin = -0x20000000;
inline constexpr int32_t kClipBandMax = 0x1FFFFFFF;

/// A plain record that borrows the arrays of a path. `kind` says which member of the union holds.
struct CLPClipShape {
    enum class Kind : uint32_t { None = 0, Path = 1, Band = 2, Rectangle = 3, Prepared = 4 };
    enum class Axis : uint32_t {
        Horizontal = 1,  ///< Between y = low and y = high.
        Vertical = 2,    ///< Between x = low and x = high.
    };

    /// Every subpath must be closed.
    struct Curve {
        const tagPOINT* points;
        const NODETYPE* nodeTypes;
        uint32_t count;
    };

    struct Band {
        int32_t low;
        int32_t high;
        Axis axis;
    };

    static constexpr CLPClipShape OfPath(vek::PathView view) {
        return {Kind::Path, {.curve = {view.points.data(), view.types.data(), static_cast<uint32_t>(view.size())}}};
    }
    static constexpr CLPClipShape OfBand(int32_t low, int32_t high, Axis axis) {
        return {Kind::Band, {.band = {low, high, axis}}};
    }
    static constexpr CLPClipShape OfRect(const tagRECT& r) { return {Kind::Rectangle, {.rect = r}}; }

    Kind kind = Kind::None;
    union {
        Curve curve{};
        Band band;
        tagRECT rect;
        CLP6Path* path;  ///< Of a prepared shape, whose holder owns it.
    };
};

/// The closed path that a rectangle or a band stands for.
struct ClipFrame {
    static constexpr std::array<NODETYPE, 5> kTypes{vek::kClosedStartNode, vek::kLineNode, vek::kLineNode,
                                                    vek::kLineNode, vek::kClosingLineNode};

    static constexpr ClipFrame OfRect(const tagRECT& r) {
        return {{{{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}, {r.left, r.top}}}};
    }
    static constexpr ClipFrame OfBand(int32_t low, int32_t high, CLPClipShape::Axis axis) {
        if (axis == CLPClipShape::Axis::Horizontal)
            return OfRect({kClipBandMin, high, kClipBandMax, low});
        return {{{{high, kClipBandMax},
                  {high, kClipBandMin},
                  {low, kClipBandMin},
                  {low, kClipBandMax},
                  {high, kClipBandMax}}}};
    }

    constexpr vek::PathView view() const { return {points, kTypes}; }

    std::array<tagPOINT, 5> points;
};

/// Receives a path, whose arrays last for the call only, and the caller's two values. Answers 0 for a failure.
using CLPResultCallback = int (*)(tagPOINT* points, NODETYPE* nodeTypes, int count, void* user1, void* user2);

/// Hands the part of the path that lies inside `shape` to `callback`, all subpaths in one call. Closed subpaths are
/// clipped as areas, open ones as lines, and curves stay curves. When nothing is left the callback is not called.
/// Answers 0 when the callback does, and without calling it for a malformed path or shape or for want of memory.
VEKGFX_API int CLPClipObject(const tagPOINT* points, const NODETYPE* nodeTypes, int count, const CLPClipShape* shape,
                             CLPResultCallback callback, void* user1, void* user2);

/// In the fuzzy mode, two nearly parallel edges that run less than a unit apart count as one.
inline constexpr uint32_t kFuzzyIntersectionOn = 1;
inline constexpr uint32_t kFuzzyIntersectionOff = 0;

/// Sets the mode for all threads and answers the one before. It starts as on; any other value means off.
VEKGFX_API uint32_t CLP6SetFuzzyIntersectionMode(uint32_t mode);
