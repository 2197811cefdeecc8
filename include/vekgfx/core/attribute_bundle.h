// The attribute bundle: everything that says how the path of one object is painted.
//
// A bundle borrows all that it points at. Most are simple: their first (primary) fill, outline and lens describe the
// object. When it also has a lens, a transparent fountain or visual effects of its own, the bundle turns these three
// into visual effects too, so that one list gives the whole drawing order. Those are all that it owns.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "vekgfx/core/url.h"
#include "vekgfx/export.h"
#include "vekplatform/color/color_spec.h"
#include "vekplatform/memory/handle.h"

struct MATRIX;
struct TOV_FILL;
struct TOV_LENS;
struct TOV_OUTLINE;
struct TOV_VISUAL;

/// Other drawing content that shows inside a shape.
struct TOV_CONTAINER {
    HMEM content = nullptr;  ///< The item for the draw-below-item callback; players keep an index here.
    uint32_t hostFlag = 0;   ///< Stored, and not read.
    uint32_t pending = 0;    ///< Set to 0 once the content has been drawn.
    /// Non-zero: the shape's own fill and outline are drawn around the content. Zero: only the content is.
    uint32_t drawsShape = 0;
};

/// A cross hatch that an editor lays over an object.
struct TOV_OVERLAYHATCH {
    CLR_COLORSPEC color;       ///< Invalid for none.
    uint32_t followShape = 0;  ///< Non-zero: it covers the object's path, not its box.
};

/// The part of a bundle that stays when its fills, outlines and lenses are exchanged. Any pointer may be null.
struct DISPATTRIB_CONTEXT {
    static constexpr size_t kNameCapacity = 64;

    /// What a back end shows in place of the object's own fill, and over it, when it is asked to show overrides.
    const TOV_URL* FillOverride() const { return url; }
    /// The hatch that goes before that of the fill override.
    const TOV_OVERLAYHATCH* OutlineOverride() const { return overlayHatch; }

    TOV_CONTAINER* container = nullptr;
    TOV_URL* url = nullptr;
    TOV_OVERLAYHATCH* overlayHatch = nullptr;
    MATRIX* fillMatrix = nullptr;  ///< Places patterns, from the left-bottom corner of the object's box.
    MATRIX* lensMatrix = nullptr;  ///< Places the fill of a bitmap lens.
    std::array<uint32_t, 2> hostValues{};
    std::array<char16_t, kNameCapacity> name{};  ///< Zero-terminated.
};

/// Copies point at the same records and share the built visuals. One thread at a time may use a bundle, even a const
/// one.
struct VEKGFX_API DISPATTRIB : DISPATTRIB_CONTEXT {
    /// Stands for the primary fill or outline of a bundle, whichever that is when it is read.
    template <class Resource, class Helper>
    class PseudoPtr {
    public:
        explicit PseudoPtr(const DISPATTRIB* bundle) : m_bundle(bundle) {}
        operator const Resource*() const { return m_bundle ? Helper::Get(*m_bundle) : nullptr; }
        const Resource* operator->() const { return *this; }

    private:
        const DISPATTRIB* m_bundle;
    };
    struct SimpleFillHelper {
        static const TOV_FILL* Get(const DISPATTRIB& bundle) { return bundle.GetPrimaryFill(); }
    };
    struct SimpleOutlineHelper {
        static const TOV_OUTLINE* Get(const DISPATTRIB& bundle) { return bundle.GetPrimaryOutline(); }
    };

    DISPATTRIB() = default;
    /// A simple bundle of these three, of which any may be null.
    DISPATTRIB(const TOV_FILL* fill, const TOV_OUTLINE* outline, const TOV_LENS* lens = nullptr) {
        SetSimpleFill(fill);
        SetSimpleOutline(outline);
        SetSimpleLens(lens);
    }

    /// Empties the context and the lists and makes the bundle simple. Visuals that it built stay alive.
    void Clear();
    void CopyDAContextFrom(const DISPATTRIB& other) { DISPATTRIB_CONTEXT::operator=(other); }
    /// Every state of a bundle is valid, so this checks nothing.
    void SanityCheck() const {}

    // The lists that visuals index. An entry may be null. After changing one, ask for VisualElements(true).

    const std::vector<const TOV_FILL*>& Fills() const { return m_fills; }
    std::vector<const TOV_FILL*>& Fills() { return m_fills; }
    const std::vector<const TOV_OUTLINE*>& Outlines() const { return m_outlines; }
    std::vector<const TOV_OUTLINE*>& Outlines() { return m_outlines; }
    const std::vector<const TOV_LENS*>& Lenses() const { return m_lenses; }
    std::vector<const TOV_LENS*>& Lenses() { return m_lenses; }

    /// The visual effects in drawing order: the holder's own, then the built ones. These are built anew when a simple
    /// attribute has changed; with `force` always, and also for an object that could be drawn without them.
    const std::vector<const TOV_VISUAL*>& VisualElements(bool force = false) const {
        RebuildSimpleFillsOutlineLensVisuals(force);
        return m_visuals;
    }
    std::vector<const TOV_VISUAL*>& VisualElements(bool force = false) {
        RebuildSimpleFillsOutlineLensVisuals(force);
        return m_visuals;
    }
    /// The same list as it stands, with nothing built.
    const std::vector<const TOV_VISUAL*>& CurrentVisuals() const { return m_visuals; }
    std::vector<const TOV_VISUAL*>& CurrentVisuals() { return m_visuals; }

    // The first entry of each list, or null. The spellings are equivalent, and none marks the bundle as changed.

    const TOV_FILL* GetPrimaryFill() const { return First(m_fills); }
    const TOV_FILL* GetSimpleFill() const { return GetPrimaryFill(); }
    const TOV_FILL* SimpleFill() const { return GetPrimaryFill(); }
    PseudoPtr<TOV_FILL, SimpleFillHelper> SimpleFill() { return PseudoPtr<TOV_FILL, SimpleFillHelper>(this); }
    TOV_FILL* GetSimpleFillAndModifyIt() { return const_cast<TOV_FILL*>(GetPrimaryFill()); }

    const TOV_OUTLINE* GetPrimaryOutline() const { return First(m_outlines); }
    const TOV_OUTLINE* GetSimpleOutline() const { return GetPrimaryOutline(); }
    const TOV_OUTLINE* SimpleOutline() const { return GetPrimaryOutline(); }
    PseudoPtr<TOV_OUTLINE, SimpleOutlineHelper> SimpleOutline() {
        return PseudoPtr<TOV_OUTLINE, SimpleOutlineHelper>(this);
    }
    TOV_OUTLINE* GetSimpleOutlineAndModifyIt() { return const_cast<TOV_OUTLINE*>(GetPrimaryOutline()); }

    const TOV_LENS* GetPrimaryLens() const { return First(m_lenses); }
    const TOV_LENS* GetSimpleLens() const { return GetPrimaryLens(); }
    const TOV_LENS* SimpleLens() const { return GetPrimaryLens(); }
    TOV_LENS* GetSimpleLensAndModifyIt() { return const_cast<TOV_LENS*>(GetPrimaryLens()); }

    /// Set the first entry, to null too, without marking the bundle as changed.
    void SetPrimaryFill(const TOV_FILL* fill) { SetFirst(m_fills, fill); }
    void SetPrimaryOutline(const TOV_OUTLINE* outline) { SetFirst(m_outlines, outline); }
    void SetPrimaryLens(const TOV_LENS* lens) { SetFirst(m_lenses, lens); }

    /// Set the first entry and mark the change. In a bundle that is not simple they only fill a vacant place.
    void SetSimpleFill(const TOV_FILL* fill) { SetSimple(m_fills, fill); }
    void SetSimpleOutline(const TOV_OUTLINE* outline) { SetSimple(m_outlines, outline); }
    void SetSimpleLens(const TOV_LENS* lens) { SetSimple(m_lenses, lens); }

    bool IsSimple() const { return m_simple; }
    bool FillIsSimple(bool missingCounts) const { return CountsAsSimple(m_fills, missingCounts); }
    bool OutlineIsSimple(bool missingCounts) const { return CountsAsSimple(m_outlines, missingCounts); }
    bool LensIsSimple(bool missingCounts) const { return CountsAsSimple(m_lenses, missingCounts); }
    /// From now until Clear the holder manages the lists and the visuals, and the bundle builds none.
    void LeaveSimpleForm() { m_simple = false; }

private:
    void RebuildSimpleFillsOutlineLensVisuals(bool force) const;

    template <class Resource>
    static const Resource* First(const std::vector<const Resource*>& list) {
        return list.empty() ? nullptr : list.front();
    }

    template <class Resource>
    static void SetFirst(std::vector<const Resource*>& list, const Resource* resource) {
        if (list.empty())
            list.push_back(resource);
        else
            list.front() = resource;
    }

    template <class Resource>
    bool CountsAsSimple(const std::vector<const Resource*>& list, bool missingCounts) const {
        return m_simple || (missingCounts && !First(list));
    }

    template <class Resource>
    void SetSimple(std::vector<const Resource*>& list, const Resource* resource) {
        if (resource != First(list) && CountsAsSimple(list, true)) {
            SetFirst(list, resource);
            m_dirty = true;
        }
    }

    bool m_simple = true;
    mutable bool m_dirty = false;  ///< A simple attribute has changed since the visuals were built.
    mutable std::vector<const TOV_VISUAL*> m_visuals;
    std::vector<const TOV_OUTLINE*> m_outlines;
    std::vector<const TOV_FILL*> m_fills;
    std::vector<const TOV_LENS*> m_lenses;
    mutable std::vector<std::shared_ptr<TOV_VISUAL>> m_builtVisuals;
};

/// The primary fill, outline or lens of a bundle that may itself be null.
inline const TOV_FILL* SimpleFillOrNull(const DISPATTRIB* bundle) {
    return bundle ? bundle->GetPrimaryFill() : nullptr;
}
inline const TOV_OUTLINE* SimpleOutlineOrNull(const DISPATTRIB* bundle) {
    return bundle ? bundle->GetPrimaryOutline() : nullptr;
}
inline const TOV_LENS* SimpleLensOrNull(const DISPATTRIB* bundle) {
    return bundle ? bundle->GetPrimaryLens() : nullptr;
}
