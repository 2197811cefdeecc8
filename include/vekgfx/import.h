// The importers: metafile players.
#pragma once

#include "vekgfx/import/metafile.h"
