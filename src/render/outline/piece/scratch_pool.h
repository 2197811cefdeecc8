// The pool of buffers in which the pieces of strokes are put together, so that stroking allocates nothing for them.
// It only grows, and slots and their buffers never move. All calls are thread-safe. `Piece` is the scoped form.
#pragma once

#include <cstddef>

#include "vekplatform/curve/node.h"
#include "vekplatform/math/geometry.h"

/// The entries in each buffer of a slot.
inline constexpr size_t kScratchCapacity = 16000;

/// Claims the first free slot, or a new one, whose node types are zero.
void AcquireScratchBuffers(size_t& slot);

// For a slot that does not exist these do nothing, or answer null.
void ReleaseScratchBuffers(size_t slot);
tagPOINT* GetScratchPointBuffer(size_t slot);
NODETYPE* GetScratchTypeBuffer(size_t slot);
