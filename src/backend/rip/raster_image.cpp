// A picture reaches a raster by one of three routes. An upright one that needs no colour work is stretched onto it, and
// a turned one without any transparency is distorted onto it. All others are composed band by band: picture and
// coverage are rendered into buffers, the colours are tinted and converted there, and the band is laid on the raster.
//
// Pictures that are not turned lie on whole pixels, so that they have hard edges and neighbours meet.
#include "backend/rip/raster_image.h"

#include <cmath>

#include "backend/rip/bands.h"
#include "image/device_raster.h"
#include "vekgfx/image/levels.h"
#include "vekgfx/image/raster_operations.h"
#include "vekplatform/color/color_converter.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/clip.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/image_colors.h"
#include "vekplatform/raster/mask.h"
#include "vekplatform/raster/paint.h"
#include "vekplatform/raster/render_state.h"
#include "vekplatform/raster/transform.h"

namespace VekGfx::rip {
namespace {

using TamMath::Bounds;
using vek::RasterPtr;
using vek::RRectHeight;
using vek::RRectWidth;

constexpr int64_t kMaxBandPixels = 6'250'000;

/// A distortion reads only the nearest pixels, so a picture this much too large is first reduced to the second factor.
constexpr double kMaxOversampling = 2.5;
constexpr double kOversampling = 2;

constexpr uint8_t kMiddleGray = 128;

RasterPtr NewRaster(R_IMG_ENUM type, tagSIZE size) {
    return RasterPtr(RIPCreateImageEx(type, size.cx, size.cy, 0, 0, kRasterSingleTile));
}

tagSIZE SizeOf(const tagRECT& rect) {
    return {RRectWidth(rect), RRectHeight(rect)};
}

RasterPtr FullCoverage(tagSIZE size) {
    RasterPtr coverage = NewRaster(kRasterCoverage, size);
    RIPMemsetData(coverage.get(), UINT8_MAX);
    return coverage;
}

/// Greys as black ink alone, in the same amounts.
RasterPtr AsBlackInk(const _RIMAGE* gray) {
    RasterPtr inks = NewRaster(kRasterCMYK, SizeOf(vek::RasterRect(gray)));
    return RIPStretchBlitInContext(nullptr, inks.get(), gray, kRopGrayToFourthByte | kRopNotSource) ? std::move(inks)
                                                                                                    : nullptr;
}

/// Takes the pixels of `raster` to the unit square.
MATRIX ToUnitSquare(const _RIMAGE* raster) {
    return TamMath::ConstructScaleMatrix(1.0 / RIPGetWidth(raster), 1.0 / RIPGetHeight(raster));
}

/// Repeats the outermost pixels of `source` for a pixel beyond its edges, where a soft edge still needs a colour.
void ExtendEdges(const _RS& state, const _RIMAGE* source, _RIMAGE* band, const MATRIX& toBand) {
    const int32_t width = RIPGetWidth(source);
    const int32_t height = RIPGetHeight(source);
    const double area = std::abs(toBand.Determinant());
    const double x = std::hypot(toBand.m12, toBand.m22) / area;
    const double y = std::hypot(toBand.m11, toBand.m21) / area;
    const double right = width;
    const double top = height;
    const std::pair<tagRECT, Bounds> strips[] = {
        {vek::RRectAt(0, 0, width, 1), {-x, y, right + x, -y}},
        {vek::RRectAt(0, height - 1, width, 1), {-x, top + y, right + x, top - y}},
        {vek::RRectAt(0, 0, 1, height), {-x, top, x, 0}},
        {vek::RRectAt(width - 1, 0, 1, height), {right - x, top, right + x, 0}},
    };
    for (const auto& [edge, strip] : strips) {
        const MATRIX ontoStrip = TamMath::ConstructRectTransformMatrix(CoveredBounds(AtOrigin(edge)), strip);
        RIPAffineDistortEx(&state, source, band, nullptr, &edge, toBand * ontoStrip);
    }
}

class PictureDrawing {
public:
    PictureDrawing(UDIIMG& handle, const RIPImagePlacement& placement, const ImageTarget& target,
                   const CLR_COLORSPEC* ink)
        : m_handle(handle), m_target(target), m_ink(ink), m_isCropped(placement.cropRect != placement.imageRect) {
        m_state.colorContext = target.state.colorContext;
        m_state.stretchMode = target.state.stretchMode;
        Locate(placement);
    }

    UDI_RC Draw() {
        if (RIPIsRRectEmpty(m_area) || !m_handle.baseLevel())
            return UDIRC_OK;
        if (!ChoosePicture())
            return UDIRC_NOMEMORY;

        const bool plainColors = !m_target.transparency && !m_handle.colorConverter && !m_handle.tintList && !m_ink;
        if (plainColors && IsUpright())
            return Blit() ? UDIRC_OK : UDIRC_FAILED;
        if (plainColors && CanDistortDirectly())
            return DistortDirectly() ? UDIRC_OK : UDIRC_FAILED;

        if (m_ink && !TakeStencilCover())
            return UDIRC_NOMEMORY;
        // A smooth stretch would let the colours that the mask hides bleed into the others; a distortion weighs them.
        m_distorts = !IsUpright() || (m_mask && IsSmooth());
        if (m_distorts && !ReduceForDistortion())
            return UDIRC_NOMEMORY;
        const bool composed = ForEachBand(m_area, BandSize(m_area, kMaxBandPixels),
                                          [this](const tagRECT& band) { return ComposeBand(band); });
        return composed ? UDIRC_OK : UDIRC_NOMEMORY;
    }

private:
    bool IsUpright() const { return !m_isTurned && !m_whole.IsSkewedOrRotatedOrMirrored(); }
    bool IsSmooth() const { return m_state.stretchMode == kStretchSmooth; }
    R_IMG_ENUM TargetType() const { return RIPGetImageType(&m_target.image); }
    bool PrintsAsBlackInk(const _RIMAGE* picture) const {
        return RIPGetImageType(picture) == kRasterGray && TargetType() == kRasterCMYK;
    }

    /// Leaves the area empty when nothing shows.
    void Locate(RIPImagePlacement placement) {
        RIPNormalizePlacement(placement);
        if (RIPIsRRectEmpty(placement.imageRect) || RIPIsRRectEmpty(placement.cropRect))
            return;
        const MATRIX toPixels = RIPGetLogToDevMatrix(&m_target.state) * placement.matrix;
        const auto overRect = [&](const tagRECT& rect) {
            return toPixels * TamMath::ConstructBBoxScaleMatrix(CoveredBounds(rect), true);
        };
        m_whole = overRect(placement.imageRect);
        m_visible = overRect(vek::RRectOverlap(placement.cropRect, placement.imageRect));
        m_isTurned = placement.matrix.IsSkewedOrRotated();
        m_size = {vek::Round(std::hypot(m_whole.m11, m_whole.m21)), vek::Round(std::hypot(m_whole.m12, m_whole.m22))};
        if (m_size.cx == 0 || m_size.cy == 0 || !MATRIX(m_whole).Invert() ||
            !TamMath::RectsMeet(placement.cropRect, placement.imageRect))
            return;

        tagRECT cropped;
        if (m_isTurned) {
            const Bounds box = TamMath::GetTransformedBBox(TamMath::IdentityBounds, m_visible);
            cropped = TamMath::Inflated(TamMath::ToRect(box), 1, 1);
        } else {
            m_pixels = PixelsUnder(placement.imageRect, toPixels, m_target.snaps);
            cropped = vek::RRectOverlap(PixelsUnder(placement.cropRect, toPixels, m_target.snaps), m_pixels);
            SnapToPixels();
        }
        m_area = vek::RRectOverlap(vek::RRectOverlap(cropped, RIPGetClipRect(&m_target.image)),
                                   vek::RasterRect(&m_target.image));
    }

    void SnapToPixels() {
        Bounds box = CoveredBounds(m_pixels);
        if (m_whole.m11 < 0)
            std::swap(box.left, box.right);
        if (m_whole.m22 < 0)
            std::swap(box.bottom, box.top);
        m_whole = TamMath::ConstructRectTransformMatrix(TamMath::IdentityBounds, box);
    }

    /// Both are second headers or copies, so that attaching to them does not touch the handle.
    bool ChoosePicture() {
        const UDIIMG_LEVEL& level =
            *(m_target.usesLevels ? UDIIMGGetLevel(&m_handle, m_size.cx) : m_handle.baseLevel());
        m_picture.reset(RIPDuplicateImageHeader(level.image()));
        m_mask.reset(RIPDuplicateImageHeader(level.mask.get()));
        return m_picture && (m_mask || !level.mask);
    }

    bool ReduceForDistortion() {
        const int32_t width = RIPGetWidth(m_picture.get());
        const int32_t height = RIPGetHeight(m_picture.get());
        if (width <= kMaxOversampling * m_size.cx && height <= kMaxOversampling * m_size.cy)
            return true;
        const auto reduced = [&](const _RIMAGE* raster) {
            return RasterPtr(RIPCreateCompatibleImageEx(raster, std::min(width, vek::Round(kOversampling * m_size.cx)),
                                                        std::min(height, vek::Round(kOversampling * m_size.cy)),
                                                        kRasterSingleTile));
        };
        RasterPtr picture = reduced(m_picture.get());
        RasterPtr mask = m_mask ? reduced(m_mask.get()) : nullptr;
        if ((m_mask && !mask) || RIPResample(&m_state, m_picture.get(), m_mask.get(), picture.get(), mask.get(),
                                             kStretchSmooth) != kRipSucceeded)
            return false;
        m_picture = std::move(picture);
        m_mask = std::move(mask);
        return true;
    }

    bool Blit() {
        if (PrintsAsBlackInk(m_picture.get()))
            m_picture = AsBlackInk(m_picture.get());
        if (!m_picture)
            return false;
        const vek::ScopedRasterTransparency transparency(m_picture.get(), m_mask.get());
        m_state.opacity = m_handle.opacity;
        return RIPDisplayToImage(&m_state, &m_target.image, m_area.left, m_area.bottom, RRectWidth(m_area),
                                 RRectHeight(m_area), m_pixels, m_picture.get(), vek::RasterRect(m_picture.get()),
                                 m_handle.maskRop | kRopUseSourceMask | kRopUseSourceAlpha);
    }

    bool CanDistortDirectly() const {
        return !m_mask && !m_isCropped && RIPGetImageType(m_picture.get()) == TargetType() &&
               m_handle.maskRop == kRopCopy && m_handle.opacity == UDIIMG::kOpaque;
    }

    bool DistortDirectly() {
        if (!ReduceForDistortion())
            return false;
        // Only a source with an alpha gets soft edges.
        const RasterPtr opaque =
            m_isTurned && IsSmooth() ? FullCoverage(SizeOf(vek::RasterRect(m_picture.get()))) : nullptr;
        const vek::ScopedRasterTransparency transparency(m_picture.get(), opaque.get());
        return RIPAffineDistort(&m_state, m_picture.get(), &m_target.image, m_whole * ToUnitSquare(m_picture.get()));
    }

    bool ComposeBand(const tagRECT& band) const {
        const RasterPtr coverage = m_mask || m_isTurned ? RenderCoverage(band) : nullptr;
        if (!coverage && (m_mask || m_isTurned))
            return false;
        if (m_ink)
            return PaintStencil(band, coverage.get());

        const RasterPtr colors = RenderColors(band);
        _RS state = m_state;
        state.opacity = m_handle.opacity;
        return colors && RIPBlitTransEx(&state, &m_target.image, band.left, band.bottom, RRectWidth(band),
                                        RRectHeight(band), m_target.transparency, nullptr, colors.get(), 0, 0,
                                        coverage.get(), nullptr, m_handle.maskRop, m_target.updatesTransparency);
    }

    static MATRIX ToBand(const tagRECT& band) { return TamMath::ConstructTranslationMatrix(-band.left, -band.bottom); }

    /// The picture or its mask as it shows in the band, in a new raster of `type`; null on failure.
    RasterPtr Sample(_RIMAGE* source, R_IMG_ENUM type, const tagRECT& band) const {
        RasterPtr result = NewRaster(type, SizeOf(band));
        if (!result)
            return nullptr;
        bool sampled = false;
        if (m_distorts) {
            const MATRIX toBand = ToBand(band) * m_whole * ToUnitSquare(source);
            const bool weighs = source == m_picture.get() && m_mask && IsSmooth();
            RIPSetAlpha(source, weighs ? m_mask.get() : nullptr);
            if (m_isTurned)
                ExtendEdges(m_state, source, result.get(), toBand);
            sampled = RIPAffineDistortEx(&m_state, source, result.get(), nullptr, nullptr, toBand);
            RIPSetAlpha(source, nullptr);
        } else {
            sampled = RIPDisplayToImage(&m_state, result.get(), 0, 0, RRectWidth(band), RRectHeight(band),
                                        TamMath::Translated(m_pixels, -band.left, -band.bottom), source,
                                        vek::RasterRect(source), kRopCopy);
        }
        return sampled ? std::move(result) : nullptr;
    }

    /// The mask, cut to the outline of a turned picture.
    RasterPtr RenderCoverage(const tagRECT& band) const {
        RasterPtr mask = m_mask ? Sample(m_mask.get(), kRasterCoverage, band) : nullptr;
        if (!m_isTurned || (m_mask && !mask))
            return mask;

        RasterPtr footprint = NewRaster(kRasterCoverage, SizeOf(band));
        const RasterPtr dot = FullCoverage({1, 1});
        const RasterPtr opaque = FullCoverage({1, 1});
        RIPSetAlpha(dot.get(), opaque.get());
        if (!RIPAffineDistort(&m_state, dot.get(), footprint.get(), ToBand(band) * m_visible) ||
            (mask && !RIPMultSoftMaskEx(footprint.get(), 0, 0, mask.get(), 0, 0, RRectWidth(band), RRectHeight(band))))
            return nullptr;
        return footprint;
    }

    /// The type in which the picture is sampled. Its colours stay as they are as long as there is work to do on them.
    R_IMG_ENUM BandType(bool tints, bool converts) const {
        const R_IMG_ENUM type = RIPGetImageType(m_picture.get());
        const bool paletted = type == kRasterPaletted || type == kRasterPaletted8 || type == kRasterPaletted4;
        if (tints || (converts && paletted))
            return kRasterBGR;
        return converts || PrintsAsBlackInk(m_picture.get()) ? type : TargetType();
    }

    RasterPtr RenderColors(const tagRECT& band) const {
        const R_IMG_ENUM type = RIPGetImageType(m_picture.get());
        const bool tints = m_handle.tintList && type != kRasterMono;
        const bool converts = m_handle.colorConverter && RIPIsImageTypeSupportColorConversion(type) &&
                              RIPIsImageTypeSupportColorConversion(TargetType());
        RasterPtr colors = Sample(m_picture.get(), BandType(tints, converts), band);
        if (!colors || (tints && !RIMAGEApplyTintList(colors.get(), m_handle.tintList, 0, 0, RRectWidth(band),
                                                      RRectHeight(band), m_state.colorContext)))
            return nullptr;
        if (converts)
            return RasterPtr(RIPConvertImageColors(colors.get(), *m_handle.colorConverter, TargetType()));
        return PrintsAsBlackInk(colors.get()) ? AsBlackInk(colors.get()) : std::move(colors);
    }

    /// A stencil takes the ink where its own pixels are dark. They are told apart before the picture is scaled, so
    /// that thin light lines that a reduction would average into the dark still show, as partial cover.
    bool TakeStencilCover() {
        RasterPtr dark = NewRaster(kRasterCoverage, SizeOf(vek::RasterRect(m_picture.get())));
        if (!dark || !RIPStretchBlitInContext(nullptr, dark.get(), m_picture.get(), kRopCopy) ||
            !RIPSoftMaskThreshold(dark.get(), kMiddleGray) ||
            !RIPStretchBlitInContext(nullptr, dark.get(), dark.get(), kRopNotDestination))
            return false;
        m_picture = std::move(dark);
        return true;
    }

    bool PaintStencil(const tagRECT& band, const _RIMAGE* coverage) const {
        const RasterPtr dark = Sample(m_picture.get(), kRasterCoverage, band);
        return dark &&
               (!coverage ||
                RIPMultSoftMaskEx(dark.get(), 0, 0, coverage, 0, 0, RRectWidth(band), RRectHeight(band))) &&
               RIPScanTrans(&m_state, &m_target.image, m_target.transparency, band, dark.get(), *m_ink,
                            m_handle.maskRop, m_target.updatesTransparency);
    }

    UDIIMG& m_handle;
    const ImageTarget& m_target;
    const CLR_COLORSPEC* m_ink;
    _RS m_state;

    bool m_isCropped;
    bool m_isTurned = false;
    MATRIX m_whole;                       // from the unit square to the pixels of the whole picture
    MATRIX m_visible;                     // the same for its cropped part
    tagSIZE m_size{};                     // of the whole picture along its own axes, in pixels
    tagRECT m_pixels = vek::kEmptyRRect;  // of the whole picture, unless it is turned
    tagRECT m_area = vek::kEmptyRRect;    // the pixels that can change

    RasterPtr m_picture;
    RasterPtr m_mask;
    bool m_distorts = false;
};

}  // namespace

UDI_RC DrawRasterImage(UDIIMG& image, const RIPImagePlacement& placement, const ImageTarget& target,
                       const CLR_COLORSPEC* ink) {
    return PictureDrawing(image, placement, target, ink).Draw();
}

}  // namespace VekGfx::rip
