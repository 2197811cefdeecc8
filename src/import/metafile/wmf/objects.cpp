// The classic-metafile player's pens, brushes and fonts: the object slots that the records fill, select from and
// free, and the outline and fill that the selected pen and brush become.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "import/metafile/wmf/player.h"
#include "vekplatform/dc/constants.h"
#include "vekplatform/math/rounding.h"
#include "vekplatform/raster/bitmap_info.h"

namespace VekGfx::wmf {

using namespace metafile;

namespace {

// CreatePatternBrush gives this style to both kinds of pattern record, whatever style the record
// names, and WMFBrushToFill looks for it.
constexpr uint32_t kBrushDibPattern = 5;
/// Outlines of zero width are drawn as hairlines of 0.003 inch.
constexpr int16_t kFullStretch = 100;
constexpr size_t kInfoHeaderSize = 40;
constexpr size_t kFaceNameOffset = 2 * 3 + kLogFont16Head;  ///< Of the face name, from the record's start.

/// The packed bitmap of a pattern record, cut to what its header says it holds; empty when the record does not hold
/// all of it.
std::vector<uint8_t> PatternBitmap(std::span<const uint8_t> packed) {
    BITMAPINFOHEADER header{};
    if (packed.size() < kInfoHeaderSize)
        return {};
    // Copied out rather than read in place, as record bytes need not be aligned for the structure.
    std::memcpy(&header, packed.data(), kInfoHeaderSize);
    if (header.biSize < kInfoHeaderSize || header.biWidth <= 0 || header.biHeight == 0 || header.biBitCount == 0 ||
        header.biBitCount > 32)
        return {};
    // A count of zero means the full table for the depth, such as 16 entries for 4 bits; above 8
    // bits it means no table.
    uint64_t colors = header.biClrUsed;
    if (colors == 0 && header.biBitCount <= 8)
        colors = header.biBitCount == 1 ? 2 : header.biBitCount == 4 ? 16 : header.biBitCount == 8 ? 256 : 0;
    // Rows are padded to 32 bits: 10 pixels of 1 bit take 4 bytes, 33 pixels take 8.
    const uint64_t stride = (uint64_t{header.biBitCount} * static_cast<uint64_t>(header.biWidth) + 31) / 32 * 4;
    // A negative height marks rows stored from the top down. The value is widened first because
    // the lowest 32-bit number has no positive counterpart.
    const uint64_t height = static_cast<uint64_t>(std::abs(int64_t{header.biHeight}));
    // An 8 by 8 bitmap of 1 bit with a 40-byte header needs 40 + 4 * 2 + 4 * 8 = 80 bytes.
    const uint64_t size = uint64_t{header.biSize} + 4 * colors + stride * height;
    if (size > packed.size())
        return {};
    return {packed.begin(), packed.begin() + static_cast<ptrdiff_t>(size)};
}

}  // namespace

// The slot's position is the number the records use, while the index points into the table of its
// kind. With slots 0 to 2 filled and 1 deleted, the next object becomes number 1. Objects that are
// not kept must take a slot too, or later numbers would shift.
uint32_t WMFPlayContext::WMFAddObjectSlot(ObjectKind kind, uint32_t index) {
    // The lowest free index is the one the metafile's own numbering gives the new object.
    const auto free = std::find_if(m_slots.begin(), m_slots.end(),
                                   [](const WMFObjectSlot& slot) { return slot.kind == ObjectKind::Deleted; });
    if (free != m_slots.end())
        *free = {kind, index};
    else
        m_slots.push_back({kind, index});
    return kPlayed;
}

uint32_t WMFPlayContext::CreatePen(const Record& record) {
    m_pens.push_back({record.UParam(0), record.Param(1), record.Param(2), record.Param32(3)});
    // The pen is stored first, so its index is the table's last.
    return WMFAddObjectSlot(ObjectKind::Pen, static_cast<uint32_t>(m_pens.size() - 1));
}

// The hatch bitmap is built once, here. If that fails the brush has no pattern, and WMFBrushToFill
// paints it white.
uint32_t WMFPlayContext::WMFCreateBrush(const Record& record) {
    BrushRecord brush;
    brush.style = record.UParam(0);
    brush.color = record.Param32(1);
    brush.hatch = record.Param(3);
    if (brush.style == BS_HATCHED) {
        const auto pattern =
            std::make_shared<MemoryBlock>(MakeHatchPattern(static_cast<uint32_t>(brush.hatch), brush.color));
        if (pattern->valid())
            brush.pattern = pattern;
    }
    m_brushes.push_back(std::move(brush));
    return WMFAddObjectSlot(ObjectKind::Brush, static_cast<uint32_t>(m_brushes.size() - 1));
}

uint32_t WMFPlayContext::CreatePatternBrush(const Record& record) {
    BrushRecord brush;
    brush.style = kBrushDibPattern;
    brush.color = 0;
    brush.usage = record.UParam(1);
    if (brush.usage == DIB_RGB_COLORS) {
        // The record's 6-byte head and the two words for style and usage come before the bitmap:
        // 10 bytes.
        constexpr size_t kBitmapOffset = 2 * 3 + 2 * 2;
        const auto bytes =
            record.bytes.size() > kBitmapOffset ? record.bytes.subspan(kBitmapOffset) : std::span<const uint8_t>{};
        // A bitmap that does not fit its record leaves the brush without a pattern.
        std::vector<uint8_t> bitmap = PatternBitmap(bytes);
        if (!bitmap.empty() && PackMonoPattern(bitmap)) {
            const auto pattern = std::make_shared<MemoryBlock>(bitmap);
            if (pattern->valid())
                brush.pattern = pattern;
        }
    }
    // Stored even without a pattern, because the brush must take its number for later selections
    // to find the right objects.
    m_brushes.push_back(std::move(brush));
    return WMFAddObjectSlot(ObjectKind::Brush, static_cast<uint32_t>(m_brushes.size() - 1));
}

uint32_t WMFPlayContext::WMFCreateFont(const Record& record) {
    LOGFONTW font{};
    font.lfHeight = record.Param(0);
    font.lfWidth = record.Param(1);
    font.lfEscapement = record.Param(2);
    font.lfOrientation = record.Param(3);
    font.lfWeight = record.Param(4);
    const auto byte = [&](size_t index) {
        uint8_t value = 0;
        // Five words, 10 bytes, precede the single-byte fields.
        record.Read(value, kMetaParameters + 10 + index);
        return value;
    };
    font.lfItalic = byte(0);
    font.lfUnderline = byte(1);
    font.lfStrikeOut = byte(2);
    font.lfCharSet = byte(3);
    font.lfOutPrecision = byte(4);
    font.lfClipPrecision = byte(5);
    font.lfQuality = byte(6);
    font.lfPitchAndFamily = byte(7);
    // The face name ends at its terminator, at 31 characters, or at the record's end.
    const auto name =
        record.bytes.size() > kFaceNameOffset ? record.bytes.subspan(kFaceNameOffset) : std::span<const uint8_t>{};
    // Each byte becomes one 16-bit character as it stands. The structure began zeroed, so the name
    // stays terminated even at full length.
    for (size_t i = 0; i < name.size() && i + 1 < std::size(font.lfFaceName) && name[i] != 0; ++i)
        font.lfFaceName[i] = static_cast<char16_t>(name[i]);
    TakeMappedCharSet(font);
    m_fonts.push_back(font);
    return WMFAddObjectSlot(ObjectKind::Font, static_cast<uint32_t>(m_fonts.size() - 1));
}

// Copies the object into the state, so deleting it or reusing its slot later does not change what
// is selected, and SaveDc keeps it along with the rest. A number beyond the slots is bad input and
// stops the play; a deleted or unkept slot selects nothing and counts as played.
uint32_t WMFPlayContext::SelectObject(const Record& record) {
    const uint32_t index = record.UParam(0);
    if (index >= m_slots.size())
        return kBadInput;
    const WMFObjectSlot& slot = m_slots[index];
    switch (slot.kind) {
        case ObjectKind::Pen:
            if (slot.index >= m_pens.size())
                return kBadInput;
            m_state.pen = m_pens[slot.index];
            break;
        case ObjectKind::Brush:
            if (slot.index >= m_brushes.size())
                return kBadInput;
            m_state.brush = m_brushes[slot.index];
            break;
        case ObjectKind::Font:
            if (slot.index >= m_fonts.size())
                return kBadInput;
            m_state.font = m_fonts[slot.index];
            break;
        default: break;
    }
    return kPlayed;
}

// Only the mark changes: the slot stays in place so other objects keep their numbers, and the pen,
// brush or font stays in its table so the indexes of its neighbours hold.
uint32_t WMFPlayContext::DeleteObject(const Record& record) {
    const uint32_t index = record.UParam(0);
    if (index >= m_slots.size())
        return kBadInput;
    m_slots[index].kind = ObjectKind::Deleted;
    return kPlayed;
}

// Builds the outline afresh from the selected pen and the current mapping, so it has to run again
// after either changes.
void WMFPlayContext::WMFPenToOutline() {
    const MATRIX& matrix = WMFComputeMatrix();
    const PenRecord& pen = m_state.pen;
    m_outline = TOV_OUTLINE{};
    // The bits above the line style name the ends and joins of wide pens; the line is drawn whatever they say.
    const uint32_t style = pen.style & PS_STYLE_MASK;
    if (style == PS_SOLID || style == PS_INSIDEFRAME) {
        m_outline.type = kOutlineSolid;
    } else if (const auto dashes = DashesOf(style); !dashes.empty()) {
        m_outline.type = kOutlineDotDash;
        m_outline.dashes.count = static_cast<uint16_t>(dashes.size());
        std::copy(dashes.begin(), dashes.end(), m_outline.dashes.lengths.begin());
    } else if (style == PS_NULL) {
        m_outline.type = kOutlineNone;
    }
    m_outline.color = ColorOf(pen.color);
    // Added after the branches above, since each of them assigns the whole type and would wipe the
    // flag.
    m_outline.type |= kOutlineScalesWithObject;
    // A mirrored axis has a negative scale, and a width has none.
    m_outline.width = pen.widthX >= 1 ? vek::Saturate<int32_t>(std::trunc(static_cast<float>(pen.widthX) *
                                                                          std::fabs(static_cast<float>(matrix.m11))))
                                      : kHairline;
    m_outline.stretch = kFullStretch;
    FitThinDashes(m_outline, kScreenPixel);
}

// Rebuilds the fill from the selected brush. Styles other than solid, hatched and pattern leave it
// cleared.
void WMFPlayContext::WMFBrushToFill() {
    m_fill.Clear();
    const BrushRecord& brush = m_state.brush;
    if (brush.style == BS_SOLID) {
        m_fill.SetType(TovFillType::Uniform);
        m_fill.GetUniform().color = ColorOf(brush.color);
        return;
    }
    if (brush.style != BS_HATCHED && brush.style != kBrushDibPattern)
        return;
    m_fill.SetType(TovFillType::Uniform);
    // Kept before white replaces it, for bitmaps whose depth is not handled below.
    const CLR_COLORSPEC cleared = m_fill.GetUniform().color;
    m_fill.GetUniform().color = CLR_COLORSPEC::MakeRGB(255, 255, 255);
    // The white set above is what a brush without a usable pattern paints with.
    if (!brush.pattern || brush.usage != DIB_RGB_COLORS)
        return;
    const auto bytes = brush.pattern->bytes();
    BITMAPINFOHEADER header{};
    // A block shorter than the header leaves the remaining fields zero; a depth of zero then ends
    // in the last branch.
    std::memcpy(&header, bytes.data(), std::min(bytes.size(), sizeof header));
    if (header.biBitCount == 1) {
        MakeMonoBitmapFill(m_fill, *brush.pattern);
        // Only hatches take a ground, from the background mode and colour in force now, not those
        // at the brush's creation.
        if (brush.style == BS_HATCHED)
            SetHatchGround(m_fill, static_cast<uint32_t>(brush.hatch), brush.color, m_state.backgroundMode,
                           m_state.backgroundColor);
    } else if (header.biBitCount == 8 && bytes.size() >= header.biSize + sizeof(RGBQUAD)) {
        // An 8-bit pattern is reduced to one flat colour, the first of its table. The table is
        // found by the header's own size, which may exceed 40 bytes.
        RGBQUAD quad{};
        std::memcpy(&quad, bytes.data() + header.biSize, sizeof quad);
        m_fill.GetUniform().color = CLR_COLORSPEC::MakeRGB(quad.rgbRed, quad.rgbGreen, quad.rgbBlue);
    } else {
        m_fill.GetUniform().color = cleared;
    }
}

}  // namespace VekGfx::wmf
