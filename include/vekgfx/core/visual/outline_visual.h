// The visual effect that strokes an object's path with one outline.
#pragma once

#include "vekgfx/core/outline.h"
#include "vekgfx/core/visual.h"
#include "vekgfx/export.h"

/// Holds a copy of the bundle's outline that it follows, and goes on drawing it when an update finds none.
struct VEKGFX_API TOV_VISUAL_OUTLINE : TOV_VISUAL {
    /// Follows the primary outline, as a visual that a bundle has built.
    TOV_VISUAL_OUTLINE() = default;
    TOV_VISUAL_OUTLINE(bool simpleRenderable, bool generatedBySimple)
        : m_simpleRenderable(simpleRenderable), m_generatedBySimple(generatedBySimple) {}
    TOV_VISUAL_OUTLINE(const TOV_VISUAL_OUTLINE&) = default;
    /// Copies only the resource and the outline.
    TOV_VISUAL_OUTLINE& operator=(const TOV_VISUAL_OUTLINE& other);

    static TamUtils::Guid SerialIDForType();

    const TOV_VISUAL_RESOURCE<TOV_OUTLINE>& TovOutline() const { return m_resource; }
    TOV_VISUAL_RESOURCE<TOV_OUTLINE>& TovOutline() { return m_resource; }
    const TOV_OUTLINE& GetOutline() const { return m_outline; }
    TOV_OUTLINE& GetOutline() { return m_outline; }

    TOV_VISUAL* Clone() const override { return new TOV_VISUAL_OUTLINE(*this); }
    /// Sends the path, with the outline alone, to the child of `port`.
    UDI_RC Render(IUDI* port, DISPATTRIB* bundle, const VekCrv::PolycurveT<tagPOINT>& path, tagRECT* bbox,
                  tagRECT* bbox2) override;
    UDI_RC GetBBox(const VekCrv::PolycurveT<tagPOINT>& path, tagRECT& box) override;
    bool IsPointInVisualArea(const tagPOINT&, const tagPOINT*, const NODETYPE*, int, double) const override {
        return false;
    }
    bool IterateColors(const udi::ColorEditor& edit) override { return edit(m_outline.color); }
    bool IterateColors(const udi::ColorVisitor& visit) const override { return visit(m_outline.color); }
    bool SaveIn(udi::OutputArchive& archive) const override;
    bool LoadFrom(udi::InputArchive& archive) override;
    TamUtils::Guid SerialID() const override { return SerialIDForType(); }
    void ForEachOutlineResource(const TamUtils::Delegate<void(TOV_OUTLINE*)>& edit) const override { edit(&m_outline); }
    bool IsGeneratedBySimple() const override { return m_generatedBySimple; }
    bool IsSimpleRenderable() const override { return m_simpleRenderable; }
    bool UpdateAttributeCacheInternal(const DISPATTRIB* bundle) const override;

private:
    TOV_VISUAL_RESOURCE<TOV_OUTLINE> m_resource;
    bool m_simpleRenderable = true;
    bool m_generatedBySimple = true;
    mutable TOV_OUTLINE m_outline;
};
