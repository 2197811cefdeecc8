// The image types, and what an image says of itself.
#include <algorithm>

#include "raster/image/image.h"
#include "raster/image/palette.h"

using namespace vek::raster;

// The one table that the other functions here ask about a type. An indexed format leaves here
// without a palette, and a type that is not listed gives nothing.
std::optional<PixelFormat> vek::raster::FormatOfType(R_IMG_ENUM type) {
    switch (type) {
        case kRasterBGR:
        case kRasterBGRAlias: return kBgrFormat;
        case kRasterRGBA: return PixelFormat{PixelModel::Rgba, 32};
        case kRasterBGRA: return PixelFormat{PixelModel::Bgra, 32};
        case kRasterCMYK: return kCmykFormat;
        case kRasterLab: return PixelFormat{PixelModel::Lab, 24};
        case kRasterGray:
        case kRasterGrayAlias: return kGrayFormat;
        case kRasterInk: return PixelFormat{PixelModel::Ink, 8};
        case kRasterCoverage: return kCoverageFormat;
        case kRasterMono: return PixelFormat{PixelModel::Mono, 1};
        case kRasterPaletted:
        case kRasterPaletted8: return PixelFormat{PixelModel::Indexed, 8};
        case kRasterPaletted4: return PixelFormat{PixelModel::Indexed, 4};
        default: return std::nullopt;
    }
}

// Takes the model from the type but the depth from the image, since a kRasterPaletted image may
// have fewer than the 8 bits that the table gives.
PixelFormat _RIMAGE::format() const {
    // NOLINTNEXTLINE(bugprone-unchecked-optional-access): images are made only of the known types
    PixelFormat result{FormatOfType(type)->model, bits};
    // The image's own palette comes first. Without one, kRasterPaletted4 gets the sixteen colours,
    // while a kRasterPaletted image of 4 bits gets 16 greys. The format only borrows the pointer,
    // so it must not be used after the image has let go of its palette.
    if (result.model == PixelModel::Indexed)
        result.palette = palette ? palette.get() : type == kRasterPaletted4 ? &SixteenColors() : &GrayRamp(bits);
    return result;
}

int32_t vek::RasterTypeBits(R_IMG_ENUM type) {
    const std::optional<PixelFormat> format = FormatOfType(type);
    return format ? format->bits : 0;
}

tagRECT vek::RasterRect(const _RIMAGE* image) {
    return image ? image->rect() : kEmptyRRect;
}

ClrColorType RIPGetColorTypeForImageType(R_IMG_ENUM type) {
    const std::optional<PixelFormat> format = FormatOfType(type);
    if (!format)
        return ClrColorType::Invalid;
    // Mono and Lab are told by their type; the other known types answer with the line format of
    // their pixels.
    if (type == kRasterMono)
        return ClrColorType::BlackWhite;
    return type == kRasterLab ? ClrColorType::Lab : format->lineFormat();
}

R_IMG_ENUM RIPGetImageType(const _RIMAGE* image) {
    return image ? image->type : kRasterNone;
}

// Relabels the pixels without converting them, so the depth has to fit: an 8-bit kRasterInk image
// can become kRasterPaletted8 but not kRasterRGBA. kRasterPaletted takes any depth up to 8.
bool RIPSetImageType(_RIMAGE* image, R_IMG_ENUM type, bool dropPalette) {
    if (!image || (type == kRasterPaletted ? image->bits > 8 : image->bits != vek::RasterTypeBits(type)))
        return false;
    image->type = type;
    // Comes after the check, so a refused call changes nothing. A palette that is kept does no
    // harm to other models, as format() consults it just for indexed ones.
    if (dropPalette)
        RIPSetPalette(image, nullptr);
    return true;
}

int32_t RIPGetWidth(const _RIMAGE* image) {
    return image ? image->width : 0;
}

int32_t RIPGetHeight(const _RIMAGE* image) {
    return image ? image->height : 0;
}

int32_t RIPGetPlanes(const _RIMAGE* image) {
    return image ? 1 : 0;
}

int32_t RIPGetBitsPerPlane(const _RIMAGE* image) {
    return image ? image->bits : 0;
}

int32_t RIPGetBytesPerLine(const _RIMAGE* image) {
    return image ? image->stride : 0;
}

uint32_t RIPGetDataSize(const _RIMAGE* image) {
    return image ? static_cast<uint32_t>(image->dataSize()) : 0;
}

R_MEM_ENUM RIPGetMemType(const _RIMAGE* image) {
    return image ? image->memoryKind : R_MEM_ENUM{};
}

bool RIPIsSingleTileImage(const _RIMAGE* image) {
    return RIPGetMemType(image) == kRasterSingleTile;
}

uint32_t RIPGetHRes(const _RIMAGE* image) {
    return image ? image->hRes : 0;
}

uint32_t RIPGetVRes(const _RIMAGE* image) {
    return image ? image->vRes : 0;
}

void RIPSetHRes(_RIMAGE* image, uint32_t resolution) {
    if (image)
        image->hRes = resolution;
}

void RIPSetVRes(_RIMAGE* image, uint32_t resolution) {
    if (image)
        image->vRes = resolution;
}

bool RIPGetUseRGBAAlphaChannel(const _RIMAGE* image) {
    return image && image->usesAlphaChannel;
}

void RIPSetUseRGBAAlphaChannel(_RIMAGE* image, bool use) {
    if (image)
        image->usesAlphaChannel = use;
}

uint32_t RIPGetRIMAGEFlags(const _RIMAGE* image) {
    if (!image)
        return 0;
    // Worked out from the image at each call, not stored. A use count of 0 means that the pixel
    // pointer owns nothing, which is also so when there are no pixels at all.
    return (image->ownsPalette ? kRasterOwnsPalette : 0) | (image->usesAlphaChannel ? kRasterUsesAlphaChannel : 0) |
           (image->pixels.use_count() == 0 ? kRasterBorrowsPixels : 0);
}

uint32_t RIPGetComprType(const _RIMAGE* image) {
    return image ? image->compressionType : 0;
}

uint32_t RIPGetComprBufSize(const _RIMAGE* image) {
    // A recorded size above that of the plain pixels is cut down: 5000 recorded for 4000 bytes of
    // data gives 4000.
    return image ? std::min(image->compressedSize, RIPGetDataSize(image)) : 0;
}

// Only records the two values; the pixels stay as they are.
void RIPSetCompression(_RIMAGE* image, uint32_t compressionType, uint32_t compressedSize) {
    if (!image)
        return;
    image->compressionType = compressionType;
    image->compressedSize = compressedSize;
}
