// Conversions between units, all by way of the base unit.
#include "vekplatform/math/units.h"

namespace {

double BaseUnitsPer(vek::Unit unit, double resolution) {
    switch (unit) {
        case vek::Unit::Kilometer: return vek::kBaseUnitsPerKilometer;
        case vek::Unit::Pixel: return vek::kBaseUnitsPerKilometer / resolution;
        case vek::Unit::Inch: return vek::kBaseUnitsPerInch;
    }
    return 1.0;
}

}  // namespace

double UNITConvertBaseToUnit(vek::Unit unit, double resolution, double length) {
    // Multiplying first keeps whole and half pixel counts exact for the rounding that follows.
    if (unit == vek::Unit::Pixel)
        return length * resolution / vek::kBaseUnitsPerKilometer;
    return length / BaseUnitsPer(unit, resolution);
}

double UNITConvertUnitToUnit(vek::Unit from, vek::Unit to, double resolution, double length) {
    return UNITConvertBaseToUnit(to, resolution, length * BaseUnitsPer(from, resolution));
}

double UNITConvertResUnitToUnit(vek::Unit from, vek::Unit to, double resolution) {
    return resolution / UNITConvertUnitToUnit(from, to, 1.0, 1.0);
}
