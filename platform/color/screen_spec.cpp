/*
 * Orders screen specs by whether they overprint, then by type, angle, frequency and user function,
 * unless the caller wants the overprint order alone.
 */
#include "vekplatform/color/screen_spec.h"

#include "color/ordering.h"

static_assert(sizeof(CLR_SCREENSPEC) == 16);

int CLR_SCREENSPEC::CompareTo(const CLR_SCREENSPEC& other, bool overprintOnly) const {
    // Nonzero overprint values count as equal, whatever their number.
    const int order = vek::color::Compare(overprint != 0, other.overprint != 0);
    if (order != 0 || overprintOnly)
        return order;
    return vek::color::Compare(std::tie(type, angle, frequency, userFunction),
                               std::tie(other.type, other.angle, other.frequency, other.userFunction));
}
