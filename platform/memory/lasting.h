// Process-wide state that the destructors of other static objects may still use.
#pragma once

#include <utility>

namespace vek {

/// Holds a `T` that is never destroyed.
template <class T>
class Lasting {
public:
    template <class... Args>
    explicit Lasting(Args&&... args) : m_value(std::forward<Args>(args)...) {}
    ~Lasting() {}

    T& operator*() { return m_value; }
    T* operator->() { return &m_value; }

private:
    union {
        T m_value;
    };
};

}  // namespace vek
