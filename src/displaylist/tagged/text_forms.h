// The archive forms of the text payloads: styles, runs of positioned characters, and both in one.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "displaylist/tagged/field_forms.h"
#include "vekgfx/core/payload/rich_text.h"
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

/// The group's matrix goes with it; its bundle gets the attribute set that goes before it.
template <class Io>
void PayloadForm(Io& io, UDI_TEXTGROUP& group) {
    io.Tag(0, [&] {
        ShapeAttribForm(io, group);
        io.Optional(group.matrix);
    });
}

template <class Io>
void FitShiftFields(Io& io, TOV_TXT_FITTEXTSHIFT& shift) {
    io.Value(shift.vertical), io.Value(shift.horizontal), io.Value(shift.angle);
}
template <class Io>
void FitShiftForm(Io& io, TOV_TXT_FITTEXTSHIFT& shift) {
    io.Tag(0, [&] { FitShiftFields(io, shift); });
}

/// All three arrays have as many entries as the count says; a count of 0 or an absent array leaves it null.
template <class Io>
void PayloadForm(Io& io, UDI_CHARACTERS& run) {
    io.Tag(0, [&] {
        auto count = static_cast<uint32_t>(std::max(run.count, 0));
        io.Value(count);
        if constexpr (Io::kLoading) {
            if (count > static_cast<uint32_t>(INT32_MAX)) {
                io.Archive().Fail();
                return;
            }
            run.count = static_cast<int32_t>(count);
        }
        io.Array(count, run.characters);
        const int32_t* indices = run.charInfoIndices;
        io.Array(count, indices);
        run.charInfoIndices = const_cast<int32_t*>(indices);
        if constexpr (Io::kLoading) {
            run.fitShifts = nullptr;
            if (!io.ReadPresence() || count == 0)
                return;
            // Shifts are added as they are read, so a count that the data does not cover allocates nothing large.
            auto shifts = std::make_unique<std::vector<TOV_TXT_FITTEXTSHIFT>>();
            for (uint32_t entry = 0; entry < count && io.Archive().IsOK(); ++entry)
                ElementTag(io, [&] { FitShiftFields(io, shifts->emplace_back()); });
            if (io.Archive().IsOK())
                run.fitShifts = io.Archive().AddResource(std::move(shifts))->data();
        } else {
            io.WritePresence(run.fitShifts);
            for (uint32_t entry = 0; run.fitShifts && entry < count; ++entry)
                ElementTag(io, [&] { FitShiftFields(io, run.fitShifts[entry]); });
        }
    });
}

template <class Io>
void FitTextForm(Io& io, FITTEXTDATA& fit) {
    io.Tag(0, [&] {
        for (int32_t& value : fit.hostValues)
            io.Value(value);
        io.Value(fit.hostFlags[0]), io.Value(fit.hostFlags[1]);
    });
}

/// Only the low half of the path's id counts: a reader clears the high half.
template <class Io>
void PayloadForm(Io& io, UDIBEGINTEXTONAPATH& path) {
    bool haveWide = false;
    io.Tag(1, [&] {
        io.Value(path.pathId);
        haveWide = true;
    });
    io.Tag(0, [&] {
        if constexpr (Io::kLoading) {
            path.fit = nullptr;
            if (io.ReadPresence()) {
                auto fit = std::make_unique<FITTEXTDATA>();
                FitTextForm(io, *fit);
                path.fit = io.Archive().AddResource(std::move(fit));
            }
        } else {
            io.WritePresence(path.fit);
            if (path.fit)
                FitTextForm(io, Fields(*path.fit));
        }
        auto low = static_cast<uint32_t>(path.pathId);
        io.Value(low);
        if constexpr (Io::kLoading)
            path.pathId = haveWide ? path.pathId & 0xFFFFFFFFu : low;
    });
}

}  // namespace udi::tagged
