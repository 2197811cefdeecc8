// An owning pointer that is copied together with what it points at, so that its holder needs no copying code.
#pragma once

#include <memory>

namespace VekGfx {

/// Copies through `T::Clone()` when there is one, and through the copy constructor otherwise.
template <class T>
class ValuePtr : public std::unique_ptr<T> {
public:
    using std::unique_ptr<T>::unique_ptr;
    using std::unique_ptr<T>::operator=;

    ValuePtr() = default;
    ValuePtr(const ValuePtr& other) : std::unique_ptr<T>(CopyOf(other.get())) {}
    ValuePtr(ValuePtr&&) noexcept = default;
    ValuePtr& operator=(ValuePtr&&) noexcept = default;
    ValuePtr& operator=(const ValuePtr& other) {
        if (this != &other)
            this->reset(CopyOf(other.get()));
        return *this;
    }

private:
    static T* CopyOf(const T* source) {
        if constexpr (requires { source->Clone(); })
            return source ? source->Clone() : nullptr;
        else
            return source ? new T(*source) : nullptr;
    }
};

}  // namespace VekGfx
