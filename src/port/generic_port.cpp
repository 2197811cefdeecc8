// The generic port: each message is spread into the arguments of the caller's function for it.
#include "port/generic_port.h"

#include "port/send.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/core/payload/interactive.h"

using namespace VekGfx;

// The whole table, with the user data, must fill 30 pointer-sized slots: 240 bytes with 8-byte
// pointers, 120 with 4-byte ones. Adding or removing a slot stops the build here. Swapping two
// slots does not change the size, so the order of the members has to be kept by hand.
static_assert(sizeof(UDX_GENERIC_CALLBACKS) == 30 * sizeof(void*), "Callers fill the table by position.");

namespace {

using Table = UDX_GENERIC_CALLBACKS;

// The port holds a reference to its table, not a copy, so this fallback needs static storage to
// outlive every port that uses it.
constexpr Table kEmptyTable;

// The overloads of `Spread` call their callback without testing it. `SpreadIf` does that first,
// and also makes sure that there is a payload to take apart.
UDI_RC Spread(const Table& t, const UDI_POLYCURVE& c) {
    return t.polyCurve(t.userData, c.attrib, c.count, c.points, c.nodeTypes, c.bbox, c.bbox2);
}

UDI_RC Spread(const Table& t, const UDI_RECTANGLE& r) {
    return t.rectangle(t.userData, r.attrib, r.centerX, r.centerY, r.width, r.height, r.cornerRadius, r.rotation,
                       r.bbox, r.bbox2);
}

UDI_RC Spread(const Table& t, const UDI_ELLIPSE& e) {
    return t.ellipse(t.userData, e.attrib, e.centerX, e.centerY, e.width, e.height, e.startAngle, e.endAngle, e.pie,
                     e.rotation, e.bbox, e.bbox2);
}

UDI_RC Spread(const Table& t, const UDI_IMAGE& i) {
    return t.image(t.userData, i.attrib, i.image, i.kind, i.imageRect, i.matrix, i.cropRect, i.bbox, i.fileId, i.name);
}

UDI_RC Spread(const Table& t, const UDI_POLYCURVEIMAGE& i) {
    return t.polyCurveImage(t.userData, i.attrib, i.image, i.kind, i.count, i.points, i.nodeTypes, i.imageRect,
                            i.matrix, i.cropRect, i.bbox, i.fileId, i.name);
}

UDI_RC Spread(const Table& t, const UDI_MESHOBJECTDATA& m) {
    return t.mesh(t.userData, m.attrib, m.renderMesh, m.model, m.count, m.points, m.nodeTypes, m.bbox);
}

UDI_RC Spread(const Table& t, const UDIFORMOBJECT& form) {
    return t.formObject(t.userData, form.data, form.bounds, form.hostValue);
}

// The message id fixes the payload type, and that type picks the overload of `Spread`. A missing
// callback gives `UDIRC_NOTHANDLED`, which lets the glue try. A missing payload gives
// `UDIRC_BADPARAM`, which ends the matter.
template <UDIMSG_TYPE Id>
UDI_RC SpreadIf(bool hasCallback, const Table& table, void* payload) {
    if (!hasCallback)
        return UDIRC_NOTHANDLED;
    return payload ? Spread(table, *PayloadOf<Id>(payload)) : UDIRC_BADPARAM;
}

template <typename Callback, typename... Arguments>
UDI_RC Call(const Table& table, Callback callback, Arguments... arguments) {
    return callback ? callback(table.userData, arguments...) : UDIRC_NOTHANDLED;
}

// The missing callback counts before the missing matrix. Null for both is `UDIRC_NOTHANDLED`, so
// the glue still sees the message; only a present callback makes a null matrix an error.
UDI_RC CallTransform(const Table& table, Table::Transform callback, void* matrix) {
    return callback && !matrix ? UDIRC_BADPARAM : Call(table, callback, static_cast<MATRIX*>(matrix));
}

// Item callbacks answer yes or no, not with a `UDI_RC`. A no becomes `UDIRC_FAILED`, which keeps
// the glue from running its own item callback afterwards. The callback must not be null.
UDI_RC CallItem(const Table& table, Table::Item callback, void* item) {
    return callback(table.userData, static_cast<HMEM__*>(item)) ? UDIRC_OK : UDIRC_FAILED;
}

/// The messages that fall back on the callback for any message.
UDI_RC DeliverOther(const Table& t, UDIMSG_TYPE id, void* payload) {
    if (id == UDIMSG_SETFILLMODE && t.setFillMode) {
        // The glue does not see the message after this, so its own fill mode keeps the old value.
        // A later query gets the caller's mode only through `getFillMode` or `request`.
        t.setFillMode(t.userData, PayloadOf<UDIMSG_SETFILLMODE>(payload));
        return UDIRC_OK;
    }
    // The callback is tested here, outside `SpreadIf`, so that a table without it goes on to
    // `otherMessage` below.
    if (id == UDIMSG_DRAWFORMOBJECT && t.formObject)
        return SpreadIf<UDIMSG_DRAWFORMOBJECT>(true, t, payload);
    if (id == UDIMSG_DRAWBELOWITEMCALLBACK && t.drawBelowItem)
        return CallItem(t, t.drawBelowItem, payload);
    if (id == UDIMSG_DRAWITEMCALLBACK && t.drawItem) {
        // Here the payload points to the item handle, while for the message above it is the handle
        // itself. A null payload reaches the callback as a null item.
        HMEM__* const* item = PayloadOf<UDIMSG_DRAWITEMCALLBACK>(payload);
        return CallItem(t, t.drawItem, item ? *item : nullptr);
    }
    return Call(t, t.otherMessage, id, payload);
}

// A message with its own case does not reach `otherMessage` when its callback is missing. A
// rectangle without `rectangle` goes straight to the glue, which sends it to this port again as a
// poly-curve, and so to `polyCurve`.
UDI_RC Deliver(const Table& t, UDIMSG_TYPE id, void* payload) {
    switch (id) {
        case UDIMSG_POLYCURVE: return SpreadIf<UDIMSG_POLYCURVE>(t.polyCurve, t, payload);
        case UDIMSG_RECTANGLE: return SpreadIf<UDIMSG_RECTANGLE>(t.rectangle, t, payload);
        case UDIMSG_ELLIPSE: return SpreadIf<UDIMSG_ELLIPSE>(t.ellipse, t, payload);
        case UDIMSG_IMAGE: return SpreadIf<UDIMSG_IMAGE>(t.image, t, payload);
        case UDIMSG_POLYCURVEIMAGE: return SpreadIf<UDIMSG_POLYCURVEIMAGE>(t.polyCurveImage, t, payload);
        // A mesh without a payload counts as not handled, where the other drawing messages report
        // a bad parameter.
        case UDIMSG_MESHOBJECT: return SpreadIf<UDIMSG_MESHOBJECT>(t.mesh && payload, t, payload);
        case UDIMSG_PLAYWAVESOUND: return Call(t, t.waveSound, PayloadOf<UDIMSG_PLAYWAVESOUND>(payload));
        case UDIMSG_SETGLOBALTRANSFO: return CallTransform(t, t.setGlobalTransform, payload);
        case UDIMSG_ADDGLOBALTRANSFO: return CallTransform(t, t.addGlobalTransform, payload);
        case UDIMSG_RESTORELASTGLOBALTRANSFO: return Call(t, t.restoreGlobalTransform);
        default: return DeliverOther(t, id, payload);
    }
}

/// The requests for which a caller's 0 means "ask the glue".
bool GlueHasLastWord(UDI_REQUEST_TYPE id) {
    // The range relies on the order of the enumeration. A request that is inserted between its two
    // ends joins this rule unasked.
    return (id >= UDIREQ_GETCALLBACKDATA && id <= UDIREQ_GETFILLMODE) || id == UDIREQ_GETMAPPINGMODE;
}

bool IsPostScriptFill(uint32_t effect, const void* argument) {
    // The argument means a fill only for the fill effect, so it may be dereferenced only after
    // that test.
    const auto* fill = static_cast<const TOV_FILL*>(argument);
    return effect == UDIEFFECT_FILL && fill && fill->GetType() == TovFillType::PostScript;
}

}  // namespace

// Both branches are lvalues of the same const type, so the reference binds to the caller's own
// table and makes no copy. That table must outlive the port, whose destructor still reads it.
CUDXToGeneric::CUDXToGeneric(const UDX_GENERIC_CALLBACKS* table) : m_table(table ? *table : kEmptyTable) {
    if (m_table.start)
        m_table.start(m_table.userData);
}

CUDXToGeneric::~CUDXToGeneric() {
    if (m_table.end)
        m_table.end(m_table.userData);
}

int CUDXToGeneric::CanDoEffect(uint32_t effect, void* argument) {
    if (!m_table.canDoEffect)
        return CUDIGlue::CanDoEffect(effect, argument);
    const int answer = m_table.canDoEffect(m_table.userData, effect, argument);
    if (answer == 0 || !IsPostScriptFill(effect, argument))
        return answer;
    // No filter can scale or bend a PostScript program, so such a fill has to be turned into shapes.
    const IUDI* top = GetTopPort();
    // The filters lie above this port, hence the search from the top. If the caller answers 1 for
    // a PostScript fill and a zoom filter is in the chain, the result is 0; for another type of
    // fill the 1 stands.
    return top->IsThisFilterInChain(UDIPORT_ZOOM) || top->IsThisFilterInChain(UDIPORT_FISHEYE) ? 0 : answer;
}

// The three callbacks with a slot of their own have the final word, even with 0. The general one
// is overruled only where `GlueHasLastWord` says so: if `getFillMode` is missing and `request`
// answers 0, the glue reports its stored fill mode.
int64_t CUDXToGeneric::Request(UDI_REQUEST_TYPE id, void* a, void* b) {
    void* const user = m_table.userData;
    if (id == UDIREQ_RECTVISIBLE && m_table.rectVisible)
        return m_table.rectVisible(user, static_cast<tagRECT*>(a));
    if (id == UDIREQ_GETFILLMODE && m_table.getFillMode)
        return m_table.getFillMode(user);
    if (id == UDIREQ_MUSTPREPROCESSLENS && m_table.mustPreprocessLens)
        return m_table.mustPreprocessLens(user);
    if (m_table.request) {
        const int64_t answer = m_table.request(user, id, a, b);
        if (answer != 0 || !GlueHasLastWord(id))
            return answer;
    }
    return CUDIGlue::Request(id, a, b);
}

UDI_RC CUDXToGeneric::ObjectConductor(UDIMSG_TYPE id, void* payload) {
    const UDI_RC result = Deliver(m_table, id, payload);
    // Only `UDIRC_NOTHANDLED` leads on to the glue. An error from a callback is final, so nothing
    // is drawn a second time by another route.
    return result == UDIRC_NOTHANDLED ? CUDIGlue::ObjectConductor(id, payload) : result;
}

// This and the three functions below are direct calls, not messages. Without a callback the glue
// wraps the points in a poly-curve message to this port, so they can still arrive at `polyCurve`.
UDI_RC CUDXToGeneric::PolyFill(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color) {
    return m_table.polyFill ? m_table.polyFill(m_table.userData, points, count, color)
                            : CUDIGlue::PolyFill(points, count, color);
}

UDI_RC CUDXToGeneric::PolyLine(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color) {
    return m_table.polyLine ? m_table.polyLine(m_table.userData, points, count, color)
                            : CUDIGlue::PolyLine(points, count, color);
}

UDI_RC CUDXToGeneric::PolyCurveFill(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                                    const CLR_COLORSPEC* color) {
    return m_table.polyCurveFill ? m_table.polyCurveFill(m_table.userData, points, types, count, color)
                                 : CUDIGlue::PolyCurveFill(points, types, count, color);
}

UDI_RC CUDXToGeneric::PolyCurveLine(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                                    const CLR_COLORSPEC* color) {
    return m_table.polyCurveLine ? m_table.polyCurveLine(m_table.userData, points, types, count, color)
                                 : CUDIGlue::PolyCurveLine(points, types, count, color);
}
