// The display port: its state, the dispatch of its messages, its answers and its mapping.
#include "backend/gdi/display_glue.h"

#include <algorithm>
#include <cstdlib>

#include "backend/gdi/clip_regions.h"
#include "backend/gdi/context_calls.h"
#include "port/send.h"
#include "vekgfx/core/clipping_region.h"
#include "vekgfx/core/device_drawing.h"
#include "vekgfx/core/payload/drawing_state.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/core/payload/text.h"
#include "vekgfx/port/factory.h"
#include "vekplatform/color/convert.h"
#include "vekplatform/dc/cgi.h"
#include "vekplatform/dc/raster_display.h"
#include "vekplatform/dc/region.h"
#include "vekplatform/math/rect.h"

using namespace VekGfx;
using ColorSystem::ColorContext;

namespace {

// Recognises both the old and the enhanced metafile kind from the handle. Request asks this before
// it measures a bitmap in device pixels, and for a recorder it leaves the answer to the base.
bool IsRecorder(const __CGIDC* dc) {
    const uint32_t kind = GetObjectType(vek::HandleOf(dc));
    return kind == OBJ_METADC || kind == OBJ_ENHMETADC;
}

}  // namespace

CDisplayGlue::CDisplayGlue(TOV_GRAPHICSTATE* state) : m_clips(std::make_unique<gdi::ClipStack>()) {
    // Returning here leaves m_dc null, which is what IsPortValid, Request and ObjectConductor
    // test. Such a port passes its messages and requests on to the base.
    if (!state || !state->dc)
        return;
    m_state = state;
    m_dc = state->dc;
    // These copies must be taken before the request below, which can write this port's own
    // trampoline into the same structure. m_replacedCallbacks keeps the first value for the
    // destructor, while OnSetCallbackData may change m_callerCallbacks later.
    m_callerCallbacks = state->callbacks;
    m_replacedCallbacks = state->callbacks;
    m_callbacks = state->callbacks;
    // Naming the class fixes the target of this virtual function, since a derived port does not
    // exist yet while this constructor runs.
    CDisplayGlue::Request(UDIREQ_GETDRAWVECTORCALLBACK, &state->callbacks, nullptr);
    m_trampoline = state->callbacks;
    m_portFill = TOV_FILL(CLR_COLORSPEC::MakeRGB(0, 0, 0));
    // The context and m_fillMode have to start out in agreement: the context fills polygons by its
    // own mode, whereas clip regions are built from m_fillMode.
    CgiSetPolyFillMode(m_dc, ALTERNATE);
    m_fillMode = kFillModeAlternate;
    // The flattening tolerance is a squared length: the width of one pixel in logical units, times
    // itself. If a pixel spans 25 units, m_tolerance becomes 625.
    const double pixel = CgiGetWidthLP(m_dc, 1);
    m_tolerance = pixel * pixel;
}

CDisplayGlue::~CDisplayGlue() {
    // An outline begun and never ended still has its pen or brush selected.
    if (m_outlineMode != 0)
        OnEndOutline({});
    // The port owns these brushes. Slots whose pattern was not asked for are still null.
    for (HBRUSH brush : m_patternBrushes) {
        if (brush)
            CgiDeleteBrush(brush);
    }
    // The callbacks are put back only while the state still holds this port's pair. If something
    // else has been installed since, overwriting it would cut off its owner.
    if (m_state && m_state->callbacks.drawVector == m_trampoline.drawVector &&
        m_state->callbacks.userData == m_trampoline.userData)
        m_state->callbacks = m_replacedCallbacks;
}

// UDIRC_NOTHANDLED from Handle means "let the base have it too", not failure. Any other result,
// UDIRC_FAILED included, is final and the base does not see the message.
UDI_RC CDisplayGlue::ObjectConductor(UDIMSG_TYPE id, void* payload) {
    const UDI_RC result = m_dc ? Handle(id, payload) : UDIRC_NOTHANDLED;
    return result == UDIRC_NOTHANDLED ? CUDIGlue::ObjectConductor(id, payload) : result;
}

UDI_RC CDisplayGlue::Handle(UDIMSG_TYPE id, void* payload) {
    using G = CDisplayGlue;
    switch (id) {
        case UDIMSG_POLYCURVE: return Dispatch<UDIMSG_POLYCURVE>(payload, this, &G::OnPolyCurve);
        case UDIMSG_RECTANGLE: return Dispatch<UDIMSG_RECTANGLE>(payload, this, &G::OnRectangle);
        case UDIMSG_ELLIPSE: return Dispatch<UDIMSG_ELLIPSE>(payload, this, &G::OnEllipse);
        case UDIMSG_IMAGE: return Dispatch<UDIMSG_IMAGE>(payload, this, &G::OnImage);
        case UDIMSG_POLYCURVEIMAGE: return Dispatch<UDIMSG_POLYCURVEIMAGE>(payload, this, &G::OnPolyCurveImage);
        case UDIMSG_MESHOBJECT: return Dispatch<UDIMSG_MESHOBJECT>(payload, this, &G::OnMeshObjectDraft);
        case UDIMSG_BEGINTEXTGROUP: return Dispatch<UDIMSG_BEGINTEXTGROUP>(payload, this, &G::OnBeginTextGroup);
        case UDIMSG_ENDTEXTGROUP: return OnEndTextGroup();
        case UDIMSG_SETTEXTSTYLE: return Dispatch<UDIMSG_SETTEXTSTYLE>(payload, this, &G::OnSetTextStyle);
        case UDIMSG_DRAWCHARS: return Dispatch<UDIMSG_DRAWCHARS>(payload, this, &G::OnDrawChars);
        case UDIMSG_ADDCLIPPINGREGION:
            return Dispatch<UDIMSG_ADDCLIPPINGREGION>(payload, this, &G::OnPushClippingRegion);
        case UDIMSG_REMOVELASTCLIPPINGREGION: return OnPopClippingRegion();
        case UDIMSG_SETMAPPINGMODE: return Dispatch<UDIMSG_SETMAPPINGMODE>(payload, this, &G::OnSetMappingMode);
        case UDIMSG_BEGINOUTLINE: return Dispatch<UDIMSG_BEGINOUTLINE>(payload, this, &G::OnBeginOutline);
        case UDIMSG_ENDOUTLINE: return OnEndOutline({});
        case UDIMSG_PLAYMETAFILE: return Dispatch<UDIMSG_PLAYMETAFILE>(payload, this, &G::OnPlayMetaFile);
        case UDIMSG_PLAYENHMETAFILE: return Dispatch<UDIMSG_PLAYENHMETAFILE>(payload, this, &G::OnPlayEnhMetaFile);
        // This handler and the next take what PayloadOf yields instead of a reference: a pointer,
        // which may be null, and a plain mode value.
        case UDIMSG_SETCALLBACKDATA: return OnSetCallbackData(PayloadOf<UDIMSG_SETCALLBACKDATA>(payload));
        case UDIMSG_SETFILLMODE: return OnSetFillMode(PayloadOf<UDIMSG_SETFILLMODE>(payload));
        case UDIMSG_DRAWVECTORCALLBACK:
            return Dispatch<UDIMSG_DRAWVECTORCALLBACK>(payload, this, &G::OnDrawVectorCallback);
        default: return UDIRC_NOTHANDLED;
    }
}

UDI_RC CDisplayGlue::OnSetCallbackData(const TOV_CALLBACK_DATA* callbacks) {
    if (callbacks)
        m_callerCallbacks = *callbacks;
    // Null keeps the earlier callbacks. m_replacedCallbacks is left alone, so the destructor still
    // restores what the state held at construction.
    return UDIRC_NOTHANDLED;
}

UDI_RC CDisplayGlue::OnSetFillMode(UDIFILLMODE mode) {
    if (m_dc)
        CgiSetPolyFillMode(m_dc, mode);
    // m_fillMode is not written here. Returning UDIRC_OK instead would stop the message before the
    // base, and later clip regions would go on using the old mode.
    return UDIRC_NOTHANDLED;
}

UDI_RC CDisplayGlue::OnSetMappingMode(const UDX_MAP_MODE& mapping) {
    gdi::SetMapping(m_dc, mapping);
    return UDIRC_OK;
}

UDI_RC CDisplayGlue::OnDrawVectorCallback(const UDIDRAWVECTORCALLBACK& call) {
    if (!m_callerCallbacks.drawVector)
        return UDIRC_FAILED;
    // A copy of the state lets the callbacks and the target context be exchanged without touching
    // m_state. It has to outlive the port created on it, and it does, because UDIDestroyPort runs
    // before this function returns.
    auto state = std::make_unique<TOV_GRAPHICSTATE>(*m_state);
    // The copy gets the caller's callbacks in place of this port's trampoline, which m_state may
    // still hold.
    state->callbacks = m_callerCallbacks;
    state->dc = static_cast<__CGIDC*>(call.target);
    IUDI* port = UDICreatePort(UDIPORT_DISPLAY, state.get(), udi::PortColorContext(GetColorContext()));
    if (!port)
        return UDIRC_FAILED;
    if (IUDI* top = GetTopPort())
        top->ObjectConductor(UDIMSG_ADDFILTERINGTOTILEPORT, port);
    // The callback's result is kept until the port is gone, so the port is destroyed whether or
    // not the drawing succeeded. Zero is reported as UDIRC_FAILED.
    const int drawn = m_callerCallbacks.drawVector(port, call.patternData, m_callerCallbacks.userData);
    UDIDestroyPort(port);
    return drawn ? UDIRC_OK : UDIRC_FAILED;
}

UDI_RC CDisplayGlue::OnPushClippingRegion(const UDI_CLIPPINGREGION& clip) {
    const gdi::Flattening flattening{static_cast<int>(m_fillMode), m_segmentLimit, m_tolerance};
    return m_clips->Push(*m_state, &clip, false, flattening, m_scratchPoints);
}

UDI_RC CDisplayGlue::OnPopClippingRegion() {
    return m_clips->Pop(m_dc);
}

gdi::GDI_CLIP_DATA* CDisplayGlue::AddClippingToDC(const VekCrv::Polycurve& flattened) {
    auto saved = std::make_unique<gdi::GDI_CLIP_DATA>();
    if (!gdi::SaveClipRegion(vek::HandleOf(m_dc), saved->region))
        return nullptr;
    // The saved region is also an input here, being the old clip that the flattened curve is
    // combined with. If that fails, the region is deleted by hand, and it may be null even after a
    // successful save.
    if (!gdi::GDIPolygonRegionFromPolycurve(*m_state, flattened, saved->region, m_fillMode, m_scratchPoints)) {
        if (saved->region)
            DeleteObject(saved->region);
        return nullptr;
    }
    // Ownership leaves the smart pointer here. The caller must hand the record to
    // RemoveLastClippingFromDC, or the record leaks and the narrowed clip stays.
    return saved.release();
}

bool CDisplayGlue::RemoveLastClippingFromDC(gdi::GDI_CLIP_DATA* saved) {
    if (!saved)
        return false;
    // Taking ownership first frees the record even when the old clip cannot be selected again.
    const std::unique_ptr<gdi::GDI_CLIP_DATA> owned(saved);
    return gdi::RestoreClipRegion(m_dc, saved->region);
}

// Answers.

int64_t CDisplayGlue::Request(UDI_REQUEST_TYPE id, void* a, void* b) {
    if (!m_dc)
        return CUDIGlue::Request(id, a, b);
    switch (id) {
        case kReqFountainSteps: return m_state->fountainSteps;
        case kReqBitmapQuality: return m_state->imageQuality;
        case kReqGreekingThreshold: return m_state->greekingThreshold;
        case kReqTakesRasterImages:
        case kReqHasDeviceScale:
        case kReqMasksTextFills: return 1;
        case UDIREQ_HAIRLINEWIDTH: return 2;
        case UDIREQ_ID8: return 0;
        case UDIREQ_VISIBLECLIPRECT: return OnReqVisibleClipRect(static_cast<tagRECT*>(a));
        case UDIREQ_BITMAPDEVSIZE: {
            const auto* rect = static_cast<const tagRECT*>(b);
            if (IsRecorder(m_dc) || !rect || !a)
                return CUDIGlue::Request(id, a, b);
            // The conversion works in place, so it runs on a copy of the caller's rectangle.
            // Differences are made positive because an axis may run either way, and both edge
            // pixels count: device edges 10 and 109 give 99 + 1 = 100.
            tagRECT device = *rect;
            CgiLPtoDP(m_dc, device);
            *static_cast<tagSIZE*>(a) = {std::abs(device.right - device.left) + 1,
                                         std::abs(device.bottom - device.top) + 1};
            return 1;
        }
        case kReqInterpretsPostScript: return m_state->interpretsPostScript;
        case kReqCompositingSpace:
            if (a)
                *static_cast<int32_t*>(a) = 5;
            return 1;
        case UDIREQ_GETCOLORCONTEXT:
            // The caller receives a pointer, not a copy. When it points at m_outputContext it is
            // good only as long as this port lives, and it shows later changes made by
            // SetOutputColorContext.
            if (!a)
                return 0;
            *static_cast<const ColorContext**>(a) =
                m_outputContext ? &m_outputContext : &ColorContext::GetDisplayColorContext(0);
            return 1;
        case UDIREQ_GETPROOFCOLORSETTINGS:
            if (a)
                *static_cast<const ColorSystem::ProofColorSettings**>(a) = m_proofSettings;
            return 1;
        case UDIREQ_GETCLIPBOX: return OnReqClipBox(static_cast<tagRECT*>(a));
        case UDIREQ_RECTVISIBLE: return a && CgiRectVisible(m_dc, *static_cast<const tagRECT*>(a)) ? 1 : 0;
        case UDIREQ_GETMAPPINGMODE: return OnReqMappingMode(static_cast<UDX_MAP_MODE*>(a));
        default: return CUDIGlue::Request(id, a, b);
    }
}

int64_t CDisplayGlue::OnReqClipBox(tagRECT* box) const {
    if (!box)
        return 0;
    // The answer is the region kind, not a plain 1, so a caller can tell an empty or failed clip
    // from a real one.
    const int kind = CgiGetClipBox(m_dc, *box);
    *box = TamMath::Upward(*box);
    return kind;
}

int64_t CDisplayGlue::OnReqVisibleClipRect(tagRECT* rect) const {
    if (!rect)
        return 0;
    const tagRECT port = TamMath::Upward(m_state->portRect);
    tagRECT clip{};
    // Without a readable clip box the whole port rectangle counts as visible.
    if (CgiGetClipBox(m_dc, clip) == RGN_ERROR) {
        *rect = port;
        return 1;
    }
    clip = TamMath::Upward(clip);
    // Both rectangles have top above bottom, so the intersection takes the smaller top and the
    // larger bottom. A port of left 0, top 100, right 200, bottom 0 and a clip of 50, 80, 300, 20
    // give 50, 80, 200, 20.
    const tagRECT both{std::max(port.left, clip.left), std::min(port.top, clip.top), std::min(port.right, clip.right),
                       std::max(port.bottom, clip.bottom)};
    // An intersection without width or height answers 0 and leaves the caller's rectangle as it
    // was.
    if (both.left >= both.right || both.bottom >= both.top)
        return 0;
    *rect = both;
    return 1;
}

int64_t CDisplayGlue::OnReqMappingMode(UDX_MAP_MODE* mapping) const {
    if (!mapping)
        return 0;
    *mapping = gdi::GetMapping(m_dc);
    return 1;
}

int CDisplayGlue::CanDoEffect(uint32_t effect, void* argument) {
    switch (effect) {
        case 2:
        case 6:
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
        case 14:
        case 15:
        case 18:
        case 19:
        case 21:
        case 22:
        case 23:
        case 24:
        case 25:
        case 29:
        case 73: return 1;
        // For this effect the argument is the fill in question, and the answer depends on its
        // type. The bitmap, vector, texture and hatch types are accepted in draft mode alone.
        case 4: {
            const auto* fill = static_cast<const TOV_FILL*>(argument);
            if (!fill)
                return 0;
            switch (fill->GetType()) {
                case TovFillType::None:
                case TovFillType::Uniform:
                case TovFillType::Fountain: return 1;
                case TovFillType::PostScript: return m_state && m_state->interpretsPostScript == 0 ? 1 : 0;
                case TovFillType::MonoBitmap:
                case TovFillType::MonoBitmapFixed:
                case TovFillType::ColorBitmap:
                case TovFillType::Vector:
                case TovFillType::Texture:
                case TovFillType::Hatch: return IsDraft() ? 1 : 0;
                default: return 0;
            }
        }
        case 27:
        case 30:
        case 31:
        case 61: return IsDraft() ? 1 : 0;
        default: return 0;
    }
}

// Mapping and colours.

void CDisplayGlue::LogToDev(size_t count, const TamMath::Vector2d* from, TamMath::Vector2d* to) {
    // The points are copied first because the conversion overwrites the span it is given.
    std::copy_n(from, count, to);
    CgiLPtoDP(m_dc, std::span(to, count));
}

void CDisplayGlue::LogToDev(int count, const tagPOINT* from, tagPOINT* to) const {
    std::copy_n(from, count, to);
    // A negative count copies nothing, but cast to size_t it would become an enormous span length,
    // so it is clamped to zero.
    CgiLPtoDP(m_dc, std::span(to, static_cast<size_t>(std::max(count, 0))));
}

void CDisplayGlue::DevToLog(size_t count, const TamMath::Vector2d* from, TamMath::Vector2d* to) {
    std::copy_n(from, count, to);
    CgiDPtoLP(m_dc, std::span(to, count));
}

void CDisplayGlue::DevToLog(int count, const tagPOINT* from, tagPOINT* to) const {
    std::copy_n(from, count, to);
    CgiDPtoLP(m_dc, std::span(to, static_cast<size_t>(std::max(count, 0))));
}

const ColorContext& CDisplayGlue::GetColorContext() const {
    // The port's own context wins once it is set; until then the base decides. The colour
    // conversions and brushes below go through here, so they follow the same choice.
    return m_outputContext ? m_outputContext : CUDIGlue::GetColorContext();
}

void CDisplayGlue::SetOutputColorContext(const ColorContext& context) {
    m_outputContext.Merge(context);
}

void CDisplayGlue::SetProofColorSettings(const ColorSystem::ProofColorSettings* settings) {
    // The pointer is stored as given and handed out again by Request, so the settings must stay
    // alive while the port may be asked for them.
    m_proofSettings = settings;
}

COLORREF CDisplayGlue::ToColorRef(const CLR_COLORSPEC& color) const {
    return WClrConvert::ConvertColorSpecToCOLORREF(color, GetColorContext());
}

HBRUSH CDisplayGlue::CreateColorBrush(const CLR_COLORSPEC& color) const {
    return RIPCreateDitherBrush(color, GetColorContext());
}

HBRUSH CDisplayGlue::CreateSolidColorBrush(const CLR_COLORSPEC& color) const {
    return CreateSolidBrush(ToColorRef(color));
}

HBRUSH CDisplayGlue::PatternBrush(uint16_t id) {
    // Ids start at 1, so id 1 uses slot 0 and id 8 uses slot 7. Id 0 and ids above 8 give null.
    if (id < 1 || id > m_patternBrushes.size())
        return nullptr;
    HBRUSH& brush = m_patternBrushes[id - 1];
    // A failed load leaves the slot null, so the next call tries again. The port keeps the brush,
    // and callers must not delete it.
    if (!brush)
        brush = TOVLoadPatternBrush(id);
    return brush;
}

const VekCrv::Polycurve& CDisplayGlue::Flatten(vek::PathView path, bool close) {
    // The result lives in m_scratch, so the next call overwrites it. A caller that needs two
    // flattened curves at once must copy the first.
    VekCrv::Polycurve(path).GetPolyline(m_scratch, close, m_segmentLimit, m_tolerance);
    return m_scratch;
}
