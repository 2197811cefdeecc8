// The engine's own store of plate display information.
#include "vekgfx/image/plate_display_info.h"

#include <algorithm>
#include <string>

#include "image/assembly.h"

using VekGfx::image::HandOut;

namespace {

// Keeps a growable list of plate entries, each a name and two numbers, behind an interface that
// forgives bad indices: reads give null or 0 and writes do nothing. Copies are made through that
// interface alone, so the source may be another implementation. An image owns its list; setting
// one stores a duplicate, while getting one lends out the image's own.
class CPlatesDisplayInfoArray final : public IPlatesDisplayInfoArray {
public:
    int GetCount() const override { return static_cast<int>(m_entries.size()); }
    const char16_t* GetPlateName(int index) const override {
        return Has(index) ? m_entries[index].name.c_str() : nullptr;
    }
    uint32_t GetPlateValue1(int index) const override { return Has(index) ? m_entries[index].firstValue : 0; }
    uint32_t GetPlateValue2(int index) const override { return Has(index) ? m_entries[index].secondValue : 0; }

    // A negative count empties the list. Entries added here have both values 0, unlike those from
    // InsertPlate.
    void SetCount(int count) override { m_entries.resize(std::max(count, 0)); }
    void SetPlateName(int index, const char16_t* name) override {
        if (Has(index))
            m_entries[index].name = name ? name : u"";
    }
    void SetPlateValue1(int index, uint32_t value) override {
        if (Has(index))
            m_entries[index].firstValue = value;
    }
    void SetPlateValue2(int index, uint32_t value) override {
        if (Has(index))
            m_entries[index].secondValue = value;
    }
    // An index equal to the count appends; anything beyond it is ignored.
    void InsertPlate(int index) override {
        if (Has(index) || index == GetCount())
            m_entries.insert(m_entries.begin() + index, {.secondValue = kInsertedSecondValue});
    }

private:
    static constexpr uint32_t kInsertedSecondValue = 100;

    struct Entry {
        std::u16string name;
        uint32_t firstValue = 0;
        uint32_t secondValue = 0;
    };

    bool Has(int index) const { return index >= 0 && index < GetCount(); }

    std::vector<Entry> m_entries;
};

std::unique_ptr<IPlatesDisplayInfoArray> CopyOf(const IPlatesDisplayInfoArray& source) {
    auto copy = std::make_unique<CPlatesDisplayInfoArray>();
    // The count has to be set first, because the setters ignore indices outside the list.
    copy->SetCount(source.GetCount());
    for (int index = 0; index < copy->GetCount(); ++index) {
        copy->SetPlateName(index, source.GetPlateName(index));
        copy->SetPlateValue1(index, source.GetPlateValue1(index));
        copy->SetPlateValue2(index, source.GetPlateValue2(index));
    }
    return copy;
}

}  // namespace

IPlatesDisplayInfoArray* UDIIMGCreateNewDisplayInfo() {
    return new (std::nothrow) CPlatesDisplayInfoArray;
}

IPlatesDisplayInfoArray* UDIIMGDuplicatePlatesDisplayInfo(const IPlatesDisplayInfoArray* info) {
    return info ? HandOut([&] { return CopyOf(*info); }) : nullptr;
}

// The pointer is lent, and the next UDIIMGSetDeviceNPlateDisplayInfo on this image invalidates it.
IPlatesDisplayInfoArray* UDIIMGGetDeviceNPlateDisplayInfo(const UDIIMG* image) {
    return image ? image->plateDisplayInfo.get() : nullptr;
}

void UDIIMGSetDeviceNPlateDisplayInfo(UDIIMG* image, const IPlatesDisplayInfoArray* info) {
    // The duplicate is made before reset() frees the old list, so `info` may be the image's own. A
    // null `info` removes the list.
    if (image)
        image->plateDisplayInfo.reset(UDIIMGDuplicatePlatesDisplayInfo(info));
}
