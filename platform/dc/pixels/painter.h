// Putting colours and brushes on pixels, through the clip and a truth table.
#pragma once

#include <algorithm>
#include <array>

#include "dc/pixels/scan.h"
#include "dc/state.h"

namespace vek::dc {

/// Every bit of the result is bit 4 x brush + 2 x source + destination of `table`.
constexpr uint32_t ApplyTruthTable(uint32_t table, uint32_t brush, uint32_t source, uint32_t destination) {
    const auto choose = [](uint32_t by, uint32_t ifSet, uint32_t ifClear) { return (by & ifSet) | (~by & ifClear); };
    const auto pair = [&](int bit) {
        return choose(destination, 0 - (table >> (bit + 1) & 1), 0 - (table >> bit & 1));
    };
    return choose(brush, choose(source, pair(6), pair(4)), choose(source, pair(2), pair(0)));
}

/// The box of the pixels that the clip can leave.
tagRECT VisibleBox(const State& state, const Bitmap& pixels);

/// Calls `visit(left, right)` for the parts of a span that the clip leaves.
template <typename Visit>
void ForEachVisibleRun(const State& state, int32_t y, int32_t left, int32_t right, Visit visit) {
    if (!state.clip)
        return visit(left, right);
    const std::span<const int32_t> edges = state.clip->area.Row(y);
    for (size_t i = (std::ranges::upper_bound(edges, left) - edges.begin()) / 2 * 2;
         i < edges.size() && edges[i] < right; i += 2)
        visit(std::max(left, edges[i]), std::min(right, edges[i + 1]));
}

/// Turns the values of one bitmap into those of another.
class ValueMap {
public:
    /// `monochromeColors` are what 0 and 1 of a monochrome source show. A monochrome destination gets 1 only for
    /// `sourceBackground`, when there is one.
    ValueMap(const Bitmap& source, const Bitmap& destination, std::array<COLORREF, 2> monochromeColors,
             std::optional<COLORREF> sourceBackground = {});

    uint32_t operator()(uint32_t value) const { return m_table.empty() ? FromRgb(value) : m_table[value]; }
    /// Whether every value comes out as it went in.
    bool unchanged() const { return m_unchanged; }

private:
    uint32_t FromRgb(uint32_t rgb) const;

    const Bitmap& m_destination;
    std::optional<COLORREF> m_sourceBackground;
    std::vector<uint32_t> m_table;
    bool m_unchanged = false;
};

/// What a colour or a brush has for each pixel of a bitmap.
class Ink {
public:
    Ink(COLORREF color, const Bitmap& pixels) : m_value(pixels.NearestValue(SwapRedAndBlue(color))) {}
    /// The state's brush.
    Ink(const State& state, const Bitmap& pixels);

    bool solid() const { return !m_pattern; }
    /// The value of every pixel of a solid ink.
    uint32_t value() const { return m_value; }
    /// Nothing in the gaps of a transparent hatch.
    std::optional<uint32_t> At(int32_t x, int32_t y) const;

private:
    uint32_t m_value;
    const Bitmap* m_pattern = nullptr;
    tagPOINT m_origin{};                 ///< Where the pattern starts.
    std::optional<ValueMap> m_map;       ///< Of a pattern that is no hatch.
    std::optional<uint32_t> m_gapValue;  ///< Between the lines of an opaque hatch.
};

/// Paints spans that lie on the bitmap.
class Painter final : public SpanSink {
public:
    Painter(const State& state, Bitmap& pixels, Ink ink, int mixMode)
        : m_state(state), m_pixels(pixels), m_ink(std::move(ink)), m_mixMode(mixMode) {}

    void Span(int32_t y, int32_t left, int32_t right) override;

private:
    void Mix(int32_t y, int32_t left, int32_t right);

    const State& m_state;
    Bitmap& m_pixels;
    Ink m_ink;
    int m_mixMode;
};

}  // namespace vek::dc
