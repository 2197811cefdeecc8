// How colours lie on the plates of a DeviceN space.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "color/process_color.h"
#include "vekplatform/color/device_n.h"

namespace vek::color {

/// The plate of one process channel.
struct ChannelPlate {
    DeviceN_Plate_Type type;
    DeviceN_Process_Type family;
    size_t valueByte;  ///< where colours of the family keep this channel
};

/// All channel plates, each family in the order in which a space gets them.
std::span<const ChannelPlate> ChannelPlates();
/// `type` is that of a channel plate.
const ChannelPlate& ChannelPlateOf(DeviceN_Plate_Type type);

/// Rgb, Cmyk255 or SixInk.
ClrColorType ColorTypeOf(DeviceN_Process_Type family);
/// The family whose plates a process colour prints on.
DeviceN_Process_Type FamilyOf(const CLR_COLORSPEC& color);
/// The value of a channel of `family` where there is no ink.
uint8_t PaperLevel(DeviceN_Process_Type family);

/// The bytes in the component of a Process plate: 3 or 4.
int PackedChannelCount(const WClrColorSpaceDeviceN& space);
/// The full scale of a component, or of each of its packed bytes.
int PlateDivisor(DeviceN_Plate_Type type);

/// The components of opaque paper.
std::vector<int32_t> PaperComponents(const WClrColorSpaceDeviceN& space);

/// The colour of a spot plate at `density` percent.
CLR_COLORSPEC InkAtDensity(CLR_COLORSPEC ink, int density);

/// The process part of the colour that has `components` in `space`.
CLR_COLORSPEC ReadProcessPart(const WClrColorSpaceDeviceN& space, std::span<const int32_t> components);

/// Sets the components that `color` prints on. False when it is invalid or some of its ink found no plate.
bool Separate(const WClrColorSpaceDeviceN& space, const CLR_COLORSPEC& color, const ColorContext& context,
              std::span<int32_t> components);

/// Brings every ink plate up to at least `density` percent.
void InkAllPlates(const WClrColorSpaceDeviceN& space, int density, std::span<int32_t> components);

}  // namespace vek::color
