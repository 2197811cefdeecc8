// Gives strands a common vertex wherever they meet.
#pragma once

#include <cstddef>
#include <cstdint>

#include "clip/overlay/strands.h"

namespace VekGfx::clip {

/// In the fuzzy mode a vertex lies on a nearly parallel edge when its squared distance is less than this.
inline constexpr double kFuzzyReachSquared = 1.0;

/// Which strands are held against each other.
enum class Pairs {
    All,               ///< Each against itself too.
    FirstAgainstRest,  ///< Those of operand 0 against those of the others.
};

struct NodingOptions {
    Pairs pairs = Pairs::All;
    double fuzzyReachSquared = kFuzzyReachSquared;
    size_t workLimit = SIZE_MAX;  ///< In tests of one edge against another.
};

/// Adds vertices and marks junctions. Afterwards two edges that were held against each other are the same edge, or
/// have at most an end in common, which is a junction. No point of an edge moves by more than half a unit along each
/// axis, beyond the reach of the fuzzy mode.
///
/// Answers false, leaving the strands useless, when the work would exceed the limit. Throws `std::length_error` when
/// there are more junctions than memory should be spent on.
bool FindJunctions(Strands& strands, const NodingOptions& options);

}  // namespace VekGfx::clip
