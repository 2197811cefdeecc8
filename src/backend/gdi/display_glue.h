// The back end that draws on a device context held by a graphic state.
//
// Everything reaches the context through the 2D layer in document units. Each handler selects what it needs and puts
// back what it displaced before it returns, so the caller's pen, brush, colours and clip survive every message.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "port/text_state.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/graphic_state.h"
#include "vekgfx/port/glue.h"
#include "vekplatform/curve/polycurve.h"
#include "vekplatform/dc/paint_bitmap.h"
#include "vekplatform/dc/types.h"
#include "vekplatform/font/font_engine.h"
#include "vekplatform/math/matrix.h"

struct TOV_OUTLINE;
struct UDI_CLIPPINGREGION;
struct UDI_DRAWCHARS;
struct UDI_ELLIPSE;
struct UDI_IMAGE;
struct UDI_MESHOBJECTDATA;
struct UDI_METAFILE;
struct UDI_OUTLINE;
struct UDI_POLYCURVE;
struct UDI_POLYCURVEIMAGE;
struct UDI_RECTANGLE;
struct UDI_TEXTGROUP;
struct UDI_TEXTSTYLE;
struct UDIDRAWVECTORCALLBACK;

namespace VekGfx::gdi {
class ClipStack;
struct GDI_CLIP_DATA;
}  // namespace VekGfx::gdi

class CDisplayGlue : public CUDIGlue {
public:
    /// `state` must outlive the port. Without it, or without a context in it, the port touches neither and is invalid.
    explicit CDisplayGlue(TOV_GRAPHICSTATE* state);
    CDisplayGlue(const CDisplayGlue&) = delete;
    CDisplayGlue& operator=(const CDisplayGlue&) = delete;
    /// Puts the caller's callbacks back into the graphic state when it still holds this port's.
    ~CDisplayGlue() override;

    using IUDI::DevToLog;
    using IUDI::LogToDev;
    using IUDI::ObjectConductor;
    using IUDI::Request;
    int CanDoEffect(uint32_t effect, void* argument) override;
    int64_t Request(UDI_REQUEST_TYPE id, void* a, void* b) override;
    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override;
    bool IsPortValid() const override { return m_dc != nullptr; }
    void* GetPortParams() const override { return m_state; }
    UDIPORT_TYPE GetFilterType() const override { return UDIPORT_DISPLAY; }

    UDI_RC PolyFill(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color) override;
    UDI_RC PolyLine(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color) override;
    UDI_RC PolyCurveFill(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                         const CLR_COLORSPEC* color) override;
    UDI_RC PolyCurveLine(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                         const CLR_COLORSPEC* color) override;

    void LogToDev(size_t count, const TamMath::Vector2d* from, TamMath::Vector2d* to) override;
    void LogToDev(int count, const tagPOINT* from, tagPOINT* to) const override;
    void DevToLog(size_t count, const TamMath::Vector2d* from, TamMath::Vector2d* to) override;
    void DevToLog(int count, const tagPOINT* from, tagPOINT* to) const override;

    const ColorSystem::ColorContext& GetColorContext() const override;
    void SetOutputColorContext(const ColorSystem::ColorContext& context) override;
    void SetProofColorSettings(const ColorSystem::ProofColorSettings* settings) override;

    // The drawing operations that the derived ports share or replace.

    /// An upright rectangle or ellipse of the bundle, straight on the context where its fill and outline allow.
    virtual UDI_RC SimplePrimitive(DISPATTRIB* bundle, int32_t centerX, int32_t centerY, int32_t width, int32_t height,
                                   tagRECT* box, bool ellipse);
    /// Fills the rectangle with its right and bottom edges.
    virtual UDI_RC RectFill(const tagRECT& rect, const CLR_COLORSPEC& color);
    /// Fills the path with any fill that the port draws.
    virtual UDI_RC PolyCurveFill(const tagPOINT* points, const NODETYPE* types, uint32_t count, const TOV_FILL* fill,
                                 const tagRECT* box);
    /// Shows the fill's stand-in pattern over a flattened curve.
    virtual UDI_RC PolyPolygonDraft(const TOV_FILL& fill, const tagRECT& box, const VekCrv::Polycurve& flattened);
    /// Lays a cross hatch over the path, the shape rectangle or the box.
    virtual UDI_RC PolyCurveHatchFill(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                                      const CLR_COLORSPEC& color, bool followShape, const tagRECT* box,
                                      const tagRECT* shapeRect, bool ellipse);
    /// Draws a fountain over the scratch curve: copied within the clip when `clipped`, else by exclusive-or.
    virtual int ExoticFill(bool singlePass, const tagRECT& box, const TOV_FILL& fill, bool clipped, int unused,
                           int* handled);
    /// Clips the context to the intersection of its clip and the flattened curve; null when that cannot be done.
    virtual VekGfx::gdi::GDI_CLIP_DATA* AddClippingToDC(const VekCrv::Polycurve& flattened);
    /// Gives back the clip saved by AddClippingToDC and frees the record. False when it could not be selected.
    virtual bool RemoveLastClippingFromDC(VekGfx::gdi::GDI_CLIP_DATA* saved);

    /// A bitmap of the fill over `rect`, which becomes the logical rectangle of its pixels; null when none is visible.
    std::shared_ptr<vek::PaintBitmap> GetFillBitmap(tagRECT& rect, const TOV_FILL& fill);

    /// Fills a polygon with a brush of the colour and no pen.
    UDI_RC PolyFill(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color, int reserved);

    /// Keeps the callbacks for the drawing of vector patterns; 202, so that the base keeps them as well.
    UDI_RC OnSetCallbackData(const TOV_CALLBACK_DATA* callbacks);
    /// Gives the context the polygon fill mode; 202, so that the base keeps the mode as well.
    UDI_RC OnSetFillMode(UDIFILLMODE mode);

    TOV_GRAPHICSTATE* GraphicState() const { return m_state; }
    __CGIDC* DC() const { return m_dc; }

protected:
    // Messages (display_glue.cpp, display_shapes.cpp, display_images.cpp).
    UDI_RC Handle(UDIMSG_TYPE id, void* payload);
    UDI_RC OnPolyCurve(const UDI_POLYCURVE& shape);
    /// Sends a rectangle or an ellipse back to the port as a poly-curve; 202 for any other message.
    UDI_RC SendShapeAsCurve(UDIMSG_TYPE id, void* payload);
    UDI_RC OnRectangle(const UDI_RECTANGLE& rectangle);
    UDI_RC OnEllipse(const UDI_ELLIPSE& ellipse);
    UDI_RC OnMeshObjectDraft(const UDI_MESHOBJECTDATA& mesh);
    UDI_RC OnBeginOutline(const UDI_OUTLINE& outline);
    UDI_RC OnEndOutline(const UDI_OUTLINE& outline);
    UDI_RC OnSetMappingMode(const UDX_MAP_MODE& mapping);
    UDI_RC OnDrawVectorCallback(const UDIDRAWVECTORCALLBACK& call);
    UDI_RC OnPushClippingRegion(const UDI_CLIPPINGREGION& clip);
    UDI_RC OnPopClippingRegion();
    UDI_RC OnBeginTextGroup(const UDI_TEXTGROUP& group);
    UDI_RC OnSetTextStyle(const UDI_TEXTSTYLE& style);
    UDI_RC OnDrawChars(const UDI_DRAWCHARS& run);
    UDI_RC OnEndTextGroup();
    UDI_RC OnImage(const UDI_IMAGE& image);
    UDI_RC OnPolyCurveImage(const UDI_POLYCURVEIMAGE& image);
    UDI_RC OnPlayMetaFile(const UDI_METAFILE& metafile);
    UDI_RC OnPlayEnhMetaFile(const UDI_METAFILE& metafile);

    // Requests (display_glue.cpp).
    int64_t OnReqClipBox(tagRECT* box) const;
    int64_t OnReqMappingMode(UDX_MAP_MODE* mapping) const;
    int64_t OnReqVisibleClipRect(tagRECT* rect) const;

    bool IsDraft() { return Request(UDIREQ_GETDRAWMODE, nullptr, nullptr) == kDrawModeDraft; }
    COLORREF ToColorRef(const CLR_COLORSPEC& color) const;
    /// A brush of the colour for fills, which the caller deletes; null when it cannot be made.
    HBRUSH CreateColorBrush(const CLR_COLORSPEC& color) const;
    /// A solid brush of the colour, as a metafile records one, which the caller deletes; null when it cannot be made.
    virtual HBRUSH CreateSolidColorBrush(const CLR_COLORSPEC& color) const;
    /// The port's brush for a pattern, made on first use; null when it cannot be made.
    HBRUSH PatternBrush(uint16_t id);
    /// Flattens the path into the scratch curve; `close` closes the open subpaths.
    const VekCrv::Polycurve& Flatten(vek::PathView path, bool close);
    /// Draws the bundle's fill and outline on the path, as the poly-curve message does.
    UDI_RC DrawOutline(vek::PathView path, const TOV_OUTLINE& outline);

    TOV_GRAPHICSTATE* m_state = nullptr;
    __CGIDC* m_dc = nullptr;
    TOV_CALLBACK_DATA m_callerCallbacks;    ///< As the caller gave them, for message 139.
    TOV_CALLBACK_DATA m_replacedCallbacks;  ///< What the graphic state held before the port's trampoline.
    TOV_CALLBACK_DATA m_trampoline;         ///< What the port put there.
    TOV_FILL m_portFill;                    ///< Uniform black.
    IUDI* m_clipManager = nullptr;
    bool m_clipManagerLooked = false;
    std::unique_ptr<VekGfx::gdi::ClipStack> m_clips;
    std::array<HBRUSH, 8> m_patternBrushes{};
    int m_segmentLimit = 256;
    double m_tolerance = 1;
    VekCrv::Polycurve m_scratch;
    std::vector<tagPOINT> m_scratchPoints;

    // Between messages 111 and 112.
    int m_outlineMode = 0;  ///< 0 none, 1 the pieces arrive as fills, 2 as lines.
    HPEN m_outlinePen = nullptr;
    HBRUSH m_outlineBrush = nullptr;
    HPEN m_displacedPen = nullptr;
    HBRUSH m_displacedBrush = nullptr;

    // Between messages 101 and 102.
    /// The group's attributes outlast its message, which a colour filter above may have converted into copies of its
    /// own; `m_textBundle` points into them.
    std::optional<VekGfx::TextBundle> m_textAttributes;
    DISPATTRIB m_textBundle;
    MATRIX m_groupMatrix;
    MATRIX m_textMatrix;
    tagRECT m_textRect{};
    const TOV_FILL* m_textFill = nullptr;
    const TOV_OUTLINE* m_textOutline = nullptr;
    bool m_exoticPending = false;
    TOV_FILL m_exoticFill;
    TOV_FILL m_overrideTextFill;
    std::shared_ptr<vek::PaintBitmap> m_fillBitmap;
    TXT_FontInfo m_fontInfo;
    vek::OwnedFont m_font;

    ColorSystem::ColorContext m_outputContext;
    const ColorSystem::ProofColorSettings* m_proofSettings = nullptr;
};
