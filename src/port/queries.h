// The common requests and capability probes, with their arguments and answers typed.
#pragma once

#include <cstdint>
#include <optional>

#include "vekgfx/port/callback_data.h"
#include "vekgfx/port/modes.h"
#include "vekgfx/port/udi.h"

struct TOV_FILL;
struct TOV_LENS;
struct TOV_OUTLINE;
struct UDI_CLIP_SHAPE;

namespace ColorSystem {
class ColorContext;
}

namespace udi {
struct AreaImageRequest;
}

namespace VekGfx {

/// `argument` must point at what the effect names.
inline bool CanDraw(IUDI& port, UDIEFFECT effect, const void* argument = nullptr) {
    return port.CanDoEffect(effect, const_cast<void*>(argument)) != 0;
}

/// The same of the child of `port`; false without one.
inline bool ChildCanDraw(IUDI& port, UDIEFFECT effect, const void* argument = nullptr) {
    return port.IUDI::CanDoEffect(effect, const_cast<void*>(argument)) != 0;
}

inline bool CanDraw(IUDI& port, const TOV_FILL& fill) {
    return CanDraw(port, UDIEFFECT_FILL, &fill);
}

inline bool CanDraw(IUDI& port, const TOV_OUTLINE& outline) {
    return CanDraw(port, UDIEFFECT_OUTLINE, &outline);
}

inline bool CanDrawBitmapLens(IUDI& port, const TOV_LENS* lens) {
    return CanDraw(port, kEffectBitmapLens, lens);
}

inline bool CanDrawImageType(IUDI& port, uint32_t rasterType) {
    return CanDraw(port, kEffectImageType, &rasterType);
}

/// Whether the port blends with `mergeMode` itself.
inline bool CanMerge(IUDI& port, uint32_t mergeMode) {
    return !CanDraw(port, kEffectNeedsMergeComposited, &mergeMode);
}

/// A request without arguments whose answer is a number.
inline int32_t AskNumber(IUDI& port, UDI_REQUEST_TYPE id) {
    return static_cast<int32_t>(port.Request(id, nullptr, nullptr));
}

/// A request without arguments whose answer is yes or no.
inline bool AskFlag(IUDI& port, UDI_REQUEST_TYPE id) {
    return port.Request(id, nullptr, nullptr) != 0;
}

inline UDIDRAWMODE AskDrawMode(IUDI& port) {
    return static_cast<UDIDRAWMODE>(AskNumber(port, UDIREQ_GETDRAWMODE));
}

inline UDIFILLMODE AskFillMode(IUDI& port) {
    return static_cast<UDIFILLMODE>(AskNumber(port, UDIREQ_GETFILLMODE));
}

/// The size in device pixels of a logical rectangle.
tagSIZE AskDeviceSize(IUDI& port, const tagRECT& logical);

/// Whether the back end's mapping, which goes to `*mapping` unless that is null, agrees with the sizes that it reports,
/// and so may be used for arithmetic in its place.
bool ProbeDeviceResolution(UDX_MAP_MODE* mapping, IUDI* port);

bool AskRectVisible(IUDI& port, const tagRECT& logical);

/// The context into which the chain converts colours, or null. It stays the port's.
const ColorSystem::ColorContext* AskColorContext(IUDI& port);

/// All null when no port keeps any.
TOV_CALLBACK_DATA AskCallbackData(IUDI& port);

/// Whether the port wants the table messages as well as their expansion.
bool AskWantsTableMessages(IUDI& port);

// Each of these is empty, or false, when the chain does not answer.

std::optional<tagRECT> AskClipBox(IUDI& port);
std::optional<UDX_MAP_MODE> AskMappingMode(IUDI& port);
std::optional<int32_t> AskCompositingSpace(IUDI& port);

/// In percent.
std::optional<int32_t> AskBlackOverprintThreshold(IUDI& port);

/// The arrays stay the port's.
bool AskClipShape(IUDI& port, UDI_CLIP_SHAPE& shape);
bool AskAreaImage(IUDI& port, udi::AreaImageRequest& request);

/// The answering side: writes `value` through a request's argument and answers 1, or 0 when that is missing.
template <typename Answer>
int64_t AnswerWith(void* argument, const Answer& value) {
    if (!argument)
        return 0;
    *static_cast<Answer*>(argument) = value;
    return 1;
}

}  // namespace VekGfx
