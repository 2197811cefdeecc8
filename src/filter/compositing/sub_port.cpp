/*
 * Builds the off-screen ports into which a group is drawn, hands out the pictures that they leave,
 * and frees both. `CreateGroupSubPortFromParams` picks the port type from the target and notes it
 * in `kind`, and the result, size, area and cleanup code all read `kind` to know whether `canvas`
 * or `raster` holds the picture. The port is made from the address of one of those two members, so
 * a `SubPortParams` must outlive its port, and the port is destroyed before the raster that it
 * drew on.
 */
#include "filter/compositing/sub_port.h"

#include <utility>

#include "backend/skia/reused_canvas.h"
#include "port/queries.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/payload.h"
#include "vekgfx/image/create.h"
#include "vekgfx/port/drawing_calls.h"
#include "vekgfx/port/effect_id.h"
#include "vekgfx/port/factory.h"
#include "vekplatform/raster/image.h"

namespace VekGfx {

// Only the member that `kind` names is cleaned up. A `kind` still at `kPortTypeNone` takes the
// second branch, where the constructor's `raster.Reset()` has already put the parameters in a
// defined state.
SubPortParams::~SubPortParams() {
    if (kind == UDIPORT_SKIA)
        RIPDestroyImage(std::exchange(canvas.raster, nullptr));
    else
        raster.DestroyWorkImage();
}

udi::ImagePtr SubPortParams::TakeResult() {
    // A separation result is already a handle, so it is duplicated and the parameters keep their
    // own. The other two kinds hold a bare raster, which has to be wrapped below.
    if (kind == UDIPORT_RIPSEPARATION)
        return udi::ImagePtr(raster.workingHandle ? UDIIMGDuplicateHandle(raster.workingHandle) : nullptr);
    const _RIMAGE* picture = kind == UDIPORT_SKIA ? canvas.raster : raster.GetWorkingImage();
    if (!picture)
        return nullptr;
    // The handle gets pixels that the parameters go on owning, and outlive it.
    vek::RasterPtr header(RIPDuplicateImageHeader(picture));
    // A failed header copy gives a null image here, which is also the answer for a port that left
    // no picture.
    udi::ImagePtr image(header ? UDIIMGCreateFromPEXIMG(header.get(), nullptr) : nullptr);
    // On success the image owns the header, so the smart pointer must let go of it or it would be
    // freed twice. On failure it is still held here and is freed on return.
    if (image)
        (void)header.release();
    return image;
}

tagSIZE SubPortParams::Size() const {
    if (kind == UDIPORT_SKIA)
        return {canvas.width, canvas.height};
    // The raster's dimensions are widened to 64 bits before they are narrowed, so a value too
    // large for `tagSIZE` is limited and does not wrap to a negative size.
    return {vek::Saturate(int64_t{raster.width}), vek::Saturate(int64_t{raster.height})};
}

tagRECT SubPortParams::MappingRect() const {
    return kind == UDIPORT_SKIA ? canvas.sourceRect : raster.mappingRect;
}

// The ports go in the destructor's body because `paramsA` and `paramsB` are destroyed only after
// it, and with them the rasters that the ports draw on.
GroupLensRecord::~GroupLensRecord() {
    DestroyGroupSubPort(subPortA);
    DestroyGroupSubPort(subPortB);
}

// Port type and compositing space are set as a pair and must stay matched: `kRipTypeCmyk` goes
// with `Cmyk255`, for example. Any answer not listed, zero included, becomes RGB.
void ChooseRasterFormat(UDI_RIP_PORT_PARAM& params, int64_t reportedType) {
    switch (reportedType) {
        case kRipTypeGray: params.ripPortType = kRipTypeGray, params.compositingSpace = ClrColorType::Gray; break;
        case kRipTypeCmyk: params.ripPortType = kRipTypeCmyk, params.compositingSpace = ClrColorType::Cmyk255; break;
        case kRipTypeRgba: params.ripPortType = kRipTypeRgba, params.compositingSpace = ClrColorType::Rgba; break;
        case kRipTypeBgra: params.ripPortType = kRipTypeBgra, params.compositingSpace = ClrColorType::Bgra; break;
        default: params.ripPortType = kRipTypeRgb, params.compositingSpace = ClrColorType::Rgb; break;
    }
    // Colours are worked out in the same model as the group is composed in, whichever case was
    // taken.
    params.workingColorModel = params.compositingSpace;
}

// Gray and the two models with alpha count as RGB, so a group composed in `Gray` answers
// `DeviceN_Process_Type::Rgb`. Only spaces not listed here answer None.
DeviceN_Process_Type DeviceNBaseTypeOfSpace(ClrColorType space) {
    switch (space) {
        case ClrColorType::Cmyk255: return DeviceN_Process_Type::Cmyk;
        case ClrColorType::Rgb:
        case ClrColorType::Gray:
        case ClrColorType::Rgba:
        case ClrColorType::Bgra: return DeviceN_Process_Type::Rgb;
        case ClrColorType::SixInk: return DeviceN_Process_Type::SixInk;
        default: return DeviceN_Process_Type::None;
    }
}

// The caller's pointer is null before the port is destroyed, so nothing can reach the dying port
// through it and a second call does nothing.
void DestroyGroupSubPort(IUDI*& port) {
    if (IUDI* ended = std::exchange(port, nullptr))
        UDIDestroyPort(ended);
}

namespace {

/// The canvas of a sub-port of a canvas port, which takes its look from that port's own record.
UDI_SKIA_PARAM DescribeCanvas(IUDI& target, const UDI_RIP_PORT_PARAM& raster, const ColorSystem::ColorContext& context,
                              bool transparent) {
    UDI_SKIA_PARAM canvas;
    canvas.sourceRect = raster.mappingRect;
    canvas.noFlip = false;
    canvas.callbacks = raster.callbacks;
    canvas.raster = nullptr;
    // With `createRaster` set and no raster, canvas or surface given, the port makes its own
    // raster and leaves it in `canvas.raster`, where `TakeResult` and the destructor look for it.
    canvas.createRaster = true;
    // The cast relies on the caller, which comes here only for a target of type `UDIPORT_SKIA`. If
    // the bottom port has no parameters, these fields keep their defaults.
    if (const auto* own = static_cast<const UDI_SKIA_PARAM*>(target.GetBottomPort()->GetPortParams())) {
        canvas.colorType = own->colorType;
        canvas.hairlines = own->hairlines;
        canvas.extendedRendering = own->extendedRendering;
    }
    canvas.width = vek::Saturate(int64_t{raster.width});
    canvas.height = vek::Saturate(int64_t{raster.height});
    canvas.canvas = nullptr;
    canvas.surface = nullptr;
    canvas.antiAliasing = raster.antiAliasing;
    canvas.antiAliasingOverride = raster.nearestImageStretch;
    canvas.wireframe = false;
    // The two flags have opposite senses: a raster that asks for placeholders gives a canvas that
    // does not interpret PostScript.
    canvas.interpretsPostScript = !raster.postScriptPlaceholder;
    canvas.greekingThreshold = raster.greekingThreshold;
    canvas.colorContext = context;
    // A transparent canvas keeps its colours multiplied by their coverage, as Skia draws and as the raster's alpha flag
    // reads them, so that its picture can be drawn as it stands.
    canvas.alphaType = transparent ? UDI_SKIA_PARAM::AlphaType::Premultiplied : UDI_SKIA_PARAM::AlphaType::Opaque;
    canvas.limitEffectResolution = false;
    canvas.effectResolution = 0;
    return canvas;
}

bool SameCallbacks(const TOV_CALLBACK_DATA& a, const TOV_CALLBACK_DATA& b) {
    return a.drawVector == b.drawVector && a.drawBelowItem == b.drawBelowItem && a.drawItem == b.drawItem &&
           a.drawContainerFill == b.drawContainerFill && a.drawSymbol == b.drawSymbol && a.userData == b.userData;
}

/// Whether a port made from `wanted`, as `DescribeCanvas` gives it, would be the port that was made from `made` over
/// a raster of its own, but for the place of its canvas on the page.
bool SameCanvasBesidesPlace(const UDI_SKIA_PARAM& made, const UDI_SKIA_PARAM& wanted) {
    // `made` has been through port creation and holds a raster, while `wanted` has none yet, so
    // raster, canvas and surface are tested on `made` alone. `sourceRect` is left out on purpose,
    // but the size counts: a canvas of 200 by 100 can serve another place of 200 by 100, not one
    // of 200 by 101.
    return made.raster && made.createRaster && !made.canvas && !made.surface && made.noFlip == wanted.noFlip &&
           SameCallbacks(made.callbacks, wanted.callbacks) && made.colorType == wanted.colorType &&
           made.width == wanted.width && made.height == wanted.height && made.antiAliasing == wanted.antiAliasing &&
           made.antiAliasingOverride == wanted.antiAliasingOverride && made.wireframe == wanted.wireframe &&
           made.interpretsPostScript == wanted.interpretsPostScript &&
           made.greekingThreshold == wanted.greekingThreshold && made.colorContext == wanted.colorContext &&
           made.alphaType == wanted.alphaType && made.fullSizeImages == wanted.fullSizeImages &&
           made.hairlines == wanted.hairlines && made.extendedRendering == wanted.extendedRendering &&
           made.limitEffectResolution == wanted.limitEffectResolution &&
           made.effectResolution == wanted.effectResolution;
}

/// Destroys `reusable`, which may be null, with the raster that it drew on.
void Discard(IUDI* reusable, SubPortParams& params) {
    // `params.kind` must still name the type that `reusable` was made as. The port goes first
    // because it draws on the raster. The pointer is passed by value, so the caller's own copy is
    // stale afterwards.
    if (!reusable)
        return;
    DestroyGroupSubPort(reusable);
    if (params.kind == UDIPORT_SKIA)
        RIPDestroyImage(std::exchange(params.canvas.raster, nullptr));
}

/// `reusable`, made from `params`, moved to the place of `wanted` and cleared; null, with it discarded, when it
/// cannot serve.
IUDI* ReuseCanvas(IUDI* reusable, SubPortParams& params, const UDI_SKIA_PARAM& wanted) {
    if (reusable && params.kind == UDIPORT_SKIA && SameCanvasBesidesPlace(params.canvas, wanted)) {
        // The new place is written into the parameters that the port was made from before the
        // canvas is reset. If the reset fails, the old place is put back and the port is discarded
        // like any other that cannot serve.
        const tagRECT place = std::exchange(params.canvas.sourceRect, wanted.sourceRect);
        if (ResetSkiaCanvas(*reusable->GetBottomPort()))
            return reusable;
        params.canvas.sourceRect = place;
    }
    Discard(reusable, params);
    return nullptr;
}

}  // namespace

IUDI* CreateGroupSubPortFromParams(IUDI& target, SubPortParams& params, const ColorSystem::ColorContext& context,
                                   UDIIMG* image, const tagRECT& imageRect, const tagRECT& visibleRect,
                                   bool transparent, IUDI* reusable) {
    UDI_RIP_PORT_PARAM& raster = params.raster;
    // These two are overwritten, not freed, so an earlier raster or separation result must be gone
    // from `params` by the time of this call.
    raster.workingHandle = nullptr;
    raster.workingImage = nullptr;
    raster.createDestinationImage = true;
    raster.rasterizeWithTransparency = transparent;
    raster.SetPortDestinationType(kRipDestinationRaster);

    IUDI* port = nullptr;
    if (target.GetPortType() == UDIPORT_SKIA) {
        UDI_SKIA_PARAM wanted = DescribeCanvas(target, raster, context, transparent);
        // `wanted` is only read here, so when reuse fails it can still be moved into `params` for
        // a new port.
        port = ReuseCanvas(reusable, params, wanted);
        if (!port) {
            params.kind = UDIPORT_SKIA;
            // This replaces `canvas.raster` with null. A raster belonging to `reusable` has been
            // freed by then, and without a `reusable` the parameters must not hold one. The move
            // has to come before creation, since the port is given the address of `params.canvas`.
            params.canvas = std::move(wanted);
            port = UDICreatePort(UDIPORT_SKIA, &params.canvas, udi::PortColorContext(context));
        }
    } else if (Discard(reusable, params); CanDraw(target, kEffectSpotInks)) {
        // Spot inks keep their plates in the group, as they do on the target.
        params.kind = UDIPORT_RIPSEPARATION;
        // `reusable` was discarded in the condition above, before `kind` changed, since `Discard`
        // reads the old value. The destination set earlier is replaced so that the picture arrives
        // in `raster.workingHandle`.
        raster.SetPortDestinationType(kRipDestinationHandle, kOverprintPlates);
        port = UDICreatePort(UDIPORT_RIPSEPARATION, &raster, udi::PortColorContext(context));
    } else {
        params.kind = UDIPORT_RIP;
        port = UDICreatePort(UDIPORT_RIP, &raster, udi::PortColorContext(context));
    }
    if (!port || !image)
        return port;

    // The background goes in through an identity matrix, so it lands on `imageRect` itself, before
    // the caller draws anything of the group over it.
    DISPATTRIB bundle;
    MATRIX identity;
    tagRECT whole = imageRect;
    tagRECT visible = visibleRect;
    UDIDrawImage(port, &bundle, image, kImageKindOrdinary, &whole, &identity, &visible, nullptr, 0, nullptr);
    return port;
}

}  // namespace VekGfx
