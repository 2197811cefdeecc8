// The back ends that the players of fuzz targets draw into.
#pragma once

#include <functional>

class IUDI;

namespace fuzz {

/// Calls `play` with a chain onto a back end that only takes what it is sent, then with one onto a small raster.
void PlayIntoPorts(const std::function<void(IUDI& port)>& play);

}  // namespace fuzz
