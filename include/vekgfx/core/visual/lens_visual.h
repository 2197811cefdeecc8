// The visual effects that apply a lens to what their children draw.
#pragma once

#include "vekgfx/core/lens.h"
#include "vekgfx/core/visual.h"
#include "vekgfx/export.h"
#include "vekplatform/math/matrix.h"

/// A lens with its children, which it borrows. Copies and assignments leave out the matrix.
struct VEKGFX_API TOV_VISUAL_LENS_RENDERER : TOV_VISUAL {
    TOV_VISUAL_LENS_RENDERER() = default;
    TOV_VISUAL_LENS_RENDERER(const TOV_VISUAL_LENS_RENDERER& other);
    TOV_VISUAL_LENS_RENDERER(TOV_VISUAL_LENS_RENDERER&& other) noexcept;
    TOV_VISUAL_LENS_RENDERER& operator=(const TOV_VISUAL_LENS_RENDERER& other);
    TOV_VISUAL_LENS_RENDERER& operator=(TOV_VISUAL_LENS_RENDERER&& other) noexcept;

    const TOV_LENS& GetLens() const { return m_lens; }
    TOV_LENS& GetLens() { return m_lens; }
    /// Places the lens's fill.
    const MATRIX& GetLensMatrix() const { return m_lensMatrix; }

    /// A fill, an outline or one of each go to the child of `port` as one shape with the lens. Other children go to
    /// `port` as a lens group when the lens is a bitmap lens, and are otherwise drawn without it. All of them are
    /// drawn even when one fails; the first failure is the result.
    UDI_RC Render(IUDI* port, DISPATTRIB* bundle, const VekCrv::PolycurveT<tagPOINT>& path, tagRECT* bbox,
                  tagRECT* bbox2) override;
    /// The union of the children's boxes; the empty box without children.
    UDI_RC GetBBox(const VekCrv::PolycurveT<tagPOINT>& path, tagRECT& box) override;
    int RequiresPreprocessing() const override { return 1; }
    bool IsPointInVisualArea(const tagPOINT&, const tagPOINT*, const NODETYPE*, int, double) const override {
        return false;
    }
    const List* GetChildren() const override { return &m_children; }
    List* GetChildrenWrite() override { return &m_children; }
    bool IterateColors(const udi::ColorEditor& edit) override { return m_lens.IterateColors(edit); }
    bool IterateColors(const udi::ColorVisitor& visit) const override { return GetLens().IterateColors(visit); }
    /// Hands out the fill of a bitmap lens, having first stopped sharing it.
    void ForEachFillResource(const TamUtils::Delegate<void(TOV_FILL*)>& edit) const override;
    bool BlockSimpleRendering() const override;

protected:
    mutable TOV_LENS m_lens;
    mutable MATRIX m_lensMatrix;

private:
    List m_children;
};

/// Follows one of the bundle's lenses or, when it is of the fill kind, makes a transparency of one of its fountains.
struct VEKGFX_API TOV_VISUAL_LENS : TOV_VISUAL_LENS_RENDERER {
    /// Follows the primary lens, as a visual that a bundle has built.
    TOV_VISUAL_LENS() : TOV_VISUAL_LENS(true, true, true) {}
    /// Follows the primary lens, or without `lensKind` the primary fill.
    TOV_VISUAL_LENS(bool simpleRenderable, bool lensKind, bool generatedBySimple);
    TOV_VISUAL_LENS(const TOV_VISUAL_LENS&) = default;
    TOV_VISUAL_LENS(TOV_VISUAL_LENS&&) noexcept = default;
    /// The target stays generated, or not, as it was.
    TOV_VISUAL_LENS& operator=(const TOV_VISUAL_LENS& other);
    TOV_VISUAL_LENS& operator=(TOV_VISUAL_LENS&& other) noexcept;

    static TamUtils::Guid SerialIDForType();

    /// Whether `fill`, which may be null, is a fountain with a stop that is not opaque.
    static bool HasTransparency(const TOV_FILL* fill);
    /// Makes such a fountain opaque, and answers whether it was one.
    static bool StripTransparency(TOV_FILL* fill);

    bool IsFillKind() const { return m_fillKind; }
    const TOV_VISUAL_RESOURCE<TOV_LENS>& TovLens() const { return m_lensResource; }
    TOV_VISUAL_RESOURCE<TOV_LENS>& TovLens() { return m_lensResource; }
    const TOV_VISUAL_RESOURCE<TOV_FILL>& TovFill() const { return m_fillResource; }
    TOV_VISUAL_RESOURCE<TOV_FILL>& TovFill() { return m_fillResource; }

    TOV_VISUAL* Clone() const override { return new TOV_VISUAL_LENS(*this); }
    /// 1 for the fill kind when the port draws the transparent fountain itself.
    int JustSendChildren(IUDI* port, const DISPATTRIB* bundle) const override;
    /// Only the resource of the visual's kind is stored.
    bool SaveIn(udi::OutputArchive& archive) const override;
    /// Throws as TOV_LENS::LoadFrom does.
    bool LoadFrom(udi::InputArchive& archive) override;
    TamUtils::Guid SerialID() const override { return SerialIDForType(); }
    bool IsGeneratedBySimple() const override { return m_generatedBySimple; }
    bool IsSimpleRenderable() const override { return m_simpleRenderable; }
    bool BlockSimpleRendering() const override;
    bool UpdateAttributeCacheInternal(const DISPATTRIB* bundle) const override;

private:
    void CopySettings(const TOV_VISUAL_LENS& other);

    bool m_simpleRenderable;
    bool m_generatedBySimple;
    bool m_fillKind;
    TOV_VISUAL_RESOURCE<TOV_LENS> m_lensResource;
    TOV_VISUAL_RESOURCE<TOV_FILL> m_fillResource;
};

/// A bitmap lens whose own fill is the fountain of `fill`, with each stop's opacity as a grey.
VEKGFX_API TOV_LENS TOVMakeOpacityLens(const TOV_FILL& fill);
