// Masked blits, which device contexts lack, as many plain ones: runs of set mask bits, blocks of full rows, and
// rectangles of runs that repeat from row to row. Mask rows count from the top; the leftmost pixel is a byte's top bit.
#include <algorithm>
#include <cmath>

#include "render/fill/blit_fallback.h"
#include "render/fill/image/draw_context.h"
#include "render/fill/image/mask_rows.h"
#include "vekplatform/dc/bitmap.h"
#include "vekplatform/dc/cgi.h"
#include "vekplatform/dc/constants.h"
#include "vekplatform/dc/context.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/dib.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/rect.h"
#include "vekplatform/raster/render_state.h"

namespace VekGfx::image_dc {
namespace {

// Draws only the pixels whose mask bit is set, by breaking a masked blit into plain ones. Each of
// the three blits gets the mask's bits first and then walks its rows from the top, taking the runs
// of set bits from one shared search. The two stretching blits scale the edges of each run, while
// the unscaled one gathers equal runs of successive rows into rectangles. Source columns and mask
// columns differ by maskX, and rows by maskY.
constexpr uint8_t kFullByte = 0xFF;

bool IsSet(const uint8_t* row, int32_t x) {
    return (row[x / 8] & (0x80 >> (x % 8))) != 0;
}

/// Device edges of a source edge, rounded down so that neighbouring runs meet.
int32_t Edge(int32_t origin, int32_t index, double scale) {
    // The end of one run and the start of the next have the same index and so get the same edge:
    // with origin 10 and scale 1.5, index 3 gives 14 for both.
    return vek::Saturate(origin + std::floor(index * scale));
}

/// Blits that reduce go through the raster library, which picks the nearest pixel as enlarging drivers do.
bool StretchDIBitsReduced(HDC hdc, int32_t x, int32_t y, int32_t w, int32_t h, int32_t srcX, int32_t srcY, int32_t srcW,
                          int32_t srcH, std::span<const uint8_t> bits, const BITMAPINFO& header) {
    const std::span<const uint8_t> info = vek::BitmapInfoBytes(header);
    // Only a blit that shrinks neither side is offered to the device first. If the device refuses
    // it, the raster library below does the scaling and the device gets a blit of equal size.
    if (w >= srcW && h >= srcH) {
        const int32_t rows = StretchDIBits(hdc, x, y, w, h, srcX, srcY, srcW, srcH, bits, info, SRCCOPY);
        if (rows != 0 && rows != static_cast<int32_t>(GDI_ERROR))
            return true;
    }
    // The copy is declared before the images so that it outlives the one made from it.
    std::vector<uint8_t> copy(bits.begin(), bits.end());
    const vek::RasterPtr source(RIPCreateImagePtrToDIB(info, copy));
    const vek::RasterPtr reduced(source ? CreateCompatibleImage(source.get(), w, h) : nullptr);
    const _RS state;
    if (!reduced || !RIPStretchBlitInContext(&state, reduced.get(), vek::RasterRect(reduced.get()), source.get(),
                                             vek::RRectAt(srcX, srcY, srcW, srcH), kRopCopy))
        return false;
    // Only the size fields change, so the pixel format stays that of the source. Rows of a DIB are
    // padded to four bytes: 10 pixels of 24 bits take 32 bytes, not 30.
    BITMAPINFO reducedHeader = header;
    reducedHeader.bmiHeader.biWidth = w;
    reducedHeader.bmiHeader.biHeight = h;
    reducedHeader.bmiHeader.biSizeImage =
        static_cast<uint32_t>(vek::PaddedRowBytes(w, header.bmiHeader.biBitCount) * h);
    return StretchDIBits(hdc, x, y, w, h, 0, 0, w, h, vek::RasterBytes(reduced.get()),
                         vek::BitmapInfoBytes(reducedHeader), SRCCOPY) != 0;
}

/// Calls `visit`(start, length) for each run of set bits in [from, limit) of a mask row.
template <typename Visit>
void ForEachRun(const uint8_t* bits, int32_t stride, int32_t row, int32_t from, int32_t limit, Visit visit) {
    int32_t start = from;
    int32_t runStart = 0;
    int32_t runLength = 0;
    while (FindMaskRun(row, stride, bits, limit, start, runStart, runLength)) {
        // A run that is found has at least one pixel, so the search moves on each time and the
        // loop ends.
        start = runStart + runLength;
        visit(runStart, runLength);
    }
}

// A rectangle still growing downwards, or a single run when the height is 1. Its top row is the
// current row less the height.
struct Run {
    int32_t start;
    int32_t end;  ///< The last pixel.
    int32_t height = 1;
};

}  // namespace

// The result points either into the mask itself or into `copy`, so both must stay alive and
// unchanged while it is in use. Null means that the pixels could not be read.
const uint8_t* GetMaskBits(const _RIMAGE* mask, std::vector<uint8_t>& copy) {
    if (RIPIsSingleTileImage(mask))
        return RIPGetImageDataPtr(mask);
    copy.resize(RIPGetDataSize(mask));
    return RIPGetImageData(mask, 0, 0, RIPGetWidth(mask), RIPGetHeight(mask), copy) ? copy.data() : nullptr;
}

// Finds the next run at or after `start`, and leaves both outputs alone when there is none. The
// row is not checked here, so callers keep it inside the mask.
bool FindMaskRun(int32_t row, int32_t stride, const uint8_t* bits, int32_t limit, int32_t start, int32_t& runStart,
                 int32_t& runLength) {
    const uint8_t* line = bits + static_cast<ptrdiff_t>(row) * stride;
    int32_t x = std::max(start, 0);
    while (x < limit) {
        // Whole bytes are skipped only from a byte boundary, which may carry x past the limit; the
        // test after the loop covers that.
        if (x % 8 == 0 && line[x / 8] == 0)
            x += 8;
        else if (!IsSet(line, x))
            ++x;
        else
            break;
    }
    if (x >= limit)
        return false;
    int32_t end = x;
    while (end < limit) {
        if (end % 8 == 0 && line[end / 8] == kFullByte)
            end += 8;
        else if (IsSet(line, end))
            ++end;
        else
            break;
    }
    runStart = x;
    // A full last byte can carry the end past the limit: with limit 12 and a run from 8, end
    // reaches 16 and the length is cut to 4.
    runLength = std::min(end, limit) - x;
    return true;
}

// The mask pixel at (maskX, maskY) belongs to the top left pixel of the source area. An empty
// source area counts as success if the mask can be read.
bool MaskedStretchDIBits(HDC hdc, int32_t x, int32_t y, int32_t w, int32_t h, BITMAPINFO& header,
                         std::span<const uint8_t> bits, int32_t srcX, int32_t srcY, int32_t srcW, int32_t srcH,
                         const _RIMAGE* mask, int32_t maskX, int32_t maskY) {
    const std::span<const uint8_t> info = vek::BitmapInfoBytes(header);
    if (!mask)
        return StretchDIBits(hdc, x, y, w, h, srcX, srcY, srcW, srcH, bits, info, SRCCOPY) != 0;
    std::vector<uint8_t> copy;
    const uint8_t* maskBits = GetMaskBits(mask, copy);
    if (!maskBits || srcW < 1 || srcH < 1)
        return maskBits != nullptr;
    const int32_t stride = RIPGetBytesPerLine(mask);
    const int32_t maskHeight = RIPGetHeight(mask);
    const int32_t limit = std::min(RIPGetWidth(mask), maskX + srcW);
    const double sx = static_cast<double>(w) / srcW;
    const double sy = static_cast<double>(h) / srcH;
    bool result = true;
    // Rows of the bitmap count from its bottom.
    const auto bitmapRow = [&](int32_t r, int32_t rows) { return srcY + srcH - r - rows; };
    for (int32_t r = 0; r < srcH; ++r) {
        // Rows set across the whole width go out as one block, which saves a blit for each row.
        // The count is cut so that the block ends with the source area.
        const int32_t full =
            std::min(VekGfx::CountFullMaskRows(r + maskY, stride, maskBits, limit, maskHeight, maskX), srcH - r);
        if (full > 0) {
            const int32_t top = Edge(y, r, sy);
            result = StretchDIBitsReduced(hdc, x, top, w, Edge(y, r + full, sy) - top, srcX, bitmapRow(r, full), srcW,
                                          full, bits, header);
            // The row after the block has not been drawn yet, so it goes through the run search
            // below in this same pass.
            r += full;
            if (r >= srcH)
                break;
        }
        const int32_t row = r + maskY;
        if (row < 0 || row >= maskHeight)
            continue;
        ForEachRun(maskBits, stride, row, maskX, limit, [&](int32_t runStart, int32_t runLength) {
            const int32_t s = runStart - maskX;
            const int32_t left = Edge(x, s, sx);
            const int32_t right = Edge(x, s + runLength, sx);
            const int32_t top = Edge(y, r, sy);
            const int32_t bottom = Edge(y, r + 1, sy);
            // Reducing can leave a run without a device pixel: at scale 0.25, source columns 1 and
            // 2 have both edges at 0.
            if (right > left && bottom > top)
                result = StretchDIBits(hdc, left, top, right - left, bottom - top, srcX + s, bitmapRow(r, 1), runLength,
                                       1, bits, info, SRCCOPY) != 0;
        });
    }
    return result;
}

// Here source rows count from the top like those of the mask, so no row is turned over. With a
// mask, the result tells only whether its bits could be read, not how the single blits went.
bool MaskedStretchBlt(HDC dst, int32_t x, int32_t y, int32_t w, int32_t h, HDC src, int32_t srcX, int32_t srcY,
                      int32_t srcW, int32_t srcH, const _RIMAGE* mask, int32_t maskX, int32_t maskY, uint32_t rop) {
    if (!mask)
        return StretchBlt(dst, x, y, w, h, src, srcX, srcY, srcW, srcH, rop);
    std::vector<uint8_t> copy;
    const uint8_t* maskBits = GetMaskBits(mask, copy);
    if (!maskBits || srcW < 1 || srcH < 1)
        return maskBits != nullptr;
    const int32_t stride = RIPGetBytesPerLine(mask);
    const int32_t limit = std::min(RIPGetWidth(mask), srcW + maskX);
    const double sx = static_cast<double>(w) / srcW;
    const double sy = static_cast<double>(h) / srcH;
    for (int32_t r = 0; r < srcH; ++r) {
        const int32_t row = r + maskY;
        if (row < 0 || row >= RIPGetHeight(mask))
            continue;
        ForEachRun(maskBits, stride, row, maskX, limit, [&](int32_t runStart, int32_t n) {
            const int32_t s = runStart - maskX;
            const BlitArea to{Edge(x, s, sx), Edge(y, r, sy), Edge(x, s + n, sx) - Edge(x, s, sx),
                              Edge(y, r + 1, sy) - Edge(y, r, sy)};
            // Equal sizes divide to exactly 1, so this comparison is reliable and the run can be
            // copied without stretching.
            if (sx == 1 && sy == 1) {
                BitBlt(dst, to.x, to.y, n, 1, src, srcX + s, srcY + r, rop);
                return;
            }
            if (to.width < 1 || to.height < 1 ||
                StretchBlt(dst, to.x, to.y, to.width, to.height, src, srcX + s, srcY + r, n, 1, rop))
                return;
            // A driver that refuses the stretch may take it in smaller pieces.
            const int dstLevel = SaveDC(dst);
            const int srcLevel = SaveDC(src);
            {
                const vek::OwnedCgiDC dstDC(CgiAttachHDC(dst));
                const vek::OwnedCgiDC srcDC(CgiAttachHDC(src));
                if (dstDC && srcDC)
                    StretchBltOneRow(dstDC.get(), to, srcDC.get(), srcX + s, srcY + r, n, rop);
            }
            RestoreDC(dst, dstLevel);
            RestoreDC(src, srcLevel);
        });
    }
    return true;
}

// Draws at the mask's own size, with the top left pixel of the mask matching (0, 0) in `src`. A
// run with the same start and end as one in the row above extends that rectangle; any other starts
// a new one.
bool BlitMaskRects(HDC dst, const _RIMAGE* mask, int32_t x, int32_t y, HDC src, uint32_t rop) {
    std::vector<uint8_t> copy;
    const uint8_t* maskBits = GetMaskBits(mask, copy);
    if (!maskBits)
        return false;
    const int32_t stride = RIPGetBytesPerLine(mask);
    const int32_t width = RIPGetWidth(mask);
    const int32_t height = RIPGetHeight(mask);
    std::vector<Run> open;
    std::vector<Run> runs;
    std::vector<Run> next;
    // One row past the last closes every rectangle.
    for (int32_t row = 0; row <= height; ++row) {
        runs.clear();
        if (row < height)
            ForEachRun(maskBits, stride, row, 0, width, [&](int32_t runStart, int32_t runLength) {
                runs.push_back({runStart, runStart + runLength - 1});
            });
        next.clear();
        size_t o = 0;
        for (const Run& run : runs) {
            // Both lists run from left to right, so an open rectangle that starts before this run,
            // or at the same place with another end, cannot go on. With 2 to 5 open and a run 2 to
            // 6, the first is drawn and the second opened.
            while (o < open.size() &&
                   (open[o].start < run.start || (open[o].start == run.start && open[o].end != run.end))) {
                const Run& done = open[o++];
                // The current row is not part of the rectangle: one opened at row 0 with height 3
                // is drawn at row 3, from row 0 on.
                BitBlt(dst, x + done.start, y + row - done.height, done.end - done.start + 1, done.height, src,
                       done.start, row - done.height, rop);
            }
            if (o < open.size() && open[o].start == run.start && open[o].end == run.end)
                next.push_back({run.start, run.end, open[o++].height + 1});
            else
                next.push_back(run);
        }
        // What remains lies to the right of the last run, or the row has no runs, so nothing
        // continues it.
        for (; o < open.size(); ++o) {
            const Run& done = open[o];
            BitBlt(dst, x + done.start, y + row - done.height, done.end - done.start + 1, done.height, src, done.start,
                   row - done.height, rop);
        }
        std::swap(open, next);
    }
    return true;
}

}  // namespace VekGfx::image_dc
