// One channel of a colour along an edge or over a cell, as cubics of its values from 0 to 255.
// Values are truncated when they become a colour, so everything here is exact at 0 and 1 and for constant curves.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "vekgfx/mesh/mesh_colors.h"
#include "vekplatform/math/rounding.h"

namespace VekGfx::mesh {

using ColorCurve = std::array<double, 4>;

inline uint8_t ToChannel(double value) {
    return vek::Saturate<uint8_t>(value);
}

inline std::pair<ColorCurve, ColorCurve> SplitColorBezier(const ColorCurve& c, double t) {
    const double first = std::lerp(c[0], c[1], t);
    const double middle = std::lerp(c[1], c[2], t);
    const double last = std::lerp(c[2], c[3], t);
    const double before = std::lerp(first, middle, t);
    const double after = std::lerp(middle, last, t);
    const double value = std::lerp(before, after, t);
    return {{c[0], first, before, value}, {value, after, last, c[3]}};
}

inline double EvalColorBezier(double t, const ColorCurve& curve) {
    return SplitColorBezier(curve, t).first[3];
}

/// How far the handle at `b` leans towards `c`: by the slope from `a` to `c`, but never past either, and not at a peak.
inline double MonotoneColorTangent(double a, double b, double c) {
    if ((b - a) * (c - b) <= 0)
        return 0;
    return std::min({(c - a) / 6, c - b, b - a}, [](double x, double y) { return std::abs(x) < std::abs(y); });
}

/// The curve between the middle two of four values in a row.
inline ColorCurve CurveBetween(const std::array<double, 4>& row, bool smooth) {
    const auto [before, from, to, after] = row;
    if (!smooth)
        return {from, std::lerp(from, to, 1.0 / 3), std::lerp(from, to, 2.0 / 3), to};
    return {from, from + MonotoneColorTangent(before, from, to), to - MonotoneColorTangent(from, to, after), to};
}

/// The curve at `t` between two others, bent by the Coons rule to begin and end at the given values.
inline ColorCurve CoonsColorCurve(double t, double start, double end, const ColorCurve& a, const ColorCurve& b) {
    const double startShift = start - std::lerp(a[0], b[0], t);
    const double change = end - std::lerp(a[3], b[3], t) - startShift;
    return {start, std::lerp(a[1], b[1], t) + startShift + change / 3,
            std::lerp(a[2], b[2], t) + startShift + 2 * change / 3, end};
}

/// The edges of a cell's channel, each in the direction of rising position.
struct ChannelEdges {
    explicit ChannelEdges(const PatchChannel& p)
        : left{p[3], p[2], p[1], p[0]},
          lower{p[3], p[4], p[5], p[6]},
          right{p[6], p[7], p[8], p[9]},
          upper{p[0], p[11], p[10], p[9]} {}

    /// The curve from left to right at height `t`, and the one from bottom to top at `s`.
    ColorCurve Row(double t) const {
        return CoonsColorCurve(t, EvalColorBezier(t, left), EvalColorBezier(t, right), lower, upper);
    }
    ColorCurve Column(double s) const {
        return CoonsColorCurve(s, EvalColorBezier(s, lower), EvalColorBezier(s, upper), left, right);
    }

    ColorCurve left, lower, right, upper;
};

inline double EvalPatchColor(double s, double t, const PatchChannel& channel) {
    return EvalColorBezier(t, ChannelEdges(channel).Column(s));
}

}  // namespace VekGfx::mesh
