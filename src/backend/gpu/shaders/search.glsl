#extension GL_EXT_control_flow_attributes : require

// Sets `at` to the first index from `begin` to `end` whose entry of the sorted `array` is above `value`, or to `end`.
// The steps are unrolled because software devices limit the number of loop iterations of an invocation.
#define UPPER_BOUND(at, array, begin, end, value)                                    \
    uint at = (begin);                                                               \
    [[unroll]] for (int bit = 25; bit >= 0; --bit) {                                 \
        uint probe = at + (1u << bit);                                               \
        if (probe <= (end) && array[probe - 1] <= (value))                           \
            at = probe;                                                              \
    }
