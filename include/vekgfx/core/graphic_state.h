// The creation parameters of the ports that draw on a device context, which their renderers read too.
#pragma once

#include <cstdint>

#include "vekgfx/export.h"
#include "vekgfx/port/callback_data.h"
#include "vekplatform/math/geometry.h"

struct _RDISPLAY;
struct __CGIDC;

/// Which resolution of an image is drawn. Any other value draws no image.
enum ImageQuality : int32_t {
    kImageQualityFull = 1,
    kImageQualityDevice = 2,        ///< The level that fits the image's size on the device.
    kImageQualitySmallest = 4,      ///< The smallest level.
    kImageQualityQuarter = 8,       ///< The level that fits a quarter of that size.
    kImageQualityQuarterGray = 16,  ///< The same in 8-bit grey.
};

/// The head of the parameters: the settings that a port answers requests from. A new one is all zero. Hosts fill the
/// record by its byte layout too, so the reserved fields keep the others where they belong.
struct UDIPORT_COMMON {
    static constexpr uint64_t kValidMark = 0x87324501;

    /// Sets the defaults and the mark, and zeroes the rest.
    void SetDefaults() { *this = {.hostSetting = 1, .fountainSteps = 256, .imageQuality = 1, .mark = kValidMark}; }

    _RDISPLAY* rasterDisplay = nullptr;  ///< Describes the device to the raster library; borrowed.
    int32_t hostSetting = 0;             ///< Not read.
    int32_t reserved0 = 0;
    int32_t fountainSteps = 0;         ///< For fountains that give no number of their own.
    int32_t imageQuality = 0;          ///< An ImageQuality.
    int32_t greekingThreshold = 0;     ///< Text smaller than this, in device pixels, is drawn as bars.
    int32_t interpretsPostScript = 0;  ///< Zero: a pattern stands in for PostScript fills.
    tagRECT portRect{};                ///< The part of the document that the port shows.
    TOV_CALLBACK_DATA callbacks;
    uint64_t reserved1 = 0;
    uint64_t mark = 0;
};

/// A new one is all zero, and not valid until TOVInitGraphicState has filled it.
struct TOV_GRAPHICSTATE : UDIPORT_COMMON {
    /// Called while an image is drawn; non-zero asks to stop.
    using ProgressCallback = int (*)(void* userData);

    void Init() { *this = {}; }

    __CGIDC* dc = nullptr;  ///< Borrowed.
    int32_t xorImages = 0;  ///< Non-zero: images without a mask reach the screen by exclusive-or.
    int32_t renderTextAsCurves = 0;
    ProgressCallback progress = nullptr;
    void* progressData = nullptr;
    uint64_t stateMark = 0;
    void* reserved2 = nullptr;
    int32_t reserved3 = 0;
    int32_t printImagesWhole = 0;  ///< Non-zero: a printer gets every upright image in one piece.
    int32_t printImagesAsRgb = 0;  ///< Non-zero: a printer gets images as 24-bit RGB.
    int32_t printBandMargin = 0;   ///< By how many pixels the bands of an image overlap on a printer.
    /// Non-zero: printers and enhanced metafiles get images of up to `wholeImageLimitKb` in one piece.
    int32_t sendSmallImagesWhole = 0;
    int32_t wholeImageLimitKb = 0;
};
static_assert(sizeof(UDIPORT_COMMON) == 112 && sizeof(TOV_GRAPHICSTATE) == 184);

/// Fills the record with the defaults and `dc`, and makes it valid. 1, or 0 for a null record.
VEKGFX_API int TOVInitGraphicState(TOV_GRAPHICSTATE* state, __CGIDC* dc);

/// 1 when the record is not null and TOVInitGraphicState has filled it.
VEKGFX_API int TOVValidGraphicState(const TOV_GRAPHICSTATE* state);
