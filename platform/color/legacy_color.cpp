// The 12-byte colour of older records and files.
#include <algorithm>
#include <bit>

#include "color/ink_index.h"
#include "vekplatform/color/color_spec.h"
#include "vekplatform/color/convert.h"

namespace {

constexpr int kLegacyValueSize = 4;

/// The named ink as a user ink, which needs no table to be understood.
CLR_COLORSPEC ToUserInk(CLR_COLORSPEC ink, const ColorSystem::ColorContext& context) {
    // The density is set aside and the ink converted at 100, so that the tint is not applied
    // twice. An ink at 40 yields the RGB of the full ink and a user ink with density 40.
    const int density = ink.GetDensity();
    ink.SetDensity(100);
    WClrConvert::ConvertColorSpec(ink, ClrColorType::Rgb, context);

    CLR_COLORSPEC userInk(ClrColorType::UserInk, {ink.GetRed(), ink.GetGreen(), ink.GetBlue()});
    userInk.SetPaletteType(kUserInkPalette);
    userInk.SetDensity(density);
    return userInk;
}

// Brings a colour to a type whose value fits the four bytes of the old record. DeviceN goes first,
// because the switch must see the type that this conversion leaves behind.
CLR_COLORSPEC FitInFourBytes(CLR_COLORSPEC color, const ColorSystem::ColorContext& context) {
    if (color.IsDeviceN())
        WClrConvert::ConvertToBasicType(color, context);

    switch (color.GetType()) {
        case ClrColorType::NamedInk: return ToUserInk(color, context);
        case ClrColorType::SixInk: WClrConvert::ConvertColorSpec(color, ClrColorType::Cmyk255, context); break;
        case ClrColorType::Rgb16:
        case ClrColorType::Gray16: WClrConvert::ConvertColorSpec(color, ClrColorType::Rgb, context); break;
        default: break;
    }
    return color;
}

}  // namespace

CLR_COLORSPEC_125X::Bytes CLR_COLORSPEC_125X::ToBytes() const {
    // The record is copied as it lies in memory, so its bytes match the stored order only on a
    // little-endian machine.
    static_assert(std::endian::native == std::endian::little);
    return std::bit_cast<Bytes>(*this);
}

CLR_COLORSPEC_125X CLR_COLORSPEC_125X::FromBytes(std::span<const uint8_t, 12> bytes) {
    Bytes copy;
    std::ranges::copy(bytes, copy.begin());
    auto color = std::bit_cast<CLR_COLORSPEC_125X>(copy);
    // A stored index would pick whichever ink another document has put in that place of the table.
    if (color.type == ClrColorType::NamedInk) {
        // Both bytes become 0xFF, low byte first. The palette manager never gives out that index,
        // so looking the ink up finds nothing.
        color.value[0] = static_cast<uint8_t>(vek::color::kNoInkIndex);
        color.value[1] = static_cast<uint8_t>(vek::color::kNoInkIndex >> 8);
    }
    return color;
}

CLR_COLORSPEC::CLR_COLORSPEC(const CLR_COLORSPEC_125X& legacy) {
    const int size = GetColorValueSize(legacy.type);
    // A type with no known size, or with a value longer than four bytes, leaves the colour as
    // default constructed.
    if (size <= 0 || size > kLegacyValueSize)
        return;
    m_type = legacy.type;
    m_paletteType = legacy.paletteType <= kMaxPaletteType ? legacy.paletteType : kNoPalette;
    std::copy_n(legacy.value.begin(), size, m_value.begin());
}

CLR_COLORSPEC& CLR_COLORSPEC::operator=(const CLR_COLORSPEC_125X& legacy) {
    return *this = CLR_COLORSPEC(legacy);
}

CLR_COLORSPEC_125X CLR_COLORSPEC::GetFirst12() const {
    // Later value bytes are dropped without a check, so SaveIn12 first passes the colour through
    // FitInFourBytes.
    return {GetType(), m_paletteType, 0, {m_value[0], m_value[1], m_value[2], m_value[3]}};
}

void CLR_COLORSPEC::SaveIn12(CLR_COLORSPEC_125X& legacy, const ColorSystem::ColorContext& context,
                             bool classicOnly) const {
    // The conversions work in place, so they are given a copy and this colour stays as it was.
    CLR_COLORSPEC color = *this;
    if (classicOnly)
        WClrConvert::ConvertToZULColor(color, context);
    legacy = FitInFourBytes(std::move(color), context).GetFirst12();
}
