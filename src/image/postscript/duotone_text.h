// What the PostScript writers of a duotone share: its inks as a printer knows them, and the makings of their text.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vekplatform/color/duotone.h"

struct _RIMAGE;

namespace VekGfx::image {

inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr int kFullInk = 255;

struct PrintingInk {
    using Cmyk = std::array<uint8_t, 4>;

    const LINEINFODUO* line;
    std::string name;  ///< In the system's code page, and not yet safe to put into a program.
    int processIndex;  ///< 1 to 4 for cyan, magenta, yellow and black; 0 for a custom ink.
    Cmyk cmyk;
    Cmyk solidCmyk;  ///< The same at full density.
    uint8_t gray;

    bool isCustom() const { return processIndex == 0; }
};

/// Empty when a colour cannot be converted.
std::vector<PrintingInk> PrintingInksOf(const DUOTONEIUI& duotone, const ColorSystem::ColorContext& context);

/// Text that grows by lines.
class ProgramText {
public:
    ProgramText& Add(std::string_view text);
    ProgramText& Line(std::string_view text = {}) { return Add(text).Add(kLineEnd); }
    ProgramText& Lines(std::initializer_list<std::string_view> lines);
    /// Upper-case digits, with a line end after every `bytesPerLine` and none after a shorter rest.
    ProgramText& Hex(std::span<const uint8_t> bytes, size_t bytesPerLine = 60);
    /// A file of the data folder. False, adding nothing, when it cannot be read.
    bool AddDataFile(std::u16string_view name);

    std::string_view view() const { return m_text; }
    void Clear() { m_text.clear(); }

private:
    std::string m_text;
};

/// A string literal, parentheses included, that holds exactly `text`.
std::string StringLiteral(std::string_view text);

/// `text` with blanks for the characters that could end a comment.
std::string CommentText(std::string_view text);

/// The raster's width and height in points, with a blank between them.
std::string SizeInPoints(const _RIMAGE* raster);

}  // namespace VekGfx::image
