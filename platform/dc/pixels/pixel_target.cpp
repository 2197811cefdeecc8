// Fills, text and single pixels on a bitmap. Pens are in stroke.cpp, blits in blit.cpp.
#include "dc/pixels/pixel_target.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "dc/pixels/painter.h"
#include "dc/typesetter.h"
#include "vekplatform/math/device_rect.h"

namespace vek::dc {

PixelTarget::PixelTarget() {
    Select(Find<Bitmap>(StockHandle(kStockBitmap)));
}

HGDIOBJ PixelTarget::Select(std::shared_ptr<Bitmap> bitmap) {
    // All threads share the stock bitmap, so each context draws on a copy.
    if (const HGDIOBJ handle = bitmap->handle; handle == StockHandle(kStockBitmap)) {
        bitmap = bitmap->Clone();
        if (!bitmap)
            throw std::bad_alloc();
        bitmap->handle = handle;
    }
    const auto displaced = std::exchange(m_pixels, std::move(bitmap));
    return displaced ? displaced->handle : nullptr;
}

bool PixelTarget::Draw(const State& state, const Shape& shape) {
    if (shape.fill && state.brush->record.lbStyle != BS_NULL) {
        Painter painter(state, *m_pixels, Ink(state, *m_pixels), state.mixMode);
        m_scanner.Reset(VisibleBox(state, *m_pixels));
        if (state.Mirrors()) {
            // Mirrored points land on the pixels that they name, so the middles that a fill takes lie one pixel on.
            VekCrv::Polycurve moved;
            moved.PushBack(shape.path);
            for (tagPOINT& point : moved.points())
                point.x = Saturate(int64_t{point.x} + 1);
            m_scanner.AddPath(moved);
        } else {
            m_scanner.AddPath(shape.path);
        }
        m_scanner.Scan(state.fillMode, painter);
    }
    if (shape.stroke && state.pen->pattern() != PS_NULL)
        Stroke(state, shape.path);
    return true;
}

bool PixelTarget::Draw(const State& state, const Text& text) {
    const Typesetter typesetter(text.font);
    if (!typesetter)
        return false;

    const auto fill = [&](const Typesetter::Contours& contours, COLORREF color) {
        Painter painter(state, *m_pixels, Ink(color, *m_pixels), R2_COPYPEN);
        m_scanner.Reset(VisibleBox(state, *m_pixels));
        for (const auto& contour : contours)
            m_scanner.AddPolygon(contour);
        m_scanner.Scan(WINDING, painter);
    };
    if (state.backgroundMode == OPAQUE)
        fill(typesetter.Cell(text), state.backgroundColor);
    fill(typesetter.Glyphs(text), state.textColor);
    fill(typesetter.Rules(text), state.textColor);
    return true;
}

bool PixelTarget::DrawPixel(const State& state, tagPOINT point, COLORREF color) {
    if (PtInRect(Bounds(), point))
        Painter(state, *m_pixels, Ink(color, *m_pixels), state.mixMode).Span(point.y, point.x, point.x + 1);
    return true;
}

bool PixelTarget::FloodFill(const State& state, tagPOINT point, COLORREF color, uint32_t type) {
    const Bitmap& pixels = *m_pixels;
    const tagRECT box = VisibleBox(state, pixels);
    const auto visible = [&](int32_t x, int32_t y) {
        if (!state.clip)
            return true;
        const std::span<const int32_t> edges = state.clip->area.Row(y);
        return (std::ranges::upper_bound(edges, x) - edges.begin()) % 2 == 1;
    };
    if (!PtInRect(box, point) || !visible(point.x, point.y))
        return false;

    // Pixels are told apart by their values, as they would be drawn in the colour.
    const uint32_t value = pixels.NearestValue(SwapRedAndBlue(color));
    const bool surface = type == FLOODFILLSURFACE;
    const int32_t width = box.right - box.left;
    // A bit for each pixel, so that the marks take no more room than a monochrome bitmap.
    std::vector<bool> reached(static_cast<size_t>(width) * (box.bottom - box.top));
    const auto at = [&](int32_t x, int32_t y) { return static_cast<size_t>(y - box.top) * width + (x - box.left); };
    const auto fillable = [&](int32_t x, int32_t y) {
        return !reached[at(x, y)] && ((pixels.Get(x, y) & kWhiteRgb) == value) == surface && visible(x, y);
    };
    if (!fillable(point.x, point.y))
        return false;

    // Each seed grows into the run of its row, whose rows above and below seed more. A run is painted at once: its
    // pixels are marked, so their new values are never looked at.
    const bool paints = state.brush->record.lbStyle != BS_NULL;
    Painter painter(state, *m_pixels, Ink(state, *m_pixels), R2_COPYPEN);
    std::vector<tagPOINT> seeds{point};
    while (!seeds.empty()) {
        const tagPOINT seed = seeds.back();
        seeds.pop_back();
        if (!fillable(seed.x, seed.y))
            continue;
        int32_t left = seed.x, right = seed.x + 1;
        while (left > box.left && fillable(left - 1, seed.y))
            --left;
        while (right < box.right && fillable(right, seed.y))
            ++right;
        for (int32_t x = left; x < right; ++x)
            reached[at(x, seed.y)] = true;
        if (paints)
            painter.Span(seed.y, left, right);
        for (const int32_t y : {seed.y - 1, seed.y + 1}) {
            if (y < box.top || y >= box.bottom)
                continue;
            // One seed for each stretch of fillable pixels next to the run.
            for (int32_t x = left; x < right; ++x) {
                if (fillable(x, y) && (x == left || !fillable(x - 1, y)))
                    seeds.push_back({x, y});
            }
        }
    }
    return true;
}

}  // namespace vek::dc
