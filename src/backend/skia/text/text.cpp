// Text on the Skia port.
//
// Characters in one colour become a coverage mask, which the font manager renders straight onto the pixel grid. Those
// with any other fill, and very large ones, come back as poly-curves; those too small to read become bars.
#include "vekgfx/core/payload/text.h"

#include "backend/skia/paint/colors.h"
#include "backend/skia/skia_glue.h"
#include "include/core/SkBitmap.h"
#include "include/core/SkCanvas.h"
#include "include/core/SkImage.h"
#include "include/core/SkShader.h"
#include "port/editor_marks.h"
#include "port/text_state.h"
#include "vekgfx/fill/text_shapes.h"
#include "vekgfx/skia/glyph_record.h"
#include "vekplatform/dc/skia_utility.h"
#include "vekplatform/font/text_coverage.h"
#include "vekplatform/host/scope_exit.h"

using namespace VekGfx;
using Hint = UDITEXTINFO::Hint;

namespace {

/// How far beyond its stated box text may still leave ink.
constexpr double kMarginPixels = 2;

}  // namespace

// Deletion needs the complete type, which is known here; users of the deleter can do with a
// declaration of TextState.
void skia::TextStateDeleter::operator()(TextState* state) const {
    delete state;
}

// The state is made at the first text message, so a port that never draws text carries none.
TextState& CSkiaGlue::Text() {
    if (!m_text)
        m_text.reset(new TextState);
    return *m_text;
}

// Without an info record the hint stays as it was.
UDI_RC CSkiaGlue::OnBeginTextObject(const UDITEXTINFO* info) {
    if (info)
        Text().hint = info->renderingHint;
    return UDIRC_OK;
}

UDI_RC CSkiaGlue::OnEndTextObject() {
    Text().hint = Hint::None;
    return UDIRC_OK;
}

UDI_RC CSkiaGlue::OnBeginTextGroup(const UDI_TEXTGROUP& group) {
    Text().BeginGroup(group);
    return UDIRC_OK;
}

// The hatch waits until the group ends, so that it lies over all the characters and is painted
// once over their joint box. EndGroup must come last, since the attributes and the box are read
// before it.
UDI_RC CSkiaGlue::OnEndTextGroup() {
    TextState& text = Text();
    const TOV_OVERLAYHATCH hatch = FindOverlayHatch(text.Attributes());
    if (!hatch.color.IsInvalid() && !TamMath::IsEmpty(text.overlayBox))
        PaintSolidOrHatch({}, &text.overlayBox, true, hatch.color);
    text.EndGroup();
    return UDIRC_OK;
}

UDI_RC CSkiaGlue::OnSetTextStyle(const UDI_TEXTSTYLE& style) {
    return Text().SetStyle(style);
}

// Tries the cheapest form first: nothing for invisible text, bars for tiny text, a mask for plain
// colours, and curves for the rest. Text that has nothing to show counts as success.
UDI_RC CSkiaGlue::OnDrawChars(const UDI_DRAWCHARS& run) {
    TextState& text = Text();
    const TOV_FILL* fill = text.FillOf(run);
    if (!fill)
        return UDIRC_OK;
    // This comes after the check of the fill, so a run that would paint nothing succeeds even
    // without a font.
    if (!text.font)
        return UDIRC_FAILED;

    const tagRECT bounds = text.BoundsOf(run);
    if (TamMath::IsEmpty(bounds))
        return UDIRC_OK;
    // The margin is fixed in pixels and so is divided by the scale to get logical units. At half a
    // pixel per unit, 2 pixels become 4 units.
    tagRECT visible = TamMath::Inflated(bounds, vek::Round(kMarginPixels / m_mapping.scaleX),
                                        vek::Round(kMarginPixels / m_mapping.scaleY));
    if (!TamMath::IntersectRect(visible, m_mapping.clipBox))
        return UDIRC_OK;
    if (CTEXTIsTextTooSmall(this, &text.style, text.matrix, m_params->greekingThreshold))
        return text.DrawAsBars(*this, run, CLR_COLORSPEC::MakeREGCOLOR());

    TamMath::UnionRect(text.overlayBox, visible);
    // Fills and transparencies run across the whole group, whatever part of it is being drawn.
    tagRECT layoutBox = TamMath::IsEmpty(text.box) ? bounds : text.box;
    // A mask carries coverage alone and takes a single colour, which rules out other kinds of
    // fill.
    const bool asMask =
        fill->GetType() == TovFillType::Uniform && !UDIShouldConvertTextToCurves(this, text.style.size, text.matrix);
    // False means that nothing has been painted yet, so falling back to curves cannot draw the
    // characters twice.
    if (asMask && DrawCharsAsMask(run, visible, layoutBox))
        return UDIRC_OK;
    return text.DrawAsCurves(*this, run, layoutBox);
}

// Returns true when the run is dealt with, which includes a run with no ink inside the clip, and
// false when the caller has to draw it in another way.
bool CSkiaGlue::DrawCharsAsMask(const UDI_DRAWCHARS& run, const tagRECT& visible, const tagRECT& layoutBox) {
    const SkMatrix toDevice = m_canvas->getLocalToDeviceAs3x3();
    const tagRECT ink = vek::GetTextDeviceBox(Text().font.get(), run.characters, run.positions, m_mapping.logToDev);
    // Rounding outwards keeps the pixels that are only partly covered. The two intersections then
    // limit the mask to pixels that are both inside the clip and inked, so its size does not grow
    // with hidden text.
    SkIRect pixels = toDevice.mapRect(SkiaUtility::CRectToSkRect(visible)).roundOut();
    if (!pixels.intersect(m_canvas->getDeviceClipBounds()) ||
        !pixels.intersect({ink.left, ink.top, ink.right, ink.bottom}))
        return true;
    const sk_sp<SkImage> mask = RenderGlyphMask(run, pixels);
    if (!mask)
        return false;

    const DISPATTRIB* attributes = Text().Attributes();
    if (!attributes)
        return false;
    const DISPATTRIB& bundle = *attributes;
    TransparencyContext context = TransparencyContext::Of(&bundle, layoutBox);
    context.TakeOwnBox();
    SkPaint paint;
    ApplyTransparency(paint, context, nullptr, LensTarget::Fill);
    skia::ColorCoverage(paint, ToSkColor(bundle.GetPrimaryFill()->GetUniform().color));

    // Skia moves the shader of a mask along with the mask, so both are put in the mask's own space.
    const SkPoint corner = SkPoint::Make(static_cast<float>(pixels.x()), static_cast<float>(pixels.y()));
    // The shader's coordinates go to the device first and then into the mask. With the corner at
    // (100, 50), device point (105, 52) is (5, 2) in the mask.
    if (const SkShader* shader = paint.getShader())
        paint.setShader(shader->makeWithLocalMatrix(SkMatrix::Translate(-corner) * toDevice));
    const SkAutoCanvasRestore restore(m_canvas, true);
    // The glyphs were already transformed when the mask was rendered, so the canvas matrix is
    // replaced rather than extended. Only a shift by whole pixels remains, and mask pixels fall
    // exactly on device pixels.
    m_canvas->setMatrix(SkMatrix::Translate(corner));
    m_canvas->drawImage(mask, 0, 0, SkSamplingOptions(), &paint);
    return true;
}

// Makes an image with one byte of coverage per pixel, covering just `pixels` of the device. Null
// when memory or the rendering fails.
sk_sp<SkImage> CSkiaGlue::RenderGlyphMask(const UDI_DRAWCHARS& run, const SkIRect& pixels) {
    SkBitmap mask;
    // The pixels must start at zero, because the text's coverage is added to them.
    if (!mask.tryAllocPixelsFlags(SkImageInfo::MakeA8(pixels.size()), SkBitmap::kZeroPixels_AllocFlag))
        return nullptr;

    // A colour mask is always smoothed, no hint leaves the choice to the port's parameters, and
    // any other hint turns smoothing off.
    const Hint hint = Text().hint;
    const bool wasSmooth =
        CFMEnableAntiAliasing(hint == Hint::ColorMask || (hint == Hint::None && m_params->antiAliasing));
    // The switch belongs to the font manager and outlives this call, so the former setting is put
    // back on every way out, including the failure below.
    const vek::ScopeExit restore([wasSmooth] { CFMEnableAntiAliasing(wasSmooth); });
    // Device pixel (pixels.x(), pixels.y()) becomes the mask's pixel (0, 0).
    const MATRIX toMask = TamMath::ConstructTranslationMatrix(-pixels.x(), -pixels.y()) * m_mapping.logToDev;
    const vek::CoveragePixels coverage{{static_cast<uint8_t*>(mask.getPixels()), mask.computeByteSize()},
                                       mask.width(),
                                       mask.height(),
                                       mask.rowBytes()};
    if (!vek::AddTextCoverage(Text().font.get(), run.characters, run.positions, toMask, coverage))
        return nullptr;
    // With immutable pixels asImage can share them instead of making a copy.
    mask.setImmutable();
    return mask.asImage();
}

UDI_RC CSkiaGlue::OnSimpleText(const UDI_SIMPLETEXT* text) {
    if (!text)
        return UDIRC_OK;
    // Text without recorded glyphs is left to the base class.
    if (!text->glyphRecord)
        return CUDIGlue::OnSimpleText(*text);
    const udi::GlyphRecord& record = *text->glyphRecord;
    if (!record.paint)
        return kResultGlyphPaintMissing;

    const SkAutoCanvasRestore restore(m_canvas, true);
    if (text->matrix)
        m_canvas->concat(SkiaUtility::MATRIXToSkMatrix(*text->matrix));
    // The glyph runs have y pointing down and the port's logical space has it pointing up. As the
    // last change to the matrix, the flip is the first to act on the glyphs, before the text's own
    // matrix.
    m_canvas->scale(1, -1);
    for (const SkiaUtility::GlyphRun& run : record.runs)
        SkiaUtility::DrawGlyphRun(*m_canvas, *record.paint, run, {0, 0});
    return UDIRC_OK;
}
