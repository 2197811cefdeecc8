// Starting and stopping the engine. Each successful start-up is paired with one shutdown of the same family. Both
// families nest: only the first start-up does anything, whatever later ones ask for, and only the last shutdown
// undoes it. Call these from one thread, before and after all drawing.
#pragma once

#include "vekgfx/export.h"

/// Starts the libraries that the engine draws with, and the font services when `wantFonts` is non-zero.
/// Returns 1; or 0 when one of them fails, with all that were started stopped again.
VEKGFX_API int TOVInitializeGraphicsEngine(int wantFonts);

/// Returns 1. Does nothing when the engine is not started.
VEKGFX_API int TOVShutDownGraphicsEngine();

/// 1 while the engine is started, else 0.
VEKGFX_API int TOVInitialized();

/// 1 while the engine is started with the font services, else 0.
VEKGFX_API int TOVAreFontsAllowed();

/// Starts the port interface and, with it, the engine. Returns 1; or 0, having started nothing.
VEKGFX_API int UDIInitialize(int wantFonts);

/// Returns 1. Does nothing when the port interface is not started.
VEKGFX_API int UDIShutdown();
