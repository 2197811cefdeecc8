// The defaults of a device-context port's parameters.
#include "vekgfx/core/graphic_state.h"

namespace {

// Fills a port's state with defaults and stamps it with a mark, by which the validity check alone
// recognises it; initialisation therefore has to come first. Both functions answer 0 for a null
// state.
constexpr int32_t kDefaultPrintBandMargin = 32;
constexpr int32_t kDefaultWholeImageLimitKb = 4096;

}  // namespace

int TOVInitGraphicState(TOV_GRAPHICSTATE* state, __CGIDC* dc) {
    if (!state)
        return 0;
    state->Init();
    state->SetDefaults();
    state->dc = dc;
    state->stateMark = UDIPORT_COMMON::kValidMark;
    state->printImagesAsRgb = 1;
    state->printBandMargin = kDefaultPrintBandMargin;
    state->sendSmallImagesWhole = 1;
    state->wholeImageLimitKb = kDefaultWholeImageLimitKb;
    return 1;
}

int TOVValidGraphicState(const TOV_GRAPHICSTATE* state) {
    return state && state->stateMark == UDIPORT_COMMON::kValidMark;
}
