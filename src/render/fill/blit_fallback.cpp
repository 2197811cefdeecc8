// Stretching for printer drivers that refuse large or odd blits.
#include "render/fill/blit_fallback.h"

#include <array>
#include <cmath>

#include "vekgfx/core/drawing_utilities.h"
#include "vekplatform/dc/cgi.h"

namespace VekGfx {
namespace {

// A blit along one axis.
struct Stretch {
    // Places and lengths are in the units of the side's own context, and a negative length runs
    // backwards from its start.
    int32_t to;
    int32_t toLength;
    int32_t from;
    int32_t fromLength;

    bool IsEmpty() const { return toLength == 0 || fromLength == 0; }
};

// Both sides of a blit together. `Across` and `Down` take it apart by axis so that trimming and
// halving need to handle one axis only, and `Of` puts the results together again.
struct Blit {
    static Blit Of(const Stretch& across, const Stretch& down) {
        return {{across.to, down.to, across.toLength, down.toLength},
                {across.from, down.from, across.fromLength, down.fromLength}};
    }
    Stretch Across() const { return {to.x, to.width, from.x, from.width}; }
    Stretch Down() const { return {to.y, to.height, from.y, from.height}; }
    bool IsEmpty() const { return Across().IsEmpty() || Down().IsEmpty(); }

    bool Run(__CGIDC* dc, const __CGIDC* source, uint32_t operation) const {
        return CgiStretchBlt(dc, to.x, to.y, to.width, to.height, source, from.x, from.y, from.width, from.height,
                             operation);
    }

    friend bool operator==(const Blit&, const Blit&) = default;

    BlitArea to;
    BlitArea from;
};

// Adds in 64 bits and clamps to 32, so an edge near the end of the range sticks there and doesn't
// wrap to the other side.
int32_t Sum(int64_t a, int64_t b) {
    return vek::Saturate(a + b);
}

tagRECT EdgesOf(const BlitArea& area) {
    return {area.x, area.y, Sum(area.x, area.width), Sum(area.y, area.height)};
}

// The whole source pixels that reach the destination between `low` and `high`, and where they land.
Stretch Trimmed(const Stretch& whole, int32_t low, int32_t high) {
    // Offsets count from `whole.from`. Both lengths serve as divisors, here and in `landing`, so
    // an empty stretch must be turned away before this is called.
    const auto sourceAt = [&](double edge) { return (edge - whole.to) * whole.fromLength / whole.toLength; };
    const auto landing = [&](double offset) {
        return vek::Saturate(offset * whole.toLength / whole.fromLength + whole.to);
    };
    // Rounding goes outwards, so a source pixel that shows in part is kept whole. On a mirrored
    // axis the offsets fall as the destination rises, so floor and ceil change places. Stretching
    // 50 pixels from 10 onto 200 units from 100, with 150 to 200 visible, gives offsets 12.5 and
    // 25. Pixels 12 to 25 are kept: 13 from 22, landing on 52 units from 148.
    const bool rising = sourceAt(low) <= sourceAt(high);
    const double first = rising ? std::floor(sourceAt(low)) : std::ceil(sourceAt(low));
    const double last = rising ? std::ceil(sourceAt(high)) : std::floor(sourceAt(high));
    return {landing(first), Sum(landing(last), -int64_t{landing(first)}), vek::Saturate(whole.from + first),
            vek::Saturate(last - first)};
}

// With `sameSource` only the destination is split.
std::array<Stretch, 2> Halves(const Stretch& whole, bool sameSource) {
    // The division drops the remainder, and the second half takes what is left. Five source pixels
    // on 100 units become 2 on 40 and 3 on 60. A single source pixel gives an empty first half and
    // a second half equal to the whole.
    const int32_t fromHalf = whole.fromLength / 2;
    const int32_t toHalf =
        sameSource ? whole.toLength / 2 : vek::Round(static_cast<double>(fromHalf) * whole.toLength / whole.fromLength);
    return {{{whole.to, toHalf, whole.from, sameSource ? whole.fromLength : fromHalf},
             {Sum(whole.to, toHalf), whole.toLength - toHalf, Sum(whole.from, fromHalf), whole.fromLength - fromHalf}}};
}

// Makes a context count in pixels for a scope, and takes `area` along.
class ScopedPixelUnits {
public:
    ScopedPixelUnits(__CGIDC* dc, BlitArea& area) : m_dc(dc), m_needed(dc->mapMode != MM_TEXT) {
        // A context already in MM_TEXT is left alone, origins included, and its area stays valid
        // as it is. A level of zero then means that nothing has to be restored.
        m_level = m_needed ? CgiSaveDC(dc) : 0;
        if (m_level == 0)
            return;
        // The corners must be converted while the old mapping still holds. An axis that changes
        // direction gives the area a negative extent, which keeps the mirroring.
        tagRECT edges = EdgesOf(area);
        CgiLPtoDP(dc, edges);
        area = {edges.left, edges.top, Sum(edges.right, -int64_t{edges.left}), Sum(edges.bottom, -int64_t{edges.top})};
        CgiSetMapMode(dc, MM_TEXT);
        CgiSetViewportOrg(dc, 0, 0);
        CgiSetWindowOrg(dc, 0, 0);
    }
    ScopedPixelUnits(const ScopedPixelUnits&) = delete;
    ScopedPixelUnits& operator=(const ScopedPixelUnits&) = delete;
    ~ScopedPixelUnits() {
        if (m_level != 0)
            CgiRestoreDC(m_dc, m_level);
    }

    // Level zero also stands for a context that needed no change, so `m_needed` has to tell the
    // two apart. After a failure the area is still in the old units and must not be drawn with.
    bool failed() const { return m_needed && m_level == 0; }

private:
    __CGIDC* m_dc;
    bool m_needed;
    int m_level;
};

}  // namespace

bool StretchBltOneRow(__CGIDC* dc, const BlitArea& to, __CGIDC* source, int32_t sourceX, int32_t sourceY,
                      int32_t sourceWidth, uint32_t operation) {
    const Blit whole{to, {sourceX, sourceY, sourceWidth, 1}};
    if (whole.Run(dc, source, operation))
        return true;
    // An empty blit has to leave here, because `Trimmed` divides by the lengths.
    tagRECT visible{};
    if (!source || whole.IsEmpty() || CgiGetClipBox(dc, visible) == 0)
        return false;
    // A destination wholly outside the clip box counts as drawn. Otherwise `visible` now holds
    // just the overlap, still in logical units.
    if (const tagRECT edges = EdgesOf(to); !TOVIntersectRects(&edges, &visible, &visible))
        return true;

    Blit trimmed = Blit::Of(Trimmed(whole.Across(), visible.left, visible.right),
                            Trimmed(whole.Down(), visible.top, visible.bottom));
    if (trimmed.IsEmpty() || trimmed.Run(dc, source, operation))
        return true;

    // From here on the cuts fall on whole pixels. Each scope rewrites its half of `trimmed`, and
    // both stay in force until the quadrants are done.
    const ScopedPixelUnits destinationPixels(dc, trimmed.to);
    const ScopedPixelUnits sourcePixels(source, trimmed.from);
    return !destinationPixels.failed() && !sourcePixels.failed() &&
           StretchBltQuadrants(dc, trimmed.to, source, trimmed.from, operation);
}

bool StretchBltQuadrants(__CGIDC* dc, const BlitArea& to, const __CGIDC* source, const BlitArea& from,
                         uint32_t operation) {
    const Blit whole{to, from};
    if (whole.IsEmpty())
        return false;
    // With one source pixel or less each way there is nothing left to cut in the source, so the
    // destination is cut and each part repeats that pixel.
    const bool onePixel = from.width / 2 == 0 && from.height / 2 == 0;
    for (const Stretch& down : Halves(whole.Down(), onePixel)) {
        for (const Stretch& across : Halves(whole.Across(), onePixel)) {
            const Blit quadrant = Blit::Of(across, down);
            // Empty parts come from an axis with one source pixel, or from source pixels whose
            // share of the destination rounds to nothing.
            if (quadrant.IsEmpty())
                continue;
            // Ends the recursion. One pixel onto one pixel halves into nothing and itself, and
            // would otherwise be tried forever. Quadrants drawn before the failure stay on the
            // device.
            if (quadrant == whole)
                return false;
            if (!quadrant.Run(dc, source, operation) &&
                !StretchBltQuadrants(dc, quadrant.to, source, quadrant.from, operation))
                return false;
        }
    }
    return true;
}

}  // namespace VekGfx
