// Asking the host's screening service before an image is drawn.
#include "vekplatform/host/screening.h"

#include "image/engine_use.h"
#include "port/app_port.h"
#include "port/queries.h"
#include "vekgfx/image/spot_inks.h"
#include "vekplatform/color/color_context.h"
#include "vekplatform/host/environment.h"
#include "vekplatform/raster/image.h"

// Asks the host's screening service whether an image may be drawn. An image without a device-N
// space is judged by its base raster, one with such a space by a CMYK composite made for the
// purpose.
bool UDIIMGVerifyAndRelease(UDIIMG* image, const ColorSystem::ColorContext* context) {
    const _RIMAGE* own = WBoxID::IsInitialized() ? UDIIMGGetBaseImage(image) : nullptr;
    if (!own)
        return true;
    Siv::WSIVManager& service = Siv::WSIVManager::GetInstance();
    if (!image->deviceN)
        return service.IsImageAllowed(*own);

    _RIMAGE* composite = nullptr;
    if (!UDIIMGOverprintDeviceNRImage(image, composite, context ? *context : ColorSystem::ColorContext(), kRasterCMYK))
        return true;
    const vek::RasterPtr owner(composite);
    const bool isAllowed = service.IsImageAllowed(*composite);
    // The verdict belongs to the composite, so its flags are noted under the base raster while the
    // composite still exists.
    service.NoteScreenedComposite(*own, RIPGetRIMAGEFlags(composite));
    return isAllowed;
}

// Without a top port nothing is drawn, and the service is asked only for ports that need it.
bool VekGfx::MayDrawImage(IUDI& port, UDIIMG* image) {
    return port.GetTopPort() && (!NeedsImageScreening(port) || UDIIMGVerifyAndRelease(image, AskColorContext(port)));
}
