// The zoom filter sends everything through one matrix. It is the magnifying lens, and it stands in for a global
// transform above a back end that has none.
#pragma once

#include <optional>

#include "filter/zoom/zoom_attributes.h"
#include "vekgfx/core/payload.h"
#include "vekgfx/port/region.h"
#include "vekgfx/port/udi.h"

class CZoomFilter final : public IUDI {
public:
    using IUDI::DevToLog;
    using IUDI::LogToDev;
    using IUDI::ObjectConductor;

    /// The filter of a lens layer: the removal of the layer of `owner` makes it idle for good.
    CZoomFilter(const MATRIX& zoom, void* owner) : CZoomFilter(zoom, true, owner, false) {}
    /// A filter that stands for a transform, and that no lens's removal makes idle. With `mayHandOff`, a shape that
    /// the child can transform by itself is left to it.
    explicit CZoomFilter(const MATRIX& zoom, bool mayHandOff = false) : CZoomFilter(zoom, false, nullptr, mayHandOff) {}

    int CanDoEffect(uint32_t effect, void* argument) override;
    int64_t Request(UDI_REQUEST_TYPE id, void* a, void* b) override;
    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override;
    UDIPORT_TYPE GetFilterType() const override { return UDIPORT_ZOOM; }

    /// The matrix and its inverse while the filter zooms; null while it is idle, or has no inverse.
    const MATRIX* ActiveMatrix() const { return m_active && m_invertible ? &m_zoom : nullptr; }
    const MATRIX* ActiveInverse() const { return m_active && m_invertible ? &m_inverse : nullptr; }

    void LogToDev(size_t count, const TamMath::Vector2d* from, TamMath::Vector2d* to) override;
    void LogToDev(int count, const tagPOINT* from, tagPOINT* to) const override;
    void DevToLog(size_t count, const TamMath::Vector2d* from, TamMath::Vector2d* to) override;
    void DevToLog(int count, const tagPOINT* from, tagPOINT* to) const override;

private:
    class Suspension;

    CZoomFilter(const MATRIX& zoom, bool hasOwner, void* owner, bool mayHandOff);

    bool IsZooming() const { return m_active && m_suspension == 0; }
    bool ChildTransforms(UDIMSG_TYPE id);
    /// Nothing for a message that the filter has no rule for.
    std::optional<UDI_RC> Rewrite(UDIMSG_TYPE id, void* payload);

    bool GetClipBox(tagRECT& box);
    int64_t IsRectVisible(const tagRECT& rect);
    bool GetAreaImage(udi::AreaImageRequest& request);

    tagRECT Zoomed(const tagRECT& rect) const { return TamMath::GetTransformedBBox(rect, m_zoom); }
    MATRIX Zoomed(const MATRIX* matrix) const { return matrix ? m_zoom * *matrix : m_zoom; }
    std::vector<tagPOINT> Zoomed(const tagPOINT* points, size_t count) const;

    // zoom_drawing.cpp

    /// Sends a shape whose geometry is zoomed already. `sourceBox` stands in for a box that it lacks.
    template <typename Shape>
    UDI_RC SendShape(Shape& shape, const tagRECT& sourceBox);
    UDI_RC OnPolyCurve(const UDI_POLYCURVE& source);
    template <typename Figure>
    UDI_RC OnFigure(const Figure& source);
    UDI_RC OnRectangle(const UDI_RECTANGLE& source);
    UDI_RC OnEllipse(const UDI_ELLIPSE& source);
    UDI_RC OnStar(const UDI_STAR& source);
    template <typename Polygon>
    UDI_RC OnRepeatedSide(const Polygon& source);
    UDI_RC OnCurvygon(const UDI_CURVYGON& source);
    UDI_RC OnMegagon(const UDI_MEGAGON& source);
    UDI_RC OnClipShape(const UDI_CLIP_SHAPE& source);
    MATRIX ImageMatrix(const UDI_IMAGEDATA& image) const;
    UDI_RC OnImage(const UDI_IMAGE& source);
    UDI_RC OnPolyCurveImage(const UDI_POLYCURVEIMAGE& source);
    UDI_RC OnMeshObject(const UDI_MESHOBJECTDATA& source);
    UDI_RC OnTextGroup(const UDI_TEXTGROUP& source);
    UDI_RC OnTextStyle(const UDI_TEXTSTYLE& source);
    UDI_RC OnSimpleText(const UDI_SIMPLETEXT& source);

    // zoom_structure.cpp

    std::optional<UDI_RC> RewriteStructure(UDIMSG_TYPE id, void* payload);

    MATRIX m_zoom;
    MATRIX m_inverse;
    bool m_invertible;
    /// A lens key may well be null, so an owner of null is not the same as none.
    bool m_hasOwner;
    void* m_owner;
    bool m_mayHandOff;
    bool m_active = true;
    /// Above 0 while a pattern is drawn, whose pieces come down the chain again and must not be zoomed twice.
    int m_suspension = 0;

    // The child may refer to these until the text group ends.
    ZoomAttributes m_textAttributes;
    MATRIX m_textMatrix;
    DISPATTRIB m_styleBundle;
};
