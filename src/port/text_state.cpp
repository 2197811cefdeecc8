// The state of a text, with its copy of the group's attributes.
#include "port/text_state.h"

#include "vekgfx/fill/text_shapes.h"
#include "vekplatform/font/glyph_cluster.h"
#include "vekplatform/font/text_coverage.h"

namespace VekGfx {
namespace {

/// A copy of `original` in `storage`; null for null.
template <typename Record>
Record* Keep(std::optional<Record>& storage, const Record* original) {
    // The result points into `storage`, so it is good until that optional is reset, refilled or
    // destroyed. This is why TextBundle cannot be copied: the copy's pointers would lead into the
    // first bundle.
    return original ? &storage.emplace(*original) : nullptr;
}

uint32_t PlacedCount(const UDI_DRAWCHARS& run) {
    // The two lists may differ in length, and the shorter one decides: 5 characters with 3
    // positions draw 3 glyphs. The drawing calls below take raw pointers and this count, so it
    // keeps them inside both lists.
    return static_cast<uint32_t>(std::min(run.characters.size(), run.positions.size()));
}

/// The union of the boxes that the sender knows of its glyphs; empty without any.
tagRECT ClusterBounds(const UDI_DRAWCHARS& run, const TextState& text) {
    tagRECT bounds = TamMath::kEmptyRect;
    for (size_t i = 0; i < std::min(run.clusters.size(), run.positions.size()); ++i) {
        // The sender may leave out single clusters; those glyphs add nothing to the box.
        if (!run.clusters[i])
            continue;
        // The placement is built for each glyph from the style's angle and the glyph's own
        // position, then combined with the matrix of the group.
        MATRIX placement;
        UTLRotateMatrix(placement, text.style.angle);
        UTLTranslateMatrix(placement, run.positions[i].x, run.positions[i].y);
        TamMath::UnionRect(bounds, TamMath::GetTransformedBBox(run.clusters[i]->GetBounds(), text.matrix * placement));
    }
    return bounds;
}

UDI_RC ResultOf(int succeeded) {
    return succeeded ? UDIRC_OK : UDIRC_FAILED;
}

}  // namespace

// For a null source the bundle stays as default-constructed, so `get` still has something to
// return.
TextBundle::TextBundle(const DISPATTRIB* source) {
    if (!source)
        return;
    m_bundle = DISPATTRIB(Keep(m_fill, source->GetPrimaryFill()), Keep(m_outline, source->GetPrimaryOutline()),
                          Keep(m_lens, source->GetPrimaryLens()));
    // The copied lens still points at the sender's fill, so a transparency lens is turned to a
    // copy of our own.
    if (m_lens && m_lens->IsTransparency())
        m_lens->bitmap.fill = Keep(m_lensFill, m_lens->bitmap.fill);

    m_bundle.fillMatrix = Keep(m_fillMatrix, source->fillMatrix);
    m_bundle.lensMatrix = Keep(m_lensMatrix, source->lensMatrix);
    m_bundle.overlayHatch = Keep(m_hatch, source->overlayHatch);
    // The link holds pointers too, so copying it alone would still leave its colours with the
    // sender. The colours are copied first and the new link is built on those copies.
    if (const TOV_URL* link = source->url) {
        m_bundle.url = &m_link.emplace(TOV_URL{.hatchColor = Keep(m_linkHatchColor, link->hatchColor),
                                               .fillColor = Keep(m_linkFillColor, link->fillColor),
                                               .followShape = link->followShape});
    }
}

void TextState::BeginGroup(const UDI_TEXTGROUP& group) {
    bundle.emplace(group.attrib);
    matrix = group.matrix ? *group.matrix : MATRIX();
    // A missing or empty box becomes kEmptyRect, which BoundsOf reads as a group without limits.
    box = group.bbox && *group.bbox != TamMath::kEmptyRect ? TamMath::Upward(*group.bbox) : TamMath::kEmptyRect;
    overlayBox = box;
}

void TextState::EndGroup() {
    // The matrix and the boxes stay until the next BeginGroup overwrites them. With the bundle
    // gone, Attributes gives null and DrawAsBars fails.
    font.reset();
    bundle.reset();
}

UDI_RC TextState::SetStyle(const UDI_TEXTSTYLE& newStyle) {
    style = {newStyle.fontId, newStyle.fontStyle, newStyle.size, newStyle.angle};
    // The group's matrix is built into the font, so BeginGroup has to come before this, and a new
    // group needs its style set again. If the font cannot be opened, the new style is kept but
    // `font` is null.
    const MATRIX fontMatrix = matrix * newStyle.styleMatrix;
    font = vek::OpenFont(nullptr, style, &fontMatrix, CFMAxesVector2Map(newStyle.variations));
    return ResultOf(font != nullptr);
}

const TOV_FILL* TextState::FillOf(const UDI_DRAWCHARS& run) {
    const TOV_FILL* fill = SimpleFillOrNull(Attributes());
    return fill && !fill->IsNone() && PlacedCount(run) > 0 ? fill : nullptr;
}

tagRECT TextState::BoundsOf(const UDI_DRAWCHARS& run) const {
    const bool boxed = !TamMath::IsEmpty(box);
    // Known glyph boxes come first, cut to the group's box. If they lie wholly outside it, the
    // result of that cut is returned as it is, without falling back to the whole box or to the
    // ink.
    if (tagRECT bounds = ClusterBounds(run, *this); !TamMath::IsEmpty(bounds)) {
        if (boxed)
            TamMath::IntersectRect(bounds, box);
        return bounds;
    }
    if (boxed)
        return box;
    const tagRECT ink = vek::GetTextDeviceBox(font.get(), run.characters, run.positions, MATRIX());
    // An all-zero ink box means there is no ink, and is turned into the empty rectangle that
    // callers test for.
    return ink == tagRECT{} ? TamMath::kEmptyRect : TamMath::Upward(ink);
}

UDI_RC TextState::DrawAsBars(IUDI& port, const UDI_DRAWCHARS& run, const CLR_COLORSPEC& standIn) {
    if (!bundle)
        return UDIRC_FAILED;
    DISPATTRIB attributes = bundle->get();
    std::optional<TOV_FILL> uniform;
    if (attributes.GetPrimaryFill()->GetType() != TovFillType::Uniform)
        attributes.SetSimpleFill(&uniform.emplace(standIn));
    return ResultOf(CTEXTRenderCharsAsBars(&port, font.get(), &style, run.characters.data(), PlacedCount(run),
                                           run.positions.data(), matrix, &attributes));
}

UDI_RC TextState::DrawAsCurves(IUDI& port, const UDI_DRAWCHARS& run, tagRECT layoutBox) {
    // `layoutBox` came by value, so the address handed over is not that of the caller's rectangle.
    return ResultOf(CTEXTRenderCharsAsPolyCurves(&port, font.get(), &style, run.characters.data(), PlacedCount(run),
                                                 run.positions.data(), matrix, style.angle, Attributes(), &layoutBox));
}

}  // namespace VekGfx
