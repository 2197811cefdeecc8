/*
 * Paints a fill into a newly made raster and turns grey rasters into transparency masks. A fill
 * takes one of three routes: none and uniform are finished once the raster is created, a fountain
 * is drawn straight onto the pixels unless the raster is CMYK, and the rest go through a temporary
 * RIP port that draws a rectangle. The parameter record carries the request in and the finished
 * raster out, and its settings are changed on the way. The mask code works in place on a raster it
 * is given, and shares its percentage arithmetic with the opacity of a uniform transparency.
 */
#include "filter/compositing/raster_fill.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "backend/rip/bands.h"
#include "port/send.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/payload.h"
#include "vekgfx/port/factory.h"
#include "vekplatform/color/convert.h"
#include "vekplatform/math/rounding.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/clip.h"
#include "vekplatform/raster/fountain.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/merge_mode.h"
#include "vekplatform/raster/render_state.h"
#include "vekplatform/raster/tiles.h"

namespace VekGfx {

namespace {

// Pairs the colour model of the pixel values with the memory layout, because the two can differ: a
// BGR raster may hold values of another model that the record names.
struct RasterFormat {
    ClrColorType space;
    R_IMG_ENUM type;
};

// Only the RGB, RGBA and BGRA ports let the record override the colour model; gray and CMYK have
// theirs fixed. A port type not listed gives no format, which makes CreateRIPPortImage return
// false.
std::optional<RasterFormat> FormatOf(const UDI_RIP_PORT_PARAM& params) {
    // The colour model that the record names, when it names one.
    const auto spaceOr = [&](ClrColorType fallback) {
        return params.workingColorModel != ClrColorType::Invalid ? params.workingColorModel : fallback;
    };
    switch (params.ripPortType) {
        case kRipTypeGray: return RasterFormat{ClrColorType::Gray, kRasterGray};
        case kRipTypeRgb: return RasterFormat{spaceOr(ClrColorType::Rgb), kRasterBGR};
        case kRipTypeCmyk: return RasterFormat{ClrColorType::Cmyk255, kRasterCMYK};
        case kRipTypeRgba: return RasterFormat{spaceOr(ClrColorType::Rgba), kRasterRGBA};
        case kRipTypeBgra: return RasterFormat{spaceOr(ClrColorType::Bgra), kRasterBGRA};
        default: return std::nullopt;
    }
}

// Draws the fill as a rectangle over the device box through a port that lives only for this call.
// The pixels land in the raster that the caller has already put into the record, so the record
// must be complete before the call.
bool PaintThroughPort(UDI_RIP_PORT_PARAM& params, const TOV_FILL& fill, const tagRECT& fillRect,
                      const tagRECT& deviceRect, const MATRIX* fillTransform, const ColorSystem::ColorContext& context,
                      IUDI* owner) {
    IUDI* port = UDICreatePort(UDIPORT_RIP, &params, udi::PortColorContext(context));
    if (!port)
        return false;
    // The owner's filters have to join before the rectangle is sent, or they would have no part in
    // drawing it.
    if (owner)
        Send<UDIMSG_ADDFILTERINGTOTILEPORT>(*owner->GetTopPort(), *port);
    DISPATTRIB bundle(&fill, nullptr);
    bundle.fillMatrix = const_cast<MATRIX*>(fillTransform);
    tagRECT box = fillRect;
    // The edges are added in 64 bits because their sum can overflow where the centre does not:
    // 2,000,000,000 and 2,100,000,000 add up to 4,100,000,000, yet the centre 2,050,000,000 fits.
    const UDI_RECTANGLE rectangle(&bundle, static_cast<int32_t>((int64_t{deviceRect.left} + deviceRect.right) / 2),
                                  static_cast<int32_t>((int64_t{deviceRect.top} + deviceRect.bottom) / 2),
                                  vek::Saturate(int64_t{deviceRect.right} - deviceRect.left),
                                  vek::Saturate(int64_t{deviceRect.top} - deviceRect.bottom), 0, 0, &box);
    const bool painted = Send(*port, rectangle) == UDIRC_OK;
    UDIDestroyPort(port);
    return painted;
}

/// Paints the whole raster with the fountain laid out on the fill box, so that past the box the raster takes the
/// fountain's end colours, as the rest of the area under the fill does. The box goes onto the pixels as a raster
/// port maps the device box onto them, so that a fountain keeps its shape where the pixels are not square.
bool PaintFountain(const UDI_RIP_PORT_PARAM& params, const TOV_FOUNTAINFILL& fountain, ClrColorType space,
                   _RIMAGE* raster, const tagRECT& fillRect, const tagRECT& deviceRect, tagSIZE size,
                   const ColorSystem::ColorContext& context) {
    constexpr int32_t kSmoothingLevel = 2;
    // Both edges of the device box count.
    const auto inclusive = [](int64_t difference) {
        // Widens the difference by one away from zero, so that a flipped box keeps its sign: 0 to
        // 99 gives 100, and 99 to 0 gives -100.
        return vek::Saturate(difference < 0 ? difference - 1 : difference + 1);
    };
    CLR_FOUNTCOLOR_ARRAY stops = fountain.GetColors();
    // The colours go into the raster's space as a raster port takes them there.
    if (params.convertsFountainColors) {
        for (CLR_FOUNTCOLOR& stop : stops) {
            CLR_COLORSPEC converted;
            // A stop that cannot be converted keeps its original colour, and the fountain is still
            // drawn.
            if (WClrConvert::ConvertColorSpec(converted, space, stop.color, context))
                stop.color = converted;
        }
    }
    const vek::RenderStatePtr state(RIPCreateRS(&context));
    if (!state || !RIPSetMapMode(state.get(), inclusive(int64_t{deviceRect.right} - deviceRect.left),
                                 inclusive(int64_t{deviceRect.top} - deviceRect.bottom), size.cx, size.cy))
        return false;
    // Places the lower left corner of the device box at the origin of the mapping whose extents
    // were set above.
    state->logOrigin = {deviceRect.left, deviceRect.bottom};
    if (params.antiAliasing)
        state->smoothingLevel = kSmoothingLevel;
    // The fountain's own step count wins when it is at least 1; otherwise the record's applies.
    const int32_t steps = fountain.GetNumSteps() >= 1 ? fountain.GetNumSteps() : params.fountainSteps;
    const auto flags = static_cast<uint32_t>(fountain.GetSpreadMethod());
    const tagRECT whole{0, size.cy - 1, size.cx - 1, 0};
    return RIPVectorFountainFill(
        state.get(), fountain.GetType(), stops, steps, raster, whole,
        rip::FountainVector(fountain, TamMath::Upward(fillRect), RIPGetLogToDevMatrix(state.get())), flags);
}

/// 255 less the grey level of `percent`, truncated. Percentages come from files, so any double is safe here.
int64_t InverseLevelOf(double percent) {
    return 255 - int64_t{vek::Saturate(percent * 2.55)};
}

}  // namespace

uint8_t OpacityOfPercent(double percent) {
    // For 25 percent the product 63.75 is cut to 63, which leaves 192. Only the low eight bits are
    // kept, so a result outside 0 to 255 wraps and is not clamped.
    return static_cast<uint8_t>(InverseLevelOf(percent) & 0xFF);
}

bool CreateRIPPortImage(UDI_RIP_PORT_PARAM& params, const TOV_FILL* fill, tagSIZE size, const tagRECT* fillRect,
                        const tagRECT* deviceRect, bool tiled, const MATRIX* fillTransform,
                        const ColorSystem::ColorContext& context, IUDI* port) {
    if (!fill || !fillRect || !deviceRect || size.cx <= 0 || size.cy <= 0)
        return false;
    // A fill that varies across the area cannot be laid out on pixels of an area that spans nothing.
    const bool varies = !fill->IsNone() && fill->GetType() != TovFillType::Uniform;
    // Uniform and empty fills pass with a flat box, since they never use its extent.
    if (varies && (deviceRect->right == deviceRect->left || deviceRect->top == deviceRect->bottom))
        return false;
    // The record is modified from here on, even when the format is then refused.
    params.createDestinationImage = false;
    const std::optional<RasterFormat> format = FormatOf(params);
    if (!format)
        return false;

    std::optional<CLR_COLORSPEC> background;
    if (fill->GetType() == TovFillType::Uniform) {
        CLR_COLORSPEC converted;
        if (WClrConvert::ConvertColorSpec(converted, format->space, fill->GetUniform().color, context))
            background = converted;
    } else if (fill->GetType() == TovFillType::PostScript) {
        // PostScript fills start on white. Having a background also means that no separate alpha
        // is set up for them below.
        background = CLR_COLORSPEC::MakeRGB(255, 255, 255);
    }
    vek::RasterPtr raster(RIPCreateImageEx2(format->type, size.cx, size.cy, 0, 0,
                                            tiled ? kRasterTiled : kRasterSingleTile,
                                            background ? &*background : nullptr, nullptr, &context));
    // Without a background colour the pixels are cleared explicitly, so that places the fill
    // leaves alone read as zero.
    if (!raster || (!background && !RIPMemsetData(raster.get(), 0)))
        return false;
    if (fill->IsNone() || fill->GetType() == TovFillType::Uniform) {
        params.workingImage = raster.release();
        return true;
    }

    // A CMYK fountain is left to the port route below.
    if (fill->GetType() == TovFillType::Fountain && format->type != kRasterCMYK) {
        if (!PaintFountain(params, fill->GetFountain(), format->space, raster.get(), *fillRect, *deviceRect, size,
                           context))
            return false;
        params.workingImage = raster.release();
        return true;
    }

    // The record only borrows the raster while the port paints; the local pointer keeps ownership
    // until the painting has succeeded.
    params.workingImage = raster.get();
    params.SetImageDimensions(static_cast<uint32_t>(size.cx), static_cast<uint32_t>(size.cy));
    params.mappingRect = *deviceRect;
    params.compositingSpace = format->space;
    params.workingColorModel = format->space;
    // Without a background, a raster with a fourth byte keeps where the fill painted in an alpha of its own.
    const bool keepsCoverage = !background && (format->type == kRasterRGBA || format->type == kRasterBGRA);
    if (keepsCoverage) {
        _RIMAGE* coverage = RIPCreateImageEx(kRasterCoverage, size.cx, size.cy, 0, 0, kRasterTiled);
        if (!coverage || !RIPMemsetData(coverage, 0)) {
            RIPDestroyImage(coverage);
            return false;
        }
        // The coverage starts at zero, and from here it belongs to the raster, so it must not be
        // destroyed separately.
        RIPSetAlpha(raster.get(), coverage);
        RIPSetAlphaOwnership(raster.get(), true);
    }
    params.rasterizeWithTransparency = keepsCoverage;
    params.SetPortDestinationType(kRipDestinationRaster);
    if (!PaintThroughPort(params, *fill, *fillRect, *deviceRect, fillTransform, context, port)) {
        // Clears the borrowed pointer before the local owner destroys the raster on return.
        params.workingImage = nullptr;
        return false;
    }
    params.workingImage = raster.release();
    return true;
}

bool MapToTransparencyMask(_RIMAGE* raster, double startPercent, double endPercent) {
    if (!raster)
        return false;
    // A reversed range is handled by inverting the pixels and swapping the ends, so the code below
    // can rely on start not exceeding end, and so on `high` not being below `low`.
    if (startPercent > endPercent) {
        RIPStretchBlitInContext(nullptr, raster, 0, 0, RIPGetWidth(raster), RIPGetHeight(raster), nullptr, nullptr, 0,
                                0, 0, 0, nullptr, kRopNotSource);
        std::swap(startPercent, endPercent);
    }
    // The full range would map each level to itself, so changing the type is enough.
    if (startPercent == 0.0 && endPercent == 100.0) {
        RIPSetImageType(raster, kRasterCoverage);
        return true;
    }
    // A range outside 0 to 100 leaves the grey levels as they are.
    int64_t high = startPercent == 100.0 ? 0 : InverseLevelOf(startPercent);
    // Exactly 100 is treated apart because 100 * 2.55 falls just short of 255 in floating point;
    // truncated to 254, it would leave 1 instead of 0.
    int64_t low = endPercent == 100.0 ? 0 : InverseLevelOf(endPercent);
    if (high < 0 || high > 255 || low < 0 || low > 255)
        high = 255, low = 0;

    const std::unique_ptr<RIPTileParser, decltype(&RIPDestroyTileParser)> parser(RIPCreateTileParser(raster),
                                                                                 &RIPDestroyTileParser);
    if (!parser)
        return false;
    const tagRECT whole{0, RIPGetHeight(raster) - 1, RIPGetWidth(raster) - 1, 0};
    for (bool more = RIPInitTileRegion(parser.get(), whole); more; more = RIPGetNextTileGroup(parser.get())) {
        const tagRECT box = RIPGetTileGroupBBox(parser.get());
        // The group's box includes both of its edges, hence the `<=` in both loops. The row
        // pointer already starts at `box.left`, so `x` counts from there.
        for (int32_t y = box.bottom; y <= box.top; ++y) {
            uint8_t* row = RIPGetTileDataPtr(parser.get(), box.left, y);
            for (int32_t x = 0; row && x <= box.right - box.left; ++x)
                row[x] = static_cast<uint8_t>(row[x] * (high - low) / 255 + low);
        }
    }
    RIPSetImageType(raster, kRasterCoverage);
    return true;
}

}  // namespace VekGfx
