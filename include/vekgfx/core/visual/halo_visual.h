// The visual effect that lays a band of colour around an object's outline.
#pragma once

#include "vekgfx/core/fill.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/visual.h"
#include "vekgfx/export.h"
#include "vekplatform/memory/block.h"

/// The band is a solid stroke with the pen of the bundle's outline that it follows, wider by the halo width on both
/// sides, and with arrowheads grown to match. Widths are in document units.
struct VEKGFX_API TOV_VISUAL_HALO : TOV_VISUAL {
    static constexpr int32_t kDefaultWidth = 762;

    /// Opaque, in the page's colour, and following the primary outline.
    TOV_VISUAL_HALO();
    /// A copy has no arrowheads until its first update.
    TOV_VISUAL_HALO(const TOV_VISUAL_HALO& other);
    /// Keeps the resource that it follows.
    TOV_VISUAL_HALO& operator=(const TOV_VISUAL_HALO& other);

    static TamUtils::Guid SerialIDForType();

    const TOV_VISUAL_RESOURCE<TOV_OUTLINE>& TovOutline() const { return m_resource; }
    TOV_VISUAL_RESOURCE<TOV_OUTLINE>& TovOutline() { return m_resource; }

    /// An invalid colour stands for the background of the page.
    CLR_COLORSPEC GetColor() const { return m_color; }
    void SetColor(const CLR_COLORSPEC& color) { m_color = color; }
    /// The width on each side. It takes effect at the next update, which derives a width of 0 from the band's own.
    int32_t GetHaloWidth() const { return m_haloWidth; }
    void SetHaloWidth(int32_t width);
    /// From 0 to 1.
    double GetOpacity() const;
    void SetOpacity(double opacity);

    /// The width of the whole band, as of the last update.
    int32_t GetInternalOutlineWidth() const { return m_band.GetWidth(true); }
    /// What the band, as it stands, adds on each side of `objectOutline`, which may be null.
    int32_t CalculateHaloWidth(const TOV_OUTLINE* objectOutline) const;
    static int32_t CalculateHaloWidth(int32_t internalWidth, int32_t objectWidth);
    static int32_t CalculateInternalOutlineWidth(int32_t haloWidth, int32_t objectWidth);

    TOV_VISUAL* Clone() const override { return new TOV_VISUAL_HALO(*this); }
    /// Sends the band to `port` itself, which thus treats its transparency like that of any shape.
    UDI_RC Render(IUDI* port, DISPATTRIB* bundle, const VekCrv::PolycurveT<tagPOINT>& path, tagRECT* bbox,
                  tagRECT* bbox2) override;
    UDI_RC GetBBox(const VekCrv::PolycurveT<tagPOINT>& path, tagRECT& box) override;
    int RequiresPreprocessing() const override;
    /// Whether the path meets a square of the band's width around `point`.
    bool IsPointInVisualArea(const tagPOINT& point, const tagPOINT* points, const NODETYPE* types, int count,
                             double tolerance) const override;
    bool IterateColors(const udi::ColorEditor& edit) override { return edit(m_color); }
    bool IterateColors(const udi::ColorVisitor& visit) const override { return visit(m_color); }
    bool SaveIn(udi::OutputArchive& archive) const override;
    /// An absent halo width loads as 0.
    bool LoadFrom(udi::InputArchive& archive) override;
    TamUtils::Guid SerialID() const override { return SerialIDForType(); }
    bool UpdateAttributeCacheInternal(const DISPATTRIB* bundle) const override;
    bool UpdateRenderCacheInternal(IUDI* port, const DISPATTRIB* bundle, tagRECT* bbox, tagRECT* bbox2) const override;

private:
    /// One arrowhead of the band, and the object's from which it was built.
    struct GrownArrow {
        HMEM source = nullptr;
        TOV_ARROWATTRIB sourcePlacement;
        vek::OwnedBlock block;
    };

    bool FollowWidth(const TOV_OUTLINE& object) const;
    void FollowArrowheads(const TOV_OUTLINE& object, bool widthChanged) const;
    void ClearCaches();

    CLR_COLORSPEC m_color;
    mutable TOV_OUTLINE m_band;
    mutable GrownArrow m_startArrow;
    mutable GrownArrow m_endArrow;
    mutable int32_t m_lastObjectWidth = 0;
    mutable int32_t m_haloWidth = kDefaultWidth;
    mutable bool m_haloWidthChanged = false;
    TOV_FILL m_lensFill{CLR_COLORSPEC::MakeGRAY(0)};
    TOV_LENS m_lens;  ///< Holds the transparency, and points at `m_lensFill`.
    TOV_VISUAL_RESOURCE<TOV_OUTLINE> m_resource;
};
