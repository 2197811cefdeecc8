// The composite of a spot-ink image, for output that cannot keep its plates apart.
#include "image/assembly.h"
#include "port/queries.h"
#include "vekgfx/fill/image_geometry.h"
#include "vekgfx/image/attributes.h"
#include "vekgfx/image/levels.h"
#include "vekgfx/image/spot_inks.h"
#include "vekplatform/color/device_n.h"
#include "vekplatform/raster/image_colors.h"

using namespace VekGfx;
using namespace VekGfx::image;
using ColorSystem::ColorContext;

namespace {

/// Where the composite goes. Any part may be null.
struct Placement {
    // Asked whether it converts image colours and how large the picture gets on the device.
    // Without a port the base level is flattened.
    void* port;
    const tagRECT* rect;
    const MATRIX* matrix;
};

struct Composite {
    vek::RasterPtr raster;
    // Borrowed from the image, so it has to be used while that level exists.
    const _RIMAGE* mask = nullptr;  ///< Of the level that was flattened.
    // Set when the level was chosen for the size on the device; becomes kImageFixedResolution on
    // the handle.
    bool isForDevice = false;
};

// An explicit request for one of the four listed types wins. With no request, a context that
// blends in CMYK gives CMYK. Otherwise the type follows the base image, so a BGR base becomes BGRA
// when the port converts colours and stays BGR when it does not.
R_IMG_ENUM CompositeType(const UDIIMG& image, R_IMG_ENUM requested, const ColorContext& context, bool portConverts) {
    if (requested == kRasterNone && context.BlendsInCmyk())
        return kRasterCMYK;
    if (requested == kRasterBGR || requested == kRasterCMYK || requested == kRasterRGBA || requested == kRasterBGRA)
        return requested;
    const R_IMG_ENUM own = RgbTypeLike(UDIIMGGetBaseImage(&image));
    return own == kRasterBGR && portConverts ? kRasterBGRA : own;
}

/// Null when there is no choice of levels, or no size to choose for.
const UDIIMG_LEVEL* LevelForDevice(UDIIMG& image, const Placement& placement) {
    if (!placement.rect || !placement.matrix || !UDIIMGHasMultiResImages(&image))
        return nullptr;
    tagRECT placed{};
    TransformRectInclusive(&placed, placement.matrix, placement.rect);
    const tagSIZE size = AskDeviceSize(PortOf(placement.port), placed);
    // Just the width chooses the level. An empty size on the device gives null, and the caller
    // falls back to the base.
    return size.cx > 0 && size.cy > 0 ? UDIIMGGetLevel(&image, size.cx) : nullptr;
}

Composite Flatten(UDIIMG* image, const ColorContext& context, R_IMG_ENUM requested, const Placement& placement) {
    // An image without plates or base level has no composite, which callers see as a null raster.
    const UDIIMG_LEVEL* base = UDIIMGIsDeviceN(image) ? image->baseLevel() : nullptr;
    if (!base)
        return {};
    const bool portConverts = placement.port && AskFlag(PortOf(placement.port), kReqConvertsImageColors);
    const UDIIMG_LEVEL* forDevice = portConverts ? LevelForDevice(*image, placement) : nullptr;
    const UDIIMG_LEVEL& level = forDevice ? *forDevice : *base;

    // One ink for each plate, in the order of the space, since RIPOverprint is given inks and
    // rasters as parallel lists.
    std::vector<CLR_COLORSPEC> inks;
    for (const DeviceN_Plate& plate : image->deviceN->GetColorPlates())
        inks.push_back(plate.color);
    // A process plate of another type is converted row by row on the way.
    _RIMAGE* raster = nullptr;
    RIPOverprint(CompositeType(*image, requested, context, portConverts), raster, inks, RastersOf(level.plates),
                 &context);
    // The raster that RIPOverprint made gets its owner here, while the mask remains with the
    // level.
    return {vek::RasterPtr(raster), level.mask.get(), forDevice != nullptr};
}

}  // namespace

// The result is overwritten in any case and is null on failure. A raster handed out belongs to the
// caller, and the mask of the level does not come with it.
bool UDIIMGOverprintDeviceNRImage(UDIIMG* image, _RIMAGE*& result, const ColorContext& context, R_IMG_ENUM type,
                                  void* port, const tagRECT* rect, const MATRIX* matrix) {
    result = HandOut([&] { return Flatten(image, context, type, {port, rect, matrix}).raster; });
    return result != nullptr;
}

UDIIMG* UDIIMGOverprintDeviceN(UDIIMG* image, const ColorContext& context, R_IMG_ENUM type, void* port,
                               const tagRECT* rect, const MATRIX* matrix) {
    return HandOut([&] {
        // The mask must come from the level that was flattened, not from the base, because the two
        // can differ in size.
        Composite composite = Flatten(image, context, type, {port, rect, matrix});
        ImagePtr flattened = WithMask(MakeImage(std::move(composite.raster)), composite.mask);
        // The image is read just when there is a composite, and so is known to exist.
        if (flattened) {
            CopyMergeSettings(*flattened, *image);
            flattened->flags = image->flags | (composite.isForDevice ? kImageFixedResolution : 0);
        }
        return flattened;
    });
}
