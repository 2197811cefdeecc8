// The clip manager: gives a stack of clipping regions to a chain whose back end keeps none, or only one.
//
// The stack comes to one effective region. The child gets that as a single replacing region if it takes one; otherwise
// the manager cuts every shape, glyph and image to it on the way down.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "port/region_list.h"
#include "port/text_state.h"
#include "vekgfx/clip/clip_object.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/drawing_state.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/core/payload/text.h"
#include "vekgfx/port/udi.h"
#include "vekplatform/font/font_engine.h"

struct UDI_CLIPPINGREGION;

class CClipMgr final : public IUDI {
public:
    CClipMgr() = default;
    CClipMgr(const CClipMgr&) = delete;
    CClipMgr& operator=(const CClipMgr&) = delete;
    ~CClipMgr() override;

    using IUDI::ObjectConductor;
    using IUDI::Request;

    int CanDoEffect(uint32_t effect, void* argument) override;
    int64_t Request(UDI_REQUEST_TYPE id, void* a, void* b) override;
    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override;
    UDIPORT_TYPE GetFilterType() const override { return UDIPORT_CLIPMGR; }
    UDI_RC Destroy() override;

    UDI_RC PolyFill(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color) override;
    UDI_RC PolyLine(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color) override;
    UDI_RC PolyCurveFill(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                         const CLR_COLORSPEC* color) override;
    UDI_RC PolyCurveLine(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                         const CLR_COLORSPEC* color) override;

private:
    /// Who enforces the effective region.
    enum class Clipper { Nobody, Child, Software };
    enum class ClipAs { Area, Lines };

    /// What turning characters into shapes needs. The attributes are copies: a filter above may free its own as soon
    /// as the message that brought them has passed.
    struct TextState {
        void Begin(const DISPATTRIB* bundle, const MATRIX* transform, const tagRECT* textBox);
        void TakeAttributes(const DISPATTRIB* bundle);

        /// Its fill and outline are overridden by the two below, which a style may change.
        std::optional<VekGfx::TextBundle> group;
        std::optional<TOV_FILL> fill;
        std::optional<TOV_OUTLINE> outline;
        MATRIX matrix;
        std::optional<tagRECT> box;
        int32_t angle = 0;
        vek::OwnedFont font;
    };

    // The stack.
    UDI_RC OnAddClippingRegion(const UDI_CLIPPINGREGION& clip);
    UDI_RC OnRemoveLastClippingRegion();
    void OnClearClipping();
    void ReplayStack();
    bool MergeStack();
    bool ShowsNothing() const { return m_region->kind == UDIRGN::Kind::Path && m_region->path.count == 0; }
    bool HandRegionToChild();
    void ClipInSoftware();
    void ReleaseClip();

    // Shapes and images.
    bool ShapeContainsRect(const tagRECT& rect) const;
    bool MustCut(const tagRECT& box) const { return m_clipper == Clipper::Software && !ShapeContainsRect(box); }
    bool MustCut(std::span<const tagPOINT> points) const;
    bool Cut(vek::PathView path, ClipAs clipAs, std::function<UDI_RC(vek::PathView)> send);
    bool CutShape(const UDI_POLYCURVE& shape, DISPATTRIB bundle, ClipAs clipAs);
    bool CutFill(const UDI_POLYCURVE& shape);
    bool CutOutline(const UDI_POLYCURVE& shape, const TOV_OUTLINE& outline);
    UDI_RC OnPolyCurve(const UDI_POLYCURVE& shape);
    UDI_RC OnRectangle(const UDI_RECTANGLE& rectangle);
    UDI_RC OnEllipse(const UDI_ELLIPSE& ellipse);
    UDI_RC OnClipShape(const UDI_CLIP_SHAPE& shape);
    UDI_RC OnImage(const UDI_IMAGE& image);
    UDI_RC OnPolyCurveImage(const UDI_POLYCURVEIMAGE& image);

    // Text.
    UDI_RC OnBeginTextGroup(const UDI_TEXTGROUP& group);
    UDI_RC OnEndTextGroup();
    UDI_RC OnSetTextStyle(const UDI_TEXTSTYLE& style);
    UDI_RC OnDrawChars(const UDI_DRAWCHARS& run);
    UDI_RC OnSimpleText(const UDI_SIMPLETEXT& text);
    bool DrawsTextItself() const;
    void OpenFont(const UDI_TEXTSTYLE& style);
    UDI_RC DrawGlyphs(const UDI_DRAWCHARS& run);
    UDI_RC DrawGlyph(CGlbChar character, tagPOINT position);

    std::unique_ptr<CRgnList> m_stack;
    VekGfx::OwnedRegion m_region;  ///< The effective one, unless the stack was replayed to the child.
    Clipper m_clipper = Clipper::Nobody;
    CLPClipShape m_shape;  ///< Prepared from the region while clipping in software.
    tagRECT m_box{};       ///< Of the same.
    bool m_clipShapeWasCutAway = false;
    TextState m_text;
};
