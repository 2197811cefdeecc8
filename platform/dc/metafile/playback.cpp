// The helpers of both players.
#include "dc/metafile/playback.h"

#include "dc/metafile/recording.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "vekplatform/dc/context.h"
#include "vekplatform/dc/objects.h"
#include "vekplatform/math/rounding.h"
#include "vekplatform/raster/bitmap_info.h"
#include "vekplatform/raster/dib.h"

namespace vek::dc {
namespace {

// Turns the regions, curves, bitmaps and computed colours that metafile players work with into GDI
// calls on a target context. PlaybackClip holds the clip found at its construction and cuts later
// clips to it, while InsideRegion narrows the clip for one scope and puts the context back when it
// ends. PaintRegion, TextBox and DrawComputedPixels draw through InsideRegion. RegionOf is the
// shared step from rectangles to a region handle, which its caller must delete. ArcPoints and
// RoundRectPoints return plain points and take their smoothness from this constant, the number of
// segments in a full turn.
constexpr int kArcSteps = 64;

}  // namespace

// GetClipRgn fills a region that already exists, so an empty one is created first. Any answer
// other than 1 means no clip was read; m_first then becomes null, and Combine and Confine skip
// their intersection with it.
PlaybackClip::PlaybackClip(HDC dc) : m_dc(dc), m_first(CreateRectRgn(0, 0, 0, 0)) {
    if (GetClipRgn(dc, m_first) != 1) {
        DeleteObject(m_first);
        m_first = nullptr;
    }
}

PlaybackClip::~PlaybackClip() {
    if (m_first)
        DeleteObject(m_first);
}

// The region stays the caller's. A null region with a mode other than RGN_COPY leaves the clip as
// it is.
void PlaybackClip::Combine(HRGN region, int mode) {
    if (!region) {
        if (mode == RGN_COPY)
            SelectClipRgn(m_dc, m_first);
        return;
    }
    HRGN clip = CreateRectRgn(0, 0, 0, 0);
    if (mode == RGN_COPY) {
        CombineRgn(clip, region, nullptr, RGN_COPY);
    } else {
        // Without a clip, everything can be drawn on.
        if (GetClipRgn(m_dc, clip) != 1) {
            // An empty region would be a wrong start here: RGN_DIFF would leave nothing to draw
            // on, where it should leave all of kRecorderBounds except the region.
            DeleteObject(clip);
            clip =
                CreateRectRgn(kRecorderBounds.left, kRecorderBounds.top, kRecorderBounds.right, kRecorderBounds.bottom);
        }
        CombineRgn(clip, clip, region, mode);
    }
    // This comes after the mode has been applied, since RGN_OR and RGN_XOR can add area outside
    // the first clip.
    if (m_first)
        CombineRgn(clip, clip, m_first, RGN_AND);
    SelectClipRgn(m_dc, clip);
    // SelectClipRgn works with a copy, so the handle is still owned here and has to be deleted.
    DeleteObject(clip);
}

void PlaybackClip::Confine() {
    if (!m_first)
        return;
    const HRGN clip = CreateRectRgn(0, 0, 0, 0);
    // The context's own clip is read back, cut to the first clip and selected again, because the
    // context knows nothing of m_first.
    if (GetClipRgn(m_dc, clip) == 1) {
        CombineRgn(clip, clip, m_first, RGN_AND);
        SelectClipRgn(m_dc, clip);
    }
    DeleteObject(clip);
}

void PlaybackClip::Rectangle(const tagRECT& rect, int mode) {
    Rectangles(std::span(&rect, 1), mode);
}

void PlaybackClip::Rectangles(std::span<const tagRECT> rects, int mode) {
    // An empty list becomes an empty region and not null. With RGN_COPY, Combine would take null
    // as a return to the first clip, whereas an empty region clips everything away.
    const HRGN region = rects.empty() ? CreateRectRgn(0, 0, 0, 0) : RegionOf(rects);
    Combine(region, mode);
    DeleteObject(region);
}

void PlaybackClip::Offset(tagPOINT by) {
    const HRGN clip = CreateRectRgn(0, 0, 0, 0);
    // Combine cuts the moved clip to the first one again, so what leaves it is lost. With both
    // spanning 0 to 100, a move by 30 gives 30 to 100, and a move back by 30 gives 0 to 70.
    if (GetClipRgn(m_dc, clip) == 1 && OffsetRgn(clip, by.x, by.y) != RGN_ERROR)
        Combine(clip, RGN_COPY);
    DeleteObject(clip);
}

// The state is saved in the initializer list, before the body touches the mapping or the clip, so
// the destructor can undo both.
InsideRegion::InsideRegion(HDC dc, HRGN region, bool keepUnits) : m_dc(dc), m_level(SaveDC(dc)) {
    // Resetting the mapping makes one unit one pixel, so callers can draw with the coordinates of
    // the region. The clip itself is in device units with either setting.
    if (!keepUnits) {
        SetMapMode(dc, MM_TEXT);
        SetWindowOrgEx(dc, 0, 0);
        SetViewportOrgEx(dc, 0, 0);
        SetWindowExtEx(dc, 1, 1);
        SetViewportExtEx(dc, 1, 1);
    }
    const HRGN clip = CreateRectRgn(0, 0, 0, 0);
    // Without a clip there is nothing to intersect with, and the region alone becomes the clip.
    if (GetClipRgn(dc, clip) == 1)
        CombineRgn(clip, clip, region, RGN_AND);
    else
        CombineRgn(clip, region, nullptr, RGN_COPY);
    SelectClipRgn(dc, clip);
    DeleteObject(clip);
}

InsideRegion::~InsideRegion() {
    // Going back to the saved level also undoes what was selected or set on the context during the
    // scope, such as the brush in PaintRegion.
    RestoreDC(m_dc, m_level);
}

HRGN FrameOfRegion(HRGN region, int32_t width, int32_t height) {
    // What stays when the region is moved by the frame's width each way is the inside of the frame.
    const HRGN inside = CreateRectRgn(0, 0, 0, 0);
    const HRGN moved = CreateRectRgn(0, 0, 0, 0);
    bool made = CombineRgn(inside, region, nullptr, RGN_COPY) != RGN_ERROR;
    // For a region spanning 0 to 10 both ways, width 2 and height 1, the moves across leave 2 to 8
    // in common and the moves down and up leave 1 to 9. The rest of the region is the frame.
    for (const tagPOINT by : {tagPOINT{width, 0}, {-width, 0}, {0, height}, {0, -height}}) {
        // After the first failure the remaining calls are skipped, but control still reaches the
        // deletions below, so no handle leaks.
        made = made && CombineRgn(moved, region, nullptr, RGN_COPY) != RGN_ERROR &&
               OffsetRgn(moved, by.x, by.y) != RGN_ERROR && CombineRgn(inside, inside, moved, RGN_AND) != RGN_ERROR;
    }
    DeleteObject(moved);
    const HRGN frame = CreateRectRgn(0, 0, 0, 0);
    made = made && CombineRgn(frame, region, inside, RGN_DIFF) != RGN_ERROR;
    DeleteObject(inside);
    if (!made) {
        DeleteObject(frame);
        return nullptr;
    }
    return frame;
}

void PaintRegion(HDC dc, HRGN region, uint32_t operation, HGDIOBJ brush) {
    tagRECT box{};
    // Both RGN_ERROR and NULLREGION end here, as neither gives a box to paint.
    if (GetRgnBox(region, box) <= NULLREGION)
        return;
    // The scope opens before the brush is selected, so leaving it brings the old brush back.
    // TextBox depends on this when it deletes its brush right after the call.
    const InsideRegion inside(dc, region);
    if (brush)
        SelectObject(dc, brush);
    // The whole bounding box is filled and the clip gives it the region's shape. There is no
    // source context, hence the demand for an operation that reads none.
    StretchBlt(dc, box.left, box.top, box.right - box.left, box.bottom - box.top, nullptr, 0, 0, 0, 0, operation);
}

// Takes over the region, which the destructor deletes.
TextBox::TextBox(HDC dc, uint32_t options, HRGN region) : m_region(region) {
    if (!region)
        return;
    // The box is filled in the background colour whatever the background mode, and the text may be cut to it.
    if (options & ETO_OPAQUE) {
        const HBRUSH brush = CreateSolidBrush(GetBkColor(dc));
        PaintRegion(dc, region, PATCOPY, brush);
        DeleteObject(brush);
    }
    // The clip lasts as long as this object, so the text must be drawn during its lifetime. The
    // units are kept because that text still comes in the caller's own mapping.
    if (options & ETO_CLIPPED)
        m_inside.emplace(dc, region, true);
}

TextBox::~TextBox() {
    // The clip is ended explicitly, since the member's own destruction would come only after the
    // region had been deleted.
    m_inside.reset();
    DeleteObject(m_region);
}

std::optional<tagRECT> ComputedBox(HDC dc, std::span<const TamMath::Vector2d> devicePoints) {
    if (devicePoints.empty())
        return std::nullopt;
    double left = devicePoints.front().x, right = left, top = devicePoints.front().y, bottom = top;
    for (const TamMath::Vector2d point : devicePoints) {
        left = std::min(left, point.x);
        right = std::max(right, point.x);
        top = std::min(top, point.y);
        bottom = std::max(bottom, point.y);
    }
    // Rounding outwards keeps pixels that are only partly touched: points from 1.2 to 3.5 give 1
    // to 4, with 4 exclusive. Saturate keeps coordinates beyond 32 bits at the limits of the
    // range.
    tagRECT box{Saturate<int32_t>(std::floor(left)), Saturate<int32_t>(std::floor(top)),
                Saturate<int32_t>(std::ceil(right)), Saturate<int32_t>(std::ceil(bottom))};
    // Device pixels, since the players draw with the identity mapping on the handle or know the one it has.
    tagRECT visible{};
    const int kind = GetClipBox(dc, visible);
    if (kind == RGN_ERROR || kind == NULLREGION)
        return std::nullopt;
    // GetClipBox answers in logical units, so its corners are converted before they are compared
    // with device pixels.
    std::array<tagPOINT, 2> corners{tagPOINT{visible.left, visible.top}, tagPOINT{visible.right, visible.bottom}};
    LPtoDP(dc, corners);
    // A mapping may flip an axis, which would swap the corners, so they are put in order again.
    const tagRECT clip{std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
                       std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y)};
    box = {std::max(box.left, clip.left), std::max(box.top, clip.top), std::min(box.right, clip.right),
           std::min(box.bottom, clip.bottom)};
    if (box.left >= box.right || box.top >= box.bottom)
        return std::nullopt;
    return box;
}

void DrawComputedPixels(HDC dc, const ComputedPixels& pixels) {
    const int32_t width = pixels.Width();
    const int32_t height = pixels.Height();
    // The cells that are drawn, over their pixels and within the box.
    std::vector<tagRECT> rects = RectsOfPixels(
        tagRECT{0, 0, width, height}, [&](int32_t x, int32_t y) { return pixels.drawn[pixels.Index(x, y)] != 0; });
    // With a box from 0 to 10 and cells of 4, there are three cells across; the last would end at
    // 12 and is cut to 10. The product is formed in 64 bits so that it cannot overflow before the
    // cut.
    const auto at = [&](int32_t cells, int32_t origin, int32_t end) {
        return static_cast<int32_t>(std::min(int64_t{origin} + int64_t{cells} * pixels.cell, int64_t{end}));
    };
    for (tagRECT& rect : rects) {
        rect = {at(rect.left, pixels.box.left, pixels.box.right), at(rect.top, pixels.box.top, pixels.box.bottom),
                at(rect.right, pixels.box.left, pixels.box.right), at(rect.bottom, pixels.box.top, pixels.box.bottom)};
    }
    // The region is null when no cell is drawn, which also ends the work for an empty box.
    const HRGN region = RegionOf(rects);
    if (!region)
        return;
    // Rows of a DIB are padded to four bytes: 5 cells take 15 bytes and a stride of 16.
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> bits(stride * height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t rgb = pixels.rgb[pixels.Index(x, y)];
            uint8_t* pixel = &bits[stride * y + 3 * static_cast<size_t>(x)];
            // A 24-bit DIB stores blue, green, red, so the lowest byte of 0xRRGGBB goes first.
            pixel[0] = static_cast<uint8_t>(rgb);
            pixel[1] = static_cast<uint8_t>(rgb >> 8);
            pixel[2] = static_cast<uint8_t>(rgb >> 16);
        }
    }
    BITMAPINFOHEADER header;
    header.biWidth = width;
    // A negative height means rows from the top, the order in which the cells are stored.
    header.biHeight = -height;
    header.biBitCount = 24;
    std::vector<uint8_t> info(sizeof header);
    std::memcpy(info.data(), &header, sizeof header);
    {
        const InsideRegion inside(dc, region);
        // Each cell over its square of pixels, without blending them into each other.
        const int mode = SetStretchBltMode(dc, COLORONCOLOR);
        // The target covers whole cells and may reach past the box; the region clips that excess
        // as well as the cells that are not drawn.
        StretchDIBits(dc, pixels.box.left, pixels.box.top, width * pixels.cell, height * pixels.cell, 0, 0, width,
                      height, bits, info, SRCCOPY);
        SetStretchBltMode(dc, mode);
    }
    DeleteObject(region);
}

std::optional<std::vector<tagRECT>> RegionRects(std::span<const uint8_t> data) {
    const metafile::Record region{0, data};
    RGNDATAHEADER header;
    std::vector<tagRECT> rects;
    // The rectangles start dwSize bytes into the data, so a size smaller than the header would
    // have them overlap it.
    if (!region.Read(header) || header.dwSize < sizeof header || !region.Array(header.dwSize, header.nCount, rects))
        return std::nullopt;
    // Empty and reversed rectangles are dropped here, because RegionOf needs its rectangles in
    // order.
    std::erase_if(rects, [](const tagRECT& rect) { return rect.left >= rect.right || rect.top >= rect.bottom; });
    return rects;
}

HRGN RegionOf(std::span<const tagRECT> rects) {
    if (rects.empty())
        return nullptr;
    std::vector<tagPOINT> points;
    points.reserve(rects.size() * 4);
    for (const tagRECT& rect : rects) {
        points.insert(points.end(), {tagPOINT{rect.left, rect.top}, tagPOINT{rect.right, rect.top},
                                     tagPOINT{rect.right, rect.bottom}, tagPOINT{rect.left, rect.bottom}});
    }
    const std::vector<int32_t> counts(rects.size(), 4);
    // All outlines run in the same direction, so with WINDING overlapping rectangles add up;
    // alternate filling would leave holes where two of them overlap.
    return CreatePolyPolygonRgn(points, counts, WINDING);
}

std::vector<TamMath::Vector2d> ArcPoints(const tagRECT& box, tagPOINT start, tagPOINT end, ArcShape shape) {
    const double centerX = (box.left + double(box.right)) / 2;
    const double centerY = (box.top + double(box.bottom)) / 2;
    const double radiusX = std::abs(box.right - double(box.left)) / 2;
    const double radiusY = std::abs(box.bottom - double(box.top)) / 2;
    // Angles as seen, with y running down.
    const auto angle = [&](tagPOINT point) { return std::atan2(centerY - point.y, point.x - centerX); };
    const double from = angle(start);
    double sweep = angle(end) - from;
    // The sweep must be positive to run anticlockwise: from 90 to 0 degrees it is -90 and becomes
    // 270. Equal angles give a full turn, not an empty arc.
    if (sweep <= 0)
        sweep += 2 * std::numbers::pi;

    std::vector<TamMath::Vector2d> points;
    // The steps follow the share of the turn, so 270 degrees take 48 of the 64. Very short arcs
    // still get two.
    const int steps = std::max(2, static_cast<int>(std::ceil(kArcSteps * sweep / (2 * std::numbers::pi))));
    for (int i = 0; i <= steps; ++i) {
        const double at = from + sweep * i / steps;
        points.push_back({centerX + radiusX * std::cos(at), centerY - radiusY * std::sin(at)});
    }
    // The centre goes in before the closing point, so a pie runs through it while a chord closes
    // straight.
    if (shape == ArcShape::Pie)
        points.push_back({centerX, centerY});
    if (shape != ArcShape::Arc)
        points.push_back(points.front());
    return points;
}

std::vector<TamMath::Vector2d> RoundRectPoints(const tagRECT& box, tagSIZE corner) {
    const double left = std::min(box.left, box.right), right = std::max(box.left, box.right);
    const double top = std::min(box.top, box.bottom), bottom = std::max(box.top, box.bottom);
    // Radii stop at half a side, so the corners never overlap: a corner 30 wide on a box 20 wide
    // gets a radius of 10, not 15.
    const double radiusX = std::min(std::abs(double(corner.cx)) / 2, (right - left) / 2);
    const double radiusY = std::min(std::abs(double(corner.cy)) / 2, (bottom - top) / 2);
    // The order matches the quarters below, anticlockwise as seen from angle zero: right top, left
    // top, left bottom, right bottom.
    const TamMath::Vector2d centers[] = {{right - radiusX, top + radiusY},
                                         {left + radiusX, top + radiusY},
                                         {left + radiusX, bottom - radiusY},
                                         {right - radiusX, bottom - radiusY}};
    std::vector<TamMath::Vector2d> points;
    constexpr int kQuarterSteps = kArcSteps / 4;
    for (int quarter = 0; quarter < 4; ++quarter) {
        // Both ends of each quarter are included, 17 points in all, and the step from one
        // quarter's last point to the next one's first forms the straight side.
        for (int i = 0; i <= kQuarterSteps; ++i) {
            const double at = (quarter + double(i) / kQuarterSteps) * std::numbers::pi / 2;
            points.push_back(
                {centers[quarter].x + radiusX * std::cos(at), centers[quarter].y - radiusY * std::sin(at)});
        }
    }
    points.push_back(points.front());
    return points;
}

HBRUSH PatternBrushFromDib(std::span<const uint8_t> info, std::span<const uint8_t> bits, bool monochrome) {
    BITMAPINFO header;
    if (info.size() < sizeof(BITMAPINFOHEADER))
        return nullptr;
    std::memcpy(&header, info.data(), std::min(info.size(), sizeof header));
    header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    const BITMAPINFOHEADER& head = header.bmiHeader;
    if (monochrome) {
        // A bitmap of one bit whose colours come from the context: rows from the top, padded to two bytes.
        if (head.biBitCount != 1 || head.biWidth <= 0 || head.biHeight == 0 || head.biWidth > 4096 ||
            std::abs(int64_t{head.biHeight}) > 4096)
            return nullptr;
        const int32_t width = head.biWidth;
        const int32_t height = std::abs(head.biHeight);
        // Source rows are padded to four bytes and CreateBitmap's to two: a width of 8 reads 4
        // bytes per row and keeps 2.
        const size_t from = (static_cast<size_t>(width) + 31) / 32 * 4;
        const size_t to = (static_cast<size_t>(width) + 15) / 16 * 2;
        if (bits.size() < from * height)
            return nullptr;
        std::vector<uint8_t> rows(to * height);
        for (int32_t y = 0; y < height; ++y) {
            // A positive height means the rows are stored from the bottom, so with 8 rows the
            // first one written is row 7.
            const int32_t row = head.biHeight > 0 ? height - 1 - y : y;
            std::copy_n(bits.begin() + static_cast<ptrdiff_t>(from * row), to,
                        rows.begin() + static_cast<ptrdiff_t>(to * y));
        }
        const HBITMAP bitmap = CreateBitmap(width, height, 1, rows);
        const HBRUSH brush = bitmap ? CreatePatternBrush(bitmap) : nullptr;
        // The brush does not depend on the bitmap after its creation, so the bitmap is released
        // whether or not the brush was made.
        DeleteObject(bitmap);
        return brush;
    }
    // The record must hold the rows that the header asks for, so that a hostile one makes no large bitmap.
    const uint64_t stride =
        (uint64_t{static_cast<uint32_t>(std::max(head.biWidth, 0))} * head.biBitCount + 31) / 32 * 4;
    if (head.biWidth <= 0 || head.biHeight == 0 || stride * std::abs(int64_t{head.biHeight}) > bits.size())
        return nullptr;
    std::span<uint8_t> memory;
    const HBITMAP bitmap = CreateDIBSection(header, memory);
    if (!bitmap)
        return nullptr;
    // The span points into the bitmap's own pixels, so it must be filled before the brush is made
    // and not used after the bitmap is deleted.
    std::copy_n(bits.begin(), std::min(bits.size(), memory.size()), memory.begin());
    const HBRUSH brush = CreatePatternBrush(bitmap);
    DeleteObject(bitmap);
    return brush;
}

}  // namespace vek::dc
