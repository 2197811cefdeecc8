// An attribute bundle as it looks through a matrix.
#pragma once

#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/core/outline.h"
#include "vekplatform/math/matrix.h"

/// Holds the rewritten bundle and all that had to change. The rest it borrows from the source.
class ZoomAttributes {
public:
    ZoomAttributes() = default;
    ZoomAttributes(const DISPATTRIB* source, const MATRIX& zoom, const tagRECT* box) { Build(source, zoom, box); }
    ZoomAttributes(const ZoomAttributes&) = delete;
    ZoomAttributes& operator=(const ZoomAttributes&) = delete;

    /// No `source` is an empty bundle.
    void Build(const DISPATTRIB* source, const MATRIX& zoom, const tagRECT* box);
    /// Takes the primary fill and outline of `source`. A fountain is taken to lie in the unit square.
    void TakeFillAndOutline(const DISPATTRIB& source, const MATRIX& zoom);

    DISPATTRIB* Bundle() { return &m_bundle; }
    /// The box before and after; null when none was given.
    tagRECT* SourceBox() { return m_hasBox ? &m_sourceBox : nullptr; }
    tagRECT* Box() { return m_hasBox ? &m_box : nullptr; }

private:
    void ZoomFillAndOutline(const DISPATTRIB& source, const MATRIX& zoom, const tagRECT* from, const tagRECT* to);
    void ZoomLens(const TOV_LENS& source, const MATRIX& zoom);

    DISPATTRIB m_bundle;
    TOV_FILL m_fill;
    TOV_OUTLINE m_outline;
    TOV_LENS m_lens;
    MATRIX m_fillMatrix;
    MATRIX m_lensMatrix;
    tagRECT m_sourceBox{};
    tagRECT m_box{};
    bool m_hasBox = false;
};

namespace VekGfx {

/// `matrix` acts from the left-bottom corner of `from`. The answer acts from that of `to`, and zooms as well.
/// A null matrix is the identity.
MATRIX RebasedMatrix(const MATRIX* matrix, const MATRIX& zoom, const tagRECT& from, const tagRECT& to);

/// Moves the own box of a bitmap lens through `zoom`, and gives the lens a fountain of its own that follows.
void ZoomLensBox(BITMAP_LENS& lens, const MATRIX& zoom);

}  // namespace VekGfx
