// The creation records of the raster ports.
#include "vekgfx/rip/params.h"

#include <utility>

#include "port/queries.h"
#include "vekgfx/image/attributes.h"
#include "vekgfx/image/create.h"
#include "vekplatform/raster/clip.h"
#include "vekplatform/raster/image.h"

using namespace VekGfx;

// NOLINTNEXTLINE(bugprone-unhandled-self-assignment): only the base copies anything
UDI_RIP_PORT_PARAM& UDI_RIP_PORT_PARAM::operator=(const UDI_RIP_PORT_PARAM& other) {
    // Fields outside RasterPortSettings keep their values, destinationType for instance; Reset and
    // CopyFromRipPort therefore assign the ones they need by name.
    RasterPortSettings::operator=(other);
    return *this;
}

void UDI_RIP_PORT_PARAM::Reset() {
    const UDI_RIP_PORT_PARAM fresh;
    *this = fresh;
    // The assignment above covers the base alone, so a new field of this record that should be
    // reset needs a line here.
    proofSettings = fresh.proofSettings;
    destinationType = fresh.destinationType;
    fullSizeImages = fresh.fullSizeImages;
    convertsFountainColors = fresh.convertsFountainColors;
    compositeImageType = fresh.compositeImageType;
    separatesEpsPreviews = fresh.separatesEpsPreviews;
}

void UDI_RIP_PORT_PARAM::SetFromPortData(void* handle) {
    if (!handle)
        return;
    // The handle must have been made from an IUDI pointer; one to a derived class converted
    // straight to void* need not have the same address.
    IUDI& port = *static_cast<IUDI*>(handle);
    fountainSteps = AskNumber(port, kReqFountainSteps);
    bitmapQuality = AskNumber(port, kReqBitmapQuality);
    greekingThreshold = AskNumber(port, kReqGreekingThreshold);
    // Inverted: a placeholder is wanted when the port does not interpret PostScript itself.
    postScriptPlaceholder = !AskFlag(port, kReqInterpretsPostScript);
    port.Request(UDIREQ_GETCALLBACKDATA, &callbacks, nullptr);
    forDisplay = AskFlag(port, kReqConvertsImageColors);
    honorsOverprint = AskFlag(port, kReqHonorsOverprint);
    overprintsBlack = AskFlag(port, kReqOverprintsBlack);
    if (!overprintsBlack)
        return;
    int32_t threshold = kDefaultBlackThreshold;
    // Overprinting black needs both answers. If the port gives no threshold, the flag is taken
    // back and blackOverprintThreshold keeps its earlier value.
    overprintsBlack = port.Request(kReqBlackOverprintThreshold, &threshold, nullptr) != 0;
    if (overprintsBlack)
        blackOverprintThreshold = threshold;
}

RIPType UDI_RIP_PORT_PARAM::GetPreferredPortForImage(R_IMG_ENUM type) {
    // Hosts know three more pixel types, which have a number here and no port.
    constexpr std::pair<uint32_t, uint32_t> kFormats[] = {
        {kRasterBGR, kRipTypeRgb},
        {kRasterCMYK, kRipTypeCmyk},
        {kRasterGray, kRipTypeGray},
        {kRasterMono, kRipTypeMono},
        {kRasterPaletted8, kRipTypePaletted},
        {kRasterPaletted, kRipTypePaletted},
        {kRasterPaletted4, kRipTypePaletted4},
        {kRasterLab, kRipTypeLab},
        {kRasterRGBA, kRipTypeRgba},
        {kRasterBGRA, kRipTypeBgra},
        {2, 5},
        {4, 7},
        {7, 8},
    };
    // The first match wins. Both kRasterPaletted8 and kRasterPaletted lead to kRipTypePaletted, so
    // the table cannot be read backwards without choosing between them.
    for (const auto& [imageType, format] : kFormats) {
        if (imageType == type)
            return static_cast<RIPType>(format);
    }
    return kRipTypeNone;
}

void UDI_RIP_PORT_PARAM::SetPortDestinationType(RIP_PORT_TYPE type, UDIOVERPRINTMODE mode) {
    // The mode counts for a handle only; a raster switches overprinting off whatever was passed,
    // and other destinations leave the former mode in place.
    destinationType = type;
    if (type == kRipDestinationHandle)
        overprintMode = mode;
    else if (type == kRipDestinationRaster)
        overprintMode = kOverprintOff;
}

void UDI_RIP_PORT_PARAM::SetCreateDestinationImage(bool create) {
    // Has no effect unless the destination is already a raster, so SetPortDestinationType must
    // come first.
    if (destinationType == kRipDestinationRaster)
        createDestinationImage = create;
}

// For a handle this does more than read: it hangs a fresh copy of the handle's mask on the base
// image as its alpha. An alpha pointer taken from the image before the call may no longer be valid
// afterwards.
_RIMAGE* UDI_RIP_PORT_PARAM::GetWorkingImage() const {
    if (destinationType != kRipDestinationHandle)
        return destinationType == kRipDestinationRaster ? workingImage : nullptr;

    _RIMAGE* mask = nullptr;
    _RIMAGE* image = UDIIMGGetBaseImageWithMask(workingHandle, &mask);
    if (image && mask) {
        _RIMAGE* previous = RIPSetAlpha(image, RIPDuplicateImage(mask));
        RIPSetAlphaOwnership(image, true);
        // The previous alpha is normally the copy from an earlier call. When it is the mask
        // itself, the handle still refers to it and it must survive.
        if (previous != mask)
            RIPDestroyImage(previous);
    }
    return image;
}

void UDI_RIP_PORT_PARAM::GetWorkingImages(std::vector<_RIMAGE*>& images) const {
    if (IsDeviceN()) {
        // One slot per DeviceN plate, filled with null first so that the slots have a defined
        // value before the library writes to them.
        images.assign(UDIIMGGetN(workingHandle), nullptr);
        UDIIMGGetBaseDeviceNImage(workingHandle, images.data());
    } else if (destinationType == kRipDestinationRaster || destinationType == kRipDestinationHandle) {
        // The single entry may be null. For destinations of other kinds the caller's vector is not
        // touched at all.
        images.assign(1, GetWorkingImage());
    }
}

_RIMAGE* UDI_RIP_PORT_PARAM::GetMask() const {
    // Asks the handle directly, which spares the mask copy that GetWorkingImage would make.
    return destinationType == kRipDestinationHandle ? UDIIMGGetMask(workingHandle) : RIPGetAlpha(GetWorkingImage());
}

bool UDI_RIP_PORT_PARAM::IsDeviceN() const {
    return destinationType == kRipDestinationHandle && UDIIMGIsDeviceN(workingHandle);
}

void UDI_RIP_PORT_PARAM::SetWorkingImage(_RIMAGE* image, bool adopt) {
    // A raster destination just swaps the pointer: the former image is not destroyed, and adopt
    // plays no part.
    if (destinationType == kRipDestinationRaster)
        workingImage = image;
    // Setting the image that the handle already wraps must stop here, since the next step destroys
    // the old handle before the image is wrapped again.
    if (destinationType != kRipDestinationHandle || image == UDIIMGGetBaseImage(workingHandle))
        return;

    DestroyWorkImage();
    workingHandle = UDIIMGCreateHeaderFromRIMAGE_Ex(image, adopt);
    if (const _RIMAGE* alpha = RIPGetAlpha(image); alpha && workingHandle) {
        UDIIMGSetMaskFromHPEXIMG(workingHandle, alpha);
        if (adopt)
            RIPSetAlphaOwnership(image, true);
    }
}

void UDI_RIP_PORT_PARAM::DestroyWorkImage() {
    // The field is set to null as its value is taken, so a second call does not destroy the same
    // image twice.
    if (destinationType == kRipDestinationRaster)
        RIPDestroyImage(std::exchange(workingImage, nullptr));
    else if (destinationType == kRipDestinationHandle)
        UDIIMGDestroy(std::exchange(workingHandle, nullptr));
}

void UDI_LAYER_RIP::CopyFromRipPort(const UDI_RIP_PORT_PARAM* source) {
    if (source) {
        UDI_RIP_PORT_PARAM::operator=(*source);
        // Assigned one by one because the operator above copies just the base settings.
        colorContext = source->colorContext;
        proofSettings = source->proofSettings;
        colorConverter = source->colorConverter;
    }
    // Happens without a source as well. The lists belong to a single run: CRIPLayerGlue creates
    // new ones, and the old pointers are dropped here without freeing anything.
    layerImages = nullptr;
    layerRects = nullptr;
    keepBackground = false;
    layerNames = nullptr;
}
