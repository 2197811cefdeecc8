// Palettes made from the colours of an image.
//
// An optimised palette counts the colours in a coarse histogram, and keeps cutting in two the group of cells that
// strays furthest from its mean. Each entry is the mean of the pixels in one group.
#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "raster/image/image.h"
#include "raster/span/converter.h"
#include "raster/support.h"

using namespace vek;
using namespace vek::raster;

namespace {

// Hands each row, in `format`, to `visit` while that answers true.
template <typename Visit>
bool VisitRows(const _RIMAGE& image, const PixelFormat& format, Visit visit) {
    const PixelFormat stored = image.format();
    SpanConverter converter(stored, format, ColorSystem::ColorContext());
    SpanBuffer unpacked;
    for (int32_t y = 0; y < image.height; ++y) {
        // A row that cannot be converted ends the walk with the same false as a visitor that
        // stops, so a caller cannot tell the two apart.
        const uint8_t* span =
            converter.Convert(ViewSpan(stored, image.Row(y), 0, image.width, unpacked), 0, y, image.width);
        if (!span || !visit(span))
            return false;
    }
    return true;
}

// Collects the distinct colours in the order in which they are first met, from row 0 on. The
// result is null when there are more than maxColors or when a row cannot be converted. One colour
// too many is enough to stop: with a limit of 256, the 257th ends both the loop over x and the
// walk over the rows.
PalettePtr ExactPalette(const _RIMAGE& image, const PixelFormat& format, RIPPaletteType type, size_t maxColors) {
    const int channels = format.channels();
    std::unordered_set<uint32_t> seen;
    std::vector<CLR_COLORSPEC> colors;
    const bool fewEnough = VisitRows(image, format, [&](const uint8_t* span) {
        for (int32_t x = 0; x < image.width && colors.size() <= maxColors; ++x, span += channels) {
            // Runs of one colour are common, and this spares them the hash lookup. The test of x
            // keeps the look back inside the row.
            if (x > 0 && std::equal(span, span + channels, span - channels))
                continue;
            // Starts at zero because a pixel with fewer than four channels leaves some bytes of
            // the key unwritten, and equal pixels must give equal keys.
            uint32_t key = 0;
            std::memcpy(&key, span, channels);
            if (!seen.insert(key).second)
                continue;
            // Two indices may stand for one colour.
            const CLR_COLORSPEC color = PixelToColor(span, format);
            if (!format.palette || std::ranges::find(colors, color) == colors.end())
                colors.push_back(color);
        }
        return colors.size() <= maxColors;
    });

    PalettePtr palette(fewEnough ? RIPCreatePalette(type, static_cast<int32_t>(colors.size())) : nullptr);
    for (int32_t index = 0; index < RIPGetPaletteEntryCount(palette.get()); ++index)
        RIPSetPaletteEntry(palette.get(), index, colors[index]);
    return palette;
}

// Some pixels, as their number and the sums of their blue, green and red.
struct Cell {
    uint64_t count = 0;
    std::array<uint64_t, 3> sums{};

    // Needs a count above zero, which is why empty cells are dropped before any group is made.
    double Mean(int channel) const { return static_cast<double>(sums[channel]) / static_cast<double>(count); }

    // Adding sums instead of averaging means weighs each cell by its pixels: 3 pixels with a sum
    // of 30 and 1 pixel of 50 give a mean of 20, not 30.
    void Add(const Cell& other) {
        count += other.count;
        for (int channel = 0; channel < 3; ++channel)
            sums[channel] += other.sums[channel];
    }
};

std::vector<Cell> OccupiedCells(const _RIMAGE& image) {
    // Five bits of blue and red and six of green.
    std::vector<Cell> cells(1 << 16);
    // The index packs the high bits of the three channels. Blue 200, green 100 and red 50 give 25
    // | 25 << 5 | 6 << 11, which is 13113. The sums keep all eight bits, so the coarse cells
    // decide only which colours are merged, not how exact their mean is.
    const bool counted = VisitRows(image, kBgrFormat, [&](const uint8_t* pixel) {
        for (int32_t x = 0; x < image.width; ++x, pixel += 3)
            cells[pixel[0] >> 3 | pixel[1] >> 2 << 5 | pixel[2] >> 3 << 11].Add({1, {pixel[0], pixel[1], pixel[2]}});
        return true;
    });
    // After a failed walk every cell goes, so an empty result also stands for failure.
    std::erase_if(cells, [counted](const Cell& cell) { return !counted || cell.count == 0; });
    return cells;
}

// A view of neighbouring cells in a vector that the caller keeps; that vector must outlive the
// group and must not be resized.
struct Group {
    std::span<Cell> cells;
    Cell total;
    int widestChannel = 0;
    double spread = 0;  // squared distances from the mean along that channel, summed over the pixels

    explicit Group(std::span<Cell> members) : cells(members) {
        for (const Cell& cell : cells)
            total.Add(cell);
        // A single cell keeps a spread of 0, which marks it as impossible to cut.
        for (int channel = 0; channel < 3 && cells.size() > 1; ++channel) {
            double squares = 0;
            for (const Cell& cell : cells) {
                const double distance = cell.Mean(channel) - total.Mean(channel);
                squares += distance * distance * static_cast<double>(cell.count);
            }
            if (squares > spread) {
                spread = squares;
                widestChannel = channel;
            }
        }
    }
};

std::vector<Group> CutIntoGroups(std::span<Cell> cells, size_t maxGroups) {
    std::vector<Group> groups{Group(cells)};
    while (groups.size() < maxGroups) {
        Group& widest = *std::ranges::max_element(groups, {}, &Group::spread);
        if (widest.spread == 0)
            break;
        // These are copied out first, because widest is overwritten below and the reference may
        // dangle once emplace_back has grown the vector.
        const std::span<Cell> members = widest.cells;
        const int channel = widest.widestChannel;
        const double mean = widest.total.Mean(channel);
        const auto upper = std::ranges::partition(members, [&](const Cell& cell) { return cell.Mean(channel) < mean; });
        // The partition returns the upper part, so the rest is the lower one: equally full cells
        // with means 10, 20 and 90 have a mean of 40 and split into 2 and 1. The clamp keeps both
        // parts filled even if rounding puts every cell on one side; a spread above 0 guarantees
        // at least two cells.
        const size_t lowerCount = std::clamp<size_t>(members.size() - upper.size(), 1, members.size() - 1);
        widest = Group(members.first(lowerCount));
        groups.emplace_back(members.subspan(lowerCount));
    }
    return groups;
}

PalettePtr OptimizedPalette(const _RIMAGE& image, size_t maxColors) {
    if (PalettePtr exact = ExactPalette(image, kBgrFormat, kPaletteRGB, maxColors))
        return exact;
    std::vector<Cell> cells = OccupiedCells(image);
    if (cells.empty())
        return nullptr;

    // Cutting can end early, so the palette may stay below the limit: 300 colours that share 40
    // cells give at most 40 entries.
    const std::vector<Group> groups = CutIntoGroups(cells, maxColors);
    PalettePtr palette(RIPCreatePalette(kPaletteRGB, static_cast<int32_t>(groups.size())));
    for (int32_t index = 0; index < RIPGetPaletteEntryCount(palette.get()); ++index) {
        const auto level = [&](int channel) { return Round<uint8_t>(groups[index].total.Mean(channel)); };
        RIPSetPaletteEntry(palette.get(), index, RGBDATA{level(0), level(1), level(2)});
    }
    return palette;
}

}  // namespace

__RPALETTE* RIPCreateExactPalette(const _RIMAGE* image, int32_t maxColors) {
    if (!image || maxColors < 1)
        return nullptr;
    // A larger request is lowered to the most a palette can hold, so an image with more colours
    // than that gets null whatever the caller asked for.
    const size_t limit = std::min(maxColors, kMaxPaletteEntries);
    return UnlessOutOfMemory([&] { return ExactPalette(*image, image->format(), kPaletteColorSpecs, limit); })
        .release();
}

// Unlike the exact palette, this one merges colours when there are too many. The caller owns the
// result.
__RPALETTE* RIPGetOptimizedPaletteRImage(const _RIMAGE* image, int32_t maxColors) {
    if (!image || maxColors < 1)
        return nullptr;
    return UnlessOutOfMemory([&] { return OptimizedPalette(*image, std::min(maxColors, kMaxPaletteEntries)); })
        .release();
}
