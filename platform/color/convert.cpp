/*
 * Converts colours between types, in place or into a separate result, and reduces special colours
 * to process ones. A request for the type a colour already has is a copy, a pair of plain types
 * goes straight to a context link, and other pairs go through ColorConverter. The remaining
 * helpers mostly decode or resolve a colour to a ProcessColor, work on that and encode it again.
 */
#include "vekplatform/color/convert.h"

#include <algorithm>
#include <array>

#include "color/route.h"
#include "vekplatform/color/device_n.h"

using namespace vek::color;
using ColorSystem::ColorConverter;

// Source and result are the same object here, so the four-argument overload has to finish reading
// the source before it writes the result.
bool WClrConvert::ConvertColorSpec(CLR_COLORSPEC& color, ClrColorType type, const ColorContext& context) {
    return ConvertColorSpec(color, type, color, context);
}

namespace {

/// The types that hold the channels of their model as they are. The numbers are below 32.
constexpr ClrColorType kPlainTypes[] = {ClrColorType::Rgb, ClrColorType::Cmyk255, ClrColorType::Gray,
                                        ClrColorType::LabOffset};
constexpr size_t kTypeSlots = 32;

/// For each pair of plain types of different models, the entry of the pair among a thread's context links; else -1.
constexpr auto kPlainPairs = [] {
    std::array<int8_t, kTypeSlots * kTypeSlots> pairs{};
    // The lookup's caller takes 0 as a valid slot, so pairs without a link need a negative mark.
    pairs.fill(-1);
    for (const ClrColorType from : kPlainTypes) {
        for (const ClrColorType to : kPlainTypes) {
            if (from != to)
                pairs[static_cast<size_t>(from) * kTypeSlots + static_cast<size_t>(to)] =
                    static_cast<int8_t>(ContextLinkSlot(*ModelOf(from), *ModelOf(to)));
        }
    }
    return pairs;
}();

int PlainPair(ClrColorType from, ClrColorType to) {
    const auto first = static_cast<size_t>(from);
    const auto second = static_cast<size_t>(to);
    // As 32 is a power of two, the OR stays below it only when both numbers do: 3 | 40 is 43 and
    // gives -1. This one test keeps the index inside the table.
    return (first | second) < kTypeSlots ? kPlainPairs[first * kTypeSlots + second] : -1;
}

[[gnu::noinline]] bool ConvertOtherwise(CLR_COLORSPEC& result, ClrColorType type, const CLR_COLORSPEC& source,
                                        const ColorContext& context) {
    return ColorConverter(context).Convert(source, type, result);
}

}  // namespace

bool WClrConvert::ConvertColorSpec(CLR_COLORSPEC& result, ClrColorType type, const CLR_COLORSPEC& source,
                                   const ColorContext& context) {
    const ClrColorType sourceType = source.GetType();
    // Invalid to Invalid does not count as a finished copy; it goes on to the converter.
    if (sourceType == type && sourceType != ClrColorType::Invalid) {
        result = source;
        return true;
    }

    // Every shape comes this way, mostly with a colour whose channels go to lcms2 as they are.
    const int slot = PlainPair(sourceType, type);
    if (slot < 0)
        return ConvertOtherwise(result, type, source, context);
    Channels channels;
    // The channels leave the source before the result changes, since both may be one object.
    std::copy_n(source.GetValue().begin(), channels.size(), channels.begin());
    if (!ConvertInContext(context, static_cast<size_t>(slot), channels, channels))
        return false;
    // As `result = CLR_COLORSPEC(type, value)`, without a colour in between.
    result.SetType(type);
    // A result that held a palette colour would otherwise keep that reference beside its new
    // channels.
    result.SetPaletteType(kCustomPalette);
    result.SetPaletteGuid({});
    CLR_COLORSPEC::Value value{};
    std::ranges::copy(channels, value.begin());
    result.GetValue() = value;
    return true;
}

uint32_t WClrConvert::ConvertColorSpecToCOLORREF(const CLR_COLORSPEC& color, const ColorContext& context) {
    return ColorConverter(context).ConvertToCOLORREF(color);
}

// A colour that is not CMYK, or that Decode gives nothing for, stays as it was.
bool WClrConvert::ConvertCMYKToCMYK255(CLR_COLORSPEC& color) {
    const std::optional<ProcessColor> process = color.IsCMYK() ? Decode(color) : std::nullopt;
    if (!process)
        return false;
    color = Encode(*process);
    return true;
}

bool WClrConvert::ConvertToBasicType(CLR_COLORSPEC& color, const ColorContext& context) {
    if (ModelOf(color.GetType()) || color.IsRegistration())
        return true;
    const std::optional<ProcessColor> flat = Resolve(color, context);
    if (flat)
        color = Encode(*flat);
    return flat.has_value();
}

bool WClrConvert::ConvertToZULColor(CLR_COLORSPEC& color, const ColorContext& context) {
    // This test rests on the order of the enumerators: a type placed before Gray passes unchanged.
    if (!color.IsInvalid() && color.GetType() <= ClrColorType::Gray)
        return true;
    if (color.IsRegistration())
        return ConvertColorSpec(color, ClrColorType::Cmyk, context);

    const std::optional<ProcessColor> flat = Resolve(color, context);
    if (!flat)
        return false;
    // Lab is not a target here, so a Lab colour moves on to the context's blending model.
    const ColorModel model = flat->model == ColorModel::Lab ? BlendingModel(context) : flat->model;
    return ConvertColorSpec(color, PlainType(model), Encode(*flat), context);
}

bool WClrConvert::ConvertToDeviceN(CLR_COLORSPEC& color, const WClrColorSpaceDeviceN& space,
                                   const ColorContext& context) {
    WClrColorDeviceN inks(space);
    if (!inks.SetColorComponent(color, context))
        return false;
    color = CLR_COLORSPEC::MakeDEVICEN(std::move(inks));
    return true;
}

bool WClrConvert::ApplyDensity(CLR_COLORSPEC& color, int percent) {
    // A spot stays a spot and carries the percentage as its density; other colours are mixed with
    // paper and come back as the encoding of their model.
    if (color.IsSpot()) {
        color.SetDensity(percent);
        return true;
    }
    const std::optional<ProcessColor> solid = Decode(color);
    if (solid)
        color = Encode(MixWithPaper(*solid, percent));
    return solid.has_value();
}

int WClrConvert::GetBlackLevelForOverprintPurposes(const CLR_COLORSPEC& color, const ColorContext& context) {
    // Only the process part of a DeviceN colour counts, so its spot plates add nothing to the
    // level.
    if (const WClrColorDeviceN* inks = color.GetDeviceN())
        return GetBlackLevelForOverprintPurposes(inks->GetProcessColor(), context);

    // A spot reports 0, however dark its ink looks.
    std::optional<ProcessColor> process = color.IsSpot() ? std::nullopt : Decode(color);
    if (!process)
        return 0;
    // A press profile separates RGB black into a rich black with less than solid black ink.
    if (process->model == ColorModel::Rgb && process->channels == Solid(ColorModel::Rgb))
        return kFullPercent;
    const bool separated =
        ColorSystem::Route(ColorConverter(context), process->model, ColorModel::Cmyk).Apply(*process);
    // Channel 3 of the CMYK result is black, scaled from a byte to percent; a failed separation
    // counts as no black.
    return separated ? ByteToPercent(process->channels[3]) : 0;
}
