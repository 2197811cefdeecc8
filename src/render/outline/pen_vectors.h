// Where the edge of a pen lies for each direction of a path. The matrices are those of TOVPrepMatrix.
//
// "Across" is the side to which (x, y) -> (y, -x) turns a direction: the right, with y up. A zero vector always stays
// zero, and results saturate.
#pragma once

#include <span>

#include "vekplatform/math/matrix.h"

/// The vectors from the path to the pen's edge across `direction` and along it, rounded.
void TOVGetPenVectors(tagPOINT direction, const MATRIX& toNib, const MATRIX& fromNib, tagPOINT& across,
                      tagPOINT& along);

/// Replaces each direction by its vector across.
void TOVGetPenOffsets(std::span<tagPOINT> directions, const MATRIX& toNib, const MATRIX& fromNib);

/// The same in integers throughout: maps each vector by `first`, takes its normal of the reference nib's radius,
/// truncated, and maps that by `second`.
void TOVTransformNormals(std::span<tagPOINT> vectors, const MATRIX& first, const MATRIX& second);

/// Replaces each vector by its normal, truncated, of half the width for which arrowheads are drawn.
void TOVGetArrowNormals(std::span<tagPOINT> vectors);

/// Maps `vector`, without the translation, and rounds it.
inline void TOVTransformVector(const MATRIX& matrix, tagPOINT& vector) {
    vector = TamMath::ToPoint(matrix(TamMath::ToVector(vector)));
}

/// The distance of `point` from the line through `a` and `b`, or from `a` when the two coincide.
double TOVPointLineDistance(tagPOINT a, tagPOINT b, tagPOINT point);
