// A colour context says what the numbers of a colour mean: one profile for each device model, the model in which
// colours are mixed, and the rendering intent.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "vekplatform/export.h"

namespace ColorSystem {

/// Not the numbering of ClrColorType. Profiles exist for the first three.
enum class ColorModel {
    Rgb = 0,
    Cmyk = 1,
    Grayscale = 2,
    Lab = 3,
    Cmy = 4,
    Hls = 5,
    Hsv = 6,
    Hexachrome = 7,
    Spot = 8,
    Indexed = 9,
    Registration = 10,
};

enum class RenderingIntent {
    Perceptual = 0,
    RelativeColorimetric = 1,
    Saturation = 2,
    AbsoluteColorimetric = 3,
};

class ColorProfile;
using ColorProfilePtr = std::shared_ptr<const ColorProfile>;

/// A small value that is cheap to copy. A new context has no profile and is not valid; conversions through it, as
/// through any context that lacks a profile that they need, use the application's default profiles.
class VEKPLATFORM_API ColorContext {
public:
    /// sRGB, a matching grey and the default CMYK profile; RGB blending; relative colorimetric.
    static const ColorContext& GetApplicationDefaultColorContext();
    /// The context for work that belongs to no document: the application default.
    static const ColorContext& GetActiveColorContext();
    /// The context of a monitor. It has an RGB profile only, and every monitor is taken to be sRGB.
    static const ColorContext& GetDisplayColorContext(int monitor = 0);

    /// True when the context has a profile.
    bool IsValid() const { return m_profiles[0] || m_profiles[1] || m_profiles[2]; }
    explicit operator bool() const { return IsValid(); }

    /// Null when the context has no profile for `model`.
    const ColorProfile* GetColorProfile(ColorModel model) const {
        const auto slot = static_cast<size_t>(model);
        return slot < m_profiles.size() ? m_profiles[slot] : nullptr;
    }
    const ColorProfile* GetRgbColorProfile() const { return GetColorProfile(ColorModel::Rgb); }
    /// The profiles that it has, in the order RGB, CMYK, grey.
    std::vector<ColorProfilePtr> GetColorProfiles() const;
    /// Replaces the profile of that profile's model.
    void SetColorProfile(const ColorProfile& profile);

    ColorModel GetBlendingColorModel() const { return m_blendingModel; }
    void SetBlendingColorModel(ColorModel model) { m_blendingModel = model; }
    bool BlendsInCmyk() const { return m_blendingModel == ColorModel::Cmyk; }

    RenderingIntent GetRenderingIntent() const { return m_intent; }
    void SetRenderingIntent(RenderingIntent intent) { m_intent = intent; }

    /// Takes what `other` has: its profiles and, when it is valid, its blending model and intent.
    ColorContext& Merge(const ColorContext& other);
    /// Takes from `other` only what this context lacks.
    ColorContext& Join(const ColorContext& other);

    bool operator==(const ColorContext&) const = default;

private:
    // Profiles are unique and live as long as the process, so their addresses identify them.
    using Profiles = std::array<const ColorProfile*, 3>;

    Profiles m_profiles{};
    ColorModel m_blendingModel = ColorModel::Rgb;
    RenderingIntent m_intent = RenderingIntent::RelativeColorimetric;
};

/// Soft proofing: colours are shown as the device of this context would print them, in its blending model.
class ProofColorSettings {
public:
    ProofColorSettings() = default;
    explicit ProofColorSettings(const ColorContext& context) : m_context(context) {}

    const ColorContext& GetColorContext() const { return m_context; }

private:
    ColorContext m_context;
};

}  // namespace ColorSystem
