// From glyph clusters back to positioned characters.
#include "vekplatform/font/glyph_cluster.h"

#include <algorithm>

#include "vekplatform/math/angle.h"
#include "vekplatform/math/rect.h"
#include "vekplatform/text/encoding.h"

namespace {

// Turns positioned glyph clusters into characters with a position each. Clusters and positions are
// walked side by side up to the end of the shorter list or the first null cluster, and the number
// of entries consumed is returned. CharacterStep spreads the characters of a cluster evenly along
// the text's angle.
bool StartsCharacter(CGlbChar unit) {
    return !vek::IsLowSurrogate(unit.code);
}

/// From one character of a cluster to the next.
TamMath::Vector2d CharacterStep(const ITamGlyphCluster& cluster, int32_t size, int32_t angle) {
    const auto count = static_cast<double>(std::ranges::count_if(cluster.GetCharacters(), StartsCharacter));
    const auto width = static_cast<double>(TamMath::GetRectWidth(cluster.GetBounds()));
    // A width of 300 over 3 characters gives steps of 100; without a width or characters, half the
    // size is used.
    return TamMath::DRAWANGLE::AngleToVector(angle, width > 0 && count > 0 ? width / count : size / 2.0);
}

}  // namespace

size_t CFMGetGlbCharsFromGlyphClusters(std::span<const std::shared_ptr<ITamGlyphCluster>> clusters,
                                       std::span<const tagPOINT> positions, std::vector<CGlbChar>& characters,
                                       std::vector<tagPOINT>& characterPositions, int32_t size, int32_t angle) {
    characters.clear();
    characterPositions.clear();

    size_t entry = 0;
    for (; entry < std::min(clusters.size(), positions.size()) && clusters[entry]; ++entry) {
        // A cluster repeated in neighbouring entries gives its text once, at the first position,
        // yet each entry counts as consumed.
        if (entry > 0 && clusters[entry] == clusters[entry - 1])
            continue;
        const std::span<const CGlbChar> text = clusters[entry]->GetCharacters();
        const TamMath::Vector2d step = CharacterStep(*clusters[entry], size, angle);
        TamMath::Vector2d pen = TamMath::ToVector(positions[entry]);
        for (size_t i = 0; i < text.size(); ++i) {
            // The second half of a surrogate pair keeps the position of the first.
            if (i > 0 && StartsCharacter(text[i]))
                pen = pen + step;
            characters.push_back(text[i]);
            characterPositions.push_back(TamMath::ToPoint(pen));
        }
    }
    return entry;
}
