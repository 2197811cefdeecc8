// Colours and brushes as pixel values.
#include "dc/pixels/painter.h"

#include <ranges>

#include "dc/ordered.h"

namespace vek::dc {

// This is only a bounding box when there is a clip, so pixels in it may still be clipped away;
// ForEachVisibleRun settles that row by row.
tagRECT VisibleBox(const State& state, const Bitmap& pixels) {
    return state.clip ? Overlap(state.clip->area.box(), pixels.bounds()) : pixels.bounds();
}

ValueMap::ValueMap(const Bitmap& source, const Bitmap& destination, std::array<COLORREF, 2> monochromeColors,
                   std::optional<COLORREF> sourceBackground)
    : m_destination(destination), m_sourceBackground(destination.monochrome ? sourceBackground : std::nullopt) {
    // Values pass unchanged between like bitmaps, even where two of them have one colour.
    const bool alike = source.monochrome == destination.monochrome && source.colors == destination.colors;
    // A source above 8 bits has no colours, so its table stays empty and each value goes through
    // FromRgb when it is asked for.
    for (uint32_t value = 0; value < source.colors.size(); ++value) {
        const uint32_t rgb = source.monochrome ? SwapRedAndBlue(monochromeColors[value]) : source.colors[value];
        m_table.push_back(alike ? value : FromRgb(rgb));
    }
    // Colours without a table pass as they are, unless a monochrome destination picks out one of them.
    m_unchanged = m_table.empty()
                      ? destination.colors.empty() && !m_sourceBackground
                      : std::ranges::equal(m_table, std::views::iota(0u, static_cast<uint32_t>(m_table.size())));
}

uint32_t ValueMap::FromRgb(uint32_t rgb) const {
    // The comparison gives 1 for the background and 0 for any other colour. A red background is
    // 0x0000FF as a COLORREF and must be swapped to match the stored 0xFF0000.
    return m_sourceBackground ? rgb == SwapRedAndBlue(*m_sourceBackground) : m_destination.NearestValue(rgb);
}

Ink::Ink(const State& state, const Bitmap& pixels) : Ink(state.brush->record.lbColor, pixels) {
    const Brush& brush = *state.brush;
    if (!brush.pattern)
        return;
    // The pattern is borrowed from the state's brush, which must outlive the ink.
    m_pattern = brush.pattern.get();
    m_origin = state.brushOrigin;
    if (brush.record.lbStyle != BS_HATCHED)
        m_map.emplace(*m_pattern, pixels, std::array{state.textColor, state.backgroundColor});
    else if (state.backgroundMode == OPAQUE)
        m_gapValue = pixels.NearestValue(SwapRedAndBlue(state.backgroundColor));
}

std::optional<uint32_t> Ink::At(int32_t x, int32_t y) const {
    if (!m_pattern)
        return m_value;
    const auto along = [](int32_t at, int32_t origin, int32_t size) {
        // A remainder takes the sign of its dividend, so left of the origin it needs one size
        // more: position 1 with origin 3 and size 8 gives -2, then 6. The difference is taken in
        // 64 bits because it can overflow 32.
        const int64_t offset = (int64_t{at} - origin) % size;
        return static_cast<int32_t>(offset < 0 ? offset + size : offset);
    };
    const tagSIZE size = m_pattern->size();
    const uint32_t value = m_pattern->Get(along(x, m_origin.x, size.cx), along(y, m_origin.y, size.cy));
    if (m_map)
        return (*m_map)(value);
    return value == 0 ? m_value : m_gapValue;
}

void Painter::Span(int32_t y, int32_t left, int32_t right) {
    ForEachVisibleRun(m_state, y, left, right, [&](int32_t from, int32_t to) {
        // A solid copy does not depend on what is there, so whole runs can be filled.
        if (m_ink.solid() && m_mixMode == R2_COPYPEN)
            m_pixels.Fill(y, from, to, m_ink.value());
        else
            Mix(y, from, to);
    });
}

void Painter::Mix(int32_t y, int32_t left, int32_t right) {
    // A mix mode's table is that of a blit without a brush whose source is the ink.
    for (int32_t x = left; x < right; ++x) {
        // Mix modes count from 1 and tables from 0. R2_COPYPEN is 13, so its table is 12, binary
        // 1100: set exactly where the source is. A brush of 0 keeps to the low four bits.
        if (const auto value = m_ink.At(x, y))
            m_pixels.Set(x, y, ApplyTruthTable(m_mixMode - 1, 0, *value, m_pixels.Get(x, y)));
    }
}

}  // namespace vek::dc
