// The entry that libFuzzer calls: each fuzz program links exactly one target.
#include <cstdio>
#include <cstdlib>

#include "harness/target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto targets = fuzz::Targets();
    if (targets.size() != 1) {
        std::fprintf(stderr, "A fuzz program needs one target, and this one has %zu\n", targets.size());
        std::abort();
    }
    targets.front().function({data, size});
    return 0;
}
