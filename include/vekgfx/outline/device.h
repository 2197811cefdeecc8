// The record of callbacks through which the outline renderer draws.
#pragma once

#include <cstdint>

#include "vekplatform/curve/node.h"
#include "vekplatform/math/geometry.h"
#include "vekplatform/math/vector.h"

class CLR_COLORSPEC;

/// Filled by the caller, and used by one call at a time. Any callback may be null; each answers non-zero for success.
struct DEVICE {
    static constexpr int32_t kFineCurvePoints = 256;
    static constexpr int32_t kCoarseCurvePoints = 32;
    static constexpr int32_t kDefaultHairlinePixels = 2;

    // Between document units and device pixels; `in` and `out` may be the same. Without these, curves are flattened
    // to one document unit and only hairlines count as thin.
    int (*LogToDevPoints)(DEVICE* device, const tagPOINT* in, tagPOINT* out, int count) = nullptr;
    int (*DevToLogPoints)(DEVICE* device, const tagPOINT* in, tagPOINT* out, int count) = nullptr;
    int (*LogToDevVectors)(DEVICE* device, const TamMath::Vector2d* in, TamMath::Vector2d* out, int count) = nullptr;
    int (*DevToLogVectors)(DEVICE* device, const TamMath::Vector2d* in, TamMath::Vector2d* out, int count) = nullptr;

    /// An open line, one pixel wide, in the outline's colour.
    int (*PolyLine)(DEVICE* device, const tagPOINT* points, int count) = nullptr;
    /// A polygon, which need not repeat its first point, by the non-zero rule or else by the alternate one.
    int (*PolyFill)(DEVICE* device, const tagPOINT* points, int count, int winding) = nullptr;
    /// A path as a line of one pixel.
    int (*PolyCurveLine)(DEVICE* device, const tagPOINT* points, const NODETYPE* types, int count) = nullptr;
    /// A filled path. A device that has this gets solid strokes as one welded shape, and arcs as cubics.
    int (*PolyCurveFill)(DEVICE* device, const tagPOINT* points, const NODETYPE* types, int count,
                         const CLR_COLORSPEC* color) = nullptr;

    void* context = nullptr;  ///< For the callbacks: what they draw on.
    void* data = nullptr;     ///< For the callbacks: anything else.
    int32_t hairlinePixels = 0;
    /// The most lines into which a cubic is cut; no more than kFineCurvePoints are used.
    int32_t maxCurvePoints = 0;
    /// Upward, in document units; pieces outside it may be skipped. Each stroking call enlarges it by the pen's reach.
    tagRECT* clipRect = nullptr;
};
