// The answers at the end of every chain.
#include <cstdlib>

#include "core/preferences.h"
#include "port/guarded.h"
#include "port/queries.h"
#include "port/send.h"
#include "vekgfx/core/preferences.h"
#include "vekplatform/color/color_context.h"
#include "vekplatform/math/rect.h"
#include "vekplatform/math/units.h"

using namespace VekGfx;

namespace {

// Maps a request id to a fallback answer: a constant, a preference, a computed size or a filled-in
// struct. Ids that it does not know give 0.
constexpr int32_t kDefaultFountainSteps = 50;
constexpr int32_t kDefaultBitmapQuality = 2;
constexpr int32_t kDefaultGreekingThreshold = 6;

int32_t HairlineWidth() {
    // Read once, at the first call; a later change of the preference has no effect while the
    // program runs.
    static const int32_t width = GetPreferences().hairline2OrLess.GetValue() ? 2 : 1;
    return width;
}

/// Both edges count, hence the extra pixel.
int32_t PixelsAcross(int64_t extent) {
    // At 96 DPI an extent of one inch gives 96 + 1 = 97 pixels, in either direction, and an extent
    // of zero gives 1.
    const double pixels = static_cast<double>(std::abs(extent)) * UDIGetRasterDPI() / vek::kBaseUnitsPerInch;
    return vek::Saturate(vek::Round<int64_t>(pixels) + 1);
}

int64_t AnswerDeviceSize(void* size, const tagRECT* rect) {
    if (!rect)
        return 0;
    return AnswerWith(size,
                      tagSIZE{PixelsAcross(TamMath::GetRectWidth(*rect)), PixelsAcross(TamMath::GetRectHeight(*rect))});
}

/// Speaks the callback's language, not the message's: non-zero when the port drew the picture.
int SendDrawVector(void* target, void* patternData, void* port) {
    const UDIDRAWVECTORCALLBACK call{target, patternData};
    return Guarded([&] { return Send<UDIMSG_DRAWVECTORCALLBACK>(PortOf(port), call); }) == UDIRC_OK ? 1 : 0;
}

// The struct is rebuilt as a whole, and only the caller's `drawContainerFill` survives. The port
// goes in as `userData`, from which `SendDrawVector` finds where to send the picture.
int64_t AnswerVectorCallback(IUDI* port, TOV_CALLBACK_DATA* callbacks) {
    if (!callbacks)
        return 0;
    *callbacks = {.drawVector = SendDrawVector, .drawContainerFill = callbacks->drawContainerFill, .userData = port};
    return 1;
}

}  // namespace

int64_t UUTL_DefaultRequest(IUDI* port, int32_t id, void* a, void* b) {
    switch (id) {
        case kReqFountainSteps: return kDefaultFountainSteps;
        case kReqBitmapQuality: return kDefaultBitmapQuality;
        case kReqGreekingThreshold: return kDefaultGreekingThreshold;
        case UDIREQ_HAIRLINEWIDTH: return HairlineWidth();
        case UDIREQ_BITMAPDEVSIZE: return AnswerDeviceSize(a, static_cast<const tagRECT*>(b));
        case UDIREQ_GETCOLORCONTEXT:
            // The cast gives both branches one type. A null `a` yields an error code here, not 0.
            return a ? AnswerWith(a, &ColorSystem::ColorContext::GetActiveColorContext()) : int64_t{UDIRC_BADPARAM};
        case UDIREQ_GETDRAWVECTORCALLBACK: return AnswerVectorCallback(port, static_cast<TOV_CALLBACK_DATA*>(a));
        // No port has ruled the rectangle out, so it counts as visible.
        case UDIREQ_RECTVISIBLE: return 1;
        case UDIREQ_GETDRAWMODE: return kDrawModeNormal;
        case UDIREQ_GETFILLMODE: return kFillModeAlternate;
        case UDIREQ_MUSTPREPROCESSLENS: return 1;
        default: return 0;
    }
}
