// The port messages and brush patterns of the metafile players.
#include "import/metafile/shared/output.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <optional>

#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/port/drawing_calls.h"
#include "vekgfx/port/port_type.h"
#include "vekgfx/port/region.h"
#include "vekgfx/port/state_calls.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/dc/constants.h"
#include "vekplatform/dc/context.h"
#include "vekplatform/dc/drawing.h"
#include "vekplatform/font/font_informer.h"
#include "vekplatform/font/font_manager.h"
#include "vekplatform/font/font_mapping.h"
#include "vekplatform/font/glyphs.h"
#include "vekplatform/font/style_bits.h"
#include "vekplatform/host/environment.h"
#include "vekplatform/math/device_rect.h"
#include "vekplatform/math/rounding.h"
#include "vekplatform/raster/bitmap_info.h"
#include "vekplatform/raster/dib.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/rect.h"

namespace VekGfx::metafile {

namespace {

// The size of a plain bitmap header. ShapeOf accepts longer headers too and takes their length
// from biSize.
constexpr size_t kInfoHeaderSize = 40;
constexpr int32_t kHatchSide = 8;
/// Two-colour tiles of patterns are a sixth of an inch wide and high.
constexpr int32_t kPatternTileSize = 16933;
// The offset of biSizeImage in the header, after fields of 4, 4, 4, 2, 2 and 4 bytes.
constexpr size_t kImageSizeOffset = 20;

// Copies the value out bytewise, so the offset need not be aligned. A value that does not lie
// wholly inside the bytes reads as zero, which callers get without any sign of failure.
template <typename T>
T ReadAt(std::span<const uint8_t> bytes, size_t offset) {
    T value{};
    // The offset is tested first, so that the subtraction cannot wrap below zero.
    if (offset <= bytes.size() && bytes.size() - offset >= sizeof(T))
        std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// What ShapeOf worked out from a pattern's header. The sizes are only ever those of a pattern
// whose bytes hold the header, the colours and all rows.
struct PatternShape {
    int32_t width = 0;
    int32_t height = 0;  ///< Rows, whatever their order.
    uint16_t bitsPerPixel = 0;
    size_t headerSize = 0;  ///< With the colour table.
    size_t stride = 0;      ///< Of the rows as stored, padded to 32 bits.
};

// Checks a device-independent bitmap and measures its parts. An 8 x 8 pattern of one bit with two
// colours has a 40-byte header, 8 bytes of colours and eight rows of 4 bytes, so it needs at least
// 80 bytes; longer input passes, shorter input gives nullopt.
std::optional<PatternShape> ShapeOf(std::span<const uint8_t> pattern) {
    if (pattern.size() < kInfoHeaderSize)
        return std::nullopt;
    BITMAPINFOHEADER header;
    std::memcpy(&header, pattern.data(), sizeof header);
    // A negative height is let through, since it only means that the top row is stored first; a
    // negative width has no such meaning.
    if (header.biSize < kInfoHeaderSize || header.biWidth <= 0 || header.biHeight == 0 || header.biBitCount == 0 ||
        header.biBitCount > 32)
        return std::nullopt;
    PatternShape shape;
    shape.width = header.biWidth;
    // The smallest 32-bit number has no positive counterpart, so it becomes the largest one
    // instead of going through abs.
    shape.height = header.biHeight == INT32_MIN ? INT32_MAX : std::abs(header.biHeight);
    shape.bitsPerPixel = header.biBitCount;
    // A colour count of zero means a full table up to 8 bits per pixel, such as 256 entries at 8
    // bits, and no table above that.
    const uint64_t colors = header.biClrUsed         ? header.biClrUsed
                            : header.biBitCount <= 8 ? uint64_t{1} << header.biBitCount
                                                     : 0;
    const uint64_t headerSize = uint64_t{header.biSize} + 4 * colors;
    // Rounds the row's bits up to whole 32-bit words: 33 pixels of one bit give 64 / 32 * 4 = 8
    // bytes. The sums are in 64 bits, where even the widest row times the greatest height still
    // fits.
    const uint64_t stride = (uint64_t{shape.bitsPerPixel} * static_cast<uint64_t>(shape.width) + 31) / 32 * 4;
    // The header is compared first; otherwise the size left for the rows would wrap to a huge
    // number and let a short pattern through.
    if (headerSize > pattern.size() || stride * static_cast<uint64_t>(shape.height) > pattern.size() - headerSize)
        return std::nullopt;
    shape.headerSize = static_cast<size_t>(headerSize);
    shape.stride = static_cast<size_t>(stride);
    return shape;
}

}  // namespace

// Reduces the port's results to three outcomes: played, out of memory, and refused for whatever
// other reason.
uint32_t FromPortResult(UDI_RC result) {
    if (result == UDIRC_OK)
        return kPlayed;
    return result == UDIRC_NOMEMORY ? kNoMemory : kPortRefused;
}

// Marks the first and last node of each subpath as closed, without adding points or lines. In
// move, line, line, move, line the nodes 0, 2, 3 and 4 are marked and node 1 stays as it was.
void CloseSubpaths(PathBuffer& path) {
    if (path.empty())
        return;
    path.types.front() = Closed(path.types.front());
    path.types.back() = Closed(path.types.back());
    for (size_t i = 1; i < path.size(); ++i) {
        if (IsMove(path.types[i])) {
            path.types[i] = Closed(path.types[i]);
            // The node before a move ends the previous subpath. The index starts at 1, so there is
            // one.
            path.types[i - 1] = Closed(path.types[i - 1]);
        }
    }
}

// A COLORREF keeps red in its lowest byte: 0xFF8000 gives red 0, green 0x80 and blue 0xFF.
CLR_COLORSPEC ColorOf(COLORREF color) {
    return CLR_COLORSPEC::MakeRGB(static_cast<uint8_t>(color & 0xFF), static_cast<uint8_t>(color >> 8 & 0xFF),
                                  static_cast<uint8_t>(color >> 16 & 0xFF));
}

// Draws a path with whichever of fill and outline is given; a null one leaves its place in the
// cleared bundle unset. There must be a type for each point, since only the number of points is
// passed on. An empty path counts as played and does not reach the port.
uint32_t SendPolyCurve(IUDI& port, std::span<const tagPOINT> points, std::span<const NODETYPE> types,
                       const TOV_FILL* fill, const TOV_OUTLINE* outline) {
    if (points.empty())
        return kPlayed;
    DISPATTRIB bundle;
    bundle.Clear();
    if (fill)
        bundle.SetPrimaryFill(fill);
    if (outline)
        bundle.SetPrimaryOutline(outline);
    // One box around the points serves as both rectangles of the call.
    tagRECT box = VekCrv::GetLooseBBox(points);
    return FromPortResult(
        UDIPolyCurve(&port, &bundle, static_cast<uint32_t>(points.size()), points.data(), types.data(), &box, &box));
}

// Builds a region from the path, adds it to the port's clipping and releases it whether or not the
// port took it. A region that cannot be made is reported as lack of memory. As with SendPolyCurve,
// the types must match the points in number.
uint32_t SendClipRegion(IUDI& port, std::span<const tagPOINT> points, std::span<const NODETYPE> types,
                        UDICLIPMODE mode) {
    UDIRGN region;
    if (!UDIRGNCreate(&region, points.data(), types.data(), static_cast<uint32_t>(points.size())))
        return kNoMemory;
    const UDI_RC result = UDIAddClippingRegion(&port, &region, mode, 1, UDICLIPALIASING{});
    UDIRGNRelease(&region);
    return FromPortResult(result);
}

uint32_t SendRemoveLastClip(IUDI& port) {
    return FromPortResult(UDIRemoveLastClippingRegion(&port));
}

uint32_t SendClearClip(IUDI& port) {
    return FromPortResult(UDIClearClipping(&port));
}

// Sends a raster with its placement. The full rectangle and the part to show go separately, and
// PlaceImage prepares both in the same shifted coordinates that its matrix expects. The image
// stays the caller's.
uint32_t SendImage(IUDI& port, UDIIMG* image, const tagRECT& imageRect, const tagRECT& sourceRect,
                   const MATRIX& placement, const TOV_FILL* fill, const TOV_OUTLINE* outline, bool oneBit) {
    constexpr uint32_t kTwoColorImage = 2;
    constexpr uint32_t kColorImage = 5;
    DISPATTRIB bundle;
    bundle.Clear();
    if (fill)
        bundle.SetPrimaryFill(fill);
    if (outline)
        bundle.SetPrimaryOutline(outline);
    // The call gets the addresses of these copies, so the caller's rectangles and matrix stay as
    // they are.
    tagRECT whole = imageRect;
    tagRECT crop = sourceRect;
    MATRIX matrix = placement;
    return FromPortResult(UDIDrawImage(&port, &bundle, image, oneBit ? kTwoColorImage : kColorImage, &whole, &matrix,
                                       &crop, nullptr, 0, nullptr));
}

// Keeps the bytes twice: in a vector for reading here, and in a memory block whose handle goes to
// fills. When the block cannot be allocated the handle is null while the vector is still filled,
// so users of the handle must test it.
MemoryBlock::MemoryBlock(std::span<const uint8_t> bytes) : m_bytes(bytes.begin(), bytes.end()) {
    void* address = nullptr;
    // At least one byte is asked for, so that empty input still gets a handle.
    if (!MEMMANAllocLock(&m_handle, &address, std::max<size_t>(bytes.size(), 1))) {
        m_handle = nullptr;
        return;
    }
    if (!bytes.empty())
        std::memcpy(address, bytes.data(), bytes.size());
    MEMMANUnlock(m_handle);
}

// Fills made by MakeMonoBitmapFill borrow this handle, so the block must outlive them.
MemoryBlock::~MemoryBlock() {
    if (m_handle)
        MEMMANFree(m_handle);
}

// The header with its colour table, or 0 for a pattern that ShapeOf refuses. Ask before packing: a
// packed 8 x 8 tile has 16 bytes of rows where ShapeOf counts 32, and so gives 0.
size_t PatternHeaderSize(std::span<const uint8_t> pattern) {
    const auto shape = ShapeOf(pattern);
    return shape ? shape->headerSize : 0;
}

// Draws the hatch into a small device context, reads it back pixel by pixel and writes it as a
// bitmap of one bit with packed rows. The result has 40 + 8 + 16 = 64 bytes. When no context can
// be made, no pixel counts as a line and the tile is plain white.
std::vector<uint8_t> MakeHatchPattern(uint32_t hatch, COLORREF color) {
    // The mapping mirrors the picture vertically, which turns one diagonal into the other.
    if (hatch == HS_FDIAGONAL)
        hatch = HS_BDIAGONAL;
    else if (hatch == HS_BDIAGONAL)
        hatch = HS_FDIAGONAL;

    // The platform draws the hatch: its lines in black on white.
    std::array<bool, kHatchSide * kHatchSide> onLine{};
    if (HDC dc = vek::CreatePixelDC(kHatchSide, kHatchSide)) {
        SelectObject(dc, GetStockObject(NULL_PEN));
        SelectObject(dc, GetStockObject(WHITE_BRUSH));
        // With a null pen a rectangle ends one pixel short at the right and bottom, hence the
        // extra one.
        Rectangle(dc, 0, 0, kHatchSide + 1, kHatchSide + 1);
        HBRUSH brush = CreateHatchBrush(hatch, 0);
        SelectObject(dc, brush);
        // Opaque mode with a white background paints the gaps between the hatch lines, so that
        // whatever is not white afterwards is a line.
        SetBkColor(dc, 0xFFFFFF);
        SetBkMode(dc, OPAQUE);
        Rectangle(dc, 0, 0, kHatchSide + 1, kHatchSide + 1);
        for (int32_t y = 0; y < kHatchSide; ++y) {
            for (int32_t x = 0; x < kHatchSide; ++x)
                onLine[y * kHatchSide + x] = (GetPixel(dc, x, y) & 0xFFFFFF) != 0xFFFFFF;
        }
        // The hatch brush has to leave the context before it can be deleted.
        SelectObject(dc, GetStockObject(WHITE_BRUSH));
        DeleteObject(brush);
        DeleteDC(dc);
    }

    // Header, two colours and eight rows of 32 bits; bit 0 is a line in the brush's colour, bit 1 the white ground.
    std::vector<uint8_t> pattern(kInfoHeaderSize + 8 + 32);
    BITMAPINFOHEADER header;
    header.biWidth = kHatchSide;
    header.biHeight = kHatchSide;
    header.biBitCount = 1;
    // Eight rows of 4 bytes, as ShapeOf expects them. PackMonoRows puts the packed size here in
    // the end.
    header.biSizeImage = 32;
    header.biClrUsed = 2;
    header.biClrImportant = 2;
    std::memcpy(pattern.data(), &header, sizeof header);
    // The entries are stored blue first, while the COLORREF has blue in its third byte.
    const RGBQUAD entries[2] = {{static_cast<uint8_t>(color >> 16 & 0xFF), static_cast<uint8_t>(color >> 8 & 0xFF),
                                 static_cast<uint8_t>(color & 0xFF), 0},
                                {0xFF, 0xFF, 0xFF, 0}};
    std::memcpy(pattern.data() + kInfoHeaderSize, entries, sizeof entries);
    // A device-independent bitmap stores its bottom row first.
    for (int32_t row = 0; row < kHatchSide; ++row) {
        uint8_t bits = 0;
        const int32_t y = kHatchSide - 1 - row;
        // The leftmost pixel is the highest bit: x = 0 sets 0x80 and x = 7 sets 0x01.
        for (int32_t x = 0; x < kHatchSide; ++x) {
            if (!onLine[y * kHatchSide + x])
                bits |= static_cast<uint8_t>(0x80 >> x);
        }
        // Only the first byte of the four carries pixels; the other three stay zero as padding.
        pattern[kInfoHeaderSize + 8 + 4 * row] = bits;
    }
    PackMonoRows(pattern);
    return pattern;
}

// Narrows the rows of a one-bit pattern from 32-bit to 16-bit padding, in place. Deeper patterns
// are left alone and still answer true; false means that ShapeOf refused the pattern. Pack a
// pattern once only, because the stride is worked out afresh as if the rows were still padded to
// 32 bits.
bool PackMonoRows(std::vector<uint8_t>& pattern) {
    const auto shape = ShapeOf(pattern);
    if (!shape)
        return false;
    if (shape->bitsPerPixel != 1)
        return true;
    // 8 pixels take 2 bytes instead of 4 and 33 take 6 instead of 8, while 17 to 32 take 4 either
    // way.
    const size_t packed = (static_cast<size_t>(shape->width) + 15) / 16 * 2;
    uint8_t* rows = pattern.data() + shape->headerSize;
    // Going upwards works in place, as a packed row never starts beyond its old position and so
    // overwrites only rows already moved. A row can overlap its own target, which calls for
    // memmove.
    for (int32_t row = 0; row < shape->height; ++row)
        std::memmove(rows + row * packed, rows + row * shape->stride, packed);
    const auto imageSize = static_cast<uint32_t>(packed * static_cast<size_t>(shape->height));
    // The header must name the new size before the bytes left over at the end are cut off.
    std::memcpy(pattern.data() + kImageSizeOffset, &imageSize, sizeof imageSize);
    pattern.resize(shape->headerSize + imageSize);
    return true;
}

// Brings a one-bit pattern into one form, with the top row first and a positive height, and then
// packs it. Rows A, B, C with height 3 become C, B, A; with height -3 they keep their order and
// the height becomes 3.
bool PackMonoPattern(std::vector<uint8_t>& pattern) {
    const auto shape = ShapeOf(pattern);
    if (!shape)
        return false;
    if (shape->bitsPerPixel != 1)
        return true;
    constexpr size_t kHeightOffset = 8;
    // The sign is read from the header again, since the shape keeps only the number of rows.
    auto height = ReadAt<int32_t>(pattern, kHeightOffset);
    if (height > 0) {
        uint8_t* rows = pattern.data() + shape->headerSize;
        // Swaps rows from both ends towards the middle; the middle row of an odd height stays.
        // This uses the 32-bit stride and so has to come before the packing.
        for (int32_t top = 0, bottom = shape->height - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(rows + top * shape->stride, rows + (top + 1) * shape->stride,
                             rows + bottom * shape->stride);
    } else {
        height = shape->height;
        std::memcpy(pattern.data() + kHeightOffset, &height, sizeof height);
    }
    return PackMonoRows(pattern);
}

// Turns a pattern into a tiled two-colour fill that borrows the block's handle. The first table
// entry becomes the foreground, the second the background, which agrees with the order in
// MakeHatchPattern.
void MakeMonoBitmapFill(TOV_FILL& fill, const MemoryBlock& pattern) {
    fill.SetType(TovFillType::MonoBitmap);
    TOV_MONOBMPFILL& mono = fill.GetMonoBitmap();
    mono.bitmap = pattern.handle();
    mono.ownsBitmap = false;
    mono.tiling.width = kPatternTileSize;
    mono.tiling.height = kPatternTileSize;
    const auto bytes = pattern.bytes();
    const auto headerSize = ReadAt<uint32_t>(bytes, 0);
    const auto entry = [&](size_t index) {
        // The table follows the header, whose own first field gives its length: with 40 the
        // entries lie at 40 and 44. Entries beyond the bytes read as zero, which is black.
        const auto quad = ReadAt<RGBQUAD>(bytes, headerSize + 4 * index);
        return CLR_COLORSPEC::MakeRGB(quad.rgbRed, quad.rgbGreen, quad.rgbBlue);
    };
    mono.foreground = entry(0);
    mono.background = entry(1);
}

// Gives dashed outlines no wider than a hairline the hairline's width and a dash unit of one
// pixel. Solid or wider outlines stay unchanged, and so does everything when the pixel size is
// zero or negative.
void FitThinDashes(TOV_OUTLINE& outline, int32_t pixel) {
    if (!outline.IsDotDashLine() || outline.width > kHairline || pixel <= 0)
        return;
    outline.width = kHairline;
    outline.dashUnit = static_cast<uint32_t>(pixel);
}

// Settles what shows between the lines of a hatch made as a two-colour bitmap. With an opaque
// background only the bitmap's second colour changes. With a transparent one the bitmap is
// replaced by a hatch of real lines, as a bitmap paints both of its colours.
void SetHatchGround(TOV_FILL& fill, uint32_t hatch, COLORREF lineColor, uint32_t backgroundMode, COLORREF background) {
    if (!fill.IsMonoBitmap())
        return;
    if (backgroundMode != TRANSPARENT) {
        fill.GetMonoBitmap().background = ColorOf(background);
        return;
    }
    // The lines of the 8 x 8 tile, one pixel wide, a tile apart across and down; the diagonals lie a tile apart
    // along the rows, and so closer across themselves. Angles go anticlockwise with y up, as the picture is seen.
    constexpr int32_t kQuarterTurn = 90'000'000;
    constexpr int32_t kEighthTurn = 45'000'000;
    // 16933 / 8 gives 2116 for a pixel of the tile.
    constexpr int32_t kLineWidth = kPatternTileSize / kHatchSide;
    const int32_t diagonalSpacing = static_cast<int32_t>(std::lround(kPatternTileSize / std::numbers::sqrt2));
    struct Family {
        int32_t angle;
        int32_t spacing;
    };
    std::vector<Family> families;
    switch (hatch) {
        case HS_HORIZONTAL: families = {{0, kPatternTileSize}}; break;
        case HS_VERTICAL: families = {{kQuarterTurn, kPatternTileSize}}; break;
        case HS_FDIAGONAL: families = {{-kEighthTurn, diagonalSpacing}}; break;
        case HS_BDIAGONAL: families = {{kEighthTurn, diagonalSpacing}}; break;
        case HS_CROSS: families = {{0, kPatternTileSize}, {kQuarterTurn, kPatternTileSize}}; break;
        case HS_DIAGCROSS: families = {{kEighthTurn, diagonalSpacing}, {-kEighthTurn, diagonalSpacing}}; break;
        // For an unknown hatch the fill is still untouched here and stays a bitmap.
        default: return;
    }
    fill.Clear();
    fill.SetType(TovFillType::Hatch);
    TOV_HATCHFILL& lines = fill.GetHatch();
    lines.background = CLR_COLORSPEC{};
    // The array needs its size before the loop writes into it; crossed hatches take two entries,
    // the others one.
    lines.SetHatchArraySize(static_cast<uint32_t>(families.size()));
    for (size_t i = 0; i < families.size(); ++i) {
        TOV_HATCHLINE& line = lines.lines[i];
        line.angle = families[i].angle;
        line.spacing = families[i].spacing;
        line.outline = TOV_OUTLINE(ColorOf(lineColor), kLineWidth);
        line.outline.cap = LineCap::Butt;
    }
}

// Lengths of dash and gap in turn, beginning with a dash. The arrays are static, so the span stays
// valid after the return. The whole value is compared: a style that carries further bits, such as
// PS_GEOMETRIC with PS_DASH, gives the empty span of a solid line, so callers pass the dash style
// alone.
std::span<const uint32_t> DashesOf(uint32_t style) {
    static constexpr uint32_t kDash[] = {5, 5};
    static constexpr uint32_t kDot[] = {1, 5};
    static constexpr uint32_t kDashDot[] = {1, 5, 4, 5};
    static constexpr uint32_t kDashDotDot[] = {1, 5, 1, 5, 4, 5};
    switch (style) {
        case PS_DASH: return kDash;
        case PS_DOT: return kDot;
        case PS_DASHDOT: return kDashDot;
        case PS_DASHDOTDOT: return kDashDotDot;
        default: return {};
    }
}

// Measures the font as the screen realises it. When there is no screen context, font or answer,
// the em and ascent keep the nominal size from FontEm, and GapFlag relies on `known` to tell the
// two cases apart.
FontMetrics MetricsOf(const LOGFONTW& font) {
    FontMetrics metrics;
    metrics.em = FontEm(font);
    metrics.ascent = metrics.em;
    HDC screen = GetDC(nullptr);
    HFONT handle = CreateFontIndirectW(font);
    if (screen && handle) {
        HGDIOBJ previous = SelectObject(screen, handle);
        TEXTMETRICW text{};
        if (GetTextMetricsW(screen, text)) {
            metrics.ascent = text.tmAscent;
            // The em is the height without the internal leading: a height of 20 with a leading of
            // 4 gives 16.
            metrics.em = text.tmHeight - text.tmInternalLeading;
            metrics.maxCharWidth = text.tmMaxCharWidth;
            metrics.known = true;
        }
        // The old font goes back first, since a font still selected cannot be deleted properly.
        if (previous)
            SelectObject(screen, previous);
    }
    if (handle)
        DeleteObject(handle);
    if (screen)
        ReleaseDC(nullptr, screen);
    return metrics;
}

// The sign of lfHeight only chooses between cell and character height, so 12 and -12 both give 12,
// and 0 gives the default. The absolute value is taken in 64 bits, because that of the smallest
// 32-bit number would overflow.
int32_t FontEm(const LOGFONTW& font) {
    return font.lfHeight == 0 ? kDefaultFontEm : vek::Saturate<int32_t>(std::llabs(int64_t{font.lfHeight}));
}

// Turns tenths of a degree into millionths, dropping whole turns and fractions of a degree. 455
// gives 45'000'000, 3650 gives 5'000'000 and -900 gives -90'000'000. The remainder comes before
// the multiplication and keeps the result within 32 bits.
int32_t EscapementAngle(int64_t tenths) {
    constexpr int64_t kDegreesInTurn = 360;
    constexpr int64_t kMillionthsPerDegree = 1'000'000;
    return static_cast<int32_t>(tenths / 10 % kDegreesInTurn * kMillionthsPerDegree);
}

// The view points into the font, which must outlive it. A name that fills the array without a
// terminator is taken at full length.
std::u16string_view FaceName(const LOGFONTW& font) {
    const auto end = std::find(font.lfFaceName.begin(), font.lfFaceName.end(), u'\0');
    return {font.lfFaceName.data(), static_cast<size_t>(end - font.lfFaceName.begin())};
}

// Adds in 64 bits and then clamps, so that far-out coordinates stop at the limits instead of
// wrapping to the other side.
int32_t SaturatedSum(int64_t a, int64_t b, int64_t c) {
    return vek::Saturate<int32_t>(a + b + c);
}

// Joins the characters' cells into one box with y up from the baseline. Only the x of the
// positions counts. A cell {0, 700, 500, 200} at x = 1000 becomes {1000, 700, 1500, -200}, its
// bottom being a depth below the baseline. Characters without extents are passed over; without a
// font the box is all zero.
tagRECT TextExtent(HACCFONT font, std::span<const CGlbChar> characters, std::span<const tagPOINT> positions) {
    tagRECT extent{0, 0, 0, 0};
    bool hasExtent = false;
    for (size_t i = 0; font && i < characters.size() && i < positions.size(); ++i) {
        tagRECT cell{};
        if (!CFMGetCharExtents(font, characters[i], cell))
            continue;
        const tagRECT placed{SaturatedSum(positions[i].x, cell.left), cell.top,
                             SaturatedSum(positions[i].x, cell.right), SaturatedSum(0, -int64_t{cell.bottom})};
        // The first cell is taken as it is. Joining it with the zero box would pull the extent to
        // the origin.
        extent = hasExtent ? tagRECT{std::min(extent.left, placed.left), std::max(extent.top, placed.top),
                                     std::max(extent.right, placed.right), std::min(extent.bottom, placed.bottom)}
                           : placed;
        hasExtent = true;
    }
    return extent;
}

// Cuts the text's box to the clip, which is first brought into the text's frame around the origin.
// With origin {100, 200}, clip {0, 150, 300, 260} and no mirroring, the extent {0, 80, 500, -20}
// becomes {0, 50, 200, -20}.
tagRECT CutTextExtent(const tagRECT& extent, const tagRECT& clip, tagPOINT origin, bool mirrored) {
    const auto textY = [&](int32_t y) {
        return mirrored ? SaturatedSum(y, -int64_t{origin.y}) : SaturatedSum(origin.y, -int64_t{y});
    };
    // Taking the larger and the smaller value lets the clip's top and bottom come in either order.
    const int32_t above = std::max(textY(clip.top), textY(clip.bottom));
    const int32_t below = std::min(textY(clip.top), textY(clip.bottom));
    const tagRECT cut{std::max(extent.left, SaturatedSum(clip.left, -int64_t{origin.x})), std::min(extent.top, above),
                      std::min(extent.right, SaturatedSum(clip.right, -int64_t{origin.x})),
                      std::max(extent.bottom, below)};
    // When the two do not meet, the sides of the cut cross over, and the whole extent is returned
    // instead of an inverted box.
    return cut.left <= cut.right && cut.bottom <= cut.top ? cut : extent;
}

namespace {

/// A space or a carriage return, or the glyph that shows one.
bool IsBreak(HACCFONT font, CGlbChar character) {
    // Shaped text consists of glyph indices, which must be turned back into characters before they
    // can be compared.
    const char16_t code =
        character.IsGlyphIndex() ? CFMGetUnicodeCharForGlyphIndex(font, character.code) : character.code;
    return code == GLBCHAR_SPACE.code || code == GLBCHAR_CRETURN.code;
}

}  // namespace

// Lays characters out word by word from the font's advances, or from shaped ones when given.
// Shaped advances 10, 12, 5 for a space, 9, 8 sum to 10, 22, 0, 9, 17, so the x positions from the
// second on are 10, 22, 27 and 36, plus what `extraAt` adds at the break. The first position and
// all y values stay as they are.
void PlaceByAdvances(HACCFONT font, std::span<const CGlbChar> characters, std::span<const int32_t> widths,
                     std::span<tagPOINT> positions, const std::function<int64_t(uint32_t)>& extraAt,
                     std::span<const int32_t> shapedAdvances) {
    const bool shaped = !shapedAdvances.empty();
    // The spans may differ in length; only characters present in all of them are placed.
    size_t count = std::min({characters.size(), widths.size(), positions.size()});
    if (shaped)
        count = std::min(count, shapedAdvances.size());
    if (!font || count == 0)
        return;
    // Entry i sums the advances up to and including character i since the last break.
    std::vector<int32_t> advances(count, 0);
    if (shaped) {
        int64_t sum = 0;
        for (size_t i = 0; i < count; ++i) {
            // A break's own entry is zero, so that the next word sums from its own start.
            sum = IsBreak(font, characters[i]) ? 0 : sum + shapedAdvances[i];
            advances[i] = vek::Saturate<int32_t>(sum);
        }
    } else {
        CFMGetCharPositions(font, characters.first(count), advances);
    }
    int32_t spaceWidth = 0;
    CFMGetCharWidths(font, std::span(&GLBCHAR_SPACE, 1), std::span(&spaceWidth, 1));
    // Where the current word starts; the advances within it are relative to this.
    int32_t offset = 0;
    uint32_t breaks = 0;
    for (size_t i = 1; i < count; ++i) {
        const CGlbChar before = characters[i - 1];
        if (IsBreak(font, before)) {
            // Counted before the call, so `extraAt` receives 1 for the first break.
            ++breaks;
            const bool space = before.IsGlyphIndex() ? CFMGetUnicodeCharForGlyphIndex(font, before.code) == u' '
                                                     : before.code == GLBCHAR_SPACE.code;
            // A space moves on by its advance alone, while a carriage return adds the recorded
            // width to that of a space.
            const int32_t width = space ? 0 : widths[i - 1];
            const int32_t breakWidth = shaped && space ? shapedAdvances[i - 1] : spaceWidth;
            positions[i].x = SaturatedSum(positions[i - 1].x, int64_t{width} + breakWidth, extraAt(breaks));
            offset = positions[i].x;
        } else {
            positions[i].x = SaturatedSum(advances[i - 1], offset);
        }
    }
}

bool IsRightToLeftCharSet(uint8_t charSet) {
    constexpr uint8_t kHebrew = 177, kArabic = 178, kArabicTraditional = 179;
    return charSet == kHebrew || charSet == kArabic || charSet == kArabicTraditional;
}

// Replaces the characters of Hebrew or Arabic text with shaped glyphs and returns their advances,
// which PlaceByAdvances takes. An empty result means that the characters are unchanged. The number
// of glyphs may differ from that of the characters, so sizes taken earlier no longer hold.
std::vector<int32_t> ShapeRightToLeft(IUDI& port, HACCFONT font, uint8_t charSet, std::vector<CGlbChar>& characters) {
    std::vector<int32_t> advances;
    // Windows set up for East Asian languages leave such text as it is.
    if (!font || !IsRightToLeftCharSet(charSet) || port.GetPortType() == UDIPORT_GENERIC || PexIsFarEastWindow())
        return advances;
    const auto informer = CFMCreateFontInformer(font);
    if (!informer)
        return advances;
    std::u16string units;
    // The codes are read as UTF-16 units, so the characters must not be glyph indices yet.
    for (const CGlbChar& c : characters)
        units.push_back(c.code);
    const std::vector<vek::ShapedGlyph> glyphs = informer->Shape(units);
    // Tested before the characters are cleared, so that text which cannot be shaped is kept.
    if (glyphs.empty())
        return advances;
    characters.clear();
    // Both lists grow together, so entry i of the advances belongs to character i.
    for (const vek::ShapedGlyph& glyph : glyphs) {
        characters.push_back(CGlbChar::FromGlyphIndex(glyph.index));
        advances.push_back(glyph.advance);
    }
    return advances;
}

// Maps the text's box through the matrix and returns an upright rectangle around the result.
// Unmirrored, the extent {0, 80, 500, -20} goes in with top -80 and bottom 20.
tagRECT MappedTextBox(const tagRECT& extent, const MATRIX& m, bool mirrored) {
    // The extent has y up from the baseline; the text's logical frame, which `m` maps, has y down unless the window
    // turns it over, and then the glyphs stand above the baseline with y up.
    const int32_t top = mirrored ? extent.top : SaturatedSum(0, -int64_t{extent.top});
    const int32_t bottom = mirrored ? extent.bottom : SaturatedSum(0, -int64_t{extent.bottom});
    // All four corners are mapped, since under a rotation two opposite ones would not span the
    // box. The fifth point closes the outline.
    std::array<tagPOINT, 5> box{tagPOINT{extent.left, top},
                                {extent.right, top},
                                {extent.right, bottom},
                                {extent.left, bottom},
                                {extent.left, top}};
    m.TransformPoints(box);
    return VekCrv::GetLooseBBox(box);
}

// Answers 1 when two neighbours stand further apart than the widest character, in either
// direction: at a width of 30 the positions 0, 25, 60 do, by 35. Without measured metrics the
// answer is 0.
int32_t GapFlag(std::span<const tagPOINT> positions, const FontMetrics& metrics) {
    for (size_t i = 1; metrics.known && i < positions.size(); ++i) {
        if (std::abs(int64_t{positions[i].x} - positions[i - 1].x) > metrics.maxCharWidth)
            return 1;
    }
    return 0;
}

// Sets a bundle up for text in one plain colour with a default outline. It clears the bundle, so
// other attributes must be set afterwards. The fill and outline are the caller's and have to last
// as long as the bundle refers to them.
void PaintText(DISPATTRIB& bundle, TOV_FILL& fill, TOV_OUTLINE& outline, COLORREF color) {
    fill.Clear();
    fill.SetType(TovFillType::Uniform);
    fill.GetUniform().color = ColorOf(color);
    outline = TOV_OUTLINE{};
    bundle.Clear();
    bundle.SetPrimaryFill(&fill);
    bundle.SetPrimaryOutline(&outline);
}

// Sends the characters in one call, with the first position moved into the matrix. Positions {100,
// 50} and {130, 50} become {0, 0} and {30, 0} under a shift by 100, 50. The caller's positions are
// overwritten, so they cannot be sent again with the same matrix. There must be at least one, and
// as many as characters.
UDI_RC SendTextRun(TextSend& send, MATRIX matrix, std::span<tagPOINT> positions, std::span<const CGlbChar> characters) {
    // A copy, because the loop turns the first position into zero before the others are reckoned
    // from it.
    const tagPOINT start = positions.front();
    UTLTranslateMatrix(matrix, start.x, start.y);
    for (tagPOINT& p : positions)
        p = {SaturatedSum(p.x, -int64_t{start.x}), SaturatedSum(p.y, -int64_t{start.y})};
    return UDISimpleWideText(&send.port, &send.bundle, send.fontId, send.style, send.size, send.spaced, &matrix,
                             positions.data(), characters.data(), static_cast<int32_t>(characters.size()),
                             &send.bounds);
}

// Sends characters one at a time and goes on after a failure. A failed result is handed to
// `refused` when a further character is about to be sent, and the last result is returned instead.
// If the first of two fails and the second succeeds, `refused` is called once and the return is
// UDIRC_OK.
UDI_RC SendCharacters(TextSend& send, const MATRIX& matrix, std::span<const tagPOINT> positions,
                      std::span<const CGlbChar> characters, std::optional<CGlbChar> breakCharacter,
                      const std::function<void(UDI_RC)>& refused) {
    UDI_RC result = UDIRC_OK;
    for (size_t i = 0; i < characters.size() && i < positions.size(); ++i) {
        // Without a break character the comparison is false throughout, and nothing is passed
        // over.
        if (characters[i] == breakCharacter)
            continue;
        if (result != UDIRC_OK)
            refused(result);
        // Starts again from the given matrix, so that the shifts do not add up.
        MATRIX one = matrix;
        UTLTranslateMatrix(one, positions[i].x, positions[i].y);
        const tagPOINT zero{};
        result = UDISimpleWideText(&send.port, &send.bundle, send.fontId, send.style, send.size, send.spaced, &one,
                                   &zero, &characters[i], 1, &send.bounds);
    }
    return result;
}

// The scale from window to viewport on both axes, a window extent of 0 counting as 1. To keep the
// aspect both take the smaller magnitude with their own signs: a window of 1000 x 1000 on a
// viewport of 200 x -100 gives 0.1 and -0.1.
std::pair<float, float> WindowScale(tagSIZE window, tagSIZE viewport, bool keepAspect) {
    const auto ratio = [](int32_t to, int32_t from) {
        return static_cast<float>(to) / static_cast<float>(from == 0 ? 1 : from);
    };
    float sx = ratio(viewport.cx, window.cx);
    float sy = ratio(viewport.cy, window.cy);
    if (keepAspect) {
        const float both = std::min(std::fabs(sx), std::fabs(sy));
        sx = std::copysign(both, sx);
        sy = std::copysign(both, sy);
    }
    return {sx, sy};
}

// Replaces the default character set with that of the font which the mapping picks for the name
// and style. Other character sets stay, and so does the default when either step fails.
void TakeMappedCharSet(LOGFONTW& font) {
    constexpr uint8_t kDefaultCharSet = 1;
    if (font.lfCharSet == kDefaultCharSet) {
        constexpr FONTSTYLE kStyleMask = 0x3FFFF;
        const auto end = std::find(font.lfFaceName.begin(), font.lfFaceName.end(), u'\0');
        const std::u16string_view face(font.lfFaceName.data(), static_cast<size_t>(end - font.lfFaceName.begin()));
        int32_t mapped = 0;
        FONTSTYLE style = 0;
        uint8_t charSet = 0;
        if (CFMMapFont(face, font.lfCharSet,
                       CFMGetWeightFromWeightAndItalic(font.lfWeight, font.lfItalic != 0) & kStyleMask, mapped,
                       style) &&
            CFMGetCharSet(mapped, charSet))
            font.lfCharSet = charSet;
    }
}

// Works out the matrix that lays the source part at p1 with size w by h, and moves both rectangles
// so that the source's left and bottom become 0. A negative w or h mirrors the image. The source
// sizes must not be zero, as they divide. The rectangles and the raster's resolution are changed
// for the caller.
MATRIX PlaceImage(_RIMAGE* raster, tagPOINT p1, int64_t w, int64_t h, int32_t cxSrc, int32_t cySrc, tagRECT& source,
                  tagRECT& whole) {
    // An image without a resolution gets the one at which its source fills the destination.
    constexpr double kResolutionScale = 1e10;
    RIPMakeGoodRRect(source);
    const float scaleX = static_cast<float>(w) / static_cast<float>(cxSrc);
    const float scaleY = static_cast<float>(h) / static_cast<float>(cySrc);
    MATRIX placement{1, 0, static_cast<double>(source.left), 0, 1, static_cast<double>(source.bottom)};
    placement = MATRIX{scaleX, 0, 0, 0, scaleY, 0} * placement;
    // Takes back the scaled source offset: with left 10, w 200 and cxSrc 100 the shift is p1.x -
    // 20.
    placement = MATRIX{1, 0, p1.x - std::trunc(static_cast<double>(source.left) * static_cast<double>(w) / cxSrc),
                       0, 1, p1.y - std::trunc(static_cast<double>(source.top) * static_cast<double>(h) / cySrc)} *
                placement;
    // Kept aside because the loop changes the source itself. Both rectangles move by the same
    // amount and so keep their relation.
    const int32_t shiftX = source.left;
    const int32_t shiftY = source.bottom;
    for (tagRECT* r : {&whole, &source}) {
        const auto shift = [](int32_t& edge, int32_t by) { edge = vek::Saturate<int32_t>(int64_t{edge} - by); };
        shift(r->left, shiftX);
        shift(r->right, shiftX);
        shift(r->top, shiftY);
        shift(r->bottom, shiftY);
    }
    // 100 pixels across 101600 units give 9842519. A mirrored image has a negative w, hence the
    // absolute value.
    if (RIPGetHRes(raster) == 0)
        RIPSetHRes(raster, vek::Saturate<uint32_t>(std::fabs(std::trunc(cxSrc * kResolutionScale / w))));
    if (RIPGetVRes(raster) == 0)
        RIPSetVRes(raster, vek::Saturate<uint32_t>(std::fabs(std::trunc(cySrc * kResolutionScale / h))));
    return placement;
}

void DestroyRaster::operator()(_RIMAGE* raster) const {
    RIPDestroyImage(raster);
}

namespace {

constexpr int64_t kQuarterTurn = kFullTurn / 4;
constexpr double kArcRadius = 256;  ///< Of the unit circle on which arcs are built.

// Takes millionths of a degree and rounds to whole units: 90'000'000 gives {0, 256}.
tagPOINT OnCircle(int64_t angle) {
    const double radians = static_cast<double>(angle) / 1e6 * std::numbers::pi / 180;
    return {vek::Round<int32_t>(kArcRadius * std::cos(radians)), vek::Round<int32_t>(kArcRadius * std::sin(radians))};
}

}  // namespace

// Builds the arc on a circle of radius 256 and then stretches it to the box. The path begins and
// ends with a move to the centre, so the curve itself starts at node 1. Equal angles give a full
// ellipse, since the end is raised until it lies beyond the start.
void MakeArc(PathBuffer& arc, const tagRECT& box, int64_t start, int64_t end) {
    while (start < 0)
        start += kFullTurn;
    while (end <= start)
        end += kFullTurn;
    arc.Clear();
    arc.Add({0, 0}, kNodeMove);
    arc.Add(OnCircle(start), kNodeMove);
    int64_t a = start;
    int64_t b = start;
    do {
        // The next quarter boundary after a, or the end if that comes first: 30 to 200 degrees is
        // cut at 90 and 180. The rounding down needs an angle that is not negative, which the
        // first loop ensures.
        b = std::min(end, (a + kQuarterTurn) / kQuarterTurn * kQuarterTurn);
        const double half = static_cast<double>(b - a) / 2e6 * std::numbers::pi / 180;
        // The control points' distance along the tangent, in 256ths of the radius. A whole quarter
        // has a half angle of 45 degrees and gives 141, or 0.55 of the radius. As b is beyond a,
        // the sine is not zero.
        const auto k = static_cast<int64_t>(std::trunc(1024 * (1 - std::cos(half)) / (3 * std::sin(half))));
        // A copy, since adding nodes may move the array.
        const tagPOINT p = arc.points.back();
        const tagPOINT e = OnCircle(b);
        // The tangent is the radius turned by a quarter. From {256, 0} to {0, 256} the controls
        // are {256, 141} and {141, 256}.
        arc.Add({static_cast<int32_t>(p.x - k * p.y / 256), static_cast<int32_t>(p.y + k * p.x / 256)}, kNodeControl);
        arc.Add({static_cast<int32_t>(e.x + k * e.y / 256), static_cast<int32_t>(e.y - k * e.x / 256)}, kNodeControl);
        arc.Add(e, kNodeCurve);
        a = b;
    } while (b < end);
    arc.Add({0, 0}, kNodeMove);

    // The circle is 512 across. A box with its sides exchanged gives a negative scale and mirrors
    // the arc.
    const float sx = static_cast<float>(int64_t{box.right} - box.left) / 512.0f;
    const float sy = static_cast<float>(int64_t{box.bottom} - box.top) / 512.0f;
    for (tagPOINT& point : arc.points) {
        point = {vek::Round<int32_t>((point.x + kArcRadius) * sx + box.left),
                 vek::Round<int32_t>((point.y + kArcRadius) * sy + box.top)};
    }
}

// Writes a rounded rectangle as 17 nodes, beginning after the top left corner and going along the
// top first. The box may have its sides in either order and the corner sizes either sign. Corners
// are limited to the box, so at most they meet in the middle of a side.
void MakeRoundRect(PathBuffer& shape, const tagRECT& box, int64_t cornerWidth, int64_t cornerHeight) {
    const tagRECT ordered = OrderedRect(box);
    const int64_t w = int64_t{ordered.right} - ordered.left;
    const int64_t h = int64_t{ordered.bottom} - ordered.top;
    // The record gives the corner ellipse's size, so its radii are half of it.
    const int64_t a = std::min<int64_t>(std::llabs(cornerWidth), w) / 2;
    const int64_t b = std::min<int64_t>(std::llabs(cornerHeight), h) / 2;
    // 0.55 of a radius from where each corner begins, as a quarter circle's controls lie.
    const int64_t p = 9 * a / 20;
    // For a radius of 100 this is 45 from the side, which is 55 from the corner's start.
    const int64_t q = 9 * b / 20;
    // Offsets from the box's left and top. The last node returns to the first point, and both
    // carry closed types, as CloseSubpaths would mark them. With corners of size zero the curves
    // shrink to points, but the nodes remain.
    const struct {
        int64_t x, y;
        NODETYPE type;
    } nodes[] = {
        {a, 0, kNodeMoveClosed},  {w - a, 0, kNodeLine}, {w - p, 0, kNodeControl}, {w, q, kNodeControl},
        {w, b, kNodeCurve},       {w, h - b, kNodeLine}, {w, h - q, kNodeControl}, {w - p, h, kNodeControl},
        {w - a, h, kNodeCurve},   {a, h, kNodeLine},     {p, h, kNodeControl},     {0, h - q, kNodeControl},
        {0, h - b, kNodeCurve},   {0, b, kNodeLine},     {0, q, kNodeControl},     {p, 0, kNodeControl},
        {a, 0, kNodeCurveClosed},
    };
    shape.Clear();
    for (const auto& node : nodes)
        shape.Add({vek::Saturate<int32_t>(ordered.left + node.x), vek::Saturate<int32_t>(ordered.top + node.y)},
                  node.type);
}

}  // namespace VekGfx::metafile
