// Reading a whole image from a stream. The parts are read one after the other; the header's offsets are not followed.
#include "image/stored/rasters.h"
#include "image/stored/stream_format.h"
#include "vekgfx/image/attributes.h"
#include "vekgfx/image/stream.h"
#include "vekplatform/color/duotone.h"
#include "vekplatform/io/byte_reader.h"
#include "vekplatform/io/temp_file.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/text/encoding.h"

using namespace VekGfx::image;
using ColorSystem::ColorContext;
using vek::RasterPtr;

namespace {

// Rebuilds an image from a channel in one forward pass. ReadImage makes an ImageReader for a
// single call of Read, which settles the form, then takes name, inks, rasters, mask and EPS data
// in that order, as each part begins where the one before it ended. Header, path, duotone and
// plates are kept in members on the way and steer the later steps; a bare raster record passes
// through the same steps with a header of zeros. A colour space from the caller takes the place of
// the plates described in the stream.
class ImageReader {
public:
    ImageReader(const Channel& channel, const ColorContext& context, const WClrColorSpaceDeviceN* space,
                bool* shortRead)
        : m_channel(channel), m_context(context), m_shortRead(shortRead) {
        if (space)
            m_plates = StoredPlates::InOrderOf(*space);
    }

    /// `magic` comes in as the form to expect, or 0, and leaves as the one found.
    ImagePtr Read(uint16_t& magic) {
        if (!FindForm(magic))
            return nullptr;
        if (magic == kBitmapFileMagic)
            return ReadBitmapFile(m_channel);
        if (magic != kImageStreamMagic && magic != kRasterRecordMagic)
            return nullptr;

        ImagePtr image = ReadName() && ReadInks() ? ReadPicture() : nullptr;
        if (!image)
            return nullptr;
        ApplyAttributes(*image);
        if (m_header.maskOffset != 0)
            image = ReadMask(std::move(image));
        if (!image || !ReadEpsData(*image))
            return nullptr;
        ApplyLink(*image);
        return image;
    }

private:
    bool Has(uint16_t flag) const { return (m_header.flags & flag) != 0; }

    /// Consumes the header of a whole image, and nothing of any other form.
    bool FindForm(uint16_t& magic) {
        uint32_t start = 0;
        if (!m_channel.GetPosition(start))
            return false;
        // A bitmap or raster record named by the caller is left untouched here, since its own
        // reader wants it from the first byte.
        if (magic != 0 && magic != kImageStreamMagic)
            return true;
        UDII_ImageHdr header;
        if (!m_channel.ReadField(header) || (magic != 0 && header.magic != magic))
            return false;
        magic = header.magic;
        // The 32 bytes were read only to see the magic, so any other form starts over from where
        // it began.
        if (magic != kImageStreamMagic)
            return m_channel.SetPosition(start);
        m_header = header;
        return true;
    }

    bool ReadName() {
        Bytes field;
        if (!m_channel.ReadBlock(field, m_header.nameLength))
            return false;
        vek::ByteReader reader(field);
        // The writer puts a zero byte in front of an external path and one behind each path, and
        // nameLength counts both.
        if (ImageLink{m_header.linkKind} == ImageLink::External)
            reader.Skip(1);
        m_path = TamUtils::DataEncoding::AnsiDecode(reader.FixedText(reader.remaining()));
        return true;
    }

    bool ReadInks() {
        // A duotone that fails to load does not end the read by itself: the image goes without it.
        if (Has(kHasArchivedDuotone))
            m_duotone = ReadArchivedDuotone(m_channel, m_context);
        else if (Has(kHasFixedDuotone))
            m_duotone = ReadFixedDuotone(m_channel);
        if (Has(kHasColorSpace) && !ReadColorSpace(m_channel, m_context, m_plates))
            return false;
        // This comes after the colour space; if that has filled the plates, the table is only
        // passed over.
        return !Has(kHasPlateTable) || ReadPlateTable(m_channel, m_context, m_plates);
    }

    RasterPtr ReadRaster() const { return ReadRecord(m_channel, &m_header, m_shortRead); }

    ImagePtr ReadPicture() const {
        if (!m_plates)
            return MakeImage(ReadRaster());
        Plates rasters(m_plates->plateOfRecord.size());
        for (const int plate : m_plates->plateOfRecord) {
            // Records need not come in plate order: with plateOfRecord {0, 2, 1} the second record
            // goes to slot 2. The list holds each index once, so no slot is left empty.
            rasters[plate] = ReadRaster();
            if (!rasters[plate])
                return nullptr;
            // The writer stores ink rasters as grey, so a spot plate gets its type back here.
            if (m_plates->space.GetColorPlates()[plate].type == DeviceN_Plate_Type::Spot)
                RIPSetImageType(rasters[plate].get(), kRasterInk, true);
        }
        return MakeStoredSpotImage(m_plates->space, std::move(rasters));
    }

    void ApplyAttributes(UDIIMG& image) const {
        UDIIMGSetOverprint(&image, Has(kOverprints));
        // Version 0 means that the header says nothing of these two, and its zeros must not
        // replace the values that the image has.
        if (m_header.version != 0) {
            image.maskRop = static_cast<RIPROP>(m_header.maskRop);
            image.opacity = m_header.opacity;
        }
        if (m_duotone && !image.deviceN)
            UDIIMGSetDuotoneInfo(&image, m_duotone.get(), m_context);
    }

    ImagePtr ReadMask(ImagePtr image) const {
        // maskOffset only told that there is a mask. Its record follows that of the last plate,
        // and a mask that cannot be read costs the whole image.
        const RasterPtr mask = ReadRaster();
        return mask ? WithMask(std::move(image), mask.get()) : nullptr;
    }

    bool ReadEpsData(UDIIMG& image) const {
        // Only the difference counts: a total of 5000 and an offset of 4200 mean that 800 bytes
        // follow. An offset of 0, or one equal to the total, means none.
        if (m_header.linkedDataOffset == 0 || m_header.linkedDataOffset == m_header.totalSize)
            return true;
        if (m_header.linkedDataOffset > m_header.totalSize)
            return false;
        TMPFILEID id = 0;
        const TamUtils::Stream file = TMPCreateTmpFile(id);
        vek::ScopedTempFile owner(id);
        return file && m_channel.ReadInto(file, m_header.totalSize - m_header.linkedDataOffset) &&
               UDIIMGSetEPSID(&image, owner.Release());
    }

    void ApplyLink(UDIIMG& image) const {
        if (m_header.nameLength == 0)
            return;
        const auto length = static_cast<int32_t>(m_path.size());
        switch (ImageLink{m_header.linkKind}) {
            case ImageLink::External: UDIIMGSetExternalPath(&image, m_path.c_str(), length); break;
            case ImageLink::Eps: UDIIMGSetEPSPath(&image, m_path.c_str(), length); break;
            default: UDIIMGSetOPIPath(&image, m_path.c_str(), length); break;
        }
    }

    const Channel& m_channel;
    const ColorContext& m_context;
    bool* m_shortRead;
    UDII_ImageHdr m_header;  ///< All zero around a bare raster record.
    std::u16string m_path;
    std::unique_ptr<DUOTONEIUI> m_duotone;
    std::optional<StoredPlates> m_plates;
};

UDIIMG* ReadImage(const Channel& channel, uint16_t* magic, const ColorContext& context, WClrColorSpaceDeviceN* space,
                  bool* shortRead) {
    // The space is ours whatever the outcome, so a failed read releases it too.
    std::unique_ptr<WClrColorSpaceDeviceN> taken(space);
    uint16_t form = magic ? *magic : 0;
    // The reader works on a copy of the space, so `taken` can still go into the image below.
    UDIIMG* image = HandOut([&] { return ImageReader(channel, context, space, shortRead).Read(form); });
    if (!image)
        return nullptr;
    // Reached on success only: after a failure the caller's value is unchanged.
    if (magic)
        *magic = form;
    // If the image has no plates, `taken` frees the space on return, and the caller's pointer to
    // it is dead.
    if (taken && image->deviceN)
        image->deviceN = std::move(taken);  // The same plates, at the address that the caller knows.
    return image;
}

}  // namespace

UDIIMG* UDII_ReadImage(UDIIMG_IOState* io, uint16_t* magic, const ColorContext& context, WClrColorSpaceDeviceN* space,
                       bool* shortRead) {
    return ReadImage(Channel(io), magic, context, space, shortRead);
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): the interface takes the stream by value
UDIIMG* UDII_ReadImage(TamUtils::Stream stream, uint16_t* magic, const ColorContext& context,
                       WClrColorSpaceDeviceN* space, bool* shortRead) {
    return ReadImage(Channel(stream), magic, context, space, shortRead);
}
