// The plates of a DeviceN space.
#include <algorithm>

#include "color/ordering.h"
#include "color/separation.h"
#include "vekplatform/color/device_n.h"

using namespace vek::color;

namespace {

using Plate = DeviceN_Plate_Type;
using Family = DeviceN_Process_Type;

/// Plates stand in rising rank, and within a rank in the order of their arrival.
Plate Rank(Plate type) {
    // Channel plates share the rank of the packed process plate, so either layout stands in the
    // same place.
    return IsChannelPlate(type) ? Plate::Process : type;
}

// Makes the solid ink of one channel, with the others at 0. CMYK values are in percent, so full is
// kFullPercent there and kFull for the other families.
CLR_COLORSPEC ChannelInk(const ChannelPlate& channel) {
    if (channel.family == Family::Cmyk) {
        CLR_COLORSPEC ink = CLR_COLORSPEC::MakeCMYK(0, 0, 0, 0);
        ink.GetValue()[channel.valueByte] = kFullPercent;
        return ink;
    }
    CLR_COLORSPEC ink(ColorTypeOf(channel.family), {});
    ink.GetValue()[channel.valueByte] = kFull;
    return ink;
}

// All inks at full: RGB measures light, so that is 0 in each channel, while CMYK needs full
// percentages. A family other than Rgb is treated as CMYK.
CLR_COLORSPEC ProcessInk(Family family) {
    return family == Family::Rgb ? CLR_COLORSPEC::MakeRGB(0, 0, 0)
                                 : CLR_COLORSPEC::MakeCMYK(kFullPercent, kFullPercent, kFullPercent, kFullPercent);
}

template <class Predicate>
int IndexWhere(std::span<const DeviceN_Plate> plates, Predicate predicate) {
    const auto found = std::ranges::find_if(plates, predicate);
    return found == plates.end() ? -1 : static_cast<int>(found - plates.begin());
}

}  // namespace

// On a bad index both outputs keep their old values.
bool WClrColorSpaceDeviceN::GetPlate(int index, Plate& type, CLR_COLORSPEC& color) const {
    if (index < 0 || index >= GetNumPlates())
        return false;
    type = m_plates[static_cast<size_t>(index)].type;
    color = m_plates[static_cast<size_t>(index)].color;
    return true;
}

// Finds the first plate of the type, so for Spot it tells nothing about which ink; the overload
// with a colour does.
int WClrColorSpaceDeviceN::GetColorPlateIndex(Plate type) const {
    return IndexWhere(m_plates, [&](const DeviceN_Plate& plate) { return plate.type == type; });
}

int WClrColorSpaceDeviceN::GetColorPlateIndex(Plate type, const CLR_COLORSPEC& color) const {
    return type == Plate::Spot ? GetSpotColorPlateIndex(color) : GetColorPlateIndex(type);
}

int WClrColorSpaceDeviceN::GetSpotColorPlateIndex(const CLR_COLORSPEC& spot) const {
    CLR_COLORSPEC solid = spot;
    // Plates store their ink at full density, so the sought ink is raised to full as well. A spot
    // at 40 percent thus finds the plate of its solid ink.
    solid.SetDensity(kFullPercent);
    // The very ink comes before a similar one, which matters where plates are unique.
    const int exact = IndexWhere(
        m_plates, [&](const DeviceN_Plate& plate) { return plate.type == Plate::Spot && plate.color == solid; });
    if (exact >= 0)
        return exact;
    return IndexWhere(m_plates, [&](const DeviceN_Plate& plate) {
        return plate.type == Plate::Spot && ColorsAreSimilar(plate.color, solid);
    });
}

bool WClrColorSpaceDeviceN::HasProcessPlates() const {
    // Looking at the front is enough, because process plates have the lowest rank and InsertPlate
    // keeps the ranks sorted.
    return !m_plates.empty() && Rank(m_plates.front().type) == Plate::Process;
}

int WClrColorSpaceDeviceN::AddColorPlate(Plate type) {
    return AddPlate(type, CLR_COLORSPEC());
}

int WClrColorSpaceDeviceN::AddColorPlate(Plate type, const CLR_COLORSPEC& color, const ColorContext& /*context*/) {
    return AddPlate(type, color);
}

// Adds the plates that a colour needs and returns the index of the first, or -1. A colour that is
// neither DeviceN, spot nor registration asks for process plates.
int WClrColorSpaceDeviceN::AddColorPlate(const CLR_COLORSPEC& color, const ColorContext& /*context*/) {
    if (color.IsInvalid())
        return -1;
    const WClrColorDeviceN* inks = color.GetDeviceN();
    if (!inks)
        return AddPlate(color.IsSpot()           ? Plate::Spot
                        : color.IsRegistration() ? Plate::Registration
                                                 : Plate::Process,
                        color);

    // Later plates rank no lower than the first, so they leave its index alone.
    const WClrColorSpaceDeviceN& other = inks->GetColorSpace();
    int first = -1;
    // Process plates of the other space are added in this space's own layout. Four separate
    // channels arriving in a packed space ask four times for the same plate and leave one. A plate
    // that fails ends the loop, and those added before it stay.
    for (const DeviceN_Plate& plate : other.m_plates) {
        const int index = Rank(plate.type) == Plate::Process ? AddProcessPlates(other.m_processType)
                                                             : AddPlate(plate.type, plate.color);
        if (index < 0)
            return -1;
        if (first < 0)
            first = index;
    }
    return first;
}

int WClrColorSpaceDeviceN::AddPlate(Plate type, const CLR_COLORSPEC& color) {
    if (type == Plate::Process)
        return AddProcessPlates(FamilyOf(color));
    if (type == Plate::Spot)
        return AddSpotPlate(color);
    // Types other than process and spot occur once, so a second request returns the plate already
    // there.
    if (const int present = GetColorPlateIndex(type); present >= 0)
        return present;
    if (type == Plate::Registration)
        return InsertPlate({type, CLR_COLORSPEC::MakeREGCOLOR()});
    if (type == Plate::SoftMask)
        return InsertPlate({type, CLR_COLORSPEC::MakeGRAY(kFull)});
    if (!IsChannelPlate(type))
        return -1;

    const ChannelPlate& channel = ChannelPlateOf(type);
    // The first channel plate settles the family of a space that has none yet.
    if (m_processType == Family::None)
        m_processType = channel.family;
    return InsertPlate({type, ChannelInk(channel)});
}

int WClrColorSpaceDeviceN::AddProcessPlates(Family family) {
    // The given family matters only while the space has none; a CMYK space asked for RGB keeps
    // CMYK.
    if (m_processType == Family::None)
        m_processType = family;
    if (m_layout == DeviceN_Process_Layout::Packed) {
        const int present = GetColorPlateIndex(Plate::Process);
        return present >= 0 ? present : InsertPlate({Plate::Process, ProcessInk(m_processType)});
    }

    // Channels already present are left alone, so this also completes a partial set.
    for (const ChannelPlate& channel : ChannelPlates()) {
        if (channel.family == m_processType && AddColorPlate(channel.type) < 0)
            return -1;
    }
    // Process plates stand in front, so the first of them has index 0.
    return HasProcessPlates() ? 0 : -1;
}

int WClrColorSpaceDeviceN::AddSpotPlate(const CLR_COLORSPEC& ink) {
    if (ink.IsInvalid() || ink.IsDeviceN())
        return -1;
    // With unique plates on, the search is skipped and even an equal ink gets its own plate.
    if (const int present = m_uniquePlates ? -1 : GetSpotColorPlateIndex(ink); present >= 0)
        return present;
    DeviceN_Plate plate{Plate::Spot, ink};
    // The density of a use belongs in the component, not in the plate. A plate stored at a lower
    // density would no longer match in GetSpotColorPlateIndex.
    plate.color.SetDensity(kFullPercent);
    return InsertPlate(std::move(plate));
}

int WClrColorSpaceDeviceN::InsertPlate(DeviceN_Plate plate) {
    if (GetNumPlates() >= kMaxPlates)
        return -1;
    // The upper bound lies behind all plates of the same rank, which keeps their order of arrival:
    // a process plate added to two process plates and a spot gets index 2, and the spot moves to
    // 3. Indexes held from before may therefore be out of date.
    const auto place = std::ranges::upper_bound(m_plates, Rank(plate.type), {},
                                                [](const DeviceN_Plate& other) { return Rank(other.type); });
    // The index is taken first, since inserting invalidates the iterator.
    const auto index = static_cast<int>(place - m_plates.begin());
    m_plates.insert(place, std::move(plate));
    return index;
}

// Returns the index the plate had, or -1, so that an owner of components can remove the matching
// one.
int WClrColorSpaceDeviceN::RemovePlate(Plate type) {
    const int index = GetColorPlateIndex(type);
    if (index >= 0)
        m_plates.erase(m_plates.begin() + index);
    return index;
}

void WClrColorSpaceDeviceN::SeparateProcess() {
    // The layout has to change first, because AddProcessPlates chooses by it; otherwise it would
    // put the packed plate back.
    m_layout = DeviceN_Process_Layout::Separate;
    if (RemovePlate(Plate::Process) >= 0)
        AddProcessPlates(m_processType);
}

int WClrColorSpaceDeviceN::RemoveRegistrationPlate() {
    return RemovePlate(Plate::Registration);
}

int WClrColorSpaceDeviceN::RemoveSoftMaskPlate() {
    return RemovePlate(Plate::SoftMask);
}

// Tells what to paint on one plate for a colour, and whether that differs from bare paper. False
// means a bad index or an invalid colour, and the outputs are then untouched.
bool WClrColorSpaceDeviceN::GetPaintColor(CLR_COLORSPEC& paint, const CLR_COLORSPEC& color, int index, bool& hasInk,
                                          const ColorContext& context) const {
    if (index < 0 || index >= GetNumPlates() || color.IsInvalid())
        return false;
    const auto plate = static_cast<size_t>(index);
    const Plate type = m_plates[plate].type;
    // The mask plate is painted full whatever the colour is.
    if (type == Plate::SoftMask) {
        hasInk = true;
        paint = CLR_COLORSPEC::MakeGRAY(kFull);
        return true;
    }
    // A colour that the process plate can take as it is keeps its type, and with that its alpha.
    if (type == Plate::Process && ModelOf(color.GetType()) == ModelOf(m_plates[plate].color.GetType())) {
        hasInk = !IsColorWhite(color);
        paint = color;
        return true;
    }

    // The untouched paper values are kept for comparison, since a plate without ink need not hold
    // 0.
    const std::vector<int32_t> paper = PaperComponents(*this);
    std::vector<int32_t> components = paper;
    Separate(*this, color, context, components);
    // Registration ink prints on every plate, so its amount is spread after the separation has set
    // it and before this plate's value is read.
    if (const int registration = GetColorPlateIndex(Plate::Registration); registration >= 0)
        InkAllPlates(*this, components[static_cast<size_t>(registration)], components);

    hasInk = components[plate] != paper[plate];
    // A process plate gives a colour, other plates a gray scaled to kFull. With a divisor of 100
    // and a kFull of 255, a component of 40 gives 40 * 255 / 100 = 102.
    if (type == Plate::Process)
        paint = ReadProcessPart(*this, components);
    else
        paint = CLR_COLORSPEC::MakeGRAY(static_cast<uint8_t>(components[plate] * kFull / PlateDivisor(type)));
    return true;
}

int WClrColorSpaceDeviceN::CompareTo(const WClrColorSpaceDeviceN& other) const {
    // The plate counts are compared first, so the loop can index both lists. The layout and the
    // unique setting take no part in the order.
    int order =
        Compare(std::tuple(m_processType, m_plates.size()), std::tuple(other.m_processType, other.m_plates.size()));
    for (size_t i = 0; order == 0 && i < m_plates.size(); ++i) {
        order = Compare(m_plates[i].type, other.m_plates[i].type);
        if (order == 0)
            order = m_plates[i].color.CompareTo(other.m_plates[i].color);
    }
    return order;
}
