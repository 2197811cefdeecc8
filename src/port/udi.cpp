// The chain of ports, and the forwarding that every port does unless it knows better.
#include "vekgfx/port/udi.h"

#include <algorithm>

#include "port/send.h"
#include "vekplatform/math/rect.h"

using TamMath::Bounds;
using TamMath::Vector2d;

namespace {

template <typename Point, typename Count>
void CopyPoints(Count count, const Point* from, Point* to) {
    // MapBox maps its corners in place, with `from` and `to` the same, and std::copy_n does not
    // allow a target that starts inside its source.
    if (from != to)
        std::copy_n(from, count, to);
}

/// The box round the corners of `box` after `mapInPlace`.
template <typename Box, typename Map>
Box MapBox(const Box& box, Map mapInPlace) {
    // Two opposite corners would not do once the map turns the box. A square from (0, 0) to (10,
    // 10) turned by 45 degrees takes those two to (0, 0) and (0, 14.1), a box without width; with
    // the other corners it is about 14.1 wide.
    auto corners = TamMath::GetRectCorners(box);
    mapInPlace(static_cast<int>(corners.size()), corners.data());
    return TamMath::GetPointsBBox(corners);
}

}  // namespace

// A port owns the ports below it, so deleting one deletes the rest of the chain downwards. To
// delete a single port, call RemovePort first. The child's link upwards is cut before the delete
// so that it cannot reach a parent that is already being destroyed.
IUDI::~IUDI() {
    if (m_child) {
        m_child->SetParentPort(nullptr);
        delete m_child;
    }
}

int IUDI::CanDoEffect(uint32_t effect, void* argument) {
    IUDI* child = GetChildPort();
    return child ? child->CanDoEffect(effect, argument) : 0;
}

int64_t IUDI::Request(UDI_REQUEST_TYPE id, void* a, void* b) {
    if (IUDI* child = GetChildPort()) {
        const int64_t answer = child->Request(id, a, b);
        // The child's answer stands, even a 0, except for the bitmap size: there a 0 sends each
        // port on the way back up to the default answer, made with itself as the port.
        if (answer != 0 || id != UDIREQ_BITMAPDEVSIZE)
            return answer;
    }
    return UUTL_DefaultRequest(this, id, a, b);
}

int64_t IUDI::Request(UDI_REQUEST_TYPE id, int32_t a, void* b) {
    // The number travels in the pointer argument itself, so whoever handles the request must turn
    // it back into a number and not dereference it.
    return Request(id, VekGfx::NumberToPointer(a), b);
}

int64_t IUDI::Request(UDI_REQUEST_TYPE id, int32_t a, int32_t b) {
    return Request(id, a, VekGfx::NumberToPointer(b));
}

UDI_RC IUDI::ObjectConductor(UDIMSG_TYPE id, void* payload) {
    IUDI* child = GetChildPort();
    // Down the chain each port that does not override this passes the message on; if it runs out
    // of ports, the sender hears UDIRC_NOTHANDLED.
    return child ? child->ObjectConductor(id, payload) : UDIRC_NOTHANDLED;
}

UDI_RC IUDI::ObjectConductor(UDIMSG_TYPE id, int32_t value) {
    return ObjectConductor(id, VekGfx::NumberToPointer(value));
}

bool IUDI::IsPortValid() const {
    // One invalid port below makes the whole chain above it invalid, while a bottom port without
    // its own check counts as valid.
    const IUDI* child = GetChildPort();
    return !child || child->IsPortValid();
}

void* IUDI::GetPortParams() const {
    const IUDI* child = GetChildPort();
    return child ? child->GetPortParams() : nullptr;
}

UDIPORT_TYPE IUDI::GetFilterType() const {
    // A port that does not override this cannot be found by its type through GetFilter.
    return kPortTypeNone;
}

UDI_RC IUDI::PolyFill(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color) {
    IUDI* child = GetChildPort();
    return child ? child->PolyFill(points, count, color) : UDIRC_NOTHANDLED;
}

UDI_RC IUDI::PolyLine(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color) {
    IUDI* child = GetChildPort();
    return child ? child->PolyLine(points, count, color) : UDIRC_NOTHANDLED;
}

UDI_RC IUDI::PolyCurveFill(const tagPOINT* points, const NODETYPE* types, uint32_t count, const CLR_COLORSPEC* color) {
    IUDI* child = GetChildPort();
    return child ? child->PolyCurveFill(points, types, count, color) : UDIRC_NOTHANDLED;
}

UDI_RC IUDI::PolyCurveLine(const tagPOINT* points, const NODETYPE* types, uint32_t count, const CLR_COLORSPEC* color) {
    IUDI* child = GetChildPort();
    return child ? child->PolyCurveLine(points, types, count, color) : UDIRC_NOTHANDLED;
}

Bounds IUDI::LogToDev(const Bounds& box) {
    // The same array is source and target, so an override of the array form must read each point
    // before it writes it.
    return MapBox(box, [this](size_t count, Vector2d* points) { LogToDev(count, points, points); });
}

tagRECT IUDI::LogToDev(const tagRECT& box) {
    return MapBox(box, [this](int count, tagPOINT* points) { LogToDev(count, points, points); });
}

void IUDI::LogToDev(size_t count, const Vector2d* from, Vector2d* to) {
    IUDI* child = GetChildPort();
    // With no port below there is nothing to convert, and logical and device coordinates are the
    // same.
    child ? child->LogToDev(count, from, to) : CopyPoints(count, from, to);
}

void IUDI::LogToDev(int count, const tagPOINT* from, tagPOINT* to) const {
    const IUDI* child = GetChildPort();
    child ? child->LogToDev(count, from, to) : CopyPoints(count, from, to);
}

Bounds IUDI::DevToLog(const Bounds& box) {
    return MapBox(box, [this](size_t count, Vector2d* points) { DevToLog(count, points, points); });
}

tagRECT IUDI::DevToLog(const tagRECT& box) {
    return MapBox(box, [this](int count, tagPOINT* points) { DevToLog(count, points, points); });
}

void IUDI::DevToLog(size_t count, const Vector2d* from, Vector2d* to) {
    IUDI* child = GetChildPort();
    child ? child->DevToLog(count, from, to) : CopyPoints(count, from, to);
}

void IUDI::DevToLog(int count, const tagPOINT* from, tagPOINT* to) const {
    const IUDI* child = GetChildPort();
    child ? child->DevToLog(count, from, to) : CopyPoints(count, from, to);
}

const IUDI* IUDI::GetTopPort() const {
    const IUDI* parent = GetParentPort();
    return parent ? parent->GetTopPort() : this;
}

IUDI* IUDI::GetTopPort() {
    IUDI* parent = GetParentPort();
    return parent ? parent->GetTopPort() : this;
}

const IUDI* IUDI::GetChildPort() const {
    return m_child;
}

IUDI* IUDI::GetChildPort() {
    return m_child;
}

const IUDI* IUDI::GetParentPort() const {
    return m_parent;
}

IUDI* IUDI::GetParentPort() {
    return m_parent;
}

// Puts `port` directly below this one: with A above C, inserting B into A gives A, B, C. From then
// on the chain owns it. The old child replaces whatever `port` had below it, so a port that brings
// its own children would lose its link to them.
void IUDI::InsertChildPort(IUDI* port) {
    if (!port)
        return;
    IUDI* child = GetChildPort();
    port->SetChildPort(child);
    port->SetParentPort(this);
    if (child)
        child->SetParentPort(port);
    SetChildPort(port);
}

// Joins the neighbours to each other and clears both links of this port. It deletes nothing: the
// caller now owns the port and can delete it without taking the ports below along. Both neighbours
// are read first, since the links are needed until the end.
void IUDI::RemovePort() {
    IUDI* child = GetChildPort();
    IUDI* parent = GetParentPort();
    if (child)
        child->SetParentPort(parent);
    if (parent)
        parent->SetChildPort(child);
    SetParentPort(nullptr);
    SetChildPort(nullptr);
}

const IUDI* IUDI::GetBottomPort() const {
    const IUDI* child = GetChildPort();
    return child ? child->GetBottomPort() : this;
}

IUDI* IUDI::GetBottomPort() {
    IUDI* child = GetChildPort();
    return child ? child->GetBottomPort() : this;
}

UDIPORT_TYPE IUDI::GetPortType() const {
    // The type of a chain is that of its bottom port, from whichever port it is asked;
    // GetFilterType speaks for the one port alone.
    return GetBottomPort()->GetFilterType();
}

bool IUDI::IsThisFilterInChain(UDIPORT_TYPE type) const {
    const IUDI* child = GetChildPort();
    return GetFilterType() == type || (child && child->IsThisFilterInChain(type));
}

// Searches from this port downwards, so ports above it are not found, and of two with the same
// type the upper one is returned.
IUDI* IUDI::GetFilter(UDIPORT_TYPE type) {
    if (GetFilterType() == type)
        return this;
    IUDI* child = GetChildPort();
    return child ? child->GetFilter(type) : nullptr;
}

UDI_RC IUDI::Destroy() {
    // Passed down the chain without freeing any port; the destructor does that.
    IUDI* child = GetChildPort();
    return child ? child->Destroy() : UDIRC_OK;
}

void IUDI::SetChildPort(IUDI* port) {
    // Sets one direction of the link and frees nothing. The caller must set the parent of `port`
    // to match, as InsertChildPort and RemovePort do.
    m_child = port;
}

void IUDI::SetParentPort(IUDI* port) {
    m_parent = port;
}
