// The blocks that describe the inks of an image in a stream: duotones, colour spaces and plate tables.
#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

#include "image/stored/duotone_fields.h"
#include "image/stored/stream_format.h"
#include "vekplatform/color/palette_manager.h"
#include "vekplatform/io/byte_reader.h"
#include "vekplatform/io/byte_writer.h"
#include "vekplatform/text/encoding.h"
#include "vekplatform/text/numbers.h"

using ColorSystem::ColorContext;
using TamUtils::MemStream;
using TamUtils::Serialization::StreamIO;

namespace VekGfx::image {
namespace {

using Plate = DeviceN_Plate_Type;

// Turns the duotone, the colour space and the plate table of an image into byte blocks, and reads
// them back from a channel. Each writing function has a reading one that takes the same fields in
// the same order, so the two must change together. The fixed duotone and the plate table are laid
// out by hand with 12-byte colours; the other blocks go through a colour archive behind a length.
// Both plate readers fill one optional StoredPlates: once it is filled, a later block is still
// consumed, so that the channel stands at the next part, but changes nothing.
constexpr size_t kFixedDuotoneBytes = 244;
constexpr size_t kFixedDuotoneGap = 160;  ///< Where the other ten overprint entries would lie.
constexpr size_t kPaddingAfterByte = 3;
constexpr size_t kPlateEntryBytes = 16;

/// The plate that each code is read as. Code 5 is the process plate in CMYK, and 6 that in RGB.
constexpr std::array kPlateOfCode{Plate::None,        Plate::SixInkCyan, Plate::SixInkMagenta, Plate::SixInkYellow,
                                  Plate::SixInkBlack, Plate::Process,    Plate::Process,       Plate::SixInkOrange,
                                  Plate::SixInkGreen, Plate::Spot,       Plate::Registration,  Plate::SoftMask};
constexpr uint32_t kCmykProcessCode = 5;
constexpr uint32_t kRgbProcessCode = 6;

// Finds the code by position in the table. Process stands there twice, and a search would stop at
// 5 even for RGB, so the family decides before the search. A process plate of another family, and
// a kind that the table lacks, get 0, which reads back as None.
uint32_t CodeOf(Plate type, DeviceN_Process_Type family) {
    switch (type) {
        case Plate::Process:
            if (family == DeviceN_Process_Type::Rgb)
                return kRgbProcessCode;
            return family == DeviceN_Process_Type::Cmyk ? kCmykProcessCode : 0;
        // The table holds the six-ink kinds alone, so plain cyan takes the code of SixInkCyan,
        // which is 1, and the two cannot be told apart on reading.
        case Plate::Cyan: return CodeOf(Plate::SixInkCyan, family);
        case Plate::Magenta: return CodeOf(Plate::SixInkMagenta, family);
        case Plate::Yellow: return CodeOf(Plate::SixInkYellow, family);
        case Plate::Black: return CodeOf(Plate::SixInkBlack, family);
        default: break;
    }
    const auto found = std::ranges::find(kPlateOfCode, type);
    return found == kPlateOfCode.end() ? 0 : static_cast<uint32_t>(found - kPlateOfCode.begin());
}

void WriteShortColor(vek::ByteWriter& writer, const CLR_COLORSPEC& color, const ColorContext& context) {
    CLR_COLORSPEC_125X stored;
    color.SaveIn12(stored, context);
    writer.Bytes(stored.ToBytes());
}

CLR_COLORSPEC ReadShortColor(vek::ByteReader& reader) {
    CLR_COLORSPEC_125X::Bytes bytes{};
    reader.CopyTo(bytes.data(), bytes.size());
    return CLR_COLORSPEC(CLR_COLORSPEC_125X::FromBytes(bytes));
}

/// A length, and what `save` writes into a colour archive.
template <typename Save>
Bytes ArchivedBlock(const ColorContext& context, Save save) {
    Bytes content;
    StreamIO io(MemStream::CreateOnRef(content));
    TamClr::OutputArchive archive(io, {&context});
    if (!save(archive))
        return {};
    // The length is known only after `save` has run, and does not count its own four bytes: 100
    // bytes of content make a block of 104.
    return vek::ByteWriter().U32(static_cast<uint32_t>(content.size())).Bytes(content).Take();
}

/// Hands the content of such a block to `load`; false when it is cut short.
template <typename Load>
bool ReadArchivedBlock(const Channel& channel, const ColorContext& context, Load load) {
    uint32_t length = 0;
    Bytes content;
    // The whole block is taken before `load` sees it, so the channel ends up behind it however
    // much of it `load` uses.
    if (!channel.ReadField(length) || !channel.ReadBlock(content, length))
        return false;
    StreamIO io(MemStream::OpenOnRef(content));
    TamClr::InputArchive archive(io, {&context});
    load(archive);
    return true;
}

/// The 12-byte form has kept only the look of a named ink, so that becomes its name.
CLR_COLORSPEC RegisteredInk(const CLR_COLORSPEC& color, const ColorContext& context) {
    if (color.GetType() != ClrColorType::UserInk)
        return color;
    WClrPaletteMgr& palettes = *WClrPaletteMgr::Instance();
    // Equal looks give equal names, so a look met again finds the spot colour made for it before.
    // The values 255, 128 and 0 give "User Ink R:255 G:128 B:0 ", with the space at the end.
    const std::string name = vek::Printf("User Ink R:%d G:%d B:%d ", color.GetRed(), color.GetGreen(), color.GetBlue());
    const CLR_COLORSPEC look = CLR_COLORSPEC::MakeRGB(color.GetRed(), color.GetGreen(), color.GetBlue());
    if (const auto spot = palettes.FindOrAddSpotColor(TamUtils::DataEncoding::AnsiDecode(name), look))
        return *spot;
    const std::optional<uint16_t> closest = palettes.FindClosestColor(kUserInkPalette, color, context);
    return closest ? palettes.GetPaletteColor(kUserInkPalette, *closest).value_or(color) : color;
}

/// False unless the entry makes exactly one new plate, since a raster record follows for it.
bool AddPlateEntry(StoredPlates& plates, vek::ByteReader& reader, const ColorContext& context) {
    const uint32_t code = reader.U32();
    const Plate type = code < kPlateOfCode.size() ? kPlateOfCode[code] : Plate::None;
    const int index = plates.space.AddColorPlate(type, RegisteredInk(ReadShortColor(reader), context), context);
    // A plate put in front of others moves them up by one, and the records noted so far must
    // follow: with {0, 1} noted and the new plate at 1, the list becomes {0, 2, 1}.
    for (int& earlier : plates.plateOfRecord)
        earlier += earlier >= index;
    plates.plateOfRecord.push_back(index);
    // Had the space merged the plate into an earlier one, its count would lag behind the list: two
    // plates against three records.
    return plates.space.GetNumPlates() == std::ssize(plates.plateOfRecord);
}

}  // namespace

Bytes FixedDuotoneBlock(const DUOTONEIUI& duotone, const ColorContext& context) {
    vek::ByteWriter writer;
    writer.U8(duotone.useOverprintColors).U8(static_cast<uint8_t>(duotone.inkCount)).U16(0);
    writer.Bytes(duotone.overprintColors.front()).Zeros(kFixedDuotoneGap);
    for (const LINEINFODUO& ink : duotone.inks) {
        WriteShortColor(writer, ink.color, context);
        writer.U8(static_cast<uint8_t>(StoredHandles(ink).size())).Zeros(kPaddingAfterByte);
    }
    // The handles of all inks lie behind the last ink record, in ink order; the counts written
    // above tell them apart.
    for (const LINEINFODUO& ink : duotone.inks) {
        for (const HANDLEPOINT handle : StoredHandles(ink))
            writer.Write(handle);
    }
    return writer.Take();
}

std::unique_ptr<DUOTONEIUI> ReadFixedDuotone(const Channel& channel) {
    // The fixed part adds up as 4 bytes of flag, count and padding, 16 for the first overprint
    // entry, 160 of gap, and 16 for each of four inks, which makes 244. The handles lie behind it
    // and are read from the channel as the counts turn up.
    std::array<uint8_t, kFixedDuotoneBytes> fields{};
    if (!channel.Read(fields))
        return nullptr;
    auto duotone = std::make_unique<DUOTONEIUI>();
    vek::ByteReader reader(fields);
    duotone->useOverprintColors = reader.Read<bool>();
    duotone->inkCount = reader.U8();
    reader.Skip(sizeof(uint16_t));
    reader.CopyTo(duotone->overprintColors.front().data(), sizeof(DUOTONEIUI::OverprintEntry));
    reader.Skip(kFixedDuotoneGap);
    for (LINEINFODUO& ink : duotone->inks) {
        ink.color = ReadShortColor(reader);
        std::vector<HANDLEPOINT> stored(reader.U8());
        reader.Skip(kPaddingAfterByte);
        if (!std::ranges::all_of(stored, [&](HANDLEPOINT& handle) { return channel.ReadField(handle); }))
            return nullptr;
        PlaceStoredHandles(ink, stored);
    }
    // Checked last, so a block with an impossible ink count is still consumed to its end.
    return IsInkCount(duotone->inkCount) ? std::move(duotone) : nullptr;
}

Bytes ArchivedDuotoneBlock(const DUOTONEIUI& duotone, const ColorContext& context) {
    return ArchivedBlock(context, [&](TamClr::OutputArchive& archive) {
        archive.Write(duotone.useOverprintColors, duotone.showAllCurves, static_cast<uint8_t>(duotone.inkCount),
                      uint8_t{0});
        return SaveTableAndInks(archive, duotone);
    });
}

std::unique_ptr<DUOTONEIUI> ReadArchivedDuotone(const Channel& channel, const ColorContext& context) {
    auto duotone = std::make_unique<DUOTONEIUI>();
    bool loaded = false;
    ReadArchivedBlock(channel, context, [&](TamClr::InputArchive& archive) {
        uint8_t inkCount = 0;
        uint8_t reserved = 0;
        archive.Read(duotone->useOverprintColors, duotone->showAllCurves, inkCount, reserved);
        duotone->inkCount = inkCount;
        // Stays false when the block is cut short, since this does not run then. The count is
        // checked before table and inks are loaded.
        loaded = IsInkCount(inkCount) && LoadTableAndInks(archive, *duotone);
    });
    return loaded ? std::move(duotone) : nullptr;
}

StoredPlates StoredPlates::InOrderOf(const WClrColorSpaceDeviceN& space) {
    StoredPlates plates{space, std::vector<int>(space.GetNumPlates())};
    std::iota(plates.plateOfRecord.begin(), plates.plateOfRecord.end(), 0);
    return plates;
}

Bytes ColorSpaceBlock(const WClrColorSpaceDeviceN& space, const ColorContext& context) {
    return ArchivedBlock(context, [&](TamClr::OutputArchive& archive) { return space.SaveIn(archive); });
}

bool ReadColorSpace(const Channel& channel, const ColorContext& context, std::optional<StoredPlates>& plates) {
    return ReadArchivedBlock(channel, context, [&](TamClr::InputArchive& archive) {
        WClrColorSpaceDeviceN space;
        if (!plates && space.LoadFrom(archive))
            plates = StoredPlates::InOrderOf(space);
    });
}

Bytes PlateTableBlock(const WClrColorSpaceDeviceN& space, const ColorContext& context) {
    // The count has one byte. An empty block makes AddBlock in the writer fail, and with it the
    // whole write.
    if (space.GetNumPlates() > UINT8_MAX)
        return {};
    vek::ByteWriter writer;
    writer.U8(static_cast<uint8_t>(space.GetNumPlates())).Zeros(kPaddingAfterByte);
    for (const DeviceN_Plate& plate : space.GetColorPlates()) {
        writer.U32(CodeOf(plate.type, space.GetProcessType()));
        WriteShortColor(writer, plate.color, context);
    }
    return writer.Take();
}

bool ReadPlateTable(const Channel& channel, const ColorContext& context, std::optional<StoredPlates>& plates) {
    uint8_t count = 0;
    Bytes entries;
    // Entries take 16 bytes each, so five plates need 4 + 80 = 84 bytes, and the largest table has
    // 255 * 16 = 4080 bytes of entries.
    if (!channel.ReadField(count) || !channel.Discard(kPaddingAfterByte) ||
        !channel.ReadBlock(entries, count * kPlateEntryBytes))
        return false;
    if (plates)
        return true;

    // Two inks that look alike have become one colour, yet each has its raster.
    plates.emplace().space.EnableUniqueColorPlates(true);
    // On a failure the plates are left half filled; ImageReader then gives up the read and does
    // not use them.
    for (vek::ByteReader reader(entries); !reader.atEnd();) {
        if (!AddPlateEntry(*plates, reader, context))
            return false;
    }
    plates->space.EnableUniqueColorPlates(false);
    return true;
}

}  // namespace VekGfx::image
