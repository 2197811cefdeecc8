// What the routines that put one image on a device context share.
//
// Device rectangles are in pixels, with left <= right and bottom <= top; since device rows run down, "bottom" is the
// top row on the device. Pixel rectangles of rasters have row 0 at the bottom. Both include their four edges.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "vekplatform/color/color_context.h"
#include "vekplatform/dc/objects.h"
#include "vekplatform/math/matrix.h"
#include "vekplatform/raster/bitmap_info.h"
#include "vekplatform/raster/types.h"

struct TOV_FILL;
struct TOV_GRAPHICSTATE;
struct UDIIMG;

namespace VekGfx::image_dc {

inline constexpr double kUprightTolerance = 1e-6;
inline constexpr double kInvertTolerance = 2.220446049250313e-16;

// Blit operations of their own.
inline constexpr uint32_t kKeepWhereSetElseBrush = 0xB8074A;

struct ImageDrawContext {
    TOV_GRAPHICSTATE* gs = nullptr;
    vek::RenderStatePtr rs;
    HDC hdc = nullptr;
    UDIIMG* image = nullptr;
    _RIMAGE* raster = nullptr;
    _RIMAGE* mask = nullptr;
    _RIMAGE* clipImage = nullptr;
    TOV_FILL* backgroundFill = nullptr;
    TOV_FILL* foregroundFill = nullptr;
    std::vector<tagPOINT> clipPoints;  ///< From `outlineCorner`.
    std::vector<uint32_t> clipFlags;   ///< The raster library's curve flags, one for each point.
    /// The device pixel from which the clip outline counts: the corner of what may show, so that every mask made
    /// for the outline lies a 32-bit distance from it.
    tagPOINT outlineCorner{};
    /// The device pixel at the corner of the drawn part, where the clip image's bottom row begins.
    tagPOINT partCorner{};
    /// Whether the clip outline is only the frame of a turned part, four corners and the first again.
    bool outlineIsFrame = false;
    bool isPrinter = false;
    vek::RasterPtr bandImage;
    vek::RasterPtr bandMask;
    vek::RasterPtr bandClipMask;
    tagRECT deviceImageRect{};
    tagRECT imageRect{};
    vek::OwnedGdi<HDC> memoryDC;
    vek::OwnedGdi<HBITMAP> dibSection;
    BITMAPINFO dibHeader{};
    std::span<uint8_t> dibBits;
    uint32_t rop = SRCCOPY;
    bool greyOrOneBit = false;

    const ColorSystem::ColorContext& colorContext() const;
    bool hasClip() const { return clipImage || !clipPoints.empty(); }
};

/// Puts an image on the device: (x, y) is its corner there, and sx, sy, sw, sh the source pixels.
using OutputRoutine = bool (*)(ImageDrawContext& context, int32_t x, int32_t y, int32_t width, int32_t height,
                               _RIMAGE* image, int32_t sx, int32_t sy, int32_t sw, int32_t sh, _RIMAGE* mask);

// The whole-image path and what the banded path shares with it.

/// True when the image needs no band: drawn, or nothing to draw.
bool DrawImageStretched(ImageDrawContext& context, const MATRIX& full, const MATRIX& toDevice, const MATRIX& fromDevice,
                        const tagRECT& devDest, const tagRECT& srcPix, const tagRECT& devPart, const tagRECT& visible);
/// The foreground colour, or CLR_INVALID when there is none.
COLORREF SetOneBitColors(ImageDrawContext& context, const TOV_FILL* foreground, const TOV_FILL* background);
OutputRoutine ChooseImageOutput(bool isPrinter, bool oneBit);
vek::RasterPtr CreateWorkImage(const ImageDrawContext& context, _RIMAGE* raster, int32_t width, int32_t height,
                               bool toRgb, bool force);
/// Copies `pixels` of `raster` into `work`, tinted, and makes `pixels` start at 0. Without a work image, `raster`.
_RIMAGE* FillWorkImage(ImageDrawContext& context, _RIMAGE* raster, tagRECT& pixels, _RIMAGE* work, bool toRgb);
vek::RasterPtr CreateCompatibleImage(const _RIMAGE* like, int32_t width, int32_t height);
/// Non-zero asks to stop.
int ReportImageProgress(const TOV_GRAPHICSTATE* gs, int done, int total, bool stepped);
/// Whether a printer should get the raster as RGB.
bool PrintsAsRgb(const ImageDrawContext& context, const _RIMAGE* raster);

/// Restores the colours and the brush that a path changes.
class ScopedImageColors {
public:
    explicit ScopedImageColors(ImageDrawContext& context);
    ScopedImageColors(const ScopedImageColors&) = delete;
    ScopedImageColors& operator=(const ScopedImageColors&) = delete;
    ~ScopedImageColors();

    /// Sets up the colours of a one-bit image, or the white brush for another. False when nothing is to be drawn;
    /// `failed` then tells whether that is for want of a brush. A transparent one-bit image clears `toRgb`.
    bool Prepare(bool oneBit, bool& toRgb, bool& failed);

private:
    ImageDrawContext& m_context;
    COLORREF m_background;
    COLORREF m_text;
    HBRUSH m_previousBrush = nullptr;
    vek::OwnedGdi<HBRUSH> m_ditherBrush;
};

// The banded path.

bool DrawImageInBands(ImageDrawContext& context, const MATRIX& toDevice, const MATRIX& fromDevice,
                      const tagRECT& srcPix, const tagRECT& visible);
void DrawTransformedBand(ImageDrawContext& context, _RIMAGE* raster, _RIMAGE* mask, const tagRECT& source,
                         const MATRIX& toDevice, const tagRECT& band, _RIMAGE* clipMask, OutputRoutine out);
/// A one-bit image of the band whose set bits may be drawn; `corner` is the band's left-bottom device pixel. Without
/// `toBand`, or upright, the image covers the whole band. Null on failure.
_RIMAGE* BuildBandClipMask(ImageDrawContext& context, tagPOINT corner, int32_t width, int32_t height,
                           const MATRIX* toBand, const tagRECT* source);
void AlignRectToCells(tagRECT& rect);

// Compositing.

/// False when the device's pixels cannot be read back, so that nothing could be blended onto them; true otherwise,
/// drawn or not.
bool DrawImageComposited(ImageDrawContext& context, const tagRECT& srcPix, const tagRECT& devPart,
                         const tagRECT& visible, const MATRIX& toDevice);
/// Rows read, or 0. The target must be a single-tile image.
int32_t ReadDeviceBackground(_RIMAGE* target, HDC hdc, const tagRECT& devRect);

// Output.

bool OutputScreenImage(ImageDrawContext& context, int32_t x, int32_t y, int32_t width, int32_t height, _RIMAGE* image,
                       int32_t sx, int32_t sy, int32_t sw, int32_t sh, _RIMAGE* mask);
bool OutputPrinterImage(ImageDrawContext& context, int32_t x, int32_t y, int32_t width, int32_t height, _RIMAGE* image,
                        int32_t sx, int32_t sy, int32_t sw, int32_t sh, _RIMAGE* mask);
bool OutputOneBitImage(ImageDrawContext& context, int32_t x, int32_t y, int32_t width, int32_t height, _RIMAGE* image,
                       int32_t sx, int32_t sy, int32_t sw, int32_t sh, _RIMAGE* mask);
bool DisplayImageOnDevice(ImageDrawContext& context, _RIMAGE* image, const tagRECT& devRect);

// Masked blits.

/// The bytes of the mask's rows; `copy` holds them when the mask has none of its own in one block.
const uint8_t* GetMaskBits(const _RIMAGE* mask, std::vector<uint8_t>& copy);
/// Finds the next run of set bits in [start, limit) of a row.
bool FindMaskRun(int32_t row, int32_t stride, const uint8_t* bits, int32_t limit, int32_t start, int32_t& runStart,
                 int32_t& runLength);
bool MaskedStretchDIBits(HDC hdc, int32_t x, int32_t y, int32_t w, int32_t h, BITMAPINFO& header,
                         std::span<const uint8_t> bits, int32_t srcX, int32_t srcY, int32_t srcW, int32_t srcH,
                         const _RIMAGE* mask, int32_t maskX, int32_t maskY);
bool MaskedStretchBlt(HDC dst, int32_t x, int32_t y, int32_t w, int32_t h, HDC src, int32_t srcX, int32_t srcY,
                      int32_t srcW, int32_t srcH, const _RIMAGE* mask, int32_t maskX, int32_t maskY, uint32_t rop);
bool BlitMaskRects(HDC dst, const _RIMAGE* mask, int32_t x, int32_t y, HDC src, uint32_t rop);

// Geometry.

/// The device rectangle that pixels of `in` cover under `m`.
tagRECT MapRect(const MATRIX& m, const tagRECT& in, bool inclusive);
/// `m` after a translation by (dx, dy) before it.
MATRIX Preceded(const MATRIX& m, double dx, double dy);
/// `m` followed by a translation.
MATRIX Followed(const MATRIX& m, double dx, double dy);

}  // namespace VekGfx::image_dc
