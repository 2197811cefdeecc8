// The edge of the library: a handle becomes a port, and an exception a result code.
#pragma once

#include <new>
#include <stdexcept>

#include "vekgfx/port/result.h"

class IUDI;

namespace VekGfx {

inline IUDI& PortOf(void* handle) {
    return *static_cast<IUDI*>(handle);
}

/// The result of `work`, or the code that stands for what it threw.
template <typename Work>
UDI_RC Guarded(Work&& work) noexcept {
    try {
        return work();
    } catch (UDI_RC code) {
        return code;
    } catch (const std::bad_alloc&) {
        return UDIRC_NOMEMORY;
    } catch (const std::length_error&) {
        return UDIRC_NOMEMORY;
    } catch (...) {
        return UDIRC_FAILED;
    }
}

/// The result of `work`, or `fallback` when it throws.
template <typename Result, typename Work>
Result GuardedOr(Result fallback, Work&& work) noexcept {
    try {
        return static_cast<Result>(work());
    } catch (...) {
        return fallback;
    }
}

}  // namespace VekGfx
