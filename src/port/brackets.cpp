// The scope guards of message brackets.
#include "port/brackets.h"

#include <utility>

#include "port/guarded.h"
#include "port/queries.h"
#include "vekgfx/core/clipping_region.h"
#include "vekgfx/port/region.h"

namespace VekGfx {
namespace {

// The record points at `region` without copying it, so the region must live until the message has
// been answered. The cast only fits the field's non-const pointer.
UDI_CLIPPINGREGION EmulatableClip(const UDIRGN& region, UDICLIPMODE mode) {
    UDI_CLIPPINGREGION clip;
    clip.region = const_cast<UDIRGN*>(&region);
    clip.mode = mode;
    clip.allowEmulation = 1;
    return clip;
}

// Receivers only read it.
const UDI_CLIP_SHAPE kEndOfClipShape;

}  // namespace

void ScopedBracket::Open(UDIMSG_TYPE opening, void* payload, CloseIf closeIf, void* closingPayload) {
    m_closingPayload = closingPayload;
    m_result = m_port.ObjectConductor(opening, payload);
    // With `NotFailed`, an answer of `UDIRC_NOTHANDLED` leaves the bracket open; with `Accepted`
    // the same answer leaves it shut, and no closing message follows.
    m_open = pushed() || closeIf == CloseIf::Always || (closeIf == CloseIf::NotFailed && !failed());
}

UDI_RC ScopedBracket::Close() {
    // The flag drops before the message goes out, so a destructor that runs after an explicit
    // `Close` sends nothing more.
    if (!std::exchange(m_open, false))
        return UDIRC_OK;
    // This also runs from destructors, where an escaping exception would end the program.
    return Guarded([&] { return m_port.ObjectConductor(m_closing, m_closingPayload); });
}

ScopedClip::ScopedClip(IUDI& port, const UDIRGN& region, UDICLIPMODE mode)
    : ScopedClip(port, EmulatableClip(region, mode)) {}

// The temporary region lasts until the delegated constructor has sent the opening message; the
// closing one carries nothing, so no pointer to it is needed later.
ScopedClip::ScopedClip(IUDI& port, vek::PathView path) : ScopedClip(port, UDIRGN::OverPath(path)) {}

ScopedClip::ScopedClip(IUDI& port, const UDI_CLIPPINGREGION& clip, CloseIf closeIf)
    : ScopedBracket(port, UDIMSG_REMOVELASTCLIPPINGREGION) {
    Open(UDIMSG_ADDCLIPPINGREGION, ToPayload<UDIMSG_ADDCLIPPINGREGION>(clip), closeIf);
}

ScopedClipShape::ScopedClipShape(IUDI& port, const UDI_CLIP_SHAPE& shape, CloseIf closeIf)
    : ScopedBracket(port, UDIMSG_CLIPSHAPE) {
    // The same message ends the bracket, so it needs a payload that outlives this constructor,
    // hence the constant at namespace scope.
    Open(UDIMSG_CLIPSHAPE, ToPayload<UDIMSG_CLIPSHAPE>(shape), closeIf, ToPayload<UDIMSG_CLIPSHAPE>(kEndOfClipShape));
}

ScopedMapping::ScopedMapping(IUDI& port, tagRECT logical, tagRECT target, CloseIf closeIf)
    : ScopedBracket(port, UDIMSG_POPMAPPINGMODE) {
    const UDI_MAPPINGMODE mapping{&logical, &target};
    Open(UDIMSG_PUSHMAPPINGMODE, ToPayload<UDIMSG_PUSHMAPPINGMODE>(mapping), closeIf);
}

ScopedFillMode::ScopedFillMode(IUDI& port, UDIFILLMODE mode) : ScopedBracket(port, UDIMSG_SETFILLMODE) {
    // The port must be asked before the new mode is sent, or the answer would be that new mode.
    void* const previous = ToPayload<UDIMSG_SETFILLMODE>(AskFillMode(port));
    Open(UDIMSG_SETFILLMODE, ToPayload<UDIMSG_SETFILLMODE>(mode), CloseIf::Always, previous);
}

UDI_RC PushClip(IUDI& port, const UDIRGN& region, UDICLIPMODE mode) {
    return Send<UDIMSG_ADDCLIPPINGREGION>(port, EmulatableClip(region, mode));
}

}  // namespace VekGfx
