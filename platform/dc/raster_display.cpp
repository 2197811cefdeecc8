// Raster images on contexts, and a context's pixels in a window-painting bitmap.
#include "vekplatform/dc/raster_display.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "dc/context.h"
#include "dc/ordered.h"
#include "dc/pixels/painter.h"
#include "vekplatform/color/convert.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/render_state.h"
#include "vekplatform/raster/transform.h"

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

namespace {

/// The part of an image over `placement` that shows in `area` of a context, in an image of its own.
struct ShownPart {
    tagRECT shown{};  ///< In device pixels; empty when nothing shows.
    std::shared_ptr<Bitmap> pixels;
    tagPOINT origin{};  ///< The device pixel of the bitmap's first.

    /// Where `shown` lies on the bitmap.
    tagRECT source() const {
        return {shown.left - origin.x, shown.top - origin.y, shown.right - origin.x, shown.bottom - origin.y};
    }
};

/// False when the part cannot be made.
bool MakeShownPart(const _RS* state, const MappedContext& context, const _RIMAGE* image, const tagRECT& area,
                   const tagRECT& placement, const tagRECT& sourceRect, ShownPart& part) {
    const tagRECT placed = OrderedRect(context.Map(WithEdges(placement)));
    part.shown = Overlap(Overlap(OrderedRect(context.Map(WithEdges(area))), placed), context->VisibleArea().box());
    if (IsRectEmpty(part.shown))
        return true;

    const tagRECT& shown = part.shown;
    part.origin = {shown.left, shown.top};
    // An image of the device's kind at its own size is its own picture: it shows its pixels as they are. A recorder
    // gets a picture of only what shows, as ever.
    if (context->target->Pixels() && RIPGetImageType(image) == kRasterBGR && RIPIsSingleTileImage(image) &&
        sourceRect == vek::RasterRect(image) &&
        RIPGetBytesPerLine(image) == vek::PaddedRowBytes(RIPGetWidth(image), 24) &&
        int64_t{placed.right} - placed.left == RIPGetWidth(image) &&
        int64_t{placed.bottom} - placed.top == RIPGetHeight(image)) {
        part.pixels = Bitmap::Borrow({RIPGetWidth(image), RIPGetHeight(image)}, 24, RowOrder::BottomFirst,
                                     vek::RasterBytes(image));
        part.origin = {placed.left, placed.top};
        if (part.pixels)
            return true;
        part.origin = {shown.left, shown.top};
    }

    // The part that shows is stretched into an image of its own, whose rows count up from the bottom.
    const int32_t width = vek::Saturate(int64_t{shown.right} - shown.left);
    const int32_t height = vek::Saturate(int64_t{shown.bottom} - shown.top);
    const R_IMG_ENUM type = RIPGetImageType(image) == kRasterMono ? kRasterMono : kRasterBGR;
    vek::RasterPtr pixels(RIPCreateImageEx(type, width, height, 0, 0, kRasterSingleTile));
    const tagRECT placedInPart{
        vek::Saturate(int64_t{placed.left} - shown.left), vek::Saturate(int64_t{shown.bottom} - placed.top - 1),
        vek::Saturate(int64_t{placed.right} - shown.left - 1), vek::Saturate(int64_t{shown.bottom} - placed.bottom)};
    // An opacity would mix the image with the blank part, not with what the device shows.
    _RS opaque = state ? *state : _RS{};
    opaque.opacity = UINT8_MAX;
    if (!RIPDisplayToImage(&opaque, pixels.get(), 0, 0, width, height, placedInPart, image, sourceRect, kRopCopy))
        return false;
    part.pixels = Bitmap::Adopt(std::move(pixels));
    return part.pixels != nullptr;
}

bool IsSet(const uint8_t* row, int32_t x) {
    return (row[x / 8] & (0x80 >> (x % 8))) != 0;
}

/// Calls `visit(first, end)` for each run of set bits in [from, limit) of a mask row, over whole bytes where it can.
template <typename Visit>
void ForEachSetRun(const uint8_t* row, int32_t from, int32_t limit, Visit visit) {
    constexpr uint8_t kFullByte = 0xFF;
    int32_t x = from;
    for (;;) {
        while (x < limit && !IsSet(row, x))
            x += x % 8 == 0 && row[x / 8] == 0 ? 8 : 1;
        if (x >= limit)
            return;
        int32_t end = x;
        while (end < limit && IsSet(row, end))
            end += end % 8 == 0 && row[end / 8] == kFullByte ? 8 : 1;
        end = std::min(end, limit);
        visit(x, end);
        x = end;
    }
}

/// Asks for the pixels of [left, right) of a row to be fetched for writing: the bands of an image are written a short
/// row at a time, down rows a whole device apart, which the processor does not foresee.
void PrefetchRow(const Bitmap& pixels, int32_t y, int32_t left, int32_t right) {
    constexpr size_t kCacheLine = 64;
    if (left >= right)
        return;
    const uint8_t* first = pixels.Row(y) + static_cast<size_t>(left) * (pixels.depth() / 8);
    const size_t bytes = static_cast<size_t>(right - left) * (pixels.depth() / 8);
    for (size_t offset = 0; offset < bytes; offset += kCacheLine)
        __builtin_prefetch(first + offset, 1);
}

}  // namespace

bool RIPDisplay(const _RS* state, HDC dc, const _RIMAGE* image, const tagRECT& area, const tagRECT& placement,
                const tagRECT& sourceRect) {
    const MappedContext context(dc);
    if (!context || !image)
        return false;
    ShownPart part;
    if (!MakeShownPart(state, context, image, area, placement, sourceRect, part))
        return false;
    if (IsRectEmpty(part.shown))
        return true;
    const _RS defaults;
    const uint32_t operation = vek::BlitOperationOf(RIPGetROP(state ? state : &defaults));
    // This is the route for what a device refuses as one blit, so the device's limit does not apply.
    return context->target->Draw(context->state, Blit{part.shown, operation, part.pixels.get(), part.source(), {}});
}

bool vek::RIPDisplayThroughMask(const _RS* state, HDC dc, const _RIMAGE* image, const tagRECT& area,
                                const tagRECT& placement, const tagRECT& sourceRect, const _RIMAGE* mask,
                                uint32_t operation) {
    if (!image || !mask || RIPGetImageType(image) == kRasterMono || RIPGetImageType(mask) != kRasterMono ||
        !RIPIsSingleTileImage(mask) || !ShowsImagesOnItsOwnPixels(dc, area))
        return false;
    const MappedContext context(dc);
    Bitmap* pixels = context->target->Pixels();
    const tagRECT edges = OrderedRect(context.Map(WithEdges(area)));
    // Pixels that the image leaves uncovered would show a blank bitmap's black.
    const tagRECT placed = OrderedRect(context.Map(WithEdges(placement)));
    if (placed.left > edges.left || placed.top > edges.top || placed.right < edges.right ||
        placed.bottom < edges.bottom)
        return false;
    ShownPart part;
    if (!MakeShownPart(state, context, image, area, placement, sourceRect, part))
        return false;
    const tagRECT& shown = part.shown;
    if (IsRectEmpty(shown))
        return true;

    const Blit blit{shown, operation, part.pixels.get(), part.source(), {}};
    const State& drawnIn = context->state;
    if (blit.readsBrush() && drawnIn.brush->record.lbStyle == BS_NULL)
        return true;
    const Ink ink = blit.readsBrush() ? Ink(drawnIn, *pixels) : Ink(kBlackColorRef, *pixels);
    const uint8_t table = blit.table();
    const Bitmap& source = *part.pixels;
    const uint8_t* maskBits = RIPGetImageDataPtr(mask);
    const auto stride = static_cast<size_t>(RIPGetBytesPerLine(mask));
    const int32_t maskWidth = RIPGetWidth(mask);
    const int32_t maskHeight = RIPGetHeight(mask);
    const int32_t depth = pixels->depth();
    const tagRECT box = Overlap(shown, VisibleBox(drawnIn, *pixels));
    for (int32_t y = box.top; y < box.bottom; ++y) {
        const int64_t maskRow = int64_t{y} - edges.top;
        if (maskRow < 0 || maskRow >= maskHeight)
            continue;
        const uint8_t* row = maskBits + static_cast<size_t>(maskRow) * stride;
        const int32_t from = vek::Saturate(std::max<int64_t>(int64_t{box.left} - edges.left, 0));
        const int32_t limit = vek::Saturate(std::min<int64_t>(int64_t{box.right} - edges.left, maskWidth));
        const uint8_t* sourceRow = source.Row(y - part.origin.y);
        ForEachSetRun(row, from, limit, [&](int32_t first, int32_t end) {
            ForEachVisibleRun(drawnIn, y, edges.left + first, edges.left + end, [&](int32_t left, int32_t right) {
                if (left >= right)
                    return;
                if (operation == SRCCOPY) {
                    CopyColorRun(sourceRow + static_cast<size_t>(left - part.origin.x) * 3, 24,
                                 pixels->Row(y) + static_cast<size_t>(left) * (depth / 8), depth, right - left);
                    return;
                }
                for (int32_t x = left; x < right; ++x) {
                    const uint32_t value = source.Get(x - part.origin.x, y - part.origin.y);
                    if (const auto brush = ink.solid() ? ink.value() : ink.At(x, y))
                        pixels->Set(x, y, ApplyTruthTable(table, *brush, value, pixels->Get(x, y)));
                }
            });
        });
    }
    return true;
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

namespace {

/// The pixels of a context that a band of an image goes onto, row by row, with a blit's operation through the clip.
class BandOnPixels {
public:
    BandOnPixels(HDC dc, const tagRECT& band, uint32_t operation)
        : m_context(Find<Context>(dc)),
          m_pixels(*m_context->target->Pixels()),
          m_drawnIn(m_context->state),
          m_edges(WithEdges(band)),
          m_box(Overlap(Overlap(m_edges, m_context->VisibleArea().box()), VisibleBox(m_drawnIn, m_pixels))),
          m_operation(operation),
          m_blit{m_edges, operation, nullptr, {}, {}},
          m_ink(m_blit.readsBrush() ? Ink(m_drawnIn, m_pixels) : Ink(vek::kBlackColorRef, m_pixels)),
          m_table(m_blit.table()),
          m_depth(m_pixels.depth()) {}

    const tagRECT& edges() const { return m_edges; }
    tagSIZE size() const { return {m_edges.right - m_edges.left, m_edges.bottom - m_edges.top}; }
    /// The device row of a row of the band's image, whose rows count up from the bottom of the band.
    int32_t DeviceRow(int32_t row) const { return m_edges.bottom - 1 - row; }

    /// The columns of the device row that may be drawn on, [left, right); none when left >= right.
    std::pair<int32_t, int32_t> Columns(int32_t y) const {
        const bool blank = IsRectEmpty(m_box) || (m_blit.readsBrush() && m_drawnIn.brush->record.lbStyle == BS_NULL);
        if (blank || y < m_box.top || y >= m_box.bottom)
            return {0, 0};
        return {m_box.left, m_box.right};
    }

    /// Asks for [left, right) of the row that the band writes after `y` to be fetched: the rows of a band go up
    /// the device a whole device row apart, which the processor does not foresee.
    void Prefetch(int32_t y, int32_t left, int32_t right) const {
        if (y > m_box.top)
            PrefetchRow(m_pixels, y - 1, left, right);
    }

    /// Calls `write(left, right)` for each run of [first, end) of row y that the clip leaves.
    template <typename Write>
    void ForEachRun(int32_t y, int32_t first, int32_t end, Write write) const {
        ForEachVisibleRun(m_drawnIn, y, first, end, [&](int32_t left, int32_t right) {
            if (left < right)
                write(left, right);
        });
    }

    /// Writes [left, right) of row y from pixels of three bytes.
    void Write(int32_t y, int32_t left, int32_t right, const uint8_t* from) const {
        if (m_operation == SRCCOPY) {
            CopyColorRun(from, 24, m_pixels.Row(y) + static_cast<size_t>(left) * (m_depth / 8), m_depth, right - left);
            return;
        }
        for (int32_t x = left; x < right; ++x, from += 3) {
            const uint32_t value = uint32_t{from[0]} | uint32_t{from[1]} << 8 | uint32_t{from[2]} << 16;
            if (const auto brush = m_ink.solid() ? m_ink.value() : m_ink.At(x, y))
                m_pixels.Set(x, y, ApplyTruthTable(m_table, *brush, value, m_pixels.Get(x, y)));
        }
    }

private:
    std::shared_ptr<Context> m_context;
    Bitmap& m_pixels;
    const State& m_drawnIn;
    tagRECT m_edges;
    tagRECT m_box;
    uint32_t m_operation;
    Blit m_blit;
    Ink m_ink;
    uint8_t m_table;
    int32_t m_depth;
};

}  // namespace

bool vek::RIPDistortOntoPixels(const _RS* state, HDC dc, const _RIMAGE* image, const tagRECT& sourceRect,
                               const MATRIX& matrix, const tagRECT& band, uint32_t operation) {
    if (!image || RIPGetImageType(image) != kRasterBGR || !ShowsImagesOnItsOwnPixels(dc, band))
        return false;
    const BandOnPixels onto(dc, band, operation);
    const tagRECT& edges = onto.edges();
    return RIPAffineDistortRows(
        state, image, sourceRect, onto.size(), matrix, [&](int32_t row, const uint8_t* sampled) {
            const int32_t y = onto.DeviceRow(row);
            const auto [first, end] = onto.Columns(y);
            if (first >= end)
                return;
            onto.Prefetch(y, first, end);
            onto.ForEachRun(y, first, end, [&](int32_t left, int32_t right) {
                onto.Write(y, left, right, sampled + static_cast<size_t>(left - edges.left) * 3);
            });
        });
}

bool vek::RIPDistortOntoPixelsThroughMask(const _RS* state, HDC dc, const _RIMAGE* image, const tagRECT& sourceRect,
                                          const MATRIX& matrix, const tagRECT& band, const _RIMAGE* mask,
                                          uint32_t operation) {
    if (!image || RIPGetImageType(image) != kRasterBGR || !mask || RIPGetImageType(mask) != kRasterMono ||
        !RIPIsSingleTileImage(mask) || !ShowsImagesOnItsOwnPixels(dc, band))
        return false;
    // Where the distortion draws nothing, the band's image holds what a fresh one does.
    const vek::RasterPtr fresh(RIPCreateCompatibleImageEx(image, 1, 1, kRasterSingleTile));
    if (!fresh)
        return false;
    const uint8_t* freshPixel = RIPGetImageDataPtr(fresh.get());
    const BandOnPixels onto(dc, band, operation);
    const tagRECT& edges = onto.edges();
    const tagSIZE size = onto.size();
    const uint8_t* maskBits = RIPGetImageDataPtr(mask);
    const auto stride = static_cast<size_t>(RIPGetBytesPerLine(mask));
    const int32_t maskWidth = RIPGetWidth(mask);
    const int32_t maskHeight = RIPGetHeight(mask);
    // The mask's rows count down from the top of the band.
    return RIPAffineDistortSpans(
        state, image, sourceRect, size, matrix, [&](int32_t row, int32_t first, int32_t last, const uint8_t* sampled) {
            const int32_t y = onto.DeviceRow(row);
            const int64_t maskRow = int64_t{y} - edges.top;
            const auto [left, right] = onto.Columns(y);
            if (left >= right || maskRow < 0 || maskRow >= maskHeight)
                return;
            first = std::max(first, 0);
            last = std::min(last, size.cx - 1);
            if (first <= last)
                onto.Prefetch(y, std::max(left, edges.left + first), std::min(right, edges.left + last + 1));
            const uint8_t* bits = maskBits + static_cast<size_t>(maskRow) * stride;
            const int32_t from = vek::Saturate(std::max<int64_t>(int64_t{left} - edges.left, 0));
            const int32_t limit = vek::Saturate(std::min<int64_t>(int64_t{right} - edges.left, maskWidth));
            ForEachSetRun(bits, from, std::min(limit, size.cx), [&](int32_t runFirst, int32_t runEnd) {
                onto.ForEachRun(y, edges.left + runFirst, edges.left + runEnd, [&](int32_t begin, int32_t end) {
                    // The columns that the distortion drew, and those on either side, which show the fresh pixel.
                    int32_t drawnBegin = end;
                    int32_t drawnEnd = end;
                    if (first <= last) {
                        drawnBegin = std::clamp(edges.left + first, begin, end);
                        drawnEnd = std::clamp(edges.left + last + 1, drawnBegin, end);
                    }
                    for (int32_t x = begin; x < drawnBegin; ++x)
                        onto.Write(y, x, x + 1, freshPixel);
                    onto.Write(y, drawnBegin, drawnEnd, sampled + static_cast<size_t>(drawnBegin - edges.left) * 3);
                    for (int32_t x = drawnEnd; x < end; ++x)
                        onto.Write(y, x, x + 1, freshPixel);
                });
            });
        });
}

bool vek::ReadPixelsInto(HDC dc, const tagRECT& area, _RIMAGE* target) {
    if (!target || RIPGetImageType(target) != kRasterBGR || !RIPIsSingleTileImage(target) ||
        !ShowsImagesOnItsOwnPixels(dc, area))
        return false;
    const tagRECT edges = WithEdges(area);
    const int64_t width = int64_t{edges.right} - edges.left;
    const int64_t height = int64_t{edges.bottom} - edges.top;
    const auto stride = static_cast<size_t>(RIPGetBytesPerLine(target));
    if (RIPGetWidth(target) != width || RIPGetHeight(target) != height ||
        static_cast<int64_t>(stride) != vek::PaddedRowBytes(width, 24))
        return false;
    const Bitmap& pixels = *Find<Context>(dc)->target->Pixels();
    const std::span<uint8_t> bytes = vek::RasterBytes(target);
    const int64_t first = std::max<int64_t>(edges.left, 0);
    const int64_t end = std::min<int64_t>(edges.right, pixels.size().cx);
    // The target's rows count up from the bottom of the area. What lies off the device is black, and the padding
    // zero.
    for (int64_t y = edges.top; y < edges.bottom; ++y) {
        uint8_t* row = bytes.data() + static_cast<size_t>(edges.bottom - 1 - y) * stride;
        if (y < 0 || y >= pixels.size().cy || first >= end) {
            std::fill_n(row, stride, uint8_t{0});
            continue;
        }
        const auto copied = static_cast<size_t>(first - edges.left) * 3;
        const auto copiedEnd = static_cast<size_t>(end - edges.left) * 3;
        std::fill_n(row, copied, uint8_t{0});
        CopyColorRun(pixels.Row(static_cast<int32_t>(y)) + static_cast<size_t>(first) * (pixels.depth() / 8),
                     pixels.depth(), row + copied, 24, static_cast<int32_t>(end - first));
        std::fill_n(row + copiedEnd, stride - copiedEnd, uint8_t{0});
    }
    return true;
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
