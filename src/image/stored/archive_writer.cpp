// Writing an image as chunks. The archive remembers its first failure, so nothing is tested on the way.
#include "image/stored/archive_format.h"
#include "image/stored/duotone_fields.h"
#include "image/stored/rasters.h"
#include "vekgfx/image/archive.h"
#include "vekgfx/image/attributes.h"
#include "vekplatform/color/device_n.h"
#include "vekplatform/io/temp_file.h"
#include "vekplatform/raster/palette.h"
#include "vekplatform/text/string.h"

using namespace VekGfx::image;
using TamClr::OutputArchive;

namespace {

// Writes an image as a chunk that holds a list of further chunks, and a raster likewise.
// WriteChunk frames every piece of content and turns a failure inside it into one of the archive.
// WriteImage puts out the attributes first and then the base level, whose plates and mask each
// pass through UDIIMGWriteRasterChunk. Both kinds of list are closed by WriteEndMarker, without
// which a reader would take whatever follows for another child.
Channel ChannelTo(TamUtils::Serialization::OutputArchive& archive) {
    const UDIIMG_IOState io{.handle = &archive, .write = UDII_ArchiveWrite};
    return Channel(&io);
}

// The content needs no result of its own: it reports failures to the archive, and the guard turns
// an exception into false, so that the chunk is still closed.
template <typename WriteContent>
bool WriteChunk(OutputArchive& archive, uint32_t tag, WriteContent writeContent) {
    if (UDIIMGBeginChunk(archive, tag)) {
        const auto write = [&] {
            writeContent();
            return true;
        };
        archive.Check(VekGfx::GuardedOr(false, write));
    }
    return archive.EndTag64();
}

void WriteEndMarker(OutputArchive& archive) {
    // Tag and length are written directly, since the end marker is a bare header with no content
    // to frame.
    archive.Write(TamUtils::Serialization::kEndTag, uint64_t{0});
}

// The layout has to agree with the type that WritePalette puts ahead of the entries, because a
// reader chooses by that type.
void WritePaletteEntry(OutputArchive& archive, const __RPALETTE* palette, int32_t index) {
    const RIPPaletteType type = RIPGetPaletteType(palette);
    if (type == kPaletteCMYK) {
        CMYKDATA inks{};
        archive.Check(RIPGetPaletteEntry(palette, index, inks) && archive.Write(inks));
    } else if (type == kPaletteColorSpecs) {
        CLR_COLORSPEC color;
        archive.Check(RIPGetPaletteEntry(palette, index, color) && color.SaveIn(archive));
    } else {
        RGBDATA rgb{};
        archive.Check(RIPGetPaletteEntry(palette, index, rgb) && archive.Write(rgb.red, rgb.green, rgb.blue));
    }
}

void WritePalette(OutputArchive& archive, const __RPALETTE* palette) {
    const int32_t count = RIPGetPaletteEntryCount(palette);
    archive.Write(RIPGetPaletteType(palette), count);
    // The count has already been written, so stopping early is only right because the archive has
    // failed by then.
    for (int32_t i = 0; i < count && archive.IsOK(); ++i)
        WritePaletteEntry(archive, palette, i);
}

void WriteRaster(OutputArchive& archive, const _RIMAGE* raster) {
    WriteChunk(archive, kInfoChunk, [&] { archive.Write(Describe(raster)); });
    // The palette goes between description and rows. ReadRaster passes it on when it meets the
    // rows, and so must have it by then.
    if (const __RPALETTE* palette = RIPGetPalette(raster))
        WriteChunk(archive, kPaletteChunk, [&] { WritePalette(archive, palette); });
    WriteChunk(archive, kDataChunk, [&] { archive.Check(WriteRows(ChannelTo(archive), raster)); });
    WriteEndMarker(archive);
}

void WriteDuotone(OutputArchive& archive, const DUOTONEIUI& duotone) {
    // The ink count goes first, in one byte, as ReadDuotone checks it before it reads on.
    archive.Write(static_cast<uint8_t>(duotone.inkCount), duotone.useOverprintColors, duotone.showAllCurves);
    SaveTableAndInks(archive, duotone);
}

void WriteLink(OutputArchive& archive, const UDIIMG& image) {
    const auto writePath = [&] { archive.WriteUTF16(vek::TextIn(image.linkPath)); };
    // An EPS image is written with a link only when its kind is Eps, and its data only along with
    // that link. Other images get the path alone, under the tag of their kind.
    if (!UDIIMGIsEPS(&image)) {
        if (UDIIMGIsOPI(&image) || UDIIMGIsExternallyLinked(&image))
            WriteChunk(archive, image.linkKind == ImageLink::Opi ? kOpiLinkChunk : kExternalLinkChunk, writePath);
    } else if (image.linkKind == ImageLink::Eps) {
        WriteChunk(archive, kEpsLinkChunk, writePath);
        // If the temporary file cannot be opened, the chunk is left out and the path still stands.
        if (const TamUtils::Stream file = TMPOpenTmpFile(image.epsId))
            WriteChunk(archive, kEpsDataChunk,
                       [&] { archive.Check(ChannelTo(archive).WriteFrom(file, file.GetSize())); });
    }
}

void WriteLevel(OutputArchive& archive, const UDIIMG_LEVEL& level) {
    WriteChunk(archive, kDataChunk, [&] {
        // The plates follow each other without an end marker, so their number has to come first.
        archive.Write(static_cast<uint32_t>(level.plates.size()));
        for (const vek::RasterPtr& plate : level.plates)
            UDIIMGWriteRasterChunk(plate.get(), archive);
    });
    if (level.mask)
        WriteChunk(archive, kMaskChunk, [&] { UDIIMGWriteRasterChunk(level.mask.get(), archive); });
}

void WriteImage(OutputArchive& archive, const UDIIMG& image) {
    if (UDIIMGIsDuotone(&image))
        WriteChunk(archive, kDuotoneChunk, [&] { WriteDuotone(archive, *image.duotone); });
    // This chunk decides on reading whether the plates are taken as inks or as a single picture.
    if (image.deviceN)
        WriteChunk(archive, kColorSpaceChunk, [&] { archive.Check(image.deviceN->SaveIn(archive)); });
    WriteLink(archive, image);
    WriteChunk(archive, kInfoChunk,
               [&] { archive.Write(uint32_t{UDIIMGGetOverprint(&image)}, image.maskRop, uint32_t{image.opacity}); });
    // Only the base level is stored. An image without one still gets its attributes and the end
    // marker.
    if (image.baseLevel())
        WriteLevel(archive, *image.baseLevel());
    WriteEndMarker(archive);
}

}  // namespace

bool UDIIMGBeginChunk(OutputArchive& archive, uint32_t tag) {
    return archive.BeginTag64(tag);
}

bool UDIIMGWriteRasterChunk(const _RIMAGE* raster, OutputArchive& archive) {
    // Run lengths are expanded first, because the rows are written by the line length that the
    // description states.
    const vek::RasterPtr plain = Unpacked(raster);
    if (!plain)
        return archive.Fail();
    return WriteChunk(archive, kRasterChunk, [&] { WriteRaster(archive, plain.get()); });
}

bool UDIIMGWriteToArchive(const UDIIMG* image, OutputArchive& archive) {
    // Tested before a chunk is begun, so an image with neither a base raster nor a device-N space
    // adds nothing to the archive.
    if (!UDIIMGGetBaseImage(image) && !UDIIMGIsDeviceN(image))
        return archive.Fail();
    return WriteChunk(archive, kImageChunk, [&] { WriteImage(archive, *image); });
}
