// The kinds of colour that a specification can hold. The numbers are stored in files.
#pragma once

#include <cstdint>

/// The type of a colour specification, with the layout of its value bytes. Words are little-endian.
/// The byte-wide process types also name the pixel formats of raster lines (see ColorConverter::ConvertPixels).
enum class ClrColorType : uint16_t {
    Invalid = 0,
    PaletteSpot = 1,    ///< u16 id in its palette, u16 density in percent
    Cmyk = 2,           ///< C, M, Y, K in percent
    Cmyk255 = 3,        ///< C, M, Y, K from 0 to 255
    Cmy = 4,            ///< C, M, Y: the complements of R, G, B
    Rgb = 5,            ///< B, G, R
    Hsb = 6,            ///< u16 hue in degrees, saturation, brightness
    Hls = 7,            ///< u16 hue in degrees, lightness, saturation
    BlackWhite = 8,     ///< u32: 0 is black, anything else white
    Gray = 9,           ///< 0 is black
    Yiq = 11,           ///< Y, then I and Q around 128
    Lab = 12,           ///< L from 0 to 255, signed a, signed b
    Index = 13,         ///< u16 id in its palette
    SpotHex = 14,       ///< as PaletteSpot
    SixInk = 15,        ///< two bytes without meaning, then yellow, orange, magenta, cyan, green, black from 0 to 255
    Cmyk255Alt = 17,    ///< as Cmyk255
    LabOffset = 18,     ///< L from 0 to 255, a + 128, b + 128
    Xyz = 19,           ///< X, Y, Z, each 255 at the D50 white
    Registration = 20,  ///< prints solid on every plate; carries the bytes of Cmyk
    UserInk = 21,       ///< R, G, B, density in percent
    NamedInk = 22,      ///< u16 index in the palette manager's table of inks, density in percent
    Rgb16 = 23,         ///< two bytes without meaning, then u16 B, G, R
    Gray16 = 24,        ///< u16
    Spot = 25,          ///< as PaletteSpot
    DeviceN = 26,       ///< no bytes: the colour owns a WClrColorDeviceN
    Rgba = 29,          ///< R, G, B, A
    Bgra = 30,          ///< B, G, R, A
};

/// The palette that a colour was picked from, 0 to kMaxPaletteType. It identifies the book of a palette spot.
using ClrPaletteType = uint16_t;

inline constexpr ClrPaletteType kNoPalette = 0;
inline constexpr ClrPaletteType kSpotPalette = 3;    ///< the book that palette spots belong to by default
inline constexpr ClrPaletteType kCustomPalette = 5;  ///< colours that come from no palette
inline constexpr ClrPaletteType kUserInkPalette = 17;
inline constexpr ClrPaletteType kMaxPaletteType = 40;

constexpr bool IsCmykType(ClrColorType type) {
    return type == ClrColorType::Cmyk || type == ClrColorType::Cmyk255 || type == ClrColorType::Cmyk255Alt;
}

constexpr bool IsSpotType(ClrColorType type) {
    return type == ClrColorType::PaletteSpot || type == ClrColorType::SpotHex || type == ClrColorType::UserInk ||
           type == ClrColorType::NamedInk || type == ClrColorType::Spot;
}
