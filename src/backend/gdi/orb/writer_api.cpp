// The writer's entry points: document values converted into records, with the attributes that precede each shape.
#include <cmath>
#include <cstring>
#include <vector>

#include "backend/gdi/orb/writer.h"
#include "vekgfx/clip/accumulated_area.h"
#include "vekgfx/image/handle.h"
#include "vekplatform/color/convert.h"
#include "vekplatform/color/palette_manager.h"
#include "vekplatform/font/font_engine.h"
#include "vekplatform/font/font_manager.h"
#include "vekplatform/font/style_bits.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/palette.h"
#include "vekplatform/raster/render_state.h"
#include "vekplatform/text/encoding.h"

namespace vek::orb {
namespace {

// Shared by all states: ORBWriterCreate sets it, and every record goes through it, whichever state
// is passed in.
const ORBXCALLBACKFUNCTIONTABLE* g_active = nullptr;
// Overwritten by each slot call. The writing functions stop at the first failure, so the failing
// record's result stays here for ORBLastResult.
int32_t g_lastResult = 0;

/// Calls a slot and keeps its result; a missing slot counts as written.
template <auto Slot, typename... Args>
bool Call(Args... args) {
    const auto slot = g_active ? g_active->*Slot : nullptr;
    // Each slot receives a null pointer after the values of its record.
    const ORBResult result = slot ? slot(args..., nullptr) : 0;
    g_lastResult = result;
    return result == 0;
}

int Answer(bool written) {
    return written ? 1 : -1;
}

using T = ORBXCALLBACKFUNCTIONTABLE;

// Document units to file units, truncated towards zero: 508 gives 2, while 253 and -253 both give
// 0.
int32_t Length(int64_t v) {
    return static_cast<int32_t>(v / 254);
}

// Millionths of a degree to tenths, truncated: 45000000 becomes 450.
int32_t Angle(int32_t millionths) {
    return static_cast<int32_t>(millionths * 10.0 / 1000000.0);
}

// Maps 0 to 100 percent onto 0 to 255, rounding halves away from zero: 50 percent is 127.5 and
// becomes 128.
int32_t Component(int percent) {
    return static_cast<int32_t>(std::lround(percent * 255 / 100.0));
}

struct FileColor {
    int32_t c = 0, m = 0, y = 0, k = 0;
    char name[kOrbNameSize] = {};
    int32_t density = 0;

    // An empty name is passed to the slots as null, which marks a colour without a spot name.
    const char* Name() const { return name[0] ? name : nullptr; }
};

// Every colour is converted to CMYK. A palette spot colour also gets its name and density, so the
// record holds both the named ink and its process equivalent.
FileColor ORBConvertColor(const ColorSystem::ColorContext& colors, const CLR_COLORSPEC& color) {
    FileColor out;
    CLR_COLORSPEC cmyk = CLR_COLORSPEC::MakeCMYK(0, 0, 0, 100);
    WClrConvert::ConvertColorSpec(cmyk, ClrColorType::Cmyk, color, colors);
    out.c = Component(cmyk.GetCyan());
    out.m = Component(cmyk.GetMagenta());
    out.y = Component(cmyk.GetYellow());
    out.k = Component(cmyk.GetBlack());
    if (color.GetType() == ClrColorType::PaletteSpot) {
        WClrPaletteMgr* palettes = WClrPaletteMgr::Instance();
        const std::u16string name =
            palettes->GetColorNameFromID(palettes->GetPaletteID(color.GetPaletteType()), color.GetPantoneID());
        const std::string bytes = TamUtils::DataEncoding::AnsiEncode(name);
        // At most kOrbNameSize - 1 bytes are copied into a zeroed array, so a long name is cut and
        // still ends in a zero.
        std::memcpy(out.name, bytes.data(), std::min(bytes.size(), kOrbNameSize - 1));
        out.density = color.GetPantoneDensity();
    }
    return out;
}

// Does what Call does, but takes the slot at run time, because fill and outline colours use slots
// of the same type.
bool WriteColor(ORBSlotColor T::*slot, const FileColor& color) {
    const auto fn = g_active ? g_active->*slot : nullptr;
    const ORBResult result =
        fn ? fn(color.c, color.m, color.y, color.k, color.Name(), static_cast<int16_t>(color.density), nullptr) : 0;
    g_lastResult = result;
    return result == 0;
}

// Writes the pen as a fixed sequence of records: position relative to the fill, colour, join, cap,
// width, dashes and pen shape. A missing outline yields a single record instead.
bool ORBWriteOutline(bool fillAsOutline, const TOV_OUTLINE* outline, const TOV_FILL* fill,
                     const ColorSystem::ColorContext& colors) {
    TOV_OUTLINE hairline;
    const bool drawn = TOVOutlineDraws(outline);
    // The same rule as in ORBWritePath, needed here as well because texts, ellipses and rectangles
    // reach this function without passing through the path pipeline.
    if (fillAsOutline && !drawn && fill && !fill->IsNone()) {
        hairline = HairlineOutline(fill);
        outline = &hairline;
    }
    if (!outline)
        return Call<&T::noOutline>();
    // Written even for an outline of type none, which then adds the noOutline record; a null
    // outline has returned before this.
    if (!Call<&T::overFill>(outline->IsType(kOutlineBehindFill) ? 0 : 1))
        return false;
    if (outline->IsType(kOutlineNone))
        return Call<&T::noOutline>();
    if (!WriteColor(&T::uniformOutline, ORBConvertColor(colors, outline->color)) ||
        !Call<&T::lineJoin>(static_cast<int32_t>(outline->join)) ||
        !Call<&T::lineCap>(static_cast<int32_t>(outline->cap)) || !Call<&T::width>(Length(outline->width)))
        return false;
    bool dashed;
    // A solid line is a dash record with a count of 0 and no array, which is written explicitly so
    // that dashes of an earlier outline do not carry on.
    if (outline->IsType(kOutlineSolid)) {
        dashed = Call<&T::dashes>(0, static_cast<const int32_t*>(nullptr));
    } else {
        const auto lengths = outline->dashes.Lengths();
        std::array<int32_t, TOV_DOTDASHSPEC::kMaxLengths> values{};
        for (size_t i = 0; i < lengths.size(); ++i)
            values[i] = static_cast<int32_t>(lengths[i]);
        dashed = Call<&T::dashes>(static_cast<int32_t>(lengths.size()), static_cast<const int32_t*>(values.data()));
    }
    return dashed && Call<&T::penShape>(outline->stretch, Angle(outline->nibAngle));
}

// Copies the rows of a two-colour bitmap into a block of its own and hands that to the slot
// together with both colours and the tiling. The header's size fields are not relied on: the copy
// is limited by what the source block really holds.
bool ORBWriteTwoColorBitmapFill(const TOV_FILL& fill, const ColorSystem::ColorContext& colors) {
    const TOV_MONOBMPFILL& bitmap = fill.GetMonoBitmap();
    const auto* block = static_cast<const uint8_t*>(bitmap.bitmap ? MEMMANLock(bitmap.bitmap) : nullptr);
    if (!block) {
        g_lastResult = kOrbBitmapUnreadable;
        return false;
    }
    // A device-independent bitmap: the header, two colours, then the rows.
    const size_t held = MEMMANSize(bitmap.bitmap);
    int32_t width = 0;
    int32_t height = 0;
    uint32_t imageSize = 0;
    constexpr size_t kHeader = 40;
    constexpr size_t kColors = 8;
    // A block shorter than the header leaves width, height and size at 0, which leads to an empty
    // bitmap.
    if (held >= kHeader) {
        std::memcpy(&width, block + 4, 4);
        std::memcpy(&height, block + 8, 4);
        std::memcpy(&imageSize, block + 20, 4);
    }
    // A negative height marks rows stored from top to bottom in this format; the record takes the
    // plain number of rows.
    height = std::abs(height);
    // Rows are padded to 32 bits: 33 pixels need two words, so each row takes 8 bytes.
    const int64_t rows = width > 0 ? (int64_t{width} + 31) / 32 * 4 * height : 0;
    const size_t available = held > kHeader + kColors ? held - kHeader - kColors : 0;
    // The larger of the computed and the declared size counts. The 64-bit product keeps large
    // dimensions from overflowing.
    const size_t bytes = static_cast<size_t>(std::max<int64_t>(rows, imageSize));
    HMEM copy = MEMMANAlloc(std::max<size_t>(bytes, 1));
    if (!copy) {
        MEMMANUnlock(bitmap.bitmap);
        return false;
    }
    auto* target = static_cast<uint8_t*>(MEMMANLock(copy));
    // Cleared first because the source may be shorter than the rows need. A 33 by 10 bitmap needs
    // 80 bytes; a block of 100 bytes has 52 after the 48 of header and colours, and the other 28
    // stay zero.
    std::memset(target, 0, bytes);
    std::memcpy(target, block + kHeader + kColors, std::min(available, bytes));
    MEMMANUnlock(copy);
    MEMMANUnlock(bitmap.bitmap);

    const FileColor fore = ORBConvertColor(colors, bitmap.foreground);
    const FileColor back = ORBConvertColor(colors, bitmap.background);
    const TOV_TILING& t = bitmap.tiling;
    const bool ok = Call<&T::monoBitmapFill>(t.width, t.height, int32_t{t.xOffset}, int32_t{t.yOffset},
                                             t.flags != 0 ? 1 : 0, int32_t{t.rowOffset}, fore.c, fore.m, fore.y, fore.k,
                                             back.c, back.m, back.y, back.k, width, height, copy);
    // The copy belongs to this function and is freed as soon as the slot returns, so a slot may
    // use the handle only during the call.
    MEMMANFree(copy);
    return ok;
}

// Converts each stop into a file colour with its position and writes them all in one record. The
// stops live in a local vector, so the pointer is valid only while the slot runs.
bool WriteFountain(const TOV_FOUNTAINFILL& fountain, const ColorSystem::ColorContext& colors) {
    const int32_t angle = Angle(fountain.GetAngle());
    int32_t kind = 0;
    // The file numbers the kinds in its own way; a type not listed, such as a linear one, is
    // written as 0.
    switch (fountain.GetType()) {
        case ClrFountainFillType::Radial: kind = 1; break;
        case ClrFountainFillType::Conical: kind = 3; break;
        case ClrFountainFillType::Rectangular: kind = 4; break;
        default: kind = 0; break;
    }
    // A negative count is raised to 0, as it would turn into a huge size in the cast.
    std::vector<ORBFountainStop> stops(static_cast<size_t>(std::max(fountain.GetNumColors(), 0)));
    for (size_t i = 0; i < stops.size(); ++i) {
        const CLR_FOUNTCOLOR& entry = fountain.GetColor(static_cast<int>(i));
        const FileColor color = ORBConvertColor(colors, entry.color);
        ORBFountainStop& s = stops[i];
        s.c = color.c;
        s.m = color.m;
        s.y = color.y;
        s.k = color.k;
        s.position = entry.position;
        std::memcpy(s.name, color.name, kOrbNameSize);
        s.tint = color.density;
    }
    return Call<&T::fountainFill>(
        angle, fountain.GetCenterOffsetX(), fountain.GetCenterOffsetY(), int32_t{fountain.GetPadding()}, kind,
        int32_t{fountain.GetNumSteps()}, static_cast<int16_t>(fountain.GetLegacyBlendMode()),
        static_cast<int32_t>(stops.size()), static_cast<const ORBFountainStop*>(stops.data()));
}

// Writes one fill record chosen by type. A null fill still writes noFill, so that the fill of an
// earlier shape does not carry on.
bool ORBWriteFill(const TOV_FILL* fill, const ColorSystem::ColorContext& colors) {
    if (!fill || fill->IsNone())
        return Call<&T::noFill>();
    switch (fill->GetType()) {
        case TovFillType::Uniform:
            return WriteColor(&T::uniformFill, ORBConvertColor(colors, fill->GetUniform().color));
        case TovFillType::Fountain: return WriteFountain(fill->GetFountain(), colors);
        case TovFillType::MonoBitmap: return ORBWriteTwoColorBitmapFill(*fill, colors);
        case TovFillType::PostScript:
        case TovFillType::MonoBitmapFixed:
        // These three types are refused without calling a slot, so the last result keeps the value
        // of an earlier record. Types outside this switch are accepted without a record.
        case TovFillType::Hatch: return false;
        default: return true;
    }
}

bool WriteAttributes(ORBWriterState& state, const TOV_FILL* fill, const TOV_OUTLINE* outline,
                     const ColorSystem::ColorContext& colors) {
    const bool plotter = state.settings.fillAsOutline != 0;
    // In plotter mode the outline still sees the fill, to take the hairline colour from it, while
    // the fill record itself becomes noFill.
    return ORBWriteOutline(plotter, outline, fill, colors) && ORBWriteFill(plotter ? nullptr : fill, colors);
}

// Looks up the family name and style of a face through a temporary font and writes them as one
// record. If the font cannot be created, the name stays empty and the weight and slant come from
// the caller's style bits.
bool ORBWriteFont(const OrbFont& font) {
    const OwnedFont handle(VEKFNTGetFontEngine()->CreateFont(nullptr, {font.face, font.style, 1000, 0}));
    std::u16string family;
    int32_t id = 0;
    FONTSTYLE style = font.style;
    if (handle) {
        CFMGetIndexAndStyle(handle.get(), id, style);
        CFMGetFontInfo(handle.get(), family);
    }
    // Starts from upright at 400. Bit 0x1000 sets 700, 0x2000 sets 700 and italic, and 0x80 adds
    // italic: 0x1080 therefore gives 700 with italic.
    int32_t weight = 400;
    int32_t italic = 0;
    if (style & 0x1000)
        weight = 700;
    if (style & 0x2000) {
        weight = 700;
        italic = 1;
    }
    if (style & 0x80)
        italic = 1;
    std::string name = TamUtils::DataEncoding::AnsiEncode(family);
    // The limit applies to the encoded bytes, not to the characters.
    if (name.size() > 80)
        name.resize(80);
    return Call<&T::font>(name.c_str(), 0, weight, italic);
}

// Images.

struct RasterDeleterLocal {
    void operator()(_RIMAGE* image) const { RIPDestroyImage(image); }
};
using Raster = std::unique_ptr<_RIMAGE, RasterDeleterLocal>;

/// A copy of the source in 24-bit colour, or with a palette of at most 2^depth colours.
Raster Reduce(const _RIMAGE* source, int depth) {
    if (depth >= 24) {
        Raster target(RIPCreateImageEx(kRasterBGR, RIPGetWidth(source), RIPGetHeight(source), RIPGetHRes(source),
                                       RIPGetVRes(source), kRasterSingleTile));
        if (!target || !RIPConvertImageToImage(nullptr, target.get(), source))
            return nullptr;
        return target;
    }
    // The palette gets at most 1 << depth colours: 256 for depth 8, 16 for depth 4.
    __RPALETTE* palette = RIPGetOptimizedPaletteRImage(source, 1 << depth);
    if (!palette)
        return nullptr;
    Raster target(RIPCreatePalettedImageEx(palette, RIPGetWidth(source), RIPGetHeight(source), depth, 1,
                                           RIPGetHRes(source), RIPGetVRes(source), kRasterSingleTile));
    // The image does not own the palette yet, so it has to be destroyed by hand here.
    if (!target) {
        RIPDestroyPalette(palette);
        return nullptr;
    }
    // From this point the image owns the palette, and the later returns need to release only the
    // image.
    RIPSetPaletteOwnership(target.get(), true);
    RIPCreatePalLookup(palette);
    if (!RIPConvertImageToImage(nullptr, target.get(), source))
        return nullptr;
    return target;
}

int32_t BitsOf(const _RIMAGE* image) {
    return RIPGetPlanes(image) * RIPGetBitsPerPlane(image);
}

// Writes the image record with its palette, then the start of the rows, each row, and their end. A
// failure stops the sequence at once, with the result of the failing slot left for the caller.
bool ORBWriteImage(const tagRECT& rect, UDIIMG* image, bool packed, bool binary, int depth) {
    _RIMAGE* source = image ? UDIIMGGetBaseImage(image) : nullptr;
    if (!source) {
        g_lastResult = kOrbBadDepth;
        return false;
    }
    Raster reduced;
    const _RIMAGE* raster = source;
    // Depth 0 uses the source directly; any other depth works on a reduced copy, which must stay
    // alive until the last row is written.
    if (depth != 0) {
        reduced = Reduce(source, depth);
        if (!reduced)
            return false;
        raster = reduced.get();
    }
    const int32_t width = RIPGetWidth(raster);
    const int32_t height = RIPGetHeight(raster);
    const int32_t bits = BitsOf(raster);
    // Rounded up to whole bytes and without padding: 10 pixels of 1 bit take 2 bytes, 3 pixels of
    // 24 bits take 9.
    const int64_t rowBytes = (int64_t{bits} * width + 7) / 8;

    std::array<uint8_t, 768> palette{};
    // Only 8-bit images fill the palette; at other depths the record gets 256 black entries.
    if (bits == 8) {
        const __RPALETTE* table = RIPGetPalette(raster);
        // Limited to 256 entries, as the array holds three bytes for each of 256 colours. Without
        // a table the count is 0 and the grey levels below remain.
        const int32_t entries = std::min(table ? RIPGetPaletteEntryCount(table) : 0, 256);
        if (!table) {
            // A grey image has no colour table of its own: its values are the grey levels, ink counting down.
            const bool ink = RIPGetImageType(raster) == kRasterInk;
            for (int32_t i = 0; i < 256; ++i)
                std::fill_n(&palette[3 * i], 3, static_cast<uint8_t>(ink ? 255 - i : i));
        }
        for (int32_t i = 0; i < entries; ++i) {
            RGBDATA entry{};
            RIPGetPaletteEntry(table, i, entry);
            palette[3 * i] = entry.red;
            palette[3 * i + 1] = entry.green;
            palette[3 * i + 2] = entry.blue;
        }
    }
    // Binary takes precedence over packed, and rows are written as hex when neither is set.
    const int32_t mode = binary ? kOrbRowsBinary : packed ? kOrbRowsPacked : kOrbRowsHex;
    if (!Call<&T::image>(bits, Length(rect.left), Length(rect.top), Length(rect.right), Length(rect.bottom), width,
                         height, packed ? 1 : 0, static_cast<const uint8_t*>(palette.data())) ||
        !Call<&T::beginRows>(mode))
        return false;
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
    // Twice the row is enough for the encoder. The worst case is a row of a single byte, which
    // becomes a header and that byte.
    std::vector<uint8_t> encoded(mode == kOrbRowsPacked ? row.size() * 2 : 0);
    // Rows go from the image's last to its first.
    for (int32_t y = height - 1; y >= 0; --y) {
        const uint8_t* pixels = RIPGetImageDataPtr(raster, 0, y);
        // Rows are edited in a buffer of their own, because the swap below must not change the
        // source image.
        std::memcpy(row.data(), pixels, row.size());
        // Exchanges the first and third byte of each pixel, turning the raster's blue-green-red
        // order into red-green-blue.
        if (bits == 24)
            for (size_t i = 0; i + 2 < row.size(); i += 3)
                std::swap(row[i], row[i + 2]);
        bool ok;
        if (mode == kOrbRowsPacked) {
            // The depth is passed on so that 24-bit rows are packed by whole pixels instead of by
            // bytes.
            const size_t n = PackBitsEncodeRow(bits, row.data(), static_cast<ptrdiff_t>(row.size()), encoded.data());
            ok = Call<&T::row>(mode, static_cast<const uint8_t*>(encoded.data()), static_cast<int32_t>(n));
        } else {
            ok = Call<&T::row>(mode, static_cast<const uint8_t*>(row.data()), static_cast<int32_t>(row.size()));
        }
        if (!ok)
            return false;
    }
    return Call<&T::endRows>(mode);
}

}  // namespace

int32_t ORBLastResult() {
    return g_lastResult;
}

void ORBSetLastResult(int32_t result) {
    g_lastResult = result;
}

// The colour follows a uniform fill; any other fill, or none, gives black.
TOV_OUTLINE HairlineOutline(const TOV_FILL* fill) {
    const bool uniform = fill && fill->GetType() == TovFillType::Uniform;
    TOV_OUTLINE hairline(uniform ? fill->GetUniform().color : CLR_COLORSPEC::MakeCMYK(0, 0, 0, 100), 5);
    return hairline;
}

// Adjusts the settings, copies them into the new state and directs the records to the caller's
// table or the file. The table and the emitter's stream are shared, so creating a second writer
// also redirects the records of the first.
std::unique_ptr<ORBWriterState> ORBWriterCreate(TamUtils::Stream stream, ORBWriterSettings& settings,
                                                const ORBXCALLBACKFUNCTIONTABLE* callerTable) {
    if (settings.fillAsOutline) {
        const int32_t compound = settings.compoundFills;
        // Clears the settings from calligraphicOutlines through textWithWidths in the order of
        // declaration, so the place where a setting is declared decides whether plotter output
        // keeps it. compoundFills is saved before and restored after.
        std::fill(&settings.calligraphicOutlines, &settings.textWithWidths + 1, 0);
        settings.compoundFills = compound;
    }
    auto state = std::make_unique<ORBWriterState>();
    // Copied after the clearing, so that the state and the caller's settings agree.
    state->settings = settings;
    state->stream = callerTable ? TamUtils::Stream() : std::move(stream);
    // The global path collects the shapes already drawn. It is created here once, and the flag
    // tells ORBWriterDestroy to release it.
    if (settings.fillAsOutline && settings.globalWeld) {
        CLPCreateGlobalPath();
        state->ownsAccumulatedArea = true;
    }
    if (callerTable) {
        g_active = callerTable;
    } else {
        ORBSetEmitterStream(state->stream);
        g_active = &ORBFileTable();
    }
    return state;
}

// The flag is reset after the release, so a second call does not release the global path again.
// The emitter gets an empty stream so that it does not go on holding this one.
void ORBWriterDestroy(ORBWriterState& state) {
    if (state.ownsAccumulatedArea)
        CLPReleaseGlobalPath();
    state.ownsAccumulatedArea = false;
    state.stream.Release();
    ORBSetEmitterStream({});
}

int ORBApiOpen(ORBWriterState&, const tagRECT* bounds) {
    // The slot takes a pointer to a changeable rectangle, so it gets a copy; missing bounds are
    // passed on as null.
    tagRECT copy = bounds ? *bounds : tagRECT{};
    return Answer(Call<&T::header>(0, bounds ? &copy : static_cast<tagRECT*>(nullptr)) && Call<&T::openBody>());
}

int ORBApiClose(ORBWriterState&) {
    return Answer(Call<&T::closeBody>());
}

int ORBApiWriteMp(ORBWriterState&, int32_t value) {
    return Answer(Call<&T::resolution>(value));
}

int ORBApiWriteMl(ORBWriterState&, int32_t value) {
    return Answer(Call<&T::miterLimit>(value));
}

// A fill without a picture is written with the values of a default TOV_VECTORFILL. The tile sizes
// and the mapping rectangle are passed without conversion to file units.
int ORBApiBeginVectorFill(ORBWriterState&, const TOV_FILL& fill) {
    const TOV_VECTORFILL* picture = fill.GetPicture();
    const TOV_VECTORFILL empty;
    const TOV_VECTORFILL& v = picture ? *picture : empty;
    const TOV_TILING& t = v.tiling;
    return Answer(Call<&T::beginVectorFill>(t.width, t.height, int32_t{t.xOffset}, int32_t{t.yOffset},
                                            int32_t{t.rowOffset}, static_cast<int16_t>(t.flags), v.mappingRect.left,
                                            v.mappingRect.top, v.mappingRect.right, v.mappingRect.bottom));
}

int ORBApiEndVectorFill(ORBWriterState&) {
    return Answer(Call<&T::endVectorFill>());
}

// Nesting is not counted here, so each caller has to match its begin with an ORBApiEndGroup.
int ORBApiBeginGroup(ORBWriterState&) {
    return Answer(Call<&T::beginGroup>());
}

int ORBApiEndGroup(ORBWriterState&) {
    return Answer(Call<&T::endGroup>());
}

// Writes the attributes, then the path: in one call if the table has a path slot, otherwise node
// by node. A subpath is closed when the next one starts or the path ends, since its last node is
// known only then.
int ORBApiPolyCurve(ORBWriterState& state, int count, const tagPOINT* points, const NODETYPE* types,
                    const TOV_FILL* fill, const TOV_OUTLINE* outline, const ColorSystem::ColorContext& colors) {
    // Nothing is written in this case, not even the attributes, and the answer is success.
    if (count < 2)
        return 1;
    std::vector<tagPOINT> p(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        p[i] = {Length(points[i].x), Length(points[i].y)};
    if (!WriteAttributes(state, fill, outline, colors))
        return -1;
    if (g_active && g_active->path)
        return Answer(Call<&T::path>(static_cast<const tagPOINT*>(p.data()), types, count));

    // A node without any continuity bits is a corner and gives 1; a smooth one gives 0.
    auto cusp = [&](int i) { return (types[i] & kNodeContinuityMask) == 0 ? 1 : 0; };
    int start = 0;
    auto closeSubpath = [&](int last) {
        // Compared in file units: ends at 1000 and 1010 both become 3, so no line of zero length
        // is written before the close.
        if ((p[last].x != p[start].x || p[last].y != p[start].y) &&
            !Call<&T::line>(p[start].x, p[start].y, cusp(start)))
            return false;
        return Call<&T::close>();
    };
    for (int i = 0; i < count; ++i) {
        switch (NodeKind(types[i])) {
            case kNodeStart:
                // The closed flag counts only on a node that is not itself a start node, so a lone
                // closed start node does not write a close record.
                if (i > 0 && IsClosed(types[i - 1]) && !IsStart(types[i - 1]) && !closeSubpath(i - 1))
                    return -1;
                // A start node with the letter bit joins its subpath to the one before under the
                // even-odd rule; the record must come before the move.
                if (i > 0 && (types[i] & kNodeLetter) && !Call<&T::evenOdd>())
                    return -1;
                if (!Call<&T::move>(p[i].x, p[i].y))
                    return -1;
                start = i;
                break;
            case kNodeLineEnd:
                if (!Call<&T::line>(p[i].x, p[i].y, cusp(i)))
                    return -1;
                break;
            case kNodeControl:
                if (i + 2 >= count)
                    break;  // An incomplete curve is left out.
                if (!Call<&T::curve>(p[i].x, p[i].y, p[i + 1].x, p[i + 1].y, p[i + 2].x, p[i + 2].y, cusp(i + 2)))
                    return -1;
                // The curve has used up both control nodes and the end node; the loop's own step
                // moves past the third.
                i += 2;
                break;
            default: break;
        }
    }
    // The last subpath has no start node after it to trigger its close.
    if (IsClosed(types[count - 1]) && !IsStart(types[count - 1]) && !closeSubpath(count - 1))
        return -1;
    return Answer(Call<&T::pathEnd>());
}

int ORBApiImage(ORBWriterState& state, const tagRECT& rect, UDIIMG* image, int depth,
                const ColorSystem::ColorContext&) {
    return Answer(ORBWriteImage(rect, image, state.settings.packedRows != 0, state.settings.binaryRows != 0, depth));
}

// Writes the fill record for the background and sends the image's colour through the outline
// colour record, then the image. A colour fill of none writes noOutline and skips the image.
int ORBApiColorImage(ORBWriterState& state, const tagRECT& rect, UDIIMG* image, const TOV_FILL* fill,
                     const TOV_FILL& colorFill, int depth, const ColorSystem::ColorContext& colors) {
    if (!ORBWriteFill(fill, colors))
        return -1;
    if (colorFill.IsNone())
        return Answer(Call<&T::noOutline>());
    const bool uniform = colorFill.GetType() == TovFillType::Uniform;
    // Black stands in for a colour fill that is not uniform.
    const CLR_COLORSPEC color = uniform ? colorFill.GetUniform().color : CLR_COLORSPEC::MakeCMYK(0, 0, 0, 100);
    if (!WriteColor(&T::uniformOutline, ORBConvertColor(colors, color)))
        return -1;
    return ORBApiImage(state, rect, image, depth, colors);
}

int ORBApiText(ORBWriterState& state, const OrbFont& font, int32_t x, int32_t y, int32_t size, std::string_view text,
               int32_t angle, const TOV_FILL* fill, const TOV_OUTLINE* outline,
               const ColorSystem::ColorContext& colors) {
    // A string_view need not end in a zero, while the slot takes a C string.
    const std::string body(text);
    return Answer(WriteAttributes(state, fill, outline, colors) && ORBWriteFont(font) &&
                  Call<&T::text>(Length(x), Length(y), Length(size), Angle(angle), 1, 0, 100, 100, body.c_str()));
}

// positions and angles must hold one entry for each byte of the text, as the loop reads both at
// every index.
int ORBApiTextWithWidths(ORBWriterState& state, const OrbFont& font, const tagRECT& box, int32_t size,
                         std::string_view text, const tagPOINT* positions, const int32_t* angles, const TOV_FILL* fill,
                         const TOV_OUTLINE* outline, const ColorSystem::ColorContext& colors) {
    const std::string body(text);
    std::vector<tagPOINT> points(body.size());
    std::vector<int32_t> fileAngles(body.size());
    for (size_t i = 0; i < body.size(); ++i) {
        points[i] = {Length(positions[i].x), Length(positions[i].y)};
        fileAngles[i] = Angle(angles[i]);
    }
    return Answer(WriteAttributes(state, fill, outline, colors) && ORBWriteFont(font) &&
                  Call<&T::textWithWidths>(
                      size, Length(box.left), Length(box.top), Length(box.right), Length(box.bottom), body.c_str(),
                      static_cast<const int32_t*>(fileAngles.data()), static_cast<const tagPOINT*>(points.data())));
}

// Centre, size and angles are converted to file units, while `pie` is passed on unchanged.
int ORBApiEllipse(ORBWriterState& state, int32_t cx, int32_t cy, int32_t width, int32_t height, int32_t start,
                  int32_t end, int32_t pie, int32_t rotation, const TOV_FILL* fill, const TOV_OUTLINE* outline,
                  const ColorSystem::ColorContext& colors) {
    return Answer(WriteAttributes(state, fill, outline, colors) &&
                  Call<&T::ellipse>(Length(cx), Length(cy), Length(width), Length(height), Angle(start), Angle(end),
                                    pie, Angle(rotation)));
}

int ORBApiRectangle(ORBWriterState& state, int32_t cx, int32_t cy, int32_t width, int32_t height, int32_t corner,
                    int32_t rotation, const TOV_FILL* fill, const TOV_OUTLINE* outline,
                    const ColorSystem::ColorContext& colors) {
    return Answer(
        WriteAttributes(state, fill, outline, colors) &&
        Call<&T::rectangle>(Length(cx), Length(cy), Length(width), Length(height), Length(corner), Angle(rotation)));
}

int ORBApiBeginTextGroup(ORBWriterState& state, const tagRECT& frame) {
    // The state keeps the frame in document units until ORBApiEndTextGroup clears it; the record
    // gets it in file units.
    state.textFrame = frame;
    return Answer(
        Call<&T::beginTextGroup>(Length(frame.left), Length(frame.top), Length(frame.right), Length(frame.bottom)));
}

int ORBApiEndTextGroup(ORBWriterState& state) {
    state.textFrame = {};
    return Answer(Call<&T::endTextGroup>());
}

// The four corners are written in the order in which the caller gives them, so a turned box needs
// no angle.
int ORBApiTextBox(ORBWriterState& state, const OrbFont& font, std::string_view text, const tagPOINT (&c)[4],
                  const TOV_FILL* fill, const TOV_OUTLINE* outline, const ColorSystem::ColorContext& colors) {
    const std::string body(text);
    return Answer(WriteAttributes(state, fill, outline, colors) && ORBWriteFont(font) &&
                  Call<&T::textBox>(Length(c[0].x), Length(c[0].y), Length(c[1].x), Length(c[1].y), Length(c[2].x),
                                    Length(c[2].y), Length(c[3].x), Length(c[3].y), body.c_str()));
}

int ORBApiChar(ORBWriterState& state, const OrbFont& font, int32_t x, int32_t y, int32_t size, char code, int32_t angle,
               const TOV_FILL* fill, const TOV_OUTLINE* outline, const ColorSystem::ColorContext& colors) {
    // The code goes out as a signed value, so bytes above 127 become negative: 0xE9 is written as
    // -23.
    return Answer(
        WriteAttributes(state, fill, outline, colors) && ORBWriteFont(font) &&
        Call<&T::character>(Length(x), Length(y), Length(size), Angle(angle), static_cast<signed char>(code)));
}

}  // namespace vek::orb
