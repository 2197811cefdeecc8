// What the inputs and the outputs of vekgfx-play share. formats.cpp lists them all.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "vekgfx/port/factory.h"
#include "vekplatform/math/geometry.h"

namespace play {

struct Options {
    std::string port = "skia";  ///< Which back end draws a PNG.
    int32_t size = 1024;        ///< The longer side of a PNG, in pixels.
    int32_t page = 1;
    int32_t form = 64;  ///< The coordinate bits of a display list.
    std::string input;
    std::string output;
};

/// Input that cannot be played, or output that cannot be written. Its text is one line for the user.
struct Failure : std::runtime_error {
    using runtime_error::runtime_error;
};

/// A drawing that has been opened at the page that the options name.
class Input {
public:
    virtual ~Input() = default;
    /// An upward box in document units.
    virtual tagRECT Bounds() = 0;
    /// Sends the drawing to a chain, as often as it is asked. Throws `Failure`.
    virtual void Play(IUDI* port) = 0;
};

/// A chain of `type` that takes colours in the default context. Throws `Failure`.
udi::PortPtr OpenPort(uint32_t type, void* params);

/// Plays `input` into a chain and lets that finish its output. Throws `Failure`.
void PlayAndClose(Input& input, udi::PortPtr port);

}  // namespace play
