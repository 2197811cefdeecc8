// How the application port gets its filters and the back ends of its offscreen passes without knowing their classes.
#pragma once

#include <memory>

#include "vekgfx/port/udi.h"

struct MATRIX;
struct TINT;
struct UDI_RIP_PORT_PARAM;

namespace VekGfx {

/// A filter that the application port needs. The pointers hold only for the call.
struct FilterOrder {
    UDIPORT_TYPE type;
    const MATRIX* matrix = nullptr;  ///< For a zoom filter, which has no owner and may hand the matrix to its child.
    const TINT* tint = nullptr;      ///< For a tint filter, which starts with a copy of it and has no bounds.
    bool fromChainStart = false;     ///< The chain is being built, and no message has gone down it yet.
    /// For a lens tracker, which empties it, and for a lens manager: a lens list, which the manager destroys with
    /// itself when `ownsLensList` is set. Neither is made without one.
    void* lensList = nullptr;
    bool ownsLensList = false;
};

/// A new, unlinked filter; null for a type that the engine has no filter of.
std::unique_ptr<IUDI> CreateFilter(const FilterOrder& order);

using FilterMaker = std::unique_ptr<IUDI> (*)(const FilterOrder&);

/// The back end that `UDICreatePort` would put under a chain for `type` and its creation record, alone; null for a
/// type without one, or without a record where it needs one. It may be invalid.
std::unique_ptr<IUDI> CreateBackEnd(uint32_t type, void* params);

/// The silhouette port of the lens shadows: a raster port of type `UDIPORT_RIP` that keeps in a one-bit image where
/// the compositing filter still has pixels to show. `params` receives that image. It may be invalid.
std::unique_ptr<IUDI> CreateSilhouettePort(UDI_RIP_PORT_PARAM& params);

}  // namespace VekGfx
