/*
 * Keeps the lenses of a drawing as nodes, later ones above earlier ones, and works out where one
 * lens is seen through another. BuildLensOnLensNodes pairs the nodes and notes in each upper node
 * which lenses it covers. BuildNestedLensOnLensNodes reads those notes, so it must run second; it
 * puts further lenses on top of the pairs and calls itself on its own result for deeper chains. A
 * combined node has the key of its top lens, the area where the lower lenses show through, and the
 * layers of all its lenses.
 */
#include "filter/lens/lens_list.h"

#include <algorithm>

#include "filter/fisheye/path_warp.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/port/udi.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/curve/subpaths.h"
#include "vekplatform/math/rect.h"

namespace {

/// What a path region's nodes span; an empty box for any other region.
tagRECT RegionBox(const UDIRGN& region) {
    if (region.kind != UDIRGN::Kind::Path || region.path.count == 0)
        return {};
    return VekCrv::GetLooseBBox(std::span(region.path.points, region.path.count));
}

/// `path` as the layers show it. A bending layer makes its own path, of whatever length the warp needs; the others
/// map the nodes in place.
VekCrv::Polycurve MapThroughLayers(const CLensLayerStack& layers, vek::PathView path) {
    VekCrv::Polycurve mapped(path);
    for (const auto& layer : layers.Layers()) {
        // The fisheye is taken out of the common path because its MapPoints cuts the result to the
        // room given, which here is just the old node count.
        if (const auto* fisheye = dynamic_cast<const CFisheyeLayer*>(layer.get())) {
            mapped = VekGfx::FisheyeWarp(mapped, fisheye->Params());
        } else {
            const auto count = static_cast<uint32_t>(mapped.size());
            // MapPoints writes in place, so it works on copies of the nodes, from which the path
            // is then built anew.
            std::vector<tagPOINT> points(mapped.points().begin(), mapped.points().end());
            std::vector<NODETYPE> types(mapped.types().begin(), mapped.types().end());
            const uint32_t kept = layer->MapPoints(points.data(), types.data(), count, count);
            mapped = VekCrv::Polycurve(vek::PathView(points.data(), types.data(), kept));
        }
        if (mapped.size() == 0)
            break;
    }
    return mapped;
}

bool Contains(const std::vector<uintptr_t>& keys, uintptr_t key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

// A lens is emulated when the bottom port cannot draw it, or when there is no bottom port to ask.
// A missing lens, an empty one and a bitmap lens never count as emulated.
bool IsEmulatedLens(IUDI& port, const TOV_LENS* lens) {
    if (!lens || lens->IsNone() || lens->kind == LensKind::Bitmap)
        return false;
    IUDI* bottom = port.GetBottomPort();
    return !bottom || bottom->CanDoEffect(UDIEFFECT_LENS, const_cast<TOV_LENS*>(lens)) == 0;
}

// A 0 entry is a barrier that hides what follows it. With entries 7, 4, 0, 9 the keys 7 and 4 are
// found, but 9 is not, and 0 itself never is.
bool uintptr_tStack::Contains(uintptr_t value) const {
    for (const uintptr_t entry : m_values) {
        if (entry == 0)
            return false;
        if (entry == value)
            return true;
    }
    return false;
}

// Copies the entries before the first 0, so 7, 4, 0, 9 becomes 7, 4. Each node keeps its
// containers in this form.
uintptr_tStack uintptr_tStack::Visible() const {
    uintptr_tStack copy;
    const auto end = std::find(m_values.begin(), m_values.end(), uintptr_t{0});
    copy.m_values.assign(m_values.begin(), end);
    return copy;
}

CLensNode::CLensNode(const DISPATTRIB& bundle, const UDIRGN& region, uintptr_t key, const tagRECT* bounds,
                     uint32_t level, const uintptr_tStack& containers)
    : m_key(key), m_lowerKey(key), m_level(level), m_containers(containers.Visible()) {
    // The order matters: the fallback for the bounds reads the copied region, and BuildLensLayers
    // takes the centre and the fisheye radius from the bounds.
    UDIRGNCopyClosed(&region, m_region.put());
    m_bounds = bounds ? *bounds : RegionBox(*m_region);
    const TOV_LENS* lens = bundle.GetPrimaryLens();
    // Without a lens the node keeps its region and bounds but gets no layers.
    if (!lens)
        return;
    m_paintBackground = lens->paintBackground != 0;
    m_scope = lens->scope;
    BuildLensLayers(*lens, m_bounds, m_layers);
    for (const auto& layer : m_layers.Layers()) {
        m_hasGeometricLayer = m_hasGeometricLayer || layer->IsGeometric();
        m_hasNonLinearLayer = m_hasNonLinearLayer || layer->IsNonLinear();
    }
}

CLensNode::CLensNode(const CLensNode& upper, const CLensNode& lower, const UDIRGN& region)
    : m_key(upper.m_key),
      m_lowerKey(lower.m_lowerKey),
      m_region(region),
      m_level(std::max(upper.m_level, lower.m_level)),
      m_containers(upper.m_containers) {
    // The chain lists all keys from the top down. Lens 5 over lens 3 gives 5, 3; lens 8 over that
    // pair gives 8, 5, 3, with 8 as `m_key` and 3 still as `m_lowerKey`. A count of 0 marks a node
    // of a single lens, whose key must then be added by itself.
    m_chain.push_back(upper.m_key);
    if (lower.m_chainCount != 0)
        m_chain.insert(m_chain.end(), lower.m_chain.begin(), lower.m_chain.end());
    else
        m_chain.push_back(lower.m_key);
    m_chainCount = static_cast<uint16_t>(m_chain.size());
    m_paintBackground = upper.m_paintBackground || lower.m_paintBackground;
    m_bounds = RegionBox(*m_region);
    // Lower layers go in first, since the stack applies them in this order and the upper lens
    // shows what the lower one has already changed.
    m_layers.AppendClones(lower.m_layers);
    m_layers.AppendClones(upper.m_layers);
    m_hasGeometricLayer = m_layers.IsGeometric();
    m_hasNonLinearLayer = m_layers.IsNonLinear();
}

CLensNode::CLensNode(const CLensNode& other)
    : m_key(other.m_key),
      m_lowerKey(other.m_lowerKey),
      m_chain(other.m_chain),
      m_chainCount(other.m_chainCount),
      m_region(*other.m_region),
      m_bounds(other.m_bounds),
      m_isContainer(other.m_isContainer),
      m_hasGeometricLayer(other.m_hasGeometricLayer),
      m_hasNonLinearLayer(other.m_hasNonLinearLayer),
      m_paintBackground(other.m_paintBackground),
      m_level(other.m_level),
      m_containers(other.m_containers),
      m_layers(other.m_layers),
      m_scope(other.m_scope) {}

bool CLensNode::IsSeenThrough(uintptr_t key) const {
    return m_chainCount == 0 ? m_key == key : Contains(m_chain, key);
}

// Carries the lower region to where the upper lens shows it and combines it with the upper region.
// Answers null when no path is left, that is, when the upper lens shows nothing of the lower one.
std::unique_ptr<CLensNode> CLensNode::MakeLensOnLens(const CLensNode& lower, const CLensNode& upper,
                                                     const ColorSystem::ColorContext* context) {
    VekGfx::OwnedRegion carried;
    const UDIRGN& source = *lower.m_region;
    // Only an upper lens that moves geometry shifts the lower region. Under a tint or a wireframe
    // it is copied as it is.
    if (upper.m_hasGeometricLayer && source.kind == UDIRGN::Kind::Path && source.path.count > 0) {
        const VekCrv::Polycurve mapped = MapThroughLayers(upper.m_layers, source.path.View());
        if (mapped.size() == 0)
            return nullptr;
        const UDIRGN view = UDIRGN::OverPath(mapped);
        UDIRGNCopyClosed(&view, carried.put());
    } else {
        UDIRGNCopy(&source, carried.put(), 0);
    }
    UDIRGNCombine(carried.get(), upper.m_region.get(), context);
    if (carried->kind != UDIRGN::Kind::Path || carried->path.count == 0)
        return nullptr;
    return std::make_unique<CLensNode>(upper, lower, *carried);
}

CLensList::CLensList(const CLensList& other) {
    for (const auto& node : other.m_nodes)
        m_nodes.push_back(std::make_unique<CLensNode>(*node));
    // The cursor is an iterator into this list's own nodes, so it cannot be taken from the other
    // list.
    m_cursor = m_nodes.end();
}

void CLensList::Clear() {
    m_nodes.clear();
    m_coveredRects.clear();
    m_cursor = m_nodes.end();
}

bool CLensList::AddLensNode(const DISPATTRIB& bundle, const UDIRGN& region, uintptr_t key, const tagRECT* bounds,
                            bool isContainer, uint32_t level, const uintptr_tStack& containers) {
    auto node = std::make_unique<CLensNode>(bundle, region, key, bounds, level, containers);
    node->m_isContainer = isContainer;
    m_nodes.push_back(std::move(node));
    return true;
}

std::unique_ptr<CLensList> CLensList::BuildLensOnLensNodes(const ColorSystem::ColorContext* context) {
    if (m_nodes.size() < 2)
        return nullptr;
    std::unique_ptr<CLensList> result;
    // Each node is tried as the upper one against the nodes before it, so every pair comes up once
    // and in stacking order.
    for (auto upperIt = std::next(m_nodes.begin()); upperIt != m_nodes.end(); ++upperIt) {
        CLensNode& upper = **upperIt;
        for (auto lowerIt = m_nodes.begin(); lowerIt != upperIt; ++lowerIt) {
            const CLensNode& lower = **lowerIt;
            if (lower.m_scope != upper.m_scope)
                break;
            // A cheap test on boxes comes before the costly work on regions. The lower box is
            // first moved as the upper lens shows it, because a zoom or fisheye can bring a
            // distant lens into view.
            tagRECT seen = lower.m_bounds;
            if (upper.m_hasGeometricLayer)
                upper.m_layers.MapRect(seen);
            if (!TamMath::RectsMeet(seen, upper.m_bounds))
                continue;
            std::unique_ptr<CLensNode> combined;
            // An upper lens that lies inside the lower one keeps its whole region, so no regions
            // need combining.
            if (lower.m_isContainer && upper.m_containers.Contains(lower.m_key))
                combined = std::make_unique<CLensNode>(upper, lower, *upper.m_region);
            else
                combined = CLensNode::MakeLensOnLens(lower, upper, context);
            if (!combined)
                continue;
            if (!result)
                result = std::make_unique<CLensList>();
            result->m_nodes.push_back(std::move(combined));
            // Noted only when a node was really made. A second run would add the keys again, which
            // does no harm to a list that is only searched.
            upper.m_lensesBelow.push_back(lower.m_key);
        }
    }
    return result;
}

std::unique_ptr<CLensList> CLensList::BuildNestedLensOnLensNodes(const CLensList* combined, const uint8_t* cache,
                                                                 uint32_t& count, uint32_t mode,
                                                                 const ColorSystem::ColorContext* context) const {
    constexpr uint32_t kCountLimit = 100;
    constexpr uint32_t kModeFirstOnly = 3;
    if (!combined || combined->m_nodes.size() < 2)
        return nullptr;
    std::unique_ptr<CLensList> result;
    for (const auto& upperNode : m_nodes) {
        const CLensNode& upper = *upperNode;
        for (const auto& lowerNode : combined->m_nodes) {
            const CLensNode& lower = *lowerNode;
            // The key of a combined node is that of its top lens, so this asks whether the upper
            // lens covers that one. If 8 covers 5, the pair 5, 3 grows to 8, 5, 3.
            if (!Contains(upper.m_lensesBelow, lower.m_key))
                continue;
            // Keys are not unique: a chain must never take a lens it already holds, or equal keys combine for ever.
            if (lower.IsSeenThrough(upper.m_key))
                continue;
            // True when the upper lens lies inside each lens of the chain; one that does not
            // contain it is enough to need the combined region.
            const bool inside =
                lower.m_chainCount == 0 || std::all_of(lower.m_chain.begin(), lower.m_chain.end(),
                                                       [&](uintptr_t key) { return upper.m_containers.Contains(key); });
            std::unique_ptr<CLensNode> node = inside ? std::make_unique<CLensNode>(upper, lower, *upper.m_region)
                                                     : CLensNode::MakeLensOnLens(lower, upper, context);
            if (!node)
                continue;
            if (!result)
                result = std::make_unique<CLensList>();
            result->m_nodes.push_back(std::move(node));
            ++count;
            // Both early ends need a `cache` whose byte is not 0; with a null `cache` the search
            // runs to its end. `count` goes on through the deeper calls, so the limit is for all
            // levels together. Returning here also leaves out the deeper search.
            if ((count == kCountLimit || mode == kModeFirstOnly) && cache && *cache != 0)
                return result;
        }
    }
    // Each round makes the chains one lens longer, and a chain takes no key it already holds, so
    // the recursion ends once the keys run out.
    if (result && result->m_nodes.size() > 1) {
        if (std::unique_ptr<CLensList> deeper = BuildNestedLensOnLensNodes(result.get(), cache, count, mode, context))
            result->MergeNodes(*deeper);
    }
    return result;
}  // NOLINT(clang-analyzer-cplusplus.NewDeleteLeaks): each node is owned by the list that is returned

// Moves all nodes out of `other`, one run of equal keys at a time, to just behind the last node of
// that key here. Keys 5, 5, 8 merged with 5, 8, 8 give 5, 5, 5, 8, 8, 8. A key not found from the
// current place onwards goes to the end.
void CLensList::MergeNodes(CLensList& other) {
    auto current = m_nodes.begin();
    auto moving = other.m_nodes.begin();
    while (moving != other.m_nodes.end()) {
        const uintptr_t key = (*moving)->m_key;
        // Advance to the last node of that key, never going back.
        while (current != m_nodes.end()) {
            const auto next = std::next(current);
            if ((*current)->m_key == key && (next == m_nodes.end() || (*next)->m_key != key))
                break;
            current = next;
        }
        const auto insertAt = current == m_nodes.end() ? m_nodes.end() : std::next(current);
        auto runEnd = moving;
        while (runEnd != other.m_nodes.end() && (*runEnd)->m_key == key)
            ++runEnd;
        // Taken before the splice, because `runEnd` stays behind in the other list and would no
        // longer lead back to the moved run.
        const auto last = std::prev(runEnd);
        m_nodes.splice(insertAt, other.m_nodes, moving, runEnd);
        current = last;  // spliced iterators stay valid, now in this list
        // The moved run has left the other list, so its beginning is now the next run.
        moving = other.m_nodes.begin();
    }
}
