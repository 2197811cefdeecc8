// Ink names and colours, and the small pieces of PostScript text.
#include "image/postscript/duotone_text.h"

#include <algorithm>
#include <optional>

#include "image/assembly.h"
#include "vekplatform/color/convert.h"
#include "vekplatform/color/palette_manager.h"
#include "vekplatform/host/environment.h"
#include "vekplatform/io/file_system.h"
#include "vekplatform/io/stream.h"
#include "vekplatform/math/rounding.h"
#include "vekplatform/math/units.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/text/encoding.h"
#include "vekplatform/text/numbers.h"

using ColorSystem::ColorContext;

namespace VekGfx::image {
namespace {

// Reduces the ink lines of a duotone to values that PostScript output can use, and collects the
// text of that output. PrintingInksOf resolves each line through the palette manager and the
// colour converter, and gives up the whole list at the first colour that fails. ProgramText
// appends to one string, so the order of calls is the order of the program. It escapes nothing, so
// ink names and other outside text have to pass through StringLiteral or CommentText first.
constexpr size_t kLongestInkName = 39;
constexpr int kPointsPerInch = 72;
constexpr int kFullDensity = 100;
// The order has to match the component order of Cmyk, because NameOf indexes this array by
// component and PrintingInkOf derives processIndex from the position.
constexpr std::array<std::string_view, 4> kProcessNames{"Cyan", "Magenta", "Yellow", "Black"};

PrintingInk::Cmyk ComponentsOf(const CLR_COLORSPEC& color) {
    return {color.GetCyan(), color.GetMagenta(), color.GetYellow(), color.GetBlack()};
}

/// A CMYK colour without a name goes by the first of its inks.
std::string NameOf(const CLR_COLORSPEC& color) {
    const std::u16string name = WClrPaletteMgr::Instance()->GetColorName(color);
    if (!name.empty() || !color.IsCMYK())
        return TamUtils::DataEncoding::AnsiEncode(name.substr(0, kLongestInkName));
    // An unnamed CMYK colour of 0, 50, 100, 0 becomes "Magenta"; one without any ink gets an empty
    // name.
    const PrintingInk::Cmyk components = ComponentsOf(color);
    const auto first = std::ranges::find_if(components, [](uint8_t amount) { return amount != 0; });
    return first == components.end() ? std::string() : std::string(kProcessNames[first - components.begin()]);
}

std::optional<PrintingInk> PrintingInkOf(const LINEINFODUO& line, const ColorContext& context) {
    // Each conversion overwrites its argument, so every target needs its own copy of the line's
    // colour.
    CLR_COLORSPEC cmyk = line.color;
    CLR_COLORSPEC gray = line.color;
    CLR_COLORSPEC solid = line.color;
    solid.SetDensity(kFullDensity);
    if (!WClrConvert::ConvertColorSpec(cmyk, ClrColorType::Cmyk255, context) ||
        !WClrConvert::ConvertColorSpec(solid, ClrColorType::Cmyk255, context) ||
        !WClrConvert::ConvertColorSpec(gray, ClrColorType::Gray, context))
        return std::nullopt;
    std::string name = NameOf(line.color);
    const auto process = std::ranges::find(kProcessNames, name);
    // Position 0 is moved up to 1 so that 0 stays free for custom inks: "Yellow" is found at 2 and
    // gets 3.
    const int index = process == kProcessNames.end() ? 0 : static_cast<int>(process - kProcessNames.begin()) + 1;
    // The ink keeps a pointer to the line it was given, so it must not outlive that line's
    // storage.
    return PrintingInk{&line, std::move(name), index, ComponentsOf(cmyk), ComponentsOf(solid), gray.GetGray()};
}

bool IsControl(char character) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would count
    // as control characters.
    return static_cast<uint8_t>(character) < ' ' || character == '\x7F';
}

int32_t LengthInPoints(int32_t pixels, uint32_t resolution) {
    const int32_t dpi = vek::Round(UNITConvertResUnitToUnit(vek::Unit::Kilometer, vek::Unit::Inch, resolution));
    // 600 pixels at 300 dpi give 144 points. A resolution that rounds below 1 dpi counts as 72,
    // which makes a pixel a point and avoids a division by zero.
    return vek::Round(static_cast<float>(pixels) * kPointsPerInch / static_cast<float>(dpi < 1 ? kPointsPerInch : dpi));
}

}  // namespace

std::vector<PrintingInk> PrintingInksOf(const DUOTONEIUI& duotone, const ColorContext& context) {
    std::vector<PrintingInk> inks;
    for (const LINEINFODUO& line : InksOf(duotone)) {
        std::optional<PrintingInk> ink = PrintingInkOf(line, context);
        if (!ink)
            return {};
        inks.push_back(std::move(*ink));
    }
    return inks;
}

ProgramText& ProgramText::Add(std::string_view text) {
    m_text += text;
    return *this;
}

ProgramText& ProgramText::Lines(std::initializer_list<std::string_view> lines) {
    for (const std::string_view line : lines)
        Line(line);
    return *this;
}

ProgramText& ProgramText::Hex(std::span<const uint8_t> bytes, size_t bytesPerLine) {
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    size_t onLine = 0;
    for (const uint8_t byte : bytes) {
        // The high half comes first, so 0xA7 is written as "A7".
        m_text += kDigits[byte >> 4];
        m_text += kDigits[byte & 0xF];
        // The count starts anew with each call. At 60 bytes a line, 130 bytes give two lines of
        // 120 digits and an open rest of 20 digits.
        if (++onLine == bytesPerLine) {
            Line();
            onLine = 0;
        }
    }
    return *this;
}

bool ProgramText::AddDataFile(std::u16string_view name) {
    const TamUtils::Stream file = TamUtils::FileStream::OpenForRead(SystemIO::Path::Combine(INIGetDataDir(), name));
    std::vector<uint8_t> bytes;
    // Reading into a separate buffer keeps a partly read file out of the program.
    if (!file || !file.ReadToEnd(bytes))
        return false;
    m_text.append(bytes.begin(), bytes.end());
    return true;
}

std::string StringLiteral(std::string_view text) {
    std::string literal = "(";
    for (const char character : text) {
        if (IsControl(character))
            literal += vek::Printf("\\%03o", static_cast<unsigned>(character));
        else if (character == '(' || character == ')' || character == '\\')
            literal += {'\\', character};
        else
            literal += character;
    }
    return literal + ')';
}

std::string CommentText(std::string_view text) {
    std::string comment(text);
    std::ranges::replace_if(comment, IsControl, ' ');
    return comment;
}

std::string SizeInPoints(const _RIMAGE* raster) {
    // Each axis uses its own resolution: 600 by 600 pixels at 300 by 150 dpi give "144 288".
    return vek::Printf("%d %d", LengthInPoints(RIPGetWidth(raster), RIPGetHRes(raster)),
                       LengthInPoints(RIPGetHeight(raster), RIPGetVRes(raster)));
}

}  // namespace VekGfx::image
