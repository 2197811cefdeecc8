// The one preference that hosts reach through the engine. The others go through the preference manager.
#pragma once

#include "vekgfx/export.h"

/// The resolution, in dots per inch, at which effects that a port cannot draw are turned into images; 300 at first.
VEKGFX_API int UDIGetRasterDPI();

/// Changes it. Does nothing while the preference manager has detached the preference from its store.
VEKGFX_API void UDISetRasterDPI(int dpi);
