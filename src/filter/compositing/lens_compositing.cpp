// Objects under a bitmap lens, for a port that cannot draw the transparency itself. The object is drawn into a raster
// on the device's pixel grid; the lens's fill, painted into a grey raster of the same grid, becomes its mask; and the
// pair goes down as an image with the lens's merge mode.
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "filter/compositing/bitmap_filter.h"
#include "filter/compositing/raster_fill.h"
#include "filter/compositing/sub_port.h"
#include "image/placement.h"
#include "port/brackets.h"
#include "port/polygon_set.h"
#include "port/queries.h"
#include "port/send.h"
#include "render/outline/stroke.h"
#include "vekgfx/clip/weld.h"
#include "vekgfx/core/clipping_region.h"
#include "vekgfx/core/outline/stroke_box.h"
#include "vekgfx/core/preferences.h"
#include "vekgfx/image/attributes.h"
#include "vekgfx/image/colors.h"
#include "vekgfx/image/create.h"
#include "vekgfx/image/levels.h"
#include "vekgfx/outline/render.h"
#include "vekgfx/port/drawing_calls.h"
#include "vekgfx/port/factory.h"
#include "vekgfx/port/state_calls.h"
#include "vekplatform/color/color_converter.h"
#include "vekplatform/color/device_n.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/raster/clip.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/image_colors.h"
#include "vekplatform/raster/mask.h"
#include "vekplatform/raster/rect.h"

using namespace VekGfx;

namespace {

constexpr uint8_t kFullLevel = 255;
constexpr int32_t kInch = 254'000;

bool IsTileFill(const TOV_FILL* fill) {
    if (!fill)
        return false;
    const TovFillType type = fill->GetType();
    return type >= TovFillType::MonoBitmap && type <= TovFillType::Texture;
}

bool DrawsWithPatterns(const TOV_FILL* fill) {
    if (!fill)
        return false;
    const TovFillType type = fill->GetType();
    return type == TovFillType::PostScript || (type >= TovFillType::ColorBitmap && type <= TovFillType::Hatch);
}

/// Lays the pixels of `box` out for the raster ports, as the device would show them.
bool DescribePixels(IUDI& device, IUDI& filter, const TOV_FILL* lensFill, tagRECT& box, UDI_RIP_PORT_PARAM& params,
                    tagSIZE& size) {
    IUDI& bottom = *filter.GetBottomPort();
    if (!IsTileFill(lensFill) && device.GetBottomPort()->Request(kReqRasterPortParams, &params, &box)) {
        box = params.mappingRect;
        size = {vek::Saturate(int64_t{params.width}), vek::Saturate(int64_t{params.height})};
        return true;
    }
    if (!device.Request(UDIREQ_BITMAPDEVSIZE, &size, &box)) {
        const double dpi = UDIGetRasterDPI();
        size = {vek::Saturate((int64_t{box.right} - box.left + 1) * dpi / kInch),
                vek::Saturate((int64_t{box.top} - box.bottom + 1) * dpi / kInch)};
    }
    params.Reset();
    params.SetFromPortData(&bottom);
    params.SetImageDimensions(static_cast<uint32_t>(std::max(size.cx, 0)), static_cast<uint32_t>(std::max(size.cy, 0)));
    params.mappingRect = box;
    params.flatness = 1;
    params.ditheringType = kDitherFloydSteinberg;
    params.antiAliasing = AskFlag(bottom, kReqIsAntiAliased);
    params.ownerPort = &bottom;
    return true;
}

/// Composes in the six process inks of a separation port that keeps them.
void UseSixInks(UDI_RIP_PORT_PARAM& params) {
    params.ripPortType = kRipTypeSixInk;
    params.compositingSpace = params.workingColorModel = ClrColorType::SixInk;
}

/// The format in which a separation port composes a spot-ink picture of `space`, whose first raster is of `type`:
/// the process family of its plates, or, without one, that of a child which keeps six inks, else CMYK.
void ChooseSpotInkFormat(UDI_RIP_PORT_PARAM& params, const WClrColorSpaceDeviceN& space, R_IMG_ENUM type,
                         int64_t childType) {
    switch (space.GetProcessType()) {
        case DeviceN_Process_Type::Rgb:
            ChooseRasterFormat(params, type == kRasterRGBA   ? kRipTypeRgba
                                       : type == kRasterBGRA ? kRipTypeBgra
                                                             : kRipTypeRgb);
            return;
        case DeviceN_Process_Type::Cmyk: ChooseRasterFormat(params, kRipTypeCmyk); return;
        default:
            if (childType == kRipTypeSixInk)
                UseSixInks(params);
            else
                ChooseRasterFormat(params, kRipTypeCmyk);
            return;
    }
}

/// Whether the image of the working bundle overprints: as both its parts do, or as the fill, or as the outline alone.
bool Overprints(const DISPATTRIB& working, IUDI& bottom) {
    if (!AskFlag(bottom, kReqHonorsOverprint))
        return false;
    const TOV_OUTLINE* outline = working.GetPrimaryOutline();
    const TOV_FILL* fill = working.GetPrimaryFill();
    const int outlineValue = outline ? outline->IsOverPrinted() : 0;
    // Only a fill of one colour record says whether that colour overprints; a bitmap's two colours do not.
    const bool oneColourRecord =
        fill && (fill->GetType() == TovFillType::Uniform || fill->GetType() == TovFillType::Fountain ||
                 fill->GetType() == TovFillType::Hatch);
    const int fillValue = oneColourRecord ? fill->IsOverprinted() : 0;
    if (outlineValue != 0 && fillValue != 0)
        return true;
    return fill ? fillValue != 0 : outlineValue != 0;
}

/// Whether the clip round the composed image takes in the outline's stroke, as well as the fill: only ports that
/// draw paths themselves keep the stroke's edge in that way.
bool ClipsToStroke(IUDI& top) {
    const UDIPORT_TYPE type = top.GetPortType();
    return type == UDIPORT_GENERIC || type == CBitmapFilter::kPortTypeHostCanvas || type == UDIPORT_SKIA;
}

/// Adds the area that `outline` strokes along `path` to `set`. A technical wide line counts as one plain stroke of its
/// whole width.
void AddStroke(CPolygonSet& set, const TOV_OUTLINE& given, vek::PathView path) {
    TOV_OUTLINE outline = given;
    if (outline.IsWideline() && outline.wideline) {
        constexpr int32_t kPlainMiterAngle = 5'000'000;
        outline.width = given.GetWidth(false);
        outline.penMatrix = MATRIX();
        outline.stretch = TOV_OUTLINE::kRoundNib;
        outline.type = kOutlineSolid;
        outline.miterAngle = kPlainMiterAngle;
        outline.wideline.reset();
    }
    DEVICE device = MakeCollectingDevice(set);
    TOVRenderOutline(&device, path.types.data(), path.points.data(), static_cast<uint32_t>(path.size()), &outline, 1, 1,
                     0, 1, 0, 0, 1);
}

/// The working outline with its colour made full white, and the fill turned into a uniform full white.
struct CoverageBundle {
    CoverageBundle(const DISPATTRIB& source) : bundle(source) {
        if (const TOV_OUTLINE* given = source.GetPrimaryOutline()) {
            outline = *given;
            outline.color = CLR_COLORSPEC::MakeGRAY(kFullLevel);
            bundle.SetPrimaryOutline(&outline);
        }
        if (source.GetPrimaryFill())
            bundle.SetPrimaryFill(&fill);
    }

    DISPATTRIB bundle;
    TOV_OUTLINE outline;
    TOV_FILL fill{CLR_COLORSPEC::MakeGRAY(kFullLevel)};
};

/// How far a matrix may turn or skew and still count as upright.
constexpr double kTurnTolerance = 0.001;
/// The resolution of the rasters that only hold coverage.
constexpr uint32_t kMaskResolution = 1000;

/// The pixels of `layout` that a picture covers through its placement: those of `mask`, or without one of the
/// picture's whole raster, as grey levels. Null when a raster or port cannot be made.
vek::RasterPtr DeviceMask(const UDI_POLYCURVEIMAGE& image, vek::RasterPtr mask, const UDI_RIP_PORT_PARAM& layout,
                          tagSIZE size, const ColorSystem::ColorContext& context) {
    const _RIMAGE* base = UDIIMGGetBaseImage(image.image);
    if (!base)
        return nullptr;
    // A white picture with the mask as its own, over black, leaves the mask on the pixels.
    const CLR_COLORSPEC white = CLR_COLORSPEC::MakeGRAY(kFullLevel);
    vek::RasterPtr cover(RIPCreateImageEx(kRasterGray, RIPGetWidth(base), RIPGetHeight(base), kMaskResolution,
                                          kMaskResolution, kRasterTiled, &white));
    const udi::ImagePtr stencil(cover ? UDIIMGCreateFromPEXIMG(cover.get(), nullptr) : nullptr);
    if (!stencil)
        return nullptr;
    (void)cover.release();
    if (mask && !UDIIMGSetMaskFromHPEXIMG(stencil.get(), mask.get()))
        return nullptr;

    UDI_RIP_PORT_PARAM params = layout;
    params.ripPortType = kRipTypeGray;
    params.compositingSpace = params.workingColorModel = ClrColorType::Gray;
    params.createDestinationImage = false;
    params.rasterizeWithTransparency = false;
    // A port that limits its effects hardens the masks of images; this one draws nothing but the mask.
    params.limitEffectResolution = false;
    params.workingHandle = nullptr;
    params.SetPortDestinationType(kRipDestinationRaster);
    const CLR_COLORSPEC black = CLR_COLORSPEC::MakeGRAY(0);
    vek::RasterPtr pixels(
        RIPCreateImageEx(kRasterGray, size.cx, size.cy, kMaskResolution, kMaskResolution, kRasterSingleTile, &black));
    params.workingImage = pixels.get();
    IUDI* port = pixels ? UDICreatePort(UDIPORT_RIP, &params, udi::PortColorContext(context)) : nullptr;
    if (!port)
        return nullptr;
    DISPATTRIB plain;
    UDIDrawImage(port, &plain, stencil.get(), kImageKindOrdinary, image.imageRect, image.matrix, image.cropRect,
                 nullptr, 0, nullptr);
    UDIDestroyPort(port);
    MapToTransparencyMask(pixels.get(), 0, 100);
    return pixels;
}

}  // namespace

UDI_RC CBitmapFilter::CompositeShapeUnderBitmapLens(const UDI_POLYCURVE& shape, bool softMask) {
    const DISPATTRIB& given = *shape.attrib;
    const TOV_LENS* lens = given.GetPrimaryLens();
    if (!lens)
        return UDIRC_FAILED;
    IUDI* child = GetChildPort();
    if (!child)
        return UDIRC_NOTHANDLED;

    // The target word is read as bits, as everywhere else: an even word takes in the fill, and a word whose successor
    // has bit 1 set the outline, so that 0 is the fill, 1 the outline, 2 both and 3 neither.
    const auto target = static_cast<uint32_t>(lens->bitmap.target);
    const TOV_FILL* fill = given.GetPrimaryFill();
    const TOV_OUTLINE* outline = given.GetPrimaryOutline();
    if (fill && fill->IsNone())
        fill = nullptr;
    if (outline && outline->IsType(kOutlineNone))
        outline = nullptr;
    const TOV_FILL* lensFill = target % 2 == 0 ? fill : nullptr;
    const TOV_OUTLINE* lensOutline = ((target + 1) & 2) != 0 ? outline : nullptr;
    // What the lens leaves out is drawn without it: as a shape of its own, or, for a fill that the child refuses,
    // composited here at full opacity.
    const TOV_FILL* plainFill = lensFill ? nullptr : fill;
    const TOV_OUTLINE* plainOutline = lensOutline ? nullptr : outline;
    const bool opaqueFill = plainFill && !CanDraw(*this, *plainFill);
    if (opaqueFill)
        plainFill = nullptr;

    struct Piece {
        bool holdsFill;
        std::function<UDI_RC()> draw;
    };
    std::vector<Piece> pieces;
    const vek::PathView path = shape.Path();
    if (lensFill || lensOutline)
        pieces.push_back({lensFill != nullptr, [&] {
                              return ComposeShapeUnderLens(given, lensFill, lensOutline, lens->bitmap, path, shape.bbox,
                                                           softMask);
                          }});
    if (opaqueFill)
        pieces.push_back(
            {true,
             [&] { return ComposeShapeUnderLens(given, fill, nullptr, BITMAP_LENS(), path, shape.bbox, softMask); }});
    DISPATTRIB plain;
    if (plainFill || plainOutline) {
        plain.CopyDAContextFrom(given);
        plain.lensMatrix = nullptr;
        plain.SetPrimaryFill(plainFill);
        plain.SetPrimaryOutline(plainOutline);
        // Through this filter's own handler, which first flushes accumulated pixels under it, as under any shape.
        pieces.push_back(
            {plainFill != nullptr, [&] { return OnPolyCurve(UDI_POLYCURVE(&plain, path, shape.bbox, shape.bbox2)); }});
    }
    // The parts keep their order: the fill first, unless the outline lies behind it.
    const bool outlineFirst = outline && outline->IsBehindFill();
    std::ranges::stable_sort(pieces, {}, [&](const Piece& piece) { return piece.holdsFill == outlineFirst; });
    FirstFailure result;
    for (const Piece& piece : pieces)
        result.Note(piece.draw());
    return IsFailure(result.result()) ? result.result() : UDIRC_OK;
}

UDI_RC CBitmapFilter::ComposeShapeUnderLens(const DISPATTRIB& given, const TOV_FILL* fill, const TOV_OUTLINE* outline,
                                            const BITMAP_LENS& transparency, vek::PathView path, const tagRECT* box,
                                            bool softMask) {
    IUDI* child = GetChildPort();
    // A child that keeps spot inks gets them on their plates, from a separation port. The colours come from the
    // accumulation raster only on the coverage path, so without one it is never taken.
    const bool spotInks = CanDraw(*child, kEffectSpotInks);
    const bool soft = softMask || spotInks || !m_pRasterPort;

    DISPATTRIB working;
    if (fill) {
        working.SetPrimaryFill(fill);
        working.fillMatrix = given.fillMatrix;
    }
    if (outline)
        working.SetPrimaryOutline(outline);

    tagRECT objectBox = VekCrv::GetTightBBox(path);
    if (const TOV_OUTLINE* stroked = working.GetPrimaryOutline()) {
        objectBox = VekCrv::GetLooseBBox(path.points);
        if (stroked->GetWidth(1) != 0)
            GFXGetOutlineTightBBox(stroked, path.points.data(), path.types.data(), static_cast<uint32_t>(path.size()),
                                   256, &objectBox);
    }
    tagRECT lensBox = objectBox;
    if (box)
        RIPUnionRRect(lensBox, lensBox, *box);
    if (const std::optional<tagRECT> clip = AskClipBox(*child))
        if (!RIPIntersectRRect(objectBox, objectBox, *clip))
            return UDIRC_OK;

    const ColorSystem::ColorContext* found = AskColorContext(*this);
    const ColorSystem::ColorContext context = found ? *found : ColorSystem::ColorContext();
    IUDI& device = AskFlag(*this, kReqLimitsEffectResolution) && m_pRasterPort ? *m_pRasterPort : *this;
    UDI_RIP_PORT_PARAM params;
    params.Reset();
    tagSIZE size{};
    DescribePixels(device, *this, transparency.fill, objectBox, params, size);
    params.colorContext = context;
    const int64_t reportedType = GetBottomPort()->Request(UDIREQ_RIPPORTTYPE, nullptr, nullptr);
    ChooseRasterFormat(params, reportedType);
    if (spotInks && reportedType == kRipTypeSixInk)
        UseSixInks(params);
    params.rasterizeWithTransparency = true;
    params.createDestinationImage = true;
    params.limitEffectResolution = AskFlag(*this, kReqLimitsEffectResolution);
    params.SetPortDestinationType(kRipDestinationRaster);
    if (size.cx <= 0 || size.cy <= 0)
        return UDIRC_OK;

    vek::RasterPtr color;
    vek::RasterPtr mask;
    udi::ImagePtr inks;
    if (!soft) {
        // Only the coverage is drawn; the accumulation raster supplies the colours.
        color.reset(RIPCreateImageEx(kRasterBGR, size.cx, size.cy, 0, 0, kRasterTiled));
        UDI_RIP_PORT_PARAM coverage = params;
        coverage.ripPortType = kRipTypeGray;
        coverage.compositingSpace = coverage.workingColorModel = ClrColorType::Gray;
        coverage.createDestinationImage = false;
        coverage.rasterizeWithTransparency = false;
        const CLR_COLORSPEC black = CLR_COLORSPEC::MakeGRAY(0);
        coverage.workingImage = RIPCreateImageEx(kRasterGray, size.cx, size.cy, 0, 0, kRasterTiled, &black);
        IUDI* port =
            coverage.workingImage ? UDICreatePort(UDIPORT_RIP, &coverage, udi::PortColorContext(context)) : nullptr;
        if (!port || !color) {
            RIPDestroyImage(coverage.workingImage);
            if (port)
                UDIDestroyPort(port);
            return UDIRC_NOMEMORY;
        }
        CoverageBundle white(working);
        Send<UDIMSG_ADDFILTERINGTOTILEPORT>(*GetTopPort(), *port);
        Send(*port, UDI_POLYCURVE(&white.bundle, path, &objectBox, &objectBox));
        UDIDestroyPort(port);
        mask.reset(coverage.workingImage);
        if (!mask)
            return UDIRC_NOMEMORY;
    } else {
        if (spotInks)
            params.SetPortDestinationType(kRipDestinationHandle, kOverprintPlates);
        IUDI* port =
            UDICreatePort(spotInks ? UDIPORT_RIPSEPARATION : UDIPORT_RIP, &params, udi::PortColorContext(context));
        if (!port)
            return UDIRC_NOMEMORY;
        UDI_CLIP_SHAPE clipShape;
        if (AskClipShape(*child, clipShape))
            Send(*port, clipShape);
        if (DrawsWithPatterns(given.GetPrimaryFill()))
            Send<UDIMSG_ADDFILTERINGTOTILEPORT>(*GetTopPort(), *port);
        UDISetFillMode(port, AskFillMode(*GetBottomPort()));
        tagRECT shapeBox = objectBox;
        const UDI_RC drawn = Send(*port, UDI_POLYCURVE(&working, path, &shapeBox, &shapeBox));
        UDIDestroyPort(port);
        if (spotInks) {
            // The plates come as one handle, whose transparency is taken out to be the mask.
            inks.reset(std::exchange(params.workingHandle, nullptr));
            if (IsFailure(drawn))
                return drawn;
            if (!inks)
                return UDIRC_OK;
            _RIMAGE* coverage = nullptr;
            if (!UDIIMGGetMask(inks.get()) || !UDIIMGSetMaskFromHPEXIMG(inks.get(), nullptr, &coverage))
                return UDIRC_NOMEMORY;
            mask.reset(coverage);
        } else {
            color.reset(params.workingImage);
            params.workingImage = nullptr;
            if (IsFailure(drawn))
                return drawn;
            if (!color)
                return UDIRC_NOMEMORY;
            mask.reset(RIPSetAlpha(color.get(), nullptr));
        }
        if (!mask)
            return UDIRC_NOMEMORY;
    }

    // The lens's own transparency: a uniform one is an opacity, any other a grey raster of the same pixels.
    uint8_t opacity = UDIIMG::kOpaque;
    if (!transparency.fill || transparency.fill->GetType() == TovFillType::Uniform) {
        opacity = OpacityOfPercent(transparency.startPercent);
    } else {
        UDI_RIP_PORT_PARAM lensParams = params;
        lensParams.ripPortType = kRipTypeGray;
        lensParams.compositingSpace = lensParams.workingColorModel = ClrColorType::Invalid;
        lensParams.rasterizeWithTransparency = false;
        lensParams.limitEffectResolution = true;
        const tagRECT fillRect = transparency.hasBox ? transparency.box : lensBox;
        if (!CreateRIPPortImage(lensParams, transparency.fill, size, &fillRect, &objectBox,
                                !AskFlag(*this, kReqConvertsImageColors), given.lensMatrix, context, nullptr))
            return UDIRC_NOMEMORY;
        vek::RasterPtr lensRaster(lensParams.workingImage);
        MapToTransparencyMask(lensRaster.get(), transparency.startPercent, transparency.endPercent);
        RIPMultSoftMaskEx(lensRaster.get(), 0, 0, mask.get(), 0, 0, RIPGetWidth(mask.get()), RIPGetHeight(mask.get()));
        mask = std::move(lensRaster);
    }

    udi::ImagePtr image;
    if (inks) {
        if (!UDIIMGSetMaskFromHPEXIMG(inks.get(), mask.get()))
            return UDIRC_NOMEMORY;
        mask.reset();
        image = std::move(inks);
    } else {
        image.reset(UDIIMGCreateFromPEXIMG(color.get(), mask.get()));
        if (!image)
            return UDIRC_FAILED;
        (void)color.release();
        (void)mask.release();
    }
    image->maskRop = transparency.mergeMode;
    image->opacity = opacity;

    MATRIX placement;
    UTLTranslateMatrix(placement, objectBox.left, objectBox.bottom);
    tagRECT imageRect{0, objectBox.top - objectBox.bottom, objectBox.right - objectBox.left, 0};
    tagRECT cropRect = imageRect;

    // The image is cut to the shape, which keeps its edge as sharp as the device draws paths. Where the device does
    // not keep the stroke's edge so, the fill's path would cut away the outer half of the outline, and only a fill
    // alone is cut.
    const bool withStroke = working.GetPrimaryOutline() && ClipsToStroke(*GetTopPort());
    CPolygonSet shape(10, 10);
    if (withStroke) {
        AddStroke(shape, *working.GetPrimaryOutline(), path);
        shape.Weld(kClipUnion);
    }
    if (working.GetPrimaryFill() && (withStroke || !working.GetPrimaryOutline())) {
        shape.AddPolyline(path);
        if (withStroke)
            shape.Weld(kClipUnion);
    }
    std::optional<ScopedClip> clip;
    if (IUDI* target = GetClipTarget(); target && !shape.polycurve().empty())
        clip.emplace(*target, shape.region());

    DISPATTRIB plain;
    plain.hostValues = given.hostValues;
    const UDI_IMAGE sent(&plain, {image.get(), kImageKindOrdinary, &imageRect, &placement, &cropRect}, nullptr);
    std::optional<ScopedOverprint> overprint;
    if (Overprints(working, *GetBottomPort()))
        overprint.emplace(*this, 1, CloseIf::Always);
    // A refused clip goes with the image, as its curve.
    const UDI_RC result =
        clip && !clip->pushed() ? OnPolyCurveImage(UDI_POLYCURVEIMAGE(sent, shape.polycurve())) : OnImage(sent);
    return IsFailure(result) ? result : UDIRC_OK;
}

UDI_RC CBitmapFilter::CompositeImageUnderBitmapLens(const UDI_POLYCURVEIMAGE& image, const tagRECT& visibleBox) {
    const DISPATTRIB& given = *image.attrib;
    const BITMAP_LENS& transparency = given.GetPrimaryLens()->bitmap;
    UDIIMG& handle = *image.image;
    DISPATTRIB withoutLens = given;
    withoutLens.SetPrimaryLens(nullptr);
    const bool oneBit =
        !handle.deviceN && UDIIMGGetBaseImage(&handle) && RIPGetImageType(UDIIMGGetBaseImage(&handle)) == kRasterMono;
    const bool uniform = !transparency.fill || transparency.fill->GetType() == TovFillType::Uniform;

    if (uniform && !oneBit) {
        // The handle carries the transparency for the length of the call.
        const RIPROP mergeMode = std::exchange(handle.maskRop, transparency.mergeMode);
        const uint8_t opacity = std::exchange(handle.opacity, OpacityOfPercent(transparency.startPercent));
        UDI_POLYCURVEIMAGE plain(UDI_IMAGE(&withoutLens, image, image.bbox, image.bbox2), image.Path());
        const UDI_RC result = OnPolyCurveImage(plain);
        handle.maskRop = mergeMode;
        handle.opacity = opacity;
        return result;
    }

    // Any other transparency: the image goes onto the device's pixels, with a mask painted from the lens.
    IUDI* child = GetChildPort();
    if (!child)
        return UDIRC_NOTHANDLED;
    if (const std::optional<tagRECT> clip = AskClipBox(*child))
        if (tagRECT common{}; !RIPIntersectRRect(common, visibleBox, *clip))
            return UDIRC_OK;
    const ColorSystem::ColorContext* found = AskColorContext(*this);
    const ColorSystem::ColorContext context = found ? *found : ColorSystem::ColorContext();
    tagRECT box = visibleBox;
    UDI_RIP_PORT_PARAM params;
    params.Reset();
    tagSIZE size{};
    DescribePixels(*this, *this, transparency.fill, box, params, size);
    if (size.cx <= 0 || size.cy <= 0)
        return UDIRC_OK;
    params.colorContext = context;
    // A spot-ink image keeps its inks on their plates for a child that keeps them. An ordinary picture is composed
    // in its own colour space, so that its colour converter, which the composed image takes over, still fits it.
    const bool spotInks = handle.deviceN && CanDraw(*child, kEffectSpotInks);
    const _RIMAGE* base = UDIIMGGetBaseImage(&handle);
    if (spotInks)
        ChooseSpotInkFormat(params, *handle.deviceN, base ? RIPGetImageType(base) : kRasterNone,
                            child->Request(UDIREQ_RIPPORTTYPE, nullptr, nullptr));
    else
        ChooseRasterFormat(params, handle.deviceN || !base
                                       ? GetBottomPort()->Request(UDIREQ_RIPPORTTYPE, nullptr, nullptr)
                                       : int64_t{UDI_RIP_PORT_PARAM::GetPreferredPortForImage(RIPGetImageType(base))});
    params.rasterizeWithTransparency = true;
    params.createDestinationImage = true;
    params.SetPortDestinationType(spotInks ? kRipDestinationHandle : kRipDestinationRaster,
                                  spotInks ? kOverprintPlates : kOverprintOff);

    // The picture is drawn without its mask, which is laid on the same pixels below.
    udi::ImagePtr copy(UDIIMGDuplicateImpl(&handle, true, 0));
    if (!copy)
        return UDIRC_FAILED;
    vek::RasterPtr imageMask;
    if (UDIIMGGetMask(copy.get())) {
        _RIMAGE* taken = nullptr;
        if (!UDIIMGSetMaskFromHPEXIMG(copy.get(), nullptr, &taken))
            return UDIRC_FAILED;
        imageMask.reset(taken);
    }
    // The copy's colours go into that space as the port's colour context has them.
    if (const _RIMAGE* pixels = UDIIMGGetBaseImage(copy.get());
        pixels && !copy->deviceN && !UDIIMGIsDuotone(copy.get()) && copy->epsId == 0 &&
        copy->linkKind != ImageLink::Eps && RIPIsImageTypeSupportColorConversion(RIPGetImageType(pixels)))
        UDIIMGAttachColorConverter(copy.get(), std::make_shared<ColorSystem::ColorConverter>(context));
    IUDI* port = UDICreatePort(spotInks ? UDIPORT_RIPSEPARATION : UDIPORT_RIP, &params, udi::PortColorContext(context));
    if (!port)
        return UDIRC_FAILED;
    UDIDrawImage(port, &withoutLens, copy.get(), image.kind, image.imageRect, image.matrix, image.cropRect, image.bbox,
                 image.fileId, nullptr);
    UDIDestroyPort(port);
    vek::RasterPtr color(std::exchange(params.workingImage, nullptr));
    udi::ImagePtr inks(std::exchange(params.workingHandle, nullptr));
    if (spotInks ? !inks : !color)
        return UDIRC_FAILED;
    vek::RasterPtr coverage;
    if (inks) {
        _RIMAGE* taken = nullptr;
        if (UDIIMGGetMask(inks.get()) && !UDIIMGSetMaskFromHPEXIMG(inks.get(), nullptr, &taken))
            return UDIRC_FAILED;
        coverage.reset(taken);
    } else {
        coverage.reset(RIPSetAlpha(color.get(), nullptr));
    }
    // A masked or turned picture covers the pixels of its mask, or of its outline, drawn through its placement. That
    // mask stands in for the coverage of the drawing; otherwise the drawing's own coverage keeps the holes of a
    // picture that takes its colours from the bundle.
    if (imageMask || (image.matrix && image.matrix->IsSkewedOrRotated(kTurnTolerance))) {
        vek::RasterPtr deviceMask = DeviceMask(image, std::move(imageMask), params, size, context);
        if (!deviceMask)
            return UDIRC_FAILED;
        coverage = std::move(deviceMask);
    }

    UDI_RIP_PORT_PARAM lensParams = params;
    lensParams.ripPortType = kRipTypeGray;
    lensParams.compositingSpace = lensParams.workingColorModel = ClrColorType::Invalid;
    lensParams.rasterizeWithTransparency = false;
    lensParams.limitEffectResolution = true;
    const TOV_FILL whiteFill(CLR_COLORSPEC::MakeGRAY(kFullLevel));
    const tagRECT fillRect = transparency.hasBox ? transparency.box : box;
    if (!CreateRIPPortImage(lensParams, transparency.fill ? transparency.fill : &whiteFill, size, &fillRect, &box,
                            !AskFlag(*this, kReqConvertsImageColors), given.lensMatrix, context, nullptr))
        return UDIRC_FAILED;
    vek::RasterPtr lensRaster(lensParams.workingImage);
    MapToTransparencyMask(lensRaster.get(), transparency.startPercent, transparency.endPercent);
    if (coverage)
        RIPMultSoftMaskEx(lensRaster.get(), 0, 0, coverage.get(), 0, 0, RIPGetWidth(coverage.get()),
                          RIPGetHeight(coverage.get()));

    udi::ImagePtr composed;
    if (inks) {
        if (!UDIIMGSetMaskFromHPEXIMG(inks.get(), lensRaster.get()))
            return UDIRC_FAILED;
        composed = std::move(inks);
    } else {
        composed.reset(UDIIMGCreateFromPEXIMG(color.get(), lensRaster.get()));
        if (!composed)
            return UDIRC_FAILED;
        (void)color.release();
        (void)lensRaster.release();
    }
    composed->maskRop = transparency.mergeMode;
    UDIIMGAttachColorConverter(composed.get(), handle.colorConverter);
    MATRIX placement;
    UTLTranslateMatrix(placement, box.left, box.bottom);
    tagRECT imageRect{0, box.top - box.bottom, box.right - box.left, 0};
    tagRECT cropRect = imageRect;
    // The raster of a turned picture is upright; the device cuts its edge along the picture's own.
    std::optional<ScopedClip> edge;
    const VekCrv::RectanglePath frame = RIPImagePlacement::Of(image).Frame();
    if (IUDI* target = GetClipTarget(); target && image.matrix && image.matrix->IsSkewedOrRotated(kTurnTolerance))
        edge.emplace(*target, vek::PathView(frame));
    DISPATTRIB plain;
    const UDI_IMAGE sent(&plain, {composed.get(), kImageKindOrdinary, &imageRect, &placement, &cropRect}, nullptr);
    // The curve that clipped the picture clips the composed one as well.
    const UDI_RC result = OnPolyCurveImage(UDI_POLYCURVEIMAGE(sent, image.Path()));
    return IsFailure(result) ? result : UDIRC_OK;
}
