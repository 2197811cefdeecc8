// The state that all raster ports keep, and the messages that change it.
#include "backend/rip/common_glue.h"

#include <algorithm>

#include "port/send.h"
#include "port/text_state.h"
#include "vekgfx/core/clipping_region.h"
#include "vekgfx/core/payload/color_context.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/outline/device.h"
#include "vekgfx/outline/port_outline.h"
#include "vekplatform/color/convert.h"
#include "vekplatform/math/units.h"
#include "vekplatform/raster/image.h"

using namespace VekGfx;
using ColorSystem::ColorContext;
using TamMath::Vector2d;

namespace {

constexpr int32_t kSmoothingLevel = 2;

// The payload pointer carries the number itself and does not point at anything.
UDI_RC Push(std::vector<int32_t>& stack, void* payload) {
    stack.push_back(PointerToNumber(payload));
    return UDIRC_OK;
}

UDI_RC Pop(std::vector<int32_t>& stack) {
    // The bottom entry stays, so `back()` is valid for readers such as `IsSnapModeOn`. With {0, 1}
    // one pop leaves {0}; further pops change nothing and still succeed.
    if (stack.size() > 1)
        stack.pop_back();
    return UDIRC_OK;
}

/// `to`, holding the points of `from`, which may be the same array.
template <typename Point>
std::span<Point> Copied(size_t count, const Point* from, Point* to) {
    // `std::copy_n` may not write into the range that it reads, so equal arrays are left alone.
    // Otherwise `to` must not begin inside `from`.
    if (from != to)
        std::copy_n(from, count, to);
    return {to, count};
}

/// The units from one edge to the other, both included, with the sign of their direction.
int32_t InclusiveExtent(int64_t difference) {
    // A difference of 99 gives 100, one of -99 gives -100, and 0 gives 1, so the extent is never
    // zero. The 64-bit argument leaves room for the extra unit before the result is saturated.
    return vek::Saturate(difference < 0 ? difference - 1 : difference + 1);
}

uint32_t RasterResolution(uint32_t dpi) {
    return vek::Saturate<uint32_t>(dpi * vek::kInchesPerKilometer);
}

}  // namespace

// The record is held by reference and written to later, so it must outlive the port. The port
// starts invalid; a derived constructor calls `Open` once its images are ready.
CRIPCommonGlue::CRIPCommonGlue(UDI_RIP_PORT_PARAM& params)
    : m_params(params), m_text(std::make_unique<TextState>()), m_limitEffectResolution(params.limitEffectResolution) {
    m_callbacks = params.callbacks;
    // By name, as in any constructor: no raster port has a context of its own.
    m_state.colorContext = CRIPCommonGlue::GetColorContext();
    OnSetDrawMode(params.antiAliasing ? kDrawModeAntiAliased : kDrawModeNormal);
}

// Defined here because the header only declares `TextState`, and `m_text` needs the complete type
// to delete it.
CRIPCommonGlue::~CRIPCommonGlue() = default;

void CRIPCommonGlue::Open(tagSIZE size) {
    const tagRECT& rect = m_params.mappingRect;
    // Both edges belong to the rectangle: a width of 99 becomes an extent of 100, which on an
    // image 100 pixels wide gives one unit per pixel.
    OnSetMappingMode(
        {.logicalOrigin = {rect.left, rect.bottom},
         .logicalExtent = {InclusiveExtent(TamMath::GetRectWidth(rect)), InclusiveExtent(TamMath::GetRectHeight(rect))},
         .deviceExtent = size});
    m_pixels = vek::RRectAt(0, 0, size.cx, size.cy);
    // `NoClip` reads `m_pixels`, so this has to follow the line above.
    m_clip = NoClip();
    m_params.SetImageDimensions(size.cx, size.cy);
    m_valid = true;
}

// An invalid port refuses the message without asking `CUDIGlue`. A valid one passes on what
// `Handle` does not know, so a handler that returns UDIRC_NOTHANDLED also sends its message there.
UDI_RC CRIPCommonGlue::ObjectConductor(UDIMSG_TYPE id, void* payload) {
    const UDI_RC result = m_valid ? Handle(id, payload) : UDIRC_FAILED;
    return result == UDIRC_NOTHANDLED ? CUDIGlue::ObjectConductor(id, payload) : result;
}

UDI_RC CRIPCommonGlue::Handle(UDIMSG_TYPE id, void* payload) {
    using G = CRIPCommonGlue;
    switch (id) {
        case UDIMSG_IMAGE: return Dispatch<UDIMSG_IMAGE>(payload, this, &G::OnImage);
        case UDIMSG_POLYCURVEIMAGE: return Dispatch<UDIMSG_POLYCURVEIMAGE>(payload, this, &G::OnPolyCurveImage);

        case UDIMSG_BEGINFILL: return Dispatch<UDIMSG_BEGINFILL>(payload, this, &G::OnBeginFill);
        case UDIMSG_ENDFILL: m_alignsToPixelCenters = false; return UDIRC_OK;
        case UDIMSG_BEGINOUTLINE: return Dispatch<UDIMSG_BEGINOUTLINE>(payload, this, &G::OnBeginOutline);
        case UDIMSG_ENDOUTLINE: return OnEndOutline();
        case UDIMSG_CLIPSHAPE: return Dispatch<UDIMSG_CLIPSHAPE>(payload, this, &G::OnClipShape);

        case UDIMSG_PUSHSNAPMODE: return Push(m_snapModes, payload);
        case UDIMSG_POPSNAPMODE: return Pop(m_snapModes);
        case kMsgPushAntiAliasMode: return Push(m_antiAliasModes, payload);
        case kMsgPopAntiAliasMode: return Pop(m_antiAliasModes);
        case kMsgSetLineOpacity: return Dispatch<kMsgSetLineOpacity>(payload, this, &G::OnSetLineOpacity);
        case kMsgSetStrokeCaps: return Dispatch<kMsgSetStrokeCaps>(payload, this, &G::OnSetStrokeCaps);
        case kMsgLimitEffectResolution: m_limitEffectResolution = PointerToNumber(payload) != 0; return UDIRC_OK;
        case UDIMSG_SETDRAWMODE: return Dispatch<UDIMSG_SETDRAWMODE>(payload, this, &G::OnSetDrawMode);
        case UDIMSG_SETMAPPINGMODE: return Dispatch<UDIMSG_SETMAPPINGMODE>(payload, this, &G::OnSetMappingMode);
        case UDIMSG_SETSOURCECOLORCONTEXT:
            return Dispatch<UDIMSG_SETSOURCECOLORCONTEXT>(payload, this, &G::OnSetSourceColorContext);

        case UDIMSG_ADDCLIPPINGREGION:
            return Dispatch<UDIMSG_ADDCLIPPINGREGION>(payload, this, &G::OnAddClippingRegion);
        case UDIMSG_REMOVELASTCLIPPINGREGION: return OnRemoveLastClippingRegion();

        case UDIMSG_BEGINTEXTOBJECT: return Dispatch<UDIMSG_BEGINTEXTOBJECT>(payload, this, &G::OnBeginTextObject);
        case UDIMSG_ENDTEXTOBJECT: return OnEndTextObject();
        case UDIMSG_BEGINTEXTGROUP: return Dispatch<UDIMSG_BEGINTEXTGROUP>(payload, this, &G::OnBeginTextGroup);
        case UDIMSG_ENDTEXTGROUP: return OnEndTextGroup();
        case UDIMSG_SETTEXTSTYLE: return Dispatch<UDIMSG_SETTEXTSTYLE>(payload, this, &G::OnSetTextStyle);
        case UDIMSG_DRAWCHARS: return Dispatch<UDIMSG_DRAWCHARS>(payload, this, &G::OnDrawChars);
        default: return UDIRC_NOTHANDLED;
    }
}

// An image without a rectangle is skipped as a success, which gives `DrawImage` its precondition.
UDI_RC CRIPCommonGlue::OnImage(const UDI_IMAGE& image) {
    return image.imageRect ? DrawImage(image) : UDIRC_OK;
}

UDI_RC CRIPCommonGlue::OnBeginFill(const UDI_FILL* fill) {
    // Reset first, so that a fill without an outline does not inherit the alignment of an earlier
    // one.
    m_alignsToPixelCenters = false;
    if (fill && fill->outline) {
        DEVICE device;
        tagRECT clipBox;
        int thin = 0;
        // The call is made for `thin` alone; the device and the clip box are discarded. The fill
        // then aligns to pixel centres just as `OnBeginOutline` does for a thin outline.
        COUTL_InitDevice(&device, GetBottomPort(), fill->outline, &clipBox, &thin, nullptr);
        m_alignsToPixelCenters = thin != 0;
    }
    return UDIRC_OK;
}

UDI_RC CRIPCommonGlue::OnBeginOutline(const UDI_OUTLINE& outline) {
    m_alignsToPixelCenters = outline.thin != 0;
    // Without an outline there is no colour to gather pieces in: they are drawn as they come.
    if (!outline.outline) {
        m_clipShape.strokePosition = 0;
        return UDIRC_OK;
    }
    // Pieces of an outline that was never ended are still in the coverage image.
    m_outline = OpenOutline{outline.outline->color, m_outline ? m_outline->pixels : vek::kEmptyRRect};
    m_clipShape.strokePosition = static_cast<uint16_t>(outline.outline->strokePosition);
    return UDIRC_OK;
}

UDI_RC CRIPCommonGlue::OnEndOutline() {
    m_outline.reset();
    // Only the position goes back to zero; the path and winding stay until `OnClipShape` replaces
    // them.
    m_clipShape.strokePosition = 0;
    m_alignsToPixelCenters = false;
    return UDIRC_OK;
}

UDI_RC CRIPCommonGlue::OnClipShape(const UDI_CLIP_SHAPE& shape) {
    m_clipShape = {VekCrv::Polycurve(shape.Path()), shape.strokePosition, shape.winding};
    return UDIRC_OK;
}

UDI_RC CRIPCommonGlue::OnSetLineOpacity(const double& opacity) {
    m_lineOpacity = opacity;
    return UDIRC_OK;
}

UDI_RC CRIPCommonGlue::OnSetStrokeCaps(const udi::StrokeCaps* caps) {
    m_strokeCaps = caps ? *caps : udi::StrokeCaps();
    return UDIRC_OK;
}

UDI_RC CRIPCommonGlue::OnSetDrawMode(UDIDRAWMODE mode) {
    const bool smooth = mode == kDrawModeAntiAliased;
    m_drawMode = mode;
    m_state.smoothingLevel = smooth ? kSmoothingLevel : 0;
    // Smooth stretching needs both settings in its favour: an anti-aliased port with
    // `nearestImageStretch` keeps its smoothing level but stretches images by the nearest pixel.
    m_state.stretchMode = smooth && !m_params.nearestImageStretch ? kStretchSmooth : kStretchNearest;
    return UDIRC_OK;
}

UDI_RC CRIPCommonGlue::OnSetMappingMode(const UDX_MAP_MODE& mapping) {
    // A mapping without an extent maps nothing; the one in force stays, origins and all, so that what follows is
    // drawn where it was.
    if (!RIPSetMapMode(&m_state, mapping.logicalExtent.cx, mapping.logicalExtent.cy, mapping.deviceExtent.cx,
                       mapping.deviceExtent.cy))
        return UDIRC_OK;
    m_state.logOrigin = mapping.logicalOrigin;
    m_state.devOrigin = mapping.deviceOrigin;
    return UDIRC_OK;
}

UDI_RC CRIPCommonGlue::OnSetSourceColorContext(const UDI_COLORCONTEXT* source) {
    // A null or invalid source leaves the earlier one in place. The state is refreshed either way,
    // though a valid context in the record takes precedence over the source.
    if (source && source->context.IsValid())
        m_colorContext = source->context;
    m_state.colorContext = GetColorContext();
    return UDIRC_OK;
}

const ColorContext& CRIPCommonGlue::GetColorContext() const {
    return m_params.colorContext.IsValid() ? m_params.colorContext : GetOriginalSourceColorContext();
}

void CRIPCommonGlue::SetOutputColorContext(const ColorContext& context) {
    // The given context is merged into a copy of the source's, and the result goes into the
    // caller's record, where `GetColorContext` prefers it if valid. The state has a context member
    // of its own, which has to be assigned again.
    m_params.colorContext = ColorContext(GetOriginalSourceColorContext()).Merge(context);
    m_state.colorContext = GetColorContext();
}

void CRIPCommonGlue::SetProofColorSettings(const ColorSystem::ProofColorSettings* settings) {
    m_params.proofSettings = settings;
}

void CRIPCommonGlue::SetColorConverter(std::shared_ptr<ColorSystem::ColorConverter> converter) {
    m_params.colorConverter = std::move(converter);
}

std::optional<CLR_COLORSPEC> CRIPCommonGlue::ConvertColor(ClrColorType model, const CLR_COLORSPEC& color) const {
    std::optional<CLR_COLORSPEC> result(std::in_place);
    if (!WClrConvert::ConvertColorSpec(*result, model, color, GetColorContext()))
        result.reset();
    return result;
}

vek::RasterPtr CRIPCommonGlue::CreateImage(R_IMG_ENUM type, tagSIZE size, const CLR_COLORSPEC* background) const {
    return vek::RasterPtr(RIPCreateImageEx2(type, size.cx, size.cy, RasterResolution(m_params.horizontalResolution),
                                            RasterResolution(m_params.verticalResolution), MemoryKind(), background,
                                            nullptr, &GetColorContext()));
}

void CRIPCommonGlue::LogToDev(size_t count, const Vector2d* from, Vector2d* to) {
    RIPLogToDevPoints(&m_state, Copied(count, from, to));
}

void CRIPCommonGlue::LogToDev(int count, const tagPOINT* from, tagPOINT* to) const {
    // A negative count is raised to 0 before it turns into `size_t`, where -1 would become an
    // enormous length.
    RIPLogToDevPoints(&m_state, Copied(std::max(count, 0), from, to));
}

void CRIPCommonGlue::DevToLog(size_t count, const Vector2d* from, Vector2d* to) {
    RIPDevToLogPoints(&m_state, Copied(count, from, to));
}

void CRIPCommonGlue::DevToLog(int count, const tagPOINT* from, tagPOINT* to) const {
    RIPDevToLogPoints(&m_state, Copied(std::max(count, 0), from, to));
}

// A mapping may flip an axis, so the mapped corners can change places; the bounding box puts them
// in order again.
tagRECT CRIPCommonGlue::LogRectToDevRect(const tagRECT& logical) const {
    tagPOINT corners[] = {{logical.left, logical.bottom}, {logical.right, logical.top}};
    RIPLogToDevPoints(&m_state, corners);
    return TamMath::GetPointsBBox(corners);
}

tagRECT CRIPCommonGlue::DevRectToLogRect(const tagRECT& pixels) const {
    tagPOINT corners[] = {{pixels.left, pixels.bottom}, {pixels.right, pixels.top}};
    RIPDevToLogPoints(&m_state, corners);
    // A pixel maps back to one point, while its units reach half a pixel to either side. With 1000
    // units on 100 pixels, a pixel is 10 units and the box grows by 5 on each side; with 100 units
    // on 1000 pixels, the half rounds to 0. The absolute value keeps a mirrored axis from
    // shrinking the box.
    const auto halfPixel = [](double units, double count) { return vek::Round(std::abs(units / count) / 2); };
    return TamMath::Inflated(TamMath::GetPointsBBox(corners), halfPixel(m_state.logExtent.cx, m_state.devExtent.cx),
                             halfPixel(m_state.logExtent.cy, m_state.devExtent.cy));
}

tagRECT CRIPCommonGlue::PaintedPixels(const tagRECT& logical) const {
    // One pixel for soft edges and caps, and one for aligning and for the widened mapping.
    constexpr int32_t kMargin = 2;
    // Checked before the margin is added, which would turn an empty box into pixels to paint.
    if (TamMath::IsEmpty(logical))
        return vek::kEmptyRRect;
    // A box on pixels 10 to 20 becomes 8 to 22 and is then cut to the clip. `CRIPGlue` clears its
    // coverage image by this rectangle, so with too small a margin traces would stay behind and
    // show in later drawings.
    return vek::RRectOverlap(TamMath::Inflated(RIPLogRectToLargestDevRect(&m_state, logical), kMargin, kMargin),
                             m_clip.rect);
}
