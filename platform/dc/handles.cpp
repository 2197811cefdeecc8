// The table of handles. The first numbers belong to the stock objects, which are read without the lock.
#include "dc/handles.h"

#include <array>
#include <mutex>
#include <unordered_map>

#include "memory/lasting.h"
#include "vekplatform/dc/objects.h"

namespace vek::dc {
namespace {

// The count is one more than the last index: with kStockBitmap at 18 there are 19 slots, 0 to 18,
// whose handles are 1 to 19.
constexpr uintptr_t kStockCount = kStockBitmap + 1;

struct Table {
    Table() {
        // The loop runs inside the first call of TheTable(), so MakeStockObject must not ask for
        // the table again. A number without an object leaves a null slot.
        for (int index = 0; index <= kStockBitmap; ++index) {
            stock[index] = MakeStockObject(index);
            if (stock[index])
                stock[index]->handle = StockHandle(index);
        }
    }

    std::array<std::shared_ptr<Object>, kStockCount> stock;
    std::mutex mutex;
    std::unordered_map<HGDIOBJ, std::shared_ptr<Object>> objects;
    uintptr_t lastNumber = kStockCount;
};

Table& TheTable() {
    static Lasting<Table> table;
    return *table;
}

uintptr_t StockIndex(HGDIOBJ handle) {
    // A null handle wraps round to the largest value, so it fails the stock test and ends as a
    // lookup that finds nothing.
    return reinterpret_cast<uintptr_t>(handle) - 1;
}

}  // namespace

HGDIOBJ StockHandle(int index) {
    return reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(index) + 1);
}

HGDIOBJ RegisterObject(std::shared_ptr<Object> object) {
    if (!object)
        return nullptr;
    Table& table = TheTable();
    const std::lock_guard lock(table.mutex);
    // Numbers count up and are not given out again, so a stale handle does not come to name a
    // newer object. The first one is 20, just after the stock handles.
    const HGDIOBJ handle = object->handle = reinterpret_cast<HGDIOBJ>(++table.lastNumber);
    table.objects.emplace(handle, std::move(object));
    return handle;
}

std::shared_ptr<Object> FindObject(HGDIOBJ handle) {
    Table& table = TheTable();
    if (StockIndex(handle) < kStockCount)
        return table.stock[StockIndex(handle)];
    const std::lock_guard lock(table.mutex);
    const auto found = table.objects.find(handle);
    return found == table.objects.end() ? nullptr : found->second;
}

}  // namespace vek::dc

using namespace vek::dc;

bool DeleteObject(HGDIOBJ object) {
    // A stock object stays where it is; the answer says whether there is one.
    if (StockIndex(object) < kStockCount)
        return FindObject(object) != nullptr;

    // The object dies after the lock is released, as it may delete handles of its own.
    Table& table = TheTable();
    std::unique_lock lock(table.mutex);
    const auto removed = table.objects.extract(object);
    lock.unlock();
    return !removed.empty();
}

uint32_t GetObjectType(HGDIOBJ object) {
    const auto found = FindObject(object);
    return found ? found->type : 0;
}

size_t vek::LiveGdiObjectCount() {
    Table& table = TheTable();
    const std::lock_guard lock(table.mutex);
    return table.objects.size();
}
