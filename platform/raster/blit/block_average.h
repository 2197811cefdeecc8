// The smooth reduction to exactly a half, quarter or eighth. It gives what the scaler would, in whole numbers.
#pragma once

struct _RIMAGE;

namespace vek::raster {

/// Whether the images have such sizes, and the same type with a byte for each channel.
bool CanAverageBlocks(const _RIMAGE& source, const _RIMAGE& destination);

void AverageBlocks(const _RIMAGE& source, _RIMAGE& destination);

}  // namespace vek::raster
