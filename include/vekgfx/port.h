// Ports: making a chain, sending it a drawing, and writing a back end or filter of one's own.
#pragma once

#include "vekgfx/core/payload.h"
#include "vekgfx/port/drawing_calls.h"
#include "vekgfx/port/events.h"
#include "vekgfx/port/extent_port.h"
#include "vekgfx/port/factory.h"
#include "vekgfx/port/generic_callbacks.h"
#include "vekgfx/port/glue.h"
#include "vekgfx/port/lens_calls.h"
#include "vekgfx/port/playback.h"
#include "vekgfx/port/region.h"
#include "vekgfx/port/state_calls.h"
#include "vekgfx/port/udi.h"
