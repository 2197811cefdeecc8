// The components of a DeviceN colour.
#include <algorithm>
#include <utility>

#include "color/ordering.h"
#include "color/separation.h"
#include "vekplatform/color/device_n.h"

using namespace vek::color;

namespace {

using Plate = DeviceN_Plate_Type;

// Packed RGB fills three bytes, so the fourth is dropped: 0x01102030 becomes 0x102030.
constexpr int32_t kPackedRgbMask = 0xFFFFFF;

bool IsProcessPlate(Plate type) {
    return type == Plate::Process || IsChannelPlate(type);
}

/// The plates of `color` beyond the process plates that differ from opaque paper.
std::vector<size_t> UsedExtraPlates(const WClrColorDeviceN& color) {
    const std::span<const DeviceN_Plate> plates = color.GetColorSpace().GetColorPlates();
    std::vector<size_t> used;
    for (size_t i = 0; i < plates.size(); ++i) {
        // A soft mask is at rest when full, an ink when 0.
        const int32_t paper = plates[i].type == Plate::SoftMask ? kFull : 0;
        if (!IsProcessPlate(plates[i].type) && color.GetComponents()[i] != paper)
            used.push_back(i);
    }
    return used;
}

}  // namespace

// The paper values are computed from m_space, not from the moved parameter, so m_space has to be
// declared before m_components. From here on both lists run in step: component i belongs to plate
// i.
WClrColorDeviceN::WClrColorDeviceN(WClrColorSpaceDeviceN space)
    : m_space(std::move(space)), m_components(PaperComponents(m_space)) {}

int32_t WClrColorDeviceN::GetComponent(int index) const {
    return index >= 0 && index < m_space.GetNumPlates() ? m_components[static_cast<size_t>(index)] : 0;
}

void WClrColorDeviceN::SetComponent(int index, int32_t value) {
    if (index < 0 || index >= m_space.GetNumPlates())
        return;
    const auto plate = static_cast<size_t>(index);
    // A packed process plate holds several channels in one number, which a clamp would corrupt.
    if (m_space.GetColorPlates()[plate].type != Plate::Process)
        m_components[plate] = std::clamp(value, 0, GetPlateDivisor(index));
    else
        m_components[plate] = m_space.GetProcessType() == DeviceN_Process_Type::Rgb ? value & kPackedRgbMask : value;
}

int WClrColorDeviceN::GetPlateDivisor(int index) const {
    const bool exists = index >= 0 && index < m_space.GetNumPlates();
    return exists ? PlateDivisor(m_space.GetColorPlates()[static_cast<size_t>(index)].type) : kFull;
}

bool WClrColorDeviceN::SetColorComponent(const CLR_COLORSPEC& color, const ColorContext& context) {
    return Separate(m_space, color, context, m_components);
}

// Without process plates the process part is white rather than invalid, so callers can go on
// calculating with it.
CLR_COLORSPEC WClrColorDeviceN::GetProcessColor() const {
    return m_space.HasProcessPlates() ? ReadProcessPart(m_space, m_components)
                                      : CLR_COLORSPEC::MakeWhite(ClrColorType::Cmyk255);
}

int WClrColorDeviceN::GetOpacity() const {
    const int index = m_space.GetColorPlateIndex(Plate::SoftMask);
    return index >= 0 ? GetComponent(index) : kFull;
}

void WClrColorDeviceN::SetOpacity(int opacity) {
    // Without a mask the index is -1, which SetComponent ignores.
    SetComponent(m_space.GetColorPlateIndex(Plate::SoftMask), opacity);
}

void WClrColorDeviceN::RemoveSoftMaskPlate() {
    // The space returns the index the mask had. The component there must go too, or the later
    // values would slip to the wrong plates.
    if (const int index = m_space.RemoveSoftMaskPlate(); index >= 0)
        m_components.erase(m_components.begin() + index);
}

// Drops the plates without ink. What is left becomes a process colour, a lone spot at its density,
// or else a smaller DeviceN colour.
CLR_COLORSPEC WClrColorDeviceN::SimplifyColor() const {
    const std::span<const DeviceN_Plate> plates = m_space.GetColorPlates();
    const std::vector<size_t> used = UsedExtraPlates(*this);
    CLR_COLORSPEC process = GetProcessColor();
    if (used.empty())
        return process;

    const bool usesProcess = !IsColorWhite(process);
    if (!usesProcess && used.size() == 1 && plates[used[0]].color.IsSpot())
        return InkAtDensity(plates[used[0]].color, m_components[used[0]]);

    // The plates that stay come in order, so each lands behind the one before.
    const ColorContext noContext;
    WClrColorDeviceN reduced(WClrColorSpaceDeviceN(m_space.GetProcessLayout(), m_space.GetProcessType()));
    // With unique plates off, a spot similar to an earlier one would get no plate of its own, yet
    // its component would still be pushed, and the two lists would no longer match.
    reduced.m_space.EnableUniqueColorPlates(true);
    for (size_t i = 0; i < plates.size(); ++i) {
        // The binary search works because UsedExtraPlates lists its indexes in rising order.
        if (IsProcessPlate(plates[i].type) ? usesProcess : std::ranges::binary_search(used, i)) {
            reduced.m_space.AddColorPlate(plates[i].type, plates[i].color, noContext);
            reduced.m_components.push_back(m_components[i]);
        }
    }
    reduced.m_space.EnableUniqueColorPlates(false);
    return CLR_COLORSPEC::MakeDEVICEN(std::move(reduced));
}

int WClrColorDeviceN::CompareTo(const WClrColorDeviceN& other) const {
    // Components are compared only when the spaces are equal, so that the same index means the
    // same plate.
    const int order = m_space.CompareTo(other.m_space);
    return order != 0 ? order : Compare(m_components, other.m_components);
}
