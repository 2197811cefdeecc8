// The archive forms of the text payloads: styles, runs of positioned characters, and both in one.
#pragma once

#include <cstdint>
#include <vector>

#include "displaylist/tagged/field_forms.h"
#include "vekgfx/core/payload/text.h"
#include "vekplatform/font/font_style.h"
#include "vekplatform/font/glyph_cluster.h"

namespace udi::tagged {

/// A count, then the elements as they lie in memory.
template <vek::WireField T, class Io>
void VectorForm(Io& io, std::vector<T>& values) {
    auto count = static_cast<uint32_t>(values.size());
    io.Value(count);
    if constexpr (Io::kLoading)
        io.Archive().ReadArray(values, count);
    else
        io.Archive().WriteArray(values);
}

template <class Io>
void RangeEntryForm(Io& io, vek::FontVariationAxis& axis) {
    io.NullTag([&] {
        io.Value(axis.tag), io.Value(axis.flags);
        io.Value(axis.value), io.Value(axis.defaultValue), io.Value(axis.minimum), io.Value(axis.maximum);
        std::u16string name(axis.name);
        io.String(name);
        axis.name = name;
        VectorForm(io, axis.nameIds);
    });
}

/// Entries are read one by one, so a count that the data does not cover fails without a large allocation.
template <class Io>
void RangeEntriesForm(Io& io, std::vector<vek::FontVariationAxis>& entries) {
    auto count = static_cast<uint32_t>(entries.size());
    io.Value(count);
    if constexpr (Io::kLoading) {
        entries.clear();
        for (uint32_t entry = 0; entry < count && io.Archive().IsOK(); ++entry)
            RangeEntryForm(io, entries.emplace_back());
        if (!io.Archive().IsOK())
            entries.clear();
    } else {
        for (vek::FontVariationAxis& entry : entries)
            RangeEntryForm(io, entry);
    }
}

/// The file keeps no text matrix: a loaded style has the identity. The font goes through the file's font table.
template <class Io>
void PayloadForm(Io& io, UDI_TEXTSTYLE& style) {
    io.Tag(1, [&] { RangeEntriesForm(io, style.variations); });
    io.Tag(0, [&] {
        io.OptionalBundle(style.attrib);
        io.Value(style.fontId), io.Value(style.fontStyle), io.Value(style.size), io.Value(style.angle);
        VectorForm(io, style.features);
        io.Value(style.glyphIndices);
    });
    io.Font(style.fontId, style.fontStyle);
}

/// The clusters themselves are not kept, only the characters that they stand for. Receivers take a position for
/// every character, so missing ones are added at the origin.
template <class Io>
void PayloadForm(Io& io, UDI_DRAWCHARS& run) {
    // Characters derived from the clusters are written, and the sender's run stays as it is.
    std::vector<CGlbChar> derivedCharacters;
    std::vector<tagPOINT> derivedPositions;
    std::vector<CGlbChar>* clusterCharacters = &run.clusterCharacters;
    std::vector<tagPOINT>* clusterPositions = &run.clusterPositions;
    if constexpr (!Io::kLoading) {
        if (!run.clusters.empty() && run.clusterCharacters.empty()) {
            CFMGetGlbCharsFromGlyphClusters(run.clusters, run.positions, derivedCharacters, derivedPositions);
            clusterCharacters = &derivedCharacters;
            clusterPositions = &derivedPositions;
        }
    }
    io.Tag(1, [&] {
        VectorForm(io, *clusterCharacters);
        VectorForm(io, *clusterPositions);
    });
    io.Tag(0, [&] {
        VectorForm(io, run.characters);
        VectorForm(io, run.positions);
    });
    if constexpr (Io::kLoading) {
        if (run.positions.size() < run.characters.size())
            run.positions.resize(run.characters.size(), tagPOINT{0, 0});
        if (run.clusterPositions.size() < run.clusterCharacters.size())
            run.clusterPositions.resize(run.clusterCharacters.size(), tagPOINT{0, 0});
    }
}

template <class Io>
void PayloadForm(Io& io, UDI_SIMPLETEXT& text) {
    io.Tag(0, [&] {
        PayloadForm(io, static_cast<UDI_TEXTSTYLE&>(text));
        PayloadForm(io, static_cast<UDI_DRAWCHARS&>(text));
        io.Optional(text.matrix);
        io.Optional(text.bbox);
    });
}

}  // namespace udi::tagged
