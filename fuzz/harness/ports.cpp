/*
 * Runs one play twice, on a recording chain and then on a 48 by 48 raster, skipping a port that
 * was not made.
 */
#include "harness/ports.h"

#include "support/raster_port.h"
#include "support/recording_port.h"
#include "vekgfx/port/factory.h"

namespace fuzz {

void PlayIntoPorts(const std::function<void(IUDI& port)>& play) {
    {
        const udi::PortPtr port(UDICreatePort(new support::RecordingBackEnd, {}));
        if (port)
            play(*port);
    }
    support::RasterPort raster(48, 48);
    if (raster.get())
        play(*raster);
}

}  // namespace fuzz
