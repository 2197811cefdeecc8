// A fountain's geometry in document coordinates, and back.
//
// Every call places the fountain's unit square on `box` and then applies `matrix`. A call for another type of
// fountain returns false and changes nothing; so does a setter when box and matrix flatten the plane.
// Angles are in radians, within one turn.
#pragma once

#include "vekgfx/export.h"
#include "vekplatform/math/matrix.h"

struct TOV_FOUNTAINFILL;

/// The object's box, grown on the side of the fountain's origin so that the origin is its middle.
struct FountainExtendedBox {
    TamMath::Vector2d leftTop;
    TamMath::Vector2d rightBottom;
};

struct LinearFillParams {
    TamMath::Vector2d start;
    TamMath::Vector2d end;
    /// Start and end slid along their bands until the line between them is square to the bands.
    TamMath::Vector2d projectedStart;
    TamMath::Vector2d middle;
    TamMath::Vector2d projectedEnd;
    double angle = 0.0;        ///< From the projected start to the projected end.
    double length = 0.0;       ///< Likewise.
    double extentWidth = 0.0;  ///< The size of the extended box along the fountain.
    TamMath::Vector2d normal;  ///< Runs along the bands.
    FountainExtendedBox extendedBox;
};

/// A radial, conical or rectangular fountain: the image of the unit figure that has its axes at the two points.
struct PlanarFillParams {
    TamMath::Vector2d center;
    TamMath::Vector2d edgePoint;
    TamMath::Vector2d anglePoint;
    double edgeRadius = 0.0;
    double edgeAngle = 0.0;
    double anglePointRadius = 0.0;
    double anglePointAngle = 0.0;
    double largerRadius = 0.0;
    double extentWidth = 0.0;  ///< The size of the extended box along the line to the edge point.
    FountainExtendedBox extendedBox;
};

VEKGFX_API bool GetLinearFillParams(const TOV_FOUNTAINFILL& fountain, LinearFillParams& params,
                                    const TamMath::BoundsT<double>& box, const MATRIX& matrix);

/// `normal` counts only for an anisotropic fountain, and only when it is not null.
VEKGFX_API bool SetLinearFillParams(TOV_FOUNTAINFILL& fountain, const TamMath::Vector2d& start,
                                    const TamMath::Vector2d& end, const TamMath::Vector2d& normal,
                                    const TamMath::BoundsT<double>& box, const MATRIX& matrix);

/// The axes of an isotropic fountain come back square to each other and equally long.
VEKGFX_API bool GetPlanarFillParams(const TOV_FOUNTAINFILL& fountain, PlanarFillParams& params,
                                    const TamMath::BoundsT<double>& box, const MATRIX& matrix);

VEKGFX_API bool SetPlanarFillParams(TOV_FOUNTAINFILL& fountain, const TamMath::Vector2d& center,
                                    const TamMath::Vector2d& edgePoint, const TamMath::Vector2d& anglePoint,
                                    const TamMath::BoundsT<double>& box, const MATRIX& matrix);

/// The three handles that an editor shows: centre, edge point and angle point; for a linear fountain the start, the
/// end, and a point as far from the start along its band.
VEKGFX_API bool GetFillVectorPoints(const TOV_FOUNTAINFILL& fountain, TamMath::Vector2d& anchor,
                                    TamMath::Vector2d& firstHandle, TamMath::Vector2d& secondHandle,
                                    const TamMath::BoundsT<double>& box, const MATRIX& matrix);

VEKGFX_API bool SetFillVectorPoints(TOV_FOUNTAINFILL& fountain, const TamMath::Vector2d& anchor,
                                    const TamMath::Vector2d& firstHandle, const TamMath::Vector2d& secondHandle,
                                    const TamMath::BoundsT<double>& box, const MATRIX& matrix);

/// Rewrites a fountain that lies in `box` under `matrix` so that it looks the same in `absoluteBox` without one.
/// Always true; a fountain that cannot be moved stays as it is.
VEKGFX_API bool MakeFountainFillAbsolute(TOV_FOUNTAINFILL& fountain, const TamMath::BoundsT<double>& box,
                                         const MATRIX& matrix, const TamMath::BoundsT<double>& absoluteBox);

/// The reverse.
VEKGFX_API bool MakeFountainFillRelative(TOV_FOUNTAINFILL& fountain, const TamMath::BoundsT<double>& box,
                                         const MATRIX& matrix, const TamMath::BoundsT<double>& absoluteBox);
