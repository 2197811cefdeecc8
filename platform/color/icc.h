// Everything that is asked of lcms2: the built-in profiles, and transforms between packed 8-bit pixels.
#pragma once

#include <lcms2.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "vekplatform/color/color_context.h"

namespace vek::color {

std::vector<uint8_t> MakeSrgbProfile();
std::vector<uint8_t> MakeSrgbGrayProfile();

/// The model of an RGB, CMYK or grey profile that converts in both directions; nothing for any other bytes.
std::optional<ColorSystem::ColorModel> InspectProfile(std::span<const uint8_t> iccData);

/// One end of a transform. Lab needs no profile.
struct IccSpace {
    ColorSystem::ColorModel model;
    std::span<const uint8_t> iccData;
};

/// May be used from several threads at once.
class IccTransform {
public:
    /// No transform.
    IccTransform() = default;
    /// With `oneAtATime` lcms2 does not compare each pixel with the one before. A caller that converts one pixel a call
    /// gains nothing by that comparison but for a pixel of zeros, and pays for it on every call. The results are the
    /// same.
    IccTransform(const IccSpace& from, const IccSpace& to, ColorSystem::RenderingIntent intent,
                 bool oneAtATime = false);

    explicit operator bool() const { return m_transform != nullptr; }
    /// Here, because a single colour cannot afford another call on its way to lcms2.
    void Apply(const uint8_t* source, uint8_t* destination, size_t count) const {
        cmsDoTransform(m_transform.get(), source, destination, static_cast<cmsUInt32Number>(count));
    }

private:
    struct Deleter {
        void operator()(void* transform) const;
    };

    std::unique_ptr<void, Deleter> m_transform;
};

}  // namespace vek::color
