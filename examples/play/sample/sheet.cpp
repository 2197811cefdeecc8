// The sample's tools, on the engine's exported calls.
#include "sample/sheet.h"

#include <cmath>
#include <vector>

#include "play.h"
#include "vekgfx/port.h"
#include "vekplatform/curve/shapes.h"
#include "vekplatform/font/font_mapping.h"
#include "vekplatform/font/glyphs.h"
#include "vekplatform/math/angle.h"
#include "vekplatform/math/rect.h"
#include "vekplatform/math/units.h"
#include "vekplatform/text/charset.h"

namespace play::sample {

// Red is not masked, so the top byte of `rgb` has to be zero.
CLR_COLORSPEC Color(Rgb rgb) {
    return CLR_COLORSPEC::MakeRGB(rgb >> 16, rgb >> 8 & 0xFF, rgb & 0xFF);
}

// Blends each channel on its own, since a blend of the whole number would carry between channels.
// A share outside 0 to 1 can push a channel out of its byte. Red 123 to 242 at 0.2 gives 146.8, so
// 147.
Rgb Mix(Rgb from, Rgb to, double share) {
    Rgb mixed = 0;
    for (const int shift : {0, 8, 16})
        mixed |= vek::Round<Rgb>(std::lerp(from >> shift & 0xFF, to >> shift & 0xFF, share)) << shift;
    return mixed;
}

int32_t Length(double hundredths) {
    return vek::Round(hundredths * vek::kBaseUnitsPerInch / 100);
}

// In millionths, an int32_t ends at about 2147 degrees either way.
int32_t Degrees(double degrees) {
    return vek::Round(degrees * TamMath::DRAWANGLE::kDegree);
}

// Angles run counterclockwise where y points up, so 90 is straight above the center. The unit of
// the radius is the caller's: `Write` passes document units, the panels hundredths of an inch.
Point Polar(Point center, double radius, double degrees) {
    const double radians = degrees * TamMath::kRadiansPerDegree;
    return center + Point{std::cos(radians), std::sin(radians)} * radius;
}

TOV_FILL Solid(Rgb rgb) {
    return TOV_FILL(Color(rgb));
}

TOV_OUTLINE Pen(Rgb rgb, double width) {
    TOV_OUTLINE pen(Color(rgb), Length(width));
    pen.cap = LineCap::Round;
    pen.join = LineJoin::Round;
    return pen;
}

// The mask is one flat gray, so the whole object gets the same transparency. At 0 percent the lens
// still carries its merge mode.
TOV_LENS Fade(double percent, uint32_t mergeMode) {
    TOV_LENS lens{.kind = LensKind::Bitmap};
    lens.bitmap.SetFill(std::make_shared<TOV_FILL>(CLR_COLORSPEC::MakeGRAY(255)));
    lens.bitmap.startPercent = percent;
    lens.bitmap.endPercent = 100;
    lens.bitmap.mergeMode = mergeMode;
    lens.bitmap.target = LensTarget::FillAndOutline;
    return lens;
}

void Check(UDI_RC result) {
    if (IsFailure(result))
        throw Failure("the port refused a part of the sample (result " + std::to_string(result) + ")");
}

// The origin is added before the one rounding, so equal sheet points land on the same document
// unit and shapes that share an edge meet exactly.
tagPOINT Sheet::At(Point p) const {
    return {Length(m_origin.x + p.x), Length(m_origin.y + p.y)};
}

// The order is left, top, right, bottom, and the top is the larger y.
tagRECT Sheet::Box(Point leftBottom, Point rightTop) const {
    return {At(leftBottom).x, At(rightTop).y, At(rightTop).x, At(leftBottom).y};
}

Curve Sheet::Rectangle(Point leftBottom, Point rightTop) const {
    return Curve(VekCrv::BuildRectangle(Box(leftBottom, rightTop)));
}

Curve Sheet::Circle(Point center, double radius) const {
    return Curve(VekCrv::BuildCircle(At(center), Length(radius)));
}

// Corner 0 is the tip straight up; the loop adds the others counterclockwise, odd ones on the
// inner radius. With 5 tips there are 10 corners, 36 degrees apart.
Curve Sheet::Star(Point center, int tips, double outerRadius, double innerRadius) const {
    Curve star;
    star.MoveTo(At(Polar(center, outerRadius, 90)));
    for (int i = 1; i < 2 * tips; ++i)
        star.LineTo(At(Polar(center, i % 2 ? innerRadius : outerRadius, 90 + 180.0 * i / tips)));
    star.CloseLastSubpathWithOptionalLine();
    return star;
}

Curve Sheet::Polyline(std::initializer_list<Point> points) const {
    Curve line;
    // The first point starts the path and the rest extend it; an empty list gives an empty curve.
    for (const Point p : points)
        line.empty() ? line.MoveTo(At(p)) : line.LineTo(At(p));
    return line;
}

Curve Sheet::Trace(int pieces, const std::function<Point(double)>& pointAt) const {
    // A handle is a third of the tangent over one piece.
    const double step = 1.0 / pieces;
    // The two samples lie a thirtieth of a step apart, so ten times their difference is a third of
    // a step along the tangent. At the ends this reads `pointAt` slightly below 0 and above 1, so
    // it must be defined there too.
    const auto handle = [&](double t) { return (pointAt(t + step / 60) - pointAt(t - step / 60)) * 10; };
    Curve curve;
    curve.MoveTo(At(pointAt(0)));
    for (int i = 0; i < pieces; ++i) {
        const double from = i * step;
        const double to = from + step;
        // The first handle points ahead and the second back, so neighboring pieces share a tangent
        // and join smoothly.
        curve.CubicTo(At(pointAt(from) + handle(from)), At(pointAt(to) - handle(to)), At(pointAt(to)));
    }
    return curve;
}

// The bundle points into `look`, which must outlive the call.
void Sheet::Draw(const Curve& curve, const Look& look) const {
    Draw(curve, look.Bundle());
}

void Sheet::Draw(const Curve& curve, DISPATTRIB bundle) const {
    tagRECT box = VekCrv::GetTightBBox(curve);
    const TOV_OUTLINE* outline = bundle.GetPrimaryOutline();
    // Enough for any join and arrowhead of the sample.
    const int32_t reach = outline && !outline->IsNone() ? 2 * outline->GetWidth(true) : 0;
    // The first box holds the bare geometry and this one the ink as well, which spills over the
    // edge by at least half the pen.
    tagRECT drawnBox = TamMath::Inflated(box, reach, reach);
    Check(UDIPolyCurve(m_port, &bundle, curve, &box, &drawnBox));
}

void Sheet::DrawRoundedBox(Point center, Point size, double radius, double degrees, const Look& look) const {
    DISPATTRIB bundle = look.Bundle();
    const tagPOINT middle = At(center);
    MATRIX turn;
    UTLRotateMatrixAround(turn, Degrees(degrees), middle.x, middle.y);
    // The matrix serves only this box. The port gets the unturned size and the angle, and turns
    // the shape itself.
    tagRECT box = TamMath::GetTransformedBBox(Box(center - size / 2, center + size / 2), turn);
    Check(UDIRectangle(m_port, &bundle, middle.x, middle.y, Length(size.x), Length(size.y), Length(radius),
                       Degrees(degrees), &box, nullptr));
}

void Sheet::DrawPie(Point center, double radius, double fromDegrees, double toDegrees, const Look& look) const {
    DISPATTRIB bundle = look.Bundle();
    // The box of the full circle, however narrow the slice.
    tagRECT box = Box(center - Point{radius, radius}, center + Point{radius, radius});
    Check(UDIEllipse(m_port, &bundle, At(center).x, At(center).y, Length(2 * radius), Length(2 * radius),
                     Degrees(fromDegrees), Degrees(toDegrees), /*pie=*/1, 0, &box, nullptr));
}

void Sheet::Write(std::u16string_view text, Point start, const Type& type, const Look& look) const {
    TXT_FontInfo info{.size = Length(type.size), .angle = Degrees(type.degrees)};
    if (!CFMMapFont(type.family, ANSI_CHARSET, type.style, info.fontId, info.fontStyle))
        return;
    // Opened only to measure the advances; the port gets the font by its id and style.
    const vek::OwnedFont font = vek::OpenFont(nullptr, info);
    const std::vector<CGlbChar> characters = CGlbChar::WStrToGlbStr(text);

    std::vector<tagPOINT> positions;
    // Kept unrounded in document units, so that on a slanted line the rounding of each position
    // does not add up along the text.
    Point pen = TamMath::ToVector(At(start));
    for (size_t i = 0; i < characters.size(); ++i) {
        positions.push_back(TamMath::ToPoint(pen));
        int32_t advance = 0;
        // The spacing depends on the next character; the last one is measured as if a space
        // followed.
        CFMGetNormalCharSpacing(font.get(), characters[i],
                                i + 1 < characters.size() ? characters[i + 1] : GLBCHAR_SPACE, advance);
        pen = Polar(pen, advance, type.degrees);
    }

    // The line's box, from a quarter of an em below the baseline to one em above it.
    const Point origin = TamMath::ToVector(At(start));
    MATRIX placement;
    UTLRotateMatrix(placement, info.angle);
    // Has to follow the rotation: the line turns about its own start and then moves into place.
    UTLTranslateMatrix(placement, origin.x, origin.y);
    const tagRECT line{0, info.size, vek::Round(TamMath::Distance(origin, pen)), -info.size / 4};
    tagRECT box = TamMath::GetTransformedBBox(line, placement);

    DISPATTRIB bundle = look.Bundle();
    // The positions and the angle already place the text, so a further transform would move it
    // twice.
    MATRIX identity;
    Check(UDISimpleWideText(m_port, &bundle, info.fontId, info.fontStyle, info.size, info.angle, &identity,
                            positions.data(), characters.data(), static_cast<int32_t>(characters.size()), &box));
}

// The region intersects with those already set, so nested clips narrow each other. Removal takes
// the last one added, so `draw` must leave the regions as it found them.
void Sheet::Clipped(const Curve& clip, const std::function<void()>& draw) const {
    UDIRGN region = UDIRGN::OverPath(clip);
    Check(UDIAddClippingRegion(m_port, &region, kClipModeIntersect, /*allowEmulation=*/1, kClipAliasingPortDefault));
    draw();
    Check(UDIRemoveLastClippingRegion(m_port));
}

// `draw` keeps using plain sheet coordinates; the port turns whatever is drawn until the transform
// is taken back. Transforms come off in reverse order, like clips.
void Sheet::Turned(Point center, double degrees, const std::function<void()>& draw) const {
    MATRIX turn;
    UTLRotateMatrixAround(turn, Degrees(degrees), At(center).x, At(center).y);
    Check(UDIAddGlobalTransfo(m_port, &turn));
    draw();
    Check(UDIRestoreLastGlobalTransfo(m_port));
}

}  // namespace play::sample
