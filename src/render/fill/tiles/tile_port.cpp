// One tile of a picture as pixels: an off-screen port of the target's kind, into which the host draws the picture.
#include <memory>
#include <utility>

#include "port/brackets.h"
#include "port/queries.h"
#include "render/fill/tiles/picture_tile.h"
#include "render/fill/tiles/tiles.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/drawing_utilities.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/port/factory.h"
#include "vekgfx/port/message_id.h"
#include "vekgfx/rip/params.h"
#include "vekgfx/skia/params.h"
#include "vekplatform/color/color_context.h"
#include "vekplatform/io/temp_file.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/clip.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/merge_mode.h"

namespace VekGfx {
namespace {

/// Any rectangle serves, since the image and the tile's pixels both fill it.
constexpr tagRECT kImageTileRect{0, 1'000'000, 1'000'000, 0};

// The draw function that DrawnByEngine installs. `image` is the image handle passed through the
// HMEM that a draw function receives, so it must not be used with any other picture data. Nonzero
// means success, as DrawPatternContent expects.
int DrawImageTile(IUDI* port, HMEM image) {
    tagRECT rect = kImageTileRect;
    MATRIX identity;
    DISPATTRIB bundle;
    const UDI_IMAGEDATA data{.image = reinterpret_cast<UDIIMG*>(image),
                             .kind = kImageKindColorBitmap,
                             .imageRect = &rect,
                             .matrix = &identity,
                             .cropRect = &rect};
    // The same rectangle is image, crop and bounds, and DrawnByEngine also makes it the picture's
    // mapping rectangle, so the image fills the tile exactly.
    return Send(*port, UDI_IMAGE(&bundle, data, &rect)) == UDIRC_OK;
}

}  // namespace

bool DrawPatternContent(IUDI& port, const TOV_VECTORFILL& picture, const TOV_CALLBACK_DATA& callbacks) {
    // The draw function takes precedence: when it fails, the callback is not tried as a second
    // chance.
    if (picture.draw)
        return picture.draw(&port, picture.data) != 0;
    return callbacks.drawVector && callbacks.drawVector(&port, picture.data, callbacks.userData) != 0;
}

// Works on its own copy of the record, so the caller's picture keeps its draw function, data and
// mapping rectangle.
TOV_VECTORFILL DrawnByEngine(TOV_VECTORFILL picture, UDIIMG* image) {
    picture.draw = DrawImageTile;
    picture.data = reinterpret_cast<HMEM>(image);
    picture.mappingRect = kImageTileRect;
    return picture;
}

}  // namespace VekGfx

namespace VekGfx::tiles {
namespace {

// The format of the tile and the models in which it is composed and delivered.
struct RasterModel {
    // The first two set up the tile port; `output` becomes its working colour model, which the
    // raster tile may still replace to suit its target.
    RIPType type;
    ClrColorType compositing;
    ClrColorType output;
};

// Gray wins if either the compositing space or the format says so. Otherwise the format alone
// decides, and one that is not listed becomes RGB.
RasterModel RasterModelFor(IUDI& backEnd) {
    int32_t compositing = 3;
    // The value counts only if the request was answered; otherwise `compositing` still holds its
    // initial number.
    const bool answered = backEnd.Request(kReqCompositingSpace, &compositing, nullptr) != 0;
    const int64_t format = backEnd.Request(UDIREQ_RIPPORTTYPE, nullptr, nullptr);
    if ((answered && compositing == static_cast<int32_t>(ClrColorType::Gray)) || format == kRipTypeGray)
        return {kRipTypeGray, ClrColorType::Gray, ClrColorType::Gray};
    switch (format) {
        case kRipTypeCmyk: return {kRipTypeCmyk, ClrColorType::Cmyk255, ClrColorType::Cmyk255};
        case kRipTypeRgba: return {kRipTypeRgba, ClrColorType::Rgba, ClrColorType::Rgba};
        case kRipTypeBgra: return {kRipTypeBgra, ClrColorType::Bgra, ClrColorType::Bgra};
        default: return {kRipTypeRgb, ClrColorType::Rgb, ClrColorType::Rgb};
    }
}

// Yields no gray or CMYK: a texture over a CMYK back end is composed in RGB.
ClrColorType TextureCompositing(IUDI& backEnd) {
    switch (backEnd.Request(UDIREQ_RIPPORTTYPE, nullptr, nullptr)) {
        case kRipTypeRgba: return ClrColorType::Rgba;
        case kRipTypeBgra: return ClrColorType::Bgra;
        default: return ClrColorType::Rgb;
    }
}

// A tile port and the record that it was made with, which must outlive it.
template <typename Params>
struct TilePort {
    // Held on the heap so that its address stays the same when the TilePort is returned or moved.
    // Declared before `port` because members are destroyed in reverse order, which ends the port
    // first.
    std::unique_ptr<Params> params = std::make_unique<Params>();
    udi::PortPtr port;
};

using RasterTilePort = TilePort<UDI_RIP_PORT_PARAM>;
using CanvasTilePort = TilePort<UDI_SKIA_PARAM>;

udi::PortColorContext PortContextOf(const ColorSystem::ColorContext* context) {
    return context ? udi::PortColorContext(*context) : udi::PortColorContext();
}

// Starts from the target's own settings and then replaces those that differ for a tile. `port` is
// null in the result if creation fails. The target must have a bottom port, which
// RenderPatternTileImage checks.
RasterTilePort CreateRasterTilePort(const TOV_VECTORFILL& picture, IUDI& target, const TileRequest& request,
                                    tagSIZE size) {
    RasterTilePort tile;
    UDI_RIP_PORT_PARAM& params = *tile.params;
    // Comes first, since it fills the record from the target and could undo settings made before
    // it.
    params.SetFromPortData(&target);
    params.SetPortDestinationType(kRipDestinationRaster);
    params.SetCreateDestinationImage(true);
    params.SetImageDimensions(size.cx, size.cy);
    params.SetMappingRect(request.mapping ? *request.mapping : picture.mappingRect);
    params.SetDefaultFlatness(1);
    params.SetDitheringType(kDitherFloydSteinberg);
    params.ownerPort = &target;
    params.SetAntiAliasing(AskFlag(target, kReqIsAntiAliased));
    params.SetRasterizeWithTransparency(request.transparency);
    if (request.context)
        params.SetColorContext(*request.context);

    IUDI& backEnd = *target.GetBottomPort();
    const RasterModel model = RasterModelFor(backEnd);
    params.SetRIPPortType(model.type);
    params.SetColorCompositingSpace(model.compositing);
    params.workingColorModel = model.output;
    // The tile is composed in the back end's model but delivered in one that suits the target. A
    // display gets RGB. A raster target whose working model is RGB, RGBA or BGRA gets that, so a
    // CMYK back end working in RGB composes in CMYK and delivers RGB. Anything else keeps the
    // model's output.
    if (target.GetPortType() == UDIPORT_DISPLAY) {
        params.workingColorModel = ClrColorType::Rgb;
    } else if (target.GetPortType() == UDIPORT_RIP) {
        // The cast relies on the port type tested just above. Without a record the model is
        // Invalid, which matches none of the three below.
        const auto* own = static_cast<const UDI_RIP_PORT_PARAM*>(backEnd.GetPortParams());
        const ClrColorType output = own ? own->workingColorModel : ClrColorType::Invalid;
        if (output == ClrColorType::Rgb || output == ClrColorType::Rgba || output == ClrColorType::Bgra)
            params.workingColorModel = output;
    }
    // Has to follow the general choice, as it replaces the compositing space alone; format and
    // working model stay.
    if (request.texture)
        params.SetColorCompositingSpace(TextureCompositing(backEnd));

    tile.port.reset(UDICreatePort(UDIPORT_RIP, &params, PortContextOf(request.context)));
    return tile;
}

// The format of a separation tile, asked of the target itself.
RasterModel SeparationModelFor(IUDI& target, bool texture) {
    const int64_t format = target.Request(UDIREQ_RIPPORTTYPE, nullptr, nullptr);
    // A texture is settled by the format alone, so a compositing space such as CMYK is not even
    // asked for.
    if (texture) {
        switch (format) {
            case kRipTypeRgba: return {kRipTypeRgba, ClrColorType::Rgba, ClrColorType::Rgba};
            case kRipTypeBgra: return {kRipTypeBgra, ClrColorType::Bgra, ClrColorType::Bgra};
            default: return {kRipTypeRgb, ClrColorType::Rgb, ClrColorType::Rgb};
        }
    }
    int32_t compositing = 3;
    // An answer here outranks the format: a target that composes in CMYK gets a CMYK tile even if
    // its format is RGB. Spaces without a case, gray among them, become Cmyk255.
    if (target.Request(kReqCompositingSpace, &compositing, nullptr) != 0) {
        switch (static_cast<ClrColorType>(compositing)) {
            case ClrColorType::Cmyk: return {kRipTypeCmyk, ClrColorType::Cmyk, ClrColorType::Cmyk};
            case ClrColorType::Rgb: return {kRipTypeRgb, ClrColorType::Rgb, ClrColorType::Rgb};
            case ClrColorType::SixInk: return {kRipTypeSixInk, ClrColorType::SixInk, ClrColorType::SixInk};
            case ClrColorType::Rgba: return {kRipTypeRgba, ClrColorType::Rgba, ClrColorType::Rgba};
            case ClrColorType::Bgra: return {kRipTypeBgra, ClrColorType::Bgra, ClrColorType::Bgra};
            default: return {kRipTypeCmyk, ClrColorType::Cmyk255, ClrColorType::Cmyk255};
        }
    }
    // Reached only when the target names no compositing space; a gray tile can come from here
    // alone.
    switch (format) {
        case kRipTypeGray: return {kRipTypeGray, ClrColorType::Gray, ClrColorType::Gray};
        case kRipTypeCmyk: return {kRipTypeCmyk, ClrColorType::Cmyk255, ClrColorType::Cmyk255};
        case kRipTypeRgba: return {kRipTypeRgba, ClrColorType::Rgba, ClrColorType::Rgba};
        case kRipTypeBgra: return {kRipTypeBgra, ClrColorType::Bgra, ClrColorType::Bgra};
        default: return {kRipTypeRgb, ClrColorType::Rgb, ClrColorType::Rgb};
    }
}

// A tile port that keeps a plate for every ink, in the colours of the target's back end.
RasterTilePort CreateSeparationTilePort(const TOV_VECTORFILL& picture, IUDI& target, bool texture, bool transparency,
                                        const ColorSystem::ColorContext* context) {
    RasterTilePort tile;
    // The empty request makes the size that of one tile on the target's device. Returning early
    // leaves `port` null, which the caller takes as failure.
    const std::optional<tagSIZE> size = TilePortSize(picture, target, {});
    if (!size || !target.GetBottomPort())
        return tile;
    UDI_RIP_PORT_PARAM& params = *tile.params;
    params.SetFromPortData(&target);
    params.SetPortDestinationType(kRipDestinationHandle, kOverprintPlates);
    params.SetImageDimensions(size->cx, size->cy);
    params.SetMappingRect(picture.mappingRect);
    params.SetDefaultFlatness(1);
    params.SetDitheringType(kDitherFloydSteinberg);
    params.ownerPort = &target;
    params.SetAntiAliasing(AskFlag(target, kReqIsAntiAliased));
    params.SetRasterizeWithTransparency(transparency);
    // The back end's own colour context comes before the caller's, which is just a fallback. The
    // raster tile, by contrast, uses the one in the request.
    const ColorSystem::ColorContext* own = AskColorContext(*target.GetBottomPort());
    if (!own)
        own = context;
    if (own)
        params.SetColorContext(*own);
    const RasterModel model = SeparationModelFor(target, texture);
    params.SetRIPPortType(model.type);
    params.SetColorCompositingSpace(model.compositing);
    params.workingColorModel = model.output;
    tile.port.reset(UDICreatePort(UDIPORT_RIPSEPARATION, &params, PortContextOf(own)));
    return tile;
}

// The target must be a Skia port with a bottom port, since the parameters of that bottom port are
// read as a Skia record. If it has none, the defaults of the new record stay.
CanvasTilePort CreateCanvasTilePort(const TOV_VECTORFILL& picture, IUDI& target, const TileRequest& request,
                                    tagSIZE size) {
    CanvasTilePort tile;
    UDI_SKIA_PARAM& params = *tile.params;
    if (const auto* own = static_cast<const UDI_SKIA_PARAM*>(target.GetBottomPort()->GetPortParams())) {
        params.colorType = own->colorType;
        params.antiAliasing = own->antiAliasing;
        params.antiAliasingOverride = own->antiAliasingOverride;
        params.interpretsPostScript = own->interpretsPostScript;
        params.greekingThreshold = own->greekingThreshold;
        params.fullSizeImages = own->fullSizeImages;
        params.hairlines = own->hairlines;
        params.limitEffectResolution = own->limitEffectResolution;
        params.effectResolution = own->effectResolution;
    }
    params.sourceRect = request.mapping ? *request.mapping : picture.mappingRect;
    params.noFlip = false;
    // No raster is supplied, so the port makes one and leaves it in the record, where
    // RenderPatternTileImage picks it up.
    params.raster = nullptr;
    params.createRaster = true;
    params.width = size.cx;
    params.height = size.cy;
    if (request.context)
        params.colorContext = *request.context;
    // Unpremultiplied alpha goes with AttachAlphaOfCanvas, which copies the fourth byte as
    // coverage when transparency is wanted.
    params.alphaType =
        request.transparency ? UDI_SKIA_PARAM::AlphaType::Unpremultiplied : UDI_SKIA_PARAM::AlphaType::Opaque;
    // DrawTile asks the tile port, not the target, for the host's callbacks, so they are handed on
    // here.
    params.callbacks = AskCallbackData(target);
    tile.port.reset(UDICreatePort(UDIPORT_SKIA, &params, PortContextOf(request.context)));
    return tile;
}

// Draws the picture into the tile port; false when the chain or the host refuses.
bool DrawTile(const TOV_VECTORFILL& picture, IUDI& target, IUDI& tilePort, const TileRequest& request) {
    // A filter that cannot follow the tile into its port refuses it; a chain without such filters does not answer.
    if (IUDI* top = target.GetTopPort(); top && IsFailure(Send<UDIMSG_ADDFILTERINGTOTILEPORT>(*top, tilePort)))
        return false;
    // Both brackets are declared outside their conditions so that they last until the picture is
    // drawn. They end in reverse order, the transform before the snap mode.
    std::optional<ScopedSnapMode> snap;
    if (request.snap)
        snap.emplace(tilePort, 1);
    std::optional<ScopedTransform> transform;
    if (request.matrix)
        transform.emplace(tilePort, *request.matrix);
    return DrawPatternContent(tilePort, picture, AskCallbackData(tilePort));
}

// The canvas delivers its alpha in the fourth byte, where the raster images of a fill do not look for it.
void AttachAlphaOfCanvas(_RIMAGE& tile) {
    vek::RasterPtr alpha(
        RIPCreateImageEx(kRasterCoverage, RIPGetWidth(&tile), RIPGetHeight(&tile), 0, 0, kRasterSingleTile));
    // If the alpha cannot be made, the tile is left as it was and is still used, without a
    // separate alpha.
    if (!alpha || !RIPStretchBlitInContext(nullptr, alpha.get(), &tile, kRopFourthByteToGray))
        return;
    RIPSetAlpha(&tile, alpha.get());
    // From here the tile frees the alpha, so the smart pointer must let go of it.
    RIPSetAlphaOwnership(&tile, true);
    static_cast<void>(alpha.release());
}

}  // namespace

// An empty result means that the fill should be drawn as it is: it is no picture, is a vector
// fill, has a draw function or a host callback to draw it, or its temporary file yields no image.
std::optional<TOV_FILL> EngineDrawnPicture(const TOV_FILL& fill, IUDI& port) {
    const TOV_VECTORFILL* picture = fill.GetPicture();
    if (!picture || fill.GetType() == TovFillType::Vector || picture->draw || AskCallbackData(port).drawVector)
        return std::nullopt;
    UDIIMG* image = AnyGetImageHandle(TMPGetPrivateData(picture->tempFile));
    if (!image)
        return std::nullopt;
    // The change is made in a copy of the fill. It borrows the image of the original's temporary
    // file, so that image must still exist when the copy is drawn.
    TOV_FILL drawn(fill);
    *drawn.GetPicture() = DrawnByEngine(*picture, image);
    return drawn;
}

std::optional<tagSIZE> TilePortSize(const TOV_VECTORFILL& picture, IUDI& target, const TileRequest& request) {
    tagSIZE size{};
    if (request.size) {
        // The corners may come in either order: 300 to 100 and 100 to 300 both give 201 pixels.
        // The subtraction is done in 64 bits so that distant corners cannot overflow.
        size = {vek::Saturate<int32_t>(std::abs(int64_t{request.size->right} - request.size->left) + 1),
                vek::Saturate<int32_t>(std::abs(int64_t{request.size->top} - request.size->bottom) + 1)};
    } else {
        const TOV_TILING& tiling = picture.tiling;
        size = GetTileDeviceSize(&target, TileRect(tiling));
    }
    // The pixel count is multiplied in double, beyond the reach of int overflow, and a size at the
    // limit is already refused.
    if (size.cx <= 0 || size.cy <= 0 || double(size.cx) * size.cy >= kTilePortPixels)
        return std::nullopt;
    return size;
}

// Fixes the size, makes a canvas port for a Skia target or a raster port for others, draws into it
// and takes the pixels. The caller owns the result; null covers a refused size, a missing port and
// a failed drawing.
_RIMAGE* RenderPatternTileImage(const TOV_VECTORFILL& picture, IUDI& target, const TileRequest& request) {
    const std::optional<tagSIZE> size = TilePortSize(picture, target, request);
    if (!size || !target.GetBottomPort())
        return nullptr;
    if (target.GetPortType() == UDIPORT_SKIA) {
        CanvasTilePort tile = CreateCanvasTilePort(picture, target, request, *size);
        if (!tile.port)
            return nullptr;
        const bool drawn = DrawTile(picture, target, *tile.port, request);
        // The port goes before its raster is taken, while the record lives on to hold the pointer.
        tile.port.reset();
        // Wrapped before the result of the drawing is looked at, so that a failed drawing frees
        // its raster as well.
        vek::RasterPtr image(tile.params->raster);
        if (!drawn || !image)
            return nullptr;
        if (request.transparency)
            AttachAlphaOfCanvas(*image);
        return image.release();
    }
    RasterTilePort tile = CreateRasterTilePort(picture, target, request, *size);
    if (!tile.port)
        return nullptr;
    const bool drawn = DrawTile(picture, target, *tile.port, request);
    // Same order as for the canvas: end the port, take the image, and only then decide whether to
    // keep it.
    tile.port.reset();
    vek::RasterPtr image(tile.params->GetWorkingImage());
    return drawn ? image.release() : nullptr;
}

// Heeds just the texture, transparency and context of the request. Size, mapping, matrix and snap
// have no effect, because both the sizing and DrawTile work from an empty request.
udi::ImagePtr RenderSeparationTile(const TOV_VECTORFILL& picture, IUDI& target, const TileRequest& request) {
    RasterTilePort tile =
        CreateSeparationTilePort(picture, target, request.texture, request.transparency, request.context);
    if (!tile.port)
        return nullptr;
    const bool drawn = DrawTile(picture, target, *tile.port, {});
    tile.port.reset();
    // Emptying the field as the handle is taken leaves a single owner. A failed drawing then drops
    // the handle with `image`.
    udi::ImagePtr image(std::exchange(tile.params->workingHandle, nullptr));
    return drawn ? std::move(image) : nullptr;
}

}  // namespace VekGfx::tiles
