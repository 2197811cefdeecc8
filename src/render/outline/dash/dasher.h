// The one walk that cuts a path into dashes, for thick, thin and variable strokes alike.
//
//     for (const vek::Subpath& subpath : vek::Subpaths(path)) {
//         dasher.BeginSubpath(subpath);
//         for (const vek::Segment& segment : subpath.segments())
//             dasher.Walk(segment, [&](const DashStretch& stretch) { ... });
//     }
#pragma once

#include <functional>
#include <optional>

#include "render/outline/dash/dash_runs.h"
#include "render/outline/piece/segments.h"

namespace VekGfx::stroke {

/// Whether the outline has a pattern of 1 to 10 lengths of which at least one is not 0.
bool HasDashPattern(const TOV_OUTLINE& outline);

/// As much of one dash as lies on one segment: from `from` over the corners between to `to`. A dot has no length.
struct DashStretch {
    /// The corners of the polyline that it passes.
    std::span<const tagPOINT> Corners() const { return polyline.subspan(firstLine + 1, lastLine - firstLine); }

    std::span<const tagPOINT> polyline;  ///< The whole segment. Line i runs from point i to point i + 1.
    size_t firstLine = 0;                ///< The line on which `from` lies.
    size_t lastLine = 0;                 ///< The line on which `to` lies.
    tagPOINT from{};
    tagPOINT to{};
    bool beginsDash = false;  ///< Otherwise the dash comes from the segment before.
    bool endsDash = false;    ///< Otherwise it is still going at the segment's end.
};

/// Whether some of the stretch lies in `rect`.
bool Touches(const DashStretch& stretch, const tagRECT& rect);

class Dasher {
public:
    using Sink = std::function<void(const DashStretch&)>;

    /// `dashUnit` is what plain lengths are multiples of. Each subpath is one dash when that is 0, when the pattern has
    /// no length, or when it is so fine that the path would have more than `mostLengths` dashes and gaps. Borrows its
    /// arguments.
    Dasher(DEVICE& device, const TOV_OUTLINE& outline, vek::PathView path, const Pen& pen, int curveLevel,
           int32_t dashUnit, double mostLengths);

    bool IsSolid() const { return m_solid; }

    /// Restarts the pattern.
    void BeginSubpath(const vek::Subpath& subpath);

    /// Hands the inked stretches of the next segment to `sink`, in order. A segment without length has none.
    void Walk(const vek::Segment& segment, const Sink& sink);

    /// Whether the last stretch reached the end of its segment without ending its dash.
    bool IsInking() const { return m_inking; }

private:
    bool InDash() const { return m_index % 2 == 0; }
    double PlainLength(size_t index) const;
    void Select(size_t index, bool restart);
    void EnterRunOf(size_t node);
    std::span<const tagPOINT> PolylineFor(const vek::Segment& segment);
    double LineLength(const vek::Segment& segment, std::span<const tagPOINT> polyline, size_t line) const;
    void CutLine(DashStretch& stretch, double length, const Sink& sink);
    void Emit(DashStretch& stretch, bool endsDash, const Sink& sink);

    DEVICE& m_device;
    const TOV_OUTLINE& m_outline;
    const Pen& m_pen;
    int m_curveLevel;
    double m_dashUnit;
    bool m_solid = true;

    /// Both only for adjusted dashes.
    std::optional<TOV_ENH_DOTDASHSPEC> m_fitted;
    DashRuns m_runs;
    size_t m_run = 0;

    size_t m_index = 0;
    double m_remaining = 0;  ///< Of the dash or gap `m_index`.
    bool m_inking = false;
    std::optional<size_t> m_openEndNode;
    CurvePoints m_flattened;
};

}  // namespace VekGfx::stroke
