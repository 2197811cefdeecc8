// The images of the colour raster port from construction to delivery, and the painting of primitives on them.
#include "backend/rip/color_glue.h"

#include "port/queries.h"
#include "port/send.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/image/create.h"
#include "vekgfx/image/crop.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/mask.h"
#include "vekplatform/raster/paint.h"

using namespace VekGfx;
using namespace VekGfx::rip;

namespace {

tagSIZE SizeOf(const _RIMAGE* image) {
    return {RIPGetWidth(image), RIPGetHeight(image)};
}

}  // namespace

// An early return leaves the port invalid, because `Open` is what sets `m_valid`, and the
// destructor then delivers nothing. The steps build on one another: the formats decide the type of
// the working image, and its size decides that of the coverage.
CRIPGlue::CRIPGlue(UDI_RIP_PORT_PARAM& params, Depth depth) : CRIPCommonGlue(params) {
    if (params.createDestinationImage)
        params.workingImage = nullptr;
    m_callersImage = params.workingImage;
    if (!ChooseFormats())
        return;
    m_image = CreateWorkingImage(depth);
    if (!m_image)
        return;
    // The caller's image has served for size and resolutions by now. Forgetting it, with a
    // destination type equal to that of the working image, makes `Deliver` hand over the working
    // image itself without converting.
    if (depth == Depth::OneBit) {
        m_destination.type = kRasterMono;
        m_callersImage = nullptr;
    }

    // The caller's alpha has to be taken first, since `EnableTransparency` makes a blank one where
    // `m_alpha` is still null.
    if (params.rasterizeWithTransparency && !(TakeCallersAlpha() && EnableTransparency()))
        return;
    if (depth == Depth::OneBit)
        m_coverage.reset();

    Open(SizeOf(m_image.get()));
    // `Open` has just set `m_pixels`, to which the caller's clip is cut. Otherwise the record
    // borrows the working image, which `m_image` still owns.
    if (m_callersImage)
        ExchangeClip({.rect = vek::RRectOverlap(RIPGetClipRect(m_callersImage), m_pixels)});
    else
        params.workingImage = m_image.get();
}

CRIPGlue::~CRIPGlue() {
    if (IsPortValid())
        Deliver();
}

bool CRIPGlue::ChooseFormats() {
    const std::optional<DestinationFormat> format = m_params.createDestinationImage
                                                        ? DestinationFormat::Of(m_params.ripPortType)
                                                        : DestinationFormat::Of(m_callersImage);
    if (!format)
        return false;
    const auto either = [](ClrColorType model, ClrColorType fallback) {
        return model != ClrColorType::Invalid ? model : fallback;
    };
    // The destination model is settled before the compositing model, which falls back on it. With
    // both models of the record Invalid, the format's model serves for both; with
    // `compositingSpace` set, the picture may need converting on delivery.
    m_destination = {format->type, either(m_params.workingColorModel, format->model)};
    m_compositingModel = either(m_params.compositingSpace, m_destination.model);
    return true;
}

// The caller's image is reached through a second header, so that whatever is attached to it stays there.
vek::RasterPtr CRIPGlue::CreateWorkingImage(Depth depth) const {
    const R_IMG_ENUM type = depth == Depth::OneBit ? kRasterMono : CompositingImageType(m_compositingModel);
    if (!m_callersImage) {
        const CLR_COLORSPEC background = depth == Depth::OneBit ? CLR_COLORSPEC::MakeBW(0)
                                         : m_params.matteColor.IsInvalid()
                                             ? CLR_COLORSPEC::MakeWhite(m_compositingModel)
                                             : m_params.matteColor;
        return CreateImage(type, {vek::Saturate(m_params.width), vek::Saturate(m_params.height)}, &background);
    }

    if (depth == Depth::Color && type == m_destination.type)
        return vek::RasterPtr(RIPDuplicateImageHeader(m_callersImage));
    // A separate image needs the caller's picture converted into it, so that drawing composes over
    // what is there. For one bit, only size and resolutions are taken over.
    vek::RasterPtr image(RIPCreateImageEx(type, RIPGetWidth(m_callersImage), RIPGetHeight(m_callersImage),
                                          RIPGetHRes(m_callersImage), RIPGetVRes(m_callersImage), MemoryKind()));
    if (depth == Depth::Color && !RIPConvertImageToImage(&m_state, image.get(), m_callersImage))
        return nullptr;
    return image;
}

// A missing alpha counts as success. One of another size makes construction fail, as colour and
// alpha are painted with the same pixel rectangle.
bool CRIPGlue::TakeCallersAlpha() {
    const _RIMAGE* alpha = RIPGetAlpha(m_callersImage);
    if (!alpha)
        return true;
    m_alpha.reset(RIPDuplicateImageHeader(alpha));
    return vek::RasterRect(m_alpha.get()) == vek::RasterRect(m_image.get());
}

vek::RasterPtr CRIPGlue::CreateBlankCoverage() const {
    const _RIMAGE* image = m_image.get();
    return vek::RasterPtr(RIPCreateImageEx(kRasterCoverage, RIPGetWidth(image), RIPGetHeight(image), RIPGetHRes(image),
                                           RIPGetVRes(image), MemoryKind()));
}

bool CRIPGlue::EnableTransparency() {
    if (m_coverage)
        return true;
    if (!m_alpha)
        m_alpha = CreateBlankCoverage();
    // Coverage is made only once there is an alpha, so `PaintCoverage` can count on both.
    if (m_alpha)
        m_coverage = CreateBlankCoverage();
    // Also called while the port is made, so by name: no port derived from this one clips otherwise.
    if (m_coverage && IsPortValid())
        CRIPGlue::AttachClip();
    return m_coverage != nullptr;
}

void CRIPGlue::Deliver() {
    // The port's clip comes off first, because the image may outlive the port that owns the clip.
    NoClip().AttachTo(m_image.get());
    RIPSetClipRect(m_image.get(), nullptr);
    m_coverage.reset();

    const _RS state = DeliveryState(GetColorContext(), m_params.ditheringType);
    const bool converts = RIPGetImageType(m_image.get()) != m_destination.type;
    _RIMAGE* result = m_callersImage;
    if (!m_callersImage) {
        result = (converts ? Converted(m_image.get(), m_destination.type, state) : std::move(m_image)).release();
    } else if (converts) {
        // The clip rectangle is set on a second header, which leaves the caller's header as it
        // was. Equal types need no step here, since `CreateWorkingImage` then shared the pixels. A
        // failed conversion puts null in the record.
        const vek::RasterPtr target(RIPDuplicateImageHeader(m_callersImage));
        const tagRECT writable = RIPGetClipRect(m_callersImage);
        RIPSetClipRect(target.get(), &writable);
        if (!RIPConvertImageToImage(&state, target.get(), m_image.get()))
            result = nullptr;
    }

    // An alpha that the caller's image came with stays, whether or not it was drawn into.
    if (!RIPGetAlpha(result))
        GiveAlpha(result, std::move(m_alpha));
    m_params.workingImage = result;
}

int64_t CRIPGlue::Request(UDI_REQUEST_TYPE id, void* a, void* b) {
    switch (id) {
        case UDIREQ_RIPPORTTYPE: return RipTypeForModel(m_compositingModel);
        case kReqCompositingSpace: return AnswerWith(a, static_cast<int32_t>(m_destination.model));
        case kReqAreaImage: return AnswerAreaImage(static_cast<udi::AreaImageRequest*>(a));
        case kReqRasterPortParams:
            return DescribeSubPort(static_cast<UDI_RIP_PORT_PARAM*>(a), static_cast<const tagRECT*>(b),
                                   m_params.compositingSpace);
        default: return CRIPCommonGlue::Request(id, a, b);
    }
}

int64_t CRIPGlue::AnswerAreaImage(udi::AreaImageRequest* request) const {
    if (!request)
        return 0;
    const tagRECT& whole = m_params.mappingRect;
    udi::ImagePtr image(UDIIMGCreateHeaderFromRIMAGE(m_image.get()));
    tagRECT extent = whole;
    // A part is cut out only if the asker also takes `extent`, which tells it what it got. Across,
    // a picture from 0 to 100 and an area from 50 to 150 give the part from 50 to 100; an area
    // wholly outside gives the whole picture.
    if (m_params.forDisplay && image && request->area && request->extent) {
        if (const tagRECT part = vek::RRectOverlap(*request->area, whole); !RIPIsRRectEmpty(part) && part != whole) {
            extent = part;
            image.reset(UDIIMGCrop(image.get(), &whole, &extent, GetColorContext()));
        }
    }
    if (request->extent)
        *request->extent = extent;
    request->image = image.release();
    return 1;
}

UDI_RC CRIPGlue::ObjectConductor(UDIMSG_TYPE id, void* payload) {
    if (id == UDIMSG_POLYCURVE && IsPortValid())
        return Dispatch<UDIMSG_POLYCURVE>(payload, this, &CRIPGlue::DrawShape);
    return CRIPCommonGlue::ObjectConductor(id, payload);
}

void CRIPGlue::AttachClip() {
    Clip().AttachTo(m_image.get());
    // Coverage is limited by the rectangle alone; the full clip sits on the working image, where
    // the paint lands.
    if (m_coverage)
        RIPSetClipRect(m_coverage.get(), &Clip().rect);
}

UDI_RC CRIPGlue::ClearDestination(const CLR_COLORSPEC& color) {
    const bool cleared = m_alpha ? RIPMemsetData(m_alpha.get(), 0) : RIPClearImage(&m_state, m_image.get(), color);
    return cleared ? UDIRC_OK : UDIRC_FAILED;
}

UDI_RC CRIPGlue::DrawPrimitive(const Primitive& primitive, const CLR_COLORSPEC& color) {
    if (!m_coverage) {
        const std::optional<CLR_COLORSPEC> paint = ConvertColor(m_compositingModel, color);
        return paint && Rasterize(primitive, *m_image, &*paint) ? UDIRC_OK : UDIRC_FAILED;
    }

    // `PaintCoverage` clears no more than the box it is given, so this one has to hold all that
    // rasterizing may touch. An empty box means that nothing shows, which counts as success.
    const tagRECT pixels = PaintedPixels(VekCrv::GetLooseBBox(primitive.points));
    if (RIPIsRRectEmpty(pixels))
        return UDIRC_OK;
    bool drawn = Rasterize(primitive, *m_coverage, nullptr);
    if (m_outline && primitive.JoinsOutline())
        RIPUnionRRect(m_outline->pixels, m_outline->pixels, pixels);
    else
        drawn = PaintCoverage(pixels, color) && drawn;
    return drawn ? UDIRC_OK : UDIRC_FAILED;
}

// Painting comes before the base call, which resets `m_outline` with its colour and box. Without
// coverage the box stays empty, because `DrawPrimitive` returns before it gathers pieces, and so
// nothing is painted here.
UDI_RC CRIPGlue::OnEndOutline() {
    const bool painted =
        !m_outline || RIPIsRRectEmpty(m_outline->pixels) || PaintCoverage(m_outline->pixels, m_outline->color);
    CRIPCommonGlue::OnEndOutline();
    return painted ? UDIRC_OK : UDIRC_NOMEMORY;
}

bool CRIPGlue::PaintCoverage(const tagRECT& pixels, const CLR_COLORSPEC& color) {
    const std::optional<CLR_COLORSPEC> paint = ConvertColor(m_compositingModel, color);
    const bool painted =
        paint && RIPDrawSoftMaskTrans(&m_state, m_image.get(), m_alpha.get(), pixels, m_coverage.get(), *paint);
    RIPSetSoftMaskRect(m_coverage.get(), pixels, 0);
    return painted;
}

// The mask plays the part of coverage, so text takes the same path with and without `m_coverage`.
// The fill must be uniform, as its one colour is read without a check.
UDI_RC CRIPGlue::PaintTextMask(const _RIMAGE& mask, const tagRECT& pixels, const TOV_FILL& fill) {
    const std::optional<CLR_COLORSPEC> paint = ConvertColor(m_compositingModel, fill.GetUniform().color);
    const bool painted = paint && RIPScanTrans(&m_state, m_image.get(), m_alpha.get(), pixels, &mask, *paint, kRopCopy);
    return painted ? UDIRC_OK : UDIRC_FAILED;
}
