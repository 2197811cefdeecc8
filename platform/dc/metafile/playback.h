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

/// The most pixels that a player computes for one record; a record that asks for more draws nothing.
inline constexpr int64_t kMostComputedPixels = int64_t{1} << 24;

/// Pixels that a player computes one by one, over a box of device pixels: 0xRRGGBB for each, row by row from the top,
/// and whether it is drawn.
struct ComputedPixels {
    explicit ComputedPixels(const tagRECT& area)
        : box(area), rgb(static_cast<size_t>(Width()) * Height()), drawn(rgb.size()) {}
    int32_t Width() const { return box.right - box.left; }
    int32_t Height() const { return box.bottom - box.top; }

    tagRECT box;
    std::vector<uint32_t> rgb;
    std::vector<uint8_t> drawn;
};

/// The box of device pixels that points may cover, cut to where the context can draw; none when that is empty or
/// holds more than kMostComputedPixels.
std::optional<tagRECT> ComputedBox(HDC dc, std::span<const TamMath::Vector2d> devicePoints);

/// Copies the pixels that are drawn onto the context.
void DrawComputedPixels(HDC dc, const ComputedPixels& pixels);

/// The region of those pixels that `inside` answers true for. Rows with the same runs share their rectangles. Null
/// for none.
template <typename Inside>
HRGN RegionOfPixels(const tagRECT& box, Inside&& inside) {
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
    return RegionOf(rects);
}

/// A pattern brush from a record's bitmap, or null.
HBRUSH PatternBrushFromDib(std::span<const uint8_t> info, std::span<const uint8_t> bits, bool monochrome);

}  // namespace vek::dc
