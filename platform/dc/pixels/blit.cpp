// Blits onto a bitmap. Each destination column and row stands for a run of source columns or rows.
#include <algorithm>
#include <array>
#include <cmath>

#include "dc/ordered.h"
#include "dc/pixels/painter.h"
#include "dc/pixels/pixel_target.h"

namespace vek::dc {
namespace {

/// From one edge to another along an axis, whichever way that is.
struct Run {
    // The pixel at `to` is not part of the run. A blit's own edges may run backwards, which
    // mirrors it, but the runs that SourceRuns returns never do.
    int32_t from;
    int32_t to;
};

/// The source pixels for each of the `visible` destination pixels; an empty run where they lie outside the source.
std::vector<Run> SourceRuns(Run visible, Run destination, Run source, int32_t sourceSize, bool merges) {
    const double destinationLength = static_cast<double>(destination.to) - destination.from;
    const double sourceLength = static_cast<double>(source.to) - source.from;
    // A linear map that takes the destination's edges to the source's; with 0 to 4 showing 0 to 8,
    // position 1 lands on 2. Lengths of opposite sign mirror. The destination's length must not be
    // zero here, and Draw returns on an empty box before it makes a Sampler.
    const auto sourceAt = [&](double position) {
        return source.from + (position - destination.from) * sourceLength / destinationLength;
    };
    // Clamping is what empties a run beyond the source: with a size of 10, the edges 12 and 13
    // both become 10.
    const auto onSource = [&](double edge) { return std::clamp(Saturate(std::floor(edge)), 0, sourceSize); };

    std::vector<Run> runs;
    runs.reserve(static_cast<size_t>(std::max(visible.to - visible.from, 0)));
    if (destinationLength == sourceLength) {
        // Unstretched: each pixel takes the one at the same distance from the source's edge.
        for (int32_t pixel = visible.from; pixel < visible.to; ++pixel) {
            // Added up in 64 bits, as the sum can leave the 32-bit range before the destination's
            // edge is taken off. A position of -1 gives the empty run 0 to 0, and the last source
            // pixel still gives a run of one.
            const int64_t at = int64_t{source.from} + pixel - destination.from;
            runs.push_back({std::clamp(Saturate(at), 0, sourceSize), std::clamp(Saturate(at + 1), 0, sourceSize)});
        }
        return runs;
    }
    for (int32_t pixel = visible.from; pixel < visible.to; ++pixel) {
        // Lengths are compared without their signs, so that a mirrored blit merges too. Where
        // nothing shrinks there is nothing to merge, and one source pixel is picked below.
        if (merges && std::abs(sourceLength) > std::abs(destinationLength)) {
            // Both edges are rounded to whole source pixels, and a pixel's second edge is the next
            // one's first, so the runs leave no gap and share no pixel. Ten source columns on four
            // have edges at 0, 2.5, 5, 7.5 and 10, which gives the runs 0-3, 3-5, 5-8 and 8-10.
            const int32_t first = onSource(sourceAt(pixel) + 0.5);
            const int32_t second = onSource(sourceAt(pixel + 1.0) + 0.5);
            // On a mirrored axis the second edge comes before the first.
            runs.push_back({std::min(first, second), std::max(first, second)});
        } else {
            // The source pixel under the middle of the destination pixel: two columns stretched to
            // four have middles at 0.25, 0.75, 1.25 and 1.75, and so give columns 0, 0, 1 and 1.
            const double middle = sourceAt(pixel + 0.5);
            runs.push_back({onSource(middle), onSource(middle + 1)});
        }
    }
    return runs;
}

/// What a source has for the destination pixels in a box.
class Sampler {
public:
    // Works out the runs of the whole box once, so that At, Column and Row only look them up, and
    // then finds which shortcuts Draw may take. Both bitmaps are kept by reference and must
    // outlive the sampler.
    Sampler(const State& state, const Blit& blit, const Bitmap& source, const Bitmap& destination, const tagRECT& box)
        : m_source(source),
          m_map(source, destination, {state.textColor, state.backgroundColor}, blit.sourceBackground),
          m_box(box),
          m_ors(state.stretchMode == WHITEONBLACK),
          m_averages(state.stretchMode == HALFTONE),
          m_destination(destination) {
        // WHITEONBLACK, BLACKONWHITE and HALFTONE use all the pixels of a run; in other modes the
        // skipped source pixels are dropped.
        const bool merges = m_ors || m_averages || state.stretchMode == BLACKONWHITE;
        const tagRECT& to = blit.destination;
        const tagRECT& from = blit.sourceRect;
        m_columns =
            SourceRuns({box.left, box.right}, {to.left, to.right}, {from.left, from.right}, source.size().cx, merges);
        m_rows =
            SourceRuns({box.top, box.bottom}, {to.top, to.bottom}, {from.top, from.bottom}, source.size().cy, merges);
        const auto single = [](const Run& run) { return run.to - run.from <= 1; };
        // Empty runs count as single, since Column and Row report them as -1. Averaging is never
        // direct: even one pixel goes through its colour and NearestValue, which need not give
        // back the same index.
        m_direct = !m_averages && m_map.unchanged() && std::ranges::all_of(m_columns, single) &&
                   std::ranges::all_of(m_rows, single);
        // Columns beyond the source at either end take nothing; those between may follow the source one by one.
        const auto empty = [](const Run& run) { return run.from == run.to; };
        const auto first = std::ranges::find_if_not(m_columns, empty);
        const auto end = std::find_if(first, m_columns.end(), empty);
        m_contiguous = m_direct && first != end && std::all_of(end, m_columns.end(), empty);
        // Repeated columns such as 0, 0, 1, 1 are direct but fail here, as do the falling columns
        // of a mirrored blit.
        for (auto column = first; m_contiguous && column != end; ++column)
            m_contiguous = column->from == first->from + (column - first);
        m_sourceColumns = {box.left + static_cast<int32_t>(first - m_columns.begin()),
                           box.left + static_cast<int32_t>(end - m_columns.begin())};
    }

    /// Whether each destination pixel takes one source pixel's value as it is, found by Column and Row.
    bool direct() const { return m_direct; }
    /// Whether the destination columns of `sourceColumns` take source columns one by one, and the others none.
    bool contiguous() const { return m_contiguous; }
    Run sourceColumns() const { return m_sourceColumns; }
    /// The source column or row of a destination pixel on a direct sampler, or -1 for none.
    int32_t Column(int32_t x) const {
        // The runs start at the box's left edge, so `x` must lie in the box.
        const Run columns = m_columns[x - m_box.left];
        return columns.from == columns.to ? -1 : columns.from;
    }
    int32_t Row(int32_t y) const {
        const Run rows = m_rows[y - m_box.top];
        return rows.from == rows.to ? -1 : rows.from;
    }

    // Serves stretched, merged and converted pixels alike. Nothing is returned where the source
    // has no pixel, and the caller then leaves the destination as it is.
    std::optional<uint32_t> At(int32_t x, int32_t y) const {
        const Run columns = m_columns[x - m_box.left];
        const Run rows = m_rows[y - m_box.top];
        if (columns.from == columns.to || rows.from == rows.to)
            return std::nullopt;

        // Neither run is empty from here on, so Average never divides by zero.
        if (m_averages)
            return Average(rows, columns);
        // Zero changes nothing in an OR and all ones change nothing in an AND, so a run of one
        // pixel keeps its value.
        uint32_t merged = m_ors ? 0 : ~0u;
        for (int32_t row = rows.from; row < rows.to; ++row) {
            for (int32_t column = columns.from; column < columns.to; ++column) {
                const uint32_t value = m_source.Get(column, row);
                merged = m_ors ? merged | Mergeable(value) : merged & Mergeable(value);
            }
        }
        return m_source.depth() == 1 ? m_map(merged) : merged;
    }

private:
    /// The mean colour of the source pixels, as the destination has it nearest.
    uint32_t Average(Run rows, Run columns) const {
        std::array<uint64_t, 3> sums{};
        for (int32_t row = rows.from; row < rows.to; ++row) {
            for (int32_t column = columns.from; column < columns.to; ++column) {
                // Each pixel is first taken to the destination's value, so the mean is one of
                // colours that the destination can hold.
                const uint32_t rgb = m_destination.RgbOf(m_map(m_source.Get(column, row))) & kWhiteRgb;
                for (int channel = 0; channel < 3; ++channel)
                    sums[channel] += rgb >> (16 - 8 * channel) & 0xFF;
            }
        }
        const uint64_t count = uint64_t(rows.to - rows.from) * uint64_t(columns.to - columns.from);
        uint32_t mean = 0;
        // Adding half the count rounds to the nearest: 1 and 2 have the sum 3, and (3 + 1) / 2
        // gives 2. Channel 0 is red, in the highest of the three bytes.
        for (int channel = 0; channel < 3; ++channel)
            mean |= static_cast<uint32_t>((sums[channel] + count / 2) / count) << (16 - 8 * channel);
        return m_destination.NearestValue(mean);
    }

    /// Bits merge before they get their colours; deeper indices would merge into nonsense.
    uint32_t Mergeable(uint32_t value) const { return m_source.depth() == 1 ? value : m_map(value); }

    const Bitmap& m_source;
    ValueMap m_map;
    tagRECT m_box;
    bool m_ors;
    bool m_averages;
    const Bitmap& m_destination;
    std::vector<Run> m_columns;
    std::vector<Run> m_rows;
    bool m_direct = false;
    bool m_contiguous = false;
    Run m_sourceColumns{};
};

}  // namespace

// Tries the cheapest way first: one value for all pixels, then source pixels taken directly, then
// At for each pixel. It fails only when the source cannot be cloned.
bool PixelTarget::Draw(const State& state, const Blit& blit) {
    Bitmap& pixels = *m_pixels;
    // The box is put in order for the loops, while the sampler reads the blit's own edges, whose
    // direction tells whether to mirror.
    const tagRECT box = Overlap(OrderedRect(blit.destination), VisibleBox(state, pixels));
    if (IsRectEmpty(box) || (blit.readsBrush() && state.brush->record.lbStyle == BS_NULL))
        return true;

    std::shared_ptr<const Bitmap> unchanged;
    // A bitmap blitted onto itself is read from a copy. Moving it one column to the right in place
    // would read column 0 again from column 1, and so smear it along the row.
    if (blit.source == &pixels) {
        unchanged = pixels.Clone();
        if (!unchanged)
            return false;
    }
    std::optional<Sampler> sampler;
    if (blit.source)
        sampler.emplace(state, blit, unchanged ? *unchanged : *blit.source, pixels, box);
    // A blit that reads no brush gets a solid ink, so the gaps of a hatch in the state cannot
    // leave pixels out.
    const Ink ink = blit.readsBrush() ? Ink(state, pixels) : Ink(kBlackColorRef, pixels);

    const uint8_t table = blit.table();
    // Neighbouring bits of the table differ only in the destination, so it matters when some pair
    // is unequal. 0xF0 gives 0x88 before the mask and 0 after it, so it does not read the
    // destination; 0x5A gives 0x77, then 0x55, so it does.
    const bool readsDestination = ((table >> 1 ^ table) & 0x55) != 0;
    if (!sampler && ink.solid() && !readsDestination) {
        // Every pixel gets the same value.
        const uint32_t value = ApplyTruthTable(table, ink.value(), 0, 0);
        for (int32_t y = box.top; y < box.bottom; ++y) {
            ForEachVisibleRun(state, y, box.left, box.right,
                              [&](int32_t left, int32_t right) { pixels.SetRun(y, left, right, value); });
        }
        return true;
    }

    if (sampler && sampler->direct()) {
        const Bitmap& source = unchanged ? *unchanged : *blit.source;
        // A direct sampler leaves values unchanged, so at these depths the three colour bytes can
        // be copied as they are.
        const bool copiesBytes =
            blit.operation == SRCCOPY && sampler->contiguous() && source.depth() >= 24 && pixels.depth() >= 24;
        for (int32_t y = box.top; y < box.bottom; ++y) {
            const int32_t row = sampler->Row(y);
            if (row < 0)
                continue;
            ForEachVisibleRun(state, y, box.left, box.right, [&](int32_t left, int32_t right) {
                if (copiesBytes) {
                    // Cut to the columns that the source covers, so that Column below cannot
                    // answer -1 and the one lookup holds for the whole run.
                    left = std::max(left, sampler->sourceColumns().from);
                    right = std::min(right, sampler->sourceColumns().to);
                    if (left >= right)
                        return;
                    const int32_t column = sampler->Column(left);
                    CopyColorRun(source.Row(row) + static_cast<size_t>(column) * (source.depth() / 8), source.depth(),
                                 pixels.Row(y) + static_cast<size_t>(left) * (pixels.depth() / 8), pixels.depth(),
                                 right - left);
                    return;
                }
                for (int32_t x = left; x < right; ++x) {
                    const int32_t column = sampler->Column(x);
                    if (column < 0)
                        continue;
                    // No map is needed, as a direct sampler has one that changes nothing.
                    const uint32_t value = source.Get(column, row);
                    if (blit.operation == SRCCOPY)
                        pixels.Set(x, y, value);
                    else if (const auto brush = ink.solid() ? ink.value() : ink.At(x, y))
                        pixels.Set(x, y, ApplyTruthTable(table, *brush, value, pixels.Get(x, y)));
                }
            });
        }
        return true;
    }

    const auto blitPixel = [&](int32_t x, int32_t y) {
        // Without a source its operand is 0, and every pixel goes on to the truth table.
        const std::optional<uint32_t> source = sampler ? sampler->At(x, y) : 0;
        if (!source)
            return;
        if (blit.operation == SRCCOPY)
            pixels.Set(x, y, *source);
        else if (const auto brush = ink.At(x, y))
            pixels.Set(x, y, ApplyTruthTable(table, *brush, *source, pixels.Get(x, y)));
    };
    for (int32_t y = box.top; y < box.bottom; ++y) {
        ForEachVisibleRun(state, y, box.left, box.right, [&](int32_t left, int32_t right) {
            for (int32_t x = left; x < right; ++x)
                blitPixel(x, y);
        });
    }
    return true;
}

}  // namespace vek::dc
