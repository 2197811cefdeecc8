// Pens on a bitmap. A thin line is stepped pixel by pixel; a wide one is outlined by Skia and filled.
#include <algorithm>
#include <array>
#include <cmath>

#include "dc/pixels/painter.h"
#include "dc/pixels/pixel_target.h"
#include "include/core/SkPaint.h"
#include "include/core/SkPath.h"
#include "include/core/SkPathBuilder.h"
#include "include/core/SkPathEffect.h"
#include "include/core/SkPathUtils.h"
#include "include/effects/SkDashPathEffect.h"
#include "vekplatform/dc/skia_utility.h"
#include "vekplatform/math/device_rect.h"

namespace vek::dc {
namespace {

using TamMath::Vector2d;

constexpr float kMiterLimit = 10;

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

sk_sp<SkPathEffect> DashEffect(std::string_view dashes, float width) {
    std::vector<float> lengths;
    for (size_t i = 0; i < dashes.size(); ++i) {
        if (i == 0 || dashes[i] != dashes[i - 1])
            lengths.push_back(0);
        lengths.back() += width;
    }
    return lengths.empty() ? nullptr : SkDashPathEffect::Make(lengths, 0);
}

SkPaint WidePaint(const Pen& pen, float width) {
    const uint32_t cap = pen.record.lopnStyle & PS_ENDCAP_MASK;
    const uint32_t join = pen.record.lopnStyle & PS_JOIN_MASK;
    SkPaint paint;
    paint.setStyle(SkPaint::kStroke_Style);
    paint.setStrokeWidth(width);
    paint.setStrokeMiter(kMiterLimit);
    paint.setStrokeCap(cap == PS_ENDCAP_FLAT     ? SkPaint::kButt_Cap
                       : cap == PS_ENDCAP_SQUARE ? SkPaint::kSquare_Cap
                                                 : SkPaint::kRound_Cap);
    paint.setStrokeJoin(join == PS_JOIN_MITER   ? SkPaint::kMiter_Join
                        : join == PS_JOIN_BEVEL ? SkPaint::kBevel_Join
                                                : SkPaint::kRound_Join);
    if (pen.type == OBJ_EXTPEN)
        paint.setPathEffect(DashEffect(DashesOf(pen), width));
    return paint;
}

SkPath ToSkPath(PathView path) {
    SkPathBuilder builder;
    for (const Subpath& subpath : Subpaths(path)) {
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
    return builder.detach();
}

/// Adds a pen's outline, moved so that the pen runs through the middles of pixels as a thin line does.
void AddOutline(const SkPath& outline, Scanner& scanner) {
    std::vector<Vector2d> contour;
    std::array<SkPoint, 4> points;
    const auto at = [&](int i) { return Vector2d{points[i].x() + 0.5, points[i].y() + 0.5}; };
    // The conics of a stroke span a quarter turn at most, where this cubic is as good.
    const auto addConic = [&](double weight) {
        const double pull = 4 * weight / (3 * (1 + weight));
        FlattenCubic(std::array{at(0), at(0) + pull * (at(1) - at(0)), at(2) + pull * (at(1) - at(2)), at(2)}, contour);
    };

    SkPath::Iter iterator(outline, false);
    for (SkPath::Verb verb; (verb = iterator.next(points.data())) != SkPath::kDone_Verb;) {
        switch (verb) {
            case SkPath::kMove_Verb:
                scanner.AddPolygon(contour);
                contour.assign(1, at(0));
                break;
            case SkPath::kLine_Verb: contour.push_back(at(1)); break;
            case SkPath::kQuad_Verb: addConic(1); break;
            case SkPath::kConic_Verb: addConic(iterator.conicWeight()); break;
            case SkPath::kCubic_Verb: FlattenCubic(std::array{at(0), at(1), at(2), at(3)}, contour); break;
            default: break;
        }
    }
    scanner.AddPolygon(contour);
}

}  // namespace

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

    const SkPaint paint = WidePaint(*state.pen, static_cast<float>(Round(width)));
    Painter painter(state, *m_pixels, Ink(state.pen->record.lopnColor, *m_pixels), state.mixMode);
    m_scanner.Reset(VisibleBox(state, *m_pixels));
    AddOutline(skpathutils::FillPathWithPaint(ToSkPath(path), paint), m_scanner);
    m_scanner.Scan(WINDING, painter);
}

}  // namespace vek::dc
