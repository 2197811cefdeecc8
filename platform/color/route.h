// The way that a converter takes from one working model to another: no link, one, or two when it proofs.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <optional>
#include <type_traits>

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

    /// The first link, which is the only one unless the route passes a proofing device.
    const vek::color::LinkKey& GetFirstLink() const { return m_first; }

private:
    ColorModel m_to;
    vek::color::LinkKey m_first;
    vek::color::LinkKey m_second;  // joins a profile to itself unless the route passes a proofing device
};

}  // namespace ColorSystem

namespace vek::color {

/// The channels of any valid colour. The inks of a DeviceN colour are printed over each other in `context`.
std::optional<ProcessColor> Resolve(const CLR_COLORSPEC& color, const ColorContext& context);

/// The link that a converter within one context takes from one working model to another, as one thread last used it.
struct ContextLink {
    ColorContext context;
    const Link* link = nullptr;  // held for the thread while it is here; null before the first conversion

    /// Whether `other` is the context, compared as bytes because every conversion asks.
    bool Holds(const ColorContext& other) const { return std::memcmp(&context, &other, sizeof(context)) == 0; }
};
static_assert(std::has_unique_object_representations_v<ColorContext>);

inline constexpr size_t kWorkingModels = 4;

/// The entry of a pair of working models.
constexpr size_t ContextLinkSlot(ColorModel from, ColorModel to) {
    return static_cast<size_t>(from) * kWorkingModels + static_cast<size_t>(to);
}

/// An entry for each pair of working models, so that a thread that converts in one context finds its link at once.
extern constinit thread_local std::array<ContextLink, kWorkingModels * kWorkingModels> t_contextLinks;

/// Fills in the entry `slot` for `context`.
const Link& FindContextLink(size_t slot, const ColorContext& context);

/// Converts the channels of a colour from one working model into another within `context`, as a converter of that
/// context does; `slot` is the ContextLinkSlot of two different models. False, with `result` unchanged, when no
/// transform can be built.
[[gnu::always_inline]] inline bool ConvertInContext(const ColorContext& context, size_t slot, const Channels& source,
                                                    Channels& result) {
    const ContextLink& entry = t_contextLinks[slot];
    const Link* link = entry.link;
    if (!link || !entry.Holds(context)) [[unlikely]]
        link = &FindContextLink(slot, context);
    return link->ApplyOne(source, result);
}

/// Any valid colour in `model`.
std::optional<ProcessColor> ToModel(const CLR_COLORSPEC& color, ColorModel model,
                                    const ColorSystem::ColorConverter& converter);

inline std::optional<ProcessColor> ToModel(const CLR_COLORSPEC& color, ColorModel model, const ColorContext& context) {
    return ToModel(color, model, ColorSystem::ColorConverter(context));
}

}  // namespace vek::color
