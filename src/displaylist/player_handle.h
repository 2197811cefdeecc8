// A started player held for the length of a scope, for the parts of the display-list code that play a file
// through the exported calls.
#pragma once

#include <memory>

#include "vekgfx/displaylist/interface.h"

namespace VekGfx {

/// Ends the player when its owner goes.
struct PlayerEnd {
    void operator()(BUDIINTERFACE* handle) const { BUDI_TermPlayer(handle); }
};
/// Null when the file did not open.
using PlayerHandle = std::unique_ptr<BUDIINTERFACE, PlayerEnd>;

}  // namespace VekGfx
