// The wireframe port: paths as one-pixel lines, text as device text or bars, images half transparent.
#include "backend/gdi/wireframe_glue.h"

#include <algorithm>
#include <array>

#include "backend/gdi/clip_regions.h"
#include "backend/gdi/context_calls.h"
#include "port/send.h"
#include "vekgfx/core/clipping_region.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/core/payload/text.h"
#include "vekgfx/fill/image_dc.h"
#include "vekgfx/fill/text_shapes.h"
#include "vekgfx/image/handle.h"
#include "vekgfx/image/spot_inks.h"
#include "vekplatform/color/convert.h"
#include "vekplatform/curve/flatten.h"
#include "vekplatform/curve/node.h"
#include "vekplatform/dc/cgi.h"
#include "vekplatform/dc/region.h"
#include "vekplatform/font/text_output.h"
#include "vekplatform/math/rect.h"

using namespace VekGfx;

namespace {

// 127 out of the 255 a byte can hold is just under half. OnPolyCurveImage puts it on an image for
// the length of one draw call.
constexpr int kHalfOpaque = 127;

}  // namespace

// Without parameters or a device context the constructor stops at once. The port then still
// exists, and the other methods test m_dc before they touch the device: Handle refuses drawing
// messages, and the coordinate conversions go to the base class.
CUDXToWireFrame::CUDXToWireFrame(const UDI_WIREFRAME_PORT_PARAM* params) : m_clips(std::make_unique<gdi::ClipStack>()) {
    if (!params || !params->dc)
        return;
    m_dc = params->dc;
    m_mode = params->mode;
    m_greekingThreshold = params->greekingThreshold;
    m_colorOutlines = params->colorOutlines != 0;
    // The port selects its own pen and a hollow brush only when outlines are coloured. Otherwise
    // it draws with whatever the caller has selected in the context. The displaced objects are
    // kept because the destructor has to put them back.
    if (m_colorOutlines) {
        m_pen = CgiCreatePen(m_dc, PS_SOLID, 0, vek::kBlackColorRef);
        m_displacedPen = CgiSelectPen(m_dc, m_pen);
        m_displacedBrush = CgiSelectBrush(m_dc, CgiGetStockBrush(HOLLOW_BRUSH));
    }
    TOVInitGraphicState(&m_state, m_dc);
    m_state.rasterDisplay = params->rasterDisplay;
    m_state.greekingThreshold = params->greekingThreshold;
    // The tolerance is the square of one pixel's width in logical units: if a pixel spans 4 units,
    // the tolerance is 16. It goes with every clipping region that Handle pushes.
    const double pixel = CgiGetWidthLP(m_dc, 1);
    m_tolerance = pixel * pixel;
}

// The order matters: GDI does not delete a pen that is still selected into a context, so the
// caller's brush and pen go back first and the port's own pen is deleted last.
CUDXToWireFrame::~CUDXToWireFrame() {
    if (!m_dc)
        return;
    if (m_colorOutlines) {
        CgiSelectBrush(m_dc, m_displacedBrush);
        CgiSelectPen(m_dc, m_displacedPen);
    }
    if (m_pen)
        CgiDeletePen(m_pen);
}

// The base class sees just the messages for which Handle returns UDIRC_NOTHANDLED. A handler that
// returns this code therefore passes its message on, while any other result, errors included, is
// final.
UDI_RC CUDXToWireFrame::ObjectConductor(UDIMSG_TYPE id, void* payload) {
    const UDI_RC result = Handle(id, payload);
    return result == UDIRC_NOTHANDLED ? CUDIGlue::ObjectConductor(id, payload) : result;
}

UDI_RC CUDXToWireFrame::Handle(UDIMSG_TYPE id, void* payload) {
    using G = CUDXToWireFrame;
    // These messages need a device context. Without one they fail with UDIRC_NOMEMORY, while the
    // rest, such as clipping and mapping messages, fall through to the base class.
    const bool drawing = id == UDIMSG_POLYCURVE || id == UDIMSG_IMAGE || id == UDIMSG_POLYCURVEIMAGE ||
                         id == UDIMSG_MESHOBJECT || id == UDIMSG_BEGINTEXTGROUP || id == UDIMSG_SETTEXTSTYLE ||
                         id == UDIMSG_DRAWCHARS;
    if (!m_dc)
        return drawing ? UDIRC_NOMEMORY : UDIRC_NOTHANDLED;
    switch (id) {
        case UDIMSG_POLYCURVE: return Dispatch<UDIMSG_POLYCURVE>(payload, this, &G::OnPolyCurve);
        case UDIMSG_IMAGE: return Dispatch<UDIMSG_IMAGE>(payload, this, &G::OnImage);
        case UDIMSG_POLYCURVEIMAGE: return Dispatch<UDIMSG_POLYCURVEIMAGE>(payload, this, &G::OnPolyCurveImage);
        case UDIMSG_MESHOBJECT: return Dispatch<UDIMSG_MESHOBJECT>(payload, this, &G::OnMeshObject);
        case UDIMSG_BEGINTEXTGROUP: return Dispatch<UDIMSG_BEGINTEXTGROUP>(payload, this, &G::OnBeginTextGroup);
        case UDIMSG_ENDTEXTGROUP: m_font.reset(); return UDIRC_OK;
        case UDIMSG_ADDCLIPPINGREGION: {
            const auto* clip = PayloadOf<UDIMSG_ADDCLIPPINGREGION>(payload);
            // The fill mode is asked for through Request, whose default branch leaves the answer
            // to the base class, so the clip uses the mode in force when it is pushed.
            const auto fillMode = static_cast<int>(Request(UDIREQ_GETFILLMODE, nullptr, nullptr));
            return m_clips->Push(m_state, clip, true, {fillMode, m_segmentLimit, m_tolerance}, m_scratchPoints);
        }
        case UDIMSG_REMOVELASTCLIPPINGREGION: return m_clips->Pop(m_dc);
        case UDIMSG_SETMAPPINGMODE: return Dispatch<UDIMSG_SETMAPPINGMODE>(payload, this, &G::OnSetMappingMode);
        case UDIMSG_SETTEXTSTYLE: return Dispatch<UDIMSG_SETTEXTSTYLE>(payload, this, &G::OnSetTextStyle);
        case UDIMSG_DRAWCHARS: return Dispatch<UDIMSG_DRAWCHARS>(payload, this, &G::OnDrawChars);
        default: return UDIRC_NOTHANDLED;
    }
}

// The mapping changes in the context itself, so later drawing and the LogToDev and DevToLog
// conversions follow it. DrawBarePath measures its pixel again on each call for the same reason.
UDI_RC CUDXToWireFrame::OnSetMappingMode(const UDX_MAP_MODE& mapping) {
    gdi::SetMapping(m_dc, mapping);
    return UDIRC_OK;
}

// Keeps the current pen when colour and dotting both match, so a run of shapes with the same
// outline creates no new pens. The colour left in m_penColorRef is also what PolyFill and
// OnDrawChars use later.
void CUDXToWireFrame::UsePenOf(const TOV_OUTLINE& outline) {
    const bool dotted = outline.IsDotDashLine();
    if (m_pen && dotted == m_penDotted && outline.color.CompareTo(m_penColor) == 0)
        return;
    const COLORREF color = WClrConvert::ConvertColorSpecToCOLORREF(outline.color, GetColorContext());
    const HPEN pen = CgiCreatePen(m_dc, dotted ? PS_DOT : PS_SOLID, 1, color);
    // If no pen can be made, the old one stays selected. The cached colour and dotting are written
    // only after this test, so they still describe that old pen.
    if (!pen)
        return;
    m_penColor = outline.color;
    m_penDotted = dotted;
    m_penColorRef = color;
    // The new pen must replace the old one in the context before the old one can be deleted. The
    // returned handle is merely tested here; the pen to restore at the end remains the one the
    // constructor displaced.
    if (CgiSelectPen(m_dc, pen) && m_pen)
        CgiDeletePen(m_pen);
    m_pen = pen;
}

UDI_RC CUDXToWireFrame::OnPolyCurve(const UDI_POLYCURVE& shape) {
    DrawBarePath(shape.Path(), shape.attrib);
    return UDIRC_OK;
}

/// A mesh shows as its contour, like any other shape; its colours are a fill, which this port leaves out.
UDI_RC CUDXToWireFrame::OnMeshObject(const UDI_MESHOBJECTDATA& mesh) {
    DrawBarePath(mesh.Path(), mesh.attrib);
    return UDIRC_OK;
}

// The outline only chooses the pen. The path is drawn even when the bundle has no visible outline,
// in the pen selected at that moment, and any fill in the bundle is ignored.
void CUDXToWireFrame::DrawBarePath(vek::PathView path, const DISPATTRIB* bundle) {
    const TOV_OUTLINE* outline = SimpleOutlineOrNull(bundle);
    if (m_colorOutlines && TOVOutlineDraws(outline))
        UsePenOf(*outline);
    // An enhanced metafile stores drawing calls as records, so a curve is held to 32 lines there
    // to keep the recording small; elsewhere it may take 256.
    const bool recorder = GetObjectType(m_dc->handle) == OBJ_ENHMETADC;
    const int limit = recorder ? 32 : 256;
    const double pixel = CgiGetHeightLP(m_dc, 1);
    // A curve of 256 lines has 257 points, its start included. Raising the limit above means
    // enlarging this array too.
    std::array<tagPOINT, 257> lines{};
    int controls = 0;
    for (size_t i = 0; i < path.size(); ++i) {
        const NODETYPE type = path.types[i];
        const tagPOINT point = path.points[i];
        // Control points draw nothing by themselves. They are counted until the next node that is
        // not a control, which decides what the segment is.
        if (vek::IsControl(type)) {
            ++controls;
            continue;
        }
        if (vek::IsStart(type)) {
            CgiMoveTo(m_dc, point.x, point.y);
        } else if (vek::IsLineEnd(type)) {
            CgiLineTo(m_dc, point.x, point.y);
        } else if (vek::IsCurveEnd(type) && controls == 2 && i >= 3) {
            // A curve needs its start, two controls and its end in a row. With the end at index 3,
            // the points passed are 0 to 3; the test for i >= 3 keeps the index from going below
            // zero. The count returned is of lines, so a count of 3 uses lines[0] to lines[3].
            const int count = TamMath::AdaptiveBezierToLines(&path.points[i - 3], lines, pixel * pixel, limit);
            CgiMoveTo(m_dc, lines[0].x, lines[0].y);
            for (int k = 1; k <= count; ++k)
                CgiLineTo(m_dc, lines[k].x, lines[k].y);
        }
        // Each node that is not a control starts the count afresh, so controls left over from one
        // segment cannot complete a curve in the next.
        controls = 0;
    }
}

// The requested colour is ignored: the polygon takes the colour of the current outline pen, or
// black when the port has no pen. Fewer than two points draw nothing and still count as success.
UDI_RC CUDXToWireFrame::PolyFill(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* /*color*/) {
    if (!points || count < 2)
        return UDIRC_OK;
    return gdi::FillPolygon(m_dc, CreateSolidBrush(m_pen ? m_penColorRef : vek::kBlackColorRef),
                            std::span(points, count));
}

UDI_RC CUDXToWireFrame::OnImage(const UDI_IMAGE& image) {
    return OnPolyCurveImage(UDI_POLYCURVEIMAGE(image));
}

UDI_RC CUDXToWireFrame::OnPolyCurveImage(const UDI_POLYCURVEIMAGE& image) {
    if (!image.image)
        return UDIRC_OK;
    TOV_FILL white(CLR_COLORSPEC::MakeCMYK(0, 0, 0, 0));
    TOV_FILL black(CLR_COLORSPEC::MakeCMYK(0, 0, 0, 100));
    TOV_FILL* behind = nullptr;
    TOV_FILL* frame = nullptr;
    // For these kinds, the image's fill and outline matter only by being present: a fill becomes
    // white behind the image and an outline a black frame, whatever their real colours. Other
    // kinds get neither.
    if (image.kind <= kImageKindOneBit) {
        const TOV_FILL* fill = SimpleFillOrNull(image.attrib);
        const TOV_OUTLINE* outline = SimpleOutlineOrNull(image.attrib);
        behind = fill && !fill->IsNone() ? &white : nullptr;
        frame = outline && outline->GetType() != kOutlineNone ? &black : nullptr;
    }
    // m_state outlives this call and is also handed to the clip stack, so the quality is lowered
    // for this image alone and put back below, even when no image could be obtained.
    const int quality = m_state.imageQuality;
    m_state.imageQuality = kImageQualityQuarterGray;
    // A flattened copy of a spot-ink image, or one more reference to any other.
    UDIIMG* drawn = image.image->deviceN ? UDIIMGOverprintDeviceN(image.image, GetColorContext(), R_IMG_ENUM{})
                                         : UDIIMGDuplicateHandle(image.image);
    if (drawn) {
        // When the handle is only another reference, the opacity written here reaches the caller's
        // image too. It must be restored before the reference is given up.
        const uint8_t drawnOpacity = drawn->opacity;
        drawn->opacity = kHalfOpaque;
        TOVIMGDrawImageGeneral(&m_state, drawn, image.imageRect, image.matrix, image.cropRect, nullptr, behind, frame,
                               nullptr, image.points, image.nodeTypes, static_cast<int>(image.count), 1,
                               &GetColorContext());
        drawn->opacity = drawnOpacity;
        UDIIMGDestroy(drawn);
    }
    m_state.imageQuality = quality;
    return UDIRC_OK;
}

// The group's settings are copied into members because the text messages that follow need them:
// OnSetTextStyle opens the font with the matrix, and OnDrawChars uses both matrix and bundle.
// Whatever the group omits is reset to a default, so nothing carries over from an earlier group.
UDI_RC CUDXToWireFrame::OnBeginTextGroup(const UDI_TEXTGROUP& group) {
    m_groupMatrix = group.matrix ? *group.matrix : MATRIX();
    m_groupRect = group.bbox ? *group.bbox : tagRECT{};
    m_groupBundle = group.attrib ? *group.attrib : DISPATTRIB();
    return UDIRC_OK;
}

UDI_RC CUDXToWireFrame::OnSetTextStyle(const UDI_TEXTSTYLE& style) {
    m_fontInfo = {style.fontId, style.fontStyle, style.size, style.angle};
    // The old font is released before the next is opened. With the assignment alone, the new font
    // would be opened while the old one still existed.
    m_font.reset();
    m_font = vek::OpenFont(m_dc, m_fontInfo, &m_groupMatrix, CFMAxesVector2Map(style.variations));
    return UDIRC_OK;
}

UDI_RC CUDXToWireFrame::OnDrawChars(const UDI_DRAWCHARS& run) {
    // Each character needs a position, so the shorter list decides: 5 characters with 3 positions
    // draw 3.
    const size_t count = std::min(run.characters.size(), run.positions.size());
    if (count == 0)
        return UDIRC_OK;
    // Readable text takes the colour of the last outline pen, not that of its own group. Text
    // below the greeking threshold becomes bars, which do receive the group's bundle.
    if (!CTEXTIsTextTooSmall(GetBottomPort(), &m_fontInfo, m_groupMatrix, m_greekingThreshold))
        CFMOutputTextTrans(m_font.get(), std::span(run.characters.data(), count),
                           std::span(run.positions.data(), count), m_penColorRef);
    else
        CTEXTRenderCharsAsBars(GetBottomPort(), m_font.get(), &m_fontInfo, run.characters.data(),
                               static_cast<uint32_t>(count), run.positions.data(), m_groupMatrix, &m_groupBundle);
    return UDIRC_OK;
}

int64_t CUDXToWireFrame::Request(UDI_REQUEST_TYPE id, void* a, void* b) {
    switch (id) {
        case UDIREQ_RECTVISIBLE: {
            if (!m_dc || !a)
                return 0;
            const tagRECT& rect = *static_cast<const tagRECT*>(a);
            if (CgiRectVisible(m_dc, rect))
                return 1;
            // The clip may miss the rectangle only in its holes: then the boxes still meet.
            tagRECT clip{};
            // For a clip box from 0 to 100 with a hole from 40 to 60, a rectangle from 45 to 55 is
            // reported visible, since the boxes meet. An empty clip or a failed query gives 0.
            const int kind = CgiGetClipBox(m_dc, clip);
            return kind != RGN_ERROR && kind != NULLREGION &&
                           TamMath::RectsMeet(TamMath::Upward(clip), TamMath::Upward(rect))
                       ? 1
                       : 0;
        }
        case UDIREQ_MUSTPREPROCESSLENS: return 0;
        case UDIREQ_GETMAPPINGMODE:
            if (!m_dc || !a)
                return 0;
            *static_cast<UDX_MAP_MODE*>(a) = gdi::GetMapping(m_dc);
            return 1;
        default: return CUDIGlue::Request(id, a, b);
    }
}

// The answer depends on the number alone. Any effect not listed gets 1, so a new effect that needs
// 0 must be added here.
int CUDXToWireFrame::CanDoEffect(uint32_t effect, void* /*argument*/) {
    switch (effect) {
        case 1:
        case 3:
        case 5:
        case 12:
        case 13:
        case 20:
        case 26:
        case 27:
        case 32:
        case 43:
        case 47:
        case 48:
        case 49:
        case 50:
        case 51:
        case 52:
        case 54:
        case 55:
        case 57:
        case 65:
        case 71: return 0;
        default: return 1;
    }
}

// The points are copied first and converted in place in the target, which leaves the source array
// unchanged.
void CUDXToWireFrame::LogToDev(size_t count, const TamMath::Vector2d* from, TamMath::Vector2d* to) {
    if (!m_dc)
        return IUDI::LogToDev(count, from, to);
    std::copy_n(from, count, to);
    CgiLPtoDP(m_dc, std::span(to, count));
}

void CUDXToWireFrame::LogToDev(int count, const tagPOINT* from, tagPOINT* to) const {
    if (!m_dc)
        return IUDI::LogToDev(count, from, to);
    std::copy_n(from, count, to);
    // A negative count copies nothing above, but cast to size_t it would become a huge length, so
    // it is raised to 0 first.
    CgiLPtoDP(m_dc, std::span(to, static_cast<size_t>(std::max(count, 0))));
}

// Reverses LogToDev only while the mapping stays the same, because both read the context's current
// one.
void CUDXToWireFrame::DevToLog(size_t count, const TamMath::Vector2d* from, TamMath::Vector2d* to) {
    if (!m_dc)
        return IUDI::DevToLog(count, from, to);
    std::copy_n(from, count, to);
    CgiDPtoLP(m_dc, std::span(to, count));
}

void CUDXToWireFrame::DevToLog(int count, const tagPOINT* from, tagPOINT* to) const {
    if (!m_dc)
        return IUDI::DevToLog(count, from, to);
    std::copy_n(from, count, to);
    CgiDPtoLP(m_dc, std::span(to, static_cast<size_t>(std::max(count, 0))));
}
