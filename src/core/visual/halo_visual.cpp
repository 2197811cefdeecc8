// The visual effect that lays a band of colour around an object's outline.
#include "vekgfx/core/visual/halo_visual.h"

#include <algorithm>
#include <limits>

#include "core/visual/halo_arrowhead.h"
#include "core/visual/visual_support.h"
#include "port/send.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekplatform/curve/polycurve.h"
#include "vekplatform/math/rect.h"

using namespace VekGfx;

namespace {

// Draws a halo by stroking the object's path with a wider solid pen, m_band, through a lens if it
// is to be transparent. An update copies the pen's shape from the object's outline, settles the
// width and then grows the arrowheads to suit it. The render update adds the colour. Render and
// GetBBox use the band as the last update left it, so they depend on that update having run.
constexpr double kInvisiblePercent = 100;

constexpr uint32_t kHaloWidthTag = 3;
constexpr uint32_t kResourceTag = 2;
constexpr uint32_t kAppearanceTag = 1;

/// The band is always solid and centred, whatever the object's outline is.
void TakePenShape(TOV_OUTLINE& band, const TOV_OUTLINE& object) {
    // Only the kind bits are replaced, and the other flags of the object's type carry over.
    band.type = static_cast<uint16_t>((object.type & ~kOutlineKindMask) | kOutlineSolid);
    band.cap = object.cap;
    band.join = object.join;
    band.strokePosition = StrokePosition::Centered;
    band.stretch = object.stretch;
    band.nibAngle = object.nibAngle;
    band.penMatrix = object.penMatrix;
    band.screen = object.screen;
}

/// It does when their boxes meet and the corners do not all lie on one side of the line.
bool LineMeetsRect(tagPOINT from, tagPOINT to, const tagRECT& rect) {
    // Without this test, a rectangle far beyond either end would count as met if the endless line
    // ran through it.
    if (!TamMath::RectsMeet(rect, TamMath::Upward({from.x, from.y, to.x, to.y})))
        return false;
    // The cross product is zero on the line, and its sign tells the sides apart: for a line from
    // (0, 0) to (10, 10), the corner (8, 2) gives -60 and (2, 8) gives 60. Doubles keep the
    // products from overflowing.
    const auto side = [&](tagPOINT corner) {
        return (static_cast<double>(to.x) - from.x) * (static_cast<double>(corner.y) - from.y) -
               (static_cast<double>(to.y) - from.y) * (static_cast<double>(corner.x) - from.x);
    };
    const auto [lowest, highest] = std::ranges::minmax(TamMath::GetRectCorners(rect), {}, side);
    // Zero counts as meeting, so a touch is enough. A line of no length gives zero for every
    // corner, which leaves the answer to the box test.
    return side(lowest) <= 0 && side(highest) >= 0;
}

}  // namespace

TOV_VISUAL_HALO::TOV_VISUAL_HALO() {
    m_band.type = kOutlineSolid;
    m_band.width = kDefaultWidth;
    m_lens.kind = LensKind::Bitmap;
    // The lens refers to a member of this same object, which is why an assignment has to set the
    // pointer again.
    m_lens.bitmap.fill = &m_lensFill;
    m_lens.bitmap.endPercent = kInvisiblePercent;
    m_lens.bitmap.target = LensTarget::FillAndOutline;
}

TOV_VISUAL_HALO::TOV_VISUAL_HALO(const TOV_VISUAL_HALO& other) : TOV_VISUAL(other), m_resource(other.m_resource) {
    *this = other;
}

TOV_VISUAL_HALO& TOV_VISUAL_HALO::operator=(const TOV_VISUAL_HALO& other) {
    m_color = other.m_color;
    m_band = other.m_band;
    m_haloWidth = other.m_haloWidth;
    m_lensFill = other.m_lensFill;
    m_lens = other.m_lens;
    // Points the lens at this visual's own fill, so that it does not depend on how long the other
    // visual lives.
    m_lens.bitmap.fill = &m_lensFill;
    // The band copied above carries the other visual's arrowhead handles, whose blocks this visual
    // does not own.
    ClearCaches();
    return *this;
}

void TOV_VISUAL_HALO::ClearCaches() {
    // The band merely borrows the blocks that the two arrows own, so its handles go before the
    // blocks do.
    m_band.startArrowhead = nullptr;
    m_band.endArrowhead = nullptr;
    m_startArrow = {};
    m_endArrow = {};
    m_lastObjectWidth = 0;
}

TamUtils::Guid TOV_VISUAL_HALO::SerialIDForType() {
    static const TamUtils::Guid kId("609317e5-366a-adaa-45e4-5e1ce7ff6a94");
    return kId;
}

void TOV_VISUAL_HALO::SetHaloWidth(int32_t width) {
    // The flag gathers changes until the next update takes it: going from 5 to 8 and back to 5
    // still counts as one.
    m_haloWidthChanged |= width != m_haloWidth;
    m_haloWidth = width;
}

double TOV_VISUAL_HALO::GetOpacity() const {
    // A start percentage of 25 gives an opacity of 0.75, and SetOpacity turns 0.75 back into 25.
    // Neither limits the range.
    return 1 - m_lens.bitmap.startPercent / kInvisiblePercent;
}

void TOV_VISUAL_HALO::SetOpacity(double opacity) {
    m_lens.bitmap.startPercent = (1 - opacity) * kInvisiblePercent;
}

int TOV_VISUAL_HALO::RequiresPreprocessing() const {
    // A tiny remainder from the opacity arithmetic still counts as opaque, which spares Render the
    // lens.
    return m_lens.bitmap.startPercent > std::numeric_limits<double>::epsilon();
}

int32_t TOV_VISUAL_HALO::CalculateHaloWidth(const TOV_OUTLINE* objectOutline) const {
    return CalculateHaloWidth(GetInternalOutlineWidth(), objectOutline ? objectOutline->GetWidth(true) : 0);
}

int32_t TOV_VISUAL_HALO::CalculateHaloWidth(int32_t internalWidth, int32_t objectWidth) {
    // The band sticks out equally on both sides: a width of 30 around an outline of 10 leaves 10.
    // An odd difference loses its half, and a band narrower than the outline gives a negative
    // width.
    return vek::Saturate((int64_t{internalWidth} - objectWidth) / 2);
}

int32_t TOV_VISUAL_HALO::CalculateInternalOutlineWidth(int32_t haloWidth, int32_t objectWidth) {
    // The reverse of the above: an outline of 10 with a halo of 10 needs a pen of 30. The sum is
    // made in 64 bits and then saturated.
    return vek::Saturate(objectWidth + 2 * int64_t{haloWidth});
}

/// Answers whether either width has changed since the last update.
bool TOV_VISUAL_HALO::FollowWidth(const TOV_OUTLINE& object) const {
    // The exchange stands first so that it runs each time. After the operator it would be skipped
    // whenever the flag is set.
    const bool changed = std::exchange(m_haloWidthChanged, false) || object.width != m_lastObjectWidth;
    m_lastObjectWidth = object.width;
    // A hairline cannot be told from the state before the first update.
    if (!changed && object.width != 0)
        return false;
    // A halo width of zero means that none is set. It is then worked out from the internal outline
    // width, and otherwise the band follows the halo width.
    if (m_haloWidth != 0)
        m_band.width = CalculateInternalOutlineWidth(m_haloWidth, object.width);
    else
        m_haloWidth = CalculateHaloWidth(&object);
    return changed;
}

void TOV_VISUAL_HALO::FollowArrowheads(const TOV_OUTLINE& object, bool widthChanged) const {
    const auto follow = [&](GrownArrow& arrow, HMEM TOV_OUTLINE::*head, TOV_ARROWATTRIB TOV_OUTLINE::*placement) {
        // Growing an arrowhead is skipped as long as the widths, the source handle and its
        // placement are what they were when it was last built.
        if (!widthChanged && object.*head == arrow.source && object.*placement == arrow.sourcePlacement)
            return;
        // The builder reads the source's placement from here and replaces it with the grown one,
        // so it must be copied anew before each build.
        m_band.*placement = object.*placement;
        arrow = {object.*head, object.*placement,
                 TOVBuildHaloArrowhead(object.*head, m_band.*placement, object.width, m_band.width)};
        // The band gets the handle alone, and the block lives as long as the arrow keeps it.
        m_band.*head = arrow.block.get();
    };
    follow(m_startArrow, &TOV_OUTLINE::startArrowhead, &TOV_OUTLINE::startArrowPlacement);
    follow(m_endArrow, &TOV_OUTLINE::endArrowhead, &TOV_OUTLINE::endArrowPlacement);
}

bool TOV_VISUAL_HALO::UpdateAttributeCacheInternal(const DISPATTRIB* bundle) const {
    if (const TOV_OUTLINE* object = bundle ? m_resource.In(bundle->Outlines()) : nullptr) {
        TakePenShape(m_band, *object);
        // FollowWidth runs first, being an argument, so the band already has its new width when
        // the arrowheads are grown to it.
        FollowArrowheads(*object, FollowWidth(*object));
    }
    return true;
}

bool TOV_VISUAL_HALO::UpdateRenderCacheInternal(IUDI* port, const DISPATTRIB* bundle, tagRECT* /*bbox*/,
                                                tagRECT* /*bbox2*/) const {
    UpdateAttributeCacheInternal(bundle);
    // A colour of the halo's own wins. Without one the band takes the page colour from the top
    // port, and with no port either it keeps the colour it had.
    if (!m_color.IsInvalid())
        m_band.color = m_color;
    else if (port)
        port->GetTopPort()->Request(UDIREQ_GETPAGECOLOR, &m_band.color, nullptr);
    return true;
}

UDI_RC TOV_VISUAL_HALO::Render(IUDI* port, DISPATTRIB* /*bundle*/, const VekCrv::Polycurve& path, tagRECT* bbox,
                               tagRECT* bbox2) {
    DISPATTRIB layer;
    layer.SetPrimaryOutline(&m_band);
    if (RequiresPreprocessing())
        layer.SetPrimaryLens(&m_lens);
    // A caller that gives no second box gets the first one used for both.
    return Send(*port, UDI_POLYCURVE(&layer, path, bbox, bbox2 ? bbox2 : bbox));
}

UDI_RC TOV_VISUAL_HALO::GetBBox(const VekCrv::Polycurve& path, tagRECT& box) {
    return GetStrokeBox(m_band, path, box);
}

bool TOV_VISUAL_HALO::IsPointInVisualArea(const tagPOINT& point, const tagPOINT* points, const NODETYPE* types,
                                          int count, double tolerance) const {
    // Instead of widening the path, the point is widened by half the band: a width of 30 makes
    // (100, 100) a square from 85 to 115, and the path has to meet it.
    const int32_t radius = GetInternalOutlineWidth() / 2;
    const tagRECT reach = TamMath::Inflated({point.x, point.y, point.x, point.y}, radius, radius);
    for (const vek::Segment& segment : vek::Segments({points, types, count})) {
        if (segment.isCubic() ? CRV_BezierIntersectsRect(segment.points, reach, tolerance)
                              : LineMeetsRect(segment.start(), segment.end(), reach))
            return true;
    }
    return false;
}

bool TOV_VISUAL_HALO::SaveIn(udi::OutputArchive& archive) const {
    // LoadFrom asks for the blocks in this same order, so a change here has to be made there too.
    archive.WriteBlock(kHaloWidthTag, [&] { archive.Write(m_haloWidth); });
    archive.WriteBlock(kResourceTag, [&] { archive.Write(m_resource.index); });
    archive.WriteBlock(kAppearanceTag, [&] {
        SaveNested(archive, m_color);
        archive.Write(m_band.width, m_lens.bitmap.startPercent);
    });
    return archive.WriteEndTag();
}

bool TOV_VISUAL_HALO::LoadFrom(udi::InputArchive& archive) {
    ClearCaches();
    // If the archive holds no halo width, this zero makes the next update work it out from the
    // stored band width.
    m_haloWidth = 0;
    if (archive.BeginTag(kHaloWidthTag))
        archive.Read(m_haloWidth);
    if (archive.BeginTag(kResourceTag))
        archive.Read(m_resource.index);
    if (archive.BeginTag(kAppearanceTag) && LoadNested(archive, m_color))
        archive.Read(m_band.width, m_lens.bitmap.startPercent);
    archive.BeginTag(TamUtils::Serialization::kEndTag);
    return archive.IsOK();
}
