// How the application port gets its filters without knowing their classes.
#pragma once

#include <memory>

#include "vekgfx/port/udi.h"

struct MATRIX;
struct TINT;

namespace VekGfx {

/// A filter that the application port needs. The pointers hold only for the call.
struct FilterOrder {
    UDIPORT_TYPE type;
    const MATRIX* matrix = nullptr;  ///< For a zoom filter, which has no owner and may hand the matrix to its child.
    const TINT* tint = nullptr;      ///< For a tint filter, which starts with a copy of it and has no bounds.
    bool fromChainStart = false;     ///< The chain is being built, and no message has gone down it yet.
};

/// A new, unlinked filter; null for a type that the engine has no filter of.
std::unique_ptr<IUDI> CreateFilter(const FilterOrder& order);

using FilterMaker = std::unique_ptr<IUDI> (*)(const FilterOrder&);

}  // namespace VekGfx
