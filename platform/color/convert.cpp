#include "vekplatform/color/convert.h"

#include <algorithm>
#include <array>

#include "color/route.h"
#include "vekplatform/color/device_n.h"

using namespace vek::color;
using ColorSystem::ColorConverter;

bool WClrConvert::ConvertColorSpec(CLR_COLORSPEC& color, ClrColorType type, const ColorContext& context) {
    return ConvertColorSpec(color, type, color, context);
}

namespace {

/// For each type that holds the channels of its model as they are, that model; else -1.
constexpr auto kPlainModels = [] {
    std::array<int8_t, static_cast<size_t>(ClrColorType::Bgra) + 1> models{};
    models.fill(-1);
    for (const ColorModel model : {ColorModel::Rgb, ColorModel::Cmyk, ColorModel::Grayscale, ColorModel::Lab})
        models[static_cast<size_t>(PlainType(model))] = static_cast<int8_t>(model);
    return models;
}();

int PlainModel(ClrColorType type) {
    const auto slot = static_cast<size_t>(type);
    return slot < kPlainModels.size() ? kPlainModels[slot] : -1;
}

[[gnu::noinline]] bool ConvertOtherwise(CLR_COLORSPEC& result, ClrColorType type, const CLR_COLORSPEC& source,
                                        const ColorContext& context) {
    return ColorConverter(context).Convert(source, type, result);
}

}  // namespace

bool WClrConvert::ConvertColorSpec(CLR_COLORSPEC& result, ClrColorType type, const CLR_COLORSPEC& source,
                                   const ColorContext& context) {
    const ClrColorType sourceType = source.GetType();
    if (sourceType == type && sourceType != ClrColorType::Invalid) {
        result = source;
        return true;
    }

    // Every shape comes this way, mostly with a colour whose channels go to lcms2 as they are.
    const int from = PlainModel(sourceType);
    const int to = PlainModel(type);
    if (from < 0 || to < 0)
        return ConvertOtherwise(result, type, source, context);
    Channels channels;
    std::copy_n(source.GetValue().begin(), channels.size(), channels.begin());
    if (!ConvertInContext(context, ColorModel(from), ColorModel(to), channels, channels))
        return false;
    CLR_COLORSPEC::Value value{};
    std::ranges::copy(channels, value.begin());
    result = CLR_COLORSPEC(type, value);
    return true;
}

uint32_t WClrConvert::ConvertColorSpecToCOLORREF(const CLR_COLORSPEC& color, const ColorContext& context) {
    return ColorConverter(context).ConvertToCOLORREF(color);
}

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
    if (!color.IsInvalid() && color.GetType() <= ClrColorType::Gray)
        return true;
    if (color.IsRegistration())
        return ConvertColorSpec(color, ClrColorType::Cmyk, context);

    const std::optional<ProcessColor> flat = Resolve(color, context);
    if (!flat)
        return false;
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
    if (const WClrColorDeviceN* inks = color.GetDeviceN())
        return GetBlackLevelForOverprintPurposes(inks->GetProcessColor(), context);

    std::optional<ProcessColor> process = color.IsSpot() ? std::nullopt : Decode(color);
    if (!process)
        return 0;
    // A press profile separates RGB black into a rich black with less than solid black ink.
    if (process->model == ColorModel::Rgb && process->channels == Solid(ColorModel::Rgb))
        return kFullPercent;
    const bool separated =
        ColorSystem::Route(ColorConverter(context), process->model, ColorModel::Cmyk).Apply(*process);
    return separated ? ByteToPercent(process->channels[3]) : 0;
}
