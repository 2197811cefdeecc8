// The builders of the four fountain geometries.
#include "backend/skia/fountain/builder.h"

#include <algorithm>
#include <cmath>

#include "backend/skia/fountain/colors.h"
#include "include/effects/SkGradient.h"
#include "vekgfx/core/fill/fountain.h"
#include "vekgfx/core/fill/fountain_geometry.h"
#include "vekplatform/dc/skia_utility.h"

using namespace VekGfx;
using TamMath::Vector2d;

namespace SkFountainFill {
namespace {

constexpr int kSmoothSteps = 256;
/// With more steps, neighbouring bands are too alike for their edges to look jagged.
constexpr int kMaxAntiAliasedSteps = 32;
/// In document units: an axis that leans less than this has its bands along the pixel grid.
constexpr double kUprightTolerance = 1e-6;
constexpr double kSquareAxesTolerance = 0.01;

constexpr float kFullTurn = 360;
constexpr float kHalfTurn = 180;

// A step count of zero or less means a continuous blend.
bool IsSmooth(const TOV_FOUNTAINFILL& fountain) {
    return fountain.GetNumSteps() <= 0;
}

/// Borrows the stops.
SkGradient GradientOf(const GradientStops& stops, SkTileMode tileMode) {
    return {SkGradient::Colors(stops.colors, stops.positions, tileMode), {}};
}

/// The arguments for the colours are the same in every builder.
template <auto Build>
GradientStops StopsOf(const FountainJob& job) {
    return Build(job.fountain.GetColors(), job.transparency, job.context);
}

template <auto Build>
std::vector<uint32_t> RampOf(const FountainJob& job, int steps) {
    return Build(job.fountain.GetColors(), steps, job.params.colorType, job.transparency, job.context);
}

class SkLinearFountainFill final : public SkBaseFountainFill {
public:
    using SkBaseFountainFill::SkBaseFountainFill;

    // The frame puts the start of the blend at the origin and its end at (1, 0), so x in the frame
    // is the ramp's parameter.
    void Init(const tagRECT& box) override {
        LinearFillParams axis;
        GetLinearFillParams(m_job.fountain, axis, TamMath::ToBounds(box), MATRIX());
        SetFrame(TamMath::ConstructMatrix(axis.projectedEnd - axis.projectedStart, axis.normal, axis.projectedStart));
    }

private:
    bool WantsStepSmoothing(int steps) const override {
        // Bands run across the axis, so a level or upright axis gives edges that need no
        // softening.
        const Vector2d axis = m_frame.XAxis();
        return SkBaseFountainFill::WantsStepSmoothing(steps) && std::abs(axis.x) > kUprightTolerance &&
               std::abs(axis.y) > kUprightTolerance;
    }

    int GetStepCount() const override {
        // More entries than pixels along the axis would not show: a smooth blend 40 pixels long
        // gets 40 entries, not 256. The clamp needs a limit of at least 1, which `StepLimit`
        // provides.
        return std::clamp(vek::Round(TamMath::Length(m_job.deviceMatrix(m_frame.XAxis()))), 1, StepLimit());
    }

    sk_sp<SkShader> MakeGradientShader() const override {
        constexpr SkPoint kEnds[] = {{0, 0}, {1, 0}};
        // The gradient only borrows the stops. They are a temporary that lives to the end of this
        // statement, by which time the shader is made.
        return SkShaders::LinearGradient(kEnds, GradientOf(StopsOf<BuildGradientStops>(m_job), TileMode()),
                                         &m_localMatrix);
    }

    sk_sp<SkShader> MakeRampShader(int steps, bool smooth) const override {
        // The layout holds a span over the temporary ramp, so both must stay within this one
        // expression. The pixels are copied before it ends.
        return skia::MakeLinearRampShader(LayOut(RampOf<BuildColourRamp>(m_job, steps), smooth));
    }
};

class SkPlanarFountainFill : public SkBaseFountainFill {
public:
    using SkBaseFountainFill::SkBaseFountainFill;

    // The centre becomes the origin, and the edge and angle points become (1, 0) and (0, 1). The
    // derived classes can then work with a unit circle or square, and the matrix supplies ellipse,
    // turn and skew.
    void Init(const tagRECT& box) override {
        PlanarFillParams figure;
        GetPlanarFillParams(m_job.fountain, figure, TamMath::ToBounds(box), MATRIX());
        SetFrame(TamMath::ConstructMatrix(figure.edgePoint - figure.center, figure.anglePoint - figure.center,
                                          figure.center));
    }

protected:
    /// A limit of one step would leave nothing of the figure.
    int LimitSteps(int wanted) const { return wanted < StepLimit() ? wanted : std::max(StepLimit(), 2); }
};

/// Its first colour lies outside.
class SkRadialFountainFill final : public SkPlanarFountainFill {
public:
    using SkPlanarFountainFill::SkPlanarFountainFill;

private:
    int GetStepCount() const override {
        // The radius is measured in device pixels along the longer axis of the ellipse. A radius
        // of 100 gives a smooth fill 100 entries and a fill of 5 steps its 5.
        const double radius = TamMath::GetTransformedCircleAxisLengths(m_job.deviceMatrix * m_frame).longer;
        return LimitSteps(std::max(vek::Round(radius), 2));
    }

    sk_sp<SkShader> MakeGradientShader() const override {
        // Skia's gradient starts at the centre, so the stops are reversed to bring the first
        // colour to the rim.
        return SkShaders::RadialGradient({0, 0}, 1, GradientOf(StopsOf<BuildReversedGradientStops>(m_job), TileMode()),
                                         &m_localMatrix);
    }

    sk_sp<SkShader> MakeRampShader(int steps, bool smooth) const override {
        return skia::MakeRadialRampShader(LayOut(RampOf<BuildReversedColourRamp>(m_job, steps), smooth));
    }
};

/// Padded, it goes once round; otherwise its second half reflects or repeats the first.
class SkConicalFountainFill final : public SkPlanarFountainFill {
public:
    using SkPlanarFountainFill::SkPlanarFountainFill;

private:
    float SweepDegrees() const { return TileMode() == SkTileMode::kClamp ? kFullTurn : kHalfTurn; }

    // An arc grows with its distance from the centre, so no one length in pixels could limit the
    // steps.
    int GetStepCount() const override { return StepLimit(); }

    sk_sp<SkShader> MakeGradientShader() const override {
        return SkShaders::SweepGradient({0, 0}, 0, SweepDegrees(),
                                        GradientOf(StopsOf<BuildGradientStops>(m_job), TileMode()), &m_localMatrix);
    }

    sk_sp<SkShader> MakeRampShader(int steps, bool smooth) const override {
        // A repeated ramp reaches half a band beyond each end of its half turn.
        const float overshoot = TileMode() == SkTileMode::kRepeat ? kHalfTurn / static_cast<float>(steps) : 0;
        // The scale makes the parameter reach 1 at the end of the sweep. Padded it is 360 / 360 =
        // 1; mirrored it is 2, so the second half turn runs from 1 to 2 and is folded back.
        // Repeated with 4 steps, the overshoot is 45 and the scale 360 / 225 = 1.6, so the ramp
        // starts again at 225 degrees.
        return skia::MakeConicalRampShader(kFullTurn / (SweepDegrees() + overshoot),
                                           LayOut(RampOf<BuildColourRamp>(m_job, steps), smooth));
    }
};

/// Its first colour lies outside. Skia has no such gradient.
class SkRectangularFountainFill final : public SkPlanarFountainFill {
public:
    using SkPlanarFountainFill::SkPlanarFountainFill;

private:
    bool WantsStepSmoothing(int steps) const override {
        // Soft edges are kept for a skewed frame: axes at right angles have a dot product of 0 and
        // get hard bands.
        return SkBaseFountainFill::WantsStepSmoothing(steps) &&
               std::abs(TamMath::Dot(m_frame.XAxis(), m_frame.YAxis())) > kSquareAxesTolerance;
    }

    /// Counted in document units, so in practice always the limit.
    int GetStepCount() const override {
        const double side = std::max(TamMath::Length(m_frame.YAxis() - m_frame.XAxis()),
                                     TamMath::Length(m_frame.YAxis() + m_frame.XAxis()));
        return LimitSteps(std::max(vek::Round(side), 1));
    }

    // Not reached through `MakeShader`, because `CanUseGradientShader` refuses this geometry and
    // sends it to the ramp.
    sk_sp<SkShader> MakeGradientShader() const override { return nullptr; }

    sk_sp<SkShader> MakeRampShader(int steps, bool smooth) const override {
        return skia::MakeSquareRampShader(LayOut(RampOf<BuildReversedColourRamp>(m_job, steps), smooth));
    }
};

template <typename Builder>
sk_sp<SkShader> BuildWith(const FountainJob& job, const tagRECT& box) {
    Builder builder(job);
    // `Init` must come first: it sets the frame and the local matrix, which the step counts and
    // both kinds of shader read.
    builder.Init(box);
    return builder.MakeShader();
}

}  // namespace

// True when Skia's own gradient can show the fountain: a smooth, linear blend without HSB paths or
// acceleration. `CSkiaGlue::CanDrawFountain` asks with `extendedRendering` false, which is the
// stricter question, so what it accepts is also accepted by `MakeShader`.
bool SkBaseFountainFill::CanUseGradientShader(const TOV_FOUNTAINFILL& fountain, bool extendedRendering) {
    const CLR_FOUNTCOLOR_ARRAY& stops = fountain.GetColors();
    return IsSmooth(fountain) && fountain.GetType() != ClrFountainFillType::Rectangular && !stops.HasHSBBlends() &&
           stops.GetRawBlendRateAcceleration() == 0 && stops.GetBlendRateMethod() == ClrBlendRateMethod::Linear &&
           (extendedRendering || !stops.HasMovedMidpoint());
}

sk_sp<SkShader> SkBaseFountainFill::MakeShader() const {
    if (CanUseGradientShader(m_job.fountain, m_job.params.extendedRendering))
        return MakeGradientShader();
    // The ramp also serves smooth fountains that the gradient cannot show; the second argument
    // then has neighbouring entries mixed instead of drawn as bands.
    return MakeRampShader(GetStepCount(), IsSmooth(m_job.fountain));
}

bool SkBaseFountainFill::WantsStepSmoothing(int steps) const {
    return m_job.params.antiAliasing && steps <= kMaxAntiAliasedSteps;
}

void SkBaseFountainFill::SetFrame(const MATRIX& frame) {
    m_frame = frame;
    // The frame is applied first and the caller's matrix after it. `m_frame` stays without the
    // caller's part.
    m_localMatrix = m_job.callerMatrix * SkiaUtility::MATRIXToSkMatrix(frame);
}

// At least 1 in both cases, because a fountain that is not smooth has a positive step count.
int SkBaseFountainFill::StepLimit() const {
    return IsSmooth(m_job.fountain) ? kSmoothSteps : m_job.fountain.GetNumSteps();
}

SkTileMode SkBaseFountainFill::TileMode() const {
    switch (m_job.fountain.GetSpreadMethod()) {
        case TovFountainFillSpreadMethod::Reflect: return SkTileMode::kMirror;
        case TovFountainFillSpreadMethod::Repeat: return SkTileMode::kRepeat;
        default: return SkTileMode::kClamp;
    }
}

skia::RampLayout SkBaseFountainFill::LayOut(std::span<const uint32_t> ramp, bool smooth) const {
    using ColorType = UDI_SKIA_PARAM::ColorType;
    // A smooth ramp has no band edges, so the question is put only for stepped ones.
    const bool softEdges = !smooth && WantsStepSmoothing(static_cast<int>(ramp.size()));
    return {.ramp = ramp,
            .colorType = m_job.params.colorType == ColorType::Rgba ? ColorType::Rgba : ColorType::Bgra,
            .tileMode = TileMode(),
            .localMatrix = m_localMatrix,
            .smooth = smooth,
            .pixelSize = softEdges ? PixelSize() : std::nullopt};
}

std::optional<float> SkBaseFountainFill::PixelSize() const {
    // Takes one device pixel back into the frame and measures the width of its box there. For a
    // circle with a radius of 100 pixels that is 0.01, at any place. A matrix without an inverse
    // gives no size, and the bands then keep hard edges.
    const std::optional<SkMatrix> toFrame =
        (SkiaUtility::MATRIXToSkMatrix(m_job.deviceMatrix) * m_localMatrix).invert();
    return toFrame ? std::optional(toFrame->mapRect(SkRect::MakeWH(1, 1)).width()) : std::nullopt;
}

// The job is only referred to while the builder exists, and a type without a builder gives null.
sk_sp<SkShader> MakeFountainShader(const FountainJob& job, const tagRECT& box) {
    switch (job.fountain.GetType()) {
        case ClrFountainFillType::Linear: return BuildWith<SkLinearFountainFill>(job, box);
        case ClrFountainFillType::Radial: return BuildWith<SkRadialFountainFill>(job, box);
        case ClrFountainFillType::Conical: return BuildWith<SkConicalFountainFill>(job, box);
        case ClrFountainFillType::Rectangular: return BuildWith<SkRectangularFountainFill>(job, box);
        default: return nullptr;
    }
}

}  // namespace SkFountainFill
