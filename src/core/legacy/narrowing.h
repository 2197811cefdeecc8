// The conversions of values that several legacy records hold.
#pragma once

#include <bit>
#include <cstring>

#include "core/legacy_color.h"
#include "vekgfx/core/legacy/converters.h"
#include "vekplatform/math/angle.h"

namespace VekGfx {

// Holds the value rules that the fill and outline converters share: angles change unit, colours
// keep their 12 bytes, and screens combine both. Narrowing an angle drops any remainder below a
// tenth of a degree, so a round trip can lose precision. ZeroRecord prepares a target and must run
// before its fields are set.
inline int16_t NarrowAngle(int32_t angle) {
    return static_cast<int16_t>(angle / TamMath::DRAWANGLE::kTenthOfDegree);
}

inline int32_t WidenAngle(int16_t angle) {
    // The product is formed in 64 bits and then limited, so it cannot overflow before the limit
    // applies.
    return vek::Saturate(int64_t{angle} * TamMath::DRAWANGLE::kTenthOfDegree);
}

inline TOV_COLORSPEC16 Narrow(const TOV_COLORSPEC32& color) {
    return std::bit_cast<TOV_COLORSPEC16>(color);
}

inline TOV_COLORSPEC32 Widen(const TOV_COLORSPEC16& color) {
    // The bits are reinterpreted first, because the black-and-white correction works on the wide
    // type.
    return WidenLegacyColor(std::bit_cast<TOV_COLORSPEC32>(color));
}

inline CLR_SCREENSPEC16 Narrow(const CLR_SCREENSPEC32& screen) {
    return {screen.type, static_cast<int16_t>(screen.overprint), NarrowAngle(screen.angle), screen.frequency,
            screen.userFunction};
}

inline CLR_SCREENSPEC32 Widen(const CLR_SCREENSPEC16& screen) {
    return {.type = screen.type,
            .overprint = static_cast<uint32_t>(screen.overprint),
            .angle = WidenAngle(screen.angle),
            .frequency = screen.frequency,
            .userFunction = screen.userFunction};
}

/// Callers store these records as they are, so the bytes between the fields are zeroed too.
template <class Record>
void ZeroRecord(Record& record) {
    static_assert(std::is_trivially_copyable_v<Record>);
    std::memset(static_cast<void*>(&record), 0, sizeof record);
}

}  // namespace VekGfx
