// Fills, text and single pixels on a bitmap. Pens are in stroke.cpp, blits in blit.cpp.
#include "dc/pixels/pixel_target.h"

#include <utility>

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
        bitmap->handle = handle;
    }
    const auto displaced = std::exchange(m_pixels, std::move(bitmap));
    return displaced ? displaced->handle : nullptr;
}

bool PixelTarget::Draw(const State& state, const Shape& shape) {
    if (shape.fill && state.brush->record.lbStyle != BS_NULL) {
        Painter painter(state, *m_pixels, Ink(state, *m_pixels), state.mixMode);
        m_scanner.Reset(VisibleBox(state, *m_pixels));
        m_scanner.AddPath(shape.path);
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

}  // namespace vek::dc
