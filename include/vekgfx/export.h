// Marks what libVekGfx.so exports. Everything else in the library is hidden.
#pragma once

#define VEKGFX_API __attribute__((visibility("default")))
