// The sample's panel of text.
#include "sample/panels.h"

namespace play::sample {

void DrawText(const Sheet& sheet) {
    constexpr std::u16string_view kSerif = u"Liberation Serif";
    // Comes first, so any line that reaches the big sign lies on top of it.
    sheet.Write(u"&", {122, 22}, {kSerif, 84, vek::kFontBoldItalic}, {Solid(kGold)});
    sheet.Write(u"Glyphs", {14, 102}, {kSerif, 34, vek::kFontBold}, {Solid(kInk)});
    sheet.Write(u"Ελληνικά, кириллица", {14, 78}, {.size = 12}, {Solid(kOcean)});
    sheet.Write(u"Fixed pitch", {14, 61}, {u"Liberation Mono", 12}, {Solid(kTeal)});
    // The final 12 is the direction in degrees, so the line climbs to the right.
    sheet.Write(u"at any angle", {16, 16}, {kSerif, 21, vek::kFontItalic, 12}, {Solid(kCoral)});
}

}  // namespace play::sample
