// What the Skia port answers to requests.
#include "backend/skia/paint/colors.h"
#include "backend/skia/skia_glue.h"
#include "include/core/SkPixmap.h"
#include "include/core/SkSurface.h"
#include "port/queries.h"
#include "port/resolution.h"
#include "vekgfx/core/payload/drawing_state.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/image/create.h"
#include "vekgfx/rip/params.h"
#include "vekplatform/color/color_type.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/rect.h"

using namespace VekGfx;
using ColorType = UDI_SKIA_PARAM::ColorType;

namespace {

constexpr int32_t kFountainSteps = 256;

// Colour types other than these two have no raster port type.
RIPType RipPortType(ColorType type) {
    return type == ColorType::Rgba ? kRipTypeRgba : type == ColorType::Bgra ? kRipTypeBgra : kRipTypeNone;
}

ClrColorType CompositingSpace(ColorType type) {
    return type == ColorType::Rgba   ? ClrColorType::Rgba
           : type == ColorType::Bgra ? ClrColorType::Bgra
                                     : ClrColorType::Invalid;
}

// The space is handed over even when it is invalid, but the result is then 0, so a caller has to
// go by the result and not by the value.
int64_t AnswerCompositingSpace(void* answer, ColorType type) {
    const ClrColorType space = CompositingSpace(type);
    return AnswerWith(answer, static_cast<int32_t>(space)) && space != ClrColorType::Invalid;
}

/// A raster image over the pixels of a surface; null when the raster library has no such format.
vek::RasterPtr HeaderOver(const SkPixmap& pixmap) {
    // Refers to the surface's own pixels without copying them, so the header is usable only as
    // long as they are.
    const std::span bytes(static_cast<uint8_t*>(pixmap.writable_addr()), pixmap.rowBytes() * pixmap.height());
    vek::RasterPtr header(RIPCreateImageHeader(skia::RasterTypeOf(static_cast<ColorType>(pixmap.colorType())),
                                               pixmap.width(), pixmap.height(), 0, 0, bytes,
                                               vek::Saturate(pixmap.rowBytes())));
    if (header)
        RIPSetUseRGBAAlphaChannel(header.get(), !pixmap.isOpaque());
    return header;
}

}  // namespace

// Simple answers are the return value itself. Larger ones are written through `a`, and the result
// then tells whether there was an answer. Requests not listed here go to the base class.
int64_t CSkiaGlue::Request(UDI_REQUEST_TYPE id, void* a, void* b) {
    const UDI_SKIA_PARAM& params = *m_params;
    switch (id) {
        case kReqTakesRasterImages:
        case kReqMasksTextFills:
        case kReqWantsExtractedPixels:
        case kReqConvertsImageColors:
        case kReqTakesClipShapes: return 1;
        case UDIREQ_ID6:
        case kReqEmbedsFonts:
        case UDIREQ_ID58: return 0;

        case kReqFountainSteps: return kFountainSteps;
        case kReqGreekingThreshold: return params.greekingThreshold;
        case kReqInterpretsPostScript: return params.interpretsPostScript;
        case kReqIsAntiAliased: return params.antiAliasing;
        case kReqWantsFullSizeImages: return params.fullSizeImages;
        case kReqLimitsEffectResolution: return m_limitEffectResolution;
        case kReqHasTransparency: return CanvasHasAlpha();
        // CreatePatternShader holds this true while it makes a tile.
        case kReqIsPatternTile: return m_inPatternTile;
        case UDIREQ_RIPPORTTYPE: return static_cast<int32_t>(RipPortType(params.colorType));
        case kReqRasterPortParams:
            // Here `a` receives the description, and `b` is an optional area in logical units.
            return DescribeRasterPort(static_cast<UDI_RIP_PORT_PARAM*>(a), static_cast<const tagRECT*>(b));
        case kReqCompositingSpace: return AnswerCompositingSpace(a, params.colorType);

        case UDIREQ_GETCOLORCONTEXT: return AnswerWith(a, &GetColorContext());
        // Without a converter the answer is 0 and nothing is written.
        case UDIREQ_GETCOLORCONVERTER: return m_colorConverter && AnswerWith(a, m_colorConverter);
        case UDIREQ_GETPROOFCOLORSETTINGS: return AnswerWith(a, m_proofSettings);

        case UDIREQ_BITMAPDEVSIZE:
            // Needs the rectangle in `b`, and gives 0 without it.
            return b && AnswerWith(a, GetBitmapDevSize(*static_cast<const tagRECT*>(b), m_limitEffectResolution));
        case kReqAreaImage: return a && GetCanvasImage(*static_cast<udi::AreaImageRequest*>(a));
        case kReqClipShape: return AnswerClipShape(a);
        case UDIREQ_GETCLIPBOX: return AnswerWith(a, m_mapping.clipBox);
        // Unlike in the requests around it, `a` is input here: the rectangle to test.
        case UDIREQ_RECTVISIBLE: return a && TamMath::RectsMeet(*static_cast<const tagRECT*>(a), m_mapping.clipBox);
        case UDIREQ_GETMAPPINGMODE: return AnswerWith(a, m_mapping.mode);
        default: return CUDIGlue::Request(id, a, b);
    }
}

tagSIZE CSkiaGlue::GetBitmapDevSize(const tagRECT& logical, bool limit) const {
    const tagSIZE full = m_mapping.DeviceSize(logical);
    const uint32_t dpi = m_params->effectResolution;
    // An effect resolution of 0 means no limit, even when limiting is switched on.
    return limit && dpi != 0 ? LimitedToResolution(full, logical, dpi) : full;
}

// Fills in the parameters for a raster that matches this port's pixels, over the whole port or
// over the part that `logical` covers. Only a null `params` fails.
bool CSkiaGlue::DescribeRasterPort(UDI_RIP_PORT_PARAM* params, const tagRECT* logical) {
    if (!params)
        return false;
    // The last row and column are included: a port of 100 by 80 pixels has right 99 and top 79.
    tagRECT pixels{0, m_params->height - 1, m_params->width - 1, 0};
    tagRECT area = m_params->sourceRect;
    // An empty or inverted rectangle gives an empty area, not the whole port, which only a null
    // one stands for.
    if (logical && (logical->left >= logical->right || logical->bottom >= logical->top)) {
        area = pixels = vek::kEmptyRRect;
    } else if (logical) {
        // The pixel rectangle includes its last column and row, one beyond the mapped corners so that a partly
        // covered pixel is kept; the mapping rectangle spans the same pixels edge to edge, so that the raster
        // keeps this port's pixel size.
        pixels = IUDI::LogToDev(*logical);
        pixels.right = vek::Saturate(int64_t{pixels.right} + 1);
        pixels.top = vek::Saturate(int64_t{pixels.top} + 1);
        // The second step turns the last included pixel into an outer edge. If the corners map to
        // columns 10 and 20, `pixels` runs from 10 to 21, which is 12 columns, and the area is
        // mapped from 10 to 22, also 12 wide. The sums are made in 64 bits and saturated, so that
        // extreme coordinates do not overflow.
        area = IUDI::DevToLog(tagRECT{pixels.left, vek::Saturate(int64_t{pixels.top} + 1),
                                      vek::Saturate(int64_t{pixels.right} + 1), pixels.bottom});
    }

    params->Reset();
    // Comes after the reset and before the settings below, which are to replace what the bottom
    // port supplies.
    params->SetFromPortData(GetBottomPort());
    const tagRECT size = TamMath::Upward(pixels);
    params->SetImageDimensions(vek::RRectWidth(size), vek::RRectHeight(size));
    params->mappingRect = area;
    params->ditheringType = kDitherNone;
    params->antiAliasing = m_params->antiAliasing;
    params->nearestImageStretch = m_params->antiAliasingOverride;
    params->limitEffectResolution = m_limitEffectResolution;
    // Obtained by a request to this port, so the description agrees with what a caller would be
    // told.
    params->ripPortType = static_cast<RIPType>(AskNumber(*this, UDIREQ_RIPPORTTYPE));
    // A colour type without a compositing space gives no answer, and 0 is stored.
    params->compositingSpace = static_cast<ClrColorType>(AskCompositingSpace(*this).value_or(0));
    return true;
}

// Without a clip curve the result is 0 and `shape` is left untouched.
int64_t CSkiaGlue::AnswerClipShape(void* shape) const {
    return !m_clipShape.curve.empty() &&
           AnswerWith(shape, UDI_CLIP_SHAPE{UDI_POLYCURVEDATA::Over(m_clipShape.curve), m_clipShape.strokePosition,
                                            m_clipShape.winding});
}

// Wraps the port's pixels in an image, from the raster if the port has one, else from a surface
// whose memory can be read directly. With neither it returns false and leaves the request as it
// was.
bool CSkiaGlue::GetCanvasImage(udi::AreaImageRequest& request) {
    vek::RasterPtr header;
    if (m_params->raster)
        header.reset(RIPDuplicateImageHeader(m_params->raster));
    else if (SkPixmap pixmap; m_params->surface && m_params->surface->peekPixels(&pixmap))
        header = HeaderOver(pixmap);
    else
        return false;

    // Runs from edge to edge, with the full width and height, and not to the last pixel as in
    // DescribeRasterPort.
    const tagRECT device{0, RIPGetHeight(header.get()), RIPGetWidth(header.get()), 0};
    request.image = header ? UDIIMGCreateFromPEXIMG(header.get(), nullptr) : nullptr;
    // The new image has taken over the header, so it must not be freed here too. If no image was
    // made, the pointer still owns the header and frees it.
    if (request.image)
        static_cast<void>(header.release());
    // The extent is optional, and is empty when there is no image.
    if (request.extent)
        *request.extent = request.image ? DevToLog(device) : TamMath::kEmptyRect;
    // True even when the image could not be created, so a caller must also check `request.image`.
    return true;
}
