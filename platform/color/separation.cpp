/*
 * Splits colours into the plate components of a DeviceN space and reads the process part back. A
 * Separator works on the caller's components: process colours are converted to the family the
 * space stores and replace what is there, while spots and registration go to their own plates or
 * are printed over the process channels. PaperComponents supplies the blank state to start from.
 * One table links each channel plate to its family and value byte, and its order also fixes how
 * channels are packed into a single component.
 */
#include "color/separation.h"

#include "vekplatform/color/convert.h"

namespace vek::color {
namespace {

using Plate = DeviceN_Plate_Type;
using Family = DeviceN_Process_Type;

// The rows must follow the order of DeviceN_Plate_Type from Cyan on, because ChannelPlateOf uses
// the distance from Cyan as the index. The order within a family is also the packing order. Red
// has byte 2 and blue byte 0 because RGB values are stored B, G, R.
constexpr ChannelPlate kChannelPlates[] = {
    {Plate::Cyan, Family::Cmyk, 0},
    {Plate::Magenta, Family::Cmyk, 1},
    {Plate::Yellow, Family::Cmyk, 2},
    {Plate::Black, Family::Cmyk, 3},
    {Plate::Red, Family::Rgb, 2},
    {Plate::Green, Family::Rgb, 1},
    {Plate::Blue, Family::Rgb, 0},
    {Plate::SixInkYellow, Family::SixInk, kSixInkOffset + kSixYellow},
    {Plate::SixInkOrange, Family::SixInk, kSixInkOffset + kSixOrange},
    {Plate::SixInkMagenta, Family::SixInk, kSixInkOffset + kSixMagenta},
    {Plate::SixInkCyan, Family::SixInk, kSixInkOffset + kSixCyan},
    {Plate::SixInkGreen, Family::SixInk, kSixInkOffset + kSixGreen},
    {Plate::SixInkBlack, Family::SixInk, kSixInkOffset + kSixBlack},
};

/// The family in which `space` holds process colours. Six inks do not fit in one packed component.
Family StoredFamily(const WClrColorSpaceDeviceN& space) {
    const Family family = space.GetProcessType();
    // A component has 32 bits, room for four channels of 8 bits, so six inks on a packed plate are
    // held as CMYK. On plates of their own they stay six inks.
    const bool asCmyk = family == Family::None || (family == Family::SixInk && space.HasColorPlate(Plate::Process));
    return asCmyk ? Family::Cmyk : family;
}

/// Calls `visit(valueByte)` for each channel of `family`, in plate order.
template <class Visit>
void ForEachChannel(Family family, Visit visit) {
    for (const ChannelPlate& channel : kChannelPlates) {
        if (channel.family == family)
            visit(channel.valueByte);
    }
}

// The first channel lands in the lowest byte: C, M, Y, K of 1, 2, 3, 4 give 0x04030201.
int32_t Pack(const CLR_COLORSPEC& process, Family family) {
    uint32_t packed = 0;
    int shift = 0;
    ForEachChannel(family, [&](size_t byte) {
        // Widened to unsigned before the shift, since black of 128 or more reaches the top bit.
        // Such a component is negative as an int32_t, and Unpack casts it back.
        packed |= uint32_t{process.GetValue()[byte]} << shift;
        shift += 8;
    });
    return static_cast<int32_t>(packed);
}

// Takes the channels out in the order Pack put them in and leaves the other value bytes of
// `process` alone.
void Unpack(int32_t component, Family family, CLR_COLORSPEC& process) {
    auto packed = static_cast<uint32_t>(component);
    ForEachChannel(family, [&](size_t byte) {
        process.GetValue()[byte] = static_cast<uint8_t>(packed);
        packed >>= 8;
    });
}

/// Writes colours into the components of one space.
class Separator {
public:
    Separator(const WClrColorSpaceDeviceN& space, std::span<int32_t> components)
        : m_space(space), m_family(StoredFamily(space)), m_components(components) {}

    // Replaces or overprints components and returns false when some part of the colour cannot be
    // shown in the space.
    bool SetColor(const CLR_COLORSPEC& color, const ColorContext& context) {
        if (const WClrColorDeviceN* inks = color.GetDeviceN())
            return SetInks(*inks, context);
        if (color.IsRegistration())
            return SetRegistration(kFullPercent);
        if (color.IsSpot())
            return SetSpot(color, color.GetDensity(), context);
        return SetProcess(color, context);
    }

    // Raises each ink to at least `density` and leaves heavier ones as they are.
    void InkAll(int density) {
        const uint8_t paper = PaperLevel(m_family);
        CLR_COLORSPEC process = ReadProcessPart(m_space, m_components);
        ForEachChannel(m_family, [&](size_t byte) {
            uint8_t& value = process.GetValue()[byte];
            // The XOR turns light into ink and back for RGB, and does nothing for the other
            // families. At 50 percent, a red of 200 is ink 55, is raised to 128 and is stored as
            // 127.
            value = std::max<uint8_t>(value ^ paper, PercentToByte(density)) ^ paper;
        });
        WriteProcess(process);

        const std::span<const DeviceN_Plate> plates = m_space.GetColorPlates();
        for (size_t i = 0; i < plates.size(); ++i) {
            // These plates hold percents, so `density` is compared without conversion to a byte.
            if (plates[i].type == Plate::Spot || plates[i].type == Plate::Registration)
                m_components[i] = std::max(m_components[i], density);
        }
    }

private:
    bool SetInks(const WClrColorDeviceN& inks, const ColorContext& context) {
        // The process part goes first because it overwrites the channels that spots without a
        // plate are then printed over.
        bool complete = !inks.GetColorSpace().HasProcessPlates() || SetProcess(inks.GetProcessColor(), context);
        const std::span<const DeviceN_Plate> plates = inks.GetColorSpace().GetColorPlates();
        for (size_t i = 0; i < plates.size(); ++i) {
            // A plate that fails lowers `complete` but does not stop the rest. A soft mask without
            // a plate in the target is dropped and does not count as a failure.
            const int32_t component = inks.GetComponents()[i];
            if (plates[i].type == Plate::Spot)
                complete &= SetSpot(plates[i].color, component, context);
            else if (plates[i].type == Plate::Registration)
                complete &= SetRegistration(component);
            else if (plates[i].type == Plate::SoftMask)
                SetComponent(m_space.GetColorPlateIndex(Plate::SoftMask), component);
        }
        return complete;
    }

    bool SetRegistration(int density) {
        // A space without a registration plate gets the same ink on its other plates instead.
        if (!SetComponent(m_space.GetColorPlateIndex(Plate::Registration), density))
            InkAll(density);
        return true;
    }

    bool SetSpot(const CLR_COLORSPEC& ink, int density, const ColorContext& context) {
        // The ink's own plate is the first choice. Without one, a density of 0 has nothing to
        // print and counts as done.
        if (SetComponent(m_space.GetSpotColorPlateIndex(ink), density) || density == 0)
            return true;

        // From here on the spot is imitated with process inks.
        CLR_COLORSPEC printed = InkAtDensity(ink, density);
        if (!m_space.HasProcessPlates() || !WClrConvert::ConvertColorSpec(printed, ColorTypeOf(m_family), context))
            return false;
        // Read before writing, since the ink is combined with what is already printed and does not
        // replace it.
        const CLR_COLORSPEC below = ReadProcessPart(m_space, m_components);
        ForEachChannel(m_family, [&](size_t byte) {
            uint8_t& value = printed.GetValue()[byte];
            value = Overprint(value, below.GetValue()[byte], PaperLevel(m_family));
        });
        WriteProcess(printed);
        return true;
    }

    bool SetProcess(CLR_COLORSPEC color, const ColorContext& context) {
        // With no process plates, white is the one process colour that can be shown, as bare
        // paper.
        if (!m_space.HasProcessPlates())
            return IsColorWhite(color);
        // `color` is a copy, so the conversion does not reach the caller; on failure the
        // components stay unchanged.
        if (!WClrConvert::ConvertColorSpec(color, ColorTypeOf(m_family), context))
            return false;
        WriteProcess(color);
        return true;
    }

    void WriteProcess(const CLR_COLORSPEC& process) {
        const std::span<const DeviceN_Plate> plates = m_space.GetColorPlates();
        for (size_t i = 0; i < plates.size(); ++i) {
            // A packed plate takes the whole colour and a channel plate its own byte. Channels
            // without a plate are lost, so a space with just Cyan and Black ignores magenta and
            // yellow.
            if (plates[i].type == Plate::Process)
                m_components[i] = Pack(process, m_family);
            else if (IsChannelPlate(plates[i].type) && ChannelPlateOf(plates[i].type).family == m_family)
                m_components[i] = process.GetValue()[ChannelPlateOf(plates[i].type).valueByte];
        }
    }

    /// False for index -1.
    bool SetComponent(int index, int32_t value) {
        if (index >= 0)
            m_components[static_cast<size_t>(index)] = value;
        return index >= 0;
    }

    // A reference, so the space must outlive the Separator, as must the memory behind
    // m_components.
    const WClrColorSpaceDeviceN& m_space;
    Family m_family;
    std::span<int32_t> m_components;
};

// The component that leaves a plate unprinted: packed white, 255 for channels that count light, 0
// for ink, and a full 255 for a soft mask.
int32_t PaperComponent(const WClrColorSpaceDeviceN& space, Plate type) {
    if (type == Plate::Process) {
        const Family family = StoredFamily(space);
        return Pack(CLR_COLORSPEC::MakeWhite(ColorTypeOf(family)), family);
    }
    if (IsChannelPlate(type))
        return PaperLevel(ChannelPlateOf(type).family);
    return type == Plate::SoftMask ? kFull : 0;
}

}  // namespace

std::span<const ChannelPlate> ChannelPlates() {
    return kChannelPlates;
}

const ChannelPlate& ChannelPlateOf(Plate type) {
    // `type` must be a channel plate, since the index is not checked; the callers here ask
    // IsChannelPlate or read the family first.
    return kChannelPlates[static_cast<size_t>(type) - static_cast<size_t>(Plate::Cyan)];
}

// A family of None falls through to Cmyk255, matching StoredFamily.
ClrColorType ColorTypeOf(Family family) {
    return family == Family::Rgb      ? ClrColorType::Rgb
           : family == Family::SixInk ? ClrColorType::SixInk
                                      : ClrColorType::Cmyk255;
}

Family FamilyOf(const CLR_COLORSPEC& color) {
    if (color.GetType() == ClrColorType::SixInk)
        return Family::SixInk;
    const std::optional<ColorModel> model = ModelOf(color.GetType());
    // Lab goes with RGB. Grey goes with CMYK, and so do types without a model, because an empty
    // optional equals neither value.
    return model == ColorModel::Rgb || model == ColorModel::Lab ? Family::Rgb : Family::Cmyk;
}

uint8_t PaperLevel(Family family) {
    return family == Family::Rgb ? kFull : 0;
}

int PackedChannelCount(const WClrColorSpaceDeviceN& space) {
    // Six inks count as 4, since they are packed as CMYK.
    return space.GetProcessType() == Family::Rgb ? 3 : 4;
}

// What a component is divided by to get a fraction: a spot of 50 is 50 / 100, and a channel of 51
// is 51 / 255 = 0.2.
int PlateDivisor(Plate type) {
    return type == Plate::Spot || type == Plate::Registration ? kFullPercent : kFull;
}

std::vector<int32_t> PaperComponents(const WClrColorSpaceDeviceN& space) {
    std::vector<int32_t> components;
    components.reserve(space.GetColorPlates().size());
    for (const DeviceN_Plate& plate : space.GetColorPlates())
        components.push_back(PaperComponent(space, plate.type));
    return components;
}

// Works on its own copy, so the ink held in a plate keeps its density.
CLR_COLORSPEC InkAtDensity(CLR_COLORSPEC ink, int density) {
    WClrConvert::ApplyDensity(ink, density);
    return ink;
}

CLR_COLORSPEC ReadProcessPart(const WClrColorSpaceDeviceN& space, std::span<const int32_t> components) {
    const Family family = StoredFamily(space);
    // Starting from white makes channels without a plate read as no ink.
    CLR_COLORSPEC process = CLR_COLORSPEC::MakeWhite(ColorTypeOf(family));
    const std::span<const DeviceN_Plate> plates = space.GetColorPlates();
    for (size_t i = 0; i < plates.size(); ++i) {
        if (plates[i].type == Plate::Process)
            Unpack(components[i], family, process);
        else if (IsChannelPlate(plates[i].type) && ChannelPlateOf(plates[i].type).family == family)
            process.GetValue()[ChannelPlateOf(plates[i].type).valueByte] = static_cast<uint8_t>(components[i]);
    }
    return process;
}

// `components` needs an entry for each plate and valid values beforehand, such as those of
// PaperComponents, because spots may be printed over them. After false, some may already have been
// written.
bool Separate(const WClrColorSpaceDeviceN& space, const CLR_COLORSPEC& color, const ColorContext& context,
              std::span<int32_t> components) {
    return Separator(space, components).SetColor(color, context);
}

void InkAllPlates(const WClrColorSpaceDeviceN& space, int density, std::span<int32_t> components) {
    Separator(space, components).InkAll(density);
}

}  // namespace vek::color
