// What the compositing filter needs of a Skia port that it keeps for the next group of the same size.
#pragma once

class IUDI;

namespace VekGfx {

/// Clears the raster of `port`, a Skia port that drew on a raster of its own making, and lays its canvas out again on
/// the source rectangle of its parameters, which the caller may have changed: the port then draws as one newly made
/// from them. False, changing nothing, for any other port.
bool ResetSkiaCanvas(IUDI& port);

}  // namespace VekGfx
