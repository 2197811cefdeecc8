// An object's transparency, as every drawing call of the Skia port hands it on with its paint.
#pragma once

#include "include/core/SkMatrix.h"
#include "include/core/SkRefCnt.h"
#include "vekgfx/core/lens.h"
#include "vekplatform/math/rect.h"

class SkShader;
struct DISPATTRIB;
struct MATRIX;

namespace VekGfx::skia {

/// The target of a paint that takes any transparency, whichever part that is meant for: a colour image.
inline constexpr auto kAnyTarget = static_cast<LensTarget>(UINT32_MAX);

/// A new one is no transparency.
struct TransparencyContext {
    /// The lens and lens matrix of `bundle`, which may be null, laid out in `box`.
    static TransparencyContext Of(const DISPATTRIB* bundle, const tagRECT& box = TamMath::kEmptyRect);

    /// The transparency record of the lens; null unless that is a bitmap lens with a fill.
    const BITMAP_LENS* Transparency() const { return lens && lens->IsTransparency() ? &lens->bitmap : nullptr; }

    /// Lays the transparency out in the box that it brings along, if it does.
    void TakeOwnBox() {
        if (const BITMAP_LENS* transparency = Transparency(); transparency && transparency->hasBox)
            box = transparency->box;
    }

    tagRECT box = TamMath::kEmptyRect;           ///< In which a fountain or pattern is laid out.
    SkMatrix shaderMatrix;                       ///< From the space of `box` to the one in which the paint is used.
    const MATRIX* transparencyMatrix = nullptr;  ///< Places a pattern.
    const TOV_LENS* lens = nullptr;
};

/// What a transparency acts on.
struct TransparencyReach {
    LensTarget target = kAnyTarget;  ///< That value without a lens.
    bool needsLayer = false;         ///< Fill and outline must be put together first, and then fade as one.
};

/// The coverage of a transparency whose fill is drawn by `source`: in its alpha, or with `colorToCoverage` in its
/// brightness. Full coverage gets the start percentage and none the end percentage. Null for a null source.
sk_sp<SkShader> MakeTransparencyShader(sk_sp<SkShader> source, const BITMAP_LENS& transparency, bool colorToCoverage);

}  // namespace VekGfx::skia
