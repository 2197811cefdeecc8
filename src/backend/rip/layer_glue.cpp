// Collecting the images of layers.
#include "backend/rip/layer_glue.h"

#include "backend/rip/raster_image.h"
#include "port/send.h"
#include "port/text_state.h"
#include "vekgfx/core/payload/document.h"
#include "vekgfx/core/payload/images.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/text/string.h"

using namespace VekGfx;
using namespace VekGfx::rip;

// Draws the document on one raster and copies what each outermost layer touched into an image of
// its own. ObjectConductor catches the begin and end of layers: the begin clears the raster, the
// overridden drawing methods widen m_touched, and the end cuts that area out and appends image,
// rectangle and name to the record's lists. The lists are created here and the destructor converts
// their images, so they are complete only once the port is gone. An invalid port creates no lists.
CRIPLayerGlue::CRIPLayerGlue(UDI_LAYER_RIP& params) : CRIPGlue(params), m_layers(params) {
    if (!IsPortValid())
        return;
    auto images = std::make_unique<std::vector<_RIMAGE*>>();
    auto rects = std::make_unique<std::vector<tagRECT>>();
    // The smart pointers still hold the first two lists while this one is allocated, so an
    // exception here leaks neither.
    params.layerNames = new std::vector<std::u16string>;
    params.layerImages = images.release();
    params.layerRects = rects.release();
}

CRIPLayerGlue::~CRIPLayerGlue() {
    // Without a valid port there are no lists to walk, and images already in the delivered type
    // stay as they are.
    if (!IsPortValid() || RIPGetImageType(m_image.get()) == m_destination.type)
        return;
    const _RS state = DeliveryState(GetColorContext(), m_params.ditheringType);
    for (_RIMAGE*& image : *m_layers.layerImages) {
        if (vek::RasterPtr converted = Converted(image, m_destination.type, state)) {
            // The alpha moves to the new image before the old one is destroyed, and does not go
            // through the colour conversion. If conversion fails, the list keeps the unconverted
            // image.
            GiveAlpha(converted.get(), vek::RasterPtr(RIPSetAlpha(image, nullptr)));
            RIPDestroyImage(std::exchange(image, converted.release()));
        }
    }
}

UDI_RC CRIPLayerGlue::ObjectConductor(UDIMSG_TYPE id, void* payload) {
    UDI_RC result = UDIRC_NOTHANDLED;
    if (id == UDIMSG_BEGINLAYER && IsPortValid())
        result = Dispatch<UDIMSG_BEGINLAYER>(payload, this, &CRIPLayerGlue::OnBeginLayer);
    else if (id == UDIMSG_ENDLAYER)
        result = OnEndLayer();
    // Outermost layers report UDIRC_NOTHANDLED on success, which lets the base port see their
    // begin and end too; nested ones return UDIRC_OK and stop here.
    return result == UDIRC_NOTHANDLED ? CRIPGlue::ObjectConductor(id, payload) : result;
}

UDI_RC CRIPLayerGlue::OnBeginLayer(const UDIBeginLayerStruct* layer) {
    // The depth grows even when the rest of this method fails, so the matching end still finds its
    // layer open.
    if (m_depth++ > 0)
        return UDIRC_OK;
    m_touched = vek::kEmptyRRect;
    m_name = vek::TextOrEmpty(layer ? layer->name : nullptr);
    const bool isFirst = !std::exchange(m_hadLayer, true);
    // Has to come before the clearing, which wipes what was drawn ahead of the first layer. Later
    // layers skip it.
    const bool keptBackground = !isFirst || !m_layers.keepBackground || KeepBackground();
    const bool cleared = EnableTransparency() && ClearDestination(CLR_COLORSPEC::MakeBW(1)) == UDIRC_OK;
    return keptBackground && cleared ? UDIRC_NOTHANDLED : UDIRC_FAILED;
}

UDI_RC CRIPLayerGlue::OnEndLayer() {
    // An end without a begin; counting down from zero would wrap the unsigned depth.
    if (m_depth == 0)
        return UDIRC_FAILED;
    if (--m_depth > 0)
        return UDIRC_OK;
    // A layer that drew nothing adds no entry, so list positions need not match the layer numbers
    // of the document.
    if (RIPIsRRectEmpty(m_touched))
        return UDIRC_NOTHANDLED;

    // The margin takes in edges that spill one pixel over the recorded box.
    const tagRECT pixels = TamMath::Inflated(m_touched, 1, 1);
    vek::RasterPtr image = CutOut(pixels);
    if (!image)
        return UDIRC_FAILED;
    AddLayer(std::move(image), pixels, std::move(m_name));
    return UDIRC_NOTHANDLED;
}

bool CRIPLayerGlue::KeepBackground() {
    vek::RasterPtr background(RIPDuplicateImage(m_image.get()));
    GiveAlpha(background.get(), vek::RasterPtr(RIPDuplicateImage(m_alpha.get())));
    // GiveAlpha ignores a null alpha, so a failed copy of the mask shows up only by comparing with
    // m_alpha.
    if (!background || (m_alpha && !RIPGetAlpha(background.get())))
        return false;
    // Its rectangle holds its pixels, as every layer's does.
    AddLayer(std::move(background), m_pixels, {});
    return true;
}

vek::RasterPtr CRIPLayerGlue::CutOut(const tagRECT& pixels) const {
    const auto blank = [&](const _RIMAGE* model, const CLR_COLORSPEC& color) {
        return vek::RasterPtr(RIPCreateCompatibleImageEx(model, vek::RRectWidth(pixels), vek::RRectHeight(pixels),
                                                         MemoryKind(), &color, &GetColorContext()));
    };
    vek::RasterPtr image = blank(m_image.get(), CLR_COLORSPEC::MakeBW(1));
    vek::RasterPtr alpha = image ? blank(m_alpha.get(), CLR_COLORSPEC::MakeGRAY(0)) : nullptr;
    if (!alpha)
        return nullptr;

    // The margin or the drawing may reach outside the raster. For pixels from -1 and a raster from
    // 0, copying starts at column 1 of the new image, and column 0 stays blank.
    const tagRECT drawn = vek::RRectOverlap(pixels, m_pixels);
    if (!RIPIsRRectEmpty(drawn) &&
        !RIPBlitTransEx(&m_state, image.get(), drawn.left - pixels.left, drawn.bottom - pixels.bottom,
                        vek::RRectWidth(drawn), vek::RRectHeight(drawn), alpha.get(), nullptr, m_image.get(),
                        drawn.left, drawn.bottom, m_alpha.get(), nullptr, kRopCopy, true))
        return nullptr;
    GiveAlpha(image.get(), std::move(alpha));
    return image;
}

// The three lists grow together or not at all.
void CRIPLayerGlue::AddLayer(vek::RasterPtr image, const tagRECT& pixels, std::u16string name) {
    const size_t count = m_layers.layerImages->size() + 1;
    // Reserving first means that only the name's push_back can still throw, and that one leaves
    // its list unchanged. The image is released last, when its slot is certain.
    m_layers.layerImages->reserve(count);
    m_layers.layerRects->reserve(count);
    m_layers.layerNames->push_back(std::move(name));
    m_layers.layerRects->push_back(pixels);
    m_layers.layerImages->push_back(image.release());
}

void CRIPLayerGlue::Touch(const tagRECT& logical) {
    // Empty boxes are left out so that they cannot stretch the area to a place where nothing was
    // drawn.
    if (!TamMath::IsEmpty(logical))
        RIPUnionRRect(m_touched, m_touched, LogRectToDevRect(logical));
}

UDI_RC CRIPLayerGlue::DrawPrimitive(const Primitive& primitive, const CLR_COLORSPEC& color) {
    Touch(VekCrv::GetLooseBBox(primitive.points));
    return CRIPGlue::DrawPrimitive(primitive, color);
}

UDI_RC CRIPLayerGlue::DrawShape(const UDI_POLYCURVE& shape) {
    // The box of all points, control points included, encloses the curve, so it may be too large
    // but not too small.
    Touch(TamMath::GetPointsBBox(shape.Path().points));
    return CRIPGlue::DrawShape(shape);
}

UDI_RC CRIPLayerGlue::DrawImage(const UDI_IMAGE& image) {
    Touch(VekCrv::GetLooseBBox(DrawnPlacement(image).Frame().points));
    return CRIPGlue::DrawImage(image);
}

UDI_RC CRIPLayerGlue::OnBeginTextGroup(const UDI_TEXTGROUP& group) {
    const UDI_RC result = CRIPGlue::OnBeginTextGroup(group);
    // Read after the base has begun the group, because the box comes from the text state in
    // m_text.
    Touch(m_text->box);
    return result;
}

UDI_RC CRIPLayerGlue::PaintTextMask(const _RIMAGE& mask, const tagRECT& pixels, const TOV_FILL& fill) {
    // The end of the layer adds the outermost pixel again.
    RIPUnionRRect(m_touched, m_touched, TamMath::Inflated(pixels, -1, -1));
    return CRIPGlue::PaintTextMask(mask, pixels, fill);
}
