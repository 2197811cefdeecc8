// The objects that a context selects, and the state that SaveDC keeps.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "dc/handles.h"
#include "dc/pixels/area.h"
#include "dc/pixels/bitmap.h"
#include "vekplatform/curve/polycurve.h"
#include "vekplatform/dc/mapping.h"
#include "vekplatform/dc/objects.h"

namespace vek::dc {

struct Pen : ObjectOf<HPEN, OBJ_PEN> {
    static bool Is(uint32_t objectType) { return objectType == OBJ_PEN || objectType == OBJ_EXTPEN; }

    uint32_t pattern() const { return record.lopnStyle & PS_STYLE_MASK; }

    LOGPEN record;
};

struct Brush : ObjectOf<HBRUSH, OBJ_BRUSH> {
    LOGBRUSH record;
    std::shared_ptr<const Bitmap> pattern;  ///< Of a pattern brush; of a hatch, with 0 on the lines.
};

struct Font : ObjectOf<HFONT, OBJ_FONT> {
    LOGFONTW record;
};

struct Palette : ObjectOf<HPALETTE, OBJ_PAL> {
    std::vector<PALETTEENTRY> entries;
};

struct Region : ObjectOf<HRGN, OBJ_REGION> {
    Area area;
};

struct Clip {
    Area area;
    /// The path whose inside the area is, when it is just that; a recorder can then keep the curves.
    std::optional<VekCrv::Polycurve> path;
    int fillMode = ALTERNATE;
};

inline constexpr float kDefaultMiterLimit = 10;

/// A pen narrower than this, in pixels, draws lines one pixel wide.
constexpr double kLeastWideWidth = 1.5;

/// What it points to never changes, so comparing pointers tells a recorder what it has to write.
struct State {
    /// With the stock objects.
    State();

    /// With the mirroring of a right-to-left layout.
    MATRIX ToDevice() const;
    /// Whether x runs from the right.
    bool Mirrors() const { return (layout & LAYOUT_RTL) && mirroredWidth > 0; }
    /// In pixels; 0 for a pen that is one pixel wide at any scale.
    double PenWidth() const;
    bool DrawsThinLines() const { return PenWidth() < kLeastWideWidth; }

    std::shared_ptr<const Pen> pen;
    std::shared_ptr<const Brush> brush;
    std::shared_ptr<const Font> font;
    std::shared_ptr<const Palette> palette;
    std::shared_ptr<const Clip> clip;  ///< Null for none.
    Tam2D::MappingState mapping;
    tagPOINT position{};  ///< In pixels.
    COLORREF textColor = kBlackColorRef;
    COLORREF backgroundColor = kWhiteColorRef;
    int backgroundMode = OPAQUE;
    int fillMode = ALTERNATE;
    int mixMode = R2_COPYPEN;
    int stretchMode = BLACKONWHITE;
    uint32_t textAlignment = TA_LEFT | TA_TOP;
    /// How far a mitred join of a wide pen may reach, in half widths of the pen; beyond it the join is bevelled.
    float miterLimit = kDefaultMiterLimit;
    /// Where hatches and patterns start, in pixels.
    tagPOINT brushOrigin{};
    /// Kept for those who ask; colours are never matched here.
    int colorMatching = ICM_OFF;
    /// With LAYOUT_RTL, x runs from the right edge of `mirroredWidth` pixels to the left.
    uint32_t layout = 0;
    int32_t mirroredWidth = 0;
    /// Added to each character's advance of text without advances, in the units of the text.
    int32_t characterExtra = 0;
    /// Spread over the break characters of the next text without advances.
    int32_t breakExtra = 0;
    int32_t breakCount = 0;
    /// Where any clip is kept within, once set; null for none.
    std::shared_ptr<const Area> metaRegion;
};

}  // namespace vek::dc
