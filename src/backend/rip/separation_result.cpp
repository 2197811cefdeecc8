// What the separation port delivers: its plates as a spot-ink handle, or printed over each other into one image.
#include "backend/rip/bands.h"
#include "backend/rip/destination.h"
#include "backend/rip/separation_glue.h"
#include "port/queries.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/image/create.h"
#include "vekplatform/math/rect.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/clip.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/image_colors.h"
#include "vekplatform/raster/paint.h"

using namespace VekGfx;
using namespace VekGfx::rip;
using Plate = DeviceN_Plate_Type;

namespace {

/// The raster operation that takes the paper out from under an alpha.
constexpr RIPROP kUnmergeThroughAlpha = kRopUseSourceAlpha | kRopUnmergeColor;

std::vector<const _RIMAGE*> Views(const std::vector<vek::RasterPtr>& plates) {
    std::vector<const _RIMAGE*> views;
    for (const vek::RasterPtr& plate : plates)
        views.push_back(plate.get());
    return views;
}

}  // namespace

UDIIMG* CRIPSepGlue::BuildResult() {
    if (const int index = m_space->RemoveRegistrationPlate(); index >= 0)
        m_plates.erase(m_plates.begin() + index);
    vek::RasterPtr alpha;
    if (const int index = m_space->RemoveSoftMaskPlate(); index >= 0) {
        if (m_params.rasterizeWithTransparency)
            alpha = std::move(m_plates[static_cast<size_t>(index)]);
        m_plates.erase(m_plates.begin() + index);
    }
    if (m_plates.empty())
        return nullptr;

    if (m_params.overprintMode == kOverprintComposite && m_space->HasColorPlate(Plate::Spot)) {
        if (!Overprint(m_composite, *m_space, Views(m_plates)))
            return nullptr;
        UnmergeBackground(m_composite.get(), alpha.get());
        UDIIMG* composite = UDIIMGCreateFromPEXIMG(m_composite.get(), alpha.get());
        if (!composite)
            return nullptr;
        m_composite.release();
        alpha.release();
        return ConvertedResult(composite);
    }

    UnmergeBackground(m_plates.front().get(), alpha.get());
    std::vector<_RIMAGE*> plates;
    for (const vek::RasterPtr& plate : m_plates)
        plates.push_back(plate.get());
    UDIIMG* handle = UDIIMGCreateDeviceNFromPEXIMG_Ex(m_space.get(), plates.data(), alpha.get(), true);
    if (!handle)
        return nullptr;
    // The handle has taken the space, the plates and the alpha.
    m_space.release();
    for (vek::RasterPtr& plate : m_plates)
        plate.release();
    m_plates.clear();
    alpha.release();
    return handle->deviceN ? handle : ConvertedResult(handle);
}

bool CRIPSepGlue::Overprint(vek::RasterPtr& composite, const WClrColorSpaceDeviceN& space,
                            std::span<const _RIMAGE* const> plates) const {
    if (plates.empty())
        return false;
    if (!composite) {
        composite = CreateComposite({RIPGetWidth(plates.front()), RIPGetHeight(plates.front())});
        if (!composite)
            return false;
    }
    std::vector<CLR_COLORSPEC> inks;
    for (const DeviceN_Plate& plate : space.GetColorPlates())
        inks.push_back(plate.color);
    _RIMAGE* result = composite.get();
    const RIPStatus status = RIPOverprint(RIPGetImageType(result), result, inks, plates, &GetColorContext());
    if (status != kRipSucceeded)
        return false;
    if (result != composite.get())
        composite.reset(result);
    return true;
}

void CRIPSepGlue::UnmergeBackground(_RIMAGE* image, const _RIMAGE* alpha) const {
    if (!image || !alpha || !m_params.unmergeBackgroundColor)
        return;
    const _RS plain{.colorContext = m_state.colorContext};
    RIPScanlineROP(&plain, image, vek::RasterRect(image), alpha, ProcessWhite(), kUnmergeThroughAlpha);
}

UDIIMG* CRIPSepGlue::ConvertedResult(UDIIMG* handle) const {
    const R_IMG_ENUM type = m_params.compositeImageType;
    const _RIMAGE* raster = UDIIMGGetBaseImage(handle);
    if (type == kRasterNone || !raster || RIPGetImageType(raster) == type)
        return handle;
    const udi::ImagePtr old(handle);
    vek::RasterPtr converted = Converted(raster, type, DeliveryState(GetColorContext(), m_params.ditheringType));
    udi::ImagePtr result(converted ? UDIIMGCreateFromPEXIMG(converted.get(), nullptr) : nullptr);
    if (!result)
        return nullptr;
    converted.release();
    if (const _RIMAGE* mask = UDIIMGGetMask(old.get()); mask && !UDIIMGSetMaskFromHPEXIMG(result.get(), mask))
        return nullptr;
    return result.release();
}

// A picture of the plates so far: of all of them, sharing their pixels, or a copy of those under an area.
int64_t CRIPSepGlue::AnswerAreaImage(udi::AreaImageRequest* request) {
    if (!request)
        return 0;
    const bool hasInk = HasInkPlates();
    std::optional<tagRECT> part;
    if (request->area && hasInk) {
        if (!request->extent)
            return 0;
        // Whatever the caller left in the record is not the answer, also when the area is empty.
        request->image = nullptr;
        part = LogRectToDevRect(TamMath::Upward(*request->area));
        RIPIntersectRRect(*part, *part, m_pixels);
        if (RIPIsRRectEmpty(*part))
            return 1;
        *request->extent = DevRectToLogRect(*part);
    } else if (request->extent) {
        *request->extent = m_params.mappingRect;
    }
    if (!hasInk)
        return 1;

    WClrColorSpaceDeviceN space = *m_space;
    std::vector<vek::RasterPtr> plates;
    vek::RasterPtr mask;
    for (int index = 0; index < PlateCount(); ++index) {
        const Plate type = PlateType(index);
        const _RIMAGE* plate = m_plates[static_cast<size_t>(index)].get();
        if (type == Plate::Registration || (type == Plate::SoftMask && !m_params.rasterizeWithTransparency))
            continue;
        vek::RasterPtr copy;
        if (part) {
            copy.reset(RIPCreateImageEx(RIPGetImageType(plate), vek::RRectWidth(*part), vek::RRectHeight(*part),
                                        RIPGetHRes(plate), RIPGetVRes(plate), MemoryKind()));
            if (copy && !RIPStretchBlitInContext(nullptr, copy.get(), AtOrigin(*part), plate, *part))
                copy.reset();
        } else {
            copy.reset(RIPDuplicateImageHeader(plate));
        }
        if (!copy)
            return 0;
        (type == Plate::SoftMask ? mask : plates.emplace_back()) = std::move(copy);
    }
    space.RemoveRegistrationPlate();
    space.RemoveSoftMaskPlate();

    // Given as the result would be: without the paper under the alpha. Shared plates are left as they are.
    const bool flattens =
        request->mode == udi::AreaImageRequest::Mode::FlattenInks || m_params.overprintMode == kOverprintComposite;
    udi::ImagePtr handle;
    if (flattens && space.HasColorPlate(Plate::Spot)) {
        vek::RasterPtr composite;
        if (!Overprint(composite, space, Views(plates)))
            return 0;
        UnmergeBackground(composite.get(), mask.get());
        handle.reset(UDIIMGCreateFromPEXIMG(composite.get(), mask.get()));
        if (!handle)
            return 0;
        composite.release();
        mask.release();
        handle.reset(ConvertedResult(handle.release()));
    } else {
        if (part && !plates.empty())
            UnmergeBackground(plates.front().get(), mask.get());
        auto owned = std::make_unique<WClrColorSpaceDeviceN>(std::move(space));
        std::vector<_RIMAGE*> rasters;
        for (const vek::RasterPtr& plate : plates)
            rasters.push_back(plate.get());
        handle.reset(UDIIMGCreateDeviceNFromPEXIMG_Ex(owned.get(), rasters.data(), mask.get(), true));
        if (!handle)
            return 0;
        owned.release();
        mask.release();
        for (vek::RasterPtr& plate : plates)
            plate.release();
    }
    request->image = handle.release();
    return request->image ? 1 : 0;
}
