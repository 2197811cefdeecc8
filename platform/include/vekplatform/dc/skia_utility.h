// The suite's matrices, points and rectangles in Skia's types.
#pragma once

#include "include/core/SkMatrix.h"
#include "include/core/SkRect.h"
#include "vekplatform/math/matrix.h"

namespace SkiaUtility {

inline SkMatrix MATRIXToSkMatrix(const MATRIX& m) {
    const auto narrow = [](double value) { return static_cast<float>(value); };
    return SkMatrix::MakeAll(narrow(m.m11), narrow(m.m12), narrow(m.dx), narrow(m.m21), narrow(m.m22), narrow(m.dy), 0,
                             0, 1);
}

/// Any perspective is dropped.
inline MATRIX SkMatrixToMATRIX(const SkMatrix& m) {
    return {m.getScaleX(), m.getSkewX(), m.getTranslateX(), m.getSkewY(), m.getScaleY(), m.getTranslateY()};
}

inline SkPoint ToSkPoint(tagPOINT p) {
    return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

inline SkPoint ToSkPoint(TamMath::Vector2d p) {
    return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

/// Skia's top is the smaller y, so it is the bottom of a document rectangle.
inline SkRect CRectToSkRect(const tagRECT& r) {
    return {static_cast<float>(r.left), static_cast<float>(r.bottom), static_cast<float>(r.right),
            static_cast<float>(r.top)};
}

/// The reverse, rounded half away from zero.
inline tagRECT SkRectToCRect(const SkRect& r) {
    return {vek::Round(r.left()), vek::Round(r.bottom()), vek::Round(r.right()), vek::Round(r.top())};
}

}  // namespace SkiaUtility
