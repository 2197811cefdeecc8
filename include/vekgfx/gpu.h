// The GPU path rasterizer: fills paths with solid colours into an image, with Vulkan compute shaders.
//
// A frame is `Init`, then for each object `BeginObject` and its points through `WritePoints`, then `Render`, then
// `CopyBack`. There is one renderer in a process, driven from one thread. Calls out of order do nothing.
//
// The image starts white. Its pixels are the bytes blue, green, red and 255; pixel (x, y) covers the unit square at
// (x, y) after the transform, and row 0 comes first. The padding of a row is 0xFF. Edges are anti-aliased.
#pragma once

#include <cstdint>

#include "vekgfx/export.h"
#include "vekplatform/math/matrix.h"

namespace VulkanRenderer {

/// The fill rules, numbered like the ports' fill modes.
inline constexpr int kEvenOdd = 1;
inline constexpr int kNonZero = 2;

inline constexpr int kMaxObjects = 30000;
/// A frame holds fewer points than this.
inline constexpr int kPointLimit = 1999997;

/// Whether there is a Vulkan loader and `folder`, which ends in a separator, holds "Shaders".
/// A file-system error other than a missing path is thrown as `std::filesystem::filesystem_error`.
VEKGFX_API bool IsVulkanSupported(const char* folder);

/// Starts a frame. The first call also sets the renderer up, with the shaders of `folder` + "Shaders/"; later calls
/// ignore their arguments. `rowBytes` is a multiple of 4, and pixels that do not fit a row are left out.
/// Without a device or a shader, or for a size that is not positive or too large for the device, the renderer stays
/// uninitialised, which shows as `BeginObject` answering false.
VEKGFX_API void Init(const char* folder, int width, int height, int rowBytes);

/// Starts an object of `pointCount` points, to be painted over the earlier ones in `color` (0xAARRGGBB, not
/// premultiplied). Any `fillRule` but `kNonZero` is even-odd. The last two values are reserved; pass 0.
/// Returns false, changing nothing, when no frame is open, the count is negative or the frame would be too large.
VEKGFX_API bool BeginObject(int pointCount, int color, int fillRule, int reserved1, int reserved2);

/// Appends `count` points, each x then y, and their node types to the current object. Open subpaths are filled as if
/// closed. Does nothing when no frame is open or the points do not fit.
VEKGFX_API void WritePoints(const int32_t* points, const unsigned char* nodeTypes, int count);

/// Paints the frame, with `transform` taking points to pixels, and closes it. A frame that is too complex for the
/// device gives the white image.
VEKGFX_API void Render(MATRIX transform);

/// Copies the last image to `destination`, which must hold the first `Init`'s `rowBytes` times `height` bytes.
VEKGFX_API void CopyBack(unsigned char* destination, int unused);

/// Releases everything; the next `Init` sets the renderer up anew.
VEKGFX_API void ShutDown();

}  // namespace VulkanRenderer
