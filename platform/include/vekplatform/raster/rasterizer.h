// The rasterizer: fills, hairlines and hatches of paths in logical units, drawn into one image.
//
//     const vek::RasterizerPtr rasterizer(CreateRC(image, state));
//     rasterizer->SetColor(color);
//     rasterizer->PolyFill({points, types, count});
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "vekplatform/curve/path_view.h"
#include "vekplatform/raster/render_state.h"

namespace vek::raster {
class Brush;
struct Figure;
}  // namespace vek::raster

/// What becomes of the partly covered pixels of anti-aliased drawing.
enum RIPAAMode : int32_t {
    kAAModeNormal = 0,
    kAAModeAlternate = 1,  ///< Drawings ask for it by number; it looks as the normal mode does.
    kAAModeHardEdged = 2,  ///< Those covered by half or more are painted in full, and the others not at all.
};

/// Which side of a clip shape is kept. The numbers are those of an outline's stroke position; others keep all.
enum RIPClipShapeMode : uint16_t {
    kClipShapeOff = 0,
    kClipShapeInside = 1,
    kClipShapeOutside = 2,
};

/// Every call honours the clip rectangle, mask and alpha that the image has at that moment. Drawing that is empty or
/// wholly clipped away succeeds; it fails for a colour that cannot be converted and when memory runs out.
/// One-bit and paletted images are never anti-aliased.
class VEKPLATFORM_API CRasterizerContext {
public:
    /// `image` must outlive the rasterizer. From `state` come the colour context, the operation and the opacity, and
    /// at first also the mapping, the fill rule and, from its smoothing level, anti-aliasing.
    CRasterizerContext(_RIMAGE& image, const _RS& state);
    /// The same with something else than a colour to paint with, until SetColor is called.
    CRasterizerContext(_RIMAGE& image, const _RS& state, std::shared_ptr<vek::raster::Brush> brush);

    /// Whether the image is of one of the types that ports draw into directly: BGR, CMYK, grey, Lab, RGBA, ink, BGRA
    /// or coverage.
    static bool IsSupportedImageType(const _RIMAGE* image);

    /// The mapping, as in a render state. False, changing nothing, when an extent is 0.
    bool SetMappingMode(tagPOINT logOrigin, tagSIZE logExtent, tagPOINT devOrigin, tagSIZE devExtent);
    /// Takes that of `state`.
    bool SetMappingMode(const _RS& state) {
        return SetMappingMode(state.logOrigin, state.logExtent, state.devOrigin, state.devExtent);
    }

    /// Until this is called, coverage and one-bit images get their full value and the others black.
    void SetColor(const CLR_COLORSPEC& color);

    // These three answer the previous value.
    bool SetAntiAliasing(bool antiAlias);
    RIPAAMode SetAAMode(RIPAAMode mode);
    /// The non-zero rule in place of the even-odd one.
    bool SetWinding(bool winding);

    /// With `align`, each node moves to the nearest point whose coordinates are whole numbers of pixels plus `offset`:
    /// 0 puts edges between pixels, 0.5 through their middles. Control points go with their nodes. A filled subpath
    /// thinner than a pixel is not aligned across, lest it vanish.
    void SetAlignToPixel(bool align, double offset) { m_alignment = align ? std::optional(offset) : std::nullopt; }

    /// While on, as it is at first, a hairline runs through the middles of the unit squares that its points name, so
    /// that it meets the pixels that RIPLogToDevPoints gives. The edges of fills always run through the points.
    void SetOffsetHalfPixel(bool offset) { m_centersLines = offset; }

    /// Fades hairlines, from 1 down to 0.
    void SetLineOpacity(double opacity);

    /// Limits drawing to one side of `shape`, of which the rasterizer keeps a copy. An empty one removes it.
    void SetClipShape(RIPClipShapeMode mode, vek::PathView shape, bool winding);

    /// A pixel in which two lines of the hatch cross; (0, 0) at first.
    void SetHatchBrushRefPt(tagPOINT pixel) { m_hatchOrigin = pixel; }

    // Fills close every subpath. The corners of a rectangle may come in any order.
    bool PolyFill(vek::PathView path);
    bool Polygon(std::span<const tagPOINT> points);
    bool RectFill(const tagRECT& rect);

    /// Fills with crossing diagonals, one pixel wide and eight apart along a row. What lies between them stays.
    bool HatchPolyFill(vek::PathView path);
    bool HatchRectFill(const tagRECT& rect);

    /// Lines one pixel wide. A cap lengthens that end of each open subpath by half a pixel.
    bool PolyDraw(vek::PathView path, bool startCap = false, bool endCap = false);
    /// The same through points, with both caps.
    bool PolyLine(std::span<const tagPOINT> points);

private:
    enum class Texture { Solid, Hatched };

    bool Fill(vek::PathView path, Texture texture);
    bool Draw(const vek::raster::Figure& figure, Texture texture, uint8_t opacity);

    _RIMAGE& m_image;
    _RS m_state;  // its fill mode holds the fill rule
    CLR_COLORSPEC m_color;
    std::shared_ptr<vek::raster::Brush> m_brush;  // null for m_color
    bool m_antiAlias;
    RIPAAMode m_aaMode = kAAModeNormal;
    std::optional<double> m_alignment;
    bool m_centersLines = true;
    uint8_t m_lineOpacity = UINT8_MAX;
    std::vector<tagPOINT> m_clipPoints;  // empty without a clip shape
    std::vector<NODETYPE> m_clipTypes;
    bool m_keepsOutside = false;
    bool m_clipWinding = false;
    tagPOINT m_hatchOrigin{0, 0};
};

/// A new rasterizer on an image of any type; null for a null image and when memory runs out.
VEKPLATFORM_API CRasterizerContext* CreateRC(_RIMAGE* image, const _RS* state = nullptr);
/// Null is harmless.
VEKPLATFORM_API void DeleteRC(CRasterizerContext* rasterizer);

namespace vek {

/// Owns what CreateRC gives.
using RasterizerPtr = std::unique_ptr<CRasterizerContext>;

}  // namespace vek
