// The payloads of tables. They own nothing.
#pragma once

#include <array>
#include <cstdint>

#include "vekplatform/math/geometry.h"

struct MATRIX;
struct TOV_FILL;
struct TOV_OUTLINE;

namespace udi {

/// What a table and a cell have in common. Any pointer may be null.
struct TableBox {
    MATRIX* matrix = nullptr;  ///< Transforms the content.
    TOV_FILL* background = nullptr;
    TOV_OUTLINE* leftBorder = nullptr;
    TOV_OUTLINE* topBorder = nullptr;
    TOV_OUTLINE* rightBorder = nullptr;
    TOV_OUTLINE* bottomBorder = nullptr;
    tagRECT bounds{};  ///< The bounding box given to the shapes that draw it.
    tagRECT frame{};   ///< Where the background, the clip and the borders run.
};

}  // namespace udi

struct UDI_TABLE : udi::TableBox {
    uint32_t collapsedBorders = 0;  ///< Non-zero: neighbouring cells share one border.
    uint32_t columnCount = 0;
    uint32_t rowCount = 0;
    int32_t cellSpacingX = 0;
    int32_t cellSpacingY = 0;
    uint32_t hostValue = 0;  ///< Carried unread.
};

struct UDI_ENDTABLE {
    std::array<uint8_t, 2> hostFlags{};  ///< Carried unread.
    tagRECT placedRect{};                ///< A port that lays tables out writes here where this one ended up.
};

struct UDI_TABLECELL : udi::TableBox {
    uint32_t autoWidth = 0;   ///< Non-zero: the frame gives no width.
    uint32_t heightMode = 0;  ///< The height rule of the cell's row.
    uint32_t rowSpan = 0;
    uint32_t columnSpan = 0;
};

/// The distances from a cell's frame to its text.
struct UDI_TABLECELLTEXT {
    int32_t leftInset = 0;
    int32_t topInset = 0;
    int32_t rightInset = 0;
    int32_t bottomInset = 0;
};
