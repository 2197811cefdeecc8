// The size and place of an arrowhead, and how far it pulls its line back.
//
// An arrowhead is sized by the width of the stroke across the line's end. Both that width and the line's direction are
// taken in the space of the outline's arrow matrix, through which the finished arrowhead goes back.
#include "render/outline/arrow/placement.h"

#include <algorithm>

#include "port/guarded.h"
#include "render/outline/piece/segments.h"
#include "vekplatform/math/angle.h"
#include "vekplatform/math/rect.h"
#include "vekplatform/memory/block.h"

using namespace VekGfx::stroke;
using TamMath::ToVector;

namespace {

constexpr int32_t kReferenceWidth = TOV_ARROWATTRIB::kReferenceWidth;
constexpr tagPOINT kDefaultArrowDirection{vek::kBaseUnitsPerInch, 0};
constexpr double kPercent = 100;

// Copies the nodes, so the shape stays valid after the record's block is unlocked. The node count
// is taken as it stands; for blocks, SoundRecordIn has checked it against the size.
ArrowShape ShapeOf(const TOV_ARROWHEAD& record) {
    ArrowShape shape{{}, record.shortenLength};
    shape.path.Reserve(record.nodeCount);
    for (size_t i = 0; i < record.nodeCount; ++i)
        shape.path.PushBack(record.GetPoint(i), record.NodeTypes()[i]);
    return shape;
}

// The pointer leads into the locked block and must not outlive the lock.
const TOV_ARROWHEAD* SoundRecordIn(const vek::LockedBlock& block) {
    const auto* record = block.as<const TOV_ARROWHEAD>();
    return record && record->FitsIn(block.bytes().size()) ? record : nullptr;
}

// Maps the stored shape to its placement at the reference width; SizedAndTurned adds the stroke
// width and the line's direction.
MATRIX PlacementMatrix(vek::PathView shape, uint32_t end, const TOV_ARROWATTRIB& placement) {
    const tagRECT box = VekCrv::GetTightBBox(shape);
    const auto length = static_cast<double>(TamMath::GetRectWidth(box));
    const auto width = static_cast<double>(TamMath::GetRectHeight(box));
    const auto scale = [](int32_t wanted, double own, bool mirrored) {
        // A wanted length of 300 for a shape 200 long gives 1.5, or -1.5 when mirrored. If either
        // size is 0 the factor stays 1, which also avoids dividing by zero.
        return (wanted != 0 && own != 0 ? wanted / own : 1.0) * (mirrored ? -1 : 1);
    };
    MATRIX matrix = TamMath::ConstructScaleMatrix(scale(placement.GetLength(), length, placement.GetHorizontal()),
                                                  scale(placement.GetWidth(), width, placement.GetVertical()));
    const int64_t rotation = placement.GetRotation();
    // SizedAndTurned mirrors a start arrowhead, which reverses the sense of a rotation. Negating
    // the angle here cancels that.
    UTLRotateMatrix(matrix, TamMath::DRAWANGLE::NormalizeAngle(end == kArrowAtStart ? -rotation : rotation));
    // Offsets are percentages of the shape's unscaled size: 25 for a length of 200 moves it by 50
    // units.
    UTLTranslateMatrix(matrix, length * placement.GetXOffset() / kPercent, width * placement.GetYOffset() / kPercent);
    return matrix;
}

/// An arrowhead on its line end, before it is decided which of the two gives way.
class Measure {
public:
    static std::optional<Measure> Of(const TOV_OUTLINE& outline, const Pen& pen, const ArrowSite& site) {
        auto shape = ReadArrowShape(site.end == kArrowAtStart ? outline.startArrowhead : outline.endArrowhead);
        return shape ? std::optional(Measure(std::move(*shape), outline, pen, site)) : std::nullopt;
    }

    /// Whether the placement wants the line shortened, and the last segment is long enough.
    bool CanShorten() const {
        // A segment exactly as long as the arrowhead still counts as long enough.
        return m_placement.ShouldShortenLine() && ArrowLength() <= Length(m_site.neighbour - m_site.point);
    }

    // The two direction members are one vector in two spaces, so their ratio carries the length
    // from arrow space to the document. If the arrow matrix doubles sizes, directions (100,0) and
    // (50,0) with a length of 30 give (60,0). The result points outwards and is therefore
    // subtracted from the end.
    tagPOINT PullBack() const {
        if (IsZero(m_arrowDirection))
            return {};
        return Truncated(ToVector(m_direction) * ArrowLength() / Length(m_arrowDirection));
    }

    // Callable only on an rvalue, because it moves the path out of the measure. What is used
    // afterwards does not depend on the path.
    PlacedArrow Place(const TOV_OUTLINE& outline) && {
        PlacedArrow arrow{std::move(m_shape.path),
                          outline.arrowMatrix.WithoutTranslation() * SizedAndTurned(),
                          m_center,
                          m_site.point,
                          m_offset,
                          m_strokeWidth};
        // Either the line gives way or the arrowhead does. With an end at (100,0) and a pull of
        // 30, the line stops at (70,0) and the arrowhead stays; on a curve or a short segment the
        // line stays and the anchor moves to (130,0). An outline that always shortens skips the
        // test of length. If the placement asks for no shortening, both stay.
        if (outline.IsType(kOutlineAlwaysShortens) || (!m_site.onCurve && CanShorten()))
            arrow.lineEnd = m_site.point - PullBack();
        else if (m_placement.ShouldShortenLine())
            arrow.anchor = m_center + PullBack();
        return arrow;
    }

private:
    // Members are initialised in the order of their declaration, and later ones read earlier ones:
    // the matrix needs the shape and the placement, the offset needs the direction. Keep that
    // order when adding or moving members.
    Measure(ArrowShape shape, const TOV_OUTLINE& outline, const Pen& pen, const ArrowSite& site)
        : m_shape(std::move(shape)),
          m_site(site),
          m_placement(site.end == kArrowAtStart ? outline.startArrowPlacement : outline.endArrowPlacement),
          m_matrix(PlacementMatrix(m_shape.path, site.end, m_placement)),
          m_direction(IsZero(site.direction) ? kDefaultArrowDirection : site.direction),
          m_arrowDirection(TamMath::ToPoint(outline.arrowMatrix.GetUntransformedVector(ToVector(m_direction)))),
          m_center(site.point),
          m_offset(pen.Offset(m_direction)) {
        // Must come before the width is computed, since it replaces m_offset.
        if (site.widths)
            CenterBetweenEdges(*site.widths);
        if (!IsZero(m_arrowDirection))
            m_strokeWidth = vek::Round(std::abs(2 * Cross(m_offset, m_direction) / Length(m_arrowDirection)));
    }

    // At the start the outward direction runs against the path, so the two sides change places.
    // Edges 30 and -10 from the line give a centre at 10 and an offset of -20, half of the full
    // width.
    void CenterBetweenEdges(const VariableWidthContext& widths) {
        const bool start = m_site.end == kArrowAtStart;
        const SideOffsets edges = SideOffsetsFromWidths(widths.penWidth, start ? widths.side2 : widths.side1,
                                                        start ? widths.side1 : widths.side2, m_offset);
        m_center = Midpoint(m_site.point + edges.side1, m_site.point + edges.side2);
        m_offset = m_site.point + edges.side2 - m_center;
    }

    /// The stroke width for which the arrowhead is sized.
    int32_t Width() const {
        // Without a measured width the reference width is used. Only a default placement is
        // clamped; others take thin and very wide strokes as they are.
        const int32_t width = m_strokeWidth.value_or(kReferenceWidth);
        return m_placement.IsDefault() ? std::clamp(width, kLeastDefaultArrowWidth, kReferenceWidth) : width;
    }

    // m11 holds the scale along the line and, for a rotated placement, the cosine of the angle. A
    // shorten length of 200 with m11 at 1.5 and half the reference width gives 150.
    double ArrowLength() const { return m_shape.shortenLength * m_matrix.m11 * Width() / kReferenceWidth; }

    MATRIX SizedAndTurned() const {
        // A start arrowhead is the mirror image of an end arrowhead.
        const float scale = static_cast<float>(Width()) / kReferenceWidth;
        MATRIX matrix = m_matrix;
        UTLStretchMatrix(matrix, scale, m_site.end == kArrowAtStart ? -scale : scale);
        // The angle is taken in arrow space, because Place applies the arrow matrix afterwards.
        // Straight up gives 1570796 microradians before the conversion.
        const double microRadians = std::round(std::atan2(m_arrowDirection.y, m_arrowDirection.x) * 1e6);
        UTLRotateMatrix(matrix, vek::Round(microRadians / VekGfx::kOutlineRadiansPerDegree));
        return matrix;
    }

    ArrowShape m_shape;
    // This and the placement are references, so the site and the outline must outlive the measure.
    const ArrowSite& m_site;
    const TOV_ARROWATTRIB& m_placement;
    MATRIX m_matrix;
    tagPOINT m_direction;
    tagPOINT m_arrowDirection;  ///< The same in the space of the arrow matrix.
    tagPOINT m_center;
    tagPOINT m_offset;
    std::optional<int32_t> m_strokeWidth;
};

}  // namespace

namespace VekGfx::stroke {

std::optional<ArrowShape> ReadArrowShape(HMEM arrowhead) {
    if (!arrowhead)
        return std::nullopt;
    const vek::LockedBlock block(arrowhead);
    const TOV_ARROWHEAD* record = SoundRecordIn(block);
    return record ? std::optional(ShapeOf(*record)) : std::nullopt;
}

ArrowSite ArrowSite::Of(vek::PathView subpath, TOV_ARROWEND end) {
    const bool start = end == kArrowAtStart;
    ArrowSite site{.end = end, .point = start ? subpath.points.front() : subpath.points.back()};
    // Segments without a start direction are passed over. At the start the first usable one ends
    // the search; at the end each overwrites the last, so the final one wins. If none is usable,
    // the direction stays zero and the neighbour equals the point.
    for (const vek::Segment& segment : vek::Segments(subpath)) {
        if (IsZero(StartDirection(segment)))
            continue;
        // Negated at the start so that it points outwards at both ends.
        site.direction = start ? -StartDirection(segment) : EndDirection(segment);
        site.onCurve = segment.isCubic();
        if (start)
            break;
    }
    site.neighbour = site.point - site.direction;
    return site;
}

std::optional<PlacedArrow> PlaceArrow(const TOV_OUTLINE& outline, const Pen& pen, const ArrowSite& site) {
    std::optional<Measure> measure = Measure::Of(outline, pen, site);
    if (!measure || (site.widths && site.widths->IsInvisible()))
        return std::nullopt;
    return std::move(*measure).Place(outline);
}

}  // namespace VekGfx::stroke

// Unlike Place, this does not look at `onCurve` or at the outline's always-shorten type.
tagPOINT TOVShortenLineForArrow(const TOV_OUTLINE& outline, const Pen& pen, const ArrowSite& site) {
    const std::optional<Measure> measure = Measure::Of(outline, pen, site);
    return measure && measure->CanShorten() ? site.point - measure->PullBack() : site.point;
}

int TOVGetArrowMatrix(const TOV_ARROWHEAD* arrowhead, uint32_t end, const TOV_ARROWATTRIB& placement, MATRIX& matrix) {
    // Set before the guarded part, so the matrix is defined even when the answer is 0.
    matrix = TamMath::IdentityMatrix;
    return VekGfx::GuardedOr(0, [&] {
        if (arrowhead)
            matrix = PlacementMatrix(ShapeOf(*arrowhead).path, end, placement);
        return arrowhead != nullptr;
    });
}

int TOVGetArrowMatrix(HMEM arrowhead, uint32_t end, const TOV_ARROWATTRIB& placement, MATRIX& matrix) {
    // The lock must last through the call below, which reads the record inside the block.
    const vek::LockedBlock block(arrowhead);
    return TOVGetArrowMatrix(SoundRecordIn(block), end, placement, matrix);
}

void TOVShortenPathForArrowheads(const TOV_OUTLINE* outline, std::span<tagPOINT> points,
                                 std::span<const NODETYPE> types) {
    if (!outline || !outline->HasArrowheads())
        return;
    const Pen pen(*outline, true);
    const auto shorten = [&](TOV_ARROWEND end, tagPOINT& point, tagPOINT neighbour) {
        // Coinciding nodes give no direction, so that end is left alone.
        if (point == neighbour)
            return;
        const ArrowSite site{end, point, neighbour, point - neighbour};
        // On failure the fallback is the point itself, so the path keeps its end.
        point = VekGfx::GuardedOr(point, [&] { return TOVShortenLineForArrow(*outline, pen, site); });
    };
    for (const vek::Subpath& subpath : vek::Subpaths({points, types})) {
        if (!subpath.hasSegments() || vek::IsClosed(subpath.types[0]))
            continue;
        // Only straight end segments are shortened. The start goes first, and on a path of two
        // nodes the end then sees the moved start: on a line of 100 with arrowheads of 60, the
        // start moves to 60 and the end stays, as only 40 remain.
        if (vek::IsLineEnd(subpath.types[1]))
            shorten(kArrowAtStart, points[subpath.first], points[subpath.first + 1]);
        if (vek::IsLineEnd(subpath.types.back()))
            shorten(kArrowAtEnd, points[subpath.last()], points[subpath.last() - 1]);
    }
}
