// The common requests, typed.
#include "port/queries.h"

namespace VekGfx {
namespace {

// What these two requests are asked with; a port may leave the value as it is.
constexpr int32_t kPresetCompositingSpace = 3;
constexpr int32_t kPresetBlackThreshold = 95;

template <typename Answer>
std::optional<Answer> AskFor(IUDI& port, UDI_REQUEST_TYPE id, Answer answer = {}) {
    // `answer` goes in as the request's argument and comes back as its result, so a port that
    // returns nonzero without writing leaves the caller the starting value. Zero discards whatever
    // was written.
    if (port.Request(id, static_cast<void*>(&answer), nullptr) == 0)
        return std::nullopt;
    return answer;
}

}  // namespace

tagSIZE AskDeviceSize(IUDI& port, const tagRECT& logical) {
    tagSIZE size{};
    // The request takes its argument by non-const pointer, hence the copy. A refusal is not
    // reported: `size` then stays 0 by 0 unless the port wrote to it.
    tagRECT rect = logical;
    port.Request(UDIREQ_BITMAPDEVSIZE, &size, &rect);
    return size;
}

bool ProbeDeviceResolution(UDX_MAP_MODE* mapping, IUDI* port) {
    constexpr int32_t kInch = 254'000;
    IUDI* backEnd = port ? port->GetBottomPort() : nullptr;
    UDX_MAP_MODE unwanted;
    tagRECT square{0, kInch, kInch, 0};
    tagSIZE size{};
    // The mapping is requested first, so `*mapping` may have changed even when the answer is
    // false.
    if (!backEnd || !backEnd->Request(UDIREQ_GETMAPPINGMODE, mapping ? mapping : &unwanted, nullptr) ||
        !backEnd->Request(UDIREQ_BITMAPDEVSIZE, &size, &square))
        return false;
    tagPOINT p[] = {{0, kInch}, {kInch, 0}};
    backEnd->LogToDev(2, p, p);
    // A size counts both edge pixels, a difference of points one less: corners at 0 and 299 lie
    // 299 apart and agree with a size of 300. Widening to 64 bits first keeps the subtraction from
    // overflowing.
    return std::abs(int64_t{p[1].x} - p[0].x) + 1 == size.cx && std::abs(int64_t{p[1].y} - p[0].y) + 1 == size.cy;
}

bool AskRectVisible(IUDI& port, const tagRECT& logical) {
    return AskFor(port, UDIREQ_RECTVISIBLE, logical).has_value();
}

const ColorSystem::ColorContext* AskColorContext(IUDI& port) {
    // A refusal and an answer of null look the same to the caller.
    return AskFor<const ColorSystem::ColorContext*>(port, UDIREQ_GETCOLORCONTEXT).value_or(nullptr);
}

TOV_CALLBACK_DATA AskCallbackData(IUDI& port) {
    return AskFor<TOV_CALLBACK_DATA>(port, UDIREQ_GETCALLBACKDATA).value_or(TOV_CALLBACK_DATA{});
}

bool AskWantsTableMessages(IUDI& port) {
    return port.Request(UDIREQ_TABLESUPPORT, static_cast<int32_t>(UDIEFFECT_TABLE), nullptr) != 0;
}

std::optional<tagRECT> AskClipBox(IUDI& port) {
    return AskFor<tagRECT>(port, UDIREQ_GETCLIPBOX);
}

std::optional<UDX_MAP_MODE> AskMappingMode(IUDI& port) {
    return AskFor<UDX_MAP_MODE>(port, UDIREQ_GETMAPPINGMODE);
}

std::optional<int32_t> AskCompositingSpace(IUDI& port) {
    return AskFor(port, kReqCompositingSpace, kPresetCompositingSpace);
}

std::optional<int32_t> AskBlackOverprintThreshold(IUDI& port) {
    return AskFor(port, kReqBlackOverprintThreshold, kPresetBlackThreshold);
}

bool AskClipShape(IUDI& port, UDI_CLIP_SHAPE& shape) {
    return port.Request(kReqClipShape, &shape, nullptr) != 0;
}

bool AskAreaImage(IUDI& port, udi::AreaImageRequest& request) {
    return port.Request(kReqAreaImage, &request, nullptr) != 0;
}

}  // namespace VekGfx
