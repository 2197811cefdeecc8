// Playing a display-list file of either form into a port. The players themselves, and the calls that read a file
// page by page, are the display-list library's.
#pragma once

#include "vekgfx/export.h"
#include "vekgfx/port/result.h"
#include "vekplatform/io/stream.h"

struct BUDIMapFontsMode;
namespace ColorSystem {
class ColorContext;
}
namespace TamClr {
class ColorStyleSheet;
}
namespace TamUtl {
class ITaskProgress;
}

/// Plays a whole file into `port`. On success it gives the skipped records and the file's colour context where the
/// pointers are not null. 200 for a null port or stream, 350 when no player starts, else the play's answer.
VEKGFX_API UDI_RC UDIPlayBUDIFile(void* port, TamUtils::Stream stream, TamUtl::ITaskProgress* progress,
                                  int* skippedTags, ColorSystem::ColorContext* colorContext,
                                  const TamClr::ColorStyleSheet* styleSheet, const BUDIMapFontsMode* fontsMode);
