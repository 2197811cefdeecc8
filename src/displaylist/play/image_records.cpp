// Images of the classic display list: the "info" record of an image list, and the bitmap tiles of two-colour fills.
//
// An image is stored once, as an "imag" list of an "info" chunk and a "data" chunk, and records name it by number.
// A two-colour tile is a Windows bitmap file in its "data" chunk; the player keeps the bitmap without the file
// header, in the packed form that two-colour fills hold, and lends it to every fill that names it.
#include <algorithm>
#include <cstring>
#include <limits>

#include "displaylist/classic/xref_tables.h"
#include "displaylist/play/reader.h"
#include "vekgfx/image/attributes.h"
#include "vekgfx/image/create.h"
#include "vekgfx/image/raster_record.h"
#include "vekgfx/image/stream.h"
#include "vekplatform/color/color_archive.h"
#include "vekplatform/color/device_n.h"
#include "vekplatform/io/base_io.h"
#include "vekplatform/io/temp_file.h"
#include "vekplatform/raster/types.h"
#include "vekplatform/text/encoding.h"

namespace {

using budi::StoredU16;
using budi::StoredU32;

using namespace budi::image_tags;
using budi::kBitmapFileHeader;
using budi::kBitmapInfoHeader;

constexpr uint32_t kUncompressed = 0;

/// Whether a packed bitmap of `size` bytes holds the header, the colour table and the rows that it declares.
/// One-bit rows are padded to 16 bits, the rows of other depths to 32.
bool CoversItsRows(const uint8_t* bitmap, size_t size) {
    // The fields read below reach up to byte 35 of the bitmap, so the length is checked before any
    // of them is touched. An empty block also ends here.
    if (size < kBitmapInfoHeader)
        return false;
    const uint32_t headerSize = StoredU32(bitmap);
    const auto width = static_cast<int32_t>(StoredU32(bitmap + 4));
    const auto height = static_cast<int32_t>(StoredU32(bitmap + 8));
    const uint16_t depth = StoredU16(bitmap + 14);
    const uint32_t compression = StoredU32(bitmap + 16);
    const uint32_t colorsUsed = StoredU32(bitmap + 32);
    // A negative height passes, because Windows bitmaps use it for rows stored from the top down;
    // a height of zero or a width below one does not. The header may state a size above the
    // minimum, but not one beyond the block.
    if (headerSize < kBitmapInfoHeader || headerSize > size || width <= 0 || height == 0 || depth == 0 || depth > 32)
        return false;
    // A stated colour count wins at any depth. When it is zero, the table is full for depths up to
    // 8 and absent above that: depth 4 gives 16 entries of 4 bytes, 64 in all, and depth 24 gives
    // none.
    const uint64_t colors = colorsUsed != 0 ? colorsUsed : depth <= 8 ? uint64_t{1} << depth : 0;
    uint64_t needed = uint64_t{headerSize} + colors * 4;
    // Only uncompressed rows have a length that follows from width and depth. For other
    // compressions just the header and the colour table are counted.
    if (compression == kUncompressed) {
        const uint64_t padBits = depth == 1 ? 16 : 32;
        // Rounds the bits of a row up to whole padding units, then turns the units into bytes. A
        // one-bit row of 17 pixels takes (17 + 15) / 16 = 2 units of 2 bytes, so 4 bytes; an 8-bit
        // row of 5 pixels takes (40 + 31) / 32 = 2 units of 4 bytes, so 8.
        const uint64_t rowBytes = (uint64_t(width) * depth + padBits - 1) / padBits * (padBits / 8);
        // The height is widened before its sign is dropped, since the lowest 32-bit value has no
        // positive counterpart in 32 bits. A one-bit tile of 8 by 8 with a 40-byte header needs 40
        // + 8 + 2 * 8 = 64 bytes.
        needed += rowBytes * static_cast<uint64_t>(std::abs(int64_t{height}));
    }
    // Bytes left over after the last row are accepted; only a shortage fails.
    return needed <= size;
}

}  // namespace

// Fills `info` from the "info" chunk that comes next in the input. Fields whose tags do not occur
// keep the values the caller passed in, so callers hand over a fresh record. Every failure is
// reported as an I/O error, and fields read before it stay changed.
UDI_RC CBUDIReader::ReadImageInfo(BUDIImageInfo& info) {
    if (m_input.EnterChunk(budi::kChunkImageInfo, -1) != UDIRC_OK)
        return UDIRC_IOERROR;
    // The untagged form holds just these four fields, in this order, and the first failed read
    // stops the rest.
    const auto values = [&] {
        return m_input.ReadU16(info.kind) == UDIRC_OK && m_input.ReadU16(info.compression) == UDIRC_OK &&
                       m_input.ReadU32(info.dataSize) == UDIRC_OK && m_input.ReadU32(info.secondSize) == UDIRC_OK
                   ? UDIRC_OK
                   : UDIRC_IOERROR;
    };
    UDI_RC result = UDIRC_OK;
    if (!IsTagged()) {
        result = values();
    } else {
        result = ReadTags([&](uint8_t id) {
            switch (id) {
                case kTagInfoValues: {
                    // Kind, compression and the two sizes, as stored.
                    uint8_t block[12];
                    if (!m_input.Read(block, sizeof(block)))
                        return TagResult::kFailed;
                    info.kind = StoredU16(block);
                    info.compression = StoredU16(block + 2);
                    info.dataSize = StoredU32(block + 4);
                    info.secondSize = StoredU32(block + 8);
                    return TagResult::kRead;
                }
                case kTagInfoExtra: {
                    uint8_t block[3];
                    if (!m_input.Read(block, sizeof(block)))
                        return TagResult::kFailed;
                    // The first two bytes are a signed number, so a stored 0xFFFF becomes -1. The
                    // third byte is the flag.
                    info.value = static_cast<int16_t>(StoredU16(block));
                    info.flag = block[2];
                    return TagResult::kRead;
                }
                case kTagInfoName: {
                    std::u16string name;
                    if (m_input.ReadU8(info.nameKind) != UDIRC_OK || ReadNarrowText(name) != UDIRC_OK)
                        return TagResult::kFailed;
                    info.name = std::move(name);
                    return TagResult::kRead;
                }
                case kTagInfoWideName: {
                    uint8_t unused = 0;
                    uint16_t count = 0;
                    // The count comes from the file, so the input is asked whether that many
                    // 16-bit units can be read before a string of that length is allocated.
                    if (m_input.ReadU8(unused) != UDIRC_OK || m_input.ReadU16(count) != UDIRC_OK || !CanRead(count, 2))
                        return TagResult::kFailed;
                    std::u16string name(count, u'\0');
                    if (m_input.ReadShorts(name.data(), count) != UDIRC_OK)
                        return TagResult::kFailed;
                    // The name ends at its first null character: five units holding "ab", a null
                    // and two more units give "ab". Without a null the search returns npos and the
                    // whole string is kept.
                    info.name = name.substr(0, name.find(u'\0'));
                    return TagResult::kRead;
                }
                default: return TagResult::kUnknown;
            }
        });
    }
    // The chunk is left even when its content failed to read, so that entering and leaving stay
    // paired. Either failure makes the whole read fail.
    const UDI_RC left = m_input.LeaveChunk(budi::kChunkImageInfo);
    return result == UDIRC_OK && left == UDIRC_OK ? UDIRC_OK : UDIRC_IOERROR;
}

// Reads the content of an entered "data" chunk as a bitmap file and hands back the part after the
// file header. `block` is assigned only at the very end, so it is unchanged on failure.
UDI_RC CBUDIReader::ReadBitmapBody(vek::OwnedBlock& block) {
    uint8_t fileHeader[kBitmapFileHeader];
    const int64_t position = m_input.GetPosition();
    const int64_t end = m_input.GetChunkEnd();
    // The chunk must have room for the whole file header before it is read. This also keeps the
    // subtraction below from going negative; a chunk that ends right after the header gives size
    // 0, which the row check then refuses.
    if (position < 0 || end < position + int64_t{kBitmapFileHeader} || !m_input.Read(fileHeader, sizeof(fileHeader)) ||
        fileHeader[0] != 'B' || fileHeader[1] != 'M')
        return UDIRC_BADIMAGEBODY;
    // The size that the info record gives is not trusted: the bitmap is what the chunk holds after the file header.
    // The chunk's size comes from the file too: allocate only for bytes that the file really holds.
    const auto size = static_cast<uint64_t>(end - position - int64_t{kBitmapFileHeader});
    if (!m_input.CanRead(size))
        return UDIRC_BADIMAGEBODY;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!m_input.Read(bytes.data(), bytes.size()) || !CoversItsRows(bytes.data(), bytes.size()))
        return UDIRC_BADIMAGEBODY;
    vek::OwnedBlock made = vek::OwnedBlock::CopyOf(bytes);
    if (!made)
        return UDIRC_BADIMAGEBODY;
    block = std::move(made);
    return UDIRC_OK;
}

// Returns the packed bitmap for a table number, reading it on first use and keeping it in the
// table entry. The result is a borrowed handle that the entry owns, or null when the number has no
// entry or its bitmap cannot be read. Apart from the cached case, the input is put back where it
// stood, because callers are in the middle of a record.
HMEM CBUDIReader::LoadBitmap(uint16_t number) {
    BUDIMemEntry* entry = m_tables.bitmaps.GetNumbered(number);
    if (!entry)
        return nullptr;
    if (entry->block)
        return entry->block.get();
    const int64_t position = m_input.GetPosition();
    const size_t depth = m_input.GetChunkDepth();
    // A number that failed once is refused at once, so many fills naming the same bad bitmap do
    // not parse it again.
    if (position < 0 || m_unreadableBitmaps.contains(number))
        return nullptr;
    if (entry->storedValue == budi::kNoOffset || m_input.EnterImageList(entry->storedValue) != UDIRC_OK) {
        m_unreadableBitmaps.insert(number);
        m_input.SeekTo(position);
        return nullptr;
    }
    BUDIImageInfo info;
    vek::OwnedBlock block;
    if (ReadImageInfo(info) == UDIRC_OK && info.kind == budi::kImageKindBitmap &&
        m_input.EnterChunk(budi::kChunkImageData, -1) == UDIRC_OK) {
        if (ReadBitmapBody(block) != UDIRC_OK)
            block = {};
        m_input.LeaveChunk(budi::kChunkImageData);
    }
    // Closes whatever was opened since entry, however far the reading got, so the caller's chunk
    // is again the innermost one. The seek comes after this, because it restores a position inside
    // that chunk.
    while (m_input.GetChunkDepth() > depth)
        m_input.LeaveChunk(budi::kChunkImage);
    m_input.SeekTo(position);
    if (!block) {
        m_unreadableBitmaps.insert(number);
        return nullptr;
    }
    entry->block = std::move(block);
    return entry->block.get();
}

// Reads a two-colour fill: the tile number, then tiling, both colours and the screen. The tagged
// form wraps the same sequence in tag 1, so one lambda serves both.
UDI_RC CBUDIReader::ReadBitmapFill(TOV_MONOBMPFILL& fill) {
    const auto read = [&] {
        uint16_t number = 0;
        if (m_input.ReadU16(number) != UDIRC_OK)
            return UDIRC_IOERROR;
        // The table lends the tile: the fill never owns it.
        fill.bitmap = LoadBitmap(number);
        fill.ownsBitmap = false;
        // A tile that cannot be loaded fails the fill before the rest is read. The order of these
        // calls is the stored order.
        if (!fill.bitmap || ReadTiling(fill.tiling) != UDIRC_OK || ReadColorRef(fill.foreground) != UDIRC_OK ||
            ReadColorRef(fill.background) != UDIRC_OK || ReadScreenRef(fill.screen) != UDIRC_OK)
            return UDIRC_IOERROR;
        return UDIRC_OK;
    };
    if (!IsTagged())
        return read();
    return ReadTags([&](uint8_t id) { return id == 1 ? FromResult(read()) : TagResult::kUnknown; });
}

namespace {

// Stored link kinds run from 1 to this number; other values leave the image without a link.
constexpr size_t kLinkKinds = 3;

// Read callback for the image library. It reports all of the requested bytes or none: a request
// for 100 bytes that the input cannot fill returns 0, not a partial count.
uint32_t InputRead(void* handle, void* buffer, uint32_t count) {
    return static_cast<CBUDIInput*>(handle)->Read(buffer, count) ? count : 0;
}

// Seek callback for the image library. Only offsets from the start or from the current position
// are served; any other origin leaves `position` at -1 and reports failure.
int32_t InputSeek(void* handle, int32_t offset, TamUtils::SeekOrigin origin) {
    auto* input = static_cast<CBUDIInput*>(handle);
    int64_t position = -1;
    if (origin == TamUtils::SeekOrigin::Begin)
        position = input->Seek(offset, 0);
    else if (origin == TamUtils::SeekOrigin::Current)
        position = input->Seek(offset, 1);
    return position < 0 ? UDIIMG_IOState::kSeekFailed : static_cast<int32_t>(position);
}

}  // namespace

// Binds the two callbacks to this reader's input. The handle points at a member, so the returned
// state must not be used after the reader is gone, and the library's reads move the same position
// as the reader's own.
UDIIMG_IOState CBUDIReader::ImageIO() {
    UDIIMG_IOState io;
    io.handle = &m_input;
    io.read = &InputRead;
    io.seek = &InputSeek;
    return io;
}

// Reads one image from an entered image list: the "info" chunk, the "data" chunk and, in the
// tagged form, an optional mask. The input must stand at the "info" chunk. On failure `image` is
// empty, even if the main picture had already been decoded.
UDI_RC CBUDIReader::ReadImage(udi::ImagePtr& image) {
    image.reset();
    BUDIImageInfo info;
    const bool wide = IsTagged();
    // The stream kind is accepted only in the tagged form; the component kind is accepted in both.
    // The mask's info record is held to the same test.
    const auto acceptedKind = [&](uint16_t kind) {
        return kind == budi::kImageKindComponents || (wide && kind == budi::kImageKindStream);
    };
    if (ReadImageInfo(info) != UDIRC_OK || info.dataSize == 0 || !acceptedKind(info.kind) ||
        m_input.EnterChunk(budi::kChunkImageData, -1) != UDIRC_OK)
        return UDIRC_IOERROR;
    UDIIMG_IOState io = ImageIO();
    bool shortRead = false;
    UDI_RC result = UDIRC_OK;
    if (!wide) {
        image.reset(static_cast<UDIIMG*>(UDII_ReadUDIImageComponents(&io, false, nullptr, &shortRead)));
    } else {
        // Holds the plates' colour space between its tag and the body tag. It is used only if it
        // comes before a body of the stream kind; in other cases it is destroyed at the end of
        // this block.
        std::unique_ptr<WClrColorSpaceDeviceN> plates;
        result = ReadTags([&](uint8_t id) {
            const int64_t tagStart = GetTagStart();
            if (id == kTagImageBody) {
                // The size of this tag has 32 bits: the two bytes read so far are its low half.
                uint32_t size = 0;
                // Steps back over the 16-bit size already consumed and reads it again as 32 bits.
                // The full size counts from the start of the tag, as the seek after decoding
                // shows.
                if (m_input.Seek(-2, 1) < 0 || m_input.ReadU32(size) != UDIRC_OK || size < 7)
                    return TagResult::kFailed;
                if (info.kind == budi::kImageKindComponents) {
                    image.reset(static_cast<UDIIMG*>(UDII_ReadUDIImageComponents(&io, false, nullptr, &shortRead)));
                } else {
                    uint16_t magic = kImageStreamMagic;
                    const ColorSystem::ColorContext context =
                        ColorSystem::ColorContext::GetApplicationDefaultColorContext();
                    // The reader takes the plates' space, also when it fails.
                    image.reset(UDII_ReadImage(&io, &magic, context, plates.release(), &shortRead));
                }
                // Moves to the end of the tag however many bytes the decoder took: a tag at 1000
                // with size 70000 continues at 71000. The 16-bit tag size could not express that.
                return image && m_input.SeekTo(tagStart + size) ? TagResult::kRead : TagResult::kFailed;
            }
            if (id != kTagImagePlates)
                return TagResult::kUnknown;
            // The end is worked out before the archive reads from the stream, and the input is set
            // to it afterwards, so the next tag is found regardless of how much the archive
            // consumed.
            const int64_t tagEnd = tagStart + GetTagSize();
            TamUtils::Serialization::StreamIO stream(m_input.GetStream());
            TamClr::InputArchive archive(stream);
            auto space = std::make_unique<WClrColorSpaceDeviceN>();
            // The image cannot be drawn in plates that do not load.
            if (!archive.BeginNullTag() || !space->LoadFrom(archive))
                return TagResult::kFailed;
            plates = std::move(space);
            return GetTagSize() >= budi::kShortTagHeader && m_input.SeekTo(tagEnd) ? TagResult::kRead
                                                                                   : TagResult::kFailed;
        });
    }
    const UDI_RC left = m_input.LeaveChunk(budi::kChunkImageData);
    if (result != UDIRC_OK || left != UDIRC_OK || !image) {
        image.reset();
        return UDIRC_IOERROR;
    }
    // The untagged form ends here: it carries no mask operation, opacity or link, and no mask is
    // looked for.
    if (!wide)
        return UDIRC_OK;
    image->maskRop = static_cast<RIPROP>(info.value);
    image->opacity = info.flag;
    if (info.nameKind >= 1 && info.nameKind <= kLinkKinds && !info.name.empty()) {
        image->linkPath.fill(u'\0');
        // A name longer than the path limit is cut to it. The path was filled with nulls just
        // before, so nothing of an earlier link remains behind a shorter name.
        std::copy_n(info.name.begin(), std::min(info.name.size(), UDIIMG::kMaxPathLength), image->linkPath.begin());
        image->linkKind = static_cast<ImageLink>(info.nameKind);
    }
    // A mask follows in an "info" and a "mask" chunk of its own; anything else is the next part of the file.
    const int64_t position = m_input.GetPosition();
    BUDIImageInfo maskInfo;
    // Failing to read a second info record means only that the image has no mask. The position
    // goes back so that the caller sees the next part from its start.
    if (ReadImageInfo(maskInfo) != UDIRC_OK)
        return m_input.SeekTo(position) ? UDIRC_OK : UDIRC_IOERROR;
    // Here an info record was read, so a zero size or an unaccepted kind counts as damage and
    // discards the image as well.
    if (maskInfo.dataSize == 0 || !acceptedKind(maskInfo.kind)) {
        image.reset();
        return UDIRC_IOERROR;
    }
    // An info record with no "mask" chunk after it belongs to something else. Going back to before
    // that record leaves it for whoever reads next.
    if (m_input.EnterChunk(budi::kChunkImageMask, -1) != UDIRC_OK)
        return m_input.SeekTo(position) ? UDIRC_OK : UDIRC_IOERROR;
    result = ReadTags([&](uint8_t id) {
        if (id != kTagMaskBody)
            return TagResult::kUnknown;
        // The mask goes through the same component reader as the picture, with its second argument
        // true instead of false.
        const vek::RasterPtr mask(static_cast<_RIMAGE*>(UDII_ReadUDIImageComponents(&io, true, nullptr, &shortRead)));
        _RIMAGE* previous = nullptr;
        if (!mask || !UDIIMGSetMaskFromHPEXIMG(image.get(), mask.get(), &previous))
            return TagResult::kFailed;
        // Takes over the mask that the image held before, if there was one, so it is released
        // here. This also covers a second mask tag in the same chunk, which replaces the first.
        const vek::RasterPtr dropped(previous);
        return TagResult::kRead;
    });
    const UDI_RC maskLeft = m_input.LeaveChunk(budi::kChunkImageMask);
    if (result != UDIRC_OK || maskLeft != UDIRC_OK) {
        image.reset();
        return UDIRC_IOERROR;
    }
    return UDIRC_OK;
}

// Gives the caller its own handle to a numbered image, decoding it on first use only. Number 0
// means no image: it succeeds and leaves `image` empty, so callers that need one must check. Chunk
// depth and position are restored after a decode, as in LoadBitmap.
UDI_RC CBUDIReader::LoadImage(uint16_t number, udi::ImagePtr& image) {
    image.reset();
    if (number == 0)
        return UDIRC_OK;
    BUDIFileEntry* entry = m_tables.files.GetNumbered(number);
    if (!entry)
        return UDIRC_IOERROR;
    if (entry->image) {
        // Each loan adds a handle and raises the use count; the entry's own handle stays in the
        // table.
        image.reset(UDIIMGDuplicateHandle(entry->image.get()));
        ++entry->useCount;
        return UDIRC_OK;
    }
    const int64_t position = m_input.GetPosition();
    const size_t depth = m_input.GetChunkDepth();
    if (position < 0 || m_unreadableImages.contains(number))
        return UDIRC_IOERROR;
    if (entry->storedValue == budi::kNoOffset || m_input.EnterImageList(entry->storedValue) != UDIRC_OK) {
        m_unreadableImages.insert(number);
        m_input.SeekTo(position);
        return UDIRC_IOERROR;
    }
    const int64_t inside = m_input.GetPosition();
    BUDIImageInfo info;
    udi::ImagePtr read;
    // The info record is read here only to learn the kind. The input then returns to the start of
    // the list, because ReadImage and ReadDIBImage both read that record themselves.
    UDI_RC result = ReadImageInfo(info) == UDIRC_OK && m_input.SeekTo(inside) ? UDIRC_OK : UDIRC_IOERROR;
    if (result == UDIRC_OK) {
        // Bitmaps are images only in the untagged form; a tagged list that holds one ends in the
        // error branch.
        if (!IsTagged() && info.kind == budi::kImageKindBitmap)
            result = ReadDIBImage(read);
        else if (info.kind == budi::kImageKindComponents || (IsTagged() && info.kind == budi::kImageKindStream))
            result = ReadImage(read);
        else
            result = UDIRC_IOERROR;
    }
    while (m_input.GetChunkDepth() > depth)
        m_input.LeaveChunk(budi::kChunkImage);
    m_input.SeekTo(position);
    if (result != UDIRC_OK || !read) {
        m_unreadableImages.insert(number);
        return UDIRC_IOERROR;
    }
    // The table keeps a reference until the player goes; the record gets one of its own.
    entry->image = std::move(read);
    image.reset(UDIIMGDuplicateHandle(entry->image.get()));
    ++entry->useCount;
    return UDIRC_OK;
}

// Copies the raw "data" chunk of a numbered list into a temporary file and returns its id. Nothing
// is decoded and the kind is not checked. The table entry owns the file and lends the same id to
// later callers; number 0 succeeds with id 0.
UDI_RC CBUDIReader::LoadImageFile(uint16_t number, TMPFILEID& id) {
    // Marks a temporary file whose content came out of a display list.
    constexpr uint32_t kTagFromDisplayList = 0x40;
    id = 0;
    if (number == 0)
        return UDIRC_OK;
    BUDIFileEntry* entry = m_tables.files.GetNumbered(number);
    if (!entry)
        return UDIRC_IOERROR;
    if (entry->duplicate.id() != 0) {
        id = entry->duplicate.id();
        return UDIRC_OK;
    }
    const int64_t position = m_input.GetPosition();
    const size_t depth = m_input.GetChunkDepth();
    if (position < 0 || entry->storedValue == budi::kNoOffset || m_input.EnterImageList(entry->storedValue) != UDIRC_OK)
        return UDIRC_IOERROR;
    BUDIImageInfo info;
    vek::ScopedTempFile file;
    if (ReadImageInfo(info) == UDIRC_OK && info.dataSize != 0 &&
        m_input.EnterChunk(budi::kChunkImageData, -1) == UDIRC_OK) {
        TMPFILEID made = 0;
        const TamUtils::Stream stream = TMPCreateTmpFile(made);
        // Ownership is taken right after creation, so that each failure below drops the file just
        // by replacing or leaving this object.
        file = vek::ScopedTempFile(made);
        // The stated size must lie in the chunk: nothing beyond it is read.
        uint32_t tag = 0;
        // The flag is added to the tag the file already has, so the other bits survive.
        if (!m_input.CopyTo(stream, info.dataSize) || !TMPGetTmpFileTag(made, tag) ||
            !TMPSetTmpFileTag(made, tag | kTagFromDisplayList))
            file = vek::ScopedTempFile();
        if (m_input.LeaveChunk(budi::kChunkImageData) != UDIRC_OK)
            file = vek::ScopedTempFile();
    }
    while (m_input.GetChunkDepth() > depth)
        m_input.LeaveChunk(budi::kChunkImage);
    m_input.SeekTo(position);
    // An id of 0 stands for every failure above: no info record, no data, a short copy or a chunk
    // that could not be left.
    if (file.id() == 0)
        return UDIRC_IOERROR;
    // The id is taken while `file` still owns it; the next line moves the ownership into the table
    // entry.
    id = file.id();
    entry->duplicate = std::move(file);
    return UDIRC_OK;
}

// Reads an untagged image stored as a Windows bitmap. LoadImage has already looked at the kind,
// but the info record is read again here because the "data" chunk follows it.
UDI_RC CBUDIReader::ReadDIBImage(udi::ImagePtr& image) {
    image.reset();
    BUDIImageInfo info;
    if (ReadImageInfo(info) != UDIRC_OK || info.dataSize == 0 || info.kind != budi::kImageKindBitmap ||
        m_input.EnterChunk(budi::kChunkImageData, -1) != UDIRC_OK)
        return UDIRC_IOERROR;
    UDIIMG_IOState io = ImageIO();
    image.reset(UDII_ReadImageFromDIB(&io));
    const UDI_RC left = m_input.LeaveChunk(budi::kChunkImageData);
    if (left != UDIRC_OK || !image) {
        image.reset();
        return UDIRC_IOERROR;
    }
    return UDIRC_OK;
}

// Reads a record that places an image, in either form, and resolves its numbers through the
// tables. The record is cleared first and cleared again on failure, so a caller never gets a
// half-filled one.
UDI_RC CBUDIReader::ReadDrawImage(BUDIImageRecord& record) {
    record = {};
    const auto numbers = [&](uint16_t value, uint16_t image, uint16_t file) {
        record.firstValue = value;
        // The image is loaded before the file, because the file's id is attached to the image
        // below.
        if (LoadImage(image, record.image) != UDIRC_OK || LoadImageFile(file, record.imageFile) != UDIRC_OK)
            return UDIRC_IOERROR;
        // The image names the file it was made from; the 16-bit form also takes away a link of an earlier record.
        if (record.imageFile != 0 || !IsTagged()) {
            if (!record.image)
                return UDIRC_IOERROR;
            UDIIMGSetEPSID(record.image.get(), record.imageFile);
        }
        return UDIRC_OK;
    };
    UDI_RC result = UDIRC_OK;
    if (!IsTagged()) {
        tagRECT a{};
        tagRECT b{};
        MATRIX transform;
        uint16_t values[3];
        // Reads in stored order and resolves the numbers only when everything was read. After a
        // failure the arithmetic below still runs, and the final check clears its result.
        result = ReadTextAttributes(record.attributes) == UDIRC_OK && ReadRect(a) == UDIRC_OK &&
                         ReadRect(b) == UDIRC_OK && ReadMatrix(transform) == UDIRC_OK &&
                         m_input.ReadShorts(values, 3) == UDIRC_OK
                     ? numbers(values[0], values[1], values[2])
                     : UDIRC_IOERROR;
        // Both rectangles are stored moved by the second one's left-bottom corner, which the transform puts back.
        // Coordinates at the ends of their range stay inside it.
        const int32_t dx = b.left;
        const int32_t dy = b.bottom;
        const auto moved = [](int32_t value, int32_t by) {
            // The difference is taken in 64 bits and then clamped: 2000000000 moved by -1000000000
            // would be 3000000000 and becomes 2147483647.
            return static_cast<int32_t>(std::clamp<int64_t>(int64_t{value} - by, std::numeric_limits<int32_t>::min(),
                                                            std::numeric_limits<int32_t>::max()));
        };
        for (tagRECT* rect : {&a, &b}) {
            rect->left = moved(rect->left, dx);
            rect->right = moved(rect->right, dx);
            rect->top = moved(rect->top, dy);
            rect->bottom = moved(rect->bottom, dy);
        }
        MATRIX shift;
        shift.dx = dx;
        shift.dy = dy;
        record.first = a;
        record.second = b;
        // The product adds the shift to the stored transform, so the placement keeps the offset
        // that the rectangles have just lost.
        record.transform = transform * shift;
    } else {
        result = ReadTags([&](uint8_t id) {
            switch (id) {
                case kTagDrawBundle: return FromResult(ReadAttributeBundle(record.attributes));
                case kTagDrawPlacement: {
                    uint8_t raw[6];
                    if (ReadRect(record.first) != UDIRC_OK || ReadRect(record.second) != UDIRC_OK ||
                        ReadMatrix(record.transform) != UDIRC_OK || !m_input.Read(raw, sizeof(raw)))
                        return TagResult::kFailed;
                    // The six bytes are three 16-bit numbers: a value, the image and the file, in
                    // the same order as in the untagged form.
                    return FromResult(numbers(StoredU16(raw), StoredU16(raw + 2), StoredU16(raw + 4)));
                }
                case kTagDrawBelow: {
                    uint16_t value = 0;
                    if (m_input.ReadU16(value) != UDIRC_OK)
                        return TagResult::kFailed;
                    record.secondValue = value;
                    return TagResult::kRead;
                }
                case kTagDrawPlates: {
                    uint16_t number = 0;
                    // The image that takes the place of the first one is the one the record holds.
                    if (m_input.ReadU16(number) != UDIRC_OK || LoadImage(number, record.image) != UDIRC_OK)
                        return TagResult::kFailed;
                    return TagResult::kRead;
                }
                case kTagDrawOverprint: {
                    uint8_t overprint = 0;
                    if (m_input.ReadU8(overprint) != UDIRC_OK)
                        return TagResult::kFailed;
                    record.overprint = overprint;
                    return TagResult::kRead;
                }
                default: return TagResult::kUnknown;
            }
        });
    }
    // A record without an image, or without the bundle that draws it, cannot be drawn.
    if (result != UDIRC_OK || !record.image || !record.attributes) {
        record = {};
        return UDIRC_IOERROR;
    }
    return UDIRC_OK;
}
