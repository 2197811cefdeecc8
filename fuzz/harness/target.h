// A fuzz target is one function that takes any bytes and must neither crash, leak, hang nor grow without bound.
//
//     VEKGFX_FUZZ_TARGET(mesh_record) {
//         ...feed `data` and `size` to the reader...
//     }
//
// Each file beside this folder holds one target, named as its file. The fuzz programs hand it libFuzzer's inputs; the
// tests replay the inputs kept in the folder of the same name, each of which once showed a fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace fuzz {

using TargetFunction = void (*)(std::span<const uint8_t> bytes);

struct Target {
    std::string_view name;
    TargetFunction function;
};

/// Adds a target to the list of the program that it is linked into.
struct Registration {
    Registration(std::string_view name, TargetFunction function);
};

/// The targets linked into this program, in no particular order.
std::span<const Target> Targets();

}  // namespace fuzz

#define VEKGFX_FUZZ_TARGET(name)                                              \
    static void name##_fuzz(std::span<const uint8_t> bytes);                  \
    static const fuzz::Registration name##_registration(#name, &name##_fuzz); \
    static void name##_fuzz(std::span<const uint8_t> bytes)
