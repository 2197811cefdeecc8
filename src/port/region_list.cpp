// The region list: which of its nodes count, and what they come to.
#include "port/region_list.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "port/brackets.h"
#include "vekgfx/core/clipping_region.h"
#include "vekplatform/math/rect.h"

using namespace VekGfx;
using Kind = UDIRGN::Kind;

namespace {

/// Follows a walk over the list, and says which of its intersecting nodes count.
class IntersectionFilter {
public:
    /// To be asked of every node of the walk once, in order, whatever its mode: the lens and container tags of
    /// replacing nodes move the level and the count of containers too. What came before a replacing node no longer
    /// clips.
    bool Counts(const CRgnList& node) {
        const bool inForce = IsInForce(node);
        if (node.Mode() == kClipModeReplace) {
            m_inForce.assign(1, &node);
            return false;
        }
        if (node.Mode() != kClipModeIntersect || !inForce || RepeatsOneInForce(node))
            return false;
        m_inForce.push_back(&node);
        return true;
    }

private:
    bool IsInForce(const CRgnList& node) {
        if (node.Tag() == UDI_CLIPPINGREGION::kLensTag)
            m_level = node.Level();
        if (node.Tag() != UDI_CLIPPINGREGION::kContainerTag)
            return true;
        return m_containers++ >= m_level && !LensFollows(node);
    }

    static bool LensFollows(const CRgnList& node) {
        for (const CRgnList* later = node.Next(); later; later = later->Next()) {
            if (later->Tag() == UDI_CLIPPINGREGION::kLensTag)
                return true;
        }
        return false;
    }

    // Only a region that already clips makes a node a repeat: one that a replacing node has since set aside, or
    // one that did not count, must not take away a clip that the caller asked for.
    bool RepeatsOneInForce(const CRgnList& node) const {
        return std::ranges::any_of(
            m_inForce, [&](const CRgnList* earlier) { return UDIRGNEqual(&earlier->Region(), &node.Region()); });
    }

    std::vector<const CRgnList*> m_inForce;
    uint32_t m_level = 0;
    uint32_t m_containers = 0;
};

/// The region with its bounds in order; a path is shared, not copied.
UDIRGN Ordered(UDIRGN region) {
    if (region.kind == Kind::Rectangle)
        return UDIRGN::OfRect(TamMath::Upward(region.rect.ToRect()));
    if (region.range.low > region.range.high)
        std::swap(region.range.low, region.range.high);
    return region;
}

/// Whether an intersection of ordered regions has come out empty.
bool HoldsNothing(const UDIRGN& region) {
    switch (region.kind) {
        case Kind::XRange:
        case Kind::YRange: return region.range.low > region.range.high;
        case Kind::Rectangle: return region.rect.left > region.rect.right || region.rect.bottom > region.rect.top;
        case Kind::Path: return region.path.count == 0;
        default: return true;
    }
}

void Intersect(UDIRGN& result, const UDIRGN& region, const ColorSystem::ColorContext* context) {
    const UDIRGN source = Ordered(region);
    result = Ordered(result);
    if (!HoldsNothing(result))
        UDIRGNCombine(&result, &source, context);
    // Kind `None` would clip nothing, and inverted bounds would clip to the gap between the two regions.
    if (HoldsNothing(result)) {
        UDIRGNRelease(&result);
        result = UDIRGN::OverPath({});
    }
}

}  // namespace

CRgnList::CRgnList(UDICLIPMODE mode, const UDIRGN* region, uint32_t tag, uint32_t level)
    : m_region(region ? *region : UDIRGN()), m_mode(mode), m_tag(tag), m_level(level) {}

CRgnList::~CRgnList() {
    if (m_previous)
        m_previous->m_next = nullptr;
    // A loop, since a file decides how long the list is.
    for (CRgnList* node = m_next; node;) {
        node->m_previous = nullptr;
        if (node->m_kept)
            break;
        CRgnList* following = std::exchange(node->m_next, nullptr);
        delete std::exchange(node, following);
    }
}

void CRgnList::Append(CRgnList* node) {
    if (!node)
        return;
    node->m_previous = GetLast();
    node->m_previous->m_next = node;
}

CRgnList* CRgnList::GetLast() {
    CRgnList* last = this;
    while (last->m_next)
        last = last->m_next;
    return last;
}

void CRgnList::Merge(UDIRGN* result, const ColorSystem::ColorContext* context) const {
    IntersectionFilter filter;
    for (const CRgnList* node = this; node; node = node->m_next) {
        const bool intersects = filter.Counts(*node);
        if (intersects && result->kind != Kind::None) {
            Intersect(*result, node->Region(), context);
        } else if (intersects || node->m_mode == kClipModeReplace) {
            UDIRGNRelease(result);
            UDIRGNCopy(&node->Region(), result, 0);
        }
    }
}

bool CRgnList::ReplayToPort(IUDI* port) const {
    const CRgnList* first = this;
    for (const CRgnList* node = this; node; node = node->m_next) {
        if (node->m_mode == kClipModeReplace)
            first = node;
    }

    IntersectionFilter filter;
    for (const CRgnList* node = first; node; node = node->m_next) {
        const bool counts = filter.Counts(*node);
        const bool refused =
            node->m_mode == kClipModeReplace && PushClip(*port, node->Region(), kClipModeReplace) != UDIRC_OK;
        if (refused || counts) {
            Send<UDIMSG_REMOVELASTCLIPPINGREGION>(*port);
            return false;
        }
    }
    return true;
}

int32_t CRgnList::CountFrom(int32_t n) const {
    int64_t sum = 0;
    int64_t term = n;
    for (const CRgnList* node = this; node; node = node->m_next)
        sum += ++term;
    return vek::Saturate(sum);
}
