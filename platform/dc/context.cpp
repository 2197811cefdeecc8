// Making contexts, what they say of their devices, and their state.
#include "dc/context.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "dc/pixels/pixel_target.h"

using namespace vek::dc;

namespace {

constexpr tagSIZE kScreenSize{1920, 1080};
constexpr double kMillimetersPerInch = 25.4;

HDC CreateContext(uint32_t type, const vek::DeviceTraits& traits) {
    return Register(std::make_shared<Context>(type, std::make_unique<PixelTarget>(), traits));
}

template <typename Value>
Value Exchange(HDC dc, Value State::*field, Value value, Value failure) {
    const auto context = Find<Context>(dc);
    return context ? std::exchange(context->state.*field, value) : failure;
}

/// Modes count from 1.
int ExchangeMode(HDC dc, int State::*field, int mode, int lastMode) {
    return mode >= 1 && mode <= lastMode ? Exchange(dc, field, mode, 0) : 0;
}

/// Null for a handle that is no context's, which the mapping calls refuse.
std::shared_ptr<Tam2D::MappingState> MappingOf(HDC dc) {
    const auto context = Find<Context>(dc);
    return {context, context ? &context->state.mapping : nullptr};
}

template <typename Pair>
bool ReadMapping(HDC dc, Pair (*read)(const Tam2D::MappingState*), Pair& result) {
    const auto mapping = MappingOf(dc);
    if (mapping)
        result = read(mapping.get());
    return mapping != nullptr;
}

/// A context with pixels of its own is its own device; any other stands for the screen.
tagSIZE DeviceSize(const Context& context) {
    const Bitmap* pixels = context.target->Pixels();
    return pixels && !pixels->handle ? pixels->size() : kScreenSize;
}

}  // namespace

HDC vek::CreatePixelDC(int32_t width, int32_t height, const DeviceTraits& traits) {
    auto pixels = Bitmap::Create({width, height}, 32);
    if (!pixels)
        return nullptr;
    for (int32_t y = 0; y < height; ++y)
        pixels->Fill(y, 0, width, kWhiteRgb);
    auto target = std::make_unique<PixelTarget>();
    target->Select(std::move(pixels));
    return Register(std::make_shared<Context>(OBJ_DC, std::move(target), traits));
}

bool vek::SetDeviceTraits(HDC dc, const DeviceTraits& traits) {
    const auto context = Find<Context>(dc);
    if (context)
        context->traits = traits;
    return context != nullptr;
}

HDC CreateCompatibleDC(HDC model) {
    const auto context = Find<Context>(model);
    if (model && !context)
        return nullptr;
    vek::DeviceTraits traits = context ? context->traits : vek::DeviceTraits{};
    // Memory is no window, and has none of the device's shortages.
    traits.window.reset();
    traits.largestBlit = INT64_MAX;
    return CreateContext(OBJ_MEMDC, traits);
}

bool DeleteDC(HDC dc) {
    return Find<Context>(dc) && DeleteObject(dc);
}

HDC GetDC(HWND window) {
    return window ? nullptr : CreateContext(OBJ_DC, {});
}

HWND WindowFromDC(HDC dc) {
    const auto context = Find<Context>(dc);
    return context && context->traits.window ? reinterpret_cast<HWND>(dc) : nullptr;
}

bool GetClientRect(HWND window, tagRECT& rect) {
    const auto context = Find<Context>(reinterpret_cast<HDC>(window));
    if (!context)
        return false;
    const std::optional<tagRECT>& client = context->traits.window;
    if (!client)
        return false;
    rect = *client;
    return true;
}

int GetDeviceCaps(HDC dc, int index) {
    const auto context = Find<Context>(dc);
    if (!context)
        return 0;
    const vek::DeviceTraits& traits = context->traits;
    const tagSIZE size = DeviceSize(*context);
    switch (index) {
        case TECHNOLOGY: return traits.technology;
        case HORZSIZE: return vek::Round(size.cx * kMillimetersPerInch / std::max(traits.dpi.cx, 1));
        case VERTSIZE: return vek::Round(size.cy * kMillimetersPerInch / std::max(traits.dpi.cy, 1));
        case HORZRES: return size.cx;
        case VERTRES: return size.cy;
        case BITSPIXEL: return traits.bitsPerPixel;
        case PLANES: return 1;
        case NUMCOLORS: return traits.bitsPerPixel > 8 ? -1 : 1 << std::max(traits.bitsPerPixel, 0);
        case RASTERCAPS: return traits.rasterCaps;
        case LOGPIXELSX: return traits.dpi.cx;
        case LOGPIXELSY: return traits.dpi.cy;
        case SIZEPALETTE: return traits.paletteSize;
        case SCALINGFACTORX: return traits.scalingFactor.x;
        case SCALINGFACTORY: return traits.scalingFactor.y;
        default: return 0;
    }
}

void Context::FollowPixels() {
    // A recorder keeps the layout for its reader to apply.
    const Bitmap* pixels = target->Pixels();
    state.mirroredWidth = pixels ? pixels->size().cx : 0;
}

int SaveDC(HDC dc) {
    const auto context = Find<Context>(dc);
    if (!context)
        return 0;
    context->savedStates.push_back(context->state);
    context->target->Saved();
    return static_cast<int>(context->savedStates.size());
}

bool RestoreDC(HDC dc, int level) {
    const auto context = Find<Context>(dc);
    if (!context)
        return false;
    std::vector<State>& saved = context->savedStates;
    const ptrdiff_t index = level < 0 ? std::ssize(saved) + level : level - 1;
    if (index < 0 || index >= std::ssize(saved))
        return false;
    context->state = saved[index];
    // The bitmap is not part of the state, so it may have changed since.
    context->FollowPixels();
    context->target->Restored(static_cast<int>(std::ssize(saved) - index));
    saved.erase(saved.begin() + index, saved.end());
    return true;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
    return Exchange(dc, &State::textColor, color, CLR_INVALID);
}

COLORREF GetTextColor(HDC dc) {
    const auto context = Find<Context>(dc);
    return context ? context->state.textColor : CLR_INVALID;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
    return Exchange(dc, &State::backgroundColor, color, CLR_INVALID);
}

COLORREF GetBkColor(HDC dc) {
    const auto context = Find<Context>(dc);
    return context ? context->state.backgroundColor : CLR_INVALID;
}

int SetBkMode(HDC dc, int mode) {
    return ExchangeMode(dc, &State::backgroundMode, mode, OPAQUE);
}

int SetPolyFillMode(HDC dc, int mode) {
    return ExchangeMode(dc, &State::fillMode, mode, WINDING);
}

int SetROP2(HDC dc, int operation) {
    return ExchangeMode(dc, &State::mixMode, operation, R2_WHITE);
}

int SetStretchBltMode(HDC dc, int mode) {
    return ExchangeMode(dc, &State::stretchMode, mode, HALFTONE);
}

uint32_t SetTextAlign(HDC dc, uint32_t alignment) {
    return Exchange(dc, &State::textAlignment, alignment, 0u);
}

int SetMapMode(HDC dc, int mode) {
    const auto context = Find<Context>(dc);
    return context ? CgiSetMapMode(&context->state.mapping, mode, context->traits.dpi) : 0;
}

int GetMapMode(HDC dc) {
    const auto mapping = MappingOf(dc);
    return mapping ? mapping->mapMode : 0;
}

bool SetWindowOrgEx(HDC dc, int32_t x, int32_t y) {
    return CgiSetWindowOrg(MappingOf(dc).get(), x, y);
}

bool SetWindowExtEx(HDC dc, int32_t x, int32_t y) {
    return CgiSetWindowExt(MappingOf(dc).get(), x, y);
}

bool SetViewportOrgEx(HDC dc, int32_t x, int32_t y) {
    return CgiSetViewportOrg(MappingOf(dc).get(), x, y);
}

bool SetViewportExtEx(HDC dc, int32_t x, int32_t y) {
    return CgiSetViewportExt(MappingOf(dc).get(), x, y);
}

bool GetWindowOrgEx(HDC dc, tagPOINT& origin) {
    return ReadMapping(dc, CgiGetWindowOrg, origin);
}

bool GetWindowExtEx(HDC dc, tagSIZE& extent) {
    return ReadMapping(dc, CgiGetWindowExt, extent);
}

bool GetViewportOrgEx(HDC dc, tagPOINT& origin) {
    return ReadMapping(dc, CgiGetViewportOrg, origin);
}

bool GetViewportExtEx(HDC dc, tagSIZE& extent) {
    return ReadMapping(dc, CgiGetViewportExt, extent);
}

bool LPtoDP(HDC dc, std::span<tagPOINT> points) {
    return CgiLPtoDP(MappingOf(dc).get(), points);
}

bool DPtoLP(HDC dc, std::span<tagPOINT> points) {
    return CgiDPtoLP(MappingOf(dc).get(), points);
}

int32_t SetTextCharacterExtra(HDC dc, int32_t extra) {
    return Exchange(dc, &State::characterExtra, extra, INT32_MIN);
}

bool SetTextJustification(HDC dc, int32_t breakExtra, int32_t breakCount) {
    const auto context = Find<Context>(dc);
    if (!context || breakCount < 0)
        return false;
    context->state.breakExtra = breakCount > 0 ? breakExtra : 0;
    context->state.breakCount = breakCount;
    return true;
}

bool SetMiterLimit(HDC dc, float limit, float* previous) {
    const auto context = Find<Context>(dc);
    if (!context || !(limit >= 1) || !std::isfinite(limit))
        return false;
    const float was = std::exchange(context->state.miterLimit, limit);
    if (previous)
        *previous = was;
    return true;
}

bool SetBrushOrgEx(HDC dc, int32_t x, int32_t y, tagPOINT* previous) {
    const auto context = Find<Context>(dc);
    if (!context)
        return false;
    const tagPOINT was = std::exchange(context->state.brushOrigin, tagPOINT{x, y});
    if (previous)
        *previous = was;
    return true;
}

int SetICMMode(HDC dc, int mode) {
    const auto context = Find<Context>(dc);
    if (!context)
        return 0;
    if (mode == ICM_QUERY)
        return context->state.colorMatching;
    if (mode != ICM_OFF && mode != ICM_ON && mode != ICM_DONE_OUTSIDEDC)
        return 0;
    return std::exchange(context->state.colorMatching, mode);
}

uint32_t SetLayout(HDC dc, uint32_t layout) {
    const auto context = Find<Context>(dc);
    if (!context || (layout & ~(LAYOUT_RTL | LAYOUT_BITMAPORIENTATIONPRESERVED)))
        return GDI_ERROR;
    context->FollowPixels();
    return std::exchange(context->state.layout, layout);
}

uint32_t GetLayout(HDC dc) {
    const auto context = Find<Context>(dc);
    return context ? context->state.layout : GDI_ERROR;
}
