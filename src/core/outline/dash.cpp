// Fitting a dash pattern to a run of a path, piece by piece.
//
// A fitted run begins and ends with half of the pattern's first dash, so that two runs which meet at a corner share one
// whole dash. Between these ends lie whole repetitions and one more without its first dash.
#include "vekgfx/core/outline/dash.h"

#include <algorithm>

#include "vekgfx/core/outline.h"
#include "vekgfx/core/outline/pen_width.h"
#include "vekplatform/math/rounding.h"

namespace {

constexpr uint32_t kLeastDashUnit = VekGfx::kHairlineWidth;
constexpr int32_t kLeastPieceLength = 100;
/// What the rounding of earlier pieces may have left over when the last dash of a run is recognised.
constexpr int64_t kRunEndSlack = 50;
/// Stretching shrinks the first dash to no less than this many pen widths or dash units.
constexpr int64_t kLeastEndDashWidths = 2;

/// One piece before it is fitted, and where it stands. Lengths are in document units.
struct Piece {
    int64_t length;
    int64_t firstDash;
    int64_t patternSpan;
    int64_t runLength;
    int64_t consumed;
    bool isDash;
    bool startsRun;
};

/// The two ends share a dash of `endDash`, and all between them is scaled.
int32_t FitBetweenEnds(const Piece& piece, int64_t endDash) {
    if (piece.startsRun)
        return vek::Round(0.5 * endDash);

    const int64_t rest = piece.runLength - piece.consumed;
    if (piece.isDash && (rest - kRunEndSlack) * 2 <= endDash)
        return vek::Saturate(rest + 1);

    const int64_t middle = piece.runLength - endDash;
    const int64_t unfitted = middle / piece.patternSpan * piece.patternSpan + piece.patternSpan - piece.firstDash;
    if (unfitted == 0)
        return vek::Saturate(piece.length);
    return vek::Round(static_cast<double>(middle) / unfitted * piece.length);
}

/// The scale at which the nearest whole number of repetitions, at least one, fills the run.
double StretchFactor(const Piece& piece) {
    int64_t repetitions = piece.runLength / piece.patternSpan;
    if (repetitions == 0 || static_cast<double>(piece.runLength % piece.patternSpan) / piece.patternSpan > 0.5)
        ++repetitions;
    return static_cast<double>(piece.runLength) / (repetitions * piece.patternSpan);
}

int32_t FitByStretching(const Piece& piece, const TOV_OUTLINE& outline) {
    int64_t leastEndDash = std::min(piece.firstDash, kLeastEndDashWidths * outline.width);
    if (outline.dashUnit != 0)
        leastEndDash = std::min(leastEndDash, kLeastEndDashWidths * outline.dashUnit);

    const double factor = StretchFactor(piece);
    if (vek::Round(piece.firstDash * factor) < leastEndDash)
        return FitBetweenEnds(piece, leastEndDash);
    return vek::Round(piece.length * factor * (piece.startsRun ? 0.5 : 1.0));
}

int32_t Fit(const Piece& piece, TOV_DASH_ADJUST adjust, const TOV_OUTLINE* outline) {
    if (piece.runLength != 0 && piece.patternSpan != 0) {
        if (adjust == TOV_DASH_ADJUST::FixedEnds)
            return FitBetweenEnds(piece, std::min(piece.firstDash, piece.runLength));
        if (adjust == TOV_DASH_ADJUST::Stretch)
            return FitByStretching(piece, *outline);
    }
    return vek::Saturate(piece.length);
}

}  // namespace

bool TOVDotDashWithZeroDot(const TOV_DOTDASHSPEC& pattern) {
    return std::ranges::count(pattern.Lengths(), 0u) != 0;
}

uint32_t TOVDotDashDotCount(const TOV_DOTDASHSPEC& pattern) {
    uint32_t sum = 0;
    for (const uint32_t length : pattern.Lengths())
        sum += std::max(length, 1u);
    return sum;
}

TOV_ENH_DOTDASHSPEC::TOV_ENH_DOTDASHSPEC() : m_fractions{0.5, 1.0}, m_patternLength(2) {}

TOV_ENH_DOTDASHSPEC::TOV_ENH_DOTDASHSPEC(const TOV_DOTDASHSPEC& pattern, uint32_t dashUnit, TOV_DASH_ADJUST adjust)
    : m_lengthType(dashUnit != 0 ? EDotDashLengthType::DocumentUnits : EDotDashLengthType::PenWidths),
      m_adjust(adjust) {
    double total = 0.0;
    m_fractions.reserve(pattern.Lengths().size());
    for (const uint32_t length : pattern.Lengths()) {
        if (static_cast<int32_t>(length) < 0)
            break;
        total += length;
        m_fractions.push_back(total);
    }
    if (total != 0.0) {
        for (double& end : m_fractions)
            end /= total;
    }
    m_patternLength = vek::Saturate(dashUnit != 0 ? total * std::max(dashUnit, kLeastDashUnit) : total);
}

int32_t TOV_ENH_DOTDASHSPEC::GetSegmentLength(int index, bool restart, bool /*openStart*/, bool /*openEnd*/,
                                              int32_t runLength, int32_t pathLength, const TOV_OUTLINE* outline) {
    const auto lengthOf = [&](double fraction) {
        switch (m_lengthType) {
            case EDotDashLengthType::PenWidths: return vek::Round(outline->width * fraction * m_patternLength);
            case EDotDashLengthType::RunLength: return vek::Round(runLength * fraction);
            case EDotDashLengthType::PathLength: return vek::Round(pathLength * fraction);
            case EDotDashLengthType::DocumentUnits: return vek::Round(m_patternLength * fraction);
        }
        return 0;
    };
    if (restart)
        m_consumed = 0;

    const double share = m_fractions[index] - (index > 0 ? m_fractions[index - 1] : 0.0);
    const Piece piece{.length = lengthOf(share),
                      .firstDash = lengthOf(m_fractions.front()),
                      .patternSpan = lengthOf(1.0),
                      .runLength = runLength,
                      .consumed = m_consumed,
                      .isDash = index % 2 == 0,
                      .startsRun = restart && index == 0};
    int32_t length = Fit(piece, m_adjust, outline);
    if (share != 0.0)
        length = std::max(length, kLeastPieceLength);
    m_consumed = vek::Saturate(piece.consumed + length);
    return length;
}

int32_t TOV_ENH_DOTDASHSPEC::GetMaxDashDotWhiteLength(int32_t runLength, int32_t pathLength,
                                                      const TOV_OUTLINE* outline) {
    int32_t longest = 0;
    for (int gap = 1; gap < GetSegmentCount(); gap += 2)
        longest = std::max(longest, GetSegmentLength(gap, false, false, false, runLength, pathLength, outline));
    return longest;
}
