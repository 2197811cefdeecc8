// What a sender of shaped text knows about its glyphs, so that a port which needs characters can have them back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "vekplatform/export.h"
#include "vekplatform/math/geometry.h"
#include "vekplatform/text/character.h"

/// Senders implement this. A run has one entry for each glyph; the glyphs of one cluster share the object.
class VEKPLATFORM_API ITamGlyphCluster {
public:
    enum class Kind : uint32_t {
        Plain = 0,
        Ligature = 1,
        Stretched = 2,  ///< Lengthened with copies of one glyph, which overlap.
    };

    virtual ~ITamGlyphCluster() = default;

    virtual Kind GetKind() const = 0;

    /// The cluster's glyph; of a stretched one, the glyph that is repeated.
    virtual uint16_t GetGlyphIndex() const = 0;

    /// The text that the cluster stands for.
    virtual std::span<const CGlbChar> GetCharacters() const = 0;

    /// An upward box around the ink, in document units from the glyph's position, before any turn or matrix.
    virtual tagRECT GetBounds() const = 0;
};

/// Replaces the two lists with the characters of the clusters and their positions. The characters of one cluster
/// share its width, along a baseline at `angle` (millionths of a degree); where it has no width, each takes half of
/// `size`. Stops at a null cluster or with the last position, and answers how many entries it has consumed.
VEKPLATFORM_API size_t CFMGetGlbCharsFromGlyphClusters(std::span<const std::shared_ptr<ITamGlyphCluster>> clusters,
                                                       std::span<const tagPOINT> positions,
                                                       std::vector<CGlbChar>& characters,
                                                       std::vector<tagPOINT>& characterPositions, int32_t size = 0,
                                                       int32_t angle = 0);
