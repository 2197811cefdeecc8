// Positions in streams and in the layers over them.
#pragma once

#include <cstdint>

namespace TamUtils {

/// What the offset of a seek counts from.
enum class SeekOrigin : int32_t { Begin = 0, Current = 1, End = 2 };

/// The answer of a seek or a position query that failed.
inline constexpr uint64_t kBadPosition = UINT64_MAX;

/// Where a seek lands, or `kBadPosition` when that is before the start, beyond 63 bits or the origin is unknown.
constexpr uint64_t ResolveSeek(int64_t offset, SeekOrigin origin, uint64_t position, uint64_t size) {
    if (origin != SeekOrigin::Begin && origin != SeekOrigin::Current && origin != SeekOrigin::End)
        return kBadPosition;
    const uint64_t base = origin == SeekOrigin::Begin ? 0 : origin == SeekOrigin::Current ? position : size;
    const uint64_t target = base + static_cast<uint64_t>(offset);
    return target > INT64_MAX ? kBadPosition : target;
}

}  // namespace TamUtils
