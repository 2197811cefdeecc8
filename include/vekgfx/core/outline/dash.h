// Dash patterns: the lengths that an outline holds, and the form that fits them to a path piece by piece.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "vekgfx/export.h"

struct TOV_OUTLINE;

struct TOV_DOTDASHSPEC {
    static constexpr uint16_t kMaxLengths = 10;

    /// The lengths in use, whatever the count claims.
    std::span<const uint32_t> Lengths() const { return {lengths.data(), count < kMaxLengths ? count : kMaxLengths}; }

    uint16_t count = 0;
    uint16_t reserved = 0;  ///< Stored and compared as it is.
    /// Dashes at even indices, gaps at odd ones, in pen widths or in the outline's dash unit. A dash of 0 is a dot.
    std::array<uint32_t, kMaxLengths> lengths{};
};

/// How a pattern is fitted to each run of a path. Both fittings start the run with half a dash.
enum class TOV_DASH_ADJUST : uint32_t {
    None = 0,
    Stretch = 1,    ///< The pattern is scaled to whole repetitions.
    FixedEnds = 2,  ///< The first dash keeps its length, split over the two ends; the rest is scaled.
};

/// Whether a length in use is 0.
VEKGFX_API bool TOVDotDashWithZeroDot(const TOV_DOTDASHSPEC& pattern);

/// The sum of the lengths in use, where a 0 counts as 1.
VEKGFX_API uint32_t TOVDotDashDotCount(const TOV_DOTDASHSPEC& pattern);

/// A pattern as fractions of its span, which hands out the lengths of dashes and gaps along one run after another.
class VEKGFX_API TOV_ENH_DOTDASHSPEC {
public:
    /// What the whole pattern spans.
    enum class EDotDashLengthType : uint32_t {
        PenWidths = 0,      ///< The pattern length times the outline's width.
        RunLength = 1,      ///< The run.
        PathLength = 2,     ///< The whole path.
        DocumentUnits = 3,  ///< The pattern length itself.
    };

    /// A dash and a gap of one pen width each.
    TOV_ENH_DOTDASHSPEC();
    /// Takes the lengths up to the first that is negative as a signed number. A `dashUnit` of 0 means the pen width;
    /// any other counts as at least 762.
    TOV_ENH_DOTDASHSPEC(const TOV_DOTDASHSPEC& pattern, uint32_t dashUnit, TOV_DASH_ADJUST adjust);

    int GetSegmentCount() const { return static_cast<int>(m_fractions.size()); }
    EDotDashLengthType GetLengthType() const { return m_lengthType; }
    /// Whether the lengths depend on the run.
    bool IsDashAdjustOnCurveSegment() const {
        return m_adjust != TOV_DASH_ADJUST::None || m_lengthType == EDotDashLengthType::RunLength;
    }

    /// The length of piece `index` (below GetSegmentCount) in document units; at least 100 unless it is a dot.
    /// `restart` begins a new run; each call counts its piece as used up. The two flags of the run's ends are not read.
    int32_t GetSegmentLength(int index, bool restart, bool openStart, bool openEnd, int32_t runLength,
                             int32_t pathLength, const TOV_OUTLINE* outline);
    /// The longest gap, each being asked for as above; 0 when there is none.
    int32_t GetMaxDashDotWhiteLength(int32_t runLength, int32_t pathLength, const TOV_OUTLINE* outline);

private:
    std::vector<double> m_fractions;  ///< Where each piece ends.
    EDotDashLengthType m_lengthType = EDotDashLengthType::PenWidths;
    int32_t m_patternLength = 0;
    TOV_DASH_ADJUST m_adjust = TOV_DASH_ADJUST::None;
    int32_t m_consumed = 0;  ///< Of the present run.
};
