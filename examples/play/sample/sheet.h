// The drawing tools of the sample: a place on the page with coordinates of its own, and a palette.
#pragma once

#include <functional>
#include <initializer_list>
#include <string_view>

#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/port/result.h"
#include "vekplatform/curve/polycurve.h"
#include "vekplatform/font/style_bits.h"
#include "vekplatform/math/vector.h"

class IUDI;

namespace play::sample {

using Point = TamMath::Vector2d;
using Curve = VekCrv::Polycurve;

/// Red, green and blue, as in 0xRRGGBB.
using Rgb = uint32_t;
inline constexpr Rgb kInk = 0x1D2D44;
inline constexpr Rgb kOcean = 0x2F6690;
inline constexpr Rgb kTeal = 0x2A9D8F;
inline constexpr Rgb kSky = 0x9AD1D4;
inline constexpr Rgb kGold = 0xF2B544;
inline constexpr Rgb kCoral = 0xE76F51;
inline constexpr Rgb kPlum = 0x7B4B94;
inline constexpr Rgb kPaper = 0xF4EFE6;
inline constexpr Rgb kWhite = 0xFFFFFF;

CLR_COLORSPEC Color(Rgb rgb);
/// `from` at 0 and `to` at 1.
Rgb Mix(Rgb from, Rgb to, double share);

/// Sheets measure in hundredths of an inch. This gives document units.
int32_t Length(double hundredths);
/// In the millionths that the engine takes.
int32_t Degrees(double degrees);
/// The point at that distance and angle, in degrees, from `center`.
Point Polar(Point center, double radius, double degrees);

TOV_FILL Solid(Rgb rgb);
/// With round caps and joins.
TOV_OUTLINE Pen(Rgb rgb, double width);
/// A uniform transparency of fill and outline.
TOV_LENS Fade(double percent, uint32_t mergeMode = 0);

/// The attributes of one object, as values. What is left out draws nothing.
struct Look {
    DISPATTRIB Bundle() const { return {&fill, &outline, lens.IsNone() ? nullptr : &lens}; }

    TOV_FILL fill;
    TOV_OUTLINE outline;
    TOV_LENS lens;
};

struct Type {
    std::u16string_view family = u"Liberation Sans";
    double size = 10;
    FONTSTYLE style = vek::kFontNormal;
    double degrees = 0;  ///< The direction of the line.
};

/// Throws `Failure` for a result that reports trouble.
void Check(UDI_RC result);

/// Its y runs up, like the document's.
class Sheet {
public:
    Sheet(IUDI* port, Point origin) : m_port(port), m_origin(origin) {}

    IUDI* port() const { return m_port; }

    // In document units.
    tagPOINT At(Point p) const;
    tagRECT Box(Point leftBottom, Point rightTop) const;

    Curve Rectangle(Point leftBottom, Point rightTop) const;
    Curve Circle(Point center, double radius) const;
    Curve Star(Point center, int tips, double outerRadius, double innerRadius) const;
    Curve Polyline(std::initializer_list<Point> points) const;
    /// An open curve of `pieces` cubics that follows `pointAt` from 0 to 1.
    Curve Trace(int pieces, const std::function<Point(double)>& pointAt) const;

    void Draw(const Curve& curve, const Look& look) const;
    void Draw(const Curve& curve, DISPATTRIB bundle) const;
    void DrawRoundedBox(Point center, Point size, double radius, double degrees, const Look& look) const;
    void DrawPie(Point center, double radius, double fromDegrees, double toDegrees, const Look& look) const;
    /// One line from `start` on. A machine without fonts gets none.
    void Write(std::u16string_view text, Point start, const Type& type, const Look& look) const;

    /// Runs `draw` inside a clip, or turned about a point.
    void Clipped(const Curve& clip, const std::function<void()>& draw) const;
    void Turned(Point center, double degrees, const std::function<void()>& draw) const;

private:
    IUDI* m_port;
    Point m_origin;
};

}  // namespace play::sample
