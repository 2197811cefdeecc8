// One colour of any model: a type, the palette that it came from and up to eight value bytes.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "vekplatform/color/color_type.h"
#include "vekplatform/export.h"
#include "vekplatform/host/guid.h"

class WClrColorDeviceN;

namespace ColorSystem {
class ColorContext;
}

namespace TamClr {
class InputArchive;
class OutputArchive;
}  // namespace TamClr

/// The 12-byte colour of older records and files: the first twelve bytes of a specification.
struct CLR_COLORSPEC_125X {
    ClrColorType type = ClrColorType::Invalid;
    ClrPaletteType paletteType = kNoPalette;
    uint32_t reserved = 0;
    std::array<uint8_t, 4> value{};

    /// The stored form, little-endian.
    using Bytes = std::array<uint8_t, 12>;
    VEKPLATFORM_API Bytes ToBytes() const;
    VEKPLATFORM_API static CLR_COLORSPEC_125X FromBytes(std::span<const uint8_t, 12> bytes);

    bool operator==(const CLR_COLORSPEC_125X&) const = default;
};

/// A colour specification. It is a value: copies are deep, and a new one is invalid.
/// Nothing here converts between models; that takes a context and WClrConvert.
class VEKPLATFORM_API CLR_COLORSPEC {
public:
    using Value = std::array<uint8_t, 8>;

    CLR_COLORSPEC() = default;
    /// A colour of `type` from its value bytes (see ClrColorType).
    CLR_COLORSPEC(ClrColorType type, const Value& value) : m_type(type), m_value(value) {}
    /// Unknown types, and those whose value does not fit in four bytes, give an invalid colour.
    explicit CLR_COLORSPEC(const CLR_COLORSPEC_125X& legacy);

    CLR_COLORSPEC(const CLR_COLORSPEC& other) { *this = other; }
    CLR_COLORSPEC(CLR_COLORSPEC&& other) noexcept;
    CLR_COLORSPEC& operator=(const CLR_COLORSPEC& other);
    CLR_COLORSPEC& operator=(CLR_COLORSPEC&& other) noexcept {
        m_type = other.m_type;
        m_paletteType = other.m_paletteType;
        m_value = other.m_value;
        m_paletteGuid = other.m_paletteGuid;
        if (m_deviceN != other.m_deviceN)
            TakeDeviceN(other);
        return *this;
    }
    CLR_COLORSPEC& operator=(const CLR_COLORSPEC_125X& legacy);
    ~CLR_COLORSPEC() {
        if (m_deviceN)
            DropDeviceN();
    }

    static CLR_COLORSPEC MakeINVALID() { return {}; }
    static CLR_COLORSPEC MakeRGB(uint8_t red, uint8_t green, uint8_t blue);
    static CLR_COLORSPEC MakeRGBA(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
    static CLR_COLORSPEC MakeBGRA(uint8_t blue, uint8_t green, uint8_t red, uint8_t alpha);
    /// From a device colour, which has red in its low byte.
    static CLR_COLORSPEC FromCOLORREF(uint32_t deviceColor);
    /// Inks in percent.
    static CLR_COLORSPEC MakeCMYK(uint8_t cyan, uint8_t magenta, uint8_t yellow, uint8_t black);
    static CLR_COLORSPEC MakeCMYK255(uint8_t cyan, uint8_t magenta, uint8_t yellow, uint8_t black);
    static CLR_COLORSPEC MakeGRAY(uint8_t level);
    /// 0 is black, anything else white.
    static CLR_COLORSPEC MakeBW(uint32_t value);
    /// Six inks from 0 (none) to 255, in the order of their plates.
    static CLR_COLORSPEC MakeHEX(uint8_t yellow, uint8_t orange, uint8_t magenta, uint8_t cyan, uint8_t green,
                                 uint8_t black);
    /// Spot `id` of the palette kSpotPalette at `density` percent.
    static CLR_COLORSPEC MakePANTONE(uint16_t id, uint16_t density);
    static CLR_COLORSPEC MakeREGCOLOR();
    static CLR_COLORSPEC MakeDEVICEN(WClrColorDeviceN color);
    /// Paper white as a colour of `type`. Types that have no white (spots, DeviceN and the like) give CMYK white.
    static CLR_COLORSPEC MakeWhite(ClrColorType type);

    /// Becomes CMYK 0, 0, 0, 100.
    void SetCMYKBlack();

    /// A DeviceN type without a DeviceN colour reads as Invalid.
    ClrColorType GetType() const {
        return m_type == ClrColorType::DeviceN && !m_deviceN ? ClrColorType::Invalid : m_type;
    }
    /// For readers, which fill in the value next. A change of type clears the value.
    void SetType(ClrColorType type) {
        if (type == m_type)
            return;
        m_type = type;
        m_value = {};
        if (m_deviceN)
            DropDeviceN();
    }
    bool IsInvalid() const { return GetType() == ClrColorType::Invalid; }
    bool IsSpot() const { return IsSpotType(m_type); }
    bool IsCMYK() const { return IsCmykType(m_type); }
    bool IsDeviceN() const { return m_deviceN != nullptr; }
    bool IsRegistration() const { return m_type == ClrColorType::Registration; }

    ClrPaletteType GetPaletteType() const { return m_paletteType; }
    void SetPaletteType(ClrPaletteType paletteType) { m_paletteType = paletteType; }
    /// All zero unless the colour comes from a palette that is known by its GUID.
    const TamUtils::Guid& GetPaletteGuid() const { return m_paletteGuid; }
    void SetPaletteGuid(const TamUtils::Guid& guid) { m_paletteGuid = guid; }

    /// The value bytes, laid out as ClrColorType says. Whoever writes them leaves the unused ones zero.
    const Value& GetValue() const { return m_value; }
    Value& GetValue() { return m_value; }
    /// The u16 at byte `2 * index` of the value; `index` is 0 to 3.
    uint16_t GetValueWord(int index) const;
    void SetValueWord(int index, uint16_t word);

    /// Channels of Rgb, Rgba, Bgra, Rgb16 (the high byte) and UserInk colours; 0 for other types.
    uint8_t GetRed() const;
    uint8_t GetGreen() const;
    uint8_t GetBlue() const;
    /// 255 for types without alpha.
    uint8_t GetAlpha() const;
    /// The level of a Gray, Gray16 or BlackWhite colour; 0 for other types.
    uint8_t GetGray() const;
    /// Inks of CMYK, Cmy and Registration colours, in the scale of the type; 0 for other types.
    uint8_t GetCyan() const;
    uint8_t GetMagenta() const;
    uint8_t GetYellow() const;
    uint8_t GetBlack() const;
    /// The black ink of a SixInk colour in percent; 0 for other types.
    int GetHEXBlack() const;

    /// The id of a palette spot or Index colour, or the table index of a named ink.
    uint16_t GetPantoneID() const { return GetValueWord(0); }
    /// The density of a spot in percent, at most 100; 100 for other colours.
    uint16_t GetDensity() const;
    uint16_t GetPantoneDensity() const { return GetDensity(); }
    /// Clamps `percent` to 0..100. Colours that are not spots stay as they are.
    void SetDensity(int percent);
    /// True for the entry of a spot palette that stands for clear ink.
    bool IsPantoneTransWhite() const;

    /// Null unless the colour is a DeviceN colour. The colour stays its owner.
    const WClrColorDeviceN* GetDeviceN() const { return m_deviceN; }
    WClrColorDeviceN* GetDeviceN() { return m_deviceN; }

    /// A total order over type, palette and value: negative, 0 or positive.
    int CompareTo(const CLR_COLORSPEC& other) const;
    bool operator==(const CLR_COLORSPEC& other) const { return CompareTo(other) == 0; }

    /// Writes the colour without loss. Spots go by name and base colour, so that another process can read them.
    bool SaveIn(TamClr::OutputArchive& archive) const;
    /// Reads exactly what SaveIn wrote. False on damaged bytes, with the colour unchanged.
    bool LoadFrom(TamClr::InputArchive& archive);

    /// The 12-byte form. A named ink becomes a UserInk; SixInk, Rgb16, Gray16 and DeviceN colours become RGB or
    /// CMYK through `context`. With `classicOnly` the colour is first brought to one of the nine classic types.
    void SaveIn12(CLR_COLORSPEC_125X& legacy, const ColorSystem::ColorContext& context, bool classicOnly = false) const;
    /// The first twelve bytes as they are, for records that stay in memory.
    CLR_COLORSPEC_125X GetFirst12() const;

private:
    void DropDeviceN() noexcept;
    void TakeDeviceN(CLR_COLORSPEC& other) noexcept;

    ClrColorType m_type = ClrColorType::Invalid;
    ClrPaletteType m_paletteType = kCustomPalette;
    alignas(8) Value m_value{};
    TamUtils::Guid m_paletteGuid{};
    WClrColorDeviceN* m_deviceN = nullptr;  // owned; not a unique_ptr, to keep the class out of this header
};

/// True when `color` puts no ink on paper and is opaque.
VEKPLATFORM_API bool IsColorWhite(const CLR_COLORSPEC& color);

/// True for two spots of the same ink, whatever their densities, and for two other colours that are the same but for
/// their palette and the scale or order of their channels.
VEKPLATFORM_API bool ColorsAreSimilar(const CLR_COLORSPEC& first, const CLR_COLORSPEC& second);

/// How many leading value bytes a colour of `type` uses; -1 for a number that is no type.
VEKPLATFORM_API int GetColorValueSize(ClrColorType type);
