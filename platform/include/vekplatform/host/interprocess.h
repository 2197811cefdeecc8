// The suite's interprocess service. A lone process has no peers, so all there is to it is who has started it.
#pragma once

#include "vekplatform/export.h"

/// Adds a user of the service. Fails when the host's settings say that it is not available.
VEKPLATFORM_API bool CPSInitialize();

/// Takes one user away; does nothing when there is none.
VEKPLATFORM_API void CPSShutdown();

VEKPLATFORM_API bool CPSIsRunning();
