// Whether text goes down as text, and its drawing as shapes when it does not.
#include "filter/complex/complex_text.h"

#include <algorithm>
#include <utility>

#include "filter/complex/attributes.h"
#include "filter/payload_copies.h"
#include "port/brackets.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/core/payload/paragraph.h"
#include "vekgfx/core/payload/rich_text.h"
#include "vekgfx/fill/pattern_tiles.h"
#include "vekgfx/fill/text_shapes.h"
#include "vekgfx/image/create.h"
#include "vekplatform/font/font_manager.h"
#include "vekplatform/font/text_coverage.h"
#include "vekplatform/host/environment.h"
#include "vekplatform/raster/bitmap_fill.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/merge_mode.h"
#include "vekplatform/raster/render_state.h"

namespace VekGfx {
namespace {

using namespace complex;

// A style may name no font at all; TakesFont accepts this value at once, so such a style can still
// go down as text.
constexpr int32_t kNoFont = -1;
/// A host's own back end that fills text with tiles by itself.
constexpr UDIPORT_TYPE kPortTypeHostTiledText{20};

// Three refusals in turn: a right-to-left font on a right-to-left window for the listed port
// types, a face that needs curves on a port without special fonts, and a font that forbids
// embedding on a port that embeds. One refusal is enough to turn the rest of the group into
// outlines, through OnSetTextStyle.
bool TakesFont(IUDI& port, int32_t font, FONTSTYLE style) {
    if (font == kNoFont)
        return true;
    if (font >= 0 && PexIsRTLWindow() && CFMIsRTLFont(font)) {
        const UDIPORT_TYPE type = port.GetPortType();
        if (type == UDIPORT_WMFDISPLAY || type == UDIPORT_EMF || type == UDIPORT_ORB)
            return false;
    }
    if (!CanDraw(port, kEffectSpecialFonts)) {
        if (const auto face = CFMCreateICFMFONT(font, style); face && face->NeedsCurves())
            return false;
    }
    return !AskFlag(port, kReqEmbedsFonts) || CFMIsFontEmbeddingAllowed(font, style);
}

bool TakesTextFill(IUDI& port, const TOV_FILL& fill, const MATRIX* matrix) {
    // Tiling is asked before the type, since a tiled fill has needs of its own: the bottom port of
    // the chain must mask text fills, whatever the nearer port can draw.
    if (fill.GetTOVTiling())
        return CanDraw(port, kEffectPatternedText) && CanDraw(port, fill) &&
               AskFlag(*port.GetBottomPort(), kReqMasksTextFills);
    switch (fill.GetType()) {
        case TovFillType::Uniform: return CanDraw(port, kEffectFilledText, matrix) || CanDraw(port, kEffectStyledText);
        case TovFillType::Fountain: return CanDraw(port, kEffectPatternedText) && CanDraw(port, fill);
        case TovFillType::PostScript: return CanDraw(port, fill);
        // A hatch is accepted here too, but NeedsGlyphShapes then keeps it from going down as
        // group text. Such a group is drawn as shapes without the child being told that shapes
        // replace text.
        default: return true;
    }
}

/// Whether `port` draws text with these attributes, of which any may be null.
bool TakesText(IUDI& port, const TOV_FILL* fill, const TOV_OUTLINE* outline, const TOV_LENS* lens,
               const MATRIX* matrix) {
    const bool outlines = CanDraw(port, kEffectOutlinedText) || CanDraw(port, kEffectStyledText);
    if (!outlines && !CanDraw(port, kEffectFilledText, matrix) && !CanDraw(port, kEffectPatternedText))
        return false;
    // Null attributes pass, so a caller can leave a lens or fill out of the question, as
    // OnSetTextStyle does with the lens.
    if ((lens && !CanDraw(port, kEffectTextLens, lens)) || (fill && !TakesTextFill(port, *fill, matrix)))
        return false;
    return !TOVOutlineDraws(outline) || (outlines && CanDraw(port, *outline));
}

bool TakesText(IUDI& port, const DISPATTRIB* bundle, const MATRIX* matrix) {
    return TakesText(port, SimpleFillOrNull(bundle), SimpleOutlineOrNull(bundle), SimpleLensOrNull(bundle), matrix);
}

/// Fills that a group keeps from most ports, whatever they claim.
bool NeedsGlyphShapes(IUDI& port, const TOV_FILL* fill) {
    if (fill && fill->GetTOVTiling())
        return port.GetPortType() != kPortTypeHostUnscreened && port.GetPortType() != kPortTypeHostTiledText;
    return fill && fill->GetType() == TovFillType::Hatch;
}

/// `paint` itself, or a copy in basic colours when it has DeviceN colours.
template <typename Paint>
Paint* Flattened(Paint* paint, IUDI& port, PayloadCopies& copies) {
    // The pointer comes back unchanged when there is nothing to flatten. Otherwise it comes from
    // `copies`, which therefore has to stay alive until the message has been sent.
    if (!paint || !paint->IsDeviceN())
        return paint;
    return copies.Edited(paint, [&](auto& copy) { copy.FlattenDeviceN(ContextOf(port)); });
}

template <UDIMSG_TYPE Id>
UDI_RC SendFormat(IUDI& filter, const PayloadType<Id>* format) {
    PayloadCopies copies;
    return SendDown<Id>(filter, copies.Edited(format, [&](PayloadType<Id>& copy) {
        copy.fill = Flattened(copy.fill, filter, copies);
        copy.outline = Flattened(copy.outline, filter, copies);
    }));
}

// A group needs its begin message named. For a UDI_TEXTGROUP this plain function wins over the
// template below, which lets SendFlattened call SendText for groups, styles and simple text alike.
UDI_RC SendText(IUDI& port, const UDI_TEXTGROUP& group) {
    return Send<UDIMSG_BEGINTEXTGROUP>(port, group);
}

template <typename Payload>
UDI_RC SendText(IUDI& port, const Payload& payload) {
    return Send(port, payload);
}

}  // namespace

IUDI& ComplexText::Child() {
    return *m_filter.GetChildPort();
}

// The payload is taken by value, so only the local copy is pointed at the edited bundle and the
// caller's message keeps its own.
template <typename Payload>
UDI_RC ComplexText::SendFlattened(Payload payload, const std::optional<TOV_FILL>& tileFill, bool flatten) {
    PayloadCopies copies;
    payload.attrib = copies.Edited(payload.attrib, [&](DISPATTRIB& bundle) {
        const TOV_FILL* fill = bundle.GetPrimaryFill();
        // The tile fill only replaces a fill that is there. A bundle with just an outline must not
        // gain one.
        fill = fill && tileFill ? &*tileFill : fill;
        bundle.SetSimpleFill(flatten ? Flattened(fill, m_filter, copies) : fill);
        if (flatten)
            bundle.SetSimpleOutline(Flattened(bundle.GetPrimaryOutline(), m_filter, copies));
    });
    return SendText(Child(), payload);
}

// Settles one of three courses for the group: as text (m_bTextDown), as shapes announced to the
// child (m_bTextExpanded), or as shapes without a word to the child (neither flag). The later
// handlers act on these flags, so they must be set before a style or run arrives.
UDI_RC ComplexText::OnBeginTextGroup(const UDI_TEXTGROUP& group) {
    // This also drops the tiles of an earlier group. OnDrawChars takes a ready m_rasterState as
    // the sign that the current group has tiles.
    EndImageMode();
    m_state.BeginGroup(group);
    m_tileFill.reset();
    m_bTextTooSmall = m_bGroupSent = false;
    // Uses the matrix that BeginGroup has just stored, so it cannot move above that call.
    m_bTextExpanded = !TakesText(Child(), group.attrib, &m_state.matrix);
    const TOV_FILL* fill = SimpleFillOrNull(group.attrib);
    m_bTextDown = !m_bTextExpanded && !NeedsGlyphShapes(Child(), fill);
    if (m_bTextExpanded) {
        Send<kMsgBeginTextAsShapes>(Child());
        // A tile fill is laid under the glyphs from one state for the whole group.
        if (fill && fill->GetTOVTiling()) {
            const DISPATTRIB tiles(fill, nullptr);
            // A copy, because the call gets a pointer to the box while OnDrawChars still reads
            // m_state.box for the runs.
            tagRECT box = m_state.box;
            PrepareBitmapFillState(&tiles, &Child(), m_filter.GetTopPort(), group.attrib->fillMatrix, &box,
                                   &m_rasterState);
        }
        return UDIRC_OK;
    }

    // With a fill matrix the fill stays as it is, even if the child cannot take relative tiles.
    if (fill && !group.attrib->fillMatrix && !CanDraw(Child(), kEffectRelativeTiles))
        m_tileFill = MakeAbsoluteTileFill(fill, group.bbox);
    if (!m_bTextDown) {
        // Returning here leaves m_bGroupSent false: the child never hears of this group, and
        // OnDrawChars draws its glyphs as shapes.
        if (!fill || !fill->GetTOVTiling() || !BeginImageFilledText(group, m_tileFill ? *m_tileFill : *fill))
            return UDIRC_OK;
        m_bTextDown = true;
    }
    // Remembers the begin message apart from m_bTextDown, which a later style may clear.
    // OnEndTextGroup still has to send the matching end.
    m_bGroupSent = true;
    // A tile fill goes down as it is, to a port that takes it or, in image mode, in the black of the glyphs that the
    // group's own bundle then holds; only the colours of other fills are flattened.
    const bool tiled = fill && fill->GetTOVTiling();
    const UDI_RC result =
        m_bImageMode ? SendText(Child(), UDI_TEXTGROUP(m_state.Attributes(), group.matrix, group.bbox))
                     : SendFlattened(UDI_TEXTGROUP(group.attrib, group.matrix, group.bbox), m_tileFill, !tiled);
    // Any answer that is not a failure, such as not handled, is reported as success.
    return IsFailure(result) ? result : UDIRC_OK;
}

bool ComplexText::BeginImageFilledText(const UDI_TEXTGROUP& group, const TOV_FILL& fill) {
    // The cheap questions come first, so the tile image is only built for a display port whose
    // bottom port masks text fills.
    if (Child().GetPortType() != UDIPORT_DISPLAY || !AskFlag(*m_filter.GetBottomPort(), kReqMasksTextFills) ||
        !PrepareTextFillImage(fill, group.attrib->fillMatrix, m_state.box))
        return false;
    // Changes the group's own bundle, so this waits until the image exists. After a failure the
    // bundle must still hold the tile fill for the shapes.
    m_state.Attributes()->SetSimpleFill(&m_maskFill);
    DrawTextFillImage();
    // Only full black or untouched pixels come out right. With background F0 and tile 3C, the
    // first merge gives CC; the second turns an untouched CC back into F0 and a black 00 into 3C.
    // A smoothed edge of 66 would become 5A, which is neither.
    m_wasSmooth = CFMEnableAntiAliasing(false);
    m_bImageMode = true;
    return true;
}

bool ComplexText::PrepareTextFillImage(const TOV_FILL& fill, const MATRIX* matrix, tagRECT box) {
    const DISPATTRIB bundle(&fill, nullptr);
    PrepareBitmapFillState(&bundle, &Child(), m_filter.GetTopPort(), matrix, &box, &m_rasterState);
    if (!m_rasterState.IsReady())
        return false;

    const tagRECT& device = m_rasterState.deviceRect;
    // The rectangle includes both edges, with top above bottom: left 10 and right 19 make 10
    // pixels. The sum is done in 64 bits because the full 32-bit range would give 4294967296,
    // which the test below refuses before the casts.
    const int64_t width = int64_t{device.right} - device.left + 1;
    const int64_t height = int64_t{device.top} - device.bottom + 1;
    if (width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX)
        return false;
    const _RIMAGE& tile = *m_rasterState.tile;
    const CLR_COLORSPEC white = CLR_COLORSPEC::MakeGRAY(UINT8_MAX);
    vek::RasterPtr image(RIPCreateImageEx(RIPGetImageType(&tile), int32_t(width), int32_t(height), RIPGetHRes(&tile),
                                          RIPGetVRes(&tile), kRasterSingleTile, &white));
    vek::RasterPtr mask(
        RIPCreateImageEx(kRasterCoverage, int32_t(width), int32_t(height), 0, 0, kRasterSingleTile, nullptr));
    const vek::RenderStatePtr state(RIPCreateRS(&ContextOf(m_filter)));
    // On failure the image is dropped but m_rasterState stays ready, so OnDrawChars can still fill
    // the glyph outlines with these tiles.
    if (!image || !mask || !state ||
        !RIPDrawBitmapFillChunk(state.get(), image.get(), mask.get(), device, m_rasterState.fill.get(),
                                {device.left, device.bottom}))
        return false;
    // Both rasters are released to the new image, so the local pointers no longer free them.
    m_textImage.reset(UDIIMGCreateFromPEXIMG(image.release(), mask.release()));
    return m_textImage != nullptr;
}

void ComplexText::DrawTextFillImage() {
    if (!m_textImage)
        return;
    DISPATTRIB bundle(m_rasterState.chunkFill, m_rasterState.chunkOutline);
    // The old merge mode is put back after sending, as the same image is drawn a second time when
    // the image mode ends.
    const RIPROP rop = std::exchange(m_textImage->maskRop, kRopXor);
    tagRECT area = m_rasterState.visibleRect;
    MATRIX identity;
    Send(m_filter, UDI_IMAGE(&bundle, {m_textImage.get(), m_rasterState.imageKind, &area, &identity, &area}, &area));
    m_textImage->maskRop = rop;
}

// May be called at any time, in image mode or not. The flag makes the second merge happen once: a
// third would bring the tile pattern back over the background.
void ComplexText::EndImageMode() {
    if (m_bImageMode) {
        DrawTextFillImage();
        CFMEnableAntiAliasing(m_wasSmooth);
        m_bImageMode = false;
    }
    m_textImage.reset();
    m_rasterState.Reset();
}

UDI_RC ComplexText::OnEndTextGroup() {
    // The closing merge has to come before the end message, while the child's group is still open.
    EndImageMode();
    if (m_bTextDown || m_bGroupSent)
        Send<UDIMSG_ENDTEXTGROUP>(Child());
    if (m_bTextExpanded)
        Send<kMsgEndTextAsShapes>(Child());
    m_state.EndGroup();
    m_bTextDown = m_bTextTooSmall = m_bGroupSent = m_bTextExpanded = false;
    return UDIRC_OK;
}

UDI_RC ComplexText::OnSetTextStyle(const UDI_TEXTSTYLE& style) {
    // Testing m_bTextDown first makes the change one-way. The fill is the group's and the outline
    // the style's, because a style may bring an outline that the port cannot draw.
    m_bTextDown = m_bTextDown && TakesFont(Child(), style.fontId, style.fontStyle) &&
                  TakesText(Child(), SimpleFillOrNull(m_state.Attributes()), SimpleOutlineOrNull(style.attrib), nullptr,
                            &m_state.matrix);
    if (m_bTextDown)
        return SendFlattened(style, m_tileFill);

    // A style without a font is reported by the runs that need it.
    m_state.SetStyle(style);
    m_styleMatrix = m_state.matrix * style.styleMatrix;
    const int32_t threshold = AskNumber(*m_filter.GetBottomPort(), kReqGreekingThreshold);
    m_bTextTooSmall = CTEXTIsTextTooSmall(&Child(), &m_state.style, m_styleMatrix, threshold) != 0;
    return UDIRC_OK;
}

UDI_RC ComplexText::OnDrawChars(const UDI_DRAWCHARS& run) {
    DISPATTRIB* bundle = m_state.Attributes();
    // Comes before the font test, so that invisible text without a font is no failure.
    if (!SimpleFillOrNull(bundle) && !SimpleOutlineOrNull(bundle))
        return UDIRC_OK;
    if (m_bTextDown)
        return Send(Child(), run);
    if (!m_state.font)
        return UDIRC_FAILED;

    // The shorter list decides: 5 characters with 4 positions draw 4 glyphs, and neither array is
    // read past its end.
    const auto count = static_cast<uint32_t>(std::min(run.characters.size(), run.positions.size()));
    if (m_bTextTooSmall) {
        CTEXTRenderCharsAsBars(&Child(), m_state.font.get(), &m_state.style, run.characters.data(), count,
                               run.positions.data(), m_styleMatrix, bundle);
        return UDIRC_OK;
    }
    // The group's tiles fill glyphs without an outline; other glyphs carry their fill as shapes.
    const TOV_FILL* fill = bundle->GetPrimaryFill();
    if (fill && fill->GetTOVTiling() && m_rasterState.IsReady() && !TOVOutlineDraws(bundle->GetPrimaryOutline())) {
        RenderGlyphOutlineFill(bundle, &Child(), &m_state.style, &m_styleMatrix, m_state.style.size, &m_rasterState,
                               nullptr, &run);
        return UDIRC_OK;
    }
    // A group without a box of its own falls back on the bounds of this run.
    tagRECT box = TamMath::IsEmpty(m_state.box) ? m_state.BoundsOf(run) : m_state.box;
    tagRECT drawnBox = box;
    const int drawn =
        CTEXTRenderCharsAsPolyCurves(&m_filter, m_state.font.get(), &m_state.style, run.characters.data(), count,
                                     run.positions.data(), m_styleMatrix, m_state.style.angle, bundle, &box, &drawnBox);
    return drawn ? UDIRC_OK : UDIRC_FAILED;
}

UDI_RC ComplexText::OnSimpleText(const UDI_SIMPLETEXT& text) {
    if (text.glyphRecord)
        return Send(Child(), text);
    if (TakesText(Child(), text.attrib, text.matrix) && TakesFont(Child(), text.fontId, text.fontStyle)) {
        // Simple text is a group of its own: its fill, and not the last group's, is the tile fill from now on.
        const TOV_FILL* fill = CanDraw(Child(), kEffectRelativeTiles) ? nullptr : SimpleFillOrNull(text.attrib);
        // Sent without a substitute, and m_tileFill keeps what it held.
        if (!fill)
            return SendFlattened(text, std::nullopt);
        m_tileFill = MakeAbsoluteTileFill(fill, text.bbox);
        return SendFlattened(text, m_tileFill);
    }

    const ScopedTextObject object(m_filter, UDITEXTINFO{});
    if (object.failed())
        return object.result();
    // The begin message goes through the filter, so the group state is set up before the two
    // direct handler calls below. The scopes close in reverse, group before object, on the early
    // returns too.
    const ScopedTextGroup group(m_filter, UDI_TEXTGROUP(text.attrib, text.matrix, text.bbox));
    if (group.failed())
        return group.result();
    // The same payload serves as style and then as run. The order matters, since OnDrawChars needs
    // the font that the style stores.
    const UDI_RC result = OnSetTextStyle(text);
    return IsFailure(result) ? result : OnDrawChars(text);
}

UDI_RC ComplexText::OnBeginParagraph(const TOV_TXT_Attributes* paragraph) {
    return SendFormat<UDIMSG_BEGINPARAGRAPH>(m_filter, paragraph);
}

UDI_RC ComplexText::OnCharInfo(const TOV_TXT_CharInfo* info) {
    return SendFormat<UDIMSG_CHARINFO>(m_filter, info);
}

}  // namespace VekGfx
