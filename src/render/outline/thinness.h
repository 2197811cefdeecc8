// The width that decides whether an outline is thin.
#pragma once

#include <cstdint>

struct TOV_OUTLINE;

namespace VekGfx::stroke {

/// The outline's width, or that of its widest width node if that is more.
int32_t WidestWidth(const TOV_OUTLINE& outline);

}  // namespace VekGfx::stroke
