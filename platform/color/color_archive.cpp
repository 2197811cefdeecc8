// The stored forms of colours, DeviceN spaces and tints. They are in users' files and must not change.
//
//     colour         u16 type, u16 palette type, u8 flags, the value bytes that the type uses,
//                    with flag 1 the palette GUID,
//                    with flag 2 the ink: its name (u32 count, UTF-16), u16 base type, the base's value bytes,
//                    for a DeviceN colour its DeviceN form
//     DeviceN space  u8 layout, u8 process type, u8 unique plates, u16 count, for each plate u8 type and,
//                    for a spot plate, its colour
//     DeviceN form   the space, then an i32 for each plate
//     tint           u32 owner, u8 kind, two colours, three i32
//
// The index of a named ink means nothing to another process, and is always stored as 0xFFFF.
#include "vekplatform/color/color_archive.h"

#include <utility>

#include "color/ink_index.h"
#include "color/process_color.h"
#include "vekplatform/color/device_n.h"
#include "vekplatform/color/palette_manager.h"
#include "vekplatform/color/tint.h"

using TamClr::InputArchive;
using TamClr::OutputArchive;
using vek::color::kNoInkIndex;

namespace {

constexpr uint8_t kHasPaletteGuid = 1;
constexpr uint8_t kHasInk = 2;

bool WriteValue(OutputArchive& archive, const CLR_COLORSPEC& color) {
    const int size = GetColorValueSize(color.GetType());
    return archive.Check(size >= 0) && archive.WriteBytes(color.GetValue().data(), static_cast<size_t>(size));
}

bool ReadValue(InputArchive& archive, ClrColorType type, CLR_COLORSPEC& color) {
    const int size = GetColorValueSize(type);
    color.SetType(type);
    return archive.Check(size >= 0) && archive.ReadBytes(color.GetValue().data(), static_cast<size_t>(size));
}

/// Reads the ink of the spot `color` and makes the colour refer to that ink in this process.
bool ReadInk(InputArchive& archive, CLR_COLORSPEC& color) {
    std::u16string name;
    ClrColorType baseType{};
    CLR_COLORSPEC base;
    if (!archive.ReadUTF16(name) || !archive.Read(baseType) || !ReadValue(archive, baseType, base) ||
        !archive.Check(color.IsSpot() && vek::color::ModelOf(baseType)))
        return false;

    WClrPaletteMgr& manager = *WClrPaletteMgr::Instance();
    const bool isNamedInk = color.GetType() == ClrColorType::NamedInk;
    if (const WClrPaletteEntry* entry = manager.FindEntry(color); entry && entry->name == name)
        return true;

    std::optional<CLR_COLORSPEC> ink = manager.FindOrAddSpotColor(name, base);
    if (!ink)
        return archive.Fail();
    if (isNamedInk) {
        color.SetValueWord(0, ink->GetPantoneID());
    } else {
        ink->SetDensity(color.GetDensity());
        color = *ink;
    }
    return true;
}

/// Reads a colour up to its DeviceN form, which is left to the caller. That a plate has none keeps hostile files
/// from nesting spaces.
bool ReadPlainColor(InputArchive& archive, ClrColorType& type, CLR_COLORSPEC& color) {
    ClrPaletteType palette = 0;
    uint8_t flags = 0;
    TamUtils::Guid guid;
    if (!archive.Read(type, palette, flags) || !archive.Check((flags & ~(kHasPaletteGuid | kHasInk)) == 0) ||
        !ReadValue(archive, type, color) || ((flags & kHasPaletteGuid) && !archive.Read(guid)))
        return false;

    color.SetPaletteType(palette);
    color.SetPaletteGuid(guid);
    if (type == ClrColorType::NamedInk)
        color.SetValueWord(0, kNoInkIndex);
    return !(flags & kHasInk) || ReadInk(archive, color);
}

}  // namespace

bool CLR_COLORSPEC::SaveIn(OutputArchive& archive) const {
    const WClrPaletteEntry* ink = IsSpot() ? WClrPaletteMgr::Instance()->FindEntry(*this) : nullptr;
    const bool hasGuid = !m_paletteGuid.IsNull();
    CLR_COLORSPEC stored(GetType(), m_value);
    if (m_type == ClrColorType::NamedInk)
        stored.SetValueWord(0, kNoInkIndex);

    archive.Write(GetType(), m_paletteType,
                  static_cast<uint8_t>((hasGuid ? kHasPaletteGuid : 0) | (ink ? kHasInk : 0)));
    WriteValue(archive, stored);
    if (hasGuid)
        archive.Write(m_paletteGuid);
    if (ink) {
        archive.WriteUTF16(ink->name);
        archive.Write(ink->baseColor.GetType());
        WriteValue(archive, ink->baseColor);
    }
    return m_deviceN ? m_deviceN->SaveIn(archive) : archive.IsOK();
}

bool CLR_COLORSPEC::LoadFrom(InputArchive& archive) {
    ClrColorType type{};
    CLR_COLORSPEC loaded;
    if (!ReadPlainColor(archive, type, loaded))
        return false;
    if (type == ClrColorType::DeviceN) {
        loaded.m_deviceN = new WClrColorDeviceN;
        if (!loaded.m_deviceN->LoadFrom(archive))
            return false;
    }
    *this = std::move(loaded);
    return true;
}

bool WClrColorSpaceDeviceN::SaveIn(OutputArchive& archive) const {
    archive.Write(static_cast<uint8_t>(m_layout), static_cast<uint8_t>(m_processType), m_uniquePlates,
                  static_cast<uint16_t>(m_plates.size()));
    for (const DeviceN_Plate& plate : m_plates) {
        archive.Write(static_cast<uint8_t>(plate.type));
        if (plate.type == DeviceN_Plate_Type::Spot)
            plate.color.SaveIn(archive);
    }
    return archive.IsOK();
}

bool WClrColorSpaceDeviceN::LoadFrom(InputArchive& archive) {
    const auto layout = static_cast<DeviceN_Process_Layout>(archive.ReadValue<uint8_t>());
    const auto processType = static_cast<DeviceN_Process_Type>(archive.ReadValue<uint8_t>());
    const bool uniquePlates = archive.ReadValue<bool>();
    const int count = archive.ReadValue<uint16_t>();
    if (!archive.Check(layout <= DeviceN_Process_Layout::Separate && processType <= DeviceN_Process_Type::SixInk))
        return false;

    WClrColorSpaceDeviceN loaded(layout, processType);
    loaded.m_uniquePlates = true;
    for (int index = 0; index < count; ++index) {
        const auto type = static_cast<DeviceN_Plate_Type>(archive.ReadValue<uint8_t>());
        ClrColorType inkType{};
        CLR_COLORSPEC ink;
        if (type == DeviceN_Plate_Type::Spot && !ReadPlainColor(archive, inkType, ink))
            return false;
        // Components and plate images go by index, so each plate must come to stand where it stood.
        if (!archive.Check(loaded.AddPlate(type, ink) == index && loaded.GetNumPlates() == index + 1))
            return false;
    }
    loaded.m_uniquePlates = uniquePlates;
    *this = std::move(loaded);
    return true;
}

bool WClrColorDeviceN::SaveIn(OutputArchive& archive) const {
    return m_space.SaveIn(archive) && archive.WriteArray(m_components);
}

bool WClrColorDeviceN::LoadFrom(InputArchive& archive) {
    WClrColorSpaceDeviceN space;
    if (!space.LoadFrom(archive))
        return false;

    WClrColorDeviceN loaded(std::move(space));
    for (int index = 0; index < loaded.m_space.GetNumPlates(); ++index) {
        const auto component = archive.ReadValue<int32_t>();
        loaded.SetComponent(index, component);
        if (!archive.Check(loaded.GetComponent(index) == component))
            return false;
    }
    *this = std::move(loaded);
    return true;
}

bool TINT::SaveIn(OutputArchive& archive) const {
    return archive.Write(static_cast<uint32_t>(owner), kind) && color.SaveIn(archive) && secondColor.SaveIn(archive) &&
           archive.Write(amount, extraValues[0], extraValues[1]);
}

bool TINT::LoadFrom(InputArchive& archive) {
    TINT loaded;
    loaded.owner = archive.ReadValue<uint32_t>();
    if (!archive.Read(loaded.kind) || !loaded.color.LoadFrom(archive) || !loaded.secondColor.LoadFrom(archive) ||
        !archive.Read(loaded.amount, loaded.extraValues[0], loaded.extraValues[1]))
        return false;
    *this = std::move(loaded);
    return true;
}
