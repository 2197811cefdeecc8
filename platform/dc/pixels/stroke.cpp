// Pens on a bitmap. A thin line is stepped pixel by pixel; a wide one is outlined by Skia and filled.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <ranges>
#include <utility>
#include <vector>

#include "dc/pixels/painter.h"
#include "dc/pixels/pixel_target.h"
#include "include/core/SkContourMeasure.h"
#include "include/core/SkPaint.h"
#include "include/core/SkPath.h"
#include "include/core/SkPathBuilder.h"
#include "include/core/SkPathUtils.h"
#include "vekplatform/dc/skia_utility.h"
#include "vekplatform/math/device_rect.h"

namespace vek::dc {
namespace {

using TamMath::Vector2d;

/// How many times a curve that comes near the pixels is halved to find where.
constexpr int kCurveHalvings = 20;
/// How many pieces a curve's measure adds up, at most, as far as its rounding goes.
constexpr size_t kMeasuredPiecesOfACurve = 64;

/// The longest mitre drawn, in widths of the pen, whatever the limit asks; beyond it a join is bevelled.
constexpr float kLongestMiter = 1000;

float DrawnMiterLimit(const State& state) {
    return std::min(state.miterLimit, kLongestMiter);
}

/// The most dashes that widening a path makes. Beyond them only what lies near the device is widened, and beyond them
/// there the pen widens solid.
constexpr double kMostWidenedDashes = 1 << 16;
/// The most points of a widened outline: fewer dashes of a wide pen with round ends can still come to millions. Beyond
/// them only what lies near the device is widened, dashed and then solid; an outline that holds more even so is
/// refused.
constexpr size_t kMostWidenedPoints = 1 << 20;

/// A unit is a pen's width, or three pixels of a thin line.
constexpr int64_t kThinDashUnit = 3;

/// One character a unit, '-' where the pen is down; empty for a solid line.
std::string_view DashesOf(const Pen& pen) {
    switch (pen.pattern()) {
        case PS_DASH: return "------  ";
        case PS_DOT:
        case PS_ALTERNATE: return "- ";
        case PS_DASHDOT: return "---  -  ";
        case PS_DASHDOTDOT: return "--- - - ";
        default: return {};
    }
}

class ThinLines {
public:
    ThinLines(const State& state, Bitmap& pixels)
        : m_box(VisibleBox(state, pixels)),
          m_dashes(DashesOf(*state.pen)),
          m_dashUnit(state.pen->pattern() == PS_ALTERNATE ? 1 : kThinDashUnit),
          m_paintsGaps(state.backgroundMode == OPAQUE && state.pen->type == OBJ_PEN),
          m_pen(state, pixels, Ink(state.pen->record.lopnColor, pixels), state.mixMode),
          m_gaps(state, pixels, Ink(state.backgroundColor, pixels), state.mixMode) {}

    void Draw(std::span<const Vector2d> points) {
        m_travelled = 0;
        for (size_t i = 1; i < points.size(); ++i)
            DrawLine(TamMath::ToPoint(points[i - 1]), TamMath::ToPoint(points[i]));
    }

private:
    void DrawLine(tagPOINT from, tagPOINT to) {
        const int64_t dx = int64_t{to.x} - from.x;
        const int64_t dy = int64_t{to.y} - from.y;
        const int64_t steps = std::max(std::abs(dx), std::abs(dy));

        // Only the steps that lie over the box along the longer axis are taken.
        const bool flat = std::abs(dx) == steps;
        const int64_t start = flat ? from.x : from.y;
        const int64_t low = (flat ? m_box.left : m_box.top) - start;
        const int64_t high = (flat ? m_box.right : m_box.bottom) - start;
        const bool rising = (flat ? dx : dy) > 0;
        const int64_t end = std::min(steps, rising ? high : 1 - low);
        for (int64_t step = std::max<int64_t>(0, rising ? low : 1 - high); step < end; ++step) {
            const auto along = [&](int32_t origin, int64_t length) {
                return Saturate(std::floor(origin + static_cast<double>(length) * step / steps + 0.5));
            };
            Plot({along(from.x, dx), along(from.y, dy)}, m_travelled + step);
        }
        m_travelled += steps;
    }

    void Plot(tagPOINT point, int64_t distance) {
        const bool down = m_dashes.empty() || m_dashes[distance / m_dashUnit % m_dashes.size()] == '-';
        if (PtInRect(m_box, point) && (down || m_paintsGaps))
            (down ? m_pen : m_gaps).Span(point.y, point.x, point.x + 1);
    }

    tagRECT m_box;
    std::string_view m_dashes;
    int64_t m_dashUnit;
    bool m_paintsGaps;
    Painter m_pen;
    Painter m_gaps;
    int64_t m_travelled = 0;
};

/// `miterLimit` is the longest mitre over the pen's width, as Skia takes it.
SkPaint WidePaint(const Pen& pen, float width, float miterLimit) {
    const uint32_t cap = pen.record.lopnStyle & PS_ENDCAP_MASK;
    const uint32_t join = pen.record.lopnStyle & PS_JOIN_MASK;
    SkPaint paint;
    paint.setStyle(SkPaint::kStroke_Style);
    paint.setStrokeWidth(width);
    paint.setStrokeMiter(miterLimit);
    paint.setStrokeCap(cap == PS_ENDCAP_FLAT     ? SkPaint::kButt_Cap
                       : cap == PS_ENDCAP_SQUARE ? SkPaint::kSquare_Cap
                                                 : SkPaint::kRound_Cap);
    paint.setStrokeJoin(join == PS_JOIN_MITER   ? SkPaint::kMiter_Join
                        : join == PS_JOIN_BEVEL ? SkPaint::kBevel_Join
                                                : SkPaint::kRound_Join);
    return paint;
}

/// Where the pen is down in one period of its pattern, from the period's start; none for a solid pen.
struct DashPattern {
    std::vector<std::pair<double, double>> dashes;
    double period = 0;
};

DashPattern PatternOf(const Pen& pen, double width) {
    DashPattern pattern;
    if (pen.type != OBJ_EXTPEN)
        return pattern;
    const std::string_view units = DashesOf(pen);
    for (size_t i = 0; i < units.size(); ++i) {
        const double at = static_cast<double>(i) * width;
        if (units[i] != '-')
            continue;
        if (i > 0 && units[i - 1] == '-')
            pattern.dashes.back().second = at + width;
        else
            pattern.dashes.emplace_back(at, at + width);
    }
    pattern.period = static_cast<double>(units.size()) * width;
    return pattern;
}

void AddSubpath(const Subpath& subpath, SkPathBuilder& builder) {
    builder.moveTo(SkiaUtility::ToSkPoint(subpath.points.front()));
    for (const Segment& segment : subpath.segments()) {
        const auto at = [&](int i) { return SkiaUtility::ToSkPoint(segment.points[i]); };
        if (segment.isCubic())
            builder.cubicTo(at(1), at(2), at(3));
        else
            builder.lineTo(at(1));
    }
    if (subpath.closed())
        builder.close();
}

/// The part of the line from `from` to `to` that lies in `box`, as the fractions of its length where it comes in and
/// goes out; none when it misses the box.
std::optional<std::pair<double, double>> LineInBox(SkPoint from, SkPoint to, const SkRect& box) {
    double enter = 0, leave = 1;
    const auto keep = [&](double start, double delta, double low, double high) {
        if (delta == 0)
            return start >= low && start <= high;
        double t0 = (low - start) / delta, t1 = (high - start) / delta;
        if (t0 > t1)
            std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        return enter <= leave;
    };
    if (!keep(from.x(), double(to.x()) - from.x(), box.left(), box.right()) ||
        !keep(from.y(), double(to.y()) - from.y(), box.top(), box.bottom()))
        return std::nullopt;
    return std::pair{enter, leave};
}

/// The box, widened by what single precision can move the figure's points by.
SkRect WidenedFor(const SkRect& box, const Subpath& subpath) {
    int64_t largest = 0;
    for (const tagPOINT point : subpath.points)
        largest = std::max({largest, std::abs(int64_t{point.x}), std::abs(int64_t{point.y})});
    const auto rounding = static_cast<float>(std::ldexp(static_cast<double>(largest), -20));
    return box.makeOutset(rounding, rounding);
}

bool Touches(const SkRect& bounds, const SkRect& box) {
    return bounds.left() <= box.right() && bounds.right() >= box.left() && bounds.top() <= box.bottom() &&
           bounds.bottom() >= box.top();
}

SkRect HullOf(const Segment& segment) {
    std::array<SkPoint, 4> points;
    for (size_t i = 0; i < segment.size(); ++i)
        points[i] = SkiaUtility::ToSkPoint(segment.points[i]);
    SkRect hull;
    hull.setBounds(std::span(points.data(), segment.size()));
    return hull;
}

/// The pieces of a path that a solid pen draws about `area`: a figure whole when its start lies in it, and otherwise
/// its runs of segments that touch it. What the pen draws at the ends of a run lies outside.
SkPath SolidNearBox(PathView path, const SkRect& area) {
    SkPathBuilder builder;
    for (const Subpath& subpath : Subpaths(path)) {
        const SkRect box = WidenedFor(area, subpath);
        const SkPoint start = SkiaUtility::ToSkPoint(subpath.points.front());
        if (box.contains(start.x(), start.y())) {
            AddSubpath(subpath, builder);
            continue;
        }
        bool inRun = false;
        const auto add = [&](const Segment& segment, SkPoint first, SkPoint last) {
            if (!Touches(segment.size() == 2
                             ? SkRect::MakeLTRB(std::min(first.x(), last.x()), std::min(first.y(), last.y()),
                                                std::max(first.x(), last.x()), std::max(first.y(), last.y()))
                             : HullOf(segment),
                         box)) {
                inRun = false;
                return;
            }
            if (!inRun)
                builder.moveTo(first);
            inRun = true;
            if (segment.isCubic()) {
                builder.cubicTo(SkiaUtility::ToSkPoint(segment.points[1]), SkiaUtility::ToSkPoint(segment.points[2]),
                                last);
            } else {
                builder.lineTo(last);
            }
        };
        for (const Segment& segment : subpath.segments())
            add(segment, SkiaUtility::ToSkPoint(segment.start()), SkiaUtility::ToSkPoint(segment.end()));
        if (subpath.closed() && subpath.hasSegments()) {
            const std::array<tagPOINT, 2> closing{subpath.points.back(), subpath.points.front()};
            add(Segment{closing.data(), 0, 1}, SkiaUtility::ToSkPoint(closing[0]), start);
        }
    }
    return builder.detach();
}

/// The dashes of a patterned pen that can show in `area`. Each is placed along its figure as the figure's measure
/// gives it, from a distance worked out alone, so a dash comes out the same whatever else is left out; only dashes
/// that lie wholly on parts of the figure outside the box are left out.
SkPath DashesNearBox(PathView path, const SkRect& area, const DashPattern& pattern) {
    SkPathBuilder builder;
    const size_t perPeriod = pattern.dashes.size();
    for (const Subpath& subpath : Subpaths(path)) {
        if (!subpath.hasSegments())
            continue;
        const SkRect box = WidenedFor(area, subpath);
        // Where along the figure it comes near the box, by lengths of our own: the least and the most that the
        // figure can have run by each point, which the measure's own lengths lie between up to its rounding.
        std::vector<std::pair<double, double>> near;
        double least = 0, most = 0;
        size_t segments = 0;
        const auto note = [&](double from, double to) {
            if (!near.empty() && from <= near.back().second)
                near.back().second = std::max(near.back().second, to);
            else
                near.emplace_back(from, to);
        };
        const auto line = [&](SkPoint from, SkPoint to) {
            const double length = std::hypot(double(to.x()) - from.x(), double(to.y()) - from.y());
            if (const auto seen = LineInBox(from, to, box))
                note(least + seen->first * length, most + seen->second * length);
            least += length;
            most += length;
            ++segments;
        };
        // A curve lies inside the hull of its points, and is no longer than their polyline nor shorter than its
        // chord; one that crosses the edge of the box is halved, to find where it comes near, and so is one whose
        // two lengths differ by more than a period, so that the dashes placed about the box stay few.
        const auto curve = [&](const auto& self, std::array<Vector2d, 4> p, int depth) -> void {
            const double chord = TamMath::Length(p[3] - p[0]);
            const double polyline =
                TamMath::Length(p[1] - p[0]) + TamMath::Length(p[2] - p[1]) + TamMath::Length(p[3] - p[2]);
            std::array<SkPoint, 4> corners;
            std::ranges::transform(p, corners.begin(), [](Vector2d v) { return SkiaUtility::ToSkPoint(v); });
            SkRect hull;
            hull.setBounds(corners);
            const bool touches = Touches(hull, box);
            if (depth > 0 && polyline >= 1 && (touches ? !box.contains(hull) : polyline - chord > pattern.period)) {
                const Vector2d a = (p[0] + p[1]) / 2, b = (p[1] + p[2]) / 2, c = (p[2] + p[3]) / 2;
                const Vector2d ab = (a + b) / 2, bc = (b + c) / 2, middle = (ab + bc) / 2;
                self(self, {p[0], a, ab, middle}, depth - 1);
                self(self, {middle, bc, c, p[3]}, depth - 1);
                return;
            }
            if (touches)
                note(least, most + polyline);
            least += chord;
            most += polyline;
        };
        for (const Segment& segment : subpath.segments()) {
            const auto at = [&](size_t i) { return TamMath::ToVector(segment.points[i]); };
            if (segment.isCubic()) {
                curve(curve, {at(0), at(1), at(2), at(3)}, kCurveHalvings);
                segments += kMeasuredPiecesOfACurve;
            } else {
                line(SkiaUtility::ToSkPoint(segment.start()), SkiaUtility::ToSkPoint(segment.end()));
            }
        }
        if (subpath.closed())
            line(SkiaUtility::ToSkPoint(subpath.points.back()), SkiaUtility::ToSkPoint(subpath.points.front()));
        if (near.empty())
            continue;

        SkPathBuilder figure;
        AddSubpath(subpath, figure);
        SkContourMeasureIter measures(figure.detach(), false);
        const sk_sp<SkContourMeasure> measure = measures.next();
        if (!measure)
            continue;
        const double length = measure->length();
        // The measure adds up lengths in single precision.
        const double slack = 1 + std::max(length, most) * 2e-7 * static_cast<double>(segments + 1);
        const bool closed = measure->isClosed();

        // A closed figure's first dash is drawn last, on from its last one when that runs to the end.
        bool firstHeld = false, lastRunsOn = false;
        size_t next = 0;  // the first dash not yet drawn, counted from the start
        for (const auto& [from, to] : near) {
            const auto period = static_cast<size_t>(std::max(0.0, std::floor((from - slack) / pattern.period)));
            for (size_t index = std::max(next, period * perPeriod);; ++index) {
                // NOLINTNEXTLINE(bugprone-integer-division): the whole periods before the dash
                const double base = static_cast<double>(index / perPeriod) * pattern.period;
                const auto [on, off] = pattern.dashes[index % perPeriod];
                const double start = base + on, end = std::min(base + off, length);
                if (start >= length || start > to + slack)
                    break;
                next = index + 1;
                if (end < from - slack)
                    continue;
                if (index == 0 && closed) {
                    firstHeld = true;
                    continue;
                }
                lastRunsOn = measure->getSegment(static_cast<float>(start), static_cast<float>(end), &builder, true) &&
                             end >= length;
            }
        }
        if (firstHeld) {
            const auto [on, off] = pattern.dashes.front();
            static_cast<void>(measure->getSegment(static_cast<float>(on), static_cast<float>(std::min(off, length)),
                                                  &builder, !lastRunsOn));
        }
    }
    return builder.detach();
}

/// At least as long as the path: the lines through all its points, control points included, and the closing lines.
double LongestLength(PathView path) {
    double length = 0;
    const auto add = [&](tagPOINT from, tagPOINT to) {
        length += std::hypot(double(to.x) - from.x, double(to.y) - from.y);
    };
    for (const Subpath& subpath : Subpaths(path)) {
        for (size_t i = 1; i < subpath.size(); ++i)
            add(subpath.points[i - 1], subpath.points[i]);
        if (subpath.closed())
            add(subpath.points.back(), subpath.points.front());
    }
    return length;
}

/// At least as long as what of the path lies in `area`: the parts of its lines in it, and the whole lines through the
/// points of each curve whose hull touches it.
double LongestLengthIn(PathView path, const SkRect& area) {
    double length = 0;
    const auto line = [&](const SkRect& box, SkPoint from, SkPoint to) {
        if (const auto seen = LineInBox(from, to, box))
            length += (seen->second - seen->first) * std::hypot(double(to.x()) - from.x(), double(to.y()) - from.y());
    };
    for (const Subpath& subpath : Subpaths(path)) {
        const SkRect box = WidenedFor(area, subpath);
        for (const Segment& segment : subpath.segments()) {
            if (!segment.isCubic()) {
                line(box, SkiaUtility::ToSkPoint(segment.start()), SkiaUtility::ToSkPoint(segment.end()));
            } else if (Touches(HullOf(segment), box)) {
                for (size_t i = 1; i < segment.size(); ++i) {
                    const tagPOINT from = segment.points[i - 1], to = segment.points[i];
                    length += std::hypot(double(to.x) - from.x, double(to.y) - from.y);
                }
            }
        }
        if (subpath.closed())
            line(box, SkiaUtility::ToSkPoint(subpath.points.back()), SkiaUtility::ToSkPoint(subpath.points.front()));
    }
    return length;
}

/// Flattens each contour of a pen's outline, moved so that the pen runs through the middles of pixels as a thin line
/// does, and hands it to `take`, until that answers false.
template <typename Take>
void ForEachMovedContour(const SkPath& outline, Take&& take) {
    std::vector<Vector2d> contour;
    std::array<SkPoint, 4> points;
    // Short of half a pixel by a little, so that an edge that Skia's single precision puts just past the middle of a
    // pixel meant to be on it still takes that pixel.
    constexpr double kMove = 0.5 - 1.0 / 256;
    const auto at = [&](int i) { return Vector2d{points[i].x() + kMove, points[i].y() + kMove}; };
    // The conics of a stroke span a quarter turn at most, where this cubic is as good.
    const auto addConic = [&](double weight) {
        const double pull = 4 * weight / (3 * (1 + weight));
        FlattenCubic(std::array{at(0), at(0) + pull * (at(1) - at(0)), at(2) + pull * (at(1) - at(2)), at(2)}, contour);
    };

    SkPath::Iter iterator(outline, false);
    for (SkPath::Verb verb; (verb = iterator.next(points.data())) != SkPath::kDone_Verb;) {
        switch (verb) {
            case SkPath::kMove_Verb:
                if (!take(contour))
                    return;
                contour.assign(1, at(0));
                break;
            case SkPath::kLine_Verb: contour.push_back(at(1)); break;
            case SkPath::kQuad_Verb: addConic(1); break;
            case SkPath::kConic_Verb: addConic(iterator.conicWeight()); break;
            case SkPath::kCubic_Verb: FlattenCubic(std::array{at(0), at(1), at(2), at(3)}, contour); break;
            default: break;
        }
    }
    static_cast<void>(take(contour));
}

/// The whole point whose edges take the same pixels as `point`'s would, in a fill that takes the pixels whose middles
/// lie within, those on a left or top edge included: a moved outline's edges often lie halfway between two whole
/// points.
tagPOINT OnPixelEdges(Vector2d point) {
    const auto edge = [](double at) { return Saturate<int32_t>(std::ceil(at - 0.5)); };
    return {edge(point.x), edge(point.y)};
}

/// Adds a pen's outline to the scan, as the pixels a thin line would cover.
void AddOutline(const SkPath& outline, Scanner& scanner) {
    ForEachMovedContour(outline, [&](const std::vector<Vector2d>& contour) {
        scanner.AddPolygon(contour);
        return true;
    });
}

}  // namespace

Widening WidenedOutline(const State& state, PathView path, const tagRECT& device, VekCrv::Polycurve& outline) {
    outline.Clear();
    if (path.points.empty())
        return Widening::Nothing;
    const float penWidth = static_cast<float>(std::max(Round(state.PenWidth()), 1));
    const float limit = DrawnMiterLimit(state);
    const float reach = penWidth * std::max(limit, 2.0f) / 2 + 2;
    const auto [low, high] = std::ranges::minmax(path.points, {}, [](tagPOINT point) { return point.x; });
    const auto [top, bottom] = std::ranges::minmax(path.points, {}, [](tagPOINT point) { return point.y; });
    const SkRect whole = SkRect::MakeLTRB(static_cast<float>(low.x) - reach, static_cast<float>(top.y) - reach,
                                          static_cast<float>(high.x) + reach, static_cast<float>(bottom.y) + reach);
    const SkRect nearDevice =
        SkRect::MakeLTRB(static_cast<float>(device.left) - reach, static_cast<float>(device.top) - reach,
                         static_cast<float>(device.right) + reach, static_cast<float>(device.bottom) + reach);
    // A pen that strokes as a thin line dashes in a thin line's units, and so does its outline.
    const double unit = !state.DrawsThinLines() ? penWidth : state.pen->pattern() == PS_ALTERNATE ? 1 : kThinDashUnit;
    const DashPattern pattern = PatternOf(*state.pen, unit);
    const DashPattern solid;
    const SkPaint paint = WidePaint(*state.pen, penWidth, limit);

    // The whole path as the pen draws it; else what lies near the device, dashed while its dashes stay few, and solid.
    struct Attempt {
        SkRect box;
        bool everything;
        const DashPattern* pattern;
    };
    for (const auto& [box, everything, dashes] :
         {Attempt{whole, true, &pattern}, {nearDevice, false, &pattern}, {nearDevice, false, &solid}}) {
        if (dashes == &solid && pattern.dashes.empty())
            break;
        if (!dashes->dashes.empty()) {
            const double length = everything ? LongestLength(path) : LongestLengthIn(path, box);
            if (length / dashes->period * static_cast<double>(dashes->dashes.size()) > kMostWidenedDashes)
                continue;
        }
        const SkPath near = dashes->dashes.empty() ? SolidNearBox(path, box) : DashesNearBox(path, box, *dashes);
        const SkPath wide = skpathutils::FillPathWithPaint(near, paint);

        // Moved as a stroke is, so that filling the outline covers the pixels that the pen would.
        bool within = true;
        outline.Clear();
        ForEachMovedContour(wide, [&](const std::vector<Vector2d>& contour) {
            if (contour.size() < 3)
                return true;
            within = outline.size() + contour.size() < kMostWidenedPoints;
            if (!within)
                return false;
            for (const Vector2d point : contour)
                outline.PushBack(OnPixelEdges(point), &point == contour.data() ? kClosedStartNode : kLineNode);
            outline.PushBack(OnPixelEdges(contour.front()), kClosingLineNode);
            return true;
        });
        if (within)
            return outline.empty() ? Widening::Nothing : Widening::Widened;
    }
    outline.Clear();
    return Widening::TooLarge;
}

void PixelTarget::Stroke(const State& state, PathView path) {
    const double width = state.PenWidth();
    if (width < kLeastWideWidth) {
        ThinLines lines(state, *m_pixels);
        std::vector<Vector2d> points;
        for (const Subpath& subpath : Subpaths(path)) {
            Flatten(subpath, points);
            lines.Draw(points);
        }
        return;
    }

    const auto penWidth = static_cast<float>(Round(width));
    const tagRECT visible = VisibleBox(state, *m_pixels);
    Painter painter(state, *m_pixels, Ink(state.pen->record.lopnColor, *m_pixels), state.mixMode);
    m_scanner.Reset(visible);

    // Only what lies near the pixels is dashed and outlined: a mitre reaches furthest from the line, and the
    // outline is moved half a pixel.
    const float reach = penWidth * std::max(DrawnMiterLimit(state), 2.0f) / 2 + 2;
    const SkRect box =
        SkRect::MakeLTRB(static_cast<float>(visible.left) - reach, static_cast<float>(visible.top) - reach,
                         static_cast<float>(visible.right) + reach, static_cast<float>(visible.bottom) + reach);
    const DashPattern pattern = PatternOf(*state.pen, penWidth);
    const SkPath near = pattern.dashes.empty() ? SolidNearBox(path, box) : DashesNearBox(path, box, pattern);
    AddOutline(skpathutils::FillPathWithPaint(near, WidePaint(*state.pen, penWidth, DrawnMiterLimit(state))),
               m_scanner);
    m_scanner.Scan(WINDING, painter);
}

}  // namespace vek::dc
