// The attributes, links and duotone of a handle.
#include "vekgfx/image/attributes.h"

#include <algorithm>
#include <utility>

#include "image/assembly.h"
#include "image/engine_use.h"
#include "vekgfx/image/levels.h"
#include "vekplatform/color/device_n.h"
#include "vekplatform/color/duotone.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/palette.h"
#include "vekplatform/text/string.h"

using namespace VekGfx::image;

namespace {

// Reads and writes what a handle carries beside its pixels: tint list, mask operation, opacity,
// flags, link, EPS id and duotone. The plain accessors accept a null handle and answer a neutral
// value for it. A handle has room for one link kind and one path, which SetLink and GetLink serve
// for OPI, external and EPS files alike, so setting one replaces another. A duotone consists of
// inks, a palette and the context of that palette; AttachDuotone sets the three together, and
// ShowDuotoneIn recomputes the palette for another context.
constexpr int32_t kGrayLevels = 256;

// Needs a path as well as the kind. A handle whose kind was set with an empty path has no link
// here, although GetLink still answers true for it.
bool HasLink(const UDIIMG* image, ImageLink kind) {
    return image && image->linkKind == kind && image->linkPath.front() != 0;
}

bool SetLink(UDIIMG* image, ImageLink kind, const char16_t* path, int32_t length) {
    if (!image)
        return false;
    // A length below 0 stores no character, and still names the kind of link.
    decltype(UDIIMG::linkPath) stored{};
    // No more than `limit` characters are read, so a source of exactly `length` characters needs
    // no terminator. Length 3 with the text abcdef stores abc, and the rest of the array stays
    // zero.
    const size_t limit = path ? std::clamp(length, 0, static_cast<int32_t>(UDIIMG::kMaxPathLength)) : 0;
    for (size_t i = 0; i < limit && path[i] != 0; ++i)
        stored[i] = path[i];
    // The text was gathered in a local array first, so `path` may point into the handle's own
    // path.
    image->linkPath = stored;
    // A null path removes whatever link there was, also one of another kind than `kind`.
    image->linkKind = path ? kind : ImageLink::None;
    return true;
}

// `length` does not count the terminator: a call with 259 needs a buffer of 260 characters. True
// says that the kind matches, not that the text is more than empty.
bool GetLink(const UDIIMG* image, ImageLink kind, char16_t* buffer, int32_t length) {
    if (!image || image->linkKind != kind || !buffer)
        return false;
    // A length below 0 leaves no room, not even for the terminator, so the buffer stays as it was.
    if (length >= 0)
        TamUtl::StringCopy({buffer, static_cast<size_t>(length) + 1}, vek::TextIn(image->linkPath));
    return true;
}

bool AttachDuotone(UDIIMG& image, const DUOTONEIUI& inks, const ColorSystem::ColorContext& context) {
    // The duplicate is made before the handle's own duotone is released below, so `inks` may be
    // that very object.
    std::unique_ptr<DUOTONEIUI> duotone(DUODuplicateDuotone(&inks, context));
    auto paletteContext = std::make_shared<ColorSystem::ColorContext>(context);
    vek::PalettePtr palette(RIPCreatePalette(kPaletteRGB, kGrayLevels));
    if (!duotone || !palette)
        return false;
    // From here on the handle changes: a later false leaves it without its reduced levels and its
    // former duotone.
    UDIIMGClearMultiResImages(&image);
    image.duotone.reset();

    _RIMAGE* base = UDIIMGGetBaseImage(&image);
    const R_IMG_ENUM type = RIPGetImageType(base);
    // The palette has 256 entries, one for each value of an eight-bit sample, so other depths are
    // refused.
    if ((type != kRasterGray && type != kRasterPaletted) || RIPGetBitsPerPlane(base) != 8)
        return false;

    for (size_t ink = 0; ink < InksOf(*duotone).size(); ++ink)
        DUOCreateLinePoints(duotone->inks[ink]);
    if (!DUOCreateDuotoneTable(duotone.get(), palette.get(), context))
        return false;
    RIPSetImageType(base, kRasterPaletted);
    RIPSetPalette(base, palette.get());
    // The raster must be on the new palette before this line, because the assignment destroys the
    // former one. Moving the pointer keeps the address that the raster was given.
    image.palette = std::move(palette);
    image.duotone = std::move(duotone);
    image.duotoneContext = std::move(paletteContext);
    return true;
}

// Works on a duplicate, so the handle keeps its type. The caller owns the result; a duplicate that
// cannot become grey is released here.
_RIMAGE* GrayLevelsOf(const UDIIMG& image) {
    vek::RasterPtr gray(RIPDuplicateImage(UDIIMGGetBaseImage(&image)));
    return RIPSetImageType(gray.get(), kRasterGray, true) ? gray.release() : nullptr;
}

}  // namespace

// Answers the former list, which is not released here.
TINT_LIST* UDIIMGSetTintList(UDIIMG* image, TINT_LIST* list) {
    return image ? std::exchange(image->tintList, list) : nullptr;
}

TINT_LIST* UDIIMGGetTintList(const UDIIMG* image) {
    return image ? image->tintList : nullptr;
}

RIPROP UDIIMGSetMaskROP(UDIIMG* image, RIPROP rop) {
    return image ? std::exchange(image->maskRop, rop) : 0;
}

RIPROP UDIIMGGetMaskROP(const UDIIMG* image) {
    return image ? image->maskRop : 0;
}

uint8_t UDIIMGSetOpacity(UDIIMG* image, uint8_t opacity) {
    return image ? std::exchange(image->opacity, opacity) : UDIIMG::kOpaque;
}

uint8_t UDIIMGGetOpacity(const UDIIMG* image) {
    return image ? image->opacity : UDIIMG::kOpaque;
}

void UDIIMGSetFlags(UDIIMG* image, uint32_t flags) {
    if (image)
        image->flags = flags;
}

uint32_t UDIIMGGetFlags(const UDIIMG* image) {
    return image ? image->flags : 0;
}

// Changes one bit and writes the other flags back as they were.
void UDIIMGSetOverprint(UDIIMG* image, bool overprint) {
    UDIIMGSetFlags(image, (UDIIMGGetFlags(image) & ~kImageOverprint) | (overprint ? kImageOverprint : 0));
}

bool UDIIMGGetOverprint(const UDIIMG* image) {
    return (UDIIMGGetFlags(image) & kImageOverprint) != 0;
}

// Spot inks are asked first, because the base raster would answer only with its own type.
R_IMG_ENUM UDIIMGGetImageType(const UDIIMG* image) {
    return UDIIMGIsDeviceN(image) ? kImageTypeDeviceN : RIPGetImageType(UDIIMGGetBaseImage(image));
}

bool UDIIMGIsDeviceN(const UDIIMG* image) {
    return image && image->deviceN;
}

int32_t UDIIMGGetN(const UDIIMG* image) {
    if (!image)
        return 0;
    return image->deviceN ? image->deviceN->GetNumPlates() : 1;
}

// The space still belongs to the handle, so the pointer must not be deleted.
void UDIIMGGetDeviceNColorSpace(const UDIIMG* image, WClrColorSpaceDeviceN** space) {
    if (space)
        *space = image ? image->deviceN.get() : nullptr;
}

R_IMG_ENUM UDIIMGGetBaseDeviceNColorSpace(const UDIIMG* image) {
    switch (UDIIMGIsDeviceN(image) ? image->deviceN->GetProcessType() : DeviceN_Process_Type::None) {
        case DeviceN_Process_Type::Rgb: return RgbTypeLike(UDIIMGGetBaseImage(image));
        case DeviceN_Process_Type::Cmyk: return kRasterCMYK;
        default: return kRasterNone;
    }
}

bool UDIIMGIsOPI(const UDIIMG* image) {
    return HasLink(image, ImageLink::Opi);
}

bool UDIIMGIsExternallyLinked(const UDIIMG* image) {
    return HasLink(image, ImageLink::External);
}

// The id decides, not the link: a path set by UDIIMGSetEPSPath alone does not make an EPS image.
bool UDIIMGIsEPS(const UDIIMG* image) {
    return image && image->epsId != 0;
}

bool UDIIMGSetOPIPath(UDIIMG* image, const char16_t* path, int32_t length) {
    return SetLink(image, ImageLink::Opi, path, length);
}

bool UDIIMGSetExternalPath(UDIIMG* image, const char16_t* path, int32_t length) {
    return SetLink(image, ImageLink::External, path, length);
}

bool UDIIMGSetEPSPath(UDIIMG* image, const char16_t* path, int32_t length) {
    return SetLink(image, ImageLink::Eps, path, length);
}

bool UDIIMGGetOPIPath(const UDIIMG* image, char16_t* buffer, int32_t length) {
    return GetLink(image, ImageLink::Opi, buffer, length);
}

bool UDIIMGGetExternalPath(const UDIIMG* image, char16_t* buffer, int32_t length) {
    return GetLink(image, ImageLink::External, buffer, length);
}

bool UDIIMGSetEPSID(UDIIMG* image, uint32_t id) {
    if (!image)
        return false;
    image->epsId = id;
    // The stored path stays, only its kind changes. Id 0 thus ends an OPI or external link too.
    image->linkKind = id != 0 ? ImageLink::Eps : ImageLink::None;
    return true;
}

bool UDIIMGSetEPSData(UDIIMG* image, uint32_t id, const char16_t* path, int32_t length) {
    if (path && length >= 1 && !UDIIMGSetEPSPath(image, path, length))
        return false;
    // The id comes last and has the final word on the kind: a path given with id 0 is stored, but
    // under no kind.
    return UDIIMGSetEPSID(image, id);
}

bool UDIIMGGetEPSData(const UDIIMG* image, uint32_t* id, char16_t* buffer, int32_t length) {
    if (id)
        *id = image ? image->epsId : 0;
    return UDIIMGIsEPS(image) && GetLink(image, ImageLink::Eps, buffer, length);
}

bool UDIIMGIsDuotone(const UDIIMG* image) {
    return UDIIMGGetImageType(image) == kRasterPaletted && image->duotone;
}

bool UDIIMGSetDuotoneInfo(UDIIMG* image, const DUOTONEIUI* duotone, const ColorSystem::ColorContext& context) {
    return image && duotone && VekGfx::GuardedOr(false, [&] { return AttachDuotone(*image, *duotone, context); });
}

DUOTONEIUI* UDIIMGGetDuotoneInfo(const UDIIMG* image, _RIMAGE** gray) {
    return UDIIMGGetDuotoneInfoEx(image, gray, nullptr);
}

// Ownership is mixed: the grey raster and the mask are new and go to the caller, while the inks
// answered remain the handle's.
DUOTONEIUI* UDIIMGGetDuotoneInfoEx(const UDIIMG* image, _RIMAGE** gray, _RIMAGE** mask) {
    // The grey levels and the mask are copied for an image without inks too; a base that has no grey levels of
    // eight bits gives none.
    if (gray)
        *gray = image ? GrayLevelsOf(*image) : nullptr;
    if (mask)
        *mask = image ? RIPDuplicateImage(UDIIMGGetMask(image)) : nullptr;
    return image ? image->duotone.get() : nullptr;
}

void VekGfx::ShowDuotoneIn(UDIIMG& image, const ColorSystem::ColorContext& context) {
    if (image.duotoneContext && *image.duotoneContext == context)
        return;
    // The palette is refilled in place, so the raster on it needs no change. The context is noted
    // only on success, so that a failed attempt is repeated at the next call.
    if (DUOCreateDuotoneTable(image.duotone.get(), image.palette.get(), context))
        image.duotoneContext = std::make_shared<ColorSystem::ColorContext>(context);
}
