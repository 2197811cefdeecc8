// The visual effect that paints one fill over an object's path.
#pragma once

#include "vekgfx/core/fill.h"
#include "vekgfx/core/visual.h"
#include "vekgfx/export.h"

/// Holds a copy of the bundle's fill that it follows, and goes on painting it when an update finds none.
struct VEKGFX_API TOV_VISUAL_FILL : TOV_VISUAL {
    /// Follows the primary fill, as a visual that a bundle has built.
    TOV_VISUAL_FILL() = default;
    TOV_VISUAL_FILL(bool simpleRenderable, bool generatedBySimple)
        : m_simpleRenderable(simpleRenderable), m_generatedBySimple(generatedBySimple) {}
    /// Copies all but the matrix.
    TOV_VISUAL_FILL(const TOV_VISUAL_FILL& other);
    /// Copies only the resource and the fill.
    TOV_VISUAL_FILL& operator=(const TOV_VISUAL_FILL& other);

    static TamUtils::Guid SerialIDForType();

    const TOV_VISUAL_RESOURCE<TOV_FILL>& TovFill() const { return m_resource; }
    TOV_VISUAL_RESOURCE<TOV_FILL>& TovFill() { return m_resource; }
    const TOV_FILL& GetFill() const { return m_fill; }
    TOV_FILL& GetFill() { return m_fill; }
    /// The bundle's fill matrix at the last update; the identity when that found no fill or no matrix.
    const MATRIX& GetFillMatrix() const { return m_fillMatrix; }

    TOV_VISUAL* Clone() const override { return new TOV_VISUAL_FILL(*this); }
    /// Sends the path, with the fill alone, to the child of `port`.
    UDI_RC Render(IUDI* port, DISPATTRIB* bundle, const VekCrv::PolycurveT<tagPOINT>& path, tagRECT* bbox,
                  tagRECT* bbox2) override;
    /// The box of the path's points, control points included.
    UDI_RC GetBBox(const VekCrv::PolycurveT<tagPOINT>& path, tagRECT& box) override;
    bool IsPointInVisualArea(const tagPOINT&, const tagPOINT*, const NODETYPE*, int, double) const override {
        return false;
    }
    bool IterateColors(const udi::ColorEditor& edit) override { return m_fill.IterateColors(edit); }
    bool IterateColors(const udi::ColorVisitor& visit) const override { return GetFill().IterateColors(visit); }
    bool SaveIn(udi::OutputArchive& archive) const override;
    /// Throws as TOV_FILL::LoadFrom does.
    bool LoadFrom(udi::InputArchive& archive) override;
    TamUtils::Guid SerialID() const override { return SerialIDForType(); }
    void ForEachFillResource(const TamUtils::Delegate<void(TOV_FILL*)>& edit) const override { edit(&m_fill); }
    bool IsGeneratedBySimple() const override { return m_generatedBySimple; }
    bool IsSimpleRenderable() const override { return m_simpleRenderable; }
    bool UpdateAttributeCacheInternal(const DISPATTRIB* bundle) const override;

private:
    TOV_VISUAL_RESOURCE<TOV_FILL> m_resource;
    bool m_simpleRenderable = true;
    bool m_generatedBySimple = true;
    mutable TOV_FILL m_fill;
    mutable MATRIX m_fillMatrix;
};
