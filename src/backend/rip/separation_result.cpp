// What the separation port delivers: its plates as a spot-ink handle, or printed over each other into one image.
#include "backend/rip/bands.h"
#include "backend/rip/destination.h"
#include "backend/rip/separation_glue.h"
#include "image/engine_use.h"
#include "port/queries.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/image/create.h"
#include "vekplatform/color/color_converter.h"
#include "vekplatform/color/color_profile.h"
#include "vekplatform/color/color_settings.h"
#include "vekplatform/math/rect.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/clip.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/image_colors.h"
#include "vekplatform/raster/paint.h"

using namespace VekGfx;
using namespace VekGfx::rip;
using ColorSystem::ColorContext;
using ColorSystem::ColorConverter;
using Plate = DeviceN_Plate_Type;

namespace {

/// The raster operation that takes the paper out from under an alpha.
constexpr RIPROP kUnmergeThroughAlpha = kRopUseSourceAlpha | kRopUnmergeColor;

bool IsRgbRaster(R_IMG_ENUM type) {
    return type == kRasterBGR || type == kRasterRGBA || type == kRasterBGRA;
}

/// Whether `context` has the RGB profile of the screen.
bool HasDisplayRgb(const ColorContext& context) {
    const ColorSystem::ColorProfile* own = context.GetRgbColorProfile();
    const ColorSystem::ColorProfile* display = ColorContext::GetDisplayColorContext().GetRgbColorProfile();
    // A context without an RGB profile counts as different. The profiles themselves are compared,
    // not their addresses, so two equal copies match.
    return own && display && *own == *display;
}

// The pointers are borrowed from `plates`, which must outlive the returned list and keep its
// rasters in place while the list is in use.
std::vector<const _RIMAGE*> Views(const std::vector<vek::RasterPtr>& plates) {
    std::vector<const _RIMAGE*> views;
    views.reserve(plates.size());
    for (const vek::RasterPtr& plate : plates)
        views.push_back(plate.get());
    return views;
}

}  // namespace

UDIIMG* CRIPSepGlue::BuildResult() {
    // `m_space` and `m_plates` run in parallel, so a plate removed from one must be erased from
    // the other at the same index before the next lookup. With process, registration, soft mask
    // and spot at 0 to 3, the registration plate goes from index 1, and the soft mask is then
    // found at 1 in both lists.
    if (const int index = m_space->RemoveRegistrationPlate(); index >= 0)
        m_plates.erase(m_plates.begin() + index);
    vek::RasterPtr alpha;
    // The soft mask is no ink, so it leaves the plates either way. It lives on as the alpha only
    // when transparency is rasterized; otherwise `alpha` stays null and the steps below treat the
    // result as opaque.
    if (const int index = m_space->RemoveSoftMaskPlate(); index >= 0) {
        if (m_params.rasterizeWithTransparency)
            alpha = std::move(m_plates[static_cast<size_t>(index)]);
        m_plates.erase(m_plates.begin() + index);
    }
    if (m_plates.empty())
        return nullptr;

    // Without a spot plate there is nothing to print over the process plate, so even composite
    // mode goes on to the wrapping below.
    if (m_params.overprintMode == kOverprintComposite && m_space->HasColorPlate(Plate::Spot)) {
        if (!Overprint(m_composite, *m_space, Views(m_plates)))
            return nullptr;
        // The paper has to come out while the raster is still at hand here, before the handle
        // takes it over.
        UnmergeBackground(m_composite.get(), alpha.get());
        // Ownership passes only on success: until the handle exists, the smart pointers still free
        // the composite and the alpha, and afterwards they must let go or the rasters would be
        // freed twice.
        UDIIMG* composite = UDIIMGCreateFromPEXIMG(m_composite.get(), alpha.get());
        if (!composite)
            return nullptr;
        (void)m_composite.release();
        (void)alpha.release();
        return ConvertedResult(composite, true);
    }

    // With the registration and soft mask plates gone, the front plate is the first ink plate, and
    // it is the one the paper is taken out of.
    UnmergeBackground(m_plates.front().get(), alpha.get());
    std::vector<_RIMAGE*> plates;
    plates.reserve(m_plates.size());
    for (const vek::RasterPtr& plate : m_plates)
        plates.push_back(plate.get());
    UDIIMG* handle = VekGfx::WrapSpotPlates(m_space.get(), plates.data(), alpha.get(), true);
    if (!handle)
        return nullptr;
    // The handle has taken the space, the plates and the alpha.
    (void)m_space.release();
    for (vek::RasterPtr& plate : m_plates)
        (void)plate.release();
    m_plates.clear();
    (void)alpha.release();
    // A handle that still holds spot inks is delivered as it is. One that came out as an ordinary
    // picture may yet need another image type, and `ConvertedResult` then consumes it.
    return handle->deviceN ? handle : ConvertedResult(handle, false);
}

// Spot inks become process colours on the way, as the application's colour settings have them, and the process
// plate is brought into the composite's type first; a composite for the screen is made in the display's RGB.
bool CRIPSepGlue::Overprint(vek::RasterPtr& composite, const WClrColorSpaceDeviceN& space,
                            std::span<const _RIMAGE* const> plates) const {
    // `plates[i]` is matched with colour plate `i` of `space`, so the counts must agree. Callers
    // drop the registration and soft mask plates from both lists first.
    if (plates.empty() || plates.size() != static_cast<size_t>(space.GetNumPlates()))
        return false;
    // A composite passed in is reused; a null one is made at the size of the first plate.
    // `AnswerAreaImage` passes null, so its picture never touches `m_composite`.
    if (!composite) {
        composite = CreateComposite({RIPGetWidth(plates.front()), RIPGetHeight(plates.front())});
        if (!composite)
            return false;
    }
    const R_IMG_ENUM type = RIPGetImageType(composite.get());
    const ColorContext context = CompositeContext(type);
    // Two converters are needed because the colours start from different places: spot inks go from
    // the original source context to the composite's, while process inks stay within the
    // composite's own context.
    ColorConverter spots(GetOriginalSourceColorContext(), context);
    spots.SetConvertSpotColors(true, ColorSystem::ColorSettings::GetApplicationColorSettings().GetSpotColorModel());
    const ColorConverter process(context);
    const bool forScreen = m_params.forDisplay && IsRgbRaster(type);
    // This is wider than `forScreen`: BGRA takes spot inks as RGB even off screen. For BGRA
    // without `forDisplay`, a spot ink is converted to RGB while a process ink keeps its colour;
    // for BGR without it, neither is asked for as RGB.
    const bool spotsAsRgb = (m_params.forDisplay && (type == kRasterBGR || type == kRasterRGBA)) || type == kRasterBGRA;
    const _RS converting{.colorContext = context};

    std::vector<CLR_COLORSPEC> inks;
    std::vector<const _RIMAGE*> images(plates.begin(), plates.end());
    for (size_t index = 0; index < images.size(); ++index) {
        const DeviceN_Plate& plate = space.GetColorPlates()[index];
        // The composite doubles as the buffer for the converted process plate, and the image list
        // then names it in place of the original, which stays unchanged. For the display this
        // happens even when the types already agree, since the colours still have to change.
        if (plate.type == Plate::Process && (RIPGetImageType(images[index]) != type || m_params.forDisplay)) {
            if (!RIPConvertImageToImage(&converting, composite.get(), images[index]))
                return false;
            images[index] = composite.get();
        }
        // The ink is a copy converted in place, so the colours in `space` keep their values. One
        // is added per plate, which keeps `inks` and `images` in step.
        CLR_COLORSPEC& ink = inks.emplace_back(plate.color);
        const bool converted = ink.IsSpot()
                                   ? (spotsAsRgb ? spots.Convert(ink, ClrColorType::Rgb, ink) : spots.Convert(ink, ink))
                               : forScreen ? process.Convert(ink, ClrColorType::Rgb, ink)
                                           : true;
        if (!converted)
            return false;
    }
    _RIMAGE* result = composite.get();
    const RIPStatus status = RIPOverprint(type, result, inks, images, &GetColorContext());
    if (status != kRipSucceeded)
        return false;
    // `RIPOverprint` may hand back another raster through `result`. Only then does the composite
    // take it over; resetting the pointer to the raster it already owns would free the one just
    // made.
    if (result != composite.get())
        composite.reset(result);
    return true;
}

// An RGB composite for the screen takes the display's profile, unless the port's is that already.
ColorContext CRIPSepGlue::CompositeContext(R_IMG_ENUM type) const {
    ColorContext context = GetColorContext();
    if (!m_params.forDisplay || !IsRgbRaster(type))
        return context;
    const ColorContext& display = ColorContext::GetDisplayColorContext();
    // When the profiles agree, the port's context is kept and only the rendering intent follows
    // the display. Otherwise a copy of the display's context is joined with the port's, so that
    // the shared display context is not altered.
    if (HasDisplayRgb(context)) {
        context.SetRenderingIntent(display.GetRenderingIntent());
        return context;
    }
    return ColorContext(display).Join(GetColorContext());
}

void CRIPSepGlue::UnmergeBackground(_RIMAGE* image, const _RIMAGE* alpha) const {
    // Callers pass whatever they have: without an image, an alpha or the setting, nothing happens.
    // Otherwise the pixels of `image` are changed in place, so it must not share them with a
    // raster that has to stay as it is.
    if (!image || !alpha || !m_params.unmergeBackgroundColor)
        return;
    const _RS plain{.colorContext = m_state.colorContext};
    RIPScanlineROP(&plain, image, vek::RasterRect(image), alpha, ProcessWhite(), kUnmergeThroughAlpha);
}

// For the screen an RGB picture of the process plate is always drawn anew, so that it is made for the display.
UDIIMG* CRIPSepGlue::ConvertedResult(UDIIMG* handle, bool overprinted) const {
    const R_IMG_ENUM type = m_params.compositeImageType;
    const _RIMAGE* raster = UDIIMGGetBaseImage(handle);
    if (type == kRasterNone || !raster)
        return handle;
    const bool forScreen = m_params.forDisplay && IsRgbRaster(type);
    // With BGR asked for on screen, a BGR picture from `Overprint` is returned at once, but one
    // from the process plate is converted again. Off screen a matching type is enough.
    if (RIPGetImageType(raster) == type && !(forScreen && !overprinted))
        return handle;
    // From here on the incoming handle is owned and is freed on every way out, failures included.
    // Callers must go on with the returned handle alone, which is the same one only if an earlier
    // return was taken.
    const udi::ImagePtr old(handle);

    ColorContext context = GetColorContext();
    bool throughDisplay = false;
    if (m_params.forDisplay) {
        const ColorContext& display = ColorContext::GetDisplayColorContext();
        // A port without an RGB profile borrows the display's, along with its intent. One that has
        // the display's profile already gets a separate pass through the display converter after
        // the type has changed.
        if (!context.GetRgbColorProfile()) {
            if (const ColorSystem::ColorProfile* profile = display.GetRgbColorProfile())
                context.SetColorProfile(*profile);
            context.SetRenderingIntent(display.GetRenderingIntent());
        } else {
            throughDisplay = forScreen && HasDisplayRgb(context);
        }
    }
    vek::RasterPtr converted = Converted(raster, type, DeliveryState(context, m_params.ditheringType), MemoryKind());
    if (converted && throughDisplay) {
        const std::shared_ptr<ColorConverter> toDisplay =
            ColorSystem::DisplayColorConverter::Create(GetColorContext(), nullptr);
        if (!RIPConvertImageColors(converted.get(), converted.get(), *toDisplay))
            converted.reset();
    }
    udi::ImagePtr result(converted ? UDIIMGCreateFromPEXIMG(converted.get(), nullptr) : nullptr);
    if (!result)
        return nullptr;
    (void)converted.release();
    // The new handle was made without a mask, so the old one's is put on it here. `old` is still
    // alive at this point, which keeps `mask` valid.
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
    // An area counts only when there are ink plates to cut from, and it needs `extent` to report
    // the part really covered. Without an area the extent is the whole mapping rectangle.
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

    // The plates are removed from a copy of the space, because the job goes on and `m_space` must
    // still match `m_plates`.
    WClrColorSpaceDeviceN space = *m_space;
    std::vector<vek::RasterPtr> plates;
    vek::RasterPtr mask;
    // The loop counts by the port's own plates and skips those that are no ink. With registration
    // at 1 of four plates, the copies come from 0, 2 and 3, and dropping registration from the
    // copied space below brings the two lists back in step.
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
            // Only the header is new and the pixels are still the port's, so nothing may write to
            // such a copy.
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
        (void)composite.release();
        (void)mask.release();
        // `ConvertedResult` takes the handle over, hence the release first. If it fails, `handle`
        // ends up null and the answer is 0.
        handle.reset(ConvertedResult(handle.release(), true));
    } else {
        // Only cut-out plates have pixels of their own. Doing this to shared ones would alter the
        // plates the port is still drawing on.
        if (part && !plates.empty())
            UnmergeBackground(plates.front().get(), mask.get());
        auto owned = std::make_unique<WClrColorSpaceDeviceN>(std::move(space));
        std::vector<_RIMAGE*> rasters;
        rasters.reserve(plates.size());
        for (const vek::RasterPtr& plate : plates)
            rasters.push_back(plate.get());
        handle.reset(VekGfx::WrapSpotPlates(owned.get(), rasters.data(), mask.get(), true));
        if (!handle)
            return 0;
        (void)owned.release();
        (void)mask.release();
        for (vek::RasterPtr& plate : plates)
            (void)plate.release();
    }
    // The caller receives the handle and has to free it.
    request->image = handle.release();
    return request->image ? 1 : 0;
}
