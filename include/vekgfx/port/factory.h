// Making and ending a chain of ports.
//
// The handle that the flat calls take as `void*` is the `IUDI*` of a chain's top port.
#pragma once

#include <cstdint>
#include <memory>

#include "vekgfx/export.h"
#include "vekgfx/port/port_type.h"
#include "vekgfx/port/result.h"
#include "vekplatform/host/delegate.h"

class IUDI;
struct UDI_COLORCONTEXT;
struct UDIPORT_COMMON;

namespace ColorSystem {
class ColorContext;
}

namespace udi {

/// The colour context in which a port's caller draws. Copies, and the ports made with them, share one context.
struct VEKGFX_API PortColorContext {
    /// Gets a new source context and the back end's context, and may change both. False refuses the new one.
    using Check = TamUtils::Delegate<bool(UDI_COLORCONTEXT&, ColorSystem::ColorContext&)>;

    /// No context: colours reach the back end as they are sent.
    PortColorContext() = default;
    /// Holds a copy of `source`. What `changeCheck` refers to must outlive the ports.
    explicit PortColorContext(const ColorSystem::ColorContext& source, Check changeCheck = {});

    std::shared_ptr<ColorSystem::ColorContext> context;
    Check check;
};

}  // namespace udi

/// Builds the back end of `type` (a `UDIPORT_TYPE`) from its own record `params`, which stays the caller's, and puts
/// above it the filters that it needs. Null for a type without a back end and for a back end that cannot be set up.
VEKGFX_API IUDI* UDICreatePort(uint32_t type, void* params, udi::PortColorContext colorContext);

/// The same over a caller's back end, which belongs to the chain from now on and is deleted on failure.
VEKGFX_API IUDI* UDICreatePort(IUDI* backEnd, udi::PortColorContext colorContext);

/// Lets the back end finish its output, deletes the chain and gives the back end's result.
/// `UDIRC_BADPARAM` for a null handle.
VEKGFX_API UDI_RC UDIDestroyPort(void* handle);

/// Puts `filter` directly above the back end, where the chain owns it, and answers 1.
/// Answers 0, leaving it the caller's, for a null argument or a chain of one port.
VEKGFX_API int UDIInsertFilter(void* handle, IUDI* filter);

/// Gives the block its defaults and answers the mark of a valid block; 0 for null.
VEKGFX_API uint64_t UDIInitUDIPORT_COMMON(UDIPORT_COMMON* common);

namespace udi {

struct PortDeleter {
    void operator()(IUDI* port) const { UDIDestroyPort(port); }
};

/// Owns a chain. For the back end's result, call `UDIDestroyPort(port.release())`.
using PortPtr = std::unique_ptr<IUDI, PortDeleter>;

}  // namespace udi
