// Skia draws the figure in black on a transparent band, whose alpha is the coverage. The band has four bytes a pixel:
// Skia fills that faster than a band of alpha alone, whose anti-aliased edges also come out a few levels apart.
//
// Reading a row also clears it, so a thread uses one band for all its figures without ever wiping the whole of it,
// and only the columns near the outline of a large figure are read. A long slanted line thus costs its length, not
// its box.
#include "raster/draw/scanner.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "include/core/SkCanvas.h"
#include "include/core/SkPath.h"
#include "include/core/SkPathBuilder.h"
#include "raster/span/arithmetic.h"
#include "vekplatform/math/rect.h"
#include "vekplatform/raster/rect.h"

using TamMath::Vector2d;

namespace vek::raster {
namespace {

constexpr int32_t kBandPixels = 1 << 19;
constexpr int32_t kBlock = kCoverageBlock;
constexpr int32_t kRowsInGroup = 16;
constexpr int32_t kNarrow = 160;  // up to this width, rows are simply read whole

// Skia's floats and fixed-point numbers are exact enough this far from the band's corner.
constexpr double kSafeDistance = 2.0 * Scanner::kMaxWidth;
// Skia cuts a cubic into 64 lines at most, which is too few for a longer one.
constexpr double kLongestCurve = 512;
// Without anti-aliasing it strays by half a pixel, so there curves are halved into lines as close as this.
constexpr double kFlatness = 0.1;
// Halving a piece this often brings any coordinates down to pixels.
constexpr int kMaxHalvings = 64;

thread_local std::vector<uint32_t> t_spareBand;

thread_local bool t_bandShortcuts = true;

// Builds the path that covers a band as the figure does, in coordinates from the band's corner. A piece that passes
// the band by is replaced with a line on the same side of it, and one that reaches too far is halved. When the band
// holds the whole figure, every piece meets it and lies close enough to its corner, so the lines go in unchecked.
class BandPath {
public:
    BandPath(const tagRECT& band, bool keepsCurves, bool holdsFigure)
        : m_band(band),
          m_corner(TamMath::ToVector({band.left, band.bottom})),
          m_keepsCurves(keepsCurves),
          m_holdsFigure(holdsFigure) {}

    SkPath Build(const Figure& figure) {
        const bool winding = figure.kind == Figure::Kind::WindingFill;
        m_builder.setFillType(winding ? SkPathFillType::kWinding : SkPathFillType::kEvenOdd);
        m_builder.incReserve(static_cast<int>(std::min<size_t>(3 * figure.pieces.size() + 1, kBandPixels)));
        for (const Figure::Piece& piece : figure.pieces) {
            if (piece.startsContour)
                m_builder.moveTo(Local(piece.curve.p0));
            Add(piece, 0);
        }
        return m_builder.detach();
    }

private:
    SkPoint Local(Vector2d point) const {
        const auto limit = [](double value) {
            return static_cast<float>(std::clamp(value, -kSafeDistance, kSafeDistance));
        };
        return {limit(point.x - m_corner.x), limit(point.y - m_corner.y)};
    }

    bool IsSafe(const TamMath::Bounds& box) const {
        return std::max({m_corner.x - box.left, box.right - m_corner.x, m_corner.y - box.bottom,
                         box.top - m_corner.y}) <= kSafeDistance;
    }

    bool NeedsHalving(const Figure::Piece& piece, const TamMath::Bounds& hull) const {
        if (!IsSafe(hull))
            return true;
        if (piece.isStraight)
            return false;
        return m_keepsCurves ? std::max(hull.Width(), hull.Height()) > kLongestCurve
                             : piece.curve.Flatness() > kFlatness;
    }

    void Add(const Figure::Piece& piece, int depth) {
        if (m_holdsFigure && piece.isStraight && depth == 0) {
            m_builder.lineTo(Local(piece.curve.p3));
            return;
        }
        const TamMath::Bounds hull = piece.Hull();
        const TamMath::CubicBezier& curve = piece.curve;
        const bool matters = depth < kMaxHalvings && TamMath::RectsMeet(PixelsNear(hull), m_band);
        if (matters && NeedsHalving(piece, hull)) {
            const auto [first, second] = piece.Halves();
            Add(first, depth + 1);
            Add(second, depth + 1);
        } else if (matters && !piece.isStraight && m_keepsCurves) {
            m_builder.cubicTo(Local(curve.p1), Local(curve.p2), Local(curve.p3));
        } else {
            m_builder.lineTo(Local(curve.p3));
        }
    }

    tagRECT m_band;
    Vector2d m_corner;
    bool m_keepsCurves;
    bool m_holdsFigure;
    SkPathBuilder m_builder;
};

void DrawPath(SkCanvas& canvas, const SkPath& path, bool hairline, bool antiAlias) {
    SkPaint paint;
    paint.setAntiAlias(antiAlias);
    paint.setStroke(hairline);
    // The nodes of a path are rounded to quarter pixels in y, which would lose thin rules; a rectangle's are not.
    if (SkRect rect; !hairline && path.isRect(&rect))
        canvas.drawRect(rect, paint);
    else
        canvas.drawPath(path, paint);
}

// Moves the alphas of one block to `coverage`, and answers whether any is set.
bool TakeBlock(uint32_t* __restrict pixels, uint8_t* __restrict coverage) {
    static_assert(SK_A32_SHIFT == 24);
    for (int i = 0; i < kBlock; ++i)
        coverage[i] = static_cast<uint8_t>(pixels[i] >> SK_A32_SHIFT);
    uint64_t halves[2];
    std::memcpy(halves, coverage, sizeof halves);
    if ((halves[0] | halves[1]) == 0)
        return false;
    std::memset(pixels, 0, kBlock * sizeof *pixels);
    return true;
}

// Takes the blocks of a row from `from` to `last`.
BlockStretch TakeRow(uint32_t* pixels, uint8_t* coverage, int32_t from, int32_t last) {
    if (last < from)
        return {};
    if (UsesWideVectors()) {
        const BlockStretch stretch =
            TakeAlphas(pixels + from, coverage + from, (last - from) / kBlock * kBlock + kBlock);
        return stretch.end == 0 ? stretch : BlockStretch{from + stretch.first, from + stretch.end};
    }
    BlockStretch stretch;
    for (int32_t x = from; x <= last; x += kBlock) {
        if (TakeBlock(pixels + x, coverage + x))
            stretch.Add(x);
    }
    return stretch;
}

}  // namespace

void AllowBandShortcuts(bool allowed) {
    t_bandShortcuts = allowed;
}

Scanner::Scanner(const Figure& figure, const tagRECT& reach, const tagRECT& area, bool antiAlias)
    : m_figure(figure),
      m_reach(reach),
      m_area(area),
      m_antiAlias(antiAlias),
      m_stride((RRectWidth(area) + kBlock - 1) / kBlock * kBlock),
      m_bandRows(std::min({RRectHeight(area), kBandPixels / m_stride, kMaxWidth})),
      m_band{area.left, area.bottom - 1, area.right, area.bottom},
      m_nextRow(area.bottom),
      m_pixels(std::exchange(t_spareBand, {})),
      m_coverage(m_stride) {
    m_pixels.resize(std::max<size_t>(m_pixels.size(), static_cast<size_t>(m_stride) * m_bandRows));
}

Scanner::~Scanner() {
    const bool isClear = m_nextRow > m_band.top;
    if (isClear && m_pixels.size() > t_spareBand.size())
        t_spareBand = std::move(m_pixels);
}

Scanner::Run Scanner::NextRow() {
    if (m_nextRow > m_band.top)
        RenderBand();
    const int32_t row = m_nextRow++ - m_band.bottom;
    const Columns columns = ColumnsOf(row);
    uint32_t* const pixels = m_pixels.data() + static_cast<size_t>(row) * m_stride;
    uint8_t* const coverage = m_coverage.data();
    const BlockStretch stretch = TakeRow(pixels, coverage, columns.first / kBlock * kBlock, columns.last);
    return {m_area.left + stretch.first, stretch.end - stretch.first, coverage + stretch.first};
}

void Scanner::MixNextRow(const Pixel& color, uint8_t* target) {
    if (m_nextRow > m_band.top)
        RenderBand();
    const int32_t row = m_nextRow++ - m_band.bottom;
    const Columns columns = ColumnsOf(row);
    const int32_t from = columns.first / kBlock * kBlock;
    // The band has no pixels beyond the area's width: Skia never draws there.
    const int32_t end = std::min((columns.last / kBlock + 1) * kBlock, RRectWidth(m_area));
    if (end > from)
        MixColorByAlphas(color, m_pixels.data() + static_cast<size_t>(row) * m_stride + from, target + from * 3,
                         end - from);
}

Scanner::Columns Scanner::ColumnsOf(int32_t row) const {
    return m_columns.empty() ? Columns{0, m_stride - 1} : m_columns[row / kRowsInGroup];
}

void Scanner::RenderBand() {
    m_band = RRectOverlap(m_area, RRectAt(m_area.left, m_nextRow, m_stride, m_bandRows));
    const SkImageInfo info = SkImageInfo::MakeN32Premul(RRectWidth(m_band), RRectHeight(m_band));
    const auto canvas = SkCanvas::MakeRasterDirect(info, m_pixels.data(), m_stride * sizeof(uint32_t));
    if (!canvas)
        throw std::bad_alloc();
    const bool holdsFigure = t_bandShortcuts && TamMath::ContainsRect(m_band, m_reach);
    const SkPath path = BandPath(m_band, m_antiAlias, holdsFigure).Build(m_figure);
    DrawPath(*canvas, path, m_figure.kind == Figure::Kind::Hairline, m_antiAlias);

    if (m_stride <= kNarrow)
        return;
    m_columns.assign((m_bandRows + kRowsInGroup - 1) / kRowsInGroup, {m_stride, -1});
    for (const Figure::Piece& piece : m_figure.pieces)
        FindColumns(piece, 0);
}

// A fill lies between the leftmost and rightmost of its edges, so those beside the band count as lying on its sides.
void Scanner::FindColumns(const Figure::Piece& piece, int depth) {
    tagRECT near = PixelsNear(piece.Hull());
    near.left = std::clamp(near.left, m_band.left, m_band.right);
    near.right = std::clamp(near.right, m_band.left, m_band.right);
    if (!TamMath::RectsMeet(near, m_band))
        return;
    if (RRectWidth(near) > kNarrow / 2 && RRectHeight(near) > 2 * kRowsInGroup && depth < kMaxHalvings) {
        const auto [first, second] = piece.Halves();
        FindColumns(first, depth + 1);
        FindColumns(second, depth + 1);
        return;
    }
    near = TamMath::Translated(RRectOverlap(near, m_band), -m_band.left, -m_band.bottom);
    for (int32_t group = near.bottom / kRowsInGroup; group <= near.top / kRowsInGroup; ++group) {
        Columns& columns = m_columns[group];
        columns = {std::min(columns.first, near.left), std::max(columns.last, near.right)};
    }
}

}  // namespace vek::raster
