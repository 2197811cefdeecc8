// Brushes, fills and plain text for the ports that draw on a device context.
#include "vekgfx/core/device_drawing.h"

#include "vekgfx/core/fill.h"
#include "vekplatform/color/convert.h"
#include "vekplatform/dc/bitmap.h"
#include "vekplatform/dc/cgi.h"
#include "vekplatform/font/text_output.h"

namespace {

constexpr COLORREF kPostScriptTextColor = 0xDCDCDC;

}  // namespace

// The bitmap is needed only while the brush is made, since a GDI pattern brush does not depend on
// it afterwards. The caller owns the brush returned.
HBRUSH TOVLoadPatternBrush(uint16_t id) {
    const vek::OwnedGdi<HBITMAP> bitmap(LoadBitmapW(id));
    return CreatePatternBrush(bitmap.get());
}

// Loads the pattern only when there is no brush yet, so a caller that stores the result and passes
// it in again pays for one load.
HBRUSH TOVLoadPostscriptBrush(HBRUSH existing) {
    return existing ? existing : TOVLoadPatternBrush(kPatternPostScript);
}

bool TOVBrushFill(__CGIDC* dc, HBRUSH brush, const VekCrv::Polycurve& flattened) {
    const vek::ScopedSelection brushSelection(vek::HandleOf(dc), brush);
    // With the null pen the polygons get no outline, which would otherwise widen the shape by the
    // pen's line.
    const vek::ScopedSelection penSelection(vek::HandleOf(dc), CgiGetStockPen(NULL_PEN));
    // Without the brush selected, the polygons would be painted with whatever brush the context
    // held before, so nothing is drawn.
    return brushSelection.selected() && CgiClippedPolyPolygon(dc, flattened);
}

int TOVSimpleText(__CGIDC* /*dc*/, _RDISPLAY* /*display*/, HACCFONT font, const CGlbChar* text, uint32_t count,
                  const tagPOINT* positions, const TOV_FILL* fill, const ColorSystem::ColorContext& context) {
    if (count == 0 || !text || !positions || !fill)
        return 0;
    const auto draw = [&](COLORREF color) {
        return CFMOutputTextTrans(font, {text, count}, {positions, count}, color);
    };
    switch (fill->GetType()) {
        case TovFillType::Uniform:
            return draw(WClrConvert::ConvertColorSpecToCOLORREF(fill->GetUniform().color, context));
        // A PostScript fill gives no colour to convert here, so the text gets a fixed light grey,
        // 220 in each channel.
        case TovFillType::PostScript: return draw(kPostScriptTextColor);
        default: return 0;
    }
}

int TOVSimpleText(TOV_GRAPHICSTATE* /*state*/, HACCFONT font, const CGlbChar* text, uint32_t count,
                  const tagPOINT* positions, const TOV_FILL* fill, const ColorSystem::ColorContext& context) {
    // The two nulls are harmless because the other overload uses neither argument.
    return TOVSimpleText(nullptr, nullptr, font, text, count, positions, fill, context);
}
