// Pen vectors: a direction goes to the space in which the pen is round, gets the nib's radius there, and comes back.
#include "render/outline/pen_vectors.h"

#include <cmath>

#include "vekgfx/core/outline/arrowhead.h"
#include "vekgfx/outline/pen.h"

using TamMath::ToPoint;
using TamMath::ToVector;
using TamMath::Vector2d;

namespace {

constexpr double kNibRadius = VekGfx::kReferenceNibSize / 2.0;
constexpr double kArrowStrokeRadius = TOV_ARROWATTRIB::kReferenceWidth / 2.0;

// Perpendicular turns the opposite way, hence the minus: (3, 4) becomes (4, -3).
Vector2d Across(Vector2d direction) {
    return -TamMath::Perpendicular(direction);
}

// The length of `direction` does not matter, as the nib's radius replaces it. When NormalizeVector
// fails, the mapped vector is returned unscaled, so zero stays zero.
Vector2d RadiusTowards(tagPOINT direction, const MATRIX& toNib) {
    Vector2d radius = toNib(ToVector(direction));
    return TamMath::NormalizeVector(radius) ? radius * kNibRadius : radius;
}

void ReplaceByNormals(std::span<tagPOINT> vectors, double normalLength) {
    for (tagPOINT& vector : vectors) {
        // A zero vector has no normal, and its length would be the divisor below.
        if (vector == tagPOINT{})
            continue;
        const Vector2d normal = Across(ToVector(vector)) * normalLength / TamMath::Length(ToVector(vector));
        vector = {vek::Saturate(normal.x), vek::Saturate(normal.y)};
    }
}

}  // namespace

void TOVGetPenVectors(tagPOINT direction, const MATRIX& toNib, const MATRIX& fromNib, tagPOINT& across,
                      tagPOINT& along) {
    const Vector2d radius = RadiusTowards(direction, toNib);
    along = ToPoint(fromNib(radius));
    // The quarter turn must come before the way back, because the pen is round only in nib space;
    // for an elliptical pen the result need not be square to `direction`.
    across = ToPoint(fromNib(Across(radius)));
}

void TOVGetPenOffsets(std::span<tagPOINT> directions, const MATRIX& toNib, const MATRIX& fromNib) {
    for (tagPOINT& direction : directions)
        direction = ToPoint(fromNib(Across(RadiusTowards(direction, toNib))));
}

void TOVTransformNormals(std::span<tagPOINT> vectors, const MATRIX& first, const MATRIX& second) {
    first.TransformPoints(vectors);
    // Zeros are skipped after the first mapping, so a vector that `first` reduces to zero gets no
    // normal either.
    ReplaceByNormals(vectors, kNibRadius);
    second.TransformPoints(vectors);
}

void TOVGetArrowNormals(std::span<tagPOINT> vectors) {
    ReplaceByNormals(vectors, kArrowStrokeRadius);
}

double TOVPointLineDistance(tagPOINT a, tagPOINT b, tagPOINT point) {
    const Vector2d line = ToVector(b) - ToVector(a);
    const Vector2d offset = ToVector(point) - ToVector(a);
    // With a (0, 0), b (10, 0) and point (3, 4) this is 40 / 10 = 4. Coinciding ends would divide
    // by zero.
    return a == b ? TamMath::Length(offset) : std::abs(TamMath::Cross(line, offset)) / TamMath::Length(line);
}
