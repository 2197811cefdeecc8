// Real roots of small polynomials between 0 and 1. The roots of the derivative cut the interval into stretches on
// which the polynomial is monotonic, so each holds at most one root and a guarded Newton iteration cannot miss it.
#pragma once

#include <array>
#include <cmath>

#include "vekplatform/curve/bezier.h"

namespace VekCrv {

/// A zero of the rising or falling `function` between `low` and `high`, at which its signs differ.
template <typename Function, typename Slope>
double SolveBracketed(const Function& function, const Slope& slope, double low, double high, bool rising,
                      double precision = 1e-15) {
    constexpr int kMaxSteps = 80;
    double t = (low + high) / 2;
    for (int step = 0; step < kMaxSteps; ++step) {
        const double value = function(t);
        if (value == 0)
            break;
        ((value < 0) == rising ? low : high) = t;

        const double derivative = slope(t);
        double next = derivative != 0 ? t - value / derivative : -1;
        if (!(next >= low && next <= high))
            next = (low + high) / 2;
        if (std::abs(next - t) <= precision)
            return next;
        t = next;
    }
    return t;
}

template <size_t Degree>
struct Polynomial {
    std::array<double, Degree + 1> coefficients;  ///< The highest power first.

    double operator()(double t) const {
        double value = 0;
        for (const double coefficient : coefficients)
            value = value * t + coefficient;
        return value;
    }

    Polynomial<Degree - 1> Derivative() const {
        Polynomial<Degree - 1> derivative;
        for (size_t i = 0; i < Degree; ++i)
            derivative.coefficients[i] = coefficients[i] * static_cast<double>(Degree - i);
        return derivative;
    }

    /// The places strictly between 0 and 1 where the sign changes.
    TamMath::CurveParameters Roots() const {
        TamMath::CurveParameters roots;
        if constexpr (Degree > 0) {
            const auto slope = Derivative();
            TamMath::CurveParameters stretchEnds = slope.Roots();
            stretchEnds.push_back(1);

            double low = 0;
            double lowValue = (*this)(low);
            for (const double high : stretchEnds) {
                const double highValue = (*this)(high);
                if ((lowValue < 0 && highValue > 0) || (lowValue > 0 && highValue < 0)) {
                    const double root = SolveBracketed(*this, slope, low, high, lowValue < 0);
                    if (root > 0 && root < 1)
                        roots.push_back(root);
                }
                low = high;
                lowValue = highValue;
            }
        }
        return roots;
    }
};

/// How far a point of `curve` lies from `origin` along `direction`, times the length of that.
inline Polynomial<3> ProjectCurve(const TamMath::CubicBezier& curve, TamMath::Vector2d origin,
                                  TamMath::Vector2d direction) {
    const auto [a, b, c, d] = curve.Coefficients();
    return {{Dot(a, direction), Dot(b, direction), Dot(c, direction), Dot(d - origin, direction)}};
}

}  // namespace VekCrv
