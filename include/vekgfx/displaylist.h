// Display-list files: recording the port stream into one, and playing one back into a port.
#pragma once

#include "vekgfx/displaylist/interface.h"
#include "vekgfx/displaylist/player.h"
#include "vekgfx/displaylist/port_param.h"
