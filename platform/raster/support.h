// What the library's entry points have in common.
#pragma once

#include <new>

#include "vekplatform/raster/types.h"

namespace vek::raster {

/// `*state`, or a new state in place of null.
const _RS& StateOrDefault(const _RS* state);

/// The result of `work`, or false or null when it runs out of memory.
template <typename Work>
auto UnlessOutOfMemory(Work&& work) -> decltype(work()) {
    try {
        return work();  // NOLINT(clang-analyzer-cplusplus.NewDeleteLeaks): what it makes goes to the caller
    } catch (const std::bad_alloc&) {
        return {};
    }
}

}  // namespace vek::raster
