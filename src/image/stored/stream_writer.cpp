// Writing a whole image to a stream. Everything is gathered first, since the header tells the sizes of what follows.
#include <algorithm>
#include <utility>

#include "image/engine_use.h"
#include "image/stored/rasters.h"
#include "image/stored/stream_format.h"
#include "vekgfx/image/attributes.h"
#include "vekgfx/image/run_length.h"
#include "vekgfx/image/spot_inks.h"
#include "vekgfx/image/stream.h"
#include "vekplatform/io/byte_writer.h"
#include "vekplatform/io/temp_file.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/palette.h"
#include "vekplatform/text/encoding.h"
#include "vekplatform/text/string.h"

using namespace VekGfx::image;
using ColorSystem::ColorContext;
using vek::RasterPtr;

namespace {

// Gathers an image into Contents, then writes header, blocks, plate records, mask and EPS data in
// one go. WriteImage checks the mode and flattens plates for modes that cannot carry them;
// WriteInMode converts rasters to types that the mode allows and has the Add functions fill the
// blocks, which must be complete before SetOffsets computes the header. A higher mode carries
// more, and UDII_IsTypeSupported holds that ladder for raster types. The two simplest modes branch
// off early and write a bitmap file or a single raster record.
struct Contents {
    UDII_ImageHdr header{.magic = kImageStreamMagic};
    vek::ByteWriter blocks;  ///< All that lies between the header and the first raster record.
    Plates plates;
    RasterPtr mask;
    TamUtils::Stream epsData;
};

R_IMG_ENUM FlattenedType(const UDIIMG& image, int mode) {
    switch (image.deviceN->GetProcessType()) {
        case DeviceN_Process_Type::Rgb: return RgbTypeLike(UDIIMGGetBaseImage(&image));
        case DeviceN_Process_Type::Cmyk: return kRasterCMYK;
        // A bitmap file takes no CMYK, so a space of neither family goes straight to BGR there. A
        // CMYK space still flattens to CMYK, and StoredPlate then converts the result to BGR.
        default: return mode == kImageStreamBitmap ? kRasterBGR : kRasterCMYK;
    }
}

/// A second raster over the same pixels, which calls them grey levels.
RasterPtr AsGray(const _RIMAGE* raster) {
    RasterPtr gray(RIPDuplicateImageHeader(raster));
    return RIPSetImageType(gray.get(), kRasterGray, true) ? std::move(gray) : nullptr;
}

RasterPtr StoredPlate(const UDIIMG& image, const _RIMAGE* plate, int mode) {
    const R_IMG_ENUM type = RIPGetImageType(plate);
    // With plates, ink rasters turn grey and the others pass as they are. Without, a duotone is
    // stored as grey from kImageStreamGrayDuotone on; in lower modes it falls under the type test
    // below.
    if (image.deviceN ? type == kRasterInk : mode >= kImageStreamGrayDuotone && UDIIMGIsDuotone(&image))
        return AsGray(plate);
    if (image.deviceN || UDII_IsTypeSupported(mode, type))
        return RasterPtr(RIPDuplicateImageHeader(plate));
    // What the mode cannot hold becomes BGR, such as CMYK in a bitmap; only the grey alias has a
    // closer match.
    return RasterPtr(UDII_ConvertImageType(plate, type == kRasterGrayAlias ? kRasterGray : kRasterBGR, kRasterTiled));
}

RasterPtr StoredMask(const _RIMAGE* mask, int mode) {
    const bool reduce = mode == kImageStreamMasked && RIPGetBitsPerPlane(mask) > 1;
    RasterPtr stored(reduce ? UDII_ConvertImageType(mask, kRasterMono, kRasterSingleTile)
                            : RIPDuplicateImageHeader(mask));
    // A mask just reduced is mono in a single tile, so it is packed here, like one that came that
    // way.
    if (RIPGetImageType(stored.get()) == kRasterMono && RIPIsSingleTileImage(stored.get()))
        stored.reset(UDIIMGUTLCompressBWRIMAGE(stored.get()));
    return stored;
}

void AddLink(Contents& contents, const UDIIMG& image) {
    const std::string path = TamUtils::DataEncoding::AnsiEncode(vek::TextIn(image.linkPath));
    if (!UDIIMGIsEPS(&image) && !UDIIMGIsOPI(&image) && !UDIIMGIsExternallyLinked(&image))
        return;
    contents.header.linkKind = static_cast<uint8_t>(image.linkKind);
    if (path.empty())
        return;
    contents.blocks.Zeros(image.linkKind == ImageLink::External ? 1 : 0).Text(path).U8(0);
    // The size of the blocks is the length of the name only while nothing else is in them, so this
    // must run before AddInks. An external path of 10 bytes gives 1 + 10 + 1 = 12.
    contents.header.nameLength = static_cast<uint16_t>(contents.blocks.size());
}

bool AddBlock(Contents& contents, uint16_t flag, const Bytes& block) {
    // The flag goes in even for an empty block, but the false returned then ends the write before
    // the header goes out.
    contents.header.flags |= flag;
    contents.blocks.Bytes(block);
    return !block.empty();
}

bool AddInks(Contents& contents, const UDIIMG& image, int mode, const ColorContext& context) {
    if (image.deviceN) {
        if (mode >= kImageStreamPlateSpace &&
            !AddBlock(contents, kHasColorSpace, ColorSpaceBlock(*image.deviceN, context)))
            return false;
        return AddBlock(contents, kHasPlateTable, PlateTableBlock(*image.deviceN, context));
    }
    if (mode < kImageStreamDuotone || !UDIIMGIsDuotone(&image))
        return true;
    // Complete mode alone uses the archive form; the modes from kImageStreamDuotone up to it use
    // the fixed one, which has no place for showAllCurves.
    if (mode == kImageStreamComplete)
        return AddBlock(contents, kHasArchivedDuotone, ArchivedDuotoneBlock(*image.duotone, context));
    return AddBlock(contents, kHasFixedDuotone, FixedDuotoneBlock(*image.duotone, context));
}

void AddMergeSettings(UDII_ImageHdr& header, const UDIIMG& image, int mode) {
    if (UDIIMGGetOverprint(&image))
        header.flags |= kOverprints;
    if (mode < kImageStreamMerged)
        return;
    header.version = kMergeSettingsVersion;
    header.maskRop = static_cast<int16_t>(image.maskRop);
    header.opacity = image.opacity;
}

/// False when the image is too large for them. See UDII_ImageHdr for what they leave out.
bool SetOffsets(Contents& contents) {
    UDII_ImageHdr& header = contents.header;
    // Summed in 64 bits, so that a total too large for the header shows in the last line instead
    // of wrapping. The length word of the colour space is not counted.
    uint64_t end = sizeof header + contents.blocks.size() - (header.flags & kHasColorSpace ? sizeof(uint32_t) : 0);
    // Returns where a part starts and moves `end` behind it: with 100 bytes of blocks and no
    // colour space, the first record is at 132, and if its size is 1000 the next part is at 132 +
    // 14 + 1000 = 1146.
    const auto place = [&end](uint64_t size) { return static_cast<uint32_t>(std::exchange(end, end + size)); };
    // Of the plates only the first counts, so later offsets are no true positions once there are
    // more. The reader takes from them only whether there is a mask, and the difference between
    // total and linkedDataOffset, which still holds.
    header.mainOffset = place(kRecordPrefixBytes + UDII_GetImageRecordSize(contents.plates.front().get(), true));
    if (contents.mask)
        header.maskOffset = place(kRecordPrefixBytes + UDII_GetImageRecordSize(contents.mask.get(), true));
    if (contents.epsData.GetSize() > 0)
        header.linkedDataOffset = place(contents.epsData.GetSize());
    header.totalSize = static_cast<uint32_t>(end);
    return end <= UINT32_MAX;
}

bool WriteContents(const Channel& channel, const Contents& contents) {
    const auto writeRecord = [&](const RasterPtr& raster) { return WriteRecord(channel, raster.get()); };
    // The order is the one in which ImageReader reads, and the first failure stops the rest.
    return channel.WriteField(contents.header) && channel.Write(contents.blocks.bytes()) &&
           std::ranges::all_of(contents.plates, writeRecord) && (!contents.mask || writeRecord(contents.mask)) &&
           channel.WriteFrom(contents.epsData, contents.epsData.GetSize());
}

/// `image` has plates only in a mode that carries them.
bool WriteInMode(const Channel& channel, const UDIIMG& image, int mode, bool withEpsData, const ColorContext& context) {
    if (UDIIMGIsEPS(&image) && image.linkKind != ImageLink::Eps)
        return false;
    Contents contents;
    for (const RasterPtr& plate : image.baseLevel()->plates) {
        if (!contents.plates.emplace_back(StoredPlate(image, plate.get(), mode)))
            return false;
    }
    // Here and in the next case one raster goes out, and mask, link and inks are left behind.
    // front() relies on the check for a base image in WriteImage.
    if (mode == kImageStreamBitmap)
        return WriteBitmapFile(channel, contents.plates.front().get());
    if (mode == kImageStreamRaster)
        return WriteRecord(channel, contents.plates.front().get());

    if (const _RIMAGE* mask = UDIIMGGetMask(&image)) {
        contents.mask = StoredMask(mask, mode);
        if (!contents.mask)
            return false;
    }
    // Otherwise the stream stays empty, linkedDataOffset stays 0, and the reader looks for no EPS
    // data.
    if (withEpsData && UDIIMGIsEPS(&image))
        contents.epsData = TMPOpenTmpFile(image.epsId);
    AddLink(contents, image);
    AddMergeSettings(contents.header, image, mode);
    return AddInks(contents, image, mode, context) && SetOffsets(contents) && WriteContents(channel, contents);
}

bool WriteImage(const Channel& channel, UDIIMG* image, int modeAndFlag, const ColorContext& context) {
    const int mode = modeAndFlag & ~kImageStreamNoEpsData;
    // The two are equal just when the flag bit was not set.
    const bool withEpsData = mode == modeAndFlag;
    if (!UDIIMGGetBaseImage(image) || mode < kImageStreamBitmap || mode > kImageStreamComplete)
        return false;
    if (!image->deviceN || UDII_IsTypeSupported(mode, kImageTypeDeviceN))
        return WriteInMode(channel, *image, mode, withEpsData, context);
    const ImagePtr flattened =
        VekGfx::OwnDerivedImage(UDIIMGOverprintDeviceN(image, context, FlattenedType(*image, mode)), image);
    return flattened && WriteInMode(channel, *flattened, mode, withEpsData, context);
}

uint64_t ApproximateSize(const _RIMAGE* raster) {
    // A palette block is allowed for, of one entry at least, whether or not the raster has a palette.
    const __RPALETTE* palette = RIPGetPalette(raster);
    const uint32_t paletteBytes = PaletteBlockBytes(std::max(palette ? RIPGetPaletteEntryCount(palette) : 0, 1));
    return uint64_t{kRecordHeaderBytes} + RIPGetDataSize(raster) + static_cast<uint16_t>(paletteBytes);
}

}  // namespace

bool UDII_IsTypeSupported(int mode, R_IMG_ENUM type) {
    // A type stays supported from its first mode up to kImageStreamComplete; a mode above that
    // supports none.
    const auto from = [mode](int first) { return mode >= first && mode <= kImageStreamComplete; };
    if (type == kImageTypeDeviceN)
        return from(kImageStreamPlates);
    switch (type) {
        case kRasterBGR:
        case kRasterGray:
        case kRasterMono:
        case kRasterPaletted8:
        case kRasterPaletted4:
        case kRasterPaletted: return from(kImageStreamBitmap);
        case kRasterCMYK: return from(kImageStreamRaster);
        case kRasterLab: return from(kImageStreamMerged);
        case kRasterBGRAlias:
        case kRasterGrayAlias: return from(kImageStreamGrayDuotone);
        case kRasterCoverage: return from(kImageStreamPlateSpace);
        default: return false;
    }
}

// A false result can leave part of the image in the stream, since nothing is taken back after a
// failed write.
bool UDII_WriteImage(UDIIMG_IOState* io, UDIIMG* image, int mode, const ColorContext& context) {
    return VekGfx::GuardedOr(false, [&] { return WriteImage(Channel(io), image, mode, context); });
}

bool UDII_WriteImage(TamUtils::Stream stream, UDIIMG* image, int mode, const ColorContext& context) {
    return VekGfx::GuardedOr(false, [&] { return WriteImage(Channel(stream), image, mode, context); });
}

uint64_t UDIIMGApproximateStreamSize(const UDIIMG* image) {
    constexpr uint64_t kAllowanceForBlocks = 4096;
    const UDIIMG_LEVEL* base = image ? image->baseLevel() : nullptr;
    if (!base)
        return kAllowanceForBlocks + (UDIIMGIsDeviceN(image) ? 0 : kRecordHeaderBytes);
    // One plate with 30000 bytes of data, no palette and no mask gives 4096 + 64 + 30000 + 7 =
    // 34167, the 7 being a palette block of one entry. EPS data is not in the sum.
    uint64_t size = kAllowanceForBlocks + (base->mask ? ApproximateSize(base->mask.get()) : 0);
    for (const RasterPtr& plate : base->plates)
        size += ApproximateSize(plate.get());
    return size;
}
