// The table behind the layer's handles. Objects are shared, so one that is in use outlives its handle.
#pragma once

#include <memory>

#include "vekplatform/dc/types.h"

namespace vek::dc {

struct Object {
    explicit Object(uint32_t objectType) : type(objectType) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    uint32_t type;  ///< One of the OBJ_ numbers.
    HGDIOBJ handle = nullptr;
};

/// The number after those of the stock objects: the bitmap of a new memory context.
inline constexpr int kStockBitmap = 18;

/// Makes the stock object of that number, or null.
std::shared_ptr<Object> MakeStockObject(int index);
HGDIOBJ StockHandle(int index);

/// Gives the object its handle; null for null.
HGDIOBJ RegisterObject(std::shared_ptr<Object> object);
std::shared_ptr<Object> FindObject(HGDIOBJ handle);

/// `T` names its type of handle as `T::Handle`, and says in `T::Is` which kinds of object it stands for.
template <class T>
typename T::Handle Register(std::shared_ptr<T> object) {
    return static_cast<typename T::Handle>(RegisterObject(std::move(object)));
}

template <class T>
std::shared_ptr<T> Find(HGDIOBJ handle) {
    std::shared_ptr<Object> object = FindObject(handle);
    return object && T::Is(object->type) ? std::static_pointer_cast<T>(std::move(object)) : nullptr;
}

/// The base of a class that stands for one kind of object.
template <class HandleType, uint32_t kType>
struct ObjectOf : Object {
    using Handle = HandleType;

    ObjectOf() : Object(kType) {}
    static bool Is(uint32_t objectType) { return objectType == kType; }
};

}  // namespace vek::dc
