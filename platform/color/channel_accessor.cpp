/*
 * Gives uniform access to a colour's channels as bytes, however the colour stores them. A process
 * colour goes through a table of byte positions, a spot colour has its density as its single
 * channel, and a DeviceN colour is searched plate by plate. Both get and set test the channel
 * against size() first, and the helpers rely on that.
 */
#include "vekplatform/color/channel_accessor.h"

#include "color/separation.h"

using namespace vek::color;

namespace {

/// How the channels of a process type lie in its value.
struct ChannelLayout {
    int count = 0;
    // Entry i is the byte that holds channel i. A layout that gives only a count keeps this plain
    // order.
    std::array<uint8_t, kSixInkCount> bytes{0, 1, 2, 3};
};

ChannelLayout LayoutOf(ClrColorType type) {
    using enum ClrColorType;
    switch (type) {
        case Gray: return {1};
        case Rgb: return {3, {2, 1, 0}};
        case Bgra: return {4, {2, 1, 0, 3}};
        case Lab:
        case LabOffset: return {3};
        case Rgba:
        case Cmyk:
        case Cmyk255:
        case Cmyk255Alt: return {4};
        case SixInk: return {kSixInkCount, {2, 3, 4, 5, 6, 7}};
        // A count of 0 makes size() 0, so get and set return before they index the table.
        default: return {};
    }
}

/// What turns the stored byte of a signed channel into one around 128, and back.
uint8_t SignFlip(ClrColorType type, int channel) {
    // Exclusive or undoes itself, so get and set share this: a stored 0 reads as 128, and a stored
    // -1 (0xFF) as 127.
    return type == ClrColorType::Lab && channel > 0 ? kLabNeutral : 0;
}

/// Where a channel of a DeviceN colour lies.
struct PlateChannel {
    int plate;
    int shift;  ///< of its byte in the component
};

int ChannelsOnPlate(const WClrColorSpaceDeviceN& space, const DeviceN_Plate& plate) {
    return plate.type == DeviceN_Plate_Type::Process ? PackedChannelCount(space) : 1;
}

/// `channel` is in range.
PlateChannel Locate(const WClrColorSpaceDeviceN& space, int channel) {
    int index = 0;
    for (const DeviceN_Plate& plate : space.GetColorPlates()) {
        if (channel < ChannelsOnPlate(space, plate))
            break;
        channel -= ChannelsOnPlate(space, plate);
        ++index;
    }
    return {index, 8 * channel};
}

uint8_t GetPlateChannel(const WClrColorDeviceN& inks, int channel) {
    const auto [plate, shift] = Locate(inks.GetColorSpace(), channel);
    const auto value = static_cast<uint8_t>(inks.GetComponent(plate) >> shift);
    return inks.GetPlateDivisor(plate) == kFullPercent ? PercentToByte(value) : value;
}

void SetPlateChannel(WClrColorDeviceN& inks, int channel, uint8_t value) {
    const auto [plate, shift] = Locate(inks.GetColorSpace(), channel);
    const uint32_t stored = inks.GetPlateDivisor(plate) == kFullPercent ? ByteToPercent(value) : value;
    // Clears just the target byte, because a process plate packs its other channels into the same
    // component.
    const uint32_t others = static_cast<uint32_t>(inks.GetComponent(plate)) & ~(uint32_t{kFull} << shift);
    inks.SetComponent(plate, static_cast<int32_t>(others | stored << shift));
}

}  // namespace

int ConstChannelAccessor::size() const {
    if (const WClrColorDeviceN* inks = m_color.GetDeviceN()) {
        const WClrColorSpaceDeviceN& space = inks->GetColorSpace();
        // The process plate is already counted once as a plate, hence the - 1: four packed
        // channels and two spots make 3 + 4 - 1 = 6.
        return space.GetNumPlates() +
               (space.HasColorPlate(DeviceN_Plate_Type::Process) ? PackedChannelCount(space) - 1 : 0);
    }
    return m_color.IsSpot() ? 1 : LayoutOf(m_color.GetType()).count;
}

uint8_t ConstChannelAccessor::get(int channel) const {
    if (channel < 0 || channel >= size())
        return 0;
    if (m_color.IsDeviceN())
        return GetPlateChannel(*m_color.GetDeviceN(), channel);
    if (m_color.IsSpot())
        return PercentToByte(m_color.GetDensity());

    const ClrColorType type = m_color.GetType();
    const uint8_t stored = m_color.GetValue()[LayoutOf(type).bytes[static_cast<size_t>(channel)]];
    return type == ClrColorType::Cmyk ? PercentToByte(stored) : stored ^ SignFlip(type, channel);
}

void ChannelAccessor::set(int channel, uint8_t value) {
    if (channel < 0 || channel >= size())
        return;
    if (m_color.IsDeviceN())
        return SetPlateChannel(*m_color.GetDeviceN(), channel, value);
    if (m_color.IsSpot())
        return m_color.SetDensity(ByteToPercent(value));

    const ClrColorType type = m_color.GetType();
    uint8_t& stored = m_color.GetValue()[LayoutOf(type).bytes[static_cast<size_t>(channel)]];
    // Cmyk keeps percentages, which are coarser than bytes, so get may return a slightly different
    // value from the one set.
    stored = type == ClrColorType::Cmyk ? ByteToPercent(value) : value ^ SignFlip(type, channel);
}
