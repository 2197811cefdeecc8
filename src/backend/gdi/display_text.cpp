// The display port's text: device text where the fill allows, glyph outlines through the port where not, bars when
// too small to read. A fountain shows through a bitmap on screens, and elsewhere by exclusive-or around black glyphs.
#include <algorithm>

#include "backend/gdi/display_glue.h"
#include "vekgfx/core/device_drawing.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/text.h"
#include "vekgfx/fill/text_shapes.h"
#include "vekplatform/dc/cgi.h"
#include "vekplatform/dc/raster_display.h"
#include "vekplatform/font/text_output.h"
#include "vekplatform/math/rect.h"
#include "vekplatform/math/rounding.h"

namespace {

// Draws text in groups: a group opens, styles are set, runs of characters are drawn, and the group
// ends. The first style that finds a fill or outline settles the paint for the whole group; later
// styles change the font and matrix, and may switch the text to curves. Each run then becomes
// bars, device text or glyph curves, depending on its size and on that paint. A fountain is either
// prepared as a bitmap or painted once before the glyphs and once more at the end, so the group
// must be ended for the picture to be right.
bool HasOwnOutline(const TOV_OUTLINE* outline) {
    return outline && outline->GetType() != kOutlineNone;
}

}  // namespace

UDI_RC CDisplayGlue::OnBeginTextGroup(const UDI_TEXTGROUP& group) {
    // The attributes are held in m_textAttributes because later messages of the group read them
    // through m_textBundle, after this call has returned.
    m_textBundle = m_textAttributes.emplace(group.attrib).get();
    m_groupMatrix = group.matrix ? *group.matrix : MATRIX();
    m_textMatrix = m_groupMatrix;
    // Without a box the rectangle is empty, and OnSetTextStyle then leaves it unwidened.
    m_textRect = group.bbox ? *group.bbox : tagRECT{};
    m_fillBitmap.reset();
    // Two null pointers mean that the paint is not chosen yet; OnSetTextStyle tests for exactly
    // that.
    m_textFill = nullptr;
    m_textOutline = nullptr;
    return UDIRC_OK;
}

UDI_RC CDisplayGlue::OnSetTextStyle(const UDI_TEXTSTYLE& style) {
    const int technology = CgiGetDeviceCaps(m_dc, TECHNOLOGY);
    // Once either pointer is set this block is passed over, so the rectangle is not widened again
    // and a fountain is not painted a second time too early.
    if (!m_textFill && !m_textOutline) {
        if (technology == DT_RASDISPLAY) {
            tagRECT device = m_textRect;
            CgiLPtoDP(m_dc, device);
            if (device.right != device.left && device.bottom != device.top) {
                const auto out = [](int32_t edge, int32_t by) { return vek::Saturate(int64_t{edge} + by); };
                // Two pixels are added on each side, after sorting the edges because an axis may
                // run backwards: 100 and 50 become 48 and 102. Saturation keeps edges near the
                // 32-bit limits from wrapping.
                device = {out(std::min(device.left, device.right), -2), out(std::min(device.top, device.bottom), -2),
                          out(std::max(device.left, device.right), 2), out(std::max(device.top, device.bottom), 2)};
                tagRECT logical = device;
                CgiDPtoLP(m_dc, logical);
                m_textRect = TamMath::Upward(logical);
            }
        }
        if (const TOV_FILL* fill = m_textBundle.GetPrimaryFill()) {
            m_textFill = fill;
            const TOV_URL* url = style.attrib ? style.attrib->FillOverride() : nullptr;
            const TOV_OUTLINE* styleOutline = SimpleOutlineOrNull(style.attrib);
            // The replacement colour is tested before the fill type, so a recoloured fountain
            // needs neither bitmap nor exclusive-or. It is kept in a member because m_textFill
            // points at it through all later runs.
            if (url && url->fillColor) {
                m_overrideTextFill = TOV_FILL(*url->fillColor);
                m_textFill = &m_overrideTextFill;
            } else if (fill->GetType() == TovFillType::Fountain) {
                if (technology == DT_RASDISPLAY && !HasOwnOutline(styleOutline)) {
                    tagRECT rect = m_textRect;
                    // GetFillBitmap cuts the rectangle down to the visible part, and m_textRect
                    // must take over that result so that bitmap and rectangle cover the same
                    // pixels.
                    m_fillBitmap = GetFillBitmap(rect, *fill);
                    m_textRect = rect;
                } else {
                    // First of two equal passes. With background 0xC0 and fountain 0x35 the first
                    // leaves 0xF5 and the second gives 0xC0 back; a black glyph drawn in between
                    // turns 0 into 0x35. Rectangle and fill must therefore stay the same until
                    // OnEndTextGroup.
                    m_exoticPending = true;
                    m_exoticFill = *fill;
                    m_textFill = &m_portFill;
                    m_scratch.Clear();
                    ExoticFill(true, m_textRect, m_exoticFill, false, 0, nullptr);
                }
            }
        } else {
            // The outline is used as the text's paint only when the group has no fill.
            m_textOutline = m_textBundle.GetPrimaryOutline();
        }
    }
    // Device text cannot carry an outline of its own as well as a fill. The flag holds until the
    // group ends, so later styles in it are drawn as curves too.
    if (m_textFill && HasOwnOutline(SimpleOutlineOrNull(style.attrib)))
        m_state->renderTextAsCurves = 1;

    m_fontInfo = {style.fontId, style.fontStyle, style.size, style.angle};
    m_font.reset();
    // Built from the group's matrix each time, so one style's transform does not pile up on the
    // next.
    m_textMatrix = m_groupMatrix * style.styleMatrix;
    const vek::FontAxes axes = CFMAxesVector2Map(style.variations);
    m_font = vek::OpenFont(technology == DT_CHARSTREAM ? nullptr : m_dc, m_fontInfo, &m_textMatrix, axes);
    return UDIRC_OK;
}

UDI_RC CDisplayGlue::OnDrawChars(const UDI_DRAWCHARS& run) {
    // The shorter list decides, so neither is read past its end.
    const uint32_t count = static_cast<uint32_t>(std::min(run.characters.size(), run.positions.size()));
    if (count == 0)
        return UDIRC_OK;
    // The size test comes before the choice of device text or curves, so tiny outlined text
    // becomes bars as well.
    if (CTEXTIsTextTooSmall(GetBottomPort(), &m_fontInfo, m_textMatrix, m_state->greekingThreshold)) {
        CTEXTRenderCharsAsBars(GetBottomPort(), m_font.get(), &m_fontInfo, run.characters.data(), count,
                               run.positions.data(), m_textMatrix, &m_textBundle);
        return UDIRC_OK;
    }
    const bool outlined = TOVOutlineDraws(m_textOutline);
    if (!outlined && !m_state->renderTextAsCurves) {
        const std::span characters(run.characters.data(), count);
        const std::span positions(run.positions.data(), count);
        // The bitmap goes first because m_textFill is still the fountain then. A fill that fits
        // neither branch draws nothing here, and the call still succeeds.
        if (m_fillBitmap)
            CFMOutputTextTransEx(m_font.get(), characters, positions, m_textRect, *m_fillBitmap);
        else if (m_textFill &&
                 (m_textFill->GetType() == TovFillType::Uniform || m_textFill->GetType() == TovFillType::PostScript))
            TOVSimpleText(m_state, m_font.get(), run.characters.data(), count, run.positions.data(), m_textFill,
                          GetColorContext());
        return UDIRC_OK;
    }
    // The glyph curves need the paint chosen for the group, such as a replacement colour, and not
    // the bundle's own; a separate bundle leaves the group's unchanged.
    DISPATTRIB bundle(m_textBundle);
    bundle.SetPrimaryFill(m_textFill);
    bundle.SetPrimaryOutline(m_textOutline);
    CTEXTRenderCharsAsPolyCurves(GetBottomPort(), m_font.get(), &m_fontInfo, run.characters.data(), count,
                                 run.positions.data(), m_textMatrix, m_fontInfo.angle, &bundle, &m_textRect);
    return UDIRC_OK;
}

UDI_RC CDisplayGlue::OnEndTextGroup() {
    if (m_exoticPending) {
        m_scratch.Clear();
        // Second pass of the exclusive-or, with the same arguments as the first. It must run
        // before the fill is cleared and before any hatch is laid over the text.
        ExoticFill(true, m_textRect, m_exoticFill, false, 0, nullptr);
        m_exoticPending = false;
        m_exoticFill.Clear();
    }
    m_state->renderTextAsCurves = 0;
    m_fillBitmap.reset();
    m_font.reset();

    const TOV_OVERLAYHATCH* overlay = m_textBundle.OutlineOverride();
    const TOV_URL* url = m_textBundle.FillOverride();
    // The overlay wins over the override, as for shapes, but the hatch covers the whole text
    // rectangle and does not follow the glyphs.
    if (overlay && !overlay->color.IsInvalid())
        PolyCurveHatchFill(nullptr, nullptr, 0, overlay->color, false, &m_textRect, nullptr, false);
    else if (url && url->hatchColor)
        PolyCurveHatchFill(nullptr, nullptr, 0, *url->hatchColor, false, &m_textRect, nullptr, false);
    m_textFill = nullptr;
    m_textOutline = nullptr;
    return UDIRC_OK;
}

// Paints the fill into an off-screen bitmap for the visible part of the rectangle and returns a
// copy. On success rect becomes that part in document units; on null it is unchanged.
std::shared_ptr<vek::PaintBitmap> CDisplayGlue::GetFillBitmap(tagRECT& rect, const TOV_FILL& fill) {
    const vek::OwnedCgiDC memory(CgiCreateCompatibleDC(m_dc));
    if (!memory)
        return nullptr;
    // With the same mapping as the target, ExoticFill can go on working in document units.
    CgiCopyCoordinateSystem(memory.get(), m_dc);
    // Both in device pixels: the clip box comes in document units.
    tagRECT clip{};
    CgiGetClipBox(m_dc, clip);
    CgiLPtoDP(m_dc, clip);
    tagRECT area = rect;
    CgiLPtoDP(m_dc, area);
    // Intersects the two boxes with their edges sorted: 10 to 90 against a clip of 50 to 200
    // leaves 50 to 90, a bitmap 40 pixels wide.
    area = {std::max(std::min(area.left, area.right), std::min(clip.left, clip.right)),
            std::max(std::min(area.top, area.bottom), std::min(clip.top, clip.bottom)),
            std::min(std::max(area.left, area.right), std::max(clip.left, clip.right)),
            std::min(std::max(area.top, area.bottom), std::max(clip.top, clip.bottom))};
    if (area.left >= area.right || area.top >= area.bottom)
        return nullptr;
    // Moves the visible corner to the bitmap's origin; in that example device column 50 lands in
    // column 0.
    CgiOffsetViewportOrg(memory.get(), -area.left, -area.top);
    // Made to match m_dc, because a new memory context holds a monochrome bitmap and would yield
    // another one.
    const vek::OwnedGdi<HBITMAP> bitmap(
        CgiCreateCompatibleBitmap(m_dc, area.right - area.left, area.bottom - area.top));
    if (!bitmap)
        return nullptr;
    const HBITMAP displaced = CgiSelectBitmap(memory.get(), bitmap.get());
    __CGIDC* own = m_state->dc;
    // Sends the painting to the memory context. Nothing may return before the old one is put back,
    // or later drawing would go to a context that no longer exists.
    m_state->dc = memory.get();
    m_scratch.Clear();
    // Gets the full rectangle, not the visible part, so the fountain keeps its spread when
    // clipped. For that reason rect is overwritten only afterwards.
    ExoticFill(true, rect, fill, true, 0, nullptr);
    m_state->dc = own;
    tagRECT logical = area;
    CgiDPtoLP(m_dc, logical);
    rect = logical;
    std::shared_ptr<vek::PaintBitmap> copy = vek::CopyToPaintBitmap(memory->handle);
    // The bitmap has to leave the context before the owners release it, as a selected bitmap
    // cannot be deleted.
    CgiSelectBitmap(memory.get(), displaced);
    return copy;
}
