// Making, describing and selecting pens, brushes, fonts and palettes, and the stock objects.
#include "vekplatform/dc/objects.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "dc/context.h"
#include "dc/pixels/pixel_target.h"
#include "vekplatform/font/style_bits.h"
#include "vekplatform/text/charset.h"

namespace vek::dc {
namespace {

// Creating functions fill an object, pass it to Register and return its handle; later calls turn a
// handle back into a shared pointer with Find or FindObject. Stock objects come from
// MakeStockObject by number and are reached through StockHandle. A new State starts with stock
// objects selected, so its pen, brush, font and palette can be read without a null test.
// SelectObject swaps one of them, or the bitmap of a memory context, and returns the handle of
// what it displaced.
constexpr int32_t kHatchSide = 8;
constexpr size_t kMaxPaletteSize = 256;

// T cannot be deduced from this parameter, so callers name it, and in return may pass a braced
// list of fields as the record.
template <class T>
std::shared_ptr<T> Make(const decltype(T::record)& record) {
    auto object = std::make_shared<T>();
    object->record = record;
    return object;
}

// Leaves the caller's record untouched when the handle is not that of a T.
template <class T>
bool Describe(HGDIOBJ handle, decltype(T::record)& record) {
    const auto object = Find<T>(handle);
    if (object)
        record = object->record;
    return object != nullptr;
}

// The lookup by type turns down a stock object of another kind: GetStockPen(WHITE_BRUSH) gives
// null rather than a brush handle under a pen's type.
template <class T>
typename T::Handle StockOfKind(int index) {
    const HGDIOBJ handle = GetStockObject(index);
    return Find<T>(handle) ? static_cast<typename T::Handle>(handle) : nullptr;
}

// The cast is unchecked, so the caller must have tested the object's type, and the slot must
// already hold an object. The displaced pointer lives until the end of the statement, so its
// handle is read before this reference is let go.
template <class T>
HGDIOBJ Exchange(std::shared_ptr<const T>& selected, std::shared_ptr<Object>&& object) {
    return std::exchange(selected, std::static_pointer_cast<const T>(std::move(object)))->handle;
}

HGDIOBJ SelectBitmap(Context& context, std::shared_ptr<Object>&& object) {
    // This test must come before the cast below, which takes the target of a memory context to be
    // a PixelTarget without checking.
    if (context.type != OBJ_MEMDC)
        return nullptr;
    auto& pixels = static_cast<PixelTarget&>(*context.target);
    const HGDIOBJ displaced = pixels.Select(std::static_pointer_cast<Bitmap>(std::move(object)));
    // Runs once the new bitmap is in the target, so that the context follows that one and not the
    // displaced one.
    context.FollowPixels();
    return displaced;
}

// Takes x and y from 0 to 7. The horizontal line is row 3, the vertical one column 4; x == y falls
// to the right and x + y == 7 rises. The default case stands for HS_DIAGCROSS, as CreateHatchBrush
// refuses larger numbers.
bool IsOnHatch(uint32_t hatch, int32_t x, int32_t y) {
    switch (hatch) {
        case HS_HORIZONTAL: return y == kHatchSide / 2 - 1;
        case HS_VERTICAL: return x == kHatchSide / 2;
        case HS_FDIAGONAL: return x == y;
        case HS_BDIAGONAL: return x + y == kHatchSide - 1;
        case HS_CROSS: return IsOnHatch(HS_HORIZONTAL, x, y) || IsOnHatch(HS_VERTICAL, x, y);
        default: return IsOnHatch(HS_FDIAGONAL, x, y) || IsOnHatch(HS_BDIAGONAL, x, y);
    }
}

// The name is copied without a length check, so it must fit in lfFaceName with room for the
// closing zero.
std::shared_ptr<Font> StockFont(std::u16string_view name, int32_t height, int32_t weight = kFontWeightNormal,
                                uint8_t charSet = ANSI_CHARSET) {
    LOGFONTW font{.lfHeight = height, .lfWeight = weight, .lfCharSet = charSet};
    std::ranges::copy(name, font.lfFaceName.begin());
    return Make<Font>(font);
}

std::shared_ptr<Palette> FixedPalette(int depth) {
    auto palette = std::make_shared<Palette>();
    for (const uint32_t rgb : FixedColors(depth)) {
        // FixedColors keeps red in the high byte, while a COLORREF has it in the low one. Without
        // the swap 0x800000, a dark red, would become an entry with 128 in blue.
        const COLORREF color = SwapRedAndBlue(rgb);
        palette->entries.push_back({GetRValue(color), GetGValue(color), GetBValue(color)});
    }
    return palette;
}

uint32_t CopyEntries(const Palette& palette, uint32_t first, std::span<PALETTEENTRY> entries) {
    // Besides answering 0 for a start beyond the end, this keeps the subtraction below from
    // wrapping round. With 16 entries, a start of 10 and room for 20, six are copied.
    if (first >= palette.entries.size())
        return 0;
    const size_t count = std::min(entries.size(), palette.entries.size() - first);
    std::copy_n(palette.entries.begin() + first, count, entries.begin());
    return static_cast<uint32_t>(count);
}

}  // namespace

// Null means that the number names no stock object. A pen or brush whose style is left out is
// solid, as in CreateSolidBrush.
std::shared_ptr<Object> MakeStockObject(int index) {
    switch (index) {
        case WHITE_BRUSH: return Make<Brush>({.lbColor = kWhiteColorRef});
        case LTGRAY_BRUSH: return Make<Brush>({.lbColor = RGB(192, 192, 192)});
        case GRAY_BRUSH: return Make<Brush>({.lbColor = RGB(128, 128, 128)});
        case DKGRAY_BRUSH: return Make<Brush>({.lbColor = RGB(64, 64, 64)});
        case BLACK_BRUSH: return Make<Brush>({.lbColor = kBlackColorRef});
        case NULL_BRUSH: return Make<Brush>({.lbStyle = BS_NULL});
        case WHITE_PEN: return Make<Pen>({.lopnColor = kWhiteColorRef});
        case BLACK_PEN: return Make<Pen>({.lopnColor = kBlackColorRef});
        case NULL_PEN: return Make<Pen>({.lopnStyle = PS_NULL});
        case OEM_FIXED_FONT: return StockFont(u"monospace", 12, kFontWeightNormal, OEM_CHARSET);
        case ANSI_FIXED_FONT: return StockFont(u"monospace", 12);
        case ANSI_VAR_FONT: return StockFont(u"sans-serif", 12);
        case SYSTEM_FONT:
        case DEVICE_DEFAULT_FONT: return StockFont(u"sans-serif", 16, kFontWeightBold);
        case DEFAULT_PALETTE: return FixedPalette(4);
        case SYSTEM_FIXED_FONT: return StockFont(u"monospace", 15);
        // A negative height asks for the size of the characters, a positive one for that of the
        // whole cell.
        case DEFAULT_GUI_FONT: return StockFont(u"sans-serif", -11);
        case kStockBitmap:
            // Every memory context starts on this bitmap: without it the table of stock objects is not made, and
            // its making is tried again on next use.
            if (auto bitmap = Bitmap::CreateMonochrome({1, 1}))
                return bitmap;
            throw std::bad_alloc();
        default: return nullptr;
    }
}

// All four must be found here, because Exchange, GetCurrentObject and PenWidth follow these
// pointers without a test.
State::State()
    : pen(Find<Pen>(StockHandle(BLACK_PEN))),
      brush(Find<Brush>(StockHandle(WHITE_BRUSH))),
      font(Find<Font>(StockHandle(SYSTEM_FONT))),
      palette(Find<Palette>(StockHandle(DEFAULT_PALETTE))) {}

// The mapping is applied first and the mirroring after it, in pixels. With a mirroredWidth of 100,
// column 0 goes to 99 and column 99 to 0, which is why one is taken from the width.
MATRIX State::ToDevice() const {
    const MATRIX toPixels = CgiGetLPtoDPMatrix(&mapping);
    if (!Mirrors())
        return toPixels;
    // The pixel columns change places, the first with the last.
    return MATRIX{-1, 0, double(mirroredWidth) - 1, 0, 1, 0} * toPixels;
}

// Scaled by the horizontal factor alone. The absolute value keeps the width positive when that
// factor, or the width given to CreatePen, is negative.
double State::PenWidth() const {
    return std::abs(pen->record.lopnWidth.x * CgiGetLPtoDPScale(&mapping).x);
}

}  // namespace vek::dc

using namespace vek::dc;

HPEN CreatePen(uint32_t style, int32_t width, COLORREF color) {
    // Styles beyond PS_INSIDEFRAME become solid, while PS_NULL lies below it and is kept. The
    // width goes into x; y is not used.
    return Register(Make<Pen>({style <= PS_INSIDEFRAME ? style : PS_SOLID, {width, 0}, color}));
}

// A null brush makes a null pen whatever the style. The width counts only with PS_GEOMETRIC, other
// pens get 0, and the style is stored with all its bits.
HPEN ExtCreatePen(uint32_t style, int32_t width, const LOGBRUSH& brush) {
    auto pen =
        Make<Pen>({brush.lbStyle == BS_NULL ? PS_NULL : style, {style & PS_GEOMETRIC ? width : 0, 0}, brush.lbColor});
    // SelectObject puts this type into the same slot as OBJ_PEN, so a context has one pen of
    // either type.
    pen->type = OBJ_EXTPEN;
    return Register(std::move(pen));
}

HBRUSH CreateSolidBrush(COLORREF color) {
    return Register(Make<Brush>({.lbColor = color}));
}

HBRUSH CreateHatchBrush(uint32_t hatch, COLORREF color) {
    const auto pattern = Bitmap::CreateMonochrome({kHatchSide, kHatchSide});
    if (!pattern || hatch > HS_DIAGCROSS)
        return nullptr;
    // Pixels on the hatch lines get 0 and the ground between them 1. For HS_HORIZONTAL row 3 is
    // all 0 and the other seven rows are all 1.
    for (int32_t y = 0; y < kHatchSide; ++y) {
        for (int32_t x = 0; x < kHatchSide; ++x)
            pattern->Set(x, y, !IsOnHatch(hatch, x, y));
    }
    auto brush = Make<Brush>({BS_HATCHED, color, hatch});
    brush->pattern = pattern;
    return Register(std::move(brush));
}

// The brush owns a copy, so drawing on the source later does not change the pattern. Null when the
// handle is not a bitmap's or the copy cannot be made.
HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    const auto source = Find<Bitmap>(bitmap);
    auto brush = Make<Brush>({.lbStyle = BS_PATTERN});
    brush->pattern = source ? source->Clone() : nullptr;
    return brush->pattern ? Register(std::move(brush)) : nullptr;
}

HFONT CreateFontIndirectW(const LOGFONTW& font) {
    return Register(Make<Font>(font));
}

HPALETTE CreatePalette(std::span<const PALETTEENTRY> entries) {
    if (entries.empty() || entries.size() > kMaxPaletteSize)
        return nullptr;
    auto palette = std::make_shared<Palette>();
    palette->entries.assign(entries.begin(), entries.end());
    return Register(std::move(palette));
}

uint32_t GetPaletteEntries(HPALETTE palette, uint32_t first, std::span<PALETTEENTRY> entries) {
    const auto found = Find<Palette>(palette);
    return found ? CopyEntries(*found, first, entries) : 0;
}

// The context is only checked for existence. The entries are the 256 fixed colours, built anew on
// each call.
uint32_t GetSystemPaletteEntries(HDC dc, uint32_t first, std::span<PALETTEENTRY> entries) {
    return Find<Context>(dc) ? CopyEntries(*FixedPalette(8), first, entries) : 0;
}

// The bitmap's number ends the range and is itself refused, so the stock bitmap cannot be had by
// number. A number in range that has no object gives null too.
HGDIOBJ GetStockObject(int index) {
    return index >= 0 && index < kStockBitmap && FindObject(StockHandle(index)) ? StockHandle(index) : nullptr;
}

HPEN GetStockPen(int index) {
    return StockOfKind<Pen>(index);
}

HBRUSH GetStockBrush(int index) {
    return StockOfKind<Brush>(index);
}

HFONT GetStockFont(int index) {
    return StockOfKind<Font>(index);
}

HPALETTE GetStockPalette(int index) {
    return StockOfKind<Palette>(index);
}

bool GetObjectW(HGDIOBJ object, LOGPEN& pen) {
    return Describe<Pen>(object, pen);
}

bool GetObjectW(HGDIOBJ object, LOGBRUSH& brush) {
    return Describe<Brush>(object, brush);
}

bool GetObjectW(HGDIOBJ object, LOGFONTW& font) {
    return Describe<Font>(object, font);
}

// An extended pen is also asked for with OBJ_PEN. Types without a case, OBJ_BITMAP among them,
// give null.
HGDIOBJ GetCurrentObject(HDC dc, uint32_t type) {
    const auto context = Find<Context>(dc);
    if (!context)
        return nullptr;
    switch (type) {
        case OBJ_PEN: return context->state.pen->handle;
        case OBJ_BRUSH: return context->state.brush->handle;
        case OBJ_FONT: return context->state.font->handle;
        case OBJ_PAL: return context->state.palette->handle;
        default: return nullptr;
    }
}

// Both lookups come before any change, so a bad handle leaves the context as it was. The type
// picks the slot and makes the unchecked casts in Exchange and SelectBitmap valid.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    const auto context = Find<Context>(dc);
    auto found = FindObject(object);
    if (!context || !found)
        return nullptr;
    switch (found->type) {
        case OBJ_PEN:
        case OBJ_EXTPEN: return Exchange(context->state.pen, std::move(found));
        case OBJ_BRUSH: return Exchange(context->state.brush, std::move(found));
        case OBJ_FONT: return Exchange(context->state.font, std::move(found));
        case OBJ_PAL: return Exchange(context->state.palette, std::move(found));
        case OBJ_BITMAP: return SelectBitmap(*context, std::move(found));
        default: return nullptr;
    }
}
