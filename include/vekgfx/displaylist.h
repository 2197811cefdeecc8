// Display-list files: recording the port stream into one, and playing one back into a port.
#pragma once

#include "vekgfx/displaylist/interface.h"
#include "vekgfx/displaylist/params.h"
#include "vekgfx/displaylist/player.h"
