// The render state: the settings that drawing calls read, and the mapping from logical units to pixels.
// The setters answer the previous value. None of the calls here takes a null state.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "vekplatform/color/color_context.h"
#include "vekplatform/color/color_spec.h"
#include "vekplatform/math/geometry.h"
#include "vekplatform/math/matrix.h"
#include "vekplatform/raster/types.h"

/// How colours are brought to the few of a paletted or one-bit image.
enum RIPRenderType : uint32_t {
    kRenderNearest = 1,
    kRenderOrderedDither = 2,
    kRenderFloydSteinberg = 3,
    kRenderStucki = 4,
    kRenderJarvis = 5,
};

enum RIPFillKind : uint32_t {
    kRipFillSolid = 2,
    kRipFillPattern = 8,
};

/// How the inside of a shape is painted.
struct RIPFillMode {
    RIPFillKind kind = kRipFillSolid;
    bool winding = false;  ///< The non-zero rule in place of the even-odd one.
    CLR_COLORSPEC color = CLR_COLORSPEC::MakeGRAY(0);
    std::shared_ptr<const _RIMAGE> pattern;  ///< Repeated from the image's pixel (0, 0).
};

/// A plain value: it may be copied, or live on the stack.
struct _RS {
    // pixel = (logical - logOrigin) * devExtent / logExtent + devOrigin. No extent is 0.
    tagPOINT logOrigin{0, 0};
    tagPOINT devOrigin{0, 0};
    tagSIZE logExtent{1, 1};
    tagSIZE devExtent{1, 1};

    ColorSystem::ColorContext colorContext;
    CLR_COLORSPEC foreground = CLR_COLORSPEC::MakeGRAY(0);
    CLR_COLORSPEC background = CLR_COLORSPEC::MakeGRAY(255);
    RIPFillMode fillMode;
    RIPStretchMode stretchMode = kStretchNearest;
    RIPRenderType renderType = kRenderNearest;
    RIPROP rop = 0;  ///< For the calls that take no operation word of their own.
    uint8_t opacity = 255;
    int32_t smoothingLevel = 0;  ///< Shapes and fountains are anti-aliased when it is not 0.
};

/// A new state; null when memory runs out. A context that is null or not valid converts as the default one does.
VEKPLATFORM_API _RS* RIPCreateRS(const ColorSystem::ColorContext* context = nullptr);
VEKPLATFORM_API _RS* RIPCreateRS_(const ColorSystem::ColorContext* context, RIPRenderType renderType);

VEKPLATFORM_API const ColorSystem::ColorContext& RIPGetColorContext(const _RS* state);
VEKPLATFORM_API void RIPSetColorContext(_RS* state, const ColorSystem::ColorContext& context);
VEKPLATFORM_API CLR_COLORSPEC RIPSetForegroundClr(_RS* state, const CLR_COLORSPEC& color);
VEKPLATFORM_API CLR_COLORSPEC RIPSetBackgroundClr(_RS* state, const CLR_COLORSPEC& color);
VEKPLATFORM_API RIPStretchMode RIPSetStretchMode(_RS* state, RIPStretchMode mode);
VEKPLATFORM_API RIPRenderType RIPSetRenderType(_RS* state, RIPRenderType type);
VEKPLATFORM_API RIPROP RIPGetROP(const _RS* state);
VEKPLATFORM_API RIPROP RIPSetROP(_RS* state, RIPROP rop);
VEKPLATFORM_API uint8_t RIPSetOpacity(_RS* state, uint8_t opacity);

/// A fill mode that owns `pattern`; assign it to a state's `fillMode` to use it.
VEKPLATFORM_API RIPFillMode RIPCreateFillMode(RIPFillKind kind, vek::RasterPtr pattern);
/// The pattern stays.
VEKPLATFORM_API void RIPChangeFillMode(RIPFillMode& mode, RIPFillKind kind, bool winding, const CLR_COLORSPEC& color);

// The mapping.

/// An extent is a count of units or pixels, and a negative one turns its axis round. False, changing nothing, when
/// one is 0.
VEKPLATFORM_API bool RIPSetMapMode(_RS* state, int32_t logExtentX, int32_t logExtentY, int32_t devExtentX,
                                   int32_t devExtentY);
VEKPLATFORM_API tagPOINT RIPSetLogOriginPoint(_RS* state, tagPOINT origin);
VEKPLATFORM_API tagPOINT RIPSetDevOriginPoint(_RS* state, tagPOINT origin);

/// Lays one rectangle exactly over the other, both with their edges included: left on left and bottom on bottom.
VEKPLATFORM_API void RIPSetContextMap(_RS* state, const tagRECT& devRect, const tagRECT& logRect);

/// The mapping as a matrix from logical units to pixels.
VEKPLATFORM_API MATRIX RIPGetLogToDevMatrix(const _RS* state);

/// Map points in place. An integer point stands for the square that starts there, and becomes the square in which
/// its middle lands.
VEKPLATFORM_API void RIPLogToDevPoints(const _RS* state, std::span<TamMath::Vector2d> points);
VEKPLATFORM_API void RIPLogToDevPoints(const _RS* state, std::span<tagPOINT> points);
VEKPLATFORM_API void RIPDevToLogPoints(const _RS* state, std::span<TamMath::Vector2d> points);
VEKPLATFORM_API void RIPDevToLogPoints(const _RS* state, std::span<tagPOINT> points);

/// Every pixel that a logical rectangle touches, and every logical unit that a rectangle of pixels touches.
/// The corners may come in any order; those of the result are ordered.
VEKPLATFORM_API tagRECT RIPLogRectToLargestDevRect(const _RS* state, const tagRECT& logRect);
VEKPLATFORM_API tagRECT RIPDevRectToLargestLogRect(const _RS* state, const tagRECT& devRect);

/// The logical length of so many pixels across or up, rounded, whichever way the axis runs.
VEKPLATFORM_API int32_t RIPDevHIntToLogInt(const _RS* state, int32_t pixels);
VEKPLATFORM_API int32_t RIPDevVIntToLogInt(const _RS* state, int32_t pixels);
