// The payloads that change how the following shapes are drawn. They own nothing.
#pragma once

#include <cstdint>

#include "vekgfx/core/payload/shapes.h"

struct TOV_FILL;
struct TOV_OUTLINE;

/// Shows the rectangle `logical` of the following drawing in `target`, which is in the current logical units.
struct UDI_MAPPINGMODE {
    tagRECT* logical = nullptr;
    tagRECT* target = nullptr;
};

/// Opens the primitives that make up one fill.
struct UDI_FILL {
    TOV_FILL* fill = nullptr;
    TOV_OUTLINE* outline = nullptr;  ///< The outline of the same object, so that both can be aligned alike.
    tagRECT* bbox = nullptr;
};

/// Opens and closes the primitives that make up one outline.
struct UDI_OUTLINE {
    TOV_OUTLINE* outline = nullptr;
    int32_t thin = 0;  ///< Non-zero: the pieces arrive as lines, not as fills.
};

/// A path that clips an inside or outside stroke. A count of 0 ends the clip.
struct UDI_CLIP_SHAPE : UDI_POLYCURVEDATA {
    uint16_t strokePosition = 0;  ///< That of the outline: an outside stroke keeps what lies outside the path.
    uint32_t winding = 0;         ///< Non-zero: the path is filled by the winding rule.
};

namespace udi {

/// Payload of `kMsgSetStrokeCaps`.
struct StrokeCaps {
    bool atStart = false;
    bool atEnd = false;
};

/// Payload of the brackets round the expansion of a message, and round its own records. Both ends get the same record.
struct ExpandedPart {
    UDIMSG_TYPE message{};
    uint32_t markOffset = 0;  ///< A recorder keeps its file position here from the beginning to the end.
};

}  // namespace udi
