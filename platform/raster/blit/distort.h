// What the affine distortion offers beside its public calls.
#pragma once

namespace vek::raster {

/// Lets the distortion read nearest pixels with 256-bit vectors where the processor has them (the default), or keeps
/// it to plain code on this thread, so that the two can be compared.
void AllowWideSampling(bool allowed);

}  // namespace vek::raster
