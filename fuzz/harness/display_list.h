// What both display-list targets ask of a file before any player is made.
#pragma once

#include <cstdint>
#include <span>

namespace fuzz {

/// Reads the keywords and notes, the box, the thumbnail and the colour style sheet of `bytes`, as a file browser
/// does without starting a player.
void ReadWithoutPlayer(std::span<const uint8_t> bytes);

}  // namespace fuzz
