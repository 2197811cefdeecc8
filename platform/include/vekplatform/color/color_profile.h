// ICC profiles and the process-wide table that knows them by name.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vekplatform/color/color_context.h"
#include "vekplatform/export.h"

namespace ColorSystem {

// The built-in profiles. Files refer to profiles by name, so these never change.
inline constexpr std::u16string_view kSrgbProfileName = u"sRGB";
/// Grey with the tone curve of sRGB.
inline constexpr std::u16string_view kGrayProfileName = u"sRGB Gray";
/// The press profile that Ghostscript installs; the plain formula where that is missing.
inline constexpr std::u16string_view kDefaultCmykProfileName = u"Default CMYK";
/// Inks as complements of sRGB, with all the grey in the black ink.
inline constexpr std::u16string_view kPlainCmykProfileName = u"Plain CMYK";

/// An RGB, CMYK or grey profile. Only the manager makes them, once each, and they live as long as the process.
class VEKPLATFORM_API ColorProfile : public std::enable_shared_from_this<ColorProfile> {
public:
    ColorModel GetColorModel() const { return m_model; }
    const std::u16string& GetName() const { return m_name; }
    /// The ICC bytes, loaded on first use. Empty for a CMYK profile that works by the plain formula.
    std::span<const uint8_t> GetIccData() const;

    bool operator==(const ColorProfile& other) const { return this == &other; }

private:
    friend class ProfileTable;
    using Loader = std::function<std::vector<uint8_t>()>;

    ColorProfile(std::u16string_view name, ColorModel model, Loader loader);

    std::u16string m_name;
    ColorModel m_model;
    Loader m_loader;
    mutable std::once_flag m_loaded;
    mutable std::vector<uint8_t> m_iccData;
};

/// Access to the table of profiles; every instance sees the same table. Safe to use from any thread.
class VEKPLATFORM_API ColorProfileManager {
public:
    /// The profile of that name, or null. A name is never taken for a path.
    ColorProfilePtr GetColorProfile(std::u16string_view name) const;

    /// Makes the ICC profile `iccData` known as `name`; adding it again gives the same profile. Null when the bytes are
    /// not an RGB, CMYK or grey profile that converts both ways, or when the name belongs to another profile.
    ColorProfilePtr AddColorProfile(std::u16string_view name, std::span<const uint8_t> iccData);
};

}  // namespace ColorSystem
