// The filter that breaks objects which its child cannot draw into objects which it can.
//
// It claims no capability itself. Finished primitives go to the child; brackets, and shapes that have to be looked at
// again, go through the filter's own `ObjectConductor`.
#pragma once

#include "filter/complex/complex_text.h"
#include "port/filter_factory.h"
#include "vekgfx/core/payload/images.h"

class CComplexObjFilter final : public IUDI {
public:
    /// `makeFilter` supplies the compositing filter when a transparency first needs one.
    explicit CComplexObjFilter(VekGfx::FilterMaker makeFilter) : m_makeFilter(makeFilter) {}

    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override;
    UDIPORT_TYPE GetFilterType() const override { return UDIPORT_COMPLEXOBJ; }
    /// The pieces of an outline that is being expanded take on its transparency and its screen here.
    UDI_RC PolyCurveFill(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                         const CLR_COLORSPEC* color) override;

private:
    /// How finely the stroker follows curves.
    static constexpr int kOutlineCurveLevel = 1;

    /// What the child says to the attributes of one poly-curve.
    struct Verdict {
        bool hasFill = false;
        bool hasOutline = false;
        bool drawsFill = true;
        bool drawsOutline = true;
        bool fillsPath = true;  ///< The path is closed, or the child fills open ones.
        bool wantsArrowheads = false;
        bool wantsFillPlates = false;
        bool wantsOutlinePlates = false;
        bool lensOnFill = false;
        bool lensOnOutline = false;
    };

    /// A path with the box in which its fill is laid out.
    struct Figure {
        vek::PathView path;
        tagRECT* box;
    };

    IUDI& Child() { return *GetChildPort(); }
    /// The clip manager of the chain, or else the child.
    IUDI& ClipPort();
    /// Puts a compositing filter above the back end unless the child draws `lens`; null asks about every lens.
    void EnsureCompositing(const TOV_LENS* lens);

    // complex_filter.cpp
    UDI_RC OnPolyCurve(const UDI_POLYCURVE& shape);
    Verdict Examine(const DISPATTRIB& bundle);
    bool TakesWholeWithLens(const TOV_LENS& lens, const Verdict& verdict);
    UDI_RC OnRectangle(const UDI_RECTANGLE& shape);
    UDI_RC OnEllipse(const UDI_ELLIPSE& shape);
    template <typename Shape, typename Convert>
    UDI_RC OnPrimitive(const Shape& shape, Convert convert);
    UDI_RC OnBSpline(const UDI_BSPLINE& spline);
    bool TakesSpline(const UDI_BSPLINE& spline);
    /// Plays a metafile that the child cannot play itself into the child as primitives.
    UDI_RC OnPlayMetafile(UDIMSG_TYPE id, void* payload);

    // complex_shapes.cpp
    UDI_RC DrawInParts(const UDI_POLYCURVE& shape, const DISPATTRIB& fillBundle, const TOV_FILL* fill,
                       const Verdict& verdict);
    UDI_RC DrawOutline(const DISPATTRIB& bundle, Figure figure, Verdict verdict);
    UDI_RC DrawOutlinePart(const DISPATTRIB& bundle, Figure figure, const Verdict& verdict);
    UDI_RC DrawOutlineAsShapes(const DISPATTRIB& bundle, vek::PathView path, bool withLens);
    UDI_RC Stroke(const DISPATTRIB& bundle, vek::PathView path, bool arrowheadsOnly);
    UDI_RC DrawFillPart(DISPATTRIB& bundle, Figure figure, const Verdict& verdict);
    UDI_RC DrawDeviceNFillPlates(DISPATTRIB& bundle, Figure figure, const Verdict& verdict);
    UDI_RC ExpandFill(const DISPATTRIB& bundle, Figure figure);
    UDI_RC ExpandUniformFill(const CLR_COLORSPEC& color, Figure figure);
    UDI_RC ExpandPostScriptFill(const TOV_PSFILL& fill, Figure figure);

    // complex_images.cpp
    UDI_RC OnImage(const UDI_IMAGE& picture);
    UDI_RC SendImage(UDI_IMAGE picture);
    UDI_RC OnMeshObject(const UDI_MESHOBJECTDATA& mesh);
    UDI_RC RenderMeshObject(const class CMeshDrawing& mesh);
    std::optional<UDI_RC> SendSimplifiedMesh(const CMeshDrawing& mesh);
    UDI_RC DrawMeshAsImage(const CMeshDrawing& mesh);
    UDI_RC DrawMeshOutline(const DISPATTRIB& bundle, Figure figure);

    VekGfx::FilterMaker m_makeFilter;
    VekGfx::ComplexText m_text{*this};
    const TOV_LENS* m_pHeldLens = nullptr;
    CLR_SCREENSPEC m_heldScreen;
};
