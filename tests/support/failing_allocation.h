// Allocations that fail on purpose, to show what the engine does when memory runs out. The program that includes
// this links the vekgfx_failing_allocation objects, which stand in front of the global allocation functions.
#pragma once

#include <type_traits>

#include <gtest/gtest.h>

namespace support {

/// While one lives, the allocation on this thread that follows `allowed` others throws `std::bad_alloc`.
class FailingAllocation {
public:
    explicit FailingAllocation(int allowed);
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;
    ~FailingAllocation();

    /// Whether that allocation has come.
    bool Failed() const;
};

/// Runs `attempt` on a copy of `original` once with each of its allocations failing in turn, until a run meets no
/// failure. `check` is given each copy whose run failed, with what `attempt` answered. Answers how many runs failed.
template <typename State, typename Attempt, typename Check>
int ForEachFailure(const State& original, Attempt attempt, Check check) {
    for (int allowed = 0;; ++allowed) {
        State state = original;
        std::invoke_result_t<Attempt&, State&> answer{};
        bool threw = false;
        bool failed = false;
        {
            const FailingAllocation failing(allowed);
            try {
                answer = attempt(state);
            } catch (...) {
                threw = true;
            }
            failed = failing.Failed();
        }
        SCOPED_TRACE(testing::Message() << "allocation " << allowed << (failed ? " failed" : ""));
        EXPECT_FALSE(threw);
        if (!failed)
            return allowed;
        check(state, answer);
    }
}

}  // namespace support
