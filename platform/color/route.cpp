/*
 * Chooses the profile links between two working models and uses them to bring colours into one
 * model. A Route is built from a converter's contexts and holds one link, or two when a proofing
 * device lies between. Resolve reduces a colour to channels, printing the inks of a DeviceN colour
 * over each other, and ToModel then sends those channels along a Route. Flatten calls ToModel for
 * its process part and each spot, so the two depend on each other. For conversions within one
 * context, each thread keeps its latest link for each pair of models, and FindContextLink refills
 * an entry.
 */
#include "color/route.h"

#include "color/separation.h"
#include "vekplatform/color/device_n.h"

using namespace vek::color;

namespace ColorSystem {
namespace {

/// The profile for `model` of the first context that has one, else the default. Null for Lab.
const ColorProfile* FindProfile(ColorModel model, const ColorContext& first, const ColorContext& second) {
    if (const ColorProfile* profile = first.GetColorProfile(model))
        return profile;
    if (const ColorProfile* profile = second.GetColorProfile(model))
        return profile;
    return ColorContext::GetApplicationDefaultColorContext().GetColorProfile(model);
}

// Lab and other models are not taken for a device, so proofing then runs through CMYK.
ColorModel DeviceModel(const ColorContext& proof) {
    const ColorModel model = proof.GetBlendingColorModel();
    return model == ColorModel::Rgb || model == ColorModel::Grayscale ? model : ColorModel::Cmyk;
}

}  // namespace

Route::Route(const ColorConverter& converter, ColorModel from, ColorModel to) : m_to(to) {
    const ColorContext& source = converter.m_source;
    const ColorContext& destination = converter.m_destination;
    // A destination context that lacks a profile borrows the source's before the default. The same
    // model therefore often ends with the same profile on both sides, which makes the route an
    // identity.
    m_first = {FindProfile(from, source, source), FindProfile(to, destination, source),
               (destination.IsValid() ? destination : source).GetRenderingIntent()};

    const ColorContext& proof = converter.m_proof;
    if (!proof.IsValid())
        return;
    const ColorProfile* device = FindProfile(DeviceModel(proof), proof, source);
    // Proofing on the device whose colours these already are would change nothing, so the single
    // link stays.
    if (device == m_first.from)
        return;
    // m_second must be set first, because it takes the target profile that the next line replaces.
    // The way into the device uses the proof's intent and the way out the ordinary one. If the
    // device is also the target, m_second joins a profile to itself and is skipped.
    m_second = {device, m_first.to, m_first.intent};
    m_first = {m_first.from, device, proof.GetRenderingIntent()};
}

bool Route::Apply(const uint8_t* source, uint8_t* destination, size_t count) const {
    if (m_second.from == m_second.to)
        return ApplyLink(m_first, source, destination, count);
    // Holds the pixels as they are on the proofing device; its size is what limits `count`.
    Chunk proofed;
    return ApplyLink(m_first, source, proofed, count) && ApplyLink(m_second, proofed, destination, count);
}

bool Route::Apply(ProcessColor& color) const {
    // The array form expects a real link, so an identity has to be caught here.
    if (IsIdentity())
        return true;
    // Starts at zero so that channels the target model does not use stay zero. `color` is changed
    // only after success, and its alpha is left alone.
    Channels converted{};
    if (!Apply(color.channels.data(), converted.data(), 1))
        return false;
    color.model = m_to;
    color.channels = converted;
    return true;
}

}  // namespace ColorSystem

namespace vek::color {
namespace {

// Six-ink spaces fall under the default and are printed in CMYK.
ColorModel OverprintModel(const WClrColorSpaceDeviceN& space, const ColorContext& context) {
    switch (space.GetProcessType()) {
        case DeviceN_Process_Type::None: return BlendingModel(context);
        case DeviceN_Process_Type::Rgb: return ColorModel::Rgb;
        default: return ColorModel::Cmyk;
    }
}

/// Prints the spots and the registration ink of `color` over its process part.
std::optional<ProcessColor> Flatten(const WClrColorDeviceN& color, const ColorContext& context) {
    const ColorModel model = OverprintModel(color.GetColorSpace(), context);
    const ColorSystem::ColorConverter converter(context);
    const Channels paper = Paper(model);
    std::optional<ProcessColor> result = ToModel(color.GetProcessColor(), model, converter);
    if (!result)
        return std::nullopt;

    const std::span<const DeviceN_Plate> plates = color.GetColorSpace().GetColorPlates();
    for (size_t plate = 0; plate < plates.size(); ++plate) {
        // Components are in the order of the plates; for spots and registration they are percents.
        // Registration at 0 turns into paper, which leaves the result unchanged.
        const int density = color.GetComponents()[plate];
        std::optional<ProcessColor> ink;
        if (plates[plate].type == DeviceN_Plate_Type::Registration)
            ink = MixWithPaper({model, Solid(model)}, density);
        else if (plates[plate].type == DeviceN_Plate_Type::Spot && density > 0)
            ink = ToModel(InkAtDensity(plates[plate].color, density), model, converter);
        // Other plate types, spots at 0 and spots that cannot be converted leave `ink` empty and
        // print nothing. In CMYK two inks of 128 give 192: the light left is 127 * 127 / 255 = 63.
        for (size_t i = 0; ink && i < ChannelCount(model); ++i)
            result->channels[i] = Overprint(result->channels[i], ink->channels[i], paper[i]);
    }
    return result;
}

/// Keeps the links that a thread's context links point to, and forgets those when the thread ends.
class ContextLinkOwners {
public:
    ~ContextLinkOwners() {
        // The entries are plain pointers and must be cleared before m_links releases the links, or
        // they would dangle while the thread ends.
        for (ContextLink& entry : t_contextLinks)
            entry.link = nullptr;
    }

    const Link& Hold(size_t slot, std::shared_ptr<const Link> link) {
        // This can free the link held before, so the caller has to replace the matching entry in
        // t_contextLinks afterwards.
        m_links[slot] = std::move(link);
        return *m_links[slot];
    }

private:
    std::array<std::shared_ptr<const Link>, kWorkingModels * kWorkingModels> m_links;
};

}  // namespace

// Constant initialization lets ConvertInContext read an entry without a check for first use in the
// thread.
constinit thread_local std::array<ContextLink, kWorkingModels * kWorkingModels> t_contextLinks;

const Link& FindContextLink(size_t slot, const ColorContext& context) {
    thread_local ContextLinkOwners owners;
    // Undoes ContextLinkSlot: slot 6 is 1 * 4 + 2, so it goes from model 1 to model 2.
    const auto from = static_cast<ColorModel>(slot / kWorkingModels);
    const auto to = static_cast<ColorModel>(slot % kWorkingModels);
    LinkKey key = ColorSystem::Route(ColorSystem::ColorConverter(context), from, to).GetFirstLink();
    // Part of the key, so it must be set before the link is fetched; ConvertInContext sends one
    // colour at a time through ApplyOne.
    key.oneAtATime = true;
    const Link& link = owners.Hold(slot, FetchLink(key));
    t_contextLinks[slot] = {context, &link};
    return link;
}

std::optional<ProcessColor> Resolve(const CLR_COLORSPEC& color, const ColorContext& context) {
    const WClrColorDeviceN* inks = color.GetDeviceN();
    if (!inks)
        return Decode(color);

    // A lone ink must look like the same ink outside a DeviceN colour, so it stays in its own model.
    WClrColorDeviceN opaque = *inks;
    // Done on a copy, so that the mask does not keep a lone ink from being simplified. The opacity
    // is read from the untouched `inks` further down.
    opaque.RemoveSoftMaskPlate();
    const CLR_COLORSPEC simple = opaque.SimplifyColor();
    std::optional<ProcessColor> result = simple.IsDeviceN() ? Flatten(opaque, context) : Decode(simple);
    if (result)
        result->alpha = static_cast<uint8_t>(inks->GetOpacity());
    return result;
}

std::optional<ProcessColor> ToModel(const CLR_COLORSPEC& color, ColorModel model,
                                    const ColorSystem::ColorConverter& converter) {
    // Registration is solid in whichever model is asked for. Sent through the profiles as solid
    // CMYK, it could arrive as something less than full strength.
    if (color.IsRegistration())
        return ProcessColor{model, Solid(model)};
    std::optional<ProcessColor> result = Resolve(color, converter.GetSourceColorContext());
    // An unconvertible colour becomes empty, so that a caller never gets channels of another model
    // than `model`.
    if (result && !ColorSystem::Route(converter, result->model, model).Apply(*result))
        result.reset();
    return result;
}

}  // namespace vek::color
