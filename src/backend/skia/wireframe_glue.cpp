// The wireframe form of the Skia port.
#include "backend/skia/wireframe_glue.h"

#include <optional>

#include "backend/skia/create.h"
#include "backend/skia/image/bitmaps.h"
#include "backend/skia/image/placed_image.h"
#include "include/core/SkCanvas.h"
#include "include/core/SkPath.h"
#include "port/send.h"
#include "vekgfx/core/outline/pen_width.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/core/payload/text.h"
#include "vekgfx/image/create.h"
#include "vekgfx/port/effect_id.h"
#include "vekgfx/rip/params.h"
#include "vekplatform/host/scope_exit.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/merge_mode.h"

using namespace VekGfx;

namespace {

constexpr int32_t kWireWidth = VekGfx::kHairlineWidth;

CLR_COLORSPEC WireColor() {
    return CLR_COLORSPEC::MakeRGB(0, 0, 0);
}

// About half of the full 255.
constexpr uint8_t kImageOpacity = 127;

// Images are shown at a fraction of the device's resolution, and large ones at a smaller one still.
constexpr int32_t kImageReduction = 4;
constexpr int32_t kLargeImageReduction = 8;
constexpr int32_t kLargeImageSide = 4000;

/// `image` itself when it has no colour. Null without pixels.
udi::ImagePtr CoarseGrayImage(udi::ImagePtr image, tagSIZE deviceSize, const ColorSystem::ColorContext& context) {
    // Reduces the image to about a quarter of its size on the device, or an eighth for a large
    // original, and turns it grey. The result may thus be the sender's own image or a new one, and
    // the caller has to allow for both.
    const UDIIMG_LEVEL* base = image ? image->baseLevel() : nullptr;
    if (!base)
        return nullptr;
    // The original's longer side decides, not its size on the device. A side of exactly 4000 still
    // counts as small.
    const double reduction =
        std::max(base->width, base->height) > kLargeImageSide ? kLargeImageReduction : kImageReduction;
    // The level is chosen by width alone. An image 1000 pixels wide on the device asks for 250, or
    // 125 if large, and never for less than 1.
    const skia::MaskedRaster level = skia::LevelFor(image.get(), std::max(vek::Round(deviceSize.cx / reduction), 1));
    const R_IMG_ENUM type = RIPGetImageType(level.image);
    if (type == kRasterGray || type == kRasterMono)
        return image;

    vek::RasterPtr gray = skia::ConvertRaster(level.image, kRasterGray, context);
    vek::RasterPtr mask(RIPDuplicateImageHeader(level.mask));
    udi::ImagePtr coarse(UDIIMGCreateFromPEXIMG(gray.get(), mask.get()));
    // A new image takes over both rasters, so the pointers must let go of them or they would be
    // freed twice. If creation fails, the pointers still own them and free them.
    if (coarse) {
        static_cast<void>(gray.release());
        static_cast<void>(mask.release());
    }
    return coarse;
}

}  // namespace

// The form is fixed for the life of the port by the parameters; UDIMSG_SETWIREFRAME only switches
// the wireframe form on and off.
std::unique_ptr<IUDI> VekGfx::CreateSkiaBackEnd(UDI_SKIA_PARAM* params) {
    if (!params)
        return nullptr;
    return params->wireframe ? std::make_unique<CSkiaWireframeGlue>(params) : std::make_unique<CSkiaGlue>(params);
}

// The base class is built from the same parameters, and the wire starts as a black hairline until
// ImitateOutline changes it.
CSkiaWireframeGlue::CSkiaWireframeGlue(UDI_SKIA_PARAM* params) : CSkiaGlue(params), m_wire(WireColor(), kWireWidth) {}

// The answers steer what the sender prepares before it draws, so they have to agree with what the
// handlers below do with shapes and text. With the wireframe off, the plain port answers.
int CSkiaWireframeGlue::CanDoEffect(uint32_t effect, void* argument) {
    if (!m_active)
        return CSkiaGlue::CanDoEffect(effect, argument);
    switch (effect) {
        // What is not shown needs no filter to prepare it.
        case UDIEFFECT_LENS:
        case UDIEFFECT_FILL:
        case kEffectBitmapLens:
        case kEffectMesh:
        case kEffectSimpleMesh:
        case kEffectUnconvertedMesh:
        case kEffectLensFill:
        case kEffectGroupLens:
        case UDIEFFECT_ID36:
        case UDIEFFECT_ID37:
        case UDIEFFECT_ID50:
        case UDIEFFECT_ID63: return 1;

        // Text is to arrive as shapes.
        case kEffectFilledText:
        case kEffectOutlinedText:
        case kEffectPatternedText:
        case kEffectStyledText:
        case kEffectTextLens: return 0;
        default: return CSkiaGlue::CanDoEffect(effect, argument);
    }
}

// While active, the port presents itself as a grey one without anti-aliasing, and it asks for no
// preparation of lenses.
int64_t CSkiaWireframeGlue::Request(UDI_REQUEST_TYPE id, void* a, void* b) {
    if (m_active && id == UDIREQ_RIPPORTTYPE)
        return kRipTypeGray;
    if (m_active && (id == kReqIsAntiAliased || id == UDIREQ_GETDRAWMODE || id == UDIREQ_MUSTPREPROCESSLENS))
        return 0;
    return CSkiaGlue::Request(id, a, b);
}

// These messages come here even when the wireframe is off, and each handler decides for itself
// whether to heed m_active. Everything else goes to the plain port.
UDI_RC CSkiaWireframeGlue::ObjectConductor(UDIMSG_TYPE id, void* payload) {
    using G = CSkiaWireframeGlue;
    switch (id) {
        case UDIMSG_POLYCURVE: return Dispatch<UDIMSG_POLYCURVE>(payload, this, &G::OnWireframePolyCurve);
        case UDIMSG_IMAGE: return Dispatch<UDIMSG_IMAGE>(payload, this, &G::OnWireframeImage);
        case UDIMSG_POLYCURVEIMAGE: return Dispatch<UDIMSG_POLYCURVEIMAGE>(payload, this, &G::OnWireframeClippedImage);
        case UDIMSG_MESHOBJECT: return Dispatch<UDIMSG_MESHOBJECT>(payload, this, &G::OnWireframeMesh);
        case UDIMSG_BEGINTEXTGROUP: return Dispatch<UDIMSG_BEGINTEXTGROUP>(payload, this, &G::OnWireframeTextGroup);
        case UDIMSG_SETWIREFRAME: return Dispatch<UDIMSG_SETWIREFRAME>(payload, this, &G::OnSetWireframe);
        default: return CSkiaGlue::ObjectConductor(id, payload);
    }
}

UDI_RC CSkiaWireframeGlue::OnSetWireframe(int32_t active) {
    m_active = active != 0;
    return UDIRC_OK;
}

// Rewrites m_wire in place. m_wireBundle points to it, so whatever is drawn with that bundle next
// takes the new look, and this has to be called before each such drawing. An outline that draws
// nothing gives a solid black wire, which keeps shapes with only a fill visible.
void CSkiaWireframeGlue::ImitateOutline(const DISPATTRIB* bundle) {
    const TOV_OUTLINE* outline = SimpleOutlineOrNull(bundle);
    const bool drawn = TOVOutlineDraws(outline);
    const bool dashed = drawn && outline->IsDotDashLine() && outline->dashes.count > 0;
    m_wire.color = drawn ? outline->color : WireColor();
    m_wire.type = dashed ? kOutlineDotDash : kOutlineSolid;
    // The port draws it as a hairline all the same; the width only scales the dashes.
    m_wire.width = dashed ? outline->width : kWireWidth;
    // Dashes are cleared for a solid line, since the wire still holds those of the shape before.
    m_wire.dashes = dashed ? outline->dashes : TOV_DOTDASHSPEC();
    m_wire.dashUnit = dashed ? outline->dashUnit : 0;
}

UDI_RC CSkiaWireframeGlue::OnWireframePolyCurve(const UDI_POLYCURVE& shape) {
    if (!m_active)
        return OnPolyCurve(shape);
    ImitateOutline(shape.attrib);
    // Only the attributes are exchanged. The path and both boxes are the sender's, and the plain
    // port does the drawing.
    return OnPolyCurve(UDI_POLYCURVE(&m_wireBundle, shape.Path(), shape.bbox, shape.bbox2));
}

// Works on copies of the message and its attributes, so the sender's records keep their fill and
// outline. Monochrome images become black on white, and others go through CoarseGrayImage.
UDI_RC CSkiaWireframeGlue::OnWireframeImage(const UDI_IMAGE& image) {
    if (!image.imageRect)
        return UDIRC_BADPARAM;
    UDI_IMAGE shown = image;
    udi::ImagePtr picture =
        skia::PrepareDeviceNImage(image.image, GetOriginalSourceColorContext(), kRasterNone, *this, image);

    DISPATTRIB bundle = image.attrib ? *image.attrib : DISPATTRIB();
    // The bundle stores pointers to `paper` and `ink`, so both are declared at this level to last
    // until OnImage returns.
    const TOV_FILL paper(CLR_COLORSPEC::MakeRGB(255, 255, 255));
    std::optional<TOV_OUTLINE> ink;
    if (skia::IsMonochrome(image)) {
        // A fill is replaced only where there is one, so a monochrome image without a background
        // stays see-through.
        if (const TOV_FILL* fill = bundle.GetPrimaryFill(); fill && !fill->IsNone())
            bundle.SetPrimaryFill(&paper);
        // The outline keeps all but its colour, so that ink that lies behind the fill stays there.
        if (const TOV_OUTLINE* outline = bundle.GetPrimaryOutline(); outline && !outline->IsNone()) {
            ink.emplace(*outline).color = WireColor();
            bundle.SetPrimaryOutline(&*ink);
        }
        shown.attrib = &bundle;
        // Without pixels the paper alone is shown.
        if (!picture)
            return OnImage(shown, nullptr);
    } else {
        // The reduction is of the rectangle's own size on the device; the image's matrix does not enter it.
        picture = CoarseGrayImage(std::move(picture), DeviceSize(*image.imageRect), GetColorContext());
    }
    if (!picture)
        return UDIRC_FAILED;

    // The picture may be the sender's own, so its opacity and merge mode are changed for this one
    // drawing only. Both guards are declared after `picture` and so put the values back while it
    // still exists.
    const vek::ScopedValue faint(picture->opacity, kImageOpacity);
    const vek::ScopedValue normal(picture->maskRop, kRopCopy);
    shown.image = picture.get();
    return OnImage(shown, nullptr);
}

UDI_RC CSkiaWireframeGlue::OnWireframeClippedImage(const UDI_POLYCURVEIMAGE& image) {
    // Undoes the clip on every return, whatever the image handler reports.
    const ScopedState state(*this);
    // An empty path means no clip at all, and the whole image is shown. The clip follows the plain
    // path even when snapping is on.
    if (!image.Path().empty())
        m_canvas->clipPath(BuildPlainPath(image.Path()), m_params->antiAliasing);
    return OnWireframeImage(image);
}

// A mesh has no outline to imitate, so null selects the black solid wire. Only the mesh's path is
// drawn, whether the wireframe is active or not.
UDI_RC CSkiaWireframeGlue::OnWireframeMesh(const UDI_MESHOBJECTDATA& mesh) {
    ImitateOutline(nullptr);
    return OnPolyCurve(UDI_POLYCURVE(&m_wireBundle, mesh.Path(), nullptr));
}

/// The wire has no fill, so characters that were not turned into shapes draw nothing.
UDI_RC CSkiaWireframeGlue::OnWireframeTextGroup(const UDI_TEXTGROUP& group) {
    if (!m_active)
        return OnBeginTextGroup(group);
    // The group begins with the wire's attributes in place of its own, and the text state copies
    // them, so later changes to m_wire do not reach a group that is already open.
    ImitateOutline(group.attrib);
    return OnBeginTextGroup(UDI_TEXTGROUP(&m_wireBundle, group.matrix, group.bbox));
}
