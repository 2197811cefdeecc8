// The interface of every port, and the chain that ports form.
//
// A caller holds the top port; the bottom port is the back end. Every operation is by default handed to the child, so
// a port overrides only what it changes. A chain is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vekgfx/export.h"
#include "vekgfx/port/effect_id.h"
#include "vekgfx/port/message_id.h"
#include "vekgfx/port/port_type.h"
#include "vekgfx/port/request_id.h"
#include "vekgfx/port/result.h"
#include "vekplatform/curve/node.h"
#include "vekplatform/math/bounds.h"

class CLR_COLORSPEC;

class VEKGFX_API IUDI {
public:
    /// A child has one owner, so a copy starts unlinked and an assignment keeps the target's links.
    IUDI(const IUDI&) {}
    IUDI& operator=(const IUDI&) { return *this; }  // NOLINT(bugprone-unhandled-self-assignment): copies nothing

    /// 1 when the chain from here down draws `effect` (a `UDIEFFECT`) by itself. The end of a chain answers 0.
    virtual int CanDoEffect(uint32_t effect, void* argument);

    /// The child's answer. The end of a chain answers from `UUTL_DefaultRequest`.
    virtual int64_t Request(UDI_REQUEST_TYPE id, void* a, void* b);
    int64_t Request(UDI_REQUEST_TYPE id, int32_t a, void* b);
    int64_t Request(UDI_REQUEST_TYPE id, int32_t a, int32_t b);

    /// Takes one message of the stream. The payload stays the sender's and must be made from a pointer to exactly the
    /// type that the id names. The end of a chain answers `UDIRC_NOTHANDLED`.
    virtual UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload);
    UDI_RC ObjectConductor(UDIMSG_TYPE id, int32_t value);

    /// False when the back end could not be set up.
    virtual bool IsPortValid() const;

    /// The record with which the back end was created, if it keeps one; it stays its creator's.
    virtual void* GetPortParams() const;

    /// The type of this very port.
    virtual UDIPORT_TYPE GetFilterType() const = 0;

    // Primitives in one colour, for renderers that have already taken an object apart.

    virtual UDI_RC PolyFill(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color);
    virtual UDI_RC PolyLine(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color);
    virtual UDI_RC PolyCurveFill(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                                 const CLR_COLORSPEC* color);
    virtual UDI_RC PolyCurveLine(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                                 const CLR_COLORSPEC* color);

    // Between logical units and device pixels. A port overrides the point forms, whose two arrays may be the same;
    // the box forms give the upward box round the mapped corners. The end of a chain maps points to themselves.

    virtual TamMath::Bounds LogToDev(const TamMath::Bounds& box);
    virtual tagRECT LogToDev(const tagRECT& box);
    virtual void LogToDev(size_t count, const TamMath::Vector2d* from, TamMath::Vector2d* to);
    virtual void LogToDev(int count, const tagPOINT* from, tagPOINT* to) const;
    virtual TamMath::Bounds DevToLog(const TamMath::Bounds& box);
    virtual tagRECT DevToLog(const tagRECT& box);
    virtual void DevToLog(size_t count, const TamMath::Vector2d* from, TamMath::Vector2d* to);
    virtual void DevToLog(int count, const tagPOINT* from, tagPOINT* to) const;

    virtual const IUDI* GetTopPort() const;
    virtual IUDI* GetTopPort();

    /// All forwarding goes through these, so a port that overrides them redirects every default.
    virtual const IUDI* GetChildPort() const;
    virtual IUDI* GetChildPort();

    virtual const IUDI* GetParentPort() const;
    virtual IUDI* GetParentPort();

    /// Links `port`, which is in no chain, directly below this one. The chain owns it from now on.
    virtual void InsertChildPort(IUDI* port);

    /// Takes this port out of its chain and joins its neighbours. Whoever removes a port owns it.
    virtual void RemovePort();

    virtual const IUDI* GetBottomPort() const;
    virtual IUDI* GetBottomPort();

    /// The type of the back end.
    virtual UDIPORT_TYPE GetPortType() const;

    virtual bool IsThisFilterInChain(UDIPORT_TYPE type) const;

    /// The first port of that type from this one down, or null.
    virtual IUDI* GetFilter(UDIPORT_TYPE type);

    /// Deletes the chain below too.
    virtual ~IUDI();

    /// Lets the back end finish its output. Nothing is deleted.
    virtual UDI_RC Destroy();

protected:
    IUDI() = default;

    /// For a port with branches of its own, which must set their links itself.
    static void SetParentOf(IUDI& port, IUDI* parent) { port.SetParentPort(parent); }
    static void SetChildOf(IUDI& port, IUDI* child) { port.SetChildPort(child); }

private:
    virtual void SetChildPort(IUDI* port);
    virtual void SetParentPort(IUDI* port);

    IUDI* m_child = nullptr;
    IUDI* m_parent = nullptr;
};

/// The answers of a chain in which no port knows better. `port` is the one that answers.
/// A request whose argument is missing writes nothing and answers 0; that for the colour context answers 200.
VEKGFX_API int64_t UUTL_DefaultRequest(IUDI* port, int32_t id, void* a, void* b);
