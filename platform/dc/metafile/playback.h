// What the two players share: clipping against the clip that a playback starts with, curved shapes as points, and
// bitmaps from the bytes of a record.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "vekplatform/dc/bitmap.h"
#include "vekplatform/dc/metafile.h"
#include "vekplatform/dc/region.h"
#include "vekplatform/math/matrix.h"

namespace vek::dc {

/// The clip of a context during a playback, which never reaches beyond the clip that it had before.
class PlaybackClip {
public:
    explicit PlaybackClip(HDC dc);
    PlaybackClip(const PlaybackClip&) = delete;
    PlaybackClip& operator=(const PlaybackClip&) = delete;
    ~PlaybackClip();

    /// Combines the clip with a region in device pixels by an RGN_ mode; null with RGN_COPY goes back to the first
    /// clip.
    void Combine(HRGN region, int mode);
    /// After the context has combined a path with its clip itself.
    void Confine();
    void Rectangle(const tagRECT& rect, int mode);
    /// Rectangles in device pixels that do not overlap.
    void Rectangles(std::span<const tagRECT> rects, int mode);
    /// Moves the clip by a distance in device pixels; without a clip there is nothing to move.
    void Offset(tagPOINT by);

private:
    HDC m_dc;
    HRGN m_first = nullptr;  ///< Null when the context had no clip.
};

/// The rectangles of a region's data, or none when it is malformed.
std::optional<std::vector<tagRECT>> RegionRects(std::span<const uint8_t> data);

/// A region of rectangles, all of which must be in order. Null for none.
HRGN RegionOf(std::span<const tagRECT> rects);

enum class ArcShape { Arc, Chord, Pie };

/// The points of an elliptic arc in the box, anticlockwise as seen from the start radial to the end radial; a chord
/// and a pie are closed, the pie through the centre.
std::vector<TamMath::Vector2d> ArcPoints(const tagRECT& box, tagPOINT start, tagPOINT end, ArcShape shape);
/// A rectangle with its corners rounded by quarter ellipses of the size given.
std::vector<TamMath::Vector2d> RoundRectPoints(const tagRECT& box, tagSIZE corner);

/// For the span of drawing that it lasts, the context draws only inside `region`, in device pixels, as far as its clip
/// lets it; in device pixels too, unless it is asked to keep its units.
class InsideRegion {
public:
    InsideRegion(HDC dc, HRGN region, bool keepUnits = false);
    InsideRegion(const InsideRegion&) = delete;
    InsideRegion& operator=(const InsideRegion&) = delete;
    ~InsideRegion();

private:
    HDC m_dc;
    int m_level;
};

/// The pixels of a region that lie within `width` pixels across or `height` down of its outside. Null on failure.
HRGN FrameOfRegion(HRGN region, int32_t width, int32_t height);

/// Paints a region in device pixels by an operation that reads no source, with `brush`, or the selected brush when
/// that is null.
void PaintRegion(HDC dc, HRGN region, uint32_t operation, HGDIOBJ brush);

/// The background box and clip of a text record's options, as a region in device pixels; null without them.
class TextBox {
public:
    TextBox(HDC dc, uint32_t options, HRGN region);
    TextBox(const TextBox&) = delete;
    TextBox& operator=(const TextBox&) = delete;
    ~TextBox();

private:
    HRGN m_region;
    std::optional<InsideRegion> m_inside;
};

/// The most values that a player computes for one record. A record that covers more device pixels is computed on a
/// coarser grid, each value for a square cell of pixels, and stretched over them.
inline constexpr int64_t kMostComputedPixels = int64_t{1} << 24;

/// Colours that a player computes one by one, over a box of device pixels cut into square cells of `cell` pixels
/// (the last ones cut short by the box): 0xRRGGBB for each cell, row by row from the top, and whether it is drawn.
struct ComputedPixels {
    ComputedPixels(const tagRECT& area, int32_t cellSize)
        : box(area), cell(cellSize), rgb(static_cast<size_t>(Width()) * Height()), drawn(rgb.size()) {}
    /// Cells across and down.
    int32_t Width() const { return Cells(int64_t{box.right} - box.left); }
    int32_t Height() const { return Cells(int64_t{box.bottom} - box.top); }
    int32_t Cells(int64_t pixels) const { return static_cast<int32_t>((pixels + cell - 1) / cell); }
    /// The middle of a cell, in device pixels.
    TamMath::Vector2d Middle(int32_t column, int32_t row) const {
        return {box.left + (column + 0.5) * cell, box.top + (row + 0.5) * cell};
    }
    /// The cells that pixels of `pixels` lie in.
    tagRECT CellsOver(const tagRECT& pixels) const {
        const auto first = [&](int64_t at, int32_t origin) { return static_cast<int32_t>((at - origin) / cell); };
        return {first(pixels.left, box.left), first(pixels.top, box.top), Cells(int64_t{pixels.right} - box.left),
                Cells(int64_t{pixels.bottom} - box.top)};
    }
    size_t Index(int32_t column, int32_t row) const { return static_cast<size_t>(row) * Width() + column; }
    /// How many cells of `cell` pixels cover `pixels`, counted from the box's left top.
    static int64_t Count(const tagRECT& area, int32_t cell, const tagRECT& pixels) {
        const auto count = [&](int32_t from, int32_t to, int32_t origin) {
            return (int64_t{to} - origin + cell - 1) / cell - (int64_t{from} - origin) / cell;
        };
        return count(pixels.left, pixels.right, area.left) * count(pixels.top, pixels.bottom, area.top);
    }
    static int64_t Count(const tagRECT& area, int32_t cell) { return Count(area, cell, area); }

    tagRECT box;
    int32_t cell;
    std::vector<uint32_t> rgb;
    std::vector<uint8_t> drawn;
};

/// The box of device pixels that points may cover, cut to where the context can draw; none when that is empty.
std::optional<tagRECT> ComputedBox(HDC dc, std::span<const TamMath::Vector2d> devicePoints);

/// The least cell, a power of two, by which `cost` answers at most kMostComputedPixels for the cells of a box, or
/// the one as large as the box when none does. `cost` answers how many values a cell makes to be computed.
template <typename Cost>
int32_t CellFor(const tagRECT& box, Cost&& cost) {
    const int64_t largest = std::max(int64_t{box.right} - box.left, int64_t{box.bottom} - box.top);
    int32_t cell = 1;
    while (cell < largest && cell < (1 << 30) && cost(cell) > kMostComputedPixels)
        cell *= 2;
    return cell;
}

/// Copies the cells that are drawn onto the context, each over its pixels.
void DrawComputedPixels(HDC dc, const ComputedPixels& pixels);

/// The rectangles of those pixels that `inside` answers true for, from the top. Rows with the same runs share their
/// rectangles.
template <typename Inside>
std::vector<tagRECT> RectsOfPixels(const tagRECT& box, Inside&& inside) {
    std::vector<tagRECT> rects;
    std::vector<int32_t> runs, above;  // Left and right of each run of the row, and of the row before.
    size_t band = 0;                   // Where the rectangles of the row before start.
    for (int32_t y = box.top; y < box.bottom; ++y) {
        runs.clear();
        for (int32_t x = box.left; x < box.right;) {
            if (!inside(x, y)) {
                ++x;
                continue;
            }
            runs.push_back(x);
            while (x < box.right && inside(x, y))
                ++x;
            runs.push_back(x);
        }
        if (!runs.empty() && runs == above) {
            for (size_t i = band; i < rects.size(); ++i)
                rects[i].bottom = y + 1;
            continue;
        }
        band = rects.size();
        for (size_t i = 0; i < runs.size(); i += 2)
            rects.push_back({runs[i], y, runs[i + 1], y + 1});
        above.swap(runs);
    }
    return rects;
}

/// A pattern brush from a record's bitmap, or null.
HBRUSH PatternBrushFromDib(std::span<const uint8_t> info, std::span<const uint8_t> bits, bool monochrome);

}  // namespace vek::dc
