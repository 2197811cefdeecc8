// Reading an image from chunks, which may come in any order. The handle is put together once all have been seen.
#include <optional>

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
using TamClr::InputArchive;
using vek::RasterPtr;

namespace {

// Rebuilds rasters and whole images from nested chunks of an archive. ReadList walks the children
// of one list and leaves each to a callback, which reads or skips its content. ReadRaster does so
// for one raster and returns it finished, while ImageReader gathers plates, mask, duotone, colour
// space and links in its members and joins them in Assemble. The two entry points turn a null
// result into a failure of the archive, so that callers can test either.
Channel ChannelFrom(TamUtils::Serialization::InputArchive& archive) {
    const UDIIMG_IOState io{.handle = &archive, .read = UDII_ArchiveRead, .seek = UDII_ArchiveSeek};
    return Channel(&io);
}

/// Enters the chunk `listTag` and passes its children to `readChunk(tag, length)`. False when it is another chunk, or
/// a child fails. A header that cannot be read just ends the list, and fails the archive.
template <typename ReadChunk>
bool ReadList(InputArchive& archive, uint32_t listTag, ReadChunk readChunk) {
    uint32_t tag = 0;
    uint64_t length = 0;
    if (!archive.Read(tag, length) || tag != listTag)
        return false;
    // The next header is read from wherever the callback leaves the archive, so a callback has to
    // use up the content of its chunk.
    while (archive.Read(tag, length) && tag != TamUtils::Serialization::kEndTag) {
        if (!readChunk(tag, length))
            return false;
    }
    return true;
}

// The palette's type decides how an entry is laid out, so the palette must have been created with
// the stored type before its entries are read.
bool ReadPaletteEntry(InputArchive& archive, __RPALETTE* palette, int32_t index) {
    const RIPPaletteType type = RIPGetPaletteType(palette);
    if (type == kPaletteCMYK) {
        CMYKDATA inks{};
        return archive.Read(inks) && RIPSetPaletteEntry(palette, index, inks);
    }
    if (type == kPaletteColorSpecs) {
        CLR_COLORSPEC color;
        return color.LoadFrom(archive) && RIPSetPaletteEntry(palette, index, color);
    }
    RGBDATA rgb{};
    return archive.Read(rgb.red, rgb.green, rgb.blue) && RIPSetPaletteEntry(palette, index, rgb);
}

vek::PalettePtr ReadPalette(InputArchive& archive) {
    RIPPaletteType type{};
    int32_t count = 0;
    // When the type and count cannot be read, or no palette can be made from them, the loop is
    // skipped and null comes back.
    vek::PalettePtr palette(archive.Read(type, count) ? RIPCreatePalette(type, count) : nullptr);
    for (int32_t i = 0; palette && i < count; ++i) {
        if (!ReadPaletteEntry(archive, palette.get(), i))
            return nullptr;
    }
    return palette;
}

RasterPtr ReadPixels(InputArchive& archive, uint64_t length, const RasterDescription& stored, vek::PalettePtr palette) {
    // Multiplied in 64 bits: 60000 bytes by 40000 rows is 2.4 billion, more than an int32 holds.
    const int64_t storedBytes = int64_t{stored.bytesPerLine} * stored.height;
    // The length is unsigned and the product signed. std::cmp_less compares their values, where a
    // plain < would turn a negative product into a huge number.
    if (std::cmp_less(length, storedBytes) || !CanMakeRasterFor(stored, stored.type))
        return nullptr;
    // Cut-short rows give no raster, so the raster waits for the first of them: a few bytes that claim a huge picture
    // fail without taking the memory they claim.
    const Channel channel = ChannelFrom(archive);
    HeldRows rows(channel);
    if (storedBytes > 0 && !rows.Hold(static_cast<uint64_t>(storedBytes) / HeldRows::kShareFirst))
        return nullptr;
    RasterPtr raster = MakeRasterFor(stored, stored.type, std::move(palette), kRasterTiled);
    // Read through the held rows and not the channel, from which the first part has already been
    // taken.
    if (!raster || !ReadRows(rows.Rows(), raster.get(), stored.bitsPerPlane, stored.bytesPerLine))
        return nullptr;
    return raster;
}

// Order matters inside a raster, unlike in an image: the rows need the description, and the
// palette is handed over at the moment they are read. A palette chunk that came later would not
// reach the raster.
RasterPtr ReadRaster(InputArchive& archive) {
    std::optional<RasterDescription> description;
    vek::PalettePtr palette;
    RasterPtr raster;
    const bool complete = ReadList(archive, kRasterChunk, [&](uint32_t tag, uint64_t length) {
        switch (tag) {
            case kInfoChunk: return archive.Read(description.emplace());
            case kPaletteChunk: palette = ReadPalette(archive); return palette != nullptr;
            case kDataChunk:
                // Rows before the description cannot be laid out, and a second set of rows is
                // refused.
                if (raster || !description)
                    return false;
                raster = ReadPixels(archive, length, *description, std::move(palette));
                return raster != nullptr;
            default: return archive.SkipTag64(length);
        }
    });
    // ReadList also returns true when a header could not be read, so the archive's own state has
    // to be asked. A list without rows gives null, as the raster is still empty.
    return complete && archive.IsOK() ? std::move(raster) : nullptr;
}

// Members whose chunk does not occur keep their defaults, such as full opacity and no link. An
// object is good for one Read, because assembling moves the plates out and gives the temporary
// file away.
class ImageReader {
public:
    explicit ImageReader(InputArchive& archive) : m_archive(archive) {}

    ImagePtr Read() {
        const auto readChunk = [this](uint32_t tag, uint64_t length) { return ReadChunk(tag, length); };
        return ReadList(m_archive, kImageChunk, readChunk) ? Assemble() : nullptr;
    }

private:
    bool ReadChunk(uint32_t tag, uint64_t length) {
        switch (tag) {
            case kInfoChunk: return m_archive.Read(m_overprint, m_maskRop, m_opacity);
            case kDataChunk: return ReadPlates();
            case kMaskChunk: return ReadMask();
            case kDuotoneChunk: return ReadDuotone();
            case kColorSpaceChunk: return m_space.emplace().LoadFrom(m_archive);
            case kEpsDataChunk: return ReadEpsData(length);
            case kOpiLinkChunk: return ReadLink(ImageLink::Opi);
            case kExternalLinkChunk: return ReadLink(ImageLink::External);
            case kEpsLinkChunk: return ReadLink(ImageLink::Eps);
            // An unknown tag is passed over by its length and does not fail the image.
            default: return m_archive.SkipTag64(length);
        }
    }

    bool ReadPlates() {
        for (auto left = m_archive.ReadValue<uint32_t>(); left > 0; --left) {
            // The limit is tested before each raster, so an excessive count ends here and not in
            // an endless list. A second plate chunk adds to the same plates and shares the limit.
            if (m_plates.size() >= WClrColorSpaceDeviceN::kMaxPlates || !m_plates.emplace_back(ReadRaster(m_archive)))
                return false;
        }
        return m_archive.IsOK();
    }

    bool ReadMask() {
        m_mask = ReadRaster(m_archive);
        return m_mask != nullptr;
    }

    bool ReadDuotone() {
        m_duotone = std::make_unique<DUOTONEIUI>();
        m_duotone->inkCount = m_archive.ReadValue<uint8_t>();
        // The count is checked before the table and inks are loaded, as their number depends on
        // it.
        return IsInkCount(m_duotone->inkCount) &&
               m_archive.Read(m_duotone->useOverprintColors, m_duotone->showAllCurves) &&
               LoadTableAndInks(m_archive, *m_duotone);
    }

    bool ReadEpsData(uint64_t length) {
        TMPFILEID id = 0;
        const TamUtils::Stream file = TMPCreateTmpFile(id);
        // The id gets its owner before the copy starts, so a copy that fails does not leave the
        // file behind.
        m_epsFile = vek::ScopedTempFile(id);
        return file && ChannelFrom(m_archive).ReadInto(file, length);
    }

    bool ReadLink(ImageLink kind) {
        // Kind and path are replaced together, so of several link chunks the last one counts.
        m_linkKind = kind;
        return m_archive.ReadUTF16(m_path.data(), m_path.size());
    }

    ImagePtr MakeHandle() {
        // With a colour space the plates are its inks and may be several; without one there must
        // be exactly one plate.
        if (m_space)
            return MakeStoredSpotImage(*m_space, std::move(m_plates));
        return m_plates.size() == 1 ? MakeImage(std::move(m_plates.front())) : nullptr;
    }

    ImagePtr Assemble() {
        // A handle that could not be made goes through WithMask as null and is caught by the test
        // that follows.
        ImagePtr image = WithMask(MakeHandle(), m_mask.get());
        if (!image || (m_duotone && !UDIIMGSetDuotoneInfo(image.get(), m_duotone.get(), m_archive.GetColorContext())))
            return nullptr;
        UDIIMGSetOverprint(image.get(), m_overprint != 0);
        image->maskRop = m_maskRop;
        image->opacity = static_cast<uint8_t>(m_opacity);
        // From here on the image answers for the temporary file. On an earlier return it is still
        // the member that does.
        UDIIMGSetEPSID(image.get(), m_epsFile.Release());
        // A link chunk with an empty path leaves the image unlinked, whatever its kind.
        if (!vek::TextIn(m_path).empty()) {
            image->linkKind = m_linkKind;
            image->linkPath = m_path;
        }
        return image;
    }

    InputArchive& m_archive;
    uint32_t m_overprint = 0;
    RIPROP m_maskRop = 0;
    uint32_t m_opacity = UDIIMG::kOpaque;
    Plates m_plates;
    RasterPtr m_mask;
    std::unique_ptr<DUOTONEIUI> m_duotone;
    std::optional<WClrColorSpaceDeviceN> m_space;
    vek::ScopedTempFile m_epsFile;
    ImageLink m_linkKind = ImageLink::None;
    decltype(UDIIMG::linkPath) m_path{};
};

}  // namespace

bool UDIIMGReadRasterChunk(_RIMAGE** result, InputArchive& archive) {
    // The caller owns the raster. Without a place to put it nothing is read, and the archive is
    // failed below.
    if (result)
        *result = HandOut([&] { return ReadRaster(archive); });
    return archive.Check(result && *result);
}

bool UDIIMGReadFromArchive(UDIIMG*& image, InputArchive& archive) {
    image = HandOut([&] { return ImageReader(archive).Read(); });
    return archive.Check(image != nullptr);
}
