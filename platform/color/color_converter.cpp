// Single colours through a converter.
#include "vekplatform/color/color_converter.h"

#include "color/route.h"
#include "vekplatform/color/device_n.h"

using namespace vek::color;

namespace ColorSystem {
namespace {

bool HasAlpha(ClrColorType type) {
    return type == ClrColorType::Rgba || type == ClrColorType::Bgra;
}

bool Copy(const CLR_COLORSPEC& color, CLR_COLORSPEC& result) {
    result = color;
    return true;
}

/// The common case, kept short because every shape comes through it: both types hold the channels as they are.
bool ConvertPlain(const Route& route, const CLR_COLORSPEC& color, ClrColorType type, CLR_COLORSPEC& result) {
    // Starts at zero so that bytes the route does not write are equal in equal colours; CompareTo
    // looks at the whole array.
    CLR_COLORSPEC::Value value{};
    if (!route.Apply(color.GetValue().data(), value.data(), 1))
        return false;
    result = CLR_COLORSPEC(type, value);
    return true;
}

/// Converts the process part within its own model, so that the colour keeps its plates.
bool ConvertProcessPart(const ColorConverter& converter, const CLR_COLORSPEC& color, CLR_COLORSPEC& result) {
    // A copy, converted in place to its own type. The full colour is copied to `result` only after
    // that has worked, and then its process part is overwritten while the other plates stay.
    CLR_COLORSPEC process = color.GetDeviceN()->GetProcessColor();
    if (!converter.Convert(process, process.GetType(), process))
        return false;
    result = color;
    return result.GetDeviceN()->SetColorComponent(process, converter.GetDestinationColorContext());
}

}  // namespace

ColorConverter::ColorConverter(const ColorContext& source, const ProofColorSettings* proof,
                               const ColorContext& destination)
    : m_source(source), m_destination(destination), m_proof(proof ? proof->GetColorContext() : ColorContext()) {}

std::shared_ptr<ColorConverter> ColorConverter::Create(const ColorContext& source, const ProofColorSettings* proof,
                                                       const ColorContext& destination) {
    return std::make_shared<ColorConverter>(source, proof, destination);
}

// Any model but CMYK counts as RGB. Without `convert` the model stays empty, and the two-argument
// Convert then keeps spots and plates.
void ColorConverter::SetConvertSpotColors(bool convert, ColorModel model) {
    m_spotModel.reset();
    if (convert)
        m_spotModel = model == ColorModel::Cmyk ? ColorModel::Cmyk : ColorModel::Rgb;
}

// A type is kept when it has no model, when the destination is invalid, or when the destination
// has a profile for its model. Otherwise the colour has to move to the destination's blending
// model.
ClrColorType ColorConverter::GetTargetType(ClrColorType type) const {
    const std::optional<ColorModel> model = ModelOf(type);
    if (!model || !m_destination.IsValid() || m_destination.GetColorProfile(*model))
        return type;
    return PlainType(BlendingModel(m_destination));
}

// Chooses the target type itself and leaves the work to the overload below. Spots and DeviceN
// colours come first: with a spot model set they become process colours, and only without one does
// a DeviceN colour keep its plates.
bool ColorConverter::Convert(const CLR_COLORSPEC& color, CLR_COLORSPEC& result) const {
    if (m_spotModel && (color.IsSpot() || color.IsDeviceN()))
        return Convert(color, GetTargetType(PlainType(*m_spotModel)), result);
    if (color.IsDeviceN())
        return ConvertProcessPart(*this, color, result);

    // Colours without a model have nothing to convert, and black and white stays as it is.
    const ClrColorType type = color.GetType();
    const std::optional<ColorModel> model = ModelOf(type);
    if (!model || type == ClrColorType::BlackWhite)
        return Copy(color, result);

    // A type with alpha is converted to itself and not to the plain type of its model, so that the
    // result still has a place for the alpha.
    const ClrColorType target = GetTargetType(type);
    if (target != type || HasAlpha(type))
        return Convert(color, target, result);
    // Percentages, hues and the like would round the new value a second time.
    return Route(*this, *model, *model).IsIdentity() ? Copy(color, result) : Convert(color, PlainType(*model), result);
}

// `result` is written only in the last step of a successful conversion, so it may be the same
// object as `color`, as ConvertProcessPart needs, and a failure leaves it alone.
bool ColorConverter::Convert(const CLR_COLORSPEC& color, ClrColorType type, CLR_COLORSPEC& result) const {
    const std::optional<ColorModel> model = ModelOf(type);
    if (color.GetType() == type && !color.IsInvalid() && (!model || Route(*this, *model, *model).IsIdentity()))
        return Copy(color, result);
    if (!model)
        return false;

    // Only when both types are the plain ones of their models can the raw bytes go straight
    // through the route. Others are decoded and encoded further down.
    const std::optional<ColorModel> sourceModel = ModelOf(color.GetType());
    if (sourceModel && color.GetType() == PlainType(*sourceModel) && type == PlainType(*model))
        return ConvertPlain(Route(*this, *sourceModel, *model), color, type, result);

    // Registration prints on every plate, so in six inks it is full ink on all six and not a
    // converted colour.
    if (type == ClrColorType::SixInk && color.IsRegistration())
        return Copy(CLR_COLORSPEC::MakeHEX(kFull, kFull, kFull, kFull, kFull, kFull), result);
    const std::optional<ProcessColor> converted = ToModel(color, *model, *this);
    if (converted)
        result = Encode(*converted, type);
    return converted.has_value();
}

// Red ends up in the low byte: red 255, green 128, blue 0 gives 0x0080FF. A colour that cannot be
// converted gives the channels of a default ProcessColor.
uint32_t ColorConverter::ConvertToCOLORREF(const CLR_COLORSPEC& color) const {
    const Channels bgr = ToModel(color, ColorModel::Rgb, *this).value_or(ProcessColor()).channels;
    return static_cast<uint32_t>(bgr[0] << 16 | bgr[1] << 8 | bgr[2]);
}

std::shared_ptr<ColorConverter> DisplayColorConverter::Create(const ColorContext& context,
                                                              const ProofColorSettings* proof) {
    // A copy, so the shared display context is not changed. Join adds the proof's profiles only
    // for models that the display lacks, so the display's own RGB profile stays. The intent is set
    // after it, and comes from the source context.
    ColorContext display = ColorContext::GetDisplayColorContext();
    if (proof)
        display.Join(proof->GetColorContext());
    display.SetRenderingIntent(context.GetRenderingIntent());
    return ColorConverter::Create(context, proof, display);
}

}  // namespace ColorSystem
