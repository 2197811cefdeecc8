// The nesting of a library's start-up and shutdown calls.
#pragma once

#include <atomic>

namespace vek {

class UserCount {
public:
    void Add() { ++m_count; }

    /// False when there is no user.
    bool Remove() {
        int count = m_count;
        while (count > 0 && !m_count.compare_exchange_weak(count, count - 1)) {
        }
        return count > 0;
    }

private:
    std::atomic<int> m_count = 0;
};

}  // namespace vek
