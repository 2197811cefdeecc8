// Makes the shader of one fountain fill. Skia's own gradients draw the plain smooth ones; every other is mixed into a
// ramp by the colour library and drawn by a runtime shader.
//
// Both work in the fountain's frame, in which a linear one runs from (0, 0) to (1, 0) and the others reach 1 from
// (0, 0) along both axes.
#pragma once

#include <optional>

#include "backend/skia/effects/shaders.h"
#include "vekplatform/math/matrix.h"

struct TOV_FOUNTAINFILL;

namespace SkFountainFill {

/// What a builder borrows for its short life.
struct FountainJob {
    const TOV_FOUNTAINFILL& fountain;
    const MATRIX& deviceMatrix;    ///< From logical units to pixels.
    const SkMatrix& callerMatrix;  ///< From the space of the box to logical units.
    bool transparency;             ///< The colours stand for coverage.
    const UDI_SKIA_PARAM& params;
    const ColorSystem::ColorContext& context;
};

class SkBaseFountainFill {
public:
    explicit SkBaseFountainFill(const FountainJob& job) : m_job(job) {}
    virtual ~SkBaseFountainFill() = default;

    /// Whether Skia's gradients can draw the fountain. They come only close to a moved midpoint, which
    /// `extendedRendering` accepts.
    static bool CanUseGradientShader(const TOV_FOUNTAINFILL& fountain, bool extendedRendering);

    /// Lays the frame out in `box`.
    virtual void Init(const tagRECT& box) = 0;

    /// Null for a fountain without usable colours.
    sk_sp<SkShader> MakeShader() const;

protected:
    virtual bool WantsStepSmoothing(int steps) const;
    virtual int GetStepCount() const = 0;
    virtual sk_sp<SkShader> MakeGradientShader() const = 0;
    virtual sk_sp<SkShader> MakeRampShader(int steps, bool smooth) const = 0;

    void SetFrame(const MATRIX& frame);
    /// The fountain's own number of steps, or the most that a smooth one needs.
    int StepLimit() const;
    SkTileMode TileMode() const;
    VekGfx::skia::RampLayout LayOut(std::span<const uint32_t> ramp, bool smooth) const;

    const FountainJob m_job;
    MATRIX m_frame;
    SkMatrix m_localMatrix;

private:
    /// The width of a pixel in units of the frame; nothing when that has collapsed.
    std::optional<float> PixelSize() const;
};

/// The shader of `job` in `box`. Null also for a fountain of an unknown type.
sk_sp<SkShader> MakeFountainShader(const FountainJob& job, const tagRECT& box);

}  // namespace SkFountainFill
