// The creation records of the raster ports.
//
// A port keeps a pointer to its record, which must outlive it, and delivers its result there when it is destroyed:
//
//     UDI_RIP_PORT_PARAM params;
//     params.SetPortDestinationType(kRipDestinationRaster);
//     params.SetImageDimensions(640, 480);
//     params.SetMappingRect(page);
//     IUDI* port = UDICreatePort(UDIPORT_RIP, &params, context);
//     ...
//     UDIDestroyPort(port);
//     const vek::RasterPtr picture(params.GetWorkingImage());
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vekgfx/export.h"
#include "vekgfx/port/callback_data.h"
#include "vekplatform/color/color_context.h"
#include "vekplatform/color/color_spec.h"
#include "vekplatform/math/geometry.h"
#include "vekplatform/raster/types.h"

struct UDIIMG;

/// The pixel format of a port's result. No port creates an image of the numbers that have no name.
enum RIPType : uint32_t {
    kRipTypeMono = 1,
    kRipTypeGray = 2,
    kRipTypePaletted = 3,  ///< Eight bits, with a palette that suits the picture.
    kRipTypeRgb = 4,
    kRipTypeCmyk = 6,
    kRipTypeGray4 = 9,
    kRipTypePaletted4 = 10,
    kRipTypeSixInk = 11,  ///< Only for separations.
    kRipTypeLab = 12,
    kRipTypeRgba = 13,
    kRipTypeBgra = 14,
    kRipTypeNone = UINT32_MAX,
};

/// Where the accessors of a record look for the result.
enum RIP_PORT_TYPE : int32_t {
    kRipDestinationNone = -1,
    kRipDestinationRaster = 0,  ///< In `workingImage`, where all ports but the separation port put it.
    kRipDestinationHandle = 1,  ///< In `workingHandle`.
};

/// What the separation port does with spot inks.
enum UDIOVERPRINTMODE : uint32_t {
    kOverprintOff = 0,        ///< Every colour goes on the process plate, and nothing overprints.
    kOverprintComposite = 1,  ///< They get plates, which are printed into one process-colour image at the end.
    kOverprintPlates = 2,     ///< They get plates, which stay apart.
};

/// Values of `ditheringType`, for results with few colours. Any other number takes the nearest colour.
enum RIPDitheringType : int32_t {
    kDitherNone = 0,
    kDitherPattern = 1,  ///< Drawn as kDitherOrdered.
    kDitherOrdered = 2,
    kDitherFloydSteinberg = 3,
    kDitherStucki = 4,
    kDitherJarvis = 5,
};

namespace udi {

/// Lets a host make colours overprint on a separation port.
class IOverprintCallback {
public:
    /// Non-zero: `color` overprints. Zero leaves the decision to the port.
    virtual int32_t ShouldOverprint(const CLR_COLORSPEC* color, int32_t isText) = 0;

protected:
    ~IOverprintCallback() = default;
};

/// The fields of `UDI_RIP_PORT_PARAM` that an assignment copies. Every pointer is borrowed or the caller's to free.
struct RasterPortSettings {
    static constexpr uint32_t kDefaultBlackThreshold = 95;

    // The image.

    RIPType ripPortType = kRipTypeCmyk;
    /// The colour model in which the port composes; Invalid for that of the result.
    ClrColorType compositingSpace = ClrColorType::Cmyk255;
    /// The colour model of the result; Invalid for the one that its format implies.
    ClrColorType workingColorModel = ClrColorType::Invalid;
    /// In pixels. A port that draws into the caller's image writes its size here.
    uint32_t width = 0;
    uint32_t height = 0;
    /// In pixels an inch.
    uint32_t horizontalResolution = 0;
    uint32_t verticalResolution = 0;
    /// The part of the document that fills the image, edges included. Its bottom lands on row 0.
    tagRECT mappingRect{};
    /// The background of a new image; white when invalid.
    CLR_COLORSPEC matteColor;
    int32_t ditheringType = kDitherOrdered;
    /// The result gets an alpha, which is 0 where nothing was drawn. Its colours are not premultiplied.
    bool rasterizeWithTransparency = false;
    /// Off: the port draws into `workingImage`, and into the alpha of that when it renders transparency.
    bool createDestinationImage = true;
    /// The result, which is the caller's once the port is gone; null when it could not be made. It owns an alpha that
    /// the port made: destroy the image alone, or take the alpha off with `RIPSetAlpha` first.
    _RIMAGE* workingImage = nullptr;
    /// The result of a separation port.
    UDIIMG* workingHandle = nullptr;

    // The drawing.

    bool antiAliasing = false;
    /// Images are not smoothed, even when shapes are.
    bool nearestImageStretch = false;
    /// Off: anti-aliased shapes are mapped as though image and rectangle were one pixel larger.
    bool exactMapping = false;
    bool alignToPixel = false;
    /// The port draws for an editor's view: it shows the marks of linked objects, takes images from their best-sized
    /// level and keeps its own in single tiles. This is its answer to `kReqConvertsImageColors`.
    bool forDisplay = false;
    /// The answer to `kReqOpaquePatternTiles`.
    bool opaquePatternTiles = false;
    /// A pattern stands in for PostScript fills.
    bool postScriptPlaceholder = false;
    bool limitEffectResolution = false;
    bool colorCorrect = false;
    /// For fountains that name no step count.
    int32_t fountainSteps = 256;
    int32_t flatness = 1;
    int32_t bitmapQuality = 1;
    /// Text of at most this many pixels is drawn as bars.
    int32_t greekingThreshold = 0;
    TOV_CALLBACK_DATA callbacks;
    /// The port on whose behalf this one draws off screen.
    IUDI* ownerPort = nullptr;
    uint64_t hostValue = 0;  ///< Carried unread.

    // Separations.

    UDIOVERPRINTMODE overprintMode = kOverprintOff;
    /// The objects' own overprint flags count.
    bool honorsOverprint = true;
    /// Colours with at least `blackOverprintThreshold` percent of black overprint by themselves.
    bool overprintsBlack = false;
    uint32_t blackOverprintThreshold = kDefaultBlackThreshold;
    IOverprintCallback* overprintCallback = nullptr;
    /// The paper colour is taken out from under the alpha of the result.
    bool unmergeBackgroundColor = false;
};

}  // namespace udi

/// The record of `UDIPORT_RIP`, `UDIPORT_RIPSEPARATION` and `UDIPORT_RIPWIREFRAME`. It never frees an image unasked.
struct VEKGFX_API UDI_RIP_PORT_PARAM : udi::RasterPortSettings {
    UDI_RIP_PORT_PARAM() = default;
    UDI_RIP_PORT_PARAM(const UDI_RIP_PORT_PARAM&) = default;
    /// Copies the settings of the base. The fields declared here keep their values.
    UDI_RIP_PORT_PARAM& operator=(const UDI_RIP_PORT_PARAM& other);

    /// Gives every field its default but the colour context and the converter.
    void Reset();

    /// Takes the quality settings, callbacks and overprint rules that `port`, an `IUDI*` or null, reports.
    void SetFromPortData(void* port);

    /// The format that keeps pixels of `type`; kRipTypeNone for a type that has none.
    static RIPType GetPreferredPortForImage(R_IMG_ENUM type);

    // The result. Without a destination type the getters find nothing and the setters do nothing.

    /// A handle destination also takes `mode`, and a raster destination turns overprinting off.
    void SetPortDestinationType(RIP_PORT_TYPE type, UDIOVERPRINTMODE mode = kOverprintOff);
    /// Counts only for a raster destination.
    void SetCreateDestinationImage(bool create);

    /// The raster, or the first plate of the handle, which then gets a copy of the handle's mask as its alpha.
    _RIMAGE* GetWorkingImage() const;
    /// The same, or all plates of a spot-ink handle.
    void GetWorkingImages(std::vector<_RIMAGE*>& images) const;
    /// The alpha of the raster, or the mask of the handle.
    _RIMAGE* GetMask() const;
    bool IsDeviceN() const;

    /// A raster destination only stores `image`. A handle is replaced by one that has the image's alpha as its mask;
    /// with `adopt` it takes image and alpha over, else it shares the pixels.
    void SetWorkingImage(_RIMAGE* image, bool adopt = false);
    void DestroyWorkImage();

    // Single fields.

    RIPType GetRIPPortType() const { return ripPortType; }
    void SetRIPPortType(RIPType type) { ripPortType = type; }
    void SetColorCompositingSpace(ClrColorType space) { compositingSpace = space; }
    void SetImageDimensions(uint32_t columns, uint32_t rows) {
        width = columns;
        height = rows;
    }
    void SetHorizontalResolution(uint32_t dpi) { horizontalResolution = dpi; }
    void SetVerticalResolution(uint32_t dpi) { verticalResolution = dpi; }
    void SetMappingRect(const tagRECT& rect) { mappingRect = rect; }
    int32_t GetFountainSteps() const { return fountainSteps; }
    void SetDefaultFountainStep(int32_t steps) { fountainSteps = steps; }
    void SetDefaultFlatness(int32_t value) { flatness = value; }
    void SetCallBack(const TOV_CALLBACK_DATA& data) { callbacks = data; }
    void SetBitmapQuality(int32_t quality) { bitmapQuality = quality; }
    void SetDitheringType(int32_t type) { ditheringType = type; }
    bool GetRasterizeWithTransparency() const { return rasterizeWithTransparency; }
    void SetRasterizeWithTransparency(bool on) { rasterizeWithTransparency = on; }
    bool GetUnmergeBackgroundColor() const { return unmergeBackgroundColor; }
    void SetUnmergeBackgroundColor(bool on) { unmergeBackgroundColor = on; }
    void SetAntiAliasing(bool on) { antiAliasing = on; }
    bool GetLimitEffectResolution() const { return limitEffectResolution; }
    void SetLimitEffectResolution(bool on) { limitEffectResolution = on; }
    CLR_COLORSPEC GetMatteColor() const { return matteColor; }
    void SetMatteColor(const CLR_COLORSPEC& color) { matteColor = color; }
    bool GetColorCorrect() const { return colorCorrect; }
    void SetColorCorrect(bool on) { colorCorrect = on; }
    const ColorSystem::ColorContext& GetColorContext() const { return colorContext; }
    void SetColorContext(const ColorSystem::ColorContext& context) { colorContext = context; }
    const ColorSystem::ProofColorSettings* GetProofColorSettings() const { return proofSettings; }
    void SetProofColorSettings(const ColorSystem::ProofColorSettings* settings) { proofSettings = settings; }
    const std::shared_ptr<ColorSystem::ColorConverter>& GetColorConverter() const { return colorConverter; }
    void SetColorConverter(std::shared_ptr<ColorSystem::ColorConverter> converter) {
        colorConverter = std::move(converter);
    }

    /// What the pixels mean. Without a valid one they are in the context of the drawing.
    ColorSystem::ColorContext colorContext;
    const ColorSystem::ProofColorSettings* proofSettings = nullptr;  ///< Borrowed.
    std::shared_ptr<ColorSystem::ColorConverter> colorConverter;
    RIP_PORT_TYPE destinationType = kRipDestinationNone;
    /// Images are drawn from their full resolution even `forDisplay`.
    bool fullSizeImages = false;
    /// The stops of a fountain are converted into the compositing model before they are mixed.
    bool convertsFountainColors = true;
    /// kRasterBGR, kRasterRGBA or kRasterBGRA, for a separation without spot inks; kRasterNone keeps its format.
    R_IMG_ENUM compositeImageType = kRasterNone;
    /// A separation port takes the preview of an EPS image apart into its inks.
    bool separatesEpsPreviews = false;
};

/// The record of `UDIPORT_RIPLAYER`. A valid port makes the three lists with `new`, one entry in each for a layer that
/// holds anything. Once the port is gone, the caller destroys the images and deletes the lists. Copies share them.
struct VEKGFX_API UDI_LAYER_RIP : UDI_RIP_PORT_PARAM {
    /// Takes the settings, colour context, proof settings and converter of `source`, and forgets the lists.
    void CopyFromRipPort(const UDI_RIP_PORT_PARAM* source);

    /// Each owns its alpha.
    std::vector<_RIMAGE*>* layerImages = nullptr;
    /// The pixels of the whole picture on which each image lies; they may reach beyond it.
    std::vector<tagRECT>* layerRects = nullptr;
    /// What was drawn before the first layer becomes the first image, nameless and with (0, 0, width, height).
    bool keepBackground = false;
    std::vector<std::u16string>* layerNames = nullptr;
};
