// Start-up and shutdown of the raster library. It keeps no state between calls, so it only counts its users.
#pragma once

#include "vekplatform/export.h"

/// Calls nest. Answers true.
VEKPLATFORM_API bool RIPInitialize();

/// Undoes one RIPInitialize; false when there is none to undo.
VEKPLATFORM_API bool RIPShutdown();
