// How the host shows the plates of a spot-ink image: a name and two numbers for each, which the engine only carries.
#pragma once

#include <cstdint>

#include "vekgfx/export.h"

struct UDIIMG;

/// An index without an entry reads as null or 0, and setting it changes nothing.
class VEKGFX_API IPlatesDisplayInfoArray {
public:
    virtual int GetCount() const = 0;
    /// Valid until the array is next changed.
    virtual const char16_t* GetPlateName(int index) const = 0;
    virtual uint32_t GetPlateValue1(int index) const = 0;
    virtual uint32_t GetPlateValue2(int index) const = 0;

    /// New entries have no name, and both values 0.
    virtual void SetCount(int count) = 0;
    virtual void SetPlateName(int index, const char16_t* name) = 0;
    virtual void SetPlateValue1(int index, uint32_t value) = 0;
    virtual void SetPlateValue2(int index, uint32_t value) = 0;
    /// Inserts an entry without a name and with the values 0 and 100; the count as `index` appends it.
    virtual void InsertPlate(int index) = 0;

    virtual ~IPlatesDisplayInfoArray() = default;
};

/// A new array for the caller to delete: an empty one, or a copy. Null for null, and when memory runs out.
VEKGFX_API IPlatesDisplayInfoArray* UDIIMGCreateNewDisplayInfo();
VEKGFX_API IPlatesDisplayInfoArray* UDIIMGDuplicatePlatesDisplayInfo(const IPlatesDisplayInfoArray* info);

/// The handle's own array, or null.
VEKGFX_API IPlatesDisplayInfoArray* UDIIMGGetDeviceNPlateDisplayInfo(const UDIIMG* image);
/// Gives the handle a copy of `info`, which may be its own array, or none for null.
VEKGFX_API void UDIIMGSetDeviceNPlateDisplayInfo(UDIIMG* image, const IPlatesDisplayInfoArray* info);
