// Hosts and stored files rely on the layout of the plain geometry records.
#include "vekplatform/math/geometry.h"

#include <type_traits>

static_assert(sizeof(tagPOINT) == 8 && std::is_trivial_v<tagPOINT>);
static_assert(sizeof(tagRECT) == 16 && std::is_trivial_v<tagRECT>);
