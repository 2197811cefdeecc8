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

/// A pattern brush from a record's bitmap, or null.
HBRUSH PatternBrushFromDib(std::span<const uint8_t> info, std::span<const uint8_t> bits, bool monochrome);

}  // namespace vek::dc
