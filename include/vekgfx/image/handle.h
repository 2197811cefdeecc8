// The image handle: a counted record that holds a picture at one or more resolutions, with what travels along.
//
// One thread at a time uses a handle. Every call that answers a handle answers a reference for the caller to release,
// also when it is the handle that was passed in. A null handle is taken everywhere, and makes a call fail.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "vekgfx/export.h"
#include "vekplatform/raster/types.h"

class IPlatesDisplayInfoArray;
class WClrColorSpaceDeviceN;
struct DUOTONEIUI;
struct EpsColorInfo;
struct TINT_LIST;

// The flags word. Its other bits are the host's.
inline constexpr uint32_t kImageSmooth = 1;   ///< Reduced levels are averaged, not picked.
inline constexpr uint32_t kImageCreated = 2;  ///< Set by every constructor.
inline constexpr uint32_t kImageOverprint = 4;
inline constexpr uint32_t kImageFixedResolution = 8;  ///< Made for one device size: no level is built on demand.

/// Stands for a spot-ink handle where a raster type is asked or answered. No raster has this type.
inline constexpr auto kImageTypeDeviceN = static_cast<R_IMG_ENUM>(18);

/// What the path of a handle names. Files store the number.
enum class ImageLink : uint32_t {
    None = 0,
    External = 1,
    Opi = 2,
    Eps = 3,
};

/// The picture at one resolution.
struct UDIIMG_LEVEL {
    /// The picture of an ordinary image, or the first plate of a spot-ink one.
    _RIMAGE* image() const { return plates.front().get(); }

    vek::RasterPtr mask;  ///< May be null.
    int32_t width = 0;
    int32_t height = 0;
    std::vector<vek::RasterPtr> plates;  ///< One for each plate of the handle's space, or just one without a space.
};

/// Made by the calls of create.h, or with `new`; freed only by UDIIMGDestroy.
struct VEKGFX_API UDIIMG {
    static constexpr size_t kMaxPathLength = 259;
    static constexpr uint8_t kOpaque = 255;

    UDIIMG();
    UDIIMG& operator=(UDIIMG&& other) noexcept;
    ~UDIIMG();

    /// Null without levels.
    UDIIMG_LEVEL* baseLevel() const { return levels.empty() ? nullptr : levels.front().get(); }

    std::vector<std::unique_ptr<UDIIMG_LEVEL>> levels;  ///< The full resolution, then reduced copies in any order.
    uint32_t flags = 0;
    RIPROP maskRop = 0;  ///< The operation with which the image is merged into what lies below.
    uint8_t opacity = kOpaque;
    int32_t refCount = 1;

    /// Applied when the image is drawn. The handle never frees it, not even the copy that a crop or a conversion gets:
    /// whoever disposes of a list takes it out with UDIIMGSetTintList.
    TINT_LIST* tintList = nullptr;
    /// Keeps the tint list of an image that the engine derived for its own use, and that no caller could free.
    std::shared_ptr<TINT_LIST> engineTintList;

    vek::PalettePtr palette;
    ImageLink linkKind = ImageLink::None;
    std::array<char16_t, kMaxPathLength + 1> linkPath{};  ///< Zero-terminated.
    uint32_t epsId = 0;  ///< The temporary file with the EPS data, of which the pixels are a preview; 0 for none.
    std::unique_ptr<DUOTONEIUI> duotone;
    std::shared_ptr<const ColorSystem::ColorContext> duotoneContext;  ///< In which the palette shows the inks.
    std::unique_ptr<WClrColorSpaceDeviceN> deviceN;  ///< The plates of a spot-ink image; null for an ordinary one.
    std::unique_ptr<IPlatesDisplayInfoArray> plateDisplayInfo;
    std::shared_ptr<ColorSystem::ColorConverter> colorConverter;  ///< To be applied when the image is drawn.
    std::shared_ptr<EpsColorInfo> epsColorInfo;                   ///< Read from the EPS data when first needed.
};

/// Gives every field its default, freeing what the record held, and answers the record.
VEKGFX_API UDIIMG* UDIIMGInitHandle(UDIIMG* image);

// References.

/// The same handle, with one more reference.
VEKGFX_API UDIIMG* UDIIMGDuplicateHandle(UDIIMG* image);
/// -1 for null. A pending build of reduced levels holds one of the references.
VEKGFX_API int32_t UDIIMGGetRefCount(const UDIIMG* image);
/// Releases one reference. The last outside one takes a pending build of reduced levels with it.
VEKGFX_API void UDIIMGDestroy(UDIIMG* image);

namespace udiimg_details {
struct DestroyUDIImg {
    void operator()(UDIIMG* image) const { UDIIMGDestroy(image); }
};
}  // namespace udiimg_details

namespace udi {
/// Holds one reference.
using ImagePtr = std::unique_ptr<UDIIMG, udiimg_details::DestroyUDIImg>;
}  // namespace udi

// Copies. A copy owns its pixels, palette, duotone and plates, and shares the tint list and the converter.

/// With a `width` above 0 the copy starts at the level that best fits it, and holds the best fit among the levels
/// after that one, and so on. Otherwise it holds all levels, or only the first.
VEKGFX_API UDIIMG* UDIIMGDuplicateImpl(const UDIIMG* image, bool allLevels, int32_t width);
/// A copy with all levels.
VEKGFX_API UDIIMG* UDIIMGDuplicate(const UDIIMG* image);
/// Null without a base image.
VEKGFX_API UDIIMG* UDIIMGDuplicateBaseImage(const UDIIMG* image);
/// The height plays no part.
VEKGFX_API UDIIMG* UDIIMGDuplicateBestImage(const UDIIMG* image, int32_t width, int32_t height);

// Levels on their own. A new one takes the rasters and the mask; on failure it is null, and they stay the caller's.

VEKGFX_API UDIIMG_LEVEL* UDIIMGCreateLevel(_RIMAGE* image, _RIMAGE* mask);
/// Grey plates become ink plates.
VEKGFX_API UDIIMG_LEVEL* UDIIMGCreateDeviceNLevel(int32_t plateCount, _RIMAGE* const* plates, _RIMAGE* mask);
/// Frees a level that is in no handle. A level knows its own plates, so `owner` is not consulted.
VEKGFX_API void UDIIMGFreeLevel(UDIIMG_LEVEL* level, const UDIIMG* owner = nullptr);

// The base level. Its rasters stay the handle's; the answers are null or false without levels. Pointers for masks
// may be null, and an array for plates has room for UDIIMGGetN of them.

VEKGFX_API bool UDIIMGHasMultiResImages(const UDIIMG* image);
VEKGFX_API _RIMAGE* UDIIMGGetBaseImage(const UDIIMG* image);
VEKGFX_API _RIMAGE* UDIIMGGetMask(const UDIIMG* image);
/// The third argument is not read.
VEKGFX_API _RIMAGE* UDIIMGGetBaseImageWithMask(const UDIIMG* image, _RIMAGE** mask, int = 0);
VEKGFX_API bool UDIIMGGetBaseDeviceNImage(const UDIIMG* image, _RIMAGE** plates);
VEKGFX_API bool UDIIMGGetBaseDeviceNImageWithMask(const UDIIMG* image, _RIMAGE** plates, _RIMAGE** mask);
