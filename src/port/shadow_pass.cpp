// The shadow raster of the lens passes: everything drawn inside the lens rectangles also goes, through a split
// filter, into an offscreen raster port, which the bitmap-compositing filter composites with what the lenses paint.
#include <cstdlib>
#include <memory>
#include <utility>

#include "port/app_port.h"
#include "port/filter_factory.h"
#include "port/lens_chain.h"
#include "port/polygon_set.h"
#include "port/queries.h"
#include "port/send.h"
#include "vekgfx/core/clipping_region.h"
#include "vekgfx/core/payload/color_context.h"
#include "vekgfx/rip/params.h"
#include "vekplatform/raster/rect.h"
#include "vekplatform/raster/types.h"

using namespace VekGfx;

namespace {

constexpr int64_t kUnitsPerInch = 254'000;

/// The ports below which the split filter goes, so that the shadow raster sees their work.
bool IsShadowAnchor(UDIPORT_TYPE type) {
    return type == UDIPORT_TINT || type == UDIPORT_ZOOM || type == UDIPORT_TABLE || type == UDIPORT_VISUAL ||
           type == UDIPORT_COLORCORRECTION;
}

/// The raster format and compositing space that suit a child of the given raster type.
void ChooseRasterType(UDI_RIP_PORT_PARAM& params, int64_t childType) {
    switch (childType) {
        case kRipTypeGray: params.ripPortType = kRipTypeGray, params.compositingSpace = ClrColorType::Gray; break;
        case kRipTypeCmyk: params.ripPortType = kRipTypeCmyk, params.compositingSpace = ClrColorType::Cmyk255; break;
        case kRipTypeRgba: params.ripPortType = kRipTypeRgba, params.compositingSpace = ClrColorType::Rgba; break;
        case kRipTypeBgra: params.ripPortType = kRipTypeBgra, params.compositingSpace = ClrColorType::Bgra; break;
        default: params.ripPortType = kRipTypeRgb, params.compositingSpace = ClrColorType::Rgb; break;
    }
}

/// The format of a shadow raster of plates, from the colour model in which the child composites; without an answer,
/// from its raster type.
void ChooseSeparationType(UDI_RIP_PORT_PARAM& params, IUDI* child) {
    auto model = static_cast<int32_t>(ClrColorType::Cmyk255);
    if (!child || !child->Request(kReqCompositingSpace, &model, nullptr)) {
        ChooseRasterType(params, child ? child->Request(UDIREQ_RIPPORTTYPE, nullptr, nullptr) : 0);
        return;
    }
    switch (static_cast<ClrColorType>(model)) {
        case ClrColorType::Rgb: params.ripPortType = kRipTypeRgb; break;
        case ClrColorType::SixInk: params.ripPortType = kRipTypeSixInk; break;
        case ClrColorType::Rgba: params.ripPortType = kRipTypeRgba; break;
        case ClrColorType::Bgra: params.ripPortType = kRipTypeBgra; break;
        default: params.ripPortType = kRipTypeCmyk, model = static_cast<int32_t>(ClrColorType::Cmyk255); break;
    }
    params.compositingSpace = static_cast<ClrColorType>(model);
}

/// Deletes a port that did not reach a chain.
struct PortDeleter {
    void operator()(IUDI* port) const { delete port; }
};
using LoosePort = std::unique_ptr<IUDI, PortDeleter>;

/// A raster port leaves its raster in its record when it goes; the compositing filter frees it once it holds the
/// record, and this frees it before then.
void DropRecord(std::unique_ptr<UDI_RIP_PORT_PARAM>& record) {
    if (record)
        RIPDestroyImage(std::exchange(record->workingImage, nullptr));
    record.reset();
}

/// Drops a record that the compositing filter did not take, after the ports that write into it have gone.
struct UnclaimedRecord {
    ~UnclaimedRecord() { DropRecord(record); }
    std::unique_ptr<UDI_RIP_PORT_PARAM>& record;
};

}  // namespace

namespace udi {

SplitPort* CFullAppPort::MakeSplit() {
    std::unique_ptr<IUDI> filter = m_makeFilter({.type = UDIPORT_SPLIT});
    auto* split = dynamic_cast<SplitPort*>(filter.get());
    if (split)
        (void)filter.release();
    return split;
}

UDI_RC CFullAppPort::RenderShadowRaster(std::span<const tagRECT> rects, const CLR_COLORSPEC* shadowColor) {
    auto* compositor = dynamic_cast<ShadowCompositorPort*>(GetFilter(UDIPORT_BITMAPFILTER));
    if (!compositor)
        return UDIRC_OK;
    if (IUDI* split = GetFilter(UDIPORT_SPLIT); split && split != this) {
        split->RemovePort();
        split->Destroy();
        delete split;
    }
    compositor->SetShadowRaster(nullptr, nullptr, nullptr, nullptr, false, {});
    if (rects.empty())
        return UDIRC_OK;

    IUDI* anchor = this;
    for (IUDI* port = GetBottomPort(); port && port != this; port = port->GetParentPort()) {
        if (IsShadowAnchor(port->GetFilterType())) {
            anchor = port;
            break;
        }
    }

    tagRECT covered = rects.front();
    for (const tagRECT& rect : rects)
        RIPUnionRRect(covered, covered, rect);
    if (const std::optional<tagRECT> clip = AskClipBox(*this))
        RIPIntersectRRect(covered, covered, *clip);
    const int64_t extentX = std::abs(int64_t{covered.right} - covered.left);
    const int64_t extentY = std::abs(int64_t{covered.top} - covered.bottom);
    // A line has no area to raster, and no resolution could be worked out for it.
    if (RIPIsRRectEmpty(covered) || extentX == 0 || extentY == 0)
        return UDIRC_OK;

    IUDI& bottom = *GetBottomPort();
    const tagSIZE size = AskDeviceSize(*this, covered);
    auto params = std::make_unique<UDI_RIP_PORT_PARAM>();
    if (const ColorSystem::ColorContext* context = AskColorContext(*this))
        params->SetColorContext(*context);
    params->SetFromPortData(&bottom);
    params->SetPortDestinationType(kRipDestinationRaster);
    params->SetMappingRect(covered);
    params->SetImageDimensions(static_cast<uint32_t>(std::max(size.cx, 0)),
                               static_cast<uint32_t>(std::max(size.cy, 0)));
    params->SetHorizontalResolution(static_cast<uint32_t>(size.cx * kUnitsPerInch / extentX));
    params->SetVerticalResolution(static_cast<uint32_t>(size.cy * kUnitsPerInch / extentY));
    params->SetAntiAliasing(AskFlag(*this, UDIREQ_ISWIREFRAME));
    params->ownerPort = &bottom;
    if (shadowColor)
        params->SetMatteColor(*shadowColor);
    ChooseRasterType(*params, GetChildPort() ? GetChildPort()->Request(UDIREQ_RIPPORTTYPE, nullptr, nullptr) : 0);
    // A chain that keeps spot inks, and a canvas with an alpha, get a shadow of plates, which keeps them too.
    const bool keepsInks = CanDoEffect(kEffectSpotInks, nullptr) != 0;
    const bool separates = keepsInks || (bottom.GetPortType() == UDIPORT_SKIA && AskFlag(bottom, kReqHasTransparency));
    if (separates) {
        ChooseSeparationType(*params, GetChildPort());
        params->SetPortDestinationType(kRipDestinationHandle, keepsInks ? kOverprintPlates : kOverprintOff);
    }

    std::unique_ptr<UDI_RIP_PORT_PARAM> shadowParams;
    const UnclaimedRecord unclaimedRaster{params}, unclaimedShadow{shadowParams};
    IUDI* silhouette = nullptr;
    LoosePort raster(CreateBackEnd(separates ? UDIPORT_RIPSEPARATION : UDIPORT_RIP, params.get()).release());
    if (!raster)
        return UDIRC_NOMEMORY;
    if (!raster->IsPortValid())
        return UDIRC_BADPARAM;
    if (size.cx <= 0 || size.cy <= 0)
        return UDIRC_FAILED;

    if (AskFlag(*this, kReqWantsSilhouette)) {
        shadowParams = std::make_unique<UDI_RIP_PORT_PARAM>(*params);
        shadowParams->ripPortType = kRipTypeMono;
        shadowParams->compositingSpace = ClrColorType::Invalid;
        shadowParams->SetPortDestinationType(kRipDestinationRaster);
        LoosePort shadow(CreateSilhouettePort(*shadowParams).release());
        if (!shadow)
            return UDIRC_NOMEMORY;
        if (!shadow->IsPortValid())
            return UDIRC_BADPARAM;
        SplitPort* outer = MakeSplit();
        if (!outer)
            return UDIRC_NOMEMORY;
        LoosePort outerOwner(outer);
        outer->SelectBranches(SplitPort::kSecondBranch);
        outer->InsertChildPort(shadow.get());
        IUDI* shadowPort = shadow.release();
        outer->SelectBranches(SplitPort::kBothBranches);
        outer->InsertChildPort(raster.release());
        if (outer->IsPortValid()) {
            silhouette = shadowPort;
            raster = std::move(outerOwner);
        } else {
            // The split filter owns both branches: the raster port comes out first, and the silhouette goes with it.
            IUDI* rasterPort = outer->GetChildPort();
            rasterPort->RemovePort();
            raster.reset(rasterPort);
            outerOwner.reset();
            DropRecord(shadowParams);
        }
    }

    TOV_CALLBACK_DATA callbacks = AskCallbackData(*this);
    Send<UDIMSG_SETCALLBACKDATA>(*raster, callbacks);

    SplitPort* split = MakeSplit();
    if (!split)
        return UDIRC_NOMEMORY;
    if (!split->IsPortValid()) {
        delete split;
        return UDIRC_BADPARAM;
    }
    IUDI* rasterPort = silhouette ? raster->GetChildPort() : raster.get();
    split->SelectBranches(SplitPort::kSecondBranch);
    Init(split, raster.release());
    split->SelectBranches(SplitPort::kBothBranches);
    anchor->InsertChildPort(split);

    compositor->SetShadowRaster(rasterPort, std::move(params), silhouette, std::move(shadowParams), separates, rects);
    if (const ColorSystem::ColorContext* context = GetPortColorContext())
        Send<UDIMSG_SETSOURCECOLORCONTEXT>(*anchor, UDI_COLORCONTEXT{*context});

    // Only the lens rectangles, a pixel wider, reach the raster.
    split->SelectBranches(SplitPort::kSecondBranch);
    CPolygonSet areas(10, 10);
    const int32_t dx = size.cx ? static_cast<int32_t>((extentX + size.cx) / size.cx) : 0;
    const int32_t dy = size.cy ? static_cast<int32_t>((extentY + size.cy) / size.cy) : 0;
    for (tagRECT rect : rects) {
        RIPInflateRRect(rect, dx, dy);
        areas.AddRectangle(&rect);
    }
    areas.Weld(0);
    UDIRGN region = areas.region();
    const UDI_CLIPPINGREGION clip{&region, kClipModeReplace, 1, 0, 0, kClipAliasingPortDefault};
    Send<UDIMSG_ADDCLIPPINGREGION>(*this, clip);
    split->NoteClipPushed();
    split->SelectBranches(SplitPort::kBothBranches);
    return UDIRC_OK;
}

}  // namespace udi
