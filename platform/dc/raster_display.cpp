// Raster images on contexts, and a context's pixels in a window-painting bitmap.
#include "vekplatform/dc/raster_display.h"

#include "dc/context.h"
#include "dc/ordered.h"
#include "vekplatform/color/convert.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/render_state.h"

using namespace vek::dc;

HBRUSH RIPCreateDitherBrush(const CLR_COLORSPEC& color, const ColorSystem::ColorContext& context) {
    return CreateSolidBrush(WClrConvert::ConvertColorSpecToCOLORREF(color, context));
}

uint32_t vek::BlitOperationOf(RIPROP operation) {
    switch (operation & kRopOperationBits) {
        case kRopAnd: return SRCAND;
        case kRopOr: return SRCPAINT;
        case kRopXor: return SRCINVERT;
        case kRopAndNotSource: return kBlitAndNotSource;
        case kRopNotSource: return NOTSRCCOPY;
        default: return SRCCOPY;
    }
}

bool RIPDisplay(const _RS* state, HDC dc, const _RIMAGE* image, const tagRECT& area, const tagRECT& placement,
                const tagRECT& sourceRect) {
    const MappedContext context(dc);
    if (!context || !image)
        return false;
    const tagRECT placed = OrderedRect(context.Map(WithEdges(placement)));
    const tagRECT shown =
        Overlap(Overlap(OrderedRect(context.Map(WithEdges(area))), placed), context->VisibleArea().box());
    if (IsRectEmpty(shown))
        return true;

    // The part that shows is stretched into an image of its own, whose rows count up from the bottom.
    const int32_t width = vek::Saturate(int64_t{shown.right} - shown.left);
    const int32_t height = vek::Saturate(int64_t{shown.bottom} - shown.top);
    const R_IMG_ENUM type = RIPGetImageType(image) == kRasterMono ? kRasterMono : kRasterBGR;
    vek::RasterPtr part(RIPCreateImageEx(type, width, height, 0, 0, kRasterSingleTile));
    const tagRECT placedInPart{
        vek::Saturate(int64_t{placed.left} - shown.left), vek::Saturate(int64_t{shown.bottom} - placed.top - 1),
        vek::Saturate(int64_t{placed.right} - shown.left - 1), vek::Saturate(int64_t{shown.bottom} - placed.bottom)};
    // An opacity would mix the image with the blank part, not with what the device shows.
    _RS opaque = state ? *state : _RS{};
    opaque.opacity = UINT8_MAX;
    if (!RIPDisplayToImage(&opaque, part.get(), 0, 0, width, height, placedInPart, image, sourceRect, kRopCopy))
        return false;

    const auto source = Bitmap::Adopt(std::move(part));
    const uint32_t operation = vek::BlitOperationOf(RIPGetROP(&opaque));
    // This is the route for what a device refuses as one blit, so the device's limit does not apply.
    return source && context->target->Draw(context->state, Blit{shown, operation, source.get(), source->bounds(), {}});
}

bool vek::ShowsImagesOnItsOwnPixels(HDC dc, const tagRECT& rect) {
    const auto context = Find<Context>(dc);
    const Bitmap* pixels = context ? context->target->Pixels() : nullptr;
    if (!pixels || pixels->depth() < 24 || pixels->monochrome || context->state.Mirrors() ||
        !context->state.ToDevice().IsIdentity(0))
        return false;
    const tagRECT box = WithEdges(rect);
    const double pixelCount = (static_cast<double>(box.right) - box.left) * (static_cast<double>(box.bottom) - box.top);
    return context->traits.largestBlit == INT64_MAX || pixelCount <= static_cast<double>(context->traits.largestBlit);
}

std::shared_ptr<vek::PaintBitmap> vek::CopyToPaintBitmap(HDC dc) {
    const auto context = Find<Context>(dc);
    const Bitmap* source = context ? context->target->Pixels() : nullptr;
    auto copy = source ? PaintBitmap::Create(source->size(), PaintBitmapFormat::Bgr24) : nullptr;
    if (!copy)
        return nullptr;
    const PaintPixels& pixels = copy->Lock();
    for (int32_t y = 0; y < pixels.size.cy; ++y) {
        uint8_t* out = &pixels.bytes[y * pixels.stride];
        for (int32_t x = 0; x < pixels.size.cx; ++x) {
            const uint32_t rgb = source->RgbOf(source->Get(x, y));
            for (const int shift : {0, 8, 16})
                *out++ = static_cast<uint8_t>(rgb >> shift);
        }
    }
    return copy;
}
