// The enhanced-metafile player's pens, brushes and fonts: the object table that the records fill, select from and
// delete from, and the outline and fill that the selected pen and brush become.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "import/metafile/emf/player.h"
#include "vekplatform/dc/constants.h"
#include "vekplatform/dc/context.h"
#include "vekplatform/dc/objects.h"
#include "vekplatform/font/font_manager.h"
#include "vekplatform/font/font_mapping.h"
#include "vekplatform/font/style_bits.h"
#include "vekplatform/math/rounding.h"
#include "vekplatform/raster/bitmap_info.h"
#include "vekplatform/raster/dib.h"

namespace VekGfx::emf {

using namespace metafile;

namespace {

// The top bit of a handle marks a stock object, and the bits below it are the stock number.
// Without it, the handle is a place in the object table, counted from 1.
constexpr uint32_t kStockObjectBit = 0x80000000;
constexpr uint32_t kFirstStockPen = 6;
constexpr uint32_t kLastStockPen = 8;
constexpr uint32_t kBrushIndexed = 4;
constexpr uint32_t kBrushDibPattern = 5;
constexpr uint32_t kBrushDibPatternPointer = 6;
constexpr int16_t kFullStretch = 100;
// The size of a BITMAPINFOHEADER, and so the least that a pattern's information may have.
constexpr size_t kInfoHeaderSize = 40;

// Both kinds of pen share one selection, so selecting or deleting has to treat them alike.
bool IsPen(ObjectKind kind) {
    return kind == ObjectKind::Pen || kind == ObjectKind::ExtendedPen;
}

bool IsLive(ObjectKind kind) {
    return kind != ObjectKind::Unused && kind != ObjectKind::Deleted;
}

// The y part of a plain pen's width takes the place where an extended pen has its brush style.
// MakeOutline draws with the x part.
PenRecord PenOf(const LOGPEN& pen) {
    return {ObjectKind::Pen, pen.lopnStyle, static_cast<uint32_t>(pen.lopnWidth.x),
            static_cast<uint32_t>(pen.lopnWidth.y), pen.lopnColor};
}

constexpr int32_t kDitherSide = 8;
// After the header come 256 palette indices of two bytes each, so the pixels begin at byte 40 +
// 512 = 552.
constexpr size_t kPaletteIndexTable = kInfoHeaderSize + 256 * 2;

/// The 8 x 8 ordered-dither matrix, by rows.
constexpr uint8_t kOrderedDither[64] = {
    0,  32, 8,  40, 2,  34, 10, 42, 48, 16, 56, 24, 50, 18, 58, 26, 12, 44, 4,  36, 14, 46,
    6,  38, 60, 28, 52, 20, 62, 30, 54, 22, 3,  35, 11, 43, 1,  33, 9,  41, 51, 19, 59, 27,
    49, 17, 57, 25, 15, 47, 7,  39, 13, 45, 5,  37, 63, 31, 55, 23, 61, 29, 53, 21,
};

// Compares the first 64 pixel bytes as one unbroken run, which fits a pattern whose rows are
// exactly eight bytes long.
bool IsOrderedDither(std::span<const uint8_t> pattern) {
    return pattern.size() >= kPaletteIndexTable + sizeof kOrderedDither &&
           std::memcmp(pattern.data() + kPaletteIndexTable, kOrderedDither, sizeof kOrderedDither) == 0;
}

/// The palette that the screen's context has selected, copied.
std::vector<PALETTEENTRY> ScreenPalette() {
    const HDC screen = GetDC(nullptr);
    if (!screen)
        return {};
    std::vector<PALETTEENTRY> entries(256);
    // The list is cut to the number of entries that were delivered; if there are none, it ends up
    // empty and every index then counts as black.
    entries.resize(GetPaletteEntries(static_cast<HPALETTE>(GetCurrentObject(screen, OBJ_PAL)), 0, entries));
    ReleaseDC(nullptr, screen);
    return entries;
}

}  // namespace

// Averages the 8 x 8 pixels of a dither into the flat colour that it stands for. Each pixel names
// an entry of the two-byte index table, and that entry names a palette colour.
COLORREF Player::AverageDitherColor(std::span<const uint8_t> pattern, int32_t width) const {
    // Without a palette of the metafile's own, the indices name the screen's colours.
    const std::vector<PALETTEENTRY> screen = m_palette.empty() ? ScreenPalette() : std::vector<PALETTEENTRY>{};
    // Refers either to the member or to the local copy above, which therefore has to live until
    // the loop is done.
    const std::vector<PALETTEENTRY>& palette = m_palette.empty() ? screen : m_palette;
    // Rows are padded to four bytes: a width of 8 gives 95 / 32 * 4 = 8 bytes, and a width of 9
    // gives 103 / 32 * 4 = 12.
    const size_t stride = (8 * static_cast<size_t>(width) + 31) / 32 * 4;
    uint32_t red = 0;
    uint32_t green = 0;
    uint32_t blue = 0;
    for (int32_t row = 0; row < kDitherSide; ++row) {
        for (int32_t x = 0; x < kDitherSide; ++x) {
            const size_t offset = kPaletteIndexTable + row * stride + x;
            // A pixel beyond the data adds nothing but is still counted in the divisor, so it
            // darkens the average as black would.
            if (offset >= pattern.size())
                continue;
            uint16_t index = 0;
            // A byte reaches at most entry 255, which ends at byte 552. The offset tested above is
            // at least 552, so the read stays inside the pattern.
            std::memcpy(&index, pattern.data() + kInfoHeaderSize + 2 * pattern[offset], sizeof index);
            // An index beyond the palette counts as black.
            if (index >= palette.size())
                continue;
            red += palette[index].peRed;
            green += palette[index].peGreen;
            blue += palette[index].peBlue;
        }
    }
    constexpr uint32_t kCount = kDitherSide * kDitherSide;
    // Adding half the count rounds to the nearest: a sum of 100 gives 132 / 64 = 2. Red goes into
    // the lowest byte, as a COLORREF has it.
    return (red + kCount / 2) / kCount | (green + kCount / 2) / kCount << 8 | (blue + kCount / 2) / kCount << 16;
}

// Finds the place for a new object and lets the table grow on demand. Growing can move the
// entries, so a pointer from an earlier call must not be kept across this one.
ObjectEntry* Player::EntryForNew(uint32_t index) {
    // Handle 0 is not a place in the table, as places count from 1.
    if (index == 0)
        return nullptr;
    if (index > m_objects.size()) {
        // The handle count bounds the growth, so a broken index cannot ask for a huge table. With
        // a count of 5, the table grows to 4 places at most.
        if (index >= m_handleCount)
            return nullptr;
        m_objects.resize(index);
    }
    return &m_objects[index - 1];
}

uint32_t Player::CreatePen(const Record& record) {
    PenRecord pen;
    uint32_t index = 0;
    if (record.type == EMR_CREATEPEN) {
        EMRCREATEPEN create{};
        if (!record.Read(create))
            return kBadInput;
        index = create.ihPen;
        pen = PenOf(create.lopn);
    } else {
        EMREXTCREATEPEN create{};
        if (!record.Read(create))
            return kBadInput;
        index = create.ihPen;
        pen = {ObjectKind::ExtendedPen, create.elpPenStyle, create.elpWidth,      create.elpBrushStyle,
               create.elpColor,         create.elpHatch,    create.elpNumEntries, 0};
        // The first style entry lies right behind the fixed part of the record and is read only if
        // the pen says that it has entries.
        if (create.elpNumEntries != 0 && !record.Read(pen.firstStyleEntry, sizeof create))
            return kBadInput;
    }
    // The table is touched only after every read has succeeded, so a bad record leaves the object
    // that was there before.
    ObjectEntry* entry = EntryForNew(index);
    if (!entry)
        return kBadInput;
    *entry = {};
    entry->kind = pen.kind;
    entry->pen = pen;
    return kPlayed;
}

uint32_t Player::CreateBrush(const Record& record) {
    EMRCREATEBRUSHINDIRECT create{};
    if (!record.Read(create))
        return kBadInput;
    ObjectEntry* entry = EntryForNew(create.ihBrush);
    if (!entry)
        return kBadInput;
    BrushRecord brush{create.lb.lbStyle, create.lb.lbColor, create.lb.lbHatch};
    // A hatch becomes a bitmap pattern at once, in the brush's colour, so that MakePatternFill can
    // draw it in the same way as a two-colour pattern from the file.
    if (brush.style == BS_HATCHED) {
        auto block =
            std::make_shared<const MemoryBlock>(MakeHatchPattern(static_cast<uint32_t>(brush.hatch), brush.color));
        if (!block->valid())
            return kBadInput;
        brush.pattern = std::move(block);
        brush.twoColorRows = true;
    }
    *entry = {};
    entry->kind = ObjectKind::Brush;
    entry->brush = std::move(brush);
    return kPlayed;
}

uint32_t Player::CreatePatternBrush(const Record& record) {
    EMRCREATEDIBPATTERNBRUSHPT create{};
    if (!record.Read(create))
        return kBadInput;
    const auto info = record.Part(create.offBmi, create.cbBmi);
    const auto bits = record.Part(create.offBits, create.cbBits);
    // A pattern may come without bits, but one that claims bits must have them within the record.
    if (info.size() < kInfoHeaderSize || (create.cbBits != 0 && bits.empty()))
        return kBadInput;
    ObjectEntry* entry = EntryForNew(create.ihBrush);
    if (!entry)
        return kBadInput;

    // Header, colour table and bits are joined into one block because the code that reads a
    // pattern later finds its parts by their offset from the start.
    std::vector<uint8_t> pattern(info.begin(), info.end());
    pattern.insert(pattern.end(), bits.begin(), bits.end());
    // An unknown usage counts as a table of RGB colours.
    const uint32_t usage = create.iUsage <= DIB_PAL_COLORS ? create.iUsage : DIB_RGB_COLORS;
    // A pattern that does not hold what its header says is kept as it came, and only its first colour is used.
    const bool twoColorRows = usage == DIB_RGB_COLORS && PackMonoPattern(pattern);
    auto block = std::make_shared<const MemoryBlock>(pattern);
    if (!block->valid())
        return kBadInput;
    *entry = {};
    entry->kind = ObjectKind::Brush;
    // Colour and hatch stay zero, as a pattern brush takes its colours from the block.
    entry->brush = {kBrushDibPatternPointer, 0, 0, usage, std::move(block), twoColorRows};
    return kPlayed;
}

uint32_t Player::CreateFont(const Record& record) {
    EMREXTCREATEFONTINDIRECTW create{};
    if (!record.Read(create))
        return kBadInput;
    ObjectEntry* entry = EntryForNew(create.ihFont);
    if (!entry)
        return kBadInput;
    *entry = {};
    entry->kind = ObjectKind::Font;
    entry->font = create.elfw;
    // Done once on the table's copy, so each later selection gets the font as adjusted here.
    TakeMappedCharSet(entry->font);
    return kPlayed;
}

// Copies the chosen object into the drawing state and notes its place in the table. The copy keeps
// working if the place is filled anew, and the number tells DeleteObject whether the object is in
// use.
uint32_t Player::SelectObject(const Record& record) {
    EMRVALUE select{};
    if (!record.Read(select))
        return kBadInput;
    const uint32_t index = select.value;
    // The lines drawn so far keep the pen that they were drawn with.
    if (index & kStockObjectBit) {
        const uint32_t stock = index & ~kStockObjectBit;
        // Only a stock pen ends the current figure; brushes and fonts do not. The stock object is
        // selected even if the flush fails, and the failure is then returned.
        const uint32_t flushed = stock >= kFirstStockPen && stock <= kLastStockPen ? FlushFigure() : kPlayed;
        SelectStockObject(stock);
        return flushed;
    }
    // A handle that names no place is passed over, and the selection stays as it was.
    if (index == 0 || index > m_objects.size())
        return kPlayed;
    const ObjectEntry& entry = m_objects[index - 1];
    const auto slot = static_cast<int32_t>(index - 1);
    if (IsPen(entry.kind)) {
        // Unlike with a stock pen, a failed flush leaves the old pen selected.
        if (const uint32_t flushed = FlushFigure(); flushed != kPlayed)
            return flushed;
        m_state.pen = entry.pen;
        m_state.selectedPen = slot;
    } else if (entry.kind == ObjectKind::Brush) {
        m_state.brush = entry.brush;
        m_state.selectedBrush = slot;
    } else if (entry.kind == ObjectKind::Font) {
        m_state.font = entry.font;
        m_state.selectedFont = slot;
    }
    return kPlayed;
}

void Player::SelectStockObject(uint32_t index) {
    constexpr uint32_t kLastBrush = 5;
    constexpr uint32_t kFirstFont = 10;
    constexpr uint32_t kLastFont = 17;
    const HGDIOBJ object = GetStockObject(static_cast<int>(index));
    if (index <= kLastBrush) {
        // This also renews the default that DeleteObject falls back on, so the fallback is the
        // stock brush taken last. Pens and fonts work the same way.
        GetObjectW(object, m_defaultBrush);
        m_state.brush = {m_defaultBrush.lbStyle, m_defaultBrush.lbColor, m_defaultBrush.lbHatch};
        // A place of -1 says that the object in use does not come from the table.
        m_state.selectedBrush = -1;
    } else if (index >= kFirstStockPen && index <= kLastStockPen) {
        GetObjectW(object, m_defaultPen);
        m_state.pen = PenOf(m_defaultPen);
        m_state.selectedPen = -1;
    } else if (index >= kFirstFont && index <= kLastFont && GetObjectW(object, m_defaultFont)) {
        // The default palette lies among the stock fonts; selecting it leaves the font alone.
        m_state.font = m_defaultFont;
        m_state.selectedFont = -1;
    }
}

// Takes an object out of the table. If it is in use, the drawing state first goes back to the
// default of its kind.
uint32_t Player::DeleteObject(const Record& record) {
    EMRVALUE remove{};
    if (!record.Read(remove))
        return kBadInput;
    const uint32_t index = remove.value;
    if (index == 0 || (index & kStockObjectBit) || index > m_objects.size())
        return kPlayed;
    ObjectEntry& entry = m_objects[index - 1];
    // Deleting an empty place, or the same object twice, does nothing.
    if (!IsLive(entry.kind))
        return kPlayed;
    const auto slot = static_cast<int32_t>(index - 1);
    // Only the selected object gives way to the default; the usual "select the new, delete the old" keeps the new.
    if (IsPen(entry.kind) && m_state.selectedPen == slot) {
        // The figure gathered so far still needs the old pen. If it cannot be drawn, the object
        // stays in the table.
        if (const uint32_t flushed = FlushFigure(); flushed != kPlayed)
            return flushed;
        m_state.pen = PenOf(m_defaultPen);
        m_state.selectedPen = -1;
    } else if (entry.kind == ObjectKind::Font && m_state.selectedFont == slot) {
        m_state.font = m_defaultFont;
        m_state.selectedFont = -1;
    } else if (entry.kind == ObjectKind::Brush && (m_state.selectedBrush == slot || m_state.selectedBrush < 0)) {
        // A negative place means that a stock brush is in use; deleting any table brush then sets
        // the default brush again.
        m_state.brush = {m_defaultBrush.lbStyle, m_defaultBrush.lbColor, m_defaultBrush.lbHatch};
        m_state.selectedBrush = -1;
    }
    // Saved states keep their own reference to a brush's pattern.
    entry = {};
    // The place stays in the table, so the handles of the objects behind it keep their meaning.
    // Creating an object with this handle fills it again.
    entry.kind = ObjectKind::Deleted;
    return kPlayed;
}

// Turns the selected pen into the member outline that goes to the port: first the line type, then
// colour, ends and corners, and last the width under the current mapping.
void Player::MakeOutline() {
    const MATRIX& mapping = Mapping();
    const PenRecord& pen = m_state.pen;
    uint32_t width = pen.width;
    // An extended pen of width 1 is drawn as a hairline, whereas a plain pen of width 1 is scaled
    // like any other width.
    if (pen.kind == ObjectKind::ExtendedPen && width == 1)
        width = 0;

    m_outline = TOV_OUTLINE{};
    const uint32_t style = pen.style & PS_STYLE_MASK;
    if (style == PS_SOLID || style == PS_INSIDEFRAME) {
        m_outline.type = kOutlineSolid;
    } else if (const auto dashes = DashesOf(style); !dashes.empty()) {
        m_outline.type = kOutlineDotDash;
        m_outline.dashes.count = static_cast<uint16_t>(dashes.size());
        std::copy(dashes.begin(), dashes.end(), m_outline.dashes.lengths.begin());
    } else {
        // A style that has no dashes, the null pen among them, draws no line.
        m_outline.type = kOutlineNone;
    }
    if (pen.style != PS_NULL && width != 0)
        m_outline.type |= kOutlineScalesWithObject;
    m_outline.color = ColorOf(pen.color);

    const uint32_t cap = pen.style & PS_ENDCAP_MASK;
    // The round cap and the round join are both the value 0, so a pen that sets no such bits gets
    // round ends and corners.
    m_outline.cap = cap == PS_ENDCAP_ROUND ? LineCap::Round : cap == PS_ENDCAP_SQUARE ? LineCap::Square : LineCap::Butt;
    const uint32_t join = pen.style & PS_JOIN_MASK;
    m_outline.join = join == PS_JOIN_ROUND   ? LineJoin::Round
                     : join == PS_JOIN_BEVEL ? LineJoin::Bevel
                                             : LineJoin::Miter;
    // A mirrored axis has a negative scale, and a width has none.
    m_outline.width = width != 0
                          ? vek::Saturate<int32_t>(std::trunc(static_cast<double>(width) * std::fabs(mapping.m11)))
                          : kHairline;
    m_outline.stretch = kFullStretch;
    // This step comes last because it works on the dashes and the width that were set above.
    FitThinDashes(m_outline, ReferencePixel());
}

// The size of one pixel of the reference device in document units: 8 pixels to a frame unit give
// 100 / 8 = 12.5, rounded to 13.
int32_t Player::ReferencePixel() const {
    constexpr double kDocumentPerFrameUnit = 100;
    const double perFrameUnit = m_header ? vek::dc::PixelsPerFrameUnit(*m_header).x : 0;
    // Written as a negation so that a scale that is not a number also takes the screen's value, as
    // zero and negative ones do.
    if (!(perFrameUnit > 0))
        return kScreenPixel;
    return vek::Saturate<int32_t>(std::lround(kDocumentPerFrameUnit / perFrameUnit));
}

// Turns the selected brush into the member fill. It is cleared first, so nothing of the previous
// fill remains.
void Player::MakeFill() {
    m_fill.Clear();
    const BrushRecord& brush = m_state.brush;
    switch (brush.style) {
        case BS_SOLID:
            m_fill.SetType(TovFillType::Uniform);
            m_fill.GetUniform().color = ColorOf(brush.color);
            break;
        case BS_HATCHED:
        case kBrushDibPattern:
        case kBrushDibPatternPointer: MakePatternFill(brush); break;
        // These styles, and unknown ones, leave the fill cleared, so the shape gets no inside.
        case BS_NULL:
        case BS_PATTERN:
        case kBrushIndexed:
        default: break;
    }
}

void Player::MakePatternFill(const BrushRecord& brush) {
    m_fill.SetType(TovFillType::Uniform);
    // A brush of a pattern style that has no block paints white.
    if (!brush.pattern) {
        m_fill.GetUniform().color = CLR_COLORSPEC::MakeRGB(255, 255, 255);
        return;
    }
    const auto bytes = brush.pattern->bytes();
    BITMAPINFOHEADER header{};
    // Copies no more than the block holds; header fields beyond its end stay zero.
    std::memcpy(&header, bytes.data(), std::min(bytes.size(), sizeof header));
    const auto entry = [&](size_t index) {
        RGBQUAD quad{};
        // The colour table starts where the header says that it ends, with four bytes to a colour:
        // entry 1 behind a 40-byte header lies at byte 44.
        const size_t offset = header.biSize + 4 * index;
        // The offset is compared first, so the subtraction cannot wrap round. An entry beyond the
        // block reads as black.
        if (offset <= bytes.size() && bytes.size() - offset >= sizeof quad)
            std::memcpy(&quad, bytes.data() + offset, sizeof quad);
        return CLR_COLORSPEC::MakeRGB(quad.rgbRed, quad.rgbGreen, quad.rgbBlue);
    };
    // Such a pattern holds palette indices instead of colours, so `entry` cannot read it. It
    // paints white unless it is the known dither, which becomes its average colour.
    if (brush.usage == DIB_PAL_COLORS) {
        m_fill.GetUniform().color = CLR_COLORSPEC::MakeRGB(255, 255, 255);
        // The width must be at least 8, which also keeps a negative one from reaching the row
        // length in AverageDitherColor. The sign of the height gives the row order and does not
        // matter here.
        if (header.biBitCount == 8 && header.biWidth >= kDitherSide && std::abs(header.biHeight) >= kDitherSide &&
            IsOrderedDither(bytes))
            m_fill.GetUniform().color = ColorOf(AverageDitherColor(bytes, header.biWidth));
        return;
    }
    // One bit per pixel is not enough: the rows must also have been packed when the brush was
    // made. Otherwise the flat colour at the end is used.
    if (header.biBitCount == 1 && brush.twoColorRows) {
        MakeMonoBitmapFill(m_fill, *brush.pattern);
        // The ground of a hatch follows the background mode and colour in force when the shape is
        // drawn, so it is set here and not when the brush is created.
        if (brush.style == BS_HATCHED)
            SetHatchGround(m_fill, static_cast<uint32_t>(brush.hatch), brush.color, m_state.backgroundMode,
                           m_state.backgroundColor);
        return;
    }
    // Every other pattern is reduced to the first colour of its table.
    m_fill.GetUniform().color = entry(0);
}

}  // namespace VekGfx::emf
