// The zoom filter: shapes, images, meshes and text.
#include "filter/zoom/zoom_filter.h"
#include "port/brackets.h"
#include "port/image_box.h"
#include "port/send.h"
#include "vekgfx/fill/shape_curves.h"
#include "vekgfx/image/handle.h"
#include "vekgfx/mesh/mesh_drawing.h"
#include "vekgfx/port/drawing_calls.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/host/scope_exit.h"
#include "vekplatform/math/rect.h"

using namespace TamMath;
using namespace VekGfx;

namespace {

// A bundle without a simple fill counts as None, so the callers need no null check of their own.
TovFillType FillTypeOf(const DISPATTRIB* bundle) {
    const TOV_FILL* fill = SimpleFillOrNull(bundle);
    return fill ? fill->GetType() : TovFillType::None;
}

bool HasPostScriptFill(const DISPATTRIB* bundle) {
    return FillTypeOf(bundle) == TovFillType::PostScript;
}

bool HasPatternFill(const DISPATTRIB* bundle) {
    const TOV_FILL* fill = SimpleFillOrNull(bundle);
    return fill && (fill->GetPicture() || fill->GetType() == TovFillType::Hatch);
}

// The record has a single radius and a single angle. Under unequal scales a round corner turns
// elliptical, and a square turned by 45 degrees and doubled in x alone becomes a rhombus, which no
// width, height and angle can describe.
bool NeedsEqualScales(const UDI_RECTANGLE& rectangle) {
    return rectangle.cornerRadius != 0 || rectangle.rotation != 0;
}

// An upright ellipse takes unequal scales through its width and height. A rotated one stays an
// ellipse, but its axes turn, so the angle in the record would no longer hold.
bool NeedsEqualScales(const UDI_ELLIPSE& ellipse) {
    return ellipse.rotation != 0;
}

// The guard is built in place inside the optional, which stays empty without an image or a mask.
// Callers hold the result in a local until the image has gone down; an unnamed temporary would end
// before the draw.
std::optional<ScopedMaskedImage> AnnounceMask(IUDI& port, const UDIIMG* image) {
    if (!image || !UDIIMGGetMask(image))
        return std::nullopt;
    return std::optional<ScopedMaskedImage>(std::in_place, port, true, CloseIf::Always);
}

}  // namespace

/// Suspends the filter for its own lifetime, if the bundle has a pattern fill.
class CZoomFilter::Suspension {
public:
    // The step is remembered, so the destructor takes off exactly what was added here. A counter
    // lets suspensions nest: when the inner of two ends, 1 is left and the filter stays suspended.
    Suspension(CZoomFilter& filter, const DISPATTRIB* bundle)
        : m_count(filter.m_suspension), m_step(HasPatternFill(bundle) ? 1 : 0) {
        m_count += m_step;
    }
    Suspension(const Suspension&) = delete;
    ~Suspension() { m_count -= m_step; }

private:
    int& m_count;
    int m_step;
};

// `shape` has to be the caller's own copy, because its bundle and boxes are pointed at a local
// here. Those pointers hold only until SendDown returns.
template <typename Shape>
UDI_RC CZoomFilter::SendShape(Shape& shape, const tagRECT& sourceBox) {
    // With a PostScript fill only the geometry is zoomed; the attributes and boxes go down as they
    // came.
    if (HasPostScriptFill(shape.attrib))
        return SendDown(*this, shape);

    ZoomAttributes zoomed(shape.attrib, m_zoom, shape.bbox ? shape.bbox : &sourceBox);
    // Stars, curvygons and megagons keep the second box that they came with, none included.
    constexpr bool kKeepsSecondBox =
        std::is_same_v<Shape, UDI_STAR> || std::is_same_v<Shape, UDI_CURVYGON> || std::is_same_v<Shape, UDI_MEGAGON>;
    // Has to come before `shape.bbox` is replaced, or the test for a shared box would compare with
    // the new pointer. A second box that differs from the first is passed on as it is.
    if (!kKeepsSecondBox && (!shape.bbox2 || shape.bbox2 == shape.bbox))
        shape.bbox2 = zoomed.Box();
    shape.bbox = zoomed.Box();
    shape.attrib = zoomed.Bundle();
    const Suspension suspension(*this, shape.attrib);
    return SendDown(*this, shape);
}

UDI_RC CZoomFilter::OnPolyCurve(const UDI_POLYCURVE& source) {
    const std::vector<tagPOINT> points = Zoomed(source.points, source.count);
    UDI_POLYCURVE curve = source;
    curve.points = points.data();
    if (!curve.bbox2)
        curve.bbox2 = curve.bbox;  // also where a PostScript fill keeps the boxes as they are
    return SendShape(curve, source.bbox ? *source.bbox : VekCrv::GetTightBBox(source.Path()));
}

template <typename Figure>
UDI_RC CZoomFilter::OnFigure(const Figure& source) {
    // A centre, a width and a height cannot express skew, rotation or mirroring, so such a zoom
    // turns the figure into a poly curve. `source` is still unzoomed when it is handed over.
    const bool keepsItsKind = !m_zoom.IsSkewedOrRotatedOrMirrored() && !HasPostScriptFill(source.attrib) &&
                              (std::abs(m_zoom.m11 - m_zoom.m22) <= kEpsilon || !NeedsEqualScales(source));
    if (!keepsItsKind || GetFilter(UDIPORT_SKELETAL))
        return SendAsPolyCurve(*this, source);

    // NOLINTNEXTLINE(bugprone-integer-division): the corners lie whole halves from the centre, cut toward zero
    const Vector2d center(source.centerX, source.centerY), half(source.width / 2, source.height / 2);
    const tagPOINT corners[] = {ToPoint(center - half), ToPoint(center + half)};
    // With a centre of (100, 50), a size of 40 by 20 and a zoom that doubles, the corners (80, 40)
    // and (120, 60) become (160, 80) and (240, 120). That gives the centre (200, 100) and a size
    // of 80 by 40.
    const tagPOINT first = m_zoom.TransformPoint(corners[0]), second = m_zoom.TransformPoint(corners[1]);
    Figure figure = source;
    // The sum of two 32-bit coordinates may not fit in 32 bits, so it is formed in 64. The
    // differences below are formed in double for the same reason.
    figure.centerX = static_cast<int32_t>((int64_t{first.x} + second.x) / 2);
    figure.centerY = static_cast<int32_t>((int64_t{first.y} + second.y) / 2);
    figure.width = vek::Round(static_cast<double>(second.x) - first.x);
    figure.height = vek::Round(static_cast<double>(second.y) - first.y);
    // One scale is enough: a radius other than 0 gets here only if m11 and m22 agree within
    // kEpsilon.
    if constexpr (std::is_same_v<Figure, UDI_RECTANGLE>)
        figure.cornerRadius = vek::Round(source.cornerRadius * m_zoom.m11);
    return SendShape(figure, GetPointsBBox(corners));
}

UDI_RC CZoomFilter::OnRectangle(const UDI_RECTANGLE& source) {
    return OnFigure(source);
}

UDI_RC CZoomFilter::OnEllipse(const UDI_ELLIPSE& source) {
    return OnFigure(source);
}

UDI_RC CZoomFilter::OnStar(const UDI_STAR& source) {
    UDI_STAR star = source;
    for (tagPOINT* point : {&star.center, &star.outerPoint, &star.innerPoint})
        *point = m_zoom.TransformPoint(*point);
    const tagPOINT points[] = {source.center, source.outerPoint, source.innerPoint};
    return SendShape(star, GetPointsBBox(points));
}

template <typename Polygon>
UDI_RC CZoomFilter::OnRepeatedSide(const Polygon& source) {
    const std::vector<tagPOINT> points = Zoomed(source.points, source.pointCount);
    Polygon polygon = source;
    polygon.points = points.data();
    polygon.center = m_zoom.TransformPoint(source.center);
    // The length is that of the copy, which is 0 for null points whatever `pointCount` says.
    return SendShape(polygon, GetPointsBBox({source.points, points.size()}));
}

UDI_RC CZoomFilter::OnCurvygon(const UDI_CURVYGON& source) {
    return OnRepeatedSide(source);
}

UDI_RC CZoomFilter::OnMegagon(const UDI_MEGAGON& source) {
    return OnRepeatedSide(source);
}

UDI_RC CZoomFilter::OnClipShape(const UDI_CLIP_SHAPE& source) {
    const std::vector<tagPOINT> points = Zoomed(source.points, source.count);
    UDI_CLIP_SHAPE shape = source;
    shape.points = points.data();
    return SendDown(*this, shape);
}

// The rectangles of an image go down unzoomed, so the matrix must carry the whole zoom. That is
// why the anchor serves as both `from` and `to`. A crop rectangle takes precedence over the image
// rectangle.
MATRIX CZoomFilter::ImageMatrix(const UDI_IMAGEDATA& image) const {
    const tagRECT* anchor = image.cropRect ? image.cropRect : image.imageRect;
    return anchor ? RebasedMatrix(image.matrix, m_zoom, *anchor, *anchor) : Zoomed(image.matrix);
}

UDI_RC CZoomFilter::OnImage(const UDI_IMAGE& source) {
    const std::optional<tagRECT> box = source.bbox ? *source.bbox : PlacedCropBox(source);
    ZoomAttributes zoomed(source.attrib, m_zoom, box ? &*box : nullptr);
    MATRIX matrix = ImageMatrix(source);
    const auto mask = AnnounceMask(*GetChildPort(), source.image);
    return UDIDrawImage(GetChildPort(), zoomed.Bundle(), source.image, source.kind, source.imageRect, &matrix,
                        source.cropRect, zoomed.Box(), source.fileId, nullptr);
}

UDI_RC CZoomFilter::OnPolyCurveImage(const UDI_POLYCURVEIMAGE& source) {
    ZoomAttributes zoomed(source.attrib, m_zoom, nullptr);
    MATRIX matrix = ImageMatrix(source);
    const std::vector<tagPOINT> points = Zoomed(source.points, source.count);

    UDI_POLYCURVEIMAGE image = source;
    image.attrib = zoomed.Bundle();
    image.bbox2 = image.bbox;
    image.matrix = &matrix;
    image.points = points.data();
    image.name = nullptr;
    const auto mask = AnnounceMask(*GetChildPort(), source.image);
    return SendDown(*this, image);
}

UDI_RC CZoomFilter::OnMeshObject(const UDI_MESHOBJECTDATA& source) {
    const auto* drawing = dynamic_cast<const CMeshDrawing*>(&source);
    if (!drawing)
        return SendDown(*this, source);
    const std::unique_ptr<CMeshDrawing> mesh(drawing->Clone());
    if (!drawing->MakeTransformedMesh(m_zoom, *mesh))
        return UDIRC_NOMEMORY;
    // Declared after `mesh`, so it runs before the clone is destroyed, and after the check, so a
    // transformation that failed is not released.
    const vek::ScopeExit release([&] { drawing->ReleaseTransformedMesh(*mesh); });

    const tagRECT box = source.bbox ? *source.bbox : VekCrv::GetTightBBox(source.Path());
    ZoomAttributes zoomed(source.attrib, m_zoom, &box);
    const std::vector<tagPOINT> points = Zoomed(source.points, source.count);
    mesh->attrib = zoomed.Bundle();
    mesh->bbox = zoomed.Box();
    mesh->points = points.data();
    return SendDown(*this, *mesh);
}

UDI_RC CZoomFilter::OnTextGroup(const UDI_TEXTGROUP& source) {
    m_textAttributes.Build(source.attrib, m_zoom, source.bbox);
    m_textMatrix = Zoomed(source.matrix);
    // SourceBox() points at a copy inside the member, so it lasts as long as the bundle sent with
    // it, which `source.bbox` need not do.
    tagRECT* box = HasPostScriptFill(source.attrib) ? m_textAttributes.SourceBox() : m_textAttributes.Box();
    return SendDown<UDIMSG_BEGINTEXTGROUP>(*this, UDI_TEXTGROUP(m_textAttributes.Bundle(), &m_textMatrix, box));
}

UDI_RC CZoomFilter::OnTextStyle(const UDI_TEXTSTYLE& source) {
    if (!source.attrib)
        return SendDown(*this, source);
    // This writes into the member whose bundle OnTextGroup sent, so a child that still refers to
    // that bundle sees the new fill and outline too.
    m_textAttributes.TakeFillAndOutline(*source.attrib, m_zoom);
    m_styleBundle = {m_textAttributes.Bundle()->GetPrimaryFill(), m_textAttributes.Bundle()->GetPrimaryOutline()};
    return SendDown(*this, UDI_TEXTSTYLE(&m_styleBundle, source));
}

UDI_RC CZoomFilter::OnSimpleText(const UDI_SIMPLETEXT& source) {
    ZoomAttributes zoomed(source.attrib, m_zoom, source.bbox);
    MATRIX matrix = Zoomed(source.matrix);
    UDI_SIMPLETEXT text = source;
    text.attrib = zoomed.Bundle();
    text.matrix = &matrix;
    text.bbox = zoomed.Box();
    text.glyphRecord = nullptr;
    const Suspension suspension(*this, source.attrib);
    return SendDown(*this, text);
}
