// What the engine assumes of the machine, checked once at compile time.
#include <bit>
#include <limits>

static_assert(sizeof(void*) == 8, "Payloads carry 64-bit values in pointers.");
static_assert(std::endian::native == std::endian::little, "Pixel rows go into files unchanged.");
static_assert(std::numeric_limits<double>::is_iec559, "Files store IEEE 754 numbers.");
