// The state and the message handling that all back ends share.
#include "vekgfx/port/glue.h"

#include <array>

#include "port/queries.h"
#include "port/send.h"
#include "vekgfx/core/payload/color_context.h"
#include "vekgfx/core/payload/document.h"
#include "vekgfx/core/payload/drawing_state.h"
#include "vekgfx/core/payload/rich_text.h"
#include "vekgfx/fill/shape_curves.h"

using namespace VekGfx;
using ColorSystem::ColorContext;

namespace {

// The difference is taken in 64 bits, because from -2,000,000,000 to 2,000,000,000 it is
// 4,000,000,000, more than an `int32_t` holds; `Saturate` brings it back into range. The sign is
// kept: from 10 to 4 gives -6, which is how a mapping expresses an axis that runs the other way.
int32_t Extent(int32_t from, int32_t to) {
    return vek::Saturate(int64_t{to} - from);
}

/// Structure and settings on which a back end need not act.
bool IsAcknowledged(UDIMSG_TYPE id) {
    // `Handle` asks this only for messages without a case of their own. The end of a page is
    // listed here, but its beginning is not, since that may carry a background.
    switch (id) {
        case UDIMSG_BEGINDOCUMENT:
        case UDIMSG_ENDPAGE:
        case UDIMSG_BEGINLAYER:
        case UDIMSG_ENDLAYER:
        case UDIMSG_BEGINGROUP:
        case UDIMSG_ENDGROUP:
        case UDIMSG_BEGINOBJECT:
        case UDIMSG_ENDOBJECT:
        case UDIMSG_BEGINTEXTOBJECT:
        case UDIMSG_ENDTEXTOBJECT:
        case UDIMSG_BEGINOUTLINE:
        case UDIMSG_ENDOUTLINE:
        case UDIMSG_BEGINPARAGRAPH:
        case UDIMSG_ENDPARAGRAPH:
        case UDIMSG_CHARINFO:
        case UDIMSG_CHARACTERS:
        case UDIMSG_THUMBNAIL:
        case UDIMSG_ADDFILTERINGTOTILEPORT:
        case UDIMSG_SETCOLORCORRECTION:
        case kMsgSetStrokeCaps: return true;
        default: return false;
    }
}

}  // namespace

CUDIGlue::~CUDIGlue() = default;

int64_t CUDIGlue::Request(UDI_REQUEST_TYPE id, void* a, void* b) {
    switch (id) {
        case UDIREQ_GETCALLBACKDATA: return AnswerWith(a, m_callbacks);
        case UDIREQ_GETDRAWMODE: return m_drawMode;
        case UDIREQ_GETFILLMODE: return m_fillMode;
        case UDIREQ_GETCOLORCONTEXT:
            // Only an offer: whoever lies below, or else the default, names the destination of colours.
            AnswerWith(a, &GetColorContext());
            [[fallthrough]];
        default: return IUDI::Request(id, a, b);
    }
}

// `Handle` does the work of the glue itself, and only what it leaves unhandled goes on to `IUDI`.
// A failure is returned as it is and is not tried again there.
UDI_RC CUDIGlue::ObjectConductor(UDIMSG_TYPE id, void* payload) {
    const UDI_RC result = Handle(id, payload);
    return result == UDIRC_NOTHANDLED ? IUDI::ObjectConductor(id, payload) : result;
}

// `Dispatch` ties each message to the payload type of its handler. When a message gets a handler,
// it needs a case here, and it should leave the list in `IsAcknowledged`, which is no longer
// reached for it.
UDI_RC CUDIGlue::Handle(UDIMSG_TYPE id, void* payload) {
    using G = CUDIGlue;
    switch (id) {
        case UDIMSG_SETSOURCECOLORCONTEXT:
            return Dispatch<UDIMSG_SETSOURCECOLORCONTEXT>(payload, this, &G::OnSetSourceColorContext);
        case UDIMSG_DRAWBELOWITEMCALLBACK:
            return Dispatch<UDIMSG_DRAWBELOWITEMCALLBACK>(payload, this, &G::OnDrawBelowItemCallback);
        case UDIMSG_DRAWITEMCALLBACK: {
            // Only a callback gives the payload its meaning; without one it is not read.
            if (!m_callbacks.drawItem)
                return UDIRC_OK;
            HMEM__* const* item = PayloadOf<UDIMSG_DRAWITEMCALLBACK>(payload);
            return OnDrawItemCallback(item ? *item : nullptr);
        }
        case UDIMSG_SETCALLBACKDATA: return Dispatch<UDIMSG_SETCALLBACKDATA>(payload, this, &G::OnSetCallbackData);
        case UDIMSG_PUSHMAPPINGMODE: return Dispatch<UDIMSG_PUSHMAPPINGMODE>(payload, this, &G::OnPushMappingMode);
        case UDIMSG_POPMAPPINGMODE: return OnPopMappingMode();
        case UDIMSG_RECTANGLE: return Dispatch<UDIMSG_RECTANGLE>(payload, this, &G::OnRectangle);
        case UDIMSG_ELLIPSE: return Dispatch<UDIMSG_ELLIPSE>(payload, this, &G::OnEllipse);
        case UDIMSG_SIMPLETEXT: return Dispatch<UDIMSG_SIMPLETEXT>(payload, this, &G::OnSimpleText);
        case UDIMSG_SETFILLMODE: return Dispatch<UDIMSG_SETFILLMODE>(payload, this, &G::OnSetFillMode);
        case UDIMSG_SETDRAWMODE: return Dispatch<UDIMSG_SETDRAWMODE>(payload, this, &G::OnSetDrawMode);
        case UDIMSG_BEGINTEXTSTREAM: return Dispatch<UDIMSG_BEGINTEXTSTREAM>(payload, this, &G::OnTextStream);
        case UDIMSG_ENDTEXTSTREAM: return Dispatch<UDIMSG_ENDTEXTSTREAM>(payload, this, &G::OnTextStream);
        case UDIMSG_BEGINPAGE: return Dispatch<UDIMSG_BEGINPAGE>(payload, this, &G::OnBeginPage);
        default: return IsAcknowledged(id) ? UDIRC_OK : UDIRC_NOTHANDLED;
    }
}

// These messages concern the glue's own state. The four setters fill the fields from which
// `Request` and the item callbacks are served, and the two item messages run functions out of
// `m_callbacks`.
bool CUDIGlue::ShouldUseDefaultEvenIfHandled(UDIMSG_TYPE id) {
    return id == UDIMSG_SETSOURCECOLORCONTEXT || id == UDIMSG_SETCALLBACKDATA || id == UDIMSG_SETDRAWMODE ||
           id == UDIMSG_SETFILLMODE || id == UDIMSG_DRAWBELOWITEMCALLBACK || id == UDIMSG_DRAWITEMCALLBACK;
}

const ColorContext& CUDIGlue::GetOriginalSourceColorContext() const {
    return m_colorContext;
}

// In the glue, the current context and the original source context are one and the same, since it
// converts no colours.
const ColorContext& CUDIGlue::GetColorContext() const {
    return GetOriginalSourceColorContext();
}

// The glue stores only the source context. An output context is dropped here, and so are the proof
// settings and the converter below.
void CUDIGlue::SetOutputColorContext(const ColorContext&) {}

void CUDIGlue::SetProofColorSettings(const ColorSystem::ProofColorSettings*) {}

// NOLINTNEXTLINE(performance-unnecessary-value-param): the interface takes the converter by value
void CUDIGlue::SetColorConverter(std::shared_ptr<ColorSystem::ColorConverter>) {}

UDI_RC CUDIGlue::OnSetSourceColorContext(const UDI_COLORCONTEXT& source) {
    m_colorContext = source.context;
    return UDIRC_OK;
}

UDI_RC CUDIGlue::OnSetCallbackData(const TOV_CALLBACK_DATA* callbacks) {
    // Null leaves the earlier callbacks in force and still counts as success. The structure is
    // copied, so the caller may discard it, but whatever `userData` points to must live as long as
    // items are drawn.
    if (callbacks)
        m_callbacks = *callbacks;
    return UDIRC_OK;
}

UDI_RC CUDIGlue::OnSetDrawMode(UDIDRAWMODE mode) {
    m_drawMode = mode;
    return UDIRC_OK;
}

UDI_RC CUDIGlue::OnSetFillMode(UDIFILLMODE mode) {
    m_fillMode = mode;
    return UDIRC_OK;
}

UDI_RC CUDIGlue::OnDrawBelowItemCallback(HMEM__* item) {
    return CallBack(m_callbacks.drawBelowItem, item);
}

UDI_RC CUDIGlue::OnDrawItemCallback(HMEM__* item) {
    return CallBack(m_callbacks.drawItem, item);
}

// The callback gets the top port, not this one, so that what it draws passes through the filters
// above. Having no callback counts as success; a callback that answers 0 means failure.
UDI_RC CUDIGlue::CallBack(TOV_CALLBACK_DATA::DrawItem callback, HMEM__* item) {
    return !callback || callback(GetTopPort(), item, m_callbacks.userData) ? UDIRC_OK : UDIRC_FAILED;
}

// Makes the logical rectangle fill the target rectangle, which is given in the units of the
// mapping now in force. The outer mapping is saved for `OnPopMappingMode`; the failures before
// that point leave the stack as it was.
UDI_RC CUDIGlue::OnPushMappingMode(const UDI_MAPPINGMODE& mapping) {
    if (!mapping.logical || !mapping.target)
        return UDIRC_BADPARAM;
    const std::optional<UDX_MAP_MODE> current = AskMappingMode(*this);
    if (!current)
        return UDIRC_FAILED;
    // Saved before the new mapping is sent, and kept whatever that sending answers, so the
    // matching pop finds its own entry.
    m_outerMappings.push_back(*current);

    const tagRECT& logical = *mapping.logical;
    const tagRECT& target = *mapping.target;
    std::array<tagPOINT, 2> corners{{{target.left, target.top}, {target.right, target.bottom}}};
    // Converts the corners in place. This has to come before the new mapping is set, because the
    // target is measured in the old one.
    LogToDev(static_cast<int>(corners.size()), corners.data(), corners.data());
    const auto [leftTop, rightBottom] = corners;

    // Both origins are the left bottom corner, and the extents run from there to the right top.
    // With logical left 0, bottom 0, right 100, top 200 and device corners (10, 50) and (60, 250),
    // the device origin is (10, 250) and its extent (50, -200). So (0, 0) falls on (10, 250) and
    // (100, 200) on (60, 50).
    const UDX_MAP_MODE inner{
        .logicalOrigin = {logical.left, logical.bottom},
        .logicalExtent = {Extent(logical.left, logical.right), Extent(logical.bottom, logical.top)},
        .deviceOrigin = {leftTop.x, rightBottom.y},
        .deviceExtent = {Extent(leftTop.x, rightBottom.x), Extent(rightBottom.y, leftTop.y)},
    };
    return Send<UDIMSG_SETMAPPINGMODE>(*this, inner);
}

// Restores the mapping of the latest push, so pushes and pops must nest. A pop without a push
// fails and changes nothing.
UDI_RC CUDIGlue::OnPopMappingMode() {
    if (m_outerMappings.empty())
        return UDIRC_FAILED;
    // Copied out first, since `pop_back` destroys the element.
    const UDX_MAP_MODE outer = m_outerMappings.back();
    m_outerMappings.pop_back();
    return Send<UDIMSG_SETMAPPINGMODE>(*this, outer);
}

// The curve is sent to this same port, so a back end that draws poly-curves needs no rectangle
// code of its own. Ellipses work the same way.
UDI_RC CUDIGlue::OnRectangle(const UDI_RECTANGLE& rectangle) {
    return SendAsPolyCurve(*this, rectangle);
}

UDI_RC CUDIGlue::OnEllipse(const UDI_ELLIPSE& ellipse) {
    return SendAsPolyCurve(*this, ellipse);
}

// A page with a background, and a stream that waits for its text area, ask for something that the glue cannot give.

UDI_RC CUDIGlue::OnBeginPage(const UDIBeginPageStruct* page) {
    // The unhandled answer makes `ObjectConductor` pass the page on to `IUDI`. No page record at
    // all is accepted like a page without a fill.
    return page && page->fill ? UDIRC_NOTHANDLED : UDIRC_OK;
}

// Serves both the beginning and the end of a stream, so the two agree as long as both carry the
// same frame.
UDI_RC CUDIGlue::OnTextStream(const UDI_TEXTSTREAM* stream) {
    return stream && stream->frameInfo ? UDIRC_NOTHANDLED : UDIRC_OK;
}
