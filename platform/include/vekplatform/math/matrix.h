// The affine transform of the plane, the calls that build one step by step, and those that construct one at once.
// Integer results are rounded half away from zero and saturate. Integer angles are in millionths of a degree.
#pragma once

#include <cstdint>
#include <span>

#include "vekplatform/export.h"
#include "vekplatform/math/bounds.h"
#include "vekplatform/math/geometry.h"
#include "vekplatform/math/vector.h"

/// x' = m11 x + m12 y + dx, y' = m21 x + m22 y + dy. Files store the six doubles in this order.
/// A new matrix is the identity. In a * b, b applies first.
struct VEKPLATFORM_API MATRIX {
    double m11 = 1.0;
    double m12 = 0.0;
    double dx = 0.0;
    double m21 = 0.0;
    double m22 = 1.0;
    double dy = 0.0;

    /// The images of the unit vectors (the first and second columns) and of the origin.
    constexpr TamMath::Vector2d XAxis() const { return {m11, m21}; }
    constexpr TamMath::Vector2d YAxis() const { return {m12, m22}; }
    constexpr TamMath::Vector2d Origin() const { return {dx, dy}; }

    constexpr double Determinant() const { return m11 * m22 - m12 * m21; }
    constexpr MATRIX WithoutTranslation() const { return {m11, m12, 0.0, m21, m22, 0.0}; }

    /// Maps a vector: the translation plays no part.
    constexpr TamMath::Vector2d operator()(TamMath::Vector2d v) const {
        return {m11 * v.x + m12 * v.y, m21 * v.x + m22 * v.y};
    }

    /// The vector that this matrix maps to `v`; `v` itself when the matrix has no inverse.
    TamMath::Vector2d GetUntransformedVector(TamMath::Vector2d v) const;

    constexpr TamMath::Vector2d TransformPoint(TamMath::Vector2d p) const { return (*this)(p) + Origin(); }
    tagPOINT TransformPoint(tagPOINT p) const { return TamMath::ToPoint(TransformPoint(TamMath::ToVector(p))); }

    /// Maps the points in place.
    void TransformPoints(std::span<tagPOINT> points) const;
    void TransformPoints(std::span<TamMath::Vector2d> points) const;

    constexpr MATRIX operator*(const MATRIX& first) const {
        return {m11 * first.m11 + m12 * first.m21,    m11 * first.m12 + m12 * first.m22,
                m11 * first.dx + m12 * first.dy + dx, m21 * first.m11 + m22 * first.m21,
                m21 * first.m12 + m22 * first.m22,    m21 * first.dx + m22 * first.dy + dy};
    }

    /// Becomes its inverse. Fails, changing nothing, when |determinant| is at most `tolerance` or is not finite.
    bool Invert(double tolerance = TamMath::kEpsilon);

    /// Scales about the origin after what the matrix holds.
    void ScaleMatrix(double sx, double sy);

    /// Makes the matrix act as though `center` were the origin.
    void TransformAroundPoint(TamMath::Vector2d center);

    /// Whether every element is within `tolerance` of the identity's.
    bool IsIdentity(double tolerance = TamMath::kEpsilon) const;

    /// Whether m12 or m21 exceeds `tolerance` in magnitude. A half turn counts as two mirrorings, not as a rotation.
    bool IsSkewedOrRotated(double tolerance = TamMath::kEpsilon) const;

    /// The same, or m11 or m22 is negative.
    bool IsSkewedOrRotatedOrMirrored(double tolerance = TamMath::kEpsilon) const;

    /// The length of the longer of the two axes.
    double GetMaximumMatrixVectorScale() const;

    friend constexpr bool operator==(const MATRIX&, const MATRIX&) = default;
};

constexpr MATRIX UTLGetIdentityMatrix() {
    return {};
}

// Each of these adds a step that applies after what the matrix already holds.

VEKPLATFORM_API void UTLTranslateMatrix(MATRIX& matrix, double dx, double dy);

/// Scales about the point (centerX, centerY).
VEKPLATFORM_API void UTLStretchMatrix(MATRIX& matrix, double sx, double sy, double centerX = 0.0, double centerY = 0.0);

/// Turns about the origin; whole quarter turns are exact.
VEKPLATFORM_API void UTLRotateMatrix(MATRIX& matrix, int32_t angle);
VEKPLATFORM_API void UTLRotateMatrixAround(MATRIX& matrix, int32_t angle, double centerX, double centerY);

/// x' = x - y tan(angle).
VEKPLATFORM_API void UTLSkewMatrix(MATRIX& matrix, int32_t angle);

/// Maps the points in place.
inline void UTLTransformPoint(std::span<tagPOINT> points, const MATRIX& matrix) {
    matrix.TransformPoints(points);
}

/// Whether the matrix is the identity to within `tolerance`; with `ignoreTranslation`, whether it only moves.
inline bool MATRIX_IsIdentity(const MATRIX& matrix, bool ignoreTranslation, double tolerance) {
    return (ignoreTranslation ? matrix.WithoutTranslation() : matrix).IsIdentity(tolerance);
}

namespace TamMath {

inline constexpr MATRIX IdentityMatrix{};

/// Whether all six elements agree to within `tolerance`.
VEKPLATFORM_API bool IsEqual(const MATRIX& a, const MATRIX& b, double tolerance);

/// The matrix that maps the unit vectors to the two axes and (0, 0) to `origin`.
constexpr MATRIX ConstructMatrix(Vector2d xAxis, Vector2d yAxis, Vector2d origin) {
    return {xAxis.x, yAxis.x, origin.x, xAxis.y, yAxis.y, origin.y};
}

constexpr MATRIX ConstructTranslationMatrix(double dx, double dy) {
    return {1.0, 0.0, dx, 0.0, 1.0, dy};
}
constexpr MATRIX ConstructScaleMatrix(double sx, double sy) {
    return {sx, 0.0, 0.0, 0.0, sy, 0.0};
}
VEKPLATFORM_API MATRIX ConstructRotationMatrix(double radians);

/// Scales, then turns.
VEKPLATFORM_API MATRIX ConstructScaledRotationMatrix(double sx, double sy, double radians);

/// `matrix` acting as though `center` were the origin.
VEKPLATFORM_API MATRIX ConstructTransformAroundMatrix(const MATRIX& matrix, Vector2d center);

/// Maps the unit square onto `box`, (0, 0) to its left-bottom corner; only the scale without `withTranslation`.
VEKPLATFORM_API MATRIX ConstructBBoxScaleMatrix(const Bounds& box, bool withTranslation);

/// Maps left onto left, top onto top and so on, so boxes of opposite orientation give a mirroring.
/// An axis on which `source` has no extent is only moved.
VEKPLATFORM_API MATRIX ConstructRectTransformMatrix(const Bounds& source, const Bounds& destination);

/// The turn, uniform scale and move that lay one segment onto another; only the move when the first has no length.
VEKPLATFORM_API MATRIX ConstructLineSegmentTransformMatrix(Vector2d fromStart, Vector2d fromEnd, Vector2d toStart,
                                                           Vector2d toEnd);

/// The upward box around the mapped corners of a box of either orientation.
VEKPLATFORM_API tagRECT GetTransformedBBox(const tagRECT& box, const MATRIX& matrix);
VEKPLATFORM_API Bounds GetTransformedBBox(const Bounds& box, const MATRIX& matrix);

/// The same through the inverse of `matrix`; the box itself, made upward, when there is no inverse.
VEKPLATFORM_API tagRECT GetUntransformedBBox(const tagRECT& box, const MATRIX& matrix);

/// The half-axes of an ellipse.
struct AxisLengths {
    double longer = 0.0;
    double shorter = 0.0;
};

/// The ellipse that `matrix` makes of the unit circle.
VEKPLATFORM_API AxisLengths GetTransformedCircleAxisLengths(const MATRIX& matrix);

/// A matrix as the steps that make it, in the order in which they apply. Angles are in radians.
struct AFF_TRANSFORM {
    double xScale = 1.0;
    double yScale = 1.0;  ///< Negative for a mirroring.
    double skew = 0.0;    ///< x' = x - y tan(skew).
    double rotation = 0.0;
    Vector2d translation;
};

/// Takes a matrix apart, with the skew in (-π/2, π/2) and the rotation in (-π, π].
/// Fails, leaving `steps` alone, when the matrix flattens the plane.
VEKPLATFORM_API bool DecomposeAffineTransform(const MATRIX& matrix, AFF_TRANSFORM& steps);

/// Undoes DecomposeAffineTransform. Fails, leaving `matrix` alone, for a skew of a right angle or a result that is
/// not finite.
VEKPLATFORM_API bool ComposeAffineTransform(const AFF_TRANSFORM& steps, MATRIX& matrix);

}  // namespace TamMath
