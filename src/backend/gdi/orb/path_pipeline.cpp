// How a shape's path reaches the file: flattened or with curves, welded and hatched for plotters, and broken into
// pieces of a bounded size.
#include <algorithm>
#include <cmath>
#include <limits>

#include "backend/gdi/orb/writer.h"
#include "vekgfx/clip/accumulated_area.h"
#include "vekgfx/clip/break_up.h"
#include "vekgfx/clip/clip_object.h"
#include "vekgfx/clip/contour_weld.h"
#include "vekgfx/clip/subpaths.h"
#include "vekplatform/curve/bezier.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/curve/subpaths.h"
#include "vekplatform/math/rect.h"

namespace vek::orb {
namespace {

constexpr int kMaxFlatNodes = 8191;
constexpr int kMaxFlatInput = 8192;
constexpr int kMaxWeldInput = 6500;
constexpr int kSplitDepth = 24;
constexpr NODETYPE kFlatLine = 68;
// The flags that a curve's end node hands to the line node that replaces it.
constexpr NODETYPE kEndBits = kNodeJoint | kNodeClosed | kNodeContinuityMask;
// Below 254 document units, so the record emitter's division turns it into a width of 0.
constexpr int32_t kHairlineWidth = 5;

bool Same(const tagPOINT& a, const tagPOINT& b) {
    return a.x == b.x && a.y == b.y;
}

// Appends to a FlatPath that the caller owns, keeping points and types the same length. Curve
// halves a curve until each part is flat and passes the ends to Line, which removes the repeats
// where two parts meet.
class Flattener {
public:
    Flattener(FlatPath& out, int64_t tolerance) : m_out(out), m_tolerance(tolerance) {}

    /// Appends a line node, or hands the flags to the previous node when the point repeats it.
    void Line(const tagPOINT& p, NODETYPE type = kFlatLine) {
        if (!m_out.points.empty() && Same(m_out.points.back(), p)) {
            // The closed bit alone is carried over. Without it, a closing line that ends where the
            // path already stands would leave the subpath open.
            m_out.types.back() |= static_cast<NODETYPE>(type & kNodeClosed);
            return;
        }
        m_out.points.push_back(p);
        m_out.types.push_back(type);
    }
    // Repeated points are kept here, unlike in Line, because a start node also separates two
    // subpaths.
    void Move(const tagPOINT& p, NODETYPE type) {
        m_out.points.push_back(p);
        m_out.types.push_back(type);
    }
    /// False when the output grows past its limit.
    bool Curve(const TamMath::CubicBezier& c, int depth) {
        if (static_cast<int>(m_out.points.size()) > kMaxFlatNodes)
            return false;
        // The depth limit ends the halving even for a curve that does not pass the flatness test.
        // The start point is written too; it normally repeats the last node and is then dropped by
        // Line.
        if (depth >= kSplitDepth || IsFlat(c)) {
            Line(TamMath::ToPoint(c.p0));
            Line(TamMath::ToPoint(c.p3));
            return static_cast<int>(m_out.points.size()) <= kMaxFlatNodes;
        }
        const auto [left, right] = c.Split(0.5);
        // The left half goes first so that the nodes follow the direction of the curve. A false
        // from either half stops the recursion and makes Flatten fall back to chords.
        return Curve(left, depth + 1) && Curve(right, depth + 1);
    }

private:
    // Compares the squared distance from a control point to the chord with the squared tolerance.
    // The distance is taken to the foot of the perpendicular, or to p0 when that foot lies outside
    // the chord.
    bool Deviates(const TamMath::Vector2d& p0, const TamMath::Vector2d& p3, const TamMath::Vector2d& control) const {
        const TamMath::Vector2d chord = p3 - p0;
        const double length2 = chord.x * chord.x + chord.y * chord.y;
        TamMath::Vector2d foot = p0;
        // A chord of no length (a loop): the control points are measured from its start.
        if (std::abs(length2) > 2.220446049250313e-16) {
            const double t = ((control.x - p0.x) * chord.x + (control.y - p0.y) * chord.y) / length2;
            const TamMath::Vector2d onLine{p0.x + t * chord.x, p0.y + t * chord.y};
            // Beyond either end the distance runs to p0, even past p3. For a chord from (0, 0) to
            // (2540, 0) and a control point at (2794, 0), dx is 2794 / 254 = 11, and 121 is
            // compared with the tolerance.
            const bool within = onLine.x >= std::min(p0.x, p3.x) && onLine.x <= std::max(p0.x, p3.x) &&
                                onLine.y >= std::min(p0.y, p3.y) && onLine.y <= std::max(p0.y, p3.y);
            foot = within ? onLine : p0;
        }
        // The cast truncates to whole file units. With a tolerance of 1, a control point 500 units
        // off counts as 1 and passes, while one 508 units off gives 2 * 2 = 4 and splits the
        // curve.
        const auto dx = static_cast<int64_t>((control.x - foot.x) / 254);
        const auto dy = static_cast<int64_t>((control.y - foot.y) / 254);
        return dx * dx + dy * dy > m_tolerance;
    }
    bool IsFlat(const TamMath::CubicBezier& c) const {
        return !Deviates(c.p0, c.p3, c.p1) && !Deviates(c.p0, c.p3, c.p2);
    }

    FlatPath& m_out;
    int64_t m_tolerance;
};

/// Each curve replaced by its chord.
FlatPath Chords(const tagPOINT* points, const NODETYPE* types, int count) {
    FlatPath out;
    Flattener lines(out, 0);
    for (int i = 0; i < count; ++i) {
        const NODETYPE kind = NodeKind(types[i]);
        if (kind == kNodeStart)
            lines.Move(points[i], types[i]);
        else if (kind == kNodeLineEnd || kind == kNodeCurveEnd)
            lines.Line(points[i], static_cast<NODETYPE>(kFlatLine | (types[i] & kEndBits)));
    }
    return out;
}

bool FillCounts(const TOV_FILL* fill) {
    return fill && !fill->IsNone();
}

const TOV_FILL& SubstituteFill() {
    // Static, because ORBWritePath keeps a pointer to it while it writes the records.
    static const TOV_FILL fill(CLR_COLORSPEC::MakeCMYK(0, 0, 0, 50));
    return fill;
}

// Tells by fill type and settings whether the fill can be written as it is; ORBWritePath puts the
// substitute in place of one that cannot.
bool Writable(const ORBWriterSettings& s, const TOV_FILL& fill) {
    const auto type = static_cast<int>(fill.GetType());
    if ((type >= 3 && type <= 6) || type >= 12)
        return false;
    if (type == 7 || type == 8)
        return s.monoBitmapFills != 0;
    if (type >= 9 && type <= 11)
        return s.patternFills != 0;
    // Type 2 is refused in just one combination: plotter output with the global weld and no
    // hatching.
    if (type == 2)
        return !(s.fillAsOutline && s.globalWeld && s.hatchMode == 0);
    return true;
}

// Travels through the break-up functions as their untyped user pointer. It lives on the stack of
// ORBWritePath, so a callback may use it only during that call. With `whole` set, a fill piece
// goes out as one path, otherwise subpath by subpath.
struct PieceContext {
    ORBWriterState* state;
    const TOV_FILL* fill;
    const TOV_OUTLINE* outline;
    bool whole;
};

// Turns the 1 or -1 of ORBApiPolyCurve into 1 or 0. The colours come from the state, so
// state.colors must be set before any break-up starts.
int WriteOutlinePiece(tagPOINT* points, NODETYPE* types, int count, void* user, void*) {
    auto& c = *static_cast<PieceContext*>(user);
    return ORBApiPolyCurve(*c.state, count, points, types, nullptr, c.outline, *c.state->colors) == 1;
}

int WriteFillPiece(tagPOINT* points, NODETYPE* types, int count, void* user, void*) {
    auto& c = *static_cast<PieceContext*>(user);
    // A piece with fewer than three nodes encloses no area, so it is skipped and counts as
    // written.
    if (c.whole)
        return count < 3 || ORBApiPolyCurve(*c.state, count, points, types, c.fill, nullptr, *c.state->colors) == 1;
    // Each subpath runs from one start node up to the next and becomes a path of its own, because
    // the file may not hold compound fills here.
    for (int first = 0; first < count;) {
        int end = first + 1;
        while (end < count && !IsStart(types[end]))
            ++end;
        if (end - first >= 3 && ORBApiPolyCurve(*c.state, end - first, points + first, types + first, c.fill, nullptr,
                                                *c.state->colors) != 1)
            return 0;
        first = end;
    }
    return 1;
}

// The middle stage for bands: the clipper hands over one band's shape, and this breaks it into
// pieces of at most `limit` nodes for WriteFillPiece. The limit arrives as the callback's second
// pointer, the context as its first.
int BreakUpFillPiece(tagPOINT* points, NODETYPE* types, int count, void* user, void* limit) {
    return CLPBreakUpFill(points, types, count, *static_cast<int*>(limit), WriteFillPiece, user, nullptr);
}

/// Cuts a compound fill into vertical bands between its overlapping subpaths, and breaks each band up.
bool BandBreakUp(const tagPOINT* points, const NODETYPE* types, int count, int limit, PieceContext& context) {
    std::vector<tagRECT> boxes;
    for (int first = 0; first < count;) {
        int end = first + 1;
        while (end < count && !IsStart(types[end]))
            ++end;
        if (end - first >= 2 && IsClosed(types[end - 1])) {
            tagRECT box = VekCrv::GetTightBBox({points + first, types + first, static_cast<size_t>(end - first)});
            std::swap(box.top, box.bottom);
            // Boxes without width or height cannot overlap another with an area, so they would add
            // no cut.
            if (box.right != box.left && box.top != box.bottom)
                boxes.push_back(box);
        }
        first = end;
    }
    // With one box at most there is no overlap to separate, and the plain break-up is enough.
    if (boxes.size() <= 1)
        return CLPBreakUpFill(points, types, count, limit, WriteFillPiece, &context, nullptr) != 0;
    std::vector<int32_t> cuts;
    int32_t least = std::numeric_limits<int32_t>::max();
    int32_t most = std::numeric_limits<int32_t>::min();
    for (size_t i = 0; i < boxes.size(); ++i) {
        least = std::min(least, boxes[i].left);
        most = std::max(most, boxes[i].right);
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            const int32_t left = std::max(boxes[i].left, boxes[j].left);
            const int32_t right = std::min(boxes[i].right, boxes[j].right);
            // Taking the minimum and maximum of both edges makes the vertical test independent of
            // which edge counts as top.
            const int32_t low =
                std::max(std::min(boxes[i].top, boxes[i].bottom), std::min(boxes[j].top, boxes[j].bottom));
            const int32_t high =
                std::min(std::max(boxes[i].top, boxes[i].bottom), std::max(boxes[j].top, boxes[j].bottom));
            if (left >= right || low >= high)
                continue;
            // An overlap that an earlier cut already crosses needs no second one. Boxes 0 to 100
            // and 60 to 200 overlap from 60 to 100 and give a cut at 80; a later overlap from 70
            // to 90 contains 80 and adds nothing.
            const bool known = std::ranges::any_of(cuts, [&](int32_t c) { return c > left && c < right; });
            if (!known)
                cuts.push_back(static_cast<int32_t>((int64_t{left} + right) / 2));
        }
    }
    // The outer cuts lie 32 units beyond the boxes, so that no edge of a shape falls on the border
    // of the outermost bands.
    cuts.push_back(least - 32);
    cuts.push_back(most + 32);
    // Descending order makes cuts[i + 1] the left edge and cuts[i] the right edge of a band. Cuts
    // at 232, 80 and -32 give the bands 80 to 232 and then -32 to 80.
    std::ranges::sort(cuts, std::greater<>());
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        const CLPClipShape band = CLPClipShape::OfBand(cuts[i + 1], cuts[i], CLPClipShape::Axis::Vertical);
        if (!CLPClipObject(points, types, count, &band, BreakUpFillPiece, &context, &limit))
            return false;
    }
    return true;
}

int ORBWritePlotterPath(ORBWriterState& state, int count, const tagPOINT* points, const NODETYPE* types,
                        const TOV_FILL* fill, const TOV_OUTLINE* outline, const ColorSystem::ColorContext& colors);

// Replaces a uniform fill by line segments in its colour, all in one group. Other fills write
// nothing and count as success, so callers need not test the type first.
int Hatch(ORBWriterState& state, int count, const tagPOINT* points, const NODETYPE* types, const TOV_FILL* fill,
          const ColorSystem::ColorContext& colors) {
    if (!fill || fill->GetType() != TovFillType::Uniform)
        return 1;
    const ORBWriterSettings& s = state.settings;
    TOV_OUTLINE hatchOutline(fill->GetUniform().color, kHairlineWidth);
    if (ORBApiBeginGroup(state) != 1)
        return -1;
    std::vector<int32_t> angles;
    // A mode outside 1 to 3 leaves the list empty, and the group is then written without lines.
    if (s.hatchMode == 1)
        angles = {s.hatchAngle1};
    else if (s.hatchMode == 2)
        angles = {s.hatchAngle1, s.hatchAngle2};
    else if (s.hatchMode == 3)
        angles = {0};
    static constexpr NODETYPE kSegment[2] = {5, 69};
    for (int32_t angle : angles) {
        // The spacing setting is in file units and is multiplied into document units. A setting of
        // 0 yields no segments, because HatchSegments refuses anything below 254.
        for (const auto& [a, b] : HatchSegments(points, types, count, angle, int32_t{s.hatchSpacing} * 254)) {
            const tagPOINT segment[2] = {a, b};
            if (ORBWritePath(state, 2, segment, kSegment, nullptr, &hatchOutline, colors) != 1)
                return -1;
        }
    }
    return ORBApiEndGroup(state) == 1 ? 1 : -1;
}

// Welds the same shape against the global path twice: the first result is written as a path, the
// second is used for hatching. Both share the output buffers, so the first must be written before
// the second call overwrites it.
int GlobalWeld(ORBWriterState& state, int count, const tagPOINT* points, const NODETYPE* types, const TOV_FILL* fill,
               const TOV_OUTLINE* outline, const ColorSystem::ColorContext& colors) {
    std::vector<tagPOINT> outPoints(kWeldCapacity);
    std::vector<NODETYPE> outTypes(kWeldCapacity);
    int n = 0;
    if (!CLPWeldIntoGlobalPath(points, types, count, outPoints.data(), outTypes.data(), &n, 0, 0))
        return -1;
    if (n > 1 && ORBWritePath(state, n, outPoints.data(), outTypes.data(), fill, outline, colors) != 1)
        return -1;
    const bool filled = FillCounts(fill);
    // The shape is accumulated only when it is filled and its nodes still fit beside those already
    // in the global path.
    const bool accumulate = filled && CLPGetGlobalPathCount() + count <= kWeldCapacity;
    int m = 0;
    if (!CLPWeldIntoGlobalPath(points, types, count, outPoints.data(), outTypes.data(), &m, accumulate ? 1 : 0, 1))
        return -1;
    if (filled && state.settings.hatchMode != 0 && m > 1)
        return Hatch(state, m, outPoints.data(), outTypes.data(), fill, colors);
    return 1;
}

// Runs the plotter steps in order: the shape's own weld, then either the global weld or the
// hatching, then the path itself. Without fillAsOutline none of them applies and the path goes
// straight to ORBWritePath.
int ORBWritePlotterPath(ORBWriterState& state, int count, const tagPOINT* points, const NODETYPE* types,
                        const TOV_FILL* fill, const TOV_OUTLINE* outline, const ColorSystem::ColorContext& colors) {
    const ORBWriterSettings& s = state.settings;
    if (!s.fillAsOutline)
        return ORBWritePath(state, count, points, types, fill, outline, colors);
    // Declared outside the weld block because points and types may refer to these buffers until
    // the function returns.
    std::vector<tagPOINT> welded;
    std::vector<NODETYPE> weldedTypes;
    if (s.weld) {
        if (count > kMaxWeldInput)
            return -1;
        welded.resize(kWeldCapacity);
        weldedTypes.resize(kWeldCapacity);
        int n = 0;
        uint32_t changed = 0;
        // Loops where a contour turns back on itself are dropped, and holes turn against their outline.
        if (!CLPOldWeld(points, types, count, welded.data(), weldedTypes.data(), &n, /*dropTwists=*/1,
                        /*keepWinding=*/0, &changed))
            return -1;
        // The welded path is taken over only when the weld changed something and left at least two
        // nodes; otherwise the caller's path stays in use.
        if (changed && n > 1) {
            points = welded.data();
            types = weldedTypes.data();
            count = n;
        }
    }
    if (s.globalWeld)
        return GlobalWeld(state, count, points, types, fill, outline, colors);
    if (s.hatchMode != 0) {
        if (Hatch(state, count, points, types, fill, colors) != 1)
            return -1;
        // Without an outline of its own the shape ends with its hatching. Going on to ORBWritePath
        // would add the hairline that it gives to filled shapes without an outline.
        if (outline && outline->GetType() != kOutlineNone)
            return ORBWritePath(state, count, points, types, fill, outline, colors);
        return 1;
    }
    return ORBWritePath(state, count, points, types, fill, outline, colors);
}

}  // namespace

int DropTrailingMoves(const NODETYPE* types, int count) {
    while (count > 0 && IsStart(types[count - 1])) {
        // A closed start node stays when the node before it is not closed. Further start nodes in
        // front of it are then kept as well, because the loop ends here.
        if (IsClosed(types[count - 1]) && count >= 2 && !IsClosed(types[count - 2]))
            break;
        --count;
    }
    return count;
}

FlatPath Flatten(const tagPOINT* points, const NODETYPE* types, int count, int tolerance) {
    if (count > kMaxFlatInput)
        return Chords(points, types, count);
    FlatPath out;
    out.points.reserve(static_cast<size_t>(count));
    out.types.reserve(static_cast<size_t>(count));
    // Squared in 64 bits to avoid overflow, and at least 1, so that a tolerance of 0 does not
    // split curves over a single file unit.
    const int64_t t = std::max<int64_t>(int64_t{tolerance} * tolerance, 1);
    Flattener flat(out, t);
    int controls = 0;
    for (int i = 0; i < count; ++i) {
        const NODETYPE kind = NodeKind(types[i]);
        if (kind == kNodeControl) {
            ++controls;
            continue;
        }
        if (kind == kNodeStart) {
            flat.Move(points[i], types[i]);
        } else if (kind == kNodeLineEnd) {
            flat.Line(points[i], types[i]);
        } else if (controls == 2 && i >= 3) {
            // A curve takes the node before it, two control nodes and its end, hence points + i -
            // 3. An end node without exactly two control nodes before it is left out. Too many
            // output nodes discard the result so far in favour of chords.
            if (!flat.Curve(TamMath::CubicBezier(points + i - 3), 0))
                return Chords(points, types, count);
            // The pieces carry the plain line type, so the last one takes over the joint, closed
            // and continuity bits of the original end node.
            out.types.back() = static_cast<NODETYPE>((out.types.back() & ~kEndBits) | (types[i] & kEndBits));
        }
        controls = 0;
    }
    return out;
}

// Turns the path by minus the angle so that the hatch lines become horizontal, intersects each
// line with the closed subpaths, and turns the segments back. All nodes count as corners, so
// curves must be flattened beforehand.
std::vector<std::pair<tagPOINT, tagPOINT>> HatchSegments(const tagPOINT* points, const NODETYPE* types, int count,
                                                         int32_t angle, int32_t spacing) {
    std::vector<std::pair<tagPOINT, tagPOINT>> segments;
    // The lower bound on the spacing also ensures that the loop over y moves downwards and ends.
    if (spacing < 254 || count < 2)
        return segments;
    // Tenths of a degree: 450 becomes 45 degrees, or about 0.785 radians.
    const double radians = angle / 10.0 * 3.14159265358979323846 / 180.0;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    auto turn = [](double x, double y, double cs, double sn) {
        return TamMath::Vector2d{x * cs - y * sn, x * sn + y * cs};
    };
    std::vector<TamMath::Vector2d> p(static_cast<size_t>(count));
    double low = std::numeric_limits<double>::max();
    double high = std::numeric_limits<double>::lowest();
    for (int i = 0; i < count; ++i) {
        p[i] =
            angle ? turn(points[i].x, points[i].y, c, -s) : TamMath::Vector2d{double(points[i].x), double(points[i].y)};
        low = std::min(low, p[i].y);
        high = std::max(high, p[i].y);
    }
    // The closed subpaths, as runs of nodes.
    std::vector<std::pair<int, int>> rings;
    for (int first = 0; first < count;) {
        int end = first + 1;
        while (end < count && !IsStart(types[end]))
            ++end;
        if (end - first >= 2 && IsClosed(types[end - 1]))
            rings.emplace_back(first, end);
        first = end;
    }
    std::vector<double> xs;
    bool reverse = false;
    // NOLINTNEXTLINE(clang-analyzer-security.FloatLoopCounter): the lines lie where these steps put them
    for (double y = high - spacing; y > low; y -= spacing, reverse = !reverse) {
        xs.clear();
        for (const auto& [first, end] : rings) {
            for (int i = first; i < end; ++i) {
                const TamMath::Vector2d& a = p[i];
                const TamMath::Vector2d& b = p[i + 1 < end ? i + 1 : first];
                // The half-open test counts a corner that lies on the line once: of the edges 0 to
                // 10 and 10 to 20 only the second crosses y = 10. Level edges never pass it, so
                // the division below has no zero divisor.
                if ((a.y > y) != (b.y > y))
                    xs.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
            }
        }
        std::ranges::sort(xs);
        // Every other line runs the opposite way, so the pen can go on near the end of the line
        // before.
        if (reverse)
            std::ranges::reverse(xs);
        // Crossings of all rings are paired together, which leaves holes free. A square from 0 to
        // 100 with a hole from 40 to 60 gives 0 to 40 and 60 to 100.
        for (size_t i = 0; i + 1 < xs.size(); i += 2) {
            auto back = [&](double x) {
                const TamMath::Vector2d q = angle ? turn(x, y, c, s) : TamMath::Vector2d{x, y};
                return tagPOINT{static_cast<int32_t>(std::lround(q.x)), static_cast<int32_t>(std::lround(q.y))};
            };
            segments.emplace_back(back(xs[i]), back(xs[i + 1]));
        }
    }
    return segments;
}

int ORBWriteShapePath(ORBWriterState& state, int count, const tagPOINT* points, const NODETYPE* types,
                      const TOV_FILL* fill, const TOV_OUTLINE* outline, const ColorSystem::ColorContext& colors) {
    count = DropTrailingMoves(types, count);
    // With curves allowed the path is written as it is. Welding and hatching follow only after
    // flattening, since they are reached through ORBWritePlotterPath.
    if (state.settings.curves)
        return ORBWritePath(state, count, points, types, fill, outline, colors);
    const FlatPath flat = Flatten(points, types, count, state.settings.flatness);
    return ORBWritePlotterPath(state, static_cast<int>(flat.points.size()), flat.points.data(), flat.types.data(), fill,
                               outline, colors);
}

// Writes a path as one record when the settings and its size allow it, otherwise as groups of
// pieces. The fill is settled first, then the outline, then whether open subpaths must be closed,
// because the choice of route depends on all three.
int ORBWritePath(ORBWriterState& state, int count, const tagPOINT* points, const NODETYPE* types, const TOV_FILL* fill,
                 const TOV_OUTLINE* outline, const ColorSystem::ColorContext& colors) {
    const ORBWriterSettings& s = state.settings;
    state.fillSubstituted = fill && !Writable(s, *fill);
    if (state.fillSubstituted)
        fill = &SubstituteFill();
    const int closedCount =
        static_cast<int>(std::count_if(types, types + count, [](NODETYPE t) { return IsClosed(t); }));
    const bool hasOpen = CLPContainsOpenSubpath(types, count) != 0;
    bool outlineDrawn = TOVOutlineDraws(outline);
    bool behind = outlineDrawn && outline->IsType(kOutlineBehindFill);
    bool filled = FillCounts(fill);
    // Declared at function level because `outline` may point to it until the end of the call.
    TOV_OUTLINE hairline;
    if (s.fillAsOutline) {
        // Plotter output drops the fill itself. A filled shape without an outline would then
        // vanish, so it gets a hairline instead.
        behind = false;
        if (!outlineDrawn && filled) {
            hairline = HairlineOutline(fill);
            outline = &hairline;
            outlineDrawn = true;
        }
        fill = nullptr;
        filled = false;
    }
    const bool mixed = hasOpen && closedCount > 0;
    std::vector<tagPOINT> closedPoints;
    std::vector<NODETYPE> closedTypes;
    // Closing may add nodes, so the buffers hold twice the count. From here on, points, types and
    // count describe the closed copy, which the outline uses too.
    if (mixed && filled) {
        closedPoints.resize(static_cast<size_t>(count) * 2);
        closedTypes.resize(static_cast<size_t>(count) * 2);
        count = VekCrv::CloseOpenSubpaths({points, types, static_cast<size_t>(count)}, closedPoints.data(),
                                          closedTypes.data());
        points = closedPoints.data();
        types = closedTypes.data();
    }
    // Halves the number of closed nodes, rounding up: two give one ring and four give two.
    const int rings = (closedCount + 1) / 2;
    const int limit = s.maxPoints > 0 ? s.maxPoints : std::numeric_limits<int>::max();
    if ((s.compoundFills || rings == 1) && count <= limit && !mixed) {
        bool outlineWritten = false;
        // The outline goes out first as a record of its own, and the fill record that follows then
        // carries no outline.
        if (s.outlineBehindFirst && outlineDrawn && behind) {
            if (ORBApiPolyCurve(state, count, points, types, nullptr, outline, colors) != 1)
                return -1;
            outlineWritten = true;
        }
        if (filled || (outlineDrawn && !outlineWritten))
            return ORBApiPolyCurve(state, count, points, types, fill, outlineWritten ? nullptr : outline, colors);
        return 1;
    }

    // Must be set before the break-up calls, whose callbacks read it. The pointer is meant for the
    // duration of this call.
    state.colors = &colors;
    PieceContext context{&state, fill, outline, s.compoundFills != 0};
    auto outlinePieces = [&] {
        return ORBApiBeginGroup(state) == 1 &&
               CLPBreakUpOutline(points, types, count, limit, outline, WriteOutlinePiece, &context, nullptr) &&
               ORBApiEndGroup(state) == 1;
    };
    if (ORBApiBeginGroup(state) != 1)
        return -1;
    // The order of the records is the stacking order: an outline behind the fill comes before it,
    // any other after it.
    if (outlineDrawn && behind && !outlinePieces())
        return -1;
    if (filled) {
        if (ORBApiBeginGroup(state) != 1)
            return -1;
        // Compound fills and single rings can be broken up directly. Several rings without
        // compound fills go through bands, which cut overlapping subpaths apart so that each piece
        // can be filled alone.
        const bool pieces = s.compoundFills || rings <= 1
                                ? CLPBreakUpFill(points, types, count, limit, WriteFillPiece, &context, nullptr) != 0
                                : BandBreakUp(points, types, count, limit, context);
        if (!pieces || ORBApiEndGroup(state) != 1)
            return -1;
    }
    if (outlineDrawn && !behind && !outlinePieces())
        return -1;
    return ORBApiEndGroup(state) == 1 ? 1 : -1;
}

}  // namespace vek::orb
