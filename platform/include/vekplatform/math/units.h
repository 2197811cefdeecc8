// Units of length and of resolution. The base unit is the document's: a ten-thousandth of a millimetre.
#pragma once

#include <cstdint>

#include "vekplatform/export.h"

namespace vek {

enum class Unit : int32_t {
    Kilometer = 1,  ///< Raster images give their resolution in pixels per kilometre.
    Pixel = 6,
    Inch = 10,
};

inline constexpr int32_t kBaseUnitsPerInch = 254'000;
inline constexpr double kBaseUnitsPerKilometer = 1e10;
inline constexpr double kInchesPerKilometer = kBaseUnitsPerKilometer / kBaseUnitsPerInch;

}  // namespace vek

/// A length in base units, expressed in `unit`. `resolution`, in pixels per kilometre, matters only for pixels.
VEKPLATFORM_API double UNITConvertBaseToUnit(vek::Unit unit, double resolution, double length);

/// A length in `from`, expressed in `to`. `resolution`, in pixels per kilometre, matters only for pixels.
VEKPLATFORM_API double UNITConvertUnitToUnit(vek::Unit from, vek::Unit to, double resolution, double length);

/// A resolution in pixels per `from`, expressed in pixels per `to`. Neither unit is the pixel.
VEKPLATFORM_API double UNITConvertResUnitToUnit(vek::Unit from, vek::Unit to, double resolution);

/// Whether the user works in metric units; true unless the host's settings say otherwise.
VEKPLATFORM_API bool UNITIsMetric();
