// PostScript fills, which no port draws by itself.
#pragma once

#include "vekgfx/export.h"
#include "vekplatform/math/geometry.h"

class IUDI;
struct TOV_PSFILL;

/// Runs the fill's procedure (see user_functions.h) over `box` and sends what it paints to `port`, as uniformly filled
/// and outlined poly-curves. That reaches beyond the box, so the caller clips. Clip and fill mode are left as they
/// were. Answers 1, or 0 when the port refuses a message, and without sending any when the procedure is unknown or
/// fails or there is no interpreter. Calls from several threads are interpreted one at a time.
VEKGFX_API int LoadPostScriptFillInterpreter(IUDI* port, const TOV_PSFILL* fill, const tagRECT* box);
