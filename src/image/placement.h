// Where an image lies in the document, as one value that filters and raster ports hand about.
#pragma once

#include "vekplatform/curve/shapes.h"
#include "vekplatform/math/matrix.h"

struct UDI_IMAGEDATA;

struct RIPImagePlacement {
    /// That of a payload, which has an image rectangle, with the defaults for what it leaves out.
    static RIPImagePlacement Of(const UDI_IMAGEDATA& image);

    /// The map from the rectangles to the document.
    MATRIX ToDocument() const;

    /// The edge of what is drawn, in the document.
    VekCrv::RectanglePath Frame() const;

    tagRECT cropRect{};   ///< The part of `imageRect` that is drawn.
    tagRECT imageRect{};  ///< Where the whole image lies, before the matrix.
    MATRIX matrix;        ///< Acts about the left-bottom corner of `cropRect`.
};

/// Moves that corner to the origin and its offset into the matrix. The picture stays where it is, and the matrix alone
/// then maps the rectangles to the document.
void RIPNormalizePlacement(RIPImagePlacement& placement);
