// The display port's fills: brushes for uniform fills, fountains by bitmap, and stand-in patterns in draft.
#include <cstdlib>
#include <memory>

#include "backend/gdi/clip_regions.h"
#include "backend/gdi/display_glue.h"
#include "vekgfx/core/device_drawing.h"
#include "vekgfx/core/fill/fountain.h"
#include "vekgfx/fill/fountain_dc.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/dc/cgi.h"
#include "vekplatform/dc/region.h"
#include "vekplatform/math/rounding.h"

namespace {

/// The pattern that stands for a fill kind, and whether its colours come from the fill; 0 for none.
uint16_t DraftPattern(TovFillType type) {
    // Uniform fills also end in the default, but PolyPolygonDraft paints those before it asks for
    // a pattern.
    switch (type) {
        case TovFillType::Fountain: return kPatternFountain;
        case TovFillType::PostScript: return kPatternPostScript;
        case TovFillType::MonoBitmap:
        case TovFillType::MonoBitmapFixed: return kPatternMonoBitmap;
        case TovFillType::ColorBitmap: return kPatternColorBitmap;
        case TovFillType::Vector: return kPatternVector;
        case TovFillType::Texture: return kPatternTexture;
        case TovFillType::Hatch: return kPatternHatch;
        default: return 0;
    }
}

}  // namespace

// Flattens the path and then paints by fill kind: a brush for uniform fills, a clipped bitmap for
// most fountains, and a pattern for PostScript. Draft mode hands every kind to PolyPolygonDraft.
UDI_RC CDisplayGlue::PolyCurveFill(const tagPOINT* points, const NODETYPE* types, uint32_t count, const TOV_FILL* fill,
                                   const tagRECT* box) {
    // While a fountain waits for the second pass over a text group, whatever is drawn takes the text's black.
    if (m_exoticPending && m_textFill)
        fill = m_textFill;
    // Nothing to paint counts as success; fewer than three points enclose no area.
    if (!fill || fill->IsNone() || count < 3)
        return UDIRC_OK;
    const VekCrv::Polycurve& flattened = Flatten({points, types, count}, true);
    if (flattened.empty())
        return UDIRC_FAILED;
    // The points' box, control points included: it sizes the stand-in test and lays out an unboxed fountain.
    const tagRECT loose = VekCrv::GetLooseBBox(std::span(points, count));
    if (IsDraft())
        return PolyPolygonDraft(*fill, loose, flattened);

    switch (fill->GetType()) {
        case TovFillType::Uniform: {
            // This brush is made for one fill and deleted below, unlike those from PatternBrush,
            // which are not deleted here.
            const HBRUSH brush = CreateColorBrush(fill->GetUniform().color);
            if (!brush)
                return UDIRC_FAILED;
            const bool drawn = TOVBrushFill(m_dc, brush, flattened);
            CgiDeleteBrush(brush);
            return drawn ? UDIRC_OK : UDIRC_FAILED;
        }
        case TovFillType::Fountain: {
            // The difference is taken in 64 bits, where it cannot overflow, and then clamped to
            // 32. Height is top minus bottom, as logical y grows upwards.
            const int32_t wide = vek::Saturate(int64_t{loose.right} - loose.left);
            const int32_t high = vek::Saturate(int64_t{loose.top} - loose.bottom);
            const int64_t across = std::abs(int64_t{CgiGetWidthDP(m_dc, wide)} + 1);
            const int64_t down = std::abs(int64_t{CgiGetHeightDP(m_dc, high)} + 1);
            if (across < 10 && down < 10 && across * down < 10)
                return PolyPolygonDraft(*fill, loose, flattened);
            // The caller's box sets where the fountain runs, which may differ from the bounds of
            // this path.
            const tagRECT& layout = box ? *box : loose;
            if (flattened.GetSubPaths(2).size() <= 1) {
                if (VekGfx::gdi::GDI_CLIP_DATA* saved = AddClippingToDC(flattened)) {
                    tagRECT clip{};
                    // 1 is GDI's NULLREGION: nothing of the shape is visible, so the costly
                    // rendering is skipped.
                    if (CgiGetClipBox(m_dc, clip) != 1)
                        ExoticFill(false, layout, *fill, true, 0, nullptr);
                    // The clip must come off whether or not anything was drawn, or it would cut
                    // later drawing too.
                    RemoveLastClippingFromDC(saved);
                    return UDIRC_OK;
                }
            }
            ExoticFill(false, layout, *fill, false, 0, nullptr);
            return UDIRC_OK;
        }
        // PostScript fills show their pattern outside draft mode as well.
        case TovFillType::PostScript: {
            const HBRUSH brush = PatternBrush(kPatternPostScript);
            return brush && TOVBrushFill(m_dc, brush, flattened) ? UDIRC_OK : UDIRC_FAILED;
        }
        default: return UDIRC_OK;
    }
}

UDI_RC CDisplayGlue::PolyPolygonDraft(const TOV_FILL& fill, const tagRECT& /*box*/,
                                      const VekCrv::Polycurve& flattened) {
    if (fill.GetType() == TovFillType::Uniform) {
        const HBRUSH brush = CreateColorBrush(fill.GetUniform().color);
        if (!brush)
            return UDIRC_FAILED;
        const bool drawn = TOVBrushFill(m_dc, brush, flattened);
        CgiDeleteBrush(brush);
        return drawn ? UDIRC_OK : UDIRC_FAILED;
    }
    // Kinds without a pattern are left undrawn and count as success, and so is a pattern whose
    // brush cannot be had.
    const uint16_t pattern = DraftPattern(fill.GetType());
    if (pattern == 0)
        return UDIRC_OK;
    const HBRUSH brush = PatternBrush(pattern);
    if (!brush)
        return UDIRC_OK;

    // The two pointers are set together or not at all, so testing `foreground` answers for both.
    const CLR_COLORSPEC* foreground = nullptr;
    const CLR_COLORSPEC* background = nullptr;
    if (fill.IsMonoBitmap()) {
        foreground = &fill.GetMonoBitmap().foreground;
        background = &fill.GetMonoBitmap().background;
    } else if (fill.GetType() == TovFillType::Fountain && fill.GetFountain().GetNumColors() > 0) {
        foreground = &fill.GetFountain().GetFirstColor().color;
        background = &fill.GetFountain().GetLastColor().color;
    }
    COLORREF text = 0;
    COLORREF back = 0;
    // GDI paints a monochrome pattern with the context's text and background colours, so they are
    // set before the fill. The old ones are kept to be put back after it.
    if (foreground) {
        text = CgiSetTextColor(m_dc, ToColorRef(*foreground));
        back = CgiSetBkColor(m_dc, ToColorRef(*background));
    }
    const bool drawn = TOVBrushFill(m_dc, brush, flattened);
    if (foreground) {
        CgiSetTextColor(m_dc, text);
        CgiSetBkColor(m_dc, back);
    }
    return drawn ? UDIRC_OK : UDIRC_FAILED;
}

UDI_RC CDisplayGlue::RectFill(const tagRECT& rect, const CLR_COLORSPEC& color) {
    // The width of one device pixel in logical units.
    const int32_t pixel = CgiGetWidthLP(m_dc, 1);
    const HBRUSH brush = CreateColorBrush(color);
    if (!brush)
        return UDIRC_FAILED;
    const HPEN pen = CgiSelectPen(m_dc, CgiGetStockPen(NULL_PEN));
    const HBRUSH displaced = CgiSelectBrush(m_dc, brush);
    // Without a pen GDI leaves out the last column and row, so the rectangle grows by a pixel to
    // the right and downwards. At 10 units to a pixel, right 100 becomes 110 and bottom 0 becomes
    // -10.
    const bool drawn = CgiRectangle(m_dc, rect.left, rect.top, rect.right + pixel, rect.bottom - pixel);
    CgiSelectBrush(m_dc, displaced);
    CgiSelectPen(m_dc, pen);
    CgiDeleteBrush(brush);
    return drawn ? UDIRC_OK : UDIRC_FAILED;
}

// Hatches one of three outlines: the path itself, a rectangle or ellipse given by `shapeRect` when
// there are no points, or else a plain box.
UDI_RC CDisplayGlue::PolyCurveHatchFill(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                                        const CLR_COLORSPEC& color, bool followShape, const tagRECT* box,
                                        const tagRECT* shapeRect, bool ellipse) {
    const int32_t pixel = CgiGetWidthLP(m_dc, 1);
    const HBRUSH brush = CreateHatchBrush(HS_DIAGCROSS, ToColorRef(color));
    if (!brush)
        return UDIRC_FAILED;
    const HPEN pen = CgiSelectPen(m_dc, CgiGetStockPen(NULL_PEN));
    const HBRUSH displaced = CgiSelectBrush(m_dc, brush);
    // The gaps between the hatch lines then let through what lies beneath.
    const int mode = CgiSetBkMode(m_dc, TRANSPARENT);

    bool drawn = false;
    if (followShape && points && types && count > 0) {
        const VekCrv::Polycurve& flattened = Flatten({points, types, count}, true);
        // A path that flattens to nothing is a failure here; it does not fall back to the box.
        drawn = !flattened.empty() && CgiClippedPolyPolygon(m_dc, flattened.view());
    } else if (followShape && !points && shapeRect) {
        // The shape is drawn at its exact corners, without the extra pixel that the box gets
        // below.
        const tagRECT& r = *shapeRect;
        drawn = ellipse ? CgiEllipse(m_dc, r.left, r.top, r.right, r.bottom)
                        : CgiRectangle(m_dc, r.left, r.top, r.right, r.bottom);
    } else {
        // A given box goes before the bounds of the points.
        tagRECT r{};
        if (box)
            r = *box;
        else if (points && count > 0)
            r = VekCrv::GetLooseBBox(std::span(points, count));
        drawn = CgiRectangle(m_dc, r.left, r.top, r.right + pixel, r.bottom - pixel);
    }

    CgiSetBkMode(m_dc, mode);
    CgiSelectBrush(m_dc, displaced);
    CgiSelectPen(m_dc, pen);
    CgiDeleteBrush(brush);
    return drawn ? UDIRC_OK : UDIRC_FAILED;
}

// PolyCurveFill passes `clipped` as true only when it has put the shape's clip on the context.
int CDisplayGlue::ExoticFill(bool singlePass, const tagRECT& box, const TOV_FILL& fill, bool clipped, int /*unused*/,
                             int* handled) {
    // Set before the kind is looked at, so a fill that is no fountain also counts as handled, with
    // 0 returned and nothing drawn.
    if (handled)
        *handled = 1;
    if (fill.GetType() != TovFillType::Fountain)
        return 0;
    return RenderFountainFillToDC(m_state, m_scratch, &box, &fill.GetFountain(), clipped, singlePass,
                                  GetColorContext());
}
