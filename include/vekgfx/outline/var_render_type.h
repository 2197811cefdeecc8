// The ways in which the pieces of a variable-width outline can reach a device.
#pragma once

#include <cstdint>

enum class VarRenderType : uint32_t {
    ForPort = 0,           ///< Filled, and welded where the kind of port wants that.
    OutlinedPieces = 1,    ///< Each piece goes to `PolyCurveLine`, even one without a width.
    Welded = 2,            ///< Filled and welded, dashes too.
    FilledOrOutlined = 3,  ///< Filled when the device fills curves, and else outlined.
    Unwelded = 4,          ///< Filled as they are.
};
