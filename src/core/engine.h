// What the rest of the library needs to know of start-up.
#pragma once

namespace VekGfx {

/// Whether a thin outline is drawn as a line of one pixel: the preference "HairlineAsHairline" as it stood when the
/// engine was last started, and true before that.
bool DrawsHairlineAsHairline();

}  // namespace VekGfx
