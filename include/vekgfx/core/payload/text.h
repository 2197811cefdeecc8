// The payloads of positioned text: a text object holds groups, and in a group styles and runs of characters alternate.
//
// Unlike the shape payloads these own their lists. Bundles, matrices and boxes stay the sender's.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vekgfx/core/payload/shapes.h"
#include "vekplatform/font/font_style.h"
#include "vekplatform/math/matrix.h"
#include "vekplatform/text/character.h"

class ITamGlyphCluster;

namespace udi {
/// Ready glyph runs with their paint, for the canvas back end, which defines the record.
struct GlyphRecord;
}  // namespace udi

/// Opens a text object.
struct UDITEXTINFO {
    enum class Hint : uint32_t { None = 0, ColorMask = 1, NoAntiAliasing = 2 };

    uint32_t textKind = 0;
    Hint renderingHint = Hint::None;
    uint32_t hostValue = 0;  ///< Carried unread.
    DISPATTRIB* attrib = nullptr;
};

/// Opens a group of runs that share a box and a matrix.
struct VEKGFX_API UDI_TEXTGROUP : UDI_SHAPEATTRIB {
    UDI_TEXTGROUP() = default;
    UDI_TEXTGROUP(DISPATTRIB* bundle, MATRIX* transform, tagRECT* box)
        : UDI_SHAPEATTRIB(bundle, box), matrix(transform) {}

    MATRIX* matrix = nullptr;  ///< Null: the identity.
};

/// The font of the runs that follow.
struct VEKGFX_API UDI_TEXTSTYLE {
    UDI_TEXTSTYLE() = default;
    /// A copy of `other` with another bundle.
    UDI_TEXTSTYLE(DISPATTRIB* bundle, const UDI_TEXTSTYLE& other);

    DISPATTRIB* attrib = nullptr;
    int32_t fontId = 0;
    FONTSTYLE fontStyle = 0;
    int32_t size = 0;   ///< The em, in document units.
    int32_t angle = 0;  ///< Of each character, in millionths of a degree.
    MATRIX styleMatrix;
    std::vector<vek::FontFeature> features;
    bool glyphIndices = false;  ///< The characters are glyph indices of the font.
    std::vector<vek::FontVariationAxis> variations;
};

/// A run of characters, each at its own position.
struct VEKGFX_API UDI_DRAWCHARS {
    UDI_DRAWCHARS() = default;
    /// Copies `count` entries of each array that is not null.
    UDI_DRAWCHARS(int32_t count, const CGlbChar* chars, const tagPOINT* charPositions,
                  const std::shared_ptr<ITamGlyphCluster>* glyphClusters = nullptr);
    /// Leaves out the two lists that are derived from the clusters.
    UDI_DRAWCHARS(const UDI_DRAWCHARS& other);
    UDI_DRAWCHARS(UDI_DRAWCHARS&&) = default;
    UDI_DRAWCHARS& operator=(const UDI_DRAWCHARS&) = default;
    UDI_DRAWCHARS& operator=(UDI_DRAWCHARS&&) = default;

    std::vector<CGlbChar> characters;
    std::vector<CGlbChar> clusterCharacters;  ///< The text that the clusters stand for; display lists store it.
    std::vector<tagPOINT> positions;
    std::vector<tagPOINT> clusterPositions;
    std::vector<std::shared_ptr<ITamGlyphCluster>> clusters;  ///< One for each character, or none.
};

/// A whole text object of one run.
struct VEKGFX_API UDI_SIMPLETEXT : UDI_TEXTSTYLE, UDI_DRAWCHARS {
    UDI_SIMPLETEXT() = default;
    UDI_SIMPLETEXT(DISPATTRIB* bundle, int32_t font, FONTSTYLE style, int32_t emSize, int32_t charAngle,
                   const CGlbChar* chars, int32_t count, MATRIX* transform, const tagPOINT* charPositions, tagRECT* box,
                   bool glyphs);

    MATRIX* matrix = nullptr;  ///< Null: the identity.
    tagRECT* bbox = nullptr;
    const udi::GlyphRecord* glyphRecord = nullptr;
};
