// Opening and closing the chain that an output plays into.
#include "play.h"

#include "vekplatform/color/color_context.h"

namespace play {

udi::PortPtr OpenPort(uint32_t type, void* params) {
    const udi::PortColorContext colors(ColorSystem::ColorContext::GetApplicationDefaultColorContext());
    udi::PortPtr port(UDICreatePort(type, params, colors));
    if (!port)
        throw Failure("cannot set up the back end");
    return port;
}

void PlayAndClose(Input& input, udi::PortPtr port) {
    // When Play throws, `port` still owns the chain and cleans it up. On success the pointer is
    // released first and closed by hand, because a deleter could not report the result of
    // finishing the output.
    input.Play(port.get());
    if (const UDI_RC result = UDIDestroyPort(port.release()); IsFailure(result))
        throw Failure("the back end could not finish its output (result " + std::to_string(result) + ")");
}

}  // namespace play
