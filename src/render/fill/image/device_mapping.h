// Drawing an image in device pixels: the context counts in pixels for a scope.
#pragma once

#include "vekplatform/dc/context.h"
#include "vekplatform/math/matrix.h"

struct __CGIDC;

namespace VekGfx::image_dc {

/// Puts the raw handle of `dc` into MM_TEXT with both origins at 0, and gives back its mapping when it ends.
class ScopedPixelMapping {
public:
    explicit ScopedPixelMapping(const __CGIDC& dc);
    ScopedPixelMapping(const ScopedPixelMapping&) = delete;
    ScopedPixelMapping& operator=(const ScopedPixelMapping&) = delete;
    ~ScopedPixelMapping();

    /// From document units to device pixels.
    const MATRIX& toPixels() const { return m_toPixels; }

private:
    HDC m_hdc;
    MATRIX m_toPixels;
    int m_mapMode = 0;
    tagSIZE m_windowExt{};
    tagPOINT m_windowOrg{};
    tagSIZE m_viewportExt{};
    tagPOINT m_viewportOrg{};
};

bool IsPrinter(const __CGIDC* dc);
/// An enhanced metafile's when `enhancedOnly`, else any metafile's.
bool IsMetafile(HDC hdc, bool enhancedOnly);
/// Printers get the level that fits them, metafiles the whole picture, other devices the quality asked for.
int DeviceQuality(const __CGIDC* dc, int quality);

}  // namespace VekGfx::image_dc
