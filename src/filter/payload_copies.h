// How a filter changes a payload: never in the sender's records, but in copies that last as long as the message.
//
//     PayloadCopies copies;
//     UDI_POLYCURVE changed = shape;
//     changed.attrib = copies.Edited(shape.attrib, [&](DISPATTRIB& bundle) {
//         bundle.SetSimpleFill(copies.Edited(bundle.GetPrimaryFill(), tintFill));
//     });
//     return SendDown(*this, changed);
#pragma once

#include <memory>
#include <vector>

namespace VekGfx {

class PayloadCopies {
public:
    /// Keeps `record` until this object goes.
    template <typename Record>
    Record& Adopt(std::unique_ptr<Record> record) {
        Holder& holder = m_records.emplace_back(nullptr, [](void* held) { delete static_cast<Record*>(held); });
        holder.reset(record.release());
        return *static_cast<Record*>(holder.get());
    }

    template <typename Record>
    Record& Copy(const Record& record) {
        return Adopt(std::make_unique<Record>(record));
    }

    /// A copy of `*record` after `edit` has worked on it; null for null.
    template <typename Record, typename Edit>
    Record* Edited(const Record* record, Edit&& edit) {
        if (!record)
            return nullptr;
        Record& copy = Copy(*record);
        edit(copy);
        return &copy;
    }

private:
    using Holder = std::unique_ptr<void, void (*)(void*)>;

    std::vector<Holder> m_records;
};

}  // namespace VekGfx
