// One scope guard for each bracket of messages, so that an early return cannot leave a bracket open.
//
//     const ScopedClip clip(port, region);
//     if (!clip.pushed())
//         return clip.result();
//
// A guard sends the opening message when it is made and the closing one when it goes. The port, and any record given
// to the guard, must outlive it. Put a guard in a `std::optional` to open a bracket only sometimes.
#pragma once

#include "port/send.h"
#include "vekgfx/core/payload/drawing_state.h"

struct UDIRGN;

namespace VekGfx {

/// After which answers to the opening message the closing one is sent.
enum class CloseIf {
    Accepted,   ///< Only `UDIRC_OK`.
    NotFailed,  ///< Also `UDIRC_NOTHANDLED`, since a port on the way may have taken note.
    Always,
};

class ScopedBracket {
public:
    ScopedBracket(const ScopedBracket&) = delete;
    ScopedBracket& operator=(const ScopedBracket&) = delete;

    /// The answer to the opening message.
    UDI_RC result() const { return m_result; }
    bool pushed() const { return m_result == UDIRC_OK; }
    bool failed() const { return IsFailure(m_result); }

    /// Closes the bracket now, for a caller that wants the answer. `UDIRC_OK` when nothing is open.
    UDI_RC Close();

protected:
    ScopedBracket(IUDI& port, UDIMSG_TYPE closing) : m_port(port), m_closing(closing) {}
    ~ScopedBracket() { Close(); }

    void Open(UDIMSG_TYPE opening, void* payload, CloseIf closeIf, void* closingPayload = nullptr);

private:
    IUDI& m_port;
    UDIMSG_TYPE m_closing;
    void* m_closingPayload = nullptr;
    UDI_RC m_result = UDIRC_OK;
    bool m_open = false;
};

/// A bracket whose closing message carries nothing. Takes whatever `Send<Opening>` takes.
template <UDIMSG_TYPE Opening, UDIMSG_TYPE Closing>
class ScopedMessages : public ScopedBracket {
public:
    explicit ScopedMessages(IUDI& port, CloseIf closeIf = CloseIf::NotFailed) : ScopedBracket(port, Closing) {
        Open(Opening, nullptr, closeIf);
    }

    template <typename Payload>
    ScopedMessages(IUDI& port, const Payload& payload, CloseIf closeIf = CloseIf::NotFailed)
        : ScopedBracket(port, Closing) {
        Open(Opening, ToPayload<Opening>(payload), closeIf);
    }
};

using ScopedPage = ScopedMessages<UDIMSG_BEGINPAGE, UDIMSG_ENDPAGE>;
using ScopedLayer = ScopedMessages<UDIMSG_BEGINLAYER, UDIMSG_ENDLAYER>;
using ScopedGroup = ScopedMessages<UDIMSG_BEGINGROUP, UDIMSG_ENDGROUP>;
using ScopedObject = ScopedMessages<UDIMSG_BEGINOBJECT, UDIMSG_ENDOBJECT>;
using ScopedTransform = ScopedMessages<UDIMSG_ADDGLOBALTRANSFO, UDIMSG_RESTORELASTGLOBALTRANSFO>;
using ScopedTint = ScopedMessages<UDIMSG_PUSHTINT, UDIMSG_POPTINT>;
using ScopedFill = ScopedMessages<UDIMSG_BEGINFILL, UDIMSG_ENDFILL>;
using ScopedTextObject = ScopedMessages<UDIMSG_BEGINTEXTOBJECT, UDIMSG_ENDTEXTOBJECT>;
using ScopedTextGroup = ScopedMessages<UDIMSG_BEGINTEXTGROUP, UDIMSG_ENDTEXTGROUP>;
using ScopedTextAsShapes = ScopedMessages<kMsgBeginTextAsShapes, kMsgEndTextAsShapes>;
using ScopedParagraph = ScopedMessages<UDIMSG_BEGINPARAGRAPH, UDIMSG_ENDPARAGRAPH>;
using ScopedSnapMode = ScopedMessages<UDIMSG_PUSHSNAPMODE, UDIMSG_POPSNAPMODE>;
using ScopedAntiAliasMode = ScopedMessages<kMsgPushAntiAliasMode, kMsgPopAntiAliasMode>;

// These settings have no stack: they are sent again, with 0 or null, to end them.
using ScopedOverprint = ScopedMessages<kMsgSetOverprint, kMsgSetOverprint>;
using ScopedMaskedImage = ScopedMessages<kMsgMaskedImage, kMsgMaskedImage>;
using ScopedStrokeCaps = ScopedMessages<kMsgSetStrokeCaps, kMsgSetStrokeCaps>;

class ScopedClip : public ScopedBracket {
public:
    /// Lets the chain emulate the clip, and leaves anti-aliasing to the back end.
    ScopedClip(IUDI& port, const UDIRGN& region, UDICLIPMODE mode = kClipModeIntersect);
    /// Intersects the clip with a path.
    ScopedClip(IUDI& port, vek::PathView path);
    ScopedClip(IUDI& port, const UDI_CLIPPINGREGION& clip, CloseIf closeIf = CloseIf::Accepted);
};

class ScopedClipShape : public ScopedBracket {
public:
    ScopedClipShape(IUDI& port, const UDI_CLIP_SHAPE& shape, CloseIf closeIf = CloseIf::Accepted);
};

class ScopedMapping : public ScopedBracket {
public:
    ScopedMapping(IUDI& port, tagRECT logical, tagRECT target, CloseIf closeIf = CloseIf::NotFailed);
};

/// Sets the fill mode, and brings back the one that the port answered before.
class ScopedFillMode : public ScopedBracket {
public:
    ScopedFillMode(IUDI& port, UDIFILLMODE mode);
};

/// A bracket whose two messages carry the same record, which the guard holds.
template <UDIMSG_TYPE Opening, UDIMSG_TYPE Closing>
class ScopedRecord : public ScopedBracket {
public:
    ScopedRecord(IUDI& port, const PayloadType<Opening>& record, CloseIf closeIf = CloseIf::NotFailed)
        : ScopedBracket(port, Closing), m_record(record) {
        Open(Opening, ToPayload<Opening>(m_record), closeIf, ToPayload<Closing>(m_record));
    }

    // The base would close only after the record has gone.
    ~ScopedRecord() { Close(); }

private:
    PayloadType<Opening> m_record;
};

using ScopedOutline = ScopedRecord<UDIMSG_BEGINOUTLINE, UDIMSG_ENDOUTLINE>;
using ScopedExpansion = ScopedRecord<UDIMSG_BEGINEXPANDED, UDIMSG_ENDEXPANDED>;
using ScopedNativePart = ScopedRecord<kMsgBeginNativePart, kMsgEndNativePart>;

/// Sends a region for the chain to emulate or keep, without a guard to take it away again.
UDI_RC PushClip(IUDI& port, const UDIRGN& region, UDICLIPMODE mode);

}  // namespace VekGfx
