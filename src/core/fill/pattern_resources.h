// Releasing what the picture of a pattern fill refers to.
#pragma once

#include "vekplatform/io/temp_file.h"

namespace VekGfx {

/// Ends a temporary file whose private data is an image handle. Any id that is not live is ignored.
void DeleteImageFile(TMPFILEID id);

}  // namespace VekGfx
