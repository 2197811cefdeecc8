// The Skia port's drawing target, its colour contexts and the dispatch of its messages.
#include "backend/skia/skia_glue.h"

#include <cstring>

#include "backend/skia/paint/colors.h"
#include "backend/skia/reused_canvas.h"
#include "include/core/SkCanvas.h"
#include "include/core/SkSurface.h"
#include "port/send.h"
#include "vekgfx/core/clipping_region.h"
#include "vekgfx/core/payload/drawing_state.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekplatform/color/color_converter.h"
#include "vekplatform/dc/skia_utility.h"
#include "vekplatform/raster/clip.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/rect.h"

using namespace VekGfx;
using ColorSystem::ColorContext;
using ColorType = UDI_SKIA_PARAM::ColorType;
using AlphaType = UDI_SKIA_PARAM::AlphaType;

// `BindRaster` casts these values straight to Skia's enums, so the numbers must agree. The same
// holds for the alpha types below.
static_assert(static_cast<SkColorType>(ColorType::Rgba) == kRGBA_8888_SkColorType &&
              static_cast<SkColorType>(ColorType::Bgra) == kBGRA_8888_SkColorType);
static_assert(static_cast<SkAlphaType>(AlphaType::Opaque) == kOpaque_SkAlphaType &&
              static_cast<SkAlphaType>(AlphaType::Premultiplied) == kPremul_SkAlphaType &&
              static_cast<SkAlphaType>(AlphaType::Unpremultiplied) == kUnpremul_SkAlphaType);

namespace {

// Guards those casts: a colour type without a raster type, or an alpha type outside the three
// known ones, is refused before a raster is made. The range test relies on the order of the alpha
// types.
bool DescribesPixels(const UDI_SKIA_PARAM& params) {
    return skia::RasterTypeOf(params.colorType) != kRasterNone && params.alphaType >= AlphaType::Opaque &&
           params.alphaType <= AlphaType::Unpremultiplied;
}

// The clear colour has to be in the channel order of the raster. A single tile is asked for
// because `CanHoldCanvas` accepts nothing else.
_RIMAGE* CreateTransparentRaster(const UDI_SKIA_PARAM& params, const ColorContext& context) {
    const CLR_COLORSPEC transparent =
        params.colorType == ColorType::Rgba ? CLR_COLORSPEC::MakeRGBA(0, 0, 0, 0) : CLR_COLORSPEC::MakeBGRA(0, 0, 0, 0);
    return RIPCreateImageEx2(skia::RasterTypeOf(params.colorType), params.width, params.height, 0, 0, kRasterSingleTile,
                             &transparent, nullptr, &context);
}

// Skia gets one pointer and one row stride, so the pixels must lie in a single tile, in one of the
// two layouts with four bytes a pixel.
bool CanHoldCanvas(const _RIMAGE* raster) {
    const R_IMG_ENUM type = RIPGetImageType(raster);
    return RIPIsSingleTileImage(raster) && (type == kRasterRGBA || type == kRasterBGRA);
}

// Skia's y is taken from `bottom`, the edge where the rows of the clip begin. The clip is set
// before the save in `Init`, so it lies below `m_initialSaveCount` and outlasts `ResetCanvas`.
void ClipToRaster(SkCanvas& canvas, const _RIMAGE* raster) {
    const tagRECT clip = vek::RRectOverlap(RIPGetClipRect(raster), vek::RasterRect(raster));
    canvas.clipIRect(SkIRect::MakeXYWH(clip.left, clip.bottom, vek::RRectWidth(clip), vek::RRectHeight(clip)));
}

// For a height of 100 the device rectangle has top 100 and bottom 0. With `noFlip` they change
// places, to top 0 and bottom 100, which turns the picture over vertically.
MATRIX SourceToDevice(const UDI_SKIA_PARAM& params) {
    const tagRECT upward{0, params.height, params.width, 0};
    const tagRECT device = params.noFlip ? TamMath::SwapTopAndBottom(upward) : upward;
    return TamMath::ConstructRectTransformMatrix(TamMath::ToBounds(params.sourceRect), TamMath::ToBounds(device));
}

// Always answers OK, so that the message counts as handled and is not passed on to the base class.
UDI_RC SetFlag(bool& flag, bool value) {
    flag = value;
    return UDIRC_OK;
}

}  // namespace

// The result of `Init` is not kept: a port without parameters or without a target is recognised by
// its null `m_canvas`, which is what `IsPortValid` tests.
CSkiaGlue::CSkiaGlue(UDI_SKIA_PARAM* params) : m_params(params) {
    if (m_params)
        Init();
}

// The canvas may be the caller's, who gets it back with the transform and clips it had before.
CSkiaGlue::~CSkiaGlue() {
    // The stream may have left any number of saves open.
    if (m_canvas)
        m_canvas->restoreToCount(m_initialSaveCount);
}

bool CSkiaGlue::Init() {
    m_callbacks = m_params->callbacks;
    // Must be set before `BindRaster`, which makes the new raster in the context that
    // `GetColorContext` answers.
    m_outputContext = m_params->colorContext;
    m_limitEffectResolution = m_params->limitEffectResolution;

    // A canvas from the caller takes precedence; the raster parameters are used to make one only
    // when there is none.
    m_canvas = m_params->canvas;
    if (!m_canvas && !BindRaster())
        return false;
    if (m_params->raster)
        RIPSetUseRGBAAlphaChannel(m_params->raster, m_params->alphaType != AlphaType::Opaque);

    // `save` returns the count before saving. On a fresh canvas that is 1, and restoring to 1
    // removes the transform below together with all saves of the stream.
    m_initialSaveCount = m_canvas->save();
    m_canvas->concat(SkiaUtility::MATRIXToSkMatrix(SourceToDevice(*m_params)));
    // `m_mapping` has to follow each lasting change of the canvas matrix, since `DeviceSize` reads
    // it and not the canvas.
    UpdateMapping();
    return true;
}

// Makes a canvas over the raster of the parameters, new or given. A new raster is stored in the
// parameters, where the caller finds it. On failure `m_canvas` stays null.
bool CSkiaGlue::BindRaster() {
    if (!DescribesPixels(*m_params))
        return false;
    // Also called while the port is made, so by name: the wireframe port keeps this context.
    if (m_params->createRaster)
        m_params->raster = CreateTransparentRaster(*m_params, CSkiaGlue::GetColorContext());
    _RIMAGE* raster = m_params->raster;
    if (!CanHoldCanvas(raster))
        return false;

    // The size comes from the raster, since one that the caller gave need not have the width and
    // height in the parameters.
    const SkImageInfo info =
        SkImageInfo::Make(RIPGetWidth(raster), RIPGetHeight(raster), static_cast<SkColorType>(m_params->colorType),
                          static_cast<SkAlphaType>(m_params->alphaType));
    // The canvas draws directly into the raster's memory and copies nothing, so the raster must
    // outlive it. Skia answers null when it cannot use the description.
    m_ownedCanvas = SkCanvas::MakeRasterDirect(info, RIPGetImageDataPtr(raster), RIPGetBytesPerLine(raster));
    m_canvas = m_ownedCanvas.get();
    if (m_canvas)
        ClipToRaster(*m_canvas, raster);
    return m_canvas != nullptr;
}

// Refuses a raster or canvas that came from the caller, and also a port whose `m_canvas` points to
// an open layer, as drawing is then not going to the target.
bool CSkiaGlue::ResetCanvas() {
    _RIMAGE* raster = m_params ? m_params->raster : nullptr;
    if (!raster || !m_params->createRaster || !m_ownedCanvas || m_canvas != m_ownedCanvas.get())
        return false;
    // Removes the old source transform and whatever the stream left open; the clip to the raster
    // stays.
    m_canvas->restoreToCount(m_initialSaveCount);
    // A new raster starts with every byte zero. A canvas's raster has four bytes a pixel.
    constexpr size_t kPixelBytes = 4;
    // For a width of 100 this is 400 bytes. Clearing row by row leaves alone any padding between
    // the rows.
    const size_t rowBytes = static_cast<size_t>(RIPGetWidth(raster)) * kPixelBytes;
    for (int32_t y = 0; y < RIPGetHeight(raster); ++y)
        std::memset(RIPGetImageDataPtr(raster, 0, y), 0, rowBytes);
    // The same steps as in `Init`. The source rectangle is read again here, so a caller must
    // change it before the call.
    m_initialSaveCount = m_canvas->save();
    m_canvas->concat(SkiaUtility::MATRIXToSkMatrix(SourceToDevice(*m_params)));
    UpdateMapping();
    return true;
}

// A port that reports the Skia type but is of another class fails the cast and gets false.
bool VekGfx::ResetSkiaCanvas(IUDI& port) {
    auto* glue = port.GetPortType() == UDIPORT_SKIA ? dynamic_cast<CSkiaGlue*>(&port) : nullptr;
    return glue && glue->ResetCanvas();
}

// Asks the current canvas, so while a layer is open the answer is about the layer.
bool CSkiaGlue::CanvasHasAlpha() const {
    return m_canvas->imageInfo().alphaType() != kOpaque_SkAlphaType;
}

// Only an unhandled message goes on to the base class. A handler's failure is returned as it is,
// so that nothing is processed twice.
UDI_RC CSkiaGlue::ObjectConductor(UDIMSG_TYPE id, void* payload) {
    const UDI_RC result = Handle(id, payload);
    return result == UDIRC_NOTHANDLED ? CUDIGlue::ObjectConductor(id, payload) : result;
}

UDI_RC CSkiaGlue::Handle(UDIMSG_TYPE id, void* payload) {
    using G = CSkiaGlue;
    switch (id) {
        case UDIMSG_POLYCURVE: return Dispatch<UDIMSG_POLYCURVE>(payload, this, &G::OnPolyCurve);
        case UDIMSG_IMAGE: return Dispatch<UDIMSG_IMAGE>(payload, this, &G::OnUnclippedImage);
        case UDIMSG_POLYCURVEIMAGE: return Dispatch<UDIMSG_POLYCURVEIMAGE>(payload, this, &G::OnPolyCurveImage);
        case UDIMSG_MESHOBJECT: return Dispatch<UDIMSG_MESHOBJECT>(payload, this, &G::OnMeshObject);

        case UDIMSG_BEGINTEXTOBJECT: return Dispatch<UDIMSG_BEGINTEXTOBJECT>(payload, this, &G::OnBeginTextObject);
        case UDIMSG_ENDTEXTOBJECT: return OnEndTextObject();
        case UDIMSG_BEGINTEXTGROUP: return Dispatch<UDIMSG_BEGINTEXTGROUP>(payload, this, &G::OnBeginTextGroup);
        case UDIMSG_ENDTEXTGROUP: return OnEndTextGroup();
        case UDIMSG_SETTEXTSTYLE: return Dispatch<UDIMSG_SETTEXTSTYLE>(payload, this, &G::OnSetTextStyle);
        case UDIMSG_DRAWCHARS: return Dispatch<UDIMSG_DRAWCHARS>(payload, this, &G::OnDrawChars);
        case UDIMSG_SIMPLETEXT: return Dispatch<UDIMSG_SIMPLETEXT>(payload, this, &G::OnSimpleText);

        case UDIMSG_CLIPSHAPE: return Dispatch<UDIMSG_CLIPSHAPE>(payload, this, &G::OnClipShape);
        case UDIMSG_ADDCLIPPINGREGION:
            return Dispatch<UDIMSG_ADDCLIPPINGREGION>(payload, this, &G::OnAddClippingRegion);
        case UDIMSG_PUSHMAPPINGMODE: return Dispatch<UDIMSG_PUSHMAPPINGMODE>(payload, this, &G::OnPushMappingMode);
        case UDIMSG_ADDGLOBALTRANSFO: return Dispatch<UDIMSG_ADDGLOBALTRANSFO>(payload, this, &G::OnAddGlobalTransform);
        // Each of the matching messages made one save of the canvas, so one way of undoing serves
        // all three. The stream has to nest them properly, because the latest save is undone
        // whatever its kind.
        case UDIMSG_REMOVELASTCLIPPINGREGION:
        case UDIMSG_POPMAPPINGMODE:
        case UDIMSG_RESTORELASTGLOBALTRANSFO: return RestoreState();

        case UDIMSG_PUSHSNAPMODE: return Dispatch<UDIMSG_PUSHSNAPMODE>(payload, this, &G::OnPushSnapMode);
        case UDIMSG_POPSNAPMODE: return OnPopSnapMode();
        // A group that begins with a null payload has no properties; inside it `SmoothsRasters`
        // answers false.
        case UDIMSG_BEGINGROUP: return SetFlag(m_inBareGroup, payload == nullptr);
        case UDIMSG_ENDGROUP: return SetFlag(m_inBareGroup, false);
        // The payload is only tested for null here, as an on and off switch, and never read.
        case kMsgLimitEffectResolution: return SetFlag(m_limitEffectResolution, payload != nullptr);
        case UDIMSG_SETWIREFRAME: return SetFlag(m_wireframe, payload != nullptr);
        default: return UDIRC_NOTHANDLED;
    }
}

const ColorContext& CSkiaGlue::GetColorContext() const {
    return m_outputContext ? m_outputContext : GetOriginalSourceColorContext();
}

// Merges into a copy, so the source context itself stays unchanged. Without parameters the call
// does nothing.
void CSkiaGlue::SetOutputColorContext(const ColorContext& context) {
    if (m_params)
        m_outputContext = ColorContext(GetOriginalSourceColorContext()).Merge(context);
}

// The converter leads from the source context to the output context in force at this moment, so
// set the output context first.
void CSkiaGlue::SetProofColorSettings(const ColorSystem::ProofColorSettings* settings) {
    m_proofSettings = settings;
    if (settings)
        m_colorConverter =
            ColorSystem::ColorConverter::Create(GetOriginalSourceColorContext(), settings, GetColorContext());
}

// Takes the place of a converter that `SetProofColorSettings` made.
void CSkiaGlue::SetColorConverter(std::shared_ptr<ColorSystem::ColorConverter> converter) {
    m_colorConverter = std::move(converter);
}

// The channel order is fixed, whatever the raster uses, because an `SkColor` has one layout for
// every canvas.
SkColor CSkiaGlue::ToSkColor(const CLR_COLORSPEC& color, uint8_t alpha) const {
    return skia::ColourSpecToSkColor(color, alpha, ColorType::Bgra, false, GetColorContext());
}
