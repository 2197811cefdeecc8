// The way that a converter takes from one working model to another: no link, one, or two when it proofs.
#pragma once

#include <optional>

#include "color/link.h"
#include "color/process_color.h"
#include "vekplatform/color/color_converter.h"

namespace ColorSystem {

class Route {
public:
    Route(const ColorConverter& converter, ColorModel from, ColorModel to);

    /// True when channels arrive as they left.
    bool IsIdentity() const { return m_first.from == m_first.to; }

    /// Converts up to kChunkPixels pixels along a route that is not the identity; the buffers do not overlap.
    bool Apply(const uint8_t* source, uint8_t* destination, size_t count) const;

    /// Converts one colour in place; false leaves it unchanged.
    bool Apply(vek::color::ProcessColor& color) const;

private:
    ColorModel m_to;
    vek::color::LinkKey m_first;
    vek::color::LinkKey m_second;  // joins a profile to itself unless the route passes a proofing device
};

}  // namespace ColorSystem

namespace vek::color {

/// The channels of any valid colour. The inks of a DeviceN colour are printed over each other in `context`.
std::optional<ProcessColor> Resolve(const CLR_COLORSPEC& color, const ColorContext& context);

/// Any valid colour in `model`.
std::optional<ProcessColor> ToModel(const CLR_COLORSPEC& color, ColorModel model,
                                    const ColorSystem::ColorConverter& converter);

inline std::optional<ProcessColor> ToModel(const CLR_COLORSPEC& color, ColorModel model, const ColorContext& context) {
    return ToModel(color, model, ColorSystem::ColorConverter(context));
}

}  // namespace vek::color
