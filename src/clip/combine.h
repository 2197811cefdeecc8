// An operation by its code, on operands that it leaves alone.
#pragma once

#include "clip/operand.h"
#include "vekplatform/curve/polycurve.h"

namespace VekGfx::clip {

struct Combination {
    VekCrv::Polycurve path;
    std::array<int, 3> partEnds{};  ///< Of the three parts of `kClipSplitThree`.
};

/// What `CLP6CombinePaths` appends. Throws for want of memory.
Combination Combine(const CLP6Path& a, const CLP6Path& b, uint32_t op, bool includeOpen);

constexpr bool IsDifference(uint32_t op) {
    return op == kClipDifference || (op >= kClipFirstTrim && op <= kClipLastTrim);
}

/// Writes the four bounds of the parts of a three-way split that was appended behind `offset` nodes.
void WritePartBounds(const Combination& split, int offset, int* starts);

}  // namespace VekGfx::clip
