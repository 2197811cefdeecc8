// The back end that draws every shape on a device context as its bare path, one pixel wide.
#pragma once

#include <memory>
#include <vector>

#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/graphic_state.h"
#include "vekgfx/gdi.h"
#include "vekgfx/port/glue.h"
#include "vekplatform/color/color_spec.h"
#include "vekplatform/curve/path_view.h"
#include "vekplatform/dc/types.h"
#include "vekplatform/font/font_engine.h"
#include "vekplatform/math/matrix.h"

struct UDI_DRAWCHARS;
struct UDI_IMAGE;
struct UDI_MESHOBJECTDATA;
struct UDI_POLYCURVE;
struct UDI_POLYCURVEIMAGE;
struct UDI_TEXTGROUP;
struct UDI_TEXTSTYLE;

namespace VekGfx::gdi {
class ClipStack;
}

class CUDXToWireFrame : public CUDIGlue {
public:
    /// Without a record or a context in it the port is invalid. The context must outlive the port.
    explicit CUDXToWireFrame(const UDI_WIREFRAME_PORT_PARAM* params);
    CUDXToWireFrame(const CUDXToWireFrame&) = delete;
    CUDXToWireFrame& operator=(const CUDXToWireFrame&) = delete;
    /// Selects back the pen and brush that the port displaced.
    ~CUDXToWireFrame() override;

    using IUDI::DevToLog;
    using IUDI::LogToDev;
    using IUDI::ObjectConductor;
    using IUDI::Request;
    int CanDoEffect(uint32_t effect, void* argument) override;
    int64_t Request(UDI_REQUEST_TYPE id, void* a, void* b) override;
    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override;
    bool IsPortValid() const override { return m_dc != nullptr; }
    UDIPORT_TYPE GetFilterType() const override { return UDIPORT_WIREFRAME; }
    UDI_RC PolyFill(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color) override;
    void LogToDev(size_t count, const TamMath::Vector2d* from, TamMath::Vector2d* to) override;
    void LogToDev(int count, const tagPOINT* from, tagPOINT* to) const override;
    void DevToLog(size_t count, const TamMath::Vector2d* from, TamMath::Vector2d* to) override;
    void DevToLog(int count, const tagPOINT* from, tagPOINT* to) const override;

private:
    UDI_RC Handle(UDIMSG_TYPE id, void* payload);
    UDI_RC OnPolyCurve(const UDI_POLYCURVE& shape);
    UDI_RC OnImage(const UDI_IMAGE& image);
    UDI_RC OnPolyCurveImage(const UDI_POLYCURVEIMAGE& image);
    UDI_RC OnMeshObject(const UDI_MESHOBJECTDATA& mesh);
    /// Lines along the path, in the pen of the bundle's outline when the port colours outlines.
    void DrawBarePath(vek::PathView path, const DISPATTRIB* bundle);
    UDI_RC OnBeginTextGroup(const UDI_TEXTGROUP& group);
    UDI_RC OnSetTextStyle(const UDI_TEXTSTYLE& style);
    UDI_RC OnDrawChars(const UDI_DRAWCHARS& run);
    UDI_RC OnSetMappingMode(const UDX_MAP_MODE& mapping);
    /// Makes the pen of an outline current, when the port colours outlines.
    void UsePenOf(const TOV_OUTLINE& outline);

    __CGIDC* m_dc = nullptr;
    TOV_GRAPHICSTATE m_state;
    int32_t m_mode = 0;
    bool m_colorOutlines = false;
    int32_t m_greekingThreshold = 0;

    // With coloured outlines.
    CLR_COLORSPEC m_penColor = CLR_COLORSPEC::MakeCMYK(0, 0, 0, 100);
    bool m_penDotted = false;
    COLORREF m_penColorRef = 0;
    HPEN m_pen = nullptr;
    HPEN m_displacedPen = nullptr;
    HBRUSH m_displacedBrush = nullptr;

    MATRIX m_groupMatrix;
    tagRECT m_groupRect{};
    DISPATTRIB m_groupBundle;
    TXT_FontInfo m_fontInfo;
    vek::OwnedFont m_font;

    std::unique_ptr<VekGfx::gdi::ClipStack> m_clips;
    std::vector<tagPOINT> m_scratchPoints;
    int m_segmentLimit = 256;
    double m_tolerance = 1;
};
