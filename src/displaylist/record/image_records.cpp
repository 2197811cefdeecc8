// Images of the classic display list as the writer stores them: the draw record, and the image lists of images
// and of two-colour tiles.
//
// An image is stored once, in an "imag" list of an "info" and a "data" chunk (and an "info" and a "mask" chunk for
// its mask), and its records name it by its number in the file table. A two-colour tile is stored once as a Windows
// bitmap file, with its rows as the fill holds them.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "displaylist/record/writer.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/image/handle.h"
#include "vekgfx/image/raster_record.h"
#include "vekgfx/image/run_length.h"
#include "vekgfx/image/stream.h"
#include "vekgfx/mesh/mesh.h"
#include "vekgfx/mesh/patch_mesh.h"
#include "vekplatform/color/color_archive.h"
#include "vekplatform/io/temp_file.h"
#include "vekplatform/memory/block.h"
#include "vekplatform/raster/image.h"

namespace {

using namespace budi::image_tags;
using namespace budi::mesh_tags;
using budi::kBitmapFileHeader;
using budi::kBitmapInfoHeader;

uint32_t CollectBytes(void* handle, const void* buffer, uint32_t count) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(handle);
    const auto* from = static_cast<const uint8_t*>(buffer);
    bytes->insert(bytes->end(), from, from + count);
    return count;
}

/// The bytes that the image library writes through `write`; empty when it fails.
template <class Write>
std::vector<uint8_t> Collected(Write write) {
    std::vector<uint8_t> bytes;
    UDIIMG_IOState io;
    io.handle = &bytes;
    io.write = &CollectBytes;
    if (!write(io))
        bytes.clear();
    return bytes;
}

uint32_t StoredU32(const uint8_t* bytes) {
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

/// Where the pixels of a packed bitmap start, counted from its start: after the header and the colour table.
uint32_t PixelOffsetOf(std::span<const uint8_t> bitmap) {
    const uint32_t header = StoredU32(bitmap.data());
    const uint16_t depth = static_cast<uint16_t>(bitmap[14] | bitmap[15] << 8);
    const uint32_t used = StoredU32(bitmap.data() + 32);
    const uint64_t colors = used != 0 ? used : depth <= 8 ? uint64_t{1} << depth : 0;
    return static_cast<uint32_t>(std::min<uint64_t>(header + colors * 4, bitmap.size()));
}

}  // namespace

bool CBUDIWriter::CanRecordImage(const UDIIMG* image, bool /*form16*/) {
    return image && UDIIMGGetBaseImage(image);
}

bool CBUDIWriter::ImageFitsShortForm(const UDI_IMAGE& image, const tagRECT& box) {
    if (!image.imageRect)
        return false;
    const tagRECT& frame = *image.imageRect;
    const tagRECT& crop = image.cropRect ? *image.cropRect : frame;
    const auto fits = [](int64_t value) {
        const int64_t stored = value / budi::kUnitsPerCoordinate16;
        return stored >= INT16_MIN && stored <= INT16_MAX;
    };
    const int64_t left = frame.left;
    const int64_t top = frame.top;
    const int64_t values[] = {int64_t{frame.right} - left,
                              int64_t{frame.bottom} - top,
                              crop.left - left,
                              crop.top - top,
                              crop.right - left,
                              crop.bottom - top,
                              box.left,
                              box.top,
                              box.right,
                              box.bottom};
    return std::ranges::all_of(values, fits);
}

UDI_RC CBUDIWriter::WriteImage(const UDI_IMAGE& image, const tagRECT& box) {
    if (!CanRecordImage(image.image, m_form16) || !image.imageRect)
        return UDIRC_WRITEFAILED;
    // The short form's coordinates cannot hold a placement beyond their range; nothing is written for it.
    if (m_form16 && !ImageFitsShortForm(image, box))
        return UDIRC_WRITEFAILED;
    const uint16_t number = m_tables.files.AddImageFileReference(image.image, BUDIFileEntry::kImage, BlockKey());
    if (number == budi::kNoEntry)
        return UDIRC_WRITEFAILED;
    // A spot-ink image is stored a second time with its plates, which readers that know them take instead.
    uint16_t withPlates = 0;
    if (image.image->deviceN && !m_form16) {
        withPlates = m_tables.files.AddImageFileReference(image.image, BUDIFileEntry::kImageWithPlates, BlockKey());
        if (withPlates == budi::kNoEntry)
            return UDIRC_WRITEFAILED;
    }
    const tagRECT& frame = *image.imageRect;
    const tagRECT& crop = image.cropRect ? *image.cropRect : frame;
    const MATRIX matrix = image.matrix ? *image.matrix : MATRIX{};
    // The EPS data of which the pixels are a preview goes with the image as a file of its own.
    uint16_t eps = 0;
    if (image.image->epsId != 0) {
        eps = m_tables.files.AddTempFileReference(image.image->epsId, BlockKey());
        if (eps == budi::kNoEntry)
            return UDIRC_WRITEFAILED;
    }
    const uint16_t numbers[] = {static_cast<uint16_t>(image.kind), number, eps};

    if (m_form16) {
        // The frame moves to the origin and the matrix takes its corner along, so that the placement stays the same
        // in coordinates whose range is short; the box of the drawn part goes with the frame.
        const tagRECT moved{0, 0, frame.right - frame.left, frame.bottom - frame.top};
        const tagRECT part{crop.left - frame.left, crop.top - frame.top, crop.right - frame.left,
                           crop.bottom - frame.top};
        const MATRIX placed = matrix * MATRIX{1.0, 0.0, double(frame.left), 0.0, 1.0, double(frame.top)};
        BUDI_TRY(BeginRecord(budi::BUDICMD_IMAGE));
        BUDI_TRY(WriteAttributeRefs(image.attrib, box));
        BUDI_TRY(WriteRects({&moved, 1}));
        BUDI_TRY(WriteRects({&part, 1}));
        BUDI_TRY(WriteMatrix(placed));
        BUDI_TRY(WriteShorts(numbers));
        return EndRecord();
    }

    BUDI_TRY(BeginRecord(budi::BUDICMD_IMAGE));
    BUDI_TRY(BeginTag(kTagDrawBundle));
    BUDI_TRY(WriteAttributeRefs(image.attrib, box));
    BUDI_TRY(EndTag());
    BUDI_TRY(BeginTag(kTagDrawPlacement));
    BUDI_TRY(WriteRects({&frame, 1}));
    BUDI_TRY(WriteRects({&crop, 1}));
    BUDI_TRY(WriteMatrix(matrix));
    BUDI_TRY(WriteShorts(numbers));
    BUDI_TRY(EndTag());
    // A coverage image without a lens of its own names what lies below it, as a lens does.
    const TOV_LENS* lens = SimpleLensOrNull(image.attrib);
    if (image.attrib && (!lens || lens->IsNone()) &&
        RIPGetImageType(UDIIMGGetBaseImage(image.image)) == kRasterCoverage) {
        uint16_t below = 0;
        BUDI_TRY(AddStretchBelowRecord(box, below));
        BUDI_TRY(BeginTag(kTagDrawBelow));
        BUDI_TRY(WriteShort(below));
        BUDI_TRY(EndTag());
    }
    if (withPlates != 0) {
        BUDI_TRY(BeginTag(kTagDrawPlates));
        BUDI_TRY(WriteShort(withPlates));
        BUDI_TRY(EndTag());
    }
    BUDI_TRY(BeginTag(kTagDrawOverprint));
    BUDI_TRY(WriteByte((image.image->flags & kImageOverprint) != 0 ? 1 : 0));
    BUDI_TRY(EndTag());
    BUDI_TRY(WriteTagByte());
    return EndRecord();
}

UDI_RC CBUDIWriter::WriteTwoColorBitmapFill(const TOV_MONOBMPFILL& fill) {
    const uint16_t number = fill.bitmap ? m_tables.bitmaps.AddBitmapBlock(BlockKey(), fill.bitmap) : budi::kNoEntry;
    if (number == budi::kNoEntry || number < 1)
        return UDIRC_WRITEFAILED;
    BUDI_TRY(BeginField(1));
    BUDI_TRY(WriteShort(number));
    BUDI_TRY(WriteTiling(fill.tiling));
    BUDI_TRY(WriteColorRef(fill.foreground));
    BUDI_TRY(WriteColorRef(fill.background));
    BUDI_TRY(WriteScreenRef(fill.screen));
    BUDI_TRY(EndField());
    return EndFields();
}

UDI_RC CBUDIWriter::WriteImageInfo(uint16_t kind, uint16_t compression, uint32_t dataSize, uint32_t storedSize,
                                   const UDIIMG* image) {
    BUDI_TRY(OpenChunk(budi::kChunkImageInfo));
    BUDI_TRY(BeginRecord(0, BUDIRecordForm::Bare));
    BUDI_TRY(BeginField(kTagInfoValues));
    BUDI_TRY(WriteShort(kind));
    BUDI_TRY(WriteShort(compression));
    const uint32_t sizes[] = {dataSize, storedSize};
    BUDI_TRY(WriteLongs(sizes));
    BUDI_TRY(EndField());
    if (!m_form16 && image) {
        // How the image merges with what lies below it.
        BUDI_TRY(BeginTag(kTagInfoExtra));
        BUDI_TRY(WriteShort(static_cast<uint16_t>(image->maskRop)));
        BUDI_TRY(WriteByte(image->opacity));
        BUDI_TRY(EndTag());
        // The file that the image stands for, in the narrow code page and whole.
        const auto linkKind = static_cast<uint32_t>(image->linkKind);
        const std::u16string_view path(image->linkPath.data(), std::u16string_view(image->linkPath.data()).find(u'\0'));
        if (linkKind >= 1 && linkKind <= 3 && !path.empty()) {
            const std::u16string_view name = path.substr(0, UDIIMG::kMaxPathLength);
            const std::string narrow = NarrowText(name);
            BUDI_TRY(BeginTag(kTagInfoName));
            BUDI_TRY(WriteByte(static_cast<uint8_t>(linkKind)));
            BUDI_TRY(WriteCountedString({reinterpret_cast<const uint8_t*>(narrow.data()), narrow.size()}));
            BUDI_TRY(EndTag());
            BUDI_TRY(BeginTag(kTagInfoWideName));
            BUDI_TRY(WriteByte(static_cast<uint8_t>(linkKind)));
            BUDI_TRY(WriteShort(static_cast<uint16_t>(name.size())));
            BUDI_TRY(WriteShorts({reinterpret_cast<const uint16_t*>(name.data()), name.size()}));
            BUDI_TRY(EndTag());
        }
    }
    BUDI_TRY(EndFields());
    BUDI_TRY(EndRecord());
    return PopChunk(budi::kChunkImageInfo);
}

UDI_RC CBUDIWriter::WriteFileImage(UDIIMG* image, uint32_t fileKind, const ColorSystem::ColorContext& context) {
    _RIMAGE* raster = UDIIMGGetBaseImage(image);
    const bool plates = fileKind == BUDIFileEntry::kImageWithPlates;
    if (!raster || (plates && (m_form16 || !image->deviceN)))
        return UDIRC_WRITEFAILED;
    const int mode = plates ? kImageStreamPlates : kImageStreamRaster;
    const std::vector<uint8_t> body =
        Collected([&](UDIIMG_IOState& io) { return UDII_WriteImage(&io, image, mode, context); });
    if (body.empty())
        return UDIRC_WRITEFAILED;
    const auto size = static_cast<uint32_t>(body.size() + kBitmapFileHeader);
    if (m_form16) {
        // The pixels alone, as the stream gives them: the short form keeps neither masks nor plates.
        BUDI_TRY(WriteImageInfo(budi::kImageKindComponents, static_cast<uint16_t>(RIPGetComprType(raster)), size, size,
                                nullptr));
        BUDI_TRY(OpenChunk(budi::kChunkImageData));
        BUDI_TRY(WriteBytes(body));
        return PopChunk(budi::kChunkImageData);
    }
    BUDI_TRY(WriteImageInfo(plates ? budi::kImageKindStream : budi::kImageKindComponents,
                            static_cast<uint16_t>(RIPGetComprType(raster)), size, size, image));
    BUDI_TRY(OpenChunk(budi::kChunkImageData));
    BUDI_TRY(BeginRecord(0, BUDIRecordForm::Bare));
    if (plates) {
        // The colour space of the plates, ahead of the stream that names them.
        BUDI_TRY(BeginTag(kTagImagePlates));
        BUDI_TRY(WritePlateSpace(*image->deviceN, context));
        BUDI_TRY(EndTag());
    }
    BUDI_TRY(BeginTag32(kTagImageBody));
    BUDI_TRY(WriteBytes(body));
    BUDI_TRY(EndTag32());
    BUDI_TRY(WriteTagByte());
    BUDI_TRY(EndRecord());
    BUDI_TRY(PopChunk(budi::kChunkImageData));

    const _RIMAGE* mask = UDIIMGGetMask(image);
    if (!mask)
        return UDIRC_OK;
    // A one-bit mask in one tile goes in its run-length form when that is smaller.
    vek::RasterPtr compressed;
    if (RIPGetImageType(mask) == kRasterMono && RIPIsSingleTileImage(mask) &&
        RIPGetComprType(mask) == kRasterUncompressed)
        compressed.reset(UDIIMGUTLCompressBWRIMAGE(mask));
    if (compressed)
        mask = compressed.get();
    const std::vector<uint8_t> maskBody =
        Collected([&](UDIIMG_IOState& io) { return UDII_WriteImageRecord(mask, &io); });
    if (maskBody.empty())
        return UDIRC_WRITEFAILED;
    const auto maskSize = static_cast<uint32_t>(maskBody.size() + kBitmapFileHeader);
    BUDI_TRY(WriteImageInfo(budi::kImageKindComponents, static_cast<uint16_t>(RIPGetComprType(mask)), maskSize,
                            maskSize, nullptr));
    BUDI_TRY(OpenChunk(budi::kChunkImageMask));
    BUDI_TRY(BeginRecord(0, BUDIRecordForm::Bare));
    // A short field, also for a mask above 64 KB: readers take it by its content.
    BUDI_TRY(BeginTag(kTagMaskBody));
    BUDI_TRY(WriteBytes(maskBody));
    BUDI_TRY(EndTag());
    BUDI_TRY(WriteTagByte());
    BUDI_TRY(EndRecord());
    return PopChunk(budi::kChunkImageMask);
}

UDI_RC CBUDIWriter::WriteTempFileData(TMPFILEID file) {
    const TamUtils::Stream source = file != 0 ? TMPOpenTmpFile(file) : TamUtils::Stream();
    if (!source)
        return UDIRC_WRITEFAILED;
    const uint64_t length = TMPGetTmpFileLength(file);
    if (length > UINT32_MAX - kBitmapFileHeader)
        return UDIRC_WRITEFAILED;
    const auto size = static_cast<uint32_t>(length);
    BUDI_TRY(WriteImageInfo(0, 0, size, size, nullptr));
    if (size == 0)
        return UDIRC_OK;
    BUDI_TRY(OpenChunk(budi::kChunkImageData));
    constexpr size_t kBlock = 8192;
    std::vector<uint8_t> block(kBlock);
    for (uint64_t left = size; left > 0;) {
        const size_t read = source.Read(block.data(), static_cast<size_t>(std::min<uint64_t>(left, kBlock)));
        // A file shorter than it says would leave the chunk short of its stated size.
        if (read == 0)
            return UDIRC_WRITEFAILED;
        BUDI_TRY(WriteBytes({block.data(), read}));
        left -= read;
    }
    return PopChunk(budi::kChunkImageData);
}

UDI_RC CBUDIWriter::WriteBitmapBlock(HMEM block) {
    const vek::LockedBlock bitmap(block);
    // Only a bitmap of the header that the tiles use is stored; the file could not describe another block.
    if (!bitmap || bitmap.bytes().size() < kBitmapInfoHeader || StoredU32(bitmap.bytes().data()) != kBitmapInfoHeader)
        return UDIRC_WRITEFAILED;
    const std::span<const uint8_t> bytes = bitmap.bytes();
    const auto size = static_cast<uint32_t>(kBitmapFileHeader + bytes.size());
    BUDI_TRY(WriteImageInfo(budi::kImageKindBitmap, 0, size, size, nullptr));
    BUDI_TRY(OpenChunk(budi::kChunkImageData));
    // The file header of a bitmap, before the bitmap as the fill holds it: its rows keep their padding.
    const uint32_t values[] = {size, 0, kBitmapFileHeader + PixelOffsetOf(bytes)};
    BUDI_TRY(WriteBytes(std::array<uint8_t, 2>{'B', 'M'}));
    for (const uint32_t value : values) {
        const uint8_t stored[] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                                  static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
        BUDI_TRY(WriteBytes(stored));
    }
    BUDI_TRY(WriteBytes(bytes));
    return PopChunk(budi::kChunkImageData);
}

UDI_RC CBUDIWriter::WriteMeshObject(const UDI_MESHOBJECTDATA& mesh, const tagRECT& box,
                                    const ColorSystem::ColorContext& context, bool standIns) {
    if (m_form16 || !mesh.model || mesh.count > UINT16_MAX || (mesh.count > 0 && (!mesh.points || !mesh.nodeTypes)))
        return UDIRC_WRITEFAILED;
    unsigned char* buffer = nullptr;
    const int length = WriteMesh(mesh.model, buffer, WMesh::kCurrentVersion, {&context, nullptr});
    const std::unique_ptr<unsigned char, decltype(&std::free)> owned(buffer, &std::free);
    if (length <= 0 || !buffer)
        return UDIRC_WRITEFAILED;
    BUDI_TRY(BeginRecord(budi::BUDICMD_MESHOBJECT, BUDIRecordForm::Long));
    BUDI_TRY(BeginTag(kTagMeshBundle));
    BUDI_TRY(WriteAttributeRefs(mesh.attrib, box));
    BUDI_TRY(EndTag());
    BUDI_TRY(BeginTag(kTagMeshContour));
    BUDI_TRY(WriteShort(static_cast<uint16_t>(mesh.count)));
    BUDI_TRY(WritePoints({mesh.points, mesh.count}));
    BUDI_TRY(WriteBytes({reinterpret_cast<const uint8_t*>(mesh.nodeTypes), mesh.count}));
    BUDI_TRY(EndTag());
    BUDI_TRY(BeginTag(kTagMeshBox));
    BUDI_TRY(WriteRects({&box, 1}));
    BUDI_TRY(EndTag());
    // The mesh in its own stream form; a short field, which readers take by its content.
    BUDI_TRY(BeginTag(kTagMeshBody));
    BUDI_TRY(WriteLong(static_cast<uint32_t>(length)));
    BUDI_TRY(WriteBytes({buffer, static_cast<size_t>(length)}));
    BUDI_TRY(EndTag());
    if (standIns) {
        BUDI_TRY(BeginTag(kTagMeshStandIns));
        BUDI_TRY(EndTag());
    }
    BUDI_TRY(WriteTagByte());
    return EndRecord();
}
