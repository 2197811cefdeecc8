// Lines and previews in place of objects.
#include "backend/rip/wireframe_glue.h"

#include "backend/rip/raster_image.h"
#include "port/send.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/image/attributes.h"
#include "vekgfx/image/create.h"
#include "vekgfx/image/levels.h"
#include "vekgfx/image/spot_inks.h"
#include "vekplatform/host/scope_exit.h"
#include "vekplatform/raster/image.h"

using namespace VekGfx;
using namespace VekGfx::rip;

namespace {

constexpr uint8_t kPreviewOpacity = 127;

/// A preview has one pixel for this many of the device; fewer still when the image is huge.
constexpr int32_t kPreviewReduction = 4;
constexpr int32_t kHugePreviewReduction = 8;
// Counts as huge from this length on, so a side of 4000 is still an ordinary image.
constexpr int32_t kHugeImageSide = 4001;

CLR_COLORSPEC WireColor() {
    return CLR_COLORSPEC::MakeRGB(0, 0, 0);
}

}  // namespace

int CRIPWireframeGlue::CanDoEffect(uint32_t effect, void* argument) {
    // Outside wireframe mode the base class answers. Within it, answering 1 means that the object
    // arrives whole and this port reduces it to lines itself.
    if (!m_wireframe)
        return CRIPGlue::CanDoEffect(effect, argument);
    switch (effect) {
        // No filter is to spend time on what does not show.
        case UDIEFFECT_LENS:
        case UDIEFFECT_FILL:
        case kEffectMaskedImage:
        case kEffectSoftMask:
        case kEffectBitmapLens:
        case UDIEFFECT_ID50:
        case kEffectUnconvertedMesh:
        case UDIEFFECT_ID63:
        case kEffectLensFill:
        case kEffectGroupLens: return 1;
        // Text is to arrive as curves.
        case kEffectFilledText:
        case kEffectPatternedText: return 0;
        // Dotted and dashed lines are refused, and so is a question that comes without an outline.
        case UDIEFFECT_OUTLINE: return argument && !static_cast<const TOV_OUTLINE*>(argument)->IsDotDashLine();
        default: return CRIPGlue::CanDoEffect(effect, argument);
    }
}

int64_t CRIPWireframeGlue::Request(UDI_REQUEST_TYPE id, void* a, void* b) {
    // In wireframe mode these four get 0 without the base class being asked; other requests are
    // passed on.
    const bool withheld = id == UDIREQ_RIPPORTTYPE || id == kReqIsAntiAliased || id == UDIREQ_GETDRAWMODE ||
                          id == UDIREQ_MUSTPREPROCESSLENS;
    return m_wireframe && withheld ? 0 : CRIPGlue::Request(id, a, b);
}

UDI_RC CRIPWireframeGlue::ObjectConductor(UDIMSG_TYPE id, void* payload) {
    switch (id) {
        case UDIMSG_MESHOBJECT: return Dispatch<UDIMSG_MESHOBJECT>(payload, this, &CRIPWireframeGlue::OnMeshObject);
        case UDIMSG_SETWIREFRAME: m_wireframe = PointerToNumber(payload) != 0; return UDIRC_OK;
        default: return CRIPGlue::ObjectConductor(id, payload);
    }
}

UDI_RC CRIPWireframeGlue::DrawPrimitive(const Primitive& primitive, const CLR_COLORSPEC& color) {
    // The caller's primitive is left unchanged. Only the kind differs in the copy, so the base
    // class traces the same points as a line.
    Primitive drawn = primitive;
    if (drawn.kind == Primitive::Kind::Polygon)
        drawn.kind = Primitive::Kind::Polyline;
    else if (drawn.kind == Primitive::Kind::CurveFill && m_wireframe)
        drawn.kind = Primitive::Kind::CurveLine;
    return CRIPGlue::DrawPrimitive(drawn, color);
}

UDI_RC CRIPWireframeGlue::DrawShape(const UDI_POLYCURVE& shape) {
    if (!m_wireframe)
        return CRIPGlue::DrawShape(shape);
    const CLR_COLORSPEC wire = WireColor();
    // The wire takes the object's own outline colour where there is one and is black otherwise.
    // The fill is not looked at.
    const CLR_COLORSPEC* outlineColor = StencilColor(shape.attrib);
    return PolyCurveLine(shape.points, shape.nodeTypes, shape.count, outlineColor ? outlineColor : &wire);
}

UDI_RC CRIPWireframeGlue::OnMeshObject(const UDI_MESHOBJECTDATA& mesh) {
    const CLR_COLORSPEC wire = WireColor();
    return PolyCurveLine(mesh.points, mesh.nodeTypes, mesh.count, &wire);
}

UDI_RC CRIPWireframeGlue::DrawImage(const UDI_IMAGE& image) {
    // The image record and its attributes are copied, so the replaced colours never reach the
    // caller's. `faded` points to the local bundle and is therefore valid only during this call.
    UDI_IMAGE faded = image;
    DISPATTRIB bundle = image.attrib ? *image.attrib : DISPATTRIB();
    faded.attrib = &bundle;
    const TOV_FILL paper(CLR_COLORSPEC::MakeWhite(ClrColorType::Rgb));
    const TOV_OUTLINE wire(WireColor(), 0);
    // A picture that takes its colours from the bundle gets white paper and black lines. Only what
    // is present is replaced: a fill of none stays none, so the background still shows through.
    if (TakesBundleColors(image)) {
        if (const TOV_FILL* fill = bundle.GetPrimaryFill(); fill && !fill->IsNone())
            bundle.SetPrimaryFill(&paper);
        if (StencilColor(&bundle))
            bundle.SetPrimaryOutline(&wire);
    }
    if (!image.image)
        return CRIPGlue::DrawImage(faded);

    // Spot plates are first printed over each other into one picture, because the steps below work
    // on an ordinary raster.
    udi::ImagePtr preview(UDIIMGIsDeviceN(image.image)
                              ? UDIIMGOverprintDeviceN(image.image, GetColorContext(), kRasterNone)
                              : UDIIMGDuplicateHandle(image.image));
    // A picture coloured by the bundle skips this, as its colours have been replaced already. The
    // crop rectangle, where given, is what sets the size of the preview.
    if (preview && !TakesBundleColors(image))
        preview = GrayPreview(std::move(preview), image.cropRect ? *image.cropRect : *image.imageRect);
    if (!preview)
        return UDIRC_FAILED;

    // The preview may be the caller's own handle.
    const uint8_t opacity = UDIIMGSetOpacity(preview.get(), kPreviewOpacity);
    const RIPROP operation = UDIIMGSetMaskROP(preview.get(), 0);
    // The guard is declared after `preview`, so it runs before the handle is let go. The old
    // values have to be put back because the handle may be in use elsewhere.
    const vek::ScopeExit restore([&] {
        UDIIMGSetOpacity(preview.get(), opacity);
        UDIIMGSetMaskROP(preview.get(), operation);
    });
    faded.image = preview.get();
    return CRIPGlue::DrawImage(faded);
}

udi::ImagePtr CRIPWireframeGlue::GrayPreview(udi::ImagePtr image, const tagRECT& shown) const {
    const UDIIMG_LEVEL* base = image->baseLevel();
    // An image without a base level is passed back as it is, not reported as a failure; null means
    // that the conversion went wrong.
    if (!base)
        return image;
    const bool isHuge = std::max(base->width, base->height) >= kHugeImageSide;
    // Shown 800 device pixels wide, a picture of 3000 by 2000 asks for a level 200 wide, and one
    // of 5000 by 3000 for 100. At a shown width of 3 the division gives 0, which is raised to 1
    // below.
    const int32_t width =
        vek::RRectWidth(LogRectToDevRect(shown)) / (isHuge ? kHugePreviewReduction : kPreviewReduction);
    const UDIIMG_LEVEL& level = *UDIIMGGetLevel(image.get(), std::max(width, 1));
    // A level without colour needs no conversion, so the whole handle goes back with its own mask
    // and levels.
    if (const R_IMG_ENUM type = RIPGetImageType(level.image()); type == kRasterGray || type == kRasterMono)
        return image;

    vek::RasterPtr gray = Converted(level.image(), kRasterGray, m_state);
    udi::ImagePtr preview(UDIIMGCreateFromPEXIMG(gray.get(), nullptr));
    if (!preview)
        return nullptr;
    (void)gray.release();
    // The gray raster was wrapped without a mask, so the level's own is added here. If that fails
    // there is no preview at all, rather than one showing what the mask hides.
    return !level.mask || UDIIMGSetMaskFromHPEXIMG(preview.get(), level.mask.get()) ? std::move(preview) : nullptr;
}
