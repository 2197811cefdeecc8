// Text on the raster ports.
//
// Characters in one colour become a coverage mask, which the font manager renders straight onto the pixel grid. Those
// with any other fill, and very large ones, come back as poly-curves; those too small to read become bars.
#include "backend/rip/common_glue.h"
#include "port/text_state.h"
#include "vekgfx/fill/text_shapes.h"
#include "vekplatform/curve/shapes.h"
#include "vekplatform/font/text_coverage.h"
#include "vekplatform/host/scope_exit.h"
#include "vekplatform/raster/image.h"

using namespace VekGfx;
using Hint = UDITEXTINFO::Hint;

UDI_RC CRIPCommonGlue::OnBeginTextObject(const UDITEXTINFO* info) {
    // Without `info` the hint stays as it was. `OnEndTextObject` sets it back to none, so one
    // object's hint does not reach the next.
    if (info)
        m_text->hint = info->renderingHint;
    return UDIRC_OK;
}

UDI_RC CRIPCommonGlue::OnEndTextObject() {
    m_text->hint = Hint::None;
    return UDIRC_OK;
}

UDI_RC CRIPCommonGlue::OnBeginTextGroup(const UDI_TEXTGROUP& group) {
    m_text->BeginGroup(group);
    return UDIRC_OK;
}

UDI_RC CRIPCommonGlue::OnEndTextGroup() {
    // The hatch has to be drawn before `EndGroup`, while the box and attributes of the group are
    // still there.
    if (!TamMath::IsEmpty(m_text->box))
        DrawOverlayHatch(m_text->Attributes(), VekCrv::BuildRectangle(m_text->box));
    m_text->EndGroup();
    return UDIRC_OK;
}

UDI_RC CRIPCommonGlue::OnSetTextStyle(const UDI_TEXTSTYLE& style) {
    return m_text->SetStyle(style);
}

UDI_RC CRIPCommonGlue::OnDrawChars(const UDI_DRAWCHARS& run) {
    TextState& text = *m_text;
    // A run with nothing to paint succeeds, and this is checked before the font, so a missing font
    // is an error only for text that would be drawn.
    const TOV_FILL* fill = text.FillOf(run);
    if (!fill)
        return UDIRC_OK;
    if (!text.font)
        return UDIRC_FAILED;
    const tagRECT bounds = text.BoundsOf(run);
    const tagRECT visible = PaintedPixels(bounds);
    if (RIPIsRRectEmpty(visible))
        return UDIRC_OK;

    // This is written to the shared text state, so it holds for later runs of the object too. A
    // hint that was given explicitly is left alone.
    if (!m_params.antiAliasing && text.hint == Hint::None)
        text.hint = Hint::NoAntiAliasing;
    IUDI& port = *GetBottomPort();
    if (CTEXTIsTextTooSmall(&port, &text.style, text.matrix, m_params.greekingThreshold))
        return text.DrawAsBars(port, run, TextBarColor());

    if (fill->GetType() == TovFillType::Uniform && !UDIShouldConvertTextToCurves(&port, text.style.size, text.matrix)) {
        // Rows count upwards here, so the ink box has its first row in `top`.
        const tagRECT ink =
            vek::GetTextDeviceBox(text.font.get(), run.characters, run.positions, RIPGetLogToDevMatrix(&m_state));
        // Swapping puts the first row into `bottom`, as in `visible`. An ink box with `top` 20 and
        // `bottom` 32 becomes `bottom` 20 and `top` 32, so unless it is cut further the mask
        // starts at device row 20.
        const tagRECT pixels = vek::RRectOverlap(visible, TamMath::SwapTopAndBottom(ink));
        if (ink == tagRECT{} || RIPIsRRectEmpty(pixels))
            return UDIRC_OK;
        // If no mask can be made, the run is not lost: control falls through to the curves below.
        if (const vek::RasterPtr mask = RenderTextMask(run, pixels))
            return PaintTextMask(*mask, pixels, *fill);
    }
    return text.DrawAsCurves(port, run, TamMath::IsEmpty(text.box) ? bounds : text.box);
}

bool CRIPCommonGlue::SmoothsText() const {
    return m_params.antiAliasing && m_text->hint != Hint::NoAntiAliasing;
}

vek::RasterPtr CRIPCommonGlue::RenderTextMask(const UDI_DRAWCHARS& run, const tagRECT& pixels) const {
    vek::RasterPtr mask = CreateImage(kRasterCoverage, {vek::RRectWidth(pixels), vek::RRectHeight(pixels)});
    if (!mask)
        return nullptr;
    // `ColorMask` asks for smooth edges even when the port does not smooth. The switch belongs to
    // the font manager, not to this port, so the guard puts the earlier setting back on success
    // and failure alike.
    const bool wasSmooth = CFMEnableAntiAliasing(m_text->hint == Hint::ColorMask || SmoothsText());
    const vek::ScopeExit restore([wasSmooth] { CFMEnableAntiAliasing(wasSmooth); });

    // The text is mapped to the device first and then shifted so that the corner of `pixels`
    // becomes the mask's origin. With `pixels.left` 10 and `pixels.bottom` 20, device pixel (10,
    // 20) lands on (0, 0).
    const MATRIX toMask =
        TamMath::ConstructTranslationMatrix(-pixels.left, -pixels.bottom) * RIPGetLogToDevMatrix(&m_state);
    // Only a view of the mask's bytes: the text is rendered straight into `mask`, which must stay
    // alive meanwhile.
    const vek::CoveragePixels coverage{vek::RasterBytes(mask.get()), RIPGetWidth(mask.get()), RIPGetHeight(mask.get()),
                                       static_cast<size_t>(RIPGetBytesPerLine(mask.get()))};
    if (!vek::AddTextCoverage(m_text->font.get(), run.characters, run.positions, toMask, coverage))
        return nullptr;
    return mask;
}
