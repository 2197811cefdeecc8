// Turning a bundle's primary fill, outline and lens into visual effects in drawing order.
//
// This runs for every shape, and most need no visuals: they leave before anything is allocated.
#include <algorithm>

#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/visual/fill_visual.h"
#include "vekgfx/core/visual/lens_visual.h"
#include "vekgfx/core/visual/outline_visual.h"

namespace {

using OwnedVisuals = std::vector<std::shared_ptr<TOV_VISUAL>>;

/// Null for a record that draws nothing.
template <class Record>
const Record* IfDrawn(const Record* record) {
    return record && !record->IsNone() ? record : nullptr;
}

struct SimpleAttributes {
    bool HasTransparentFill() const { return TOV_VISUAL_LENS::HasTransparency(fill); }
    bool LensCoversFill() const { return lens && !LensActsOnlyOn(LensTarget::Outline); }
    bool LensCoversOutline() const { return lens && !LensActsOnlyOn(LensTarget::Fill); }
    bool LensActsOnlyOn(LensTarget part) const { return lens->kind == LensKind::Bitmap && lens->bitmap.target == part; }

    const TOV_FILL* fill;
    const TOV_OUTLINE* outline;
    const TOV_LENS* lens;
};

/// Appends the visuals of the attributes to a list. The lens stands where the first thing that it covers would.
class TreeBuilder {
public:
    TreeBuilder(TOV_VISUAL::List& roots, OwnedVisuals& owned) : m_roots(roots), m_owned(owned) {}

    void Build(const SimpleAttributes& attributes) {
        if (attributes.lens) {
            // A shape has one lens, so two transparencies of its fill cannot be drawn through simple attributes.
            const bool stacksLenses = attributes.LensCoversFill() && attributes.HasTransparentFill();
            m_lens = Make<TOV_VISUAL_LENS>(!stacksLenses, /*lensKind=*/true, /*generatedBySimple=*/true);
        }
        const TOV_OUTLINE* outline = attributes.outline;
        if (outline && outline->IsBehindFill())
            Add(Make<TOV_VISUAL_OUTLINE>(), attributes.LensCoversOutline());
        if (attributes.fill)
            Add(MakeFill(attributes.HasTransparentFill()), attributes.LensCoversFill());
        if (outline && !outline->IsBehindFill())
            Add(Make<TOV_VISUAL_OUTLINE>(), attributes.LensCoversOutline());
        if (m_lens)
            PlaceLensUnlessPlaced();
    }

private:
    template <class Visual, class... Argument>
    TOV_VISUAL* Make(Argument... arguments) {
        return m_owned.emplace_back(std::make_shared<Visual>(arguments...)).get();
    }

    TOV_VISUAL* MakeFill(bool transparent) {
        TOV_VISUAL* fill = Make<TOV_VISUAL_FILL>();
        if (!transparent)
            return fill;
        TOV_VISUAL* transparency =
            Make<TOV_VISUAL_LENS>(/*simpleRenderable=*/true, /*lensKind=*/false, /*generatedBySimple=*/true);
        transparency->GetChildrenWrite()->push_back(fill);
        return transparency;
    }

    /// `underLens` is only ever set when the attributes have a lens.
    void Add(const TOV_VISUAL* visual, bool underLens) {
        if (underLens && m_lens) {
            PlaceLensUnlessPlaced();
            m_lens->GetChildrenWrite()->push_back(visual);
        } else {
            m_roots.push_back(visual);
        }
    }

    void PlaceLensUnlessPlaced() {
        if (m_lens->GetChildren()->empty())
            m_roots.push_back(m_lens);
    }

    TOV_VISUAL::List& m_roots;
    OwnedVisuals& m_owned;
    TOV_VISUAL* m_lens = nullptr;
};

}  // namespace

void DISPATTRIB::RebuildSimpleFillsOutlineLensVisuals(bool force) const {
    if (!m_dirty && !force)
        return;
    m_dirty = false;
    if (!m_simple)
        return;

    // Loading may have changed the flag of a visual that this bundle built, which is about to go.
    std::erase_if(m_visuals, [&](const TOV_VISUAL* visual) {
        const auto isThisOne = [&](const std::shared_ptr<TOV_VISUAL>& built) { return built.get() == visual; };
        return visual && (visual->IsGeneratedBySimple() || std::ranges::any_of(m_builtVisuals, isThisOne));
    });
    m_builtVisuals.clear();

    const SimpleAttributes attributes{IfDrawn(GetPrimaryFill()), IfDrawn(GetPrimaryOutline()),
                                      IfDrawn(GetPrimaryLens())};
    if (force || attributes.lens || attributes.HasTransparentFill() || !m_visuals.empty())
        TreeBuilder(m_visuals, m_builtVisuals).Build(attributes);
}
