/*
 * Carries the attributes of a shape through a zoom, so that paint tied to a box or a matrix stays
 * in step with the shape. Build copies the source bundle and then replaces the fill, outline,
 * bitmap lens and matrices that the zoom affects. The replacements live in members that the bundle
 * refers to, so the object must outlive the bundle's use, and another Build overwrites them.
 * TakeFillAndOutline exchanges only the fill and outline and leaves the rest as built.
 */
#include "filter/zoom/zoom_attributes.h"

#include "vekgfx/fill/attribute_transforms.h"

using namespace TamMath;
using namespace VekGfx;

namespace {

bool IsFountain(const TOV_FILL* fill) {
    return fill && fill->GetType() == TovFillType::Fountain;
}

Bounds BoundsOrUnit(const tagRECT* box) {
    return box ? ToBounds(*box) : IdentityBounds;
}

void ZoomLensFountain(BITMAP_LENS& lens, const MATRIX& zoom, const tagRECT* from, const tagRECT* to) {
    if (!IsFountain(lens.fill))
        return;
    // A new fill is made so that the one the lens held, which its source may still use, stays as
    // it was.
    auto fill = std::make_shared<TOV_FILL>();
    CFILL_ApplyMatrix(lens.fill, *fill, zoom, BoundsOrUnit(from), BoundsOrUnit(to));
    lens.SetFill(std::move(fill));
}

}  // namespace

// Reads from right to left: apply the old matrix, move from the old corner to page position, zoom,
// then measure from the new corner. With a zoom of 2 about the origin and a left edge going from
// 10 to 20, x becomes 2(x + 10) - 20 = 2x, a pure scaling.
MATRIX VekGfx::RebasedMatrix(const MATRIX* matrix, const MATRIX& zoom, const tagRECT& from, const tagRECT& to) {
    return ConstructTranslationMatrix(-static_cast<double>(to.left), -static_cast<double>(to.bottom)) * zoom *
           ConstructTranslationMatrix(from.left, from.bottom) * (matrix ? *matrix : IdentityMatrix);
}

void VekGfx::ZoomLensBox(BITMAP_LENS& lens, const MATRIX& zoom) {
    // The old box is kept because the fountain is mapped from it to the new one.
    const tagRECT before = lens.box;
    lens.box = GetTransformedBBox(before, zoom);
    ZoomLensFountain(lens, zoom, &before, &lens.box);
}

void ZoomAttributes::Build(const DISPATTRIB* source, const MATRIX& zoom, const tagRECT* box) {
    m_hasBox = box != nullptr;
    // Without a box both rectangles are zero, so the translations in RebasedMatrix vanish and just
    // the zoom and the old matrix remain.
    m_sourceBox = box ? *box : tagRECT{};
    m_box = box ? GetTransformedBBox(*box, zoom) : tagRECT{};
    if (!source) {
        m_bundle.Clear();
        return;
    }

    m_bundle = *source;
    // A fill matrix is set even if the source has none, since the zoom itself must then act on the
    // fill.
    m_fillMatrix = RebasedMatrix(source->fillMatrix, zoom, m_sourceBox, m_box);
    m_bundle.fillMatrix = &m_fillMatrix;
    ZoomFillAndOutline(*source, zoom, SourceBox(), Box());
    if (const TOV_LENS* lens = source->GetPrimaryLens(); lens && lens->kind == LensKind::Bitmap)
        ZoomLens(*lens, zoom);
}

void ZoomAttributes::TakeFillAndOutline(const DISPATTRIB& source, const MATRIX& zoom) {
    ZoomFillAndOutline(source, zoom, nullptr, nullptr);
}

void ZoomAttributes::ZoomFillAndOutline(const DISPATTRIB& source, const MATRIX& zoom, const tagRECT* from,
                                        const tagRECT* to) {
    const TOV_FILL* fill = source.GetPrimaryFill();
    // A fill of another type is passed on as it is, and a null one clears the bundle's fill.
    if (IsFountain(fill)) {
        CFILL_ApplyMatrix(fill, m_fill, zoom, BoundsOrUnit(from), BoundsOrUnit(to));
        fill = &m_fill;
    }
    m_bundle.SetSimpleFill(fill);

    const TOV_OUTLINE* outline = source.GetPrimaryOutline();
    if (outline)
        COUTL_ApplyMatrix(outline, &m_outline, &zoom);
    m_bundle.SetSimpleOutline(outline ? &m_outline : nullptr);
}

void ZoomAttributes::ZoomLens(const TOV_LENS& source, const MATRIX& zoom) {
    m_lens = source;
    const bool ownBox = source.bitmap.hasBox != 0;
    if (ownBox)
        ZoomLensBox(m_lens.bitmap, zoom);
    else
        ZoomLensFountain(m_lens.bitmap, zoom, SourceBox(), Box());
    m_bundle.SetSimpleLens(&m_lens);

    // The matrix is rebased between the same two boxes as the lens. The old box is read from
    // `source`, because ZoomLensBox has already overwritten the one in m_lens.
    if (m_bundle.lensMatrix) {
        m_lensMatrix = RebasedMatrix(m_bundle.lensMatrix, zoom, ownBox ? source.bitmap.box : m_sourceBox,
                                     ownBox ? m_lens.bitmap.box : m_box);
        m_bundle.lensMatrix = &m_lensMatrix;
    }
}
