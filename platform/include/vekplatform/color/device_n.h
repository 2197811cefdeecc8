// Colours of several inks. A DeviceN space lists plates; a DeviceN colour has one component for each.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "vekplatform/color/color_context.h"
#include "vekplatform/color/color_spec.h"
#include "vekplatform/export.h"

enum class DeviceN_Plate_Type : uint32_t {
    None = 0,
    Process = 1,  ///< all process channels on one plate
    Cyan = 2,
    Magenta = 3,
    Yellow = 4,
    Black = 5,
    Red = 6,
    Green = 7,
    Blue = 8,
    SixInkYellow = 9,
    SixInkOrange = 10,
    SixInkMagenta = 11,
    SixInkCyan = 12,
    SixInkGreen = 13,
    SixInkBlack = 14,
    Spot = 15,
    Registration = 16,
    SoftMask = 17,  ///< opacity
};

enum class DeviceN_Process_Type : uint32_t {
    None = 0,
    Rgb = 1,
    Cmyk = 2,
    SixInk = 3,
};

/// What adding the process plate to a space does.
enum class DeviceN_Process_Layout {
    Packed = 0,    ///< adds one plate of type Process
    Separate = 1,  ///< adds one plate for each channel: 3, 4 or 6
};

/// True for the plate of one process channel.
constexpr bool IsChannelPlate(DeviceN_Plate_Type type) {
    return type >= DeviceN_Plate_Type::Cyan && type <= DeviceN_Plate_Type::SixInkBlack;
}

constexpr bool IsSixInkPlate(DeviceN_Plate_Type type) {
    return type >= DeviceN_Plate_Type::SixInkYellow && type <= DeviceN_Plate_Type::SixInkBlack;
}

struct DeviceN_Plate {
    DeviceN_Plate_Type type = DeviceN_Plate_Type::None;
    /// The solid ink of a spot or channel plate. A Process plate has RGB black or CMYK 100, 100, 100, 100, by the
    /// process type; the soft mask has grey 255.
    CLR_COLORSPEC color;
};

/// The plates are ordered: process, spots as they were added, registration, soft mask. Adding a plate can therefore
/// move those behind it. Spots match whatever their density.
class VEKPLATFORM_API WClrColorSpaceDeviceN {
public:
    static constexpr int kMaxPlates = 1024;

    /// A space without plates. One without a process type takes that of the first process colour or plate added.
    explicit WClrColorSpaceDeviceN(DeviceN_Process_Layout layout = DeviceN_Process_Layout::Packed,
                                   DeviceN_Process_Type processType = DeviceN_Process_Type::None)
        : m_layout(layout), m_processType(processType) {}

    DeviceN_Process_Layout GetProcessLayout() const { return m_layout; }
    DeviceN_Process_Type GetProcessType() const { return m_processType; }
    int GetNumPlates() const { return static_cast<int>(m_plates.size()); }
    std::span<const DeviceN_Plate> GetColorPlates() const { return m_plates; }
    /// False, with nothing written, for an index out of range.
    bool GetPlate(int index, DeviceN_Plate_Type& type, CLR_COLORSPEC& color) const;

    /// The index of the first plate of `type`, or -1.
    int GetColorPlateIndex(DeviceN_Plate_Type type) const;
    /// The same; a spot plate must also be that of `color`.
    int GetColorPlateIndex(DeviceN_Plate_Type type, const CLR_COLORSPEC& color) const;
    int GetSpotColorPlateIndex(const CLR_COLORSPEC& spot) const;
    bool HasColorPlate(DeviceN_Plate_Type type) const { return GetColorPlateIndex(type) >= 0; }
    bool HasSpotColorPlate(const CLR_COLORSPEC& spot) const { return GetSpotColorPlateIndex(spot) >= 0; }
    bool HasSoftMaskPlate() const { return HasColorPlate(DeviceN_Plate_Type::SoftMask); }
    /// True with a Process plate or the plate of a process channel.
    bool HasProcessPlates() const;

    /// Adds the plate of `type`, which is not Spot. Like the other forms it answers the index of the plate, or of the
    /// first of several, also when that was there already, and -1 when it cannot be added.
    int AddColorPlate(DeviceN_Plate_Type type);
    /// Adds what `color` prints on: its spot plate, the registration plate, the process plates, or all the plates of
    /// a DeviceN colour. Plates do not depend on the context.
    int AddColorPlate(const CLR_COLORSPEC& color, const ColorSystem::ColorContext& context);
    /// Adds a plate as GetPlate describes it. `color` is the ink of a Spot plate and the family of a Process plate.
    int AddColorPlate(DeviceN_Plate_Type type, const CLR_COLORSPEC& color, const ColorSystem::ColorContext& context);

    /// When on, every spot that is added gets a plate of its own, even if a similar one is there.
    void EnableUniqueColorPlates(bool enable) { m_uniquePlates = enable; }

    /// Replaces the Process plate by one plate for each channel, and keeps to that layout from now on.
    void SeparateProcess();
    /// These answer the index that the plate had, or -1 when there was none.
    int RemoveRegistrationPlate();
    int RemoveSoftMaskPlate();

    /// What drawing with `color` paints on plate `index`. A Process plate gets the process part of the colour; other
    /// plates get a grey whose level is the amount of ink. Where the colour has no ink, `paint` is paper (grey 0 on an
    /// ink plate) and `hasInk` false. Registration inks every plate; the soft mask always gets grey 255.
    /// False for a bad index or an invalid colour.
    bool GetPaintColor(CLR_COLORSPEC& paint, const CLR_COLORSPEC& color, int index, bool& hasInk,
                       const ColorSystem::ColorContext& context) const;

    /// A total order over process type and plates.
    int CompareTo(const WClrColorSpaceDeviceN& other) const;
    bool operator==(const WClrColorSpaceDeviceN& other) const { return CompareTo(other) == 0; }

    bool SaveIn(TamClr::OutputArchive& archive) const;
    /// False on damaged bytes, with the space unchanged.
    bool LoadFrom(TamClr::InputArchive& archive);

private:
    int AddPlate(DeviceN_Plate_Type type, const CLR_COLORSPEC& color);
    int AddProcessPlates(DeviceN_Process_Type family);
    int AddSpotPlate(const CLR_COLORSPEC& ink);
    int InsertPlate(DeviceN_Plate plate);
    int RemovePlate(DeviceN_Plate_Type type);

    DeviceN_Process_Layout m_layout;
    DeviceN_Process_Type m_processType;
    bool m_uniquePlates = false;
    std::vector<DeviceN_Plate> m_plates;
};

/// A component is a density of 0 to 100 on a spot or registration plate, and 0 to 255 on a channel plate or the soft
/// mask. On a Process plate it packs the bytes R, G, B or C, M, Y, K, the first lowest.
class VEKPLATFORM_API WClrColorDeviceN {
public:
    WClrColorDeviceN() = default;
    /// Opaque paper in `space`.
    explicit WClrColorDeviceN(WClrColorSpaceDeviceN space);

    const WClrColorSpaceDeviceN& GetColorSpace() const { return m_space; }
    std::span<const int32_t> GetComponents() const { return m_components; }
    /// 0 for an index out of range.
    int32_t GetComponent(int index) const;
    /// Clamps `value` to the range of the plate; does nothing for an index out of range.
    void SetComponent(int index, int32_t value);
    /// The full scale of the plate's component, or of each of its packed bytes: 100 or 255.
    int GetPlateDivisor(int index) const;

    /// Sets the components that `color` prints on and leaves the others. A spot without a plate is printed over the
    /// process part. False for an invalid colour and for one with ink that the space has no plate for.
    bool SetColorComponent(const CLR_COLORSPEC& color, const ColorSystem::ColorContext& context);

    /// The process part as an Rgb, Cmyk255 or SixInk colour; CMYK white when there is none.
    CLR_COLORSPEC GetProcessColor() const;

    /// The soft-mask component; 255 without that plate.
    int GetOpacity() const;
    /// Does nothing without a soft-mask plate.
    void SetOpacity(int opacity);
    /// Removes the plate from the space together with its component.
    void RemoveSoftMaskPlate();

    /// The same colour in its plainest form: a process colour or one spot where that says it all, else a DeviceN
    /// colour without the plates that it does not use.
    CLR_COLORSPEC SimplifyColor() const;

    int CompareTo(const WClrColorDeviceN& other) const;

    bool SaveIn(TamClr::OutputArchive& archive) const;
    /// False on damaged bytes, with the colour unchanged.
    bool LoadFrom(TamClr::InputArchive& archive);

private:
    WClrColorSpaceDeviceN m_space;
    std::vector<int32_t> m_components;
};
