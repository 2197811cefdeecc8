// The coverage of a figure, row by row.
#pragma once

#include <vector>

#include "raster/draw/figure.h"
#include "raster/span/pixel_format.h"

namespace vek::raster {

/// Whether this thread's scanners may hand Skia the lines of a figure unchecked when their band holds all of it, as
/// they do at first. Without that each line is checked against the band, which gives the same path.
void AllowBandShortcuts(bool allowed);

class Scanner {
public:
    /// The widest area that one scanner takes.
    static constexpr int32_t kMaxWidth = 4096;

    /// The stretch of a row outside which its coverage is 0. It may reach a little beyond the area's right edge, where
    /// the coverage is 0 too. The values are the caller's to change until the next call.
    struct Run {
        int32_t x;
        int32_t count;
        uint8_t* coverage;
    };

    /// `figure` must outlive the scanner, `reach` is its Reach(), and `area` holds pixels.
    Scanner(const Figure& figure, const tagRECT& reach, const tagRECT& area, bool antiAlias);
    ~Scanner();
    Scanner(const Scanner&) = delete;
    Scanner& operator=(const Scanner&) = delete;

    /// Each row of the area in turn, from the bottom.
    Run NextRow();

    /// NextRow and MixColor in one, for pixels of three bytes and only where UsesWideVectors(): mixes `color` by the
    /// next row's coverage into `target`, the pixels of that row of the area.
    void MixNextRow(const Pixel& color, uint8_t* target);

private:
    struct Columns {
        int32_t first;
        int32_t last;
    };

    Columns ColumnsOf(int32_t row) const;
    void RenderBand();
    void FindColumns(const Figure::Piece& piece, int depth);

    const Figure& m_figure;
    tagRECT m_reach;
    tagRECT m_area;
    bool m_antiAlias;
    int32_t m_stride;
    int32_t m_bandRows;
    tagRECT m_band;
    int32_t m_nextRow;
    std::vector<uint32_t> m_pixels;  // of the band; each is 0 again once it has been read
    std::vector<Columns> m_columns;  // where in each group of rows the figure can be, from the area's left
    std::vector<uint8_t> m_coverage;
};

}  // namespace vek::raster
