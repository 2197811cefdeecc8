// The names under which a listing shows the messages.
#pragma once

#include <string>

#include "vekgfx/port/message_id.h"

namespace play {

/// The id's name without its prefix; "ID" and the number where it has none.
std::string MessageName(UDIMSG_TYPE id);

}  // namespace play
