// The payloads of colour management.
#pragma once

#include "vekplatform/color/color_context.h"

namespace TamClr {
class ColorStyleSheet;
}

/// The context in which the colours that follow are meant. The switches are the host's: the engine only carries them.
struct UDI_COLORCONTEXT {
    ColorSystem::ColorContext context;
    bool hasRgbProfile = true;
    bool hasCmykProfile = true;
    bool hasGrayProfile = true;
};

struct UDI_COLORSTYLESHEET {
    TamClr::ColorStyleSheet* sheet = nullptr;  ///< Borrowed; a port may go on using it after the message.
};
