// A path as it lies on the pixels: mapped, aligned, closed or capped, and ready to be scanned.
#pragma once

#include <optional>
#include <vector>

#include "vekplatform/curve/bezier.h"
#include "vekplatform/curve/path_view.h"
#include "vekplatform/math/bounds.h"
#include "vekplatform/raster/types.h"

namespace vek::raster {

struct Figure {
    enum class Kind { EvenOddFill, WindingFill, Hairline };

    struct Piece {
        TamMath::CubicBezier curve;
        bool isStraight = false;
        bool startsContour = false;

        /// The box of the four points, which holds the piece.
        TamMath::Bounds Hull() const;
        std::pair<Piece, Piece> Halves() const;
    };

    Kind kind = Kind::EvenOddFill;
    std::vector<Piece> pieces;

    /// The pixels that can be touched.
    tagRECT Reach() const;
};

/// The pixels that a fill or hairline within `box` can touch.
tagRECT PixelsNear(const TamMath::Bounds& box);

/// `alignment` is what CRasterizerContext::SetAlignToPixel calls the offset.
Figure FillFigure(PathView path, const _RS& mapping, bool winding, std::optional<double> alignment);

struct HairlineOptions {
    std::optional<double> alignment;
    bool centered;  ///< Points stand for the middles of their unit squares.
    bool startCap;
    bool endCap;
};

Figure HairlineFigure(PathView path, const _RS& mapping, const HairlineOptions& options);

}  // namespace vek::raster
