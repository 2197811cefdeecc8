// Colours of the classic display list, and the lists that hold them and the arrowhead pairs.
//
// A colour is a model byte, a palette byte and the model's value bytes. The 32-bit form wraps them in tags and may add
// richer forms: extended models, spot inks by name, and the whole colour in the colour library's archive form, which
// wins over the plain tags when it loads.
#include <array>

#include "displaylist/classic/xref_tables.h"
#include "displaylist/play/reader.h"
#include "vekplatform/color/color_archive.h"
#include "vekplatform/color/color_spec.h"
#include "vekplatform/color/device_n.h"
#include "vekplatform/color/palette_manager.h"
#include "vekplatform/io/base_io.h"
#include "vekplatform/text/encoding.h"

namespace {

constexpr uint8_t kLastModel = 27;
constexpr uint8_t kLastPaletteType = 40;
constexpr uint8_t kDensityPalettes[] = {8, 10, 11};
constexpr uint16_t kDefaultSpotPalette = 5;
using budi::kFullDensity;

// Tags of a 32-bit colour record.
constexpr uint8_t kTagModel = 1;
constexpr uint8_t kTagClassicValue = 2;
constexpr uint8_t kTagExtendedValue = 3;
constexpr uint8_t kTagInkValue = 4;
constexpr uint8_t kTagWideName = 7;
constexpr uint8_t kTagArchive = 10;
constexpr uint8_t kLastColorTag = 10;

bool IsSpotTag(uint8_t id) {
    return id == 5 || id == 6 || id == 8 || id == 9;
}

/// The colour type of a model byte: the byte itself, but for the codes that the format has exchanged or dropped.
ClrColorType TypeOfModel(uint8_t model) {
    switch (model) {
        case 10: return ClrColorType::Invalid;
        case 13: return ClrColorType::Cmyk255Alt;
        case 17: return ClrColorType::Index;
        default: return static_cast<ClrColorType>(model);
    }
}

bool InRange(uint32_t type, uint32_t first, uint32_t last) {
    return type >= first && type <= last;
}

bool NarrowTypes(uint32_t type) {
    return InRange(type, 1, 9) || type == 17;
}
bool ClassicTypes(uint32_t type) {
    return InRange(type, 1, 9) || type == 11 || type == 12;
}
bool ExtendedTypes(uint32_t type) {
    return InRange(type, 1, 9) || InRange(type, 11, 14) || InRange(type, 17, 19);
}
bool InkTypes(uint32_t type) {
    return InRange(type, 20, 22);
}
bool SpotBaseTypes(uint32_t type) {
    return InRange(type, 1, 9) || InRange(type, 11, 15) || InRange(type, 17, 21) || InRange(type, 23, 26);
}

}  // namespace

UDI_RC CBUDIReader::ReadColorModel(CLR_COLORSPEC& color, ClrColorType* type) {
    uint8_t bytes[2];
    if (!m_input.Read(bytes, sizeof(bytes)) || bytes[0] > kLastModel)
        return UDIRC_IOERROR;
    color.SetType(TypeOfModel(bytes[0]));
    if (type)
        *type = TypeOfModel(bytes[0]);
    color.SetPaletteType(bytes[1] <= kLastPaletteType ? bytes[1] : kNoPalette);
    return UDIRC_OK;
}

UDI_RC CBUDIReader::ReadColorValue(CLR_COLORSPEC& color, bool (*accepted)(uint32_t type)) {
    const auto type = static_cast<uint32_t>(color.GetType());
    if (!accepted(type))
        return UDIRC_IOERROR;
    CLR_COLORSPEC::Value value{};
    const auto words = [&](int count) {
        uint16_t read[3];
        if (m_input.ReadShorts(read, static_cast<uint32_t>(count)) != UDIRC_OK)
            return false;
        for (int i = 0; i < count; ++i) {
            value[2 * i] = static_cast<uint8_t>(read[i]);
            value[2 * i + 1] = static_cast<uint8_t>(read[i] >> 8);
        }
        return true;
    };
    const auto bytes = [&](size_t count, size_t kept) {
        uint8_t read[8];
        if (!m_input.Read(read, count))
            return false;
        std::copy(read, read + kept, value.begin());
        return true;
    };
    bool ok = false;
    switch (static_cast<ClrColorType>(type)) {
        case ClrColorType::PaletteSpot:
        case ClrColorType::SpotHex:
        case ClrColorType::Spot: ok = words(2); break;
        case ClrColorType::Cmyk:
        case ClrColorType::Cmyk255:
        case ClrColorType::Cmyk255Alt:
        case ClrColorType::Registration:
        case ClrColorType::UserInk: ok = bytes(4, 4); break;
        case ClrColorType::Cmy:
        case ClrColorType::Yiq:
        case ClrColorType::Lab:
        case ClrColorType::LabOffset:
        case ClrColorType::Xyz: ok = bytes(4, 3); break;
        case ClrColorType::Rgb: {
            uint8_t read[3];
            ok = m_input.Read(read, sizeof(read));
            value[0] = read[2];
            value[1] = read[1];
            value[2] = read[0];
            break;
        }
        case ClrColorType::Hsb:
        case ClrColorType::Hls:
            // The hue word is taken as stored, whatever the file's byte order.
            ok = bytes(4, 4);
            break;
        case ClrColorType::BlackWhite:
        case ClrColorType::Gray: ok = bytes(1, 1); break;
        case ClrColorType::Index:
        case ClrColorType::Gray16: ok = words(1); break;
        case ClrColorType::SixInk:
            ok = bytes(8, 8);
            value[1] = 0;
            break;
        case ClrColorType::NamedInk: ok = bytes(3, 3); break;
        case ClrColorType::Rgb16: {
            uint8_t head[2] = {};
            uint16_t channels[3] = {};
            ok = m_input.Read(head, sizeof(head)) && m_input.ReadShorts(channels, 3) == UDIRC_OK;
            value[0] = head[1];
            for (int i = 0; i < 3; ++i) {
                value[2 + 2 * i] = static_cast<uint8_t>(channels[i]);
                value[3 + 2 * i] = static_cast<uint8_t>(channels[i] >> 8);
            }
            break;
        }
        default: return UDIRC_IOERROR;
    }
    if (!ok)
        return UDIRC_IOERROR;
    color.GetValue() = value;
    return UDIRC_OK;
}

UDI_RC CBUDIReader::ReadDeviceNColor(CLR_COLORSPEC& color, const CLR_COLORSPEC& plain) {
    const int64_t tagEnd = GetTagStart() + GetTagSize();
    uint32_t unused = 0;
    if (m_input.ReadU32(unused) != UDIRC_OK)
        return UDIRC_IOERROR;
    TamUtils::Serialization::StreamIO io(m_input.GetStream());
    TamClr::InputArchive archive(io, {&ColorSystem::ColorContext::GetApplicationDefaultColorContext(), nullptr});
    WClrColorDeviceN inks;
    if (inks.LoadFrom(archive)) {
        color = CLR_COLORSPEC::MakeDEVICEN(std::move(inks));
        return UDIRC_OK;
    }
    // A damaged ink list leaves the colour that the plain tags gave, and the record goes on after its tag.
    color = plain;
    return GetTagSize() >= budi::kShortTagHeader && m_input.SeekTo(tagEnd) ? UDIRC_OK : UDIRC_IOERROR;
}

UDI_RC CBUDIReader::ReadSpotColor(CLR_COLORSPEC& color, std::u16string& pendingName) {
    uint8_t density = kFullDensity;
    uint16_t palette = kDefaultSpotPalette;
    std::u16string name;
    const CLR_COLORSPEC plain = color;
    ClrColorType type = ClrColorType::Invalid;
    if (ReadColorModel(color, &type) != UDIRC_OK)
        return UDIRC_IOERROR;
    const bool hasSpotHeader = type == ClrColorType::NamedInk;
    if (hasSpotHeader) {
        uint32_t length = 0;
        if (m_input.ReadU16(palette) != UDIRC_OK || m_input.ReadU8(density) != UDIRC_OK ||
            m_input.ReadU32(length) != UDIRC_OK || !CanRead(length, 1))
            return UDIRC_IOERROR;
        std::string narrow(length, '\0');
        if (!m_input.Read(narrow.data(), narrow.size()))
            return UDIRC_IOERROR;
        if (length != 0) {
            name = pendingName.empty() ? TamUtils::DataEncoding::AnsiDecode(narrow) : std::move(pendingName);
            pendingName.clear();
        }
        if (ReadColorModel(color, &type) != UDIRC_OK)
            return UDIRC_IOERROR;
    }
    // The ink list has no value bytes of its own: it is a whole colour in the archive form.
    const UDI_RC value =
        type == ClrColorType::DeviceN ? ReadDeviceNColor(color, plain) : ReadColorValue(color, SpotBaseTypes);
    if (value != UDIRC_OK)
        return UDIRC_IOERROR;
    if (!hasSpotHeader)
        return UDIRC_OK;
    color.SetPaletteType(palette);
    std::optional<CLR_COLORSPEC> spot = WClrPaletteMgr::Instance()->FindOrAddSpotColor(name, color);
    if (!spot)
        return UDIRC_IOERROR;
    spot->SetDensity(density);
    color = std::move(*spot);
    return UDIRC_OK;
}

UDI_RC CBUDIReader::ReadArchivedColor(CLR_COLORSPEC& color, bool& loaded) {
    const int64_t tagEnd = GetTagStart() + GetTagSize();
    uint32_t unused = 0;
    if (m_input.ReadU32(unused) != UDIRC_OK)
        return UDIRC_IOERROR;
    // Each archived object starts with a sound archive, so one damaged colour cannot spoil the ones after it.
    TamUtils::Serialization::StreamIO io(m_input.GetStream());
    TamClr::InputArchive archive(io, {&ColorSystem::ColorContext::GetApplicationDefaultColorContext(), nullptr});
    CLR_COLORSPEC archived;
    // A colour that loads is the destination, also one of no type, which the older forms after it may still give.
    // One that does not leaves what the forms before it gave. Either way a colour of a type is complete.
    if (archived.LoadFrom(archive)) {
        color = std::move(archived);
        loaded = !color.IsInvalid();
        return UDIRC_OK;
    }
    loaded = !color.IsInvalid();
    // What the archive did not take is passed over by the tag's size.
    return GetTagSize() >= budi::kShortTagHeader && m_input.SeekTo(tagEnd) ? UDIRC_OK : UDIRC_IOERROR;
}

UDI_RC CBUDIReader::ReadColor(CLR_COLORSPEC& color) {
    if (!IsTagged()) {
        if (ReadColorModel(color) != UDIRC_OK)
            return UDIRC_IOERROR;
        return ReadColorValue(color, NarrowTypes);
    }
    bool done = false;
    bool plain = true;
    std::u16string pendingName;
    const UDI_RC result = ReadTags([&](uint8_t id) {
        if (done) {
            // Once the whole colour has loaded, the older forms beside it are not needed, and not unknown either.
            return id >= 1 && id <= kLastColorTag ? TagResult::kPassed : TagResult::kUnknown;
        }
        switch (id) {
            case kTagModel: return FromResult(ReadColorModel(color));
            case kTagClassicValue: return FromResult(ReadColorValue(color, ClassicTypes));
            case kTagExtendedValue: {
                if (ReadColorModel(color) != UDIRC_OK)
                    return TagResult::kFailed;
                const ClrPaletteType palette = color.GetPaletteType();
                if (std::find(std::begin(kDensityPalettes), std::end(kDensityPalettes), palette) !=
                    std::end(kDensityPalettes))
                    color.SetDensity(kFullDensity);
                return FromResult(ReadColorValue(color, ExtendedTypes));
            }
            case kTagInkValue:
                return FromResult(ReadColorModel(color) == UDIRC_OK ? ReadColorValue(color, InkTypes) : UDIRC_IOERROR);
            case kTagWideName: {
                std::u16string name;
                uint32_t count = 0;
                if (m_input.ReadU32(count) != UDIRC_OK || !CanRead(count, 2))
                    return TagResult::kFailed;
                name.resize(count);
                if (m_input.ReadShorts(name.data(), count) != UDIRC_OK)
                    return TagResult::kFailed;
                if (count > 0)
                    pendingName = name.substr(0, name.find(u'\0'));
                return TagResult::kRead;
            }
            case kTagArchive: {
                bool loaded = false;
                if (ReadArchivedColor(color, loaded) != UDIRC_OK)
                    return TagResult::kFailed;
                if (loaded) {
                    done = true;
                    plain = false;
                }
                return TagResult::kRead;
            }
            default:
                if (!IsSpotTag(id))
                    return TagResult::kUnknown;
                plain = false;
                return FromResult(ReadSpotColor(color, pendingName));
        }
    });
    if (result != UDIRC_OK)
        return result;
    if (plain && color.GetPaletteType() == kSpotPalette && color.GetType() != ClrColorType::PaletteSpot)
        color.SetPaletteType(kCustomPalette);
    return UDIRC_OK;
}

UDI_RC CBUDIReader::ReadColorList() {
    uint16_t count = 0;
    // A narrow colour takes at least its two model bytes and one value byte, a wide one its end tag.
    const uint32_t smallestColor = IsTagged() ? 1 : 3;
    if (m_input.ReadU16(count) != UDIRC_OK || !CanRead(count, smallestColor))
        return UDIRC_IOERROR;
    for (uint16_t i = 0; i < count; ++i) {
        CLR_COLORSPEC color = CLR_COLORSPEC::MakeINVALID();
        CLR_COLORSPEC* entry = m_tables.colors.GetOrCreate(i);
        if (ReadColor(color) != UDIRC_OK || !entry)
            return UDIRC_IOERROR;
        *entry = std::move(color);
    }
    return UDIRC_OK;
}

UDI_RC CBUDIReader::ReadArrowPairList() {
    // The writer counts pairs in 16 bits without a sign, as it does every table.
    uint16_t count = 0;
    if (m_input.ReadU16(count) != UDIRC_OK || !CanRead(count, 4))
        return UDIRC_IOERROR;
    std::vector<uint16_t> numbers(size_t{count} * 2);
    if (m_input.ReadShorts(numbers.data(), static_cast<uint32_t>(numbers.size())) != UDIRC_OK)
        return UDIRC_IOERROR;
    for (uint16_t i = 0; i < count; ++i) {
        BUDIArrowPairEntry* entry = m_tables.outlines.arrowheadPairs.GetOrCreate(i);
        if (!entry)
            return UDIRC_IOERROR;
        *entry = {numbers[2 * i], numbers[2 * i + 1]};
    }
    return UDIRC_OK;
}
